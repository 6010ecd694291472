// A scanned workstation of the test domain compared: its computer and user
// placed by the directory, the data set's sites offered once each, and the
// Policies Applied window opened on the reported chains; a later workstation
// the directory cannot place keeps nothing of the earlier one.
#include "rsop/WorkstationComparison.h"

#include "../acquisition/ModelBuilder.h"
#include "TestDomain.h"
#include "TestWorld.h"
#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "acquisition/Links.h"
#include "rsop/RPSGPOsUsed.h"
#include "rsop/VarnekBas.h"
#include "rsop/WhatIfSelection.h"
#include "runstate/ExtensionTable.h"
#include "scanning/SelSite.h"
#include "scanning/Workstations.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Returns the index of the extension in ExtDescriptor, or -1 if no entry has that name. The search
// starts at 1, so entry 0 is not considered.
short ExtNamed(const QString& name) {
    for (size_t e = 1; e < ExtDescriptor.size(); ++e)
        if (ExtDescriptor[e].Name == name) return short(e);
    return -1;
}

// The tables filled here are program globals that outlive a single test, so SetUp rebuilds the
// model and empties the scan, selection and group lists before each one. Rows are referred to by
// index throughout, which makes the order of the additions matter.
class LiveComparison : public testing::Test {
protected:
    QString D;
    qint32 east = 0, team = 0, site = 0;
    short admin = 0, pref = 0;

    void SetUp() override {
        REQUIRE_TEST_DOMAIN();
        testdomain::Install();
        D = testdomain::NetbiosDomain();
        AddExtensionNames();
        admin = ExtNamed("Admin Template");
        pref = ExtNamed("Preferences Environment");
        // Also stops the test when the name was not found, since ExtNamed then gives -1.
        ASSERT_GT(pref, 20);
        DomainInfo.resize(2);
        DomainInfo[1].Domain = D;
        DomainInfo[1].DNSName = testdomain::DnsDomain();
        DomainInfo[1].DomainStructure = testdomain::BaseDn();
        DomainInfo[1].ServerPrefix = testdomain::DcName() + QLatin1Char('/');
        // The argument is the highest index in ExtDescriptor, so AddExtensionNames has to run
        // first.
        model::NewModel(int(ExtDescriptor.size()) - 1);
        const QString dc = testdomain::DcName() + QLatin1Char('/');
        model::AddOu(D, "[Domain]", "[Domain]", "", 0, 0);
        // The last argument is the parent row: 1 is the [Domain] row added just above, and 0 there
        // means no parent.
        const qint32 sales = model::AddOu(D, dc + "OU=Sales", "Sales", "", 0, 1);
        east = model::AddOu(D, dc + "OU=East,OU=Sales", "Sales\\East", "", 0, sales);
        team = model::AddOu(D, dc + "OU=Team,OU=East,OU=Sales", "Sales\\East\\Team", "", 0, east);
        site = model::AddOu(D, "CN=Hq", "[Site] Hq", "", 0, 0, true);
        model::AddOu(D, "CN=Hq2", "[Site] Hq", "", 0, 0, true);  // the same display path
        model::AddOu(D, "CN=Branch", "[Site] Branch", "", 0, 0, true);
        SetDataSetCounts(0);
        SetDataSetCounts(1);
        // Entry 0 stays a blank placeholder, so real rows start at 1 and an index of 0 can mean
        // "none" in the chain heads.
        ScannedGPOs.assign(1, AppliedGPO());
        Workstations.assign(1, Workstation());
        for (auto& ds : RPSSelection)
            for (RPSSubject& s : ds) s = RPSSubject();
        RPSGroupNames.assign(1, QString());
        // Stores the picked site as the third subject of data set 0. The hook is global, so
        // TearDown clears it again.
        StoreChosenSite = [](qint32 ouIndex) { RPSSelection[0][2].OUIndex = ouIndex; };
    }
    void TearDown() override { StoreChosenSite.Clear(); }
    // Adds a workstation with four reported GPO rows and returns its index. The rows lie in one
    // unbroken range: the first call after SetUp fills ScannedGPOs 1 to 4, the second 5 to 8.
    qint32 Scanned(const QString& name, const QString& user) {
        Workstation w;
        w.Name = name;
        w.DomainIndex = 1;
        w.UserName = user;
        w.UserDomainIndex = 1;
        w.WinVersion = "10.0";
        w.ScanTime = 46000;
        // Taken before the rows are pushed, so it is the index of the first of them.
        w.FirstApplied = qint32(ScannedGPOs.size());
        // Each triple is class, extension, order. The machine's admin rows are out of order on
        // purpose: order 2 comes first and order 1 last, so chains built in plain table order
        // would be noticed.
        for (const auto& [cls, ext, order] :
             std::vector<std::tuple<short, short, short>>{{0, admin, 2}, {0, pref, 1}, {1, admin, 1}, {0, admin, 1}}) {
            AppliedGPO r;
            r.Domain = D;
            r.GPOName = "Reported";
            r.Class = cls;
            r.ExtIndex = ext;
            r.Order = order;
            ScannedGPOs.push_back(r);
        }
        w.LastApplied = qint32(ScannedGPOs.size()) - 1;
        Workstations.push_back(w);
        return qint32(Workstations.size()) - 1;
    }
};

}  // namespace

TEST_F(LiveComparison, ResolvesOffersEachSiteOnceAndOpensTheComparison) {
    const qint32 pc = Scanned("PC1", "alice");
    auto& ui = testworld::Ui();
    QStringList sites;
    // The answers are queued before ViewDetail_Click because the dialogs open inside that call:
    // first the site chooser, then the comparison window. Row 1 is the first real site, as row 0
    // stands for any other site.
    ui.AnswerModal(
        [&](QDialog* d) {
            auto* chooser = qobject_cast<SelSite*>(d);
            for (int r = 0; r < chooser->List1->count(); ++r) sites << chooser->List1->item(r)->text();
            chooser->List1->setCurrentRow(1);
            chooser->Command1->click();
            return 1;
        },
        "SelSite");
    bool opened = false;
    ui.AnswerModal(
        [&](QDialog* d) {
            auto* w = qobject_cast<RPSGPOsUsed*>(d);
            opened = w != nullptr;
            // Both flags hold only while the window is open, so they are checked in here and
            // expected to be false after the call.
            EXPECT_TRUE(RPSShowActual);
            EXPECT_TRUE(RPSSelectionValid);
            if (w) {
                EXPECT_EQ(w->Frame1[1]->title(), "Actual Policies");
            }
            // Machine admin rows are 1 (order 2) and 4 (order 1). The chain runs by order, so its
            // head is 4 and row 4 leads on to row 1.
            EXPECT_EQ(ActualGPOHeads[0][size_t(admin)], 4);
            EXPECT_EQ(ScannedGPOs[4].NextApplied, 1);
            EXPECT_EQ(ActualGPOHeads[0][size_t(pref)], 2);
            EXPECT_EQ(ActualGPOHeads[1][size_t(admin)], 3);
            return 0;
        },
        "RPSGPOsUsed");
    ViewDetail_Click(pc, nullptr);
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_TRUE(opened);
    EXPECT_EQ(sites, (QStringList{"-- Any other site --", "[Site] Hq", "[Site] Branch"}));
    EXPECT_FALSE(RPSShowActual);
    EXPECT_FALSE(RPSSelectionValid);
    EXPECT_EQ(RPSSelection[0][0].OUIndex, east);
    EXPECT_EQ(RPSSelection[0][1].OUIndex, team);
    // Two site rows share the path "[Site] Hq"; the single entry offered for them stands for the
    // first row, not the second.
    EXPECT_EQ(RPSSelection[0][2].OUIndex, site);
    EXPECT_EQ(RPSSelection[1][0].Name, "PC1");
    EXPECT_EQ(RPSSelection[1][1].Name, "alice");
    EXPECT_EQ(RPSSelection[1][0].OUPath, RPSSelection[0][0].OUPath);
    EXPECT_EQ(RPSSelection[1][1].OUPath, RPSSelection[0][1].OUPath);

    // A computer the directory cannot place, a user not scanned, "any other
    // site": nothing of PC1's containers stays.
    const qint32 lost = Scanned("NOSUCHPC", "zed");
    // Scanned always fills in a user, so the name is emptied afterwards to make a workstation
    // without one.
    Workstations[size_t(lost)].UserName.clear();
    ui.AnswerMsgBox(vbOK, "Unable to resolve OU for NOSUCHPC");
    // Clicks without selecting a row, which leaves the site index at 0.
    ui.AnswerModal([](QDialog* d) { return qobject_cast<SelSite*>(d)->Command1->click(), 1; }, "SelSite");
    ui.AnswerModal(
        [&](QDialog*) {
            // Row 7 is a user admin row of this workstation, yet the user chain stays empty
            // because no user name was scanned.
            EXPECT_EQ(ActualGPOHeads[1][size_t(admin)], 0);
            return 0;
        },
        "RPSGPOsUsed");
    ViewDetail_Click(lost, nullptr);
    EXPECT_TRUE(ui.AllAnswered());
    // Both data sets are checked, since the first comparison had filled the subjects of each.
    for (const auto& ds : RPSSelection) {
        EXPECT_EQ(ds[0].OUIndex, 0);
        EXPECT_EQ(ds[1].OUIndex, 0);
        EXPECT_EQ(ds[1].OUPath, "");
        EXPECT_EQ(ds[0].GroupCount, 0);
    }
    EXPECT_EQ(RPSSelection[0][2].OUIndex, 0);
    // Just the placeholder is left: the group names gathered for PC1 and alice are gone too.
    EXPECT_EQ(RPSGroupNames.size(), 1u);
}

// The default containers as the live load and every snapshot hold them: no
// domain of their own, under the domain root. A computer in CN=Computers and
// Administrator in CN=Users are placed there, and the domain-linked GPO
// applies to both.
TEST_F(LiveComparison, AccountsInTheDefaultContainersArePlacedInThem) {
    // Replaces the model from SetUp, so the indexes in east, team and site no longer apply in this
    // test.
    model::NewModel(int(ExtDescriptor.size()) - 1);
    const QString guid = "{31B2F340-016D-11D2-945F-00C04FB984F9}";
    model::GpoSpec policy;
    policy.name = "Default Domain Policy";
    policy.guid = guid;
    policy.domain = D;
    // One row for each class, because a GPO without entries for a side is refused on that side.
    policy.rows = {model::Row(0, admin, "Soft\\M", "m", "1"), model::Row(1, admin, "Soft\\U", "u", "1")};
    const qint32 g = model::AddGpo(policy);
    const qint32 root = model::AddOu(D, "[Domain]", "[Domain]", model::Link(guid, 0), 0, 0);
    const qint32 computers = model::AddOu("", "CN=Computers", "Computers", "", 0, root);
    // Stored in upper case while the directory reports "CN=Users", so the match has to ignore
    // case.
    const qint32 users = model::AddOu("", "CN=USERS", "User", "", 0, root);
    SetDataSetCounts(0);
    SetDataSetCounts(1);
    InterpretLinks(0);
    SetDataSetCounts(0);
    const qint32 pc = Scanned("WS003", "Administrator");
    auto& ui = testworld::Ui();
    // No sites in this data set: no site to choose.
    QStringList machine, user;
    ui.AnswerModal(
        [&](QDialog* d) {
            auto* w = qobject_cast<RPSGPOsUsed*>(d);
            if (!w) return 0;
            EXPECT_EQ(w->ComputerOU[0]->text(), "CN=Computers");
            EXPECT_EQ(w->UserOU[0]->text(), "CN=Users");
            QTreeWidget* list = w->LinkedTo[0];
            for (int r = 0; r < list->topLevelItemCount(); ++r) {
                // Sorts the rows by side: order text starting with "Mach" goes to machine,
                // anything else to user. If the wrong dialog opened, both lists stay empty and the
                // checks below fail.
                const QTreeWidgetItem* item = list->topLevelItem(r);
                (item->text(RPSGPOsUsed::ColOrder).startsWith("Mach") ? machine : user)
                    << item->text(RPSGPOsUsed::ColName).trimmed();
            }
            return 0;
        },
        "RPSGPOsUsed");
    ViewDetail_Click(pc, nullptr);
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_EQ(RPSSelection[0][0].OUIndex, computers);
    EXPECT_EQ(RPSSelection[0][1].OUIndex, users);
    EXPECT_TRUE(machine.contains("Default Domain Policy")) << machine.join("|").toStdString();
    EXPECT_TRUE(user.contains("Default Domain Policy")) << user.join("|").toStdString();
    EXPECT_GT(g, 0);
}
