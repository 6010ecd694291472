#pragma once
// The link step of a load: the containers GPOs can be linked to and the
// links. Live, for every valid configured domain its root, the Computers and
// Users containers and every OU, then the sites of each forest; from a
// folder, its LinkInfo file. Then the gPLink texts become links.
#include <QString>

#include <vector>

// The upper-cased forests whose sites this load has read (from 1).
inline std::vector<QString> SiteForests(1);

// The link step for data set k; sets NumOU(k) and NumConnection(k).
void LoadLinks(short k, const QString& folder);

// Appends a domain's root ("[Domain]"), "Computers" and "User", and reads
// the root's gPLink through rootPath.
void AddDefaultContainers(const QString& rootPath, const QString& domain);
// Appends the OUs of CurrentDomain sorted by display path, each with its
// gPLink, gPOptions and parent (the domain root at rootIndex, or its parent
// OU among the data set's entries).
void LoadOUs(qint32 rootIndex);
// Appends the linked sites of DomainInfo[domainIndex]'s forest, unless that
// forest's sites were read already in this load.
void LoadSites(size_t domainIndex);
// The shortest suffix of tail ("child.parent.com/") through which a sites
// container with children opens; empty when none does.
QString FindSitesServer(const QString& tail);

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool LiveLinksResetLinked();
inline const bool LiveLinksResetAnchor = LiveLinksResetLinked();
