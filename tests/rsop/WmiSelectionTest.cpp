// The WMI filter simulation: the "WMI Selection" dialog offscreen through
// its controls, with the scripted Ui answering its modal show, and the
// marking of the resultant list, also from records of another computation.
#include "rsop/RPSWMI.h"
#include "rsop/WmiFilterSimulation.h"
#include "rsop/ZZResPolSettings.h"

#include "../acquisition/ModelBuilder.h"
#include "TestWorld.h"
#include "acquisition/DomainInfo.h"
#include "app/Wiring.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

class WmiSelection : public testing::Test {
protected:
    RPSSelectionRecords selection;

    void SetUp() override {
        InstallResultantWiring();
        model::NewModel();
        DomainInfo.resize(2);
        DomainInfo[1].Domain = QStringLiteral("CORP");
        const qint32 root = model::AddOu("CORP", "[Domain]", "[Domain]", "", 0, 0);
        const qint32 a = Gpo("Kiosk A", "Select * from Win32_X");
        Link(root, a, 0);
        Link(root, Gpo("Kiosk B", "SELECT * FROM WIN32_X"), 0);
        Link(root, Gpo("Enforced W", "Q2"), 2);
        Link(root, Gpo("Disabled W", "Q3"), 1);
        Link(root, a, 0);  // linked twice: two records, one row
        Link(root, Gpo("Plain", ""), 0);
        SetDataSetCounts(0);
        FirstGPO[1] = qint32(GPOs.size()) - 1;
        FirstOU[1] = qint32(OU.size()) - 1;
        FirstConnection[1] = qint32(Connection.size()) - 1;
        FirstSettings[1] = qint32(Settings.size()) - 1;
        const qint32 root1 = model::AddOu("CORP", "[Domain]", "[Domain]", "", 0, 0);
        Link(root1, Gpo("Alt", "Select * from Win32_X"), 0);
        SetDataSetCounts(1);
        selection[0][0].Name = "PC";
        selection[0][0].OUIndex = root;
        selection[1][0].Name = "PC";
        selection[1][0].OUIndex = root1;
        RPSSelectionValid = true;
    }
    // The settings flags are set by hand because no setting rows are added, and "Authenticated
    // User" keeps group membership from deciding, which leaves that to the WMI filter. The
    // reference e holds only until GPOs grows again.
    static qint32 Gpo(const QString& name, const QString& wmi) {
        const qint32 g = AddGpoEntry();
        GPOEntry& e = GPOs[size_t(g)];
        e.name = name;
        e.Domain = "CORP";
        e.WMIFilter = wmi;
        e.Allowlist = "Authenticated User";
        e.HasMachineSettings = e.HasUserSettings = e.HasSettings = true;
        e.VersionNumber = 7;
        return g;
    }
    static void Link(qint32 ou, qint32 g, short options) { Connection.push_back(ConnectionEntry{ou, g, options, 0}); }

    // The third part is the row's hidden data: the numbers of the filter records it stands for,
    // each after a blank and parted by bars, as in " 1| 2| 4".
    static QStringList Rows(QTreeWidget* list) {
        QStringList rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* r = list->topLevelItem(i);
            rows << r->text(0) + " / " + r->text(1) + " /" + r->data(0, Qt::UserRole).toString() +
                        (r->checkState(0) == Qt::Checked ? " ticked" : "");
        }
        return rows;
    }
    // The entries' statuses and orders, "status:order" in list order.
    static QStringList Marks() {
        QStringList out;
        for (size_t i = 1; i < RPSGPOs.size(); ++i) out << RPSGPOs[i].Status + ":" + QString::number(RPSGPOs[i].Order);
        return out;
    }
    // One computation as the Policies Applied window runs it; the dialog is
    // answered by handler.
    void Compute(const std::function<int(RPSWMI*)>& handler) {
        // The order matters: the list has to exist before filters are collected from it, the
        // answer must be waiting when CollectWmiFilters opens the dialog, and marking needs the
        // outcome of that dialog. AllAnswered then proves that the dialog did come up.
        BuildResultantGPOList(selection);
        testworld::Ui().AnswerModal([handler](QDialog* d) { return handler(static_cast<RPSWMI*>(d)); }, "RPSWMI");
        CollectWmiFilters();
        MarkFailedWmiFilters();
        EXPECT_TRUE(testworld::Ui().AllAnswered());
    }
};

// One element per link, in the order of SetUp. Among plain links the first gets the highest order,
// so Kiosk A has 4, Kiosk B 3, Kiosk A again 2 and Plain 1; the enforced link goes above them with
// 5 and the disabled one gets 0. Data set 1 is numbered by itself, which gives Alt 1.
const QStringList kUnmarked = {":4", ":3", "No Override:5", "Disabled Link:0", ":2", ":1", ":1"};

// Seven entries give five records: Disabled W and Plain have none, so entries 1, 2, 3, 5 and 7
// become records 1 to 5. Unticking the first row fails records 1, 2 and 4, which are entries 1, 2
// and 5; the second row fails entry 3.
TEST_F(WmiSelection, OneRowPerFilterAndDataSetAndUntickedRowsFailTheirEntries) {
    QStringList base, alternate;
    Compute([&](RPSWMI* w) {
        EXPECT_EQ(w->windowTitle(), "WMI Selection");
        EXPECT_FALSE(w->ListView1[1]->isHidden());
        base = Rows(w->ListView1[0]);
        alternate = Rows(w->ListView1[1]);
        w->ListView1[0]->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        w->ListView1[0]->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        QTest::mouseClick(w->OK, Qt::LeftButton);
        return w->result();
    });
    // Texts differing in case share the first record's row; the disabled
    // link's filter is not offered.
    EXPECT_EQ(base, (QStringList{"Select * from Win32_X / Kiosk A / 1| 2| 4 ticked", "Q2 / Enforced W / 3 ticked"}));
    // Same filter text as in the base list, yet a row of its own: rows are shared within a data
    // set and not across.
    EXPECT_EQ(alternate, QStringList{"Select * from Win32_X / Alt / 5 ticked"});
    // The enforced entry fails too; the alternate data set is untouched.
    EXPECT_EQ(Marks(), (QStringList{"Failed WMI Test:0", "Failed WMI Test:0", "Failed WMI Test:0", "Disabled Link:0",
                                    "Failed WMI Test:0", ":1", ":1"}));
    for (size_t i : {1, 2, 3, 5}) {
        EXPECT_TRUE(RPSGPOs[i].Excluded);
        EXPECT_EQ(RPSGPOs[i].Version, "");
        EXPECT_EQ(RPSGPOs[i].SortKey, "");
    }
    EXPECT_EQ(RPSGPOs[6].Version, " 7");
}

TEST_F(WmiSelection, OkWithEveryRowTickedOrTheCloseBoxMarksNothing) {
    Compute([](RPSWMI* w) {
        QTest::mouseClick(w->OK, Qt::LeftButton);
        return w->result();
    });
    EXPECT_EQ(Marks(), kUnmarked);
    // Compute builds the list again, so this pass starts from fresh entries. The row is unticked
    // but the dialog is closed without OK, and the change must be dropped.
    Compute([](RPSWMI* w) {
        w->ListView1[0]->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        w->close();
        return w->result();
    });
    EXPECT_EQ(Marks(), kUnmarked);
    // Help: the dialog has no topic of its own.
    testworld::Ui().AnswerMsgBox(vbOK, "No Help is available for this screen");
    RPSWMI w;
    QTest::mouseClick(w.Helper, Qt::LeftButton);
}

TEST_F(WmiSelection, ComparingWithAWorkstationShowsTheBaseListAlone) {
    RPSShowActual = true;
    Compute([](RPSWMI* w) {
        EXPECT_TRUE(w->Label3->isHidden());
        EXPECT_TRUE(w->ListView1[1]->isHidden());
        EXPECT_EQ(w->ListView1[1]->topLevelItemCount(), 0);
        EXPECT_EQ(w->ListView1[0]->topLevelItemCount(), 2);
        w->reject();
        return 0;
    });
    // The blank element 0 and four records: Kiosk A twice, Kiosk B and Enforced W. They fold into
    // the two rows counted above, and Alt adds none in this mode.
    EXPECT_EQ(RPSWMIFilters.size(), 5u);
}

TEST_F(WmiSelection, RecordsOfAnotherComputationMarkOnlyTheirOwnEntry) {
    BuildResultantGPOList(selection);
    auto record = [](const char* filter, const char* gpo, qint32 ds, qint32 index) {
        // Subject fields are reused for filter records: Name holds the filter text, OUPath the
        // GPO's name, OUIndex the data set and GroupCount the entry's index in RPSGPOs. FirstGroup
        // is -1 in each record, including the last one, which does fail its entry, so the others
        // are passed over for another reason.
        RPSSubject r;
        r.Name = filter;
        r.OUPath = gpo;
        r.OUIndex = ds;
        r.FirstGroup = -1;
        r.GroupCount = index;
        return r;
    };
    RPSWMIFilters = {RPSSubject{},
                     record("Select * from Win32_X", "Kiosk A", 0, 999),  // past the list
                     record("Select * from Win32_X", "Kiosk A", 0, -3),
                     record("Select * from Win32_X", "Kiosk A", 0, 6),  // entry 6 is "Plain"
                     record("Select * from Win32_X", "Alt", 0, 7),      // entry 7 is of data set 1
                     record("Q3", "Disabled W", 0, 4)};                 // not applied
    RPSSelectionValid = false;                                          // no collection, no dialog: the records stand
    CollectWmiFilters();
    MarkFailedWmiFilters();
    EXPECT_EQ(Marks(), kUnmarked);
    // This record agrees with entry 3 in filter, GPO, data set and index, and that entry is
    // applied, so it is marked. It shows that the pass above skipped its five records by checking
    // them and not because marking was idle.
    RPSWMIFilters.push_back(record("Q2", "Enforced W", 0, 3));
    MarkFailedWmiFilters();
    EXPECT_EQ(RPSGPOs[3].Status, "Failed WMI Test");
    EXPECT_EQ(RPSWMIFilters.size(), 7u);
}

TEST_F(WmiSelection, NoAppliedFilterShowsNoDialog) {
    // Only Q3 is left, on a disabled link, so the model still has a filter but no applied entry
    // carries one. The records then shrink to the blank element 0.
    for (size_t g = 1; g < GPOs.size(); ++g)
        if (GPOs[g].name != "Disabled W") GPOs[g].WMIFilter.clear();
    BuildResultantGPOList(selection);
    CollectWmiFilters();  // an unexpected modal would fail the test
    MarkFailedWmiFilters();
    EXPECT_EQ(RPSWMIFilters.size(), 1u);
    EXPECT_EQ(Marks(), kUnmarked);
}

}  // namespace
