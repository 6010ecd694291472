/*
 * Turns the access list of a GPO's directory object into two texts, the trustees allowed and those
 * denied, each joined by semicolons. An ADs path is bound to an object, its security descriptor is
 * read, and its entries are sorted into the lists, with SIDs resolved through a name cache shared
 * by all calls. SidLookupServer has to be set before names are resolved, because it is part of the
 * cache key.
 */
#include "acquisition/SecurityFilter.h"

#include "acquisition/GpoModel.h"
#include "acquisition/LoadControl.h"
#include "foundation/sid.h"
#include "platform/Directory.h"
#include "platform/PlatformState.h"
#include "platform/Security.h"
#include "platform/Ui.h"

#include <QHash>

namespace {

constexpr quint32 kFullControl = 0xF01FF;

// Names by SID and lookup server: a load meets the same few trustees (the
// admins' groups, Authenticated Users, SYSTEM) on every GPO.
QHash<QString, QString> gTrusteeNames;
// The comma expression yields true; the constant exists so that the hook is registered during
// static initialization.
const bool kRegisteredSecurityFilter = (AddPlatformResetHook([] { gTrusteeNames.clear(); }), true);

// A trustee with several matching entries is listed once for each of them.
void AddTrustee(QString& list, const QString& sid) {
    QString name = TrusteeName(sid);
    if (name.compare(QLatin1String("NT AUTHORITY\\Authenticated Users"), Qt::CaseInsensitive) == 0)
        name = QStringLiteral("Authenticated User");
    list = list.isEmpty() ? name : list + QLatin1Char(';') + name;
}

}  // namespace

QString TrusteeName(const QString& sid) {
    // Server "dc1" and SID S-1-5-18 give the key "DC1|S-1-5-18", so the server's letter case does
    // not split the cache.
    const QString key = SidLookupServer.toUpper() + QLatin1Char('|') + sid;
    const auto it = gTrusteeNames.constFind(key);
    if (it != gTrusteeNames.constEnd()) return *it;
    QString name = StringSidToName(sid);
    if (name.isEmpty()) return sid;  // a failed lookup is asked again next time
    gTrusteeNames.insert(key, name);
    return name;
}

// LoadPolicyInfo calls this before a live load, so that names are looked up afresh.
void ForgetTrusteeNames() { gTrusteeNames.clear(); }

void SecurityFilterLists(const SecurityDescriptor& sd, QString& allowList, QString& denyList) {
    allowList.clear();
    denyList.clear();
    for (const AccessControlEntry& ace : sd.dacl) {
        if (ace.trustee.isEmpty()) continue;
        switch (ace.aceType) {
            case ACCESS_ALLOWED_ACE_TYPE:
                // The mask must match exactly: 0xF01FE, one bit less, is not listed.
                if (ace.accessMask == kFullControl) AddTrustee(allowList, ace.trustee);
                break;
            case ACCESS_ALLOWED_OBJECT_ACE_TYPE: AddTrustee(allowList, ace.trustee); break;
            case ACCESS_DENIED_OBJECT_ACE_TYPE: AddTrustee(denyList, ace.trustee); break;
            default: break;  // plain denied ACEs and the rest do not filter
        }
    }
}

// On false both lists keep what the caller had in them.
bool ReadSecurityFilterLists(const DirectoryObject& gpo, QString& allowList, QString& denyList) {
    SecurityDescriptor sd;
    if (const int code = gpo.GetSecurityDescriptor(sd)) {
        // A controller that stopped answering is said once for the load.
        if (NoteDirectoryFailure(code)) return false;
        MsgBox(QStringLiteral("Failed to obtain a security descriptor for this object"));
        return false;
    }
    // A DACL that is present but empty passes and gives two empty lists.
    if (!sd.daclPresent) {
        MsgBox(QStringLiteral("Failed to obtain a descretionary acl for this object"));
        return false;
    }
    SecurityFilterLists(sd, allowList, denyList);
    return true;
}

bool ReadSecurityFilterLists(const QString& adsPath, QString& allowList, QString& denyList) {
    DirectoryObject gpo;
    if (const int code = gpo.Bind(adsPath)) {
        if (NoteDirectoryFailure(code)) return false;
        MsgBox(QStringLiteral("Failed to bind to this object"));
        return false;
    }
    return ReadSecurityFilterLists(gpo, allowList, denyList);
}

// The index must be that of an existing GPOs entry, which stays unchanged when reading fails.
void ReadGpoSecurityFiltering(const QString& adsPath, qint32 index) {
    QString allow, deny;
    if (!ReadSecurityFilterLists(adsPath, allow, deny)) return;
    GPOs[size_t(index)].Allowlist = allow;
    GPOs[size_t(index)].Denylist = deny;
}
