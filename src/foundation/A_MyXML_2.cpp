#include "foundation/A_MyXML_2.h"

#include "foundation/MyFileHandlerOK.h"
#include "platform/AsciiWords.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "platform/Win32Errors.h"
#include "platform/XmlOptions.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <array>
#include <cstring>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace {
const bool kRegistered = KeepStartValues(XMLNodeName, XMLAttributes, XMLNodeText, XMLReturnCode);

constexpr char16_t kReplacement = 0xFFFD;

// Level 0 starts again; deeper levels keep their storage for the next walk
// of a walker that reads file after file (each is set when first entered).
void ResetWalk(XMLWalker& w) {
    w.WalkLevel = 0;
    if (w.ChildIndex.empty()) w.ChildIndex.resize(1);
    w.ChildIndex[0] = 0;
    if (w.NodeLists.empty()) w.NodeLists.resize(1);
    w.NodeLists[0].assign(1, XmlNode());
    if (w.ElementNames.empty()) w.ElementNames.resize(1);
    w.ElementNames[0] = QString();
    w.Current = XmlNode();
    w.MayHoldReservedChars = true;
    w.MayHoldDelimiterLike = true;
}

// The file-error number of a failed open or read.
int FileErrorOf(int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR:
        case ELOOP: return FileErrPathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR: return FileErrPathFileAccess;
        case ETXTBSY:
        case EBUSY: return FileErrPermissionDenied;
        case ENAMETOOLONG:
        case EINVAL:
        case EILSEQ: return FileErrBadFileName;
        case ENXIO:
        case ENODEV: return FileErrDeviceUnavailable;
        case EMFILE:
        case ENFILE: return 67;  // too many files
        case ENOMEM: return 7;   // out of memory
        case EIO: return 57;     // device I/O error
        default: return FileErrPathFileAccess;
    }
}

QString FileFailure(int number, const QString& action, const QString& fileName) {
    return QStringLiteral("Error code ") + QString::number(number) + QStringLiteral(" when ") + action +
           QStringLiteral(" File '") + fileName + QStringLiteral("'") + Cr + FileErrorDescription(number);
}

enum class ReadResult { Read, Missing, OpenFailed, ReadFailed };

// Reads the whole file, or with a limit its first `limit` bytes at least
// (*whole then tells whether that was all of it). A file missing from an
// existing folder is Missing; *number tells the failure otherwise.
ReadResult ReadFileBytes(const QString& linuxPath, QByteArray& bytes, int* number, qsizetype limit = -1,
                         bool* whole = nullptr) {
    const QByteArray native = QFile::encodeName(linuxPath);
    int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT && QFileInfo(QFileInfo(linuxPath).absolutePath()).isDir()) return ReadResult::Missing;
        *number = FileErrorOf(err);
        return ReadResult::OpenFailed;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        *number = FileErrPathFileAccess;
        return ReadResult::OpenFailed;
    }
    // Size from fstat when it has one; files of /proc and pipes report 0,
    // so the loop reads to the end whatever the size said.
    qsizetype capacity = S_ISREG(st.st_mode) && st.st_size > 0 ? qsizetype(st.st_size) + 1 : 65536;
    if (limit > 0 && capacity > limit) capacity = limit;
    bytes.resize(capacity);
    qsizetype used = 0;
    bool atEnd = false;
    for (;;) {
        if (used == bytes.size()) {
            if (limit > 0 && used >= limit) break;
            bytes.resize(bytes.size() * 2);
        }
        ssize_t got = ::read(fd, bytes.data() + used, size_t(bytes.size() - used));
        if (got < 0) {
            if (errno == EINTR) continue;
            *number = FileErrorOf(errno);
            ::close(fd);
            bytes.clear();
            return ReadResult::ReadFailed;
        }
        if (got == 0) {
            atEnd = true;
            break;
        }
        used += got;
    }
    ::close(fd);
    bytes.truncate(used);
    if (whole) *whole = atEnd || (S_ISREG(st.st_mode) && used >= qsizetype(st.st_size) && st.st_size > 0);
    return ReadResult::Read;
}

ReadResult ReadWholeFile(const QString& linuxPath, QByteArray& bytes, int* number) {
    return ReadFileBytes(linuxPath, bytes, number);
}

bool StartsWith(QByteArrayView bytes, const char* prefix, qsizetype length) {
    return bytes.size() >= length && memcmp(bytes.data(), prefix, size_t(length)) == 0;
}

}  // namespace

QString DecodeFileBytes(QByteArrayView bytes) {
    if (StartsWith(bytes, "\xEF\xBB\xBF", 3)) return DecodeUTF8(bytes.sliced(3));
    if (StartsWith(bytes, "\xFF\xFE", 2)) return DecodeUTF16LE(bytes.sliced(2));
    if (StartsWith(bytes, "\xFE\xFF", 2)) return DecodeUTF16BE(bytes.sliced(2));
    if (StartsWith(bytes, "<\0?\0x\0m\0", 8)) return DecodeUTF16LE(bytes);
    return DecodeUTF8(bytes);
}

namespace {
bool InRange(unsigned char b, unsigned char lo, unsigned char hi) { return b >= lo && b <= hi; }

// Element and attribute names repeat throughout a document: each distinct
// name is converted once and shared. A document of endless distinct names
// stops adding to the table and converts the rest each time. The table is
// open-addressed on a cheap hash of the bytes, as names are short.
struct ValueSlot;
struct InternSlot {
    std::string utf8;
    QString name;
    // For an element name: the attribute names of the element of that name
    // last walked, in order. Elements of one name nearly always repeat
    // their attributes, so each is checked against its bytes before it is
    // looked up.
    std::vector<InternSlot*> attributes;
    // Likewise the shared texts of their values, where short enough.
    std::vector<ValueSlot*> values;
    // The attribute entries of the element of that name last walked, while
    // an element of another name is the current one (see AttributesOf).
    std::vector<XMLAttribute> entries;
    // For an element name: the element name that followed it at the same
    // depth when last walked (see ElementSlot).
    InternSlot* followedBy = nullptr;
};
// Attributes past this many on an element are looked up every time.
// (Their names and values are checked against the element before.)
constexpr size_t kAttributeHints = 32;
constexpr size_t kInternSlots = 8192;  // a power of two, twice the names kept
constexpr size_t kInternKept = 4096;

// The slot of a name, null once the table is full and the name is not in it.
InternSlot* InternedSlot(const char* utf8) {
    // A table of the slots' places, each slot made when its name first
    // comes: a table of the slots themselves (over a megabyte) had every
    // page of it touched at the first name, which a fresh process pays for
    // page by page. Slots are kept for the process (pointers to them are),
    // the table with them: never destroyed, so they stay reachable.
    static std::vector<InternSlot*>& slots = *new std::vector<InternSlot*>(kInternSlots, nullptr);
    static size_t kept = 0;
    size_t length = 0;
    quint64 hash = 1469598103934665603ULL;  // FNV-1a
    for (const char* c = utf8; *c; ++c, ++length) hash = (hash ^ quint8(*c)) * 1099511628211ULL;
    for (size_t i = size_t(hash) & (kInternSlots - 1);; i = (i + 1) & (kInternSlots - 1)) {
        InternSlot*& slot = slots[i];
        if (!slot) {
            if (kept >= kInternKept) break;
            slot = new InternSlot;
            slot->utf8.assign(utf8, length);
            slot->name = QString::fromUtf8(utf8, qsizetype(length));
            ++kept;
            return slot;
        }
        if (slot->utf8.size() == length && std::memcmp(slot->utf8.data(), utf8, length) == 0) return slot;
    }
    return nullptr;
}

// The slot of an element's name, at the given depth of the walk. Siblings
// follow each other in the same order item after item (an item's
// properties, then its filters, then the next item's properties), so the
// name that followed the one met last at that depth is checked against the
// bytes first; only a name met out of turn is hashed and looked up.
bool SameBytes(const std::string& kept, const char* utf8);
InternSlot* ElementSlot(const char* utf8, size_t depth) {
    static std::vector<InternSlot*> lastAt;
    if (lastAt.size() <= depth) lastAt.resize(depth + 1, nullptr);
    InternSlot*& last = lastAt[depth];
    InternSlot* slot =
        last && last->followedBy && SameBytes(last->followedBy->utf8, utf8) ? last->followedBy : InternedSlot(utf8);
    if (last) last->followedBy = slot;
    last = slot;
    return slot;
}

// Elements of different names alternate (an item, its properties, its
// filters), so one vector of entries rewritten at every step had each
// entry's texts replaced, and entries destroyed and made again as the
// attribute count changed. Each element name keeps its own entries
// instead: XMLAttributes is swapped with those of the element about to be
// reported, whose names and values (most of them unchanged since that
// element was last met) are then shared already. `element` is null for an
// element whose name the table does not hold, which takes a spare vector.
// Where XMLAttributes' own entries go back to while another element's are
// in it: the slot of the element they belong to, or the spare.
std::vector<XMLAttribute>* gAttributesHome = nullptr;
void AttributesOf(InternSlot* element) {
    static std::vector<XMLAttribute> spare;
    std::vector<XMLAttribute>* home = element ? &element->entries : &spare;
    if (home == gAttributesHome) return;
    // The entries of the element reported last go home (its vector takes
    // back what it lent), then this element's come in.
    if (gAttributesHome) XMLAttributes.swap(*gAttributesHome);
    XMLAttributes.swap(*home);
    gAttributesHome = home;
    if (XMLAttributes.empty()) XMLAttributes.resize(1);
}

const QString& Interned(const char* utf8) {
    if (const InternSlot* slot = InternedSlot(utf8)) return slot->name;
    static QString scratch;
    scratch = QString::fromUtf8(utf8);
    return scratch;
}

// Sets target to a shared name, leaving it alone when it holds that name
// already (an attribute name in the same place as on the element before).
void SetShared(QString& target, const QString& name) {
    if (!target.isSharedWith(name)) target = name;
}

// Attribute values repeat as well (keys, flags, classes, references): a
// short value met again shares the text made when it was last met, so the
// model keeps one copy of it and the walk converts and allocates nothing.
// Two ways a set: a value takes the way of its set used less lately, so
// two values met in turn that hash to one set both stay (with one way a
// set, a quarter of the texts a store's load made were such misses). A
// slot is its value's hash and first eight bytes beside its text, compared
// with the bytes themselves: a small table, and a look that touches only
// the text it hands out.
struct ValueSlot {
    quint64 tag = 0;   // the value's hash, never 0; 0 for an empty slot
    quint64 head = 0;  // the value's bytes up to eight, low byte first
    QString text;
};
constexpr size_t kValueSets = 4096;  // a power of two
constexpr size_t kValueShared = 48;  // longer values are converted each time

using asciiwords::Load64;
using asciiwords::PackedUnits;
using asciiwords::TailWord;

// The slot of the shared text of a short ASCII value (nearly every one a file holds);
// null for a longer one or one with other characters. Either way length
// is the value's length, or more than kValueShared.
ValueSlot* SharedShortValue(const char* utf8, size_t& length) {
    // Kept for the process, as the names' table: its texts are not freed
    // one by one at the exit. Each set's two slots, and the way that was
    // used last in each set: one table, so one first-use check a call.
    struct ValueTable {
        std::vector<ValueSlot> slots = std::vector<ValueSlot>(2 * kValueSets);
        std::vector<quint8> lastWay = std::vector<quint8>(kValueSets);
    };
    static ValueTable& table = *new ValueTable;
    std::vector<ValueSlot>& slots = table.slots;
    std::vector<quint8>& lastWay = table.lastWay;
    // The length first, looked for no further than the longest value
    // shared; then a hash of eight bytes a step, which also tells whether
    // any byte is beyond ASCII.
    const void* end = std::memchr(utf8, 0, kValueShared + 1);
    if (!end) {
        length = kValueShared + 1;
        return nullptr;
    }
    length = size_t(static_cast<const char*>(end) - utf8);
    quint64 hash = 0x9E3779B97F4A7C15ULL ^ length;
    quint64 high = 0;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        const quint64 word = Load64(utf8 + i);
        high |= word;
        hash = (hash ^ word) * 0xBF58476D1CE4E5B9ULL;
        hash ^= hash >> 31;
    }
    quint64 tail = 0;
    if (i < length) {
        tail = TailWord(utf8, length);
        high |= tail;
        hash = (hash ^ tail) * 0x94D049BB133111EBULL;
    }
    if ((high & 0x8080808080808080ULL) != 0) return nullptr;
    hash ^= hash >> 32;
    hash *= 0xBF58476D1CE4E5B9ULL;
    const quint64 tag = hash | 1;
    const quint64 head = length >= 8 ? Load64(utf8) : tail;
    const size_t set = size_t(hash ^ (hash >> 29)) & (kValueSets - 1);
    // Every text a slot holds is ASCII, one unit per byte. A value of up to
    // eight bytes is its head; a longer one's units are packed eight at a
    // time and compared with its bytes, the last eight covering its tail.
    const auto holds = [&](const ValueSlot& slot) {
        if (slot.tag != tag || slot.head != head || slot.text.size() != qsizetype(length)) return false;
        if (length <= 8) return true;
        const char16_t* t = reinterpret_cast<const char16_t*>(slot.text.constData());
        for (size_t at = 8; at + 8 <= length; at += 8)
            if (PackedUnits(t + at) != Load64(utf8 + at)) return false;
        return length % 8 == 0 || PackedUnits(t + length - 8) == Load64(utf8 + length - 8);
    };
    ValueSlot* const ways = &slots[2 * set];
    quint8& last = lastWay[set];
    if (holds(ways[last])) return &ways[last];
    last ^= 1;
    ValueSlot& slot = ways[last];
    if (!holds(slot)) {
        slot.tag = tag;
        slot.head = head;
        slot.text = AsciiText(utf8, length);
    }
    return &slot;
}

// Sets target to the value's text; returns the shared slot it came from.
ValueSlot* SetValue(QString& target, const char* utf8) {
    size_t length = 0;
    ValueSlot* shared = SharedShortValue(utf8, length);
    if (shared)
        SetShared(target, shared->text);
    else
        target = Utf8Text(utf8, length + std::strlen(utf8 + length));
    return shared;
}

// Whether the text's bytes are those of the kept bytes (the text may be shorter).
bool SameBytes(const std::string& kept, const char* utf8) {
    const size_t n = kept.size();
    return std::strncmp(kept.data(), utf8, n) == 0 && utf8[n] == '\0';
}

// Whether a shared value's text (ASCII, one unit a byte) is that of the
// bytes; a shorter text ends at its terminating zero.
bool SameAscii(const QString& text, const char* utf8) {
    const char16_t* t = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    for (qsizetype k = 0; k < n; ++k)
        if (t[k] != char16_t(static_cast<unsigned char>(utf8[k]))) return false;
    return utf8[n] == '\0';
}
}  // namespace

const QString& SharedNameText(const char* utf8) { return Interned(utf8); }

QString SharedValueText(const char* utf8) {
    if (!*utf8) return QString();
    size_t length = 0;
    if (const ValueSlot* shared = SharedShortValue(utf8, length)) return shared->text;
    return Utf8Text(utf8, length + std::strlen(utf8 + length));
}

namespace {
// The length of the well-formed UTF-8 sequence starting at p[i] (its lead
// byte at or above 0x80), 0 when there is none: the second byte's range
// excludes overlong forms, UTF-16 surrogates and code points beyond U+10FFFF.
int SequenceLength(const unsigned char* p, qsizetype i, qsizetype n) {
    const unsigned char b = p[i];
    int length = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (InRange(b, 0xC2, 0xDF)) {
        length = 2;
    } else if (InRange(b, 0xE0, 0xEF)) {
        length = 3;
        if (b == 0xE0)
            lo = 0xA0;
        else if (b == 0xED)
            hi = 0x9F;
    } else if (InRange(b, 0xF0, 0xF4)) {
        length = 4;
        if (b == 0xF0)
            lo = 0x90;
        else if (b == 0xF4)
            hi = 0x8F;
    }
    if (length == 0 || i + length > n || !InRange(p[i + 1], lo, hi)) return 0;
    for (int k = 2; k < length; ++k)
        if (!InRange(p[i + k], 0x80, 0xBF)) return 0;
    return length;
}

// Bytes that DecodeUTF8 gives back unchanged, apart from byte 28: every
// sequence well formed.
bool IsWellFormedUtf8(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
#ifdef __SSE2__
        // Sixteen ASCII bytes at a time, the usual case of these files.
        while (i + 16 <= n && _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i))) == 0) i += 16;
        if (i >= n) break;
#endif
        // Eight ASCII bytes at a time, the usual case of these files.
        if (i + 8 <= n) {
            quint64 word;
            std::memcpy(&word, p + i, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const int length = SequenceLength(p, i, n);
        if (length == 0) return false;
        i += length;
    }
    return true;
}
}  // namespace

QString DecodeUTF8(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    // Every byte gives at most one unit (a four-byte sequence gives two).
    QString out(n, Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            // Byte 28 appears in the files read where "(" was meant.
            *o++ = b == 28 ? u'(' : char16_t(b);
            ++i;
            continue;
        }
        const int length = SequenceLength(p, i, n);
        if (length == 0) {
            // Only the bad byte is consumed, so a following "<" survives.
            *o++ = kReplacement;
            ++i;
            continue;
        }
        char32_t cp = b & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
        for (int k = 1; k < length; ++k) cp = (cp << 6) | (p[i + k] & 0x3F);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            *o++ = char16_t(0xD800 + (cp >> 10));
            *o++ = char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            *o++ = char16_t(cp);
        }
        i += length;
    }
    out.truncate(o - reinterpret_cast<char16_t*>(out.data()));
    return out;
}

QString DecodeUTF16LE(QByteArrayView bytes) {
    const qsizetype units = bytes.size() / 2;
    QString out(units, Qt::Uninitialized);
    qFromLittleEndian<char16_t>(bytes.data(), units, out.data());
    return out;
}

QString DecodeUTF16BE(QByteArrayView bytes) {
    const qsizetype units = bytes.size() / 2;
    QString out(units, Qt::Uninitialized);
    qFromBigEndian<char16_t>(bytes.data(), units, out.data());
    return out;
}

namespace {

// The walk starts at the document's top-level nodes; no failure to tell.
QString StartWalk(XMLWalker& walker) {
    std::vector<XmlNode>& top = walker.NodeLists[0];
    for (XmlNode c = walker.Document->FirstChild(); !c.IsNull(); c = c.NextSibling()) top.push_back(c);
    return {};
}

// Whether a character reference of the bytes ("&#" and decimal digits, or
// "&#x" and hexadecimal ones, then ";") may name a code point that named
// says is one looked for. A reference names one code point, whatever its
// leading zeros; one too long to be a character may wrap to any value in
// the parser's arithmetic, so it counts. "&#X" is read as hexadecimal too.
template <class Named>
bool Utf8ReferenceMayName(QByteArrayView bytes, Named named) {
    const char* const end = bytes.data() + bytes.size();
    for (const char* c = bytes.data(); (c = static_cast<const char*>(std::memchr(c, '&', size_t(end - c)))); ++c) {
        const char* d = c + 1;
        if (d == end || *d != '#') continue;
        ++d;
        const bool hex = d < end && (*d == 'x' || *d == 'X');
        if (hex) ++d;
        char32_t value = 0;
        bool huge = false;
        const char* const first = d;
        for (; d < end; ++d) {
            const unsigned char b = static_cast<unsigned char>(*d);
            int digit;
            if (b >= '0' && b <= '9')
                digit = b - '0';
            else if (hex && (b | 0x20) >= 'a' && (b | 0x20) <= 'f')
                digit = (b | 0x20) - 'a' + 10;
            else
                break;
            if (value > 0x10FFFF)
                huge = true;
            else
                value = value * (hex ? 16 : 10) + char32_t(digit);
        }
        // No digits, or no ";" after them: no reference, the text stays.
        if (d == first || d == end || *d != ';') continue;
        if (huge || value > 0x10FFFF || named(value)) return true;
    }
    return false;
}

// Whether parsed text may hold U+00FE or U+00FF: either in the UTF-8 bytes
// (C3 BE, C3 BF) or named by a character reference.
bool Utf8MayHoldReserved(QByteArrayView bytes) {
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    for (const char* c = p; (c = static_cast<const char*>(std::memchr(c, '\xC3', size_t(end - c)))); ++c)
        if (c + 1 < end && (static_cast<unsigned char>(c[1]) | 1) == 0xBF) return true;
    return Utf8ReferenceMayName(bytes, [](char32_t v) { return v == 0xFE || v == 0xFF; });
}

bool TextMayHoldReserved(const QString& text) {
    return text.contains(QChar(0xFE)) || text.contains(QChar(0xFF)) || text.contains(QLatin1String("&#"));
}

// Whether parsed text may hold U+0178: in the UTF-8 bytes (C5 B8) or named
// by a character reference.
bool Utf8MayHoldCapitalY(QByteArrayView bytes) {
    const char* end = bytes.data() + bytes.size();
    for (const char* c = bytes.data(); (c = static_cast<const char*>(std::memchr(c, '\xC5', size_t(end - c)))); ++c)
        if (c + 1 < end && static_cast<unsigned char>(c[1]) == 0xB8) return true;
    return Utf8ReferenceMayName(bytes, [](char32_t v) { return v == 0x178; });
}

// Parses a whole file's bytes into the document; `look` asks whether the
// text may hold the reserved characters (false when it surely does not).
// Touches nothing but its arguments, so any thread may run it.
bool ParseWholeInto(XmlDocument& doc, QByteArray& bytes, bool look, bool& reserved, bool* delimiterLike = nullptr) {
    // UTF-8 that decodes without a replacement is parsed as it stands (byte
    // 28 changed in place, as decoding would): the same document without
    // turning the bytes into text and back.
    // Only readers that drop the reserved characters pay for the look.
    bool parsed = false;
    reserved = true;
    if (delimiterLike) *delimiterLike = true;
    const bool utf16 =
        StartsWith(bytes, "\xFF\xFE", 2) || StartsWith(bytes, "\xFE\xFF", 2) || StartsWith(bytes, "<\0?\0x\0m\0", 8);
    const qsizetype skip = StartsWith(bytes, "\xEF\xBB\xBF", 3) ? 3 : 0;
    if (!utf16 && IsWellFormedUtf8(QByteArrayView(bytes).sliced(skip))) {
        for (char* c = static_cast<char*>(std::memchr(bytes.data(), 28, size_t(bytes.size()))); c;
             c = static_cast<char*>(std::memchr(c + 1, 28, size_t(bytes.constEnd() - c - 1))))
            *c = '(';
        parsed = doc.LoadUtf8(QByteArrayView(bytes).sliced(skip));
        reserved = !look || Utf8MayHoldReserved(QByteArrayView(bytes).sliced(skip));
        if (delimiterLike) *delimiterLike = reserved || Utf8MayHoldCapitalY(QByteArrayView(bytes).sliced(skip));
    } else {
        const QString text = DecodeFileBytes(bytes);
        bytes.clear();
        parsed = doc.LoadText(text);
        reserved = !look || TextMayHoldReserved(text);
        if (delimiterLike) *delimiterLike = reserved || text.contains(QChar(0x178));
    }
    return parsed;
}

void ShowNotParsed(const QString& fileName, const XmlDocument& doc) {
    const QString message = QStringLiteral("Input File ") + DQ + fileName + DQ + QStringLiteral(" Doesn't Parse") + Cr +
                            QStringLiteral("Reason: ") + doc.ErrorReason() + Cr + QStringLiteral("Line: ") +
                            QString::number(doc.ErrorLine());
    if (NotParsedFiles) {
        NotParsedFiles->Messages.append(message);
        NotParsedFiles->Lines.append(fileName + QStringLiteral(" - ") + doc.ErrorReason() + QStringLiteral(", line ") +
                                     QString::number(doc.ErrorLine()));
        return;
    }
    MsgBox(message, vbOKOnly);
}

// Parses a whole file's bytes into the walker's document and starts the
// walk; a text that does not parse is named in a box and leaves the walk empty.
QString ParseWhole(XMLWalker& walker, QByteArray& bytes, const QString& fileName) {
    if (!walker.Document) walker.Document = std::make_unique<XmlDocument>();
    bool reserved = true;
    if (!ParseWholeInto(*walker.Document, bytes, LooksForReservedChars(walker), reserved)) {
        ShowNotParsed(fileName, *walker.Document);
        return {};
    }
    const QString started = StartWalk(walker);
    walker.MayHoldReservedChars = reserved;
    return started;
}

template <class Char>
bool IsXmlSpace(Char c) {
    return c == Char(' ') || c == Char('\t') || c == Char('\r') || c == Char('\n');
}

template <class Char>
bool SpanIs(const Char* p, qsizetype from, qsizetype to, std::string_view name) {
    if (to - from != qsizetype(name.size())) return false;
    for (qsizetype k = 0; k < to - from; ++k)
        if (p[from + k] != Char(static_cast<unsigned char>(name[size_t(k)]))) return false;
    return true;
}

// Where `what` starts at or after `from`; -1 when nowhere.
template <class Char>
qsizetype FindFrom(const Char* p, qsizetype n, qsizetype from, std::string_view what) {
    const qsizetype m = qsizetype(what.size());
    for (qsizetype i = from; i + m <= n; ++i)
        if (SpanIs(p, i, i + m, what)) return i;
    return -1;
}

// The position just after the end of the later to end of the named
// elements, -1 when the text does not get there or its markup is more than
// elements, text, comments, CDATA sections and processing instructions.
// `open` gets the spans of the names of the elements still open there,
// outermost first.
template <class Char>
qsizetype HeadEnd(const Char* p, qsizetype n, std::initializer_list<std::string_view> endsOf,
                  std::vector<std::pair<qsizetype, qsizetype>>& open) {
    std::vector<bool> seen(endsOf.size(), false);
    size_t remaining = endsOf.size();
    auto ended = [&](qsizetype from, qsizetype to) {
        size_t k = 0;
        for (std::string_view name : endsOf) {
            if (!seen[k] && SpanIs(p, from, to, name)) {
                seen[k] = true;
                --remaining;
            }
            ++k;
        }
        return remaining == 0;
    };
    open.clear();
    qsizetype i = 0;
    for (;;) {
        while (i < n && p[i] != Char('<')) ++i;
        if (i + 1 >= n) return -1;
        if (p[i + 1] == Char('?')) {
            const qsizetype e = FindFrom(p, n, i + 2, "?>");
            if (e < 0) return -1;
            i = e + 2;
            continue;
        }
        if (p[i + 1] == Char('!')) {
            qsizetype e = -1;
            if (SpanIs(p, i, std::min(n, i + 4), "<!--")) {
                e = FindFrom(p, n, i + 4, "-->");
            } else if (SpanIs(p, i, std::min(n, i + 9), "<![CDATA[")) {
                e = FindFrom(p, n, i + 9, "]]>");
            } else {
                return -1;  // a document type declaration: left to the parser
            }
            if (e < 0) return -1;
            i = e + 3;
            continue;
        }
        const bool closing = p[i + 1] == Char('/');
        const qsizetype from = i + (closing ? 2 : 1);
        qsizetype to = from;
        while (to < n && !IsXmlSpace(p[to]) && p[to] != Char('>') && p[to] != Char('/') && p[to] != Char('<')) ++to;
        if (to == from || to >= n) return -1;
        if (closing) {
            qsizetype k = to;
            while (k < n && IsXmlSpace(p[k])) ++k;
            if (k >= n || p[k] != Char('>') || open.empty()) return -1;
            const auto [openFrom, openTo] = open.back();
            if (openTo - openFrom != to - from) return -1;
            for (qsizetype c = 0; c < to - from; ++c)
                if (p[openFrom + c] != p[from + c]) return -1;
            open.pop_back();
            i = k + 1;
            if (ended(from, to)) return i;
            continue;
        }
        // Attribute values are quoted and may hold '>' and '/'.
        qsizetype k = to;
        for (;;) {
            if (k >= n) return -1;
            const Char c = p[k];
            if (c == Char('"') || c == Char('\'')) {
                qsizetype q = k + 1;
                while (q < n && p[q] != c) ++q;
                if (q >= n) return -1;
                k = q + 1;
                continue;
            }
            if (c == Char('<')) return -1;
            if (c == Char('>')) break;
            ++k;
        }
        i = k + 1;
        if (p[k - 1] == Char('/')) {
            if (ended(from, to)) return i;
        } else {
            open.emplace_back(from, to);
        }
    }
}

// Parses the bytes up to the end HeadEnd finds, the elements open there
// closed; false when there is no such end or that text does not parse.
bool ParseHead(XmlDocument& doc, QByteArray& bytes, std::initializer_list<std::string_view> endsOf) {
    std::vector<std::pair<qsizetype, qsizetype>> open;
    const bool utf16 =
        StartsWith(bytes, "\xFF\xFE", 2) || StartsWith(bytes, "\xFE\xFF", 2) || StartsWith(bytes, "<\0?\0x\0m\0", 8);
    if (utf16) {
        const QString text = DecodeFileBytes(bytes);
        const qsizetype cut = HeadEnd(reinterpret_cast<const char16_t*>(text.constData()), text.size(), endsOf, open);
        if (cut < 0) return false;
        QString head = text.left(cut);
        for (auto it = open.rbegin(); it != open.rend(); ++it) {
            head += QLatin1StringView("</");
            head += QStringView(text).sliced(it->first, it->second - it->first);
            head += QLatin1Char('>');
        }
        return doc.LoadText(head);
    }
    const qsizetype skip = StartsWith(bytes, "\xEF\xBB\xBF", 3) ? 3 : 0;
    const QByteArrayView body = QByteArrayView(bytes).sliced(skip);
    const qsizetype cut = HeadEnd(body.data(), body.size(), endsOf, open);
    if (cut < 0) return false;
    QByteArray head = body.first(cut).toByteArray();
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        head += "</" + body.sliced(it->first, it->second - it->first).toByteArray() + '>';
    if (!IsWellFormedUtf8(head)) return doc.LoadText(DecodeUTF8(head));
    head.replace(char(28), '(');
    return doc.LoadUtf8(head);
}

// The first read of a head: a page, enough for the namespaces and resources
// of nearly every template (a few hundred bytes usually); a longer head is
// read whole. Reading more each time copied more than the heads themselves.
constexpr qsizetype kHeadRead = 4 * 1024;

}  // namespace

bool LooksForReservedChars(const XMLWalker& walker) { return walker.CheckReservedChars; }

XMLFileBytes ReadXMLFile(const QString& linuxPath) {
    XMLFileBytes out;
    switch (ReadWholeFile(linuxPath, out.Bytes, &out.FileError)) {
        case ReadResult::Missing: out.Result = ParsedXMLFile::Outcome::Missing; return out;
        case ReadResult::OpenFailed: out.Result = ParsedXMLFile::Outcome::OpenFailed; return out;
        case ReadResult::ReadFailed: out.Result = ParsedXMLFile::Outcome::ReadFailed; return out;
        case ReadResult::Read: break;
    }
    out.Result = out.Bytes.isEmpty() ? ParsedXMLFile::Outcome::Empty : ParsedXMLFile::Outcome::Parsed;
    return out;
}

QString XMLFileFailure(const XMLFileBytes& read, const QString& fileName) {
    switch (read.Result) {
        case ParsedXMLFile::Outcome::OpenFailed:
            return FileFailure(read.FileError, QStringLiteral("Opening"), fileName);
        case ParsedXMLFile::Outcome::ReadFailed:
            return FileFailure(read.FileError, QStringLiteral("reading"), fileName);
        default: return {};
    }
}

ParsedXMLFile ParseXMLFileBytes(XMLFileBytes read, const QString& linuxPath, bool lookForReserved,
                                std::unique_ptr<XmlDocument> reuse, bool lookForDelimiterLike) {
    ParsedXMLFile out;
    out.Document = std::move(reuse);
    out.FileError = read.FileError;
    out.Result = read.Result;
    if (read.Result != ParsedXMLFile::Outcome::Parsed) return out;
    if (!out.Document) out.Document = std::make_unique<XmlDocument>();
    // The template readers take whitespace-only text as read.
    const WhitespaceOnlyTextKept keep(linuxPath.endsWith(QLatin1StringView(".admx"), Qt::CaseInsensitive) ||
                                      linuxPath.endsWith(QLatin1StringView(".adml"), Qt::CaseInsensitive));
    out.Result = ParseWholeInto(*out.Document, read.Bytes, lookForReserved, out.MayHoldReservedChars,
                                lookForReserved && lookForDelimiterLike ? &out.MayHoldDelimiterLike : nullptr)
                     ? ParsedXMLFile::Outcome::Parsed
                     : ParsedXMLFile::Outcome::NotParsed;
    return out;
}

ParsedXMLFile ReadAndParseXMLFile(const QString& linuxPath, bool lookForReserved, std::unique_ptr<XmlDocument> reuse,
                                  bool lookForDelimiterLike) {
    return ParseXMLFileBytes(ReadXMLFile(linuxPath), linuxPath, lookForReserved, std::move(reuse),
                             lookForDelimiterLike);
}

QString LoadXMLFile(XMLWalker& walker, const QString& fileName, ParsedXMLFile parsed) {
    walker.FileName = fileName;
    // Whatever happens below, an earlier document is never walked again.
    ResetWalk(walker);
    if (walker.Document) walker.Document->Clear();
    // The walker keeps the document it is given (its own, when it lent it).
    if (parsed.Document) walker.Document = std::move(parsed.Document);
    using Outcome = ParsedXMLFile::Outcome;
    switch (parsed.Result) {
        case Outcome::Missing:
        case Outcome::Empty: return {};
        case Outcome::OpenFailed: return FileFailure(parsed.FileError, QStringLiteral("Opening"), fileName);
        case Outcome::ReadFailed: return FileFailure(parsed.FileError, QStringLiteral("reading"), fileName);
        case Outcome::NotParsed:
        case Outcome::Parsed: break;
    }
    if (!walker.Document) walker.Document = std::make_unique<XmlDocument>();
    if (parsed.Result == Outcome::NotParsed) {
        ShowNotParsed(fileName, *walker.Document);
        return {};
    }
    const QString started = StartWalk(walker);
    walker.MayHoldReservedChars = parsed.MayHoldReservedChars;
    walker.MayHoldDelimiterLike = parsed.MayHoldDelimiterLike;
    return started;
}

QString LoadXMLFile(XMLWalker& walker, const QString& fileName, bool) {
    // The walker's own document is parsed into again, so its storage is reused.
    if (walker.Document) walker.Document->Clear();
    return LoadXMLFile(
        walker, fileName,
        ReadAndParseXMLFile(ToLinuxPath(fileName), LooksForReservedChars(walker), std::move(walker.Document)));
}

QString LoadXMLFileHead(XMLWalker& walker, const QString& fileName, std::initializer_list<std::string_view> endsOf) {
    walker.FileName = fileName;
    ResetWalk(walker);
    if (walker.Document) walker.Document->Clear();

    const QString linuxPath = ToLinuxPath(fileName);
    QByteArray bytes;
    int number = 0;
    bool whole = false;
    switch (ReadFileBytes(linuxPath, bytes, &number, kHeadRead, &whole)) {
        case ReadResult::Missing: return {};
        case ReadResult::OpenFailed: return FileFailure(number, QStringLiteral("Opening"), fileName);
        case ReadResult::ReadFailed: return FileFailure(number, QStringLiteral("reading"), fileName);
        case ReadResult::Read: break;
    }
    if (bytes.isEmpty()) return {};
    if (!walker.Document) walker.Document = std::make_unique<XmlDocument>();
    if (ParseHead(*walker.Document, bytes, endsOf)) return StartWalk(walker);
    if (!whole) {
        bytes.clear();
        switch (ReadWholeFile(linuxPath, bytes, &number)) {
            case ReadResult::Missing: return {};
            case ReadResult::OpenFailed: return FileFailure(number, QStringLiteral("Opening"), fileName);
            case ReadResult::ReadFailed: return FileFailure(number, QStringLiteral("reading"), fileName);
            case ReadResult::Read: break;
        }
        if (bytes.isEmpty()) return {};
        // A head longer than the first read.
        if (ParseHead(*walker.Document, bytes, endsOf)) return StartWalk(walker);
    }
    return ParseWhole(walker, bytes, fileName);
}

short GetNextXMLInfo(XMLWalker& w) {
    if (w.NodeLists.empty() || w.WalkLevel < 0 || w.WalkLevel >= qint32(w.NodeLists.size())) ResetWalk(w);
    const qint32 level = w.WalkLevel;
    const std::vector<XmlNode>& nodes = w.NodeLists[size_t(level)];
    const qint32 count = qint32(nodes.size()) - 1;  // nodes at 1..count
    qint32& index = w.ChildIndex[size_t(level)];
    if (index < count + 1) ++index;  // stays at count + 1 once past the end
    if (index > count) {
        if (level > 0) {
            XMLNodeText = w.ElementNames[size_t(level) - 1];
            w.WalkLevel = level - 1;
            return XMLReturnCode = XMLEndOfChildren;
        }
        return XMLReturnCode = XMLEndOfDocument;
    }

    const XmlNode node = nodes[size_t(index)];
    XMLNodeText.clear();
    const XmlNode::Kind kind = node.NodeKind();
    if (kind == XmlNode::Kind::Comment || kind == XmlNode::Kind::Text) {
        const bool comment = kind == XmlNode::Kind::Comment;
        XMLAttributes.resize(1);
        XMLAttribute& none = XMLAttributes[0];
        if (!none.Name.isNull()) none.Name = QString();
        if (!none.Value.isNull()) none.Value = QString();
        XMLNodeName = comment ? QStringLiteral("#comment") : QStringLiteral("#text");
        w.ElementNames[size_t(level)].clear();
        XMLNodeText = node.Text();
        return XMLReturnCode = (comment ? XMLCommentNode : XMLTextNode);
    }
    const char* raw = kind == XmlNode::Kind::Element ? node.RawName() : nullptr;
    InternSlot* element = raw ? ElementSlot(raw, size_t(level)) : nullptr;
    if (element)
        SetShared(XMLNodeName, element->name);
    else if (raw)
        SetShared(XMLNodeName, Interned(raw));
    else
        XMLNodeName = node.Name();

    SetShared(w.ElementNames[size_t(level)], XMLNodeName);
    AttributesOf(element);
    XMLAttribute& none = XMLAttributes[0];
    if (!none.Name.isNull()) none.Name = QString();
    if (!none.Value.isNull()) none.Value = QString();
    // The entries are overwritten in place: their storage outlives the step.
    size_t taken = 1;
    for (XmlAttribute a = node.FirstAttribute(); !a.IsNull(); a = a.Next(), ++taken) {
        if (XMLAttributes.size() <= taken) XMLAttributes.emplace_back();
        XMLAttribute& entry = XMLAttributes[taken];
        const char* name = a.RawName();
        InternSlot* known = nullptr;
        if (element && taken <= kAttributeHints) {
            std::vector<InternSlot*>& hints = element->attributes;
            if (taken <= hints.size() && hints[taken - 1] && SameBytes(hints[taken - 1]->utf8, name)) {
                known = hints[taken - 1];
            } else if ((known = InternedSlot(name))) {
                if (hints.size() < taken) hints.resize(taken);
                hints[taken - 1] = known;
            }
        }
        SetShared(entry.Name, known ? known->name : Interned(name));
        const char* value = a.RawValue();
        if (!*value) {
            entry.Value.clear();
            continue;
        }
        if (!element || taken > kAttributeHints) {
            SetValue(entry.Value, value);
            continue;
        }
        std::vector<ValueSlot*>& values = element->values;
        ValueSlot* last = taken <= values.size() ? values[taken - 1] : nullptr;
        if (last && !last->text.isNull() && SameAscii(last->text, value)) {
            SetShared(entry.Value, last->text);
            continue;
        }
        if (values.size() < taken) values.resize(taken);
        values[taken - 1] = SetValue(entry.Value, value);
    }
    XMLAttributes.resize(taken);
    // Enter the element: its children become the next level. Storage of a
    // deeper level left earlier is reused.
    const size_t next = size_t(level) + 1;
    if (w.NodeLists.size() <= next) w.NodeLists.resize(next + 1);
    if (w.ChildIndex.size() <= next) w.ChildIndex.resize(next + 1);
    if (w.ElementNames.size() <= next) w.ElementNames.resize(next + 1);
    std::vector<XmlNode>& children = w.NodeLists[next];
    children.assign(1, XmlNode());
    node.AppendChildren(children);
    w.ChildIndex[next] = 0;
    w.ElementNames[next].clear();
    w.WalkLevel = qint32(next);
    return XMLReturnCode = XMLElementNode;
}

bool A_MyXML_2ResetLinked() { return kRegistered; }
