#pragma once
// The configured domains: the list kept under <program key>\Domains, one
// subkey per DNS name, its reading at start-up, its storing by the settings
// screen, and the resolution of each entry into the names and the domain
// controller through which its directory and SYSVOL are reached. Also the
// user's DNS domain, which decides whether the program runs in a domain.
#include "platform/Wiring.h"

#include <QString>

#include <vector>

struct DomainEntry {
    QString Domain;           // short name shown to the user
    QString DNSName;          // identifies the entry and names its subkey
    QString DomainStructure;  // "DC=a,DC=b,DC=c" for a.b.c
    QString ServerPrefix;     // "<server>/" or "<server>.<dns>/" for LDAP paths
    QString RootDirectory;    // \\<server>\Sysvol\<dns>\Policies\ once a server passed
    QString UsedServer;       // the controller tried, then the one chosen
    QString Server;           // the preferred server stored for the domain
    qint32 Order = 0;         // sort key; 0 when none is stored
    bool Valid = false;
};

// Entries at 1..size-1 (element 0 unused), sorted by Order after start-up.
inline std::vector<DomainEntry> DomainInfo(1);
// Entries that passed validation during LoadDomainInfo.
inline short ValidDomains = 0;
// "[" domain "] " for a domain other than the first configured one; empty
// for the first domain and for an empty name. A name that no configured
// domain has is still put in brackets.
QString DomainPrefix(const QString& Name);
// The same for a DomainInfo index: empty for 1 and for indexes outside the table.
QString DomainPrefixByIndex(short Index);

// The DomainInfo index of the domain with this short name (blanks around
// name and letter case ignored); 0 when none.
short FindDomainIndex(const QString& name);

// DNS names whose validation failed in this run, at 1..size-1.
inline std::vector<QString> FailedDomains(1);
// Set by the settings screen's OK when it stored an edited domain list.
inline bool DomainsChanged = false;

// HKEY_CURRENT_USER\<program key>\Domains, without the hive.
QString DomainListKey();

// Start-up: reads the stored list into DomainInfo and resolves it.
void ReadDomainList();
void LoadDomainInfo();
// Reads "Server", "Domain" and "Order" of the entry's subkey, then validates it.
void ReadDomainSettings(DomainEntry& entry);
// Completes Domain and DomainStructure and chooses a domain controller.
// False with a message naming the domain when none can be used.
bool ValidateDomInfo(DomainEntry& entry);

// How the choice of a domain controller ended.
enum class DcResolution {
    Resolved,    // UsedServer, ServerPrefix and RootDirectory are set
    NoneListed,  // the domain's controllers could not be listed
    NonePassed,  // controllers were listed, none answered and accepted a bind
};
// The directory's part of the validation: the preferred server (UsedServer),
// the logon server, then each domain controller the directory lists, until
// one answers a ping and accepts an LDAP bind (CheckServer). Tests of the
// windows that validate domains may install DomainControllerResolver, which
// then answers in its place; the program leaves it empty (optional).
DcResolution ResolveDomainControllers(DomainEntry& entry);
inline Hook<DcResolution(DomainEntry&)> DomainControllerResolver{
    QStringLiteral("DomainControllerResolver"), QStringLiteral("a stand-in for the directory"), EntryKind::Optional};
// Tests the server in UsedServer: a ping, then a bind to the domain root
// through it. Sets ServerPrefix once it answers, RootDirectory once the bind
// succeeds. True when both did.
bool CheckServer(DomainEntry& entry);
// True when "LDAP://" + name binds; a name without "DC=" is a DNS name.
bool TestADAccess(const QString& name);

// The settings screen's OK: marks every stored domain "Used" = "No", then
// writes the list (entries 1..size-1) in order with "Used" = "True".
void StoreDomainList(const std::vector<DomainEntry>& list);

// The user's DNS domain, empty outside a domain; found once per run.
QString GetUserDnsDomain();
// The forest DNS name as the logged-on computer's directory reports it;
// empty when it cannot be asked.
QString QueryForestDnsName();

// "DC=" + the DNS name with every "." replaced by ",DC=".
QString DomainStructureFor(const QString& dnsName);

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool DomainInfoResetLinked();
inline const bool DomainInfoResetAnchor = DomainInfoResetLinked();
