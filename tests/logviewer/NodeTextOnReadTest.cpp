// Line nodes' texts are made when first read, not in the fill: whether
// they are read through the tab or through the window's tree, at once or
// after the rules, the Show Times tick or the names looked up have changed,
// they are the texts the fill itself would have written.
#include "LogTestSupport.h"
#include "TestWorld.h"
#include "logviewer/EnvLogFrm.h"
#include "logviewer/LogLines.h"
#include "logviewer/LogRules.h"
#include "logviewer/LogTree.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTest>
#include <QTreeView>

namespace {
// Rules with every placeholder a text of the line alone takes, the marks on
// a parent that is itself a line node, a parent text found in a line
// node's text, and the GPO names looked up in the fill's order.
void SetFixture() {
    logtest::SetRules({
        {"Starting run ", 0, "", "Run &PARM& at &STARTTIME&"},              // 1
        {"Checking access to ", 1, "GPO List", "Checking &PARM&&INCPAR&"},  // 2
        {"Speed ", 2, "fast LINK", "Speed &parm&"},                         // 3
        {"Access granted", 2, "", "Granted&ADDPARENTOK&"},                  // 4
        {"Denied ", 2, "", "Denied &PARM&&ADDPARENTFAILEDFILTER&"},         // 5
        {"Filter cleared", 2, "", "Cleared&CLEARFILTERFAILED&"},            // 6
        {"Note ", 2, "", "&PARM& in &OU&&ADDPARENTMESSAGE&"},               // 7
        {"Policy ", 1, "", "GPO &POL&"},                                    // 8
        {"Share ", 1, "", "Files &POLSHARE&"},                              // 9
        {"Slow link", 1, "", "Slow link"},                                  // 10
        {"Value ", 1, "", "[&PARM&]", " end"},                              // 11
    });
    logtest::SetLines({
        "Starting run Alpha",                                         // 1
        "Checking access to Fast link GPO",                           // 2
        "Speed 10",                                                   // 3
        "Access granted",                                             // 4
        "Checking access to Slow GPO",                                // 5
        "Denied Slow GPO",                                            // 6
        "Filter cleared",                                             // 7
        "Note OU=Sales,OU=West,DC=corp,DC=example",                   // 8
        "Policy CN={AAAA},CN=Policies,CN=System,DC=corp,DC=example",  // 9
        "Share \\\\corp\\SysVol\\corp\\Policies\\{BBBB}\\gpt.ini",    // 10
        "Policy CN={BBBB},CN=Policies,CN=System,DC=corp,DC=example",  // 11
        "Share \\\\corp\\SysVol\\corp\\Policies\\{BBBB}\\gpt.ini",    // 12
        "Slow link",                                                  // 13
        "Value 42 end",                                               // 14
        "Starting run Beta",                                          // 15
    });
    // Each line its own start time; line 13 has no time difference.
    for (size_t k = 1; k < LogLines.size(); ++k)
        LogLines[k].SetCol(EnvLogFrmPublic::TimeCol, QString("10:00:%1:000").arg(k, 2, 10, QChar('0')));
    LogLines[13].SetCol(EnvLogFrmPublic::TimeDiffCol, "  ");
    // One GPO known before the fill; the other is met in it (the directory
    // is not asked here), so the share line before it keeps its path.
    PolicyNameCache.assign(1, PolicyNameEntry());
    PolicyNameCache.push_back({"AAAA", "Default Domain Policy", "CN={AAAA},CN=POLICIES,CN=SYSTEM,DC=CORP,DC=EXAMPLE"});
    DirectoryUnavailable = true;
}

struct Node {
    int depth;
    int line;  // the line whose time difference Show Times puts before it; 0 none
    QString text;
};
// The outline of the fixture as the fill writes it, with and without Show Times.
QStringList Expected(bool times) {
    const QString bbbb = "CN={BBBB},CN=POLICIES,CN=SYSTEM,DC=CORP,DC=EXAMPLE";
    const Node nodes[] = {
        {0, 0, "Root"},
        {1, 0, "Run Alpha at 10:00:01:000"},
        {1, 2, "GPO List (Found 2)"},
        {2, 2, "Checking Fast link GPO- OK"},
        {3, 3, "Speed 10"},
        {3, 4, "Granted"},
        {2, 5, "Checking Slow GPO - OU=Sales,OU=West,DC=corp,DC=example in West\\Sales"},
        {3, 6, "Denied Slow GPO"},
        {3, 7, "Cleared"},
        {3, 8, "OU=Sales,OU=West,DC=corp,DC=example in West\\Sales"},
        {2, 9, "GPO Default Domain Policy"},
        {2, 10, "Files \\\\corp\\SysVol\\corp\\Policies\\{BBBB}\\gpt.ini"},
        {2, 11, "GPO " + bbbb},
        {2, 12, "Files for \"" + bbbb + "\""},
        {2, 0, "Slow link"},
        {2, 14, "[42]"},
        {1, 0, "Run Beta at 10:00:15:000"},
    };
    QStringList out;
    for (const Node& n : nodes) {
        const QString time = times && n.line > 0 ? QString::number(n.line - 1) + ".000 - " : QString();
        out << QString::number(n.depth) + " " + time + n.text;
    }
    return out;
}

// The outline through the tab's accessor, depth first.
QStringList TabTree(const LogTab& tab) {
    QStringList out;
    std::vector<std::pair<qint32, int>> pending{{0, 0}};
    while (!pending.empty()) {
        const auto [n, depth] = pending.back();
        pending.pop_back();
        out << QString::number(depth) + " " + tab.NodeText(n);
        const auto kids = tab.Children(n);
        for (auto c = kids.rbegin(); c != kids.rend(); ++c) pending.push_back({*c, depth + 1});
    }
    return out;
}

// The outline as the window's tree shows it (its model's display texts).
QStringList ModelTree(const QAbstractItemModel& model) {
    QStringList out;
    std::vector<std::pair<QModelIndex, int>> pending{{model.index(0, 0), 0}};
    while (!pending.empty()) {
        const auto [i, depth] = pending.back();
        pending.pop_back();
        out << QString::number(depth) + " " + model.data(i, Qt::DisplayRole).toString();
        for (int r = model.rowCount(i) - 1; r >= 0; --r) pending.push_back({model.index(r, 0, i), depth + 1});
    }
    return out;
}

// How many of the tab's nodes are still to be made.
int Pending(const LogTab& tab) {
    int n = 0;
    for (size_t k = 0; k < tab.Nodes.size(); ++k) n += tab.NodeTextMade(qint32(k)) ? 0 : 1;
    return n;
}

// A log window over the fixture, its own load stopped.
struct Window {
    EnvLogFrm w;
    Window() {
        w.Timer1->stop();
        SetFixture();
    }
    void Fill(bool times) {
        w.ShowTimes->setChecked(times);
        w.ProcessTab(0);
    }
};
}  // namespace

TEST(NodeTextOnRead, TheTextsReadAreTheFillsThroughTheTabAndThroughTheTree) {
    for (const bool times : {false, true}) {
        for (const bool throughModel : {false, true}) {
            SCOPED_TRACE(std::string(times ? "Show Times" : "no times") + (throughModel ? ", tree" : ", tab"));
            Window win;
            win.Fill(times);
            // The line nodes wait to be read, but those the fill read itself
            // (of lines 1, 2 and 5: a parent text looked for in them, or
            // their marks), those naming a GPO by its GUID (lines 10 and
            // 12: by the names looked up before them) and the run under the
            // root, whose text the tree pane's width is fitted to. A GPO
            // named by its path (lines 9 and 11) is looked up in the fill
            // and named when read.
            EXPECT_EQ(Pending(LogTabs[0]), 9);
            const QStringList got = throughModel ? ModelTree(*win.w.TreeModels[0]) : TabTree(LogTabs[0]);
            EXPECT_EQ(got, Expected(times));
            EXPECT_EQ(Pending(LogTabs[0]), 0);
            // Read again, as made.
            EXPECT_EQ(TabTree(LogTabs[0]), Expected(times));
        }
    }
}

TEST(NodeTextOnRead, WhatTheFillUsedChangingBeforeATextIsReadLeavesItAsTheFillMadeIt) {
    for (const bool times : {false, true}) {
        SCOPED_TRACE(times ? "Show Times" : "no times");
        Window win;
        win.Fill(times);
        // Rules edited and added and the tick changed before the tabs are
        // filled again (the tick without its command, as the box itself
        // may be), and a name looked up since.
        LogRules[2].Display = "Changed &PARM&";
        LogRules[2].ScanPre = "Checking ";
        LogRules[3].ScanPre = "Sp";
        LogRules[4].Level = 0;
        LogRules[6].Display = "Changed";
        LogRules[10].Display = "Changed";
        LogRules[11].ScanSuf.clear();
        LogRules[1].Display = "Changed &PARM&";
        LogRules.push_back(LogRules[1]);
        BuildHashTable();
        PolicyNameCache[1].DisplayName = "Renamed";
        win.w.ShowTimes->setChecked(!times);
        EXPECT_EQ(ModelTree(*win.w.TreeModels[0]), Expected(times));
        // The fill that follows takes the rules as they are now.
        win.w.ProcessTab(0);
        EXPECT_TRUE(TabTree(LogTabs[0])
                        .contains(QString("2 ") + (times ? "" : "1.000 - ") + "Changed access to Fast link GPO"));
    }
}

TEST(NodeTextOnRead, ShowTimesTickedAfterTheFillRewritesTheTextsTheFillWouldHaveMade) {
    for (const bool times : {false, true}) {
        SCOPED_TRACE(times ? "filled with Show Times" : "filled without");
        // The same fill and click, the texts read at once or only after the click.
        QStringList after[2];
        for (const bool readFirst : {false, true}) {
            Window win;
            win.Fill(times);
            if (readFirst) {
                EXPECT_EQ(TabTree(LogTabs[0]), Expected(times));
            }
            QTest::mouseClick(win.w.ShowTimes, Qt::LeftButton);
            ASSERT_EQ(win.w.ShowTimes->isChecked(), !times);
            after[readFirst ? 1 : 0] = ModelTree(*win.w.TreeModels[0]);
        }
        EXPECT_EQ(after[0], after[1]);
        // Under the root nodes keep their texts; below, a node of a line with
        // a time difference gains it or loses it.
        const QStringList rewritten = Expected(!times);
        ASSERT_EQ(after[0].size(), rewritten.size());
        for (qsizetype k = 0; k < rewritten.size(); ++k) {
            if (after[0][k].startsWith("0 ") || after[0][k].startsWith("1 ")) {
                EXPECT_EQ(after[0][k], Expected(times)[k]);
            } else {
                EXPECT_EQ(after[0][k], rewritten[k]);
            }
        }
    }
}

TEST(NodeTextOnRead, TheTreesSearchFindsANodeNotReadYet) {
    Window win;
    win.Fill(false);
    QTreeView* tree = win.w.TreeView1[0];
    tree->expandAll();
    const struct {
        QString typed;
        QString found;
    } cases[] = {
        {"Checking S", "Checking Slow GPO - OU=Sales,OU=West,DC=corp,DC=example in West\\Sales"},
        {"OU=Sales", "OU=Sales,OU=West,DC=corp,DC=example in West\\Sales"},
        {"[4", "[42]"},
        {"Run B", "Run Beta at 10:00:15:000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // An empty search starts the letters typed afresh.
        tree->keyboardSearch(QString());
        tree->setCurrentIndex(win.w.TreeModels[0]->NodeIndex(0));
        tree->keyboardSearch(c.typed);
        EXPECT_EQ(tree->currentIndex().data().toString(), c.found);
    }
}
