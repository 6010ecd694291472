/*
 * Fills a data set's OU entries from live directory servers and lets InterpretLinks turn their
 * gPLink texts into links; with a folder given, LoadLinksFromFolder does the whole job instead.
 * Each valid domain adds its root and default containers first, then its OUs; the sites follow
 * after the last domain, once per forest. The order matters, because top-level OUs take the root's
 * index as parent and InterpretLinks reads its range from NumOU. CurrentDomain carries the domain
 * from step to step, SiteForests the forests already handled, and DirectoryLost is tested between
 * steps to stop the load.
 */
#include "acquisition/LiveLinks.h"

#include "acquisition/ADSI.h"
#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "acquisition/Links.h"
#include "acquisition/LoadControl.h"
#include "acquisition/PolicyInfo.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "platform/Directory.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "platform/Win32Errors.h"

#include <QHash>

#include <algorithm>

namespace {
const bool kRegisteredLiveLinks = KeepStartValues(SiteForests);

// Each non-empty value, trimmed; the last one wins.
QString LastGpLink(const QStringList& values, bool trim) {
    QString link;
    for (const QString& v : values)
        if (!v.isEmpty()) link = trim ? v.trimmed() : v;
    return link;
}

// "dc1/" gives "dc1": server prefixes are kept with their closing slash, which is taken off before
// the RootDSE path is built.
QString ServerOf(const QString& serverPath) {
    QString s = serverPath;
    while (s.endsWith(QLatin1Char('/'))) s.chop(1);
    return s;
}

// The forest's configuration partition as the server's root names it.
QString ConfigurationNc(const QString& serverPath) {
    DirectoryObject root;
    if (const int code = root.Bind(MakeAdsPath(ServerOf(serverPath), QStringLiteral("RootDSE")))) {
        NoteDirectoryFailure(code);
        return {};
    }
    return root.GetText(QStringLiteral("configurationNamingContext"));
}

// gPLink and gPOptions of every OU of the domain in one paged search, by
// upper-cased DN, so the OU loader need not open each OU by itself.
struct OuAttributes {
    QStringList gpLinks;
    QString gpOptions;
};
// A failed query returns an empty hash, so LoadOUs falls back to ReadOneOu for each OU after it
// has tested DirectoryLost.
QHash<QString, OuAttributes> ReadOuAttributes(const QString& rootPath) {
    QHash<QString, OuAttributes> out;
    DirectoryQuery q;
    q.base = rootPath;
    q.filter = QStringLiteral("(objectCategory=organizationalUnit)");
    q.attributes = {QStringLiteral("gPLink"), QStringLiteral("gPOptions")};
    q.scope = ADS_SCOPE_SUBTREE;
    // Active Directory returns at most 1000 objects per answer by default; without paging, a
    // larger domain would lose the OUs beyond that.
    q.pageSize = 1000;
    DirectoryRecordset rs;
    // Each OU is then opened on its own, unless the controller is gone.
    if (const int code = ExecuteDirectoryQuery(q, rs)) {
        NoteDirectoryFailure(code);
        return out;
    }
    out.reserve(rs.RecordCount());
    // An OU without links is entered too, with empty values, so that finding its DN here counts as
    // read and saves a bind.
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        out.insert(rs.DistinguishedName().toUpper(),
                   {rs.Values(QStringLiteral("gPLink")), rs.Value(QStringLiteral("gPOptions"))});
    return out;
}

// Opens one OU for its gPLink and gPOptions; false when it cannot be read.
bool ReadOneOu(const QString& path, OuAttributes& attributes) {
    DirectoryObject ou;
    if (const int code = ou.Bind(path)) {
        NoteDirectoryFailure(code);
        return false;
    }
    // The result of Get is not tested: an OU that opens but has no gPLink is a normal case and
    // still counts as read.
    ou.Get(QStringLiteral("gplink"), attributes.gpLinks);
    attributes.gpOptions = ou.GetText(QStringLiteral("GPOptions"));
    return true;
}

}  // namespace

void LoadLinks(short k, const QString& folder) {
    DebugLog(QStringLiteral("Loading Links.."));
    DebugLog(QStringLiteral("WhereFrom=") + folder);
    LoadWindow().ShowStatus(QStringLiteral("Loading Links.."));
    if (!folder.isEmpty()) {
        LoadLinksFromFolder(k, folder);
        return;
    }
    // Slot 0 of DomainInfo holds no domain, so the loops over it start at 1.
    for (size_t i = 1; i < DomainInfo.size() && !DirectoryLost; ++i) {
        // A domain that failed validation has no controller to read.
        if (!DomainInfo[i].Valid) continue;
        // Taken before anything is appended, so it is the index that AddDefaultContainers gives
        // the domain root and that LoadOUs needs as the parent of top-level OUs.
        const qint32 root = qint32(OU.size());
        const QString rootPath = QStringLiteral("LDAP://") + DomainInfo[i].ServerPrefix + DomainInfo[i].DomainStructure;
        DebugLog(QStringLiteral("Loading DomInfo2=") + Str(int(i)));
        DebugLog(QStringLiteral("Loading DomInfo2=") + rootPath);
        DebugLog(QStringLiteral("Loading DomInfo3=") + QStringLiteral("LDAP://") + DomainInfo[i].Domain);
        // LoadOUs takes its domain from this global and not from a parameter, so it has to be set
        // first.
        CurrentDomain = DomainInfo[i];
        AddDefaultContainers(rootPath, DomainInfo[i].Domain);
        if (DirectoryLost) break;
        DebugLog(QStringLiteral("Loading OUS"));
        LoadOUs(root);
        DebugLog(QStringLiteral("Loaded OUS"));
    }
    // Starts the list afresh with one empty placeholder. Without the reset a second load would
    // skip the forests of the first, and LoadSites searches from begin() + 1, which needs slot 0
    // to exist.
    SiteForests.assign(1, QString());
    DebugLog(QStringLiteral("Loading Sites"));
    for (size_t i = 1; i < DomainInfo.size(); ++i)
        if (DomainInfo[i].Valid && !DirectoryLost) LoadSites(i);
    DebugLog(QStringLiteral("Loaded Site"));
    // InterpretLinks stops at FirstOU + NumOU, so the count must be set before the call. With
    // FirstOU 0 and OU.size() 11 the entries are 1 to 10 and NumOU is 10.
    NumOU[size_t(k)] = qint32(OU.size()) - 1 - FirstOU[size_t(k)];
    InterpretLinks(k);
    NumOU[size_t(k)] = qint32(OU.size()) - 1 - FirstOU[size_t(k)];
    NumConnection[size_t(k)] = qint32(Connection.size()) - 1 - FirstConnection[size_t(k)];
}

// The three entries are appended before the directory is asked, so they exist even when the bind
// fails; only the root's gPLink is then absent.
void AddDefaultContainers(const QString& rootPath, const QString& domain) {
    // The root's index once pushed: with 1 entry in OU, d is 1, and Computers and Users become 2
    // and 3 with Parent 1. Pushing them in another order would break these parents.
    const qint32 d = qint32(OU.size());
    OUEntry root;
    root.Domain = domain;
    root.ADsPath = QStringLiteral("[Domain]");
    root.name = QStringLiteral("[Domain]");
    // Domain stays empty for Computers and Users; ContainerDomain finds it through their Parent.
    OUEntry computers;
    computers.ADsPath = QStringLiteral("CN=Computers");
    computers.name = QStringLiteral("Computers");
    computers.Parent = d;
    OUEntry users;
    // ReadLinkInfoFile recognises the users container by this very text, ignoring case, and gives
    // it the name "User" again.
    users.ADsPath = QStringLiteral("CN=USERS");
    users.name = QStringLiteral("User");
    users.Parent = d;
    OU.push_back(root);
    OU.push_back(computers);
    OU.push_back(users);
    DirectoryObject object;
    QStringList links;
    int code = object.Bind(rootPath);
    if (code == 0) {
        code = object.Get(QStringLiteral("gplink"), links);
        if (code == ERROR_DS_NO_ATTRIBUTE_OR_VALUE) code = 0;  // a root without links
    }
    if (code != 0 && NoteDirectoryFailure(code)) return;
    if (code != 0) {
        // LoadErrorReported is shared with LoadOUs, so a box shown here also keeps LoadOUs from
        // showing its own.
        if (!LoadErrorReported) {
            MsgBox(QStringLiteral("Unable to load Domain Information") + Cr + DirectoryErrorDescription(), vbOKOnly);
            LoadErrorReported = true;
        }
        return;
    }
    const QString link = LastGpLink(links, false);
    if (!link.isEmpty()) OU[size_t(d)].GPLink = link;
}

void LoadOUs(qint32 rootIndex) {
    const QString dn = CurrentDomain.DomainStructure;
    const QString rootPath = QStringLiteral("LDAP://") + CurrentDomain.ServerPrefix + dn;
    OUPathList.assign(1, QString());
    QString domainDn = dn;
    GenericADSI(domainDn, true, QString(), false, CurrentDomain.ServerPrefix);
    if (CancelFlag || DirectoryLost) return;

    // By display path, by character code, so every OU follows its parent
    // (stable, as the exchange of neighbours it replaces).
    struct Keyed {
        QString key, path;
    };
    std::vector<Keyed> sorted;
    sorted.reserve(OUPathList.size());
    for (size_t i = 1; i < OUPathList.size(); ++i) sorted.push_back({DnToDisplayPath(OUPathList[i]), OUPathList[i]});
    // A text sorts before any longer text that begins with it, so "Sales" comes before
    // "Sales\East" and is already in byPath when its child looks for it.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    for (size_t i = 0; i < sorted.size(); ++i) OUPathList[i + 1] = sorted[i].path;

    const QHash<QString, OuAttributes> attributes = ReadOuAttributes(rootPath);
    if (DirectoryLost) return;
    // The parents are looked for among this data set's entries only.
    const qint32 first = FirstOU[size_t(LoadSet)] + 1;
    // Keys are upper-cased ADsPath texts and a repeated one keeps the last index. The "[Domain]"
    // entries of several domains share a key, which does no harm, as the parent keys looked up
    // below contain a slash.
    QHash<QString, qint32> byPath;
    for (qint32 i = first; i < qint32(OU.size()); ++i) byPath.insert(OU[size_t(i)].ADsPath.toUpper(), i);

    const QString domainTail = QLatin1Char(',') + dn;
    for (size_t i = 1; i < OUPathList.size() && !DirectoryLost; ++i) {
        QString p = OUPathList[i];
        // A path no longer than the domain's DN and a comma has no room for an OU below the
        // domain.
        if (p.size() <= dn.size() + 1) continue;
        const qint32 index = qint32(OU.size());
        OU.push_back(OUEntry());
        // ADsPath is kept without the domain's components, "dc1/OU=East,OU=Sales" for example;
        // fullPath puts them back for the lookup and the bind.
        if (p.endsWith(domainTail, Qt::CaseInsensitive)) p.chop(domainTail.size());
        OUEntry& entry = OU.back();
        entry.Domain = CurrentDomain.Domain;
        entry.ADsPath = TruncRight(p, QStringLiteral("//"), MayExist, WholeString, DontUseCaseSensitive);
        entry.name = DnToDisplayPath(entry.ADsPath);
        const QString fullPath = p + domainTail;

        OuAttributes a;
        auto found = attributes.constFind(ParseAdsPath(fullPath).dn.toUpper());
        bool read = found != attributes.constEnd();
        if (read)
            a = *found;
        else
            read = ReadOneOu(fullPath, a);
        // Removes the entry just begun, so the list ends with the last OU whose attributes were
        // dealt with.
        if (!read && DirectoryLost) {
            OU.pop_back();
            break;
        }
        if (!read) {
            // Only the first failure shows a box, and that OU is tried once more after it closes.
            // Later ones go straight to the error list. An unreadable OU keeps its entry, without
            // links, so its children still find their parent.
            if (!LoadErrorReported) {
                LoggedMsgBox(QStringLiteral("Unable to load information for OU '") + entry.name + QStringLiteral("'.") +
                                 Cr + DirectoryErrorDescription() + Cr + QStringLiteral("Future errors not reported"),
                             vbOKOnly);
                LoadErrorReported = true;
                read = ReadOneOu(fullPath, a);
            }
            if (!read)
                LoadWindow().AddLoadError(QStringLiteral("Unable to load Active Directory information"),
                                          OU[size_t(index)].name, OU[size_t(index)].Domain);
        }
        OUEntry& e = OU[size_t(index)];
        if (read) {
            e.GPOptions = qint32(LeadingNumber(a.gpOptions));
            e.GPLink = LastGpLink(a.gpLinks, true);
        }

        // The parent: the same server and the DN without its first
        // relative name (split at unescaped commas only).
        const int slash = e.ADsPath.indexOf(QLatin1Char('/'));
        // For "dc1/OU=East,OU=Sales" the server is "dc1", the names left are "OU=Sales" and the
        // key is "DC1/OU=SALES". "dc1/OU=Sales" leaves no names, so its parent is the domain root.
        const QString server = slash < 0 ? QString() : e.ADsPath.left(slash);
        QStringList rdns = SplitDn(slash < 0 ? QString() : e.ADsPath.mid(slash + 1));
        if (!rdns.isEmpty()) rdns.removeFirst();
        if (rdns.isEmpty()) {
            e.Parent = rootIndex;
        } else {
            const QString key = (server + QLatin1Char('/') + rdns.join(QLatin1Char(','))).toUpper();
            // A parent that is not among the entries gives 0, which stands for no parent.
            e.Parent = byPath.value(key, 0);
        }
        byPath.insert(e.ADsPath.toUpper(), index);
    }
}

// Reads the sites of the domain's forest unless an earlier domain of the same forest has done so.
// The server is chosen first, as a domain's own controller may belong to a child domain.
void LoadSites(size_t domainIndex) {
    CurrentDomain = DomainInfo[domainIndex];
    const QString prefix = CurrentDomain.ServerPrefix;
    const QString forest = QueryForestDnsName();
    // "dc1.corp.example/" leaves "corp.example/". If that equals the forest name plus slash, the
    // controller is in the forest's root domain and is used itself.
    const QString tail = TruncRight(prefix, QStringLiteral("."), MayExist, NoString, DontUseCaseSensitive);
    QString serverPath, forestName;
    if (!forest.isEmpty() && (forest + QLatin1Char('/')).compare(tail, Qt::CaseInsensitive) == 0) {
        serverPath = prefix;
        forestName = forest;
    } else if (!forest.isEmpty() && prefix.contains(forest, Qt::CaseInsensitive)) {
        // A controller of a child domain, such as "dc2.east.corp.example/" in forest
        // "corp.example": the forest's DNS name serves as the server instead.
        serverPath = forest + QLatin1Char('/');
        forestName = forest;
    } else {
        serverPath =
            FindSitesServer(TruncRight(prefix, QStringLiteral("."), MayExist, WholeString, DontUseCaseSensitive));
        forestName = TruncLeftLast(serverPath, QStringLiteral("/"), MayExist, WholeString, DontUseCaseSensitive);
    }
    const QString upper = forestName.toUpper();
    if (std::find(SiteForests.begin() + 1, SiteForests.end(), upper) != SiteForests.end()) return;
    // Entered before the sites are read, so a forest whose read fails is not tried again for its
    // other domains.
    SiteForests.push_back(upper);

    // The sites live in the forest's configuration partition, which the
    // server's root names: under a child domain's DN there are none.
    const QString config = ConfigurationNc(serverPath);
    if (config.isEmpty()) return;
    QStringList configRdns = SplitDn(config);
    configRdns.removeFirst();
    // From "CN=Configuration,DC=corp,DC=example" this is ",DC=corp,DC=example". Cutting it from a
    // site's path leaves the ending "CN=Sites,CN=Configuration", by which DnToDisplayPath knows a
    // site.
    const QString forestTail = QLatin1Char(',') + configRdns.join(QLatin1Char(','));
    DirectoryQuery q;
    q.base = QStringLiteral("LDAP://") + serverPath + QStringLiteral("cn=sites,") + config;
    // Sites are direct children of the sites container; a subtree search would also return the
    // objects below them.
    q.scope = ADS_SCOPE_ONELEVEL;
    q.attributes = {QStringLiteral("ADsPath"), QStringLiteral("gPLink"), QStringLiteral("gPOptions")};
    q.pageSize = 1000;
    DirectoryRecordset rs;
    if (const int code = ExecuteDirectoryQuery(q, rs)) {
        NoteDirectoryFailure(code);
        return;
    }
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        const QString link = LastGpLink(rs.Values(QStringLiteral("gPLink")), true);
        // Unlike an OU, a site without links gets no entry.
        if (link.isEmpty()) continue;
        QString path = rs.Value(QStringLiteral("ADsPath"));
        if (path.endsWith(forestTail, Qt::CaseInsensitive)) path.chop(forestTail.size());
        OUEntry e;
        e.Domain = CurrentDomain.Domain;
        e.ADsPath = TruncRight(path, QStringLiteral("//"), MayExist, WholeString, DontUseCaseSensitive);
        e.name = TruncRightLast(DnToDisplayPath(e.ADsPath), QStringLiteral("\\"), MayExist, WholeString,
                                DontUseCaseSensitive);
        e.GPOptions = qint32(LeadingNumber(rs.Value(QStringLiteral("gPOptions"))));
        // Special makes ContainerDomain return the entry's own Domain, and Parent 0 ends
        // Loadparent at once, so a site's links create no placeholders.
        e.Special = true;
        e.Parent = 0;
        e.GPLink = link;
        OU.push_back(e);
    }
}

// Tries the shortest name first: for "east.corp.example/" the recursion goes down to "example/",
// then tests "corp.example/" and last the full text. The first with sites wins, and an empty
// result means none had them. Each call drops a label, so the recursion ends when no dot is left.
QString FindSitesServer(const QString& tail) {
    if (tail.contains(QLatin1Char('.'))) {
        const QString shorter =
            FindSitesServer(TruncRight(tail, QStringLiteral("."), MayExist, WholeString, DontUseCaseSensitive));
        if (!shorter.isEmpty()) return shorter;
    }
    const QString config = ConfigurationNc(tail);
    if (config.isEmpty()) return {};
    DirectoryQuery q;
    q.base = QStringLiteral("LDAP://") + tail + QStringLiteral("cn=sites,") + config;
    q.scope = ADS_SCOPE_ONELEVEL;
    q.attributes = {QStringLiteral("ADsPath")};
    DirectoryRecordset rs;
    if (ExecuteDirectoryQuery(q, rs) != 0 || rs.RecordCount() == 0) return {};
    return tail;
}

// A call from elsewhere makes the linker take this object file from a static library, and with it
// the initialiser that runs KeepStartValues.
bool LiveLinksResetLinked() { return kRegisteredLiveLinks; }
