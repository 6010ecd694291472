// The settings viewer's commands: the loads (live, cancelled, from archives
// that Save As wrote), Collect Data, the windows it opens, and the shared
// viewer routines (the Group Policy editor launch above all).
#include "viewer/VarnekFrm.h"
#include "viewer/ViewerRoutines.h"

#include "CollectChecklist.h"
#include "OpenVarnek.h"
#include "acquisition/Archive.h"
#include "acquisition/DomainInfo.h"
#include "acquisition/LoadControl.h"
#include "acquisition/LoadDataSet.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Env.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "runstate/ExtensionTable.h"
#include "runstate/StartupState.h"
#include "startup/Navigation.h"
#include "templatemodel/TemplateModel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <vector>

namespace {

// Drives the viewer's main window through its actions and click handlers, then checks the widgets
// and the globals behind them. A test queues answers in testworld::Ui() before the call that
// raises a dialog, and AllAnswered shows that they were used. Loads fill the two data sets through
// such answers, each set being a run of GPOs and Settings that begins one past its First index.
// Paths are written in Windows form and mapped by ToLinuxPath. The editor tests at the end build a
// small domain instead and start a shell script in place of MMC.
const QString kGuidA = QStringLiteral("{0A0A0A0A-0000-4000-8000-00000000000A}");
const QString kGuidB = QStringLiteral("{0B0B0B0B-0000-4000-8000-00000000000B}");
// Appended both to DataSetDescription and to the label's text. The leading blank belongs to it, so
// it is joined on without a separator.
const QString kIncomplete = QStringLiteral(" (incomplete: the load was cancelled)");

// Takes the rows in the order shown, so comparing the result with a list checks the number and
// order of rows as well as their texts. In ListView1, column 2 holds the setting's value and
// column 3 the GPO's name.
QStringList Column(const QTreeWidget* list, int column) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(column);
    return out;
}

// Judges a row by its first cell alone and wants pure red. That is the mark a row gets in the
// compare view when the two data sets differ.
bool IsRed(const QTreeWidgetItem* item) { return item->foreground(0).color() == QColor(255, 0, 0); }

// Creates missing parent folders too and accepts a folder that is already there. The Windows path
// comes back unchanged so that the call can stand inside an expression.
QString MakeFolderVarnekCommandsTest(const QString& win) {
    QDir().mkpath(ToLinuxPath(win));
    return win;
}
bool Exists(const QString& win) { return QFileInfo::exists(ToLinuxPath(win)); }

// The checklist's steps (1 to 4) that carry their mark, the one in hand (bold) named so.
QStringList MarkedSteps(const CollectData* c) {
    // Tests isHidden and not isVisible, because a label inside a window that is not shown is
    // invisible without having been hidden. Index 0 is step 1, so a shown Label3[2] beside a bold
    // StepNum[2] gives "3 in hand".
    QStringList marked;
    for (size_t i = 0; i < c->Label3.size(); ++i)
        if (!c->Label3[i]->isHidden())
            marked << QString::number(i + 1) + (c->StepNum[i]->font().bold() ? " in hand" : "");
    return marked;
}

// AddPolicy is a free function and cannot reach the fixture's protected Row, hence this one with
// the same arguments.
SettingEntry Row(short side, short ext, const QString& key, const QString& name, const QString& value,
                 qint32 cls = -1) {
    return model::Row(side, ext, key, name, value, cls);
}

// One GPO of a load: an administrative-template value and a security row.
void AddPolicy(const QString& name, const QString& guid, const QString& value) {
    // Side 0 appears under "Machine" in the tree, and the backslashes of the key become tree
    // levels, so the value is found at Machine/Admin Template/Software/Policies/Contoso. The
    // security row has the same value in each call, which gives the compare test a row without a
    // difference.
    model::GpoSpec g;
    g.name = name;
    g.guid = guid;
    g.domain = "morvitdom";
    g.rows = {Row(0, AdminTemplateExt, "Software\\Policies\\Contoso", "Banner", value),
              Row(0, SecurityExt, "Password Policy", "MinimumPasswordLength", "8", 2)};
    model::AddGpo(g);
}

class Commands : public VarnekWindowTest {
protected:
    // The base set-up runs first because it makes the model and sets the program folder. The
    // sample files are written here as well as in OpenMain, since the test on a domain creates its
    // window without OpenMain.
    void SetUp() override {
        VarnekWindowTest::SetUp();
        IgnoreADMX = true;
        // The backslash at the end is part of the value: file names are joined straight onto
        // WorkFolder.
        WorkFolder = MakeFolderVarnekCommandsTest("C:\\Temp\\Varnek") + "\\";
        testworld::WriteFile(testworld::Root() + "/bin/Sample/GPOInfo.TXT", "x\r\n");
        testworld::WriteFile(testworld::Root() + "/bin/Sample/LinkInfo.TXT", "x\r\n");
    }

    // The load-status window of a live load: the other data set moves to the
    // front, the load labels its data set and appends GPOs, and the user may
    // cancel it on the way.
    void AnswerLiveLoad(const std::function<void()>& append, bool cancel) {
        // The order inside the answer matters. Data set k is read when the window comes up, as the
        // command picks it after this answer was queued. The other set is compacted before the
        // append, because new GPOs go to the end of the tables, and the counts are taken after it.
        // The append function is captured by value since it runs once this helper has returned.
        testworld::Ui().AnswerModal(
            [append, cancel](QDialog*) {
                EXPECT_TRUE(SourceFolder.isEmpty());
                short k = LoadSet;
                CompactOtherDataSet(k);
                Viewer().SetDescriptionText(k, "Current Policies");
                append();
                SetDataSetCounts(k);
                // Set after the GPOs are appended and counted, so a cancelled load leaves real
                // partial data behind for the tests to find.
                if (cancel) CancelFlag = VbTrue;
                return 0;
            },
            "LoadingData");
    }

    // The directory chooser answers with this folder and sub-folder name.
    void Choose(const QString& folder, const QString& sub = QString()) {
        // Replaces the chooser rather than queueing an answer, so the same folder is given to each
        // later command until Choose is called again. The sub-folder name matters to Save As; the
        // loads leave it empty. Returning true stands for a confirmed chooser.
        ArchiveCalls.ChooseDirectory = [folder, sub](const QString&, QString& path, QString& subDir) {
            path = folder;
            subDir = sub;
            return true;
        };
    }
};

// ---- Loads ----

TEST_F(Commands, ArchivesSavedByTheViewerLoadBackAsBaseAndAlternateAndCompare) {
    VarnekFrm* w = OpenMain([] { AddPolicy("Alpha", kGuidA, "Old"); });
    MakeFolderVarnekCommandsTest("C:\\Archives");

    // Save As writes data set 0; the progress line ends on the selected node.
    w->RegTree_NodeClick(Node(w->RegTree, "Machine/Admin Template/Software/Policies/Contoso"));
    Choose("C:\\Archives", "first");
    w->SaveConfig_Click();
    for (const char* f : {"GPOInfo.TXT", "Settings.Txt", "LinkInfo.Txt", "Version.txt"})
        EXPECT_TRUE(Exists(QStringLiteral("C:\\Archives\\first\\") + f)) << f;
    EXPECT_EQ(w->BaseValueLab->text(), "Archive saved in 'C:\\Archives\\first'");
    EXPECT_EQ(w->CurrentPointer, 0);

    // A second archive with the value changed.
    for (qint32 r = FirstSettings[0] + 1; r <= FirstSettings[0] + NumSettings[0]; ++r)
        if (Settings[size_t(r)].Name == "Banner") Settings[size_t(r)].Value = "New";
    // Only the rows of data set 0 were changed, and Save As writes data set 0, so this archive
    // holds "New" while the first one on disk keeps "Old".
    Choose("C:\\Archives", "second");
    w->SaveConfig_Click();
    EXPECT_TRUE(Exists("C:\\Archives\\second\\Version.txt"));

    // Load Archive replaces the base data set with the first archive.
    Choose("C:\\Archives\\first");
    // Data set 0 holds "New" at this point. Finding "Old" in the list further down therefore shows
    // that the rows came from the archive and not from memory.
    w->LoadBackup->trigger();
    EXPECT_EQ(CancelFlag, 0);
    EXPECT_EQ(DataSetDescription[0], "C:\\Archives\\first");
    EXPECT_EQ(w->DescriptionText[0]->text(), "Policies from C:\\Archives\\first");
    ASSERT_EQ(NumGPO[0], 1);
    // The root is made of the folder that was loaded from and the GPO's domain, so an archive can
    // be read from wherever it lies.
    EXPECT_EQ(GPOs[size_t(FirstGPO[0] + 1)].RootDirectory, "C:\\Archives\\first\\morvitdom\\");
    w->RegTree_NodeClick(Node(w->RegTree, "Machine/Admin Template/Software/Policies/Contoso"));
    EXPECT_EQ(Column(w->ListView1[0], 2), QStringList{"Old"});

    // A cancelled chooser leaves the view menu as it was.
    w->ViewAlt->setEnabled(false);
    w->ViewBoth->setEnabled(false);
    ArchiveCalls.ChooseDirectory = [](const QString&, QString&, QString&) { return false; };
    w->AltBackup->trigger();
    EXPECT_NE(CancelFlag, 0);
    EXPECT_FALSE(w->ViewAlt->isEnabled());
    EXPECT_FALSE(w->ViewBoth->isEnabled());

    // Load Alt Archive fills data set 1 and offers the compare.
    Choose("C:\\Archives\\second");
    w->AltBackup->trigger();
    EXPECT_EQ(CancelFlag, 0);
    EXPECT_TRUE(w->ViewAlt->isEnabled());
    EXPECT_TRUE(w->ViewBoth->isEnabled());
    EXPECT_EQ(DataSetDescription[1], "C:\\Archives\\second");
    EXPECT_EQ(w->DescriptionText[1]->text(), "Policies from C:\\Archives\\second");
    // Checks both counts, since the two sets share one table: filling data set 1 must neither add
    // to data set 0 nor push its GPO out.
    ASSERT_EQ(NumGPO[0], 1);
    ASSERT_EQ(NumGPO[1], 1);

    w->ViewBoth->trigger();
    // Looked up after the switch to the compare view, so that a tree rebuilt by it cannot leave an
    // old node pointer in use.
    QTreeWidgetItem* contoso = Node(w->RegTree, "Machine/Admin Template/Software/Policies/Contoso");
    ASSERT_NE(contoso, nullptr);
    w->RegTree_NodeClick(contoso);
    // These two lists must match before going on, as the colour checks read row 0 of each list and
    // would get a null item from an empty one.
    ASSERT_EQ(Column(w->ListView1[0], 2), QStringList{"Old"});
    ASSERT_EQ(Column(w->ListView1[1], 2), QStringList{"New"});
    EXPECT_TRUE(IsRed(w->ListView1[0]->topLevelItem(0)));
    EXPECT_TRUE(IsRed(w->ListView1[1]->topLevelItem(0)));
    // The security row is the same in both and not marked.
    w->RegTree_NodeClick(Node(w->RegTree, "Machine/Security/Password Policy"));
    ASSERT_EQ(w->ListView1[0]->topLevelItemCount(), 1);
    EXPECT_FALSE(IsRed(w->ListView1[0]->topLevelItem(0)));
}

// File > Load Archive.. on folders that are no archive, or a damaged one:
// one box, and the data set shown stays. Save As refuses a sub-folder name
// that is a path.
TEST_F(Commands, ForeignOrDamagedArchivesAreRefusedAndTheShownDataKept) {
    VarnekFrm* w = OpenMain([] { AddPolicy("Alpha", kGuidA, "Old"); });
    MakeFolderVarnekCommandsTest("C:\\Archives");
    Choose("C:\\Archives", "good");
    w->SaveConfig_Click();
    // OpenMain raised the box about the missing domain. Without this the first count in
    // shownIsKept would be 2 and not 1.
    testworld::Ui().Clear();  // the opening's boxes
    const QString description = w->DescriptionText[0]->text();
    // Run after each refused load. It ends by clearing the recorded boxes, so the next case counts
    // from zero again. An ASSERT in here leaves the lambda but not the test.
    auto shownIsKept = [&] {
        EXPECT_NE(CancelFlag, 0);
        ASSERT_EQ(NumGPO[0], 1);
        EXPECT_EQ(GPOs[size_t(FirstGPO[0] + 1)].name, "Alpha");
        EXPECT_EQ(w->DescriptionText[0]->text(), description);
        EXPECT_EQ(testworld::Ui().MsgBoxTexts().size(), 1) << testworld::Ui().MsgBoxTexts().join("\n").toStdString();
        testworld::Ui().Clear();
    };

    // Random bytes in the four files.
    MakeFolderVarnekCommandsTest("C:\\Archives\\noise");
    // A fixed seed makes the same bytes on each run, so a failure can be repeated. The seed must
    // not be zero, because shifts and exclusive-ors of zero stay zero and the noise would be 2048
    // null bytes.
    QByteArray noise;
    quint32 x = 88172645u;
    for (int i = 0; i < 2048; ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        noise.append(char(x & 0xFF));
    }
    for (const char* f : {"Settings.Txt", "GPOInfo.TXT", "LinkInfo.Txt", "SIDInfo.Txt"})
        testworld::WriteFile(ToLinuxPath(QStringLiteral("C:\\Archives\\noise\\") + f), noise);
    Choose("C:\\Archives\\noise");
    // The text stops before the line number, which depends on where the noise happens to hold line
    // breaks. All the files are bad, and the box names Settings.Txt.
    testworld::Ui().AnswerMsgBox(vbOK, "'C:\\Archives\\noise\\Settings.Txt' is not a snapshot file: line ");
    w->LoadBackup->trigger();
    shownIsKept();

    // The saved archive with GPOInfo.TXT cut in its last line.
    MakeFolderVarnekCommandsTest("C:\\Archives\\cut");
    // Works on a copy so that the good archive stays whole. The other files are intact, which
    // leaves the cut as the one possible reason for the refusal.
    for (const char* f : {"Settings.Txt", "GPOInfo.TXT", "LinkInfo.Txt", "SIDInfo.Txt", "Version.txt"})
        QFile::copy(ToLinuxPath(QStringLiteral("C:\\Archives\\good\\") + f),
                    ToLinuxPath(QStringLiteral("C:\\Archives\\cut\\") + f));
    QFile gpoInfo(ToLinuxPath("C:\\Archives\\cut\\GPOInfo.TXT"));
    ASSERT_TRUE(gpoInfo.open(QIODevice::ReadWrite));
    ASSERT_TRUE(gpoInfo.resize(gpoInfo.size() - 20));
    // Closed before the load so that the reader sees the shortened file.
    gpoInfo.close();
    Choose("C:\\Archives\\cut");
    testworld::Ui().AnswerMsgBox(vbOK, "'C:\\Archives\\cut\\GPOInfo.TXT' is not a snapshot file: line 2 is cut short");
    w->LoadBackup->trigger();
    shownIsKept();

    // An empty folder: the one box that says so.
    MakeFolderVarnekCommandsTest("C:\\Empty");
    Choose("C:\\Empty");
    testworld::Ui().AnswerMsgBox(vbOK, "C:\\Empty does not contain a proper archive");
    w->LoadBackup->trigger();
    shownIsKept();

    // Save As with a path typed as the sub-folder's name.
    Choose("C:\\Archives", "C:\\tmp\\x\\arch");
    testworld::Ui().AnswerMsgBox(vbOK, "The sub-folder name 'C:\\tmp\\x\\arch' is not a folder name");
    w->SaveConfig_Click();
    EXPECT_EQ(testworld::Ui().MsgBoxTexts().size(), 1);
    // Simply joining folder and name would give C:\Archives\C:\tmp\x\arch, and taking the name as
    // a path of its own would give C:\tmp\x\arch. Neither may leave a folder behind, and the
    // listing below shows that nothing else was added.
    EXPECT_FALSE(Exists("C:\\Archives\\C:"));
    EXPECT_FALSE(Exists("C:\\tmp"));
    EXPECT_EQ(QDir(ToLinuxPath("C:\\Archives")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{"cut", "good", "noise"}));
}

TEST_F(Commands, ACancelledLiveLoadIsMarkedIncompleteAndOffersNoCompare) {
    // Both outcomes run through the same steps, so the checks show exactly what a cancel changes:
    // the two texts and the two menu entries. The GPOs that were read and the template source are
    // the same either way.
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "complete");
        VarnekFrm* w = OpenMain([] { AddPolicy("Sample", kGuidA, "1"); });
        w->ViewAlt->setEnabled(false);
        w->ViewBoth->setEnabled(false);

        // The sample load has already copied data set 0 into data set 1, so finding "Partial"
        // there as the one GPO shows that the live load replaced the copy.
        AnswerLiveLoad([] { AddPolicy("Partial", kGuidB, "2"); }, cancel);
        w->AltCurrent_Click();
        EXPECT_TRUE(testworld::Ui().AllAnswered());
        EXPECT_EQ(LoadSet, 1);
        EXPECT_EQ(DataSetDescription[1], cancel ? "Current Policy" + kIncomplete : QString("Current Policy"));
        // The load window wrote plain "Current Policies" into the label, so the mark has to be
        // added after the window has closed.
        EXPECT_EQ(w->DescriptionText[1]->text(),
                  cancel ? "Current Policies" + kIncomplete : QString("Current Policies"));
        EXPECT_EQ(w->ViewAlt->isEnabled(), !cancel);
        EXPECT_EQ(w->ViewBoth->isEnabled(), !cancel);
        // Complete or not, a live load's templates come from the ADMX folder.
        EXPECT_EQ(DataSetADMXSource[0], 0);
        EXPECT_EQ(DataSetADMXSource[1], 2);
        ASSERT_EQ(NumGPO[1], 1);
        EXPECT_EQ(GPOs[size_t(FirstGPO[1] + 1)].name, "Partial");

        // Load Current: the window is rebuilt from what was loaded either way.
        AnswerLiveLoad([] { AddPolicy("Current", kGuidA, "3"); }, cancel);
        w->Extract_Click();
        EXPECT_EQ(DataSetDescription[0], cancel ? "Current Policy" + kIncomplete : QString("Current Policy"));
        EXPECT_EQ(w->DescriptionText[0]->text(),
                  cancel ? "Current Policies" + kIncomplete : QString("Current Policies"));
        EXPECT_EQ(DataSetADMXSource[0], 2);
        EXPECT_EQ(DataSetADMXSource[1], 2);
        w->RegTree_NodeClick(Node(w->RegTree, "Machine/Admin Template/Software/Policies/Contoso"));
        EXPECT_EQ(Column(w->ListView1[0], 3), QStringList{"Current"});
        EXPECT_EQ(Column(w->ListView1[0], 2), QStringList{"3"});

        // The reset between tests does not run between passes of this loop, so windows, model,
        // descriptions and cancel flag are put back by hand. Left over, the flag and the marked
        // descriptions would carry the cancelled pass into the complete one. Deleting through an
        // empty pointer does nothing.
        delete MainVarnekFrm.data();
        delete ResultantViewer.data();
        model::NewModel(int(ExtDescriptor.size()) - 1);
        DataSetDescription = {};
        CancelFlag = 0;
    }
}

TEST_F(Commands, OnADomainTheFirstLoadIsLiveAndInCollectModeIsSaved) {
    // Replaces the workstation's environment from the base set-up with one that names a domain.
    // The box about the missing domain must then not appear, which is why this test opens the
    // window itself instead of using OpenMain, which queues an answer for that box.
    testworld::WriteFile(testworld::World() + "/env", "USERDNSDOMAIN=CORP.EXAMPLE\nCOMPUTERNAME=TESTPC\n");
    MakeFolderVarnekCommandsTest("C:\\Collect");
    CollectData* checklist = StartCollectChecklist("C:\\Collect");
    ASSERT_TRUE(checklist);
    // Set before the window exists, because the load and the save both follow from Load() without
    // a further command.
    CollectMode = true;
    auto& ui = testworld::Ui();
    ui.AnswerModal([](QDialog*) { return 0; }, "WizardRequest");
    AnswerLiveLoad([] { AddPolicy("Live", kGuidA, "1"); }, false);
    // The save carries on with the replication check (screen 4), whose window
    // this test leaves to the navigation: it is asked for and nothing shows.
    MainVarnekFrm = new VarnekFrm;
    MainVarnekFrm->Load();
    VarnekFrm* w = MainVarnekFrm.data();
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_FALSE(w->LoadSample);
    // The checklist in front, the load (step 2) and the save (step 3) marked.
    EXPECT_EQ(MarkedSteps(checklist), (QStringList{"2", "3 in hand"}));
    EXPECT_TRUE(checklist->isVisible());
    // The save adds "Data" to the folder chosen for the checklist.
    EXPECT_TRUE(Exists("C:\\Collect\\Data\\GPOInfo.TXT"));
    // Both data sets hold the live load; the load commands stay enabled.
    EXPECT_EQ(DataSetDescription[0], "Current Policy");
    // Data set 1 gets its contents by copying the first load, description and template source
    // included, so one queued load window is enough.
    EXPECT_EQ(DataSetDescription[1], "Current Policy");
    EXPECT_EQ(NumGPO[1], 1);
    EXPECT_EQ(DataSetADMXSource[0], 2);
    EXPECT_EQ(DataSetADMXSource[1], 2);
    EXPECT_TRUE(w->Extract->isEnabled());
    EXPECT_TRUE(w->AltCurrent->isEnabled());
    EndCollectData();
}

TEST_F(Commands, FullLoadCurrentEmptiesTheWorkFolderFirst) {
    VarnekFrm* w = OpenMain([] { AddPolicy("Sample", kGuidA, "1"); });
    // Three kinds of leftover: a cached policy, a plain file and a file in a sub-folder. The last
    // one makes sure that the emptying goes below the top level.
    testworld::WriteFile(ToLinuxPath(WorkFolder + "CORP-" + kGuidA + ".TXT"), "cached\r\n");
    testworld::WriteFile(ToLinuxPath(WorkFolder + "StoredDate.txt"), "x\r\n");
    testworld::WriteFile(ToLinuxPath(WorkFolder + "Other\\note.txt"), "x\r\n");
    // Taken while the load window is up, since that is the moment the order shows: afterwards an
    // empty folder would not tell whether it was emptied before or after the load.
    bool emptyDuringLoad = false;
    testworld::Ui().AnswerModal(
        [&](QDialog*) {
            const QDir work(ToLinuxPath(WorkFolder));
            // The folder itself has to survive, because a missing folder would also list no
            // entries.
            emptyDuringLoad = work.exists() && work.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty();
            return 0;
        },
        "LoadingData");
    w->LoadFullCurrent_Click();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_TRUE(emptyDuringLoad);
    EXPECT_EQ(DataSetDescription[0], "Current Policy");
}

// ---- Collect Data and the other windows ----

TEST_F(Commands, RunSolvaneOpensTheLogViewerWithItsRuleMenusHidden) {
    VarnekFrm* w = OpenMain([] { AddPolicy("Alpha", kGuidA, "1"); });
    // The File menu names the log viewer by its edition's name.
    EXPECT_EQ(w->ViewENV->text(), "Run Solvane");
    std::vector<bool> opened;
    // Records the argument of each call, so comparing with a list of one true checks that the
    // viewer was opened once and without editing.
    ViewerWindows.ShowLogViewer = [&opened](bool noEdit) { opened.push_back(noEdit); };
    w->ViewENV->trigger();
    EXPECT_EQ(opened, std::vector<bool>{true});
}

TEST_F(Commands, CollectDataLoadsAndSavesIntoTheChosenFolder) {
    VarnekFrm* w = OpenMain([] { AddPolicy("Alpha", kGuidA, "1"); });
    // The user cancels the checklist: nothing is collected.
    testworld::Ui().AnswerModal(
        [](QDialog* d) {
            QTest::mouseClick(qobject_cast<CollectData*>(d)->Command2, Qt::LeftButton);
            return 0;
        },
        "CollectData");
    w->ColData_Click();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    // Cancelling must also leave collect mode off, or the next load would save itself into a
    // folder nobody chose.
    EXPECT_FALSE(CollectMode);
    EXPECT_FALSE(Exists("C:\\Collect\\Data\\GPOInfo.TXT"));

    MakeFolderVarnekCommandsTest("C:\\Collect");
    AnswerCollectChecklist("C:\\Collect");
    // Collect mode is off again by the time the command returns, so whether it was on during the
    // load has to be noted from inside the load window.
    bool collectingDuringLoad = false;
    AnswerLiveLoad(
        [&] {
            collectingDuringLoad = CollectMode;
            AddPolicy("Live", kGuidA, "2");
        },
        false);
    // Collect mode carries on with the replication check, which needs a domain.
    testworld::Ui().AnswerMsgBox(vbOK, "This option requires you to be on a Windows 2000, 2003 or 2008 Domain");
    w->ColData_Click();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_TRUE(collectingDuringLoad);
    EXPECT_FALSE(CollectMode);
    // Every step up to the replication check marked, the checklist in front.
    CollectData* checklist = CollectDataWindow();
    ASSERT_TRUE(checklist);
    // Step 1 is marked because this run went through the Collect Data command. In the test on a
    // domain, where the checklist is started directly, only steps 2 and 3 carry marks.
    EXPECT_EQ(MarkedSteps(checklist), (QStringList{"1", "2", "3 in hand"}));
    EXPECT_TRUE(checklist->isVisible());
    // Positions are given in twips, 15 to the pixel, and divided as whole numbers: 5000 / 15 is
    // 333 and 4000 / 15 is 266.
    EXPECT_EQ(w->pos(), QPoint(5000 / 15, 4000 / 15));
    EXPECT_TRUE(Exists("C:\\Collect\\Data\\GPOInfo.TXT"));
    EXPECT_TRUE(Exists("C:\\Collect\\Data\\Version.txt"));
    EndCollectData();
}

TEST_F(Commands, ViewViaADMHandsTheSelectedRowToTheTemplateEditor) {
    VarnekFrm* w = OpenMain([] {
        AddPolicy("Alpha", kGuidA, "1");
        AddPolicy("Beta", kGuidB, "2");
    });
    auto& ui = testworld::Ui();
    // No row has been clicked yet, so the command has nothing to hand over and must say so instead
    // of opening the editor.
    ui.AnswerMsgBox(vbOK, "You must first select an entry in the Right hand area of the screen");
    w->ViewViaADM_Click();
    EXPECT_TRUE(ui.AllAnswered());

    w->RegTree_NodeClick(Node(w->RegTree, "Machine/Admin Template/Software/Policies/Contoso"));
    QTreeWidget* list = w->ListView1[0];
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // Found by the GPO name in column 3, since both rows show the same setting name. value(0)
    // gives a null pointer when nothing matches, which the next line catches.
    QTreeWidgetItem* beta = list->findItems("Beta", Qt::MatchExactly, 3).value(0);
    ASSERT_NE(beta, nullptr);
    w->ListView1_ItemClick(0, beta);
    ASSERT_TRUE(w->ViewViaADM->isEnabled());
    // Kept before the editor opens, so the index handed over can be compared with the row that was
    // selected.
    const qint32 row = w->SelectedPolFrmItemIndex;

    QStringList seen;
    // The globals are noted inside the call because they carry the hand-over only while the editor
    // is up; the checks further down find the GPO index and the mode cleared again.
    ViewerWindows.ShowViewViaADMScreen = [&] {
        seen << GPOs[size_t(EditorGPOIndex)].name + "|" + QString::number(ViewViaADMSettingIndex) + "|" +
                    (ViewViaADMMode ? "modal" : "-");
    };
    // A double-click opens it while the button is enabled.
    Q_EMIT list->itemDoubleClicked(beta, 0);
    EXPECT_EQ(seen, QStringList{"Beta|" + QString::number(row) + "|modal"});
    EXPECT_EQ(EditorGPOIndex, 0);
    EXPECT_FALSE(ViewViaADMMode);

    // A security row has no templates: the button is off and a double-click does nothing.
    w->RegTree_NodeClick(Node(w->RegTree, "Machine/Security/Password Policy"));
    EXPECT_FALSE(w->ViewViaADM->isEnabled());
    Q_EMIT w->ListView1[0]->itemDoubleClicked(w->ListView1[0]->topLevelItem(0), 0);
    // Still the one call from before, so the double-click obeys the disabled button and does not
    // reach the editor by another way.
    EXPECT_EQ(seen.size(), 1);
}

// ---- Shared routines ----

TEST_F(Commands, ShowSelectedGpoOpensAModalSubsetWindowOfItsDataSet) {
    VarnekFrm* w = OpenMain([] {
        AddPolicy("Alpha", kGuidA, "1");
        AddPolicy("Beta", kGuidB, "2");
    });
    ASSERT_EQ(NumGPO[1], 2);  // the first load copied data set 0
    struct Case {
        qint32 gpo;
        // The index First + Num is the last GPO of a set and First + 1 the first one. The cases
        // are therefore Beta in data set 0 and Alpha's copy in data set 1, which catches code that
        // looks only at one end or one set.
        short alt;
    } cases[] = {{FirstGPO[0] + NumGPO[0], 0}, {FirstGPO[1] + 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gpo);
        // ShowSelectedGPO takes no argument: the GPO to show, and through it the data set, comes
        // from this global.
        CurrentGPOIndex = c.gpo;
        bool shown = false;
        testworld::Ui().AnswerModal(
            [&](QDialog* dialog) {
                auto* subset = dialog->findChild<VarnekFrm*>();
                EXPECT_NE(subset, nullptr);
                // A plain return is used because the ASSERT macros need a function without a
                // return value and this answer has to return a number.
                if (!subset) return 0;
                shown = true;
                EXPECT_EQ(ShowAltDataSet, c.alt);
                EXPECT_EQ(subset->ScreenType, 2);
                EXPECT_TRUE(subset->ShowAllGPO);
                EXPECT_EQ(dialog->windowTitle(), GPOs[size_t(c.gpo)].name);
                EXPECT_EQ(subset->ViewAlt->isChecked(), c.alt == 1);
                QTreeWidgetItem* contoso = Node(subset->RegTree, "Machine/Admin Template/Software/Policies/Contoso");
                EXPECT_NE(contoso, nullptr);
                if (!contoso) return 0;
                subset->RegTree_NodeClick(contoso);
                // Each data set has its own list, so the number of the set picks the list as well.
                // The other GPO has the same setting, and its absence shows that the subset is
                // really limited to the chosen one.
                QTreeWidget* list = subset->ListView1[size_t(c.alt)];
                EXPECT_EQ(Column(list, 3), QStringList{GPOs[size_t(c.gpo)].name});
                // The window's own File > Close ends the modal show.
                return 0;
            },
            "QDialog");
        ShowSelectedGPO();
        // The checks above run inside the answer and would be skipped without a sound if the
        // window never appeared or held no viewer.
        EXPECT_TRUE(shown);
        // Put back after the modal show, or the main window would go on working on the alternate
        // data set.
        EXPECT_EQ(ShowAltDataSet, 0);
        EXPECT_EQ(SubsetCaption, GPOs[size_t(c.gpo)].name);
        EXPECT_EQ(GPOsToShow.size(), GPOs.size());
    }
    // The subset is a VarnekFrm too, so this makes sure that it did not take the place of the main
    // window.
    EXPECT_EQ(MainVarnekFrm.data(), w);
}

TEST(ViewerRoutines, DomainPrefixes) {
    // Entry 1 is the domain that goes without a prefix and entry 0 is unused. Names are compared
    // without regard to case: a known domain is shown in the table's spelling ("sales" gives
    // "[Sales] "), an unknown one as it was passed in.
    DomainInfo.assign(3, DomainEntry{});
    DomainInfo[1].Domain = "Corp";
    DomainInfo[2].Domain = "Sales";
    EXPECT_EQ(DomainPrefix(""), "");
    EXPECT_EQ(DomainPrefix("CORP"), "");
    EXPECT_EQ(DomainPrefix("corp"), "");
    EXPECT_EQ(DomainPrefix("sales"), "[Sales] ");
    EXPECT_EQ(DomainPrefix("Elsewhere"), "[Elsewhere] ");
    EXPECT_EQ(DomainPrefixByIndex(0), "");
    EXPECT_EQ(DomainPrefixByIndex(1), "");
    EXPECT_EQ(DomainPrefixByIndex(2), "[Sales] ");
    // Index 3 lies just past the table of three entries and must give an empty prefix instead of
    // reading beyond it.
    EXPECT_EQ(DomainPrefixByIndex(3), "");
    // With entry 0 alone there is no own domain to leave out, so the same "Corp" that had no
    // prefix above now gets one.
    DomainInfo.assign(1, DomainEntry{});
    EXPECT_EQ(DomainPrefix("Corp"), "[Corp] ");
}

TEST(ViewerRoutines, FitLabelTextKeepsTheLongestStartThatReachesTheLabel) {
    QLabel label;
    label.resize(200, 20);
    const QFontMetrics m(label.font());
    // Widths are compared in twips, 15 to the pixel, less a margin of 150: a label of 200 pixels
    // gives 200 * 15 - 150 = 2850, or 190 pixels of text.
    const int limit = label.width() * 15 - 150;
    auto width = [&](const QString& s) { return m.horizontalAdvance(s) * 15; };

    EXPECT_EQ(FitLabelText("Short", &label), "Short");
    for (const QString& text :
         {QString(40, 'W'), QString("Machine\\Admin Template\\Software\\Policies\\Microsoft\\Windows\\"
                                    "Control Panel\\International\\Calendars\\TwoDigitYearMax")}) {
        const QString fitted = FitLabelText(text, &label);
        ASSERT_TRUE(fitted.startsWith(".. ")) << fitted.toStdString();
        // Drops the three characters of the ".. " mark to get the part of the text that was kept.
        const QString kept = fitted.mid(3);
        EXPECT_TRUE(text.startsWith(kept));
        // The pair of checks pins down the cut: the kept start reaches the limit, and one
        // character less falls short of it. Both measure the two dots without the blank that
        // follows them.
        EXPECT_GE(width(".." + kept), limit);
        EXPECT_LT(width(".." + kept.chopped(1)), limit);
    }
    // The limit is now 5 * 15 - 150 = -75, which the dots alone already pass, so no character of
    // the text is kept.
    label.resize(5, 20);  // nothing fits at all
    EXPECT_EQ(FitLabelText("Anything", &label), ".. ");
}

TEST(ViewerRoutines, ResortListViewSortsAgainInTheListsOrder) {
    for (const int order : {0, 1}) {
        QTreeWidget list;
        SetUpListView(&list);
        list.setHeaderLabels({"Name", "Value"});
        for (const char* n : {"b", "d", "a"}) list.addTopLevelItem(new QTreeWidgetItem(QStringList{n, "x"}));
        // Columns are counted from 1 here but from 0 in SortKey, so setting 1 reads back as 0
        // below.
        SetListViewSort(&list, 1, order);
        // The rows stand as a, b, d or d, b, a, so row 1 is "b" in both orders. As "z" it belongs
        // at one end, and the list is out of order until it is sorted again.
        list.topLevelItem(1)->setText(0, "z");  // a cell changed in place
        ResortListView(&list);
        const QStringList want = order == 0 ? QStringList{"a", "d", "z"} : QStringList{"z", "d", "a"};
        EXPECT_EQ(Column(&list, 0), want);
        EXPECT_EQ(GetListViewSort(&list).SortOrder, order);
        EXPECT_EQ(GetListViewSort(&list).SortKey, 0);
    }
}

TEST(ViewerRoutines, UnloadTemplateEditorAsksItOnlyWhenItWasLoaded) {
    int unloads = 0;
    MainScreens[6].Unload = [&] { ++unloads; };
    // A flag left over from an earlier cancel. While the editor is not loaded the routine succeeds
    // without asking and without touching it.
    CancelFlag = VbTrue;
    EXPECT_TRUE(UnloadTemplateEditor());
    EXPECT_EQ(CancelFlag, VbTrue);
    EXPECT_EQ(unloads, 0);

    TemplateEditorLoaded = true;
    EXPECT_TRUE(UnloadTemplateEditor());
    EXPECT_EQ(unloads, 1);
    // The leftover flag has to be cleared before the editor is asked, because the answer is read
    // from that same flag and the old value would pass for a refusal.
    EXPECT_EQ(CancelFlag, 0);
    MainScreens[6].Unload = [&] {
        ++unloads;
        CancelFlag = VbTrue;  // the user cancelled its save question
    };
    // TemplateEditorLoaded is still true, as the first hook did not change it, so the editor is
    // asked a second time and its cancel comes back as false.
    EXPECT_FALSE(UnloadTemplateEditor());
    EXPECT_EQ(unloads, 2);
}

// ---- The Group Policy editor ----

class EditGpo : public testing::Test {
protected:
    // Builds a domain whose two controllers are both listed in the hosts file. DomainInfo names
    // dc2 while most tests put dc1 into the GPO's path, so the server in the path and the domain's
    // own controller can be told apart. The GPO is selected through CurrentGPOIndex, which
    // EditSelectedGPO reads.
    void SetUp() override {
        testworld::WriteFile(testworld::World() + "/env",
                             "USERDNSDOMAIN=CORP.EXAMPLE\nLOGONSERVER=\\\\DC1\nCOMPUTERNAME=TESTPC\n");
        testworld::WriteFile(testworld::World() + "/hosts", "dc1.corp.example 127.0.0.1\ndc2.corp.example 127.0.0.1\n");
        model::NewModel();
        DomainInfo.assign(2, DomainEntry{});
        DomainInfo[1].Domain = "CORP";
        DomainInfo[1].DNSName = "corp.example";
        DomainInfo[1].UsedServer = "dc2.corp.example";
        model::GpoSpec g;
        g.guid = kGuidA;
        g.name = "Alpha";
        gpo = model::AddGpo(g);
        SetDataSetCounts(0);
        CurrentGPOIndex = gpo;
        // The C$ share of the test machine is where C:\Windows\System32 is looked up. The slash at
        // the end lets file names be joined on directly.
        system32 = testworld::World() + "/machines/TESTPC/shares/C$/Windows/System32/";
        argsFile = testworld::Root() + "/mmc-args.txt";
    }
    // MMC.exe: a program that writes the arguments it was given, one a line.
    void InstallMmc(bool executable = true) {
        // The name differs in case from the MMC.exe that the program asks for, so the lookup must
        // ignore case. The script quotes its arguments, so one that contains blanks still makes a
        // single line.
        testworld::WriteFile(system32 + "mmc.EXE",
                             ("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + argsFile + "'\n").toUtf8());
        // Without the execute right the file is found but cannot be started, which separates a
        // failed launch from a missing program.
        QFile::setPermissions(system32 + "mmc.EXE", executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                               : QFile::ReadOwner | QFile::WriteOwner);
    }
    QStringList LaunchedWith() {
        // The script runs as a process of its own, so its output is waited for, up to ten seconds.
        // The size is tested and not mere existence, because the shell creates the file before
        // anything is written to it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(argsFile).size() > 0; }, 10000));
        return QString::fromUtf8(testworld::ReadFile(argsFile)).split('\n', Qt::SkipEmptyParts);
    }
    qint32 gpo = 0;
    QString system32, argsFile;
};

TEST_F(EditGpo, MissingPreconditionsAreReported) {
    auto& ui = testworld::Ui();
    // Each step supplies what the one before lacked, which fixes the order of the checks: a
    // selected GPO, a server that answers, the MMC program, then a console file.
    CurrentGPOIndex = 0;
    ui.AnswerMsgBox(vbOK, "You must select a Policy");
    EditSelectedGPO();

    CurrentGPOIndex = gpo;
    // Names under .invalid are reserved and never resolve, so this server cannot be reached on
    // whatever machine the test runs.
    GPOs[size_t(gpo)].ADsPath = "LDAP://gone.invalid/CN=" + kGuidA + ",CN=Policies,CN=System,DC=corp,DC=example";
    ui.AnswerMsgBox(vbOK, "Unable to contact server 'gone.invalid'");
    EditSelectedGPO();

    GPOs[size_t(gpo)].ADsPath = "LDAP://dc1.corp.example/CN=" + kGuidA + ",CN=Policies,CN=System,DC=corp,DC=example";
    ui.AnswerMsgBox(vbOK, "Cannot locate MMC program 'C:\\Windows\\system32\\MMC.exe'");
    EditSelectedGPO();

    InstallMmc();
    // Neither console file exists here. The box names gpedit.msc, the one tried last.
    ui.AnswerMsgBox(vbOK, "Cannot locate GPEdit MSC 'C:\\Windows\\system32\\gpedit.msc'");
    EditSelectedGPO();
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_FALSE(QFileInfo::exists(argsFile));
}

TEST_F(EditGpo, TheConsoleStartsOnTheGpoThroughTheServerItNames) {
    InstallMmc();
    // Stored in capitals while the expected argument has gpme.msc: the file is found whatever its
    // case and passed on in the program's own spelling.
    testworld::WriteFile(system32 + "GPME.msc", "console");
    const QString path = "LDAP://dc1.corp.example/CN=" + kGuidA + ",CN=Policies,CN=System,DC=corp,DC=example";
    GPOs[size_t(gpo)].ADsPath = path;
    EditSelectedGPO();
    EXPECT_EQ(LaunchedWith(), (QStringList{"C:\\Windows\\system32\\gpme.msc", "/gpobject:" + path}));
}

TEST_F(EditGpo, WithoutGpmeTheEditorConsoleIsUsed) {
    InstallMmc();
    testworld::WriteFile(system32 + "gpedit.msc", "console");
    const QString path = "LDAP://dc1.corp.example/CN=" + kGuidA + ",CN=Policies,CN=System,DC=corp,DC=example";
    GPOs[size_t(gpo)].ADsPath = path;
    EditSelectedGPO();
    EXPECT_EQ(LaunchedWith(), (QStringList{"C:\\Windows\\system32\\gpedit.msc", "/gpobject:" + path}));
}

TEST_F(EditGpo, AConsoleThatFailsToStartOffersTheOtherOne) {
    // MMC is present but not executable throughout this test, so each launch below fails after all
    // the files have been found.
    InstallMmc(false);
    testworld::WriteFile(system32 + "gpme.msc", "console");
    GPOs[size_t(gpo)].ADsPath = "LDAP://dc1.corp.example/CN=" + kGuidA + ",CN=Policies,CN=System,DC=corp,DC=example";
    auto& ui = testworld::Ui();
    // "No" ends the matter: no further answer is queued for this call, so the editor console must
    // not be tried.
    ui.AnswerMsgBox(vbNo, "Failed to launch GPME.msc");
    EditSelectedGPO();
    ui.AnswerMsgBox(vbYes,
                    "Launch parameter = \"C:\\Windows\\system32\\MMC.exe\" \"C:\\Windows\\system32\\gpme.msc\" "
                    "/gpobject:\"LDAP://dc1.corp.example/CN=");
    // "Yes" moves on to gpedit.msc, which does not exist yet, so the fallback stops at its own
    // check for the file.
    ui.AnswerMsgBox(vbOK, "Cannot locate GPEdit MSC");
    EditSelectedGPO();
    // With the file in place the fallback gets as far as starting MMC, which fails again. The last
    // box only reports this, as there is no other console left to offer.
    testworld::WriteFile(system32 + "gpedit.msc", "console");
    ui.AnswerMsgBox(vbYes, "Do you want to launch GPEDIT?");
    ui.AnswerMsgBox(vbOK, "Failed to launch GPEdit");
    EditSelectedGPO();
    EXPECT_TRUE(ui.AllAnswered());
}

TEST_F(EditGpo, AServerlessPathUsesTheDomainsCurrentController) {
    InstallMmc();
    testworld::WriteFile(system32 + "gpme.msc", "console");
    const QString path = "LDAP://CN=" + kGuidA + ",CN=Policies,CN=System,DC=corp,DC=example";
    GPOs[size_t(gpo)].ADsPath = path;
    EditSelectedGPO();
    // The path is passed on as it stands: the controller is used to test the connection and is not
    // written into the argument.
    EXPECT_EQ(LaunchedWith(), (QStringList{"C:\\Windows\\system32\\gpme.msc", "/gpobject:" + path}));

    // The controller is what is pinged, and named when it does not answer.
    DomainInfo[1].UsedServer = "dc9.invalid";
    testworld::Ui().AnswerMsgBox(vbOK, "Unable to contact server 'dc9.invalid'");
    EditSelectedGPO();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST_F(EditGpo, OutsideADomainNothingStarts) {
    testworld::WriteFile(testworld::World() + "/env", "LOGONSERVER=\\\\TESTPC\nCOMPUTERNAME=TESTPC\n");
    // The environment from the set-up may already have been read, so the cached values are dropped
    // to make the new file count.
    ResetEnvCache();
    // Installed so that a missing MMC cannot be what stops the launch. The empty place where the
    // argument file would be shows that it was not started.
    InstallMmc();
    testworld::Ui().AnswerMsgBox(vbOK, "You must be connected to a Windows 2000 domain");
    EditSelectedGPO();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_FALSE(QFileInfo::exists(argsFile));
}

}  // namespace
