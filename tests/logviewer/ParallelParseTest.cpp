// The parse of a debug log on several threads: every thread count gives the
// records, runs, rule matches and tab fills of the parse's own thread alone,
// on a machine-shaped log in Windows-1252, UTF-16LE and UTF-8, with lines
// beyond ASCII, lines whose fields lie beyond a record's reach at the edges
// of the stretches the threads cut, damaged times and threads that come
// back; and a Cancel while the threads cut leaves what the one thread leaves
// and no thread behind.
#include "LogTestSupport.h"
#include "TestWorld.h"
#include "foundation/OKGeneral.h"
#include "logviewer/EnvLoadBackwards.h"
#include "logviewer/EnvLogFrm.h"
#include "logviewer/EnvLogFrmLoad.h"
#include "logviewer/LineStore.h"
#include "logviewer/LogLines.h"
#include "logviewer/LogLocation.h"
#include "logviewer/LogRules.h"
#include "logviewer/LogTree.h"
#include "logviewer/ReadBackwardsMod.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "runstate/ExtensionTable.h"
#include "runstate/StartupState.h"

#include "platform/Workers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <random>
#include <tuple>

namespace parallelparsetest {
using testworld::Root;
using testworld::WriteFile;

// The lines a stretch of the parse holds (one thread cuts a stretch).
constexpr int kStretch = 4096;

QString Stamp(qint64 ms) {
    ms %= 86400000;
    return QString("%1:%2:%3:%4")
        .arg(ms / 3600000, 2, 10, QChar('0'))
        .arg(ms / 60000 % 60, 2, 10, QChar('0'))
        .arg(ms / 1000 % 60, 2, 10, QChar('0'))
        .arg(ms % 1000, 3, 10, QChar('0'));
}

// A gpsvc.log of about `wanted` lines as a machine writes it: computer and
// user runs on their threads, GPO lists, extensions, and among them lines of
// another thread, a thread written in capitals, texts beyond ASCII (Latin-1
// letters, and the characters of Windows-1252 bytes 0x80 to 0x9F), damaged
// times, empty lines, and lines whose function or message lies beyond the
// 64 K characters a record reaches, some at the edges of the stretches.
QStringList MachineShapedLog(int wanted) {
    std::mt19937 random(11);
    const auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    const QStringList gpos = {"Default Domain Policy", QString::fromUtf8("Büro Straße Ärger"),
                              QString::fromUtf8("€uro „Zentrale“ Œuvre"), "Workstation Baseline"};
    QStringList lines;
    qint64 ms = 8 * 3600000;
    int run = 0;
    const auto add = [&](const QString& thread, const QString& text) {
        const int at = int(lines.size()) + 1;  // the line's place in LogLines (oldest first)
        // Beyond the record's reach, at and around the stretches' edges and now and then.
        if (at % kStretch <= 1 || at % kStretch == kStretch - 1 || at % 1777 == 0) {
            if (at % 2 == 0)
                lines << "GPSVC(3a8." + thread + ") " + Stamp(ms) + " " + QString(70000, u'f') + ": " + text;
            else
                lines << "GPSVC(3a8." + thread + ") " + Stamp(ms) + " Long(Machine): " + text + QString(70000, u'm');
        } else if (at % 997 == 0) {
            lines << "GPSVC(3a8." + thread + ") 99:99:99:999 " + text;
        } else if (at % 1009 == 0) {
            lines << "";
        } else {
            lines << "GPSVC(3a8." + thread + ") " + Stamp(ms) + " " + text;
        }
        ms += pick(0, 12);
    };
    while (lines.size() < wanted) {
        ++run;
        const bool machine = run % 2 == 1;
        const QString side = machine ? "Machine" : "User";
        const QString thread = machine ? "4f0" : QStringList{"61c", "7d8", "5B4", "5b4"}[pick(0, 3)];
        add(thread, "ProcessGPOs(" + side + "): --------------------------");
        add(thread, "ProcessGPOs(" + side + "): Starting " + (machine ? "computer" : "user") +
                        " Group Policy (Background) processing... RUN#" + QString::number(run));
        add(thread, "EnterCriticalPolicySectionEx: enter with timeout 600000 and flags 0x0");
        add(thread, "GetDomainControllerConnectionInfo: DsGetDcName returned dc1.corp.example");
        add(thread, "GetGPOInfo:  Entering...");
        for (int k = 0; k < pick(1, 4); ++k) {
            const QString& name = gpos[k];
            add(thread, "ProcessGPO(" + side + "):  ==============================");
            add(thread, "ProcessGPO(" + side + "):  Searching <cn={31B2F340-016D-11D2-945F-00C04FB984F9}," +
                            "cn=policies,cn=system,DC=corp,DC=example>");
            add(thread, "ProcessGPO(" + side + "):  " + side + " has access to this GPO.");
            add(thread, "ProcessGPO(" + side + "):  Found display name of:  <" + name + ">");
            add(thread, "ProcessGPO(" + side + "):  GPO passes the filter check.");
            // Another thread writes meanwhile.
            if (pick(0, 2) == 0) add("9a0", QString::fromUtf8("NotifyThread: Ereignis für ") + name);
        }
        add(thread, "GetGPOInfo:  Leaving with 1");
        for (int k = 0; k < pick(1, 3); ++k) {
            add(thread,
                "ReadExtStatus: Reading Previous Status for extension "
                "{35378EAC-683F-11D2-A89A-00C04FBBCFA2}");
            add(thread, "ProcessGPOs(" + side + "): Processing extension Registry");
        }
        add(thread,
            "ProcessGPOs(" + side + "): " + (machine ? "Computer" : "User") + " Group Policy has been applied.");
        add(thread, "ProcessGPOs(" + side + "): Leaving with 1.");
        ms += pick(60000, 300000);
    }
    return lines;
}

QByteArray Utf16Bytes(const QString& text) {
    QByteArray out("\xFF\xFE", 2);
    out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return out;
}

// The log in three encodings.
QStringList WriteLogs(const QStringList& lines) {
    const QString text = lines.join("\r\n") + "\r\n";
    const QString ansi = Root() + "/ansi.log", wide = Root() + "/wide.log", utf8 = Root() + "/utf8.log";
    WriteFile(ansi, ToCodePage(text));
    WriteFile(wide, Utf16Bytes(text));
    WriteFile(utf8, "\xEF\xBB\xBF" + text.toUtf8());
    return {ansi, wide, utf8};
}

// The shipped rules, with the extension table's generated ones.
void ShippedRules() {
    AddExtensionNames();
    LoadLogRules();
    ASSERT_GT(LogRules.size(), 50u);
}

// What a parse leaves, for a comparison field by field.
struct Parse {
    std::vector<std::array<QString, 4>> cols;
    QStringList functions;
    std::vector<int> kinds;
    std::vector<qint32> next;
    std::vector<std::tuple<QString, qint32, qint32>> runs;
    std::vector<qint32> matchAt, rules;
    std::vector<std::vector<qint32>> perLine;
    std::array<std::vector<qint32>, 4> tabLines;
    std::array<std::vector<qint32>, 5> rowLines, rowRules;
    std::array<QStringList, 5> nodes;
};

Parse Snapshot(const TabFillShare* share) {
    Parse p;
    for (size_t i = 1; i < LogLines.size(); ++i) {
        const LogLine& l = LogLines[i];
        p.cols.push_back({l.Col(0), l.Col(1), l.Col(2), l.Col(3)});
        p.functions << l.FunctionName();
        p.kinds.push_back(l.RunKind);
        p.next.push_back(l.NextInThread);
    }
    for (size_t r = 1; r < PolicyRuns.size(); ++r)
        p.runs.emplace_back(PolicyRuns[r].ThreadKey, PolicyRuns[r].FirstLine, PolicyRuns[r].LastLine);
    if (share) {
        p.matchAt = share->MatchAt;
        p.rules = share->Rules;
        p.perLine = logtest::PerLineMatches(*share);
        p.tabLines = share->Lines;
    }
    return p;
}

// The five tabs filled from the share, as the window fills them.
void FillTabs(Parse& p, TabFillShare& share) {
    ProcessTabOptions options;
    options.Share = &share;
    for (int t = 0; t < 5; ++t) {
        ProcessTab(t, options);
        const LogTab& tab = LogTabs[size_t(t)];
        p.rowLines[size_t(t)] = tab.RowLineList();
        p.rowRules[size_t(t)] = tab.RowRules;
        for (size_t n = 0; n < tab.Nodes.size(); ++n)
            p.nodes[size_t(t)] << QString::number(tab.Nodes[n].Parent) + ':' + tab.Nodes[n].Tag() + ':' +
                                      tab.NodeText(qint32(n));
    }
}

// The file read and parsed on `threads` threads, the tabs filled.
Parse ParsedOn(const QString& path, int threads) {
    LogParseThreads = threads;
    logtest::ReadThroughDialog({path});
    TabFillShare share;
    ParseReadLogs(&share);
    Parse p = Snapshot(&share);
    FillTabs(p, share);
    return p;
}

void ExpectSame(const Parse& a, const Parse& b, const std::string& what) {
    EXPECT_EQ(a.cols, b.cols) << what;
    EXPECT_EQ(a.functions, b.functions) << what;
    EXPECT_EQ(a.kinds, b.kinds) << what;
    EXPECT_EQ(a.next, b.next) << what;
    EXPECT_EQ(a.runs, b.runs) << what;
    EXPECT_EQ(a.matchAt, b.matchAt) << what;
    EXPECT_EQ(a.rules, b.rules) << what;
    EXPECT_EQ(a.tabLines, b.tabLines) << what;
    EXPECT_EQ(a.rowLines, b.rowLines) << what;
    EXPECT_EQ(a.rowRules, b.rowRules) << what;
    EXPECT_EQ(a.nodes, b.nodes) << what;
}

TEST(ParallelParse, EveryThreadCountGivesWhatTheParsesOwnThreadGivesAlone) {
    ShippedRules();
    const QStringList lines = MachineShapedLog(9 * kStretch + 123);
    const QStringList paths = WriteLogs(lines);
    for (const QString& path : paths) {
        const std::string name = QFileInfo(path).fileName().toStdString();
        const Parse alone = ParsedOn(path, 1);
        ASSERT_EQ(alone.cols.size(), size_t(lines.size())) << name;
        // Not a log that shows nothing: runs of both kinds, rules matched,
        // nodes placed, the long lines' fields whole.
        EXPECT_GT(std::count(alone.kinds.begin(), alone.kinds.end(), 1), 10000) << name;
        EXPECT_GT(std::count(alone.kinds.begin(), alone.kinds.end(), 2), 10000) << name;
        EXPECT_GT(std::count_if(alone.perLine.begin(), alone.perLine.end(),
                                [](const std::vector<qint32>& l) { return l.size() > 1; }),
                  qsizetype(lines.size()) / 2)
            << name;
        EXPECT_GT(alone.nodes[4].size(), lines.size() / 2) << name;
        EXPECT_EQ(alone.functions[kStretch * 2 - 1], QString(70000, u'F')) << name;
        EXPECT_TRUE(alone.cols[kStretch * 2].at(3).endsWith(QString(70000, u'm'))) << name;
        // The damaged time: no difference.
        EXPECT_EQ(alone.cols[996].at(0), "99:99:99:999") << name;
        EXPECT_TRUE(alone.cols[996].at(1).trimmed().isEmpty()) << name;

        // Each line's rules are those a match of the line alone finds.
        {
            TabFillShare single;
            LineMatcher matcher(single);
            for (qint32 i = 1; i < qint32(LogLines.size()); ++i) matcher.Match(i);
            EXPECT_EQ(alone.perLine, logtest::PerLineMatches(single)) << name;
        }
        for (const int threads : {2, 3, 8}) {
            const Parse parsed = ParsedOn(path, threads);
            ExpectSame(parsed, alone, name + " on " + std::to_string(threads) + " threads");
        }
        // A system that gives no thread: the parse's own thread cuts every stretch.
        WorkerThreadsRefused = true;
        const Parse refused = ParsedOn(path, 8);
        WorkerThreadsRefused = false;
        ExpectSame(refused, alone, name + " with every thread refused");
        EXPECT_EQ(logtest::ThreadsNamedSettled("log-parse", 0), 0);
    }
    // The three encodings read alike.
    const Parse ansi = ParsedOn(paths[0], 0), wide = ParsedOn(paths[1], 0), utf8 = ParsedOn(paths[2], 0);
    ExpectSame(wide, ansi, "UTF-16LE and Windows-1252");
    ExpectSame(utf8, ansi, "UTF-8 and Windows-1252");
}

TEST(ParallelParse, ACancelWhileTheThreadsCutLeavesWhatOneThreadLeaves) {
    // Cancel at the first breath after the second stretch: the lines taken
    // so far are parsed and matched, the rest stay unread in ReadLines, and
    // every count of every block is given back once they are let go.
    ShippedRules();
    const QStringList lines = MachineShapedLog(12 * kStretch);
    const QString path = WriteLogs(lines)[0];
    struct Left {
        Parse parse;
        std::vector<QString> unread;
        qsizetype matchedLines = 0;
    };
    const auto cancelled = [&](int threads) {
        ResetPlatformState();
        EXPECT_EQ(linestore::LiveBlocks(), 0);
        LogParseThreads = threads;
        ShippedRules();
        logtest::ReadThroughDialog({path});
        Left left;
        TabFillShare share;
        {
            LineMatcher matcher(share);
            std::vector<quint8> kinds;
            int breaths = 0;
            ProcessUserEnv(1, &matcher, &kinds, [&](qint32 line) {
                ++breaths;
                return line < 2 * kStretch + 7;
            });
            EXPECT_GT(breaths, 2);
            EXPECT_TRUE(kinds.empty());
        }
        left.parse = Snapshot(&share);
        left.matchedLines = qsizetype(share.MatchAt.size()) - 1;
        for (qint32 i = 1; i < ReadLines.size(); ++i) left.unread.push_back(ReadLines.String(i));
        EXPECT_EQ(logtest::ThreadsNamedSettled("log-parse", 0), 0) << threads;
        ReadLines.Clear();
        LogLines.assign(1, LogLine());
        StopBackwards();
        ResetPlatformState();
        EXPECT_EQ(linestore::LiveBlocks(), 0) << threads;
        return left;
    };
    const Left alone = cancelled(1);
    ASSERT_EQ(alone.parse.cols.size(), size_t(3 * kStretch));
    EXPECT_EQ(alone.matchedLines, 3 * kStretch);
    // The newest lines stand first in ReadLines: those not taken are the newest.
    const qsizetype unread = lines.size() - 3 * kStretch;
    ASSERT_EQ(alone.unread.size(), size_t(lines.size()));
    for (qsizetype k = 0; k < lines.size(); ++k)
        ASSERT_EQ(alone.unread[size_t(k)], k < unread ? lines[lines.size() - 1 - k] : QString()) << k;
    for (const int threads : {2, 6}) {
        const Left parsed = cancelled(threads);
        ExpectSame(parsed.parse, alone.parse, std::to_string(threads) + " threads");
        EXPECT_EQ(parsed.matchedLines, alone.matchedLines) << threads;
        EXPECT_EQ(parsed.unread, alone.unread) << threads;
    }
}

TEST(ParallelParse, TheLoadingDialogsCancelStopsTheThreadsWhileTheyCut) {
    // The Cancel button pressed at a breath while the lines are cut: the
    // load stops at a stretch's end, no tab shows a line, no thread stays,
    // and the next load parses and shows every line.
    ShippedRules();
    const QStringList lines = MachineShapedLog(16 * kStretch);
    const QString path = WriteLogs(lines)[0];
    LogParseThreads = 4;
    EnvLogFrm w;
    const auto load = [&](bool cancel) {
        MyCommand = ("FILE=" + path).toUpper();
        MyCommandTyped = "FILE=" + path;
        w.Timer1->stop();
        w.show();
        testworld::Ui().AnswerModal(
            [cancel](QDialog* dialog) {
                auto* d = static_cast<EnvLoadBackwards*>(dialog);
                if (cancel) {
                    d->BreathMilliseconds = 0;
                    auto* look = new QTimer(d);
                    look->setInterval(0);
                    QObject::connect(look, &QTimer::timeout, d, [d, look] {
                        if (!d->AllRead() || LogLines.size() <= size_t(2 * kStretch)) return;
                        look->stop();
                        QTest::mouseClick(d->Command2, Qt::LeftButton);
                    });
                    look->start();
                }
                return d->exec();
            },
            "EnvLoadBackwards");
        w.Timer1_Timer();
        ASSERT_TRUE(testworld::Ui().AllAnswered());
    };
    load(true);
    const qsizetype parsed = qsizetype(LogLines.size()) - 1;
    EXPECT_GE(parsed, 2 * kStretch);
    EXPECT_LT(parsed, lines.size());
    EXPECT_EQ(parsed % kStretch, 0);
    EXPECT_EQ(logtest::ThreadsNamedSettled("log-parse", 0), 0);
    for (int t = 0; t < 5; ++t) EXPECT_EQ(w.ListModels[size_t(t)]->rowCount(), 0) << t;
    CancelFlag = VbFalse;
    load(false);
    EXPECT_EQ(w.ListModels[4]->rowCount(), lines.size());
    EXPECT_GT(w.ListModels[0]->rowCount(), 10000);
    EXPECT_EQ(logtest::ThreadsNamedSettled("log-parse", 0), 0);
}
TEST(ParallelParse, TimeDifferencesAreRoundedAsTheirTextsRoundThem) {
    // The parse sets a difference for nearly every line, rounded inline:
    // each thousandth as FormatSeconds rounds it (half away from zero), up
    // to the largest a record holds and beyond it.
    LogLine line;
    CutDebugLine("GPSVC(1.2) 10:00:00:000 F: text", line);
    for (const double seconds : {0.0,
                                 0.0005,
                                 -0.0005,
                                 0.0015,
                                 0.0025,
                                 0.00049999999999999999,
                                 0.0004999999999999999,
                                 -0.0004999999999999999,
                                 1.2345,
                                 59.9995,
                                 86399.9995,
                                 1999999.9994999,
                                 1999999.9995,
                                 -1999999.9995,
                                 2.0e6,
                                 2.0e6 + 0.0005,
                                 1.0e12,
                                 -3.0e9,
                                 0.1 + 0.2,
                                 1.0 / 3.0}) {
        for (const bool thousands : {false, true}) {
            line.SetTimeDiff(seconds, thousands);
            EXPECT_EQ(line.Col(1), FormatSeconds(seconds, thousands)) << seconds << ' ' << thousands;
        }
    }
    EXPECT_EQ(line.Col(3), "text");
    // The doubles next to half thousandths, on both sides: where a sum of a
    // half would round up a value just below one.
    for (const double half : {0.0005, 0.0015, 0.0025, 1.0005, 1234.5675, 1999999.9985}) {
        for (const double sign : {1.0, -1.0}) {
            double seconds = sign * half;
            for (int k = 0; k < 64; ++k) seconds = std::nextafter(seconds, 0.0);
            for (int k = 0; k < 128; ++k, seconds = std::nextafter(seconds, sign * 1.0e7)) {
                line.SetTimeDiff(seconds, false);
                ASSERT_EQ(line.Col(1), FormatSeconds(seconds, false)) << seconds;
            }
        }
    }
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> any(-2.0e6, 2.0e6);
    for (int k = 0; k < 100000; ++k) {
        // Values that stand on a half thousandth, and any others.
        const double seconds = k % 2 ? any(random) : (std::round(any(random) * 1000) + 0.5) / 1000;
        line.SetTimeDiff(seconds, false);
        ASSERT_EQ(line.Col(1), FormatSeconds(seconds, false)) << seconds;
    }
}
}  // namespace parallelparsetest
