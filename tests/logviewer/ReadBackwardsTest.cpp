// The backwards reader on byte fixtures: terminators, block boundaries, long
// lines, empty and missing files, and each file's own encoding.
#include "TestWorld.h"
#include "logviewer/ReadBackwardsMod.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {
using testworld::Root;
using testworld::WriteFile;

struct Read {
    QStringList lines;  // newest first
    int end = 0;        // the result that ended the reading
    qint32 blocks = 0;
};

// Every line of the bytes, newest first, as the loader takes them.
Read ReadAll(const QByteArray& bytes) {
    const QString path = Root() + "/f.log";
    WriteFile(path, bytes);
    Read r;
    QString line;
    int result = OpenBackwards(path, line);
    EXPECT_TRUE(BackwardsFileOpen);
    r.blocks = BlockCount;
    if (result == 0) r.lines << line;
    while (result == 0) {
        result = ReadPreviousLine(line);
        if (result == 0) r.lines << line;
    }
    r.end = result;
    return r;
}

QByteArray Utf16le(const QString& text) {
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

struct BytesCase {
    const char* name;
    QByteArray bytes;
    QStringList newestFirst;
    qint32 blocks;
};
}  // namespace

TEST(ReadBackwards, HandsOutLinesNewestFirstAcrossTerminatorsAndBlocks) {
    const QByteArray x1999(1999, 'x');
    const QByteArray x5000(5000, 'y');
    // Lines of every length up to 70, each with an accented byte and a NUL
    // moving through it, so terminators, accents and NULs stand at every
    // place of a group of 16 bytes.
    QByteArray mixed;
    QStringList mixedLines;
    for (int n = 0; n <= 70; ++n) {
        QByteArray bytes(n, 'a' + n % 26);
        QString line = QString(bytes);
        if (n > 0) {
            bytes[(n * 7) % n] = '\xE9';
            line[(n * 7) % n] = QChar(0xE9);
            bytes.insert((n * 5) % (n + 1), '\0');
        }
        mixed += bytes + (n % 2 ? "\r\n" : "\n");
        mixedLines.prepend(line);
    }
    const BytesCase cases[] = {
        {"every length, accents and NULs at every place", mixed, mixedLines, 1 + qint32(mixed.size() / 2000)},
        {"CR LF after each", "a\r\nb\r\n", {"b", "a"}, 1},
        {"empty line between", "a\r\n\r\nb", {"b", "", "a"}, 1},
        {"starts with CR LF", "\r\na", {"a", ""}, 1},
        {"LF CR and lone CR and LF", "a\n\rb\rc\nd", {"d", "c", "b", "a"}, 1},
        {"no terminator", "abc", {"abc"}, 1},
        {"CR LF split at the block boundary", x1999 + "\r\nb", {"b", QString(x1999)}, 2},
        {"5000 characters over three blocks", "a\r\n" + x5000 + "\r\nz", {"z", QString(x5000), "a"}, 3},
        {"2000 bytes are one block", QByteArray(1998, 'q') + "\r\n", {QString(1998, 'q')}, 1},
        {"2001 bytes are two", QByteArray(1998, 'q') + "\r\nr", {"r", QString(1998, 'q')}, 2},
        {"NULs dropped, Windows-1252", QByteArray("a\0b\r\n\xE9t\x80", 8), {QString::fromUtf8("ét€"), "ab"}, 1},
        {"NUL and accents among plain runs",
         QByteArray("abcdefghij\0klm\xE9nop\r\nqrstuvwxyz0123456789ABCDEF\x80G\0H", 50),
         {QString::fromUtf8("qrstuvwxyz0123456789ABCDEF€GH"), QString::fromUtf8("abcdefghijklménop")},
         1},
        {"NUL units dropped, UTF-16LE",
         Utf16le(QString("abcdefghij") + QChar(0) + "klmnopqrstuv\r\nwxyz0123456789"),
         {"wxyz0123456789", "abcdefghijklmnopqrstuv"},
         1},
    };
    for (const BytesCase& c : cases) {
        const Read r = ReadAll(c.bytes);
        EXPECT_EQ(r.lines, c.newestFirst) << c.name;
        EXPECT_EQ(r.end, 2) << c.name;
        EXPECT_EQ(r.blocks, c.blocks) << c.name;
    }
}

TEST(ReadBackwards, EmptyAndMissingFiles) {
    const QString path = Root() + "/empty.log";
    WriteFile(path, "");
    QString line = "stale";
    EXPECT_EQ(OpenBackwards(path, line), 2);
    EXPECT_TRUE(BackwardsFileOpen);
    EXPECT_EQ(BlockCount, 0);
    EXPECT_EQ(line, "stale");

    EXPECT_EQ(OpenBackwards(Root() + "/none.log", line), 1);
    EXPECT_FALSE(BackwardsFileOpen);
    EXPECT_EQ(BackwardsFileName, "");
    // Reading on without an open file is refused with its box.
    testworld::Ui().AnswerMsgBox(vbOK, "No file is open");
    EXPECT_EQ(ReadPreviousLine(line), 1);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST(ReadBackwards, AFileThatCannotBeOpenedGetsItsBox) {
    const QString path = Root() + "/dangling.log";
    ASSERT_TRUE(QFile::link(Root() + "/gone", path));
    testworld::Ui().AnswerMsgBox(vbOK, "Error opening file:-" + path + "\r");
    QString line;
    EXPECT_EQ(OpenBackwards(path, line), 0);
    EXPECT_FALSE(BackwardsFileOpen);
    EXPECT_EQ(CurrentBlock, 0);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST(ReadBackwards, EachFileIsDecodedInItsOwnEncoding) {
    // A character outside the first 256 in each line; the UTF-16 surrogate pair
    // and the three UTF-8 bytes of 中 straddle the first block boundary.
    const QString greek = QString::fromUtf8("Γειά σου κόσμε");
    const QString chinese = QString::fromUtf8("组策略 已应用 𠀀 end");
    {
        // The BOM, then 998 units: the pair takes bytes 1998-2001.
        const QString first = QString(997, 'a');
        const QString text = first + "\n" + QString::fromUtf8("𠀀") + "\n" + greek + "\r\n" + chinese + "\r\n";
        const Read r = ReadAll(Utf16le(text));
        EXPECT_EQ(r.lines, QStringList({chinese, greek, QString::fromUtf8("𠀀"), first}));
    }
    {
        QByteArray bytes("\xEF\xBB\xBF", 3);
        bytes += QByteArray(1995, 'b') + "\n";  // 1999 bytes, then 中 at 1999-2001
        bytes += QString::fromUtf8("中文\r\n").toUtf8() + greek.toUtf8() + "\r\n";
        const Read r = ReadAll(bytes);
        EXPECT_EQ(r.lines, QStringList({greek, QString::fromUtf8("中文"), QString(1995, 'b')}));
        EXPECT_EQ(r.blocks, 2);
    }
}

TEST(ReadBackwards, HostileFilesReadInOnePassWithoutAHang) {
    // Three megabytes without a terminator: one line, each block read once.
    const QByteArray endless(3'000'000, 'z');
    Read r = ReadAll(endless);
    ASSERT_EQ(r.lines.size(), 1);
    EXPECT_EQ(r.lines[0].size(), 3'000'000);

    // Binary bytes: every byte but NUL comes out as one character.
    QByteArray binary;
    quint32 seed = 7;
    for (int i = 0; i < 50'000; ++i) {
        seed = seed * 1103515245u + 12345u;
        binary.append(char(seed >> 24));
    }
    r = ReadAll(binary);
    qsizetype chars = 0;
    for (const QString& l : r.lines) chars += l.size();
    // Every CR and LF is taken as (part of) a terminator, never kept in a line.
    const qsizetype terminators = binary.count('\r') + binary.count('\n');
    EXPECT_EQ(chars, binary.size() - binary.count('\0') - terminators);
}

// A log after an unclean shutdown: its text, then NULs, any number of them,
// at the end or between lines. The text before them is read, in every
// encoding.
TEST(ReadBackwards, RunsOfNulsOfAnyLengthAreSkippedAndTheTextBeforeThemRead) {
    for (const qsizetype nuls :
         {qsizetype(1), qsizetype(1999), qsizetype(2000), qsizetype(4001), qsizetype(1'000'000)}) {
        const QByteArray zeros(nuls, '\0');
        Read r = ReadAll("first\r\nsecond\r\n" + zeros);
        EXPECT_EQ(r.lines, (QStringList{"second", "first"})) << nuls;
        EXPECT_EQ(r.end, 2) << nuls;

        r = ReadAll("first\r\n" + zeros + "second\r\n" + zeros);
        EXPECT_EQ(r.lines, (QStringList{"second", "first"})) << nuls;

        // UTF-16LE: NUL code units, and UTF-8 with its mark.
        r = ReadAll(Utf16le("one\r\ntwo\r\n") + zeros + zeros);
        EXPECT_EQ(r.lines, (QStringList{"two", "one"})) << nuls;
        r = ReadAll("\xEF\xBB\xBFone\r\ntwo\r\n" + zeros);
        EXPECT_EQ(r.lines, (QStringList{"two", "one"})) << nuls;
    }
    // Nothing but NULs: no line, and the end.
    const Read r = ReadAll(QByteArray(10'000, '\0'));
    EXPECT_TRUE(r.lines.isEmpty());
    EXPECT_EQ(r.end, 2);
}

TEST(ReadBackwards, LinesStayWholeAcrossThePiecesOfALargeFile) {
    // Every block boundary splits a CR LF pair (Windows-1252) or a surrogate
    // pair (UTF-16LE), so the boundaries where the decoded text moves on to a
    // new piece split them too.
    const auto padded = [](int n, int width) { return QString::number(n).leftJustified(width, u'x'); };
    QByteArray codePage = QByteArray(1999, 'w') + "\r\n";
    QStringList expected{QString(1999, 'w')};
    for (int n = 0; n < 700; ++n) {
        codePage += padded(n, 1998).toLatin1() + "\r\n";
        expected.prepend(padded(n, 1998));
    }
    const QString pair = QString::fromUtf8("𠀀");
    QString units = "\r\n";  // after the mark: each pair takes units 999 and 1000 of 1000
    QStringList expected16{""};
    for (int n = 0; n < 700; ++n) {
        units += padded(n, 996) + pair + "\r\n";
        expected16.prepend(padded(n, 996) + pair);
    }
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList newestFirst;
    } cases[] = {{"Windows-1252", codePage, expected}, {"UTF-16LE", Utf16le(units), expected16}};
    for (const auto& c : cases) {
        const Read r = ReadAll(c.bytes);
        EXPECT_EQ(r.lines, c.newestFirst) << c.name;
        EXPECT_EQ(r.end, 2) << c.name;
        // The lines share the decoded text, each ending in a NUL.
        for (const QString& line : r.lines) ASSERT_EQ(line.utf16()[line.size()], 0) << c.name;
    }
}

TEST(ReadBackwards, LinesThatShareTheirTextAreChangedAloneAndOutliveTheReader) {
    QByteArray bytes;
    for (int n = 0; n < 30000; ++n) bytes += "line " + QByteArray::number(n) + "\r\n";
    Read r = ReadAll(bytes);
    ASSERT_EQ(r.lines.size(), 30000);
    QString changed = r.lines[1];
    changed += "!";
    changed[0] = u'L';
    r.lines[2][0] = u'W';
    EXPECT_EQ(r.lines[0], "line 29999");
    EXPECT_EQ(r.lines[1], "line 29998");
    EXPECT_EQ(r.lines[2], "Wine 29997");
    EXPECT_EQ(r.lines[3], "line 29996");
    EXPECT_EQ(changed, "Line 29998!");

    // The next file releases the reader's text; the lines keep theirs.
    QString last = r.lines[29999];
    QString newest = r.lines[0];  // in the first piece, the oldest in the last
    ReadAll("other\r\n");
    StopBackwards();
    r.lines.clear();
    // Nothing but the kept lines holds their pieces now, so those are freed
    // with them.
    EXPECT_TRUE(last.isDetached());
    EXPECT_TRUE(newest.isDetached());
    EXPECT_EQ(newest, "line 29999");
    last += " and more";
    EXPECT_EQ(last, "line 0 and more");
}

TEST(ReadBackwards, TellsWhichLinesHoldAMark) {
    // Every kind of pair and of lone mark at every place of lines of every
    // length up to 40, beside a line without any, and lines of 5000
    // characters with one pair or lone mark in each of their three blocks
    // and across the boundaries between them. A lone mark is no mark, but
    // where it begins a block (whose byte before is read later).
    const QByteArray marks[] = {"cy", "CY", "cY", "Cy", " =", "y", "Y", "=", "xy", "a=", "c=", " y"};
    QByteArray bytes;
    struct Line {
        QByteArray text;
        qint64 offset;
    };
    std::vector<Line> lines;
    const auto add = [&](const QByteArray& text) {
        lines.push_back({text, bytes.size()});
        bytes += text + "\r\n";
    };
    for (int n = 2; n <= 40; ++n) {
        for (int at = 0; at + 1 < n; ++at) {
            QByteArray line(n, 'a' + n % 20);
            line.replace(at, marks[at % 12].size(), marks[at % 12]);
            add(line.left(n));
            add(QByteArray(n, 'b'));
        }
    }
    for (const QByteArray& mark : marks) {
        while (bytes.size() % BackwardsBlockSize != BackwardsBlockSize - 7) add("k");
        QByteArray line(5000, 'k');
        // One mark in each block, one across or at each boundary.
        for (const int at : {100, 2500, 4900}) line.replace(at, mark.size(), mark);
        for (const int boundary : {2000, 4000}) line.replace(boundary + 6 - (mark.size() - 1), mark.size(), mark);
        add(line);
    }
    const auto holdsPair = [](const QByteArray& l) {
        for (qsizetype i = 1; i < l.size(); ++i)
            if (((l[i] | 0x20) == 'y' && (l[i - 1] | 0x20) == 'c') || (l[i] == '=' && l[i - 1] == ' ')) return true;
        return false;
    };
    // (In UTF-16LE, after its mark, a character takes two bytes: its text begins at byte 2.)
    const auto beginsBlock = [](const Line& l, bool utf16) {
        for (qsizetype i = 0; i < l.text.size(); ++i) {
            const qint64 at = utf16 ? 2 + 2 * (l.offset + i) : l.offset + i;
            if (((l.text[i] | 0x20) == 'y' || l.text[i] == '=') && (at % BackwardsBlockSize == 0 || at == 2))
                return true;
        }
        return false;
    };
    const QString path = Root() + "/marks.log";
    // The processor's widest path and the narrower one (the same when it has
    // no wider), in both widths of text.
    const bool wide = ReaderWideInstructions;
    for (const auto& [utf16, widest] : {std::pair{false, wide}, {false, false}, {true, wide}, {true, false}}) {
        WriteFile(path, utf16 ? Utf16le(QString::fromLatin1(bytes)) : bytes);
        ReaderWideInstructions = widest;
        QString line;
        int result = OpenBackwards(path, line);
        qsizetype checked = 0, marked = 0, lone = 0;
        while (result == 0) {
            const Line& l = lines[lines.size() - 1 - size_t(checked)];
            ASSERT_EQ(line, QString::fromLatin1(l.text));
            const bool pair = holdsPair(l.text);
            if (pair || !beginsBlock(l, utf16)) {
                ASSERT_EQ(LastLineHasMarks(), pair) << l.text.toStdString() << utf16 << widest;
            }
            marked += pair;
            lone += !pair && l.text.contains('y');
            ++checked;
            result = ReadPreviousLine(line);
        }
        EXPECT_EQ(checked, qsizetype(lines.size()));
        EXPECT_GT(marked, 200);
        EXPECT_GT(lone, 100);
    }
    ReaderWideInstructions = wide;
}

TEST(ReadBackwards, TheWideAndNarrowPathsReadTheSameLines) {
    // Terminators, marks, NULs and accented bytes at every place of 32- and
    // 16-byte groups, runs of plain ASCII longer than a group, and a line
    // longer than a block: both paths must hand out the same lines with the
    // same marks. The processor may lack the wide path; then both reads take
    // the narrow one and the comparison still holds.
    QByteArray bytes;
    const char specials[] = {'\r', '\n', 'y', 'Y', '=', '\0', char(0xE9), char(0x80), char(0x9F)};
    for (int at = 0; at < 70; ++at) {
        for (char c : specials) {
            QByteArray line(70, 'a' + at % 26);
            line[at] = c;
            bytes += line + "\r\n";
        }
    }
    bytes += QByteArray(4500, 'q') + "\n" + QByteArray(33, 'z') + "\r" + QByteArray(64, 'k');
    struct Marked {
        QStringList lines;
        QList<bool> marks;
    };
    const auto readBoth = [&](const QByteArray& content) {
        const QString path = Root() + "/paths.log";
        WriteFile(path, content);
        Marked m;
        QString line;
        int result = OpenBackwards(path, line);
        while (result == 0) {
            m.lines << line;
            m.marks << LastLineHasMarks();
            result = ReadPreviousLine(line);
        }
        return m;
    };
    const bool wide = ReaderWideInstructions;
    for (const QByteArray& content : {bytes, Utf16le(QString::fromLatin1(bytes))}) {
        ReaderWideInstructions = wide;
        const Marked a = readBoth(content);
        ReaderWideInstructions = false;
        const Marked b = readBoth(content);
        ReaderWideInstructions = wide;
        ASSERT_FALSE(a.lines.isEmpty());
        EXPECT_EQ(a.lines, b.lines);
        EXPECT_EQ(a.marks, b.marks);
    }
}
