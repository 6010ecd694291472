// The resultant GPO list on a small model of two data sets: every status,
// the processing order, versions, sort keys, loopback Merge and Replace, the
// links-only walk of the OU information, and hostile selections.
#include "rsop/ZZResPolSettings.h"

#include "../acquisition/ModelBuilder.h"
#include "TestWorld.h"
#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"

#include <gtest/gtest.h>

#include <QHash>

namespace {

// One row of an expected block. An order of 0 means that the entry is listed but not applied, so
// it gets no number.
struct Expected {
    const char* gpo;
    const char* status;
    qint32 order;
};

// Holds a model of two data sets in which each GPO is named after the case it stands for, together
// with the subjects whose lists are built from it. The expected blocks refer to GPOs by name, so
// adding or moving a link in SetUp shifts the numbers in several tables at once.
class ResultantList : public testing::Test {
protected:
    // Looking up an unknown name with operator[] inserts it with index 0 instead of failing, so
    // names used in SetUp and in Find must match exactly.
    QHash<QString, qint32> gpo;  // by name
    qint32 root = 0, sales = 0, east = 0, team = 0, site = 0, kiosk = 0, root1 = 0, site1 = 0;

    // The defaults give a GPO that applies to both sides of any subject. Flags of 2 switch off the
    // machine side and 3 both sides. Loopback is 0 for not set, 1 for cleared, 2 for Merge and 3
    // for Replace.
    qint32 Gpo(const QString& name, short flags = 0, bool machine = true, bool user = true,
               const QString& allow = QStringLiteral("Authenticated User"), const QString& deny = QString(),
               qint32 loopback = 0, const QString& domain = QStringLiteral("CORP")) {
        const qint32 g = AddGpoEntry();
        // Taken after the entry has been added, and used only within this call, because a later
        // addition may move the table.
        GPOEntry& e = GPOs[size_t(g)];
        e.name = name;
        e.Domain = domain;
        e.Flags = flags;
        e.HasMachineSettings = machine;
        e.HasUserSettings = user;
        e.HasSettings = machine || user;
        e.Allowlist = allow;
        e.Denylist = deny;
        e.Loopback = loopback;
        gpo.insert(name, g);
        return g;
    }
    // An option of 0 is a plain link, 1 a disabled one and 2 an enforced one. With 3 the disabled
    // bit wins, and 4 is reported as the status " 4" without a number. The container's link count
    // must grow with each connection.
    static void Link(qint32 ou, qint32 g, short options) {
        Connection.push_back(ConnectionEntry{ou, g, options, 0});
        ++OU[size_t(ou)].Numlinks;
    }

    void SetUp() override {
        model::NewModel();
        DomainInfo.resize(3);
        DomainInfo[1].Domain = QStringLiteral("CORP");
        DomainInfo[2].Domain = QStringLiteral("OTHER");
        // Data set 0: Team below East (blocks inheritance) below Sales below the root, and a site.
        root = model::AddOu("CORP", "[Domain]", "[Domain]", "", 0, 0);
        sales = model::AddOu("CORP", "dc1/OU=Sales", "Sales", "", 0, root);
        // The 1 makes East block inheritance. Plain links of Sales, the root and the site are then
        // "Blocked" for the computer in Team, while enforced ones still get through.
        east = model::AddOu("CORP", "dc1/OU=East,OU=Sales", "Sales\\East", "", 1, sales);
        team = model::AddOu("CORP", "dc1/OU=Team,OU=East,OU=Sales", "Sales\\East\\Team", "", 0, east);
        site = model::AddOu("CORP", "dc1/CN=Berlin", "[Site] Berlin", "", 0, 0, true);
        Gpo("Team A", 0, true, true, "Authenticated User", "", 0, "OTHER");
        Gpo("Team B");
        Gpo("Team C");
        Gpo("Team Enforced");
        Gpo("Machine Off", 2);
        Gpo("User Only", 0, false, true);
        // PC1 belongs to CORP\Staff and is refused, but alice is not. The same GPO therefore fails
        // in the machine block and applies in the loopback block.
        Gpo("Deny Staff", 0, true, true, "Authenticated User", "CORP\\Staff");
        // Written in lower case while the group list has "CORP\Admins", so alice is admitted only
        // if case is ignored.
        Gpo("Only Admins", 0, true, true, "corp\\admins");
        Gpo("Version", 0, true, true, "Authenticated User", "", 1);
        // Gives 331779, which holds 5 in the upper 16 bits for the user and 4099 in the lower 16
        // for the machine.
        GPOs[size_t(gpo["Version"])].VersionNumber = 5 * 65536 + 4099;
        Gpo("Loop Merge", 0, true, true, "Authenticated User", "", 2);
        Gpo("Odd State");
        Gpo("East Own");
        Gpo("Sales Disabled");
        Gpo("Sales Disabled Enforced");
        Gpo("Sales Normal");
        Gpo("Root Normal");
        Gpo("Root Enforced");
        Gpo("Both Off", 3, true, true, "Authenticated User", "CORP\\Staff");
        Gpo("Site Normal");
        Gpo("Site Enforced");
        // Link order matters: within one container the earlier link gets the higher number. For
        // the computer, Team A gets 6, Team B 5 and Team C 4.
        for (const char* n : {"Team A", "Team B", "Team C"}) Link(team, gpo[n], 0);
        Link(team, gpo["Team Enforced"], 2);
        Link(team, gpo["Machine Off"], 2);
        for (const char* n : {"User Only", "Deny Staff", "Only Admins", "Loop Merge", "Version"}) Link(team, gpo[n], 0);
        Link(team, gpo["Odd State"], 4);
        Link(east, gpo["East Own"], 0);
        // The link counts towards East's total but must leave no entry in the resultant list.
        Link(east, -1, 0);  // a placeholder
        Link(sales, gpo["Sales Disabled"], 1);
        Link(sales, gpo["Sales Disabled Enforced"], 3);
        Link(sales, gpo["Sales Normal"], 0);
        Link(root, gpo["Root Normal"], 0);
        Link(root, gpo["Root Enforced"], 2);
        Link(root, gpo["Both Off"], 0);
        Link(root, gpo["Team C"], 0);  // linked twice in the chain
        Link(site, gpo["Site Normal"], 0);
        Link(site, gpo["Site Enforced"], 2);
        SetDataSetCounts(0);

        // Data set 1: a kiosk OU whose GPO asks for loopback Replace.
        FirstGPO[1] = qint32(GPOs.size()) - 1;
        // Each of these values is the last index in use before data set 1, whose own entries begin
        // one later. They must therefore be taken before the AddOu and Gpo calls that follow.
        FirstOU[1] = qint32(OU.size()) - 1;
        FirstConnection[1] = qint32(Connection.size()) - 1;
        FirstSettings[1] = qint32(Settings.size()) - 1;
        root1 = model::AddOu("CORP", "[Domain]", "[Domain]", "", 0, 0);
        kiosk = model::AddOu("CORP", "dc1/OU=Kiosk", "Kiosk", "", 0, root1);
        site1 = model::AddOu("CORP", "dc1/CN=Paris", "[Site] Paris", "", 0, 0, true);
        Gpo("Kiosk Merge Filtered", 0, true, true, "CORP\\Nobody", "", 2);
        Gpo("Kiosk Replace", 0, true, true, "Authenticated User", "", 3);
        Gpo("Root User");
        Gpo("Paris");
        // Linked ahead of Kiosk Replace, so it would outrank that GPO and select Merge if the
        // access filter did not drop it.
        Link(kiosk, gpo["Kiosk Merge Filtered"], 0);
        Link(kiosk, gpo["Kiosk Replace"], 0);
        Link(root1, gpo["Root User"], 0);
        Link(site1, gpo["Paris"], 0);
        SetDataSetCounts(1);

        // Slot 0 is blank. A subject's groups are the names from FirstGroup + 1 to FirstGroup +
        // GroupCount.
        RPSGroupNames = {QString(), "CORP\\PC1", "CORP\\Staff", "CORP\\alice", "CORP\\Admins", "CORP\\bob"};
        auto subject = [](const char* name, qint32 ou, qint32 first, qint32 count) {
            RPSSubject s;
            s.Name = QString::fromLatin1(name);
            s.OUIndex = ou;
            s.FirstGroup = first;
            s.GroupCount = count;
            return s;
        };
        selection[0][0] = subject("PC1", team, 0, 2);
        // Starting at 2 with a count of 2 gives slots 3 and 4, which are CORP\alice and
        // CORP\Admins. PC1, with 0 and 2, gets slots 1 and 2.
        selection[0][1] = subject("alice", sales, 2, 2);
        selection[0][2].OUIndex = site;
        selection[1][0] = subject("PC2", kiosk, 0, 1);
        selection[1][1] = subject("bob", root1, 4, 1);
        selection[1][2].OUIndex = site1;
    }

    RPSSelectionRecords selection;

    // The entries [first, first + size) against the table, in list order.
    void ExpectBlock(size_t first, const std::vector<Expected>& want, qint32 ds, qint32 cls, bool loopback) {
        // Stops this helper before it reads past the list when fewer entries were built than
        // expected.
        ASSERT_LE(first + want.size(), RPSGPOs.size());
        for (size_t i = 0; i < want.size(); ++i) {
            const RPSGPOEntry& e = RPSGPOs[first + i];
            const QString name = GPOs[size_t(e.GPOSource)].name;
            EXPECT_EQ(name, want[i].gpo) << "entry " << first + i;
            EXPECT_EQ(e.Status, want[i].status) << name.toStdString();
            EXPECT_EQ(e.Order, want[i].order) << name.toStdString();
            // An empty status and "No Override" are the two that leave an entry applied. Any other
            // text excludes it, including the odd " 4".
            EXPECT_EQ(e.Excluded, !e.Status.isEmpty() && e.Status != "No Override") << name.toStdString();
            EXPECT_EQ(e.DataSet, ds);
            EXPECT_EQ(e.Class, cls);
            EXPECT_EQ(e.LoopbackAdded, loopback) << name.toStdString();
            if (e.Order > 0 && !loopback) {
                // The key is the order right-aligned in five places, so 6 becomes four spaces and
                // a 6. Keys in a loopback block are checked one by one in the first test.
                EXPECT_EQ(e.SortKey, QString("     %1").arg(e.Order).right(5)) << name.toStdString();
            }
        }
    }

    // Starts at 1 to pass the blank entry and returns the first match, so for Team C, linked at
    // Team and at the root, it gives the Team link. The reference points into the list and must
    // not be kept across a rebuild. Without a match the test is marked as failed and the blank
    // entry stands in, which lets the remaining checks run.
    const RPSGPOEntry& Find(qint32 ds, qint32 cls, const QString& name, bool loopback = false) {
        for (size_t i = 1; i < RPSGPOs.size(); ++i) {
            const RPSGPOEntry& e = RPSGPOs[i];
            if (e.DataSet == ds && e.Class == cls && e.LoopbackAdded == loopback && e.GPOSource == gpo[name]) return e;
        }
        ADD_FAILURE() << "no entry " << name.toStdString();
        return RPSGPOs[0];
    }
};

// The computer of data set 0 in Team: its chain with the site. The
// enforced link of a GPO whose machine side is disabled does not apply.
const std::vector<Expected> kMachine0 = {
    {"Team A", "", 6},
    {"Team B", "", 5},
    {"Team C", "", 4},
    {"Team Enforced", "No Override", 7},
    {"Machine Off", "Machine Disabled", 0},
    {"User Only", "No Machine Entries", 0},
    {"Deny Staff", "In Deny List", 0},
    {"Only Admins", "Not In Apply List", 0},
    {"Loop Merge", "", 3},
    {"Version", "", 2},
    {"Odd State", " 4", 0},
    {"East Own", "", 1},  // the blocking OU's own links apply
    {"Sales Disabled", "Disabled Link", 0},
    {"Sales Disabled Enforced", "Disabled Link", 0},
    {"Sales Normal", "Blocked", 0},
    {"Root Normal", "Blocked", 0},
    {"Root Enforced", "No Override", 8},
    {"Both Off", "In Deny List", 0},  // filtering wins over "Policy Disabled"
    {"Team C", "Blocked", 0},
    {"Site Normal", "Blocked", 0},  // a block anywhere in the chain blocks the site
    {"Site Enforced", "No Override", 9},
};
// alice in Sales: nothing blocks her chain.
const std::vector<Expected> kUser0 = {
    {"Sales Disabled", "Disabled Link", 0},
    {"Sales Disabled Enforced", "Disabled Link", 0},
    {"Sales Normal", "", 4},
    {"Root Normal", "", 3},
    {"Root Enforced", "No Override", 5},
    {"Both Off", "Policy Disabled", 0},
    {"Team C", "", 2},
    {"Site Normal", "", 1},
    {"Site Enforced", "No Override", 6},
};
// Merge: the computer's chain for alice, numbered after her own block's 6.
const std::vector<Expected> kLoopback0 = {
    {"Team A", "", 15},
    {"Team B", "", 14},
    {"Team C", "", 13},
    {"Team Enforced", "No Override", 17},
    {"Machine Off", "No Override", 16},  // the user side is not disabled
    {"User Only", "", 12},
    {"Deny Staff", "", 11},
    {"Only Admins", "", 10},
    {"Loop Merge", "", 9},
    {"Version", "", 8},
    {"Odd State", " 4", 0},
    {"East Own", "", 7},
    {"Sales Disabled", "Disabled Link", 0},
    {"Sales Disabled Enforced", "Disabled Link", 0},
    {"Sales Normal", "Blocked", 0},
    {"Root Normal", "Blocked", 0},
    {"Root Enforced", "No Override", 18},
    {"Both Off", "Policy Disabled", 0},
    {"Team C", "Blocked", 0},
    {"Site Normal", "Blocked", 0},
    {"Site Enforced", "No Override", 19},
};
// Data set 1: the filtered Merge GPO does not switch loopback; Replace does.
const std::vector<Expected> kMachine1 = {
    {"Kiosk Merge Filtered", "Not In Apply List", 0},
    {"Kiosk Replace", "", 3},
    {"Root User", "", 2},
    {"Paris", "", 1},
};
// Replace keeps the user's own chain in the list but takes away its numbers.
const std::vector<Expected> kUser1 = {
    {"Root User", "Disabled by Loopback", 0},
    {"Paris", "Disabled by Loopback", 0},
};
// Numbering starts at 1 again, because the user's own block no longer counts. Under Merge in data
// set 0 the corresponding block goes on from 6 and begins at 7.
const std::vector<Expected> kLoopback1 = {
    {"Kiosk Merge Filtered", "Not In Apply List", 0},
    {"Kiosk Replace", "", 3},
    {"Root User", "", 2},
    {"Paris", "", 1},
};

TEST_F(ResultantList, BothDataSetsWithEveryStatusOrderAndLoopback) {
    // Plain links are numbered from the far end of the chain towards the subject, then enforced
    // links continue in the same direction, so a higher number wins. For PC1, East Own is 1 and
    // Team A 6; the enforced links follow with Team at 7, the root at 8 and the site at 9.
    BuildResultantGPOList(selection);
    size_t at = 1;
    // Each data set gives its machine block, its user block and then its loopback block. With 21,
    // 9, 21, 4, 2 and 4 entries the blocks start at 1, 22, 31, 52, 56 and 58.
    for (const auto& [want, ds, cls, loop] :
         {std::tuple{&kMachine0, 0, 0, false}, std::tuple{&kUser0, 0, 1, false}, std::tuple{&kLoopback0, 0, 1, true},
          std::tuple{&kMachine1, 1, 0, false}, std::tuple{&kUser1, 1, 1, false}, std::tuple{&kLoopback1, 1, 1, true}}) {
        SCOPED_TRACE(testing::Message() << "block at " << at);
        ExpectBlock(at, *want, ds, cls, loop);
        at += want->size();
    }
    // The position has reached 62 here, so an extra entry after the last block would be noticed.
    EXPECT_EQ(at, RPSGPOs.size());

    // Versions: 16 bits of machine part, the user part above them.
    EXPECT_EQ(Find(0, 0, "Version").Version, " 4099");
    EXPECT_EQ(Find(0, 1, "Version", true).Version, " 5");
    EXPECT_EQ(Find(0, 0, "Version").LoopbackText, "Cleared");
    EXPECT_EQ(Find(0, 0, "Loop Merge").LoopbackText, "Merge");
    EXPECT_EQ(Find(1, 0, "Kiosk Replace").LoopbackText, "Replace");
    EXPECT_EQ(Find(0, 0, "Sales Normal").Version, "");  // not applied: no texts
    EXPECT_EQ(Find(0, 0, "Sales Normal").SortKey, "");
    EXPECT_EQ(Find(0, 1, "Team Enforced", true).SortKey, "   17");
    EXPECT_EQ(Find(0, 1, "Loop Merge", true).SortKey, "    9");  // recomputed after the offset
    EXPECT_EQ(Find(1, 1, "Root User").SortKey, "");              // cleared by Replace
    EXPECT_EQ(Find(0, 0, "Team A").GPOName, "[OTHER] Team A");
    EXPECT_EQ(Find(0, 0, "Team B").GPOName, "Team B");
    EXPECT_EQ(Find(0, 0, "Sales Normal").GPOName, "Sales Normal");  // every entry is named

    // Comparing with a workstation: data set 0 only, unchanged.
    const std::vector<RPSGPOEntry> both = RPSGPOs;
    RPSShowActual = true;
    BuildResultantGPOList(selection);
    ASSERT_EQ(RPSGPOs.size(), 1 + kMachine0.size() + kUser0.size() + kLoopback0.size());
    for (size_t i = 1; i < RPSGPOs.size(); ++i) EXPECT_EQ(RPSGPOs[i].Order, both[i].Order);
}

TEST_F(ResultantList, TheWinningComputerGpoDecidesLoopbackAndNoUserMeansNoUserBlock) {
    // Without Merge the cleared setting of "Version" wins: no loopback block.
    GPOs[size_t(gpo["Loop Merge"])].Loopback = 0;
    // With Merge in place, Loop Merge at 3 outranked Version at 2. Once it has no loopback
    // setting, Version decides, and its "Cleared" switches loopback off.
    BuildResultantGPOList(selection);
    size_t data0 = 0;
    for (size_t i = 1; i < RPSGPOs.size(); ++i) {
        if (RPSGPOs[i].DataSet == 0) ++data0;
        EXPECT_FALSE(RPSGPOs[i].DataSet == 0 && RPSGPOs[i].LoopbackAdded);
    }
    EXPECT_EQ(data0, kMachine0.size() + kUser0.size());

    // No user: only the computer block, whatever its loopback.
    selection[1][1].Name.clear();
    BuildResultantGPOList(selection);
    for (size_t i = 1; i < RPSGPOs.size(); ++i) EXPECT_FALSE(RPSGPOs[i].DataSet == 1 && RPSGPOs[i].Class == 1);
}

TEST_F(ResultantList, LinksOnlyWalkHasNoSideChecksAndNoFiltering) {
    // Both are passed by reference: the counter comes back as the last number given, and the
    // loopback value as the setting of the highest-numbered GPO that has one.
    qint32 counter = 0, loopback = -1;
    RPSSubject nobody;  // no groups: full filtering would refuse every GPO
    CollectOUChainLinks(team, 0, 1, nobody, counter, site, loopback);
    // Compared with the machine block, Machine Off, User Only, Deny Staff and Only Admins now
    // receive numbers, because sides and access lists are not looked at. Both Off stays out, since
    // a GPO switched off as a whole is still refused.
    const std::vector<Expected> want = {
        {"Team A", "", 9},
        {"Team B", "", 8},
        {"Team C", "", 7},
        {"Team Enforced", "No Override", 11},
        {"Machine Off", "No Override", 10},
        {"User Only", "", 6},
        {"Deny Staff", "", 5},
        {"Only Admins", "", 4},
        {"Loop Merge", "", 3},
        {"Version", "", 2},
        {"Odd State", " 4", 0},
        {"East Own", "", 1},
        {"Sales Disabled", "Disabled Link", 0},
        {"Sales Disabled Enforced", "Disabled Link", 0},
        {"Sales Normal", "Blocked", 0},
        {"Root Normal", "Blocked", 0},
        {"Root Enforced", "No Override", 12},
        {"Both Off", "Policy Disabled", 0},
        {"Team C", "Blocked", 0},
        {"Site Normal", "Blocked", 0},
        {"Site Enforced", "No Override", 13},
    };
    ExpectBlock(1, want, 0, 0, false);
    EXPECT_EQ(RPSGPOs.size(), 1 + want.size());
    // Nine plain links take 1 to 9 and four enforced ones 10 to 13.
    EXPECT_EQ(counter, 13);
    EXPECT_EQ(loopback, 2);  // Loop Merge (3) outranks the cleared setting of Version (2)
}

TEST_F(ResultantList, HostileSelectionsReadNothingOutOfRange) {
    struct Case {
        const char* what;
        qint32 container, site;
        // Entries expected beyond the blank one. The site alone brings 2, and Team's chain without
        // its site brings 21 - 2 = 19, so a bad index on one side must not spoil the other.
        size_t entries;
    } cases[] = {
        {"a container index past the table", 99999, 0, 0},
        {"a negative container index", -5, 0, 0},
        {"past the table, with the site of data set 0", 99999, site, 2},
        {"a site past the table", team, 99999, 19},
        {"no container, no site", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The walk appends to the list, so each case starts again with just the blank entry.
        RPSGPOs.assign(1, RPSGPOEntry{});
        qint32 counter = 0, loopback = 0;
        CollectOUChainLinks(c.container, 0, 2, selection[0][0], counter, c.site, loopback);
        EXPECT_EQ(RPSGPOs.size(), 1 + c.entries);
    }
    // A damaged parent chain that loops ends.
    OU[size_t(root)].Parent = team;
    RPSGPOs.assign(1, RPSGPOEntry{});
    qint32 counter = 0, loopback = 0;
    CollectOUChainLinks(team, 0, 2, selection[0][0], counter, 0, loopback);
    // Team has the most links, 11, so allowing 12 for each container covers a walk that visits
    // each of them once. A walk that kept circling would pass the bound.
    EXPECT_LE(RPSGPOs.size(), 1 + size_t(NumOU[0]) * 12);
    // A link whose GPO index is damaged is skipped like a placeholder.
    Connection[1].GPOSource = 123456;
    // The looped parent chain is still in place, so this build has to cope with both kinds of
    // damage at once.
    BuildResultantGPOList(selection);
    // The cast turns a negative index into a very large number, so one comparison catches both
    // ends of the range.
    for (size_t i = 1; i < RPSGPOs.size(); ++i) EXPECT_LT(size_t(RPSGPOs[i].GPOSource), GPOs.size());
}

// Runs without the fixture and fills the global group names itself. An entry matches when it
// equals one of the subject's group names in full, ignoring case; entries are separated by
// semicolons, and "Authenticated User" matches without any group.
TEST(IsInAccessList, TrusteesAgainstTheSubjectsGroupNames) {
    RPSGroupNames = {QString(), "CORP\\pc1", "CORP\\Staff", "CORP\\Other"};
    RPSSubject s;
    s.Name = "pc1";
    s.FirstGroup = 0;
    s.GroupCount = 2;  // CORP\Other is not the subject's
    struct Case {
        const char* list;
        bool in;
    } cases[] = {
        {"", false},
        {"CORP\\staff", true},
        {"x;y;corp\\STAFF", true},
        {"x;Authenticated User", true},
        {"CORP\\Other", false},
        {"pc1", false},  // the subject's Name is no group name
        {"CORP\\Staff;", true},
        {"CORP\\Sta", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsInAccessList(c.list, s), c.in) << c.list;
    // Slots 1 to 1000 are asked for and only 1 to 3 exist. CORP\Other in slot 3 now falls inside
    // the range, so the answer changes from false to true.
    s.GroupCount = 1000;  // a range past the list reads nothing outside it
    EXPECT_TRUE(IsInAccessList("CORP\\Other", s));
}

}  // namespace
