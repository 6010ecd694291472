// The registry API of the world's machines, over the hive files of
// RegistryHive.h: handles, access rights from the hives' access files,
// predefined and remote hives.
#include "platform/Registry.h"

#include "platform/EndProgram.h"
#include "platform/Env.h"
#include "platform/MachineName.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/RegistryHive.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "platform/Win32Errors.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimeZone>
#include <QtEndian>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

using namespace registryfile;

constexpr std::uint32_t kDelete = 0x10000;
constexpr std::uint32_t kReadControl = 0x20000;
constexpr std::uint32_t kWriteDac = 0x40000;
constexpr std::uint32_t kWriteOwner = 0x80000;
constexpr std::uint32_t kCreateLink = 0x0020;
constexpr std::uint32_t kMaximumAllowed = 0x02000000;
constexpr std::uint32_t kGenericRead = 0x80000000u;
constexpr std::uint32_t kGenericWrite = 0x40000000u;
constexpr std::uint32_t kGenericExecute = 0x20000000u;
constexpr std::uint32_t kGenericAll = 0x10000000u;
// A request containing just one of these bits is refused where a rule allows only reading.
constexpr std::uint32_t kWriteRights =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | kCreateLink | kDelete | kWriteDac | kWriteOwner;

// What a handle stands for. The shared pointer keeps a deleted key's object alive, so that a later
// call can still see its deleted mark.
struct OpenKey {
    std::shared_ptr<Hive> hive;
    QStringList path;  // components as stored
    std::shared_ptr<Key> key;
    // The hive's generation when key was looked up; a different number now means that key belongs
    // to a discarded tree.
    quint64 generation = 0;
    std::uint32_t access = 0;
    bool rootView = false;  // a connected remote hive: rights follow the .acl
};

// All state of the registry calls. Handles count up from 0x1000 in steps of four and are not
// reused before a reset.
struct State {
    std::map<QString, std::shared_ptr<Hive>> hives;  // machine dir + '|' + hive name
    std::unordered_map<HKEY, OpenKey> handles;
    HKEY nextHandle = 0x1000;
    bool elevated = false;
};

State& S() {
    static State s;
    return s;
}

// A reset closes all handles, drops the loaded hives and ends elevation in one assignment.
const bool kRegisteredRegistry = (AddPlatformResetHook([] { S() = State(); }), true);

// Gives a place even when this computer has no folder in the world yet, so local keys still have a
// hive to belong to.
QString LocalMachineDir() {
    const QString name = ComputerName();
    const QString found = MachineFolder(name);
    return found.isEmpty() ? MachinePlace(name) : found;
}

// Returns the one shared object per machine and hive, so changes made through one handle are seen
// through the others. A new object holds only its names; callers call Refresh before they use the
// tree.
std::shared_ptr<Hive> HiveOf(const QString& machineDir, const QString& name) {
    const QString id = machineDir + QLatin1Char('|') + name;
    auto& slot = S().hives[id];
    if (!slot) {
        slot = std::make_shared<Hive>();
        slot->machineDir = machineDir;
        slot->name = name;
    }
    return slot;
}

// A rule covers its key and everything below it. Deny wins wherever it stands in the list, any
// other matching rule gives Read, and no match leaves Full. With Read on SOFTWARE and Deny on
// SOFTWARE\A, the path Software\A\B is denied and Software\C can be read. Elevation skips the
// rules.
Acl AclOf(const Hive& h, const QStringList& path) {
    if (S().elevated) return Acl::Full;
    Acl mode = Acl::Full;
    for (const AclRule& r : h.acl) {
        if (r.path.size() > path.size()) continue;
        bool prefix = true;
        // Only the key's side is put in upper case, so rule paths must already be stored that way.
        for (int i = 0; i < r.path.size() && prefix; ++i) prefix = path[i].toUpper() == r.path[i];
        if (!prefix) continue;
        if (r.mode == Acl::Deny) return Acl::Deny;
        mode = Acl::Read;
    }
    return mode;
}

// Replaces the generic rights by the specific ones that later checks test, and drops the bits
// 0x0300, which play no part in them.
std::uint32_t NormalisedAccess(std::uint32_t sam) {
    std::uint32_t a = sam & ~(kGenericRead | kGenericWrite | kGenericExecute | kGenericAll | 0x0300u);
    if (sam & (kGenericRead | kGenericExecute)) a |= KEY_READ;
    if (sam & kGenericWrite) a |= KEY_WRITE;
    if (sam & kGenericAll) a |= KEY_ALL_ACCESS;
    return a;
}

// The rights an open with sam gets under the rules, or 5.
LONG Grant(Acl mode, std::uint32_t sam, std::uint32_t& granted) {
    std::uint32_t a = NormalisedAccess(sam);
    if (mode == Acl::Deny) return ERROR_ACCESS_DENIED;
    // A request for the maximum adapts to the rule instead of failing: KEY_READ under Read,
    // KEY_ALL_ACCESS under Full.
    if (a & kMaximumAllowed) a = (a & ~kMaximumAllowed) | (mode == Acl::Read ? KEY_READ : KEY_ALL_ACCESS);
    // Refuses the whole request rather than trimming it, so a caller never holds a handle with
    // fewer rights than it asked for.
    if (mode == Acl::Read && (a & kWriteRights)) return ERROR_ACCESS_DENIED;
    granted = a;
    return ERROR_SUCCESS;
}

// The rights of handles that were not opened with a requested access: the predefined ones and
// connected remote hives. Zero makes each later rights check fail.
std::uint32_t RootRights(const Hive& h, const QStringList& path) {
    switch (AclOf(h, path)) {
        case Acl::Deny: return 0;
        case Acl::Read: return KEY_READ;
        default: return KEY_ALL_ACCESS;
    }
}

// Follows the components down from a key and returns null at the first missing one. Names are
// appended to stored as the tree spells them; after a failure it holds the part that was found.
Key* Walk(Key* from, const QStringList& comps, QStringList* stored = nullptr) {
    Key* k = from;
    for (const QString& c : comps) {
        if (!k) return nullptr;
        k = k->FindSub(c);
        if (k && stored) stored->append(k->name);
    }
    return k;
}

// The outcome of resolving a handle for one call. The raw key pointer must not be kept beyond it,
// as a later Refresh may replace the tree.
struct Target {
    std::shared_ptr<Hive> hive;
    QStringList path;    // stored components of the key below the hive
    Key* key = nullptr;  // null when a predefined view's key is missing
    std::uint32_t access = 0;
};

// Every call that works on a key starts here. Predefined handles are looked up afresh in this
// computer's hives, others in the handle table, and the hive is refreshed before its tree is
// walked. Success with a null key means that a predefined view's key does not exist:
// RegCreateKeyEx then creates it, the other callers report ERROR_FILE_NOT_FOUND.
LONG Resolve(HKEY handle, Target& t) {
    QString hiveName;
    QStringList base;
    switch (handle) {
        case HKEY_LOCAL_MACHINE: hiveName = QStringLiteral("HKEY_LOCAL_MACHINE"); break;
        case HKEY_CURRENT_USER: hiveName = QStringLiteral("HKEY_CURRENT_USER"); break;
        case HKEY_USERS: hiveName = QStringLiteral("HKEY_USERS"); break;
        // This is a view into the local machine hive and has no hive of its own, so its paths and
        // access rules are those of Software\Classes.
        case HKEY_CLASSES_ROOT:
            hiveName = QStringLiteral("HKEY_LOCAL_MACHINE");
            base = {QStringLiteral("Software"), QStringLiteral("Classes")};
            break;
        case HKEY_CURRENT_CONFIG:
            hiveName = QStringLiteral("HKEY_LOCAL_MACHINE");
            base = {QStringLiteral("System"), QStringLiteral("CurrentControlSet"), QStringLiteral("Hardware Profiles"),
                    QStringLiteral("Current")};
            break;
        default: break;
    }
    if (!hiveName.isEmpty()) {
        t.hive = HiveOf(LocalMachineDir(), hiveName);
        if (LONG rc = Refresh(*t.hive)) return rc;
        QStringList stored;
        t.key = Walk(t.hive->root.get(), base, &stored);
        // When the walk fails, the full base path is kept so that the rules can still be applied
        // and the key created.
        t.path = t.key ? stored : base;
        t.access = RootRights(*t.hive, t.path);
        return ERROR_SUCCESS;
    }
    auto it = S().handles.find(handle);
    if (it == S().handles.end()) return ERROR_INVALID_HANDLE;
    OpenKey& ok = it->second;
    t.hive = ok.hive;
    if (LONG rc = Refresh(*t.hive)) return rc;
    if (ok.generation != t.hive->generation) {
        // The tree was read again: find the key by its path.
        Key* k = Walk(t.hive->root.get(), ok.path);
        ok.key = nullptr;
        if (k) {
            // The shared pointer can only be had from the parent, hence the second walk. The root
            // has no parent and comes from the hive.
            Key* parent = ok.path.isEmpty() ? nullptr : Walk(t.hive->root.get(), ok.path.mid(0, ok.path.size() - 1));
            ok.key = parent ? parent->SubPtr(ok.path.last()) : t.hive->root;
        }
        ok.generation = t.hive->generation;
    }
    // Covers both a key missing from the tree read again and one deleted through another handle.
    // The handle stays in the table until it is closed.
    if (!ok.key || ok.key->deleted) return ERROR_KEY_DELETED;
    t.key = ok.key.get();
    t.path = ok.path;
    // A handle from an open keeps the rights granted then, even if the rules change; a connected
    // hive's rights are worked out anew for each call.
    t.access = ok.rootView ? RootRights(*t.hive, t.path) : ok.access;
    return ERROR_SUCCESS;
}

// The path must exist in the hive's current tree and carry the stored names, because Resolve uses
// it to find the key again after a reload.
HKEY NewHandle(const std::shared_ptr<Hive>& hive, const QStringList& path, std::uint32_t access, bool rootView) {
    OpenKey ok;
    ok.hive = hive;
    ok.path = path;
    Key* parent = path.isEmpty() ? nullptr : Walk(hive->root.get(), path.mid(0, path.size() - 1));
    ok.key = parent ? parent->SubPtr(path.last()) : hive->root;
    ok.generation = hive->generation;
    ok.access = access;
    ok.rootView = rootView;
    const HKEY h = S().nextHandle;
    S().nextHandle += 4;
    S().handles.emplace(h, ok);
    return h;
}

// Rejects null characters and line breaks in key and value names; an empty name passes.
bool ValidName(const QString& name) {
    for (QChar c : name)
        if (c == QChar(0) || c == QLatin1Char('\r') || c == QLatin1Char('\n')) return false;
    return true;
}

// Marks the key and everything below it, with a list of pending keys instead of recursion. Open
// handles notice the mark in Resolve.
void MarkDeleted(Key& k) {
    std::vector<Key*> pending{&k};
    while (!pending.empty()) {
        Key* d = pending.back();
        pending.pop_back();
        d->deleted = true;
        for (auto& s : d->subkeys) pending.push_back(s.get());
    }
}

}  // namespace

LONG RegOpenKeyEx(HKEY key, const QString& subKey, std::uint32_t samDesired, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = 0;
    Target t;
    if (LONG rc = Resolve(key, t)) return rc;
    if (!t.key) return ERROR_FILE_NOT_FOUND;
    QStringList path = t.path;
    // path starts as the handle's own path and grows by the names found, giving the full path that
    // the rules are checked against.
    Key* k = Walk(t.key, SplitKeyPath(subKey), &path);
    if (!k) return ERROR_FILE_NOT_FOUND;
    std::uint32_t granted = 0;
    if (LONG rc = Grant(AclOf(*t.hive, path), samDesired, granted)) return rc;
    *result = NewHandle(t.hive, path, granted, false);
    return ERROR_SUCCESS;
}

// Opens the key or creates all its missing levels. It first descends as far as keys exist, then
// checks the rights, and only then changes the tree, so a refused request leaves nothing behind.
LONG RegCreateKeyEx(HKEY key, const QString& subKey, std::uint32_t samDesired, HKEY* result,
                    std::uint32_t* disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = 0;
    Target t;
    if (LONG rc = Resolve(key, t)) return rc;
    const QStringList comps = SplitKeyPath(subKey);
    for (const QString& c : comps)
        if (!ValidName(c)) return ERROR_INVALID_PARAMETER;
    Hive& h = *t.hive;
    // A predefined view whose own key is missing creates it too.
    QStringList full = t.key ? t.path : QStringList();
    QStringList rest = t.key ? comps : t.path + comps;
    Key* k = t.key ? t.key : h.root.get();
    // Starts below zero for a missing view. If Software exists but Classes does not, depth goes
    // from -2 to -1 and stops there, so the handle's own right is not asked for and the rules on
    // Software decide.
    int depth = t.key ? 0 : -int(t.path.size());  // levels below the handle's key
    while (!rest.isEmpty()) {
        Key* next = k->FindSub(rest.first());
        if (!next) break;
        k = next;
        full.append(k->name);
        rest.removeFirst();
        ++depth;
    }
    QStringList finalPath = full + rest;
    // The depth limit applies only to creating; an existing deeper key can still be opened.
    if (!rest.isEmpty() && finalPath.size() > MaxKeyDepth) return ERROR_INVALID_PARAMETER;
    std::uint32_t granted = 0;
    if (LONG rc = Grant(AclOf(h, finalPath), samDesired, granted)) return rc;
    if (!rest.isEmpty()) {
        // Creating needs the right on the parent: from the handle when the
        // parent is the handle's own key, and always from the rules.
        if (depth == 0 && !(t.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        if (AclOf(h, full) != Acl::Full) return ERROR_ACCESS_DENIED;
        const quint64 now = NowFileTime();
        k->lastWrite = now;
        // Each new key becomes the parent of the next, and all get the same time as the parent
        // they were added to.
        for (const QString& c : rest) k = k->AddSub(c, now);
        if (LONG rc = Save(h)) return rc;
    }
    // Reports 2 for a key that existed and 1 for a new one.
    if (disposition) *disposition = rest.isEmpty() ? 2 : 1;
    *result = NewHandle(t.hive, finalPath, granted, false);
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    // Predefined handles are not in the table, so closing one succeeds and changes nothing.
    if (!PredefinedHiveName(key).isEmpty()) return ERROR_SUCCESS;
    return S().handles.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueEx(HKEY key, const QString& valueName, std::uint32_t* type, QByteArray* data,
                     std::uint32_t* bufferSize) {
    Target t;
    if (LONG rc = Resolve(key, t)) return rc;
    if (!t.key) return ERROR_FILE_NOT_FOUND;
    if (!(t.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    const Value* v = t.key->FindValue(valueName);
    if (!v) return ERROR_FILE_NOT_FOUND;
    if (type) *type = v->type;
    // The size needed is reported even when the room is too small. With room for 4 bytes and a
    // value of 10, bufferSize becomes 10, data stays untouched and the result is ERROR_MORE_DATA.
    // Without bufferSize there is no limit.
    if (bufferSize) {
        const std::uint32_t room = *bufferSize;
        *bufferSize = std::uint32_t(v->data.size());
        if (std::uint32_t(v->data.size()) > room) return ERROR_MORE_DATA;
    }
    if (data) *data = v->data;
    return ERROR_SUCCESS;
}

LONG RegSetValueEx(HKEY key, const QString& valueName, std::uint32_t type, const QByteArray& data) {
    Target t;
    if (LONG rc = Resolve(key, t)) return rc;
    if (!t.key) return ERROR_FILE_NOT_FOUND;
    if (!(t.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (!ValidName(valueName)) return ERROR_INVALID_PARAMETER;
    // The value changes in the shared tree first and is then saved, so the result tells whether
    // the file was written.
    t.key->SetValue(valueName, type, data);
    t.key->lastWrite = NowFileTime();
    return Save(*t.hive);
}

LONG RegEnumKeyEx(HKEY key, std::uint32_t index, QString* name, std::uint64_t* lastWriteTime) {
    Target t;
    if (LONG rc = Resolve(key, t)) return rc;
    if (!t.key) return ERROR_FILE_NOT_FOUND;
    if (!(t.access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
    // Callers count up from 0 until this result. The index is a position in the current list, so
    // creating or deleting keys in between can shift it.
    if (index >= t.key->subkeys.size()) return ERROR_NO_MORE_ITEMS;
    const Key& sub = *t.key->subkeys[index];
    if (name) *name = sub.name;
    if (lastWriteTime) *lastWriteTime = sub.lastWrite;
    return ERROR_SUCCESS;
}

LONG RegEnumValue(HKEY key, std::uint32_t index, QString* name, std::uint32_t* type, QByteArray* data) {
    Target t;
    if (LONG rc = Resolve(key, t)) return rc;
    if (!t.key) return ERROR_FILE_NOT_FOUND;
    if (!(t.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (index >= t.key->values.size()) return ERROR_NO_MORE_ITEMS;
    const Value& v = t.key->values[index];
    if (name) *name = v.name;
    if (type) *type = v.type;
    if (data) *data = v.data;
    return ERROR_SUCCESS;
}

// Deletes one key without subkeys. The rules on that key decide, not the rights of the handle.
// With no components in subKey, the handle's own key is the one deleted.
LONG RegDeleteKey(HKEY key, const QString& subKey) {
    Target t;
    if (LONG rc = Resolve(key, t)) return rc;
    if (!t.key) return ERROR_FILE_NOT_FOUND;
    QStringList path = t.path;
    const QStringList comps = SplitKeyPath(subKey);
    Key* k = Walk(t.key, comps, &path);
    if (!k) return ERROR_FILE_NOT_FOUND;
    if (path.isEmpty()) return ERROR_ACCESS_DENIED;  // a hive itself
    if (AclOf(*t.hive, path) != Acl::Full) return ERROR_ACCESS_DENIED;
    if (!k->subkeys.empty()) return ERROR_ACCESS_DENIED;
    Key* parent = Walk(t.hive->root.get(), path.mid(0, path.size() - 1));
    if (!parent) return ERROR_FILE_NOT_FOUND;
    // Must come before RemoveSub, which may release the key that k points to.
    MarkDeleted(*k);
    parent->RemoveSub(k);
    parent->lastWrite = NowFileTime();
    return Save(*t.hive);
}

LONG RegDeleteValue(HKEY key, const QString& valueName) {
    Target t;
    if (LONG rc = Resolve(key, t)) return rc;
    if (!t.key) return ERROR_FILE_NOT_FOUND;
    if (!(t.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (!t.key->RemoveValue(valueName)) return ERROR_FILE_NOT_FOUND;
    t.key->lastWrite = NowFileTime();
    return Save(*t.hive);
}

LONG RegQueryInfoKey(HKEY key, std::uint32_t* subKeys, std::uint32_t* values, std::uint64_t* lastWriteTime) {
    Target t;
    if (LONG rc = Resolve(key, t)) return rc;
    if (!t.key) return ERROR_FILE_NOT_FOUND;
    if (!(t.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (subKeys) *subKeys = std::uint32_t(t.key->subkeys.size());
    if (values) *values = std::uint32_t(t.key->values.size());
    if (lastWriteTime) *lastWriteTime = t.key->lastWrite;
    return ERROR_SUCCESS;
}

// Gives a handle to the root of another machine's hive. Connecting needs no rights itself; the
// rules apply to each later use of the handle.
LONG RegConnectRegistry(const QString& machineName, HKEY hive, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = 0;
    QString name = machineName.trimmed();
    // No name means this computer: the predefined handle itself is returned, and no table entry is
    // made.
    if (name.isEmpty()) {
        *result = hive;
        return ERROR_SUCCESS;
    }
    while (name.startsWith(QLatin1Char('\\'))) name.remove(0, 1);
    // A name from a file or the user's typing that is no host name reaches
    // nothing, as a machine without a folder.
    if (!IsMachineName(name)) return ERROR_BAD_NETPATH;
    // Only the hives a machine keeps in files can be connected.
    if (hive != HKEY_LOCAL_MACHINE && hive != HKEY_USERS && hive != HKEY_CURRENT_USER) return ERROR_INVALID_PARAMETER;
    const QString hiveName = PredefinedHiveName(hive);
    QString dir = MachineFolder(name);
    if (dir.isEmpty()) {
        // A machine without a folder is unreachable unless it is this computer, whose name may
        // also be given with a domain: for PC1, both pc1 and pc1.example match.
        if (name.compare(ComputerName(), Qt::CaseInsensitive) != 0 &&
            name.section(QLatin1Char('.'), 0, 0).compare(ComputerName(), Qt::CaseInsensitive) != 0)
            return ERROR_BAD_NETPATH;
        dir = LocalMachineDir();
    }
    auto h = HiveOf(dir, hiveName);
    if (LONG rc = Refresh(*h)) return rc;
    *result = NewHandle(h, {}, KEY_ALL_ACCESS, true);
    return ERROR_SUCCESS;
}

QByteArray RegStringData(const QString& text) { return WideData(text); }

QString RegStringFromData(const QByteArray& data) {
    // Reads two bytes per character, so an odd last byte is ignored. The text ends at the first
    // null character, or at the end of the data when there is none.
    QString s = QString::fromUtf16(reinterpret_cast<const char16_t*>(data.constData()), data.size() / 2);
    const int nul = s.indexOf(QChar(0));
    if (nul >= 0) s.truncate(nul);
    return s;
}

QString PredefinedHiveName(HKEY hive) {
    switch (hive) {
        case HKEY_LOCAL_MACHINE: return QStringLiteral("HKEY_LOCAL_MACHINE");
        case HKEY_CURRENT_USER: return QStringLiteral("HKEY_CURRENT_USER");
        case HKEY_USERS: return QStringLiteral("HKEY_USERS");
        case HKEY_CLASSES_ROOT: return QStringLiteral("HKEY_CLASSES_ROOT");
        case HKEY_CURRENT_CONFIG: return QStringLiteral("HKEY_CURRENT_CONFIG");
        default: return {};
    }
}

// Takes effect at once for new opens, predefined handles and connected hives; a handle already
// opened keeps the rights it was granted.
void SetRegistryElevated(bool on) { S().elevated = on; }
bool RegistryElevated() { return S().elevated; }
