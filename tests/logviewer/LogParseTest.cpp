// The parse of debug-log lines into LogLines (fields, runs, time
// differences) and the tagging and merge of Preferences trace logs.
#include "TestWorld.h"
#include "foundation/OKGeneral.h"
#include "logviewer/LogLines.h"
#include "logviewer/LogLocation.h"
#include "logviewer/PreferenceLogs.h"
#include "platform/Dates.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <tuple>

namespace {
// Puts the files' lines (each oldest first) into ReadLines newest first, as
// the loading dialog leaves them, with their LogFiles ranges.
void LoadFiles(const std::vector<std::pair<QStringList, bool>>& files) {
    // Clear leaves one entry in ReadLines, at index 0, so a single file of six lines takes the
    // indexes 1 to 6 with its newest line at 1.
    ReadLines.Clear();
    // Entry 0 of LogFiles is a filler, so the first file given gets number 1, the number the tests
    // hand to ProcessUserEnv and ProcessPreference.
    LogFiles.assign(1, LogFile());
    for (const auto& [lines, trace] : files) {
        LogFile f;
        f.IsTraceLog = trace;
        // The size before the first Append is the index of the file's newest line, and the size
        // after the loop less one is its oldest. Both ends are inclusive: two files of eight lines
        // take 1 to 8 and 9 to 16.
        f.FirstLine = ReadLines.size();
        // The index is signed so that counting down can pass 0 and end the loop; an empty list
        // starts at -1 and appends nothing.
        for (qsizetype i = lines.size() - 1; i >= 0; --i) ReadLines.Append(QStringView(lines[i]));
        f.LastLine = ReadLines.size() - 1;
        LogFiles.push_back(f);
    }
    // LogLines gets a filler at 0 too. Parsed lines count from 1, which leaves 0 free to mean "no
    // next line" in NextInThread.
    LogLines.assign(1, LogLine());
    // One trace entry per slot of ReadLines, filler included, so this must come after all the
    // files are appended. The assign also wipes what an earlier test left.
    TraceLineInfo.assign(size_t(ReadLines.size()), TraceLineEntry());
}

// A plain copy of the parts of a LogLine that the merge test compares: columns 0 to 3 in order,
// the run kind and the extension name.
struct Shown {
    QString time, diff, hex, text;
    int kind;
    QString extension;
};
// Starts at 1 to pass over the filler line, so element 0 of the result is LogLines[1].
std::vector<Shown> Lines() {
    std::vector<Shown> out;
    for (size_t i = 1; i < LogLines.size(); ++i) {
        const LogLine& l = LogLines[i];
        out.push_back({l.Col(0), l.Col(1), l.Col(2), l.Col(3), l.RunKind, l.Extension()});
    }
    return out;
}
}  // namespace

// Calls CutDebugLine directly, without LoadFiles. The function name comes back in upper case,
// while the other fields keep their letters. The last two cases pin down malformed input: blanks
// and the colon still cut a line that has no parentheses, and a message without a colon serves as
// both function name and text.
TEST(UserEnvParse, CutsEachLineIntoItsFields) {
    struct Case {
        QString line, time, hex, function, text;
    } cases[] = {
        {"USERENV(1f0.2a4) 09:05:01:250 FuncA: Starting computer Group Policy processing", "09:05:01:250", "1f0.2a4",
         "FUNCA", "Starting computer Group Policy processing"},
        {"GPSVC(3a8.4f0) 09:05:01:250 FuncB(User): done", "09:05:01:250", "3a8.4f0", "FUNCB(USER)", "done"},
        {"  no parentheses here: x  ", "no", "", "PARENTHESES HERE", "x"},
        {"GPSVC(1.2) 10:00:00:000 message without colon", "10:00:00:000", "1.2", "MESSAGE WITHOUT COLON",
         "message without colon"},
    };
    for (const Case& c : cases) {
        LogLine l;
        CutDebugLine(c.line, l);
        EXPECT_EQ(l.Col(0), c.time) << c.line.toStdString();
        EXPECT_EQ(l.Col(2), c.hex) << c.line.toStdString();
        EXPECT_EQ(l.FunctionName(), c.function) << c.line.toStdString();
        EXPECT_EQ(l.Col(3), c.text) << c.line.toStdString();
    }
}

// The kinds expected here are 1 for a computer run, 2 for a user run, 9 for lines after a run has
// ended and 0 for a thread that shows no start. The threads are interleaved on purpose: each line
// must be timed against the start of its own thread's run, not against its neighbour.
TEST(UserEnvParse, RunsGiveKindsAndTimeDifferences) {
    LoadFiles({{{
                    "GPSVC(1.a) 09:00:00:000 F: preparing",                       // 1 before its start
                    "GPSVC(1.b) 10:00:00:000 F: Starting computer Group Policy",  // 2
                    "GPSVC(1.a) 09:00:01:000 F: Starting user Group Policy",      // 3
                    "GPSVC(1.b) 10:00:01:000 F: User has access to this GPO",     // 4
                    "GPSVC(1.a) 09:00:03:500 F: working",                         // 5
                    "GPSVC(1.c) 11:00:00:000 F: Starting computer Group Policy",  // 6
                    "GPSVC(1.c) 11:00:05:000 F: Group Policy has been applied",   // 7
                    "GPSVC(1.c) 11:00:06:000 F: between the runs",                // 8
                    "GPSVC(1.c) 11:00:10:000 F: Getting LDAP handles",            // 9 second run
                    "GPSVC(1.c) 11:00:11:000 F: second run",                      // 10
                    "GPSVC(1.d) 12:00:00:000 F: no start at all",                 // 11
                    "GPSVC(1.e) 12:00:00:000 F: Starting computer Group Policy",  // 12
                    "GPSVC(1.e) 12:20:34:500 F: much later",                      // 13
                },
                false}});
    ProcessUserEnv(1);
    const std::vector<std::pair<int, QString>> expected = {
        {2, " "},     {2, "0.000"}, {2, "0.000"}, {2, "1.000"}, {2, "2.500"}, {1, "0.000"},     {1, "5.000"},
        {9, "6.000"}, {1, "0.000"}, {1, "1.000"}, {0, ""},      {1, "0.000"}, {1, "1,234.500"},
    };
    ASSERT_EQ(LogLines.size(), expected.size() + 1);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(LogLines[i + 1].RunKind, expected[i].first) << "line " << i + 1;
        EXPECT_EQ(LogLines[i + 1].Col(1), expected[i].second) << "line " << i + 1;
    }
    // Threads a, b, c, d, e, and the second run of c split off at its start.
    ASSERT_EQ(PolicyRuns.size(), 7u);
    // Index 0 is a filler and the five threads take 1 to 5 in order of appearance, so the
    // split-off run is 6. The key is in upper case although the line says 1.c.
    EXPECT_EQ(PolicyRuns[6].ThreadKey, "1.C");
    EXPECT_EQ(PolicyRuns[6].FirstLine, 9);
    EXPECT_EQ(LogLines[8].NextInThread, 0);
    EXPECT_EQ(LogLines[1].NextInThread, 3);
}

TEST(UserEnvParse, HostileLinesNeitherHangNorRaiseABoxEach) {
    // A first line that starts and ends a run, then a start: no endless split.
    QStringList lines = {"GPSVC(9.9) 08:00:00:000 F: Starting computer Group Policy; Group Policy has been applied",
                         "GPSVC(9.9) 08:00:01:000 F: after"};
    // Thousands of "Previous User " lines in a computer run: one box.
    lines << "GPSVC(7.7) 08:00:00:000 F: Starting computer Group Policy";
    for (int i = 0; i < 2000; ++i) lines << "GPSVC(7.7) 08:00:02:000 F: Previous User is someone";
    LoadFiles({{lines, false}});
    // The answer has to be in place before the parse, since the box comes up during it. The
    // expected text is in upper case, unlike the line itself.
    testworld::Ui().AnswerMsgBox(vbOK, "PREVIOUS USER IS SOMEONE");
    ProcessUserEnv(1);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    // AllAnswered alone would not show how many boxes came up; this count fails if the 2000 equal
    // lines raise more than one.
    EXPECT_EQ(testworld::Ui().MsgBoxTexts().size(), 1);
    // The filler and one run for each of the two threads. A further split of thread 9.9 would
    // raise this number.
    EXPECT_EQ(PolicyRuns.size(), 3u);
    EXPECT_EQ(LogLines[1].Col(1), "0.000");
    // The run ended on its own first line, so the next line already counts as after the run, yet
    // its time is still measured from that start.
    EXPECT_EQ(LogLines[2].RunKind, 9);
    EXPECT_EQ(LogLines[2].Col(1), "1.000");
}

TEST(UserEnvParse, ConvertToSecondsAndGetExplain) {
    // The parts are hours, minutes, seconds and milliseconds, with a dot or a colon before the
    // last. "10:21:33.123" is 36000 + 1260 + 33.123. A lone "5" is five hours, so 18000, and a
    // part that is no number counts as 0: "x:1:2:3" is 60 + 2 + 0.003.
    const std::pair<QString, double> seconds[] = {
        {"00:00:01:500", 1.5},      {"", 0},      {"10:21:33.123", 37293.123},
        {"09:05:01:250", 32701.25}, {"5", 18000}, {"x:1:2:3", 62.003},
    };
    for (const auto& [text, value] : seconds) EXPECT_NEAR(ConvertToSeconds(text), value, 1e-9) << text.toStdString();

    const QString background = "\rBackground refresh of policy (ok to do slow stuff)";
    // The flags are read as hex digits after the phrase, whatever its letter case, and each set
    // bit that has a text adds it with a leading "\r". 0x6 sets two bits and gives two texts.
    // 0x1001 sets two bits that share one text, which therefore appears twice. 0x10 has no text,
    // and 0x without digits gives nothing.
    const std::pair<QString, QString> explain[] = {
        {"ProcessGPOs: with flags 0x6.",
         "\rPolicy is being applied across a slow link\rVerbose output to the eventlog"},
        {"ProcessGPOs: with flags 0x", ""},
        {"x WITH FLAGS 0x1001 more", background + background},
        {"with flags 0x10", ""},
        {"with flags 0x8", "\rWindows safe mode boot flag"},
        {"no flags here", ""},
    };
    for (const auto& [text, value] : explain) EXPECT_EQ(GetExplain(text), value) << text.toStdString();
}

// Two trace logs with overlapping times. The "Apply machine policy" line decides the side of its
// whole section, including the "Entering" line before it: an X in the parentheses makes it a
// computer section (kind 3), blanks or no parentheses a user section (kind 4). The Delta section
// has no such line and does not reach the result.
TEST(PreferenceParse, TraceLogsMergeInTimeOrderComputerLinesFirst) {
    const QString day = "2012-10-11 ";
    LoadFiles({{{day + "10:00:00.000 [p1,t1] stray line before the first start",
                 day + "10:21:33.123 [p1,t2] Entering ProcessGroupPolicyExAlpha()",
                 day + "10:21:33.200 [p1,t2] Apply machine policy rather than user policy ( X )",
                 day + "10:21:36.500 [p1,t2] Alpha computer work", "<Fragment a=\"1\"/>",
                 day + "10:21:40.000 [p1,t2] Entering ProcessGroupPolicyExBeta()",
                 day + "10:21:40.100 [p1,t2] Apply machine policy rather than user policy (   )",
                 day + "10:21:41.000 [p1,t2] Beta user work"},
                true},
               {{day + "10:21:34.000 [p2,t3] Entering ProcessGroupPolicyExGamma(x)",
                 day + "10:21:34.100 [p2,t3] Apply machine policy rather than user policy ( X )",
                 day + "10:21:34.500 [p2,t3] Gamma computer work",
                 day + "10:21:39.000 [p2,t3] Entering ProcessGroupPolicyExDelta()",
                 day + "10:21:39.500 [p2,t3] Delta without a side",
                 day + "10:21:42.000 [p2,t3] Entering ProcessGroupPolicyExEpsilon()",
                 day + "10:21:42.100 [p2,t3] Apply machine policy rather than user policy",
                 day + "10:21:42.200 [p2,t3] Epsilon user work"},
                true}});
    // Each log must be tagged on its own before ProcessPreferenceLogs merges them, because the
    // merge needs the side and extension of every line.
    ProcessPreference(1);
    ProcessPreference(2);
    // The eight lines took the indexes 1 to 8, newest first, so the stray line is the oldest, at
    // 8. Dropping it just pulls the end of the range in by one.
    EXPECT_EQ(LogFiles[1].LastLine, 7);  // the stray line is dropped
    ProcessPreferenceLogs();
    // A time difference counts from the latest "Entering" line in merged order, even one of the
    // other log: "Alpha computer work" at 36.500 follows Gamma's start at 34.000 and shows 2.500,
    // not 3.377. The fragment has no time of its own, so it stays behind the line it followed in
    // its log and has an empty difference.
    const std::vector<std::tuple<QString, QString, int, QString>> expected = {
        {"Entering ProcessGroupPolicyExAlpha()", "0.000", 3, "Alpha"},
        {"Apply machine policy rather than user policy ( X )", "0.077", 3, "Alpha"},
        {"Entering ProcessGroupPolicyExGamma(x)", "0.000", 3, "Gamma"},
        {"Apply machine policy rather than user policy ( X )", "0.100", 3, "Gamma"},
        {"Gamma computer work", "0.500", 3, "Gamma"},
        {"Alpha computer work", "2.500", 3, "Alpha"},
        {"<Fragment a=\"1\"/>", "", 3, "Alpha"},
        {"Entering ProcessGroupPolicyExBeta()", "0.000", 4, "Beta"},
        {"Apply machine policy rather than user policy (   )", "0.100", 4, "Beta"},
        {"Beta user work", "1.000", 4, "Beta"},
        {"Entering ProcessGroupPolicyExEpsilon()", "0.000", 4, "Epsilon"},
        {"Apply machine policy rather than user policy", "0.100", 4, "Epsilon"},
        {"Epsilon user work", "0.200", 4, "Epsilon"},
    };
    const std::vector<Shown> got = Lines();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].text, std::get<0>(expected[i])) << i;
        EXPECT_EQ(got[i].diff, std::get<1>(expected[i])) << i;
        EXPECT_EQ(got[i].kind, std::get<2>(expected[i])) << i;
        EXPECT_EQ(got[i].extension, std::get<3>(expected[i])) << i;
    }
    EXPECT_EQ(got[0].time, "2012-10-11 10:21:33.123");
    // The bracket in front stays part of the column, and the one behind it is cut off.
    EXPECT_EQ(got[0].hex, "[p1,t2");
    EXPECT_EQ(got[6].time, "");
}

TEST(PreferenceParse, ExtensionNamesAreKeptOnceAndAMadeUpFloodSharesOneName) {
    // A line keeps its extension as an index into the load's names; a log
    // naming more extensions than the index holds keeps every earlier name.
    const int names = 70000;
    // One line per name plus the filler at 0. This test fills LogLines by hand, as it needs no
    // parse.
    LogLines.assign(size_t(names) + 1, LogLine());
    LogLines[1].SetExtension("Drives");
    LogLines[2].SetExtension("Drives");
    LogLines[3].SetExtension("drives");
    LogLines[4].SetExtension("");
    // Starting at 5 makes the number in each name equal to its line's index, which the checks
    // below rely on.
    for (int i = 5; i <= names; ++i) LogLines[size_t(i)].SetExtension(QStringLiteral("Ext%1").arg(i));
    EXPECT_EQ(LogLines[1].Extension(), "Drives");
    EXPECT_EQ(LogLines[2].Extension(), "Drives");
    EXPECT_EQ(LogLines[3].Extension(), "drives");  // the filter folds case, the name keeps it
    EXPECT_EQ(LogLines[4].Extension(), "");
    EXPECT_EQ(LogLines[5].Extension(), "Ext5");
    // Two names before the flood: the last own name is the 65,536th line's.
    EXPECT_EQ(LogLines[65536].Extension(), "Ext65536");
    EXPECT_EQ(LogLines[65537].Extension(), "(more extensions than one log can name)");
    EXPECT_EQ(LogLines[names].Extension(), LogLines[65537].Extension());
    // A name seen before the flood is still its own after it.
    LogLines[names].SetExtension("Ext100");
    EXPECT_EQ(LogLines[names].Extension(), "Ext100");
    LogLines[names].SetExtension("Drives");
    EXPECT_EQ(LogLines[names].Extension(), "Drives");
    // A line whose extension was never set must read as empty, even while the table of names is
    // full.
    EXPECT_EQ(LogLine().Extension(), "");

    // The next load starts with no names: its lines get their own again.
    LogLines.assign(1, LogLine());
    // The lines go first and the names after them: a line holds an index into the names, so a line
    // that outlived them would point at nothing or at another load's name.
    ForgetExtensionNames();
    LogLines.emplace_back().SetExtension("Files");
    EXPECT_EQ(LogLines[1].Extension(), "Files");
}

TEST(PreferenceParse, TraceDatesInEachFormAndOneBoxPerUnreadableLog) {
    // 37293 is the time of day in seconds: 10 * 3600 + 21 * 60 + 33. The day 25 cannot be a month,
    // so the day-first and the month-first form with slashes both have just one reading.
    const double expected = DateValueOf(QDate(2012, 10, 25), 37293);
    for (const char* text :
         {"2012-10-25 10:21:33", "25/10/2012 10:21:33", "10/25/2012 10:21:33", "25.10.2012 10:21:33"}) {
        double date = 0;
        EXPECT_TRUE(ParseTraceDate(text, date)) << text;
        EXPECT_DOUBLE_EQ(date, expected) << text;
    }
    // A month 13, a month given by name, an hour 25 and an empty text each have to be refused
    // instead of being rolled over into some other date.
    for (const char* text : {"2012-13-01 10:00:00", "25.Okt.2012 10:21:33", "2012-10-11 25:00:00", ""}) {
        double date = 0;
        EXPECT_FALSE(ParseTraceDate(text, date)) << text;
    }

    // A log written in a locale no form reads: every line's date fails.
    QStringList lines = {"11.Okt.2012 10:21:00.000 [p,t] Entering ProcessGroupPolicyExA()",
                         "11.Okt.2012 10:21:00.000 [p,t] Apply machine policy rather than user policy ( X )"};
    for (int i = 0; i < 500; ++i)
        lines << QString("11.Okt.2012 10:21:%1.000 [p,t] work").arg(i % 60, 2, 10, QChar('0'));
    LoadFiles({{lines, true}});
    ProcessPreference(1);
    // The answer is set after the tagging and before the merge, so the box is expected from
    // ProcessPreferenceLogs. The 502 lines share the text up to the minutes, and whichever of them
    // is named first matches.
    testworld::Ui().AnswerMsgBox(vbOK, "11.Okt.2012 10:21:");
    ProcessPreferenceLogs();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(testworld::Ui().MsgBoxTexts().size(), 1);
}

TEST(UserEnvParse, UnusualTimesAndLettersReadAsTheUsualOnes) {
    // "ſ" upper-cases to "S": the run still starts there. A time of another
    // shape is read part by part; a line still shared elsewhere keeps its text.
    const QString shared = "GPSVC(2.b) 10:00:01:000 F: Getting LDAP handles";
    LoadFiles({{{
                    "GPSVC(2.a) 10:00:00:000 F: \u017Ftarting computer Group Policy",
                    "GPSVC(2.a) 10:00:02:250 F: next",
                    "GPSVC(2.a) 10:0:3.5 F: short time",
                    "GPSVC(2.a) 1x:00:04:000 F: damaged time",
                    shared,
                    "GPSVC(2.b) 10:00:01:000 F: same time",
                },
                false}});
    // Index 1 is the newest line, so 2 is the one built from shared. Keeping a QString from before
    // the parse shows at the end whether the parse changed the text in place under another holder.
    const QString keep = ReadLines.String(2);
    ProcessUserEnv(1);
    // "10:0:3.5" reads as three and a half seconds after the start. The damaged hour gets the
    // single blank that a line before its run's start has.
    const std::vector<std::tuple<int, QString, QString>> expected = {
        {1, "0.000", "\u017Ftarting computer Group Policy"},
        {1, "2.250", "next"},
        {1, "3.500", "short time"},
        {1, " ", "damaged time"},
        {1, "0.000", "Getting LDAP handles"},
        {1, "0.000", "same time"},
    };
    ASSERT_EQ(LogLines.size(), expected.size() + 1);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(LogLines[i + 1].RunKind, std::get<0>(expected[i])) << "line " << i + 1;
        EXPECT_EQ(LogLines[i + 1].Col(1), std::get<1>(expected[i])) << "line " << i + 1;
        EXPECT_EQ(LogLines[i + 1].Col(3), std::get<2>(expected[i])) << "line " << i + 1;
    }
    EXPECT_EQ(keep, shared);
}

TEST(UserEnvParse, ColumnsOutliveTheReadAndChangeOneAtATime) {
    // The columns are spans of the lines as read: they must survive the next
    // load emptying ReadLines and LogLines moving, and a trace line without
    // a blank (its time column is no span) still shows its text and a blank.
    const QString day = "2012-10-11 ";
    LoadFiles(
        {{{"GPSVC(1.a) 09:00:00:000 F: Starting computer Group Policy", "GPSVC(1.a) 09:20:34:500 F: later"}, false},
         {{day + "10:00:00.000 [p1,t2] Entering ProcessGroupPolicyExAlpha()",
           day + "10:00:00.100 [p1,t2] Apply machine policy rather than user policy ( X )", "  lonely  ",
           day + "10:00:01.000 [p1,t2 ]x"},
          true}});
    // The debug log is parsed first, so its two lines are LogLines 1 and 2 and the merged trace
    // lines follow from 3.
    ProcessUserEnv(1);
    ProcessPreference(2);
    testworld::Ui().AnswerMsgBox(vbOK, "lonely");
    ProcessPreferenceLogs();
    // From here on the columns have to stand without ReadLines. Asking for more than the present
    // capacity then makes the vector reallocate, so each LogLine really moves.
    ReadLines.Clear();
    LogLines.reserve(LogLines.capacity() * 2 + 1);
    // "lonely" has no date or thread part: its time column is the word plus one blank, and the
    // other three are empty.
    const std::vector<std::array<QString, 4>> expected = {
        {"09:00:00:000", "0.000", "1.a", "Starting computer Group Policy"},
        {"09:20:34:500", "1,234.500", "1.a", "later"},
        {day + "10:00:00.000", "0.000", "[p1,t2", "Entering ProcessGroupPolicyExAlpha()"},
        {day + "10:00:00.100", "0.100", "[p1,t2", "Apply machine policy rather than user policy ( X )"},
        {"lonely ", "", "", ""},
        {day + "10:00:01.000", "1.000", "[p1,t2 ", "]x"},
    };
    ASSERT_EQ(LogLines.size(), expected.size() + 1);
    for (size_t i = 0; i < expected.size(); ++i)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(LogLines[i + 1].Col(c), expected[i][size_t(c)]) << i + 1 << " " << c;
    EXPECT_EQ(LogLines[1].Text(), QStringLiteral("Starting computer Group Policy"));

    // One column changed: the others, the number-made time difference too, stay.
    EXPECT_EQ(LogLines[2].FunctionName(), "F");
    // Each turn changes one field of a fresh copy, with 4 standing for the function name, which is
    // no column. Column 1 of this line, "1,234.500", is made from a number and must come through a
    // change of any other field.
    for (const int c : {3, 1, 0, 4}) {
        LogLine l = LogLines[2];
        if (c == 4)
            l.SetFunctionName("G");
        else
            l.SetCol(c, "new");
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(l.Col(k), k == c ? QString("new") : expected[1][size_t(k)]) << c << " " << k;
        EXPECT_EQ(l.FunctionName(), c == 4 ? "G" : "F") << c;
    }
    // The changes were made to copies, so the line in LogLines still has its own text.
    EXPECT_EQ(LogLines[2].Col(3), "later");
}

// A kind holds for the whole run, so a later phrase also changes earlier lines: thread c.1 starts
// with "Getting LDAP handles", and the "Previous User" line turns both of its lines into kind 2.
// Threads d.1 and f.1 come close to a start phrase without completing one and stay at 0 with no
// time. In e.1 the unfinished "Getting LDAP" starts no second run, so that line stays at 9.
TEST(UserEnvParse, EveryRunPhraseIsFoundAnywhereInAnyCase) {
    // Each thread shows one phrase's effect; the phrases stand at the start,
    // in the middle and at the end of messages, in other cases, after near
    // misses and overlapping a false start.
    const std::vector<std::tuple<QString, int, QString>> lines = {
        {"GPSVC(a.1) 10:00:00:000 F: xx lockpolicysection CALLED for user", 1, "0.000"},
        {"GPSVC(a.1) 10:00:01:000 F: next", 1, "1.000"},
        {"GPSVC(b.1) 10:00:00:000 F: Starting computer Group Policy", 1, "0.000"},
        {"GPSVC(b.1) 10:00:01:000 F: Application Complete with BConnectivityFailure.", 1, "1.000"},
        {"GPSVC(b.1) 10:00:02:000 F: after", 9, "2.000"},
        {"GPSVC(c.1) 10:00:00:000 F: Getting LDAP handles", 2, "0.000"},
        {"GPSVC(c.1) 10:00:01:000 F: Previous User Fg policy Synchronous", 2, "1.000"},
        {"GPSVC(d.1) 10:00:00:000 F: Starting compute Group Policy; Starting user Group Polic", 0, ""},
        {"GPSVC(e.1) 10:00:00:000 F: Starting Starting user group policy", 2, "0.000"},
        {"GPSVC(e.1) 10:00:03:000 F: x GROUP POLICY HAS BEEN APPLIED", 2, "3.000"},
        {"GPSVC(e.1) 10:00:04:000 F: Getting LDAP", 9, "4.000"},
        {"GPSVC(f.1) 10:00:00:000 F: LDAP handles Getting", 0, ""},
        {"GPSVC(g.1) 10:00:00:000 F: Starting computer Group Policy", 2, "0.000"},
        {"GPSVC(g.1) 10:00:05:000 F: the user has access to this GPO", 2, "5.000"},
    };
    std::vector<std::tuple<QString, int, QString>> all = lines;
    // A phrase behind every count of letters up to twice its length, and
    // with letters after it.
    for (int k = 0; k < 60; ++k)
        all.push_back({QString("GPSVC(h.%1) 10:00:00:000 F: %2Starting user Group Policy%3")
                           .arg(k)
                           .arg(QString(k, u'x'))
                           .arg(QString(k % 3, u'y')),
                       2, "0.000"});
    QStringList text;
    for (const auto& l : all) text << std::get<0>(l);
    LoadFiles({{text, false}});
    ProcessUserEnv(1);
    ASSERT_EQ(LogLines.size(), all.size() + 1);
    for (size_t i = 0; i < all.size(); ++i) {
        // The message shows the whole log line, since an index would not tell which phrase or
        // offset failed.
        EXPECT_EQ(LogLines[i + 1].RunKind, std::get<1>(all[i])) << std::get<0>(all[i]).toStdString();
        EXPECT_EQ(LogLines[i + 1].Col(1), std::get<2>(all[i])) << std::get<0>(all[i]).toStdString();
    }
}
