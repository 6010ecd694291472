#include "admx/ADMXResolve.h"

#include "admx/ADMXErrors.h"
#include "foundation/OKMsgfile.h"
#include "platform/AsciiWords.h"
#include "platform/PlatformState.h"
#include "platform/Ui.h"

#include "templatemodel/StringIndex.h"

#include <QSet>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

namespace {

// An index over one file's records, valid while its stamp holds.
template <class Value>
struct FileIndex {
    std::array<qint64, 4> Stamp{-1, -1, -1, -1};
    StringIndex<Value, true> ByName;  // names in any case
};

// The presentations of one id, in chain order: nearly always one, held
// without an allocation of its own.
struct PresentationHits {
    qint32 First = 0;
    std::vector<qint32> More;
};

// Per file, by its index.
std::vector<FileIndex<qint32>> StringIndexes;
std::vector<FileIndex<qint32>> CategoryIndexes;
std::vector<FileIndex<PresentationHits>> PresentationIndexes;
std::vector<FileIndex<qint32>> DefinitionIndexes;
std::vector<FileIndex<SupportedOnEntry>> ProductIndexes;
QSet<QString> ReportedPrefixes;

const bool kRegisteredADMXResolve = KeepStartValues(PresentationCursor);

bool ValidFile(qint32 file) { return file > 0 && size_t(file) < TemplateFiles.size(); }

QString FileName(qint32 file) {
    return file >= 0 && size_t(file) < TemplateFiles.size() ? TemplateFiles[size_t(file)].Name : QString();
}

template <class Value>
FileIndex<Value>& Fresh(std::vector<FileIndex<Value>>& all, qint32 file, const std::array<qint64, 4>& stamp,
                        bool& rebuild) {
    if (all.size() <= size_t(file)) all.resize(size_t(file) + 1);
    FileIndex<Value>& index = all[size_t(file)];
    rebuild = index.Stamp != stamp;
    if (rebuild) {
        index.ByName.Clear();
        index.Stamp = stamp;
    }
    return index;
}

const FileIndex<qint32>& Strings(qint32 file) {
    const TemplateFileEntry& f = TemplateFiles[size_t(file)];
    bool rebuild = false;
    FileIndex<qint32>& index =
        Fresh(StringIndexes, file, {qint64(StringTable.size()), f.FirstString, f.LastString, 0}, rebuild);
    if (rebuild) {
        const qint32 last = std::min<qint32>(f.LastString, qint32(StringTable.size()) - 1);
        const qint32 first = std::max(f.FirstString, 1);
        if (last >= first) index.ByName.Reserve(size_t(last - first + 1));
        for (qint32 i = first; i <= last; ++i) index.ByName.Add(StringTable[size_t(i)].ID, i);
    }
    return index;
}

const FileIndex<qint32>& CategoriesOf(qint32 file) {
    const TemplateFileEntry& f = TemplateFiles[size_t(file)];
    bool rebuild = false;
    FileIndex<qint32>& index =
        Fresh(CategoryIndexes, file, {qint64(Categories.size()), f.FirstCategory, f.LastCategory, 0}, rebuild);
    if (rebuild) {
        // The chain is followed at most once per record, so a damaged chain ends.
        qint32 c = f.FirstCategory;
        for (size_t steps = 0; c > 0 && size_t(c) < Categories.size() && steps < Categories.size(); ++steps) {
            index.ByName.Add(Categories[size_t(c)].Name, c);
            c = Categories[size_t(c)].NextOfFile;
        }
    }
    return index;
}

const FileIndex<PresentationHits>& PresentationsOf(qint32 file) {
    const TemplateFileEntry& f = TemplateFiles[size_t(file)];
    bool rebuild = false;
    FileIndex<PresentationHits>& index = Fresh(
        PresentationIndexes, file, {qint64(Presentations.size()), f.FirstPresentation, f.LastPresentation, 0}, rebuild);
    if (rebuild) {
        qint32 p = f.FirstPresentation;
        for (size_t steps = 0; p > 0 && size_t(p) < Presentations.size() && steps < Presentations.size(); ++steps) {
            PresentationHits& hits = index.ByName.Add(Presentations[size_t(p)].Id, {});
            if (hits.First == 0)
                hits.First = p;
            else
                hits.More.push_back(p);
            p = Presentations[size_t(p)].NextOfFile;
        }
    }
    return index;
}

const FileIndex<qint32>& DefinitionsOf(qint32 file) {
    const TemplateFileEntry& f = TemplateFiles[size_t(file)];
    bool rebuild = false;
    FileIndex<qint32>& index =
        Fresh(DefinitionIndexes, file, {qint64(SupportedArray.size()), f.FirstSupported, f.LastSupported, 0}, rebuild);
    if (rebuild) {
        const qint32 last = std::min<qint32>(f.LastSupported, qint32(SupportedArray.size()) - 1);
        for (qint32 d = std::max(f.FirstSupported, 1); d <= last; ++d) {
            index.ByName.Add(SupportedArray[size_t(d)].Name, d);
        }
    }
    return index;
}

QString StringID(qint32 index) {
    return index > 0 && size_t(index) < StringTable.size() ? StringTable[size_t(index)].ID : QString();
}

const FileIndex<SupportedOnEntry>& ProductsOf(qint32 file) {
    bool rebuild = false;
    FileIndex<SupportedOnEntry>& index =
        Fresh(ProductIndexes, file, {qint64(SupportedOnProduct.size()), qint64(StringTable.size()), 0, 0}, rebuild);
    if (rebuild) {
        auto add = [&index](qint32 stringIndex, const SupportedOnEntry& e) {
            index.ByName.Add(StringID(stringIndex), e);
        };
        for (size_t p = 1; p < SupportedOnProduct.size(); ++p) {
            const SupportedOnProductEntry& product = SupportedOnProduct[p];
            if (product.OwnerFile != file) continue;
            add(product.DisplayName, {2, 0, qint32(p), 0, 0});
            for (size_t m = 1; m < product.Majors.size(); ++m) {
                const SupportedOnMajor& major = product.Majors[m];
                add(major.DisplayName, {3, 0, qint32(p), qint32(m), 0});
                for (size_t n = 1; n < major.Minors.size(); ++n)
                    add(major.Minors[n].DisplayName, {4, 0, qint32(p), qint32(m), qint32(n)});
            }
        }
    }
    return index;
}

// The presentation found last, while its file's chain stands as it did.
struct ChainStep {
    qint32 File = 0;
    qint32 At = 0;
    std::array<qint64, 3> Stamp{};
};
ChainStep LastPresentation;

std::array<qint64, 3> ChainStamp(qint32 file) {
    const TemplateFileEntry& f = TemplateFiles[size_t(file)];
    return {qint64(Presentations.size()), f.FirstPresentation, f.LastPresentation};
}

bool PresentationIs(qint32 p, QStringView name) {
    return p > 0 && size_t(p) < Presentations.size() && SameUpperText(Presentations[size_t(p)].Id, name);
}

// What the index would give, where it can be told without one: a file's
// policies name their presentations in the order its language file holds
// them, so the one asked for is nearly always the chain's first (the
// file's first policy) or the next after the one found last. 0 when not told.
qint32 PresentationInTurn(QStringView name, qint32 g) {
    const qint32 cursor = PresentationCursor;
    const ChainStep& last = LastPresentation;
    // The cursor is in g's chain: it is the one found, when it has the id.
    if (last.File == g && last.At > 0 && cursor == last.At + 1 && last.Stamp == ChainStamp(g) &&
        Presentations[size_t(last.At)].NextOfFile == cursor && PresentationIs(cursor, name))
        return cursor;
    // The chain's first is the first of that id; the cursor wins only when it is one of that id too.
    const qint32 head = TemplateFiles[size_t(g)].FirstPresentation;
    if (PresentationIs(head, name) && (cursor == head || !PresentationIs(cursor, name))) return head;
    return 0;
}

// The presentation of that id in file g: the one at the cursor when it is
// one of g's, else the first of g's chain.
qint32 LocalPresentation(QStringView name, qint32 g) {
    if (!ValidFile(g)) return 0;
    qint32 found = PresentationInTurn(name, g);
    if (found == 0) {
        const FileIndex<PresentationHits>& index = PresentationsOf(g);
        const PresentationHits* hit = index.ByName.Find(name);
        if (!hit || hit->First == 0) return 0;
        found = hit->First;
        if (PresentationCursor > 0 && size_t(PresentationCursor) < Presentations.size())
            for (qint32 i : hit->More)
                if (i == PresentationCursor) found = i;
    }
    PresentationCursor = found + 1;
    LastPresentation = {g, found, ChainStamp(g)};
    return found;
}

// Whether the text, upper-cased, starts with the upper-case ASCII prefix.
bool StartsUpperCased(const QString& text, QStringView prefix) {
    if (text.size() >= prefix.size()) {
        bool ascii = true;
        for (qsizetype i = 0; i < prefix.size() && ascii; ++i) ascii = text[i].unicode() < 0x80;
        if (ascii) return SameUpperText(QStringView(text).left(prefix.size()), prefix);
    }
    return text.toUpper().startsWith(prefix);
}

QStringView TextAfterFirst(QStringView text, QChar c) {
    const qsizetype at = text.indexOf(c);
    return at < 0 ? QStringView() : text.mid(at + 1);
}

}  // namespace

namespace {
// The file the reference's prefix names, and the name after the prefix.
qint32 PrefixFileOf(QStringView reference, qint32 file, QStringView& name, bool& prefixed) {
    // Looked for in place: every category, supportedOn and parent
    // reference of a load comes here, and they are short.
    qsizetype colon = -1;
    for (qsizetype i = 0; i < reference.size(); ++i)
        if (reference[i] == u':') {
            colon = i;
            break;
        }
    prefixed = colon >= 0;
    if (!prefixed) {
        name = reference;
        return file;
    }
    const QStringView prefix = reference.left(colon);
    name = reference.mid(colon + 1);
    if (file >= 0 && size_t(file) < TemplateFiles.size()) {
        const TemplateFileEntry& f = TemplateFiles[size_t(file)];
        for (size_t u = 1; u < f.Using.size(); ++u)
            if (SameUpperText(f.Using[u].Prefix, prefix)) return f.Using[u].FileIndex;
        if (SameUpperText(f.Target.Prefix, prefix)) return file;
    }
    // One box per prefix and file: a file names its prefix in every reference.
    const QString upper = prefix.toString().toUpper();
    const QString key = upper + QChar(0) + QString::number(file);
    if (!ReportedPrefixes.contains(key)) {
        ReportedPrefixes.insert(key);
        MsgBox(QStringLiteral("Unable to locate prefix '") + upper + QStringLiteral("' referenced in ADMX File '") +
                   FileName(file) + QStringLiteral("'"),
               vbOKOnly);
    }
    return 0;
}
}  // namespace

bool SameUpperText(QStringView a, QStringView b) {
    if (a.size() == b.size()) {
        bool ascii = true;
        for (qsizetype i = 0; i < a.size() && ascii; ++i) {
            const char16_t x = a[i].unicode(), y = b[i].unicode();
            if (x >= 0x80 || y >= 0x80) {
                ascii = false;
            } else if (x != y) {
                const char16_t ux = x >= u'a' && x <= u'z' ? char16_t(x - 32) : x;
                const char16_t uy = y >= u'a' && y <= u'z' ? char16_t(y - 32) : y;
                if (ux != uy) return false;
            }
        }
        if (ascii) return true;
    } else {
        // Upper-casing keeps the length of ASCII text.
        bool ascii = true;
        for (const QChar c : a) ascii = ascii && c.unicode() < 0x80;
        for (const QChar c : b) ascii = ascii && c.unicode() < 0x80;
        if (ascii) return false;
    }
    return a.toString().toUpper() == b.toString().toUpper();
}

qint32 FindPrefixFile(QString& reference, qint32 file) {
    QStringView name;
    bool prefixed = false;
    const qint32 f = PrefixFileOf(reference, file, name, prefixed);
    if (prefixed) reference = name.toString().toUpper();
    return f;
}

qint32 FindCategoryReference(const QString& reference, qint32 file) {
    if (reference.isEmpty()) return 0;
    QStringView name;
    bool prefixed = false;
    const qint32 f = PrefixFileOf(reference, file, name, prefixed);
    if (ValidFile(f))
        if (const qint32* hit = CategoriesOf(f).ByName.Find(name)) return *hit;
    DebugLog(QStringLiteral("Did not find reference for ") + reference);
    return 0;
}

qint32 ResolvePresentationRef(const QString& reference, qint32 file) {
    if (reference.isEmpty()) return 0;
    static constexpr QStringView kPrefix = u"$(PRESENTATION.";
    // The usual reference: its ASCII start compared letter by letter, the
    // first dot the prefix's own.
    int start = 1;  // 1 the prefix, 0 none, -1 not told in ASCII
    if (reference.size() < kPrefix.size()) start = -1;
    const char16_t* units = reinterpret_cast<const char16_t*>(reference.constData());
    for (qsizetype i = 0; start == 1 && i < kPrefix.size(); ++i) {
        const char16_t c = units[i];
        if (c >= 0x80)
            start = -1;
        else if ((c >= u'a' && c <= u'z' ? char16_t(c - 32) : c) != kPrefix[i].unicode())
            start = 0;
    }
    if (start == 1) {
        const QStringView after = QStringView(reference).mid(kPrefix.size());
        return LocalPresentation(after.left(std::max<qsizetype>(after.size() - 1, 0)), file);
    }
    if (start < 0 && StartsUpperCased(reference, kPrefix)) {
        // Looked up in place: a policy's reference is read once.
        const QStringView after = TextAfterFirst(reference, QLatin1Char('.'));
        return LocalPresentation(after.left(std::max<qsizetype>(after.size() - 1, 0)), file);
    }
    const qsizetype colon = reference.indexOf(QLatin1Char(':'));
    if (colon < 0) return LocalPresentation(reference, file);
    const QStringView prefix = QStringView(reference).left(colon);
    const QString name = reference.mid(colon + 1);
    for (size_t g = 1; g < TemplateFiles.size(); ++g)
        if (SameUpperText(TemplateFiles[g].Name, prefix))
            if (const qint32 p = LocalPresentation(name, qint32(g))) return p;
    if (file >= 0 && size_t(file) < TemplateFiles.size()) {
        const TemplateFileEntry& f = TemplateFiles[size_t(file)];
        for (size_t u = 1; u < f.Using.size(); ++u) {
            if (!SameUpperText(f.Using[u].Prefix, prefix)) continue;
            const QString& ns = f.Using[u].Namespace;
            const qsizetype dot = ns.lastIndexOf(QLatin1Char('.'));
            const QStringView stem = dot < 0 ? QStringView() : QStringView(ns).mid(dot + 1);
            for (size_t g = 1; g < TemplateFiles.size(); ++g)
                if (SameUpperText(TemplateFiles[g].Name, stem))
                    if (const qint32 p = LocalPresentation(name, qint32(g))) return p;
        }
    }
    if (const qint32 p = LocalPresentation(name, file)) return p;
    for (size_t g = 1; g < TemplateFiles.size(); ++g)
        if (SameUpperText(TemplateFiles[g].Target.Prefix, prefix))
            if (const qint32 p = LocalPresentation(name, qint32(g))) return p;
    MsgBox(QStringLiteral("Failed to resolve ") + reference, vbOKOnly);
    return 0;
}

SupportedOnEntry ResolveSupportedOnRef(const QString& reference, qint32 file, const QString& usedBy) {
    SupportedOnEntry result;
    if (reference.isEmpty()) return result;
    QStringView name;
    bool prefixed = false;
    const qint32 f = PrefixFileOf(reference, file, name, prefixed);
    if (ValidFile(f)) {
        if (const qint32* d = DefinitionsOf(f).ByName.Find(name)) {
            result.Kind = 1;
            result.SupportedOnIndex = *d;
            return result;
        }
        if (const SupportedOnEntry* p = ProductsOf(f).ByName.Find(name)) return *p;
    }
    QString error = QStringLiteral("Did not find reference to '") + reference + QLatin1Char('\'');
    if (!usedBy.isEmpty()) error += QStringLiteral(" named by policy '") + usedBy + QLatin1Char('\'');
    AddResolveError(error, FileName(file), reference);
    return result;
}

namespace {
qint32 FindStringID(qint32 file, QStringView id) {
    if (!ValidFile(file)) return 0;
    return Strings(file).ByName.ValueOf(id, 0);
}
}  // namespace

qint32 FindStringByID(qint32 file, const QString& id) { return FindStringID(file, id); }

qint32 ResolveStringRef(const QString& reference, qint32 file) {
    if (reference.isEmpty()) return 0;
    static const QString kPrefix = QStringLiteral("$(string.");
    // An ASCII start is compared as ASCII, without case folding each character.
    bool asciiStart = reference.size() >= kPrefix.size();
    for (qsizetype i = 0; i < kPrefix.size() && asciiStart; ++i) asciiStart = reference[i].unicode() < 0x80;
    const bool prefixed = asciiStart ? SameUpperText(QStringView(reference).left(kPrefix.size()), u"$(STRING.")
                                     : reference.startsWith(kPrefix, Qt::CaseInsensitive);
    if (!prefixed) {
        AddResolveError(QStringLiteral("String references must start with '$(STRING.'"), FileName(file), reference);
        return 0;
    }
    // The ID: after the first ".", less the last character.
    const qsizetype from = kPrefix.size();
    const QStringView id = QStringView(reference).mid(from, std::max<qsizetype>(reference.size() - from - 1, 0));
    if (const qint32 n = FindStringID(file, id)) return n;
    AddResolveError(QStringLiteral("Could not find String reference in ADML file"), FileName(file), reference);
    return 0;
}

namespace {
// The string IDs of one file by their ASCII bytes, letter case folded, for
// the references the ADMX reader meets: looked up from the parser's bytes
// as they stand, with no text made of them. The first string of an ID is
// held, as the text index holds it. A file with an ID beyond ASCII is left
// to the text index.
struct AsciiIdIndex {
    std::array<qint64, 4> Stamp{-1, -1, -1, -1};
    bool Ascii = false;
    // A slot: the hash's high half beside the string's index; 0 is empty.
    std::vector<quint64> Slots;
};
std::vector<AsciiIdIndex> AsciiIdIndexes;

constexpr quint64 kTagMask = 0xFFFFFFFF00000000ULL;

// The bytes as words, upper-cased, each passed to `take` (the tail last,
// with its flag); false when a byte is beyond ASCII.
template <class Take>
bool UpperWordsOfBytes(const char* p, size_t n, Take&& take) {
    quint64 high = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const quint64 w = asciiwords::Load64(p + i);
        high |= w;
        take(asciiwords::UpperWord(w), false);
    }
    if (i < n) {
        const quint64 w = asciiwords::TailWord(p, n);
        high |= w;
        take(asciiwords::UpperWord(w), true);
    }
    return (high & 0x8080808080808080ULL) == 0;
}

// The hash of a text's units as UpperWordsOfBytes gives it for their
// bytes; false when a unit is beyond ASCII.
bool HashOfUnits(const QString& id, quint64& hash) {
    const char16_t* t = reinterpret_cast<const char16_t*>(id.constData());
    const size_t n = size_t(id.size());
    asciiwords::WordHash h(n);
    char16_t high = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        for (size_t k = 0; k < 8; ++k) high |= t[i + k];
        h.Add(asciiwords::UpperWord(asciiwords::PackedUnits(t + i)));
    }
    for (size_t k = i; k < n; ++k) high |= t[k];
    if (high >= 0x80) return false;
    if (i < n) h.AddTail(asciiwords::UpperWord(asciiwords::PackedTail(t, n)));
    hash = h.Final();
    return true;
}

// Whether the text (ASCII) is the bytes, letter case aside.
bool SameUpper(const QString& id, const char* p, size_t n) {
    if (size_t(id.size()) != n) return false;
    const char16_t* t = reinterpret_cast<const char16_t*>(id.constData());
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
        if (asciiwords::UpperWord(asciiwords::PackedUnits(t + i)) != asciiwords::UpperWord(asciiwords::Load64(p + i)))
            return false;
    return i == n ||
           asciiwords::UpperWord(asciiwords::PackedTail(t, n)) == asciiwords::UpperWord(asciiwords::TailWord(p, n));
}

const AsciiIdIndex& AsciiIdsOf(qint32 file) {
    if (AsciiIdIndexes.size() <= size_t(file)) AsciiIdIndexes.resize(size_t(file) + 1);
    AsciiIdIndex& index = AsciiIdIndexes[size_t(file)];
    const TemplateFileEntry& f = TemplateFiles[size_t(file)];
    const std::array<qint64, 4> stamp{qint64(StringTable.size()), f.FirstString, f.LastString, 0};
    if (index.Stamp == stamp) return index;
    index.Stamp = stamp;
    index.Slots.clear();
    const qint32 last = std::min<qint32>(f.LastString, qint32(StringTable.size()) - 1);
    const qint32 first = std::max(f.FirstString, 1);
    index.Ascii = true;
    if (last < first) return index;
    size_t size = 64;
    while (size < size_t(last - first + 1) * 2 + 2) size *= 2;
    index.Slots.assign(size, 0);
    const size_t mask = size - 1;
    for (qint32 s = first; s <= last; ++s) {
        const QString& id = StringTable[size_t(s)].ID;
        quint64 hash = 0;
        if (!HashOfUnits(id, hash)) {
            index.Ascii = false;
            index.Slots.clear();
            return index;
        }
        size_t at = size_t(hash) & mask;
        bool held = false;
        for (; index.Slots[at] != 0; at = (at + 1) & mask) {
            const quint64 slot = index.Slots[at];
            if ((slot & kTagMask) == (hash & kTagMask) && SameUpperText(StringTable[size_t(slot & ~kTagMask)].ID, id)) {
                held = true;
                break;
            }
        }
        if (!held) index.Slots[at] = (hash & kTagMask) | quint64(s);
    }
    return index;
}

// The first string of the file with the ID of those bytes (any case); 0
// when none, -1 when the index cannot tell (the bytes or the file's IDs
// beyond ASCII).
qint32 FindAsciiStringID(qint32 file, const char* p, size_t n) {
    asciiwords::WordHash h(n);
    if (!UpperWordsOfBytes(p, n, [&h](quint64 w, bool tail) { tail ? h.AddTail(w) : h.Add(w); })) return -1;
    const AsciiIdIndex& index = AsciiIdsOf(file);
    if (!index.Ascii) return -1;
    if (index.Slots.empty()) return 0;
    const quint64 hash = h.Final();
    const size_t mask = index.Slots.size() - 1;
    for (size_t at = size_t(hash) & mask;; at = (at + 1) & mask) {
        const quint64 slot = index.Slots[at];
        if (slot == 0) return 0;
        const qint32 s = qint32(slot & ~kTagMask);
        if ((slot & kTagMask) == (hash & kTagMask) && SameUpper(StringTable[size_t(s)].ID, p, n)) return s;
    }
}
}  // namespace

qint32 ResolveStringRefUtf8(std::string_view reference, qint32 file) {
    if (reference.empty()) return 0;
    // The usual reference, "$(string.ID)" in ASCII, is looked up from its
    // bytes; anything else, and every failure with its report, as text.
    constexpr std::string_view kPrefix = "$(STRING.";
    bool plain = reference.size() > kPrefix.size() && ValidFile(file);
    if (plain) {
        // Its first eight bytes as one word, then the dot.
        const quint64 start = asciiwords::Load64(reference.data());
        plain = (start & 0x8080808080808080ULL) == 0 &&
                asciiwords::UpperWord(start) == asciiwords::Load64(kPrefix.data()) && reference[8] == '.';
    }
    // The ID's last character is dropped unchecked, as for the text.
    plain = plain && static_cast<unsigned char>(reference.back()) < 0x80;
    if (plain) {
        const qint32 n =
            FindAsciiStringID(file, reference.data() + kPrefix.size(), reference.size() - kPrefix.size() - 1);
        if (n > 0) return n;
    }
    return ResolveStringRef(QString::fromUtf8(reference.data(), qsizetype(reference.size())), file);
}

qint32 ResolvePolicySupportedOnRefs(qint32 firstPolicy) {
    qint32 failed = 0;
    // The policies this pass resolved without a report: the copy of a
    // policy of both classes takes its original's result when it has the
    // same reference (one that failed is resolved again, so it is reported
    // again, as before).
    const qint32 first = std::max(firstPolicy, 1);
    std::vector<bool> resolved;
    for (qint32 p = first; p <= PolicyCount && size_t(p) < PolicyArray.size(); ++p) {
        PolicyEntry& policy = PolicyArray[size_t(p)];
        const qint32 o = policy.SplitOriginal;
        if (policy.IsSplitCopy && o >= first && o < p && resolved[size_t(o - first)]) {
            const PolicyEntry& original = PolicyArray[size_t(o)];
            if (original.OwnerFile == policy.OwnerFile && original.SupportedOnRef == policy.SupportedOnRef) {
                policy.SupportedOn = original.SupportedOn;
                resolved.push_back(true);
                continue;
            }
        }
        const size_t rowsBefore = ADMXResolveErrorRows.size();
        policy.SupportedOn = ResolveSupportedOnRef(policy.SupportedOnRef, policy.OwnerFile, policy.Name);
        const bool reported = ADMXResolveErrorRows.size() > rowsBefore;
        if (reported) ++failed;
        resolved.push_back(!reported);
    }
    if (failed > 0)
        MsgBox(QString::number(failed) +
                   QStringLiteral(" supportedOn references could not be resolved; the policies show no supported "
                                  "text. The references are listed in \"ADML Resolution Errors\"."),
               vbOKOnly);
    return failed;
}

void ClearResolveIndexes() {
    LastPresentation = {};
    AsciiIdIndexes.clear();
    StringIndexes.clear();
    CategoryIndexes.clear();
    PresentationIndexes.clear();
    DefinitionIndexes.clear();
    ProductIndexes.clear();
    ReportedPrefixes.clear();
}

bool ADMXResolveResetLinked() {
    static const bool hooked = [] {
        AddPlatformResetHook([] { ClearResolveIndexes(); });
        return true;
    }();
    return kRegisteredADMXResolve && hooked;
}
