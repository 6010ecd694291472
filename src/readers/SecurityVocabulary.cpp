// The security-setting vocabulary: built-in rows for the account, Kerberos,
// audit, user-rights, event-log and account-option settings, then the
// registry values of this computer's catalogue sceregvl.inf, then those of
// the program's own SecurityOptions.inf that the catalogue lacks.
#include "readers/SecurityVocabulary.h"

#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKGeneral.h"
#include "platform/Env.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"

#include <QStringList>

#include <iterator>
#include <span>

namespace {
const bool kRegisteredSecurityVocabulary = KeepStartValues(SecuritySettings, SecurityHashIndex);

// Looked up for every template line.
QString HashKey(const QString& key) { return UpperText(key.trimmed()); }

// Every GPO's template repeats the same few hundred keys, spelt the same way
// and mostly in the same section as the row before: each spelling is trimmed
// and upper-cased once per section and its answer kept, so a repeated row
// costs one lookup of its key as written.
SectionMemo<TemplateSlot> gSlots;

struct BuiltInRow {
    const char* infKey;
    const char* displayName;
    const char* kind;
    const char* options;
};

// A user right: the key "Privilege Rights|<privilege>", shown as
// "User Rights Assignment|<name>", its value a list of accounts (kind 6).
struct RightRow {
    const char* privilege;
    const char* name;
};

const char AuditList[] = "0|No Auditing,1|Success,2|Failure,3|Success,, Failure";
const char RetentionList[] =
    "0|overwrite events as needed,1|overwrite events by days,2|Do not overwrite events (clear log manually)";

const BuiltInRow AccountRows[] = {
    // Password, Kerberos and lockout policy.
    {"System Access|PasswordHistorySize", "Password Policy|Enforce password history", "1", "passwords remembered"},
    {"System Access|MaximumPasswordAge", "Password Policy|Maximum password age", "1", "days"},
    {"System Access|MinimumPasswordAge", "Password Policy|Minimum password age", "1", "days"},
    {"System Access|Minimumpasswordlength", "Password Policy|Minimum password length", "1", "characters"},
    {"System Access|PasswordComplexity", "Password Policy|Password meet complexity requirements", "0", ""},
    {"System Access|ClearTextPassword",
     "Password Policy|Store password using reversible encryption for all users in the domain", "0", ""},
    {"Kerberos Policy|TicketValidateClient", "Kerberos Policy|Enforce user logon restrictions", "0", ""},
    {"Kerberos Policy|MaxServiceAge", "Kerberos Policy|Maximum lifetime for service tickets", "1", "minutes"},
    {"Kerberos Policy|MaxTicketAge", "Kerberos Policy|Maximum lifetime for user tickets", "1", "hours"},
    {"Kerberos Policy|MaxrenewAge", "Kerberos Policy|Maximum lifetime for user tickets renewal", "1", "days"},
    {"Kerberos Policy|MaxClockSkew", "Kerberos Policy|Maximum tolerance for computer clock synchronization", "1",
     "minutes"},
    {"System Access|LockoutDuration", "Account Lockout Policy|Account lockout duration", "1", "minutes"},
    {"System Access|LockoutBadCount", "Account Lockout Policy|Account lockout threshold", "1",
     "invalid logon attempts"},
    {"System Access|ResetLockoutcount", "Account Lockout Policy|Reset account lockout counter after", "1", "minutes"},
    // Audit policy.
    {"Event Audit|AuditAccountLogon", "Audit Policy|Audit account logon events", "3", AuditList},
    {"Event Audit|AuditAccountmanage", "Audit Policy|Audit account management", "3", AuditList},
    {"Event Audit|AuditDSAccess", "Audit Policy|Audit directory services access ", "3", AuditList},
    {"Event Audit|AuditLogonEvents", "Audit Policy|Audit logon events", "3", AuditList},
    {"Event Audit|AuditObjectAccess", "Audit Policy|Audit object events", "3", AuditList},
    {"Event Audit|AuditPolicyChange", "Audit Policy|Audit policy change", "3", AuditList},
    {"Event Audit|AuditPrivilegeUse", "Audit Policy|Audit privilege use", "3", AuditList},
    {"Event Audit|AuditProcessTracking", "Audit Policy|Audit process tracking", "3", AuditList},
    {"Event Audit|AuditSystemEvents", "Audit Policy|Audit system events", "3", AuditList},
    {"Event Audit|CrashOnAuditFull", "Audit Policy|Shutdown on Audit log Full", "0", ""},
    // Without a section on either side.
    {"RequireLogonToChangePassword", "Require logon to change password", "0", ""},
};
// User rights.
const RightRow Rights[] = {
    {"SeNetworkLogonRight", "Access this computer from the network"},
    {"SeTcbPrivilege", "Act as part of the operating system"},
    {"SeMachineAccountPrivilege", "Add workstations to the domain"},
    {"SeincreaseQuotaPrivilege", "Adjust memory quotas for a process"},
    {"SeRemoteInteractiveLogonRight", "Allow logon through Terminal Services"},
    {"SeBackupPrivilege", "Backup files and directories"},
    {"SeChangeNotifyPrivilege", "Bypass traverse checking"},
    {"SeSystemTimePrivilege", "Change the system time"},
    {"SeCreatePagefilePrivilege", "Create a pagefile"},
    {"SeCreateTokenPrivilege", "Create a token object"},
    {"SeCreatePermanentPrivilege", "Create permanent shared objects"},
    {"SeDebugPrivilege", "Debug programs"},
    {"SeDenyNetworkLogonRight", "Deny access to this computer from the network"},
    {"SeDenyBatchLogonRight", "Deny logon as a batch job"},
    {"SeDenyServiceLogonRight", "Deny logon as a service"},
    {"SeDenyInteractiveLogonRight", "Deny logon locally"},
    {"SeDenyRemoteInteractiveLogonRight", "Deny logon through Terminal Services"},
    {"SeEnableDelegationPrivilege", "Enable computer and user accounts to be trusted for delegation"},
    {"SeRemoteShutdownPrivilege", "Force shutdown from a remote system"},
    {"SeAuditPrivilege", "Generate security audits"},
    {"SeIncreaseBasePriorityPrivilege", "Increase scheduling priority"},
    {"SeLoadDriverPrivilege", "Load and unload devices drivers"},
    {"SeLockMemoryPrivilege", "Lock pages in memory"},
    {"SeBatchLogonRight", "Log on as a batch job"},
    {"SeServiceLogonRight", "Log on as a service"},
    {"SeInteractiveLogonRight", "Log on locally"},
    {"SeSecurityPrivilege", "Manage auditing and security log"},
    {"SeSystemEnvironmentPrivilege", "Modify firmware environment values"},
    {"SeManageVolumePrivilege", "Perform volume maintenance tasks"},
    {"SeProfileSingleProcessPrivilege", "Profile single process"},
    {"SeSystemProfilePrivilege", "Profile system performance"},
    {"SeUndockPrivilege", "Remove computer from docking station"},
    {"SeAssignprimarytokenprivilege", "Replace a process level token"},
    {"SeRestorePrivilege", "Restore files and directories"},
    {"SeShutdownPrivilege", "Shutdown the system"},
    {"SeSyncAgentPrivilege", "Synchronize directory service data"},
    {"SeTakeOwnershipPrivilege", "Take ownership of files or other objects"},
};
const BuiltInRow LogAndOptionRows[] = {
    // Event logs: system, application, security.
    {"System Log|MaximumLogsize", "Event Log|Maximum system log size", "2", "kilobytes"},
    {"System Log|RestrictGuestAccess", "Event Log|Prevent local guests group from accessing system log", "0", ""},
    {"System Log|Retentiondays", "Event Log|Retain system log", "2", "days"},
    {"System Log|AuditLogRetentionPeriod", "Event Log|Retention method for System log", "3", RetentionList},
    {"Application Log|MaximumLogsize", "Event Log|Maximum application log size", "2", "kilobytes"},
    {"Application Log|RestrictGuestAccess", "Event Log|Prevent local guests group from accessing Application log", "0",
     ""},
    {"Application Log|Retentiondays", "Event Log|Retain application log", "2", "days"},
    {"Application Log|AuditLogRetentionPeriod", "Event Log|Retention method for Application log", "3", RetentionList},
    {"Security Log|MaximumLogsize", "Event Log|Maximum security log size", "2", "kilobytes"},
    {"Security Log|RestrictGuestAccess", "Event Log|Prevent local guests group from accessing Security log", "0", ""},
    {"Security Log|Retentiondays", "Event Log|Retain security log", "2", "days"},
    {"Security Log|AuditLogRetentionPeriod", "Event Log|Retention method for Security log", "3", RetentionList},
    // Account options.
    {"System Access|EnableAdminAccount", "Security Options|Accounts: Administrator account status", "0", ""},
    {"System Access|EnableGuestAccount", "Security Options|Accounts: Guest account status", "0", ""},
    {"System Access|NewAdministratorName", "Security Options|Accounts: Rename administrator account", "2", ""},
    {"System Access|NewGuestName", "Security Options|Accounts: Rename guest account", "2", ""},
    {"System Access|ForceLogoffwhenhourexpire", "Security Options|Network security: Enforce logon hour restrictions",
     "0", ""},
    {"System Access|LSAanonymousnamelookup", "Security Options|Network access: Allow anonymous SID/Name translation",
     "0", ""},
};
// User rights of later Windows versions.
const RightRow LaterRights[] = {
    {"SeTrustedCredManAccessPrivilege", "Access Credential Manager as a trusted caller"},
    {"SeCreateGlobalPrivilege", "Create global objects"},
    {"SeCreateSymbolicLinkPrivilege", "Create symbolic links"},
    {"SeImpersonatePrivilege", "Impersonate a client after authentication"},
};
static_assert(std::size(AccountRows) + std::size(Rights) + std::size(LogAndOptionRows) + std::size(LaterRights) == 84);

void AddBuiltInRows(std::span<const BuiltInRow> rows) {
    for (const BuiltInRow& row : rows)
        AddSecuritySetting(QString::fromLatin1(row.infKey), QString(), QString::fromLatin1(row.displayName),
                           QString::fromLatin1(row.kind), QString::fromLatin1(row.options));
}

void AddRights(std::span<const RightRow> rights) {
    for (const RightRow& right : rights)
        AddSecuritySetting(QStringLiteral("Privilege Rights|") + QLatin1String(right.privilege), QString(),
                           QStringLiteral("User Rights Assignment|") + QLatin1String(right.name), QStringLiteral("6"),
                           QString());
}

// One catalogue line before its [Strings] part: value path, registry type,
// display name reference, kind, then the options with their own commas.
void AddCatalogueLine(const QString& line) {
    QStringList fields;
    qsizetype from = 0;
    for (int i = 0; i < 4; ++i) {
        const qsizetype comma = line.indexOf(QLatin1Char(','), from);
        if (comma < 0) {
            fields << line.mid(from).trimmed();
            from = line.size();
            break;
        }
        fields << line.mid(from, comma - from).trimmed();
        from = comma + 1;
    }
    while (fields.size() < 4) fields << QString();
    const QString options = from < line.size() ? line.mid(from) : QString();
    AddSecuritySetting(QStringLiteral("Registry Values|") + fields[0], fields[1],
                       QStringLiteral("Security Options|") + fields[2], fields[3], options);
}

// One catalogue file in the format of sceregvl.inf, when it exists: its
// registry values are added (an inf key present already is kept), then the
// %name% references of the entries it added are replaced by the texts of its
// [Strings] part, in file order.
void AddCatalogue(const QString& catalogue) {
    if (MyDir1(catalogue).isEmpty()) return;
    OpenFile(catalogue, 0, 0);
    const size_t firstAdded = SecuritySettings.size();
    bool inStrings = false;
    std::vector<std::pair<QString, QString>> strings;
    for (qint32 i = 1; i <= LineCount; ++i) {
        QString line = LineBuffer.value(i);
        const qsizetype semicolon = line.indexOf(QLatin1Char(';'));
        if (semicolon >= 0) line.truncate(semicolon);
        line = line.trimmed();
        if (line.toUpper() == QLatin1String("[STRINGS]")) {
            inStrings = true;
            continue;
        }
        if (!inStrings) {
            if (!line.isEmpty()) AddCatalogueLine(line);
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0) continue;
        const QString name = line.left(equals).trimmed().toUpper();
        if (name.isEmpty()) continue;
        QString text = line.mid(equals + 1).trimmed();
        if (text.startsWith(QLatin1Char('"'))) text.remove(0, 1);
        if (text.endsWith(QLatin1Char('"'))) text.chop(1);
        strings.emplace_back(QLatin1Char('%') + name + QLatin1Char('%'), text);
    }
    if (strings.empty()) return;
    for (size_t e = firstAdded; e < SecuritySettings.size(); ++e) {
        SecuritySettingEntry& entry = SecuritySettings[e];
        // Only a field with a reference can change; the rest skip the pass.
        for (QString* field : {&entry.DisplayName, &entry.Options}) {
            if (!field->contains(QLatin1Char('%'))) continue;
            for (const auto& [name, text] : strings) field->replace(name, text, Qt::CaseInsensitive);
        }
    }
}
}  // namespace

qint32 FindSecuritySlot(const QString& key) { return SecurityHashIndex.value(HashKey(key), 0); }

TemplateSlot FindTemplateSlot(const QString& section, const QString& key) {
    QHash<QString, TemplateSlot>& keys = gSlots.Of(section);
    const auto kept = keys.constFind(key);
    if (kept != keys.constEnd()) return *kept;
    TemplateSlot found{FindSecuritySlot(key), false};
    if (found.slot == 0) found = {FindSecuritySlot(section + QLatin1Char('|') + key), true};
    keys.insert(key, found);
    gSlots.Added();
    return found;
}

void AddSecuritySetting(const QString& infKey, const QString& regType, const QString& displayName, const QString& kind,
                        const QString& options) {
    const QString hashKey = HashKey(infKey);
    if (SecurityHashIndex.contains(hashKey)) return;
    // The kept answers would share the index and make each insert copy it.
    gSlots.Clear();
    QString list = options;
    list.replace(QLatin1Char(','), QLatin1Char('\t'));
    list.replace(QStringLiteral("\t\t"), QStringLiteral(","));
    SecuritySettings.push_back({infKey, regType, displayName, kind, list});
    SecurityHashIndex.insert(hashKey, qint32(SecuritySettings.size() - 1));
}

QString SecurityValueText(const QString& value, const QString& list) {
    const QString v = UpperText(value.trimmed());
    // The list is read in place: a bit-flag value asks once per bit set.
    const QStringView items(list);
    for (qsizetype from = 0; from <= items.size();) {
        qsizetype tab = items.indexOf(QLatin1Char('\t'), from);
        if (tab < 0) tab = items.size();
        const QStringView item = items.mid(from, tab - from);
        from = tab + 1;
        const qsizetype bar = item.indexOf(QLatin1Char('|'));
        if (bar < 0) continue;
        const QStringView code = item.left(bar).trimmed();
        // A code of ASCII without lower case is its own upper case; only
        // the others need an upper-cased copy.
        bool plain = true;
        for (const QChar c : code)
            plain = plain && c.unicode() < 0x80 && !(c >= QLatin1Char('a') && c <= QLatin1Char('z'));
        if (plain ? code == v : UpperText(code.toString()) == v) return item.mid(bar + 1).toString();
    }
    return {};
}

void LoadSecurityVocabulary() {
    SecuritySettings.assign(1, SecuritySettingEntry());
    gSlots.Clear();
    SecurityHashIndex.clear();
    // In this order, so the built-in rows keep their indexes.
    AddBuiltInRows(AccountRows);
    AddRights(Rights);
    AddBuiltInRows(LogAndOptionRows);
    AddRights(LaterRights);

    // Row by row: a registry value this computer's catalogue describes reads
    // as the catalogue names it; the program's own file names the others, so
    // a computer without the catalogue (every Linux one) still shows names.
    const QString windir = Environ(QStringLiteral("Windir"));
    if (!windir.isEmpty()) AddCatalogue(windir + QStringLiteral("\\inf\\sceregvl.inf"));
    AddCatalogue(ProgramFolder() + QStringLiteral("\\SecurityOptions.inf"));
}

bool SecurityVocabularyResetLinked() { return kRegisteredSecurityVocabulary; }
