#include "ModelBuilder.h"
#include "TestWorld.h"
#include "acquisition/Links.h"

#include <gtest/gtest.h>

using namespace model;

namespace {
const QString A = QStringLiteral("{AAAAAAAA-0000-4000-8000-00000000000A}");
const QString B = QStringLiteral("{BBBBBBBB-0000-4000-8000-00000000000B}");

void TwoGpos() {
    MoveOtherDataSetToFront(0);
    GpoSpec a;
    a.guid = A;
    a.name = QStringLiteral("A");
    AddGpo(a);
    GpoSpec b;
    b.guid = B;
    b.name = QStringLiteral("B");
    AddGpo(b);
}

void Interpret() {
    NumOU[0] = qint32(OU.size()) - 1 - FirstOU[0];
    InterpretLinks(0);
}

std::vector<ConnectionEntry> Links() { return {Connection.begin() + 1, Connection.end()}; }
}  // namespace

TEST(Links, DisplayPaths) {
    const std::pair<const char*, const char*> cases[] = {
        {"OU=East,OU=Sales,DC=corp,DC=example", "Sales\\East"},
        {"dc1.corp.example/OU=Sales", "Sales"},
        {"corp.example/CN=Berlin,CN=Sites,CN=Configuration", "[Site] Berlin"},
        {"", "[Domain]"},
        {"LDAP://DC=corp,DC=example", "[Domain]"},
        {"[Domain]", "[Domain]"},
        {"CN=Computers", "Computers"},
        {"CN=USERS", "USERS"},
        {"dc1/OU=Team,OU=East,OU=Sales", "Sales\\East\\Team"},
        {"[[Site] Berlin]", "[[Site] Berlin]"},
        // Names holding escaped commas are one name each.
        {"dc1/OU=Smith\\, Jones,OU=Research", "Research\\Smith, Jones"},
        {"LDAP://dc1.corp.example/OU=A\\,B,OU=C\\, D,DC=corp,DC=example", "C, D\\A,B"},
    };
    for (const auto& [path, shown] : cases)
        EXPECT_EQ(DnToDisplayPath(QString::fromUtf8(path)), QString::fromUtf8(shown)) << path;
    EXPECT_EQ(ReverseDnPath(QStringLiteral("OU=East,OU=Sales")), QStringLiteral("Sales\\East"));
    EXPECT_EQ(ReverseDnPath(QStringLiteral("OU=East\\, Inner,OU=Sales")), QStringLiteral("Sales\\East, Inner"));
}

TEST(Links, GpLinkEntriesBecomeLinksLastFirst) {
    NewModel();
    TwoGpos();
    AddOu(QStringLiteral("CORP"), QStringLiteral("x/OU=A"), QStringLiteral("A"),
          QStringLiteral("[LDAP://cn=") + A +
              QStringLiteral(",cn=policies,cn=system,DC=corp,DC=example;0][LDAP://cn=") + B +
              QStringLiteral(",cn=policies,cn=system,DC=corp,DC=example;2]"),
          0, 0);
    Interpret();
    const std::vector<ConnectionEntry> want = {{1, 2, 2, 1}, {1, 1, 0, 2}};
    EXPECT_EQ(Links(), want);
    EXPECT_EQ(OU[1].Numlinks, 2);
    EXPECT_EQ(NumConnection[0], 2);
}

// Matching ignores what comes before the first "{" and the letter case.
TEST(Links, MatchingIgnoresServerAndCase) {
    NewModel();
    TwoGpos();
    GPOs[1].ADsPath =
        QStringLiteral("LDAP://dc9.corp.example/CN=") + A.toLower() + QStringLiteral(",CN=Policies,CN=System,DC=x");
    AddOu(QStringLiteral("CORP"), QStringLiteral("x/OU=A"), QStringLiteral("A"),
          QStringLiteral("[LDAP://cn=") + A + QStringLiteral(",cn=policies,cn=system,dc=X;1]") +
              QStringLiteral("[LDAP://cn={CCCCCCCC-0000-4000-8000-00000000000C},cn=policies,cn=system,DC=x;0]"),
          0, 0);
    Interpret();
    const std::vector<ConnectionEntry> want = {{1, 1, 1, 1}};
    EXPECT_EQ(Links(), want);
}

TEST(Links, BlockedContainerWithoutLinksGetsOnePlaceholder) {
    NewModel();
    TwoGpos();
    const qint32 root =
        AddOu(QStringLiteral("CORP"), QStringLiteral("[Domain]"), QStringLiteral("[Domain]"), Link(A, 0), 0, 0);
    AddOu(QStringLiteral("CORP"), QStringLiteral("x/OU=Blocked"), QStringLiteral("Blocked"), QString(), 1, root);
    AddOu(QStringLiteral("CORP"), QStringLiteral("x/OU=Open"), QStringLiteral("Open"), QStringLiteral("  "), 0, root);
    Interpret();
    const std::vector<ConnectionEntry> want = {{1, 1, 0, 1}, {2, -1, 0, 1}};
    EXPECT_EQ(Links(), want);
}

// A linked OU three levels down gives each unlinked ancestor OU one
// placeholder from the top down, the domain root none; a second linked OU
// under the same ancestors adds none; a linked top-level OU gives an
// unlinked root one.
TEST(Links, UnlinkedAncestorsGetPlaceholders) {
    NewModel();
    TwoGpos();
    const QString corp = QStringLiteral("CORP");
    const qint32 root = AddOu(corp, QStringLiteral("[Domain]"), QStringLiteral("[Domain]"), QString(), 0, 0);
    const qint32 sales = AddOu(corp, QStringLiteral("x/OU=Sales"), QStringLiteral("Sales"), QString(), 0, root);
    const qint32 east =
        AddOu(corp, QStringLiteral("x/OU=East,OU=Sales"), QStringLiteral("Sales\\East"), QString(), 0, sales);
    AddOu(corp, QStringLiteral("x/OU=Team,OU=East,OU=Sales"), QStringLiteral("Sales\\East\\Team"), Link(A, 0), 0, east);
    AddOu(corp, QStringLiteral("x/OU=Ops,OU=East,OU=Sales"), QStringLiteral("Sales\\East\\Ops"), Link(B, 0), 0, east);
    Interpret();
    const std::vector<ConnectionEntry> want = {{2, -1, 0, 1}, {3, -1, 0, 1}, {4, 1, 0, 1}, {5, 2, 0, 1}};
    EXPECT_EQ(Links(), want);

    NewModel();
    TwoGpos();
    const qint32 root2 = AddOu(corp, QStringLiteral("[Domain]"), QStringLiteral("[Domain]"), QString(), 0, 0);
    AddOu(corp, QStringLiteral("x/OU=Sales"), QStringLiteral("Sales"), Link(A, 0), 0, root2);
    Interpret();
    const std::vector<ConnectionEntry> want2 = {{1, -1, 0, 1}, {2, 1, 0, 1}};
    EXPECT_EQ(Links(), want2);
}

TEST(Links, ParentAfterTheContainerIsReported) {
    NewModel();
    TwoGpos();
    // Entry 1 names entry 2 as its parent, whose path is part of its own.
    AddOu(QStringLiteral("CORP"), QStringLiteral("x/OU=B,OU=A"), QStringLiteral("A\\B"), QString(), 0, 2);
    AddOu(QStringLiteral("CORP"), QStringLiteral("x/OU=A"), QStringLiteral("A"), QString(), 0, 0);
    AddOu(QStringLiteral("CORP"), QStringLiteral("x/OU=C,OU=B,OU=A"), QStringLiteral("A\\B\\C"), Link(A, 0), 0, 1);
    testworld::Ui().AnswerMsgBox(vbOK, QStringLiteral("Error in OU Parent"));
    Interpret();
    const std::vector<ConnectionEntry> want = {{1, -1, 0, 1}, {3, 1, 0, 1}};
    EXPECT_EQ(Links(), want);
}
