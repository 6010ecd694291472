// The log viewer window's load as a user meets it on a shown window: the
// first load starting at the window's first screen, the loading dialog's
// list of processing starts (sized once per entry), its Cancel while the
// lines are read, parsed and the tabs filled, the tabs opening at
// the newest run; Via File and FILE= without a path; a file chosen alone
// read as what its lines are, or refused when it is neither kind.
#include "TestWorld.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "foundation/Reports.h"
#include "logviewer/EnvLoadBackwards.h"
#include "logviewer/EnvLoadFile.h"
#include "logviewer/EnvLogFrm.h"
#include "logviewer/EnvLogFrmLoad.h"
#include "logviewer/LogLines.h"
#include "logviewer/LogLocation.h"
#include "logviewer/LogTree.h"
#include "logviewer/ReadBackwardsMod.h"
#include "runstate/ExtensionTable.h"
#include "runstate/StartupState.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <random>
#include <span>

namespace {
using testworld::Fixture;
using testworld::Root;

ScriptedUi& TheUiLogWindowLoadTest() { return testworld::Ui(); }

QString Time(int ms) {
    return QString("%1:%2:%3:%4")
        .arg(ms / 3600000 % 24, 2, 10, QChar('0'))
        .arg(ms / 60000 % 60, 2, 10, QChar('0'))
        .arg(ms / 1000 % 60, 2, 10, QChar('0'))
        .arg(ms % 1000, 3, 10, QChar('0'));
}

// A gpsvc.log of `runs` computer runs of `lines` lines each, on one thread.
QString RunsLog(const QString& name, int runs, int lines) {
    QByteArray text;
    int ms = 0;
    for (int r = 0; r < runs; ++r) {
        for (int i = 0; i < lines; ++i, ms += 5) {
            QString message;
            if (i == 0)
                message = "ProcessGPOs(Machine): Starting computer Group Policy (Background) processing...";
            else if (i == lines - 1)
                message = "ProcessGPOs(Machine): Group Policy has been applied.";
            else
                message = QString("ProcessGPOs(Machine): Machine role is %1").arg(i);
            text += ("GPSVC(3a8.4f0) " + Time(ms) + " " + message + "\r\n").toLatin1();
        }
    }
    const QString path = Root() + "/" + name;
    testworld::WriteFile(path, text);
    return path;
}

// A window shown and loading `path` as the start-up command line names it;
// `whileLoading` runs inside the loading dialog before it is run.
void LoadShown(EnvLogFrm& w, const QString& path, std::function<void(EnvLoadBackwards&)> whileLoading = {}) {
    MyCommand = ("FILE=" + path).toUpper();
    MyCommandTyped = "FILE=" + path;
    w.Timer1->stop();
    w.show();
    TheUiLogWindowLoadTest().AnswerModal(
        [whileLoading](QDialog* d) {
            auto* loading = static_cast<EnvLoadBackwards*>(d);
            if (whileLoading) whileLoading(*loading);
            return d->exec();
        },
        "EnvLoadBackwards");
    w.Timer1_Timer();
    ASSERT_TRUE(TheUiLogWindowLoadTest().AllAnswered());
}
}  // namespace

TEST(LogWindowLoad, EveryListedStartIsSizedToShowItsWholeText) {
    // The starts carry their sizes, so the list is not laid out from its
    // texts at every showing: each size must hold its text, of any letters.
    QByteArray text;
    const QStringList names = {"Machine", "User", "Ünïcödé ÄÖÜ", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"};
    for (int i = 0; i < 400; ++i)
        text += ("GPSVC(3a8.4f0) " + Time(i) + " ProcessGPOs(" + names[i % names.size()] +
                 "): Starting computer Group Policy (Background) processing " + QString::number(i) + "\r\n")
                    .toLatin1();
    const QString path = Root() + "/starts.log";
    testworld::WriteFile(path, text);
    LogFiles.assign(1, LogFile());
    LogFiles.push_back(LogFile{path});
    ReadLines.Clear();
    EnvLoadBackwards d;
    d.show();
    d.Timer2_Timer();
    while (!d.AllRead()) d.Timer1_Timer();
    ASSERT_EQ(d.List1->count(), 400);
    const QFontMetrics metrics(d.List1->font());
    for (int i = 0; i < d.List1->count(); ++i) {
        const int width = d.List1->sizeHintForIndex(d.List1->model()->index(i, 0)).width();
        EXPECT_GE(width, metrics.horizontalAdvance(d.List1->text(i))) << i;
    }
    EXPECT_EQ(d.List1->currentRow(), 399);
    EXPECT_EQ(d.List1->text(0),
              "00:00:00:399 ProcessGPOs(WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW): Starting computer "
              "Group Policy (Background) processing 399");
}

TEST(LogWindowLoad, EachTabOpensAtItsNewestRun) {
    const QString path = RunsLog("runs.log", 3, 400);
    EnvLogFrm w;
    LoadShown(w, path);
    // Root's children are the runs; the newest is the last.
    const LogTab& tab = LogTabs[0];
    ASSERT_EQ(tab.Children(0).size(), 3u);
    const qint32 newest = tab.Children(0).back();
    EXPECT_EQ(w.TreeView1[0]->currentIndex().internalId(), quintptr(newest));
    const qint32 row = tab.Nodes[size_t(newest)].TagRow;
    ASSERT_GE(row, 1);
    EXPECT_TRUE(LogLines[size_t(tab.RowLine(row))].Col(3).contains("Starting computer"));
    EXPECT_GT(row, tab.RowCount() * 2 / 3);
    EXPECT_EQ(w.ListView1[0]->indexAt(QPoint(2, 2)).row(), row - 1);
    // Nothing is selected by opening there.
    EXPECT_TRUE(w.ListView1[0]->selectionModel()->selectedRows().isEmpty());
    // All Entries opens there too once shown.
    w.SSTab1->setCurrentIndex(4);
    QApplication::processEvents();
    EXPECT_EQ(w.ListView1[4]->indexAt(QPoint(2, 2)).row(),
              LogTabs[4].Nodes[size_t(LogTabs[4].Children(0).back())].TagRow - 1);
}

TEST(LogWindowLoad, EveryRunOfALargeLogShowsWholeInTheTree) {
    // Thousands of runs, their texts measured on several threads: the tree
    // pane is as wide as the widest of them needs.
    const QString path = RunsLog("runs.log", 6000, 3);
    EnvLogFrm w;
    LoadShown(w, path);
    QTreeView* tree = w.TreeView1[0];
    const std::span<const qint32> runs = LogTabs[0].Children(0);
    ASSERT_EQ(runs.size(), 6000u);
    QStyleOptionViewItem option;
    option.initFrom(tree);
    int widest = 0;
    for (const qint32 run : runs) {
        const QModelIndex node = w.TreeModels[0]->NodeIndex(run);
        widest = std::max(
            widest, tree->visualRect(node).left() + tree->itemDelegateForIndex(node)->sizeHint(option, node).width());
    }
    EXPECT_LE(widest, tree->viewport()->width());
    // No wider than that needs: the frame, a scroll bar's room and a few pixels.
    EXPECT_LE(tree->width(), widest + 2 * tree->frameWidth() +
                                 tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree) + 5);
}

TEST(LogWindowLoad, TheListsKeysGoByWholeLines) {
    // Lines are selected whole: Home and End, with Ctrl or without, reach
    // the first and the last line (Ctrl moves without selecting, as in any
    // list); Up and Down go a line; Left and Right show more of the lines
    // sideways and keep the line.
    const QString path = RunsLog("runs.log", 3, 400);
    EnvLogFrm w;
    LoadShown(w, path);
    LogListView* list = w.ListView1[0];
    const int last = LogTabs[0].RowCount() - 1;
    ASSERT_GT(last, 100);
    list->scrollToTop();
    const QModelIndex tenth = list->model()->index(9, 3);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(tenth).center());
    ASSERT_EQ(w.SelectedRows(0), std::vector<qint32>{10});
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int current, selected;  // rows from 0
    };
    const Key keys[] = {
        {Qt::Key_End, {}, last, last},
        {Qt::Key_Home, {}, 0, 0},
        {Qt::Key_Down, {}, 1, 1},
        {Qt::Key_End, Qt::ControlModifier, last, 1},
        {Qt::Key_Up, {}, last - 1, last - 1},
        {Qt::Key_Home, Qt::ControlModifier, 0, last - 1},
        {Qt::Key_Down, {}, 1, 1},
    };
    for (const Key& k : keys) {
        QTest::keyClick(list, k.key, k.modifiers);
        const std::string key = QKeySequence(k.key | k.modifiers).toString().toStdString();
        EXPECT_EQ(list->currentIndex().row(), k.current) << key;
        EXPECT_EQ(list->currentIndex().column(), 3) << key;
        EXPECT_EQ(w.SelectedRows(0), std::vector<qint32>{k.selected + 1}) << key;
    }
    QScrollBar* sideways = list->horizontalScrollBar();
    ASSERT_GT(sideways->maximum(), sideways->singleStep());
    sideways->setValue(0);
    QTest::keyClick(list, Qt::Key_Right);
    EXPECT_EQ(sideways->value(), sideways->singleStep());
    QTest::keyClick(list, Qt::Key_Left);
    EXPECT_EQ(sideways->value(), 0);
    EXPECT_EQ(list->currentIndex(), list->model()->index(1, 3));
    EXPECT_EQ(w.SelectedRows(0), std::vector<qint32>{2});
}

TEST(LogWindowLoad, AllEntriesFindsSelectsAndPrintsAcrossTheWholeLog) {
    // All Entries' rows are the log's lines: Find reaches the last of
    // them, the row found is shown selected, a range is selected by Shift
    // and a click, Page Down goes a screenful, and Print selected prints
    // the rows selected with the columns as the list shows them.
    const QString path = RunsLog("runs.log", 3, 400);
    EnvLogFrm w;
    LoadShown(w, path);
    w.SSTab1->setCurrentIndex(4);
    QApplication::processEvents();
    LogListView* list = w.ListView1[4];
    ASSERT_EQ(list->model()->rowCount(), 1200);
    // (Its height: a click on the text column shows that column, sideways.)
    const auto shownWhole = [&](int row) {
        const QRect cell = list->visualRect(list->model()->index(row, 0));
        return cell.top() >= 0 && cell.bottom() <= list->viewport()->rect().bottom();
    };
    w.Text1->setText("group policy HAS BEEN applied");
    for (const int found : {400, 800, 1200}) {
        QTest::mouseClick(w.FindCmd[found == 400 ? 0 : 1], Qt::LeftButton);
        EXPECT_EQ(w.SelectedRows(4), std::vector<qint32>{found});
        EXPECT_EQ(list->currentIndex().row(), found - 1);
        EXPECT_TRUE(shownWhole(found - 1)) << found;
    }
    TheUiLogWindowLoadTest().AnswerMsgBox(vbOK, "Text not found");
    QTest::mouseClick(w.FindCmd[1], Qt::LeftButton);
    EXPECT_EQ(w.SelectedRows(4), std::vector<qint32>{1200});
    EXPECT_EQ(list->indexAt(list->visualRect(list->model()->index(1199, 3)).center()).row(), 1199);

    // Lines 1195 to 1198, from a click and a Shift+click on the text column.
    const auto centre = [&](int row) { return list->visualRect(list->model()->index(row, 3)).center(); };
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre(1194));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(1197));
    EXPECT_EQ(w.SelectedRows(4), std::vector<qint32>({1195, 1196, 1197, 1198}));
    QStringList report;
    TheUiLogWindowLoadTest().AnswerModal(
        [&](QDialog*) {
            report = LineBuffer.mid(1, LineCount);
            return 0;
        },
        "PrintMsgBox");
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    ASSERT_EQ(report.size(), 5);
    EXPECT_EQ(report[0], "Time\tTime Diff\tHex\ttext");
    for (int k = 1; k <= 4; ++k) {
        const LogLine& line = LogLines[size_t(1194 + k)];
        EXPECT_EQ(report[k], QStringList({line.Col(0), line.Col(1), line.Col(2), line.Col(3)}).join('\t'));
    }

    // Page Up and Down go by the rows in view; Home shows the first line at the top.
    const int before = list->currentIndex().row();
    QTest::keyClick(list, Qt::Key_PageUp);
    const int page = before - list->currentIndex().row();
    EXPECT_GT(page, 5);
    // (As a table's page: to the line a viewport's height above.)
    EXPECT_EQ(page, (list->viewport()->height() + list->rowHeight(0) - 1) / list->rowHeight(0));
    EXPECT_TRUE(shownWhole(list->currentIndex().row()));
    QTest::keyClick(list, Qt::Key_PageDown);
    EXPECT_EQ(list->currentIndex().row(), before);
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(list->indexAt(QPoint(2, 2)).row(), 0);
    EXPECT_EQ(w.SelectedRows(4), std::vector<qint32>{1});
    EXPECT_TRUE(TheUiLogWindowLoadTest().AllAnswered());
}

TEST(LogWindowLoad, TheListsRowsAreAsTallAsTheirTextInTheListsFont) {
    // Every row takes the first row's height, measured in the font the
    // list has when it is filled, not the one it had when it was made.
    const QString path = RunsLog("runs.log", 2, 50);
    EnvLogFrm w;
    LogListView* list = w.ListView1[0];
    QFont big = list->font();
    big.setPointSize(big.pointSize() * 3);
    list->setFont(big);
    LoadShown(w, path);
    ASSERT_GT(list->model()->rowCount(), 2);
    const QModelIndex first = list->model()->index(0, 3);
    const QStyleOptionViewItem option = [&] {
        QStyleOptionViewItem o;
        o.initFrom(list);
        o.font = big;
        o.fontMetrics = QFontMetrics(big);
        return o;
    }();
    const int needed = list->itemDelegateForIndex(first)->sizeHint(option, first).height();
    EXPECT_GE(list->rowHeight(0), QFontMetrics(big).height());
    EXPECT_EQ(list->rowHeight(0), needed);
    EXPECT_EQ(list->rowHeight(list->model()->rowCount() - 1), needed);
    // The rows are placed at that height, and the list scrolls by them.
    EXPECT_EQ(list->visualRect(list->model()->index(2, 0)).top() - list->visualRect(list->model()->index(1, 0)).top(),
              needed);
}

TEST(LogWindowLoad, TheLoadingDialogStaysOverTheWindow) {
    // Its parent is the log viewer: the system keeps it over that window
    // while it shows, not behind it once the window is clicked.
    const QString path = RunsLog("runs.log", 2, 50);
    EnvLogFrm w;
    QWidget* parent = nullptr;
    QWindow* transientParent = nullptr;
    LoadShown(w, path, [&](EnvLoadBackwards& d) {
        parent = d.parentWidget();
        QTimer::singleShot(0, &d, [&d, &transientParent] {
            if (d.windowHandle()) transientParent = d.windowHandle()->transientParent();
        });
    });
    EXPECT_EQ(parent, &w);
    EXPECT_EQ(transientParent, w.windowHandle());
    EXPECT_EQ(w.ListModels[4]->rowCount(), 100);
}

TEST(LogWindowLoad, CancelWhileTheFirstTabIsFilledLeavesEveryTabEmpty) {
    const QString path = RunsLog("runs.log", 3, 400);
    EnvLogFrm w;
    // Cancel pressed as the tab shown first begins to fill, and the close
    // box meanwhile: the dialog stays until the work has stopped (within a
    // thousand lines, not at the tab's end), and no tab shows lines.
    bool closeRefused = false;
    LoadShown(w, path, [&](EnvLoadBackwards& d) {
        QObject::connect(w.ListModels[0], &QAbstractItemModel::modelReset, &d, [&d, &closeRefused] {
            if (CancelFlag != VbFalse || !d.isVisible()) return;
            QTest::mouseClick(d.Command2, Qt::LeftButton);
            d.close();
            closeRefused = d.isVisible();
        });
    });
    EXPECT_TRUE(closeRefused);
    for (int t = 0; t < 5; ++t) {
        EXPECT_EQ(w.ListModels[size_t(t)]->rowCount(), 0) << t;
        EXPECT_EQ(w.TreeModels[size_t(t)]->rowCount(), 0) << t;
        EXPECT_FALSE(w.FillPending(t)) << t;
    }
    // The next load fills every tab again.
    LoadShown(w, path);
    EXPECT_GT(w.ListModels[0]->rowCount(), 1190);
    EXPECT_EQ(w.ListModels[4]->rowCount(), 1200);
}

TEST(LogWindowLoad, TheFirstLoadStartsOnceTheWindowHasShown) {
    // The window's timer would start the load long after; its first
    // screen starts it.
    const QString path = RunsLog("runs.log", 2, 50);
    MyCommand = ("FILE=" + path).toUpper();
    MyCommandTyped = "FILE=" + path;
    EnvLogFrm w;
    w.Timer1->start(3600 * 1000);
    TheUiLogWindowLoadTest().AnswerModal([](QDialog* d) { return d->exec(); }, "EnvLoadBackwards");
    w.show();
    EXPECT_TRUE(QTest::qWaitFor([&w] { return w.ListModels[4]->rowCount() == 100; }));
    EXPECT_FALSE(w.Timer1->isActive());
    EXPECT_TRUE(TheUiLogWindowLoadTest().AllAnswered());
}

TEST(LogWindowLoad, CancelWhileReadingClosesTheDialogAndShowsTheLinesRead) {
    // Cancel pressed halfway through the read: the dialog goes before the
    // lines read are parsed (it shows no second progress over them), and
    // the window shows those lines, the newest of the log.
    const QString path = RunsLog("runs.log", 4, 100);
    EnvLogFrm w;
    qsizetype linesCutWhenHidden = -1;  // when the dialog closed
    LoadShown(w, path, [&](EnvLoadBackwards& d) {
        d.SliceMilliseconds = -1;  // one line a slice
        auto* look = new QTimer(&d);
        look->setInterval(0);
        QObject::connect(look, &QTimer::timeout, &d, [&d, look] {
            if (ReadLines.size() <= 200) return;
            look->stop();
            QTest::mouseClick(d.Command2, Qt::LeftButton);
        });
        look->start();
        QObject::connect(&d, &QDialog::finished, &d, [&d, &linesCutWhenHidden] {
            if (linesCutWhenHidden < 0 && !d.isVisible()) linesCutWhenHidden = qsizetype(LogLines.size()) - 1;
        });
    });
    EXPECT_EQ(linesCutWhenHidden, 0);
    const qsizetype read = ReadLines.size() - 1;  // element 0 holds no line
    EXPECT_GE(read, 200);
    EXPECT_LT(read, 400);
    ASSERT_TRUE(QTest::qWaitFor([&w] { return !w.FillPending(4); }));
    EXPECT_EQ(w.ListModels[4]->rowCount(), read);
    // The rows are the log's last lines: the newest run's end is the last row.
    EXPECT_EQ(w.ListModels[4]->index(int(read) - 1, EnvLogFrmPublic::TextCol).data().toString(),
              "Group Policy has been applied.");
    EXPECT_GT(w.ListModels[0]->rowCount(), 0);
    EXPECT_EQ(w.windowTitle(), "Solvane - " + path);
}

TEST(LogWindowLoad, CancelReachesThePassesBetweenTheReadAndTheFill) {
    // The dialog lets the windows breathe at every chance, and Cancel is
    // pressed at the first breath of a pass: while the records of the lines
    // are prepared (no line cut yet), and while the lines of each run kind
    // are listed for the tabs (every line parsed, no tab begun). The load
    // stops there: no line is parsed after it, no tab is filled.
    constexpr int kLines = 20 * 2500;
    const QString path = RunsLog("runs.log", 20, 2500);
    struct Case {
        const char* pass;
        std::function<bool()> reached;
        qsizetype linesParsed;
    } cases[] = {
        {"records prepared", [] { return LogLines.size() == 1 && LogLines.capacity() > size_t(kLines); }, 0},
        {"run kinds listed",
         [] {
             return LogLines.size() == size_t(kLines) + 1 && LogLines.back().RunKind != 0 && LogTabs[0].Nodes.empty() &&
                    LogTabs[4].Nodes.empty();
         },
         kLines},
    };
    for (const Case& c : cases) {
        EnvLogFrm w;
        bool pressed = false;
        LoadShown(w, path, [&](EnvLoadBackwards& d) {
            d.BreathMilliseconds = 0;
            auto* look = new QTimer(&d);
            look->setInterval(0);
            QObject::connect(look, &QTimer::timeout, &d, [&d, &c, &pressed, look] {
                if (!d.AllRead() || !c.reached()) return;
                look->stop();
                pressed = true;
                QTest::mouseClick(d.Command2, Qt::LeftButton);
            });
            look->start();
        });
        EXPECT_TRUE(pressed) << c.pass;
        EXPECT_EQ(qsizetype(LogLines.size()) - 1, c.linesParsed) << c.pass;
        for (int t = 0; t < 5; ++t) EXPECT_EQ(w.ListModels[size_t(t)]->rowCount(), 0) << c.pass << t;
    }
}

TEST(LogWindowLoad, TheWindowIsInUseOnceItsFirstTabShows) {
    // The loading dialog closes once the tab shown is filled; the other
    // tabs fill while the window shows and answers. A command that changes
    // what the fill reads (here Show Times) waits for the fill to stop, and
    // the tabs it had not reached are filled after it.
    const QString path = RunsLog("runs.log", 30, 400);
    EnvLogFrm w;
    bool dialogGoneWhileFilling = false, firstTabShown = false;
    int shownRows = -1;
    QObject::connect(w.ListModels[4], &QAbstractItemModel::modelReset, &w, [&] {
        if (dialogGoneWhileFilling || !w.FillPending(4)) return;
        dialogGoneWhileFilling = QApplication::activeModalWidget() == nullptr;
        firstTabShown = w.ListModels[0]->rowCount() > 11000 && w.SSTab1->currentIndex() == 0;
        shownRows = w.ListModels[4]->rowCount();
        // Show Times ticked while All Entries is filled: it waits.
        w.ShowTimes->click();
    });
    LoadShown(w, path);
    EXPECT_TRUE(dialogGoneWhileFilling);
    EXPECT_TRUE(firstTabShown);
    EXPECT_EQ(shownRows, 0);
    EXPECT_TRUE(w.FillPending(4));
    // The deferred command runs, and the fill goes on after it.
    EXPECT_TRUE(QTest::qWaitFor([&w] { return !w.FillPending(4); }));
    EXPECT_TRUE(w.ShowTimes->isChecked());
    EXPECT_EQ(w.ListModels[4]->rowCount(), 12000);
    EXPECT_EQ(w.windowTitle(), "Solvane - " + path);
    // The tab filled after the command is the one a fill with the tick gives.
    QStringList texts;
    for (size_t n = 0; n < LogTabs[4].Nodes.size(); ++n) texts << LogTabs[4].NodeText(qint32(n));
    ASSERT_GT(texts.size(), 1);
    w.ProcessTab(4);
    QStringList again;
    for (size_t n = 0; n < LogTabs[4].Nodes.size(); ++n) again << LogTabs[4].NodeText(qint32(n));
    EXPECT_EQ(texts, again);
}

TEST(LogWindowLoad, ViaFileWithoutAPathSaysSoAndStaysOpen) {
    EnvLogFrmPublic::ByFile = false;
    EnvLogFrmPublic::Filename = "C:\\old.log";
    for (const QString& typed : {QString(), QString("   ")}) {
        EnvLoadFile d;
        QTest::mouseClick(d.Option1[2], Qt::LeftButton);
        d.Text1->setText(typed);
        TheUiLogWindowLoadTest().AnswerMsgBox(vbOK, "No log file was given");
        QTest::mouseClick(d.Command1, Qt::LeftButton);
        EXPECT_TRUE(TheUiLogWindowLoadTest().AllAnswered());
        EXPECT_EQ(d.result(), 0);
        EXPECT_FALSE(EnvLogFrmPublic::ByFile);
        EXPECT_EQ(EnvLogFrmPublic::Filename, "C:\\old.log");
    }
    EXPECT_FALSE(TheUiLogWindowLoadTest().MsgBoxTexts().join("|").contains("MyDir2"));
    // "FILE=" with nothing after it: the same words, an empty display.
    MyCommand = "SOLVANE AUTO FILE=";
    MyCommandTyped = "solvane auto file=";
    EnvLogFrm w;
    w.Timer1->stop();
    TheUiLogWindowLoadTest().Clear();
    TheUiLogWindowLoadTest().AnswerMsgBox(vbOK, "No log file was given.");
    w.Timer1_Timer();
    EXPECT_TRUE(TheUiLogWindowLoadTest().AllAnswered());
    EXPECT_EQ(TheUiLogWindowLoadTest().MsgBoxTexts(), QStringList({"No log file was given."}));
    for (int t = 0; t < 5; ++t) EXPECT_EQ(w.ListModels[size_t(t)]->rowCount(), 0);
}

TEST(LogWindowLoad, AFileChosenAloneIsReadAsWhatItsLinesAre) {
    ExtDescriptor.assign(1, ExtDescriptorEntry());
    AddDescriptor("{35378EAC-683F-11D2-A89A-00C04FBBCFA2}", "Admin Template");
    {
        // A Preferences trace: its tabs, its time column, no box.
        EnvLogFrm w;
        LoadShown(w, Fixture("logs/prefs-trace.log"));
        EXPECT_TRUE(w.SSTab1->isTabVisible(2));
        EXPECT_TRUE(w.SSTab1->isTabVisible(3));
        ASSERT_GT(LogTabs[2].RowCount(), 0);
        EXPECT_TRUE(LogLines[size_t(LogTabs[2].RowLine(1))].Col(0).startsWith("2024-05-01 10:00:00"));
        // It opens on the first tab that holds its lines, not the empty Machine Policy.
        EXPECT_EQ(LogTabs[0].RowCount(), 0);
        EXPECT_EQ(w.SSTab1->currentIndex(), 2);
        EXPECT_GT(w.ListView1[2]->model()->rowCount(), 0);
        EXPECT_TRUE(TheUiLogWindowLoadTest().MsgBoxTexts().isEmpty());
    }
    {
        // A debug log stays one.
        EnvLogFrm w;
        LoadShown(w, Fixture("logs/gpsvc-run.log"));
        EXPECT_FALSE(w.SSTab1->isTabVisible(2));
        EXPECT_GT(LogTabs[0].RowCount(), 30);
        EXPECT_TRUE(TheUiLogWindowLoadTest().MsgBoxTexts().isEmpty());
    }
}

TEST(LogWindowLoad, AFileThatCannotBeShownKeepsTheLogShown) {
    // A missing path, a folder, an empty file, and a file of neither kind (a
    // binary file, a text of another kind), named on the command line or in
    // File > Load, Via File: one message naming the path and why, no loading
    // dialog; the log shown before, its caption and its tabs stay.
    const QString good = RunsLog("runs.log", 2, 50);
    const QString empty = Root() + "/empty.log";
    testworld::WriteFile(empty, QByteArray());
    QDir().mkpath(Root() + "/logs.d");
    std::mt19937 random(84);
    const auto binary = [&](const QString& name, const QByteArray& start) {
        QByteArray b = start;
        while (b.size() < 100 * 1024) b += char(random() & 0xFF);
        testworld::WriteFile(Root() + "/" + name, b);
        return Root() + "/" + name;
    };
    QByteArray notes;
    for (int i = 0; i < 300; ++i) notes += "Just some text, line " + QByteArray::number(i) + "\r\n";
    testworld::WriteFile(Root() + "/notes.txt", notes);
    const QString neither = "is neither a Group Policy debug log (UserEnv.log, gpsvc.log) nor a Preferences trace log.";
    struct Case {
        QString path, why;
    } cases[] = {
        {Root() + "/no such.log", "does not exist: the log shown is kept."},
        {Root() + "/logs.d", "is a folder, not a log file: the log shown is kept."},
        {empty, "is empty: the log shown is kept."},
        {binary("random.bin", {}), neither},
        {binary("utf16-marked.bin", "\xFF\xFE"), neither},
        {binary("utf8-marked.bin", "\xEF\xBB\xBF"), neither},
        {Root() + "/notes.txt", neither},
    };
    EnvLogFrm w;
    LoadShown(w, good);
    ASSERT_EQ(w.ListModels[4]->rowCount(), 100);
    const int machineRows = w.ListModels[0]->rowCount();
    ASSERT_GT(machineRows, 90);
    const QString lastText = LogLines.back().Col(3);
    const QString caption = w.windowTitle();
    ASSERT_TRUE(caption.endsWith(good));
    const qint32 readLines = ReadLines.size();
    for (const Case& c : cases) {
        const QString message = "'" + c.path + "' " + c.why;
        for (const bool viaFile : {false, true}) {
            TheUiLogWindowLoadTest().Clear();
            if (!viaFile) TheUiLogWindowLoadTest().AnswerMsgBox(vbOK, message);
            if (viaFile) {
                TheUiLogWindowLoadTest().AnswerModal(
                    [&](QDialog* d) {
                        auto* location = static_cast<EnvLoadFile*>(d);
                        QTest::mouseClick(location->Option1[2], Qt::LeftButton);
                        location->Text1->setText(c.path);
                        QTest::mouseClick(location->Command1, Qt::LeftButton);
                        return d->result();
                    },
                    "EnvLoadFile");
                TheUiLogWindowLoadTest().AnswerMsgBox(vbOK, message);
                w.Loadit->trigger();
            } else {
                MyCommand = ("SOLVANE AUTO FILE=" + c.path).toUpper();
                MyCommandTyped = "SOLVANE AUTO FILE=" + c.path;
                w.Timer1_Timer();
            }
            // Every prompt answered and none more: no loading dialog.
            EXPECT_TRUE(TheUiLogWindowLoadTest().AllAnswered()) << c.path.toStdString() << viaFile;
            EXPECT_EQ(TheUiLogWindowLoadTest().MsgBoxTexts(), QStringList{message}) << c.path.toStdString();
            EXPECT_EQ(w.windowTitle(), caption) << c.path.toStdString();
            EXPECT_EQ(w.ListModels[4]->rowCount(), 100) << c.path.toStdString();
            EXPECT_EQ(w.ListModels[0]->rowCount(), machineRows) << c.path.toStdString();
            EXPECT_GT(w.TreeModels[0]->rowCount(), 0) << c.path.toStdString();
            ASSERT_EQ(LogLines.size(), 101u);
            EXPECT_EQ(LogLines[100].Col(3), lastText) << c.path.toStdString();
            EXPECT_EQ(ReadLines.size(), readLines) << c.path.toStdString();
        }
    }
    // A log of the right kind still loads after them.
    TheUiLogWindowLoadTest().Clear();
    LoadShown(w, RunsLog("more.log", 3, 50));
    EXPECT_EQ(w.ListModels[4]->rowCount(), 150);
    EXPECT_TRUE(TheUiLogWindowLoadTest().MsgBoxTexts().isEmpty());
}

TEST(LogWindowLoad, TheShapesOfTheTwoKindsOfLines) {
    struct Case {
        QStringList lines;
        LogFileKind kind;
    } cases[] = {
        {{"USERENV(28c.290) 08:00:00:100 ProcessGPOs: Starting"}, LogFileKind::DebugLog},
        {{"GPSVC(3a8.4f0) 09:05:01:250 CGPService::Start: InstanceName = gpsvc"}, LogFileKind::DebugLog},
        {{"2024-05-01 10:00:00.000 [pid=0x3a8,tid=0x4f0] Entering ProcessGroupPolicyExDrives()",
          "<Drive name=\"H:\" action=\"U\"/>"},
         LogFileKind::TraceLog},
        {{"11/10/2012 10:21:33.123 [pid=0x3a8,tid=0x4f0] Apply machine policy rather than user policy ( X )"},
         LogFileKind::TraceLog},
        // A trace with a few debug-looking lines is still a trace.
        {{"2024-05-01 10:00:00.000 [p] a", "2024-05-01 10:00:00.001 [p] b", "GPSVC(1.2) 09:05:01:250 x"},
         LogFileKind::TraceLog},
        {{"GPSVC 09:05:01:250 no process", "2024-05-01 [p] no time", "<xml/>"}, LogFileKind::Neither},
        {{"", "  "}, LogFileKind::Empty},
    };
    const QString path = Root() + "/shapes.log";
    for (const Case& c : cases) {
        testworld::WriteFile(path, (c.lines.join("\r\n") + "\r\n").toLatin1());
        bool unreadable = true;
        EXPECT_EQ(int(RecognizeLogFile(path, &unreadable)), int(c.kind)) << c.lines.join(" | ").toStdString();
        EXPECT_FALSE(unreadable);
    }
}

TEST(LogWindowLoad, AFileTheReaderCannotOpenIsToldUnreadableAfterItsBox) {
    // Named by the reader's own box, once; the load that asked refuses it.
    const QString path = Root() + "/dangling.log";
    ASSERT_TRUE(QFile::link(Root() + "/gone", path));
    testworld::Ui().AnswerMsgBox(vbOK, "Error opening file:-" + path + "\r");
    bool unreadable = false;
    EXPECT_EQ(int(RecognizeLogFile(path, &unreadable)), int(LogFileKind::Empty));
    EXPECT_TRUE(unreadable);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_FALSE(BackwardsFileOpen);
    // A file not there at all is said by no box: not the reader's to name.
    unreadable = true;
    EXPECT_EQ(int(RecognizeLogFile(Root() + "/none.log", &unreadable)), int(LogFileKind::Empty));
    EXPECT_FALSE(unreadable);
    EXPECT_EQ(testworld::Ui().MsgBoxTexts().size(), 1);
}

TEST(LogWindowLoad, ALineWhoseTimeIsNoTimeShowsNoDifference) {
    // A damaged time is no moment of a day: no difference to its run's
    // start (not hours of one); the lines around it keep theirs.
    QByteArray text;
    const QStringList times = {"08:00:00:000", "99:99:99:999", "08:00:01:500",
                               "08:61:00:000", "25:00:00:000", "08:00:02:000"};
    for (int i = 0; i < times.size(); ++i)
        text += ("GPSVC(3a8.4f0) " + times[i] + " ProcessGPOs(Machine): " +
                 (i == 0 ? QString("Starting computer Group Policy (Background) processing...")
                         : QString("Machine role is %1").arg(i)) +
                 "\r\n")
                    .toLatin1();
    const QString path = Root() + "/damaged-time.log";
    testworld::WriteFile(path, text);
    EnvLogFrm w;
    LoadShown(w, path);
    ASSERT_EQ(w.ListModels[0]->rowCount(), times.size());
    QStringList shown;
    for (int r = 0; r < times.size(); ++r)
        shown << w.ListModels[0]->data(w.ListModels[0]->index(r, 1), Qt::DisplayRole).toString().trimmed();
    EXPECT_EQ(shown, QStringList({"0.000", "", "1.500", "", "", "2.000"}));
}
