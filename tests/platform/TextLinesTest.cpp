#include "platform/TextLines.h"

#include "TestWorld.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <limits>

namespace {
QStringList ReadAll(const QString& path, qsizetype chunk, qint64* counted = nullptr) {
    TextLineReader reader(chunk);
    EXPECT_EQ(reader.Open(path), 0);
    if (counted) *counted = reader.CountLines();
    QStringList lines;
    QString line;
    while (reader.Next(line)) lines << line;
    EXPECT_EQ(reader.Error(), 0);
    return lines;
}
}  // namespace

// Read a line at a time, every file gives the lines of the whole-text
// reading, whatever the coding, the line ends and where the chunks end.
TEST(TextLines, ReaderGivesTheLinesOfTheWholeText) {
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("a\r\nb\r\n"),
        QByteArray("a\rb\nc\r\n\r\nd"),
        QByteArray("\r\n\r\n\n\r"),
        QByteArray("abc\r\ndef\r\nghi\rjkl"),
        QByteArray("caf\xE9 \x80\x81\x9D\xFF\r\nlast"),
        QByteArray("\xEF\xBB\xBF\xC5\x81ukasz\r\n\xE2\x82\r\nx\xC3\r\n\xF0\x9F\x98\r\n\xEF\xBB\xBFmark\r\nabc\xE2\x82"),
        QByteArray("\xEF\xBB\xBF"),
        // A second mark after the first is a mark to the whole-text decoder.
        QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"),
        QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\r\n"),
        QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                   "a"),
        QByteArray("\xEF\xBB\xBF\xEF\xBB"),
        QByteArray("\xFF\xFE"
                   "a\0\r\0\n\0\x41\x01\r\0b\0",
                   14),
        QByteArray("\xFE\xFF\0a\0\n\0b", 8),
        QByteArray(3000, 'x') + "\r\n" + QByteArray(5000, 'y'),
    };
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.txt"));
    for (const QByteArray& bytes : cases) {
        testworld::WriteFile(path, bytes);
        const QStringList want = SplitTextLines(DecodeWindowsText(bytes));
        for (const qsizetype chunk : {4, 5, 7, 64, 1 << 20}) {
            qint64 counted = 0;
            EXPECT_EQ(ReadAll(path, chunk, &counted), want) << bytes.toHex().toStdString() << " chunk " << chunk;
            EXPECT_EQ(counted, want.size()) << bytes.toHex().toStdString();
        }
    }
    TextLineReader reader;
    EXPECT_EQ(reader.Open(dir.filePath(QStringLiteral("missing"))), 53);
    EXPECT_EQ(reader.Open(dir.path()), 75);
}

// The system's own text files have one decoding rule, whichever reader
// takes them: a UTF-16 mark (either order) is UTF-16, as files from Windows
// may be, a UTF-8 mark UTF-8, anything else Windows-1252. The whole-text
// read and the line reader give the same lines for every input.
TEST(TextLines, BothReadersDecodeEveryInputByTheOneRule) {
    const std::pair<QByteArray, QStringList> cases[] = {
        {QByteArray("\xFF\xFE"
                    "a\0\r\0\n\0",
                    8),
         {"a"}},
        {QByteArray("\xFF\xFE", 2), {}},
        {QByteArray("\xFE\xFF\0a\0\r\0b", 8), {"a", "b"}},
        {QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"), {}},
        {QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\r\n"), {""}},
        {QByteArray("\xEF\xBB\xBF"
                    "caf\xC3\xA9"),
         {QString::fromUtf8("caf\xC3\xA9")}},
        {QByteArray("caf\xE9\r\n\x80"), {QString::fromUtf8("caf\xC3\xA9"), QString(QChar(0x20AC))}},
        {QByteArray("\xFF"
                    "a"),
         {QString::fromUtf8("\xC3\xBF"
                            "a")}},
    };
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.txt"));
    for (const auto& [bytes, lines] : cases) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        EXPECT_EQ(SplitTextLines(DecodeSystemText(bytes)), lines);
        testworld::WriteFile(path, bytes);
        QString whole;
        ASSERT_TRUE(ReadSystemTextFile(path, whole));
        EXPECT_EQ(SplitTextLines(whole), lines);
        qint64 counted = -1;
        EXPECT_EQ(ReadAll(path, 4, &counted), lines);
        EXPECT_EQ(counted, lines.size());
    }
}

// Written a piece at a time, a file holds the bytes of the whole-text
// encoding: Windows-1252 while every character fits, else UTF-8 with a mark,
// even when the only such character comes last.
TEST(TextLines, WriterGivesTheBytesOfTheWholeText) {
    const QString high = QString(QChar(0xD83D));
    const QString low = QString(QChar(0xDE00));
    const std::vector<QStringList> cases = {
        {},
        {QStringLiteral("plain"), QString(), QStringLiteral("a\tb")},
        {QStringLiteral("caf\u00e9 \u20ac"), QStringLiteral("\u0081\u00ff")},
        {QStringLiteral("first"), QStringLiteral("caf\u00e9"), QStringLiteral("only here: \u0141")},
        {QStringLiteral("\u0080 is no euro sign")},
        {QStringLiteral("pair split:") + high, low + QStringLiteral(" end")},
        {QStringLiteral("lone high") + high, QStringLiteral("lone low") + low},
    };
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("w.txt"));
    for (const QStringList& lines : cases) {
        // Each line goes out in two pieces, so a piece may end inside a pair.
        int passes = 0;
        ASSERT_TRUE(WriteSystemTextLines(path, [&](TextLineWriter& out) {
            ++passes;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const QString& line = lines[i];
                const bool pairNext = i + 1 < lines.size() && line.endsWith(high);
                out.Add(QStringView(line).left(line.size() / 2));
                out.Add(QStringView(line).mid(line.size() / 2));
                if (!pairNext) out.EndLine();
            }
        }));
        QString joined;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            joined += lines[i];
            if (!(i + 1 < lines.size() && lines[i].endsWith(high))) joined += CrLf;
        }
        const QByteArray want = EncodeSystemText(joined);
        EXPECT_EQ(testworld::ReadFile(path), want) << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(passes, want.startsWith("\xEF\xBB\xBF") ? 2 : 1);
    }
}

TEST(TextLines, WriterMapsControlCharactersAndWritesNumbersAsStr) {
    ControlMap map{};
    map[u'\t'] = u' ';
    map[u'\n'] = 248;
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("n.txt"));
    const qint64 numbers[] = {
        0, 7, -1, 4294967296LL, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
    for (const QString& extra : {QString(), QStringLiteral("\u0141")}) {
        ASSERT_TRUE(WriteSystemTextLines(path, [&](TextLineWriter& out) {
            out.Add(QStringLiteral("a\tb\nc\rd") + extra, &map);
            for (const qint64 n : numbers) out.AddNumber(n);
            out.EndLine();
        }));
        QString want = QStringLiteral("a b\u00f8c\rd") + extra;
        for (const qint64 n : numbers) want += Str(n);
        EXPECT_EQ(testworld::ReadFile(path), EncodeSystemText(want + CrLf));
    }
    // A folder that does not exist: no file, and the reason.
    QString error;
    bool openFailed = false;
    EXPECT_FALSE(WriteSystemTextLines(
        dir.filePath(QStringLiteral("no/such.txt")), [](TextLineWriter&) {}, &error, &openFailed));
    EXPECT_TRUE(openFailed);
    EXPECT_FALSE(error.isEmpty());
}
