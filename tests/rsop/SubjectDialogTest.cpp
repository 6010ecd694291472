// The subject dialog offscreen, driven through its combos, ticks and
// buttons, with the scripted Ui answering the windows it opens.
#include "WhatIfFixture.h"
#include "rsop/RPSGPOsUsed.h"
#include "rsop/RPSWMI.h"
#include "rsop/RPS_Select.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {
using namespace whatif;

QStringList ItemsSubjectDialogTest(const QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    return out;
}

// The ASSERT ends only this helper when the text is not offered; the calling test goes on with the
// combo unchanged. Choosing the entry that is already current raises no change signal.
void Choose(QComboBox* combo, const QString& text) {
    const int i = combo->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    combo->setCurrentIndex(i);
}

// Setting the check state raises the list's change signal, as a click would. The name is compared
// with its case: Sales shows "corp\admins" but Sales/East "CORP\Admins", so ask for it as it is
// shown at that moment.
void Tick(QTreeWidget* list, const QString& text, bool on = true) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == text) {
            list->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
            return;
        }
    ADD_FAILURE() << "no item " << text.toStdString();
}

class SubjectDialog : public testing::Test {
protected:
    Fixture f;
    void SetUp() override {
        InstallProgramWiring();
        // The container numbers in f hold only until the next Build. Build does not touch the two
        // flags below, which as globals would carry over from an earlier test.
        f = Build(false);
        RPSSelectionValid = false;
        RPSShowActual = false;
    }
};

// Sales has two links and still appears once, while Empty has none and is left out. In the
// machine's groups, Sales Policy's denied "corp\admins" and Root Policy's allowed "CORP\Admins"
// differ only in case and share one row, spelled as first met. "Authenticated User" is on an allow
// list too but is not offered as a group.
TEST_F(SubjectDialog, OffersLinkedContainersOnceAndPreselectsTheSavedChoice) {
    Subject(0, 0, f.sales, {"CORP\\Kiosks"});
    Subject(0, 1, f.empty, {"CORP\\Sales"});  // no longer linked
    RPSSelection[0][2].OUIndex = f.site;
    RPS_Select w;
    EXPECT_EQ(w.windowTitle(), "Select PC/User Combination ");
    const QStringList containers{"corp.example", "Sales", "Sales/East", "Staff"};
    EXPECT_EQ(ItemsSubjectDialogTest(w.Combo1[0]), containers);
    EXPECT_EQ(ItemsSubjectDialogTest(w.Combo1[1]), containers);
    EXPECT_EQ(ItemsSubjectDialogTest(w.ComboSite[0]), (QStringList{"-- No Selection --", "Default-Site"}));
    EXPECT_EQ(w.Combo1[0]->currentText(), "Sales");
    EXPECT_EQ(w.ComboSite[0]->currentText(), "Default-Site");
    EXPECT_EQ(w.Combo1[1]->currentIndex(), -1);
    // The machine chain's and the site's groups; the saved group ticked.
    EXPECT_EQ(Texts(w.ListView1[0]), (QStringList{"CORP\\Kiosks", "corp\\admins", "CORP\\SiteGroup"}));
    EXPECT_EQ(Ticked(w.ListView1[0]), QStringList{"CORP\\Kiosks"});
    // The user's container is not chosen: only the site offers, nothing ticked.
    EXPECT_EQ(Texts(w.ListView1[1]), QStringList{"CORP\\SiteGroup"});
    EXPECT_EQ(Ticked(w.ListView1[1]), QStringList{});
    // No alternate links: its page is unavailable.
    EXPECT_EQ(w.SSTab1->tabText(1), " Alternate Source");
    EXPECT_FALSE(w.SSTab1->isTabEnabled(1));
    EXPECT_TRUE(w.Combo1[2]->count() == 0 && w.Combo1[3]->count() == 0);

    // Building again also blanks the working selection, so the second dialog starts without the
    // choices made above.
    Build(true);
    RPS_Select alt;
    EXPECT_TRUE(alt.SSTab1->isTabEnabled(1));
    EXPECT_EQ(ItemsSubjectDialogTest(alt.Combo1[2]), QStringList{"corp.example"});
}

// Ticks are remembered by group name, without regard to case, and not by row. East blocks
// inheritance, so Admins reaches it only through the enforced Root Policy link on Sales, spelled
// "CORP\Admins"; the tick set on "corp\admins" still finds it.
TEST_F(SubjectDialog, TicksSurviveAChangeOfContainer) {
    RPS_Select w;
    EXPECT_EQ(w.Combo1[0]->currentIndex(), -1);
    EXPECT_EQ(w.ListView1[0]->topLevelItemCount(), 0);
    Choose(w.Combo1[0], "Sales");
    Tick(w.ListView1[0], "corp\\admins");
    // East's chain blocks Sales' own link; its loopback brings user groups.
    Choose(w.Combo1[0], "Sales/East");
    EXPECT_EQ(Texts(w.ListView1[0]), (QStringList{"CORP\\LoopUsers", "CORP\\Admins"}));
    EXPECT_EQ(Ticked(w.ListView1[0]), QStringList{"CORP\\Admins"});
    // No user container is chosen, so these names come from the computer's side: Loop Policy,
    // linked to East, merges that chain into the user's.
    EXPECT_EQ(Texts(w.ListView1[1]), (QStringList{"CORP\\LoopUsers", "CORP\\Admins"}));
    Tick(w.ListView1[1], "CORP\\LoopUsers");
    // The domain root's chain has no loopback policy, so the user's list empties, but the tick
    // must stay remembered for the return to East.
    Choose(w.Combo1[0], "corp.example");
    EXPECT_EQ(Texts(w.ListView1[1]), QStringList{});
    // The user's own chain: the loopback tick comes back with its name.
    Choose(w.Combo1[0], "Sales/East");
    EXPECT_EQ(Ticked(w.ListView1[1]), QStringList{"CORP\\LoopUsers"});
    Choose(w.Combo1[0], "Sales");
    EXPECT_EQ(Ticked(w.ListView1[0]), QStringList{"corp\\admins"});
    // Unticked, it is gone from the remembered ticks.
    Tick(w.ListView1[0], "corp\\admins", false);
    Choose(w.Combo1[0], "Sales/East");
    EXPECT_EQ(Ticked(w.ListView1[0]), QStringList{});
    EXPECT_EQ(RPSGroupLists[size_t(RpsGroupListIndex(0, 0))].size(), 1u);
    // A site adds its groups, "-- No Selection --" takes them away.
    Choose(w.ComboSite[0], "Default-Site");
    EXPECT_EQ(Texts(w.ListView1[0]).last(), "CORP\\SiteGroup");
    Choose(w.ComboSite[0], "-- No Selection --");
    EXPECT_FALSE(Texts(w.ListView1[0]).contains("CORP\\SiteGroup"));
}

TEST_F(SubjectDialog, ApplySavesTheSelectionAndCancelLeavesTheSavedOne) {
    {
        RPS_Select w;
        Choose(w.Combo1[0], "Sales");
        Choose(w.Combo1[1], "Staff");
        Choose(w.ComboSite[0], "Default-Site");
        // Ticked in the reverse of display order, so the saved order checked below can't come from
        // the order of the clicks.
        Tick(w.ListView1[0], "CORP\\SiteGroup");
        Tick(w.ListView1[0], "CORP\\Kiosks");
        Tick(w.ListView1[1], "CORP\\Sales");
        QTest::mouseClick(w.CloseIt, Qt::LeftButton);
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(RPSSelectionValid);
    const RPSSubject& machine = RPSSavedSelection[0][0];
    EXPECT_EQ(machine.Name, "Ficticious");
    EXPECT_EQ(machine.OUIndex, f.sales);
    EXPECT_EQ(machine.OUPath, "Sales");
    EXPECT_EQ(RPSSavedSelection[0][1].OUIndex, f.staff);
    EXPECT_EQ(RPSSavedSelection[0][2].OUIndex, f.site);
    EXPECT_EQ(RPSSavedSelection[0][2].OUPath, "[Site] Default-Site");
    // Ticked names in display order, subject by subject.
    EXPECT_EQ(QStringList(RPSSavedGroupNames.begin() + 1, RPSSavedGroupNames.end()),
              (QStringList{"CORP\\Kiosks", "CORP\\SiteGroup", "CORP\\Sales"}));
    // FirstGroup counts the names in front of the subject's own, which therefore start at element
    // FirstGroup + 1. The machine has 0 and two names, elements 1 and 2; the user has 2, so
    // "CORP\Sales" is element 3.
    EXPECT_EQ(machine.FirstGroup, 0);
    EXPECT_EQ(machine.GroupCount, 2);
    EXPECT_EQ(RPSSavedSelection[0][1].FirstGroup, 2);
    EXPECT_EQ(RPSSavedSelection[1][0].OUIndex, 0);

    const auto saved = RPSSavedSelection;
    RPS_Select w;
    EXPECT_EQ(w.Combo1[0]->currentText(), "Sales");
    Choose(w.Combo1[0], "Staff");
    QTest::mouseClick(w.CanIt, Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Rejected);
    // Apply set this flag to true above; Cancel must clear it and still leave the stored records
    // as they were.
    EXPECT_FALSE(RPSSelectionValid);
    EXPECT_EQ(RPSSavedSelection, saved);
}

TEST_F(SubjectDialog, ViewResultsShowsTheChoiceAndDropsItsWmiChoices) {
    RPS_Select w;
    Choose(w.ComboSite[0], "Default-Site");
    Tick(w.ListView1[0], "CORP\\SiteGroup");
    // Element 1 is a marker record. The results window can collect WMI filters of its own while it
    // is open, and the marker shows whether the earlier records are back afterwards.
    RPSWMIFilters.assign(2, RPSSubject());
    RPSWMIFilters[1].Name = "kept";
    QStringList rows;
    auto& ui = testworld::Ui();
    ui.AnswerModal(
        [&](QDialog* d) {
            auto* list = static_cast<RPSGPOsUsed*>(d);
            EXPECT_TRUE(RPSSelectionValid);
            rows = Texts(list->LinkedTo[0]);
            return 0;
        },
        "RPSGPOsUsed");
    QTest::mouseClick(w.ViewResults, Qt::LeftButton);
    // No container chosen: the subjects receive the site's links alone.
    EXPECT_EQ(RPSSelection[0][0].OUIndex, 0);
    EXPECT_EQ(RPSSelection[0][0].OUPath, "");
    EXPECT_EQ(rows, (QStringList{"Site Policy", "Site Policy"}));
    EXPECT_FALSE(RPSSelectionValid);

    // East's GPO carries a WMI filter: unticked there, it fails in that
    // window only.
    Choose(w.Combo1[0], "Sales/East");
    QStringList orders;
    // The filter dialog is scripted first because it comes up before the results list is read. Its
    // answer must already show there, as the failed status of East Policy.
    ui.AnswerModal(
        [](QDialog* d) {
            auto* wmi = static_cast<RPSWMI*>(d);
            wmi->ListView1[0]->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
            QTest::mouseClick(wmi->OK, Qt::LeftButton);
            return 1;
        },
        "RPSWMI");
    ui.AnswerModal(
        [&](QDialog* d) {
            auto* list = static_cast<RPSGPOsUsed*>(d);
            for (int i = 0; i < list->LinkedTo[0]->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* r = list->LinkedTo[0]->topLevelItem(i);
                if (r->text(2) == "Mach") orders << r->text(0) + ":" + r->text(3) + ":" + r->text(4);
            }
            return 0;
        },
        "RPSGPOsUsed");
    QTest::mouseClick(w.ViewResults, Qt::LeftButton);
    EXPECT_TRUE(ui.AllAnswered());
    // The parts are GPO name, status and order; a failed entry has a single blank as its order,
    // hence the space after the last colon.
    EXPECT_TRUE(orders.contains("East Policy:Failed WMI Test: ")) << orders.join(", ").toStdString();
    ASSERT_EQ(RPSWMIFilters.size(), 2u);
    EXPECT_EQ(RPSWMIFilters[1].Name, "kept");
    EXPECT_FALSE(RPSSelectionValid);
}

}  // namespace
