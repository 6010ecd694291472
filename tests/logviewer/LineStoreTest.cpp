// The lines of a load kept as the file's own bytes: which lines stay spans
// of the file and which get a text of their own, a file cut short while it
// is read, records whose fields lie beyond their reach, the blocks given
// back with the last line, and a log read as Windows-1252 and as UTF-16LE
// giving the same lines, runs, rule matches and finds.
#include "LogTestSupport.h"
#include "TestWorld.h"
#include "logviewer/EnvLoadBackwards.h"
#include "logviewer/EnvLogFrmLoad.h"
#include "logviewer/FindText.h"
#include "logviewer/LineStore.h"
#include "logviewer/LogLines.h"
#include "logviewer/LogLocation.h"
#include "logviewer/LogRules.h"
#include "logviewer/LogTree.h"
#include "logviewer/PreferenceLogs.h"
#include "logviewer/ReadBackwardsMod.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringMatcher>

#include <algorithm>
#include <optional>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace linestoretest {
using testworld::Root;
using testworld::WriteFile;

QByteArray Utf16Bytes(const QString& text) {
    QByteArray out("\xFF\xFE", 2);
    out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return out;
}

// Every line of the file, newest first, in the form the reader hands out.
std::vector<ReadLine> ReadLinesOf(const QString& path) {
    std::vector<ReadLine> out;
    ReadLine line;
    int result = OpenBackwards(path, line);
    while (result == 0) {
        out.push_back(line);
        result = ReadPreviousLine(line);
    }
    return out;
}
void GiveBack(const std::vector<ReadLine>& lines) {
    for (const ReadLine& l : lines) linestore::Unref(l.block);
}

// Reads the files through the loading dialog and parses them, as a load
// does (matching the lines into the share, when one is given).
void Load(const QStringList& paths, TabFillShare* share = nullptr) {
    logtest::ReadThroughDialog(paths);
    if (::testing::Test::HasFatalFailure()) return;
    ParseReadLogs(share);
}

struct Shown {
    std::array<QString, 4> cols;
    QString function;
    int kind;
    friend bool operator==(const Shown&, const Shown&) = default;
};
std::vector<Shown> Parsed() {
    std::vector<Shown> out;
    for (size_t i = 1; i < LogLines.size(); ++i) {
        const LogLine& l = LogLines[i];
        out.push_back({{l.Col(0), l.Col(1), l.Col(2), l.Col(3)}, l.FunctionName(), l.RunKind});
    }
    return out;
}
}  // namespace linestoretest

using namespace linestoretest;

TEST(LineStore, PlainLinesStaySpansOfTheFileAndOnlyLinesThatNeedDecodingGetTheirOwn) {
    const QString path = Root() + "/forms.log";
    // Newest first as read: UTF-8 beyond Latin-1, UTF-8 Latin-1, ASCII.
    WriteFile(path, "\xEF\xBB\xBFplain\r\n" + QString::fromUtf8("café\r\n中文\r\n").toUtf8());
    std::vector<ReadLine> lines = ReadLinesOf(path);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].Text(), QString::fromUtf8("中文"));
    EXPECT_TRUE(lines[0].wide);
    EXPECT_EQ(lines[1].Text(), QString::fromUtf8("café"));
    EXPECT_FALSE(lines[1].wide);  // Latin-1: one byte a character, decoded
    EXPECT_EQ(lines[2].Text(), QString("plain"));
    EXPECT_FALSE(lines[2].high);
    // The decoded lines have texts of their own; the plain one is a span of the piece.
    EXPECT_NE(lines[0].block, lines[2].block);
    EXPECT_NE(lines[1].block, lines[2].block);
    GiveBack(lines);

    // Windows-1252: ASCII and Latin-1 bytes stand as they are; a line with a
    // byte of 0x80 to 0x9F is decoded (those are no Latin-1 characters).
    WriteFile(path, QByteArray("ascii\r\nd\xE9j\xE0 vu\r\n\x80 5 \x9F\r\nlast"));
    lines = ReadLinesOf(path);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].Text(), QString("last"));
    EXPECT_EQ(lines[1].Text(), QString::fromUtf8("€ 5 Ÿ"));
    EXPECT_TRUE(lines[1].wide);
    EXPECT_TRUE(lines[1].high);
    EXPECT_EQ(lines[2].Text(), QString::fromUtf8("déjà vu"));
    EXPECT_FALSE(lines[2].wide);
    EXPECT_TRUE(lines[2].high);
    EXPECT_EQ(lines[3].Text(), QString("ascii"));
    EXPECT_FALSE(lines[3].high);
    EXPECT_EQ(lines[0].block, lines[2].block);
    EXPECT_EQ(lines[0].block, lines[3].block);
    EXPECT_NE(lines[0].block, lines[1].block);
    GiveBack(lines);

    // UTF-16LE: every line a span of the code units, aligned as UTF-16.
    WriteFile(path, Utf16Bytes(QString::fromUtf8("one\r\nΓειά\r\nthree")));
    lines = ReadLinesOf(path);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].Text(), QString::fromUtf8("Γειά"));
    for (const ReadLine& l : lines) {
        EXPECT_TRUE(l.wide);
        EXPECT_EQ(l.block, lines[0].block);
        EXPECT_EQ(quintptr(l.Text().Utf16()) % alignof(char16_t), 0u);
    }
    GiveBack(lines);
}

TEST(LineStore, AFileCutShortWhileItIsReadGivesWhatItStillHoldsAndKeepsWhatWasRead) {
    // 2 MB of numbered lines; after the newest lines are read the system
    // cuts the file to its first half. The file is read, not mapped: the
    // reading goes on over what the file still holds.
    QByteArray bytes;
    int count = 0;
    while (bytes.size() < 2'000'000) bytes += "line " + QByteArray::number(++count).rightJustified(8, '0') + "\r\n";
    const QString path = Root() + "/cut.log";
    WriteFile(path, bytes);
    ReadLine line;
    ASSERT_EQ(OpenBackwards(path, line), 0);
    std::vector<ReadLine> newest{line};
    for (int i = 0; i < 9; ++i) {
        ASSERT_EQ(ReadPreviousLine(line), 0);
        newest.push_back(line);
    }
    const qint64 half = 1'000'000;
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), half), 0);
    std::vector<ReadLine> rest;
    while (ReadPreviousLine(line) == 0) rest.push_back(line);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(newest[size_t(i)].Text().toString(), "line " + QString::number(count - i).rightJustified(8, '0'));
    // The whole lines of the first half all come, oldest last.
    ASSERT_GE(rest.size(), size_t(half / 15));
    EXPECT_EQ(rest.back().Text().toString(), "line 00000001");
    const qsizetype whole = half / 15;
    for (qsizetype n = 1; n <= whole; ++n)
        ASSERT_EQ(rest[rest.size() - size_t(n)].Text().toString(), "line " + QString::number(n).rightJustified(8, '0'));
    GiveBack(newest);
    GiveBack(rest);
}

TEST(LineStore, FieldsBeyondTheRecordsReachAndHugeDifferencesKeepTheirTexts) {
    // A function of 70,000 characters puts the message beyond the 64 K the
    // record reaches; a thread text of 70,000 the time too.
    const QString longFunction(70000, u'f'), longThread(70000, u'a');
    const QStringList lines = {"GPSVC(1.2) 10:00:00:000 " + longFunction + ": Starting computer Group Policy",
                               "GPSVC(" + longThread + ") 10:00:01:000 F: on a long thread",
                               "GPSVC(1.2) 10:00:02:500 F: " + QString(70000, u'm')};
    ReadLines.Clear();
    LogFiles.assign(1, LogFile());
    LogFile f;
    f.FirstLine = 1;
    for (qsizetype i = lines.size() - 1; i >= 0; --i) ReadLines.Append(QStringView(lines[i]));
    f.LastLine = ReadLines.size() - 1;
    LogFiles.push_back(f);
    LogLines.assign(1, LogLine());
    ProcessUserEnv(1);
    ASSERT_EQ(LogLines.size(), 4u);
    EXPECT_EQ(LogLines[1].FunctionName(), longFunction.toUpper());
    EXPECT_EQ(LogLines[1].Col(3), "Starting computer Group Policy");
    EXPECT_EQ(LogLines[1].RunKind, 1);
    EXPECT_EQ(LogLines[2].Col(2), longThread);
    EXPECT_EQ(LogLines[2].Col(0), "10:00:01:000");
    EXPECT_EQ(LogLines[2].Col(3), "on a long thread");
    EXPECT_EQ(LogLines[3].Col(3), QString(70000, u'm'));
    EXPECT_EQ(LogLines[3].Col(1), "2.500");

    // A time difference beyond what the record holds, and one that is no number.
    LogLine l = LogLines[3];
    for (const double seconds : {1.0e12, -3.0e9, 86399.9995}) {
        l.SetTimeDiff(seconds, true);
        EXPECT_EQ(l.Col(1), FormatSeconds(seconds, true)) << seconds;
        EXPECT_EQ(l.Col(3), QString(70000, u'm')) << seconds;
        l.SetTimeDiff(seconds, false);
        EXPECT_EQ(l.Col(1), FormatSeconds(seconds, false)) << seconds;
    }
    l.SetCol(0, QString(70000, u't'));
    EXPECT_EQ(l.Col(0), QString(70000, u't'));
    EXPECT_EQ(l.Col(1), FormatSeconds(86399.9995, false));  // now a text of its own
    EXPECT_EQ(l.Col(2), "1.2");
    // The copies and the lines they came from keep their own texts.
    EXPECT_EQ(LogLines[3].Col(0), "10:00:02:500");
    EXPECT_EQ(LogLines[3].Col(1), "2.500");
}

// Lines whose fields stand at either side of the edges of the record's
// spans (the time, the thread and the function's start within 255
// characters, the function 64 K long, the message from within 64 K and
// 16 M long), read from a Windows-1252 and a UTF-16LE file: every column is
// the line's own, the run's time difference too, and a column changed or a
// huge difference set leaves the others as they were.
TEST(LineStore, FieldsAtTheEdgesOfTheRecordsSpansKeepTheirTexts) {
    struct Case {
        const char* name;
        QString prefix, hex, time, function, text;
    };
    const QString usual = "10:00:01:500";
    const auto n = [](qsizetype count, char16_t c) { return QString(count, QChar(c)); };
    const std::vector<Case> cases = {
        {"plain", "GPSVC", "1.2", usual, "F", "plain \u00e9 \u20ac text"},
        {"thread 255", "GPSVC", n(255, u'a'), usual, "F", "x"},
        {"thread 256", "GPSVC", n(256, u'a'), usual, "F", "x"},
        {"thread from 255", n(254, u'P'), "1.2", usual, "F", "x"},
        {"thread from 256", n(255, u'P'), "1.2", usual, "F", "x"},
        {"time from 255, function from 268", n(241, u'P'), "1.2", usual, "F", "x"},
        {"function from 255", n(228, u'P'), "1.2", usual, "F", "x"},
        {"function from 256", n(229, u'P'), "1.2", usual, "F", "x"},
        {"time 255", "GPSVC", "1.2", n(255, u'9'), "F", "x"},
        {"time 256", "GPSVC", "1.2", n(256, u'9'), "F", "x"},
        {"function 65535", "GPSVC", "1.2", usual, n(65535, u'f'), "x"},
        {"function 65536", "GPSVC", "1.2", usual, n(65536, u'f'), "x"},
        {"message from 65535", "GPSVC", "1.2", usual, n(65535 - 29, u'f'), "x"},
        {"message from 65536", "GPSVC", "1.2", usual, n(65536 - 29, u'f'), "x"},
    };
    QString text;
    for (const Case& c : cases) {
        const QString head = c.prefix + "(" + c.hex + ") ";
        text += head + "10:00:00:000 G: Starting computer Group Policy\r\n";
        text += head + c.time + " " + c.function + ": " + c.text + "\r\n";
    }
    const QString path = Root() + "/edges.log";
    for (const bool utf16 : {false, true}) {
        SCOPED_TRACE(utf16 ? "UTF-16LE" : "Windows-1252");
        ResetPlatformState();
        WriteFile(path, utf16 ? Utf16Bytes(text) : text.toLatin1().replace("?", "\x80"));
        Load({path});
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        ASSERT_EQ(LogLines.size(), cases.size() * 2 + 1);
        for (size_t k = 0; k < cases.size(); ++k) {
            const Case& c = cases[k];
            SCOPED_TRACE(c.name);
            const LogLine& line = LogLines[2 * k + 2];
            const QString diff = c.time == usual ? "1.500" : " ";
            EXPECT_EQ(line.Col(0), c.time);
            EXPECT_EQ(line.Col(1), diff);
            EXPECT_EQ(line.Col(2), c.hex);
            EXPECT_EQ(line.Col(3), c.text);
            EXPECT_EQ(line.FunctionName(), c.function.toUpper());
            EXPECT_EQ(line.RunKind, 1);
            EXPECT_EQ(LogLines[2 * k + 1].Col(3), "Starting computer Group Policy");
            LogLine huge = line;
            huge.SetTimeDiff(1.0e12, true);
            EXPECT_EQ(huge.Col(1), FormatSeconds(1.0e12, true));
            LogLine changed = line;
            changed.SetCol(2, "3.4");
            for (LogLine* l : {&huge, &changed}) {
                EXPECT_EQ(l->Col(0), c.time);
                EXPECT_EQ(l->Col(2), l == &huge ? c.hex : "3.4");
                EXPECT_EQ(l->Col(3), c.text);
                EXPECT_EQ(l->FunctionName(), c.function.toUpper());
            }
            EXPECT_EQ(changed.Col(1), diff);
            changed.SetCol(0, n(300, u't'));
            EXPECT_EQ(changed.Col(0), n(300, u't'));
            EXPECT_EQ(changed.Col(1), diff);
            EXPECT_EQ(changed.Col(3), c.text);
            EXPECT_EQ(line.Col(2), c.hex);
        }
    }
    // Each span alone at either side of its edges, set as an appended line's
    // fields are, in a line whose every place holds another letter than its
    // neighbours (a span cut short or moved reads other letters).
    QString letters(70000, Qt::Uninitialized);
    for (qsizetype i = 0; i < letters.size(); ++i) letters[i] = QChar(char16_t(u'a' + i % 26));
    const QStringView all(letters);
    const struct {
        int field;  // 0 time, 1 thread, 2 function, 3 message
        qsizetype from, size;
    } edges[] = {{0, 255, 10},  {0, 256, 10},  {0, 5, 255},    {0, 5, 256},    {1, 255, 10},
                 {1, 256, 10},  {1, 5, 255},   {1, 5, 256},    {2, 255, 10},   {2, 256, 10},
                 {2, 5, 65535}, {2, 5, 65536}, {3, 65535, 10}, {3, 65536, 10}, {3, 0, 70000}};
    for (const auto& e : edges) {
        SCOPED_TRACE(QString("field %1 from %2 size %3").arg(e.field).arg(e.from).arg(e.size).toStdString());
        std::array<QStringView, 4> views{};
        views[size_t(e.field)] = all.mid(e.from, e.size);
        const QString wanted = views[size_t(e.field)].toString();
        const auto shown = [&](const LogLine& l, int field) {
            return field == 2 ? l.FunctionText().toString() : l.Col(field == 0 ? 0 : field == 1 ? 2 : 3);
        };
        LogLine line;
        line.SetFields(letters, views[0], views[1], views[2], views[3]);
        LogLine huge = line;
        huge.SetTimeDiff(1.0e12, true);
        LogLine changed = line;
        changed.SetCol(e.field == 3 ? 0 : 3, "z");
        for (const LogLine* l : {&line, &huge, &changed}) {
            for (int f = 0; f < 4; ++f) {
                const bool isChanged = l == &changed && f == (e.field == 3 ? 0 : 3);
                EXPECT_EQ(shown(*l, f), f == e.field ? wanted : isChanged ? "z" : "") << f;
            }
        }
        EXPECT_EQ(huge.Col(1), FormatSeconds(1.0e12, true));
    }

    // A message at either side of 16 M characters, set as an appended line's
    // fields are (read from a file, such a line takes seconds).
    for (const qsizetype size : {(qsizetype(1) << 24) - 1, qsizetype(1) << 24}) {
        SCOPED_TRACE(size);
        const QString whole = "GPSVC(1.2) " + usual + " F: " + n(size - 1, u'm') + "e";
        const QStringView view(whole);
        LogLine line;
        line.SetFields(whole, view.mid(11, 12), view.mid(6, 3), view.mid(24, 1), view.mid(27));
        EXPECT_EQ(line.Text().size(), size);
        EXPECT_EQ(line.Text()[size - 1], u'e');
        EXPECT_EQ(line.Col(0), usual);
        EXPECT_EQ(line.Col(2), "1.2");
        EXPECT_EQ(line.FunctionName(), "F");
        line.SetTimeDiff(3.25, false);
        EXPECT_EQ(line.Col(1), "3.250");
        EXPECT_EQ(line.Text().size(), size);
    }
    ResetPlatformState();
}

// A read stopped early (the 100 KB limit), or one whose file ends in NULs
// (dropped), leaves room in front of its text in the piece that no text
// ever takes: what was made present of it ahead of the read goes back to
// the system when the read ends, while the lines keep the piece.
TEST(LineStore, ThePiecesRoomThatNoTextTakesGoesBackWhenTheReadEnds) {
    const QByteArray line = "GPSVC(1.2) 10:00:00:000 F: " + QByteArray(93, 'x') + "\r\n";
    QByteArray text;
    while (text.size() < (1 << 20)) text += line;
    const auto resident = [](const char* at) {
        static const auto page = quintptr(::sysconf(_SC_PAGESIZE));
        unsigned char in = 0;
        EXPECT_EQ(::mincore(reinterpret_cast<void*>(quintptr(at) & ~(page - 1)), 1, &in), 0);
        return (in & 1) != 0;
    };
    const QString path = Root() + "/big.log";
    for (const bool stoppedEarly : {true, false}) {
        SCOPED_TRACE(stoppedEarly ? "stopped early" : "NULs at the end");
        ResetPlatformState();
        QByteArray bytes = stoppedEarly ? text.repeated(40) : text + QByteArray(40 << 20, '\0');
        WriteFile(path, bytes);
        bytes.clear();
        ReadLine held;
        ASSERT_EQ(OpenBackwards(path, held), 0);
        for (int i = 0; i < (stoppedEarly ? 1000 : 1000000); ++i) {
            ReadLine older;
            if (ReadPreviousLine(older) != 0) break;
            linestore::Unref(held.block);
            held = older;
        }
        StopBackwards();
        // The oldest line read stands at the front of the text.
        ASSERT_EQ(held.Text().toString().toLatin1() + "\r\n", line);
        const char* front = held.Text().Latin1();
        int looked = 0;
        for (qsizetype below = 1 << 20; below <= (30 << 20); below += 1 << 20, ++looked)
            EXPECT_FALSE(resident(front - below)) << below;
        EXPECT_EQ(looked, 30);
        EXPECT_TRUE(resident(front));
        linestore::Unref(held.block);
    }
    ResetPlatformState();
}

TEST(LineStore, EveryBlockIsGivenBackWithTheLastLineThatHoldsIt) {
    ResetPlatformState();
    ASSERT_EQ(linestore::LiveBlocks(), 0);
    QByteArray bytes;
    for (int n = 0; n < 40000; ++n) bytes += "GPSVC(1.2) 10:00:00:000 F: line " + QByteArray::number(n) + " \x80\r\n";
    const QString path = Root() + "/blocks.log";
    WriteFile(path, bytes);
    Load({path});
    ASSERT_EQ(LogLines.size(), 40001u);
    EXPECT_GT(linestore::LiveBlocks(), 1);  // the piece and the decoded lines' blocks
    // A line kept outlives the load that read it, and holds its block alone.
    std::optional<LogLine> kept = LogLines[7];
    ReadLines.Clear();
    LogLines.assign(1, LogLine());
    StopBackwards();
    EXPECT_EQ(kept->Col(3), QString::fromUtf8("line 6 €"));
    ResetPlatformState();
    EXPECT_EQ(linestore::LiveBlocks(), 1);
    kept.reset();
    EXPECT_EQ(linestore::LiveBlocks(), 0);
}

// Once the parse has taken every line read, the list of them gives its own
// memory back and still counts them; a trace log's lines, which its merge
// reads after the parse, stay.
TEST(LineStore, TheListOfReadLinesIsGivenBackOnceTheParseHasTakenEveryLine) {
    QByteArray bytes;
    for (int n = 0; n < 5000; ++n) bytes += "GPSVC(1.2) 10:00:00:000 F: line " + QByteArray::number(n) + "\r\n";
    const QString a = Root() + "/a.log", b = Root() + "/b.log";
    WriteFile(a, bytes);
    WriteFile(b, bytes);
    const struct {
        QStringList paths;
        bool traced;
        bool givenBack;
    } cases[] = {{{a}, false, true}, {{a, b}, false, true}, {{a, b}, true, false}};
    for (const auto& c : cases) {
        ResetPlatformState();
        logtest::ReadThroughDialog(c.paths);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        LogFiles.back().IsTraceLog = c.traced;
        const qint32 read = ReadLines.size();
        ASSERT_EQ(read, 1 + 5000 * c.paths.size());
        ASSERT_GE(ReadLines.Room(), read);
        ParseReadLogs();
        SCOPED_TRACE(c.paths.size() * 2 + c.traced);
        EXPECT_EQ(ReadLines.size(), read);
        EXPECT_EQ(ReadLines.Room() <= 1, c.givenBack);
        EXPECT_EQ(LogLines[1].Col(3), "line 0");
        EXPECT_EQ(LogLines[5000].Col(3), "line 4999");
        if (!c.givenBack) continue;
        EXPECT_TRUE(ReadLines.Text(read - 1).isEmpty());
        // A line added after them comes after as many empty ones.
        ReadLines.Append(QStringView(u"more"));
        EXPECT_EQ(ReadLines.size(), read + 1);
        EXPECT_EQ(ReadLines.String(read), "more");
        EXPECT_TRUE(ReadLines.Text(read - 1).isEmpty());
    }
    ResetPlatformState();
}

// While the parse takes a file's lines, the pages of the list that held the
// lines it has taken go back to the system (two megabytes at a time); those
// of the lines still to take, and of the next file's, stay.
TEST(LineStore, TheListOfReadLinesGivesBackItsPagesAsTheParseTakesTheLines) {
    constexpr int kLines = 400000;  // 6.4 MB of list a file
    QByteArray bytes;
    for (int n = 0; n < kLines; ++n) bytes += "GPSVC(1.2) 10:00:00:000 F: line " + QByteArray::number(n) + "\r\n";
    const QString a = Root() + "/a.log", b = Root() + "/b.log";
    WriteFile(a, bytes);
    WriteFile(b, bytes);
    static const auto page = qsizetype(::sysconf(_SC_PAGESIZE));
    // How many of the pages that lie wholly among the lines from..to are present.
    const auto present = [](qint32 from, qint32 to, qsizetype& pages) {
        const auto begin = (quintptr(&ReadLines[from]) + page - 1) & ~quintptr(page - 1);
        const auto end = quintptr(&ReadLines[to]) & ~quintptr(page - 1);
        pages = qsizetype(end - begin) / page;
        std::vector<unsigned char> in(size_t(std::max<qsizetype>(pages, 1)));
        EXPECT_EQ(::mincore(reinterpret_cast<void*>(begin), size_t(end - begin), in.data()), 0);
        return std::count_if(in.begin(), in.begin() + pages, [](unsigned char c) { return (c & 1) != 0; });
    };
    for (const QStringList& paths : {QStringList{a}, QStringList{a, b}}) {
        SCOPED_TRACE(paths.size());
        ResetPlatformState();
        logtest::ReadThroughDialog(paths);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        const LogFile first = LogFiles[1];
        int looks = 0;
        ParseReadLogs(nullptr, [&](qint64 done, qint64) {
            // The first file's lines 1..done taken: its oldest, at the end of
            // its range. Past 5 MB of them at least two whole megabytes went.
            if (done < 320000 || done > kLines - 4096) return true;
            const qint32 newestTaken = first.LastLine - qint32(done - 1);
            qsizetype pages = 0;
            const qsizetype taken = present(newestTaken, first.LastLine, pages);
            EXPECT_LE(taken, pages - (2 << 20) / page);
            const qsizetype toTake = present(1, newestTaken - 1, pages);
            EXPECT_EQ(toTake, pages);
            if (paths.size() > 1) {
                const qsizetype next = present(LogFiles[2].FirstLine, LogFiles[2].LastLine, pages);
                EXPECT_EQ(next, pages);
            }
            ++looks;
            return true;
        });
        EXPECT_GT(looks, 0);
        EXPECT_EQ(LogLines[1].Col(3), "line 0");
        EXPECT_EQ(LogLines[kLines].Col(3), "line 399999");
        EXPECT_EQ(LogLines.size(), size_t(kLines) * paths.size() + 1);
        EXPECT_EQ(LogLines.back().Col(3), "line 399999");
    }
    // A Cancel in the middle: the lines taken are the records', the lines
    // not taken stay in the list with their texts, their pages there.
    ResetPlatformState();
    logtest::ReadThroughDialog({a});
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ParseReadLogs(nullptr, [&](qint64 done, qint64) { return done < 330000 || done > kLines; });
    const qint32 taken = qint32(LogLines.size()) - 1;
    ASSERT_GE(taken, 330000);
    ASSERT_LT(taken, kLines);
    EXPECT_EQ(LogLines[size_t(taken)].Col(3), "line " + QString::number(taken - 1));
    const qint32 newestTaken = LogFiles[1].LastLine - (taken - 1);
    EXPECT_TRUE(ReadLines.Text(newestTaken).isEmpty());
    EXPECT_EQ(ReadLines.String(newestTaken - 1), "GPSVC(1.2) 10:00:00:000 F: line " + QString::number(taken));
    EXPECT_EQ(ReadLines.String(1), "GPSVC(1.2) 10:00:00:000 F: line 399999");
    ResetPlatformState();
}

TEST(LineStore, ALogReadAsWindows1252AndAsUtf16GivesTheSameLinesMatchesAndFinds) {
    // Latin-1 letters that fold and upper-case beyond themselves (ß, µ, ÿ),
    // the characters of bytes 0x80 to 0x9F, NULs, fields beyond the
    // record's reach, a thread written in two cases, empty lines.
    const QString nul(QChar(0));
    const QStringList lines = {
        "GPSVC(3a8.4f0) 10:00:00:000 ProcessGPOs(Machine): Starting computer Group Policy (Background) processing...",
        QString::fromUtf8(
            "GPSVC(3a8.4f0) 10:00:00:100 ProcessGPO(Machine):  Found display name of:  <École Straße ÿ µ>"),
        "GPSVC(3a8.4f0) 10:00:00:200 ProcessGPO(Machine):  Searching <cn={31B2F340},cn=policies>",
        "GPSVC(3a8.5b4) 10:00:01:000 ProcessGPOs(User): Starting user Group Policy (Foreground) processing...",
        QString::fromUtf8("GPSVC(3a8.5b4) 10:00:01:250 Fonction(Usér): Réglage ‚quoted‘ ƒ € Ÿ done"),
        "GPSVC(3A8.5B4) 10:00:02:000 ProcessGPOs(User): User Group Policy has been applied.",
        "GPSVC(3a8.4f0) 10:00:03:000 ProcessGPOs(Machine): Computer Group Policy has" + nul + " been applied.",
        "GPSVC(3a8.4f0) 10:00:04:000 " + QString(70000, u'x') + QString::fromUtf8(": beyond the record é"),
        "",
        "  ",
        "GPSVC(3a8.4f0) 10:00:05:000 F: the end",
        // ASCII in mixed case, matched from the bytes as they stand: a class
        // opened and closed, prefixes, suffixes and contained texts folded.
        "GPSVC(3a8.4f0) 10:00:06:000 ProcessGPOs(Machine): Searching class <RSOP_Policy>",
        "GPSVC(3a8.4f0) 10:00:06:100 ProcessGPOs(Machine): handle Children.",
        "GPSVC(3a8.4f0) 10:00:06:200 ProcessGPOs(Machine): Inner step {7B} Applied Ok",
        "GPSVC(3a8.4f0) 10:00:06:300 ProcessGPOs(Machine): completed Class <rsop_policy> done",
        "GPSVC(3a8.4f0) 10:00:06:400 ProcessGPOs(Machine): found Display Name of: <Plain>",
    };
    const QString text = lines.join("\r\n") + "\r\n";
    const QString narrowPath = Root() + "/narrow.log", widePath = Root() + "/wide.log";
    WriteFile(narrowPath, ToCodePage(text));
    WriteFile(widePath, Utf16Bytes(text));

    LogRules.assign(1, LogRule());
    const auto rule = [](QString pre, QString suf, QString contains, QString display) {
        LogRule r;
        r.ScanPre = pre;
        r.ScanSuf = suf;
        r.Contains = contains;
        r.Display = display;
        r.Level = 1;
        LogRules.push_back(r);
    };
    rule("Found display name of:", "", QString::fromUtf8("école"), "GPO &PARM&");
    rule("", "", "STRASSE", "strasse");
    rule("", "DONE", "", "done");
    rule("", "", QString::fromUtf8("‚QUOTED‘"), "quoted");
    rule("Starting", "", "", "start");
    rule("", "", QString::fromUtf8("µ"), "micro");
    rule("Inner", "applied ok", "STEP {", "inner &PARM& &STARTTIME&");
    LogRules.back().Program = "processgpo";
    LogRules.back().ParentText = "Steps";
    rule("", "", "class <", "class");
    BuildHashTable();

    const QStringList searches = {"GROUP POLICY",
                                  QString::fromUtf8("ÉCOLE"),
                                  "STRASSE",
                                  QString::fromUtf8("STRAßE"),
                                  QString::fromUtf8("Ÿ"),
                                  QString::fromUtf8("ÿ"),
                                  QString::fromUtf8("Μ"),
                                  QString::fromUtf8("€"),
                                  QString::fromUtf8("‚QUOTED‘"),
                                  "X",
                                  ""};
    struct Read {
        std::vector<Shown> parsed;
        std::vector<std::vector<int>> found;
        std::vector<qint32> rowRules;
        QStringList nodes;
        std::vector<qint32> parents;
        // Tabs 0 and 4 filled from the rules the parse matched.
        std::array<std::vector<qint32>, 2> sharedRowRules;
        std::array<QStringList, 2> sharedNodes;
    };
    const auto read = [&](const QString& path) {
        Load({path});
        Read r;
        r.parsed = Parsed();
        for (const QString& s : searches) {
            const MessageFinder finder(s);
            std::vector<int> hits;
            for (size_t i = 1; i < LogLines.size(); ++i) {
                const bool found = finder.In(LogLines[i].Text());
                // The truth: QStringMatcher over the message's UTF-16 text.
                EXPECT_EQ(found, QStringMatcher(s, Qt::CaseInsensitive).indexIn(LogLines[i].Col(3)) >= 0)
                    << s.toStdString() << " in line " << i;
                if (found) hits.push_back(int(i));
            }
            r.found.push_back(hits);
        }
        ProcessTab(4, ProcessTabOptions());
        r.rowRules = LogTabs[4].RowRules;
        for (size_t n = 0; n < LogTabs[4].Nodes.size(); ++n) {
            r.nodes << LogTabs[4].NodeText(qint32(n));
            r.parents.push_back(LogTabs[4].Nodes[n].Parent);
        }
        TabFillShare share;
        Load({path}, &share);
        ProcessTabOptions options;
        options.Share = &share;
        for (int k = 0; k < 2; ++k) {
            const int tab = k == 0 ? 0 : 4;
            ProcessTab(tab, options);
            r.sharedRowRules[size_t(k)] = LogTabs[size_t(tab)].RowRules;
            // Where each node hangs, with its text.
            const LogTab& t = LogTabs[size_t(tab)];
            for (size_t n = 0; n < t.Nodes.size(); ++n)
                r.sharedNodes[size_t(k)] << QString::number(t.Nodes[n].Parent) + ':' + t.NodeText(qint32(n));
        }
        return r;
    };
    const Read narrow = read(narrowPath);
    const Read wide = read(widePath);
    ASSERT_EQ(narrow.parsed.size(), size_t(lines.size()));
    EXPECT_TRUE(narrow.parsed == wide.parsed);
    EXPECT_EQ(narrow.found, wide.found);
    EXPECT_EQ(narrow.rowRules, wide.rowRules);
    EXPECT_EQ(narrow.nodes, wide.nodes);
    EXPECT_EQ(narrow.sharedRowRules, wide.sharedRowRules);
    EXPECT_EQ(narrow.sharedNodes, wide.sharedNodes);
    // The parse's matches fill All Entries as a fill of its own does.
    EXPECT_EQ(narrow.sharedRowRules[1], narrow.rowRules);
    EXPECT_EQ(narrow.parents, wide.parents);
    QStringList placed;
    for (size_t k = 0; k < narrow.parents.size(); ++k)
        placed << QString::number(narrow.parents[k]) + ':' + narrow.nodes[qsizetype(k)];
    EXPECT_EQ(narrow.sharedNodes[1], placed);
    // What the lines show, and that the rules and the finds did find.
    EXPECT_EQ(narrow.parsed[4].cols[3], QString::fromUtf8("Réglage ‚quoted‘ ƒ € Ÿ done"));
    EXPECT_EQ(narrow.parsed[6].cols[3], "Computer Group Policy has been applied.");
    EXPECT_EQ(narrow.parsed[7].function, QString(70000, u'X'));
    EXPECT_EQ(narrow.parsed[7].cols[3], QString::fromUtf8("beyond the record é"));
    EXPECT_EQ(narrow.parsed[4].kind, 2);
    EXPECT_EQ(narrow.found[1], std::vector<int>{2});
    EXPECT_EQ(narrow.found[4], std::vector<int>({2, 5}));  // ÿ folds with Ÿ
    EXPECT_EQ(narrow.found[6], std::vector<int>{2});       // µ folds with Greek capital mu
    EXPECT_EQ(narrow.found[8], std::vector<int>{5});
    EXPECT_EQ(narrow.nodes.filter(QString::fromUtf8("GPO ") + "  <" + QString::fromUtf8("École Straße ÿ µ>")).size(),
              1);
    for (const char* shown : {"strasse", "done", "quoted", "start", "micro", "class", "Steps"})
        EXPECT_TRUE(narrow.nodes.contains(QString::fromLatin1(shown))) << shown;
    EXPECT_TRUE(narrow.nodes.contains("inner  step {7B}  10:00:06:200")) << narrow.nodes.join("|").toStdString();
    // The rules of the lines in the class sit one deeper than the class's own.
    const std::vector<qint32>& rows = narrow.rowRules;
    ASSERT_EQ(rows.size(), size_t(lines.size()) + 1);
    EXPECT_EQ(rows[12], 8);
    EXPECT_EQ(rows[14], 7);
    EXPECT_EQ(rows[15], 8);
    EXPECT_EQ(rows[16], 0);  // the prefix folds, the contained text is not there
}
