// The link states of a container chain, the trustee test, and what the
// subject dialog offers: the linked containers and sites, and the groups of
// a choice's chains.
#include "WhatIfFixture.h"
#include "startup/StartupHooks.h"

#include <algorithm>

namespace {
using namespace whatif;

QStringList States() {
    QStringList out;
    for (size_t i = 1; i < RPSLinkStates.size(); ++i)
        out << RPSLinkStates[i].GPOName + ":" + RPSLinkStates[i].Status + (RPSLinkStates[i].Excluded ? " x" : "");
    return out;
}

GroupEntry Named(const QString& name) {
    GroupEntry e;
    e.Name = name;
    return e;
}

class LinkStates : public testing::Test {
protected:
    Fixture f;
    void SetUp() override {
        f = Build(false);
        for (auto& list : RPSGroupLists) list.assign(1, GroupEntry());
    }
};

TEST_F(LinkStates, EachSideGetsItsStatesAlongTheChain) {
    // No side: links only; the OUs above the blocking one are blocked unless enforced.
    ComputeRpsStates(f.east, 0, 3);
    EXPECT_EQ(States(), (QStringList{"East Policy:", "Loop Policy:", "Sales Policy:Blocked x",
                                     "Root Policy:No Override", "Root Policy:Blocked x"}));
    const AppliedGPO& enforced = RPSLinkStates[4];
    EXPECT_EQ(enforced.LinkPath, "Sales");
    EXPECT_EQ(enforced.LinkDomain, "CORP");
    EXPECT_EQ(enforced.GPOIndex, f.gRoot);
    EXPECT_EQ(enforced.LinkState, 2);
    EXPECT_EQ(enforced.Version, 3 * 65536 + 5);
    EXPECT_EQ(RPSLinkStates[2].Loopback, 2);
    EXPECT_EQ(RPSLinkStates[2].Class, 3);

    // The user side: a switched-off user part refuses the enforced link too.
    GPOs[size_t(f.gRoot)].Flags = 1;
    ComputeRpsStates(f.east, 0, 1);
    EXPECT_EQ(States(),
              (QStringList{"East Policy:No User Entries x", "Loop Policy:Not In Apply List x", "Sales Policy:Blocked x",
                           "Root Policy:User Disabled x", "Root Policy:Blocked x"}));
    ComputeRpsStates(f.east, 0, 3);
    EXPECT_EQ(States()[3], "Root Policy:No Override");
    GPOs[size_t(f.gRoot)].Flags = 0;

    // The machine side against its group list, upper-cased there.
    RPSGroupLists[size_t(RpsGroupListIndex(0, 0))].push_back(Named("CORP\\ADMINS"));
    ComputeRpsStates(f.sales, 0, 0);
    EXPECT_EQ(States(), (QStringList{"Sales Policy:In Deny List x", "Root Policy:No Override", "Root Policy:"}));
    ComputeRpsStates(f.staff, 0, 0);
    EXPECT_EQ(States(), (QStringList{"Staff Policy:No Machine Entries x", "Off Policy:Disabled Policy x",
                                     "East Policy:Disabled Link x", "Root Policy:"}));
    // The same groups on the other data set's list change nothing here.
    ComputeRpsStates(f.site, 0, 0);
    EXPECT_EQ(States(), QStringList{"Site Policy:Not In Apply List x"});
    // A container of no data set, and a parent loop, end the walk.
    ComputeRpsStates(f.site, 1, 3);
    EXPECT_EQ(States(), QStringList{});
    OU[size_t(f.root)].Parent = f.east;
    ComputeRpsStates(f.east, 0, 3);
    EXPECT_EQ(States().size(), 5);
}

TEST_F(LinkStates, TrusteeListsAndGroupEntries) {
    const std::vector<GroupEntry> none(1), staff{GroupEntry(), Named("CORP\\Staff"), Named("CORP\\Kiosks")};
    struct Case {
        const char* trustees;
        const std::vector<GroupEntry>* groups;
        bool in;
    };
    const Case cases[] = {{"Authenticated User;CORP\\X", &none, true},
                          {"authenticated user", &none, true},
                          {"", &staff, false},
                          {";;", &staff, false},
                          {"CORP\\Other;corp\\kiosks", &staff, true},
                          {"CORP\\Staf", &staff, false}};
    for (const Case& c : cases) EXPECT_EQ(IsInTrusteeList(c.trustees, *c.groups), c.in) << c.trustees;
    EXPECT_EQ(FindGroupEntry("corp\\KIOSKS", staff), 2);
    EXPECT_EQ(FindGroupEntry("CORP\\None", staff), 0);
}

TEST_F(LinkStates, OffersEachLinkedContainerOnceAndTheGroupsOfTheChosenChains) {
    const RpsDataSetOffer offer = OfferedContainers(0);
    QStringList containers, sites;
    for (const auto& c : offer.Containers) containers << c.Text + "=" + QString::number(c.Index);
    for (const auto& s : offer.Sites) sites << s.Text + "=" + QString::number(s.Index);
    EXPECT_EQ(containers, (QStringList{"corp.example=" + QString::number(f.root), "Sales=" + QString::number(f.sales),
                                       "Sales/East=" + QString::number(f.east), "Staff=" + QString::number(f.staff)}));
    EXPECT_EQ(sites, QStringList{"Default-Site=" + QString::number(f.site)});
    EXPECT_TRUE(OfferedContainers(1).Containers.empty());

    struct Case {
        qint32 machine, user, site;
        QStringList wantMachine, wantUser;
    };
    const Case cases[] = {
        // Names differing in case are one; Authenticated User is never offered.
        {f.sales, 0, 0, {"CORP\\Kiosks", "corp\\admins"}, {}},
        // Loopback Merge brings the computer chain's user groups; blocked links offer nothing.
        {f.east, 0, 0, {"CORP\\LoopUsers", "CORP\\Admins"}, {"CORP\\LoopUsers", "CORP\\Admins"}},
        // A user chain offers user groups only; a disabled GPO and link still count.
        {0, f.staff, 0, {}, {"CORP\\Sales", "CORP\\Hidden", "CORP\\Admins"}},
        {0, 0, f.site, {"CORP\\SiteGroup"}, {"CORP\\SiteGroup"}},
        {f.root, f.root, f.site, {"CORP\\Admins", "CORP\\SiteGroup"}, {"CORP\\Admins", "CORP\\SiteGroup"}},
    };
    for (const Case& c : cases) {
        const RpsGroupOffer got = OfferedGroups(0, c.machine, c.user, c.site);
        EXPECT_EQ(got.Machine, c.wantMachine) << c.machine << "/" << c.user << "/" << c.site;
        EXPECT_EQ(got.User, c.wantUser) << c.machine << "/" << c.user << "/" << c.site;
    }
}

TEST(ScanGpoTable, OneSlotPerExtensionForEachClassAfterStartUp) {
    AddExtensionNames();
    InstallProgramWiring();
    ActualGPOHeads.clear();
    StartupCalls.CreateScanGpoTable();
    ASSERT_EQ(ActualGPOHeads.size(), 3u);
    for (const auto& row : ActualGPOHeads) {
        EXPECT_EQ(row.size(), ExtDescriptor.size());
        EXPECT_TRUE(std::all_of(row.begin(), row.end(), [](qint32 v) { return v == 0; }));
    }
    EXPECT_GT(ExtDescriptor.size(), size_t(kPrefEnv));
}

}  // namespace
