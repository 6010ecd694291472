// "Policies Applied to Machine and User" offscreen: the numbering per data
// set and side, the extension filter, Hide Unused Policies, the hand-overs
// through the window's buttons and mouse presses, the group membership
// window, and the comparison with what a scanned workstation reported.
#include "WhatIfFixture.h"
#include "domainviews/SubsetHandOver.h"
#include "rsop/RPSGPOsUsed.h"
#include "rsop/RPSWMI.h"
#include "rsop/RPS_GroupMembership.h"
#include "scanning/GrpPol.h"
#include "viewer/VarnekFrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <algorithm>

namespace {
using namespace whatif;

// "name|type|status|order|entries" of every row, sorted.
QStringList Rows(const QTreeWidget* list) {
    // Columns 1 (version), 5 (link) and 7 (loopback) are left out of the joined text; tests that
    // need them read those cells directly.
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* r = list->topLevelItem(i);
        out << r->text(0) + "|" + r->text(2) + "|" + r->text(3) + "|" + r->text(4) + "|" + r->text(6);
    }
    // Sorting frees the expectations from the display order, so the expected lists must themselves
    // be written in QString order: "Root Policy|Mach|Blocked" stands before "Root Policy|Mach|No
    // Override".
    std::sort(out.begin(), out.end());
    return out;
}

// Searches from the top and returns the first row whose name and type both match. A GPO linked
// twice, such as Root Policy, has two rows of one name and type, and only the upper one can be
// reached this way. The result is null when nothing matches: Press checks for that, while callers
// that read a cell at once rely on the row being there.
QTreeWidgetItem* RowNamed(const QTreeWidget* list, const QString& name, const QString& type = "Mach") {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == name && list->topLevelItem(i)->text(2) == type)
            return list->topLevelItem(i);
    return nullptr;
}

// Item views take mouse events on their viewport, and visualItemRect answers in viewport
// coordinates, so the two belong together. The assertion leaves only this helper: after a missing
// row the calling test runs on with whatever was selected before.
void Press(QTreeWidget* list, QTreeWidgetItem* row, Qt::MouseButton button) {
    ASSERT_TRUE(row);
    QTest::mouseClick(list->viewport(), button, {}, list->visualItemRect(row).center());
}

QStringList Items(const QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    return out;
}

// Sets up one small model with a computer and a user in each of two data sets, and replaces the
// window's two hand-over hooks with recorders. Tests can then check which GPO a click passes on
// without opening another window.
class PoliciesApplied : public testing::Test {
protected:
    Fixture f;
    // One pair for each ShowPolicy call, in call order: the GPO's index in the whole table, then
    // the data set.
    std::vector<std::pair<qint32, short>> shownPolicies;
    std::vector<qint32> shownProperties;

    void SetUp() override {
        // Has to precede the two hook assignments at the end of SetUp, because it installs the
        // program's own handlers. The wiring test calls it a second time to get those back in
        // place of the recorders.
        InstallProgramWiring();
        f = Build(true);
        CreateScanGpoTable();
        RPSShowActual = false;
        // With true here the window asks about WMI filters while it is being constructed, so a
        // test that sets it must queue the answer to that dialog first.
        RPSSelectionValid = false;
        // The first argument is the data set and the second the side, 0 for the computer and 1 for
        // the user. The group names decide which filtered GPOs apply: Sales Policy ends as "Not In
        // Apply List" for this computer.
        Subject(0, 0, f.east, {"CORP\\LoopUsers"});
        Subject(0, 1, f.staff, {"CORP\\Sales"});
        // Slot 2 of a data set holds the site, next to the computer in 0 and the user in 1. Only
        // data set 0 gets one, which is why only its frame title names a site.
        RPSSelection[0][2].OUIndex = f.site;
        RPSSelection[0][2].OUPath = OU[size_t(f.site)].name;
        // FirstOU[1] is the index just before data set 1, so adding 1 gives its first container.
        // Both of its subjects sit there and have no groups.
        Subject(1, 0, FirstOU[1] + 1);
        Subject(1, 1, FirstOU[1] + 1);
        ResultantWindowCalls.ShowPolicy = [this](qint32 g, short ds) { shownPolicies.push_back({g, ds}); };
        ResultantWindowCalls.ShowProperties = [this](qint32 g) { shownProperties.push_back(g); };
    }
    void TearDown() override {
        // The flag is global and Comparison sets it, so it is put back here for the tests that
        // follow.
        RPSShowActual = false;
        UnloadGrpPol();
    }
};

TEST_F(PoliciesApplied, NumbersEachDataSetAndSideInProcessingOrder) {
    RPSGPOsUsed w;
    EXPECT_EQ(w.windowTitle(), "Policies Applied to Machine and User");
    EXPECT_EQ(w.Frame1[0]->title(), "Base Policies - [Site] Default-Site");
    EXPECT_EQ(w.Frame1[1]->title(), "Alternate Policies");
    EXPECT_EQ(w.ComputerOU[0]->text(), "Sales/East");
    EXPECT_EQ(w.UserOU[0]->text(), "Staff");
    EXPECT_EQ(w.UserName[1]->text(), "Ficticious");
    EXPECT_TRUE(w.PolDetails->isHidden());
    EXPECT_FALSE(w.Frame1[1]->isHidden());
    EXPECT_EQ(Items(w.ExtensionUsed), (QStringList{"All Extensions", "Security", "Admin Template"}));
    const QStringList base = Rows(w.LinkedTo[0]);
    // The bars on both sides make the filter match the type column. A search for "Mach" alone
    // would also find the order text "Mach  2".
    const QStringList machine = base.filter("|Mach|");
    EXPECT_EQ(machine,
              (QStringList{"East Policy|Mach| |Mach  2|1", "Loop Policy|Mach| |Mach  1|1",
                           "Root Policy|Mach|Blocked| | ", "Root Policy|Mach|No Override|Mach  3|2",
                           "Sales Policy|Mach|Not In Apply List| | ", "Site Policy|Mach|Not In Apply List| | "}));
    // The user's chain, then the computer's chain for the user (loopback Merge).
    EXPECT_EQ(base.filter("|User  ").size(), 3);
    // Counts numbered rows, not listed ones: the machine side has six rows here, of which East,
    // Loop and the enforced link of Root Policy carry a number. The user's count also takes in the
    // rows that loopback adds.
    EXPECT_EQ(RPSSelection[0][0].NumberedCount, 3);
    EXPECT_EQ(RPSSelection[0][1].NumberedCount, 3);
    EXPECT_EQ(Rows(w.LinkedTo[1]), (QStringList{"Alt Policy|Mach| |Mach  1|1", "Alt Policy|User| |User  1|1"}));
    // The link column names the container, the loopback block says so.
    EXPECT_EQ(RowNamed(w.LinkedTo[0], "Loop Policy")->text(5), "Sales/East");
    EXPECT_EQ(RowNamed(w.LinkedTo[0], "Loop Policy")->text(7), "Merge");
    // It is enough that one row carries the suffix, whichever GPO it belongs to, so the loop
    // gathers the matches with "or".
    bool viaLoopback = false;
    for (int i = 0; i < w.LinkedTo[0]->topLevelItemCount(); ++i)
        viaLoopback |= w.LinkedTo[0]->topLevelItem(i)->text(5) == "Sales (Via LoopBack)";
    EXPECT_TRUE(viaLoopback);

    struct Case {
        short cls;
        qint32 number;
        const char* text;
    };
    // The number is right-aligned in three places after a four-letter side: 1 gives "Mach  1", 12
    // gives "User 12" and 123 fills the field as "Mach123". With equal widths, sorting the texts
    // of one side also sorts their numbers.
    for (const Case& c : {Case{0, 1, "Mach  1"}, Case{1, 12, "User 12"}, Case{0, 123, "Mach123"}}) {
        QString text;
        FormatOrder(c.cls, c.number, text);
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(PoliciesApplied, NumbersStayConsecutiveAfterAFailedWmiTest) {
    RPSSelectionValid = true;
    // Queued before the window exists, because the WMI dialog opens inside the constructor of
    // RPSGPOsUsed.
    testworld::Ui().AnswerModal(
        [](QDialog* d) {
            auto* wmi = static_cast<RPSWMI*>(d);
            // Unchecking a row marks its filter as failed. The first row belongs to East Policy,
            // as the expectations below show.
            wmi->ListView1[0]->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
            QTest::mouseClick(wmi->OK, Qt::LeftButton);
            return 1;
        },
        "RPSWMI");
    RPSGPOsUsed w;
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    // East Policy held number 2 without the failure. It now has none, Loop Policy keeps 1 and the
    // enforced Root Policy moves from 3 to 2, so no gap is left.
    EXPECT_EQ(Rows(w.LinkedTo[0]).filter("|Mach|").mid(0, 2),
              (QStringList{"East Policy|Mach|Failed WMI Test| | ", "Loop Policy|Mach| |Mach  1|1"}));
    EXPECT_TRUE(Rows(w.LinkedTo[0]).contains("Root Policy|Mach|No Override|Mach  2|2"));
    EXPECT_EQ(RPSSelection[0][0].NumberedCount, 2);
}

TEST_F(PoliciesApplied, TheExtensionFilterAndHideUnused) {
    RPSGPOsUsed w;
    w.ExtensionUsed->setCurrentIndex(w.ExtensionUsed->findText("Security"));
    EXPECT_EQ(w.CheckType, kSecurity);
    // Choosing an extension changes the entries column, not the numbering. Loop Policy keeps
    // number 1 although it has nothing for Security, and Sales Policy, which does not apply, still
    // shows a blank instead of the "No Settings" text.
    const QStringList machine = Rows(w.LinkedTo[0]).filter("|Mach|");
    EXPECT_TRUE(machine.contains("East Policy|Mach| |Mach  2|1"));
    EXPECT_TRUE(machine.contains("Loop Policy|Mach| |Mach  1|No Settings for Security"));
    EXPECT_TRUE(machine.contains("Sales Policy|Mach|Not In Apply List| | "));
    // Kept so that clearing the check box can be shown to bring back the full list.
    const int all = w.LinkedTo[0]->topLevelItemCount();
    // What counts as unused is a row without a number. Loop Policy and Root Policy stay although
    // they hold no Security settings, while the blocked link of Root Policy goes.
    w.ExcludeUnused->setChecked(true);
    EXPECT_EQ(Rows(w.LinkedTo[0]).filter("|Mach|"),
              (QStringList{"East Policy|Mach| |Mach  2|1", "Loop Policy|Mach| |Mach  1|No Settings for Security",
                           "Root Policy|Mach|No Override|Mach  3|No Settings for Security"}));
    // Numbered rows alone: three of each side.
    EXPECT_EQ(w.LinkedTo[0]->topLevelItemCount(), 6);
    // Both rows of data set 1 are numbered, so hiding takes nothing away.
    EXPECT_EQ(w.LinkedTo[1]->topLevelItemCount(), 2);
    w.ExcludeUnused->setChecked(false);
    EXPECT_EQ(w.LinkedTo[0]->topLevelItemCount(), all);
}

TEST_F(PoliciesApplied, ViewPolicyAndTheRightPressHandOverTheRowsGpo) {
    RPSGPOsUsed w;
    // Shown so that the rows are laid out and the simulated presses land on them.
    w.show();
    // The window opens with a row of the first list already selected, and that selection must not
    // open the properties.
    EXPECT_EQ(w.SelectedList, 0);
    EXPECT_TRUE(shownProperties.empty());
    Press(w.LinkedTo[0], RowNamed(w.LinkedTo[0], "Loop Policy"), Qt::LeftButton);
    QTest::mouseClick(w.ViewPol, Qt::LeftButton);
    Press(w.LinkedTo[1], RowNamed(w.LinkedTo[1], "Alt Policy", "User"), Qt::LeftButton);
    QTest::mouseClick(w.ViewPol, Qt::LeftButton);
    // Data set 1 continues in the same GPO table, so its first GPO is one past FirstGPO[1]. The
    // window has to pass this whole-table index together with the data set.
    const qint32 alt = FirstGPO[1] + 1;
    EXPECT_EQ(shownPolicies, (std::vector<std::pair<qint32, short>>{{f.gLoop, 0}, {alt, 1}}));
    EXPECT_TRUE(shownProperties.empty());
    // A right press opens the properties; later redisplays select their
    // first row without opening them again.
    Press(w.LinkedTo[0], RowNamed(w.LinkedTo[0], "Sales Policy"), Qt::RightButton);
    EXPECT_EQ(shownProperties, std::vector<qint32>{f.gSales});
    // Each of these three changes fills the lists again and so moves the selection. The count must
    // stay at the one call made by the right press.
    w.ExtensionUsed->setCurrentIndex(1);
    w.ExcludeUnused->setChecked(true);
    w.ExtensionUsed->setCurrentIndex(0);
    EXPECT_EQ(shownProperties.size(), 1u);
    // Double click views the policy as the button does.
    QTreeWidgetItem* east = RowNamed(w.LinkedTo[0], "East Policy");
    ASSERT_TRUE(east);
    Press(w.LinkedTo[0], east, Qt::LeftButton);
    QTest::mouseDClick(w.LinkedTo[0]->viewport(), Qt::LeftButton, {}, w.LinkedTo[0]->visualItemRect(east).center());
    EXPECT_EQ(shownPolicies.back(), (std::pair<qint32, short>{f.gEast, 0}));
    EXPECT_EQ(shownProperties.size(), 1u);
    // A tag that names no entry is passed over, never read out of range.
    const size_t before = shownPolicies.size();
    // The tag is the text in UserRole from which the window finds the list entry. The three cases
    // are text that is no number, an index past the list and a negative index; each must end in
    // the message box without reaching ShowPolicy.
    for (const char* tag : {"junk", " 99999", " -1"}) {
        w.SelectedItem->setData(0, Qt::UserRole, QString::fromLatin1(tag));
        testworld::Ui().AnswerMsgBox(vbOK, "Cannot locate the policy related to the selection");
        QTest::mouseClick(w.ViewPol, Qt::LeftButton);
    }
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(shownPolicies.size(), before);
}

TEST_F(PoliciesApplied, TheProgramsWiringOpensTheSubsetViewerAndTheProperties) {
    InstallProgramWiring();
    RPSGPOsUsed w;
    w.show();
    auto& ui = testworld::Ui();
    bool subset = false, properties = false;
    ui.AnswerModal(
        [&](QDialog* d) {
            auto* v = d->findChild<VarnekFrm*>();
            EXPECT_TRUE(v);
            subset = v && v->ScreenType == 2 && v->ShowAllGPO;
            // The flag is raised only while the viewer is open: it reads 1 inside the modal
            // handler and must be 0 again once the click returns.
            EXPECT_EQ(ShowAltDataSet, 1);
            EXPECT_EQ(d->windowTitle(), "Alt Policy");
            return 0;
        },
        "QDialog");
    Press(w.LinkedTo[1], RowNamed(w.LinkedTo[1], "Alt Policy"), Qt::LeftButton);
    QTest::mouseClick(w.ViewPol, Qt::LeftButton);
    EXPECT_TRUE(subset);
    EXPECT_EQ(ShowAltDataSet, 0);
    ui.AnswerModal(
        [&](QDialog*) {
            // The properties window takes its GPO from this global, so it must be set before the
            // dialog runs.
            properties = CurrentGPOIndex == f.gLoop;
            return 0;
        },
        "PolInfo");
    Press(w.LinkedTo[0], RowNamed(w.LinkedTo[0], "Loop Policy"), Qt::RightButton);
    EXPECT_TRUE(properties);
    EXPECT_TRUE(ui.AllAnswered());
}

TEST_F(PoliciesApplied, NoRowLeavesNothingToView) {
    for (auto& ds : RPSSelection)
        for (RPSSubject& s : ds) s = RPSSubject();
    RPSGPOsUsed w;
    EXPECT_EQ(w.LinkedTo[0]->topLevelItemCount() + w.LinkedTo[1]->topLevelItemCount(), 0);
    EXPECT_EQ(w.SelectedList, -1);
    EXPECT_FALSE(w.ViewPol->isEnabled());
    EXPECT_EQ(w.ViewPol->text(), "No Policy Selected");
    testworld::Ui().AnswerMsgBox(vbOK, "No policy selected for display");
    // Called directly because a disabled button ignores mouse clicks. The handler must still cope
    // with having no selection.
    w.ViewPol_Click();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_TRUE(shownPolicies.empty());
}

TEST_F(PoliciesApplied, GroupMembershipListsEachSubjectsGroupsInOrder) {
    // Replaces the computer set up by the fixture. The groups are given out of alphabetical order,
    // so the test shows that the window keeps the subject's order and does not sort.
    Subject(0, 0, f.east, {"CORP\\LoopUsers", "CORP\\Admins"});
    RPSSelection[1][1] = RPSSubject();
    RPSGPOsUsed w;
    bool shown = false;
    testworld::Ui().AnswerModal(
        [&](QDialog* d) {
            auto* g = static_cast<RPS_GroupMembership*>(d);
            shown = true;
            EXPECT_EQ(g->windowTitle(), "Policies Applied to Machine and User");
            EXPECT_EQ(g->ComputerOU[0]->text(), "Sales/East");
            EXPECT_EQ(g->ComputerGroups[0]->count(), 2);
            EXPECT_EQ(g->ComputerGroups[0]->item(0)->text(), "CORP\\LoopUsers");
            EXPECT_EQ(g->ComputerGroups[0]->item(1)->text(), "CORP\\Admins");
            EXPECT_EQ(g->ComputerGroups[0]->currentRow(), 0);
            EXPECT_EQ(g->UserGroups[0]->item(0)->text(), "CORP\\Sales");
            // No groups, no user: empty lists, nothing chosen.
            EXPECT_EQ(g->ComputerGroups[1]->count(), 0);
            EXPECT_EQ(g->ComputerGroups[1]->currentRow(), -1);
            EXPECT_EQ(g->UserName[1]->text(), "");
            EXPECT_EQ(g->UserGroups[1]->count(), 0);
            return 0;
        },
        "RPS_GroupMembership");
    QTest::mouseClick(w.ViewGroups, Qt::LeftButton);
    EXPECT_TRUE(shown);
}

// A workstation that reported two machine GPOs of a Preferences extension
// (one unknown to the model) and one of Admin Template.
class Comparison : public PoliciesApplied {
protected:
    // The flag has to be set after the base SetUp, which clears it. The scanned GPOs then form
    // linked lists, one for each side and extension: ActualGPOHeads gives the first index and
    // NextApplied the following one, with 0 as the end.
    void SetUp() override {
        PoliciesApplied::SetUp();
        RPSShowActual = true;
        // Index 0 is a blank entry, since 0 ends a chain. The three GPOs added below therefore get
        // indices 1, 2 and 3.
        ScannedGPOs.assign(1, AppliedGPO());
        auto add = [](const QString& name, qint32 g, qint32 next) {
            AppliedGPO r;
            r.Domain = "CORP";
            r.GPOName = name;
            r.GPOIndex = g;
            r.Class = 0;
            r.Version = 7;
            r.LinkPath = "OU=East,OU=Sales,DC=corp,DC=example";
            r.NextApplied = next;
            ScannedGPOs.push_back(r);
        };
        add("Loop Policy", f.gLoop, 2);
        // A GPOIndex of 0 says that the model has no such GPO. The row appears all the same, with
        // "Unknown" in the entries column.
        add("Gone", 0, 0);
        add("Root Policy", f.gRoot, 0);
        // Preferences Environment starts at 1 and goes on to 2, giving Loop Policy and then Gone.
        // Admin Template starts at 3 and ends there.
        ActualGPOHeads[0][size_t(kPrefEnv)] = 1;
        ActualGPOHeads[0][size_t(kAdmin)] = 3;
        Workstations.assign(2, Workstation());
        Workstations[1].Name = "PC1";
    }
};

TEST_F(Comparison, ActualRowsAlongTheirChainAndCalculatedRowsBeyondThemRed) {
    RPSGPOsUsed w;
    EXPECT_EQ(w.Frame1[0]->title(), "Calculated Policies");
    EXPECT_EQ(w.Frame1[1]->title(), "Actual Policies");
    EXPECT_FALSE(w.PolDetails->isHidden());
    // All extensions: the calculated frame alone.
    EXPECT_TRUE(w.Frame1[1]->isHidden());
    EXPECT_EQ(w.LinkedTo[1]->topLevelItemCount(), 0);
    EXPECT_TRUE(Items(w.ExtensionUsed).contains("Preferences Environment"));

    w.ExtensionUsed->setCurrentIndex(w.ExtensionUsed->findText("Preferences Environment"));
    EXPECT_EQ(w.CheckType, kPrefEnv);
    EXPECT_FALSE(w.Frame1[1]->isHidden());
    // The numbers come from the position in the chain. "0" means that the model knows Loop Policy
    // but finds no entries of this extension in it, unlike "Unknown" for Gone.
    EXPECT_EQ(Rows(w.LinkedTo[1]), (QStringList{"Gone|Mach||Mach  2|Unknown", "Loop Policy|Mach||Mach  1|0"}));
    QTreeWidgetItem* actual = RowNamed(w.LinkedTo[1], "Loop Policy");
    EXPECT_EQ(actual->text(1), "7");
    // The distinguished name "OU=East,OU=Sales,DC=corp,DC=example" is turned round, outermost unit
    // first, and its DC parts are dropped.
    EXPECT_EQ(actual->text(5), "Sales\\East");
    // Calculated machine number 3 lies beyond the two reported.
    const QColor red(255, 0, 0);
    // Found by its number and not by name, because the two rows of Root Policy share name and type
    // and only one of them is numbered.
    QTreeWidgetItem* third = nullptr;
    for (int i = 0; i < w.LinkedTo[0]->topLevelItemCount(); ++i)
        if (w.LinkedTo[0]->topLevelItem(i)->text(4) == "Mach  3") third = w.LinkedTo[0]->topLevelItem(i);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->foreground(0).color(), red);
    EXPECT_EQ(third->foreground(6).color(), red);
    EXPECT_NE(RowNamed(w.LinkedTo[0], "Loop Policy")->foreground(0).color(), red);

    // A reported GPO the model does not hold cannot be shown.
    w.show();
    Press(w.LinkedTo[1], RowNamed(w.LinkedTo[1], "Gone"), Qt::LeftButton);
    testworld::Ui().AnswerMsgBox(vbOK, "Cannot locate the policy related to the selection");
    QTest::mouseClick(w.ViewPol, Qt::LeftButton);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    Press(w.LinkedTo[1], RowNamed(w.LinkedTo[1], "Loop Policy"), Qt::LeftButton);
    QTest::mouseClick(w.ViewPol, Qt::LeftButton);
    // The data set is 0 although the row was picked in the second list. In a comparison that list
    // shows what the workstation reported, not data set 1.
    EXPECT_EQ(shownPolicies, (std::vector<std::pair<qint32, short>>{{f.gLoop, 0}}));
}

TEST_F(Comparison, ViewDetailsOpensAMachineSummaryOfTheCalculatedRows) {
    auto& ui = testworld::Ui();
    // The workstation results window of a world without results.
    ui.AnswerMsgBox(vbOK, "Scan results will be held in your Temp directory");
    // The three boxes appear one after another while the results window opens, so their answers
    // are queued beforehand.
    ui.AnswerMsgBox(vbOK, "Unable to count the number of workstations");
    ui.AnswerMsgBox(vbOK, "No Workstations detected");
    auto* grpPol = qobject_cast<GrpPol*>(GrpPolWindow(true));
    ASSERT_TRUE(grpPol);
    Workstations.assign(2, Workstation());
    Workstations[1].Name = "PC1";
    // Selects the workstation whose name appears in the title of the details window.
    grpPol->CurrentPCIndex = 1;
    RPSGPOsUsed w;
    w.ExtensionUsed->setCurrentIndex(w.ExtensionUsed->findText("Admin Template"));
    bool shown = false;
    ui.AnswerModal(
        [&](QDialog* d) {
            auto* v = d->findChild<VarnekFrm*>();
            EXPECT_TRUE(v);
            // Leaves before the pointer is used. The flag then stays false, and the check after
            // the click fails as well.
            if (!v) return 0;
            shown = true;
            EXPECT_EQ(v->ScreenType, 3);
            EXPECT_FALSE(v->ShowAllGPO);
            EXPECT_EQ(d->windowTitle(), "Admin Template components for 'PC1'");
            EXPECT_EQ(RPSGPOsShown.size(), RPSGPOs.size());
            // The precedence came after the load: the rows are there.
            // The precedence came after the load: the numbered GPOs' rows are there.
            auto has = [v](const QStringList& path) {
                // Follows the path one level at a time: the first name is looked up among the
                // top-level items and each later one among the children of the node just found. A
                // missing name makes the node null, which ends the walk and gives false.
                QTreeWidgetItem* node = nullptr;
                for (int i = 0; i < v->RegTree->topLevelItemCount() && !node; ++i)
                    if (v->RegTree->topLevelItem(i)->text(0) == path[0]) node = v->RegTree->topLevelItem(i);
                for (int p = 1; p < path.size() && node; ++p) {
                    QTreeWidgetItem* next = nullptr;
                    for (int c = 0; c < node->childCount(); ++c)
                        if (node->child(c)->text(0) == path[p]) next = node->child(c);
                    node = next;
                }
                return node != nullptr;
            };
            EXPECT_TRUE(has({"Machine", "Admin Template", "Software", "Policies", "Contoso"}));
            EXPECT_TRUE(has({"User", "Admin Template", "Software", "Policies", "Contoso"}));
            return 0;
        },
        "QDialog");
    QTest::mouseClick(w.PolDetails, Qt::LeftButton);
    EXPECT_TRUE(shown);
}

}  // namespace
