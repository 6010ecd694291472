// The log viewer window's load as a user meets it on a shown window: the
// loading dialog's list of processing starts (sized once per entry), its
// Cancel while the lines are parsed and the tabs filled, the tabs opening at
// the newest run; Via File and FILE= without a path; a file chosen alone
// read as what its lines are.
#include "TestWorld.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "logviewer/EnvLoadBackwards.h"
#include "logviewer/EnvLoadFile.h"
#include "logviewer/EnvLogFrm.h"
#include "logviewer/EnvLogFrmLoad.h"
#include "logviewer/LogLines.h"
#include "logviewer/LogLocation.h"
#include "logviewer/LogTree.h"
#include "runstate/ExtensionTable.h"
#include "runstate/StartupState.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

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
    LineBuffer = QStringList{QString()};
    EnvLoadBackwards d;
    d.show();
    d.Timer2_Timer();
    while (!d.AllRead()) d.Timer1_Timer();
    ASSERT_EQ(d.List1->count(), 400);
    const QFontMetrics metrics(d.List1->font());
    for (int i = 0; i < d.List1->count(); ++i) {
        QListWidgetItem* item = d.List1->item(i);
        const int width = d.List1->sizeHintForIndex(d.List1->model()->index(i, 0)).width();
        EXPECT_GE(width, metrics.horizontalAdvance(item->text())) << i;
    }
    EXPECT_EQ(d.List1->currentRow(), 399);
    EXPECT_EQ(d.List1->item(0)->text(),
              "00:00:00:399 ProcessGPOs(WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW): Starting computer "
              "Group Policy (Background) processing 399");
}

TEST(LogWindowLoad, EachTabOpensAtItsNewestRun) {
    const QString path = RunsLog("runs.log", 3, 400);
    EnvLogFrm w;
    LoadShown(w, path);
    // Root's children are the runs; the newest is the last.
    const LogTab& tab = LogTabs[0];
    ASSERT_EQ(tab.Nodes[0].Children.size(), 3u);
    const qint32 newest = tab.Nodes[0].Children.back();
    EXPECT_EQ(w.TreeView1[0]->currentIndex().internalId(), quintptr(newest));
    const qint32 row = tab.Nodes[size_t(newest)].TagRow;
    ASSERT_GE(row, 1);
    EXPECT_TRUE(LogLines[size_t(tab.RowLines[size_t(row)])].Col(3).contains("Starting computer"));
    EXPECT_GT(row, tab.RowCount() * 2 / 3);
    EXPECT_EQ(w.ListView1[0]->indexAt(QPoint(2, 2)).row(), row - 1);
    // Nothing is selected by opening there.
    EXPECT_TRUE(w.ListView1[0]->selectionModel()->selectedRows().isEmpty());
    // All Entries opens there too once shown.
    w.SSTab1->setCurrentIndex(4);
    QApplication::processEvents();
    EXPECT_EQ(w.ListView1[4]->indexAt(QPoint(2, 2)).row(),
              LogTabs[4].Nodes[size_t(LogTabs[4].Nodes[0].Children.back())].TagRow - 1);
}

TEST(LogWindowLoad, CancelWhileTheTabsAreFilledLeavesTheRestEmpty) {
    const QString path = RunsLog("runs.log", 3, 400);
    EnvLogFrm w;
    // Cancel pressed as the second tab begins to fill, and the close box
    // meanwhile: the dialog stays until the work has ended, the first two
    // tabs show their lines, the others nothing.
    bool closeRefused = false;
    LoadShown(w, path, [&](EnvLoadBackwards& d) {
        QObject::connect(w.ListModels[1], &QAbstractItemModel::modelReset, &d, [&w, &d, &closeRefused] {
            if (CancelFlag != VbFalse || !d.isVisible()) return;
            QTest::mouseClick(d.Command2, Qt::LeftButton);
            d.close();
            closeRefused = d.isVisible();
        });
    });
    EXPECT_TRUE(closeRefused);
    EXPECT_GT(LogTabs[0].RowCount(), 1000);
    EXPECT_EQ(w.ListModels[0]->rowCount(), LogTabs[0].RowCount());
    for (int t = 2; t < 5; ++t) {
        EXPECT_EQ(w.ListModels[size_t(t)]->rowCount(), 0) << t;
        EXPECT_EQ(w.TreeModels[size_t(t)]->rowCount(), 0) << t;
    }
    // The next load fills every tab again.
    LoadShown(w, path);
    EXPECT_EQ(w.ListModels[4]->rowCount(), 1200);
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
        EXPECT_TRUE(LogLines[size_t(LogTabs[2].RowLines[1])].Col(0).startsWith("2024-05-01 10:00:00"));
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
    // Neither: one message naming the file; its lines are still listed.
    QByteArray text;
    for (int i = 0; i < 300; ++i) text += "Just some text, line " + QByteArray::number(i) + "\r\n";
    const QString other = Root() + "/notes.txt";
    testworld::WriteFile(other, text);
    {
        EnvLogFrm w;
        LoadShown(w, other, [&](EnvLoadBackwards&) {
            TheUiLogWindowLoadTest().AnswerMsgBox(vbOK, "'" + other + "' is neither a Group Policy debug log");
        });
        EXPECT_EQ(TheUiLogWindowLoadTest().MsgBoxTexts().size(), 1);
        EXPECT_EQ(LogTabs[4].RowCount(), 300);
    }
    // An empty file is no message.
    const QString empty = Root() + "/empty.log";
    testworld::WriteFile(empty, QByteArray());
    TheUiLogWindowLoadTest().Clear();
    EnvLogFrm w;
    LoadShown(w, empty);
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
    for (const Case& c : cases) {
        LineBuffer = QStringList{QString()} + c.lines;
        LogFile f;
        f.FirstLine = 1;
        f.LastLine = qint32(c.lines.size());
        EXPECT_EQ(int(RecognizeLogFile(f)), int(c.kind)) << c.lines.join(" | ").toStdString();
    }
}
