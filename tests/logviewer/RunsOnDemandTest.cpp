// All Entries, Machine and User Policy over a large log keep their runs
// alone and make a run's nodes when they are first asked for: the tree
// each shows is the tree filled whole, however the runs are opened (in
// order, last first, with Show Times at the fill or ticked after it, on
// one thread or several, parts of any size, a rule edited after the fill);
// and the window's tree, list, Find, Print selected, Show Times and keys
// over runs not made yet do what they do over a tree filled whole.
#include "../../bench/GpLogGenerator.h"
#include "LogTestSupport.h"
#include "TestWorld.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "foundation/PrintMsgBox.h"
#include "logviewer/EnvLogFrm.h"
#include "logviewer/EnvLogFrmLoad.h"
#include "logviewer/LogLines.h"
#include "logviewer/LogRules.h"
#include "logviewer/LogTree.h"
#include "runstate/ExtensionTable.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <climits>
#include <string>
#include <tuple>
#include <vector>

namespace runsondemandtest {

// A node as the views show it: its depth, text, tag, place among its
// parent's children and count of children.
using Shown = std::tuple<int, QString, qint32, qint32, bool, qint32, qint32>;

// The subtree from `node` in the order the tree shows it.
void Walk(const LogTab& tab, qint32 node, int depth, std::vector<Shown>& out) {
    const LogTreeNode& n = tab.Nodes[size_t(node)];
    const Shown shown{depth,
                      tab.NodeText(node),
                      n.TagRow,
                      n.TagNumber,
                      bool(n.TagIsRule),
                      tab.RowInParent(node),
                      tab.ChildCount(node)};
    out.push_back(shown);
    // (A copy: the walk below may make nodes, and the list given stays as it is.)
    const std::span<const qint32> kids = tab.Children(node);
    EXPECT_EQ(qint32(kids.size()), std::get<6>(shown)) << tab.NodeText(node).toStdString();
    for (const qint32 k : kids) {
        EXPECT_EQ(tab.Nodes[size_t(k)].Parent, node);
        Walk(tab, k, depth + 1, out);
    }
}

std::vector<Shown> WholeTree(const LogTab& tab) {
    std::vector<Shown> out;
    if (!tab.Nodes.empty()) Walk(tab, 0, 0, out);
    return out;
}

// (share: none for a fill of the tab alone, which matches the lines itself.)
void FillTab(int tab, TabFillShare* share, bool showTimes, qint32 fromLines, qint32 partLines, int threads) {
    PolicyNameCache.assign(1, PolicyNameEntry());
    DirectoryUnavailable = false;
    RunsOnDemand.Lines = fromLines;
    RunsOnDemand.PartLines = partLines;
    ParallelFill.Threads = threads;
    ProcessTabOptions options;
    options.Share = share;
    options.ShowTimes = showTimes;
    ProcessTab(tab, options);
}
void FillAllEntries(TabFillShare* share, bool showTimes, qint32 fromLines, qint32 partLines, int threads) {
    FillTab(4, share, showTimes, fromLines, partLines, threads);
}

TEST(RunsOnDemand, EachTabMadeRunByRunIsTheTreeFilledWhole) {
    TabFillShare share;
    logtest::ReadShapedLog(share);
    for (const int t : {4, 0, 1})
        for (const bool showTimes : {false, true}) {
            SCOPED_TRACE("tab " + std::to_string(t));
            FillTab(t, &share, showTimes, INT_MAX, 2048, 3);
            ASSERT_FALSE(LogTabs[size_t(t)].Runs);
            const std::vector<Shown> whole = WholeTree(LogTabs[size_t(t)]);
            const size_t wholeNodes = LogTabs[size_t(t)].Nodes.size();
            const std::vector<qint32> rowRules = LogTabs[size_t(t)].RowRules;
            const std::vector<qint32> rowLines = LogTabs[size_t(t)].RowLineList();
            const qint32 rows = LogTabs[size_t(t)].RowCount();
            const qint32 runs = qint32(LogTabs[size_t(t)].Children(0).size());
            ASSERT_GT(runs, 20);
            ASSERT_GT(wholeNodes, size_t(runs) * 10);
            // Per run, in the order of the runs: for the runs opened last first.
            std::vector<std::vector<Shown>> perRun(static_cast<size_t>(runs));
            for (qint32 r = 0; r < runs; ++r)
                Walk(LogTabs[size_t(t)], LogTabs[size_t(t)].Children(0)[size_t(r)], 1, perRun[size_t(r)]);

            struct Case {
                qint32 partLines;
                int threads;
                bool shared;
            };
            for (const Case c :
                 {Case{1, 1, true}, Case{64, 3, true}, Case{2048, 7, true}, Case{rows, 2, true}, Case{64, 3, false}}) {
                const std::string what = std::string(showTimes ? "Show Times, " : "") + "parts of " +
                                         std::to_string(c.partLines) + " lines, " + std::to_string(c.threads) +
                                         " threads" + (c.shared ? "" : ", no share");
                // (A fill without the share matches the lines into one of its own.)
                FillTab(t, c.shared ? &share : nullptr, showTimes, 1, c.partLines, c.threads);
                const LogTab& tab = LogTabs[size_t(t)];
                ASSERT_TRUE(tab.Runs) << what;
                // Only the root and the runs are made.
                EXPECT_EQ(tab.Nodes.size(), size_t(runs) + 1) << what;
                EXPECT_EQ(tab.RowRules, rowRules) << what;
                EXPECT_EQ(tab.RowLineList(), rowLines) << what;
                EXPECT_EQ(WholeTree(tab), whole) << what;
                // Every node made once.
                EXPECT_EQ(tab.Nodes.size(), wholeNodes) << what;
            }
            // The runs opened last first, each the run filled whole.
            FillTab(t, &share, showTimes, 1, 64, 3);
            for (qint32 r = runs - 1; r >= 0; --r) {
                std::vector<Shown> run;
                Walk(LogTabs[size_t(t)], LogTabs[size_t(t)].Children(0)[size_t(r)], 1, run);
                ASSERT_EQ(run, perRun[size_t(r)]) << "run " << r;
            }
            EXPECT_EQ(LogTabs[size_t(t)].Nodes.size(), wholeNodes);
            // A tab below the size keeps a node a line.
            FillTab(t, &share, false, rows + 1, 64, 3);
            EXPECT_FALSE(LogTabs[size_t(t)].Runs);
        }
}

// Show Times ticked and cleared after the fill: the runs opened before,
// between and after the ticks read as the tree filled whole and ticked alike.
TEST(RunsOnDemand, ShowTimesTickedAfterTheFillReachesTheRunsMadeLater) {
    TabFillShare share;
    logtest::ReadShapedLog(share);
    struct Case {
        int tab;
        bool fillTimes;
        std::vector<bool> ticks;
    };
    for (const Case& c : {Case{0, false, {true}}, Case{0, true, {false, true, false}},
                          Case{1, false, {true, false, true}}, Case{1, true, {false}}}) {
        const std::string what = "tab " + std::to_string(c.tab) + (c.fillTimes ? ", filled with times" : "") + ", " +
                                 std::to_string(c.ticks.size()) + " ticks";
        LogTab& tab = LogTabs[size_t(c.tab)];
        FillTab(c.tab, &share, c.fillTimes, INT_MAX, 64, 3);
        ASSERT_FALSE(tab.Runs) << what;
        const std::vector<Shown> untouched = WholeTree(tab);
        std::vector<qint32> wholeChanged;
        for (const bool ticked : c.ticks) tab.ShowTimesChanged(ticked, [&](qint32 n) { wholeChanged.push_back(n); });
        const std::vector<Shown> whole = WholeTree(tab);
        ASSERT_NE(whole, untouched) << what;
        ASSERT_FALSE(wholeChanged.empty()) << what;

        FillTab(c.tab, &share, c.fillTimes, 1, 64, 3);
        ASSERT_TRUE(tab.Runs) << what;
        const std::vector<qint32> runs(tab.Children(0).begin(), tab.Children(0).end());
        // A third of the runs opened before the ticks, a third between them.
        std::vector<Shown> ignored;
        for (size_t r = 0; r < runs.size(); r += 3) Walk(tab, runs[r], 1, ignored);
        std::vector<qint32> changed;
        for (size_t k = 0; k < c.ticks.size(); ++k) {
            const size_t made = tab.Nodes.size();
            changed.clear();
            tab.ShowTimesChanged(c.ticks[k], [&](qint32 n) { changed.push_back(n); });
            // The nodes made are written (no run made for it), and told.
            EXPECT_EQ(tab.Nodes.size(), made) << what;
            EXPECT_FALSE(changed.empty()) << what;
            for (size_t r = 1; r < runs.size(); r += 3) Walk(tab, runs[r], 1, ignored);
        }
        EXPECT_EQ(WholeTree(tab), whole) << what;
    }
}

TEST(RunsOnDemand, ARunOpenedAfterARuleChangedIsFilledWithTheRulesOfTheFill) {
    TabFillShare share;
    logtest::ReadShapedLog(share);
    FillAllEntries(&share, false, INT_MAX, 64, 3);
    const std::vector<Shown> whole = WholeTree(LogTabs[4]);
    FillAllEntries(&share, false, 1, 64, 3);
    // Every rule's display and parent text changed, and one rule more.
    std::vector<LogRule> edited = LogRules;
    for (size_t r = 1; r < edited.size(); ++r) {
        edited[r].Display = "changed " + edited[r].Display;
        if (!edited[r].ParentText.isEmpty()) edited[r].ParentText += " changed";
    }
    LogRule more;
    more.Display = "new rule";
    edited.push_back(more);
    LogRules = edited;
    EXPECT_EQ(WholeTree(LogTabs[4]), whole);
    // The rules as they are now stay.
    ASSERT_EQ(LogRules.size(), edited.size());
    EXPECT_EQ(LogRules.back().Display, "new rule");
    EXPECT_EQ(LogRules[1].Display, edited[1].Display);
}

// ---- The window ----

// What the window shows and does on a tab: the tree through its view
// (every run opened by keys), a line node's click, Find First and Next,
// and Print selected of rows in the last run.
struct WindowSees {
    QStringList tree;
    std::vector<qint32> clickedRows;
    std::vector<qint32> found;
    QStringList printed;
};

// The view's items under `parent`, each opened, as the view lists them.
void ViewText(QTreeView* view, const QModelIndex& parent, int depth, QStringList& out) {
    const QAbstractItemModel* model = view->model();
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex i = model->index(r, 0, parent);
        out << QString(depth, u' ') + i.data().toString() + (model->hasChildren(i) ? " +" : "");
        ViewText(view, i, depth + 1, out);
    }
}

WindowSees Use(EnvLogFrm& w, int t) {
    WindowSees sees;
    QTreeView* view = w.TreeView1[size_t(t)];
    const QModelIndex root = view->model()->index(0, 0);
    const int runs = view->model()->rowCount(root);
    EXPECT_GT(runs, 20);
    // The runs opened from the keyboard: the first by Right, the others by
    // Down to the next run and "*" (every node below it opened).
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, 0, root));
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_TRUE(view->isExpanded(view->currentIndex()));
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(view->currentIndex().parent(), view->model()->index(0, 0, root));
    // A line node clicked selects its row.
    const QModelIndex child = view->currentIndex();
    view->scrollTo(child);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(child).center());
    sees.clickedRows = w.SelectedRows(t);
    for (int r = runs - 1; r >= 1; r -= 7) {
        const QModelIndex run = view->model()->index(r, 0, root);
        view->setCurrentIndex(run);
        QTest::keyClick(view, Qt::Key_Asterisk);
    }
    ViewText(view, QModelIndex(), 0, sees.tree);

    // Find over the whole tab: a message of its last rows, first to last.
    const LogTab& tab = LogTabs[size_t(t)];
    const QString last = LogLines[size_t(tab.RowLine(tab.RowCount()))].Col(EnvLogFrmPublic::TextCol);
    w.Text1->setText(last.left(20));
    QTest::mouseClick(w.FindCmd[0], Qt::LeftButton);
    for (int k = 0; k < 3 && w.TabSelectedRow[size_t(t)] > 0; ++k) {
        sees.found.push_back(w.TabSelectedRow[size_t(t)]);
        QTest::mouseClick(w.FindCmd[1], Qt::LeftButton);
    }
    sees.found.push_back(w.TabSelectedRow[size_t(t)]);

    // The last run's node clicked, and its rows printed.
    const QModelIndex newest = view->model()->index(runs - 1, 0, root);
    view->scrollTo(newest);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(newest).center());
    sees.clickedRows.push_back(w.TabSelectedRow[size_t(t)]);
    const std::vector<qint32> selected = w.SelectedRows(t);
    sees.clickedRows.insert(sees.clickedRows.end(), selected.begin(), selected.end());
    testworld::Ui().AnswerModal(
        [&](QDialog*) {
            sees.printed = LineBuffer.mid(1, LineCount);
            return 0;
        },
        "PrintMsgBox");
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    return sees;
}

TEST(RunsOnDemand, TheWindowsTabsOverRunsNotMadeYetShowAndDoWhatTheWholeTreeDoes) {
    AddExtensionNames();
    const QString path = testworld::Root() + "/gpsvc.log";
    benchlogs::WriteRealShapedLog(path, 1);
    // (showTimes: Show Times ticked once the tab is filled, before its runs are opened.)
    struct Case {
        int tab;
        bool showTimes;
    };
    for (const Case c : {Case{4, false}, Case{0, false}, Case{0, true}, Case{1, true}}) {
        SCOPED_TRACE("tab " + std::to_string(c.tab) + (c.showTimes ? ", Show Times ticked" : ""));
        const auto t = size_t(c.tab);
        RunsOnDemand.Lines = 1000;
        RunsOnDemand.PartLines = 300;
        EnvLogFrm w;
        w.Timer1->stop();
        EnvLogFrm::ByFile = true;
        EnvLogFrm::Filename = path;
        testworld::Ui().AnswerModal([](QDialog* d) { return d->exec(), 0; }, "EnvLoadBackwards");
        ASSERT_TRUE(w.DoLoadFile(false));
        w.show();
        w.SSTab1->setCurrentIndex(c.tab);
        QApplication::processEvents();
        ASSERT_TRUE(LogTabs[t].Runs);
        const size_t runsAlone = LogTabs[t].Nodes.size();
        ASSERT_EQ(runsAlone, LogTabs[t].Children(0).size() + 1);
        // Show Times ticked after the fill, as the user ticks it.
        const auto tickShowTimes = [&] {
            if (!c.showTimes) return;
            w.ShowTimes->setChecked(false);
            QTest::mouseClick(w.ShowTimes, Qt::LeftButton);
            ASSERT_TRUE(w.ShowTimes->isChecked());
        };
        tickShowTimes();
        const WindowSees onDemand = Use(w, c.tab);
        // The runs opened were made, and only those: far fewer nodes than the whole tree's.
        EXPECT_GT(LogTabs[t].Nodes.size(), runsAlone);

        // Filled again by the window without the parse's share: the runs alone again.
        w.ShowTimes->setChecked(false);
        w.ProcessTab(c.tab);
        QApplication::processEvents();
        ASSERT_TRUE(LogTabs[t].Runs);
        EXPECT_EQ(LogTabs[t].Nodes.size(), runsAlone);
        w.ListView1[t]->clearSelection();
        w.TabSelectedRow[t] = 0;
        tickShowTimes();
        const WindowSees again = Use(w, c.tab);
        EXPECT_EQ(again.tree, onDemand.tree);
        EXPECT_EQ(again.found, onDemand.found);

        // The same tab filled whole.
        RunsOnDemand.Lines = INT_MAX;
        w.ShowTimes->setChecked(false);
        w.ProcessTab(c.tab);
        QApplication::processEvents();
        ASSERT_FALSE(LogTabs[t].Runs);
        EXPECT_GT(LogTabs[t].Nodes.size(), runsAlone * 10);
        w.ListView1[t]->clearSelection();
        w.TabSelectedRow[t] = 0;
        tickShowTimes();
        const WindowSees whole = Use(w, c.tab);
        EXPECT_EQ(onDemand.tree, whole.tree);
        EXPECT_GT(onDemand.tree.size(), 100);
        EXPECT_EQ(onDemand.clickedRows, whole.clickedRows);
        ASSERT_GE(onDemand.clickedRows.size(), 2u);
        EXPECT_EQ(onDemand.found, whole.found);
        EXPECT_GE(onDemand.found.size(), 2u);
        EXPECT_EQ(onDemand.printed, whole.printed);
        EXPECT_GE(onDemand.printed.size(), 2);
        // Ticked, the texts the view shows take the times.
        if (c.showTimes) {
            EXPECT_GT(whole.tree.filter(QRegularExpression("^  +[0-9.]+ - ")).size(), 10);
        }
        EXPECT_TRUE(testworld::Ui().AllAnswered());
    }
}

}  // namespace runsondemandtest
