#pragma once
// Containers and links of a data set: LinkInfo.Txt of a snapshot folder, the
// interpretation of the containers' gPLink texts into ConnectionEntry
// records, and the display paths of containers.
#include <QString>

#include <vector>

// The folder path of the link step: reads <folder>\LinkInfo.Txt into data
// set k's OU entries, then interprets the links; sets NumOU and
// NumConnection of data set k.
void LoadLinksFromFolder(short k, const QString& folder);

// Appends data set k's OU entries from <folder>\LinkInfo.Txt (missing: none).
void ReadLinkInfoFile(short k, const QString& folder);

// For every OU entry of data set k in index order: one ConnectionEntry per
// gPLink entry whose GPO is loaded (last entry first), a placeholder for a
// container that blocks inheritance without links, and placeholders for the
// unlinked ancestors of linked containers. Sets NumConnection(k).
void InterpretLinks(short k);

// The short name of the domain container i (an OU index) belongs to: its own
// Domain, or, for the default containers Computers and Users (kept with the
// field empty, in snapshots too), that of the domain root they hang under.
QString ContainerDomain(qint32 i);

// A gPLink entry of a container that names, by its GUID, a GPO that is not
// among the data set's loaded GPOs (deleted, or of a domain not loaded).
// Such entries get no ConnectionEntry; the link lists show them from here.
struct MissingGpoLink {
    qint32 OUSource = 0;    // OU index of the container holding the link
    QString GUID;           // "{...}", upper-cased
    short LinkOptions = 0;  // as in the gPLink entry
    short Position = 0;     // place in the container's gPLink, counted from the end, all entries
};
// Data set k's links to missing GPOs, container by container in index order,
// each container's in link order.
std::vector<MissingGpoLink> MissingGpoLinks(short k);
// One row of the load's error list for each of them.
void ReportMissingGpoLinks(short k);

// Gives container p and its unlinked ancestors (above index firstOU) a
// placeholder link each, from the top of the chain down.
void Loadparent(qint32 p, qint32 firstOU);

// "Sales\East" for OU=East,OU=Sales,DC=corp,DC=example (also after a server
// prefix "dc1/"); "[Site] Berlin" for a site; "[Domain]" for a domain root
// and the empty text.
QString DnToDisplayPath(const QString& path);
// "OU=East,OU=Sales" gives "Sales\East".
QString ReverseDnPath(const QString& list);
