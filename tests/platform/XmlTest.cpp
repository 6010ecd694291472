#include "platform/Xml.h"

#include <gtest/gtest.h>

#include <QStringList>

// Readable failure output for texts (and, through it, lists of texts).
[[maybe_unused]] static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {
QStringList Names(const std::vector<XmlNode>& nodes) {
    QStringList out;
    for (const XmlNode& n : nodes) out << n.Name();
    return out;
}
}  // namespace

TEST(Xml, NodeNamesTextsAndAttributes) {
    XmlDocument doc;
    ASSERT_TRUE(doc.LoadText(QString::fromUtf8(
        "<?xml version=\"1.0\" encoding=\"utf-16\" standalone=\"no\"?>\n<!--top-->\n<?pi skipped?>\n"
        "<root b=\"2\" a=\"&#x20AC;\">\n  <x>one <y>two</y><![CDATA[<three>]]></x>\n  <z/>\n</root>\n")));
    const std::vector<XmlNode> top = doc.ChildNodes();
    EXPECT_EQ(Names(top), (QStringList{"xml", "#comment", "root"}));
    const std::vector<XmlAttr> decl = top[0].Attributes();
    ASSERT_EQ(decl.size(), 3u);
    EXPECT_EQ(decl[0].name, "version");
    EXPECT_EQ(decl[1].value, "utf-16");
    EXPECT_EQ(decl[2].name, "standalone");
    EXPECT_EQ(top[1].Text(), "top");

    const XmlNode root = top[2];
    const std::vector<XmlAttr> attrs = root.Attributes();
    ASSERT_EQ(attrs.size(), 2u);
    EXPECT_EQ(attrs[0].name, "b");
    EXPECT_EQ(attrs[1].name, "a");
    EXPECT_EQ(attrs[1].value, QString(QChar(0x20AC)));
    // The whitespace between elements is not a node.
    EXPECT_EQ(Names(root.Children()), (QStringList{"x", "z"}));
    const XmlNode x = root.FirstChild();
    EXPECT_EQ(Names(x.Children()), (QStringList{"#text", "y", "#text"}));
    EXPECT_EQ(x.Children()[2].Text(), "<three>");
    EXPECT_EQ(x.Text(), "one two<three>");
    EXPECT_TRUE(x.NextSibling().NextSibling().IsNull());
    EXPECT_TRUE(x.NextSibling().FirstAttribute().IsNull());
}

TEST(Xml, FailureGivesReasonAndLineAndEmptiesTheDocument) {
    XmlDocument doc;
    ASSERT_TRUE(doc.LoadText("<a/>"));
    ASSERT_FALSE(doc.FirstChild().IsNull());
    struct Case {
        QString text;
        int line;
    } cases[] = {
        {"<a>\r\n<b>\r\n</a>", 3},
        {"<a>\r<b>\r</a>", 3},
        {"<a>\n\n\n<b x=>\n</a>", 4},
        {QString::fromUtf8("<a t=\"\xE2\x82\xAC\xF0\x9F\x98\x80\">\n\xC3\xA9<b>\n</a>"), 3},
        {"", 1},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(doc.LoadText(c.text)) << c.text.toStdString();
        EXPECT_FALSE(doc.ErrorReason().isEmpty());
        EXPECT_EQ(doc.ErrorLine(), c.line) << c.text.toStdString();
        EXPECT_TRUE(doc.FirstChild().IsNull());
    }
    EXPECT_FALSE(doc.LoadText("<a>\n<b>\n</a>"));
    EXPECT_EQ(doc.ErrorReason(), "Start-end tags mismatch");
    ASSERT_TRUE(doc.LoadText("<c/>"));
    EXPECT_TRUE(doc.ErrorReason().isEmpty());
    EXPECT_EQ(doc.FirstChild().Name(), "c");
}

// Texts and values are converted at their final size, ASCII a block at a
// time: every length around a block, with a character beyond ASCII at
// either end of one, reads back as written. An empty value stays as Qt's
// decoder makes it.
TEST(Xml, TextsAndValuesOfEveryLengthReadBackAsWritten) {
    QStringList cases;
    for (const int length : {1, 7, 15, 16, 17, 31, 32, 33, 100})
        for (const QString& odd :
             {QString(), QStringLiteral("\u00e9"), QStringLiteral("\u20ac"), QStringLiteral("\U0001F600")}) {
            const QString plain(length, QLatin1Char('a'));
            cases << plain + odd << odd + plain;
            if (length > 16) cases << plain.left(16) + odd + plain.mid(16);
        }
    for (const QString& text : cases) {
        SCOPED_TRACE(text.toStdString());
        XmlDocument doc;
        ASSERT_TRUE(doc.LoadText("<r v=\"" + text + "\">" + text + "</r>"));
        const XmlNode root = doc.FirstChild();
        EXPECT_EQ(root.FirstAttribute().Value(), text);
        EXPECT_EQ(root.FirstChild().Text(), text);
        EXPECT_EQ(root.Text(), text);
    }
    XmlDocument doc;
    ASSERT_TRUE(doc.LoadText("<r v=\"\"/>"));
    EXPECT_EQ(doc.FirstChild().FirstAttribute().Value(), QString::fromUtf8(""));
    EXPECT_EQ(doc.FirstChild().FirstAttribute().Value().isNull(), QString::fromUtf8("").isNull());
}
