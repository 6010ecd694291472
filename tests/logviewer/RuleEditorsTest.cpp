// The rule editors on a log viewer window opened for rule maintenance: a
// new rule from an unrecognised line, the nodes that open nothing, Level
// refused, Save as new, Delete with and without the reload, the rule list and
// the rule tree with its splitter, and NoEdit.
#include "TestWorld.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "logviewer/EnvAllScans.h"
#include "logviewer/EnvAllTree.h"
#include "logviewer/EnvEditScan.h"
#include "logviewer/EnvLoadFile.h"
#include "logviewer/EnvLogFrm.h"
#include "logviewer/LogLines.h"
#include "logviewer/LogRules.h"
#include "logviewer/LogTree.h"
#include "platform/Paths.h"
#include "runstate/ExtensionTable.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

namespace {
using testworld::Fixture;

ScriptedUi& TheUiRuleEditorsTest() { return testworld::Ui(); }

// Queues an answer that runs the loading dialog's own exec, so the load really takes place. Each
// answer serves one load, so it must be queued again before every action that reads the log: the
// first load, Rebuild Hash and the reload after Delete.
void AnswerLoadingRuleEditorsTest() {
    TheUiRuleEditorsTest().AnswerModal([](QDialog* d) { return d->exec(), 0; }, "EnvLoadBackwards");
}

// Before the window: its load appends the generated rules of the extensions.
struct ExtensionsRuleEditorsTest {
    ExtensionsRuleEditorsTest() {
        // The table is global, so it is cut back to one default entry before the descriptor is
        // added; entries would otherwise pile up from one test to the next.
        ExtDescriptor.assign(1, ExtDescriptorEntry());
        AddDescriptor("{35378EAC-683F-11D2-A89A-00C04FBBCFA2}", "Admin Template");
    }
};

// A rule maintenance window with the fixture log loaded. The extension table is filled by the base
// class because bases are constructed before members: code in this constructor's body would run
// only after w had been built.
struct RuleWindow : ExtensionsRuleEditorsTest {
    EnvLogFrm w;
    RuleWindow() {
        // Stopped before the load, so that no timeout can fire while a dialog runs its event loop.
        w.Timer1->stop();
        // Both are static members that outlive the window, so they are set for each window, and
        // before DoLoadFile is called.
        EnvLogFrm::ByFile = true;
        EnvLogFrm::Filename = Fixture("logs/userenv-run.log");
        AnswerLoadingRuleEditorsTest();
        EXPECT_TRUE(w.DoLoadFile(false));
    }
    // The first row of All Entries that no rule recognised.
    qint32 UnknownRow() const {
        // Rows count from 1 and a rule index of 0 means that no rule matched. That leaves 0 free
        // as the result when every row was recognised, which the caller has to check.
        const LogTab& tab = LogTabs[4];
        for (qint32 r = 1; r <= tab.RowCount(); ++r)
            if (tab.RowRules[size_t(r)] == 0) return r;
        return 0;
    }
    // Goes from the row of the tab to its index in LogLines, since the tab holds references to
    // lines and not their text; column 3 is the message.
    QString Message(qint32 row) const { return LogLines[size_t(LogTabs[4].RowLine(row))].Col(3); }
};

QString UserFile() { return QString::fromUtf8(testworld::ReadFile(ToLinuxPath(UserRuleFile()))); }

// Answers the editor with a step run on it.
void OnEditor(std::function<void(EnvEditScan*)> step) {
    // The step only runs once the editor opens, so this must be called before the action that
    // opens it. Callers capture locals by reference, which holds because the editor opens while
    // the same test body is still running. The dialog's exec is not called here: the step itself
    // clicks the buttons.
    TheUiRuleEditorsTest().AnswerModal(
        [step](QDialog* d) {
            auto* e = qobject_cast<EnvEditScan*>(d);
            EXPECT_TRUE(e);
            // EXPECT_TRUE records the failure but carries on, so the null pointer still has to be
            // kept from the step.
            if (e) step(e);
            return 0;
        },
        "EnvEditScan");
}
}  // namespace

TEST(RuleEditor, AnUnrecognisedLineBecomesARuleThatPlacesANodeAfterRebuild) {
    EnvLogFrm::NoEdit = false;
    RuleWindow rw;
    const qint32 row = rw.UnknownRow();
    ASSERT_GT(row, 0);
    const QString message = rw.Message(row);
    const size_t before = LogRules.size();
    // The double-click handler is given only the tab number, so this click has to pick the row
    // first.
    rw.w.ListView1_ItemClick(4, row);

    // Cancel: prefilled, the two buttons off, and the new rule goes again.
    OnEditor([&](EnvEditScan* e) {
        EXPECT_EQ(e->windowTitle(), "Edit Filter record");
        EXPECT_EQ(e->Prefixtext->text(), message);
        EXPECT_EQ(e->Text1[6]->text(), message);
        EXPECT_EQ(e->Sourcetext->text(), message);
        EXPECT_EQ(e->Text1[7]->text(), "0");
        // The joined text is empty only if each of the four fields is empty, so one comparison
        // covers them all.
        EXPECT_EQ(e->ParentText->text() + e->Suffixtext->text() + e->ContainsText->text() + e->ProgramText->text(), "");
        EXPECT_FALSE(e->SaveNew->isEnabled());
        EXPECT_FALSE(e->Del->isEnabled());
        e->Command2->click();
    });
    rw.w.ListView1_DblClick(4);
    EXPECT_EQ(LogRules.size(), before);
    EXPECT_FALSE(QFileInfo::exists(ToLinuxPath(UserRuleFile())));

    // OK: the rule is kept and written to the user's copy, but matches nothing yet.
    OnEditor([&](EnvEditScan* e) {
        e->Text1[6]->setText("Made by hand");
        e->Command1->click();
    });
    rw.w.ListView1_DblClick(4);
    ASSERT_EQ(LogRules.size(), before + 1);
    // A new rule goes to the end, so its index is the size the vector had before it was added.
    const int added = int(before);
    EXPECT_EQ(LogRules[size_t(added)].Display, "Made by hand");
    EXPECT_TRUE(UserFile().contains("Display = Made by hand\r\nLevel = 0\r\nScanPre =" + message + "\r\n"));
    EXPECT_EQ(RuleFileName, UserRuleFile());
    // Saving does not match the lines again: the row keeps 0 until the log is re-read below.
    EXPECT_EQ(LogTabs[4].RowRules[size_t(row)], 0);

    // Rebuild Hash re-reads the log: the line now has its node.
    AnswerLoadingRuleEditorsTest();
    rw.w.RebuildHash->trigger();
    EXPECT_EQ(LogTabs[4].RowRules[size_t(row)], added);
    bool placed = false;
    for (size_t k = 0; k < LogTabs[4].Nodes.size(); ++k) {
        const LogTreeNode& n = LogTabs[4].Nodes[k];
        placed = placed || (n.TagIsRule && n.TagNumber == added && LogTabs[4].NodeText(qint32(k)) == "Made by hand");
    }
    EXPECT_TRUE(placed);
    EXPECT_TRUE(TheUiRuleEditorsTest().AllAnswered());
}

TEST(RuleEditor, OnlyNodesThatNameARuleOpenIt) {
    EnvLogFrm::NoEdit = false;
    RuleWindow rw;
    LogTab& tab = LogTabs[0];
    ASSERT_GT(tab.Nodes.size(), 3u);
    // A "Full File not loaded" filler carries a depth as every parent does.
    const qint32 filler = qint32(tab.Nodes.size());
    // TagIsRule is not set here, while the tag number 2 would pass as a rule index. A double-click
    // that went by the number alone would open rule 2.
    LogTreeNode fillerNode;
    fillerNode.Parent = 0;
    fillerNode.TagRow = 1;
    fillerNode.TagNumber = 2;
    // The node has to be in the vector before its text is set, because filler is the old size and
    // becomes a valid index only now.
    tab.Nodes.push_back(fillerNode);
    tab.EditNodeText(filler) = "Unknown - Full File not loaded";
    int parents = 0, opened = 0;
    for (qint32 n = 0; n < qint32(tab.Nodes.size()); ++n) {
        const LogTreeNode& node = tab.Nodes[size_t(n)];
        rw.w.TabSelectedNode[0] = n;
        if (!node.TagIsRule) {
            ++parents;
            rw.w.TreeView1_DblClick(0);  // no editor: the scripted Ui fails on one
            continue;
        }
        // Counts each node that names a rule but opens the editor for the first one only; the rest
        // are skipped here.
        if (opened++ > 0) continue;
        const int rule = node.TagNumber;
        OnEditor([&](EnvEditScan* e) {
            EXPECT_EQ(e->Prefixtext->text(), LogRules[size_t(rule)].ScanPre);
            EXPECT_TRUE(e->Del->isEnabled());
            e->Command2->click();
        });
        rw.w.TreeView1_DblClick(0);
        EXPECT_EQ(rw.w.TabSelectedRow[0], node.TagRow);
    }
    EXPECT_GT(parents, 2);
    EXPECT_EQ(opened > 0, true);
    rw.w.TabSelectedNode[0] = filler;
    rw.w.TreeView1_DblClick(0);
    EXPECT_TRUE(TheUiRuleEditorsTest().AllAnswered());
}

TEST(RuleEditor, ALevelThatIsNoWholeNumberFromZeroIsRefused) {
    EnvLogFrm::NoEdit = false;
    RuleWindow rw;
    // RunRuleEditor takes no rule as an argument: it works on these globals, so they are set
    // before the call.
    CurrentRule = 1;
    EditingNewRule = false;
    const LogRule old = LogRules[1];
    OnEditor([&](EnvEditScan* e) {
        // Covers text, a negative number, a fraction, the first value above the range, and nothing
        // at all.
        for (const char* bad : {"x", "-1", "2.5", "16", ""}) {
            e->Text1[7]->setText(bad);
            TheUiRuleEditorsTest().AnswerMsgBox(vbOK,
                                                QString("The Level '") + bad + "' is not a whole number from 0 to 15.");
            e->Command1->click();
            // A refused click must leave the dialog unaccepted, as the same editor goes on to take
            // the next bad value.
            EXPECT_NE(e->result(), QDialog::Accepted) << bad;
            TheUiRuleEditorsTest().AnswerMsgBox(vbOK, QString("The Level '") + bad + "'");
            e->SaveNew->click();
        }
        e->Command2->click();
    });
    const size_t count = LogRules.size();
    RunRuleEditor(&rw.w, &rw.w);
    EXPECT_EQ(LogRules.size(), count);
    EXPECT_EQ(LogRules[1].Level, old.Level);
    EXPECT_FALSE(QFileInfo::exists(ToLinuxPath(UserRuleFile())));
    EXPECT_TRUE(TheUiRuleEditorsTest().AllAnswered());
}

TEST(RuleEditor, ParentTextOffersTheLevelAbove) {
    EnvLogFrm::NoEdit = false;
    RuleWindow rw;
    CurrentRule = 1;
    OnEditor([&](EnvEditScan* e) {
        // Changing the level refills the list of parents: level 3 offers the rules of level 2, in
        // index order. Counting starts at 1 because entry 0 is a placeholder and no rule.
        e->Text1[7]->setText("3");
        QStringList expected, shown;
        for (size_t i = 1; i < LogRules.size(); ++i)
            if (LogRules[i].Level == 2) expected << LogRules[i].Display;
        for (int i = 0; i < e->ParentTextLis->count(); ++i) shown << e->ParentTextLis->item(i)->text();
        EXPECT_EQ(shown, expected);
        // Keeps the comparison above from passing on two empty lists, and the click below needs a
        // row to choose.
        EXPECT_TRUE(shown.filter("Reading Previous status for ").size() > 0);
        e->ParentTextLis->setCurrentRow(0);
        e->ParentTextLis_Click();
        EXPECT_EQ(e->ParentText->text(), expected[0]);
        e->Command2->click();
    });
    RunRuleEditor(&rw.w, &rw.w);
    EXPECT_TRUE(TheUiRuleEditorsTest().AllAnswered());
}

TEST(RuleEditor, SaveAsNewAndDeleteFromTheRuleList) {
    EnvLogFrm::NoEdit = false;
    RuleWindow rw;
    const size_t count = LogRules.size();
    ASSERT_GT(count, 14u);
    // Copies, not references: the vector grows and shrinks below, which would leave references
    // dangling or showing another rule.
    const LogRule twelve = LogRules[12], thirteen = LogRules[13];

    // Save as new on rule 12 appends a rule and leaves 12 as it was.
    TheUiRuleEditorsTest().AnswerModal(
        [&](QDialog* d) {
            auto* list = qobject_cast<EnvAllScans*>(d);
            // The list has no row for the placeholder at index 0, so row 11 shows rule 12.
            QTreeWidgetItem* row = list->ListView1->topLevelItem(11);
            EXPECT_EQ(row->text(1), twelve.Display);
            list->ListView1->setCurrentItem(row);
            list->ListView1_ItemClick();
            OnEditor([](EnvEditScan* e) {
                e->Text1[6]->setText("Copy of twelve");
                e->ProgramText->setText("HandProgram");
                e->SaveNew->click();
            });
            list->ListView1_DblClick();
            return 0;
        },
        "EnvAllScans");
    rw.w.AllRules->trigger();
    ASSERT_EQ(LogRules.size(), count + 1);
    EXPECT_EQ(LogRules[12].Display, twelve.Display);
    EXPECT_EQ(LogRules[count].Display, "Copy of twelve");
    EXPECT_EQ(LogRules[count].ScanPre, twelve.ScanPre);
    EXPECT_TRUE(UserFile().contains("Display = Copy of twelve\r\n"));
    EXPECT_TRUE(UserFile().contains("program =HandProgram\r\n"));

    // Delete on 12 with the reload cancelled: 13 becomes 12, the rule list
    // follows at once, and the lines are matched again with the new indexes.
    qint32 rowOf13 = 0;
    // Despite its name, this finds the first row whose rule lies above 13 and was not generated.
    // Rule 12 is deleted twice below, the second time taking the old 13, so only a rule above 13
    // outlives both and moves down by one each time: 20 would become 19, then 18.
    for (qint32 r = 1; r <= LogTabs[4].RowCount() && !rowOf13; ++r)
        if (LogTabs[4].RowRules[size_t(r)] > 13 && !LogRules[size_t(LogTabs[4].RowRules[size_t(r)])].Generated)
            rowOf13 = r;
    ASSERT_GT(rowOf13, 0);
    const int ruleOfRow = LogTabs[4].RowRules[size_t(rowOf13)];
    TheUiRuleEditorsTest().AnswerModal(
        [&](QDialog* d) {
            auto* list = qobject_cast<EnvAllScans*>(d);
            list->ListView1->setCurrentItem(list->ListView1->topLevelItem(11));
            list->ListView1_ItemClick();
            OnEditor([](EnvEditScan* e) {
                // Answers are nested in the order the dialogs open: the list opens the editor, and
                // Delete in the editor opens the location dialog, so this one must be queued
                // before Del is clicked.
                TheUiRuleEditorsTest().AnswerModal(
                    [](QDialog* load) {
                        qobject_cast<EnvLoadFile*>(load)->Command2->click();
                        return 0;
                    },
                    "EnvLoadFile");
                e->Del->click();
            });
            list->ListView1_DblClick();
            // With the copy there were count + 1 rules, shown in count rows as index 0 has none;
            // the deletion leaves count - 1. The list is still open here, so it must have refilled
            // itself.
            EXPECT_EQ(list->ListView1->topLevelItemCount(), int(count) - 1);
            EXPECT_EQ(list->ListView1->topLevelItem(11)->text(1), thirteen.Display);
            return 0;
        },
        "EnvAllScans");
    rw.w.AllRules->trigger();
    ASSERT_EQ(LogRules.size(), count);
    EXPECT_EQ(LogRules[12].Display, thirteen.Display);
    EXPECT_EQ(LogTabs[4].RowRules[size_t(rowOf13)], ruleOfRow - 1);
    EXPECT_EQ(UserFile(), RuleFileText(LogRules));
    // One entry added and one deleted: as many as the shipped file has.
    const QRegularExpression entry("^\\[Entry\\]", QRegularExpression::MultilineOption);
    EXPECT_EQ(UserFile().count(entry),
              QString::fromUtf8(testworld::ReadFile(ToLinuxPath(ProgramRuleFile()))).count(entry));

    // Delete with the reload: the location dialog loads the log again.
    CurrentRule = 12;
    EditingNewRule = false;
    OnEditor([](EnvEditScan* e) {
        TheUiRuleEditorsTest().AnswerModal(
            [](QDialog* load) {
                auto* dialog = qobject_cast<EnvLoadFile*>(load);
                dialog->Option1[2]->click();
                dialog->Text1->setText(Fixture("logs/userenv-run.log"));
                dialog->Command1->click();
                return 0;
            },
            "EnvLoadFile");
        // Queued after the location dialog's answer because the loading dialog follows it, once
        // Command1 has accepted the path.
        AnswerLoadingRuleEditorsTest();
        e->Del->click();
    });
    RunRuleEditor(&rw.w, &rw.w);
    // One rule added and two deleted. The exact count also shows that the second load did not
    // append the generated rules on top of those already there.
    EXPECT_EQ(LogRules.size(), count - 1);
    EXPECT_EQ(LogTabs[4].RowRules[size_t(rowOf13)], ruleOfRow - 2);
    EXPECT_TRUE(TheUiRuleEditorsTest().AllAnswered());
}

TEST(RuleList, SortsByAColumnAndUnSortRestoresIndexOrder) {
    EnvLogFrm::NoEdit = false;
    RuleWindow rw;
    EnvAllScans list(&rw.w);
    ASSERT_EQ(list.ListView1->topLevelItemCount(), int(LogRules.size() - 1));
    EXPECT_EQ(list.ListView1->topLevelItem(4)->text(7), QString::number(RuleHash(LogRules[5].ScanPre)));
    // Emits the header's signal directly, which sorts as a click on the column would without
    // needing a visible window.
    list.ListView1->header()->sectionClicked(7);  // "Hash Code"
    QStringList hashes;
    for (int i = 0; i < list.ListView1->topLevelItemCount(); ++i) hashes << list.ListView1->topLevelItem(i)->text(7);
    QStringList sorted = hashes;
    // The hashes are compared as text, as the list does it, so "10" comes before "9"; sorting them
    // as numbers here would give another order.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(hashes, sorted);
    list.Command1->click();
    QApplication::processEvents();
    for (int i = 0; i < list.ListView1->topLevelItemCount(); ++i)
        ASSERT_EQ(list.ListView1->topLevelItem(i)->text(1), LogRules[size_t(i + 1)].Display) << i;
}

namespace {
// Derives the prefix from the display text, so a test can tell which rule it sees: "Two alone"
// gets "pre Two alone".
LogRule Rule(int level, const QString& display, const QString& parent = QString()) {
    LogRule r;
    r.Level = level;
    r.Display = display;
    r.ParentText = parent;
    r.ScanPre = "pre " + display;
    return r;
}
// Writes the tree as text, one line per node: two spaces for each depth, the text, the tag in
// brackets, then bold and red where set. It walks with a stack of its own and pushes siblings last
// to first, so that they are popped from top to bottom with each node's children right below it.
QString TreeTextRuleEditorsTest(QTreeWidget* tree) {
    QString out;
    std::vector<std::pair<QTreeWidgetItem*, int>> pending;
    for (int i = tree->topLevelItemCount() - 1; i >= 0; --i) pending.push_back({tree->topLevelItem(i), 0});
    while (!pending.empty()) {
        // Taken by value, since pop_back on the next line would leave a reference dangling.
        auto [item, depth] = pending.back();
        pending.pop_back();
        out += QString(depth * 2, ' ') + item->text(0) + " [" + QString::number(EnvAllTree::NodeTag(item)) + "]" +
               (item->font(0).bold() ? " bold" : "") +
               (item->foreground(0).color() == QColor(255, 0, 0) ? " red" : "") + "\n";
        for (int c = item->childCount() - 1; c >= 0; --c) pending.push_back({item->child(c), depth + 1});
    }
    return out;
}
}  // namespace

TEST(RuleTree, AnchorsRedParentsAndLevelsWithoutRules) {
    const struct {
        std::vector<LogRule> rules;
        // The number in brackets is the rule's index in the vector, so "Two alone", first after
        // the placeholder, is [1]. Nodes without a rule carry 0 or -1. Parent texts match in part
        // and in either case: "zer" finds "Zero" and "two al" finds "Two alone".
        const char* tree;
    } cases[] = {
        // Levels 0, 1 and 3 (and a level-2 rule under the last level-1 node);
        // a parent text that no level-0 node holds gets a red node of its own.
        {{LogRule(), Rule(2, "Two alone"), Rule(1, "One under nowhere", "Nowhere"), Rule(0, "Zero"),
          Rule(1, "One under zero", "zer"), Rule(3, "Three", "two al"), Rule(2, "Two again")},
         "Zero [3] bold\n"
         "  One under zero [4]\n"
         "    Two alone [1] bold\n"
         "      Three [5]\n"
         "    Two again [6] bold\n"
         "Nowhere [0] red\n"
         "  One under nowhere [2]\n"},
        // No rule above level 2: anchors stand in for levels 0 and 1.
        {{LogRule(), Rule(2, "Two alone"), Rule(2, "Two again"), Rule(3, "Three")},
         "Anchor for level  1 [0]\n"
         "  Anchor for level  2 [-1]\n"
         "    Two alone [1] bold\n"
         "    Two again [2] bold\n"
         "      Three [3] bold\n"},
    };
    for (const auto& c : cases) {
        // The tree is filled from the global rules when it is constructed, so they must be in
        // place first.
        LogRules = c.rules;
        EnvAllTree tree(nullptr);
        EXPECT_EQ(TreeTextRuleEditorsTest(tree.TreeView1), c.tree);
    }
}

TEST(RuleTree, ClicksAndTheSplitter) {
    LogRules = {LogRule(), Rule(2, "Two alone")};
    EnvAllTree tree(nullptr);
    QTreeWidgetItem* anchor = tree.TreeView1->topLevelItem(0);
    // The only rule is of level 2, so two anchors stand above it and it is found two levels below
    // the top node.
    QTreeWidgetItem* rule = anchor->child(0)->child(0);
    tree.TreeView1_NodeClick(rule);
    ASSERT_EQ(tree.ListView1->topLevelItemCount(), 1);
    EXPECT_EQ(tree.ListView1->topLevelItem(0)->text(0), "pre Two alone");
    TheUiRuleEditorsTest().AnswerMsgBox(vbOK, "This is a parent and so cannot be editted");
    tree.TreeView1_NodeClick(anchor);
    EXPECT_EQ(tree.ListView1->topLevelItemCount(), 0);
    tree.TreeView1_DblClick(anchor);  // opens nothing
    EXPECT_TRUE(TheUiRuleEditorsTest().AllAnswered());

    // The splitter stops at 8000 and 1300 twips.
    tree.show();
    // sendEvent delivers at once, so the handler has finished when this returns and the geometry
    // can be checked without running an event loop.
    auto mouse = [&](QEvent::Type type, int x, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(x, 100), tree.mapToGlobal(QPointF(x, 100)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(&tree, &e);
    };
    const int gapBefore = tree.ListView1->geometry().left() - tree.TreeView1->geometry().right();
    // The first number is the drag in pixels, far beyond either limit, and the second the width in
    // twips at which it must stop.
    for (const auto& [to, width] : {std::pair{2000, 8000}, std::pair{-2000, 1300}}) {
        // Worked out anew in each pass, because the first drag has moved the splitter.
        const int gap = tree.TreeView1->geometry().right() + 4;
        mouse(QEvent::MouseMove, gap, Qt::NoButton);
        EXPECT_EQ(tree.cursor().shape(), Qt::SplitHCursor);
        mouse(QEvent::MouseButtonPress, gap, Qt::LeftButton);
        // No move is sent between press and release, so the release position alone decides the new
        // width.
        mouse(QEvent::MouseButtonRelease, gap + to, Qt::NoButton);
        EXPECT_EQ(tree.LayoutTable[0].BaseWidth, width);
        // The widget's width is in whole pixels, so it may differ from the width in twips by up to
        // one pixel.
        EXPECT_NEAR(tree.TreeView1->width() * TwipsPerPixel, width, TwipsPerPixel);
        EXPECT_EQ(tree.ListView1->geometry().left() - tree.TreeView1->geometry().right(), gapBefore);
    }
}

TEST(RuleEditor, NoEditBlocksTheDoubleClicks) {
    EnvLogFrm::NoEdit = true;
    RuleWindow rw;
    const size_t count = LogRules.size();
    rw.w.ListView1_ItemClick(4, rw.UnknownRow());
    rw.w.ListView1_DblClick(4);
    // No answer is queued for any of these double-clicks, so an editor opened by one of the nodes
    // would fail the test.
    for (qint32 n = 0; n < qint32(LogTabs[0].Nodes.size()); ++n) {
        rw.w.TabSelectedNode[0] = n;
        rw.w.TreeView1_DblClick(0);
    }
    EXPECT_EQ(LogRules.size(), count);
    EXPECT_TRUE(TheUiRuleEditorsTest().AllAnswered());
    // A static member: left set, it would block editing in whichever test runs next in this
    // process.
    EnvLogFrm::NoEdit = false;
}

TEST(RuleEditor, AFailedSaveNamesTheFileAndKeepsTheRuleInMemory) {
    EnvLogFrm::NoEdit = false;
    RuleWindow rw;
    // Puts a directory where the rule file belongs, so it cannot be opened for writing. The child
    // inside keeps it from being empty, so a file cannot be renamed over it either.
    QDir().mkpath(ToLinuxPath(UserRuleFile()) + "/blocked");
    CurrentRule = 2;
    OnEditor([](EnvEditScan* e) {
        e->Text1[6]->setText("Changed");
        TheUiRuleEditorsTest().AnswerMsgBox(vbOK, "Unable to save the rules to '" + ShownPath(UserRuleFile()) + "'");
        e->Command1->click();
    });
    RunRuleEditor(&rw.w, &rw.w);
    EXPECT_EQ(LogRules[2].Display, "Changed");
    EXPECT_TRUE(QFileInfo(ToLinuxPath(UserRuleFile()) + "/blocked").isDir());
    // The name moves to the user's copy only after a save that succeeded, as in the first test;
    // here it still points to the shipped file.
    EXPECT_EQ(RuleFileName, ProgramRuleFile());
    EXPECT_TRUE(TheUiRuleEditorsTest().AllAnswered());
}
