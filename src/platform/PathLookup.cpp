// The case-insensitive lookup of Linux paths and its cache: each folder's
// names probed or listed once, the nodes of the names found, and the
// mappings of Windows paths kept while a lookup scope is open (Paths.h),
// forgotten where the program changes an entry on the way.
#include "platform/PathLookup.h"
#include "platform/Paths.h"

#include "platform/Env.h"
#include "platform/MachineName.h"

#include "platform/PlatformState.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

using namespace pathlookup;

namespace {

// A folder's listing, read once a name of it is not found as given: the
// names one after another in one text, in listing order, with a flat
// index by the hash of their case-folded forms. Names of one folded form
// stand along their probe sequence in listing order, so the first found
// is the first listed. A folder of thousands of entries is read without
// a text or a list of its own for each.
struct FolderListing {
    bool known = false;  // false: unreadable, names are tested on disk
    QString text;
    struct Name {
        qsizetype at = 0, size = 0;
        quint64 hash = 0;
        bool gone = false;  // removed since it was read
    };
    std::vector<Name> names;
    std::vector<quint32> index;  // 1 + the place in names; 0 free

    QStringView NameAt(size_t k) const { return QStringView(text).mid(names[k].at, names[k].size); }
    // A name read or made; its text is already at the end of text when
    // inText is set.
    void Add(QStringView name, bool inText = false);
    void Remove(QStringView name);
    // The entry of exactly that name, else the first listed of its folded
    // form; false when there is none.
    bool Find(QStringView name, QStringView& found) const;

private:
    void Place(size_t k);
};

// Hashes a path given as a text or as a view into a longer one alike, so
// that a lookup by a path's beginning makes no copy of it.
struct PathHash {
    using is_transparent = void;
    // With a seed: Qt takes its fast hash only then.
    size_t operator()(QStringView text) const { return size_t(qHash(text, size_t(0x9e3779b97f4a7c15ULL))); }
};
template <typename Value>
using ByPath = std::unordered_map<QString, Value, PathHash, std::equal_to<>>;

// A name's path in a folder: one copy of each.
QString Below(QStringView dir, QStringView name) {
    const bool slash = !dir.endsWith(QLatin1Char('/'));
    QString path(dir.size() + (slash ? 1 : 0) + name.size(), Qt::Uninitialized);
    QChar* out = path.data();
    std::copy_n(dir.constData(), dir.size(), out);
    out += dir.size();
    if (slash) *out++ = QLatin1Char('/');
    std::copy_n(name.data(), name.size(), out);
    return path;
}

// What an open lookup scope keeps: one tree of the Linux entries its
// lookups met, each node an entry of its folder under its exact name.
// A node holds its whole path (the text the mapping hands out, so a later
// question about that text finds the node by the text's address), the
// path encoded for system calls, the status the lookup read, and, for a
// folder whose listing had to be read, that listing. A node also keeps
// what its name stands for under the Windows rule (the entry of that
// exact name, else the first listed of another case, else itself as a
// missing name), so a path of known folders maps with one probe a name.
// The nodes of one folder that share a case-folded name (the spellings
// a change of one of them may affect) hang on one slot of a flat table,
// and a change forgets that slot: every node below is then forgotten
// with it, as a node is live only while all its folders are. The nodes
// stand in one array and the slots in another, so the end of a scope
// frees a few blocks and each node's texts, not a tree of allocations.
using NodeId = std::uint32_t;
constexpr NodeId kNoNode = ~NodeId(0);

enum class Presence : std::uint8_t { Unknown, There, Absent };

struct Node {
    QString path;                           // clean absolute Linux path (a missing name as given); null while in base
    QByteArray native;                      // path encoded for system calls, made on first use
    NodeId parent = kNoNode;                // the folder's node
    NodeId nextTwin = kNoNode;              // the next node of the folder with the same case-folded name
    NodeId target = kNoNode;                // what the name stands for under the Windows rule; none until settled
    qsizetype nameAt = 0;                   // where the name starts in path
    Presence presence = Presence::Unknown;  // of the entry of exactly this name
    bool gone = false;                      // forgotten (the entry changed): not found again
    bool statusKept = false;
    EntryStatus status;
    std::unique_ptr<FolderListing> listing;

    // A folder found on the way to a deeper entry in one status call keeps
    // its path as the beginning of that entry's (base), made a text of its
    // own only when it is handed out.
    QString base;
    qsizetype length = 0;

    QStringView Path() const { return path.isNull() ? QStringView(base).left(length) : QStringView(path); }
    QStringView Name() const { return Path().mid(nameAt); }
};

// The nodes of a folder with one case-folded name. The key node gives the
// name compared; first is the head of the live ones (none once forgotten).
struct Slot {
    quint64 hash = 0;
    NodeId parent = kNoNode;
    NodeId key = kNoNode;  // kNoNode: the slot is free
    NodeId first = kNoNode;
};

bool IsAsciiPath(QStringView text) {
    char16_t all = 0;
    for (const QChar c : text) all |= c.unicode();
    return all < 0x80;
}

QString Folded(QStringView text);
bool IsCleanAbsolute(QStringView path);

// Four UTF-16 units at once: A-Z of each lower-cased, other ASCII kept.
// (Units beyond ASCII come out changed in some fixed way; texts holding
// them are compared and hashed by their folded form.)
constexpr quint64 kLanes = 0x0001000100010001ULL;
constexpr quint64 kNonAscii = 0xFF80FF80FF80FF80ULL;
quint64 FoldAscii4(quint64 w) {
    const quint64 fromA = w + kLanes * (0x80 - u'A');
    const quint64 pastZ = w + kLanes * (0x80 - u'Z' - 1);
    return w | ((fromA & ~pastZ & (kLanes * 0x80)) >> 2);
}
// The units of a text from i, up to four, as one word (zeros past the end).
quint64 Word(const QChar* text, qsizetype i, qsizetype size) {
    quint64 w = 0;
    if (size - i >= 4) {
        std::memcpy(&w, text + i, 8);
        return w;
    }
    for (qsizetype k = size - i; k-- > 0;) w = (w << 16) | text[i + k].unicode();
    return w;
}

// A path encoded for system calls as QFile::encodeName does, ASCII (nearly
// every path) without the codec.
QByteArray EncodeName(QStringView path) {
    const qsizetype size = path.size();
    QByteArray out(size, Qt::Uninitialized);
    char* const bytes = out.data();
    char16_t all = 0;
    qsizetype i = 0;
#if defined(__SSE2__)
    // Eight units a step: narrowed with saturation, so any unit beyond
    // ASCII shows in the units or'ed together.
    __m128i any = _mm_setzero_si128();
    for (; i + 8 <= size; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(path.data() + i));
        any = _mm_or_si128(any, units);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + i), _mm_packus_epi16(units, units));
    }
    alignas(16) char16_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), any);
    for (const char16_t lane : lanes) all |= lane;
#endif
    for (; i < size; ++i) {
        const char16_t c = path[i].unicode();
        all |= c;
        bytes[i] = char(c);
    }
    if (all < 0x80) return out;
    return QFile::encodeName(path.toString());
}

// A hash of a folder's node and the case-folded form of a name in it,
// four units a step: it is taken for every name of every path looked up.
quint64 FoldedHash(NodeId parent, QStringView name, bool folded = false) {
    const QChar* const chars = name.data();
    const qsizetype size = name.size();
    quint64 h = (quint64(parent) + 1) * 0x9e3779b97f4a7c15ULL ^ quint64(size);
    quint64 high = 0;
    // Each step carries the low bits up; the end brings the high ones down,
    // as the table places by the low bits.
    for (qsizetype i = 0; i < size; i += 4) {
        const quint64 w = Word(chars, i, size);
        high |= w;
        h = (h ^ FoldAscii4(w)) * 0xff51afd7ed558ccdULL;
        h = (h << 23) | (h >> 41);
    }
    if ((high & kNonAscii) && !folded) return FoldedHash(parent, Folded(name), true);
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    return h ^ (h >> 29);
}

// Whether two names are the same but for case, as the folded forms compare.
bool SameFolded(QStringView a, QStringView b) {
    if (a == b) return true;
    const qsizetype size = a.size();
    if (size == b.size()) {
        quint64 high = 0;
        bool same = true;
        for (qsizetype i = 0; i < size && same; i += 4) {
            const quint64 x = Word(a.data(), i, size), y = Word(b.data(), i, size);
            high |= x | y;
            same = FoldAscii4(x) == FoldAscii4(y);
        }
        if (!(high & kNonAscii)) return same;
    } else if (IsAsciiPath(a) && IsAsciiPath(b)) {
        return false;
    }
    return Folded(a) == Folded(b);
}

void FolderListing::Place(size_t k) {
    const size_t mask = index.size() - 1;
    size_t i = size_t(names[k].hash) & mask;
    while (index[i] != 0) i = (i + 1) & mask;
    index[i] = quint32(k + 1);
}

void FolderListing::Add(QStringView name, bool inText) {
    Name entry;
    entry.size = name.size();
    if (inText) {
        entry.at = text.size() - name.size();
    } else {
        entry.at = text.size();
        text.append(name);
    }
    entry.hash = FoldedHash(0, name);
    names.push_back(entry);
    if (2 * names.size() > index.size()) {
        index.assign(std::bit_ceil(std::max<size_t>(64, 4 * names.size())), 0);
        for (size_t k = 0; k < names.size(); ++k) Place(k);
    } else {
        Place(names.size() - 1);
    }
}

bool FolderListing::Find(QStringView name, QStringView& found) const {
    if (index.empty()) return false;
    const quint64 hash = FoldedHash(0, name);
    const size_t mask = index.size() - 1;
    bool any = false;
    for (size_t i = size_t(hash) & mask; index[i] != 0; i = (i + 1) & mask) {
        const Name& entry = names[index[i] - 1];
        if (entry.gone || entry.hash != hash) continue;
        const QStringView candidate = QStringView(text).mid(entry.at, entry.size);
        if (candidate == name) {
            found = candidate;
            return true;
        }
        if (!any && SameFolded(candidate, name)) {
            found = candidate;
            any = true;
        }
    }
    return any;
}

void FolderListing::Remove(QStringView name) {
    if (index.empty()) return;
    const quint64 hash = FoldedHash(0, name);
    const size_t mask = index.size() - 1;
    for (size_t i = size_t(hash) & mask; index[i] != 0; i = (i + 1) & mask) {
        Name& entry = names[index[i] - 1];
        if (!entry.gone && entry.hash == hash && QStringView(text).mid(entry.at, entry.size) == name) entry.gone = true;
    }
}

// A kept mapping of a Windows path: the Linux path it gave and the node
// of that path, whose life is the mapping's.
struct Mapping {
    QString linuxPath;
    NodeId node = kNoNode;
};

// The kept mappings of whole Windows paths: open addressing with each
// path's hash kept beside it, so a path is hashed once whether it is found
// or added, and a mapping found out of date is written over in place.
class MappedPaths {
public:
    struct Entry {
        QString path;
        Mapping mapping;
        size_t hash = 0;
    };
    static size_t HashOf(const QString& path) { return PathHash{}(path); }
    const Mapping* Find(const QString& path, size_t hash) const {
        if (entries_.empty()) return nullptr;
        const size_t mask = entries_.size() - 1;
        for (size_t i = hash & mask; !entries_[i].path.isNull(); i = (i + 1) & mask)
            if (entries_[i].hash == hash && entries_[i].path == path) return &entries_[i].mapping;
        return nullptr;
    }
    void Put(const QString& path, size_t hash, Mapping mapping) {
        if (2 * (used_ + 1) > entries_.size()) Grow();
        const size_t mask = entries_.size() - 1;
        size_t i = hash & mask;
        while (!entries_[i].path.isNull() && !(entries_[i].hash == hash && entries_[i].path == path))
            i = (i + 1) & mask;
        if (entries_[i].path.isNull()) {
            ++used_;
            entries_[i].path = path;
            entries_[i].hash = hash;
        }
        entries_[i].mapping = std::move(mapping);
    }
    void Clear() {
        if (used_ == 0) return;
        // The table keeps its room for the next load, unless a huge one grew it.
        if (entries_.size() > (size_t(1) << 17))
            std::vector<Entry>().swap(entries_);
        else
            std::fill(entries_.begin(), entries_.end(), Entry());
        used_ = 0;
    }

private:
    void Grow() {
        std::vector<Entry> old(std::max<size_t>(4096, entries_.size() * 2));
        old.swap(entries_);
        const size_t mask = entries_.size() - 1;
        for (Entry& e : old) {
            if (e.path.isNull()) continue;
            size_t i = e.hash & mask;
            while (!entries_[i].path.isNull()) i = (i + 1) & mask;
            entries_[i] = std::move(e);
        }
    }
    std::vector<Entry> entries_;
    size_t used_ = 0;
};

// The names of the path walked last, each with where it ends and the node
// it reached: paths of one load come in runs that share their folders, so
// the next walk starts at the deepest folder they share, without a probe
// for each name before it.
struct WalkMemo {
    QString path;
    QVarLengthArray<std::pair<qsizetype, NodeId>, 24> steps;
    void Clear() {
        path.clear();
        steps.clear();
    }
};

// The folder of the entry changed last and its one node, while the count
// of nodes come beside another of their name is what it was.
struct ForgetMemo {
    QString folder;
    NodeId node = kNoNode;
    size_t twins = 0;
};

struct Lookups {
    int depth = 0;
    WalkMemo lastWindows, lastLinux;
    ForgetMemo lastForget;
    size_t twins = 0;         // nodes that joined a slot holding a live node
    std::vector<Node> nodes;  // 0 is "/" once any is there
    std::vector<Slot> slots;  // open addressing, a power of two long
    size_t slotsUsed = 0;
    // The nodes of recent path texts by the texts' addresses, one a place:
    // a question about a path most often comes soon after its mapping.
    static constexpr size_t kRecentTexts = 1024;
    std::array<std::pair<const QChar*, NodeId>, kRecentTexts> byText{};
    static size_t TextPlace(const QChar* text) { return (quintptr(text) >> 4) & (kRecentTexts - 1); }
    MappedPaths mapped;     // absolute Windows path -> its mapping
    ByPath<Mapping> roots;  // a share or drive as written -> its folder
    // The status a caller read of one path (PathStatusRead), until a walk
    // takes it or the scope is told of a change.
    QByteArray notedNative;
    struct stat noted {};
    QHash<QString, QString> machines;  // machine name -> MachineFolder
    void ClearMapped() {
        lastWindows.Clear();
        mapped.Clear();
        roots.clear();
        machines.clear();
    }
    void Clear() {
        ClearMapped();
        notedNative.clear();
        lastLinux.Clear();
        lastForget = ForgetMemo();
        twins = 0;
        byText.fill({nullptr, kNoNode});
        // The arrays keep their room for the next load, unless a huge one
        // left them far larger than loads need.
        constexpr size_t kKeptRoom = size_t(1) << 16;
        nodes.clear();
        if (nodes.capacity() > kKeptRoom) std::vector<Node>().swap(nodes);
        if (slots.size() > 2 * kKeptRoom) std::vector<Slot>().swap(slots);
        std::fill(slots.begin(), slots.end(), Slot());
        slotsUsed = 0;
    }
};
Lookups gLookups;
const bool kRegisteredPaths = (AddPlatformResetHook([] { gLookups.Clear(); }), true);

bool Caching() { return gLookups.depth > 0; }

NodeId RootNode() {
    if (gLookups.nodes.empty()) {
        Node root;
        root.path = QStringLiteral("/");
        root.nameAt = 1;
        root.presence = Presence::There;
        root.target = 0;
        gLookups.nodes.push_back(std::move(root));
        const QChar* const text = gLookups.nodes[0].path.constData();
        gLookups.byText[Lookups::TextPlace(text)] = {text, 0};
    }
    return 0;
}

// Live: neither the node nor any folder above it was forgotten.
bool Alive(NodeId n) {
    const std::vector<Node>& nodes = gLookups.nodes;
    if (n >= nodes.size()) return false;
    for (; n != kNoNode; n = nodes[n].parent)
        if (nodes[n].gone) return false;
    return true;
}

// The deepest step of the memo that path shares (the same text up to a
// name's end), where its node is live; -1 for none.
qsizetype SharedStep(const WalkMemo& memo, QStringView path) {
    for (qsizetype j = memo.steps.size(); j-- > 0;) {
        const qsizetype end = memo.steps[j].first;
        if (end > path.size() || (end < path.size() && path[end] != QLatin1Char('/') && path[end] != QLatin1Char('\\')))
            continue;
        if (std::memcmp(path.data(), memo.path.constData(), size_t(end) * sizeof(QChar)) != 0) continue;
        return Alive(memo.steps[j].second) ? j : -1;
    }
    return -1;
}

// Where a search of the slots ended: the slot found, or the free place a
// new one would take. Good for a node made right after it, before any
// other slot is made.
struct Probe {
    size_t at = SIZE_MAX;
    bool found = false;
};

Slot* FindSlot(NodeId parent, QStringView name, quint64 hash, Probe* probe = nullptr) {
    std::vector<Slot>& slots = gLookups.slots;
    if (slots.empty()) return nullptr;
    const size_t mask = slots.size() - 1;
    for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
        Slot& s = slots[i];
        const bool found =
            s.key != kNoNode && s.hash == hash && s.parent == parent && SameFolded(gLookups.nodes[s.key].Name(), name);
        if (s.key == kNoNode || found) {
            if (probe) *probe = Probe{i, found};
            return found ? &s : nullptr;
        }
    }
}

void GrowSlots() {
    std::vector<Slot> old;
    old.swap(gLookups.slots);
    gLookups.slots.assign(std::max<size_t>(4096, old.size() * 2), Slot());
    const size_t mask = gLookups.slots.size() - 1;
    for (const Slot& s : old) {
        if (s.key == kNoNode) continue;
        size_t i = size_t(s.hash) & mask;
        while (gLookups.slots[i].key != kNoNode) i = (i + 1) & mask;
        gLookups.slots[i] = s;
    }
}

// The slot of a name in a folder, made (keyed by node key) where missing.
Slot& SlotFor(NodeId parent, QStringView name, quint64 hash, NodeId key, const Probe* probe = nullptr) {
    if (probe && probe->found) return gLookups.slots[probe->at];
    const bool room = 2 * (gLookups.slotsUsed + 1) <= gLookups.slots.size();
    if (!probe || probe->at == SIZE_MAX || !room) {
        if (Slot* s = FindSlot(parent, name, hash)) return *s;
        probe = nullptr;
    }
    if (!room) GrowSlots();
    const size_t mask = gLookups.slots.size() - 1;
    size_t i = probe ? probe->at : size_t(hash) & mask;
    while (gLookups.slots[i].key != kNoNode) i = (i + 1) & mask;
    ++gLookups.slotsUsed;
    gLookups.slots[i] = Slot{hash, parent, key, kNoNode};
    return gLookups.slots[i];
}

// The live node of exactly that name in a folder.
NodeId OwnChild(NodeId parent, QStringView name, quint64 hash, Probe* probe = nullptr) {
    const Slot* s = FindSlot(parent, name, hash, probe);
    if (!s) return kNoNode;
    for (NodeId n = s->first; n != kNoNode; n = gLookups.nodes[n].nextTwin)
        if (gLookups.nodes[n].Name() == name) return n;
    return kNoNode;
}

// A new node of a folder; path, where given, is its whole path already made.
// probe, where given, is the search for the name just made; base, where
// given, a deeper path the node's path begins.
NodeId NewNode(NodeId parent, QStringView name, quint64 hash, Presence presence, QString path = QString(),
               const Probe* probe = nullptr, const QString& base = QString()) {
    std::vector<Node>& nodes = gLookups.nodes;
    const NodeId id = NodeId(nodes.size());
    if (path.isNull() && base.isNull()) path = Below(nodes[parent].Path(), name);
    qsizetype length = 0;
    if (path.isNull()) {
        const QStringView dir = nodes[parent].Path();
        length = dir.size() + (dir.endsWith(QLatin1Char('/')) ? 0 : 1) + name.size();
    }
    Node& node = nodes.emplace_back();
    if (path.isNull()) {
        node.base = base;
        node.length = length;
    } else {
        node.path = std::move(path);
        length = node.path.size();
    }
    node.nameAt = length - name.size();
    node.parent = parent;
    node.presence = presence;
    Slot& s = SlotFor(parent, nodes[id].Name(), hash, id, probe);
    if (s.first != kNoNode) ++gLookups.twins;
    nodes[id].nextTwin = s.first;
    s.first = id;
    if (!nodes[id].path.isNull()) {
        const QChar* const text = nodes[id].path.constData();
        gLookups.byText[Lookups::TextPlace(text)] = {text, id};
    }
    return id;
}

// The node's path as a text, made where the node kept it as the
// beginning of a deeper one.
const QString& TextOf(NodeId n) {
    Node& node = gLookups.nodes[n];
    if (node.path.isNull()) {
        node.path = node.Path().toString();
        node.base = QString();
        const QChar* const text = node.path.constData();
        gLookups.byText[Lookups::TextPlace(text)] = {text, n};
    }
    return node.path;
}

NodeId OwnOrNew(NodeId parent, QStringView name, quint64 hash, Presence presence) {
    Probe probe;
    const NodeId n = OwnChild(parent, name, hash, &probe);
    if (n == kNoNode) return NewNode(parent, name, hash, presence, QString(), &probe);
    if (presence != Presence::Unknown) gLookups.nodes[n].presence = presence;
    return n;
}

const QByteArray& NativeOf(NodeId n) {
    Node& node = gLookups.nodes[n];
    if (node.native.isNull()) node.native = EncodeName(node.Path());
    return node.native;
}

void KeepStatus(NodeId n, const struct stat& st) {
    Node& node = gLookups.nodes[n];
    node.statusKept = true;
    node.status =
        EntryStatus{unsigned(st.st_mode), qint64(st.st_size), qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec)};
}

// Asks the disk whether the node's entry is there as named; keeps the
// answer and, when it is there, its status.
bool StatAsNamed(NodeId n) {
    struct stat st;
    if (::lstat(NativeOf(n).constData(), &st) == 0) {
        gLookups.nodes[n].presence = Presence::There;
        KeepStatus(n, st);
        return true;
    }
    gLookups.nodes[n].presence = Presence::Absent;
    return false;
}

FolderListing ReadListing(const QString& dir);

// What a name stands for in a folder under the Windows rule: the entry of
// exactly that name, else the first listed of another case, else the name
// as given, missing. Settled once; most names are written as they stand
// on disk, so one status call settles them (the status is kept, as the
// caller's next question is most often the entry's length or date) and
// the listing is read only for the others.
NodeId ResolveChild(NodeId parent, QStringView name) {
    const quint64 hash = FoldedHash(parent, name);
    Probe probe;
    NodeId own = OwnChild(parent, name, hash, &probe);
    if (own != kNoNode && gLookups.nodes[own].target != kNoNode) return gLookups.nodes[own].target;
    const auto settle = [](NodeId n, NodeId target) {
        gLookups.nodes[n].target = target;
        return target;
    };
    // Below a missing folder every name is missing.
    if (gLookups.nodes[parent].presence == Presence::Absent) {
        own = OwnOrNew(parent, name, hash, Presence::Absent);
        return settle(own, own);
    }
    if (!gLookups.nodes[parent].listing) {
        if (own == kNoNode) own = NewNode(parent, name, hash, Presence::Unknown, QString(), &probe);
        if (StatAsNamed(own)) return settle(own, own);
        const QString dir = TextOf(parent);
        gLookups.nodes[parent].listing = std::make_unique<FolderListing>(ReadListing(dir));
    }
    const FolderListing& listing = *gLookups.nodes[parent].listing;
    if (!listing.known) {
        // An unreadable folder: the name as given, else one in another case
        // a listing of it gives.
        if (own == kNoNode) own = NewNode(parent, name, hash, Presence::Unknown);
        if (gLookups.nodes[own].presence == Presence::Unknown && StatAsNamed(own)) return settle(own, own);
        if (gLookups.nodes[own].presence == Presence::There) return settle(own, own);
        QDir d(TextOf(parent));
        const QStringList entries = d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& e : entries)
            if (e.compare(name, Qt::CaseInsensitive) == 0) {
                const NodeId found = OwnOrNew(parent, e, hash, Presence::There);
                settle(found, found);
                return settle(own, found);
            }
        return settle(own, own);
    }
    // Names that differ only in case have no order of their own: the
    // first listed, as a listing of the folder would give it.
    QStringView listed;
    if (!listing.Find(name, listed)) {
        own = OwnOrNew(parent, name, hash, Presence::Absent);
        return settle(own, own);
    }
    if (listed == name) {
        own = OwnOrNew(parent, name, hash, Presence::There);
        return settle(own, own);
    }
    const QString first = listed.toString();
    const NodeId found = OwnOrNew(parent, first, hash, Presence::There);
    settle(found, found);
    own = OwnOrNew(parent, name, hash, Presence::Absent);
    return settle(own, found);
}

// The live node of a clean absolute Linux path (names exactly as written),
// made where missing when make is set.
// text, where given, is the path as a text of its own, kept by a node made for it.
NodeId NodeOfLinux(QStringView path, bool make, const QString* text = nullptr) {
    NodeId at = RootNode();
    qsizetype start = 1;
    WalkMemo& memo = gLookups.lastLinux;
    const qsizetype shared = SharedStep(memo, path);
    if (shared >= 0) {
        at = memo.steps[shared].second;
        start = memo.steps[shared].first + 1;
        memo.steps.resize(shared + 1);
    } else {
        memo.steps.clear();
    }
    // Copied into the memo's own text, which keeps its room.
    if (!memo.path.isDetached()) memo.path = QString();
    memo.path.resize(path.size());
    std::copy_n(path.data(), path.size(), memo.path.data());
    while (start < path.size()) {
        qsizetype end = path.indexOf(QLatin1Char('/'), start);
        if (end < 0) end = path.size();
        const QStringView name = QStringView(path).mid(start, end - start);
        const quint64 hash = FoldedHash(at, name);
        Probe probe;
        NodeId next = OwnChild(at, name, hash, &probe);
        if (next == kNoNode) {
            if (!make) return kNoNode;
            next = NewNode(at, name, hash, Presence::Unknown, end == path.size() && text ? *text : QString(), &probe);
        }
        at = next;
        memo.steps.append({end, at});
        start = end + 1;
    }
    return at;
}

// The node whose path is this very text (the mapping handed it out), found
// by its address; or none.
NodeId NodeOfText(const QString& linuxPath) {
    const QChar* const text = linuxPath.constData();
    const auto [kept, n] = gLookups.byText[Lookups::TextPlace(text)];
    return kept == text && gLookups.nodes[n].path.size() == linuxPath.size() ? n : kNoNode;
}

// The live node of a Linux path as given, found by its text or its names.
NodeId LiveNodeOf(const QString& linuxPath, bool make) {
    const NodeId n = NodeOfText(linuxPath);
    if (n != kNoNode && Alive(n)) return n;
    return NodeOfLinux(linuxPath, make, &linuxPath);
}

// text.toCaseFolded(), with ASCII folded without the Unicode tables (among
// ASCII, folding maps A-Z alone): the names are mostly ASCII.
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
        // An ASCII name (nearly all) is widened in place, without the codec.
        const size_t size = std::strlen(e->d_name);
        unsigned char all = 0;
        for (size_t i = 0; i < size; ++i) all |= static_cast<unsigned char>(e->d_name[i]);
        if (all < 0x80) {
            const qsizetype at = listing.text.size();
            listing.text.resize(at + qsizetype(size));
            QChar* const out = listing.text.data() + at;
            for (size_t i = 0; i < size; ++i) out[i] = QLatin1Char(e->d_name[i]);
            listing.Add(QStringView(listing.text).mid(at), true);
        } else {
            listing.Add(QFile::decodeName(e->d_name));
        }
    }
    return listing;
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

// What was kept of the entry at path, in any case of its names, and of
// everything below it goes (the entry was made, replaced or removed): the
// nodes of its case-folded name in every folder node of its folder's path
// in any case. A mapping names each name it passed as found on disk, or as
// given when missing (then it differs from the entry's name at most in
// case), so every mapping through the entry passes one of those nodes.
// The folder's listing, where kept, is told the change: added is the name
// there now, or none when it went. A machine folder is found through its
// name's first label too, so a change among the machine folders (or above
// them) forgets every mapping.
void ForgetEntry(const QString& path, bool added) {
    gLookups.notedNative.clear();
    const QString machines = WorldRoot() + QStringLiteral("/machines");
    // (Both forms clean: a folder of another is its beginning up to a slash.)
    const auto folderOf = [](QStringView folder, QStringView below) {
        return folder.size() == 1 ||
               (below.size() > folder.size() && below.startsWith(folder) && below[folder.size()] == QLatin1Char('/'));
    };
    const bool aboveMachines = path == machines || folderOf(path, machines);
    const bool aMachine =
        folderOf(machines, path) && !QStringView(path).mid(machines.size() + 1).contains(QLatin1Char('/'));
    if (aboveMachines || aMachine) gLookups.ClearMapped();
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || gLookups.nodes.empty()) return;
    if (path.size() == 1) {
        gLookups.Clear();
        return;
    }
    const QStringView folder = QStringView(path).left(slash);
    const QStringView name = QStringView(path).mid(slash + 1);
    // The folder changed last, found with one node in every spelling at
    // each level, while no node has come beside another of its name
    // anywhere since (a new spelling of a folder on the way would): its
    // one node.
    ForgetMemo& memo = gLookups.lastForget;
    static std::vector<NodeId> level, next;
    level.assign(1, RootNode());
    qsizetype start = 1;
    if (memo.node != kNoNode && memo.twins == gLookups.twins && memo.folder == folder && Alive(memo.node)) {
        level.assign(1, memo.node);
        start = folder.size();
    }
    bool single = true;  // one node in every spelling at each level
    for (; start < folder.size();) {
        qsizetype end = folder.indexOf(QLatin1Char('/'), start);
        if (end < 0) end = folder.size();
        const QStringView part = folder.mid(start, end - start);
        next.clear();
        for (const NodeId n : level)
            if (const Slot* s = FindSlot(n, part, FoldedHash(n, part)))
                for (NodeId m = s->first; m != kNoNode; m = gLookups.nodes[m].nextTwin) next.push_back(m);
        level.swap(next);
        if (level.empty()) return;
        single = single && level.size() == 1;
        start = end + 1;
    }
    if (single && level[0] != memo.node) {
        memo.folder = folder.toString();
        memo.node = level[0];
        memo.twins = gLookups.twins;
    }
    for (const NodeId n : level) {
        if (Slot* s = FindSlot(n, name, FoldedHash(n, name))) {
            for (NodeId m = s->first; m != kNoNode; m = gLookups.nodes[m].nextTwin) gLookups.nodes[m].gone = true;
            s->first = kNoNode;
        }
        Node& dir = gLookups.nodes[n];
        if (!dir.listing || !dir.listing->known || dir.Path() != (slash == 0 ? QStringView(u"/") : folder)) continue;
        QStringView listed;
        if (!added)
            dir.listing->Remove(name);
        else if (!dir.listing->Find(name, listed) || listed != name)
            dir.listing->Add(name);
    }
}
}  // namespace

namespace {

// A path mapped in full (MapPath), kept with the node of what it gave: a
// change on the way there forgets it.
QString MapAndKeep(const QString& path) {
    QString linuxPath = MapPath(path);
    const QString clean = CleanAbsolute(linuxPath);
    gLookups.mapped.Put(path, MappedPaths::HashOf(path), Mapping{linuxPath, NodeOfLinux(clean, true, &clean)});
    return linuxPath;
}
}  // namespace

namespace {
// The status a caller read of this very path, taken once.
bool TakeNotedStatus(const QByteArray& native, struct stat& st) {
    if (gLookups.notedNative.isEmpty() || gLookups.notedNative != native) return false;
    st = gLookups.noted;
    gLookups.notedNative.clear();
    return true;
}
}  // namespace

void PathStatusRead(const QByteArray& native, const struct stat& st) {
    if (!Caching()) return;
    gLookups.notedNative = native;
    gLookups.noted = st;
}

QString ToLinuxPath(const QString& path) {
    if (!Caching()) return MapPath(path);
    // A relative path depends on the current directory, so it is not kept.
    const bool absolute = path.startsWith(QLatin1Char('\\')) || path.startsWith(QLatin1Char('/')) ||
                          (path.size() >= 2 && path[1] == QLatin1Char(':'));
    if (!absolute) return MapPath(path);
    const size_t pathHash = MappedPaths::HashOf(path);
    if (const Mapping* kept = gLookups.mapped.Find(path, pathHash); kept && Alive(kept->node)) return kept->linuxPath;
    // The root (a share, a drive, "/") maps once; below it each name is one
    // probe in its folder's node. A path whose names resolve otherwise (".",
    // "..", an empty name, below the program folder's Windows name) maps in
    // full, as does a root that maps to no clean folder.
    qsizetype rootEnd = 0;
    if (!RootOf(path, rootEnd) || MayBeBelowProgramFolder(path)) return MapAndKeep(path);
    qsizetype restEnd = path.size();
    // A folder named with a separator at its end maps as the folder.
    if (restEnd > rootEnd + 1 && IsSeparator(path[restEnd - 1])) --restEnd;
    // The walk starts at the deepest folder shared with the path mapped
    // last (its names are known to be plain), else at the root.
    WalkMemo& memo = gLookups.lastWindows;
    qsizetype shared = SharedStep(memo, path);
    // (Every native path shares "/" with any path: the same root only.)
    if (shared >= 0 && memo.steps[0].first != rootEnd) shared = -1;
    const qsizetype firstStart = (shared >= 0 ? memo.steps[shared].first : rootEnd) + 1;
    // The further names, as their ends; each starts after the separator
    // before it. (The root alone, or with one separator after it, names
    // nothing more.)
    QVarLengthArray<qsizetype, 24> ends;
    for (qsizetype i = firstStart; restEnd >= firstStart && i <= restEnd; ++i) {
        if (i < restEnd && !IsSeparator(path[i])) continue;
        const qsizetype start = ends.isEmpty() ? firstStart : ends.back() + 1;
        const QStringView name = QStringView(path).mid(start, i - start);
        if (name.isEmpty() || name == u"." || name == u"..") return MapAndKeep(path);
        ends.append(i);
    }
    NodeId at = RootNode();
    if (shared >= 0) {
        at = memo.steps[shared].second;
        memo.steps.resize(shared + 1);
    } else {
        if (rootEnd > 0) {
            const QStringView root = QStringView(path).left(rootEnd);
            auto r = gLookups.roots.find(root);
            if (r == gLookups.roots.end() || !Alive(r->second.node)) {
                const QString rootText = root.toString();
                const QString folder = MapPath(rootText);
                const NodeId n = IsCleanAbsolute(folder) ? NodeOfLinux(folder, true, &folder) : kNoNode;
                r = gLookups.roots.insert_or_assign(rootText, Mapping{folder, n}).first;
            }
            if (r->second.node == kNoNode) return MapAndKeep(path);
            at = r->second.node;
        }
        memo.steps.clear();
        memo.steps.append({rootEnd, at});
    }
    memo.path = path;
    const auto startOf = [&](qsizetype k) { return k == 0 ? firstStart : ends[k - 1] + 1; };
    const auto nameAt = [&](qsizetype k) { return QStringView(path).mid(startOf(k), ends[k] - startOf(k)); };
    // The names already settled, one probe each.
    qsizetype k = 0;
    for (; k < ends.size(); ++k) {
        const QStringView name = nameAt(k);
        const NodeId own = OwnChild(at, name, FoldedHash(at, name));
        if (own == kNoNode || gLookups.nodes[own].target == kNoNode) break;
        at = gLookups.nodes[own].target;
        memo.steps.append({ends[k], at});
    }
    // Most paths are written as they stand on disk: where the whole rest
    // is there as given, one status call settles every name of it, as the
    // exact name comes first. A folder whose listing is kept, or that is
    // missing, answers without a call.
    if (ends.size() - k >= 2 && !gLookups.nodes[at].listing && gLookups.nodes[at].presence != Presence::Absent) {
        const qsizetype start = startOf(k);
        const qsizetype restSize = ends.back() - start;
        QString whole = Below(gLookups.nodes[at].Path(), QStringView(path).mid(start, restSize));
        QChar* chars = whole.data();
        for (qsizetype i = whole.size() - restSize; i < whole.size(); ++i)
            if (chars[i] == QLatin1Char('\\')) chars[i] = QLatin1Char('/');
        const QByteArray native = EncodeName(whole);
        struct stat st;
        if (TakeNotedStatus(native, st) || ::lstat(native.constData(), &st) == 0) {
            for (; k < ends.size(); ++k) {
                const QStringView name = nameAt(k);
                const quint64 hash = FoldedHash(at, name);
                Probe probe;
                NodeId n = OwnChild(at, name, hash, &probe);
                const bool last = k + 1 == ends.size();
                if (n == kNoNode) n = NewNode(at, name, hash, Presence::There, last ? whole : QString(), &probe, whole);
                Node& node = gLookups.nodes[n];
                node.presence = Presence::There;
                node.target = n;
                if (last) {
                    if (node.native.isNull() && node.path == whole) node.native = native;
                    KeepStatus(n, st);
                }
                at = n;
                memo.steps.append({ends[k], at});
            }
        }
    }
    for (; k < ends.size(); ++k) {
        at = ResolveChild(at, nameAt(k));
        memo.steps.append({ends[k], at});
    }
    const QString& linuxPath = TextOf(at);
    gLookups.mapped.Put(path, pathHash, Mapping{linuxPath, at});
    return linuxPath;
}

PathLookupScope::PathLookupScope() {
    // A load maps some ten paths a GPO: room for a few thousand GPOs at
    // once spares growing the tables again and again.
    if (gLookups.depth++ == 0) {
        gLookups.nodes.reserve(1 << 12);
    }
}

PathLookupScope::~PathLookupScope() {
    if (gLookups.depth > 0 && --gLookups.depth == 0) gLookups.Clear();
}

bool PathLookupScopeOpen() { return Caching(); }

void PathEntryAdded(const QString& linuxPath, bool isFolder) {
    if (!Caching()) return;
    const QString path = CleanAbsolute(linuxPath);
    ForgetEntry(path, true);
    if (!isFolder || path.size() <= 1) return;
    // A folder just made is empty: its names need no call.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const NodeId parent = NodeOfLinux(slash == 0 ? QStringView(u"/") : QStringView(path).left(slash), true);
    const QStringView name = QStringView(path).mid(slash + 1);
    const NodeId n = NewNode(parent, name, FoldedHash(parent, name), Presence::There, path);
    gLookups.nodes[n].listing = std::make_unique<FolderListing>();
    gLookups.nodes[n].listing->known = true;
}

void PathEntryRemoved(const QString& linuxPath) {
    if (!Caching()) return;
    ForgetEntry(CleanAbsolute(linuxPath), false);
}

bool PathEntryExists(const QString& linuxPath) {
    if (!Caching()) {
        struct stat st;
        return ::lstat(EncodeName(linuxPath).constData(), &st) == 0;
    }
    // A path the mapping gave: what its name stood for is known.
    const NodeId mapped = NodeOfText(linuxPath);
    if (mapped != kNoNode && gLookups.nodes[mapped].target != kNoNode && Alive(mapped))
        return gLookups.nodes[gLookups.nodes[mapped].target].presence == Presence::There;
    // Whether an entry of the name in any case is in the folder.
    const QString path = CleanAbsolute(linuxPath);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || slash == path.size() - 1) return QFileInfo::exists(path);
    const NodeId folder = NodeOfLinux(slash == 0 ? QStringView(u"/") : QStringView(path).left(slash), true);
    return gLookups.nodes[ResolveChild(folder, QStringView(path).mid(slash + 1))].presence == Presence::There;
}

bool KeptEntryStatus(const QString& linuxPath, EntryStatus& status) {
    if (!Caching() || gLookups.nodes.empty()) return false;
    NodeId n = NodeOfText(linuxPath);
    if (n == kNoNode || !Alive(n)) {
        if (!IsCleanAbsolute(linuxPath)) return false;
        n = NodeOfLinux(linuxPath, false, &linuxPath);
    }
    if (n == kNoNode || !gLookups.nodes[n].statusKept) return false;
    status = gLookups.nodes[n].status;
    return true;
}

QByteArray EncodedPath(const QString& linuxPath) {
    if (Caching()) {
        const NodeId n = NodeOfText(linuxPath);
        if (n != kNoNode) return NativeOf(n);
    }
    return EncodeName(linuxPath);
}

void ForgetPathLookups() { gLookups.Clear(); }

namespace pathlookup {
// The name of an existing entry of dir matching name case-insensitively
// (the name itself when it exists).
QString MatchEntry(const QString& dir, const QString& name) {
    if (Caching() && IsCleanAbsolute(dir)) {
        const NodeId found = ResolveChild(LiveNodeOf(dir, true), name);
        const Node& node = gLookups.nodes[found];
        if (node.presence != Presence::There) return {};
        return node.Name() == name ? name : node.Name().toString();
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

void ForgetMappedPaths() { gLookups.ClearMapped(); }
}  // namespace pathlookup
