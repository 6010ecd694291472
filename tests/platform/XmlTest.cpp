/*
 * Checks the XML wrapper by loading text and reading it back through node and attribute handles.
 * The first tests pin down what a load yields: which nodes are kept, how a failure is reported,
 * and how text of different lengths survives conversion. Another builds wrapper handles on records
 * from a pugixml document and compares both sets of answers. The last loads documents on four
 * threads and passes them between the threads through a list behind a mutex, so that they are
 * often freed elsewhere. Each test builds its own documents, so the order of the tests does not
 * matter to them.
 */
#include "platform/Xml.h"

#include "TestWorld.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <pugixml.hpp>

#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {
QStringList Names(const std::vector<XmlNode>& nodes) {
    QStringList out;
    for (const XmlNode& n : nodes) out << n.Name();
    return out;
}
}  // namespace

TEST(Xml, NodeNamesTextsAndAttributes) {
    XmlDocument doc;
    // The declaration says utf-16 although the text comes from a QString, so the load has to go by
    // the text it is given and not by the declared encoding.
    ASSERT_TRUE(doc.LoadText(QString::fromUtf8(
        "<?xml version=\"1.0\" encoding=\"utf-16\" standalone=\"no\"?>\n<!--top-->\n<?pi skipped?>\n"
        "<root b=\"2\" a=\"&#x20AC;\">\n  <x>one <y>two</y><![CDATA[<three>]]></x>\n  <z/>\n</root>\n")));
    const std::vector<XmlNode> top = doc.ChildNodes();
    // The processing instruction leaves no node behind, while the declaration and the comment do.
    // The later indexes 0 to 2 depend on this.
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
    // The numeric reference &#x20AC; arrives resolved, as the single character U+20AC.
    EXPECT_EQ(attrs[1].value, QString(QChar(0x20AC)));
    // The whitespace between elements is not a node.
    EXPECT_EQ(Names(root.Children()), (QStringList{"x", "z"}));
    const XmlNode x = root.FirstChild();
    // A CDATA section is reported under the same name as plain text, so the children are "one ", y
    // and "<three>".
    EXPECT_EQ(Names(x.Children()), (QStringList{"#text", "y", "#text"}));
    EXPECT_EQ(x.Children()[2].Text(), "<three>");
    // The text of an element joins the text of all its descendants in document order: "one " +
    // "two" + "<three>".
    EXPECT_EQ(x.Text(), "one two<three>");
    // x is followed by z and then nothing, as the line break after z makes no node either.
    EXPECT_TRUE(x.NextSibling().NextSibling().IsNull());
    EXPECT_TRUE(x.NextSibling().FirstAttribute().IsNull());
}

TEST(Xml, FailureGivesReasonAndLineAndEmptiesTheDocument) {
    XmlDocument doc;
    // A good document comes first, so that the first failing case also shows the old tree being
    // dropped and not just an empty one staying empty.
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
    // The same object loads again after failures, and a success has to wipe the reason the last
    // failure left.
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
    // The lengths sit on both sides of 16 and 32. The odd characters take two, three and four
    // bytes in UTF-8, and the last one takes two UTF-16 units, so sizes counted in the wrong unit
    // would show up as cut or padded text.
    for (const int length : {1, 7, 15, 16, 17, 31, 32, 33, 100})
        for (const QString& odd :
             {QString(), QStringLiteral("\u00e9"), QStringLiteral("\u20ac"), QStringLiteral("\U0001F600")}) {
            const QString plain(length, QLatin1Char('a'));
            cases << plain + odd << odd + plain;
            // Places the odd character directly after sixteen ASCII ones: length 17 gives sixteen
            // letters, the character, then one more letter.
            if (length > 16) cases << plain.left(16) + odd + plain.mid(16);
        }
    for (const QString& text : cases) {
        SCOPED_TRACE(text.toStdString());
        XmlDocument doc;
        ASSERT_TRUE(doc.LoadText("<r v=\"" + text + "\">" + text + "</r>"));
        const XmlNode root = doc.FirstChild();
        // The same text is read by three routes: as an attribute value, as a text node and as the
        // joined text of the element.
        EXPECT_EQ(root.FirstAttribute().Value(), text);
        EXPECT_EQ(root.FirstChild().Text(), text);
        EXPECT_EQ(root.Text(), text);
    }
    XmlDocument doc;
    ASSERT_TRUE(doc.LoadText("<r v=\"\"/>"));
    EXPECT_EQ(doc.FirstChild().FirstAttribute().Value(), QString::fromUtf8(""));
    // Qt treats a null and an empty string as equal, so the comparison above cannot tell them
    // apart and the null state is compared separately.
    EXPECT_EQ(doc.FirstChild().FirstAttribute().Value().isNull(), QString::fromUtf8("").isNull());
}

// The accessors a walk calls for every node read the parser's records
// inline: on a document with every kind of node the parser keeps (an
// attribute without a value and an empty element among them), each one
// answers as the parser's own accessor does, at every node and attribute.
TEST(Xml, InlineAccessorsAnswerAsTheParserDoes) {
    const char* text =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE r>\n<!--c-->\n<?pi data?>\n"
        "<p:r xmlns:p=\"u\" a=\"1\" b=\"\" c=\"&#xE9;\">t<![CDATA[d]]><e/><f g=\"2\"><h>x</h><!--i--></f></p:r>\n";
    pugi::xml_document doc;
    // By default pugixml drops declarations, comments, doctypes and processing instructions; the
    // extra flags keep them so that those kinds get compared too.
    ASSERT_TRUE(doc.load_string(text, pugi::parse_default | pugi::parse_declaration | pugi::parse_comments |
                                          pugi::parse_doctype | pugi::parse_pi));
    // Maps the parser's types to the wrapper's: both text types become Text, and the declaration,
    // doctype and processing instruction fall into Other.
    const auto kindOf = [](pugi::xml_node_type t) {
        switch (t) {
            case pugi::node_null: return XmlNode::Kind::Null;
            case pugi::node_element: return XmlNode::Kind::Element;
            case pugi::node_pcdata:
            case pugi::node_cdata: return XmlNode::Kind::Text;
            case pugi::node_comment: return XmlNode::Kind::Comment;
            default: return XmlNode::Kind::Other;
        }
    };
    int nodes = 0, attributes = 0;
    std::vector<pugi::xml_node> pending;
    // The walk starts at the top-level nodes, so the document node itself is never visited. The
    // order does not matter, since each node is checked on its own.
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) pending.push_back(n);
    while (!pending.empty()) {
        const pugi::xml_node n = pending.back();
        pending.pop_back();
        ++nodes;
        // The wrapper is built on the very record the pugixml handle points to, so both sides read
        // the same memory.
        const XmlNode x(n.internal_object());
        SCOPED_TRACE(std::string(n.name()) + "|" + n.value());
        EXPECT_EQ(x.NodeKind(), kindOf(n.type()));
        EXPECT_EQ(x.IsText(), n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata);
        EXPECT_EQ(x.IsComment(), n.type() == pugi::node_comment);
        // For a node without a name pugixml answers with an empty string but RawName with a null
        // pointer, so the two cases need different checks.
        const bool named =
            n.type() == pugi::node_element || n.type() == pugi::node_declaration || n.type() == pugi::node_pi;
        if (named) {
            ASSERT_NE(x.RawName(), nullptr);
            EXPECT_STREQ(x.RawName(), n.name());
        } else {
            EXPECT_EQ(x.RawName(), nullptr);
        }
        EXPECT_EQ(x.FirstChild(), XmlNode(n.first_child().internal_object()));
        EXPECT_EQ(x.NextSibling(), XmlNode(n.next_sibling().internal_object()));
        const pugi::xml_node parent = n.parent();
        // pugixml gives a top-level node the document as its parent; the wrapper gives a null node
        // there.
        EXPECT_EQ(x.Parent(), parent.type() == pugi::node_document ? XmlNode() : XmlNode(parent.internal_object()));
        // Both attribute chains are walked in step. The check inside the loop catches a wrapper
        // chain that ends too early, the one after it a chain that runs on.
        XmlAttribute a = x.FirstAttribute();
        for (pugi::xml_attribute pa = n.first_attribute(); pa; pa = pa.next_attribute(), a = a.Next()) {
            ++attributes;
            ASSERT_FALSE(a.IsNull());
            EXPECT_STREQ(a.RawName(), pa.name());
            EXPECT_STREQ(a.RawValue(), pa.value());
            EXPECT_EQ(std::strcmp(a.RawValue(), ""), std::strcmp(pa.value(), ""));
        }
        EXPECT_TRUE(a.IsNull());
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) pending.push_back(c);
    }
    // Four nodes stand before the root, then come the root, t, the CDATA, e, f, h, x and the inner
    // comment: twelve. The attributes are version, four on the root and g. The totals make sure
    // that the walk did not skip anything.
    EXPECT_EQ(nodes, 12);
    EXPECT_EQ(attributes, 6);
    // A null handle answers as null everywhere.
    const XmlNode none;
    EXPECT_EQ(none.NodeKind(), XmlNode::Kind::Null);
    EXPECT_EQ(none.RawName(), nullptr);
    EXPECT_TRUE(none.FirstChild().IsNull() && none.NextSibling().IsNull() && none.Parent().IsNull());
    EXPECT_TRUE(none.FirstAttribute().IsNull());
    // A null attribute gives an empty name, unlike a null node, whose RawName is a null pointer.
    EXPECT_STREQ(XmlAttribute().RawName(), "");
    EXPECT_TRUE(XmlAttribute().Next().IsNull());
}

// Documents of every size, from a few bytes to past what the block cache
// holds, parsed on several threads at once, each kept while later ones are
// parsed and freed on another thread than its own: every one still reads
// as parsed when it goes, so no block served two documents at once.
TEST(Xml, DocumentsOfEverySizeParsedAndFreedAcrossThreadsKeepTheirTexts) {
    // Each size is about half as large again as the one before: 1, 2, 4, 7, 11, 17 and so on.
    std::vector<int> counts;  // elements a document
    for (int n = 1; n < 200000; n = n * 3 / 2 + 1) counts.push_back(n);
    // The text names both document and element, so content that strayed in from another document
    // cannot pass as right.
    const auto text = [](int doc, int i) { return QStringLiteral("t%1-%2").arg(doc).arg(i); };
    const auto make = [&](int doc, int count) {
        QByteArray bytes = "<r>";
        for (int i = 0; i < count; ++i)
            bytes += "<e a=\"" + QByteArray::number(i) + "\">" + text(doc, i).toUtf8() + "</e>";
        return bytes + "</r>";
    };
    struct Kept {
        int doc;
        int count;
        std::unique_ptr<XmlDocument> document;
    };
    // Compares each element with what make wrote for it. The final count catches a chain that ends
    // too soon, which the loop alone would accept.
    const auto intact = [&](const Kept& k) {
        int i = 0;
        for (XmlNode e = k.document->FirstChild().FirstChild(); !e.IsNull(); e = e.NextSibling(), ++i)
            if (e.FirstAttribute().Value() != QString::number(i) || e.Text() != text(k.doc, i)) return false;
        return i == k.count;
    };
    std::mutex mutex;
    std::vector<Kept> handed;  // freed by whichever thread comes next
    std::atomic<int> broken{0};
    constexpr int kThreads = 4;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::deque<Kept> window;
            for (size_t s = 0; s < counts.size() * 2; ++s) {
                const int count = counts[(s * 7 + size_t(t) * 5) % counts.size()];
                // Numbers stay unique across threads because each thread makes far fewer than a
                // thousand documents: step 3 of thread 2 is 2003.
                const int doc = t * 1000 + int(s);
                Kept k{doc, count, std::make_unique<XmlDocument>()};
                if (!k.document->LoadUtf8(make(doc, count))) ++broken;
                window.push_back(std::move(k));
                // Three documents stay alive while newer ones are parsed; the fourth pushes out
                // the oldest.
                if (window.size() > 3) {
                    if (!intact(window.front())) ++broken;
                    std::vector<Kept> freed;
                    {
                        const std::lock_guard lock(mutex);
                        // Takes over what was handed in before adding its own document, so a
                        // thread never frees the one it has just given up. Only the swap and the
                        // push hold the lock; checking and freeing happen after it is released, so
                        // they can overlap with the other threads' parsing.
                        freed.swap(handed);
                        handed.push_back(std::move(window.front()));
                    }
                    window.pop_front();
                    for (const Kept& f : freed)
                        if (!intact(f)) ++broken;
                }
            }
            for (const Kept& k : window)
                if (!intact(k)) ++broken;
        });
    // After the joins no other thread touches the list, so it is read without the mutex.
    for (std::thread& th : threads) th.join();
    for (const Kept& k : handed)
        if (!intact(k)) ++broken;
    EXPECT_EQ(broken.load(), 0);
}
