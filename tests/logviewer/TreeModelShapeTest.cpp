// The log tree as the window's tree views see it: every node reached from
// the root through the model, each child in the order it was made, and the
// way back up from every index, on logs of many runs, deep nesting and a
// parent of thousands of lines; an empty tab and a fill cancelled halfway.
#include "LogTestSupport.h"
#include "TestWorld.h"
#include "logviewer/EnvLogFrm.h"
#include "logviewer/LogLines.h"
#include "logviewer/LogTree.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <vector>

namespace {
// What a walk of a tab's tree through its model found.
struct ModelShape {
    int nodes = 0;    // reached from the root, the root included
    int runs = 0;     // the root's children
    int widest = 0;   // the most children of one node
    int deepest = 0;  // the deepest node's depth (the root is at 0)
    QStringList faults;
};

// Walks every node of tab t through the window's model, checking each
// index against the nodes' own parents and rows: the children of a node
// are the nodes naming it as their parent, in the order they were made.
ModelShape WalkTreeModel(const EnvLogFrm& w, int t) {
    ModelShape s;
    const LogTreeModel& m = *w.TreeModels[size_t(t)];
    const LogTab& tab = LogTabs[size_t(t)];
    const auto fault = [&](const QString& what, qint32 node) {
        s.faults << what + " at node " + QString::number(node);
    };
    if (tab.Nodes.empty()) {
        if (m.rowCount() != 0 || m.index(0, 0).isValid()) s.faults << "an empty tab shows a row";
        return s;
    }
    std::vector<std::vector<qint32>> kids(tab.Nodes.size());
    for (size_t n = 1; n < tab.Nodes.size(); ++n) kids[size_t(tab.Nodes[n].Parent)].push_back(qint32(n));
    std::vector<int> seen(tab.Nodes.size(), 0);

    if (m.rowCount() != 1) s.faults << "the root is not the one top row";
    const QModelIndex root = m.index(0, 0);
    if (!root.isValid() || root.internalId() != 0 || m.parent(root).isValid() || m.index(1, 0).isValid())
        s.faults << "the root's index";
    std::vector<std::pair<QModelIndex, int>> pending{{root, 0}};
    while (!pending.empty()) {
        const auto [at, depth] = pending.back();
        pending.pop_back();
        const auto node = qint32(at.internalId());
        ++seen[size_t(node)];
        ++s.nodes;
        s.deepest = std::max(s.deepest, depth);
        const std::vector<qint32>& want = kids[size_t(node)];
        s.widest = std::max(s.widest, int(want.size()));
        if (node == 0) s.runs = m.rowCount(at);
        if (m.rowCount(at) != int(want.size())) fault("child count " + QString::number(m.rowCount(at)), node);
        if (m.hasChildren(at) != !want.empty()) fault("the arrow", node);
        if (m.index(int(want.size()), 0, at).isValid() || m.index(-1, 0, at).isValid())
            fault("a row past the end", node);
        for (int r = 0; r < int(want.size()); ++r) {
            const QModelIndex c = m.index(r, 0, at);
            if (!c.isValid() || c.internalId() != quintptr(want[size_t(r)])) {
                fault("child " + QString::number(r), node);
                continue;
            }
            if (c.row() != r || m.parent(c) != at) fault("the way up from child " + QString::number(r), node);
            if (m.NodeIndex(want[size_t(r)]) != c) fault("the node's own index", want[size_t(r)]);
            pending.push_back({c, depth + 1});
        }
    }
    for (size_t n = 0; n < seen.size(); ++n)
        if (seen[n] != 1) fault("reached " + QString::number(seen[n]) + " times", qint32(n));
    return s;
}

// A run: its start, `items` lines under one parent, and `deep` lines far
// below (the levels between are fillers).
QStringList RunLines(int items, int deep) {
    QStringList lines{"Starting run"};
    for (int i = 0; i < items; ++i) lines << "Item line " + QString::number(i);
    for (int i = 0; i < deep; ++i) lines << "Deep line " + QString::number(i);
    return lines;
}

void SetShapeRules(int deepLevel) {
    logtest::SetRules({{"Starting run", 0, "", "Run"},
                       {"Item line", 2, "Items", "Item"},
                       {"Deep line", deepLevel, "Deep parent", "Deep"}});
}
}  // namespace

TEST(LogTreeModelShape, EveryNodeIsReachedInOrderAndLeadsBackToItsParent) {
    struct Case {
        const char* name;
        int runs, items, deep, deepLevel;
        int kind;  // the lines' run kind: tab kind - 1 and All Entries show them
        int widest, deepest;
    } cases[] = {
        {"many runs", 400, 2, 1, 6, 1, 400, 7},
        {"thousands of lines under one parent", 1, 5000, 0, 6, 1, 5000, 3},
        {"deep nesting, a few lines each level", 3, 1, 4, 60, 2, 4, 61},
        {"runs without a matched line", 0, 0, 0, 6, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // (The window reads its own rules when made.)
        EnvLogFrm w;
        w.Timer1->stop();
        SetShapeRules(c.deepLevel);
        QStringList lines;
        for (int r = 0; r < c.runs; ++r) lines << RunLines(c.items, c.deep);
        if (c.runs == 0) lines = QStringList{"nothing here", "nor here"};
        logtest::SetLines(lines, c.kind);
        w.Processtext();
        for (int t = 0; t <= 4; ++t) {
            SCOPED_TRACE(t);
            const ModelShape s = WalkTreeModel(w, t);
            EXPECT_EQ(s.faults.mid(0, 10).join("\n").toStdString(), "");
            EXPECT_EQ(s.nodes, int(LogTabs[size_t(t)].Nodes.size()));
            const bool shows = t == 4 || t == c.kind - 1;
            // A tab without the lines has the root alone.
            EXPECT_EQ(s.runs, shows ? c.runs : 0);
            EXPECT_EQ(s.widest, shows ? c.widest : 0);
            EXPECT_EQ(s.deepest, shows ? c.deepest : 0);
        }
    }
}

TEST(LogTreeModelShape, AFillCancelledHalfwayLeavesItsTabEmptyAndNothingIsShownWhileItRuns) {
    EnvLogFrm w;
    w.Timer1->stop();
    SetShapeRules(6);
    QStringList lines;
    for (int r = 0; r < 6; ++r) lines << RunLines(1000, 2);
    logtest::SetLines(lines);
    w.Processtext();
    ASSERT_EQ(WalkTreeModel(w, 0).runs, 6);
    // The views show nothing while the tab is filled again, then it is cancelled.
    int breaths = 0;
    bool shownWhileFilled = false;
    w.ProcessTab(0, nullptr, [&](qint32) {
        shownWhileFilled =
            shownWhileFilled || w.TreeModels[0]->rowCount() != 0 || w.TreeModels[0]->index(0, 0).isValid();
        return ++breaths < 3;
    });
    EXPECT_EQ(breaths, 3);
    EXPECT_FALSE(shownWhileFilled);
    EXPECT_TRUE(LogTabs[0].Nodes.empty());
    const ModelShape cancelled = WalkTreeModel(w, 0);
    EXPECT_EQ(cancelled.faults.join("\n").toStdString(), "");
    EXPECT_EQ(cancelled.nodes, 0);
    // Filled again in full, the tab is whole.
    w.ProcessTab(0);
    const ModelShape again = WalkTreeModel(w, 0);
    EXPECT_EQ(again.faults.mid(0, 10).join("\n").toStdString(), "");
    EXPECT_EQ(again.runs, 6);
    EXPECT_EQ(again.widest, 1000);
    EXPECT_EQ(again.nodes, int(LogTabs[0].Nodes.size()));
}
