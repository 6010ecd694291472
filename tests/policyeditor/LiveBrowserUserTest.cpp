// The registry browser connected to a second machine whose HKEY_USERS holds
// a domain user's hive, named in its Winlogon "DefaultUsername": the user's
// SID is translated by the test domain controller.
#include "TestDomain.h"
#include "TestWorld.h"
#include "app/Wiring.h"
#include "platform/Directory.h"
#include "platform/Registry.h"
#include "platform/Security.h"
#include "policyeditor/RegistryBrowse.h"

#include <gtest/gtest.h>

namespace {

TEST(LiveBrowserUser, TheLoggedOnDomainUsersHiveIsTheUserRoot) {
    REQUIRE_TEST_DOMAIN();
    testdomain::Install();
    InstallProgramWiring();
    DirectoryQuery query;
    // The SID differs from one domain to the next, so it is asked from the directory and not
    // written into the test.
    query.base = QStringLiteral("LDAP://%1/CN=Users,%2").arg(testdomain::DcName(), testdomain::BaseDn());
    query.filter = QStringLiteral("(sAMAccountName=Administrator)");
    query.attributes = {QStringLiteral("objectSid")};
    DirectoryRecordset rs;
    ASSERT_EQ(ExecuteDirectoryQuery(query, rs), 0);
    ASSERT_FALSE(rs.Eof());
    const QList<QByteArray> sids = rs.BinaryValues(QStringLiteral("objectSid"));
    ASSERT_EQ(sids.size(), 1);
    QString sid;
    ASSERT_TRUE(ConvertSidToStringSid(sids[0], &sid));

    const QString world = testworld::World();
    testworld::AddMachine("SECOND");
    // The new host is appended to the existing file, so names that are already there keep
    // resolving.
    QByteArray hosts = testworld::ReadFile(world + "/hosts");
    hosts += "SECOND 127.0.0.1\r\n";
    testworld::WriteFile(world + "/hosts", hosts);
    // The name is written in lower case with the NetBIOS domain beside it, as the logon values the
    // lookup starts from.
    testworld::WriteFile(world + "/machines/SECOND/registry/HKEY_LOCAL_MACHINE.reg",
                         ("Windows Registry Editor Version 5.00\r\n\r\n"
                          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon]\r\n"
                          "\"DefaultUsername\"=\"administrator\"\r\n\"DefaultDomainName\"=\"" +
                          testdomain::NetbiosDomain() + "\"\r\n\r\n")
                             .toUtf8());
    // Only the last key is the wanted hive. The system account's key and the user's _Classes key
    // stand before it, so taking the first entry, or any that merely begins with the SID, would
    // pick the wrong one.
    testworld::WriteFile(world + "/machines/SECOND/registry/HKEY_USERS.reg",
                         ("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_USERS\\S-1-5-18]\r\n\r\n[HKEY_USERS\\" +
                          sid + "_Classes]\r\n\r\n[HKEY_USERS\\" + sid + "\\SOFTWARE\\DomainUser]\r\n\r\n")
                             .toUtf8());
    InitBrowseConnection();
    ASSERT_EQ(ConnectBrowseMachine("SECOND"), "");
    CheckUserHandle();
    // Zero would mean that no hive was found, and HKEY_CURRENT_USER would be the local user's root
    // and not one on the connected machine.
    ASSERT_NE(RegUserRoot, 0u);
    ASSERT_NE(RegUserRoot, HKEY_CURRENT_USER);
    HKEY key = 0;
    // This subkey was written under the user's own hive alone, so opening it proves which hive was
    // chosen.
    EXPECT_EQ(RegOpenKeyEx(RegUserRoot, "SOFTWARE\\DomainUser", KEY_READ, &key), 0);
    RegCloseKey(key);
}

}  // namespace
