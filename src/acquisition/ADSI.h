#pragma once
// The small directory queries the loaders and the analysis screens share:
// a domain's domain controllers, the search for every OU below a path, an
// account's path by its ambiguous name, and an account's nested group
// membership.
#include <QString>

#include <vector>

// The full LDAP paths of the OUs GenericADSI found, in the order found, from
// element 1; element 0 holds nothing (the OU loader uses it while sorting).
// Callers empty it before a search.
inline std::vector<QString> OUPathList(1);

// One account or group of a group list (entries from 1).
struct GroupEntry {
    QString ADsPath;  // "LDAP://[server/]DN"
    QString Name;     // domain, "\", account or group name
    short State = 0;  // 0 the account itself (entry 1), 1 a group still to be expanded
};

// The names of the domain's controllers (the relative names of the children
// of its Domain Controllers OU), from element 1 in the directory's order;
// element 0 alone when the container cannot be read. The domain's own DNS
// name is the server asked, so any configured domain can be listed.
void GetDomainControllers(const QString& domainDn, std::vector<QString>& list);

// Appends the paths of the OUs below a path to OUPathList: every level when
// allLevels, else each child OU followed by its own subtree. An empty
// domainDn is the user's domain (and is set to it); an empty startPath is
// "LDAP://" + serverPrefix + domainDn. Paged, so no OU is left out however
// many one container holds. Errors are shown unless quiet.
void GenericADSI(QString& domainDn, bool allLevels, const QString& startPath, bool quiet, const QString& serverPrefix);

// The ADsPath of the first object whose ambiguous name matches (the name is
// a value, never filter syntax); empty when none does. searchBase is a DN
// (empty: the domain's); an empty domainDn is the user's domain (and is set).
QString FindADsPathByName(const QString& name, const QString& searchBase, QString& domainDn);

// list = the account (entry 1), then every group it belongs to directly or
// through nested groups, each once, however its path was written.
void GetGroups(const QString& accountPath, std::vector<GroupEntry>& list);

// Appends the path (given "LDAP://" when it lacks it) unless the list holds
// the same object already: paths are compared by their distinguished names,
// with or without a server. True when appended.
bool AddGroupPath(const QString& path, std::vector<GroupEntry>& list);

// "DC=" parts of the user's DNS domain, empty outside a domain.
QString DefaultDomainDN();

// "a.b.c" for "DC=a,DC=b,DC=c" (other relative names are skipped).
QString DnsNameFromDn(const QString& dn);

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool ADSIResetLinked();
inline const bool ADSIResetAnchor = ADSIResetLinked();
