#include "platform/Paths.h"

#include "platform/Env.h"
#include "platform/MachineName.h"

#include "platform/PlatformState.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace {
QString gProgramFolder;

// What an open lookup scope keeps. Folder keys are clean absolute Linux paths.
struct FolderListing {
    bool known = false;                    // false: unreadable, names are tested on disk
    QHash<QString, QStringList> byFolded;  // case-folded name -> its entries, in listing order
};

// Hashes a path given as a text or as a view into a longer one alike, so
// that a lookup by a path's beginning makes no copy of it. Not noexcept on
// purpose: the standard tables then keep each key's hash beside it, rather
// than hashing long paths again while they search a bucket or grow.
struct PathHash {
    using is_transparent = void;
    // With a seed: Qt takes its fast hash only then.
    size_t operator()(QStringView text) const { return size_t(qHash(text, size_t(0x9e3779b97f4a7c15ULL))); }
};
template <typename Value>
using ByPath = std::unordered_map<QString, Value, PathHash, std::equal_to<>>;
using PathSet = std::unordered_set<QString, PathHash, std::equal_to<>>;

// A name's path in a folder: one copy of each.
QString Below(const QString& dir, QStringView name) {
    const bool slash = !dir.endsWith(QLatin1Char('/'));
    QString path(dir.size() + (slash ? 1 : 0) + name.size(), Qt::Uninitialized);
    QChar* out = path.data();
    std::copy_n(dir.constData(), dir.size(), out);
    out += dir.size();
    if (slash) *out++ = QLatin1Char('/');
    std::copy_n(name.data(), name.size(), out);
    return path;
}

// An ordered map of kept entries, so that a folder's subtree is one range,
// with a hash index beside it for the lookups one path at a time: the paths
// are long and share their beginnings, which an ordered search compares
// again at every step. The map's nodes stay where they are, so the index
// holds pointers to its values.
template <typename Value>
struct KeptByPath {
    QMap<QString, Value> byPath;
    QHash<QString, Value*> at;

    Value* Find(const QString& path) const { return at.value(path, nullptr); }
    Value& Insert(const QString& path, Value value) {
        Value& kept = *byPath.insert(path, std::move(value));
        at.insert(path, &kept);
        return kept;
    }
    void Clear() {
        at.clear();
        byPath.clear();
    }
    // The entry at path and every entry below it go.
    void ForgetSubtree(const QString& path, const QString& prefix) {
        if (byPath.remove(path) > 0) at.remove(path);
        auto it = byPath.lowerBound(prefix);
        while (it != byPath.end() && it.key().startsWith(prefix)) {
            at.remove(it.key());
            it = byPath.erase(it);
        }
    }
};

// Kept statuses by path, with the folders that hold kept entries below
// them: most entries are files a load opens one by one, and a change on
// disk is most often a file of the work folder, below which nothing is
// kept. Only a change of a folder that holds kept entries sweeps the
// table for them.
struct KeptStatuses {
    QHash<QString, EntryStatus> at;
    PathSet holding;  // every folder some kept entry lies below

    const EntryStatus* Find(const QString& path) const {
        const auto it = at.constFind(path);
        return it == at.constEnd() ? nullptr : &*it;
    }
    void Insert(const QString& path, EntryStatus status) {
        at.insert(path, status);
        // Its folders, up to the first one already marked (and so all above it).
        for (qsizetype slash = path.lastIndexOf(QLatin1Char('/')); slash >= 0;
             slash = slash == 0 ? -1 : path.lastIndexOf(QLatin1Char('/'), slash - 1)) {
            const QStringView folder = slash == 0 ? QStringView(u"/") : QStringView(path).left(slash);
            if (holding.find(folder) != holding.end()) break;
            holding.emplace(folder.toString());
        }
    }
    void Clear() {
        at.clear();
        holding.clear();
    }
    // The entry at path and every entry below it go; prefix is path with a
    // slash at its end.
    void ForgetSubtree(const QString& path, const QString& prefix) {
        at.remove(path);
        if (holding.erase(path) == 0) return;
        for (auto it = at.begin(); it != at.end();) it = it.key().startsWith(prefix) ? at.erase(it) : std::next(it);
        for (auto it = holding.begin(); it != holding.end();)
            it = it->startsWith(prefix) ? holding.erase(it) : std::next(it);
    }
};

// The kept mappings by the case-folded Linux path they gave, one node per
// name of that path: the mappings that pass through an entry are the
// entry's subtree, and each further name of a walk is one step from the
// node of the folder before it.
// Most nodes hold one child or none, and every load ends by freeing them
// all: the children stand in a short array, searched in turn, and a folder
// of many (the GPO folders of a domain) gets a hash index beside them. Each
// child costs its node and a share of the array, and freeing walks nothing
// else. Most nodes are the mapping of one Windows path, held in the node.
struct MappedNode {
    using Entry = std::pair<QString, std::unique_ptr<MappedNode>>;  // folded name, node
    std::vector<Entry> children;
    std::unique_ptr<std::unordered_map<QString, size_t>> index;  // folded name -> place in children, for many
    QString path;                                                // the first Windows path mapped to exactly this path
    QStringList morePaths;                                       // the others
    static constexpr size_t kIndexedFrom = 8;

    MappedNode() = default;
    MappedNode(const MappedNode&) = delete;
    MappedNode& operator=(const MappedNode&) = delete;
    void Clear() {
        children.clear();
        index.reset();
        path.clear();
        morePaths.clear();
    }
    size_t Place(const QString& foldedName) const {
        if (index) {
            const auto it = index->find(foldedName);
            return it == index->end() ? children.size() : it->second;
        }
        size_t i = 0;
        while (i < children.size() && children[i].first != foldedName) ++i;
        return i;
    }
    MappedNode* Find(const QString& foldedName) const {
        const size_t i = Place(foldedName);
        return i < children.size() ? children[i].second.get() : nullptr;
    }
    MappedNode* Child(const QString& foldedName) {
        const size_t i = Place(foldedName);
        if (i < children.size()) return children[i].second.get();
        children.emplace_back(foldedName, std::make_unique<MappedNode>());
        if (index) {
            index->emplace(foldedName, children.size() - 1);
        } else if (children.size() >= kIndexedFrom) {
            index = std::make_unique<std::unordered_map<QString, size_t>>();
            index->reserve(2 * children.size());
            for (size_t k = 0; k < children.size(); ++k) index->emplace(children[k].first, k);
        }
        return children.back().second.get();
    }
    // The child of that name goes, with everything below it.
    void Erase(const QString& foldedName) {
        const size_t i = Place(foldedName);
        if (i >= children.size()) return;
        if (index) index->erase(children[i].first);
        if (i + 1 < children.size()) {
            children[i] = std::move(children.back());
            if (index) (*index)[children[i].first] = i;
        }
        children.pop_back();
    }
    void AddPath(const QString& windowsPath) {
        if (path.isNull())
            path = windowsPath;
        else
            morePaths.append(windowsPath);
    }
    template <typename Use>
    void ForEachPath(Use use) const {
        if (!path.isNull()) use(path);
        for (const QString& p : morePaths) use(p);
    }
};

// A kept mapping: the Linux path, its clean absolute form (the folder the
// next name of a longer path is looked up in) and that form's node, so a
// walk from it starts where this one ended.
struct Mapping {
    QString linuxPath;
    QString folder;
    MappedNode* node = nullptr;
};

struct Lookups {
    int depth = 0;
    KeptByPath<FolderListing> folders;
    ByPath<Mapping> mapped;  // absolute Windows path -> its mapping
    // The same, by the case-folded Linux path: found when an entry on the way changes.
    MappedNode mappedTo;
    QHash<QString, QString> machines;  // machine name -> MachineFolder
    KeptStatuses present;              // entries found as named, in folders not listed, with their status
    void ClearMapped() {
        mapped.clear();
        mappedTo.Clear();
        machines.clear();
    }
    void Clear() {
        folders.Clear();
        present.Clear();
        ClearMapped();
    }
};
Lookups gLookups;
const bool kRegistered = (AddPlatformResetHook([] { gLookups.Clear(); }), true);

bool Caching() { return gLookups.depth > 0; }

// text.toCaseFolded(), with ASCII folded without the Unicode tables (among
// ASCII, folding maps A-Z alone): the kept paths are long and mostly ASCII.
QString Folded(const QString& text) {
    const char16_t* const chars = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    // One pass without a branch a unit, then one more for a text to fold.
    char16_t all = 0;
    bool upper = false;
    for (qsizetype i = 0; i < size; ++i) {
        all |= chars[i];
        upper |= char16_t(chars[i] - u'A') < 26;
    }
    if (all >= 0x80) return text.toCaseFolded();
    if (!upper) return text;
    QString out(size, Qt::Uninitialized);
    char16_t* const folded = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < size; ++i) folded[i] = char16_t(chars[i] + (char16_t(chars[i] - u'A') < 26 ? 32 : 0));
    return out;
}
// The same of a view, as one new text.
QString Folded(QStringView text) {
    const char16_t* const chars = reinterpret_cast<const char16_t*>(text.data());
    const qsizetype size = text.size();
    char16_t all = 0;
    for (qsizetype i = 0; i < size; ++i) all |= chars[i];
    if (all >= 0x80) return text.toString().toCaseFolded();
    QString out(size, Qt::Uninitialized);
    char16_t* const folded = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < size; ++i) folded[i] = char16_t(chars[i] + (char16_t(chars[i] - u'A') < 26 ? 32 : 0));
    return out;
}

// The entries of a folder read with the system's own directory calls: the
// C library's opendir adds a status call per folder to find out what the
// open already settles (O_DIRECTORY refuses anything else).
class FolderReader {
public:
    explicit FolderReader(const char* path) : fd_(::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK)) {
        if (fd_ >= 0) buffer_ = std::make_unique_for_overwrite<Entry[]>(kEntries);
    }
    ~FolderReader() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;
    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    // The next entry, null at the end (or on a read error, as readdir ends).
    const struct dirent64* Next() {
        if (at_ >= filled_) {
            const ssize_t n = ::getdents64(fd_, buffer_.get(), kEntries * sizeof(Entry));
            if (n <= 0) return nullptr;
            filled_ = size_t(n);
            at_ = 0;
        }
        const auto* e = reinterpret_cast<const struct dirent64*>(reinterpret_cast<const char*>(buffer_.get()) + at_);
        at_ += e->d_reclen;
        return e;
    }

private:
    int fd_;
    // On the heap, as the C library keeps it: a walk down a deep folder
    // chain may hold one reader a level.
    using Entry = struct dirent64;
    static constexpr size_t kEntries = 32768 / sizeof(Entry);
    std::unique_ptr<Entry[]> buffer_;
    size_t at_ = 0, filled_ = 0;
};

FolderListing ReadListing(const QString& dir) {
    FolderListing listing;
    FolderReader d(QFile::encodeName(dir).constData());
    if (!d.IsOpen()) {
        // A missing folder, or a file, has no entries; any other failure
        // leaves the names to be tested one by one.
        listing.known = errno == ENOENT || errno == ENOTDIR;
        return listing;
    }
    listing.known = true;
    while (const struct dirent64* e = d.Next()) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        const QString name = QFile::decodeName(e->d_name);
        listing.byFolded[Folded(name)].append(name);
    }
    return listing;
}

// The name of an existing entry of dir matching name case-insensitively
// (the name itself when it exists).
QString MatchEntry(const QString& dir, const QString& name) {
    if (Caching()) {
        FolderListing* it = gLookups.folders.Find(dir);
        if (!it) {
            // Most names are written as they stand on disk: one status call
            // settles them, where a listing would read the whole folder.
            // The listing is read for the names that are not there as given.
            const QString path = Below(dir, name);
            if (gLookups.present.Find(path)) return name;
            struct stat st;
            if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
                // The status is kept too: the caller's next question is most
                // often the file's length or date.
                gLookups.present.Insert(path, EntryStatus{unsigned(st.st_mode), qint64(st.st_size),
                                                          qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec)});
                return name;
            }
            it = &gLookups.folders.Insert(dir, ReadListing(dir));
        }
        if (it->known) {
            const auto names = it->byFolded.constFind(Folded(name));
            if (names == it->byFolded.constEnd()) return {};
            // Names that differ only in case have no order of their own: the
            // first listed, as a listing of the folder would give it.
            return names->contains(name) ? name : names->first();
        }
    }
    if (QFileInfo::exists(dir + QLatin1Char('/') + name)) return name;
    QDir d(dir);
    const QStringList entries = d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0) return e;
    return {};
}

// Resolves components below an existing base folder; the base is never left.
QString ResolveBelow(const QString& base, const QStringList& parts) {
    // The folder reached so far as one text, with where each of its names
    // was appended, so ".." steps back without every level's text kept.
    QString current = QDir::cleanPath(base);
    const qsizetype baseLength = current.size();
    std::vector<qsizetype> starts;  // current.left(starts[i]) is the folder holding name i
    size_t existing = 0;            // leading names that exist
    bool missing = false;
    for (const QString& p : parts) {
        if (p.isEmpty() || p == QLatin1String(".")) continue;
        if (p == QLatin1String("..")) {
            if (!starts.empty()) {
                current.truncate(starts.back());
                starts.pop_back();
            }
            if (starts.size() <= existing) {
                existing = starts.size();
                missing = false;
            }
            continue;
        }
        QString name = p;
        if (!missing) {
            QString m = MatchEntry(current, p);
            if (!m.isEmpty()) {
                name = std::move(m);
                existing = starts.size() + 1;
            } else {
                missing = true;
            }
        }
        starts.push_back(current.size());
        if (!current.endsWith(QLatin1Char('/'))) current += QLatin1Char('/');
        current += name;
    }
    QStringView tail = QStringView(current).mid(baseLength);
    if (tail.startsWith(QLatin1Char('/'))) tail = tail.mid(1);
    QString out = base;
    if (!tail.isEmpty()) {
        if (!out.endsWith(QLatin1Char('/'))) out += QLatin1Char('/');
        out += tail;
    }
    return out;
}

QStringList SplitParts(const QString& s) {
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s[i] == QLatin1Char('\\') || s[i] == QLatin1Char('/')) {
            parts.append(s.mid(start, i - start));
            start = i + 1;
        }
    parts.append(s.mid(start));
    return parts;
}

// The program folder's Windows name.
constexpr QStringView kProgramFolderName(u"C:\\Program Files\\Oltrane");

// The components of a drive path below the program folder's Windows name;
// nothing when the path is elsewhere, also when ".." climbs out of it.
// Whether a path may lie below the program folder's Windows name: false
// settles most paths without a copy or a split.
bool MayBeBelowProgramFolder(QStringView path) {
    static const QStringView lastName = kProgramFolderName.mid(kProgramFolderName.lastIndexOf(u'\\') + 1);
    if (path.size() < 3 || path[1] != QLatin1Char(':') ||
        (path[2] != QLatin1Char('\\') && path[2] != QLatin1Char('/')) ||
        path.left(1).compare(kProgramFolderName.left(1), Qt::CaseInsensitive) != 0)
        return false;
    // Asked for every drive path mapped: an ASCII path (nearly all) is
    // searched without the Unicode case tables, where folding is A-Z alone.
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    bool ascii = true;
    for (const QChar c : path) ascii = ascii && c.unicode() < 0x80;
    for (const QChar c : lastName) ascii = ascii && c.unicode() < 0x80;
    if (!ascii) return path.contains(lastName, Qt::CaseInsensitive);
    const qsizetype m = lastName.size();
    if (m == 0) return true;
    const char16_t first = lower(lastName[0].unicode());
    for (qsizetype i = 0; i + m <= path.size(); ++i) {
        if (lower(path[i].unicode()) != first) continue;
        qsizetype j = 1;
        while (j < m && lower(path[i + j].unicode()) == lower(lastName[j].unicode())) ++j;
        if (j == m) return true;
    }
    return false;
}

std::optional<QStringList> BelowProgramFolder(const QString& path) {
    if (!MayBeBelowProgramFolder(path)) return std::nullopt;
    const auto components = [](const QString& text) {
        QStringList parts = SplitParts(text);
        parts.removeAll(QString());
        parts.removeAll(QStringLiteral("."));
        return parts;
    };
    QStringList parts = components(path.mid(2));
    static const QStringList folder = components(kProgramFolderName.mid(2).toString());
    if (parts.size() < folder.size()) return std::nullopt;
    for (qsizetype i = 0; i < folder.size(); ++i)
        if (parts[i].compare(folder[i], Qt::CaseInsensitive) != 0) return std::nullopt;
    parts.remove(0, folder.size());
    qsizetype depth = 0;
    for (const QString& p : parts) {
        depth += p == QLatin1String("..") ? -1 : 1;
        if (depth < 0) return std::nullopt;
    }
    return parts;
}

// A share name is one component of the machine's shares folder: "..", "."
// and an empty name would reach the machine's own folder or the listing of
// its shares, so they name no share.
bool IsShareName(const QString& share) {
    return !share.isEmpty() && share != QLatin1String(".") && share != QLatin1String("..") &&
           !share.contains(QLatin1Char('/')) && !share.contains(QLatin1Char('\\'));
}

QString MachineShare(const QString& machineFolder, const QString& machine, const QString& share) {
    QString base = machineFolder.isEmpty() ? MachinePlace(machine) : machineFolder;
    QString shares = base + QStringLiteral("/shares");
    // No share name holds a colon, so nothing is there: a missing share.
    if (!IsShareName(share)) return shares + QStringLiteral("/:none");
    QString m = MatchEntry(shares, share);
    return shares + QLatin1Char('/') + (m.isEmpty() ? share : m);
}
}  // namespace

QString MachineFolder(const QString& machine) {
    if (!IsMachineName(machine)) return {};
    if (Caching()) {
        const auto it = gLookups.machines.constFind(machine);
        if (it != gLookups.machines.constEnd()) return *it;
    }
    QString machines = WorldRoot() + QStringLiteral("/machines");
    QString m = MatchEntry(machines, machine);
    if (m.isEmpty() && machine.contains(QLatin1Char('.')))
        m = MatchEntry(machines, machine.section(QLatin1Char('.'), 0, 0));
    QString folder;
    if (!m.isEmpty() && QFileInfo(machines + QLatin1Char('/') + m).isDir()) folder = machines + QLatin1Char('/') + m;
    if (Caching()) gLookups.machines.insert(machine, folder);
    return folder;
}

namespace {
QString MapPath(const QString& path) {
    if (path.startsWith(QLatin1String("\\\\")) || path.startsWith(QLatin1String("//"))) {
        QStringList parts = SplitParts(path.mid(2));
        QString machine = parts.value(0);
        // \\NAME and \\NAME\ are the machine's shares; \\NAME\\rest names an empty share.
        if (parts.size() < 2 || (parts.size() == 2 && parts[1].isEmpty())) {
            QString mf = MachineFolder(machine);
            return (mf.isEmpty() ? MachinePlace(machine) : mf) + QStringLiteral("/shares");
        }
        QString share = MachineShare(MachineFolder(machine), machine, parts.value(1));
        return ResolveBelow(share, parts.mid(2));
    }
    if (const std::optional<QStringList> rest = BelowProgramFolder(path)) {
        const QString folder = LinuxProgramFolder();
        return ResolveBelow(folder.isEmpty() ? QDir::currentPath() : folder, *rest);
    }
    if (path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].isLetter()) {
        QString comp = ComputerName();
        QString share = MachineShare(MachineFolder(comp), comp, path.left(1).toUpper() + QLatin1Char('$'));
        return ResolveBelow(share, SplitParts(path.mid(2)));
    }
    if (path.startsWith(QLatin1Char('/'))) return ResolveBelow(QStringLiteral("/"), SplitParts(path.mid(1)));
    return ResolveBelow(QDir::currentPath(), SplitParts(path));
}

// A clean absolute form of a Linux path, as the folder keys are.
// Whether an absolute path is clean as it stands: no empty, "." or ".."
// name and no slash at its end (but the root's).
bool IsCleanAbsolute(QStringView path) {
    if (path.isEmpty() || path[0] != QLatin1Char('/')) return false;
    if (path.size() == 1) return true;
    if (path.back() == QLatin1Char('/')) return false;
    qsizetype start = 1;  // of the current name
    for (qsizetype i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != QLatin1Char('/')) continue;
        const QStringView name = path.mid(start, i - start);
        if (name.isEmpty() || name == u"." || name == u"..") return false;
        start = i + 1;
    }
    return true;
}

QString CleanAbsolute(const QString& linuxPath) {
    // Most paths asked about are the clean ones the mapping made.
    if (IsCleanAbsolute(linuxPath)) return linuxPath;
    return QDir::cleanPath(QDir::isAbsolutePath(linuxPath) ? linuxPath : QDir::current().absoluteFilePath(linuxPath));
}

// The mappings that may have passed through the entry at path go. A mapping
// names each component it passed as found on disk, or as given when missing
// (then it differs from the entry's name at most in case), so its case-folded
// result lies at or below the folded path. A machine folder is found through
// its name's first label too, so a change among the machine folders (or
// above them) forgets every mapping.
void ForgetMappingsThrough(const QString& path) {
    const QString machines = WorldRoot() + QStringLiteral("/machines");
    const bool aboveMachines = path == machines || machines.startsWith(Below(path, QString()));
    const bool aMachine = path.startsWith(Below(machines, QString())) &&
                          !QStringView(path).mid(machines.size() + 1).contains(QLatin1Char('/'));
    if (aboveMachines || aMachine) {
        gLookups.ClearMapped();
        return;
    }
    MappedNode* parent = nullptr;
    MappedNode* node = &gLookups.mappedTo;
    QString name;
    for (const QString& part : Folded(path).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        MappedNode* const child = node->Find(part);
        if (!child) return;  // nothing was mapped through it
        parent = node;
        node = child;
        name = part;
    }
    if (!parent) {
        gLookups.ClearMapped();
        return;
    }
    std::vector<const MappedNode*> pending{node};
    while (!pending.empty()) {
        const MappedNode* n = pending.back();
        pending.pop_back();
        n->ForEachPath([](const QString& windowsPath) { gLookups.mapped.erase(windowsPath); });
        for (const auto& [childName, c] : n->children) pending.push_back(c.get());
    }
    parent->Erase(name);
}

// What was kept of the entry at path and of everything below it goes (the
// entry was replaced or removed).
void ForgetSubtree(const QString& path) {
    const QString prefix = Below(path, QString());
    gLookups.folders.ForgetSubtree(path, prefix);
    gLookups.present.ForgetSubtree(path, prefix);
    ForgetMappingsThrough(path);
}

// The kept listing of the folder holding path, with the entry's name; null
// when that folder's listing is not kept.
FolderListing* ParentListing(const QString& path, QString& name) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || slash == path.size() - 1) return nullptr;
    name = path.mid(slash + 1);
    FolderListing* listing = gLookups.folders.Find(slash == 0 ? QStringLiteral("/") : path.left(slash));
    return listing && listing->known ? listing : nullptr;
}
}  // namespace

QString ShownPath(const QString& path) {
    if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("//"))) return path;
    return QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

namespace {
bool IsSeparator(QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); }

// Whether a path's mapping can stand in for the folder its children are
// resolved in: it names at least a share (\\NAME\SHARE), a drive (C:) or
// one folder, so a child is that folder's entry of the child's name.
bool MapsAFolderOfItsChildren(QStringView prefix) {
    if (prefix.size() >= 2 && IsSeparator(prefix[0]) && IsSeparator(prefix[1])) {
        const QStringView rest = prefix.mid(2);
        qsizetype sep = 0;
        while (sep < rest.size() && !IsSeparator(rest[sep])) ++sep;
        return sep > 0 && sep + 1 < rest.size() && !IsSeparator(rest[sep + 1]);
    }
    return !prefix.isEmpty();
}

// The node of a clean, case-folded Linux path, made where missing.
MappedNode* MappedNodeOf(const QString& folded) {
    MappedNode* node = &gLookups.mappedTo;
    for (const QString& part : folded.split(QLatin1Char('/'), Qt::SkipEmptyParts)) node = node->Child(part);
    return node;
}

// folder: the clean absolute form of linuxPath; node: that of its case-folded form.
void KeepMapping(const QString& path, const QString& linuxPath, const QString& folder, MappedNode* node) {
    gLookups.mapped.insert_or_assign(path, Mapping{linuxPath, folder, node});
    node->AddPath(path);
}
}  // namespace

QString ToLinuxPath(const QString& path) {
    if (!Caching()) return MapPath(path);
    // A relative path depends on the current directory, so it is not kept.
    const bool absolute = path.startsWith(QLatin1Char('\\')) || path.startsWith(QLatin1Char('/')) ||
                          (path.size() >= 2 && path[1] == QLatin1Char(':'));
    if (!absolute) return MapPath(path);
    const auto it = gLookups.mapped.find(QStringView(path));
    if (it != gLookups.mapped.end()) return it->second.linuxPath;
    // A folder named with a separator at its end (as listings name it) maps
    // as the folder itself, where the path has a share, a drive or a native
    // folder before that separator; other forms map in full below.
    if (IsSeparator(path.back())) {
        const QString folder = path.left(path.size() - 1);
        const bool unc = folder.size() >= 2 && IsSeparator(folder[0]) && IsSeparator(folder[1]);
        const bool drive = folder.size() >= 2 && folder[1] == QLatin1Char(':') && folder[0].isLetter();
        const bool native = folder.size() >= 2 && folder[0] == QLatin1Char('/') && !IsSeparator(folder[1]);
        if ((unc && MapsAFolderOfItsChildren(folder)) || drive || native) return ToLinuxPath(folder);
    }
    // Paths of one load share their folders: from the longest folder of the
    // path already mapped, each further name is one lookup in the folder
    // before it, and every folder on the way is kept for the next path.
    // A name that resolves otherwise (".", "..", an empty one, the program
    // folder's own name) is where the walk back stops and maps in full; so
    // is a few dozen names back, so a path of any depth costs a bounded
    // number of copies of it.
    constexpr size_t kMostNamesBack = 32;
    // No prefix of a path that does not name the program folder's last
    // name anywhere can lie below the program folder.
    const bool mayBeBelow = MayBeBelowProgramFolder(path);
    std::vector<qsizetype> ends;  // ends of the prefixes still to map, longest first
    std::vector<QString> keys;    // those prefixes
    QString current = path;       // the prefix the walk back is at
    QString linuxPath;
    // The folder the next name is looked up in, and its kept form.
    QString folder;
    MappedNode* node = nullptr;
    for (qsizetype end = path.size();;) {
        qsizetype sep = end - 1;
        while (sep >= 0 && !IsSeparator(path[sep])) --sep;
        const QStringView name = QStringView(path).mid(sep + 1, end - sep - 1);
        const bool plain = sep >= 0 && !name.isEmpty() && name != u"." && name != u"..";
        // A view: the prefix is copied only where it is a new mapping.
        const QStringView prefix = plain ? QStringView(path).left(sep) : QStringView();
        if (!plain || ends.size() == kMostNamesBack || !MapsAFolderOfItsChildren(prefix) ||
            (mayBeBelow && (MayBeBelowProgramFolder(current) || MayBeBelowProgramFolder(prefix)) &&
             BelowProgramFolder(current).has_value() != BelowProgramFolder(prefix.toString()).has_value())) {
            linuxPath = MapPath(current);
            folder = CleanAbsolute(linuxPath);
            node = MappedNodeOf(Folded(folder));
            KeepMapping(current, linuxPath, folder, node);
            break;
        }
        ends.push_back(end);
        keys.push_back(std::move(current));
        const auto kept = gLookups.mapped.find(prefix);
        if (kept != gLookups.mapped.end()) {
            linuxPath = kept->second.linuxPath;
            folder = kept->second.folder;
            node = kept->second.node;
            break;
        }
        current = prefix.toString();
        end = sep;
    }
    if (ends.empty()) return linuxPath;
    // Most paths are written as they stand on disk: where the whole rest
    // is there as given, one status call settles every name of it, as the
    // exact name comes first (and a name missing from a kept listing would
    // be appended as given all the same). A folder whose listing is kept
    // answers without a call.
    bool asGiven = false;
    if (ends.size() >= 2 && !gLookups.folders.Find(folder)) {
        qsizetype start = ends.back() - 1;  // the separator before the first name
        while (!IsSeparator(path[start])) --start;
        const qsizetype restSize = ends.front() - start - 1;
        QString whole = Below(folder, QStringView(path).mid(start + 1, restSize));
        QChar* chars = whole.data();
        for (qsizetype i = whole.size() - restSize; i < whole.size(); ++i)
            if (chars[i] == QLatin1Char('\\')) chars[i] = QLatin1Char('/');
        struct stat st;
        if (::lstat(QFile::encodeName(whole).constData(), &st) == 0) {
            asGiven = true;
            gLookups.present.Insert(whole, EntryStatus{unsigned(st.st_mode), qint64(st.st_size),
                                                       qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec)});
        }
    }
    for (size_t k = ends.size(); k-- > 0;) {
        const auto e = &ends[k];
        qsizetype sep = *e - 1;
        while (!IsSeparator(path[sep])) --sep;
        const QStringView name = QStringView(path).mid(sep + 1, *e - sep - 1);
        const QString found = asGiven ? QString() : MatchEntry(folder, name.toString());
        const QStringView entry = found.isEmpty() ? name : QStringView(found);
        // The mapping is most often the clean folder itself: one text for both.
        const bool same = linuxPath.isSharedWith(folder) || linuxPath == folder;
        folder = Below(folder, entry);
        linuxPath = same ? folder : Below(linuxPath, entry);
        node = node->Child(Folded(entry));
        KeepMapping(keys[k], linuxPath, folder, node);
    }
    return linuxPath;
}

PathLookupScope::PathLookupScope() {
    // A load maps some twenty paths a GPO: room for a few thousand GPOs at
    // once spares rehashing the long keys again and again as the table grows.
    if (gLookups.depth++ == 0) {
        gLookups.mapped.reserve(1 << 15);
        gLookups.present.at.reserve(1 << 13);
        gLookups.present.holding.reserve(1 << 13);
    }
}

PathLookupScope::~PathLookupScope() {
    if (gLookups.depth > 0 && --gLookups.depth == 0) gLookups.Clear();
}

bool PathLookupScopeOpen() { return Caching(); }

void PathEntryAdded(const QString& linuxPath, bool isFolder) {
    if (!Caching()) return;
    const QString path = CleanAbsolute(linuxPath);
    ForgetSubtree(path);
    if (isFolder) gLookups.folders.Insert(path, FolderListing{true, {}});
    QString name;
    if (FolderListing* parent = ParentListing(path, name)) {
        QStringList& names = parent->byFolded[Folded(name)];
        if (!names.contains(name)) names.append(name);
    }
}

void PathEntryRemoved(const QString& linuxPath) {
    if (!Caching()) return;
    const QString path = CleanAbsolute(linuxPath);
    ForgetSubtree(path);
    QString name;
    if (FolderListing* parent = ParentListing(path, name)) {
        const QString folded = Folded(name);
        const auto names = parent->byFolded.find(folded);
        if (names != parent->byFolded.end()) {
            names->removeAll(name);
            if (names->isEmpty()) parent->byFolded.erase(names);
        }
    }
}

bool PathEntryExists(const QString& linuxPath) {
    if (!Caching()) {
        struct stat st;
        return ::lstat(QFile::encodeName(linuxPath).constData(), &st) == 0;
    }
    const QString path = CleanAbsolute(linuxPath);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || slash == path.size() - 1) return QFileInfo::exists(path);
    return !MatchEntry(slash == 0 ? QStringLiteral("/") : path.left(slash), path.mid(slash + 1)).isEmpty();
}

bool KeptEntryStatus(const QString& linuxPath, EntryStatus& status) {
    if (!Caching()) return false;
    const EntryStatus* kept = gLookups.present.Find(linuxPath);
    if (!kept) return false;
    status = *kept;
    return true;
}

void ForgetPathLookups() { gLookups.Clear(); }

bool ProvideThisComputersDrive() {
    const QString computer = ComputerName();
    if (!IsMachineName(computer)) return false;
    const QString machine = MachineFolder(computer);
    const QString shares = (machine.isEmpty() ? MachinePlace(computer) : machine) + QStringLiteral("/shares");
    for (const FolderEntry& e : ListFolder(shares, QStringLiteral("?$")))
        if (e.name[0].isLetter() && (e.isDir || e.isLink)) return true;
    const bool made = QDir().mkpath(shares) && QFile::link(QStringLiteral("/"), shares + QStringLiteral("/C$"));
    ForgetPathLookups();
    return made;
}

QString ProgramFolder() { return kProgramFolderName.toString(); }

QString LinuxProgramFolder() {
    if (gProgramFolder.isEmpty() && QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return gProgramFolder;
}

void SetProgramFolder(const QString& linuxPath) {
    gProgramFolder = linuxPath;
    gLookups.ClearMapped();
}

bool MatchesWildcard(const QString& name, const QString& pattern) {
    // "x.*" matches "x" too, as on Windows.
    if (pattern.endsWith(QLatin1String(".*")) && !name.contains(QLatin1Char('.')) &&
        MatchesWildcard(name, pattern.left(pattern.size() - 2)))
        return true;
    // Iterative glob with backtracking on the last '*'.
    int n = 0, p = 0, star = -1, mark = 0;
    const int nl = name.size(), pl = pattern.size();
    while (n < nl) {
        if (p < pl && (pattern[p] == QLatin1Char('?') || pattern[p].toUpper() == name[n].toUpper()) &&
            pattern[p] != QLatin1Char('*')) {
            ++n;
            ++p;
        } else if (p < pl && pattern[p] == QLatin1Char('*')) {
            star = p++;
            mark = n;
        } else if (star >= 0) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pl && pattern[p] == QLatin1Char('*')) ++p;
    return p == pl;
}

QList<FolderEntry> ListFolder(const QString& linuxDir, const QString& pattern, bool* ok, int* openError) {
    QList<FolderEntry> out;
    // One read of the folder: the kind of each entry comes with its name,
    // without a status call per entry (only where the file system does not
    // tell the kind).
    const QByteArray native = QFile::encodeName(linuxDir.isEmpty() ? QStringLiteral(".") : linuxDir);
    FolderReader d(native.constData());
    if (openError) *openError = d.IsOpen() ? 0 : errno;
    if (!d.IsOpen()) {
        // A folder that cannot be read lists nothing; only a missing one fails.
        struct stat st;
        const bool folder = ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode);
        if (ok) *ok = folder;
        return out;
    }
    if (ok) *ok = true;
    const int dirFd = d.Fd();
    while (const struct dirent64* e = d.Next()) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        const QString name = QFile::decodeName(e->d_name);
        if (!pattern.isEmpty() && !MatchesWildcard(name, pattern)) continue;
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
        }
        out.append({name, type == DT_DIR, type == DT_LNK});
    }
    std::sort(out.begin(), out.end(), [](const FolderEntry& a, const FolderEntry& b) {
        int c = a.name.compare(b.name, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.name < b.name;
    });
    return out;
}

QString JoinWinPath(const QString& left, const QString& right) {
    if (left.isEmpty()) return right;
    if (right.isEmpty()) return left;
    bool l = left.endsWith(QLatin1Char('\\')), r = right.startsWith(QLatin1Char('\\'));
    if (l && r) return left + right.mid(1);
    if (l || r) return left + right;
    return left + QLatin1Char('\\') + right;
}
