// The log viewer window on fixture logs of each kind: the trees the shipped
// rules make (golden files), the load sequence and its caption, the display
// commands (node click, find, Show Times, Reset Columns, the type box, the
// tooltip, the splitter, Print selected..), and the launch screen.
#include "MenuKeys.h"
#include "TestWorld.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "foundation/OptionCodes.h"
#include "foundation/PrintMsgBox.h"
#include "foundation/Regedit.h"
#include "foundation/Reports.h"
#include "logviewer/EnvLogFrm.h"
#include "logviewer/EnvLogFrmLoad.h"
#include "logviewer/EnvLogLaunch.h"
#include "logviewer/LogLines.h"
#include "logviewer/LogRules.h"
#include "logviewer/LogTree.h"
#include "platform/Paths.h"
#include "runstate/ExtensionTable.h"
#include "runstate/StartupState.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

namespace {
using testworld::Fixture;
using testworld::Root;

// The tree of a tab as text: one node a line, two blanks per depth.
QString TreeText(int tab) {
    // LogTabs is shared by the whole program and outlives any window, so this reads whatever the
    // last fill left there; a test must take its text before filling again.
    const LogTab& t = LogTabs[size_t(tab)];
    QString out;
    if (t.Nodes.empty()) return out;
    // A stack in place of recursion. Node 0 is the root and starts at depth 0; a tab with no nodes
    // has returned above, so the lookup of node 0 below is valid.
    std::vector<std::pair<qint32, int>> pending{{0, 0}};
    while (!pending.empty()) {
        const auto [n, depth] = pending.back();
        pending.pop_back();
        out += QString(depth * 2, u' ') + t.NodeText(n) + u'\n';
        const auto kids = t.Children(n);
        // Children are pushed last to first because the stack hands back the newest entry. With
        // children A and B, B goes in first, A comes out next, and all of A's subtree is written
        // before B.
        for (auto c = kids.rbegin(); c != kids.rend(); ++c) pending.push_back({*c, depth + 1});
    }
    return out;
}

// A few extensions as start-up would list them (the generated rules name them).
void SomeExtensions() {
    // Starts the list over with one blank entry, so that names added by an earlier test do not
    // pile up.
    ExtDescriptor.assign(1, ExtDescriptorEntry());
    AddDescriptor("{35378EAC-683F-11D2-A89A-00C04FBBCFA2}", "Admin Template");
    AddDescriptor("{827D319E-6EAC-11D2-A4EA-00C04F79F83A}", "Security");
}

// Runs a load of one file as File/Load would, with the window's own timer stopped.
void LoadFile(EnvLogFrm& w, const QString& path, bool trace) {
    // A timer left running could start the window's own load, as Timer1_Timer does for a command
    // line, in the middle of this one.
    w.Timer1->stop();
    // ByFile and Filename are static: they stay set for windows made later, until something
    // assigns them again.
    EnvLogFrm::ByFile = true;
    EnvLogFrm::Filename = path;
    // The answer must be queued before DoLoadFile, which opens this dialog while it works. The
    // dialog is really run to its end, and its result is dropped in favour of 0.
    testworld::Ui().AnswerModal([](QDialog* d) { return d->exec(), 0; }, "EnvLoadBackwards");
    // A failed ASSERT leaves only this helper; the calling test carries on with whatever the tabs
    // then hold.
    ASSERT_TRUE(w.DoLoadFile(trace));
}

// A file that can't be opened gives a marker text with its name, so the comparison fails and shows
// which golden file is absent instead of comparing with an empty string.
QString Golden(const QString& name) {
    QFile f(Fixture("logs/" + name));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("<missing " + name + ">");
}

void CheckGolden(const QString& name, int tab) {
    const QString got = TreeText(tab);
    // With the variable set, the tree is written as the new golden file first. The QFile closes at
    // the end of this block, so the text is on disk when Golden reads it below, and the comparison
    // then agrees with itself.
    if (qEnvironmentVariableIsSet("OLTRANE_WRITE_GOLDEN")) {
        QFile f(Fixture("logs/" + name));
        f.open(QIODevice::WriteOnly);
        f.write(got.toUtf8());
    }
    EXPECT_EQ(got, Golden(name)) << name.toStdString();
}
}  // namespace

TEST(EnvLogFrmTrees, EachFixtureLogOutlinesItsProcessing) {
    SomeExtensions();
    // The trace flag goes with the tabs to look at: the two ordinary logs are checked on tabs 0
    // and 1, the trace log on 2 and 3.
    struct Case {
        const char* log;
        bool trace;
        std::vector<int> tabs;
    } cases[] = {{"gpsvc-run.log", false, {0, 1}}, {"userenv-run.log", false, {0}}, {"prefs-trace.log", true, {2, 3}}};
    for (const Case& c : cases) {
        EnvLogFrm w;
        LoadFile(w, Fixture(QString("logs/") + c.log), c.trace);
        // The golden name comes from the log's name: gpsvc-run.log on tab 1 is compared with
        // gpsvc-run.tab1.txt.
        for (int tab : c.tabs) CheckGolden(QString(c.log).replace(".log", QString(".tab%1.txt").arg(tab)), tab);
    }
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST(EnvLogFrmTrees, EveryTabIsTheSameFilledWithTheOthersOrAlone) {
    // A fill of all five tabs matches each line once and lists the run kinds
    // once; All Entries then reuses what the other tabs found. Filling a tab
    // alone finds everything afresh: trees, rows and row tags must agree.
    SomeExtensions();
    for (const auto& [log, trace] :
         {std::pair{"gpsvc-run.log", false}, {"userenv-run.log", false}, {"prefs-trace.log", true}}) {
        EnvLogFrm w;
        LoadFile(w, Fixture(QString("logs/") + log), trace);
        for (int tab = 0; tab <= 4; ++tab) {
            // The tree, the row lines and the row tags are copied out here because ProcessTab
            // overwrites the tab they come from.
            const QString tree = TreeText(tab);
            const std::vector<qint32> lines = LogTabs[size_t(tab)].RowLineList(), tags = LogTabs[size_t(tab)].RowRules;
            w.ProcessTab(tab);
            EXPECT_EQ(TreeText(tab), tree) << log << " tab " << tab;
            EXPECT_EQ(LogTabs[size_t(tab)].RowLineList(), lines) << log << " tab " << tab;
            EXPECT_EQ(LogTabs[size_t(tab)].RowRules, tags) << log << " tab " << tab;
            if (tab == 4) {
                EXPECT_GT(std::count(tags.begin(), tags.end(), 0), 0) << log;
            }
        }
        // Two empty trees would also agree, so the All Entries tree must have more than five nodes
        // for the comparisons to mean something.
        EXPECT_GT(TreeText(4).count(u'\n'), 5) << log;
    }
}

TEST(EnvLogFrmTrees, TheTracedFillTracesEveryLineOfEveryTabInOrder) {
    // Tabs 0 to 3 take only their run kind's lines, yet every line is traced
    // on every tab, before the line it names is placed.
    SomeExtensions();
    EnvLogFrm w;
    LoadFile(w, Fixture("logs/gpsvc-run.log"), false);
    const QString before = TreeText(0);
    // Tracing is switched on only after the load, whose own fill would otherwise put its lines
    // into the file as well.
    DebugLogFile = testworld::Temp() + "/Varnek Debug.TXT";
    w.Processtext();
    // DebugLogFile is global; emptied here, it stops the trace before the file is read and keeps
    // later tests from writing to it.
    DebugLogFile.clear();
    QStringList numbers;
    // The first 19 characters of a trace line stand before its message. The phrase looked for is
    // 15 characters long, so what remains after it is the line number alone.
    for (const QString& line : QString::fromLatin1(testworld::ReadFile(testworld::Temp() + "/Varnek Debug.TXT"))
                                   .split("\r\n", Qt::SkipEmptyParts))
        if (line.mid(19).startsWith("Processing Tab ")) numbers << line.mid(19 + 15);
    // Entry 0 of LogLines is a blank placeholder and real lines count from 1, so the number of
    // lines is one less than the size.
    const qint32 n = qint32(LogLines.size()) - 1;
    ASSERT_GT(n, 10);
    ASSERT_EQ(numbers.size(), 5 * n);
    // The numbers must run from 1 to n five times over, tab after tab. With n = 60, k = 59 expects
    // 60 and k = 60 expects 1 again.
    for (qint32 k = 0; k < 5 * n; ++k) ASSERT_EQ(numbers[k], QString::number(k % n + 1)) << k;
    EXPECT_EQ(TreeText(0), before);
}

namespace {
void AnswerLoading() {
    testworld::Ui().AnswerModal([](QDialog* d) { return d->exec(), 0; }, "EnvLoadBackwards");
}

// A copy of a fixture log at a path with capitals.
QString LogCopy(const QString& name) {
    const QString path = Root() + "/Logs Here/" + name;
    // The fixture is read under its lower-case name while the copy keeps the capitals:
    // GpSvc-Run.log is filled from gpsvc-run.log.
    testworld::WriteFile(path, testworld::ReadFile(Fixture("logs/" + name.toLower())));
    return path;
}

// Finds the lowest node number whose whole text matches, which need not be the first in outline
// order. A miss gives -1 and the root is 0, so callers wanting a real node test for more than 0.
qint32 NodeWithText(int tab, const QString& text) {
    const LogTab& t = LogTabs[size_t(tab)];
    for (size_t n = 0; n < t.Nodes.size(); ++n)
        if (t.NodeText(qint32(n)) == text) return qint32(n);
    return -1;
}
}  // namespace

TEST(EnvLogFrmLoad, ACommandLineFileLoadsOnceWithoutTheDialogInTheCaseTyped) {
    SomeExtensions();
    const QString path = LogCopy("GpSvc-Run.log");
    // The command is held twice, upper-cased and as typed. Only the second still has the path's
    // capitals, and the caption checked below must show those.
    MyCommand = ("solvane auto file=" + path).toUpper();
    MyCommandTyped = "solvane auto file=" + path;
    EnvLogFrm w;
    EXPECT_EQ(w.windowTitle(), "User Env Display");
    AnswerLoading();
    // The timer's handler is called directly, so the test need not wait for the timer to fire.
    w.Timer1_Timer();
    EXPECT_EQ(w.windowTitle(), "Solvane - " + path);
    // Both forms must be used up by the load; if either stayed, a later tick could take it for a
    // new request.
    EXPECT_TRUE(MyCommand.isEmpty());
    EXPECT_TRUE(MyCommandTyped.isEmpty());
    EXPECT_GT(LogTabs[0].RowCount(), 30);
    EXPECT_FALSE(w.SSTab1->isTabVisible(2));
    EXPECT_FALSE(w.SSTab1->isTabVisible(3));
    // File/Load now asks; Cancel leaves everything as it was.
    testworld::Ui().AnswerModal(
        [](QDialog* d) {
            d->reject();
            return 0;
        },
        "EnvLoadFile");
    w.Loadit->trigger();
    EXPECT_EQ(w.windowTitle(), "Solvane - " + path);
    EXPECT_GT(w.ListModels[0]->rowCount(), 30);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST(EnvLogFrmLoad, PreferencesTabsShowOnlyWithTraceLinesAndAnEmptyLoadClearsTheDisplay) {
    SomeExtensions();
    EnvLogFrm w;
    LoadFile(w, Fixture("logs/prefs-trace.log"), true);
    EXPECT_TRUE(w.SSTab1->isTabVisible(2));
    EXPECT_TRUE(w.SSTab1->isTabVisible(3));
    // The box holds ALL and the one type found in the trace. After the next load, which has no
    // trace lines, ALL alone is left.
    EXPECT_EQ(w.PreferenceTypes[3]->count(), 2);
    LoadFile(w, Fixture("logs/userenv-run.log"), false);
    EXPECT_FALSE(w.SSTab1->isTabVisible(2));
    EXPECT_EQ(w.PreferenceTypes[3]->count(), 1);
    // This computer has no log: the box, and nothing of the old load stays shown.
    EnvLogFrm::ByFile = false;
    EnvLogFrm::MachineName.clear();
    testworld::AddMachine(testworld::Computer());
    // Lenient boxes need no queued answer. Their texts are still collected, and that is how the
    // message is checked below.
    testworld::Ui().SetLenientMsgBoxes(true);
    testworld::Ui().AnswerModal(
        [](QDialog* d) {
            d->accept();
            CancelFlag = 0;
            return 0;
        },
        "EnvLoadFile");
    w.Loadit_Click();
    EXPECT_TRUE(testworld::Ui().MsgBoxTexts().join("|").contains("Could not locate '"));
    for (int t = 0; t < 5; ++t) {
        EXPECT_EQ(w.ListModels[size_t(t)]->rowCount(), 0);
        EXPECT_EQ(w.TreeModels[size_t(t)]->rowCount(), 0);
    }
    EXPECT_EQ(w.windowTitle(), "Solvane - TESTPC");
}

TEST(EnvLogFrmDisplay, NodeClickFindAndPrintSelected) {
    EnvLogFrm w;
    w.Timer1->stop();
    LogRules.assign(1, LogRule());
    LogRule r;
    r.ScanPre = "Line";
    r.Display = "Node";
    LogRules.push_back(r);
    // The table is built from LogRules, so it has to follow the last change to the rules and come
    // before Processtext matches against them.
    BuildHashTable();
    LogLines.assign(1, LogLine());
    // Rows 5, 25 and 45 hold "Policy" (the remainder by 20 is 5), and row 40 alone starts with
    // "Line" and so matches the rule. Every line is of run kind 1, so row numbers on tab 0 equal
    // line numbers.
    for (int i = 1; i <= 60; ++i) {
        LogLine l;
        l.RunKind = 1;
        l.SetCol(3, i == 40       ? "Line forty"
                    : i % 20 == 5 ? QString("some Policy %1").arg(i)
                                  : QString("text %1").arg(i));
        LogLines.push_back(l);
    }
    w.Processtext();
    const qint32 node = NodeWithText(0, "Node");
    ASSERT_GT(node, 0);
    w.TreeView1_NodeClick(0, node);
    EXPECT_EQ(w.SelectedRows(0), std::vector<qint32>{40});

    w.Text1->setText("policy");
    QTest::mouseClick(w.FindCmd[0], Qt::LeftButton);
    // Row 40 was selected by the node click, yet Find First gives 5: it searches from the top, not
    // from the selection. The lower-case search also shows that case is ignored.
    EXPECT_EQ(w.TabSelectedRow[0], 5);
    QTest::mouseClick(w.FindCmd[1], Qt::LeftButton);
    EXPECT_EQ(w.TabSelectedRow[0], 25);
    QTest::mouseClick(w.FindCmd[1], Qt::LeftButton);
    EXPECT_EQ(w.SelectedRows(0), std::vector<qint32>{45});
    // After row 45 there is no further match. Find Next does not wrap round to row 5: it says so
    // in a box, and the selection stays where it was.
    testworld::Ui().AnswerMsgBox(vbOK, "Text not found");
    QTest::mouseClick(w.FindCmd[1], Qt::LeftButton);
    EXPECT_EQ(w.SelectedRows(0), std::vector<qint32>{45});

    QStringList report;
    testworld::Ui().AnswerModal(
        [&](QDialog*) {
            // The report is taken while the print dialog is up. Its lines start at index 1 of
            // LineBuffer, so entry 0 is skipped.
            report = LineBuffer.mid(1, LineCount);
            return 0;
        },
        "PrintMsgBox");
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    // Only column 3 was filled, so the selected row prints as three empty columns, each ended by a
    // tab, and then the text.
    EXPECT_EQ(report, QStringList({"Time\tTime Diff\tHex\ttext", "\t\t\tsome Policy 45"}));
    // On the History tab neither finding nor printing does anything (this
    // computer's hive holds no processing state).
    testworld::Ui().AnswerMsgBox(vbOK, "No Group Policy performance data found.");
    w.SSTab1->setCurrentIndex(EnvLogFrm::HistoryTab);
    EXPECT_FALSE(w.FindCmd[0]->isEnabled());
    w.Command1_Click();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST(EnvLogFrmDisplay, ShowTimesRewritesTabsZeroToTwoAndKeepsTextsWithoutATime) {
    SomeExtensions();
    EnvLogFrm w;
    LoadFile(w, Fixture("logs/gpsvc-run.log"), false);
    // A filler of the outline whose text holds " - " of its own.
    LogTabs[0].EditNodeText(NodeWithText(0, "Fast link")) = "Unknown - Full File not loaded";
    // Tab 4 is outside the reach of Show Times, so its tree is kept here to be compared after
    // switching on and again after switching off.
    const QString tab4Before = TreeText(4);
    QTest::mouseClick(w.ShowTimes, Qt::LeftButton);
    ASSERT_TRUE(w.ShowTimes->isChecked());
    EXPECT_GE(NodeWithText(0, "0.016 - Unknown - Full File not loaded"), 0);
    EXPECT_GE(NodeWithText(0, "Computer processing started 09:05:01:250"), 0);  // under Root: unchanged
    EXPECT_GE(NodeWithText(1, "0.020 - Slow link"), 0);
    EXPECT_EQ(TreeText(4), tab4Before);
    EXPECT_EQ(
        w.TreeModels[0]->data(w.TreeModels[0]->NodeIndex(NodeWithText(0, "0.016 - Unknown - Full File not loaded")),
                              Qt::DisplayRole),
        "0.016 - Unknown - Full File not loaded");
    // Switching off must take away the time alone. From "0.016 - Unknown - Full File not loaded"
    // only "0.016 - " goes; the second " - " belongs to the text.
    QTest::mouseClick(w.ShowTimes, Qt::LeftButton);
    EXPECT_GE(NodeWithText(0, "Unknown - Full File not loaded"), 0);
    EXPECT_GE(NodeWithText(1, "Slow link"), 0);
    EXPECT_EQ(TreeText(4), tab4Before);
}

TEST(EnvLogFrmDisplay, ResetColumnsTypeBoxAndTooltip) {
    SomeExtensions();
    EnvLogFrm w;
    LoadFile(w, Fixture("logs/prefs-trace.log"), true);
    // An unusual width on all five lists shows which ones the command resets: 0 to 2 go back to
    // the default, while 3 and 4 keep 41. Default widths are stored at fifteen units to the pixel,
    // hence the division below.
    for (int t = 0; t < 5; ++t) w.ListView1[size_t(t)]->setColumnWidth(1, 41);
    w.ResetCols->trigger();
    for (int t = 0; t < 5; ++t)
        EXPECT_EQ(w.ListView1[size_t(t)]->columnWidth(1), t <= 2 ? w.DefaultColumnWidths[2] / 15 : 41) << t;

    // Choosing a type refills that tab alone; choosing ALL again refills it once more.
    QComboBox* box = w.PreferenceTypes[3];
    ASSERT_EQ(box->itemText(1), "ScheduledTasks");
    const int all = LogTabs[3].RowCount();
    // A marker on the neighbouring tab: a refill of tab 2 would rebuild its root text and lose the
    // word.
    LogTabs[2].EditNodeText(0) = "kept";
    box->addItem("Drives");
    box->setCurrentIndex(2);
    // Setting the index in code does not emit activated, which Qt sends only for a user's choice,
    // so the signal is raised by hand.
    Q_EMIT box->activated(2);
    EXPECT_EQ(LogTabs[3].RowCount(), 0);  // the user side has no Drives lines
    // The refill leaves the list of types alone, although the tab now has no rows: ALL,
    // ScheduledTasks and the added Drives are still there.
    EXPECT_EQ(box->count(), 3);
    box->setCurrentIndex(0);
    Q_EMIT box->activated(0);
    EXPECT_EQ(LogTabs[3].RowCount(), all);
    EXPECT_EQ(LogTabs[2].NodeText(0), "kept");

    LoadFile(w, Fixture("logs/gpsvc-run.log"), false);
    const LogTab& tab = LogTabs[0];
    int row = 0;
    // Tab rows count from 1 and model rows from 0, so the row found here is passed to the model as
    // row - 1. If several lines end this way, the last one is used.
    for (int r = 1; r <= tab.RowCount(); ++r)
        if (LogLines[size_t(tab.RowLine(r))].Col(3).endsWith("skipped with flags 0x6.")) row = r;
    ASSERT_GT(row, 0);
    // 0x6 has two bits set, 0x2 and 0x4, and the tooltip gives one line for each.
    EXPECT_EQ(w.ListModels[0]->data(w.ListModels[0]->index(row - 1, 3), Qt::ToolTipRole).toString(),
              "Policy is being applied across a slow link\nVerbose output to the eventlog");
    EXPECT_FALSE(w.ListModels[0]->data(w.ListModels[0]->index(0, 3), Qt::ToolTipRole).isValid());
    // A recognised line's text is bold, an unrecognised one's is not.
    EXPECT_TRUE(w.ListModels[0]->data(w.ListModels[0]->index(row - 1, 3), Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(w.ListModels[0]->data(w.ListModels[0]->index(0, 3), Qt::FontRole).isValid());
}

TEST(EnvLogFrmDisplay, TheSplitterStopsAtItsLimitsAndTheTreeWidthIsKept) {
    // The width is stored at fifteen units to the pixel, with a leading blank: 3000 makes the 200
    // pixels expected for tabs 0 to 3. Tab 4 does not follow this value.
    SetRegString(HKEY_CURRENT_USER, GetProgramRegRoot() + "\\EnvLogFrm\\Treeview", "WidthTree", " 3000", MayExist);
    {
        // The window lives in a block of its own, so it is closed and destroyed before the
        // registry is read back.
        EnvLogFrm w;
        w.Timer1->stop();
        for (int t = 0; t < 4; ++t) EXPECT_EQ(w.TreeView1[size_t(t)]->width(), 200) << t;
        EXPECT_EQ(w.TreeView1[4]->width(), 300);
        QWidget* page = w.SSTab1->widget(0);
        // QRect's right() is the last pixel inside the tree, so three more lands in the strip
        // between tree and list, where the splitter takes the mouse.
        const int gap = w.TreeView1[0]->geometry().right() + 3;
        const int y = 100;
        QTest::mouseMove(page, QPoint(gap, y));
        QMouseEvent move(QEvent::MouseMove, QPointF(gap, y), page->mapToGlobal(QPointF(gap, y)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(page, &move);
        EXPECT_EQ(page->cursor().shape(), Qt::SplitHCursor);
        QTest::mousePress(page, Qt::LeftButton, Qt::NoModifier, QPoint(gap, y));
        EXPECT_TRUE(w.SplitterDragging);
        // Far left of the page: the drag is held at the lower limit, 2000. The next move, with the
        // button still down, goes to 900 pixels, or 13500 units, and is held at 8000.
        QMouseEvent far(QEvent::MouseMove, QPointF(-400, y), page->mapToGlobal(QPointF(-400, y)), Qt::NoButton,
                        Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page, &far);
        EXPECT_EQ(w.LayoutTable[0].BaseWidth, 2000);
        QMouseEvent right(QEvent::MouseMove, QPointF(900, y), page->mapToGlobal(QPointF(900, y)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page, &right);
        QTest::mouseRelease(page, Qt::LeftButton, Qt::NoModifier, QPoint(900, y));
        EXPECT_FALSE(w.SplitterDragging);
        EXPECT_EQ(w.LayoutTable[0].BaseWidth, 8000);
        // 8000 / 15 is 533.3, cut to whole pixels. The check after it shows that the list gives up
        // the room and keeps its right edge.
        EXPECT_EQ(w.TreeView1[0]->width(), 533);
        EXPECT_EQ(w.ListView1[0]->geometry().right(), w.ListView1[1]->geometry().right());
        w.show();
        w.CloseIt->trigger();
        EXPECT_FALSE(w.isVisible());
    }
    // The stored value comes from the width in pixels, not from the limit: 533 * 15 = 7995, so the
    // cut to whole pixels costs 5 of the 8000.
    EXPECT_EQ(
        GetRegString(HKEY_CURRENT_USER, GetProgramRegRoot() + "\\EnvLogFrm\\Treeview", "WidthTree", MayExist, 0, true),
        " 7995");
}

TEST(EnvLogFrm, NoEditHidesTheRuleMaintenance) {
    for (bool noEdit : {false, true}) {
        // NoEdit is static and is set before the window is constructed, so that the menu is built
        // under it. The loop leaves it true for later tests.
        EnvLogFrm::NoEdit = noEdit;
        EnvLogFrm w;
        w.Timer1->stop();
        EXPECT_EQ(w.AllRules->isVisible(), !noEdit);
        EXPECT_EQ(w.AllRulesTree->isVisible(), !noEdit);
        EXPECT_EQ(w.RebuildHash->isVisible(), !noEdit);
        EXPECT_TRUE(w.Loadit->isVisible());
    }
}

TEST(EnvLogLaunch, EachWayOut) {
    // Two of the ways out leave the program running: the Try It Out buttons, of which only the
    // first turns QuintalMode on. View Logs opens the viewer and then ends the program too.
    struct Case {
        int button;  // -1 the close box, 0/1 Try It Out, 2 View Logs, 3 End
        bool ended;
        bool quintal;
        bool viewerShown;
    } cases[] = {{-1, true, false, false},
                 {0, false, true, false},
                 {1, false, false, false},
                 {2, true, false, true},
                 {3, true, false, false}};
    for (const Case& c : cases) {
        // These are globals that a round can change, so each round starts from the same state;
        // otherwise a flag set by one button would show up under the next.
        QuintalMode = false;
        SolvaneAutoMode = false;
        EnvLogFrm::NoEdit = false;
        bool shown = false;
        testworld::Ui().AnswerModal(
            [&](QDialog* d) {
                auto* launch = static_cast<EnvLogLaunch*>(d);
                EXPECT_EQ(d->windowTitle(), "Solvane");
                EXPECT_EQ(HelpOwnerForm.data(), d);
                if (c.button == 2) {
                    // The viewer opens from within Command1_Click, so its answer has to be queued
                    // while the launch screen is still up and before the click.
                    testworld::Ui().AnswerModal(
                        [&](QDialog* v) {
                            auto* viewer = static_cast<EnvLogFrm*>(v);
                            viewer->Timer1->stop();
                            shown = true;
                            // NoEdit was set to false above, so the hidden rule maintenance shows
                            // that the launch screen itself turns editing off.
                            EXPECT_FALSE(viewer->AllRules->isVisible());
                            return 0;
                        },
                        "EnvLogFrm");
                    launch->Command1_Click();
                } else if (c.button == 3) {
                    launch->Command2_Click();
                } else if (c.button >= 0) {
                    QTest::mouseClick(launch->Command3[size_t(c.button)], Qt::LeftButton);
                } else {
                    d->reject();  // the close box
                }
                return 0;
            },
            "EnvLogLaunch");
        bool ended = false;
        // In the tests the end of the program arrives as a ProgramEnded exception; catching it
        // lets the loop go on to the next way out.
        try {
            ShowLogViewerLaunch();
        } catch (const ProgramEnded&) {
            ended = true;
        }
        EXPECT_EQ(ended, c.ended) << c.button;
        EXPECT_EQ(QuintalMode, c.quintal) << c.button;
        EXPECT_EQ(shown, c.viewerShown) << c.button;
        EXPECT_EQ(SolvaneAutoMode, c.viewerShown) << c.button;
    }
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST(EnvLogFrmLoad, ACommandLineFileThatDoesNotExistIsNamedInOneBoxAndNothingIsRead) {
    // Not an empty display captioned with a path that holds nothing: one box
    // naming the path; no read, and the window as it was.
    const QString path = Root() + "/No Such.log";
    MyCommand = ("FILE=" + path).toUpper();
    MyCommandTyped = "file=" + path;
    EnvLogFrm w;
    testworld::Ui().AnswerMsgBox(vbOK, "'" + path + "' does not exist");
    w.Timer1_Timer();
    EXPECT_EQ(w.windowTitle(), "User Env Display");
    for (int t = 0; t < 5; ++t) EXPECT_EQ(w.ListModels[size_t(t)]->rowCount(), 0);
    // Exactly one box: a second message about the same path would fail here.
    EXPECT_EQ(testworld::Ui().MsgBoxTexts().size(), 1);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST(EnvLogFrm, TheTabsTreesAndListsGrowWithTheWindow) {
    EnvLogFrm w;
    w.Timer1->stop();
    w.show();
    // Pending layout events are handled before measuring, and again after the resize; otherwise
    // the sizes read could be from before the layout settled.
    QApplication::processEvents();
    const QSize tab = w.SSTab1->size(), list = w.ListView1[0]->size(), tree = w.TreeView1[0]->size();
    const QSize history = w.ListView3->size();
    w.resize(w.width() + 200, w.height() + 100);
    QApplication::processEvents();
    EXPECT_EQ(w.SSTab1->size(), tab + QSize(200, 100));
    // The tree pane takes 30 % of the widening, the list the rest.
    EXPECT_EQ(w.ListView1[0]->size(), list + QSize(140, 100));
    // Of the 200 pixels added in width, 30 % makes 60 for the tree and leaves 140 for the list.
    // Both take the full 100 in height, while the History list grows by only 70.
    EXPECT_EQ(w.TreeView1[0]->size(), tree + QSize(60, 100));
    EXPECT_EQ(w.ListView3->size(), history + QSize(200, 70));
}

TEST(EnvLogFrmDisplay, EveryAltKeyOfTheBarReachesItsMenu) {
    EnvLogFrm w;
    w.Timer1->stop();
    // The faults are joined into one string and compared with an empty one, so a failure prints
    // all of them at once.
    EXPECT_EQ(menukeys::Faults(&w, w.MenuBar).join("\n").toStdString(), "");
}

// At the opening size, the tree pane shows each run node ("Computer
// processing started ...") whole; a width the user chose stays as chosen.
TEST(EnvLogFrmDisplay, TheRunNodesShowWholeAtTheOpeningSize) {
    SomeExtensions();
    EnvLogFrm w;
    w.show();
    LoadFile(w, Fixture("logs/gpsvc-run.log"), false);
    for (int t : {0, 1}) {
        QTreeView* tree = w.TreeView1[size_t(t)];
        // A view into the tab's own storage, not a copy: the tab must not be refilled while the
        // loop below uses it.
        const std::span<const qint32> runs = LogTabs[size_t(t)].Children(0);
        ASSERT_FALSE(runs.empty()) << t;
        // Taking the option from the tree gives the delegate the tree's real font, on which the
        // width of the text depends.
        QStyleOptionViewItem option;
        option.initFrom(tree);
        for (const qint32 run : runs) {
            const QModelIndex node = w.TreeModels[size_t(t)]->NodeIndex(run);
            // The left edge of the node's rectangle already includes the indentation. Adding the
            // width the delegate asks for gives the point the whole text reaches, which must lie
            // within the viewport.
            const int right =
                tree->visualRect(node).left() + tree->itemDelegateForIndex(node)->sizeHint(option, node).width();
            EXPECT_LE(right, tree->viewport()->width()) << t << ": " << node.data().toString().toStdString();
        }
        // The list beside it keeps its place right of the tree.
        EXPECT_GT(w.ListView1[size_t(t)]->geometry().left(), tree->geometry().right());
    }
}
