// The directory queries and security filtering: their pure parts on their
// own, and every query against the test domain controller (Live suites).
#include "acquisition/ADSI.h"
#include "acquisition/GpoModel.h"
#include "acquisition/SecurityFilter.h"

#include "TestDomain.h"
#include "TestWorld.h"
#include "foundation/OKMsgfile.h"
#include "foundation/sid.h"
#include "platform/Directory.h"
#include "platform/Security.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>

namespace {

AccessControlEntry MakeAce(int type, quint32 mask, const char* sid, const QString& objectType = QString()) {
    AccessControlEntry ace;
    ace.aceType = type;
    ace.accessMask = mask;
    ace.trustee = QString::fromLatin1(sid);
    ace.objectType = objectType;
    ConvertStringSidToSid(ace.trustee, &ace.trusteeSid);
    return ace;
}

QStringList Paths(const std::vector<GroupEntry>& list) {
    QStringList out;
    for (size_t i = 1; i < list.size(); ++i) out << list[i].ADsPath;
    return out;
}

}  // namespace

TEST(SecurityFiltering, AcesGiveAllowAndDenyListsInAclOrder) {
    struct Case {
        const char* what;
        std::vector<AccessControlEntry> dacl;
        const char* allow;
        const char* deny;
    } cases[] = {
        {"apply right for Authenticated Users",
         {MakeAce(ACCESS_ALLOWED_OBJECT_ACE_TYPE, 0x100, "S-1-5-11", ApplyGroupPolicyRight)},
         "Authenticated User",
         ""},
        {"full control counts, read only does not",
         {MakeAce(ACCESS_ALLOWED_ACE_TYPE, 0xF01FF, "S-1-5-18"), MakeAce(ACCESS_ALLOWED_ACE_TYPE, 0x20094, "S-1-1-0")},
         "NT AUTHORITY\\SYSTEM",
         ""},
        {"plain denied entries are ignored, object ones deny",
         {MakeAce(ACCESS_DENIED_ACE_TYPE, 0xF01FF, "S-1-1-0"),
          MakeAce(ACCESS_DENIED_OBJECT_ACE_TYPE, 0x100, "S-1-5-32-545", ApplyGroupPolicyRight),
          MakeAce(ACCESS_DENIED_OBJECT_ACE_TYPE, 0x100, "S-1-5-11", ApplyGroupPolicyRight)},
         "",
         "BUILTIN\\Users;Authenticated User"},
        {"a trustee with both kinds of allowed entry is listed twice",
         {MakeAce(ACCESS_ALLOWED_ACE_TYPE, 0xF01FF, "S-1-5-32-544"),
          MakeAce(ACCESS_ALLOWED_OBJECT_ACE_TYPE, 0x10, "S-1-5-9"),
          MakeAce(ACCESS_ALLOWED_OBJECT_ACE_TYPE, 0x100, "S-1-5-32-544", ApplyGroupPolicyRight)},
         "BUILTIN\\Administrators;NT AUTHORITY\\ENTERPRISE DOMAIN CONTROLLERS;BUILTIN\\Administrators",
         ""},
        {"an empty ACL", {}, "", ""},
    };
    for (const Case& c : cases) {
        SecurityDescriptor sd;
        sd.daclPresent = true;
        sd.dacl = c.dacl;
        QString allow = QStringLiteral("old"), deny = QStringLiteral("old");
        SecurityFilterLists(sd, allow, deny);
        EXPECT_EQ(allow, QString::fromLatin1(c.allow)) << c.what;
        EXPECT_EQ(deny, QString::fromLatin1(c.deny)) << c.what;
    }
    // A SID nobody knows keeps its text form.
    SecurityDescriptor sd;
    sd.dacl = {MakeAce(ACCESS_ALLOWED_OBJECT_ACE_TYPE, 0x100, "S-1-5-21-1-2-3-4000")};
    QString allow, deny;
    SecurityFilterLists(sd, allow, deny);
    EXPECT_EQ(allow, QStringLiteral("S-1-5-21-1-2-3-4000"));
}

TEST(DirectoryQueries, GroupPathsAreOneEntryPerObject) {
    std::vector<GroupEntry> list(1);
    EXPECT_TRUE(AddGroupPath(QStringLiteral("CN=Staff,OU=Sales,DC=corp,DC=example"), list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].ADsPath, QStringLiteral("LDAP://CN=Staff,OU=Sales,DC=corp,DC=example"));
    EXPECT_EQ(list[1].Name, QStringLiteral("corp\\Staff"));
    EXPECT_EQ(list[1].State, 0);
    // The same group with a server, or in other letters, is already listed.
    EXPECT_FALSE(AddGroupPath(QStringLiteral("LDAP://dc1.corp.example/CN=Staff,OU=Sales,DC=corp,DC=example"), list));
    EXPECT_FALSE(AddGroupPath(QStringLiteral("ldap://cn=staff,ou=sales,dc=CORP,dc=example"), list));
    // A name holding an escaped comma is one name.
    EXPECT_TRUE(AddGroupPath(QStringLiteral("LDAP://dc1/CN=Smith\\, Jones,OU=Sales,DC=corp,DC=example"), list));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].Name, QStringLiteral("corp\\Smith, Jones"));
    EXPECT_EQ(list[2].ADsPath, QStringLiteral("LDAP://dc1/CN=Smith\\, Jones,OU=Sales,DC=corp,DC=example"));
}

TEST(DirectoryQueries, DomainNamesAndDns) {
    testworld::WriteFile(testworld::World() + QStringLiteral("/env"), "USERDNSDOMAIN=emea.corp.example\n");
    EXPECT_EQ(DefaultDomainDN(), QStringLiteral("DC=emea,DC=corp,DC=example"));
    EXPECT_EQ(DnsNameFromDn(QStringLiteral("OU=Domain Controllers,DC=emea,DC=corp,DC=example")),
              QStringLiteral("emea.corp.example"));
}

// ---- Against the test domain controller ----

class LiveDirectoryQueries : public testing::Test {
protected:
    void SetUp() override {
        REQUIRE_TEST_DOMAIN();
        testdomain::Install();
        SetAccountLookup(LookupAccountSidInDirectory);
        base = testdomain::BaseDn();
        dc = testdomain::DcName();
    }
    QString At(const QString& dn) const { return MakeAdsPath(dc, dn.isEmpty() ? base : dn + QLatin1Char(',') + base); }
    QString base, dc;
};

TEST_F(LiveDirectoryQueries, DomainControllersOfTheDomain) {
    std::vector<QString> dcs;
    GetDomainControllers(base, dcs);
    EXPECT_EQ(dcs, (std::vector<QString>{QString(), dc}));
    GetDomainControllers(QStringLiteral("DC=nowhere,DC=invalid"), dcs);
    EXPECT_EQ(dcs.size(), 1u);  // no message, nothing listed
}

TEST_F(LiveDirectoryQueries, OuSearchReturnsEveryOu) {
    const int bulk = testdomain::IntValue(QStringLiteral("BULK_OU_COUNT"));
    const int spread = testdomain::IntValue(QStringLiteral("SPREAD_OU_COUNT"));
    QString dn = base;
    // 1,500 OUs in one level: all of them, without the start OU itself.
    GenericADSI(dn, true, At(QStringLiteral("OU=Bulk")), false, QString());
    ASSERT_EQ(int(OUPathList.size()) - 1, bulk);
    QSet<QString> seen(OUPathList.begin() + 1, OUPathList.end());
    EXPECT_EQ(seen.size(), size_t(bulk));
    EXPECT_TRUE(seen.contains(At(QStringLiteral("OU=B%1,OU=Bulk").arg(bulk))));
    EXPECT_FALSE(seen.contains(At(QStringLiteral("OU=Bulk"))));

    // 1,200 over three levels, searched level by level: each child is
    // followed by its own subtree.
    OUPathList.assign(1, QString());
    GenericADSI(dn, false, At(QStringLiteral("OU=Spread")), false, QString());
    ASSERT_EQ(int(OUPathList.size()) - 1, spread);
    seen = QSet<QString>(OUPathList.begin() + 1, OUPathList.end());
    EXPECT_EQ(seen.size(), size_t(spread));
    // Each region comes first, then every OU of its subtree.
    const int perRegion = spread / testdomain::IntValue(QStringLiteral("SPREAD_REGIONS"));
    for (size_t i = 1; i < OUPathList.size(); i += perRegion) {
        const QString region = OUPathList[i];
        EXPECT_TRUE(region.startsWith(MakeAdsPath(dc, QStringLiteral("OU=R")))) << region.toStdString();
        const QString below = QLatin1Char(',') + region.mid(QStringLiteral("LDAP://").size() + dc.size() + 1);
        for (size_t j = i + 1; j < i + perRegion && j < OUPathList.size(); ++j)
            ASSERT_TRUE(OUPathList[j].endsWith(below)) << OUPathList[j].toStdString();
    }

    // The whole domain from its server prefix: every OU, the one named with a
    // quote too, whose path is quoted in the command.
    OUPathList.assign(1, QString());
    QString empty;
    GenericADSI(empty, true, QString(), false, testdomain::DcFqdn() + QLatin1Char('/'));
    EXPECT_EQ(empty.toLower(), base.toLower());  // from USERDNSDOMAIN, its letters kept
    seen = QSet<QString>(OUPathList.begin() + 1, OUPathList.end());
    EXPECT_GE(seen.size(), size_t(bulk + spread + 10));
    const QString obrien = MakeAdsPath(testdomain::DcFqdn(), QStringLiteral("OU=O'Brien,") + base);
    EXPECT_TRUE(seen.contains(obrien));
    OUPathList.assign(1, QString());
    GenericADSI(dn, true, obrien, false, QString());  // no child, no error
    EXPECT_EQ(OUPathList.size(), 1u);

    // A path that is not there: the box names the command, unless quiet.
    testworld::Ui().AnswerMsgBox(vbOK, QStringLiteral("Error in Reading Active Directory:"));
    GenericADSI(dn, true, At(QStringLiteral("OU=Nowhere")), false, QString());
    GenericADSI(dn, true, At(QStringLiteral("OU=Nowhere")), true, QString());
    ASSERT_EQ(testworld::Ui().MsgBoxTexts().size(), 1);
    EXPECT_TRUE(testworld::Ui().MsgBoxTexts().front().contains(QStringLiteral("OU=Nowhere")));
}

TEST_F(LiveDirectoryQueries, AnrLookupTakesTheNameAsAValue) {
    QString dn;
    const QString path = FindADsPathByName(QStringLiteral("Odd *(x)\\ Name"), QString(), dn);
    EXPECT_EQ(dn.toLower(), base.toLower());
    EXPECT_EQ(path, QStringLiteral("LDAP://CN=Odd *(x)\\\\ Name,CN=Users,") + base);
    DirectoryObject user;
    ASSERT_EQ(user.Bind(path), 0) << DirectoryErrorDescription().toStdString();
    EXPECT_EQ(user.GetText(QStringLiteral("sAMAccountName")), QStringLiteral("oddname"));
    // "Odd*" as a wildcard would find three accounts; as a value it finds none.
    EXPECT_EQ(FindADsPathByName(QStringLiteral("Odd*"), QString(), dn), QString());
    // A ';' separates the parts of the query text but is part of a name:
    // nothing matches, and that is no error.
    EXPECT_EQ(FindADsPathByName(QStringLiteral("Odd;Name"), QString(), dn), QString());
    EXPECT_EQ(FindADsPathByName(QStringLiteral("alice"), QStringLiteral("OU=Sales,") + base, dn),
              QStringLiteral("LDAP://CN=Alice Archer,OU=Team,OU=East,OU=Sales,") + base);
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST_F(LiveDirectoryQueries, NestedGroupsEachOnce) {
    std::vector<GroupEntry> list;
    GetGroups(At(QStringLiteral("CN=Alice Archer,OU=Team,OU=East,OU=Sales")), list);
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list[1].Name, testdomain::NetbiosDomain() + QStringLiteral("\\alice"));
    EXPECT_EQ(list[1].State, 0);
    QStringList want;
    // The primary group, which memberOf never holds, and the group it is in.
    for (const char* g : {"CN=Alice Archer,OU=Team,OU=East,OU=Sales", "CN=Policy Readers,OU=Sales", "CN=Staff,OU=Sales",
                          "CN=All Staff,CN=Users", "CN=Loop A,CN=Users", "CN=Loop B,CN=Users",
                          "CN=Domain Users,CN=Users", "CN=Users,CN=Builtin"})
        want << At(QString::fromLatin1(g));
    QStringList got = Paths(list);
    EXPECT_EQ(got.size(), want.size()) << got.join(QLatin1Char('\n')).toStdString();
    got.sort();
    want.sort();
    EXPECT_EQ(got, want);
    QStringList names;
    for (size_t i = 2; i < list.size(); ++i) {
        EXPECT_EQ(list[i].State, 1);
        names << list[i].Name;
    }
    EXPECT_TRUE(names.contains(QStringLiteral("oltrane\\All Staff")));
    // Staff is reached through one memberOf value, All Staff through Staff's.
    EXPECT_TRUE(names.contains(QStringLiteral("oltrane\\Staff")));
    // The primary group comes right after the account.
    EXPECT_EQ(list[2].Name, QStringLiteral("oltrane\\Domain Users"));

    // An account that is not there: one box naming it, and the list keeps it.
    testworld::Ui().AnswerMsgBox(vbOK, QStringLiteral("Error in GetGroups when Setting UserObject.\rPath="));
    GetGroups(At(QStringLiteral("CN=Nobody,CN=Users")), list);
    EXPECT_EQ(list.size(), 2u);
}

TEST_F(LiveDirectoryQueries, SecurityFilteringOfGpoObjects) {
    auto gpoPath = [&](const char* key) {
        return At(QStringLiteral("CN=%1,CN=Policies,CN=System").arg(testdomain::Value(QString::fromLatin1(key))));
    };
    const QString domain = testdomain::NetbiosDomain();
    QString allow, deny;
    ASSERT_TRUE(ReadSecurityFilterLists(gpoPath("GPO_DENY"), allow, deny));
    EXPECT_EQ(deny, domain + QStringLiteral("\\Denied Group"));
    // The admins' entries (0xF00FF) are not full control; the apply right of
    // Authenticated Users is the one allowed entry of a fresh GPO.
    EXPECT_EQ(allow, QStringLiteral("Authenticated User"));

    ASSERT_TRUE(ReadSecurityFilterLists(gpoPath("GPO_SALES"), allow, deny));
    EXPECT_EQ(deny, QString());
    EXPECT_EQ(allow, QStringLiteral("Authenticated User"));

    // Into a GPO entry; a GPO that cannot be opened keeps its lists.
    CreateGpoModelArrays(0);
    const qint32 g = AddGpoEntry();
    GPOs[size_t(g)].Allowlist = QStringLiteral("kept");
    testworld::Ui().AnswerMsgBox(vbOK, QStringLiteral("Failed to bind to this object"));
    ReadGpoSecurityFiltering(At(QStringLiteral("CN={00000000-0000-0000-0000-000000000000},CN=Policies,CN=System")), g);
    EXPECT_EQ(GPOs[size_t(g)].Allowlist, QStringLiteral("kept"));
    ReadGpoSecurityFiltering(gpoPath("GPO_DENY"), g);
    EXPECT_EQ(GPOs[size_t(g)].Allowlist, QStringLiteral("Authenticated User"));
    EXPECT_EQ(GPOs[size_t(g)].Denylist, domain + QStringLiteral("\\Denied Group"));
}
