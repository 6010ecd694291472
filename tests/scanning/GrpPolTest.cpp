// The workstation results screen driven through its controls: opened from
// the navigation bar on a fixture folder, its lists, details and filters,
// scanning's hand-over, Delete, printing, another work file, an archive, the
// include/exclude editor and the windows it cannot open yet.
#include "CollectChecklist.h"
#include "WorkstationsFixture.h"

#include "acquisition/Archive.h"
#include "acquisition/LoadControl.h"
#include "app/Wiring.h"
#include "foundation/MyFileHandler.h"
#include "foundation/OKGeneral.h"
#include "foundation/PrintMsgBox.h"
#include "foundation/Regedit.h"
#include "foundation/Reports.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "scanning/EditItem.h"
#include "scanning/ExcludeList.h"
#include "scanning/GrpPol.h"
#include "scanning/MonitorScans.h"
#include "startup/Navigation.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// The identifier Windows gives the Default Domain Policy in every domain. PC1's first row is
// matched to the directory's version through it.
const QString kDefaultPolicyGrpPolTest = "{31B2F340-016D-11D2-945F-00C04FB984F9}";

// Gives the texts in display order, so comparing the result with a list checks the sorting as well
// as the content.
QStringList Rows(QListWidget* list) {
    QStringList out;
    for (int r = 0; r < list->count(); ++r) out << list->item(r)->text();
    return out;
}

// Replaces the selection, so what was chosen before is dropped, and a text that is not in the list
// leaves nothing chosen. The comparison is exact: "PC1" does not pick "PC10". Changing the
// selection fires the list's signal, which is how the tests make the details panel follow.
void Select(QListWidget* list, const QString& text) {
    list->clearSelection();
    for (int r = 0; r < list->count(); ++r)
        if (list->item(r)->text() == text) list->item(r)->setSelected(true);
}

// Prepares a world with two domains, results for PC1, PC10 and PC7, and a fake Net.exe that
// decides who is online. The tests then open the real window and work its controls. Message boxes
// and dialogs are answered from a queue, so an answer has to be queued before the click that
// raises its box.
class ResultsScreen : public WorkstationsTest {
protected:
    // The world must be complete before a test calls Open, because opening the window already
    // reads the results and the online list. The model policy gets version 4099, the same number
    // PC1 recorded, so that row counts as current. The registry value names the work file and is
    // rewritten when another one is chosen.
    void SetUp() override {
        WorkstationsTest::SetUp();
        InstallScanningWiring();
        ShowProcessMonitor.Clear();
        CreateGpoModelArrays(3);
        AddModelGpo("OLTRANE", kDefaultPolicyGrpPolTest, 4099);
        SetRegString(HKEY_CURRENT_USER, GetProgramRegRoot() + "\\Directories", "Store PC File", PCFilePath, 2);
        UseFixture("oltrane.test");
        InstallNetExe();
    }
    // The window is reached through a global accessor, so it is unloaded here and the next test
    // begins with a new one.
    void TearDown() override { UnloadGrpPol(); }
    // Opens the window by its screen number, as the navigation bar does, and then fetches it. A
    // fatal assertion cannot be used in a function that returns a value, so a failed cast is only
    // reported here and callers must test the pointer with ASSERT_TRUE before using it.
    GrpPol* Open() {
        ShowScreen(5);
        auto* w = qobject_cast<GrpPol*>(GrpPolWindow(false));
        EXPECT_TRUE(w);
        return w;
    }
};

}  // namespace

TEST_F(ResultsScreen, OpensFromTheNavigationBarWithDetailsAndRedOldRows) {
    GrpPol* w = Open();
    ASSERT_TRUE(w);
    EXPECT_TRUE(GrpPolLoaded);
    EXPECT_EQ(w->windowTitle(), "Group Policies Applied");
    // Index 5 is the number given to ShowScreen: the button of the screen now showing is disabled.
    EXPECT_FALSE(w->HotPadCmd[5]->isEnabled());
    // The View menu: the screens after Home, then the window's own entries.
    QStringList view;
    // Separators and hidden entries are left out, so that the positions compared below are those
    // of neighbouring visible entries.
    for (QAction* a : w->ViewMenu->actions())
        if (!a->isSeparator() && a->isVisible()) view << a->text();
    EXPECT_EQ(view.indexOf(ScreenTexts(0).MenuCaption) + 1, view.indexOf(ScreenTexts(1).MenuCaption));
    EXPECT_EQ(view.mid(view.size() - 4),
              (QStringList{"View Resultant &Policies", "&OnLine Only", "Non Current Versions", "&Reshow All"}));
    // The order is by text, not by number: "PC10" comes before "PC7" because '1' sorts before '7'.
    EXPECT_EQ(Rows(w->List1[0]), (QStringList{"PC1", "PC10", "PC7"}));
    // A machine of the second domain carries its domain in brackets, while one of the first domain
    // is shown by its bare name.
    EXPECT_EQ(Rows(w->List1[1]), (QStringList{"NEWPC", "[SECOND] SECPC"}));
    EXPECT_EQ(w->Label2[0]->text(), "Scanned: 3");
    EXPECT_EQ(w->Label2[1]->text(), "Unscanned: 2");

    // PC1 is chosen: its scan, system, user and loopback; the directory's
    // 4099 is current, the unknown "[x]" red with "**".
    EXPECT_EQ(w->ScanDate->text(), "Scanned: 09-Dec-25 12:00");
    EXPECT_EQ(w->OS->text(), "Oper Sys: 10.0");
    EXPECT_EQ(w->UserCap->text(), "User: alice");
    EXPECT_EQ(w->Loopback->text(), "Loopback=Merge");
    ASSERT_EQ(w->ListView1->topLevelItemCount(), 2);
    QTreeWidgetItem* current = w->ListView1->topLevelItem(0);
    // The order number is padded to three characters, "  1", and the source is shortened to
    // "[Domain]". The printed report gives the full directory path instead.
    EXPECT_EQ(QStringList({current->text(0), current->text(1), current->text(2), current->text(3), current->text(4),
                           current->text(5)}),
              QStringList({"Default Domain Policy", "4099", "Machine", "Scripts", "  1", "[Domain]"}));
    EXPECT_NE(current->foreground(1).color(), QColor(255, 0, 0));
    QTreeWidgetItem* unknown = w->ListView1->topLevelItem(1);
    EXPECT_EQ(unknown->text(0), "[x]");
    EXPECT_EQ(unknown->text(1), "2**");
    EXPECT_EQ(unknown->text(2), "User");
    EXPECT_EQ(unknown->foreground(0).color(), QColor(255, 0, 0));
    EXPECT_EQ(w->Errors->text(), "At least one Policy (indicated by '**') is an old version");

    // PC10 reported no user domain: only its machine rows.
    Select(w->List1[0], "PC10");
    EXPECT_EQ(w->UserCap->text(), "User in Different Domain");
    EXPECT_EQ(w->Loopback->text(), "No LoopBack");
    ASSERT_EQ(w->ListView1->topLevelItemCount(), 1);
    // Version 5 belongs to a policy the model directory does not hold, so it is marked old just as
    // "[x]" is.
    EXPECT_EQ(w->ListView1->topLevelItem(0)->text(1), "5**");
    // A click on the unscanned list leaves the panel as it was.
    w->List1[1]->item(0)->setSelected(true);
    EXPECT_EQ(w->UserCap->text(), "User in Different Domain");

    // The filters act on the scanned list only.
    w->RemOffline->trigger();
    EXPECT_EQ(Rows(w->List1[0]), (QStringList{"PC1", "PC10"}));
    EXPECT_EQ(w->List1[1]->count(), 2);
    w->RemOffline->trigger();
    EXPECT_EQ(w->List1[0]->count(), 3);
    w->remMatched->trigger();  // PC7's old Windows counts as current
    EXPECT_EQ(Rows(w->List1[0]), (QStringList{"PC1", "PC10"}));
    // A policy version keeps the user part in the high 16 bits and the machine part in the low 16.
    // 2 << 16 is therefore user version 2, machine version 0, which makes PC1's user row with
    // version 2 current. PC1 then has no old row left and the filter drops it.
    AddModelGpo("OLTRANE", "{AAAAAAAA-0000-0000-0000-000000000001}", 2 << 16);
    w->RefreshScreen();
    EXPECT_EQ(Rows(w->List1[0]), (QStringList{"PC10"}));
    // PC10 is the last row the filter leaves, so hiding it empties the list. The caption counts
    // the rows shown, not the results stored.
    Workstations[size_t(IndexOf("PC10"))].Hidden = true;
    w->RefreshScreen();
    EXPECT_EQ(w->Label2[0]->text(), "Scanned: 0");
    // Both calls are needed to get three rows back: PC1 and PC7 were held back by the version
    // filter, PC10 by its Hidden flag.
    w->remMatched_Click();
    w->Reshowall_Click();
    EXPECT_EQ(w->List1[0]->count(), 3);
}

TEST_F(ResultsScreen, TheLogCommandOpensTheMachinesLogOnlyWhenItAnswers) {
    // Only PC1 gets an address, so PC10 cannot be reached in the second half of the test.
    testworld::WriteFile(testworld::World() + "/hosts", "PC1.oltrane.test 127.0.0.1\n");
    GrpPol* w = Open();
    ASSERT_TRUE(w);
    QStringList opened;
    // Takes the place of the log viewer and notes its two arguments. Two strings in the list
    // therefore mean exactly one call.
    GrpPolCalls.ShowLogViewer = [&opened](const QString& machine, const QString& file) { opened << machine << file; };
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], "PC1.oltrane.test");
    // The log is read over the machine's administrative share.
    EXPECT_TRUE(opened[1].startsWith("\\\\PC1.oltrane.test\\")) << opened[1].toStdString();
    EXPECT_TRUE(opened[1].endsWith("\\Debug\\UserMode\\userenv.log")) << opened[1].toStdString();
    // A colon would mean that a drive letter was left in the path, which is not valid inside a
    // share path.
    EXPECT_FALSE(opened[1].contains(':')) << opened[1].toStdString();

    opened.clear();
    testworld::Ui().AnswerMsgBox(vbOK, "PC10.oltrane.test Is offline");
    Select(w->List1[0], "PC10");
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    // After the offline message the command stops: the viewer is not called for PC10.
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ResultsScreen, AfterAScanTheRowOfTheWorkstationStoredLastIsChosen) {
    GrpPol* w = Open();
    ASSERT_TRUE(w);
    Select(w->List1[0], "PC1");
    // Stands in for the scan and runs inside the click on Scan, before mouseClick returns. What it
    // checks is the state during a scan; what follows the click is the state after it.
    RunScanMaster = [w] {
        EXPECT_TRUE(ScanFullData);
        // While the scan runs the window's own commands and its close wait.
        Select(w->List1[0], "PC1");
        // The click must have no effect: PC1 is selected and would otherwise leave the list,
        // making the count 2.
        QTest::mouseClick(w->DeleteBut, Qt::LeftButton);
        EXPECT_EQ(w->List1[0]->count(), 3);
        EXPECT_FALSE(w->close());
        EXPECT_TRUE(GrpPolLoaded);
        // The lines from here imitate what a scan leaves behind. 46100 is a day count from 30
        // December 1899, which gives 19 March 2026. The domain's Changed flag and MustSaveFlg ask
        // for the results to be saved, and the name and index say which workstation was stored
        // last.
        const qint32 i = IndexOf("PC10");
        Workstations[size_t(i)].ScanTime = 46100;
        DomainScanFlags[1].Changed = true;
        LastScannedName = "PC10.oltrane.test";
        LastScannedIndex = i;
        w->MustSaveFlg = true;
    };
    QTest::mouseClick(w->Scan[0], Qt::LeftButton);
    EXPECT_FALSE(ScanFullData);
    // Exactly one row may be chosen: PC10 replaces PC1, which was selected when the scan began.
    ASSERT_EQ(w->List1[0]->selectedItems().size(), 1);
    EXPECT_EQ(w->List1[0]->selectedItems()[0]->text(), "PC10");
    // The window overwrites the name once it has found the row, so the same hand-over is not used
    // twice.
    EXPECT_EQ(LastScannedName, "Found It");
    // The new time must have reached the file as well as the memory.
    EXPECT_TRUE(ResultsFile("oltrane.test").contains("[PC10\r\nScan Time = 46100 \r\n"));
}

// PC7 was offline when the window opened. A scan of it names it and offers
// to make the online list again: No scans nothing; Yes, once PC7 answers,
// scans it; Yes while it is still silent names it again and scans nothing.
TEST_F(ResultsScreen, ScanningAMachineThatDidNotAnswerOffersToRefreshTheOnlineList) {
    GrpPol* w = Open();
    ASSERT_TRUE(w);
    ASSERT_FALSE(Workstations[size_t(IndexOf("PC7"))].Online);
    QStringList scanned;
    // Notes the rows that are selected when a scan starts. An empty list afterwards shows that the
    // scan was never reached.
    RunScanMaster = [&] {
        for (QListWidgetItem* item : w->List1[0]->selectedItems()) scanned << item->text();
    };
    // The net view of this domain from now on: the fixture's, with or without PC7.
    const QString now = testworld::Root() + "/netview-now.txt";
    const QString view =
        QString::fromUtf8(testworld::ReadFile(testworld::Fixture("workstations") + "/netview-oltrane.txt"));
    // Rewrites the text the fake Net.exe prints. PC7 is put in just before NEWPC, and the rest of
    // the view stays as the fixture has it, so the other machines keep their state.
    auto answering = [&](bool pc7) {
        QString text = view;
        if (pc7) text.replace("\\\\NEWPC", "\\\\PC7\r\n\\\\NEWPC");
        testworld::WriteFile(now, text.toUtf8());
    };
    const QString net =
        testworld::World() + "/machines/" + testworld::Computer() + "/shares/C$/Windows/system32/Net.exe";
    // The script chooses by its second argument: the second domain gets its fixture text, and no
    // second argument gets the changeable file. Since it reads that file at every run, later calls
    // to the helper above take effect without writing the script again.
    testworld::WriteFile(net,
                         QStringLiteral("#!/bin/sh\ncase \"$2\" in\n  /Domain:SECOND) cat '%1/netview-second.txt' ;;\n"
                                        "  '') cat '%2' ;;\nesac\n")
                             .arg(testworld::Fixture("workstations"), now)
                             .toUtf8());
    // Without the execute permission the new script could not be started as a program.
    QFile::setPermissions(net, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString offer =
        "PC7 did not answer when the list of online workstations was made, so it is not scanned.\r\r"
        "Refresh the list of online workstations now?";
    auto& ui = testworld::Ui();

    Select(w->List1[0], "PC7");
    ui.AnswerMsgBox(vbNo, offer);
    QTest::mouseClick(w->Scan[0], Qt::LeftButton);
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_TRUE(scanned.isEmpty());

    answering(false);
    // Two boxes follow one another in a single click, so both answers are queued beforehand in the
    // order they appear.
    ui.AnswerMsgBox(vbYes, offer).AnswerMsgBox(vbOK, "PC7 still does not answer and is not scanned.");
    QTest::mouseClick(w->Scan[0], Qt::LeftButton);
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_TRUE(scanned.isEmpty());

    answering(true);
    // PC7 is chosen afresh, so this step does not depend on the selection the previous refresh
    // left behind.
    Select(w->List1[0], "PC7");
    ui.AnswerMsgBox(vbYes, offer);
    QTest::mouseClick(w->Scan[0], Qt::LeftButton);
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_EQ(scanned, QStringList{"PC7"});
    EXPECT_TRUE(Workstations[size_t(IndexOf("PC7"))].Online);
    // Making the list again must not lose a machine that was online before.
    EXPECT_TRUE(Workstations[size_t(IndexOf("PC1"))].Online);
    // An online machine beside it: no question at all.
    scanned.clear();
    Select(w->List1[0], "PC1");
    // No answer is queued here: the scan has to start without a box.
    QTest::mouseClick(w->Scan[0], Qt::LeftButton);
    EXPECT_EQ(scanned, QStringList{"PC1"});
}

TEST_F(ResultsScreen, DeleteTakesTheBlockOutOfItsFileAndMovesOnlineRowsDown) {
    GrpPol* w = Open();
    ASSERT_TRUE(w);
    Select(w->List1[0], "PC1");
    // Set directly on the item, because Select would first clear PC1. Row 2 is PC7 in the order
    // PC1, PC10, PC7.
    w->List1[0]->item(2)->setSelected(true);  // PC7 too, which is offline
    QTest::mouseClick(w->DeleteBut, Qt::LeftButton);
    EXPECT_EQ(Rows(w->List1[0]), (QStringList{"PC10"}));
    // PC1 is online and is added at the end of the unscanned list, after the second domain's
    // machine. PC7 is offline and does not appear there yet.
    EXPECT_EQ(Rows(w->List1[1]), (QStringList{"NEWPC", "[SECOND] SECPC", "PC1"}));
    EXPECT_EQ(w->Label2[1]->text(), "Unscanned: 3");
    const QString file = ResultsFile("oltrane.test");
    // The line end belongs to the search text: without it "[PC1" would also be found in "[PC10",
    // which must stay.
    EXPECT_FALSE(file.contains("[PC1\r\n"));
    EXPECT_FALSE(file.contains("[PC7\r\n"));
    EXPECT_TRUE(file.startsWith("[PC10\r\n"));
    // A full refresh builds the list from the stored workstations. It puts PC1 in its sorted place
    // and shows PC7 too, although it is offline.
    w->RefreshScreen();
    EXPECT_EQ(Rows(w->List1[1]), (QStringList{"NEWPC", "PC1", "PC7", "[SECOND] SECPC"}));
}

TEST_F(ResultsScreen, PrintAllReportsEveryScannedWorkstationUnderResultantPolicies) {
    GrpPol* w = Open();
    ASSERT_TRUE(w);
    QStringList lines;
    size_t columns = 0;
    // The report remembers its text file under its own name.
    SetRegString(HKEY_CURRENT_USER, GetProgramRegRoot() + "\\PrintFiles", "Resultant Policies", "C:\\rp.txt", 2);
    // The report is read while its box is open. The lines are counted from 1, so entry 0 of the
    // buffer is skipped, and one is taken off the number of columns for the same reason.
    testworld::Ui().AnswerModal(
        [&](QDialog* d) {
            auto* box = qobject_cast<PrintMsgBox*>(d);
            EXPECT_TRUE(box && box->TextFile == "C:\\rp.txt");
            lines = LineBuffer.mid(1, LineCount);
            columns = ReportColumns.size() - 1;
            return 0;
        },
        "PrintMsgBox");
    w->PrintAll->trigger();
    EXPECT_EQ(columns, 7u);
    // The heading, two rows for PC1 and one for PC10. PC7 is scanned but adds no line.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "Workstation\tName\tType\tExt Type\tVersion\tOrder\tSource\tStatus");
    EXPECT_EQ(lines[1], "PC1\tDefault Domain Policy\tMachine\tScripts\t4099\t  1\tDC=oltrane,DC=test");
    // A user row names the user after its type. Versions are printed bare, without the "**" of the
    // screen.
    EXPECT_EQ(lines[2], "PC1\t[x]\tUser-alice\tAdmin Template\t2\t  2\tOU=Sales,DC=oltrane,DC=test");
    EXPECT_EQ(lines[3], "PC10\tHuge\tMachine\t\t5\t  3\tDC=oltrane,DC=test");
}

TEST_F(ResultsScreen, OpenWorkfileOnANewFileCarriesEveryDomainsResults) {
    // Gives the second domain a result of its own, so the test can tell whether more than the
    // first domain is carried over.
    testworld::WriteFile(Folder + "/second.test", "[SECPC\r\nScan Time = 45001 \r\nDomain =SECOND\r\n");
    GrpPol* w = Open();
    ASSERT_TRUE(w);
    const QString other = testworld::Root() + "/other/Work.TXT";
    // Only the folder is made. The work file itself must not exist yet, since a new file is the
    // case tested.
    QDir().mkpath(testworld::Root() + "/other");
    testworld::Ui().AnswerFile(other);
    w->SetWorking->trigger();
    ASSERT_EQ(testworld::Ui().FileRequests().size(), 1u);
    EXPECT_EQ(testworld::Ui().FileRequests()[0].title, "Select Working File");
    EXPECT_EQ(testworld::Ui().FileRequests()[0].filter, "Text Files (.TXT)|*.TXT|All Files|*.*");
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, GetProgramRegRoot() + "\\Directories", "Store PC File", 0, 0, true),
              other);
    EXPECT_TRUE(QFile::exists(other));
    // The results go beside the new work file, one file for each domain, named after the domain.
    EXPECT_TRUE(testworld::ReadFile(testworld::Root() + "/other/oltrane.test").startsWith("[PC1\r\n"));
    EXPECT_TRUE(testworld::ReadFile(testworld::Root() + "/other/second.test").startsWith("[SECPC\r\n"));
    // Three results from the first domain and SECPC from the second.
    EXPECT_EQ(w->Label2[0]->text(), "Scanned: 4");
}

TEST_F(ResultsScreen, AnOpenArchiveListsItsOwnResultsAndLeavesTheDomainsAlone) {
    const QString archive = testworld::Root() + "/archive";
    QDir().mkpath(archive + "/OLTRANE");
    testworld::WriteFile(
        archive + "/pcdata2.txt",
        "[ARCHPC\r\nScan Time = 44000 \r\nDomain =OLTRANE\r\nUserName =carol\r\nUserDomain =OLTRANE\r\n");
    // Set before the window opens, because the window decides while loading whether it reads an
    // archive or the live results.
    LoadedArchiveFolder = archive;
    GrpPol* w = Open();
    ASSERT_TRUE(w);
    EXPECT_EQ(Rows(w->List1[0]), (QStringList{"ARCHPC"}));
    EXPECT_EQ(w->List1[1]->count(), 0);
    EXPECT_EQ(w->UserCap->text(), "User: carol");
    // Net.exe was not run: an archive needs no online list.
    EXPECT_TRUE(NetArguments().isEmpty());
    // Entry 0 is a placeholder, so three entries mean two domains, still the live ones.
    ASSERT_EQ(DomainInfo.size(), 3u);
    EXPECT_EQ(DomainInfo[1].DNSName, "oltrane.test");
    EXPECT_EQ(DomainInfo[2].Domain, "SECOND");
    // Its settings file is the archive's.
    EXPECT_EQ(PCFilePath, archive + "\\PCDATA.TXT");
}

TEST_F(ResultsScreen, TheIncludeExcludeEditorEditsDomainsAndMasks) {
    GrpPol* w = Open();
    ASSERT_TRUE(w);
    // Queues the reply to the next editor window. It has to be called before the click that opens
    // the editor, because that click returns only when the editor has closed.
    auto editItem = [](std::function<void(EditItem*)> act) {
        testworld::Ui().AnswerModal(
            [act](QDialog* d) {
                auto* e = qobject_cast<EditItem*>(d);
                EXPECT_TRUE(e);
                if (e) act(e);
                return 0;
            },
            "EditItem");
    };
    // This reply runs while the list window is open and itself opens editors, so the replies
    // queued inside it are used up before it ends.
    testworld::Ui().AnswerModal(
        [&](QDialog* d) {
            auto* x = qobject_cast<ExcludeList*>(d);
            EXPECT_TRUE(x);
            if (!x) return 0;
            EXPECT_EQ(x->windowTitle(), "Included/Excluded Workstations");
            EXPECT_EQ(x->ListView2[0]->topLevelItemCount(), 2);
            EXPECT_EQ(x->ListView1->topLevelItemCount(), 1);
            EXPECT_EQ(x->ListView1->topLevelItem(0)->text(0), "*");
            // OK stays disabled until something has changed; adding the mask below enables it.
            EXPECT_FALSE(x->OkCmd->isEnabled());
            // A new mask, typed with blanks and in lower case.
            editItem([](EditItem* e) {
                EXPECT_FALSE(e->DelCmd->isEnabled());
                e->Text1->setText("  test* ");
                e->ExCludeOpt->setChecked(true);
                QTest::mouseClick(e->OK, Qt::LeftButton);
            });
            QTest::mouseClick(x->AddCmd, Qt::LeftButton);
            EXPECT_TRUE(x->OkCmd->isEnabled());
            EXPECT_EQ(x->ListView1->topLevelItem(1)->text(0), "TEST*");
            EXPECT_EQ(x->ListView1->topLevelItem(1)->text(1), "Exclude");
            // Deleting the first row in the editor holds the row now there.
            x->MaskEditItem = x->ListView1->topLevelItem(0);
            editItem([](EditItem* e) {
                EXPECT_EQ(e->Text1->text(), "*");
                EXPECT_TRUE(e->InCludeOpt->isChecked());
                QTest::mouseClick(e->DelCmd, Qt::LeftButton);
            });
            QTest::mouseClick(x->EditCmd, Qt::LeftButton);
            EXPECT_EQ(x->ListView1->topLevelItemCount(), 1);
            // The deleted row's item no longer exists, so the window must hold the item that moved
            // up to row 0, or the next edit would use a dead pointer.
            EXPECT_EQ(x->MaskEditItem, x->ListView1->topLevelItem(0));
            // No domain scanned for machines: refused.
            x->ListView2[0]->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
            x->ListView2[0]->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
            testworld::Ui().AnswerMsgBox(vbOK, "You must select at least one Domain to scan for machines");
            QTest::mouseClick(x->OkCmd, Qt::LeftButton);
            EXPECT_TRUE(x->isVisible() || !x->result());
            x->ListView2[0]->topLevelItem(0)->setCheckState(0, Qt::Checked);
            // The first list is for machines and the second for users. Row 1 is domain 2, because
            // rows count from 0 and domains from 1. Its machine box is still clear from the
            // refused attempt, so domain 2 ends up excluded from both.
            x->ListView2[1]->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
            QTest::mouseClick(x->OkCmd, Qt::LeftButton);
            return 0;
        },
        "ExcludeList");
    w->ViewExcl->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    // Saved and reloaded: the include mask "*" stands in for none.
    EXPECT_EQ(PCIncludeMasks, (QStringList{"", "*"}));
    EXPECT_EQ(PCExcludeMasks, (QStringList{"", "TEST*"}));
    EXPECT_TRUE(DomainScanFlags[2].ExcludeMachines);
    EXPECT_TRUE(DomainScanFlags[2].ExcludeUsers);
    EXPECT_FALSE(DomainScanFlags[1].ExcludeMachines);
    // Only what is excluded is written for the domains, so the first domain has no line.
    EXPECT_EQ(
        SplitTextLines(DecodeSystemText(testworld::ReadFile(Folder + "/Varnek.TXT"))),
        (QStringList{"[PC INCLUDE", "*", "[PC Exclude", "TEST*", "[DOMAIN EXCLUDES", "MachSECOND", "UserSECOND"}));
    // SECPC has gone, because its domain is no longer scanned for machines.
    EXPECT_EQ(Rows(w->List1[1]), (QStringList{"NEWPC"}));

    // Deleting the last mask disables Edit and Delete.
    testworld::Ui().AnswerModal(
        [](QDialog* d) {
            auto* x = qobject_cast<ExcludeList*>(d);
            while (x->ListView1->topLevelItemCount() > 0) QTest::mouseClick(x->DelCmd, Qt::LeftButton);
            EXPECT_FALSE(x->EditCmd->isEnabled());
            EXPECT_FALSE(x->DelCmd->isEnabled());
            // Cancel throws the deletions away, so the saved mask is still there below.
            QTest::mouseClick(x->CancelCmd, Qt::LeftButton);
            return 0;
        },
        "ExcludeList");
    w->ViewExcl->trigger();
    EXPECT_EQ(PCExcludeMasks, (QStringList{"", "TEST*"}));
}

TEST_F(ResultsScreen, InCollectModeItScansEveryUnscannedWorkstationAndSaysWhereTheDataIs) {
    const QString collect = "C:\\Collect";
    ASSERT_TRUE(StartCollectChecklist(collect));
    CollectMode = true;
    // -1 tells a scan that never ran from one that ran with nothing selected.
    int scanned = -1;
    // In collect mode the scan starts while the window is being opened, before the test could hold
    // a pointer to it, so the window is fetched here.
    RunScanMaster = [&scanned] {
        auto* w = qobject_cast<GrpPol*>(GrpPolWindow(false));
        scanned = int(w->List1[size_t(w->ScanIndex)]->selectedItems().size());
        // Gives one machine a result and marks it for saving, so that the run has something to
        // write to the collect folder.
        const qint32 i = IndexOf("NEWPC");
        Workstations[size_t(i)].ScanTime = 46200;
        Workstations[size_t(i)].Included = true;
        DomainScanFlags[1].Changed = true;
        w->MustSaveFlg = true;
    };
    SetRegString(HKEY_CURRENT_USER, GetProgramRegRoot(), "Collect Data Address", "collect@example.org", 2);
    // Queued before the screen opens, since the whole run, with its closing message, takes place
    // inside ShowScreen.
    testworld::Ui().AnswerMsgBox(vbOK, "Data collection has completed.\r\rPlease Zip all files in Directory '" +
                                           collect + "' and email it to collect@example.org");
    ShowScreen(5);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    // Collect mode starts from a folder of its own: every online machine is unscanned.
    EXPECT_EQ(scanned, 4);
    EXPECT_FALSE(CollectMode);
    EXPECT_FALSE(CollectDataWindow());  // the run's end unloaded the checklist
    // The first domain's results go to pcdata2.txt beside Data\PCDATA.txt.
    EXPECT_TRUE(QFile::exists(ToLinuxPath(collect + "\\Data\\PCDATA.txt")));
    EXPECT_TRUE(testworld::ReadFile(ToLinuxPath(collect + "\\Data\\pcdata2.txt")).startsWith("[NEWPC\r\n"));
}
