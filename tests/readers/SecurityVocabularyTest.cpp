#include "readers/SecurityVocabulary.h"

#include "TestWorld.h"
#include "platform/Paths.h"

#include <QFile>

#include <utility>

#include <gtest/gtest.h>

namespace {
const QString CataloguePath = QStringLiteral("C:\\Windows\\inf\\sceregvl.inf");

void InstallCatalogue() {
    testworld::WriteFile(ToLinuxPath(CataloguePath),
                         testworld::ReadFile(testworld::Fixture(QStringLiteral("readers/security/sceregvl.inf"))));
}

// The program folder without its own vocabulary file.
void WithoutProgramVocabulary() { SetProgramFolder(testworld::Root() + QStringLiteral("/bare")); }

const SecuritySettingEntry& Entry(const QString& key) {
    static const SecuritySettingEntry none;
    const qint32 index = FindSecuritySlot(key);
    return index > 0 ? SecuritySettings[size_t(index)] : none;
}
}  // namespace

TEST(SecurityVocabulary, BuiltInRowsWithoutACatalogue) {
    WithoutProgramVocabulary();
    LoadSecurityVocabulary();
    ASSERT_EQ(SecuritySettings.size(), 85u);  // element 0 unused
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
    WithoutProgramVocabulary();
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
    EXPECT_EQ(SecuritySettings.size(), 85u);
    EXPECT_EQ(FindSecuritySlot(QStringLiteral(
                  "Registry Values|MACHINE\\System\\CurrentControlSet\\Control\\Lsa\\LimitBlankPasswordUse")),
              0);
}

TEST(SecurityVocabulary, ManyKeysWithOneEndingAreAllFoundAndTheFirstWins) {
    // Keys that end alike all fell on one probe run, which ran off the end
    // of a fixed table; every one must be added and found.
    LoadSecurityVocabulary();
    const size_t before = SecuritySettings.size();
    for (int i = 0; i < 20000; ++i)
        AddSecuritySetting(QStringLiteral("Registry Values|Key%1\\SameEnd").arg(i), QStringLiteral("4"),
                           QStringLiteral("Name %1").arg(i), QStringLiteral("1"), QString());
    ASSERT_EQ(SecuritySettings.size(), before + 20000);
    for (int i = 0; i < 20000; i += 997)
        EXPECT_EQ(Entry(QStringLiteral("registry values|key%1\\sameend").arg(i)).DisplayName,
                  QStringLiteral("Name %1").arg(i));
    AddSecuritySetting(QStringLiteral(" REGISTRY VALUES|KEY5\\SAMEEND "), QString(), QStringLiteral("Later"),
                       QStringLiteral("2"), QString());
    EXPECT_EQ(SecuritySettings.size(), before + 20000);
    EXPECT_EQ(Entry(QStringLiteral("Registry Values|Key5\\SameEnd")).DisplayName, "Name 5");
}

// The program's own file names every registry value it lists: no reference
// left unresolved, known types and kinds, and for lists and flags every item
// a code with a text (flags single bits).
TEST(SecurityVocabulary, ProgramFileNamesEveryValueItLists) {
    LoadSecurityVocabulary();
    const size_t builtIn = 85;
    ASSERT_GE(SecuritySettings.size(), builtIn + 80);
    for (size_t i = builtIn; i < SecuritySettings.size(); ++i) {
        const SecuritySettingEntry& e = SecuritySettings[i];
        if (e.InfKey.contains(QLatin1Char('['))) continue;  // a section header line
        const std::string key = e.InfKey.toStdString();
        EXPECT_TRUE(e.InfKey.startsWith(QLatin1String("Registry Values|MACHINE\\"))) << key;
        EXPECT_FALSE(e.DisplayName.contains(QLatin1Char('%')) || e.Options.contains(QLatin1Char('%'))) << key;
        EXPECT_TRUE(QStringList({"1", "2", "3", "4", "7"}).contains(e.RegType)) << key;
        const int kind = e.Kind.toInt();
        EXPECT_TRUE(e.Kind.size() == 1 && kind >= 0 && kind <= 5) << key;
        if (kind != 3 && kind != 5) continue;
        for (const QString& item : e.Options.split(QLatin1Char('\t'))) {
            bool number = false;
            const quint32 code = item.section(QLatin1Char('|'), 0, 0).toUInt(&number);
            EXPECT_TRUE(number && !item.section(QLatin1Char('|'), 1).isEmpty()) << key << " " << item.toStdString();
            if (kind == 5) {
                EXPECT_TRUE(code != 0 && (code & (code - 1)) == 0) << key << " " << code;
            }
        }
    }
}

// Row by row: a value this computer's catalogue describes reads as it says,
// the others as the program's file says.
TEST(SecurityVocabulary, CatalogueOfThisComputerWinsRowByRow) {
    InstallCatalogue();
    LoadSecurityVocabulary();
    const QString lsa = QStringLiteral("Registry Values|MACHINE\\System\\CurrentControlSet\\Control\\Lsa\\");
    EXPECT_EQ(SecurityValueText(QStringLiteral("5"), Entry(lsa + QStringLiteral("LmCompatibilityLevel")).Options),
              "Send NTLMv2 response only, refuse LM & NTLM");
    EXPECT_EQ(SecurityValueText(QStringLiteral("4"), Entry(lsa + QStringLiteral("LmCompatibilityLevel")).Options), "");
    EXPECT_EQ(Entry(lsa + QStringLiteral("NoLMHash")).DisplayName,
              "Security Options|Network security: Do not store LAN Manager hash value on next password change");
    // The catalogue's unresolved reference stays its own.
    EXPECT_EQ(Entry(QStringLiteral("Registry Values|MACHINE\\Software\\Example\\Orphan")).DisplayName,
              "Security Options|%NoSuchString%");
}

// The kept answers of the repeated lookups follow every change of the
// vocabulary: a row added after a miss, the start values restored, a reload.
TEST(SecurityVocabulary, KeptLookupsFollowTheVocabulary) {
    WithoutProgramVocabulary();
    LoadSecurityVocabulary();
    auto slot = [](const char* section, const char* key) {
        const TemplateSlot found = FindTemplateSlot(QString::fromLatin1(section), QString::fromLatin1(key));
        return std::pair(found.slot, found.throughSection);
    };
    using Answer = std::pair<qint32, bool>;
    EXPECT_EQ(slot("System Access", "minimumpasswordage "), Answer(3, true));
    EXPECT_EQ(slot("Other", "RequireLogonToChangePassword"), Answer(25, false));
    EXPECT_EQ(slot("System Access", "NewKey"), Answer(0, true));

    AddSecuritySetting(QStringLiteral("System Access|newkey"), {}, QStringLiteral("New"), QStringLiteral("0"), {});
    EXPECT_EQ(slot("System Access", "NewKey"), Answer(85, true));
    EXPECT_EQ(slot("Other", "NewKey"), Answer(0, true));
    AddSecuritySetting(QStringLiteral("NEWKEY"), {}, QStringLiteral("New2"), QStringLiteral("0"), {});
    // Spellings and sections are kept apart; the key alone comes first.
    EXPECT_EQ(slot("System Access", "NewKey"), Answer(86, false));
    EXPECT_EQ(slot("System Access", "NEWKEY "), Answer(86, false));
    EXPECT_EQ(slot("Other", "NewKey"), Answer(86, false));

    // The index changed from outside (a start-values reset assigns it).
    SecurityHashIndex = QHash<QString, qint32>{{QStringLiteral("NEWKEY"), 7}};
    EXPECT_EQ(slot("System Access", "NewKey"), Answer(7, false));
    EXPECT_EQ(slot("System Access", "minimumpasswordage "), Answer(0, true));
    SecurityHashIndex.insert(QStringLiteral("SYSTEM ACCESS|MINIMUMPASSWORDAGE"), 9);
    EXPECT_EQ(slot("System Access", "minimumpasswordage "), Answer(9, true));

    LoadSecurityVocabulary();
    EXPECT_EQ(slot("System Access", "NewKey"), Answer(0, true));
    EXPECT_EQ(slot("System Access", "minimumpasswordage "), Answer(3, true));

    // Keys that never repeat, in sections taking turns: the answers start
    // again, and stay right.
    for (int i = 0; i < 20000; ++i)
        EXPECT_EQ(FindTemplateSlot(QStringLiteral("Registry Values%1").arg(i % 3), QStringLiteral("Key%1").arg(i)).slot,
                  0);
    EXPECT_EQ(slot("System Access", "minimumpasswordage "), Answer(3, true));
    EXPECT_EQ(slot("Registry Values1", "RequireLogonToChangePassword"), Answer(25, false));
}
