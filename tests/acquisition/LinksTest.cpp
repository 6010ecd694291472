#include "ModelBuilder.h"
#include "TestWorld.h"
#include "acquisition/Links.h"
#include "foundation/OKMsgfile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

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

// A parent that is not an earlier entry (a later one, the entry itself, or
// a cycle of two) is reported once and ends the climb.
TEST(Links, ParentNotBeforeTheContainerIsReported) {
    struct Case {
        const char* what;
        qint32 firstParent, secondParent;
    };
    // Entry 1 "A\B" names its parent; entry 2 "A\B" or "A" is linked and
    // names entry 1, whose path holds its parent's.
    const Case cases[] = {{"later", 2, 0}, {"itself", 1, 1}, {"cycle", 2, 1}};
    for (const Case& c : cases) {
        NewModel();
        TwoGpos();
        AddOu(QStringLiteral("CORP"), QStringLiteral("x/OU=B,OU=A"), QStringLiteral("A\\B"), QString(), 0,
              c.firstParent);
        AddOu(QStringLiteral("CORP"), QStringLiteral("x/OU=A"),
              c.secondParent == 0 ? QStringLiteral("A") : QStringLiteral("A\\B"), QString(), 0, c.secondParent);
        AddOu(QStringLiteral("CORP"), QStringLiteral("x/OU=C,OU=B,OU=A"), QStringLiteral("A\\B\\C"), Link(A, 0), 0, 1);
        testworld::Ui().AnswerMsgBox(vbOK, QStringLiteral("Error in OU Parent"));
        Interpret();
        const std::vector<ConnectionEntry> want = {{1, -1, 0, 1}, {3, 1, 0, 1}};
        EXPECT_EQ(Links(), want) << c.what;
    }
}

// A damaged snapshot may chain every container to the one before it, each
// path holding its parent's: the climb must not grow the stack with the
// chain's length.
TEST(Links, LongParentChainGetsItsPlaceholders) {
    NewModel();
    TwoGpos();
    constexpr qint32 kChain = 100000;
    const QString corp = QStringLiteral("CORP");
    const qint32 root = AddOu(corp, QStringLiteral("[Domain]"), QStringLiteral("[Domain]"), QString(), 0, 0);
    qint32 parent = AddOu(corp, QStringLiteral("x/OU=Top"), QStringLiteral("Top"), QString(), 0, root);
    for (qint32 i = 1; i <= kChain; ++i)
        parent = AddOu(corp, QStringLiteral("x/OU=Deep,OU=Top"), QStringLiteral("Top\\Deep"),
                       i == kChain ? Link(A, 2) : QString(), 0, parent);
    Interpret();

    // Top and every unlinked container of the chain from the top down, then the link.
    const std::vector<ConnectionEntry> links = Links();
    ASSERT_EQ(links.size(), size_t(kChain + 1));
    for (qint32 i = 0; i < kChain; ++i) ASSERT_EQ(links[size_t(i)], (ConnectionEntry{i + 2, -1, 0, 1})) << i;
    EXPECT_EQ(links.back(), (ConnectionEntry{kChain + 2, 1, 2, 1}));
    EXPECT_EQ(OU[size_t(root)].Numlinks, 0);
}

// Entries are split at "[", ";" and "]"; a separator that is missing keeps
// or takes what is left, as written.
TEST(Links, GpLinkShapesSplitAsWritten) {
    const QString a = QStringLiteral("LDAP://cn=") + A + QStringLiteral(",cn=policies,cn=system,DC=corp,DC=example");
    const QString b = QStringLiteral("LDAP://cn=") + B + QStringLiteral(",cn=policies,cn=system,DC=corp,DC=example");
    const std::pair<QString, std::vector<ConnectionEntry>> cases[] = {
        // The last "]" missing: its options run to the end.
        {"[" + a + ";1][" + b + ";2", {{1, 2, 2, 1}, {1, 1, 1, 2}}},
        // Text before the first "[", blanks between entries.
        {"junk[" + a + ";3]  [" + b + ";0]", {{1, 2, 0, 1}, {1, 1, 3, 2}}},
        // No ";": the path runs on into the next entry, which is lost with it.
        {"[" + a + "][" + b + ";2]", {}},
        {"]]]", {}},
    };
    for (const auto& [gplink, want] : cases) {
        NewModel();
        TwoGpos();
        AddOu(QStringLiteral("CORP"), QStringLiteral("x/OU=A"), QStringLiteral("A"), gplink, 0, 0);
        Interpret();
        EXPECT_EQ(Links(), want) << gplink.toStdString();
    }
}

// A gPLink of a megabyte: every entry whose GPO is loaded is a link, last
// first; texts of separators alone give none.
TEST(Links, MegabyteGpLinksAreReadWhole) {
    constexpr int kEntries = 12000;
    QString many;
    for (int i = 0; i < kEntries; ++i)
        many += i % 3 == 2 ? Link(QStringLiteral("{%1-0000-4000-8000-00000000000C}").arg(i, 8, 10, QLatin1Char('0')), 0)
                           : Link(i % 3 == 0 ? A : B, i % 4);
    ASSERT_GT(many.size(), 1000000);
    NewModel();
    TwoGpos();
    AddOu(QStringLiteral("CORP"), QStringLiteral("x/OU=A"), QStringLiteral("A"), many, 0, 0);
    for (const char c : {'[', ']', ';'})
        AddOu(QStringLiteral("CORP"), QStringLiteral("x/OU=B"), QStringLiteral("B"), QString(1000000, QLatin1Char(c)),
              0, 0);
    Interpret();

    const std::vector<ConnectionEntry> links = Links();
    ASSERT_EQ(links.size(), size_t(kEntries / 3 * 2));
    short order = 0;
    for (int i = kEntries - 1; i >= 0; --i) {
        if (i % 3 == 2) continue;
        const ConnectionEntry want{1, i % 3 == 0 ? 1 : 2, short(i % 4), ++order};
        ASSERT_EQ(links[size_t(order - 1)], want) << i;
    }
}

// The trace of a gPLink grows with its length, not with its square.
TEST(Links, GpLinkTraceGrowsLinearly) {
    DebugLogFile = testworld::Temp() + QStringLiteral("/trace.txt");
    auto traceOf = [](int entries) {
        QFile::remove(DebugLogFile);
        QString gplink;
        for (int i = 0; i < entries; ++i) gplink += Link(i % 2 ? A : B, 0);
        NewModel();
        TwoGpos();
        AddOu(QStringLiteral("CORP"), QStringLiteral("x/OU=A"), QStringLiteral("A"), gplink, 0, 0);
        Interpret();
        EXPECT_EQ(Connection.size(), size_t(entries + 1));
        return QFileInfo(DebugLogFile).size();
    };
    const qint64 small = traceOf(200), large = traceOf(400);
    ASSERT_GT(small, 0);
    EXPECT_LT(double(large) / double(small), 2.2);
}
