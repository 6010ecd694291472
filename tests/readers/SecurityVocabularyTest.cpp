#include "readers/SecurityVocabulary.h"

#include "TestWorld.h"
#include "platform/Paths.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {
const QString CataloguePath = QStringLiteral("C:\\Windows\\inf\\sceregvl.inf");

void InstallCatalogue() {
    testworld::WriteFile(ToLinuxPath(CataloguePath),
                         testworld::ReadFile(testworld::Fixture(QStringLiteral("readers/security/sceregvl.inf"))));
}

const SecuritySettingEntry& Entry(const QString& key) {
    static const SecuritySettingEntry none;
    const qint32 index = FindSecuritySlot(key);
    return index > 0 ? SecuritySettings[size_t(index)] : none;
}
}  // namespace

TEST(SecurityVocabulary, BuiltInRowsWithoutACatalogue) {
    LoadSecurityVocabulary();
    ASSERT_EQ(SecuritySettings.size(), 81u);  // element 0 unused
    EXPECT_EQ(SecuritySettings[1].InfKey, "System Access|PasswordHistorySize");
    EXPECT_EQ(SecuritySettings[1].Options, "passwords remembered");
    EXPECT_EQ(SecuritySettings[25].InfKey, "RequireLogonToChangePassword");
    EXPECT_EQ(SecuritySettings[25].DisplayName, "Require logon to change password");
    EXPECT_EQ(SecuritySettings[26].DisplayName, "User Rights Assignment|Access this computer from the network");
    EXPECT_EQ(SecuritySettings[62].InfKey, "Privilege Rights|SeTakeOwnershipPrivilege");
    EXPECT_EQ(SecuritySettings[63].InfKey, "System Log|MaximumLogsize");
    EXPECT_EQ(SecuritySettings[74].DisplayName, "Event Log|Retention method for Security log");
    EXPECT_EQ(SecuritySettings[80].DisplayName,
              "Security Options|Network access: Allow anonymous SID/Name translation");
    for (size_t i = 1; i < SecuritySettings.size(); ++i) EXPECT_TRUE(SecuritySettings[i].RegType.isEmpty()) << i;

    // Lookups ignore case and surrounding blanks; whole keys are compared,
    // so a bare key sharing its ending with a sectioned one is not found.
    EXPECT_EQ(FindSecuritySlot(QStringLiteral("  system access|minimumpasswordage ")), 3);
    EXPECT_EQ(FindSecuritySlot(QStringLiteral("MinimumPasswordAge")), 0);
    EXPECT_EQ(Entry(QStringLiteral("Event Audit|AuditDSAccess")).DisplayName,
              "Audit Policy|Audit directory services access ");

    // The doubled comma of the audit list is a comma inside a text.
    const QString audit = Entry(QStringLiteral("Event Audit|AuditLogonEvents")).Options;
    EXPECT_EQ(audit, "0|No Auditing\t1|Success\t2|Failure\t3|Success, Failure");
    EXPECT_EQ(SecurityValueText(QStringLiteral(" 3 "), audit), "Success, Failure");
    EXPECT_EQ(SecurityValueText(QStringLiteral("4"), audit), "");
    EXPECT_EQ(SecurityValueText(QStringLiteral("1"),
                                Entry(QStringLiteral("Application Log|AuditLogRetentionPeriod")).Options),
              "overwrite events by days");
    // An item without "|" never yields a text.
    EXPECT_EQ(SecurityValueText(QStringLiteral("abc"), QStringLiteral("abc\tx|y")), "");
    EXPECT_EQ(SecurityValueText(QStringLiteral("X"), QStringLiteral("abc\tx|y")), "y");
}

TEST(SecurityVocabulary, CatalogueOfThisComputerAddsRegistryValuesWithTheirTexts) {
    InstallCatalogue();
    LoadSecurityVocabulary();

    const SecuritySettingEntry& blank = Entry(
        QStringLiteral("Registry Values|MACHINE\\System\\CurrentControlSet\\Control\\Lsa\\LimitBlankPasswordUse"));
    EXPECT_EQ(blank.RegType, "4");
    EXPECT_EQ(blank.Kind, "0");
    // The later line for the same path (other letter case) is ignored.
    EXPECT_EQ(blank.DisplayName,
              "Security Options|Accounts: Limit local account use of blank passwords to console logon only");

    // Names are replaced whatever their case; commas inside texts survive.
    const SecuritySettingEntry& lm =
        Entry(QStringLiteral("registry values|machine\\system\\currentcontrolset\\control\\lsa\\lmcompatibilitylevel"));
    EXPECT_EQ(lm.DisplayName, "Security Options|Network security: LAN Manager authentication level");
    EXPECT_EQ(lm.Kind, "3");
    EXPECT_EQ(SecurityValueText(QStringLiteral("5"), lm.Options), "Send NTLMv2 response only, refuse LM & NTLM");
    EXPECT_EQ(SecurityValueText(QStringLiteral("0"), lm.Options), "Send LM & NTLM responses");

    // A reference without a line in [Strings] stays as written.
    EXPECT_EQ(Entry(QStringLiteral("Registry Values|MACHINE\\Software\\Example\\Orphan")).DisplayName,
              "Security Options|%NoSuchString%");
    // Section headers before [Strings] are catalogue lines too; the built-in
    // rows come first and keep their places.
    EXPECT_GT(FindSecuritySlot(QStringLiteral("Registry Values|[Register Registry Values]")), 80);
    EXPECT_EQ(FindSecuritySlot(QStringLiteral("System Access|MinimumPasswordAge")), 3);
    EXPECT_EQ(FindSecuritySlot(QStringLiteral("Registry Values|[Strings]")), 0);

    // A second load starts from empty tables.
    const size_t withCatalogue = SecuritySettings.size();
    LoadSecurityVocabulary();
    EXPECT_EQ(SecuritySettings.size(), withCatalogue);
    QFile::remove(ToLinuxPath(CataloguePath));
    LoadSecurityVocabulary();
    EXPECT_EQ(SecuritySettings.size(), 81u);
    EXPECT_EQ(FindSecuritySlot(QStringLiteral(
                  "Registry Values|MACHINE\\System\\CurrentControlSet\\Control\\Lsa\\LimitBlankPasswordUse")),
              0);
}

TEST(SecurityVocabulary, ManyKeysWithOneEndingAreAllFoundAndTheFirstWins) {
    // Keys that end alike all fell on one probe run, which ran off the end
    // of a fixed table; every one must be added and found.
    LoadSecurityVocabulary();
    for (int i = 0; i < 20000; ++i)
        AddSecuritySetting(QStringLiteral("Registry Values|Key%1\\SameEnd").arg(i), QStringLiteral("4"),
                           QStringLiteral("Name %1").arg(i), QStringLiteral("1"), QString());
    ASSERT_EQ(SecuritySettings.size(), 20081u);
    for (int i = 0; i < 20000; i += 997)
        EXPECT_EQ(Entry(QStringLiteral("registry values|key%1\\sameend").arg(i)).DisplayName,
                  QStringLiteral("Name %1").arg(i));
    AddSecuritySetting(QStringLiteral(" REGISTRY VALUES|KEY5\\SAMEEND "), QString(), QStringLiteral("Later"),
                       QStringLiteral("2"), QString());
    EXPECT_EQ(SecuritySettings.size(), 20081u);
    EXPECT_EQ(Entry(QStringLiteral("Registry Values|Key5\\SameEnd")).DisplayName, "Name 5");
}
