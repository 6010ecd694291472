// A loaded pair saved unchanged reloads to an equal model.
#include "WriterTestSupport.h"

#include <QRegularExpression>

using namespace writertest;

namespace {

// Collects the distinct values of one attribute from the raw XML text, without a parser. The
// result is a set, so neither order nor repeats count, and entities stay as they are written.
QSet<QString> AttributeValues(const QByteArray& xml, const QString& element, const QString& attribute) {
    QSet<QString> values;
    // The space after the element name keeps "policy" from also matching <policyDefinitions or
    // <policies, and [^>]* keeps the search for the attribute inside that one tag.
    const QRegularExpression re(QStringLiteral("<%1 [^>]*%2=\"([^\"]*)\"").arg(element, attribute));
    for (auto m = re.globalMatch(QString::fromUtf8(xml)); m.hasNext();) values.insert(m.next().captured(1));
    return values;
}

// The Samba pair is read from the machine's own /usr/share/samba and the Windows base from the
// fixtures, so the policy count the test expects depends on the installed Samba files.
void PlaceSamba() {
    Place(Folder + "\\samba.admx", Installed("/usr/share/samba/admx/samba.admx"));
    Place(Folder + "\\en-US\\samba.adml", Installed("/usr/share/samba/admx/en-US/samba.adml"));
    Place(Folder + "\\windows.admx", FixtureBytes("catalogue/windows/windows.admx"));
    Place(Folder + "\\en-US\\windows.adml", FixtureBytes("catalogue/windows/en-US/windows.adml"));
}

TEST(RoundTrip, SambaAndTheWindowsBaseReloadEqual) {
    PlaceSamba();
    // These bytes must be read before the saves, which write to the same two paths; the reference
    // checks at the end compare against them.
    const QByteArray sambaAdmx = Disk(Folder + "\\samba.admx"), sambaAdml = Disk(Folder + "\\en-US\\samba.adml");
    EditorTree editor;
    LoadFolder(editor, {"samba"});
    const qint32 samba = FileNamed("samba"), windows = FileNamed("windows");
    // An ASSERT, because comparing and saving models that did not load in full would say nothing
    // about the writer.
    ASSERT_EQ(PolicyCount, 364);
    const QStringList sambaBefore = Blocks(samba), windowsBefore = Blocks(windows);
    // samba's lists with a valueName, which the schema does not define but
    // Windows' own files carry: kept as read, without a row.
    const QStringList rows = ErrorRows();
    EXPECT_EQ(rows.size(), 0);

    // Emptied here so that the message list checked after the saves holds nothing from loading.
    testworld::Ui().Clear();
    ASSERT_TRUE(Save(editor, samba));
    ASSERT_TRUE(Save(editor, windows));
    EXPECT_EQ(testworld::Ui().MsgBoxTexts(), QStringList());

    LoadFolder(editor, {"samba"});
    // Both lists are sorted because the row order follows the file. Unlike a set, a sorted list
    // still fails when a row turns up twice.
    QStringList again = ErrorRows(), first = rows;  // in the order of the written file
    again.sort();
    first.sort();
    EXPECT_EQ(again, first);
    // The file numbers are looked up again by name, because the second load need not give a file
    // the number it had before.
    const QStringList sambaAfter = Blocks(FileNamed("samba")), windowsAfter = Blocks(FileNamed("windows"));
    EXPECT_EQ(sambaAfter.size(), sambaBefore.size());
    // The comparison stands inside EXPECT_TRUE so that a failure prints what Difference finds and
    // not both whole lists.
    EXPECT_TRUE(sambaAfter == sambaBefore) << Difference(sambaBefore, sambaAfter).toStdString();
    EXPECT_TRUE(windowsAfter == windowsBefore) << Difference(windowsBefore, windowsAfter).toStdString();

    // The references other languages' files and other files rely on.
    const QByteArray admx = Disk(Folder + "\\samba.admx"), adml = Disk(Folder + "\\en-US\\samba.adml");
    // Old and new bytes are compared file by file, so an id renamed alike in the ADMX and the ADML
    // file still fails here, although the pair would agree with itself.
    EXPECT_EQ(AttributeValues(admx, "policy", "presentation"), AttributeValues(sambaAdmx, "policy", "presentation"));
    EXPECT_EQ(AttributeValues(adml, "presentation", "id"), AttributeValues(sambaAdml, "presentation", "id"));
    EXPECT_EQ(AttributeValues(admx, "supportedOn", "ref"), AttributeValues(sambaAdmx, "supportedOn", "ref"));
    // The output has to begin with the three-byte UTF-8 mark, the declaration, and a CR LF before
    // the root element.
    EXPECT_TRUE(admx.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<policyDefinitions "));
}

TEST(RoundTrip, EveryElementKindReloadsEqual) {
    PlaceEvery();
    EditorTree editor;
    LoadFolder(editor, {"every"});
    EXPECT_EQ(ErrorRows(), QStringList());
    // A version named as a policy's supportedOn stays a reference as read.
    const QStringList resolveRows = ResolveRows();
    // Exactly one row is expected, kept in a list apart from the error rows, which are empty. The
    // same row must come back after the reload: if it vanished, the save would have dropped or
    // altered the reference.
    EXPECT_EQ(resolveRows, QStringList{"V2 | every | Did not find reference to 'V2' named by policy 'Labels'"});
    const qint32 every = FileNamed("every"), base = FileNamed("base");
    const QStringList everyBefore = Blocks(every), baseBefore = Blocks(base);

    testworld::Ui().Clear();
    // Both files are written before anything is reloaded, since a policy in "every" has its parent
    // in "base" and the second load reads the two together.
    ASSERT_TRUE(Save(editor, every));
    ASSERT_TRUE(Save(editor, base));
    EXPECT_EQ(testworld::Ui().MsgBoxTexts(), QStringList());
    // Written as UTF-8 whatever the source was; the policy of both classes once.
    const QByteArray written = Disk(Folder + "\\every.admx");
    EXPECT_TRUE(written.startsWith("\xEF\xBB\xBF<?xml"));
    // A count of exactly 1 rules out both a policy split into one element for each class and a
    // policy lost altogether.
    EXPECT_EQ(written.count("class=\"Both\""), 1);
    EXPECT_EQ(written.count("name=\"BothPolicy\""), 1);
    // C3 A9 is the UTF-8 form of é; a file written in a one-byte encoding would hold E9 alone.
    EXPECT_TRUE(Disk(Folder + "\\en-US\\every.adml").contains("Contoso Caf\xC3\xA9"));

    LoadFolder(editor, {"every"});
    EXPECT_EQ(ErrorRows(), QStringList());
    EXPECT_EQ(ResolveRows(), resolveRows);
    const QStringList everyAfter = Blocks(FileNamed("every")), baseAfter = Blocks(FileNamed("base"));
    EXPECT_TRUE(everyAfter == everyBefore) << Difference(everyBefore, everyAfter).toStdString();
    EXPECT_TRUE(baseAfter == baseBefore) << Difference(baseBefore, baseAfter).toStdString();
    // Equal blocks before and after would also result if these fields were ignored on both loads.
    // This makes sure that the parent, seeAlso and keywords were really read.
    EXPECT_TRUE(everyBefore.join("\n").contains(
        "parent=base:BaseRoot seeAlso=[See the Contoso guide] keywords=[contoso every]"));
}

// Header, namespaces and resources only: the whole of both files, byte for
// byte, the date of the second comment aside.
TEST(RoundTrip, AFileWithNothingInItWritesItsHeadersAlone) {
    // The input has bare line feeds, no byte order mark and its attributes in another order than
    // the expected output, so copying the source through cannot pass.
    Place(
        Folder + "\\bare.admx",
        "<?xml version=\"1.0\"?>\n<policyDefinitions xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "schemaVersion=\"1.0\" xsi:schemaLocation=\"x.xsd\" revision=\"1.2\" xmlns=\"http://schemas.microsoft.com/"
        "GroupPolicy/2006/07/PolicyDefinitions\"><policyNamespaces><target prefix=\"bare\" namespace=\"Oltrane.Bare\"/>"
        "</policyNamespaces><resources minRequiredRevision=\"1.2\"/></policyDefinitions>");
    // The &amp; must be decoded on reading and escaped once on writing: the expected text has
    // &amp; again, not &amp;amp;.
    Place(Folder + "\\en-US\\bare.adml",
          "<?xml version=\"1.0\"?>\n<policyDefinitionResources revision=\"1.2\" schemaVersion=\"1.0\" "
          "xsi:schemaLocation=\"x.xsd\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><displayName>Bare "
          "&amp; empty</displayName><description>Nothing</description><resources/></policyDefinitionResources>");
    EditorTree editor;
    LoadFolder(editor, {"bare"});
    ASSERT_TRUE(Save(editor, FileNamed("bare")));
    // Replaces the creation time with a fixed word so that the rest can be compared exactly. A
    // date of another shape is not replaced and fails the comparison. Latin-1 maps each byte to
    // one character and back, which leaves the byte order mark and all UTF-8 bytes intact.
    auto undated = [](const QByteArray& bytes) {
        return QString::fromLatin1(bytes)
            .replace(QRegularExpression("<!--Created on \\d\\d [A-Z][a-z][a-z] \\d{4} \\d\\d:\\d\\d:\\d\\d-->"),
                     "<!--Created on DATE-->")
            .toLatin1();
    };
    // The version comes from the build's own macros, so raising it does not break the test. The
    // first comment follows the root's start tag without a line break, and an empty line ends the
    // block.
    const QByteArray comments = "<!--Created using Quintal V" + QByteArray::number(OLTRANE_VERSION_MAJOR) + "." +
                                QByteArray::number(OLTRANE_VERSION_MINOR) + "." +
                                QByteArray::number(OLTRANE_VERSION_PATCH) +
                                "-->\r\n<!--Created on DATE-->\r\n<!--Quintal, the administrative-template editor of "
                                "Oltrane-->\r\n\r\n";
    EXPECT_EQ(undated(Disk(Folder + "\\bare.admx")),
              "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
              "<policyDefinitions xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" revision=\"1.2\" "
              "xsi:schemaLocation=\"x.xsd\" schemaVersion=\"1.0\" "
              "xmlns=\"http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions\" >" +
                  comments +
                  "\t<policyNamespaces >\r\n\t\t<target prefix=\"bare\" namespace=\"Oltrane.Bare\" />\r\n"
                  "\t</policyNamespaces>\r\n\t<resources minRequiredRevision=\"1.2\" />\r\n</policyDefinitions>\r\n");
    // The empty resources element of the ADML source is not written at all, while the ADMX file
    // keeps its own because it carries minRequiredRevision. The two roots also differ in order:
    // here schemaVersion precedes schemaLocation.
    EXPECT_EQ(undated(Disk(Folder + "\\en-US\\bare.adml")),
              "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
              "<policyDefinitionResources xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" revision=\"1.2\" "
              "schemaVersion=\"1.0\" xsi:schemaLocation=\"x.xsd\" >" +
                  comments +
                  "\t<displayName >Bare &amp; empty</displayName>\r\n\t<description >Nothing</description>\r\n"
                  "</policyDefinitionResources>\r\n");
}

}  // namespace
