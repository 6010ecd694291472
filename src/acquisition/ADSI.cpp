#include "acquisition/ADSI.h"

#include "acquisition/DomainInfo.h"
#include "acquisition/LoadControl.h"
#include "foundation/OKMsgfile.h"
#include "platform/Directory.h"
#include "platform/Env.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "platform/Win32Errors.h"

namespace {
const bool kRegistered = KeepStartValues(OUPathList);

const QString kReadError = QStringLiteral("Error in Reading Active Directory:");

// The DN a path names, whatever server it carries.
QString DnOfPath(const QString& path) { return ParseAdsPath(path).dn; }

// The value of the first relative name of a DN whose type is `type`
// (any type when empty), escapes resolved.
QString FirstRdnValue(const QString& dn, const QString& type) {
    for (const QString& rdn : SplitDn(dn)) {
        if (type.isEmpty() || rdn.startsWith(type + QLatin1Char('='), Qt::CaseInsensitive)) return RdnValue(rdn);
    }
    return {};
}

// One object's attributes by a base search: lighter than binding, which
// reads every attribute (a big group's whole member list among them).
int ReadObject(const QString& path, const QStringList& attributes, DirectoryRecordset& rs) {
    DirectoryQuery q;
    q.base = path;
    q.scope = ADS_SCOPE_BASE;
    q.attributes = attributes;
    const int code = ExecuteDirectoryQuery(q, rs);
    if (code == 0 && rs.RecordCount() == 0) return ERROR_DS_NO_SUCH_OBJECT;
    return code;
}

// The path of the account's primary group: the group whose SID is the
// account's domain SID with the primaryGroupID as its last part. Empty when
// the account has none or the group cannot be found.
QString PrimaryGroupPath(const QString& accountPath, const QString& server, const DirectoryRecordset& account) {
    const QList<QByteArray> sids = account.BinaryValues(QStringLiteral("objectSid"));
    bool ok = false;
    const quint32 rid = account.Value(QStringLiteral("primaryGroupID")).toUInt(&ok);
    if (sids.isEmpty() || !ok) return {};
    QByteArray sid = sids.front();
    // Revision, count of parts, 6 bytes of authority, then the 32-bit parts
    // little-endian; the last part is the account's own RID.
    if (sid.size() < 12 || sid.size() != 8 + 4 * int(quint8(sid[1]))) return {};
    for (int b = 0; b < 4; ++b) sid[sid.size() - 4 + b] = char((rid >> (8 * b)) & 0xFF);
    QStringList domainParts;
    for (const QString& rdn : SplitDn(ParseAdsPath(accountPath).dn))
        if (rdn.startsWith(QLatin1String("DC="), Qt::CaseInsensitive)) domainParts << rdn;
    DirectoryQuery q;
    q.base = MakeAdsPath(server, domainParts.join(QLatin1Char(',')));
    q.filter = QStringLiteral("(objectSid=") + EscapeLdapFilterBinary(sid) + QLatin1Char(')');
    q.attributes = {QStringLiteral("ADsPath")};
    DirectoryRecordset rs;
    if (ExecuteDirectoryQuery(q, rs) != 0 || rs.Eof()) return {};
    return MakeAdsPath(server, rs.DistinguishedName());
}

}  // namespace

QString DnsNameFromDn(const QString& dn) {
    QStringList labels;
    for (const QString& rdn : SplitDn(dn))
        if (rdn.startsWith(QLatin1String("DC="), Qt::CaseInsensitive)) labels << RdnValue(rdn);
    return labels.join(QLatin1Char('.'));
}

QString DefaultDomainDN() {
    const QString dns = GetUserDnsDomain();
    return dns.isEmpty() ? QString() : DomainStructureFor(dns);
}

void GetDomainControllers(const QString& domainDn, std::vector<QString>& list) {
    list.assign(1, QString());
    DirectoryQuery q;
    q.base = MakeAdsPath(DnsNameFromDn(domainDn), QStringLiteral("OU=Domain Controllers,") + domainDn);
    q.scope = ADS_SCOPE_ONELEVEL;
    q.attributes = {QStringLiteral("ADsPath")};
    q.pageSize = 1000;
    DirectoryRecordset rs;
    if (ExecuteDirectoryQuery(q, rs) != 0) return;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) list.push_back(FirstRdnValue(rs.DistinguishedName(), QString()));
}

void GenericADSI(QString& domainDn, bool allLevels, const QString& startPath, bool quiet, const QString& serverPrefix) {
    if (domainDn.isEmpty()) domainDn = DefaultDomainDN();
    QString searchPath = startPath.isEmpty() ? QStringLiteral("LDAP://") + serverPrefix + domainDn : startPath;
    const QString searched = searchPath;  // what a message names: the place, not the query
    searchPath.replace(QLatin1Char('\''), QStringLiteral("''"));
    const QString command = QStringLiteral("SELECT ADsPath FROM  '") + searchPath +
                            QStringLiteral(" ' where objectcategory = 'organizationalunit'");
    DebugLog(
        (allLevels ? QStringLiteral("GenericADSI (UseSubDir) - ") : QStringLiteral("GenericADSI (DontUseSubDir) - ")) +
        command);
    DirectoryRecordset rs;
    if (const int code = ExecuteAdoCommand(command, rs, 1000, allLevels ? ADS_SCOPE_SUBTREE : ADS_SCOPE_ONELEVEL)) {
        const QString why = DirectoryErrorDescription();
        // The query's text is for the trace, not for the user.
        DebugLog(QStringLiteral("GenericADSI - failed: ") + why + QStringLiteral(" - ") + command);
        if (!NoteDirectoryFailure(code) && !quiet) MsgBox(kReadError + why + Cr + searched);
        DebugLog(QStringLiteral("GenericADSI - Fail 1 - ") + Str(int(OUPathList.size()) - 1) + QStringLiteral(" - "));
        return;
    }
    if (rs.RecordCount() == 0) return;
    // The search is paged, so every OU arrives however many there are; the
    // subtree below a start path is taken whole. A subtree search also
    // returns its base when that is an OU: that one is left out.
    const QString startDn = DnOfPath(startPath);
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        const QString p = rs.Value(QStringLiteral("ADsPath"));
        if (!startPath.isEmpty() &&
            (p == startPath || rs.DistinguishedName().compare(startDn, Qt::CaseInsensitive) == 0))
            continue;
        OUPathList.push_back(p);
        if (!allLevels) GenericADSI(domainDn, true, p, false, QString());
    }
    DebugLog(QStringLiteral("GenericADSI - OK - ") + Str(int(OUPathList.size()) - 1));
}

QString FindADsPathByName(const QString& name, const QString& searchBase, QString& domainDn) {
    if (domainDn.isEmpty()) domainDn = DefaultDomainDN();
    const QString base = searchBase.isEmpty() ? domainDn : searchBase;
    // The name is a value: filter characters in it are escaped, never read
    // as wildcards or parentheses.
    const QString query = QStringLiteral("<LDAP://") + base + QStringLiteral(">;") + QStringLiteral("(anr=") +
                          EscapeLdapFilterValue(name) + QStringLiteral(");") +
                          QStringLiteral("ADsPath,sAMAccountName;") + QStringLiteral("subtree");
    DirectoryRecordset rs;
    if (ExecuteAdoCommand(query, rs) != 0) {
        DebugLog(QStringLiteral("FindADsPathByName - failed: ") + DirectoryErrorDescription() + QStringLiteral(" - ") +
                 query);
        MsgBox(kReadError + DirectoryErrorDescription() + Cr + QStringLiteral("LDAP://") + base);
        return {};
    }
    if (rs.Eof()) return {};  // nothing found: no message
    // An ambiguous-name search matches by prefix (PC1 finds PC10 too): the
    // account whose own name it is wins, a computer's with its "$".
    const QString computer = name + QLatin1Char('$');
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        const QString account = rs.Value(QStringLiteral("sAMAccountName"));
        if (account.compare(name, Qt::CaseInsensitive) == 0 || account.compare(computer, Qt::CaseInsensitive) == 0)
            return rs.Value(QStringLiteral("ADsPath"));
    }
    rs.MoveFirst();
    return rs.Value(QStringLiteral("ADsPath"));
}

bool AddGroupPath(const QString& path, std::vector<GroupEntry>& list) {
    if (list.empty()) list.resize(1);
    QString p = path;
    if (!p.startsWith(QLatin1String("LDAP://"), Qt::CaseInsensitive)) p = QStringLiteral("LDAP://") + p;
    // One object is one entry, whether its path names a server or not.
    const QString dn = DnOfPath(p);
    for (size_t i = 1; i < list.size(); ++i)
        if (DnOfPath(list[i].ADsPath).compare(dn, Qt::CaseInsensitive) == 0) return false;
    GroupEntry e;
    e.ADsPath = p;
    e.Name = FirstRdnValue(dn, QStringLiteral("DC")) + QLatin1Char('\\') + FirstRdnValue(dn, QString());
    e.State = 0;
    list.push_back(e);
    return true;
}

void GetGroups(const QString& accountPath, std::vector<GroupEntry>& list) {
    list.assign(1, GroupEntry());
    AddGroupPath(accountPath, list);
    for (size_t i = 1; i < list.size(); ++i) {
        const QString path = list[i].ADsPath;
        const short state = list[i].State;
        // memberOf holds DNs; each group gets the server of the object it was
        // read from, so every path of the list has the same form.
        const QString server = ParseAdsPath(path).server;
        DirectoryRecordset rs;
        if (state == 0) {
            if (ReadObject(path,
                           {QStringLiteral("sAMAccountName"), QStringLiteral("memberOf"), QStringLiteral("objectSid"),
                            QStringLiteral("primaryGroupID")},
                           rs) != 0) {
                MsgBox(QStringLiteral("Error in GetGroups when Setting UserObject.") + Cr + QStringLiteral("Path=") +
                       path);
                continue;
            }
            list[i].Name =
                Environ(QStringLiteral("USERDOMAIN")) + QLatin1Char('\\') + rs.Value(QStringLiteral("sAMAccountName"));
            // memberOf never holds the primary group ("Domain Users",
            // "Domain Computers"): it comes right after the account.
            const QString primary = PrimaryGroupPath(path, server, rs);
            if (!primary.isEmpty() && AddGroupPath(primary, list)) list.back().State = 1;
        } else {
            if (ReadObject(path, {QStringLiteral("memberOf")}, rs) != 0) {
                MsgBox(QStringLiteral("Error in GetGroups when Setting GroupObject.") + Cr + QStringLiteral("Path=") +
                       path);
                continue;
            }
        }
        for (const QString& dn : rs.Values(QStringLiteral("memberOf")))
            if (AddGroupPath(MakeAdsPath(server, dn), list)) list.back().State = 1;
    }
}

bool ADSIResetLinked() { return kRegistered; }
