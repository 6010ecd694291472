// The streaming XML output, byte for byte, and the text functions it and
// the readers share.
#include "admx/ADMLLanguages.h"
#include "writers/TemplateXmlWriter.h"

#include "TestWorld.h"

#include <gtest/gtest.h>

namespace {

QByteArray Bytes(TemplateXmlOutput& out) { return out.Buffer(); }

// An element is added by naming its parent, which is sought among the elements still open;
// whatever is open below that parent is closed first. Attributes, text and comments go to the
// element added last, so the order of the calls decides the output.
TEST(TemplateXmlOutput, WritesEachFormOfElementByteForByte) {
    TemplateXmlOutput out;
    QStringList missing;
    out.OnMissingParent([&missing](const QString& m) { missing.append(m); });
    out.Reset();
    // An empty parent name starts the root element.
    out.AddElement("", "policyDefinitions");
    out.AddAttribute("revision", "1.0");
    out.AddAttribute("schemaVersion", "");  // left out
    out.AddComment("first");
    out.AddComment("second");
    out.AddElement("policyDefinitions", "resources");  // self-closing
    out.AddAttribute("minRequiredRevision", "1.0");
    out.AddAttribute("fallbackCulture", "", true);      // forced: written empty
    // Adding a sibling closes "resources", which received neither text nor child and therefore
    // ends in "/>".
    out.AddElement("POLICYDEFINITIONS", "categories");  // parent found without regard to case
    out.AddElement("categories", "category");
    out.AddAttribute("name", "A&B");
    out.AddElement("category", "keywords");  // text only
    out.AddText("x<y");
    out.AddElement("categories", "category");  // closes keywords, then category
    // Text alone keeps the closing tag on the same line, as with keywords; once a child follows
    // the text, the closing tag gets an indented line of its own.
    out.AddText("lead");                       // text and a child
    out.AddElement("category", "item");
    out.AddElement("item", "valueList");
    out.AddElement("valueList", "item");
    out.AddElement("item", "value", 2);  // occurrence 2: the inner item
    // Naming the root as parent closes six elements at once: value, the inner item, valueList, the
    // outer item, category and categories.
    out.AddElement("policyDefinitions", "policies");
    out.Finish();
    EXPECT_TRUE(missing.isEmpty());
    const QByteArray expected =
        "<policyDefinitions revision=\"1.0\" ><!--first-->\r\n<!--second-->\r\n\r\n"
        "\t<resources minRequiredRevision=\"1.0\" fallbackCulture=\"\" />\r\n"
        "\t<categories >\r\n"
        "\t\t<category name=\"A&amp;B\" >\r\n"
        "\t\t\t<keywords >x&lt;y</keywords>\r\n"
        "\t\t</category>\r\n"
        "\t\t<category >lead\r\n"
        "\t\t\t<item >\r\n"
        "\t\t\t\t<valueList >\r\n"
        "\t\t\t\t\t<item >\r\n"
        "\t\t\t\t\t\t<value />\r\n"
        "\t\t\t\t\t</item>\r\n"
        "\t\t\t\t</valueList>\r\n"
        "\t\t\t</item>\r\n"
        "\t\t</category>\r\n"
        "\t</categories>\r\n"
        "\t<policies />\r\n"
        "</policyDefinitions>\r\n";
    EXPECT_EQ(Bytes(out), expected);
}

// A failed AddElement must leave the open elements alone: it neither closes "a" nor opens "b",
// which is why the attribute after it lands on "a".
TEST(TemplateXmlOutput, AMissingParentAddsNothingAndNamesTheOpenElements) {
    TemplateXmlOutput out;
    QStringList missing;
    out.OnMissingParent([&missing](const QString& m) { missing.append(m); });
    out.Reset();
    out.AddElement("", "root");
    out.AddElement("root", "a");
    out.AddElement("nowhere", "b");
    out.AddAttribute("x", "1");   // still goes to a
    // The occurrence is part of the search, so a parent that is open once but asked for as the
    // second counts as missing and is reported like an unknown name.
    out.AddElement("a", "b", 2);  // only one a is open
    out.Finish();
    ASSERT_EQ(missing.size(), 2);
    // The message separates its lines with a bare carriage return and lists the open elements from
    // the root inwards.
    EXPECT_EQ(missing[0], "Unable to find Parentnode for b\rParent Node:nowhere\r\rAvailable nodes:\rroot\ra");
    EXPECT_EQ(Bytes(out), QByteArray("<root >\r\n\t<a x=\"1\" />\r\n</root>\r\n"));
}

TEST(TemplateXmlOutput, AnInactiveOutputWritesNothingAndAQuietOneKeepsItsStack) {
    TemplateXmlOutput quiet;
    // The first argument makes the output active, the second lets it write. Active but quiet, it
    // still tracks open elements: "b" finds its parent "a" although the buffer stays empty.
    quiet.SetMode(true, false);
    quiet.Reset();
    EXPECT_TRUE(quiet.AddElement("", "root"));
    EXPECT_TRUE(quiet.AddElement("root", "a"));
    EXPECT_TRUE(quiet.AddElement("a", "b"));
    quiet.Finish();
    EXPECT_TRUE(quiet.Buffer().isEmpty());

    TemplateXmlOutput off;
    off.SetMode(false, true);
    off.Reset();
    // With the first argument false even the root is refused, whatever the second one says.
    EXPECT_FALSE(off.AddElement("", "root"));
    off.Finish();
    EXPECT_TRUE(off.Buffer().isEmpty());
}

// Markup becomes entities; a character XML cannot hold is neither dropped
// nor replaced (0x19 was once an apostrophe): the output tells of it, and
// the writer refuses the text.
TEST(TemplateXmlText, EscapeTurnsMarkupIntoEntitiesAndChangesNoOtherCharacter) {
    // Escaping is not repeatable: "&amp;" becomes "&amp;amp;", so a text must pass through it
    // exactly once. The apostrophe can stay because attribute values are written in double quotes.
    const std::pair<QString, QString> cases[] = {
        {"plain", "plain"},
        {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e'f"},
        {"&amp;", "&amp;amp;"},
        {QString("it") + QChar(0x19) + " s", QString("it") + QChar(0x19) + " s"},
        {QString("x") + QChar(0x1D) + "y&", QString("x") + QChar(0x1D) + "y&amp;"},
        {QString("tab\tcr\rlf\n"), QString("tab\tcr\rlf\n")},
        {QString("a") + QChar(0) + QChar(1) + QChar(0x0B) + QChar(0x1F) + "b",
         QString("a") + QChar(0) + QChar(1) + QChar(0x0B) + QChar(0x1F) + "b"},
        {QString("a") + QChar(0xFFFE) + QChar(0xFFFF) + "<", QString("a") + QChar(0xFFFE) + QChar(0xFFFF) + "&lt;"},
        {QString("lone") + QChar(0xD800) + "x", QString("lone") + QChar(0xD800) + "x"},
        {QString::fromUtf8("\xF0\x9F\x98\x80 pair"), QString::fromUtf8("\xF0\x9F\x98\x80 pair")},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(XMLEscape(in), out) << in.toStdString();

    // Every emitted attribute, text and comment is looked at; an output that
    // writes nothing tells of nothing.
    QStringList told;
    // Records each report as element|attribute|text, with the character shown by its code, so that
    // 0x07 reads [U+0007].
    auto listen = [&told](TemplateXmlOutput& out) {
        out.OnUnholdable([&told](const QString& element, const QString& attribute, const QString& text) {
            told << element + "|" + attribute + "|" + ShownWithCodes(text);
        });
    };
    TemplateXmlOutput out;
    listen(out);
    out.Reset();
    ASSERT_TRUE(out.AddElement("", "root"));
    out.AddAttribute("key", QString("Poli") + QChar(0x07) + "cies");
    out.AddAttribute("fine", "fine");
    ASSERT_TRUE(out.AddElement("root", "string"));
    // A low surrogate without its high half is no character, so it is reported just like a control
    // code.
    out.AddText(QString("a") + QChar(0xDC00));
    out.AddComment(QString("c") + QChar(0x0E));
    out.Finish();
    // Reports come in call order and leave the attribute name empty for text and comments. The
    // value "fine" causes none.
    EXPECT_EQ(told, QStringList({"root|key|Poli[U+0007]cies", "string||a[U+DC00]", "string||c[U+000E]"}));
    told.clear();
    TemplateXmlOutput quiet;
    listen(quiet);
    quiet.SetMode(true, false);
    quiet.Reset();
    ASSERT_TRUE(quiet.AddElement("", "root"));
    quiet.AddAttribute("key", QString(QChar(0x07)));
    EXPECT_EQ(told, QStringList());
}

TEST(TemplateXmlText, Utf8NumbersFlagsAndIndents) {
    // The lengths step from one byte to four: U+07FF is the last code in two bytes (DF BF), U+20AC
    // takes three (E2 82 AC), and a surrogate pair becomes one four-byte sequence, not two of
    // three bytes.
    const std::pair<QString, QByteArray> utf8[] = {
        {"abc", "abc"},
        {QString(QChar(0xE9)), "\xC3\xA9"},
        {QString(QChar(0x7FF)), "\xDF\xBF"},
        {QString(QChar(0x20AC)), "\xE2\x82\xAC"},
        {QString(QChar(0xFFFD)), "\xEF\xBF\xBD"},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80"},
    };
    // UTF8Encode returns a string with one character for each byte, so é comes back as the two
    // characters U+00C3 and U+00A9. Reading the expected bytes as Latin-1 gives the same form.
    for (const auto& [text, bytes] : utf8)
        EXPECT_EQ(UTF8Encode(text), QString::fromLatin1(bytes)) << bytes.toHex().data();

    // Zero becomes empty text, and AddAttribute leaves out an empty value unless forced, so a zero
    // passed on that way writes no attribute. False behaves the same through BoolText.
    const std::pair<qint32, QString> numbers[] = {{0, ""}, {12, "12"}, {-5, "-5"}, {2147483647, "2147483647"}};
    for (const auto& [n, text] : numbers) EXPECT_EQ(NumberText(n), text);
    EXPECT_EQ(BoolText(true), "TRUE");
    EXPECT_EQ(BoolText(false), "");
    // The depth counts from 1 for the root, which has no indent, so depth 3 gives two tabs. Depth
    // 0 must give none either, not a negative count.
    EXPECT_EQ(IndentTabs(0), "");
    EXPECT_EQ(IndentTabs(1), "");
    EXPECT_EQ(IndentTabs(3), "\t\t");
}

}  // namespace
