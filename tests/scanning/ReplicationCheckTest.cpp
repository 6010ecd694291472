// The replication check, its error list and its report, driven through their
// windows with grids filled the way the version check fills them: one tab
// per domain, the comparison with the first controller that answered, the
// hidden columns, the detail under the pointer, printing, a collect run
// and the archive that shows its report again.
#include "CollectChecklist.h"
#include "MenuKeys.h"
#include "scanning/CheckSynch.h"
#include "scanning/Module1.h"
#include "scanning/MonitorScans.h"
#include "scanning/SynchErrorList.h"
#include "scanning/SynchErrors.h"
#include "scanning/SynchGrid.h"

#include "acquisition/Archive.h"
#include "acquisition/DomainInfo.h"
#include "acquisition/LoadControl.h"
#include "app/Wiring.h"
#include "foundation/ListColumns.h"
#include "foundation/OKGeneral.h"
#include "foundation/PrintMsgBox.h"
#include "foundation/Reports.h"
#include "platform/Paths.h"
#include "platform/Ui.h"
#include "startup/Navigation.h"

#include "TestWorld.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

// Exercises the replication check without contacting a controller. Check replaces the global
// RunScanMaster with a stub that writes prepared answers into SynchGrids through StoreAnswer, then
// triggers the window's button; the window compares the rows, colours cells and adds to the global
// SynchErrorRows. Domains must be configured before the window is opened, since its tabs are made
// from DomainInfo. Grids, lists and domains share an index that starts at 1. Other tests call the
// grid, age and report functions directly on a grid of their own.
const QString kG1 = QStringLiteral("{11111111-1111-1111-1111-111111111111}");
const QString kG2 = QStringLiteral("{22222222-2222-2222-2222-222222222222}");
const QString kG3 = QStringLiteral("{33333333-3333-3333-3333-333333333333}");

// Configured domains without controllers that answer: their grids start empty.
void ConfigureDomains(const QStringList& names) {
    // Entry 0 is a placeholder, so the first name gets index 1. Names under ".invalid" are
    // reserved and never resolve.
    DomainInfo.assign(1, DomainEntry());
    for (const QString& n : names) {
        DomainEntry e;
        e.Domain = n;
        e.DNSName = n.toLower() + QStringLiteral(".invalid");
        e.DomainStructure = QStringLiteral("DC=") + n.toLower() + QStringLiteral(",DC=invalid");
        DomainInfo.push_back(e);
    }
}

// For an offline controller the policies are ignored. A date is a day number as text, on the same
// scale as the clock; an empty one leaves the column without an age.
struct Answer {
    QString server;
    bool online = true;
    // GUID, description, SYSVOL version, directory version (-1: missing).
    struct Gpo {
        QString guid, name;
        qint32 sysvol, directory;
        QString date;
    };
    std::vector<Gpo> gpos;
};

// One controller's answer written into grid d as the version check writes it.
void StoreAnswer(short d, const Answer& a) {
    SynchGrid& grid = SynchGrids[size_t(d)];
    // A server already listed keeps its row, so a second check overwrites its values instead of
    // adding a line.
    int r = grid.FindRow(a.server);
    if (r < 0) {
        SynchRow row;
        row.Cells = {a.server};
        grid.Rows.push_back(row);
        r = int(grid.Rows.size()) - 1;
    }
    // Taken only after the push_back above, which may move the rows and would leave an earlier
    // reference dangling.
    SynchRow& row = grid.Rows[size_t(r)];
    // Versions from an earlier check must go first, or a policy the controller no longer has would
    // keep its old cell.
    row.ClearGpoCells();
    row.Color = 0;
    if (!a.online) {
        row.SetCell(1, SynchOffline);
        return;
    }
    // Only a controller that answered is tagged. Hiding columns relies on the tag: a grid with no
    // scanned row loses all its GPO columns.
    row.Tag = SynchScannedTag;
    row.SetCell(1, SynchOnline);
    for (const Answer::Gpo& g : a.gpos) {
        // The column is found by GUID or added, so the policy shares one column on all servers,
        // whatever order they list it in.
        const int c = grid.GpoColumn(g.guid, g.name);
        // The GUID, a tab and the date: GetPolicyAge takes the age from the part after the tab and
        // gives an empty text without it.
        if (!g.date.isEmpty()) grid.Columns[size_t(c)].Tag = g.guid + QLatin1Char('\t') + g.date;
        const QString sysvol = g.sysvol < 0 ? QStringLiteral("?-?") : VersionPairText(g.sysvol);
        const QString directory = g.directory < 0 ? QStringLiteral("?-?") : VersionPairText(g.directory);
        // Equal versions are shown once, as "3-6"; different ones as SYSVOL, backslash, directory,
        // for example "3-5\3-6".
        if (sysvol == directory) {
            row.SetCell(c, sysvol);
            continue;
        }
        row.SetCell(c, sysvol + QLatin1Char('\\') + directory);
        row.SetCellColor(c, SynchRed);
        // Added during the check itself, so these errors stand before those of the comparison,
        // which runs later.
        AddSynchError(d, row, short(c),
                      QStringLiteral("Sysvol and Active directory entries differ (") + sysvol +
                          QStringLiteral(" versus ") + directory + QLatin1Char(')'),
                      d);
    }
}

class ReplicationCheck : public ::testing::Test {
protected:
    void SetUp() override {
        ConfigureDomains({"CORP", "SALES"});
        SynchClock = [this] { return now; };
    }
    void TearDown() override { UnloadCheckSynch(); }

    // The argument true creates the window if needed; call this after ConfigureDomains, because
    // the tabs follow the domains found then.
    CheckSynch* Open() {
        auto* w = static_cast<CheckSynch*>(CheckSynchWindow(true));
        w->show();
        return w;
    }
    // A check whose version check stores these answers.
    void Check(CheckSynch* w, short index, std::vector<std::pair<short, Answer>> answers) {
        // The answers are copied into the stub, since RunScanMaster is a global that outlives this
        // call.
        RunScanMaster = [answers] {
            EXPECT_FALSE(ScanFullData);
            for (const auto& [d, a] : answers) StoreAnswer(d, a);
        };
        // Runs the check before returning, so grids and lists are final on the next line. Index 0
        // checks the selection, index 1 all servers.
        w->CheckSynchBut[size_t(index)]->trigger();
    }
    static QStringList Titles(QTreeWidget* list) {
        QStringList t;
        for (int c = 0; c < list->columnCount(); ++c) t << list->headerItem()->text(c);
        return t;
    }
    // Exactly one day after the date 45999.5 given to Alpha, hence the " 24 Hours" below.
    double now = 46000.5;
};

// The user version is the upper 16 bits and the machine version the lower 16, so these read "3-5"
// and "3-6".
const qint32 v3_5 = 3 * 65536 + 5, v3_6 = 3 * 65536 + 6;

// DC1 is the reference; DC2 disagrees on G1, lacks G2; DC3 disagrees with
// itself on G1; DC4 is offline.
std::vector<std::pair<short, Answer>> FourControllers() {
    // The policy kG2 has no name, so its column is headed by the GUID. Its version 7 is 0 * 65536
    // + 7 and shows as "0-7".
    return {{1, {"DC1", true, {{kG1, "Alpha", v3_6, v3_6, "45999.5"}, {kG2, "", 7, 7, ""}, {kG3, "Gamma", 1, 1, ""}}}},
            {1, {"DC2", true, {{kG1, "Alpha", v3_5, v3_5, ""}, {kG3, "Gamma", 1, 1, ""}}}},
            {1, {"DC3", true, {{kG1, "Alpha", v3_5, v3_6, ""}, {kG2, "", 7, 7, ""}, {kG3, "Gamma", 1, 1, ""}}}},
            {1, {"DC4", false, {}}}};
}

}  // namespace

TEST_F(ReplicationCheck, NineDomainsGetNineTabsEachWithItsOwnGrid) {
    ConfigureDomains({"D1", "D2", "D3", "D4", "D5", "D6", "D7", "D8", "D9"});
    CheckSynch* w = Open();
    EXPECT_TRUE(CheckSynchLoaded);
    ASSERT_EQ(w->SSTab1->count(), 9);
    // Nine lists and the unused entry 0.
    ASSERT_EQ(w->ListView1.size(), 10u);
    EXPECT_EQ(w->SSTab1->tabText(8), "D9");
    EXPECT_EQ(Titles(w->ListView1[9]), (QStringList{"Server", "Offline"}));
    // The ninth grid takes answers like the others.
    Check(w, 1, {{9, {"DC9", true, {{kG1, "Alpha", 1, 1, ""}}}}});
    EXPECT_EQ(Titles(w->ListView1[9]), (QStringList{"Server", "Offline", "Alpha"}));
    EXPECT_EQ(w->ListView1[9]->topLevelItem(0)->text(2), "0-1");
    EXPECT_EQ(w->windowTitle(), "Replication Check - Finished Processing");
}

TEST_F(ReplicationCheck, TheNavigationBarOpensTheScreenAndCellsShowSixteenBitMachineParts) {
    testworld::WriteFile(testworld::World() + "/env", "USERDNSDOMAIN=corp.invalid\n");
    InstallReplicationWiring();
    ShowScreen(4);
    // With false the window is only looked up, so a null pointer would mean that ShowScreen did
    // not open it.
    auto* w = static_cast<CheckSynch*>(CheckSynchWindow(false));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->HotPadCmd[4]->isEnabled());
    EXPECT_EQ(w->SSTab1->tabText(0), "CORP");
    // Both halves are unsigned. 0xFFFF0001 is -65535 as a qint32, and its upper half must still
    // read 65535, not -1.
    const struct {
        qint32 version;
        const char* text;
    } cases[] = {{0, "0-0"},
                 {3 * 65536 + 5, "3-5"},
                 {3 * 65536 + 5000, "3-5000"},
                 {65535, "0-65535"},
                 {qint32(0xFFFF0001u), "65535-1"}};
    for (const auto& c : cases) EXPECT_EQ(VersionPairText(c.version), c.text) << c.version;
}

TEST_F(ReplicationCheck, TheComparisonMarksDisagreementsAndListsThemWithTheirAge) {
    CheckSynch* w = Open();
    EXPECT_EQ(w->windowTitle(), "Replication Check");
    EXPECT_FALSE(w->ShowErrorList->isEnabled());
    EXPECT_FALSE(w->HideNoErrors->isVisible());
    Check(w, 1, FourControllers());
    QTreeWidget* list = w->ListView1[1];
    ASSERT_EQ(list->topLevelItemCount(), 4);
    EXPECT_EQ(Titles(list), (QStringList{"Server", "Offline", "Alpha", kG2, "Gamma"}));
    const QColor red(255, 0, 0);
    QTreeWidgetItem* dc1 = list->topLevelItem(0);
    QTreeWidgetItem* dc2 = list->topLevelItem(1);
    QTreeWidgetItem* dc3 = list->topLevelItem(2);
    EXPECT_EQ(dc1->text(2), "3-6");
    // The reference row stays uncoloured: where others differ from DC1, the mark goes to them.
    EXPECT_NE(dc1->foreground(0).color(), red);
    EXPECT_EQ(dc2->text(2), "3-5");
    EXPECT_EQ(dc2->foreground(2).color(), red);
    EXPECT_EQ(dc2->foreground(3).color(), red);  // empty where the reference has a version
    EXPECT_EQ(dc2->foreground(0).color(), red);
    EXPECT_NE(dc2->foreground(4).color(), red);
    EXPECT_EQ(dc3->text(2), "3-5\\3-6");
    EXPECT_EQ(dc3->foreground(2).color(), red);
    EXPECT_EQ(dc3->foreground(0).color(), red);
    EXPECT_EQ(list->topLevelItem(3)->text(1), "Offline");

    // DC3 also differs from DC1 on Alpha, but it is already listed for disagreeing with itself and
    // gets no second entry. So it is one error from the check and two for DC2.
    ASSERT_EQ(SynchErrorRows.size(), 3u);
    // In the order found: DC3's own (from the check), then the comparison's two.
    EXPECT_EQ(SynchErrorRows[0].Server, "DC3");
    EXPECT_EQ(SynchErrorRows[0].Description, "Sysvol and Active directory entries differ (3-5 versus 3-6)");
    EXPECT_EQ(SynchErrorRows[1].Server, "DC2");
    EXPECT_EQ(SynchErrorRows[1].Policy, "Alpha");
    EXPECT_EQ(SynchErrorRows[1].Description, "Entry Disagrees with entry for DC1 (3-5 versus 3-6)");
    EXPECT_EQ(SynchErrorRows[1].Age, " 24 Hours");
    // DC2's cell is empty, so nothing stands before "versus".
    EXPECT_EQ(SynchErrorRows[2].Description, "Entry Disagrees with entry for DC1 ( versus 0-7)");
    // No date was stored for kG2, so there is no age to give.
    EXPECT_EQ(SynchErrorRows[2].Age, "");
    EXPECT_TRUE(w->ShowErrorList->isEnabled());
    EXPECT_TRUE(w->HideNoErrors->isVisible());
    EXPECT_EQ(w->windowTitle(), "Replication Check - Finished Processing");

    // The same disagreement found again is listed again.
    Check(w, 1, FourControllers());
    // The list grows from 3 to 6, since a check does not clear it; closing the error list does.
    EXPECT_EQ(SynchErrorRows.size(), 6u);
}

TEST_F(ReplicationCheck, CheckSelectedScansOnlyTheCurrentTabsSelection) {
    CheckSynch* w = Open();
    // Fills both grids with rows, so that there is something to select.
    Check(w, 1, {{1, {"DC1", true, {}}}, {1, {"DC2", true, {}}}, {2, {"SX", true, {}}}});
    w->SSTab1->setCurrentIndex(0);
    // Starts from a known state, so that DC2 is the only row selected.
    w->ListView1[1]->clearSelection();
    w->ListView1[1]->topLevelItem(1)->setSelected(true);
    std::vector<QString> selected;
    // The window copies the selection into the grid rows before the scan runs, which is where the
    // scan reads it and where it is recorded here.
    RunScanMaster = [&selected] {
        for (size_t d = 1; d < SynchGrids.size(); ++d)
            for (const SynchRow& r : SynchGrids[d].Rows)
                if (r.Selected) selected.push_back(r.Text());
    };
    w->CheckSynchBut[0]->trigger();
    EXPECT_EQ(selected, (std::vector<QString>{"DC2"}));
    selected.clear();
    w->CheckSynchBut[1]->trigger();
    // Checking all marks the rows of every grid, selected or not, including the tab that is not in
    // front.
    EXPECT_EQ(selected, (std::vector<QString>{"DC1", "DC2", "SX"}));
}

TEST_F(ReplicationCheck, HidingKeepsOnlyTheColumnsWithErrorsInTheirOrder) {
    CheckSynch* w = Open();
    // Alpha disagrees, G2 is missing on DC2, Gamma agrees everywhere.
    Check(w, 1, FourControllers());
    QTest::mouseClick(w->HideNoErrors, Qt::LeftButton);
    EXPECT_EQ(Titles(w->ListView1[1]), (QStringList{"Server", "Offline", "Alpha", kG2}));
    // Cells and colours must stay with their titles when a column goes; DC3's version of kG2 still
    // stands in column 3.
    EXPECT_EQ(w->ListView1[1]->topLevelItem(2)->text(3), "0-7");
    EXPECT_EQ(w->ListView1[1]->topLevelItem(1)->foreground(2).color(), QColor(255, 0, 0));
    EXPECT_FALSE(w->HideNoErrors->isVisible());
    // Hiding replaces the scanned tag by a blank, so rows need a new check before they count as
    // scanned again.
    for (const SynchRow& r : SynchGrids[1].Rows) EXPECT_EQ(r.Tag, " ");
    // A grid without scanned rows loses every GPO column.
    SynchGrid g;
    // Reset leaves the two fixed columns, Server and Offline; the policy added here is the third.
    // The row's empty tag makes it unscanned, so that column goes with its cell.
    g.Reset();
    g.Columns.push_back({"X", kG1, 600});
    g.Rows.push_back({{"DC1", "", "1-1"}, {}, 0, "", false});
    HideColumnsWithoutErrors(g);
    EXPECT_EQ(g.Columns.size(), 2u);
    EXPECT_EQ(g.Rows[0].Cells.size(), 2u);
    // A second check brings the button back.
    Check(w, 1, FourControllers());
    EXPECT_TRUE(w->HideNoErrors->isVisible());
}

TEST_F(ReplicationCheck, TheCellUnderThePointerIsExplained) {
    CheckSynch* w = Open();
    // Wide enough that the hovered cells lie inside the viewport; a point outside it would not hit
    // them.
    w->resize(900, 650);
    Check(w, 1, FourControllers());
    QTreeWidget* list = w->ListView1[1];
    // A row past the end gives a point 30 pixels below the last row, which is empty space in the
    // list.
    auto hover = [&](int row, int column) {
        const QRect r =
            row < list->topLevelItemCount()
                ? list->visualRect(list->model()->index(row, column))
                : QRect(list->visualRect(list->model()->index(list->topLevelItemCount() - 1, 0)).bottomLeft() +
                            QPoint(2, 30),
                        QSize(1, 1));
        QTest::mouseMove(list->viewport(), r.center());
        // Sent directly as well, so that the labels are up to date when hover returns, whatever
        // the platform makes of the moved pointer.
        QMouseEvent move(QEvent::MouseMove, r.center(), list->viewport()->mapToGlobal(r.center()), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &move);
    };
    hover(2, 2);  // DC3, Alpha: "3-5\3-6"
    EXPECT_EQ(w->MachLab->text(), "DC3");
    EXPECT_EQ(w->PolLab->text(), "Alpha");
    // The text before the backslash, "3-5", is SYSVOL's and the text after it, "3-6", the
    // directory's; each is split at the dash.
    EXPECT_EQ(w->SysVolSet->text(), "User = 3 Machine = 5");
    EXPECT_EQ(w->ADSet->text(), "User = 3 Machine = 6");
    EXPECT_EQ(w->PolAge->text(), " 24 Hours");
    // An empty cell still names its server and policy, but has no versions and, for this column,
    // no age.
    hover(1, 3);  // DC2, G2: empty
    EXPECT_EQ(w->PolLab->text(), kG2);
    EXPECT_EQ(w->SysVolSet->text(), "User =  Machine = ");
    EXPECT_EQ(w->ADSet->text(), "User =  Machine = ");
    EXPECT_EQ(w->PolAge->text(), "");
    // Column 1 is no policy, so only the server is named. The prompt ends in dots here and without
    // them when the pointer is on no row at all.
    hover(0, 1);
    EXPECT_EQ(w->MachLab->text(), "DC1");
    EXPECT_EQ(w->PolLab->text(), "Place Cursor over the entry that you wish to view...");
    EXPECT_EQ(w->SysVolSet->text(), "");
    hover(9, 0);
    EXPECT_EQ(w->MachLab->text(), "");
    EXPECT_EQ(w->PolLab->text(), "Place Cursor over the entry that you wish to view");
}

TEST_F(ReplicationCheck, PrintPutsADomainLineBeforeEachGrid) {
    CheckSynch* w = Open();
    Check(w, 1,
          {{1, {"DC1", true, {{kG1, "Alpha", 1, 1, ""}}}},
           {2, {"SX", true, {{kG1, "A", 1, 1, ""}, {kG2, "B", 2, 2, ""}}}}});
    QString key;
    // The handler reads the report key and returns 0 without running the dialog; the lines checked
    // below are the report's text.
    testworld::Ui().AnswerModal(
        [&key](QDialog* d) {
            key = static_cast<PrintMsgBox*>(d)->RepKey;
            return 0;
        },
        "PrintMsgBox");
    w->PrintIt->trigger();
    EXPECT_EQ(key, "Synchronisation");
    // The lines start at index 1, so entry 0 is left out.
    const QStringList lines = LineBuffer.mid(1, LineCount);
    EXPECT_EQ(lines, (QStringList{"Domain:-CORP", "Server\tOffline\tAlpha", "DC1\tOnline\t0-1", "Domain:-SALES",
                                  "Server\tOffline\tA\tB", "SX\tOnline\t0-1\t0-2"}));
    // One more than the four columns Server, Offline, A and B of the second grid.
    EXPECT_EQ(ReportColumns.size(), 5u);  // the widest grid's four columns
}

TEST_F(ReplicationCheck, TheProgramsCheckRunsTheScanMasterForTheVersionsOnly) {
    // Installs the program's own RunScanMaster in place of a stub, so the button brings up the
    // real MonitorScans dialog.
    InstallReplicationWiring();
    CheckSynch* w = Open();
    bool versionsOnly = false;
    testworld::Ui().AnswerModal(
        [&versionsOnly](QDialog*) {
            versionsOnly = !ScanFullData;
            // Turning the dialog down ends the scan at once; the check still reaches its finished
            // title.
            return int(QDialog::Rejected);
        },
        "MonitorScans");
    // The check itself must reset this before the dialog opens, since the handler reads it there.
    ScanFullData = true;  // left by a full scan
    w->CheckSynchBut[1]->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_TRUE(versionsOnly);
    EXPECT_EQ(w->windowTitle(), "Replication Check - Finished Processing");
}

TEST_F(ReplicationCheck, ErrorListShowsPrefixesAndAgesAndForgetsItsRowsWhenClosed) {
    ConfigureDomains({"CORP", "dom2"});
    // Makes the grids without opening a window; it has to follow ConfigureDomains, which sets how
    // many are needed.
    SizeSynchGrids();
    for (short d = 1; d <= 2; ++d) {
        SynchGrids[size_t(d)].Reset();
        SynchGrids[size_t(d)].Columns.push_back({"Alpha", kG1 + "\t45999.5", 600});
        SynchGrids[size_t(d)].Rows.push_back({{"DC2", "Online", "1-1"}, {}, 0, "Scanned", false});
        // Column 2 is the first policy column; its title and dated tag supply the policy name and
        // the age shown in the list.
        AddSynchError(d, SynchGrids[size_t(d)].Rows[0], 2, "No Sysvol entry found", d);
    }
    {
        SynchErrors list;
        ASSERT_EQ(list.ListView1->topLevelItemCount(), 2);
        EXPECT_EQ(list.windowTitle(), "Synchronisation Errors");
        EXPECT_EQ(list.ListView1->topLevelItem(0)->text(0), "DC2");
        // In character order "[" comes after "D", so the prefixed server stands second.
        EXPECT_EQ(list.ListView1->topLevelItem(1)->text(0), "[dom2] DC2");  // sorted by server
        EXPECT_EQ(list.ListView1->topLevelItem(1)->text(1), "Alpha");
        EXPECT_EQ(list.ListView1->topLevelItem(1)->text(2), "No Sysvol entry found");
        EXPECT_EQ(list.ListView1->topLevelItem(1)->text(3), " 24 Hours");
        // Closing by the button empties the global rows, so the list built next starts with none.
        QTest::mouseClick(list.CloseIt, Qt::LeftButton);
    }
    EXPECT_TRUE(SynchErrorRows.empty());
    SynchErrors empty;
    EXPECT_EQ(empty.ListView1->topLevelItemCount(), 0);
}

TEST_F(ReplicationCheck, AgesCountMinutesHoursAndDays) {
    SynchGrid g;
    g.Reset();
    const double changed = 45000.25;
    g.Columns.push_back({"A", kG1 + "\t" + QString::number(changed, 'f', 6), 600});
    g.Columns.push_back({"B", kG1, 600});
    // An hour and a half is given in minutes, 47 hours still in hours, and 50 hours as whole days:
    // 50 / 24 is a little over 2. A change dated after the clock gives a negative age whose unit
    // follows its size; the minus sign takes the place of the leading blank.
    const struct {
        double hours;
        const char* age;
    } cases[] = {{1.5, " 90 Minutes"}, {3, " 3 Hours"}, {47, " 47 Hours"}, {50, " 2 Days"}, {-3, "-3 Hours"}};
    for (const auto& c : cases) {
        // The clock counts days, so hours are divided by 24.
        now = changed + c.hours / 24;
        EXPECT_EQ(GetPolicyAge(g, 2), c.age) << c.hours;
    }
    EXPECT_EQ(GetPolicyAge(g, 3), "");  // the GUID alone
}

TEST_F(ReplicationCheck, CollectModeWritesTheFirstGridAndAnArchiveShowsItAgain) {
    InstallAcquisitionWiring();
    InstallReplicationWiring();
    const QString folder = QStringLiteral("C:\\Collect");
    ASSERT_TRUE(StartCollectChecklist(folder, true));
    // Set after the wiring, which installs the program's own scan and would replace this stub.
    RunScanMaster = [] {
        for (const auto& [d, a] : FourControllers()) StoreAnswer(d, a);
    };
    // In this mode opening the window is enough to run the check, write the report and end the
    // collecting; no button is pressed. The closing message must therefore be answered in advance.
    CollectMode = true;
    testworld::Ui().AnswerMsgBox(vbOK,
                                 "Data collection has completed.\r\rPlease Zip all files in Directory "
                                 "'C:\\Collect' and email it to ");
    auto* w = static_cast<CheckSynch*>(CheckSynchWindow(true));
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(CollectDataWindow());  // the run's end unloaded the checklist
    EXPECT_FALSE(CollectMode);
    const QByteArray written = testworld::ReadFile(ToLinuxPath(folder + "\\Data\\SynchReport.txt"));
    // Tabs between cells and CRLF after each line, the titles first. A column without a name is
    // written with its GUID.
    EXPECT_TRUE(
        written.startsWith("Server\tOffline\tAlpha\t" + kG2.toLatin1() + "\tGamma\r\nDC1\tOnline\t3-6\t0-7\t0-1\r\n"))
        << written.toStdString();
    const QStringList titles = Titles(w->ListView1[1]);
    UnloadCheckSynch();
    QCoreApplication::processEvents();

    // Load Archive brings the screen up on the archive's report.
    LoadedArchiveFolder = ArchiveDataFolder = folder + "\\Data";
    ArchiveCalls.ShowCheckSynch();
    auto* shown = static_cast<CheckSynch*>(CheckSynchWindow(false));
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(Titles(shown->ListView1[1]), titles);
    // The report holds text only, yet a cell with two versions comes back whole.
    EXPECT_EQ(shown->ListView1[1]->topLevelItem(2)->text(2), "3-5\\3-6");
    EXPECT_TRUE(shown->HideNoErrors->isVisible());
    // Its rows are not scanned, so hiding leaves no GPO column.
    QTest::mouseClick(shown->HideNoErrors, Qt::LeftButton);
    EXPECT_EQ(Titles(shown->ListView1[1]), (QStringList{"Server", "Offline"}));
}

TEST_F(ReplicationCheck, AReportReadsAtMost200TitlesAndFitsItsLinesToThem) {
    const QString file = QStringLiteral("C:\\r\\Synchreport.txt");
    QByteArray text = "Server\tOffline";
    // With Server and Offline this makes 252 titles. Reading stops at 200, so the last one kept,
    // at index 199, is G198.
    for (int i = 1; i <= 250; ++i) text += "\tG" + QByteArray::number(i);
    text += "\r\nDC1\tOnline\t1-1\r\nDC2\r\n";
    QByteArray longLine = "DC3\tOnline";
    // 262 cells, cut to the 200 columns. Cell 2 holds "1", so cell 199 holds "198".
    for (int i = 1; i <= 260; ++i) longLine += "\t" + QByteArray::number(i);
    text += longLine + "\r\n";
    testworld::WriteFile(ToLinuxPath(file), text);
    SynchGrid g;
    g.Reset();
    ReadSynchReport(g, file);
    ASSERT_EQ(g.Columns.size(), 200u);
    EXPECT_EQ(g.Columns[199].Title, "G198");
    ASSERT_EQ(g.Rows.size(), 3u);
    EXPECT_EQ(g.Rows[0].Cell(2), "1-1");
    // A line shorter than the titles is allowed; a cell it does not have reads as empty.
    EXPECT_EQ(g.Rows[0].Cell(3), "");
    EXPECT_EQ(g.Rows[1].Text(), "DC2");
    EXPECT_EQ(g.Rows[1].Cell(1), "");
    EXPECT_EQ(g.Rows[2].Cells.size(), 200u);
    EXPECT_EQ(g.Rows[2].Cell(199), "198");
    // An empty remainder ends the titles; a missing report leaves "Server".
    testworld::WriteFile(ToLinuxPath(file), "Server\tOffline\tA\t\r\n");
    ReadSynchReport(g, file);
    EXPECT_EQ(g.Columns.size(), 3u);
    // The grid still holds the three columns read before; a missing file must replace them and not
    // leave them standing.
    ReadSynchReport(g, QStringLiteral("C:\\none\\Synchreport.txt"));
    ASSERT_EQ(g.Columns.size(), 1u);
    EXPECT_EQ(g.Columns[0].Title, "Server");
    EXPECT_TRUE(g.Rows.empty());
}

// Every header shows its whole title, GPO names that start alike and the
// server's own column included; each title is its header's tooltip too.
TEST_F(ReplicationCheck, EveryHeaderShowsItsWholeTitle) {
    CheckSynch* w = Open();
    const QString controllers = "Default Domain Controllers Policy", domain = "Default Domain Policy";
    // Nothing is selected, which does not matter here: the stub stores its answer whichever button
    // starts it.
    Check(w, 0,
          {{1, {"DC1", true, {{kG1, "Commerce", 1, 1, ""}, {kG2, controllers, 1, 1, ""}, {kG3, domain, 1, 1, ""}}}}});
    QTreeWidget* list = w->ListView1[1];
    const QStringList titles = Titles(list);
    // Makes sure the long name really is a column, or the loops below would pass without having
    // tested it.
    ASSERT_GT(titles.indexOf(controllers), 0) << titles.join("|").toStdString();
    const QFontMetrics metrics(list->header()->font());
    for (int c = 0; c < titles.size(); ++c) {
        EXPECT_EQ(list->headerItem()->toolTip(c), titles[c]);
        // Greater, not equal: the header needs some room beside the text itself.
        EXPECT_GT(list->columnWidth(c), metrics.horizontalAdvance(titles[c])) << titles[c].toStdString();
    }
    w->show();
    for (int c = 0; c < titles.size(); ++c) EXPECT_FALSE(HeaderCutsTitle(list->header(), c)) << titles[c].toStdString();
}

TEST_F(ReplicationCheck, EveryAltKeyOfTheBarReachesItsMenu) {
    testworld::WriteFile(testworld::World() + "/env", "USERDNSDOMAIN=corp.invalid\n");
    InstallReplicationWiring();
    ShowScreen(4);
    auto* w = static_cast<CheckSynch*>(CheckSynchWindow(false));
    ASSERT_TRUE(w);
    // Comparing the joined text with an empty one makes a failure print the faults themselves, one
    // to a line.
    EXPECT_EQ(menukeys::Faults(w, w->menuBar()).join("\n").toStdString(), "");
}
