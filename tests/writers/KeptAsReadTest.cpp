// What real stores and vendor templates hold that a load and a save must
// keep: attributes an empty text or a default cannot stand for, references
// a newer ADMX file makes to an older ADML file, culture folders that lack
// the file or that are no culture at all, and what the load must tell at
// once rather than at a refused save.
#include "WriterTestSupport.h"

#include "admx/ADMXLoad.h"
#include "platform/Env.h"

#include <QDir>

using namespace writertest;

namespace {

const QByteArray kAdmxHead =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<policyDefinitions revision=\"1.0\" schemaVersion=\"1.0\" "
    "xmlns=\"http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions\">\r\n<policyNamespaces><target "
    "prefix=\"kept\" namespace=\"Oltrane.Kept\"/></policyNamespaces>\r\n";
const QByteArray kAdmlHead =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<policyDefinitionResources revision=\"1.0\" "
    "schemaVersion=\"1.0\" xmlns=\"http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions\">"
    "<displayName>Kept</displayName><description>Kept</description>\r\n";

// A pair whose policy holds every list and element attribute in question.
QByteArray ElementsAdmx(const QByteArray& listAttributes = " expandable=\"true\"") {
    return kAdmxHead +
           "<resources minRequiredRevision=\"1.0\"/>\r\n"
           "<categories><category name=\"Root\" displayName=\"$(string.Root)\"/></categories>\r\n"
           "<policies><policy name=\"Lists\" class=\"Machine\" displayName=\"$(string.Lists)\" "
           "key=\"Software\\Policies\\Kept\" presentation=\"$(presentation.Lists)\">"
           "<parentCategory ref=\"Root\"/><elements>\r\n"
           "<list id=\"Numbered\" key=\"Software\\Policies\\Kept\\Numbered\" valuePrefix=\"\"/>\r\n"
           "<list id=\"Named\" key=\"Software\\Policies\\Kept\\Named\"/>\r\n"
           "<list id=\"Paths\" key=\"Software\\Policies\\Kept\\Paths\" valuePrefix=\"\"" +
           listAttributes +
           "/>\r\n"
           "<multiText id=\"Lines\" valueName=\"Lines\" maxStrings=\"20\" soft=\"true\"/>\r\n"
           "<decimal id=\"Count\" valueName=\"Count\" soft=\"true\"/>\r\n"
           "<boolean id=\"Flag\" valueName=\"Flag\"><trueList defaultKey=\"Software\\Policies\\Kept\\Other\">"
           "<item valueName=\"T\"><value><decimal value=\"1\"/></value></item></trueList>"
           "<falseList defaultKey=\"Software\\Policies\\Kept\\Empty\"/></boolean>\r\n"
           "<enum id=\"Choice\" valueName=\"Choice\"><item displayName=\"$(string.One)\"><value><decimal "
           "value=\"1\"/></value><valueList defaultKey=\"Software\\Policies\\Kept\\Side\"><item valueName=\"S\">"
           "<value><string>s</string></value></item></valueList></item></enum>\r\n"
           "</elements></policy></policies>\r\n</policyDefinitions>\r\n";
}

QByteArray ElementsAdml(const QByteArray& multiAttributes = " defaultHeight=\"5\" showAsDialog=\"true\"") {
    return kAdmlHead +
           "<resources><stringTable><string id=\"Root\">Root</string><string id=\"Lists\" "
           "xml:space=\"preserve\">Lists</string><string id=\"One\">One</string></stringTable>\r\n"
           "<presentationTable><presentation id=\"Lists\"><listBox refId=\"Numbered\">Numbered</listBox>"
           "<listBox refId=\"Named\">Named</listBox><listBox refId=\"Paths\">Paths</listBox>"
           "<multiTextBox refId=\"Lines\"" +
           multiAttributes +
           ">Lines</multiTextBox><decimalTextBox refId=\"Count\">Count</decimalTextBox>"
           "<checkBox refId=\"Flag\">Flag</checkBox><dropdownList refId=\"Choice\">Choice</dropdownList>"
           "</presentation></presentationTable></resources></policyDefinitionResources>\r\n";
}

// The folders a case fills, emptied for the next one.
void ClearFolders() {
    for (const QString& folder : {Folder, QStringLiteral("C:\\Outside"), QStringLiteral("C:\\Elsewhere")})
        QDir(ToLinuxPath(folder)).removeRecursively();
}

void PlaceKept(const QByteArray& admx, const QByteArray& adml, const QString& culture = QStringLiteral("en-US")) {
    Place(Folder + "\\kept.admx", admx);
    Place(Folder + "\\" + culture + "\\kept.adml", adml);
}

// The parts of the one policy of the kept file, by kind, in part order.
template <class Part>
std::vector<const Part*> PartsOf(short type, const std::vector<Part>& parts) {
    std::vector<const Part*> out;
    for (qint32 p = 1; p <= PolicyCount; ++p) {
        const PolicyEntry& policy = PolicyArray[size_t(p)];
        if (policy.IsSplitCopy) continue;
        for (qint32 k = policy.FirstPart; k > 0 && k < policy.FirstPart + policy.NumParts; ++k)
            if (PartIndex[size_t(k)].PartType == type) out.push_back(&parts[size_t(PartIndex[size_t(k)].Index)]);
    }
    return out;
}

// An empty valuePrefix, a list's expandable, the defaultKey of an element's
// item lists and the other attributes the schema defines: read without a
// load-error row, written back as read, and read back to the same model.
TEST(KeptAsRead, SchemaAttributesAndEmptyValuePrefixesRoundTrip) {
    PlaceKept(ElementsAdmx(), ElementsAdml());
    EditorTree editor;
    LoadFolder(editor, {"kept"});
    EXPECT_EQ(ErrorRows(), QStringList());
    EXPECT_EQ(ResolveRows(), QStringList());
    const auto lists = PartsOf(PartListBox, ListBoxParts);
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_TRUE(lists[0]->ValuePrefixSet);
    EXPECT_FALSE(lists[1]->ValuePrefixSet);
    EXPECT_TRUE(lists[2]->Expandable);
    const auto texts = PartsOf(PartEditText, EditTextParts);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->MaxStrings, "20");
    EXPECT_EQ(texts[0]->DefaultHeight, "5");
    EXPECT_TRUE(texts[0]->ShowAsDialog && texts[0]->Soft);
    // The item lists' defaultKey: the items that name no key take it.
    const auto boxes = PartsOf(PartCheckBox, CheckBoxParts);
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_EQ(boxes[0]->NumActions, 2);
    EXPECT_EQ(ActionList[size_t(boxes[0]->FirstAction + 1)].Key, "Software\\Policies\\Kept\\Other");
    const auto enums = PartsOf(PartDropDownList, DropDownListParts);
    ASSERT_EQ(enums.size(), 1u);
    ASSERT_EQ(enums[0]->KeyList.size(), 3u);
    EXPECT_EQ(enums[0]->KeyList[2].Key, "Software\\Policies\\Kept\\Side");
    const QStringList before = Blocks(FileNamed("kept"));

    testworld::Ui().Clear();
    ASSERT_TRUE(Save(editor, FileNamed("kept")));
    EXPECT_EQ(testworld::Ui().MsgBoxTexts(), QStringList());
    const QByteArray admx = Disk(Folder + "\\kept.admx"), adml = Disk(Folder + "\\en-US\\kept.adml");
    EXPECT_EQ(admx.count("valuePrefix=\"\""), 2);
    EXPECT_TRUE(
        admx.contains("<list id=\"Paths\" key=\"Software\\Policies\\Kept\\Paths\" valuePrefix=\"\" "
                      "expandable=\"true\" />"));
    EXPECT_TRUE(admx.contains("maxStrings=\"20\" soft=\"true\""));
    EXPECT_TRUE(admx.contains("<item key=\"Software\\Policies\\Kept\\Other\" valueName=\"T\" >"));
    EXPECT_TRUE(admx.contains("<item key=\"Software\\Policies\\Kept\\Side\" valueName=\"S\" >"));
    EXPECT_TRUE(adml.contains("<multiTextBox refId=\"Lines\" showAsDialog=\"true\" defaultHeight=\"5\" >"));

    LoadFolder(editor, {"kept"});
    EXPECT_EQ(ErrorRows(), QStringList());
    const QStringList after = Blocks(FileNamed("kept"));
    EXPECT_TRUE(after == before) << Difference(before, after).toStdString();
}

// The hostile twins: values the schema does not allow get one row each, the
// rest of the file loads, and what they stood for is left out.
TEST(KeptAsRead, UnparsableAttributeValuesGetOneRowEach) {
    PlaceKept(ElementsAdmx(" expandable=\"perhaps\""), ElementsAdml(" defaultHeight=\"tall\" showAsDialog=\"2\""));
    Place(Folder + "\\other.admx",
          QByteArray(kAdmxHead).replace("Oltrane.Kept", "Oltrane.Other").replace("\"kept\"", "\"other\"") +
              "<resources minRequiredRevision=\"1.0\"/></policyDefinitions>");
    Place(Folder + "\\en-US\\other.adml", kAdmlHead + "</policyDefinitionResources>");
    EditorTree editor;
    LoadFolder(editor, {"kept", "other"});
    QStringList details;
    for (const ADMXLoadErrorRow& r : ADMXLoadErrorRows) details << r.ErrorText;
    EXPECT_EQ(details, QStringList({"Attribute value is not a whole number - defaultHeight=tall",
                                    "Attribute value is not true or false - showAsDialog=2",
                                    "Attribute value is not true or false - expandable=perhaps"}));
    EXPECT_FALSE(PartsOf(PartListBox, ListBoxParts)[2]->Expandable);
    EXPECT_EQ(PartsOf(PartEditText, EditTextParts)[0]->DefaultHeight, QString());
    EXPECT_EQ(TemplateFiles[size_t(FileNamed("other"))].LoadMark, 2);
    EXPECT_FALSE(TemplateFiles[size_t(FileNamed("other"))].ReadFailed);
}

// An ADMX file newer than its ADML file: the references that do not resolve
// are written back as read; those the records keep no text for (an enum
// item's name, an element without its part) are kept beside them and
// written back too, with one message naming them.
TEST(KeptAsRead, UnresolvedReferencesAreWrittenBackAsRead) {
    const QByteArray admx = kAdmxHead +
                            "<resources minRequiredRevision=\"1.0\"/>\r\n<categories><category name=\"Root\" "
                            "displayName=\"$(string.NewRoot)\" explainText=\"$(string.NewRootHelp)\"/></categories>\r\n"
                            "<policies><policy name=\"Newer\" class=\"User\" displayName=\"$(string.Newer)\" "
                            "explainText=\"$(string.NewerHelp)\" key=\"Software\\Policies\\Kept\" valueName=\"On\">"
                            "<parentCategory ref=\"Root\"/></policy></policies>\r\n</policyDefinitions>\r\n";
    PlaceKept(admx, kAdmlHead +
                        "<resources><stringTable><string id=\"Old\">Old</string></stringTable>"
                        "</resources></policyDefinitionResources>");
    EditorTree editor;
    LoadFolder(editor, {"kept"});
    EXPECT_EQ(ResolveRows().size(), 4);
    const QStringList before = Blocks(FileNamed("kept"));
    testworld::Ui().Clear();
    ASSERT_TRUE(Save(editor, FileNamed("kept")));
    EXPECT_EQ(testworld::Ui().MsgBoxTexts(), QStringList());
    const QByteArray written = Disk(Folder + "\\kept.admx");
    for (const char* ref : {"displayName=\"$(string.NewRoot)\"", "explainText=\"$(string.NewRootHelp)\"",
                            "displayName=\"$(string.Newer)\"", "explainText=\"$(string.NewerHelp)\""})
        EXPECT_TRUE(written.contains(ref)) << ref;
    LoadFolder(editor, {"kept"});
    EXPECT_EQ(ResolveRows().size(), 4);
    const QStringList after = Blocks(FileNamed("kept"));
    EXPECT_TRUE(after == before) << Difference(before, after).toStdString();

    // An enum item's name and an element without its part.
    const QByteArray unheld = ElementsAdmx()
                                  .replace("$(string.One)", "$(string.Two)")
                                  .replace("<decimal id=\"Count\"", "<decimal id=\"Counted\"");
    PlaceKept(unheld, ElementsAdml());
    LoadFolder(editor, {"kept"});
    testworld::Ui().Clear();
    ASSERT_TRUE(Save(editor, FileNamed("kept")));
    const QStringList boxes = testworld::Ui().MsgBoxTexts();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("item of Lists: $(string.Two)")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains("element Counted of Lists")) << boxes[0].toStdString();
    const QByteArray kept = Disk(Folder + "\\kept.admx");
    for (const char* asRead :
         {"displayName=\"$(string.Two)\"", "<decimal id=\"Counted\" valueName=\"Count\" soft=\"true\" />"})
        EXPECT_TRUE(kept.contains(asRead)) << asRead << "\n" << kept.toStdString();
}

QByteArray CultureAdmx(const QString& culture) {
    return kAdmxHead + "<resources minRequiredRevision=\"1.0\" fallbackCulture=\"" + culture.toUtf8() +
           "\"/>\r\n<categories><category name=\"Root\" displayName=\"$(string.Root)\"/></categories>\r\n"
           "</policyDefinitions>\r\n";
}
const QByteArray kCultureAdml = kAdmlHead +
                                "<resources><stringTable><string id=\"Root\">Root</string></stringTable></resources>"
                                "</policyDefinitionResources>\r\n";

// A fallbackCulture whose folder lacks the ADML file (a Windows store's
// GameDVR.admx names uz-UZ-Cyrl): the configured language's folder comes
// first in any case, the fallbackCulture's only where that has no file,
// then en-US; the save writes the ADML file back where it was read.
TEST(KeptAsRead, AFallbackCultureFolderWithoutTheFileFallsBackToTheConfiguredLanguage) {
    struct Case {
        QString language;     // DefaultLanguage
        QStringList folders;  // where the ADML file is
        QString expected;     // the folder it is read from, empty: none
    };
    const Case cases[] = {
        {"en-US", {"en-US"}, "en-US"},
        {"de-DE", {"de-DE", "en-US"}, "de-DE"},
        {"de-DE", {"en-US"}, "en-US"},
        {"en-US", {"uz-UZ-Cyrl", "en-US"}, "en-US"},
        {"en-US", {"uz-UZ-Cyrl"}, "uz-UZ-Cyrl"},
        {"de-DE", {"uz-UZ-Cyrl", "en-US"}, "uz-UZ-Cyrl"},
        {"en-US", {"fr-FR"}, ""},
    };
    for (const Case& c : cases) {
        ClearFolders();
        DefaultLanguage = c.language;
        Place(Folder + "\\kept.admx", CultureAdmx("uz-UZ-Cyrl"));
        for (const QString& folder : c.folders) Place(Folder + "\\" + folder + "\\kept.adml", kCultureAdml);
        EditorTree editor;
        testworld::Ui().Clear();
        LoadFolder(editor, {"kept"});
        const TemplateFileEntry& f = TemplateFiles[size_t(FileNamed("kept"))];
        if (c.expected.isEmpty()) {
            EXPECT_EQ(testworld::Ui().MsgBoxTexts(),
                      QStringList{"Unable to locate file " + Folder + "\\en-US\\kept.adml"});
            EXPECT_TRUE(f.ReadFailed);
            continue;
        }
        EXPECT_EQ(testworld::Ui().MsgBoxTexts(), QStringList()) << c.expected.toStdString();
        EXPECT_FALSE(f.ReadFailed) << c.expected.toStdString();
        EXPECT_EQ(f.CultureFolder, c.expected);
        ASSERT_EQ(Categories.size(), 2u);
        EXPECT_EQ(TemplateText(Categories[1].DisplayName), "Root");
        Place(Folder + "\\" + c.expected + "\\kept.adml", "stale");
        ASSERT_TRUE(Save(editor, FileNamed("kept")));
        EXPECT_TRUE(Disk(Folder + "\\" + c.expected + "\\kept.adml").contains("<string id=\"Root\" >Root</string>"));
        EXPECT_TRUE(Disk(Folder + "\\kept.admx").contains("fallbackCulture=\"uz-UZ-Cyrl\""));
    }
    DefaultLanguage = QStringLiteral("en-US");
}

// A fallbackCulture is a name, never a path: one that leads elsewhere is
// refused with one row naming the file, the ADML file is read from the own
// culture, and a save writes nothing outside the folder.
TEST(KeptAsRead, AFallbackCultureThatIsAPathIsRefused) {
    const QString paths[] = {"..\\Outside\\Elsewhere", "C:\\Elsewhere", "\\\\server\\share\\x",
                             "en-US\\..\\..",          "de DE",         "./en-US"};
    for (const QString& culture : paths) {
        ClearFolders();
        DefaultLanguage = QStringLiteral("en-US");
        Place(Folder + "\\kept.admx", CultureAdmx(culture));
        Place(Folder + "\\en-US\\kept.adml", kCultureAdml);
        Place("C:\\Outside\\Elsewhere\\kept.adml", kCultureAdml);
        Place("C:\\Elsewhere\\kept.adml", kCultureAdml);
        EditorTree editor;
        testworld::Ui().Clear();
        LoadFolder(editor, {"kept"});
        EXPECT_EQ(testworld::Ui().MsgBoxTexts(), QStringList()) << culture.toStdString();
        const QStringList rows = ErrorRows();
        ASSERT_EQ(rows.size(), 1) << culture.toStdString();
        EXPECT_TRUE(rows[0].startsWith("kept.admx | fallbackCulture is not a culture name and is ignored - " + culture))
            << rows[0].toStdString();
        const TemplateFileEntry& f = TemplateFiles[size_t(FileNamed("kept"))];
        EXPECT_EQ(f.CultureFolder, "en-US");
        EXPECT_EQ(f.FallbackCulture, QString());
        ASSERT_TRUE(Save(editor, FileNamed("kept")));
        EXPECT_EQ(Disk("C:\\Outside\\Elsewhere\\kept.adml"), kCultureAdml);
        EXPECT_EQ(Disk("C:\\Elsewhere\\kept.adml"), kCultureAdml);
        EXPECT_TRUE(Disk(Folder + "\\en-US\\kept.adml").contains("<!--Created using Quintal"));
        EXPECT_FALSE(Disk(Folder + "\\kept.admx").contains("fallbackCulture"));
    }
    // The cache is a file too: a path in its culture field is no culture.
    ClearFolders();
    QDir().mkpath(ToLinuxPath(Environ("temp") + "\\Varnek"));
    Place(Folder + "\\kept.admx", CultureAdmx("en-US"));
    Place(Folder + "\\en-US\\kept.adml", kCultureAdml);
    EditorTree editor;
    LoadFolder(editor, {"kept"});
    const QString cache = ADMXCacheFile();
    ASSERT_FALSE(cache.isEmpty());
    QByteArray lines = Disk(cache);
    ASSERT_TRUE(lines.contains("\ten-US\t"));
    Place(cache, lines.replace("\ten-US\t", "\t..\\Outside\\Elsewhere\t"));
    FreshModel();
    CatalogueLoaded = {};
    LoadADMXCatalogue(&editor.tree, 2);
    EXPECT_EQ(TemplateFiles[size_t(FileNamed("kept"))].FallbackCulture, QString());
}

// A file that cannot be read is named once: by the catalogue's header read,
// not again by the load, nor by a rescan of the unchanged file.
TEST(KeptAsRead, AnUnreadableFileIsNamedOncePerLoad) {
    Place(Folder + "\\broken.admx", "<policyDefinitions><policyNamespaces>");
    Place(Folder + "\\en-US\\broken.adml", kCultureAdml);
    Place(Folder + "\\kept.admx", CultureAdmx("en-US"));
    Place(Folder + "\\en-US\\kept.adml", kCultureAdml);
    EditorTree editor;
    testworld::Ui().Clear();
    FreshModel();
    CatalogueLoaded = {};
    ADMXDirectory = Folder;
    testworld::Ui().SetLenientMsgBoxes(true);
    ResetTemplateTree(editor.tree);
    LoadADMXCatalogue(&editor.tree, 2);
    ASSERT_TRUE(MarkADMXFileNeeded(FileNamed("broken"), true));
    ASSERT_TRUE(MarkADMXFileNeeded(FileNamed("kept"), true));
    LoadMarkedADMXFiles(editor.tree, QString(), false);
    auto parseBoxes = [] {
        qsizetype n = 0;
        for (const QString& box : testworld::Ui().MsgBoxTexts()) n += box.contains("Doesn't Parse") ? 1 : 0;
        return n;
    };
    EXPECT_EQ(parseBoxes(), 1);
    EXPECT_TRUE(TemplateFiles[size_t(FileNamed("broken"))].ReadFailed);
    EXPECT_FALSE(TemplateFiles[size_t(FileNamed("kept"))].ReadFailed);
    // A second catalogue in the same run reads the earlier rows' headers again.
    CatalogueLoaded = {};
    LoadADMXCatalogue(&editor.tree, 2);
    EXPECT_EQ(parseBoxes(), 1);
}

// A parentCategory that no loaded file defines is a row of the resolution
// errors at the load, before any editing.
TEST(KeptAsRead, AnUnfoundParentCategoryIsToldAtTheLoad) {
    const QByteArray admx =
        kAdmxHead +
        "<resources minRequiredRevision=\"1.0\"/>\r\n<categories><category name=\"Root\" "
        "displayName=\"$(string.Root)\"><parentCategory ref=\"Gone\"/></category></categories>\r\n"
        "<policies><policy name=\"Orphan\" class=\"Both\" displayName=\"$(string.Root)\" "
        "key=\"Software\\Policies\\Kept\" valueName=\"On\"><parentCategory ref=\"Missing\"/></policy>"
        "</policies>\r\n</policyDefinitions>\r\n";
    PlaceKept(admx, kCultureAdml);
    EditorTree editor;
    LoadFolder(editor, {"kept"});
    EXPECT_EQ(ResolveRows(), QStringList({"Gone | kept | Could not find the parentCategory in any loaded file",
                                          "Missing | kept | Could not find the parentCategory in any loaded file"}));
}

}  // namespace
