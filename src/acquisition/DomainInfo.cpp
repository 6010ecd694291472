/*
 * Keeps the list of Active Directory domains in use and finds a reachable domain controller for
 * each entry. ReadDomainList takes the names from the user's registry, and LoadDomainInfo fills
 * the entries, validates them and sorts them by Order. Validation runs from ValidateDomInfo
 * through ResolveDomainControllers to CheckServer, which writes the server's paths into the entry.
 * The results live in the shared DomainInfo, ValidDomains and FailedDomains. Slot 0 of both lists
 * is a placeholder, so real entries start at 1 and a list of size 1 is empty. The prefix and index
 * lookups at the end rely on the sorted list.
 */
#include "acquisition/DomainInfo.h"

#include "acquisition/ADSI.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "foundation/PingModule.h"
#include "foundation/Regedit.h"
#include "foundation/RegeditOK.h"
#include "platform/Directory.h"
#include "platform/Env.h"
#include "platform/PlatformState.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "platform/Win32Errors.h"

#include <cmath>
#include <limits>
#include <optional>

namespace {
// Empty until the first call; then the name, or an empty text for "none".
std::optional<QString> gUserDnsDomain;
// "<DNS name>|<server>" of each unreachable preferred server already
// reported in this run: said once, not at every validation.
QStringList gPreferredReported;
// What failed for each controller the last choice of a controller tried,
// one line each, for the message that none could be used.
QStringList gCheckFailures;

// The comma expression registers the hook while statics are initialised and leaves true in the
// constant, which DomainInfoResetLinked hands out. The lists are reset to one blank element, not
// to none, because the loops here start at index 1.
const bool kRegisteredDomainInfo = (AddPlatformResetHook([] {
                                        gUserDnsDomain.reset();
                                        gPreferredReported.clear();
                                        DomainInfo.assign(1, DomainEntry{});
                                        ValidDomains = 0;
                                        FailedDomains.assign(1, QString());
                                        DomainsChanged = false;
                                    }),
                                    true);

QString DomainKey(const QString& dnsName) { return DomainListKey() + QLatin1Char('\\') + dnsName; }

QString ReadDomainValue(const QString& dnsName, const QString& valueName) {
    return GetRegString(HKEY_CURRENT_USER, DomainKey(dnsName), valueName, MayExist, IgnoreAccessDenied, false);
}

// "Order" as a number: a string gives the number its text holds, a DWORD its
// own value; missing or unreadable gives 0.
qint32 ReadOrderValue(const QString& dnsName) {
    // A key that cannot be opened counts as order 0, which sorts before the positions from 1 up
    // that StoreDomainList writes.
    HKEY handle = 0;
    if (!OpenRegKeyQuiet(HKEY_CURRENT_USER, DomainKey(dnsName), KEY_QUERY_VALUE, handle)) return 0;
    quint32 type = 0;
    QByteArray data;
    RegResult = RegQueryValueEx(handle, QStringLiteral("Order"), &type, &data);
    RegCloseKey(handle);
    if (RegResult != ERROR_SUCCESS) return 0;
    if (type == REG_DWORD) {
        quint32 u = 0;
        // The bytes are stored lowest first, so they are gathered from the last to the first: 02
        // 01 00 00 gives 0x0102, which is 258. Data shorter than four bytes is read as far as it
        // goes, and empty data gives 0.
        for (int i = std::min<int>(4, int(data.size())) - 1; i >= 0; --i) u = (u << 8) | uchar(data[i]);
        return qint32(u);
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) return 0;
    const double number = std::round(LeadingNumber(RegStringFromData(data).trimmed()));
    // Written as a negated range test so that a NaN, which fails both comparisons, is turned away
    // too. Converting a double outside the qint32 range would be undefined, so the test must come
    // before the cast.
    if (!(number >= std::numeric_limits<qint32>::min() && number <= std::numeric_limits<qint32>::max())) return 0;
    return qint32(number);
}

// The comparison ignores case, since the same DNS name may be spelled differently in the registry
// and in the environment.
bool IsFailedDomain(const QString& dnsName) {
    const QString upper = dnsName.toUpper();
    for (size_t i = 1; i < FailedDomains.size(); ++i)
        if (FailedDomains[i].toUpper() == upper) return true;
    return false;
}
}  // namespace

QString DomainListKey() { return GetProgramRegRoot() + QStringLiteral("\\Domains"); }

// Turns a DNS name into the distinguished name of the domain's root: "corp.example.com" becomes
// "DC=corp,DC=example,DC=com".
QString DomainStructureFor(const QString& dnsName) {
    return QStringLiteral("DC=") +
           ReplaceStrings(dnsName, QStringLiteral("."), QStringLiteral(",DC="), MayExist, 0, false);
}

void ReadDomainList() {
    FailedDomains.assign(1, QString());
    // Without a DNS domain for the user the function stops here, with FailedDomains already
    // emptied but DomainInfo left as it was.
    if (GetUserDnsDomain().isEmpty()) {
        DebugLog(QStringLiteral("Non 2k Domain"));
        return;
    }
    DomainInfo.assign(1, DomainEntry{});
    ListSubKeys(HKEY_CURRENT_USER, DomainListKey(), MayExist);
    DebugLog(QStringLiteral("KeyListCount = ") + Str(KeyListCount));
    // ListSubKeys leaves its result in the shared KeyList, counted from 1. The names are copied
    // out first, so the registry reads in the loop below cannot disturb the walk.
    QStringList names;
    for (int i = 1; i <= KeyListCount; ++i) names.append(KeyList[size_t(i)].Name);
    for (const QString& name : names) {
        // A domain the user dropped keeps its key with Used set to "No" (see StoreDomainList), so
        // the key's presence alone does not select it.
        if (ReadDomainValue(name, QStringLiteral("Used")).toUpper() != QLatin1String("TRUE")) continue;
        DomainEntry entry;
        entry.DNSName = name;
        DomainInfo.push_back(entry);
        DebugLog(QStringLiteral("Adding Domain '") + name + QLatin1Char('\''));
    }
    // Size 1 means just the placeholder: no stored domain is selected, so the user's own domain
    // becomes the list.
    if (DomainInfo.size() == 1) {
        DomainEntry entry;
        entry.DNSName = GetUserDnsDomain();
        DomainInfo.push_back(entry);
    }
    LoadDomainInfo();
}

void LoadDomainInfo() {
    DebugLog(QStringLiteral("Entering LoadDomainInfo"));
    // ReadDomainSettings counts upwards from here, so a second load must start again at zero.
    ValidDomains = 0;
    for (size_t i = 1; i < DomainInfo.size(); ++i)
        if (!DomainInfo[i].DNSName.isEmpty()) ReadDomainSettings(DomainInfo[i]);
    DebugLog(QStringLiteral("ValidDomains = ") + Str(int(ValidDomains)));
    // When no listed domain could be used, the user's own domain is the last resort. If it was
    // already in the list it has just been tried and failed, and a second try would merely repeat
    // the refusal.
    if (ValidDomains == 0) {
        const QString user = GetUserDnsDomain();
        bool listed = false;
        for (size_t i = 1; i < DomainInfo.size(); ++i)
            if (DomainInfo[i].DNSName.toUpper() == user.toUpper()) listed = true;
        if (listed) {
            DebugLog(QStringLiteral("locfailed set to true"));
        } else {
            DomainEntry entry;
            entry.DNSName = user;
            // The entry is stored first and then read in place through back(), so that the server
            // and paths found by validation land in the list and not in the local copy.
            DomainInfo.push_back(entry);
            ReadDomainSettings(DomainInfo.back());
        }
    }
    // This exchange sort fixes where entries of equal order end up; a stable
    // sort would place some of them differently.
    const size_t n = DomainInfo.size() - 1;
    // For example, A, B and C with orders 2, 2 and 1: A and C change places, giving C, B, A, where
    // a stable sort would give C, A, B. The entry that ends up in slot 1 matters, as DomainPrefix
    // shows it without a prefix.
    for (size_t i = 1; i < n; ++i)
        for (size_t j = i + 1; j <= n; ++j)
            if (DomainInfo[i].Order > DomainInfo[j].Order) std::swap(DomainInfo[i], DomainInfo[j]);
}

// The stored values must be in place before validation, which derives Domain when it is empty.
// ValidDomains is counted here, not in ValidateDomInfo, so a direct call of the latter leaves the
// count alone.
void ReadDomainSettings(DomainEntry& entry) {
    entry.Server = ReadDomainValue(entry.DNSName, QStringLiteral("Server"));
    entry.Domain = ReadDomainValue(entry.DNSName, QStringLiteral("Domain"));
    entry.Order = ReadOrderValue(entry.DNSName);
    entry.Valid = ValidateDomInfo(entry);
    if (entry.Valid) ++ValidDomains;
}

// On success the entry also holds its controller in UsedServer, with ServerPrefix and
// RootDirectory set to match. On failure the user has been told, and the domain is recorded as
// failed.
bool ValidateDomInfo(DomainEntry& entry) {
    DebugLog(QStringLiteral("Entering ValidateDomInfo"));
    if (entry.Domain.isEmpty()) entry.Domain = TruncLeft(entry.DNSName, QStringLiteral("."), MayExist, WholeString, 0);
    entry.DomainStructure = DomainStructureFor(entry.DNSName);
    DebugLog(QStringLiteral("Locdomain.Domain = ") + entry.Domain);
    DebugLog(QStringLiteral("Locdomain.DNSName = ") + entry.DNSName);
    DebugLog(QStringLiteral("Locdomain.DomainStructure = ") + entry.DomainStructure);
    DebugLog(QStringLiteral("Locdomain.UsedServer = ") + entry.UsedServer);
    // Tested before a controller is contacted, so a domain known to be down does not cost the ping
    // and port timeouts again.
    if (IsFailedDomain(entry.DNSName)) {
        // Refused for the rest of the run, but never without saying which.
        MsgBox(QStringLiteral("The domain '") + entry.Domain +
                   QStringLiteral("' could not be reached earlier in this run and is not tried again until the "
                                  "program is restarted"),
               vbOKOnly);
        return false;
    }
    // CheckServer appends to this list for whichever domain it is working on; without the
    // clearing, the message would also show the failures of the domain validated before.
    gCheckFailures.clear();
    const DcResolution resolution = ResolveDomainControllers(entry);
    // Which check failed for each controller tried.
    const QString failures = gCheckFailures.isEmpty() ? QString() : Cr + Cr + gCheckFailures.join(Cr);
    switch (resolution) {
        case DcResolution::Resolved: return true;
        case DcResolution::NoneListed:
            MsgBox(QStringLiteral("Unable to list the Domain Controllers in domain '") + entry.Domain +
                       QLatin1Char('\'') + failures,
                   vbOKOnly);
            break;
        case DcResolution::NonePassed:
            MsgBox(QStringLiteral("Unable to locate a Domain controller in domain '") + entry.Domain +
                       QLatin1Char('\'') + failures,
                   vbOKOnly);
            break;
    }
    // Both failing cases break out to here, and the record makes the next validation of this name
    // stop at the IsFailedDomain test.
    FailedDomains.push_back(entry.DNSName);
    return false;
}

// The candidates after the preferred server: the logon server, then each
// controller the directory lists.
static DcResolution ResolveOtherControllers(DomainEntry& entry);

DcResolution ResolveDomainControllers(DomainEntry& entry) {
    // An installed resolver replaces the whole search, including the message about the preferred
    // server.
    if (DomainControllerResolver) return DomainControllerResolver(entry);
    // The preferred server (typed in the settings screen; empty at start-up).
    const QString preferred = entry.UsedServer;
    // An empty preferred server fails at once in CheckServer and the search goes on. The name was
    // copied beforehand because ResolveOtherControllers overwrites UsedServer with its own
    // candidates.
    if (CheckServer(entry)) return DcResolution::Resolved;
    const DcResolution next = ResolveOtherControllers(entry);
    // Another controller serves a domain whose preferred server did not
    // answer: the user is told once which one, not left to guess.
    const QString key = entry.DNSName.toUpper() + QLatin1Char('|') + preferred.toUpper();
    // The key joins domain and server in capitals, so another preferred server for the same domain
    // is still reported. The message appears even when no replacement was found, then without its
    // second sentence.
    if (!preferred.isEmpty() && !gPreferredReported.contains(key)) {
        gPreferredReported << key;
        MsgBox(QStringLiteral("The Preferred Server '") + preferred + QStringLiteral("' of domain '") + entry.Domain +
                   QStringLiteral("' cannot be reached.") +
                   (next == DcResolution::Resolved ? QString(Cr + Cr + QStringLiteral("The domain controller '") +
                                                             entry.UsedServer + QStringLiteral("' is used instead."))
                                                   : QString()),
               vbOKOnly);
    }
    return next;
}

static DcResolution ResolveOtherControllers(DomainEntry& entry) {
    // The server the user logged on through.
    const QString logonServer =
        TruncRight(Environ(QStringLiteral("LOGONSERVER")), QStringLiteral("\\\\"), MayExist, WholeString, 0);
    // If the logon server is the preferred server, it has just failed and is not checked a second
    // time.
    if (logonServer != entry.UsedServer) {
        entry.UsedServer = logonServer;
        if (CheckServer(entry)) return DcResolution::Resolved;
    }
    // Every controller the directory lists, the logon server again among them.
    std::vector<QString> controllers;
    GetDomainControllers(entry.DomainStructure, controllers);
    DebugLog(QStringLiteral("Loaded DC's.  Count = ") + Str(int(controllers.size()) - 1));
    for (size_t i = 1; i < controllers.size(); ++i) {
        // CheckServer works on UsedServer, so each candidate is put there first, and the one that
        // passes simply stays in the entry.
        entry.UsedServer = controllers[i];
        if (CheckServer(entry)) return DcResolution::Resolved;
    }
    // The controller list has a placeholder in slot 0 too, so size 1 means that the directory
    // named none. The two results lead to different messages in ValidateDomInfo.
    return controllers.size() <= 1 ? DcResolution::NoneListed : DcResolution::NonePassed;
}

// Checks in two stages: the server must be reachable, by ping or by its LDAP port, and then the
// domain's root must open through it. RootDirectory is set only when both succeed; a failed stage
// leaves one line in gCheckFailures.
bool CheckServer(DomainEntry& entry) {
    const QString server = entry.UsedServer;
    if (server.isEmpty()) return false;
    QString result, address;
    qint32 echo = 0;
    bool ok = false;
    // A short name is completed with the domain: "dc1" in "corp.example.com" gives
    // "dc1.corp.example.com/", while a name with a dot is kept. The closing slash lets the
    // distinguished name follow directly, and is cut off again for the port probe.
    const QString prefix = server.contains(QLatin1Char('.'))
                               ? server + QLatin1Char('/')
                               : server + QLatin1Char('.') + entry.DNSName + QLatin1Char('/');
    bool reached = PingHost(server, result, 0, address, false, &echo);
    QString failure;
    if (reached) {
        DebugLog(QStringLiteral("Successflly pinged ") + server);
    } else if (result == PingOffline) {
        // ICMP may be closed to this user or dropped on the way while the
        // directory answers: its LDAP port gets the same time to take a
        // connection.
        const QString ping =
            echo < 0 ? QStringLiteral("the ping could not be sent") : QStringLiteral("the ping got no answer");
        QString why;
        if (ProbeLdapPort(prefix.left(prefix.size() - 1), MinimumPingTimeout, why) == 0) {
            reached = true;
            DebugLog(ping + QStringLiteral("; ") + server + QStringLiteral(" answered on its LDAP port"));
        } else {
            failure = server + QStringLiteral(": ") + ping +
                      QStringLiteral(", and its LDAP port took no connection (") + why + QLatin1Char(')');
        }
    } else {
        // A name that does not resolve gives no address to connect to, so the LDAP port is not
        // tried.
        failure =
            server + QStringLiteral(": ") +
            (result == PingNotInDns ? QStringLiteral("the name does not resolve")
                                    : QStringLiteral("the name cannot be resolved (") + result + QLatin1Char(')'));
    }
    if (!reached) {
        result = QStringLiteral("Unable to Ping");
    } else {
        entry.ServerPrefix = prefix;
        if (TestADAccess(entry.ServerPrefix + entry.DomainStructure)) {
            // For "dc1" this gives "\\dc1\Sysvol\corp.example.com\Policies\", with the server's
            // name as it was given, not completed. The closing backslash lets a GPO's GUID be
            // appended as it stands.
            entry.RootDirectory = QStringLiteral("\\\\") + server + QStringLiteral("\\Sysvol\\") + entry.DNSName +
                                  QStringLiteral("\\Policies\\");
            result = QStringLiteral("Access OK!");
            ok = true;
        } else {
            result = QStringLiteral("Unable to access Active Directory");
            failure = server + QStringLiteral(": the directory could not be read (") +
                      DirectoryErrorDescription().trimmed() + QLatin1Char(')');
        }
    }
    if (!failure.isEmpty()) gCheckFailures << failure;
    DebugLog(QStringLiteral("CheckServer result for ") + server + QStringLiteral(" =") + result);
    return ok;
}

// Takes either a distinguished name, with or without a server prefix, or a plain DNS name, told
// apart by "DC=" in capitals. A DNS name is converted and bound without naming a server.
bool TestADAccess(const QString& name) {
    const QString path = name.contains(QLatin1String("DC=")) ? name : DomainStructureFor(name);
    DirectoryObject container;
    if (container.Bind(QStringLiteral("LDAP://") + path) == 0) {
        DebugLog(QStringLiteral("AD Access OK for ") + path);
        return true;
    }
    DebugLog(QStringLiteral("AD Access Failed for ") + path);
    return false;
}

void StoreDomainList(const std::vector<DomainEntry>& list) {
    ListSubKeys(HKEY_CURRENT_USER, DomainListKey(), MayExist);
    QStringList stored;
    for (int i = 1; i <= KeyListCount; ++i) stored.append(KeyList[size_t(i)].Name);
    // Every stored domain is first deselected, then those in the list are selected again. Dropped
    // domains thus keep their Server, Order and Domain values but are skipped by ReadDomainList.
    for (const QString& name : stored)
        SetRegString(HKEY_CURRENT_USER, DomainKey(name), QStringLiteral("Used"), QStringLiteral("No"), MayExist);
    for (size_t i = 1; i < list.size(); ++i) {
        const QString key = DomainKey(list[i].DNSName);
        SetRegString(HKEY_CURRENT_USER, key, QStringLiteral("Used"), QStringLiteral("True"), MayExist);
        SetRegString(HKEY_CURRENT_USER, key, QStringLiteral("Server"), list[i].Server, MayExist);
        // The position in the list becomes the stored order, so the values are distinct and the
        // sort in LoadDomainInfo brings back the same sequence.
        SetRegString(HKEY_CURRENT_USER, key, QStringLiteral("Order"), Str(int(i)), MayExist);
        SetRegString(HKEY_CURRENT_USER, key, QStringLiteral("Domain"), list[i].Domain, MayExist);
    }
}

QString GetUserDnsDomain() {
    if (gUserDnsDomain) return *gUserDnsDomain;
    QString name = Environ(QStringLiteral("USERDNSDOMAIN"));
    // A logon server equal to this computer means a local logon, for which the directory is not
    // asked.
    if (name.isEmpty() &&
        Environ(QStringLiteral("LOGONSERVER")) != QStringLiteral("\\\\") + Environ(QStringLiteral("COMPUTERNAME"))) {
        name = QueryForestDnsName().trimmed().toUpper();
        DebugLog(QStringLiteral("Attempted to derive Userdnsdomain from ADSYS:- ") + name);
    }
    // An empty answer is kept as well, so a failed directory query is not repeated at each call.
    gUserDnsDomain = name;
    return name;
}

QString QueryForestDnsName() {
    // The forest of the directory this computer's logon went through: the
    // logon server's root names the forest's root domain; without a logon
    // server the user's domain is asked.
    QString server =
        TruncRight(Environ(QStringLiteral("LOGONSERVER")), QStringLiteral("\\\\"), MayExist, WholeString, 0);
    // With the server cleared, the path names no host and the bind is left to find a directory
    // server itself.
    if (server.compare(ComputerName(), Qt::CaseInsensitive) == 0) server.clear();
    DirectoryObject root;
    if (root.Bind(MakeAdsPath(server, QStringLiteral("RootDSE"))) != 0) return {};
    // "DC=example,DC=com" becomes "example.com". For a user in the child domain corp.example.com
    // this is the forest's root, not the child.
    return DnsNameFromDn(root.GetText(QStringLiteral("rootDomainNamingContext")));
}

bool DomainInfoResetLinked() { return kRegisteredDomainInfo; }

// The first domain of the sorted list gets no prefix; another gets its name in brackets and a
// blank, such as "[SALES] ", in the list's spelling. A name not in the list is bracketed as
// passed.
QString DomainPrefix(const QString& Name) {
    const QString upper = Name.toUpper();
    if (upper.isEmpty()) return QString();
    if (DomainInfo.size() > 1 && upper == DomainInfo[1].Domain.toUpper()) return QString();
    for (size_t i = 2; i < DomainInfo.size(); ++i)
        if (DomainInfo[i].Domain.toUpper() == upper)
            return QLatin1Char('[') + DomainInfo[i].Domain + QStringLiteral("] ");
    return QLatin1Char('[') + Name + QStringLiteral("] ");
}

QString DomainPrefixByIndex(short Index) {
    // Testing for more than 1 first keeps a negative index from turning into a huge size_t. Index
    // 0, index 1 and indexes past the end give no prefix.
    if (Index > 1 && size_t(Index) < DomainInfo.size())
        return QLatin1Char('[') + DomainInfo[size_t(Index)].Domain + QStringLiteral("] ");
    return QString();
}

// Returns 0 when nothing matches, which cannot be mistaken for a domain because slot 0 is the
// placeholder. The index holds until the list is sorted or read again.
short FindDomainIndex(const QString& name) {
    const QString wanted = name.trimmed().toUpper();
    for (size_t i = 1; i < DomainInfo.size(); ++i)
        if (DomainInfo[i].Domain.toUpper() == wanted) return short(i);
    return 0;
}
