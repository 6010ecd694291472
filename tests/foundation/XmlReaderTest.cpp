/*
 * Checks the XML reader from raw bytes to walk steps. A typical test writes a file with WriteWin,
 * loads it into an XMLWalker and compares the list made by Walk with the expected steps. Each
 * walker keeps its own place in its document, but GetNextXMLInfo leaves the code, name, text and
 * attributes in shared globals, so they have to be read before the next step of any walker. A
 * parse fault opens a message box and the load still returns an empty string, while a failure to
 * open or read comes back as the returned text. Answers to expected boxes are queued before the
 * load that opens them. The later tests cover the load of a document's head, the sharing of short
 * value texts and the flags for special characters.
 */
#include "TestWorld.h"
#include "foundation/A_MyXML_2.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QtEndian>

#include <string_view>

#include <unistd.h>

namespace {
// Every step of a walk as one line: code, name, attributes, text.
QStringList Walk(XMLWalker& w, int limit = 100000) {
    QStringList steps;
    // The limit turns a walk that never reaches the end code into a failure instead of a hang; the
    // steps gathered so far are still returned for the comparison.
    for (int n = 0; n < limit; ++n) {
        short code = GetNextXMLInfo(w);
        // The code is both returned and left in a global, and the two have to agree on every step.
        EXPECT_EQ(code, XMLReturnCode);
        QString line = QString::number(code);
        if (code == XMLEndOfDocument) {
            steps << line;
            return steps;
        }
        if (code == XMLElementNode) {
            // Entry 0 of the attributes is a blank placeholder, so real attributes start at index
            // 1. The size is tested first, so an empty list fails the check without being indexed.
            EXPECT_TRUE(XMLAttributes.size() >= 1 && XMLAttributes[0].Name.isEmpty() &&
                        XMLAttributes[0].Value.isEmpty());
            line += " " + XMLNodeName;
            for (size_t i = 1; i < XMLAttributes.size(); ++i)
                line += " [" + XMLAttributes[i].Name + "=" + XMLAttributes[i].Value + "]";
            EXPECT_TRUE(XMLNodeText.isEmpty());
        } else if (code == XMLTextNode || code == XMLCommentNode) {
            // Text and comment steps must clear the attributes of the element before them, leaving
            // only the blank entry.
            EXPECT_EQ(XMLAttributes.size(), 1u);
            line += " " + XMLNodeName + " {" + XMLNodeText + "}";
        } else if (code == XMLEndOfChildren) {
            // An end step gives the name of the element it closes in XMLNodeText, not in
            // XMLNodeName, which still holds the last node entered.
            line += " " + XMLNodeText;
        }
        steps << line;
    }
    ADD_FAILURE() << "walk did not end";
    return steps;
}

// Returns the Windows path it was given, so a caller can write a file and use its name in one
// expression.
QString WriteWin(const QString& winPath, const QByteArray& bytes) {
    testworld::WriteFile(ToLinuxPath(winPath), bytes);
    return winPath;
}

// Gives the bytes without a byte order mark; callers that want one put it in front. The buffer
// starts uninitialised, which is fine because two bytes are written for each UTF-16 unit and it is
// sized for exactly that.
QByteArray Utf16XmlReaderTest(const QString& text, bool bigEndian) {
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    if (bigEndian)
        qToBigEndian<char16_t>(text.utf16(), text.size(), out.data());
    else
        qToLittleEndian<char16_t>(text.utf16(), text.size(), out.data());
    return out;
}

// A character above U+FFFF in the literal becomes a surrogate pair, as it would in text read from
// a file. The literal must end with a zero, since no length is passed.
QString U(const char32_t* s) { return QString::fromUcs4(s); }

// A Preferences-like document: declaration, nested elements, attributes in
// an order that is not alphabetical, an entity, two-, three- and four-byte
// characters, a comment, CDATA and whitespace-only text between elements.
const QString kDoc =
    U(U"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
      U"<Drives clsid=\"{8FDDCC1A}\" disabled=\"0\">\r\n"
      U"  <!-- mapped \u00e9 -->\r\n"
      U"  <Drive name=\"Z:\" changed=\"2024-01-02\" uid=\"{1}\" bypassErrors=\"1\">\r\n"
      U"    <Properties action=\"U\" path=\"\\\\srv\\\u20acshare\" label=\"Caf\u00e9 \U0001F600\"/>\r\n"
      U"    <Desc>Line one &amp; two\r\nnext \u00fc</Desc>\r\n"
      U"    <Note><![CDATA[a<b]]></Note>\r\n"
      U"  </Drive>\r\n"
      U"  <Empty></Empty>\r\n"
      U"</Drives>\r\n");

// The steps kDoc must give, whatever its encoding. The declaration is walked as an element named
// xml with an end step of its own, CR LF inside text arrives as one line feed, CDATA arrives as
// plain text, and whitespace between elements gives no step. An element without content still
// gives both a 1 and a 4.
const QStringList kDocWalk = {
    "1 xml [version=1.0] [encoding=utf-8]",
    "4 xml",
    "1 Drives [clsid={8FDDCC1A}] [disabled=0]",
    U(U"3 #comment { mapped \u00e9 }"),
    "1 Drive [name=Z:] [changed=2024-01-02] [uid={1}] [bypassErrors=1]",
    U(U"1 Properties [action=U] [path=\\\\srv\\\u20acshare] [label=Caf\u00e9 \U0001F600]"),
    "4 Properties",
    "1 Desc",
    U(U"2 #text {Line one & two\nnext \u00fc}"),
    "4 Desc",
    "1 Note",
    "2 #text {a<b}",
    "4 Note",
    "4 Drive",
    "1 Empty",
    "4 Empty",
    "4 Drives",
    "6",
};
}  // namespace

// The declaration in kDoc says utf-8 in every case, also when the bytes are UTF-16, so the walk
// can only match if the bytes and not the declaration decide how the file is decoded. The
// little-endian case without a mark must be recognised from its content alone.
TEST(XmlReader, EveryEncodingGivesTheSameWalk) {
    const QByteArray utf8 = kDoc.toUtf8();
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8", utf8},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + utf8},
        {"UTF-16LE with mark", "\xFF\xFE" + Utf16XmlReaderTest(kDoc, false)},
        {"UTF-16LE without mark", Utf16XmlReaderTest(kDoc, false)},
        {"UTF-16BE with mark", QByteArray("\xFE\xFF") + Utf16XmlReaderTest(kDoc, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XMLWalker w;
        // Components are matched case-insensitively, as on Windows.
        WriteWin(R"(C:\Xml\Drives.xml)", c.bytes);
        EXPECT_EQ(LoadXMLFile(w, R"(C:\XML\drives.XML)"), QString());
        // The walker keeps the name as the caller spelled it, not the spelling found on disk.
        EXPECT_EQ(w.FileName, R"(C:\XML\drives.XML)");
        EXPECT_EQ(Walk(w), kDocWalk);
    }
}

TEST(XmlReader, ExampleWalkAndEndRepeats) {
    XMLWalker w;
    WriteWin(R"(C:\Xml\a.xml)", "<?xml version=\"1.0\"?>\n<a x=\"1\"><b/>some text<!--note--></a>\n");
    ASSERT_EQ(LoadXMLFile(w, R"(C:\Xml\a.xml)"), QString());
    const QStringList expected = {"1 xml [version=1.0]", "4 xml", "1 a [x=1]", "1 b", "4 b", "2 #text {some text}",
                                  "3 #comment {note}",   "4 a",   "6"};
    EXPECT_EQ(Walk(w), expected);
    // The globals keep what the last node gave; 6 repeats.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(GetNextXMLInfo(w), XMLEndOfDocument);
    EXPECT_EQ(XMLReturnCode, XMLEndOfDocument);
    // The last end step closed the root and left "a" as the text. The name is older: end steps do
    // not set it, so it still comes from the comment, the last node entered.
    EXPECT_EQ(XMLNodeText, "a");
    EXPECT_EQ(XMLNodeName, "#comment");
}

// Elements of one name usually repeat their attribute names and values,
// which the walk recognises from the element before; every element must
// still get its own, whether they grow, shrink, move or differ only in
// their ends.
TEST(XmlReader, RepeatedElementsKeepTheirOwnAttributes) {
    XMLWalker w;
    // Each neighbouring pair varies one thing a comparison with the previous element could get
    // wrong: the order swaps (a, ab then ab, a), a name grows (ab to abc), only the case differs
    // (a and A), the attributes vanish and return, or a value is a prefix of the one before (sam,
    // same, samey). The f element repeats the attributes of the last e under another name.
    WriteWin(R"(C:\Xml\rep.xml)",
             "<r><e a=\"1\" ab=\"2\"/><e a=\"3\" ab=\"4\"/><e ab=\"5\" a=\"6\"/><e abc=\"7\" a=\"8\" b=\"9\"/>"
             "<e a=\"x\"/><e A=\"y\" ab=\"z\"/><e/><e a=\"1\" ab=\"2\"/><f a=\"1\" ab=\"2\"/>"
             "<g v=\"same\" w=\"\"/><g v=\"sam\" w=\"x\"/><g v=\"same\" w=\"\"/><g v=\"samey\"/></r>");
    ASSERT_EQ(LoadXMLFile(w, R"(C:\Xml\rep.xml)"), QString());
    const QStringList expected = {"1 r", "1 e [a=1] [ab=2]",
                                  "4 e", "1 e [a=3] [ab=4]",
                                  "4 e", "1 e [ab=5] [a=6]",
                                  "4 e", "1 e [abc=7] [a=8] [b=9]",
                                  "4 e", "1 e [a=x]",
                                  "4 e", "1 e [A=y] [ab=z]",
                                  "4 e", "1 e",
                                  "4 e", "1 e [a=1] [ab=2]",
                                  "4 e", "1 f [a=1] [ab=2]",
                                  "4 f", "1 g [v=same] [w=]",
                                  "4 g", "1 g [v=sam] [w=x]",
                                  "4 g", "1 g [v=same] [w=]",
                                  "4 g", "1 g [v=samey]",
                                  "4 g", "4 r",
                                  "6"};
    EXPECT_EQ(Walk(w), expected);
}

TEST(XmlReader, RootWithoutChildrenAndElementWithoutAttributes) {
    XMLWalker w;
    WriteWin(R"(C:\Xml\r.xml)", "<root/>");
    ASSERT_EQ(LoadXMLFile(w, R"(C:\Xml\r.xml)"), QString());
    EXPECT_EQ(GetNextXMLInfo(w), XMLElementNode);
    EXPECT_EQ(XMLNodeName, "root");
    EXPECT_EQ(XMLAttributes.size(), 1u);
    // A childless root still gets an end step before the document ends, so callers can pair every
    // element with its end.
    EXPECT_EQ(GetNextXMLInfo(w), XMLEndOfChildren);
    EXPECT_EQ(XMLNodeText, "root");
    EXPECT_EQ(GetNextXMLInfo(w), XMLEndOfDocument);
}

TEST(XmlReader, AttributesInDocumentOrderAndRewritableInPlace) {
    XMLWalker w;
    // The declaration names UTF-16 although the file holds one byte per character; the name must
    // be reported as an ordinary attribute value and must not change the decoding.
    WriteWin(R"(C:\Xml\at.xml)",
             "<?xml version='1.0' encoding='UTF-16' standalone='yes'?><e zeta='1' alpha='' mid='a &lt; b' "
             "tab='x\ty'><f/></e>");
    ASSERT_EQ(LoadXMLFile(w, R"(C:\Xml\at.xml)"), QString());
    ASSERT_EQ(GetNextXMLInfo(w), XMLElementNode);
    ASSERT_EQ(XMLAttributes.size(), 4u);
    EXPECT_EQ(XMLAttributes[1].Name, "version");
    EXPECT_EQ(XMLAttributes[2].Name, "encoding");
    EXPECT_EQ(XMLAttributes[2].Value, "UTF-16");
    EXPECT_EQ(XMLAttributes[3].Name, "standalone");
    EXPECT_EQ(XMLAttributes[3].Value, "yes");
    // The declaration has to be closed before the root is reached, as it counts as an element.
    ASSERT_EQ(GetNextXMLInfo(w), XMLEndOfChildren);
    ASSERT_EQ(GetNextXMLInfo(w), XMLElementNode);
    ASSERT_EQ(XMLAttributes.size(), 5u);
    const char* names[] = {"zeta", "alpha", "mid", "tab"};
    // Values come out as XML defines them: the empty one stays as an empty entry, &lt; is resolved
    // to <, and a literal tab becomes a space.
    const char* values[] = {"1", "", "a < b", "x y"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(XMLAttributes[i + 1].Name, names[i]);
        EXPECT_EQ(XMLAttributes[i + 1].Value, values[i]);
    }
    // A reader renames in place; the next element starts afresh.
    XMLAttributes[1].Name = "renamed";
    ASSERT_EQ(GetNextXMLInfo(w), XMLElementNode);
    EXPECT_EQ(XMLNodeName, "f");
    EXPECT_EQ(XMLAttributes.size(), 1u);
    EXPECT_TRUE(XMLAttributes[0].Name.isEmpty());
}

TEST(XmlReader, WhitespaceOnlyTextIsDroppedOtherTextKept) {
    XMLWalker w;
    // The spaces around "padded" survive because that text holds something else too; the single
    // space inside c is all the text there is, so c ends without a text step.
    WriteWin(R"(C:\Xml\ws.xml)", "<a>\r\n\t <b>  padded  </b>\r\n  <c> </c>\n</a>");
    ASSERT_EQ(LoadXMLFile(w, R"(C:\Xml\ws.xml)"), QString());
    EXPECT_EQ(Walk(w), (QStringList{"1 a", "1 b", "2 #text {  padded  }", "4 b", "1 c", "4 c", "4 a", "6"}));
}

TEST(XmlReader, DecodeUtf8) {
    // Byte 28 decodes to an opening parenthesis. In a bad sequence each byte that cannot be used
    // becomes one U+FFFD and decoding resumes at the very next byte: for E2 82 3C the lead is
    // given up alone, 82 is then a stray continuation, and the < is kept, so markup after a bad
    // byte is never swallowed. Overlong forms are refused as well; C0 BC would otherwise come out
    // as a <.
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"empty", "", ""},
        {"ascii and byte 28",
         "a\x1c"
         "b)",
         "a(b)"},
        {"two and three bytes", "\xC3\xA9\xE2\x82\xAC", U(U"\u00e9\u20ac")},
        {"four bytes as a surrogate pair", "x\xF0\x9F\x98\x80y", U(U"x\U0001F600y")},
        {"highest code point", "\xF4\x8F\xBF\xBF", U(U"\U0010FFFF")},
        {"stray continuation keeps the next <", "\x80<a/>", U(U"\uFFFD<a/>")},
        {"bad second byte consumes only the lead", "\xC3<a", U(U"\uFFFD<a")},
        {"bad third byte", "\xE2\x82<", U(U"\uFFFD\uFFFD<")},
        {"bad fourth byte", "\xF0\x9F\x98<", U(U"\uFFFD\uFFFD\uFFFD<")},
        {"truncated at the end", "a\xE2\x82", U(U"a\uFFFD\uFFFD")},
        {"overlong form", "\xC0\xBC", U(U"\uFFFD\uFFFD")},
        {"overlong three bytes", "\xE0\x80\xBC", U(U"\uFFFD\uFFFD\uFFFD")},
        {"encoded surrogate", "\xED\xA0\x80", U(U"\uFFFD\uFFFD\uFFFD")},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", U(U"\uFFFD\uFFFD\uFFFD\uFFFD")},
        {"F5 to FF",
         "\xF5\xFF"
         "a",
         U(U"\uFFFD\uFFFDa")},
        {"NUL kept", QByteArray("a\0b", 3), QString::fromUtf16(u"a\0b", 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeUTF8(c.bytes), c.text) << c.name;
}

// Well-formed UTF-8 is parsed as it stands and anything else decoded first:
// either way the walk is that of the decoded text.
TEST(XmlReader, ByteTwentyEightAndBadBytesReadAsDecoded) {
    // The cases cross the two conditions: byte 28 in otherwise well-formed input, with and without
    // a mark, and bad bytes with and without byte 28. In the last one the stray lead C3 must not
    // eat the < of the b element, or the element would be lost.
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList walk;
    } cases[] = {
        {"byte 28 in well-formed UTF-8",
         "<a t=\"x\x1cy\">p\x1cq\xE2\x82\xAC</a>",
         {"1 a [t=x(y]", U(U"2 #text {p(q\u20ac}"), "4 a", "6"}},
        {"byte 28 after a mark", "\xEF\xBB\xBF<a t=\"\x1c\"/>", {"1 a [t=(]", "4 a", "6"}},
        {"a bad byte and byte 28",
         "<a t=\"\xE2\x82\xAC\x1c\">\xFF</a>",
         {U(U"1 a [t=\u20ac(]"), U(U"2 #text {\uFFFD}"), "4 a", "6"}},
        {"a lead byte without its sequence",
         "<a>\xC3<b/></a>",
         {"1 a", U(U"2 #text {\uFFFD}"), "1 b", "4 b", "4 a", "6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XMLWalker w;
        WriteWin(R"(C:\Xml\bytes.xml)", c.bytes);
        // Clears what earlier cases left, so the check for no prompts speaks of this load alone.
        // Bad bytes are replaced, not reported.
        testworld::Ui().Clear();
        EXPECT_EQ(LoadXMLFile(w, R"(C:\Xml\bytes.xml)"), QString());
        EXPECT_TRUE(testworld::Ui().Prompts().empty());
        EXPECT_EQ(Walk(w), c.walk);
    }
}

TEST(XmlReader, DecodeUtf16BothOrdersOddLengthAndSurrogates) {
    // Five bytes make two whole units and the fifth is dropped, which for big-endian input is the
    // high half of a character that never comes. A single byte gives no text at all.
    EXPECT_EQ(DecodeUTF16LE(QByteArray("a\0b\0c", 5)), "ab");
    EXPECT_EQ(DecodeUTF16BE(QByteArray("\0a\0b\0", 5)), "ab");
    EXPECT_EQ(DecodeUTF16LE(QByteArray("a", 1)), "");
    // The bytes hold three units, 20AC, D83D and DE00; the last two are the surrogate pair of
    // U+1F600 and stay two units in the string.
    EXPECT_EQ(DecodeUTF16LE(QByteArray("\xAC\x20\x3D\xD8\x00\xDE", 6)), U(U"\u20ac\U0001F600"));
    EXPECT_EQ(DecodeUTF16BE(QByteArray("\x20\xAC\xD8\x3D\xDE\x00", 6)), U(U"\u20ac\U0001F600"));
    // A lone surrogate passes through as it is.
    QString lone = DecodeUTF16LE(QByteArray("\x00\xD8", 2));
    ASSERT_EQ(lone.size(), 1);
    EXPECT_EQ(lone[0].unicode(), 0xD800);

    // A file of an odd length still reads: the last byte is dropped.
    XMLWalker w;
    // Two bytes of mark, sixteen of text and one stray byte make nineteen, so the last one has no
    // partner.
    WriteWin(R"(C:\Xml\odd.xml)", "\xFF\xFE" + Utf16XmlReaderTest("<a>t</a>", false) + "\x0A");
    ASSERT_EQ(LoadXMLFile(w, R"(C:\Xml\odd.xml)"), QString());
    EXPECT_EQ(Walk(w), (QStringList{"1 a", "2 #text {t}", "4 a", "6"}));
}

TEST(XmlReader, BrokenDocumentShowsReasonAndLine) {
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"LF", "<?xml version=\"1.0\"?>\n<a>\n<b>\n</a>\n"},
        {"CR LF", "<?xml version=\"1.0\"?>\r\n<a>\r\n<b>\r\n</a>\r\n"},
        {"CR alone", "<?xml version=\"1.0\"?>\r<a>\r<b>\r</a>\r"},
        {"multi-byte text before",
         U(U"<?xml version=\"1.0\"?>\n<a t=\"\u20ac\U0001F600\u00e9\">\n<b>\u20ac\u20ac\n</a>\n").toUtf8()},
        {"UTF-16LE CR LF", "\xFF\xFE" + Utf16XmlReaderTest("<?xml version=\"1.0\"?>\r\n<a>\r\n<b>\r\n</a>\r\n", false)},
        // Line ends inside attribute values count as lines too.
        {"line end inside an attribute", "<a t=\"1\r\n2\">\n<b>\n</a>\n"},
        {"UTF-16LE, line end inside an attribute",
         "\xFF\xFE" + Utf16XmlReaderTest("<a t=\"1\r\n2\">\n<b>\n</a>\n", false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XMLWalker w;
        // A good document is loaded and entered first, so that the end code after the failed load
        // proves the old document was dropped and not walked on.
        WriteWin(R"(C:\Xml\good.xml)", "<ok/>");
        ASSERT_EQ(LoadXMLFile(w, R"(C:\Xml\good.xml)"), QString());
        ASSERT_EQ(GetNextXMLInfo(w), XMLElementNode);
        WriteWin(R"(C:\Xml\bad.xml)", c.bytes);
        // The box opens during the load, so its answer has to be queued beforehand.
        testworld::Ui().AnswerMsgBox(vbOK);
        // The return value is empty although parsing failed: the box is the only report of a parse
        // fault, and a caller who looks only at the result sees an empty document.
        EXPECT_EQ(LoadXMLFile(w, R"(C:\Xml\bad.xml)"), QString());
        ASSERT_EQ(testworld::Ui().Prompts().size(), 1u);
        const auto& p = testworld::Ui().Prompts()[0];
        EXPECT_EQ(p.text, "Input File \"C:\\Xml\\bad.xml\" Doesn't Parse\rReason: Start-end tags mismatch\rLine: 4");
        EXPECT_EQ(p.style, vbOKOnly);
        EXPECT_EQ(GetNextXMLInfo(w), XMLEndOfDocument);
        testworld::Ui().Clear();
    }
}

TEST(XmlReader, BrokenOnLineThree) {
    XMLWalker w;
    WriteWin(R"(C:\Xml\bad3.xml)", "<a>\r\n  <b x=\"1\"/>\r\n  <c y=1/>\r\n</a>\r\n");
    testworld::Ui().AnswerMsgBox(vbOK, "Input File \"C:\\Xml\\bad3.xml\" Doesn't Parse\rReason: ");
    EXPECT_EQ(LoadXMLFile(w, R"(C:\Xml\bad3.xml)"), QString());
    ASSERT_EQ(testworld::Ui().Prompts().size(), 1u);
    EXPECT_TRUE(testworld::Ui().Prompts()[0].text.endsWith("\rLine: 3"))
        << testworld::Ui().Prompts()[0].text.toStdString();
    EXPECT_EQ(GetNextXMLInfo(w), XMLEndOfDocument);
}

TEST(XmlReader, MissingOrEmptyFileLoadsNothingAndEndsTheOldWalk) {
    XMLWalker w;
    WriteWin(R"(C:\Xml\one.xml)", "<a><b/></a>");
    WriteWin(R"(C:\Xml\empty.xml)", "");
    // A file missing from an existing folder is treated like an empty one: no box, no error text,
    // just a document already at its end. The walker stands two steps into another document each
    // time, so a place left over from it would show.
    for (const char* name : {R"(C:\Xml\empty.xml)", R"(C:\Xml\missing.xml)"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(LoadXMLFile(w, R"(C:\Xml\one.xml)"), QString());
        ASSERT_EQ(GetNextXMLInfo(w), XMLElementNode);
        ASSERT_EQ(GetNextXMLInfo(w), XMLElementNode);
        EXPECT_EQ(LoadXMLFile(w, name), QString());
        EXPECT_EQ(w.FileName, name);
        EXPECT_EQ(GetNextXMLInfo(w), XMLEndOfDocument);
    }
    // Loading a missing file must not leave a new one behind.
    EXPECT_FALSE(QFile::exists(ToLinuxPath(R"(C:\Xml\missing.xml)")));
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST(XmlReader, OpenAndReadFailuresAreDescribed) {
    XMLWalker w;
    WriteWin(R"(C:\Xml\one.xml)", "<a/>");
    ASSERT_EQ(LoadXMLFile(w, R"(C:\Xml\one.xml)"), QString());
    // A missing folder is an error, unlike a missing file in a folder that exists.
    EXPECT_EQ(LoadXMLFile(w, R"(C:\NoFolder\x.xml)"),
              "Error code 76 when Opening File 'C:\\NoFolder\\x.xml'\rPath not found");
    EXPECT_EQ(GetNextXMLInfo(w), XMLEndOfDocument);
    // Not a folder on the way.
    EXPECT_EQ(LoadXMLFile(w, R"(C:\Xml\one.xml\x.xml)"),
              "Error code 76 when Opening File 'C:\\Xml\\one.xml\\x.xml'\rPath not found");
    // A folder is not a file.
    EXPECT_EQ(LoadXMLFile(w, R"(C:\Xml)"), "Error code 75 when Opening File 'C:\\Xml'\rPath/File access error");
    // The kernel refuses to read this one.
    EXPECT_EQ(LoadXMLFile(w, "/proc/self/mem"), "Error code 57 when reading File '/proc/self/mem'\rDevice I/O error");
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST(XmlReader, UnreadableFileIsAccessError) {
    // Permission bits do not stop root from reading, so the test would fail there for no fault of
    // the reader.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    XMLWalker w;
    const QString name = WriteWin(R"(C:\Xml\locked.xml)", "<a/>");
    QFile::setPermissions(ToLinuxPath(name), QFileDevice::Permissions());
    EXPECT_EQ(LoadXMLFile(w, name), "Error code 75 when Opening File 'C:\\Xml\\locked.xml'\rPath/File access error");
}

TEST(XmlReader, ReloadMidWalkAndWalkersApart) {
    XMLWalker a, b;
    WriteWin(R"(C:\Xml\a.xml)", "<a><a1><a2/></a1></a>");
    WriteWin(R"(C:\Xml\b.xml)", "<b><b1/></b>");
    ASSERT_EQ(LoadXMLFile(a, R"(C:\Xml\a.xml)"), QString());
    ASSERT_EQ(LoadXMLFile(b, R"(C:\Xml\b.xml)"), QString());
    // The steps of the two walkers are interleaved, so each must go on from its own place. The
    // names are checked right after the step they belong to, because the next step of either
    // walker overwrites them.
    EXPECT_EQ(GetNextXMLInfo(a), XMLElementNode);
    EXPECT_EQ(GetNextXMLInfo(b), XMLElementNode);
    EXPECT_EQ(XMLNodeName, "b");
    EXPECT_EQ(GetNextXMLInfo(a), XMLElementNode);
    EXPECT_EQ(XMLNodeName, "a1");
    EXPECT_EQ(GetNextXMLInfo(a), XMLElementNode);
    EXPECT_EQ(XMLNodeName, "a2");
    EXPECT_EQ(Walk(b), (QStringList{"1 b1", "4 b1", "4 b", "6"}));
    // A new load on a walker three levels down starts from the top.
    ASSERT_EQ(LoadXMLFile(a, R"(C:\Xml\b.xml)"), QString());
    EXPECT_EQ(Walk(a), (QStringList{"1 b", "1 b1", "4 b1", "4 b", "6"}));
    // A walker never loaded is at the end of an empty document.
    XMLWalker fresh;
    EXPECT_EQ(GetNextXMLInfo(fresh), XMLEndOfDocument);
}

TEST(XmlReader, ManySiblingsAndDeepNesting) {
    // Beyond the 16-bit range in both directions.
    const int siblings = 40000, depth = 33000;
    QByteArray doc = "<r>";
    for (int i = 0; i < siblings; ++i) doc += "<i/>";
    for (int i = 0; i < depth; ++i) doc += "<d>";
    doc += "x";
    for (int i = 0; i < depth; ++i) doc += "</d>";
    doc += "</r>";
    XMLWalker w;
    WriteWin(R"(C:\Xml\big.xml)", doc);
    ASSERT_EQ(LoadXMLFile(w, R"(C:\Xml\big.xml)"), QString());
    // The root is entered before the loop, so it is missing from the count of opened elements,
    // while its end falls inside the loop and explains the extra one in closed: 40000 + 33000 + 1.
    ASSERT_EQ(GetNextXMLInfo(w), XMLElementNode);
    int items = 0, opened = 0, texts = 0, closed = 0, maxLevel = 0;
    for (short code; (code = GetNextXMLInfo(w)) != XMLEndOfDocument;) {
        maxLevel = std::max(maxLevel, int(w.WalkLevel));
        if (code == XMLElementNode && XMLNodeName == "i")
            ++items;
        else if (code == XMLElementNode)
            ++opened;
        else if (code == XMLTextNode)
            ++texts;
        else if (code == XMLEndOfChildren)
            ++closed;
    }
    EXPECT_EQ(items, siblings);
    EXPECT_EQ(opened, depth);
    EXPECT_EQ(texts, 1);
    EXPECT_EQ(closed, siblings + depth + 1);
    EXPECT_EQ(maxLevel, depth + 1);
}

namespace {
// The steps of a walk up to the one that ends the last of the named elements.
QStringList UpToEnds(const QStringList& steps, QStringList names) {
    QStringList out;
    for (const QString& s : steps) {
        out << s;
        if (s.startsWith("4 ")) names.removeAll(s.mid(2));
        if (names.isEmpty()) break;
    }
    return out;
}
}  // namespace

TEST(XmlReader, HeadLoadWalksAsTheWholeFileUpToTheNamedEnds) {
    const QString bigComment = "<!--" + QString(40000, 'c') + "-->";
    struct Case {
        const char* name;
        QString doc;
        // When set, a load of the whole file opens a box, while the head load must open none.
        bool bodyBroken;  // a fault after the head, which the head load never sees
    } cases[] = {
        {"header then body",
         "<?xml version=\"1.0\"?>\r\n<p:defs xmlns:p=\"urn:x\" revision=\"1.0\">\r\n  <!-- c -->\r\n"
         "  <ns><target prefix=\"a\" namespace=\"A.B\"/><using prefix=\"w\" namespace=\"W\"></using></ns>\r\n"
         "  <res fallback=\"en-US\"/>\r\n  <body><x>text &amp; more</x></body>\r\n</p:defs>\r\n",
         false},
        {"ends in the other order, quoted markup, CDATA, a processing instruction",
         "<defs><res a=\"x > y\" b='/>'><![CDATA[<ns/>]]></res><?pi </ns> ?><ns q=\"1\"/><later/></defs>", false},
        {"body does not parse", "<defs><ns/><res/><body><open></body></defs>", true},
        {"body is cut short", "<defs><ns/><res/><body><x a=\"1\">", true},
        {"header past the first read", "<defs>" + bigComment + "<ns/><res/><body/></defs>", false},
        {"no second end: the whole file", "<defs><ns/><other/></defs>", false},
        {"document type declaration: the whole file", "<!DOCTYPE defs><defs><ns/><res/></defs>", false},
    };
    for (const Case& c : cases) {
        for (const char* encoding : {"UTF-8", "UTF-8 with mark", "UTF-16LE"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + encoding);
            QByteArray bytes = c.doc.toUtf8();
            // The label picks the encoding by one character: index 5 is a space only in "UTF-8
            // with mark", and index 4 is a 1 only in "UTF-16LE". Plain "UTF-8" matches neither and
            // keeps the bytes as they are.
            if (encoding[5] == ' ') bytes.prepend("\xEF\xBB\xBF");
            if (encoding[4] == '1') bytes = "\xFF\xFE" + Utf16XmlReaderTest(c.doc, false);
            WriteWin(R"(C:\Xml\head.xml)", bytes);
            XMLWalker head;
            EXPECT_EQ(LoadXMLFileHead(head, R"(C:\Xml\head.xml)", {"ns", "res"}), QString());
            EXPECT_TRUE(testworld::Ui().Prompts().empty());
            const QStringList headSteps = Walk(head);
            XMLWalker whole;
            if (c.bodyBroken) {
                testworld::Ui().AnswerMsgBox(vbOK, "Doesn't Parse");
                EXPECT_EQ(LoadXMLFile(whole, R"(C:\Xml\head.xml)"), QString());
                // Confirms that the box did open, and so that the body really is broken for a load
                // of the whole file.
                EXPECT_TRUE(testworld::Ui().AllAnswered());
                testworld::Ui().Clear();
                // The head is what the whole file would give without its fault.
                const QString mended = c.doc.left(c.doc.indexOf("<body>")) + "</defs>";
                WriteWin(R"(C:\Xml\head.xml)", mended.toUtf8());
                EXPECT_EQ(LoadXMLFile(whole, R"(C:\Xml\head.xml)"), QString());
            } else {
                EXPECT_EQ(LoadXMLFile(whole, R"(C:\Xml\head.xml)"), QString());
            }
            const QStringList wholeSteps = Walk(whole);
            // Compares only up to the named ends, because what follows them may differ: the head
            // load closes the root there, while the whole file goes on.
            EXPECT_EQ(UpToEnds(headSteps, {"ns", "res"}), UpToEnds(wholeSteps, {"ns", "res"}));
            if (!c.bodyBroken) {
                // The head must be shorter exactly when something follows the second end. Without
                // a second end, or with a document type declaration, the whole file is loaded and
                // both walks have the same length.
                EXPECT_EQ(headSteps.size() < wholeSteps.size(), c.doc.contains("<body") || c.doc.contains("<later"))
                    << headSteps.join('|').right(300).toStdString();
            }
        }
    }
}

TEST(XmlReader, HeadEndingAnywhereAroundTheFirstReadLeavesABrokenBodyUnseen) {
    // Heads that end well before the first read, just across it, and well
    // past it: each is parsed on its own, and the broken body after it is
    // never reported.
    for (const int comment : {100, 4050, 4100, 9000, 40000}) {
        SCOPED_TRACE(comment);
        const QString head = "<defs><!--" + QString(comment, 'c') + "--><ns a=\"1\"/><res/>";
        WriteWin(R"(C:\Xml\longhead.xml)", (head + "<body><open></body></defs>").toUtf8());
        XMLWalker w;
        EXPECT_EQ(LoadXMLFileHead(w, R"(C:\Xml\longhead.xml)", {"ns", "res"}), QString());
        EXPECT_TRUE(testworld::Ui().Prompts().empty());
        WriteWin(R"(C:\Xml\mended.xml)", (head + "</defs>").toUtf8());
        XMLWalker whole;
        EXPECT_EQ(LoadXMLFile(whole, R"(C:\Xml\mended.xml)"), QString());
        // The complete walks are equal here, the end of the root included: the head load has to
        // close the still open defs itself.
        EXPECT_EQ(Walk(w), Walk(whole));
        testworld::Ui().Clear();
    }
}

TEST(XmlReader, HeadLoadReportsAFaultInTheHeadAsTheWholeLoadDoes) {
    // The first document has a mismatched tag inside ns, the second an unquoted value in it, so
    // both faults lie before the named ends and cannot be skipped. The empty one must stay silent
    // in both kinds of load.
    for (const char* doc : {"<a>\n<ns>\n<b>\n</ns>\n<res/></a>", "<a>\n<ns x=1/>\n<res/></a>", ""}) {
        SCOPED_TRACE(doc);
        WriteWin(R"(C:\Xml\badhead.xml)", doc);
        XMLWalker whole, head;
        const bool empty = *doc == 0;
        if (!empty) testworld::Ui().AnswerMsgBox(vbOK);
        EXPECT_EQ(LoadXMLFile(whole, R"(C:\Xml\badhead.xml)"), QString());
        const QStringList wholeBoxes = testworld::Ui().MsgBoxTexts();
        testworld::Ui().Clear();
        if (!empty) testworld::Ui().AnswerMsgBox(vbOK);
        EXPECT_EQ(LoadXMLFileHead(head, R"(C:\Xml\badhead.xml)", {"ns", "res"}), QString());
        // The texts must match completely, so the head load also has to give the same reason and
        // line number.
        EXPECT_EQ(testworld::Ui().MsgBoxTexts(), wholeBoxes);
        EXPECT_EQ(wholeBoxes.size(), empty ? 0 : 1);
        EXPECT_EQ(GetNextXMLInfo(head), XMLEndOfDocument);
        testworld::Ui().Clear();
    }
    XMLWalker w;
    EXPECT_EQ(LoadXMLFileHead(w, R"(C:\Xml\missing.xml)", {"ns"}), QString());
    EXPECT_EQ(GetNextXMLInfo(w), XMLEndOfDocument);
    EXPECT_TRUE(LoadXMLFileHead(w, R"(C:\NoSuchFolder\x.xml)", {"ns"}).startsWith("Error code "));
}

// Short attribute values share the text made when the same value was last
// met: every length around the longest one shared, with and without a
// character beyond ASCII, and more values than the table holds (so slots
// are taken over), each read back as written, again from the table.
TEST(XmlReader, SharedValuesReadBackAsWrittenWhateverTheyDisplace) {
    QStringList values;
    // Each length comes in three forms: plain ASCII, é as the first character and € as the last.
    // The latter two take more bytes than characters, so a limit counted in bytes and one counted
    // in characters would part at different lengths.
    for (int length = 0; length <= 50; ++length) {
        const QString plain(length, QLatin1Char('k'));
        values << plain;
        if (length > 0) values << QStringLiteral("\u00e9") + plain.mid(1) << plain.left(length - 1) + QChar(0x20AC);
    }
    for (int n = 0; n < 20000; ++n) values << QStringLiteral("Key%1").arg(n) << QStringLiteral("%1").arg(n * 7919);
    // The second pass asks again for values whose slots may have been taken by others since, so a
    // slot that is matched wrongly would give another value's text.
    for (int pass = 0; pass < 2; ++pass)
        for (const QString& v : values) {
            const QByteArray utf8 = v.toUtf8();
            ASSERT_EQ(SharedValueText(utf8.constData()), v) << pass;
        }
    // Null and empty strings compare equal in Qt, so the loop above cannot tell them apart; this
    // pins the empty value to the null string.
    EXPECT_TRUE(SharedValueText("").isNull());
}

// A value met again after one other value still shares the text made the
// first time, whichever two values they are: keys, numbers and references
// alternate in a file, and neither may push the other out. Lengths on both
// sides of eight bytes, and pairs alike but for their last byte.
TEST(XmlReader, AValueMetAgainAfterAnotherSharesItsFirstText) {
    int unshared = 0;
    for (int n = 0; n < 20000; ++n) {
        const std::array<std::pair<QByteArray, QByteArray>, 3> pairs = {{
            {QByteArray::number(n), QByteArray::number(n * 7919 + 1)},
            {"Software\\Key" + QByteArray::number(n) + "A", "Software\\Key" + QByteArray::number(n) + "B"},
            {"v" + QByteArray::number(n), "Value" + QByteArray::number(n, 16) + "Name"},
        }};
        for (const auto& [first, other] : pairs) {
            // Holding this copy keeps its buffer alive, so a text made anew could not land at the
            // same address and pass for the shared one.
            const QString once = SharedValueText(first.constData());
            ASSERT_EQ(SharedValueText(other.constData()), QString::fromLatin1(other));
            const QString again = SharedValueText(first.constData());
            ASSERT_EQ(again, QString::fromLatin1(first));
            // Misses are counted and not asserted one by one, so a failure tells how many of the
            // 60000 pairs lost their text.
            if (!again.isSharedWith(once)) ++unshared;
        }
    }
    EXPECT_EQ(unshared, 0);
}

// Whether a parsed UTF-8 document may hold U+00FE or U+00FF (and, for the
// filter readers, U+0178): a character reference counts only where it names
// one of them, by any spelling of its number; one the parser leaves as text
// does not. Either way, a document that does hold one is never told it may not.
TEST(XmlReader, ReferencesCountForTheCharactersTheyName) {
    // The second flag also covers U+0178, which is 376 in decimal, so whatever sets the first sets
    // the second too. Near misses must stay false: &#2540; only begins with 254, &#254 lacks its
    // semicolon, and &amp;#254; resolves to the plain text &#254;.
    struct Case {
        const char* text;  // the content of <a>
        bool reserved, delimiterLike;
    } cases[] = {
        {"plain", false, false},         {"&#254;", true, true},           {"&#255;", true, true},
        {"&#0000254;", true, true},      {"&#xfe;", true, true},           {"&#xFF;", true, true},
        {"&#x00Fe;", true, true},        {"&#X00FE;", true, true},  // no reference to the parser, counted all the same
        {"&#4294967550;", true, true},                              // 2^32 + 254: too long, may wrap
        {"&#253;", false, false},        {"&#256;", false, false},         {"&#2540;", false, false},
        {"&#25;4;", false, false},       {"&#xfd;", false, false},         {"&#x1FE;", false, false},
        {"&#xfe0;", false, false},       {"&#254", false, false},          {"&#254 ;", false, false},
        {"&#;", false, false},           {"&#x;", false, false},           {"&amp;#254;", false, false},
        {"&#38;#254;", false, false},    {"&#376;", false, true},          {"&#x178;", false, true},
        {"&#x0178;", false, true},       {"&#377;", false, false},         {"&#x179;", false, false},
        {"\xC3\xBE", true, true},        {"\xC3\xBF", true, true},         {"\xC5\xB8", false, true},
        {"<b c='&#xff;'/>", true, true}, {"&#65;&#66;&#254;", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString file = WriteWin(R"(C:\Xml\refs.xml)", QByteArray("<a>") + c.text + "</a>");
        // The second argument asks for the look at the characters; the last check of the loop
        // passes false there and expects the flag to stay true.
        const ParsedXMLFile parsed = ReadAndParseXMLFile(ToLinuxPath(file), true, nullptr, true);
        ASSERT_EQ(parsed.Result, ParsedXMLFile::Outcome::Parsed);
        EXPECT_EQ(parsed.MayHoldReservedChars, c.reserved);
        EXPECT_EQ(parsed.MayHoldDelimiterLike, c.delimiterLike);
        // What the document holds, as the walk gives it.
        XMLWalker w;
        ASSERT_EQ(LoadXMLFile(w, file), QString());
        const QString walked = Walk(w).join('\n');
        const bool holdsReserved = walked.contains(QChar(0xFE)) || walked.contains(QChar(0xFF));
        const bool holdsCapitalY = walked.contains(QChar(0x178));
        // Checked in one direction only: a flag may be set without need, but a document that holds
        // the character must never be reported as free of it.
        if (holdsReserved) {
            EXPECT_TRUE(parsed.MayHoldReservedChars);
        }
        if (holdsCapitalY) {
            EXPECT_TRUE(parsed.MayHoldDelimiterLike);
        }
        // Only the spelling the parser leaves as text is counted without
        // being there.
        EXPECT_EQ(holdsReserved, c.reserved && std::string_view(c.text) != "&#X00FE;");
        // Without the look, nothing is ruled out.
        EXPECT_TRUE(ReadAndParseXMLFile(ToLinuxPath(file), false).MayHoldReservedChars);
    }
}
