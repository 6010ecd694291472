// What "Do It For me" does on the screens it drives: the GPO list's export
// and subsets, the link diagram's first visible box, the viewer's search and
// View Via ADM, and, inside a domain, the workstation results with the
// workstation choice.
#include "WizardFixture.h"

#include "../scanning/WorkstationsFixture.h"
#include "../viewer/StartOnSample.h"
#include "domainviews/GPOSelect.h"
#include "domainviews/LinkDiag.h"
#include "foundation/MyFileHandler.h"
#include "foundation/OKGeneral.h"
#include "foundation/PrintMsgBox.h"
#include "foundation/Regedit.h"
#include "platform/Registry.h"
#include "runstate/TaskWizardState.h"
#include "scanning/CheckSynch.h"
#include "scanning/GrpPol.h"
#include "startup/Navigation.h"
#include "viewer/VarnekFrm.h"
#include "viewer/ViewerRoutines.h"
#include "wizard/SelWorkstation.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidgetItemIterator>

using namespace wiztest;

namespace {

// Runs wizard actions against GPO models built in memory, the shipped sample's link diagram and a
// folder of stored workstation results, then looks at the windows and globals they leave behind. A
// test queues its answers with testworld::Ui(), opens the wizard and calls DoIt, so an answer has
// to be queued before the click that raises its prompt. Handlers for modal dialogs run while the
// action is still in progress; they copy state into locals that are checked once DoIt returns.
// AllAnswered then shows that the queued prompts really came. Windows and model data are global,
// so fixtures or the test's last lines take them down.
QStringList Ticked(const QTreeWidget* list) {
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->checkState(0) == Qt::Checked) names << list->topLevelItem(i)->text(0);
    return names;
}

// Gives a test the viewer and GPO list wiring but no window: the test opens those itself, through
// Open for Machine-side GPOs or through OpenMain and OpenWizard for another model.
class WizardOnModel : public VarnekWindowTest {
protected:
    void SetUp() override {
        VarnekWindowTest::SetUp();
        InstallViewerWiring();
        InstallDomainViewsWiring();
        SetProgramFolder(testpaths::BinDir());
    }
    void TearDown() override {
        // Deleting a null pointer does nothing, so this also works for a test that stopped before
        // its wizard or viewer was opened.
        delete TheWizard.data();
        UnloadGPOSelect();
        delete MainVarnekFrm.data();
    }
    // GPOs named as given, each with one Machine-side template value under
    // Soft\<name>.
    Wizard* Open(const QStringList& names) {
        OpenMain([names] {
            for (const QString& n : names) {
                model::GpoSpec g;
                g.name = n;
                // The leading 0 puts the row on the Machine side; ViewViaAdm passes 1 for the user
                // side. "Alpha" gives the key Soft\Alpha with value v set to 1, which ViewerHasKey
                // finds under Machine/Admin Template/Soft/Alpha.
                g.rows = {Row(0, AdminTemplateExt, "Soft\\" + n, "v", "1")};
                model::AddGpo(g);
            }
        });
        // Domains count from index 1, so two slots mean one domain. A size of 1 means none, which
        // the replication test relies on.
        DomainInfo.resize(2);
        DomainInfo[1].Domain = "CORP";
        return OpenWizard();
    }
    static bool ViewerHasKey(const QString& name) {
        return Node(MainVarnekFrm->RegTree, "Machine/Admin Template/Soft/" + name) != nullptr;
    }
};

TEST_F(WizardOnModel, ShowPrintExportsTheGpoListAndUnloadsTheListItOpened) {
    Wizard* w = Open({"Alpha", "Beta"});
    QString key;
    testworld::Ui()
        .AnswerMsgBox(vbOK, "I will export the GPO Descriptions")
        .AnswerModal(
            [&key](QDialog* d) {
                // RepKey has to be read here, while the dialog still exists; the test sees only
                // the copy.
                key = static_cast<PrintMsgBox*>(d)->RepKey;
                return 0;
            },
            "PrintMsgBox");
    DoIt(w, "Show Print");
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(key, "GPOs");
    ASSERT_EQ(LineCount, 3);
    EXPECT_TRUE(LineBuffer[2].startsWith(" Alpha\t") || LineBuffer[3].startsWith(" Alpha\t"));
    EXPECT_FALSE(GPOSelectLoaded);
}

TEST_F(WizardOnModel, PolicySubsetOfTwoGposShowsOnlyTheFirst) {
    Wizard* w = Open({"Alpha", "Beta"});
    // Ticked beforehand so that finding it clear at the end proves the action cleared it.
    MainVarnekFrm->HideMatching->setChecked(true);
    testworld::Ui().AnswerMsgBox(vbOK, "I will display the first policy only");
    DoIt(w, "Policy Subset");
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    auto* list = static_cast<GPOSelect*>(GPOSelectWindow(false));
    ASSERT_TRUE(list);
    // The first GPO is taken from the list itself, so the test doesn't depend on the sort order.
    // Row texts start with a space: " Alpha" is trimmed to "Alpha" for the viewer lookup, and the
    // space is put back for the comparison with the ticked rows.
    const QString first = list->ListView1[0]->topLevelItem(0)->text(0).trimmed();
    EXPECT_EQ(Ticked(list->ListView1[0]), QStringList{" " + first});
    EXPECT_FALSE(MainVarnekFrm->HideMatching->isChecked());
    EXPECT_TRUE(ViewerHasKey(first));
    EXPECT_FALSE(ViewerHasKey(first == "Alpha" ? "Beta" : "Alpha"));
    EXPECT_EQ(MainVarnekFrm->pos(), QPoint(0, 0));
    EXPECT_FALSE(TaskWizardRunning);
}

TEST_F(WizardOnModel, WithOneGpoSubsetAndCompareEndWithTheirMessagesAndTickNothing) {
    Wizard* w = Open({"Alone"});
    // The list is opened before the action so that its ticks can be recorded. The later checks
    // compare with that record and not with an empty list, since rows may be ticked from the
    // start.
    auto* list = static_cast<GPOSelect*>(GPOSelectWindow(true));
    const QStringList before = Ticked(list->ListView1[0]);
    testworld::Ui()
        .AnswerMsgBox(vbOK, "There is only one policy loaded for display")
        .AnswerMsgBox(vbOK, "We require at least two policies in the Alternate set");
    DoIt(w, "Policy Subset");
    EXPECT_EQ(Ticked(list->ListView1[0]), before);
    DoIt(w, "Compare 2 Policies");
    EXPECT_EQ(Ticked(list->ListView1[0]), before);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    // The windows it showed stay open.
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->pos(), QPoint(0, 0));
}

TEST_F(WizardOnModel, PolicySearchPutsTheAnswerInTheFindBoxAndShowsTheFirstMatch) {
    Wizard* w = Open({"Alpha", "Beta"});
    testworld::Ui().AnswerInput(QString("Beta"), "Enter a search string");
    DoIt(w, "Policy Search");
    EXPECT_EQ(MainVarnekFrm->Text1->text(), "Beta");
    // The search must have moved the tree's current item, which is null if nothing was ever
    // selected; the next line dereferences it.
    ASSERT_TRUE(MainVarnekFrm->RegTree->currentItem());
    EXPECT_EQ(MainVarnekFrm->RegTree->currentItem()->text(0), "Beta");
    // A cancelled or empty answer searches nothing.
    testworld::Ui().AnswerInput(std::nullopt).AnswerMsgBox(vbOK, "Search aborted");
    DoIt(w, "Policy Search");
    // The first search left "Beta" in the box, so an empty box shows that the cancelled answer
    // replaced it.
    EXPECT_TRUE(MainVarnekFrm->Text1->text().isEmpty());
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST_F(WizardOnModel, ViewViaAdmHandsAUserSideTemplateToTheViewer) {
    // Open makes Machine-side rows only, so this model is built directly, with a single GPO whose
    // one setting is on the user side.
    OpenMain([] {
        model::GpoSpec g;
        g.name = "UsersOnly";
        g.rows = {Row(1, AdminTemplateExt, "Soft\\U", "u", "1")};
        model::AddGpo(g);
    });
    Wizard* w = OpenWizard();
    // Drops prompts recorded while the windows opened, so the loop below reports only those the
    // action raised.
    testworld::Ui().Clear();
    qint32 handed = -1;
    // Stands in for the ADM screen and records the GPO index at the moment of the call. A result
    // of -1 would mean the action never got that far.
    ViewerWindows.ShowViewViaADMScreen = [&handed] { handed = EditorGPOIndex; };
    DoIt(w, "View Via ADM");
    EXPECT_EQ(handed, 1);
    for (const auto& p : testworld::Ui().Prompts())
        ADD_FAILURE() << p.kind.toStdString() << ": " << p.text.toStdString();
    EXPECT_FALSE(ViewViaADMMode);
}

// The link diagram of the sample: the first visible box as drawn (the
// topmost, then the leftmost) is the one used, whatever its index.
TEST(WizardOnLinks, OuAndGpoPropertiesUseTheFirstVisibleBoxOrSaySoWhenNoneIs) {
    StartVarnekOnSample();
    Wizard* w = OpenWizard();
    auto* d = static_cast<LinkDiag*>(LinkDiagWindow(true));
    d->show();
    // Pairs compare Top first and Left second: a box at (10, 300) comes before one at (20, 5), but
    // after one at (10, 40). On an exact tie the lower index stays. The result is -1 when no box
    // both exists and is visible.
    auto firstDrawn = [](const std::vector<DiagramBox>& boxes) {
        qint32 first = -1;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const DiagramBox& b = boxes[i];
            if (!b.Exists || !b.Visible) continue;
            if (first < 0 || std::pair(b.Top, b.Left) < std::pair(boxes[size_t(first)].Top, boxes[size_t(first)].Left))
                first = qint32(i);
        }
        return first;
    };
    const qint32 ou = firstDrawn(d->OrgName);
    const qint32 gpo = firstDrawn(d->PolName);
    ASSERT_GE(ou, 0);
    ASSERT_GE(gpo, 0);
    // The topmost GPO box is drawn above every other visible one.
    for (size_t i = 0; i < d->PolName.size(); ++i)
        if (d->PolName[i].Exists && d->PolName[i].Visible && qint32(i) != gpo) {
            EXPECT_LE(d->PolName[size_t(gpo)].Top, d->PolName[i].Top) << i;
        }
    // Hiding the current first boxes makes the expected answer move to the next ones, so an action
    // that ignored visibility would open the wrong OU or GPO.
    d->OrgName[size_t(ou)].Visible = false;
    d->PolName[size_t(gpo)].Visible = false;
    const qint32 nextOu = firstDrawn(d->OrgName);
    const qint32 nextGpo = firstDrawn(d->PolName);
    qint32 shownOu = -1, shownGpo = -1;
    testworld::Ui()
        .AnswerModal(
            [&shownOu](QDialog*) {
                // The current OU is read while its dialog is open, which is when the action's
                // choice matters; the GPO handler does the same.
                shownOu = CurrentOU;
                return 0;
            },
            "OUInfo")
        .AnswerModal(
            [&shownGpo](QDialog*) {
                shownGpo = CurrentGPOIndex;
                return 0;
            },
            "PolInfo");
    DoIt(w, "OU Properties");
    DoIt(w, "GPO Properties");
    EXPECT_EQ(shownOu, nextOu);
    EXPECT_EQ(shownGpo, nextGpo);

    // A maximised wizard leaves the screen its action opened in front.
    w->showMaximized();
    // The wizard must be the active window first, otherwise the diagram being active later would
    // prove nothing. Activation goes through the window system and may arrive late, hence the
    // waits.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }, 5000));
    d->hide();
    DoIt(w, "Link Overview");
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([d] { return QApplication::activeWindow() == d; }, 5000));

    // With no box left visible, both actions must end in their messages; the diagram itself is
    // still expected to be shown.
    for (auto& b : d->OrgName) b.Visible = false;
    for (auto& b : d->PolName) b.Visible = false;
    testworld::Ui()
        .AnswerMsgBox(vbOK, "Could not find an OU to display")
        .AnswerMsgBox(vbOK, "Could not find a GPO to display");
    DoIt(w, "OU Properties");
    DoIt(w, "GPO Properties");
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_TRUE(d->isVisible());
    // A plain TEST has no TearDown, so the windows are removed here, the wizard first as in the
    // fixtures.
    delete w;
    UnloadLinkDiag();
    delete MainVarnekFrm.data();
}

// Inside a domain, the workstation results on a fixture results folder.
class WizardOnWorkstations : public WorkstationsTest {
protected:
    void SetUp() override {
        WorkstationsTest::SetUp();
        InstallScanningWiring();
        ShowProcessMonitor.Clear();
        CreateGpoModelArrays(3);
        // Points the program's stored results folder at the fixture's, so the actions read the
        // test's workstation files.
        SetRegString(HKEY_CURRENT_USER, GetProgramRegRoot() + "\\Directories", "Store PC File", PCFilePath, 2);
        InstallNetExe();
        SetProgramFolder(testpaths::BinDir());
    }
    void TearDown() override {
        delete TheWizard.data();
        UnloadGrpPol();
    }
    // Null while the results window isn't open, so callers check it before use.
    static GrpPol* Results() { return static_cast<GrpPol*>(GrpPolWindow(false)); }
};

TEST_F(WizardOnWorkstations, ShowWrongSaysWhenNothingIsScanned) {
    Wizard* w = OpenWizard();
    testworld::Ui().AnswerMsgBox(vbOK, "There are no scanned machines. You must first scan some machines");
    DoIt(w, "Show wrong");
    ASSERT_TRUE(Results());
    EXPECT_TRUE(Results()->isVisible());
    EXPECT_EQ(Results()->pos(), QPoint(0, 0));
    // With nothing scanned the filter must stay off; the next test expects it on once there are
    // results.
    EXPECT_FALSE(Results()->remMatched->isChecked());
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST_F(WizardOnWorkstations, ShowWrongHidesTheMachinesWhosePoliciesAreCurrent) {
    UseFixture("oltrane.test");
    AddModelGpo("OLTRANE", "{31B2F340-016D-11D2-945F-00C04FB984F9}", 4099);
    Wizard* w = OpenWizard();
    DoIt(w, "Show wrong");
    GrpPol* g = Results();
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->remMatched->isChecked());
    // PC7's policies are current; PC1 and PC10 stay.
    QStringList rows;
    for (int i = 0; i < g->List1[0]->count(); ++i) rows << g->List1[0]->item(i)->text();
    EXPECT_EQ(rows, (QStringList{"PC1", "PC10"}));
    // Checked before the second run, which does raise a message.
    EXPECT_TRUE(testworld::Ui().Prompts().empty());

    // When nothing is left after the filter, it says all are correct.
    for (size_t i = 1; i < Workstations.size(); ++i) Workstations[i].Hidden = true;
    testworld::Ui().AnswerMsgBox(vbOK, "All scanned machines have correct policies");
    DoIt(w, "Show wrong");
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(g->List1[0]->count(), 0);
    EXPECT_FALSE(TaskWizardRunning);
}

TEST_F(WizardOnWorkstations, ScanAllSelectsBothListsAndScansEach) {
    UseFixture("oltrane.test");
    Wizard* w = OpenWizard();
    // Message boxes without a queued answer are tolerated here; the test is about the two scans.
    testworld::Ui().SetLenientMsgBoxes(true);
    // Each of the two lists goes to the scan master in turn, all its rows selected.
    QList<int> selectedPerScan;
    for (int scan = 0; scan < 2; ++scan)
        testworld::Ui().AnswerModal(
            [&selectedPerScan](QDialog*) {
                int selected = 0;
                // The window may be missing if the action failed, and the handler then records 0
                // instead of crashing.
                if (GrpPol* g = Results())
                    for (QListWidget* list : g->List1) selected += int(list->selectedItems().size());
                selectedPerScan << selected;
                // Turning down the first scan must not stop the second, since two recorded counts
                // are expected.
                return int(QDialog::Rejected);
            },
            "MonitorScans");
    DoIt(w, "Scan all");
    GrpPol* g = Results();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->pos(), QPoint(0, 0));
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    ASSERT_EQ(selectedPerScan.size(), 2);
    // Only the first scan has to carry rows; the second list may be empty in this fixture.
    EXPECT_GT(selectedPerScan[0], 0);
}

TEST_F(WizardOnWorkstations, TheWorkstationChoiceScansTheChosenEntryOrSaysItFoundNone) {
    UseFixture("oltrane.test");
    Wizard* w = OpenWizard();
    auto& ui = testworld::Ui();
    QString chosen;
    QStringList selected;  // what the scan master was given
    ui.AnswerModal(
        [&ui, &chosen, &selected](QDialog* d) {
            auto* dialog = static_cast<SelWorkstation*>(d);
            EXPECT_EQ(dialog->windowTitle(), "Select Workstation");
            EXPECT_TRUE(TaskWizardRunning);
            EXPECT_GT(dialog->List1->count(), 0);
            // The first click comes with no entry chosen. It must raise this message and leave the
            // dialog open, because the handler goes on to choose an entry and click again.
            ui.AnswerMsgBox(vbOK, "Unable to locate Machine name");
            QTest::mouseClick(dialog->Command1, Qt::LeftButton);
            EXPECT_FALSE(ui.Prompts().empty());
            // The last row is used, so a scan that simply took the first entry would be noticed
            // when there are several.
            dialog->List1->setCurrentRow(dialog->List1->count() - 1);
            chosen = dialog->List1->currentItem()->text();
            // Queued before the second click, as that click can lead on to the scan.
            ui.AnswerModal(
                [&selected](QDialog*) {
                    if (GrpPol* g = Results())
                        for (QListWidget* list : g->List1)
                            for (QListWidgetItem* item : list->selectedItems()) selected << item->text();
                    return int(QDialog::Rejected);
                },
                "MonitorScans");
            QTest::mouseClick(dialog->Command1, Qt::LeftButton);
            // Passes on the result the button itself set, so the action continues as it would
            // after a real click.
            return dialog->result();
        },
        "SelWorkstation");
    DoIt(w, "Scan single workstation");
    EXPECT_TRUE(ui.AllAnswered());
    ASSERT_TRUE(Results());
    // Both lists together must hold exactly one selected row, the chosen one; a selection left
    // over from elsewhere would fail this.
    EXPECT_EQ(selected, QStringList{chosen});
}

}  // namespace

namespace {

TEST_F(WizardOnWorkstations, ReplicationChecksOpenTheirScreensAndRunTheirChecks) {
    Wizard* w = OpenWizard();
    auto& ui = testworld::Ui();
    // The check runs the scan master's version check, then shows its grids.
    InstallReplicationWiring();
    // The version check is turned down, yet the replication screen must still be visible
    // afterwards.
    ui.AnswerModal([](QDialog*) { return int(QDialog::Rejected); }, "MonitorScans");
    DoIt(w, "Repl Check");
    EXPECT_TRUE(ui.AllAnswered());
    ASSERT_TRUE(CheckSynchWindow(false));
    EXPECT_TRUE(CheckSynchWindow(false)->isVisible());
    // Closed so that the second half starts without it; otherwise the flag seen during the timer
    // could come from this window.
    UnloadCheckSynch();
    ASSERT_FALSE(CheckSynchLoaded);

    // The timer over the replication check it opened, which goes again after.
    DomainInfo.assign(1, DomainEntry());
    bool openDuringTimer = false;
    // The callback runs when the message comes up, while the action is still under way. It is the
    // one moment to see that the replication screen is loaded and the running flag is up, since
    // the screen is gone once DoIt returns.
    ui.AnswerMsgBoxAfter([&openDuringTimer] { openDuringTimer = CheckSynchLoaded && TaskWizardRunning; }, vbOK,
                         "There are no domains to scan");
    DoIt(w, "Single Repl Check");
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_TRUE(openDuringTimer);
    EXPECT_FALSE(CheckSynchLoaded);
}

}  // namespace
