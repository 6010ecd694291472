// Account resolution against the test domain controller: the container of
// data set 0 an account lives in and its "<domain>\<name>" group names.
#include "rsop/WhatIfSelection.h"

#include "../acquisition/ModelBuilder.h"
#include "TestDomain.h"
#include "TestWorld.h"
#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"

#include <gtest/gtest.h>

namespace {

class LiveResolveAccount : public testing::Test {
protected:
    QString D;
    qint32 sales = 0, east = 0, team = 0, west = 0, users = 0, otherEast = 0;

    void SetUp() override {
        REQUIRE_TEST_DOMAIN();
        testdomain::Install();
        D = testdomain::NetbiosDomain();
        DomainInfo.resize(3);
        DomainInfo[1].Domain = D;
        DomainInfo[1].DNSName = testdomain::DnsDomain();
        DomainInfo[1].DomainStructure = testdomain::BaseDn();
        DomainInfo[1].ServerPrefix = testdomain::DcName() + QLatin1Char('/');
        DomainInfo[2].Domain = "ELSEWHERE";
        model::NewModel();
        const QString dc = testdomain::DcName() + QLatin1Char('/');
        model::AddOu(D, "[Domain]", "[Domain]", "", 0, 0);
        sales = model::AddOu(D, dc + "OU=Sales", "Sales", "", 0, 1);
        east = model::AddOu(D, dc + "OU=East,OU=Sales", "Sales\\East", "", 0, sales);
        team = model::AddOu(D, dc + "OU=Team,OU=East,OU=Sales", "Sales\\East\\Team", "", 0, east);
        west = model::AddOu(D, dc + "OU=West,OU=Sales", "Sales\\West", "", 0, sales);
        users = model::AddOu(D, "CN=USERS", "CN=USERS", "", 0, 1);
        // The same path in another domain, later in the table: never chosen.
        otherEast = model::AddOu("ELSEWHERE", "dc9/OU=East,OU=Sales", "[ELSEWHERE] Sales\\East", "", 0, 0);
        SetDataSetCounts(0);
        RPSGroupNames.assign(1, QString());
    }

    QStringList Names(const RPSSubject& s) const {
        QStringList out;
        for (qint32 i = s.FirstGroup + 1; i <= s.FirstGroup + s.GroupCount; ++i) out << RPSGroupNames[size_t(i)];
        return out;
    }
};

TEST_F(LiveResolveAccount, ComputersInTheirDeepestContainerWithTheirGroups) {
    RPSSubject ws;
    ResolveAccountOU(ws, "WS001", 1);
    EXPECT_EQ(ws.OUIndex, team);
    EXPECT_EQ(ws.OUPath, "Team\\East\\Sales");
    EXPECT_EQ(Names(ws), (QStringList{D + "\\WS001", D + "\\Domain Computers"}));

    // PC1 although PC10 matches its name too; its names follow WS001's.
    RPSSubject pc;
    ResolveAccountOU(pc, "PC1", 1);
    EXPECT_EQ(pc.OUIndex, east);
    EXPECT_NE(pc.OUIndex, otherEast);
    EXPECT_EQ(pc.FirstGroup, 2);
    EXPECT_EQ(Names(pc), (QStringList{D + "\\PC1", D + "\\Domain Computers"}));
    RPSSubject pc10;
    ResolveAccountOU(pc10, "pc10", 1);
    EXPECT_EQ(pc10.OUIndex, west);
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST_F(LiveResolveAccount, UsersWithNestedAndPrimaryGroups) {
    RPSSubject alice;
    ResolveAccountOU(alice, "alice", 1);
    EXPECT_EQ(alice.OUIndex, team);
    QStringList names = Names(alice);
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.front(), D + "\\alice");
    EXPECT_EQ(names.value(1), D + "\\Domain Users");  // right after the account
    names.sort();
    for (const char* g : {"Policy Readers", "Staff", "All Staff", "Loop A", "Loop B", "Domain Users"})
        EXPECT_TRUE(names.contains(D + "\\" + g)) << g;

    // The name as a value: the one account whose name holds * ( ) and \.
    RPSSubject odd;
    ResolveAccountOU(odd, "Odd *(x)\\ Name", 1);
    EXPECT_EQ(odd.OUIndex, users);
    EXPECT_EQ(odd.OUPath, "CN=Users");
    EXPECT_EQ(Names(odd).value(0), D + "\\Odd *(x)\\ Name");
    EXPECT_EQ(Names(odd).value(1), D + "\\Domain Users");
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST_F(LiveResolveAccount, AnAccountInNoLoadedContainerIsReported) {
    OU[size_t(users)].Domain = "ELSEWHERE";  // CN=Users is not loaded for the domain
    RPSSubject bob;
    bob.FirstGroup = 7;
    testworld::Ui().AnswerMsgBox(vbOK, "Unable to resolve OU for bob");
    ResolveAccountOU(bob, "bob", 1);
    EXPECT_EQ(bob.Name, "bob");
    EXPECT_EQ(bob.OUIndex, 0);
    EXPECT_EQ(bob.OUPath, "CN=Users");
    EXPECT_EQ(bob.FirstGroup, 7);
    EXPECT_EQ(bob.GroupCount, 0);
    EXPECT_EQ(RPSGroupNames.size(), 1u);

    // An empty name changes nothing else.
    RPSSubject none;
    none.OUIndex = 0;
    ResolveAccountOU(none, "", 1);
    EXPECT_EQ(none, RPSSubject{});

    // A directory that cannot be read: its error once, then the account is unresolved.
    DomainInfo[1].ServerPrefix = "nowhere.invalid/";
    testworld::Ui().AnswerMsgBox(vbOK, "Error in Reading Active Directory:");
    testworld::Ui().AnswerMsgBox(vbOK, "Unable to resolve OU for alice");
    RPSSubject alice;
    ResolveAccountOU(alice, "alice", 1);
    EXPECT_EQ(alice.OUIndex, 0);
}

}  // namespace
