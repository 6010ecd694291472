// A large tab filled in stretches of whole runs on several threads gives
// the tree, rows, node texts and GPO names the fill on one thread gives:
// on a machine-shaped log with the shipped rules (Show Times off and on),
// and on small logs with a class left open across a run's start, a run
// start as the first and the last line, more threads than runs, and rules
// that keep the fill on one thread; traced, every line named in order. A
// Cancel leaves the tab empty and no thread of the fill behind.
#include "../../bench/GpLogGenerator.h"
#include "LogTestSupport.h"
#include "TestWorld.h"
#include "foundation/OKMsgfile.h"
#include "logviewer/EnvLogFrmLoad.h"
#include "logviewer/LogLines.h"
#include "logviewer/LogRules.h"
#include "logviewer/LogTree.h"
#include "runstate/ExtensionTable.h"

#include "platform/Workers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace parallelfilltest {
using logtest::RuleSpec;

// Everything a filled tab holds, and the GPO names looked up meanwhile.
struct Filled {
    std::vector<std::tuple<qint32, qint32, qint32, qint32, bool, qint32, QString>> nodes;
    std::vector<std::vector<qint32>> children;
    std::vector<qint32> rowLines, rowRules;
    std::vector<std::tuple<QString, QString, QString>> names;
    bool directoryUnavailable = false;
    int stretches = 0;
};

Filled Fill(int t, TabFillShare& share, int threads, bool showTimes, const std::function<bool(qint32)>& breathe = {}) {
    PolicyNameCache.assign(1, PolicyNameEntry());
    DirectoryUnavailable = false;
    ParallelFill.Threads = threads;
    ProcessTabOptions options;
    options.Share = &share;
    options.ShowTimes = showTimes;
    options.Breathe = breathe;
    ProcessTab(t, options);
    Filled f;
    f.stretches = LastFillStretches;
    const LogTab& tab = LogTabs[size_t(t)];
    for (size_t n = 0; n < tab.Nodes.size(); ++n) {
        const LogTreeNode& node = tab.Nodes[n];
        f.nodes.emplace_back(node.Parent, tab.RowInParent(qint32(n)), node.TagRow, node.TagNumber, bool(node.TagIsRule),
                             qint32(tab.Children(qint32(n)).size()), tab.NodeText(qint32(n)));
        const auto children = tab.Children(qint32(n));
        f.children.emplace_back(children.begin(), children.end());
    }
    f.rowLines = tab.RowLineList();
    f.rowRules = tab.RowRules;
    for (size_t e = 1; e < PolicyNameCache.size(); ++e)
        f.names.emplace_back(PolicyNameCache[e].Guid, PolicyNameCache[e].DisplayName, PolicyNameCache[e].Path);
    f.directoryUnavailable = DirectoryUnavailable;
    return f;
}

// The tab filled on one thread and on 2, 3 and 7: the same in every part;
// stretched: whether the fills on several threads take stretches at all.
void ExpectSameOnEveryThreadCount(int t, TabFillShare& share, bool showTimes, bool stretched, const std::string& what) {
    const Filled one = Fill(t, share, 1, showTimes);
    ASSERT_EQ(one.stretches, 1) << what;
    ASSERT_GT(one.nodes.size(), 1u) << what;
    // (Refused: the system gives no thread, so this one fills every stretch.)
    for (const auto& [threads, refused] : {std::pair{2, false}, {3, false}, {7, false}, {7, true}}) {
        const std::string on = what + ", tab " + std::to_string(t) + ", " + std::to_string(threads) + " threads" +
                               (refused ? " refused" : "");
        // (A breath that lets the fill go on: this thread breathes while the others fill.)
        qint32 breaths = 0;
        WorkerThreadsRefused = refused;
        const Filled many = Fill(t, share, threads, showTimes, [&](qint32) { return ++breaths > 0; });
        WorkerThreadsRefused = false;
        EXPECT_EQ(many.nodes, one.nodes) << on;
        EXPECT_EQ(many.children, one.children) << on;
        EXPECT_EQ(many.rowLines, one.rowLines) << on;
        EXPECT_EQ(many.rowRules, one.rowRules) << on;
        EXPECT_EQ(many.names, one.names) << on;
        EXPECT_EQ(many.directoryUnavailable, one.directoryUnavailable) << on;
        if (stretched)
            EXPECT_GT(many.stretches, 1) << on;
        else
            EXPECT_EQ(many.stretches, 1) << on;
    }
}

// Every line's rules in the share, as the parse leaves them.
void MatchAll(TabFillShare& share) {
    LineMatcher matcher(share);
    for (qint32 i = 1; i < qint32(LogLines.size()); ++i) matcher.Match(i);
}

TEST(ParallelFill, AMachineLogsTabsAreTheOneThreadsWithTheShippedRules) {
    TabFillShare share;
    logtest::ReadShapedLog(share);
    ParallelFill.Lines = 64;
    for (const bool showTimes : {false, true})
        for (const int t : {0, 1, 4}) ExpectSameOnEveryThreadCount(t, share, showTimes, true, "shipped rules");
    // The stretches' texts named GPOs by their paths.
    EXPECT_GT(Fill(0, share, 3, false).names.size(), 0u);
}

// Runs of a computer's log for small rules: a run's start at depth 0, a GPO
// named by its path, marks on a parent within the run, a class opened by
// "Handle children." and a note at a level below 0.
const std::vector<RuleSpec> kRules = {
    {"Starting", 0, "", "Run &PARM&"},      {"Searching <", 1, "GPO List", "Access to &POL&", ">"},
    {"Applied", 2, "", "applied &INCPAR&"}, {"Setting ", 1, "Settings", "Set &PARM&"},
    {"Note", -1, "", "note &PARM&"},
};

QStringList RunLines(int n, bool openClass, bool closeClass) {
    QStringList lines = {"Starting run " + QString::number(n),
                         "Searching <cn={31B2F340-016D-11D2-945F-00C04FB984F" + QString::number(n % 3) +
                             "},cn=policies,cn=system,DC=corp,DC=example>",
                         "Applied one",
                         // A GPO first met every fifth run (in a later stretch), then met again.
                         "Searching <cn={6AC1786C-016F-11D2-945F-" + QString::number(n / 5).rightJustified(12, '0') +
                             "},cn=policies,cn=system,DC=corp,DC=example>",
                         "Applied two", "Setting a" + QString::number(n)};
    if (closeClass)
        lines << "Completed class <Printers>"
              << "Setting after";
    if (openClass)
        lines << "Applying class <Printers>"
              << "Handle children."
              << "Setting inside";
    lines << "Note " + QString::number(n) << "Searching <cn=Local,cn=policies,DC=corp,DC=example>"
          << "Applied";
    return lines;
}

TEST(ParallelFill, RunsOfSmallRulesAreTheOneThreadsOrKeepTheFillOnOneThread) {
    struct Case {
        const char* what;
        std::vector<RuleSpec> extra;  // rules added to kRules
        int runs;
        int openAt;  // the run that leaves a class open until the next (-1 none)
        bool stretched;
    };
    const std::vector<Case> cases = {
        {"runs", {}, 40, -1, true},
        {"a class open across a run's start", {}, 40, 7, true},
        {"more threads than runs", {}, 3, -1, true},
        {"a rule at depth 0 marking the root", {{"Finished", 0, "", "finished &ADDPARENTOK&"}}, 40, -1, false},
        {"a GPO named by its GUID", {{"Share ", 2, "", "share &POLSHARE&"}}, 40, -1, false},
    };
    ParallelFill.Lines = 16;
    for (const Case& c : cases) {
        std::vector<RuleSpec> rules = kRules;
        rules.insert(rules.end(), c.extra.begin(), c.extra.end());
        logtest::SetRules(rules);
        QStringList lines;
        for (int r = 0; r < c.runs; ++r) {
            lines << RunLines(r, r == c.openAt, r == c.openAt + 1 && c.openAt >= 0);
            // A GUID's name met before and after the lines naming it by its path.
            if (!c.extra.empty())
                lines << "Finished"
                      << "Share {31B2F340-016D-11D2-945F-00C04FB984F" + QString::number((r + 1) % 3) + "}";
        }
        // A run's start as the last line too.
        lines << "Starting the last run";
        logtest::SetLines(lines);
        TabFillShare share;
        MatchAll(share);
        for (const int t : {0, 4}) ExpectSameOnEveryThreadCount(t, share, false, c.stretched, c.what);
        if (c.runs == 3) {
            // A stretch at every run's start and note (both at depth 0), the
            // last line's too, however many threads.
            EXPECT_EQ(Fill(0, share, 7, false).stretches, 2 * c.runs + 1) << c.what;
        }
    }
}

TEST(ParallelFill, ATracedFillTracesEveryLineInOrderAndStillTakesStretches) {
    // The trace names every line in order, whatever the tab makes of it:
    // it is written first, and the tree is the one thread's.
    TabFillShare share;
    logtest::ReadShapedLog(share);
    ParallelFill.Lines = 64;
    const QString trace = testworld::Temp() + "/Varnek Debug.TXT";
    for (const int t : {0, 4}) {
        const Filled one = Fill(t, share, 1, false);
        QFile::remove(trace);
        DebugLogFile = trace;
        const Filled traced = Fill(t, share, 3, false);
        DebugLogFile.clear();
        EXPECT_GT(traced.stretches, 1) << t;
        EXPECT_EQ(traced.nodes, one.nodes) << t;
        EXPECT_EQ(traced.children, one.children) << t;
        EXPECT_EQ(traced.rowLines, one.rowLines) << t;
        EXPECT_EQ(traced.rowRules, one.rowRules) << t;
        QStringList numbers;
        for (const QString& line : QString::fromLatin1(testworld::ReadFile(trace)).split("\r\n", Qt::SkipEmptyParts))
            if (line.mid(19).startsWith("Processing Tab ")) numbers << line.mid(19 + 15);
        const qint32 n = qint32(LogLines.size()) - 1;
        ASSERT_EQ(numbers.size(), n) << t;
        for (qint32 k = 0; k < n; ++k) ASSERT_EQ(numbers[k], QString::number(k + 1)) << t << " " << k;
    }
}

TEST(ParallelFill, ACancelLeavesTheTabEmptyAndNoThreadBehind) {
    TabFillShare share;
    logtest::ReadShapedLog(share);
    ParallelFill.Lines = 64;
    // All Entries in stretches of some 2,500 lines: this thread breathes
    // twice within the first while the other fills the rest.
    const Filled whole = Fill(4, share, 2, false);
    ASSERT_GT(whole.stretches, 1);
    ASSERT_GT(whole.rowLines.size(), 16000u);
    // Stopped at the first breath, the second (the lines scanned or the GPO
    // names looked up), and once this thread has placed rows of its own
    // stretch (the other thread filling the next).
    const std::pair<const char*, std::function<bool(int)>> stops[] = {
        {"first breath", [](int breaths) { return breaths == 1; }},
        {"second breath", [](int breaths) { return breaths == 2; }},
        {"rows placed", [](int) { return LogTabs[4].RowCount() > 0; }},
    };
    for (const auto& [when, stopNow] : stops) {
        int breaths = 0;
        bool stopped = false;
        Fill(4, share, 2, false, [&](qint32) {
            stopped = stopNow(++breaths);
            return !stopped;
        });
        EXPECT_TRUE(stopped) << when;
        EXPECT_TRUE(LogTabs[4].Nodes.empty()) << when;
        EXPECT_EQ(LogTabs[4].RowCount(), 0) << when;
        EXPECT_EQ(logtest::ThreadsNamedSettled(FillThreadName, 0), 0) << when;
    }
    // A later fill is whole again.
    EXPECT_EQ(Fill(4, share, 2, false).nodes, whole.nodes);
}
}  // namespace parallelfilltest
