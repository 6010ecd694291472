#pragma once
// The directory as ADSI and the ADO provider "ADsDSOObject" offer it, over
// OpenLDAP's libldap: objects bound by "LDAP://[server/]DN" paths, attribute
// reads (text and binary, multi-valued), container enumeration, rootDSE,
// group membership, security descriptors read with the SD-flags control, and
// ADO-style paged searches returning a recordset.
//
// Every call returns a Win32 code (0 success; see DirectoryCodeFromLdap for
// the mapping of LDAP results) and leaves the error's description, as a
// message box shows it, in DirectoryErrorDescription().
//
// Binding: <world>/directory.conf, KEY=VALUE lines ('#' starts a comment):
//   mechanism=GSSAPI          the user's Kerberos ticket (the default)
//   mechanism=SIMPLE          a simple bind as
//   user=admin@corp.example   a user principal name or a distinguished name
//   password-file=/path       the password: the file's first line; refused
//                             when its mode lets group or others read it
//   timeout=120               seconds a server may take over each answer
//                             (see DefaultDirectoryTimeoutS below)
//   [corp2.example]           the lines after it apply to the server named
//                             so and to every server in that domain
//                             (dc1.corp2.example); the longest matching
//                             section's values replace the lines before
//                             any section
// Servers are resolved through <world>/hosts ("name address [ldap-port]")
// before DNS; a path without a server goes to the user's DNS domain
// (USERDNSDOMAIN). Referrals are never chased.
#include "platform/Wiring.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// ---- Texts of the directory ----

// RFC 4515 filter value: '*', '(', ')', '\', NUL and every byte of a
// non-ASCII character (UTF-8) become \xx. Every value from outside that goes
// into a filter passes through this.
QString EscapeLdapFilterValue(const QString& value);
// Binary values (objectSid, objectGUID) for a filter: every byte as \xx.
QString EscapeLdapFilterBinary(const QByteArray& bytes);

// The relative names of a DN, split only at commas that are not escaped
// (RFC 4514): "OU=Smith\, Jones,DC=x" gives "OU=Smith\, Jones" and "DC=x".
// Each part keeps its escapes and loses blanks around the separator.
QStringList SplitDn(const QString& dn);
// The value of one relative name with its escapes resolved:
// "OU=Smith\, Jones" gives "Smith, Jones"; "CN=a\2Cb" gives "a,b".
QString RdnValue(const QString& rdn);
// A value escaped for use in a relative name (RFC 4514).
QString EscapeRdnValue(const QString& value);

// A GeneralizedTime ("20261215031500.0Z", also with a +hhmm/-hhmm offset)
// as the day-count date of the model: days since 30 December 1899, the time
// of day as the fraction, in UTC, so a snapshot holds the same value in
// every time zone. False (and date 0) when the text is no such time.
bool GeneralizedTimeToDate(const QString& text, double& date);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" of a 16-byte GUID as the
// directory stores it (first three fields little-endian); empty otherwise.
QString GuidBinaryToText(const QByteArray& guid);

// ---- Paths ----

struct AdsPath {
    bool valid = false;    // began with "LDAP://"
    QString server;        // empty: the user's domain
    QString dn;            // empty with rootDse false: the server's domain root
    bool rootDse = false;  // "LDAP://RootDSE", "LDAP://server/RootDSE"
};
// "LDAP://[server/]DN", "LDAP://server", "LDAP://RootDSE",
// "LDAP://server/RootDSE"; "\/" in the DN stands for "/".
AdsPath ParseAdsPath(const QString& path);
// "LDAP://server/DN" ("LDAP://DN" without a server), "/" escaped as "\/".
QString MakeAdsPath(const QString& server, const QString& dn);

// ---- Security descriptors ----

enum DirectoryAceType {
    ACCESS_ALLOWED_ACE_TYPE = 0,
    ACCESS_DENIED_ACE_TYPE = 1,
    ACCESS_ALLOWED_OBJECT_ACE_TYPE = 5,
    ACCESS_DENIED_OBJECT_ACE_TYPE = 6,
};
constexpr quint32 ACE_OBJECT_TYPE_PRESENT = 1;
constexpr quint32 ACE_INHERITED_OBJECT_TYPE_PRESENT = 2;
// The control-access right "Apply Group Policy".
inline const QString ApplyGroupPolicyRight = QStringLiteral("{EDACFD8F-FFB3-11D1-B41D-00A0C968F939}");

struct AccessControlEntry {
    int aceType = 0;
    int aceFlags = 0;
    quint32 accessMask = 0;
    quint32 objectFlags = 0;      // object ACEs: which of the two GUIDs follow
    QString objectType;           // braced upper-case GUID, or empty
    QString inheritedObjectType;  // braced upper-case GUID, or empty
    QString trustee;              // SID text (platform/Security's form)
    QByteArray trusteeSid;        // binary SID
};

struct SecurityDescriptor {
    int revision = 0;
    quint16 control = 0;
    QString owner;  // SID texts; empty when the descriptor holds none
    QString group;
    bool daclPresent = false;
    std::vector<AccessControlEntry> dacl;
};
// A self-relative security descriptor (nTSecurityDescriptor). False when the
// bytes are not one or an offset or size points outside them.
bool ParseSecurityDescriptor(const QByteArray& bytes, SecurityDescriptor& sd);

// ---- Objects ----

// One directory object (IADs, IADsContainer, IADsUser, IADsGroup).
class DirectoryObject {
public:
    // Binds to a path (ADsGetObject): connects, binds and loads every
    // attribute the server gives for "*". 0, or the Win32 code.
    int Bind(const QString& adsPath);
    bool IsBound() const { return bound_; }

    QString ADsPath() const { return path_; }
    QString Server() const { return server_; }
    QString DistinguishedName() const { return dn_; }
    QString Name() const;    // the relative name, "CN=xyz"
    QString Parent() const;  // the ADsPath of the parent

    // Values of an attribute (name case-insensitive) from what was loaded:
    // 0, or ERROR_DS_NO_ATTRIBUTE_OR_VALUE when the object has none.
    int Get(const QString& attribute, QStringList& values) const;
    int GetBinary(const QString& attribute, QList<QByteArray>& values) const;
    // The first value, empty when there is none.
    QString GetText(const QString& attribute) const;
    // Reads attributes that "*" does not give (constructed ones such as
    // tokenGroups or canonicalName) into the object (IADs::GetInfoEx).
    int LoadAttributes(const QStringList& attributes);

    // The child objects (container enumeration), with their attributes,
    // optionally only those matching an LDAP filter. Paged.
    int Children(std::vector<DirectoryObject>& children, const QString& filter = QString()) const;
    // nTSecurityDescriptor read with the SD-flags control (DACL) and parsed.
    int GetSecurityDescriptor(SecurityDescriptor& sd) const;
    // The groups the object is a direct member of (memberOf) as ADsPaths.
    int Groups(QStringList& groupPaths) const;
    // Every group SID of the account's token, nested groups included.
    int TokenGroups(QStringList& sids) const;

private:
    friend class DirectoryAccess;
    bool bound_ = false;
    QString path_, server_, dn_;
    QHash<QString, QList<QByteArray>> values_;  // lower-cased attribute name
};

// ---- Searches (ADO "ADsDSOObject") ----

constexpr int ADS_SCOPE_BASE = 0;
constexpr int ADS_SCOPE_ONELEVEL = 1;
constexpr int ADS_SCOPE_SUBTREE = 2;

struct DirectoryQuery {
    QString base;  // "LDAP://[server/]DN"
    QString filter = QStringLiteral("(objectClass=*)");
    QStringList attributes;  // empty: every attribute; "ADsPath" is built, not read
    int scope = ADS_SCOPE_SUBTREE;
    int pageSize = 0;  // 0: one unpaged request, as ADO without "Page Size"
};

// The rows of a search, as an ADO recordset walks them.
class DirectoryRecordset {
public:
    int RecordCount() const { return int(rows_.size()); }
    bool Eof() const { return pos_ >= rows_.size(); }
    void MoveFirst() { pos_ = 0; }
    void MoveNext() {
        if (pos_ < rows_.size()) ++pos_;
    }
    // Fields of the current row (case-insensitive names); empty at the end.
    QString Value(const QString& field) const;
    QStringList Values(const QString& field) const;
    QList<QByteArray> BinaryValues(const QString& field) const;
    QString DistinguishedName() const;

private:
    friend class DirectoryAccess;
    struct Row {
        QString dn;
        QString adsPath;
        QHash<QString, QList<QByteArray>> values;
    };
    std::vector<Row> rows_;
    size_t pos_ = 0;
};

int ExecuteDirectoryQuery(const DirectoryQuery& query, DirectoryRecordset& rs);

// An ADO command text in either dialect, as a query:
//   "<LDAP://base>;(filter);attr1,attr2;subtree"   (scope base|onelevel|subtree)
//   "SELECT attr1, attr2 FROM 'LDAP://base' WHERE objectCategory = 'x' AND ..."
// The SQL dialect takes its scope from searchScope ("Searchscope") and
// doubles single quotes inside its quoted texts; '*' in a value is a wildcard.
// 0, or ERROR_DS_FILTER_UNKNOWN for a text it cannot read.
int ParseAdoCommandText(const QString& text, int searchScope, DirectoryQuery& query);
// Command.Execute with the properties "Page Size" and "Searchscope".
int ExecuteAdoCommand(const QString& text, DirectoryRecordset& rs, int pageSize = 0,
                      int searchScope = ADS_SCOPE_SUBTREE);

// ---- Accounts ----

struct AccountName;
// The account of a SID as the domain's directory names it (the lookup that
// platform/Security's LookupAccountSid asks for SIDs that are not well
// known; the program installs it with SetAccountLookup). systemName is a
// server ("DC1", "\\DC1"), empty for the user's domain. The domain part is
// the domain's NetBIOS name ("BUILTIN" for S-1-5-32-...). 0, 1332 (none
// mapped) when no object has the SID, 1337 for bytes that are no SID, 1722
// when the server cannot be reached, else the directory's code.
int LookupAccountSidInDirectory(const QString& systemName, const QByteArray& sid, AccountName* account);

// ---- Results ----

// The description of the last failure of a directory call.
QString DirectoryErrorDescription();
// LDAP result code (libldap's, negative ones included) to the Win32 code.
int DirectoryCodeFromLdap(int ldapResult);

// Closes every cached connection (the platform reset does it too).
void CloseDirectoryConnections();

// The LDAP client libraries (libldap, liblber) are opened by the first
// connection, not at the program's start; one that cannot be loaded fails
// that call as a server that cannot be reached (ERROR_DS_SERVER_DOWN),
// described as "Cannot load <soname>: <why>", and every later one alike.
// Tests: open these sonames instead (empty: the built ones), tried afresh by
// the next connection; cached connections are closed. The platform reset
// puts the built ones back.
void UseDirectoryLibrariesForTest(const QString& ldapSoname, const QString& lberSoname);

// ---- Waiting for a server ----

// Each answer a call waits for (the connection, the bind, one page of a
// search) may take the seconds of the setting "timeout" of directory.conf
// (per section, as the other settings), this many when none is set; the
// connection itself at most 10 s. A server that does not answer in time
// fails the call with ERROR_TIMEOUT, and its connection is opened anew by
// the next call.
constexpr int DefaultDirectoryTimeoutS = 120;
// Asked while a call waits: before the wait (waitedMs 0), then about five
// times a second with the milliseconds waited and the limit; false gives
// the call up at once (ERROR_CANCELLED). A wait it was asked about during
// is followed by one more call with waitedMs -1. Empty: calls wait silently
// up to their limit.
inline Hook<bool(const QString& server, int waitedMs, int limitMs)> DirectoryWaitWatcher{
    QStringLiteral("DirectoryWaitWatcher"), QStringLiteral("the word on a directory call that waits"),
    EntryKind::Optional};

// Whether the server's LDAP port (as a bind would reach it: "name:port",
// the world's hosts file, else 389) takes a TCP connection within
// timeoutMs: 0, else the Win32 code and why naming what failed.
int ProbeLdapPort(const QString& server, int timeoutMs, QString& why);
