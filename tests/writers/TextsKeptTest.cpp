// What a save must write exactly as it was read: every character of a text
// (or no file at all when XML cannot hold one), the blanks beside a CDATA
// section, and each attribute in the file it was read from.
#include "WriterTestSupport.h"

#include <QDir>

using namespace writertest;

namespace {

void PlacePair(const QString& fixture, const QString& name, const QString& culture = QStringLiteral("en-US")) {
    Place(Folder + "\\" + name + ".admx", WriterFixture(fixture + "/" + name + ".admx"));
    Place(Folder + "\\" + culture + "\\" + name + ".adml",
          WriterFixture(fixture + "/" + culture + "/" + name + ".adml"));
}

qint32 RecordNamed(const QString& name) {
    for (qint32 p = 1; p <= PolicyCount; ++p)
        if (PolicyArray[size_t(p)].Name == name && !PolicyArray[size_t(p)].IsSplitCopy) return p;
    return 0;
}

// A key and an ADML text holding characters XML 1.0 cannot hold: each save
// is refused with one message naming the file, the policy and the character,
// and leaves both files as they were; once the texts hold none, it saves.
TEST(TextsKept, ACharacterXmlCannotHoldRefusesTheSaveNamingItInsteadOfDroppingIt) {
    QDir(ToLinuxPath(Folder)).removeRecursively();
    PlacePair("unholdable", "unholdable");
    EditorTree editor;
    LoadFolder(editor, {"unholdable"});
    const qint32 file = FileNamed("unholdable");
    const qint32 policy = RecordNamed("Rt");
    ASSERT_GT(policy, 0);
    ASSERT_EQ(PolicyArray[size_t(policy)].Key, QString("Software\\Poli") + QChar(0x07) + "cies\\Rt");
    const QByteArray admx = Disk(Folder + "\\unholdable.admx"), adml = Disk(Folder + "\\en-US\\unholdable.adml");

    struct Case {
        const char* what;
        std::function<void()> edit;
        QString message;
    };
    const Case cases[] = {
        {"a Shift Out in its explain text", [] {},
         "Cannot save 'unholdable'.\rPolicy 'Rt' holds the character U+000E in the text of its string element: "
         "\"Shift[U+000E]out\".\rAn XML file cannot hold that character, and leaving it out would change the "
         "text. No file was changed."},
        {"a BEL in the policy's key",
         [policy] { StringTable[size_t(PolicyArray[size_t(policy)].Explain)].Text = "Shift out"; },
         "Cannot save 'unholdable'.\rPolicy 'Rt' holds the character U+0007 in the key attribute of its policy "
         "element: \"Software\\Poli[U+0007]cies\\Rt\".\rAn XML file cannot hold that character, and leaving it "
         "out would change the text. No file was changed."},
        {"0x19 in its display name, once turned into an apostrophe",
         [policy] {
             PolicyEntry& p = PolicyArray[size_t(policy)];
             p.Key = "Software\\Policies\\Rt";
             for (qint32 a = p.FirstValue; a > 0 && a < p.FirstValue + p.NumValues; ++a)
                 ActionList[size_t(a)].Key = p.Key;
             StringTable[size_t(PolicyArray[size_t(policy)].DisplayName)].Text = QString("it") + QChar(0x19) + "s";
         },
         "Cannot save 'unholdable'.\rPolicy 'Rt' holds the character U+0019 in the text of its string element: "
         "\"it[U+0019]s\".\rAn XML file cannot hold that character, and leaving it out would change the text. "
         "No file was changed."},
        {"a lone surrogate in a category's name",
         [policy] {
             StringTable[size_t(PolicyArray[size_t(policy)].DisplayName)].Text = "it's";
             StringTable[size_t(Categories[size_t(TemplateFiles[size_t(FileNamed("unholdable"))].FirstCategory)]
                                    .DisplayName)]
                 .Text = QString("Ro") + QChar(0xD800) + "ot";
         },
         "Cannot save 'unholdable'.\rCategory 'Root' holds the character U+D800 in the text of its string "
         "element: \"Ro[U+D800]ot\".\rAn XML file cannot hold that character, and leaving it out would change "
         "the text. No file was changed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.edit();
        testworld::Ui().Clear();
        EXPECT_FALSE(Save(editor, file));
        EXPECT_EQ(testworld::Ui().MsgBoxTexts(), QStringList{c.message});
        EXPECT_TRUE(Disk(Folder + "\\unholdable.admx") == admx);
        EXPECT_TRUE(Disk(Folder + "\\en-US\\unholdable.adml") == adml);
        EXPECT_EQ(QDir(ToLinuxPath(Folder)).entryList(QDir::Files | QDir::Hidden), QStringList{"unholdable.admx"});
    }
    StringTable[size_t(Categories[size_t(TemplateFiles[size_t(file)].FirstCategory)].DisplayName)].Text = "Root";
    testworld::Ui().Clear();
    ASSERT_TRUE(Save(editor, file)) << testworld::Ui().MsgBoxTexts().join("\n").toStdString();
    EXPECT_EQ(testworld::Ui().MsgBoxTexts(), QStringList());
    LoadFolder(editor, {"unholdable"});
    EXPECT_EQ(PolicyArray[size_t(RecordNamed("Rt"))].Key, "Software\\Policies\\Rt");
    EXPECT_EQ(TemplateText(PolicyArray[size_t(RecordNamed("Rt"))].DisplayName), "it's");
}

// The blanks and line breaks beside CDATA sections are the element's text
// as much as the sections are: read, saved and read back whole.
TEST(TextsKept, BlanksAndLineBreaksBesideCdataSectionsStayInTheText) {
    QDir(ToLinuxPath(Folder)).removeRecursively();
    PlacePair("cdata", "cdata");
    EditorTree editor;
    LoadFolder(editor, {"cdata"});
    auto texts = [] {
        const PolicyEntry& p = PolicyArray[size_t(RecordNamed("Rules"))];
        QStringList out{TemplateText(p.DisplayName), TemplateText(p.Explain)};
        for (qint32 k = p.FirstPart; k > 0 && k < p.FirstPart + p.NumParts; ++k)
            if (PartIndex[size_t(k)].PartType == PartEditText)
                out << EditTextParts[size_t(PartIndex[size_t(k)].Index)].Default;
        return out;
    };
    const QStringList read{"Rules\n", " <b> and </b> ", "<rule id=\"1\"> </rule> "};
    ASSERT_GT(RecordNamed("Rules"), 0);
    EXPECT_EQ(texts(), read);
    EXPECT_EQ(ErrorRows(), QStringList());
    ASSERT_TRUE(Save(editor, FileNamed("cdata")));
    const QString adml = QString::fromUtf8(Disk(Folder + "\\en-US\\cdata.adml"));
    EXPECT_TRUE(adml.contains("&lt;rule id=&quot;1&quot;&gt; &lt;/rule&gt; </defaultValue>")) << adml.toStdString();
    LoadFolder(editor, {"cdata"});
    EXPECT_EQ(texts(), read);
}

// noSort on an enum is no attribute of the schema's: it stays in the ADMX
// file as read and makes no drop-down list of any language file unsorted.
TEST(TextsKept, AnEnumsNoSortStaysOnTheEnumAndNeverReachesTheLanguageFile) {
    QDir(ToLinuxPath(Folder)).removeRecursively();
    PlacePair("nosort", "nosort");
    EditorTree editor;
    LoadFolder(editor, {"nosort"});
    const qint32 file = FileNamed("nosort");
    auto noSort = [] {
        const PolicyEntry& p = PolicyArray[size_t(RecordNamed("Order"))];
        return p.NumParts == 1 && PartIndex[size_t(p.FirstPart)].PartType == PartDropDownList &&
               DropDownListParts[size_t(PartIndex[size_t(p.FirstPart)].Index)].NoSort;
    };
    ASSERT_GT(RecordNamed("Order"), 0);
    EXPECT_FALSE(noSort()) << "the language file sorts the list";
    const QStringList before = Blocks(file);
    ASSERT_TRUE(Save(editor, file));
    const QString admx = QString::fromUtf8(Disk(Folder + "\\nosort.admx"));
    const QString adml = QString::fromUtf8(Disk(Folder + "\\en-US\\nosort.adml"));
    EXPECT_TRUE(admx.contains(QRegularExpression("<enum [^>]*noSort=\"true\""))) << admx.toStdString();
    EXPECT_FALSE(adml.contains("noSort=")) << adml.toStdString();
    LoadFolder(editor, {"nosort"});
    EXPECT_FALSE(noSort());
    EXPECT_TRUE(Blocks(FileNamed("nosort")) == before) << Difference(before, Blocks(FileNamed("nosort"))).toStdString();
}

// A fallbackCulture (en-us) names the file to read when the chosen
// language has none; where the chosen language's file exists, that one is
// shown and saved, and the fallback's file is left alone.
TEST(TextsKept, TheChosenLanguagesFileIsReadAndSavedBeforeTheFallbackCulturesFile) {
    struct Case {
        QString language;
        bool spanishFile;
        QString culture, greeting;
    };
    const Case cases[] = {
        {"es-ES", true, "es-ES", "Hola"}, {"es-ES", false, "en-US", "Hello"}, {"en-US", true, "en-US", "Hello"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language.toStdString() + (c.spanishFile ? " with" : " without") + " es-ES");
        QDir(ToLinuxPath(Folder)).removeRecursively();
        PlacePair("fallback", "fallback");
        if (c.spanishFile) PlacePair("fallback", "fallback", "es-ES");
        DefaultLanguage = c.language;
        EditorTree editor;
        LoadFolder(editor, {"fallback"});
        const qint32 file = FileNamed("fallback");
        EXPECT_EQ(TemplateFiles[size_t(file)].CultureFolder, c.culture);
        EXPECT_EQ(TemplateText(PolicyArray[size_t(RecordNamed("Greeting"))].DisplayName), c.greeting);
        const QByteArray english = Disk(Folder + "\\en-US\\fallback.adml");
        ASSERT_TRUE(Save(editor, file));
        const QString saved = QString::fromUtf8(Disk(Folder + "\\" + c.culture + "\\fallback.adml"));
        EXPECT_TRUE(saved.contains(">" + c.greeting + "</string>")) << saved.toStdString();
        if (c.culture != "en-US") {
            EXPECT_TRUE(Disk(Folder + "\\en-US\\fallback.adml") == english);
        }
        EXPECT_TRUE(Disk(Folder + "\\fallback.admx").contains("fallbackCulture=\"en-us\""));
    }
    DefaultLanguage = QStringLiteral("en-US");
}

// An ADML file older than its ADMX file (a real store's stale translation)
// lacks strings, a presentation and a presentation's element: the file still
// saves, with one message listing them, writes each reference and element
// back as read, and with the whole ADML file in place again reads back to
// the model the original gave.
TEST(TextsKept, AFileWhoseLanguageFileIsOlderSavesWithItsReferencesAsRead) {
    QDir(ToLinuxPath(Folder)).removeRecursively();
    const QByteArray full = WriterFixture("stale/full/stale.adml");
    Place(Folder + "\\stale.admx", WriterFixture("stale/stale.admx"));
    Place(Folder + "\\en-US\\stale.adml", full);
    EditorTree editor;
    LoadFolder(editor, {"stale"});
    const QStringList whole = Blocks(FileNamed("stale"));

    Place(Folder + "\\en-US\\stale.adml", WriterFixture("stale/en-US/stale.adml"));
    LoadFolder(editor, {"stale"});
    testworld::Ui().Clear();
    ASSERT_TRUE(Save(editor, FileNamed("stale")));
    const QStringList boxes = testworld::Ui().MsgBoxTexts();
    ASSERT_EQ(boxes.size(), 1);
    for (const char* named : {"item of Choice: $(string.Level_New)", "element NewBox of Choice",
                              "definition SUPPORTED_New: $(string.SUPPORTED_New)", "product Old: $(string.Old)",
                              "version One: $(string.Old_One)", "version OneTwo: $(string.Old_OneTwo)"})
        EXPECT_TRUE(boxes[0].contains(named)) << named << "\n" << boxes[0].toStdString();
    EXPECT_TRUE(
        boxes[0].startsWith("'stale' is saved with these references as they were read, as its ADML file "
                            "does not define them:"))
        << boxes[0].toStdString();
    const QString adml = QString::fromUtf8(Disk(Folder + "\\en-US\\stale.adml"));
    EXPECT_FALSE(adml.contains("presentation id=\"Fresh\"")) << adml.toStdString();

    // Saved again, the files move only in their date line.
    auto undated = [](QByteArray bytes) {
        const qsizetype at = bytes.indexOf("<!--Created on ");
        if (at >= 0) bytes.remove(at, bytes.indexOf("-->", at) - at);
        return bytes;
    };
    const QByteArray admx = undated(Disk(Folder + "\\stale.admx"));
    LoadFolder(editor, {"stale"});
    ASSERT_TRUE(Save(editor, FileNamed("stale")));
    EXPECT_TRUE(undated(Disk(Folder + "\\stale.admx")) == admx);

    Place(Folder + "\\en-US\\stale.adml", full);
    LoadFolder(editor, {"stale"});
    EXPECT_EQ(ErrorRows(), QStringList());
    EXPECT_TRUE(Blocks(FileNamed("stale")) == whole) << Difference(whole, Blocks(FileNamed("stale"))).toStdString();
}

}  // namespace
