#include "platform/Text.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Text, StrPutsBlankBeforeNonNegative) {
    EXPECT_EQ(Str(5), " 5");
    EXPECT_EQ(Str(0), " 0");
    EXPECT_EQ(Str(-2), "-2");
    EXPECT_EQ(Str(qint64(4294967296LL)), " 4294967296");
    EXPECT_EQ(Str(quint32(4294967295u)), " 4294967295");
    EXPECT_EQ(Str(6.1), " 6.1");
    EXPECT_EQ(Str(0.5), " .5");
    EXPECT_EQ(Str(-0.25), "-.25");
}

TEST(Text, CodePageRoundTripsEveryByte) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(char(b));
    QString text = FromCodePage(all);
    EXPECT_EQ(text[0x80], QChar(0x20AC));  // euro sign
    EXPECT_EQ(text[0x81], QChar(0x0081));  // undefined byte keeps its value
    EXPECT_EQ(ToCodePage(text), all);
    EXPECT_TRUE(FitsCodePage(text));
}

TEST(Text, SystemEncodingFallsBackToUtf8WithMark) {
    EXPECT_EQ(EncodeSystemText(QString::fromUtf8("caf\u00e9 \u20ac")), QByteArray("caf\xe9 \x80"));
    QString greek = QString::fromUtf8("\u03a9 and \U0001F600");
    QByteArray bytes = EncodeSystemText(greek);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(DecodeSystemText(bytes), greek);
    EXPECT_EQ(DecodeSystemText(QByteArray("\xe9")), QString(QChar(0xE9)));
    EXPECT_EQ(ToCodePage(QString(QChar(0x03A9))), QByteArray("?"));
}

TEST(Text, WindowsTextTakesUtf16MarksAndFallsBackToTheSystemRule) {
    const QString text = QString::fromUtf8("\u03a9 \u00e9 \U0001F600\r\n");
    QByteArray le("\xFF\xFE"), be("\xFE\xFF");
    for (QChar c : text) {
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    EXPECT_EQ(DecodeWindowsText(le), text);
    EXPECT_EQ(DecodeWindowsText(be), text);
    // A file cut in the middle of a code unit keeps every whole unit.
    EXPECT_EQ(DecodeWindowsText(le.left(le.size() - 1)), text.left(text.size() - 1));
    EXPECT_EQ(DecodeWindowsText(QByteArray("\xFF\xFE")), QString());
    EXPECT_EQ(DecodeWindowsText(QByteArray("caf\xe9")), QString::fromUtf8("caf\u00e9"));
    EXPECT_EQ(DecodeWindowsText(QByteArray("\xEF\xBB\xBF\xCE\xA9")), QString::fromUtf8("\u03a9"));
    EXPECT_EQ(DecodeWindowsText(QByteArray("caf\xe9 \x80")), QString::fromUtf8("caf\u00e9 \u20ac"));
    // One byte of FF alone is Windows-1252.
    EXPECT_EQ(DecodeWindowsText(QByteArray("\xFF"
                                           "a")),
              QString::fromUtf8("\u00ffa"));
}

TEST(Text, WindowsTextReplacesUnpairedSurrogates) {
    // Each case runs in both byte orders.
    const QChar bad(QChar::ReplacementCharacter);
    struct Case {
        std::vector<char16_t> units;
        QString text;
    } cases[] = {
        {{0xD800, u'a'}, QString(bad) + u'a'},                                       // lone high
        {{u'a', 0xDC00, u'b'}, u'a' + QString(bad) + u'b'},                          // lone low
        {{u'a', 0xD83D}, u'a' + QString(bad)},                                       // high at the end
        {{0xDE00, 0xD83D}, QString(bad) + bad},                                      // the halves reversed
        {{0xD83D, 0xD83D, 0xDE00}, QString(bad) + QString::fromUtf8("\U0001F600")},  // high, then a pair
        {{0xD83D, 0xDE00}, QString::fromUtf8("\U0001F600")},                         // a pair stays
        // Longer texts are looked at several units at a time.
        {{u'a', u'b', u'c', 0xD83D, 0xDE00, u'd', u'e', u'f', u'g'}, QString::fromUtf8("abc\U0001F600defg")},
        {{u'a', u'b', u'c', u'd', u'e', 0xDC00, u'f', u'g', u'h'}, "abcde" + QString(bad) + "fgh"},
        {{u'a', u'b', u'c', u'd', u'e', u'f', u'g', 0xD800}, "abcdefg" + QString(bad)},
        {{u'a', u'b', u'c', u'd', 0xFFFF, 0xD7FF, 0xE000, u'h'}, QString::fromUtf16(u"abcd\uFFFF\uD7FF\uE000h")},
        // A pair across a block of eight, and a lone half in a later block.
        {{u'a', u'b', u'c', u'd', u'e', u'f', u'g', 0xD83D, 0xDE00, u'h', u'i', u'j', u'k', u'l', u'm', u'n'},
         QString::fromUtf8("abcdefg\U0001F600hijklmn")},
        {{u'a', u'b', u'c', u'd', u'e', u'f', u'g', u'h', u'i', u'j', u'k', u'l', u'm', u'n', u'o', u'p', 0xDC00, u'q'},
         "abcdefghijklmnop" + QString(bad) + "q"},
    };
    for (const Case& c : cases) {
        QByteArray le("\xFF\xFE"), be("\xFE\xFF");
        for (char16_t u : c.units) {
            le.append(char(u & 0xFF)).append(char(u >> 8));
            be.append(char(u >> 8)).append(char(u & 0xFF));
        }
        EXPECT_EQ(DecodeWindowsText(le), c.text) << le.toHex().constData();
        EXPECT_EQ(DecodeWindowsText(be), c.text) << be.toHex().constData();
    }
}

TEST(Text, SplitLinesTakesEveryLineEnd) {
    struct Case {
        const char* text;
        QStringList lines;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"", {}},
        {"\r\n", {""}},
        {"\n\n\rx", {"", "", "", "x"}},
        {"[Unicode]\r\nUnicode=yes\r\n[Version]\rsignature=\"$CHICAGO$\"\n\x0b\x0c",
         {"[Unicode]", "Unicode=yes", "[Version]", "signature=\"$CHICAGO$\"", "\x0b\x0c"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitTextLines(c.text), c.lines) << c.text;
}

// Line ends at every place of texts longer than the steps the splitter
// takes, beside characters whose low or high byte is a CR or an LF.
TEST(Text, SplitLinesFindsLineEndsAtEveryPlace) {
    const auto reference = [](const QString& text) {
        QStringList lines;
        qsizetype start = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] != u'\r' && text[i] != u'\n') continue;
            lines << text.mid(start, i - start);
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            start = i + 1;
        }
        if (start < text.size()) lines << text.mid(start);
        return lines;
    };
    const QString fill = QString::fromUtf16(u"ab\u0D0A\uFF0D\u010Dc\u8D0Adefghijklmnopqrstuvwxyz0123456789");
    for (const QString& ends : {QStringLiteral("\r\n"), QStringLiteral("\r"), QStringLiteral("\n"),
                                QStringLiteral("\n\r"), QStringLiteral("\r\n\r\n")}) {
        for (qsizetype at = 0; at <= 40; ++at) {
            const QString text = fill.left(at) + ends + fill.mid(at) + ends + fill.left(at % 7);
            std::vector<TextSpan> spans;
            TextLineSpans(text, spans);
            QStringList lines;
            for (const TextSpan& span : spans) lines << text.mid(span.start, span.length);
            EXPECT_EQ(lines, reference(text)) << at;
            EXPECT_EQ(SplitTextLines(text), reference(text)) << at;
        }
    }
}

// UTF-16 files of every length up to a few steps of the decoder, with a
// lone half or a pair at each place, in both byte orders.
TEST(Text, WindowsTextOfEveryLengthKeepsItsUnits) {
    for (qsizetype length = 0; length <= 40; ++length) {
        for (qsizetype at = -1; at < length; ++at) {
            for (const char16_t half : {char16_t(0xD83D), char16_t(0xDE00)}) {
                std::vector<char16_t> units;
                for (qsizetype i = 0; i < length; ++i) units.push_back(char16_t(u'a' + i % 26));
                QString want = QString::fromUtf16(units.data(), qsizetype(units.size()));
                if (at >= 0) {
                    units[size_t(at)] = half;
                    want[at] = QChar::ReplacementCharacter;
                    // A high half before a low one is a pair and stays.
                    if (half == 0xD83D && at + 1 < length) {
                        units[size_t(at + 1)] = 0xDE00;
                        want[at] = QChar(half);
                        want[at + 1] = QChar(0xDE00);
                    }
                }
                QByteArray le("\xFF\xFE"), be("\xFE\xFF");
                for (const char16_t u : units) {
                    le.append(char(u & 0xFF)).append(char(u >> 8));
                    be.append(char(u >> 8)).append(char(u & 0xFF));
                }
                EXPECT_EQ(DecodeWindowsText(le), want) << length << " " << at;
                EXPECT_EQ(DecodeWindowsText(be), want) << length << " " << at;
                EXPECT_EQ(DecodeWindowsText(le + 'x'), want) << "odd byte " << length << " " << at;
            }
        }
    }
}

TEST(Text, LeadingNumberReadsWhatTheSystemWrote) {
    struct Case {
        const char* text;
        double number;
    } cases[] = {
        {" 7800", 7800}, {"-300", -300}, {"  12abc", 12}, {"\t4.5 twips", 4.5}, {"+3", 3},
        {"", 0},         {"abc", 0},     {"-", 0},        {" .5", 0.5},         {"1 2", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(LeadingNumber(QString::fromLatin1(c.text)), c.number) << c.text;
}

TEST(Text, UpperTextIsTheFullUpperCase) {
    // ASCII on its quick path, and texts whose upper case needs the full
    // rules: letters beyond ASCII, one that becomes two, one that becomes ASCII.
    const QString cases[] = {
        QString(),
        QStringLiteral("ALREADY UPPER 123 [SECTION]"),
        QStringLiteral("System Access|MinimumPasswordAge"),
        QStringLiteral("az{|}~`@[AZ"),
        QStringLiteral("caf\u00e9 cr\u00e8me"),
        QStringLiteral("Stra\u00dfe"),
        QStringLiteral("Group Membersh\u0131p"),
        QStringLiteral("ab\u017fc"),
        QStringLiteral("abc\U0001D41Adef"),
    };
    for (const QString& text : cases) EXPECT_EQ(UpperText(text), text.toUpper()) << text.toStdString();
    EXPECT_EQ(UpperText(QStringLiteral("Stra\u00dfe")), QStringLiteral("STRASSE"));
    // The source is left as it was.
    const QString source = QStringLiteral("mixed Case");
    const QString copy = source;
    EXPECT_EQ(UpperText(copy), QStringLiteral("MIXED CASE"));
    EXPECT_EQ(copy, QStringLiteral("mixed Case"));

    // Texts of every length up to a few steps of eight, with a letter of
    // each case, the characters around the lower-case letters, and one
    // character beyond ASCII, at each place.
    const QString fill = QStringLiteral("0Az[`{@~ _Za9");
    for (qsizetype length = 0; length <= 40; ++length) {
        QString base;
        for (qsizetype i = 0; i < length; ++i) base += fill[i % fill.size()];
        EXPECT_EQ(UpperText(base), base.toUpper()) << length;
        for (qsizetype at = 0; at < length; ++at) {
            for (const char16_t c : {u'a', u'z', u'`', u'{', u'\u00e9', u'\u0131', u'\u00df', u'\uFF41'}) {
                QString text = base;
                text[at] = QChar(c);
                EXPECT_EQ(UpperText(text), text.toUpper()) << length << " " << at << " " << int(c);
            }
        }
    }
}
