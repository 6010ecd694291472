// Registry.pol reader. The file is read once into memory and walked with an
// offset, so a file of many megabytes costs one pass. Every size is checked
// against the bytes left before it is used, and each value consumes exactly
// its size, so a damaged entry cannot throw the parse out of step.
#include "readers/PolReader.h"

#include "acquisition/LoadControl.h"
#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKMsgfile.h"
#include "foundation/sid.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "readers/ReadFrame.h"
#include "runstate/ExtensionTable.h"

#include <QByteArrayView>
#include <QHash>
#include <QSysInfo>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// The bytes of the last file read, its allocation kept from file to file: a
// load reads a Registry.pol for each side of each GPO, and memory touched
// for the first time costs more here than reading the file into memory
// used before. It holds as much as the largest file read.
QByteArray gFileBytes;
const bool kRegistered = KeepStartValues(PolFileParsedPath, gFileBytes);

const QString kEndOfFileChar = QStringLiteral("Unexpected end of file when loading a character.");
const QString kEndOfFileDword = QStringLiteral("Unexpected end of file when loading a DWord.");
const QString kEndOfFileData = QStringLiteral("Unexpected end of file when loading binary data.");

// Key prefixes of the extensions that share Registry.pol with the
// administrative templates, in the order they are tried.
struct PrefixRow {
    const char16_t* prefix;
    short* ext;
};
const PrefixRow kPrefixRows[] = {
    {u"Software\\Policies\\Microsoft\\SystemCertificates", &EFSRecoveryExt},
    {u"Software\\Policies\\Microsoft\\Windows\\Safer", &EFSRecoveryExt},
    {u"Software\\Policies\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMapKey", &IEKeyManagementExt},
    {u"Software\\Policies\\Microsoft\\Windows NT\\DiskQuota", &DiskQuotaExt},
    {u"Software\\Policies\\Microsoft\\Windows\\Psched", &QoSSchedulerExt},
    {u"Software\\Policies\\Microsoft\\Windows\\QOS", &EnterpriseQoSExt},
    {u"Software\\Policies\\PolicyPak", &PolicyPakExt},
};
constexpr size_t kPrefixCount = std::size(kPrefixRows);
// The beginning of every prefix above.
constexpr QStringView kSharedPrefix(u"Software\\Policies\\");
// The extension of an entry whose row an extension has taken.
constexpr short kTakenExt = std::numeric_limits<short>::min();

// The answer of a case-blind QStringView::startsWith for an ASCII prefix.
// Asked several times for every entry: ASCII text, nearly all there is, is
// compared here; text with other characters goes to Qt's case folding.
bool StartsWithNoCase(QStringView text, QStringView asciiPrefix) {
    if (text.size() < asciiPrefix.size()) return false;
    for (qsizetype i = 0; i < asciiPrefix.size(); ++i) {
        char16_t a = text[i].unicode();
        char16_t b = asciiPrefix[i].unicode();
        if (a >= 0x80) return text.startsWith(asciiPrefix, Qt::CaseInsensitive);
        if (a >= u'A' && a <= u'Z') a = char16_t(a + 32);
        if (b >= u'A' && b <= u'Z') b = char16_t(b + 32);
        if (a != b) return false;
    }
    return true;
}

// Which prefix rows may take entries under one extension list: worked out
// once per parse, not once per entry.
class PrefixTable {
public:
    explicit PrefixTable(const QString& extensionList) {
        // Most GPOs of a load list the same few extension lists (one per
        // side): the answers for the last lists are kept while the GUIDs
        // they were found with read the same.
        struct Kept {
            QString list;
            std::array<bool, kPrefixCount> allowed{};
        };
        static std::array<QString, kPrefixCount> keptGuids;
        static std::vector<Kept> kept;
        static const QString noGuid;
        std::array<const QString*, kPrefixCount> guids;
        bool sameGuids = true;
        for (size_t i = 0; i < kPrefixCount; ++i) {
            const short ext = *kPrefixRows[i].ext;
            guids[i] = ext > 0 && size_t(ext) < ExtDescriptor.size() ? &ExtDescriptor[size_t(ext)].GUID : &noGuid;
            // The table's own texts are shared with the kept copies while it keeps them.
            sameGuids = sameGuids && (guids[i]->isSharedWith(keptGuids[i]) || *guids[i] == keptGuids[i]);
        }
        if (!sameGuids) {
            kept.clear();
            for (size_t i = 0; i < kPrefixCount; ++i) keptGuids[i] = *guids[i];
        }
        for (const Kept& k : kept) {
            if (!(extensionList.isSharedWith(k.list) || extensionList == k.list)) continue;
            allowed_ = k.allowed;
            SetMask();
            return;
        }
        for (size_t i = 0; i < kPrefixCount; ++i)
            allowed_[i] = !guids[i]->isEmpty() && extensionList.contains(*guids[i], Qt::CaseInsensitive);
        if (kept.size() >= 4) kept.erase(kept.begin());
        kept.push_back({extensionList, allowed_});
        SetMask();
    }

    // Which rows may take entries, one bit per row.
    unsigned Mask() const { return mask_; }
    short ExtensionOf(const QString& key) const {
        // Most keys are settled by the part every prefix shares.
        if (!StartsWithNoCase(key, kSharedPrefix)) return AdminTemplateExt;
        const QStringView rest = QStringView(key).mid(kSharedPrefix.size());
        for (size_t i = 0; i < kPrefixCount; ++i) {
            if (!StartsWithNoCase(rest, Tails()[i])) continue;
            // Only the first matching prefix is tried.
            return allowed_[i] ? *kPrefixRows[i].ext : AdminTemplateExt;
        }
        return AdminTemplateExt;
    }

private:
    // The prefixes after the shared part, measured once.
    static const std::array<QStringView, kPrefixCount>& Tails() {
        static const std::array<QStringView, kPrefixCount> tails = [] {
            std::array<QStringView, kPrefixCount> t;
            for (size_t i = 0; i < kPrefixCount; ++i)
                t[i] = QStringView(kPrefixRows[i].prefix).mid(kSharedPrefix.size());
            return t;
        }();
        return tails;
    }

    void SetMask() {
        mask_ = 0;
        for (size_t i = 0; i < kPrefixCount; ++i) mask_ |= unsigned(allowed_[i]) << i;
    }

    std::array<bool, kPrefixCount> allowed_{};
    unsigned mask_ = 0;
};

// The keys every file has read, by their bytes: GPO after GPO sets values
// under the same keys, so a key is decoded once a run and its text shared by
// the rows of every file. Which extension owns it depends on the prefix
// rows a list allows, found again when another list asks. The extension
// indexes it was found with must still be the same; keys that never repeat
// start it again past a bound.
struct KeyText {
    QString text;
    bool surrogates = false;  // the bytes held a lone surrogate, repaired in text
    unsigned mask = ~0u;      // the prefix rows allowed when ext was found
    short ext = 0;
};
// A key's bytes with their hash worked out once: Qt's own hash of a byte
// array is made for hostile input and costs several times this one; the
// memo is bounded either way.
struct KeyBytes {
    QByteArray bytes;
    size_t hash = 0;
    bool operator==(const KeyBytes& other) const { return hash == other.hash && bytes == other.bytes; }
};
size_t qHash(const KeyBytes& key, size_t seed) { return key.hash ^ seed; }

// The length and up to four words of the bytes: their first sixteen,
// eight from the middle and their last eight, where keys under one parent
// and entries of one key differ. Texts alike in all of those still compare
// unequal in full; the memos it serves are bounded, so even a file made to
// collide costs no more than one compare per kept text.
size_t BytesHash(const unsigned char* p, qsizetype n) {
    constexpr quint64 kMul = 0x9E3779B97F4A7C15ull;
    const auto word = [&](qsizetype at) {
        quint64 w;
        memcpy(&w, p + at, 8);
        return w;
    };
    quint64 h = quint64(n) * kMul;
    const auto mix = [&](quint64 w) { h = std::rotl((h ^ w) * kMul, 31); };
    if (n >= 8) {
        // Up to sixteen bytes the first and last eight cover them all.
        mix(word(0));
        mix(word(n - 8));
        if (n > 16) {
            mix(word(8));
            mix(word((n / 2) & ~qsizetype(7)));
        }
    } else {
        quint64 w = 0;
        for (qsizetype i = 0; i < n; ++i) w |= quint64(p[i]) << (8 * i);
        mix(w);
    }
    h = (h ^ (h >> 32)) * kMul;
    return size_t(h ^ (h >> 29));
}

struct KeyMemo {
    QHash<KeyBytes, KeyText> keys;
    std::array<short, kPrefixCount + 1> extIndexes{};
    static constexpr qsizetype kMostKept = 16384;

    // False when the extension indexes changed and the memo started again.
    bool Check() {
        std::array<short, kPrefixCount + 1> now{};
        for (size_t i = 0; i < kPrefixCount; ++i) now[i] = *kPrefixRows[i].ext;
        now[kPrefixCount] = AdminTemplateExt;
        if (now == extIndexes) return true;
        keys.clear();
        extIndexes = now;
        return false;
    }
};
KeyMemo gKeyMemo;

// A lone surrogate is no character: it is shown as U+FFFD and the load ends
// with the extended-character warning.
void RepairSurrogates(QString& text) {
    char16_t* p = reinterpret_cast<char16_t*>(text.data());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0xD800 || c > 0xDFFF) continue;
        if (c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
            ++i;
            continue;
        }
        p[i] = 0xFFFD;
        ExtendedCharsFound = true;
    }
}

// CR as "<CR>" and LF as "<LF>", made in one pass at the final length.
QString WithVisibleLineBreaks(const QString& text) {
    qsizetype breaks = 0;
    for (const QChar c : text) breaks += c == QLatin1Char('\r') || c == QLatin1Char('\n');
    QString out(text.size() + 3 * breaks, Qt::Uninitialized);
    QChar* o = out.data();
    for (const QChar c : text) {
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
            *o++ = c;
            continue;
        }
        for (const char k : {'<', c == QLatin1Char('\r') ? 'C' : 'L', c == QLatin1Char('\r') ? 'R' : 'F', '>'})
            *o++ = QLatin1Char(k);
    }
    return out;
}

// What the decoding of a text saw, so that the passes it needs after are
// run only on the few texts that need them.
enum UnitMarks : unsigned { kSurrogate = 1, kLineBreak = 2 };

class PolParser {
public:
    explicit PolParser(const QByteArray& bytes)
        : data_(reinterpret_cast<const unsigned char*>(bytes.constData())), size_(bytes.size()) {}

    QString error;

    qsizetype Left() const { return size_ - pos_; }
    qsizetype Pos() const { return pos_; }

    bool ReadDword(quint32& value) {
        if (Left() < 4) {
            pos_ = size_;
            SetError(kEndOfFileDword);
            return false;
        }
        value = qFromLittleEndian<quint32>(data_ + pos_);
        pos_ += 4;
        return true;
    }

    // One code unit outside the texts: a bracket, a separator, the mark
    // after the data. Its high byte must be zero.
    bool ReadChar(char16_t& c) {
        if (Left() < 2) return EndOfFileInChar();
        c = char16_t(data_[pos_] | (data_[pos_ + 1] << 8));
        if (c > 0xFF) return HighByteSet();
        pos_ += 2;
        return true;
    }

    // Asked several times an entry: the errors are made out of its way.
    bool ExpectChar(char16_t expected) {
        char16_t c = 0;
        if (!ReadChar(c)) return false;
        if (c == expected) return true;
        return Unexpected(expected, c);
    }

    // A value name: UTF-16LE up to its zero code unit, which must be
    // followed by ";". Both are consumed; a ";" inside the text is part of
    // it. Its code units start at from; TextOf makes its text.
    bool ReadTerminated(qsizetype& from, qsizetype& units) {
        qsizetype end = 0;
        if (!FindTerminator(end)) return false;
        from = pos_;
        units = (end - pos_) / 2;
        pos_ = end + 2;
        return ExpectChar(u';');
    }

    // A key or name of count code units, lone surrogates repaired.
    QString TextOf(qsizetype from, qsizetype count) const {
        unsigned marks = 0;
        QString text = Units(from, count, marks);
        if (marks & kSurrogate) RepairSurrogates(text);
        return text;
    }

    // A zero code unit right after string data, outside its size, is passed over.
    void SkipZeroAfterData() {
        if (Left() >= 2 && data_[pos_] == 0 && data_[pos_ + 1] == 0) pos_ += 2;
    }
    const unsigned char* At(qsizetype offset) const { return data_ + offset; }

    // A key, read as a name is: its code units from from to end, the zero
    // unit and the ";" after it consumed.
    bool ReadKey(qsizetype& from, qsizetype& end) {
        if (!FindTerminator(end)) return false;
        from = pos_;
        pos_ = end + 2;
        return ExpectChar(u';');
    }

    // The text of the key read at from..end and the extension that owns
    // it. Entries repeat their keys, in runs and across the file: a key is
    // decoded and its owner found once, and every entry of it shares that text.
    // Returns whether the key held a lone surrogate (then shown as U+FFFD).
    bool KeyOf(qsizetype from, qsizetype end, QString& key, short& ext, const PrefixTable& prefixes) {
        const QByteArrayView bytes(data_ + from, end - from);
        if (haveKey_ && bytes == lastKey_) return lastKeySurrogates_;
        KeyBytes lookup{QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                        BytesHash(data_ + from, bytes.size())};
        auto known = gKeyMemo.keys.find(lookup);
        if (known == gKeyMemo.keys.end()) {
            KeyText read;
            unsigned marks = 0;
            read.text = Units(from, bytes.size() / 2, marks);
            if (marks & kSurrogate) {
                // Whether a lone one was among them: a pair is a character.
                const bool before = ExtendedCharsFound;
                ExtendedCharsFound = false;
                RepairSurrogates(read.text);
                read.surrogates = ExtendedCharsFound;
                ExtendedCharsFound = before || read.surrogates;
            }
            if (gKeyMemo.keys.size() >= KeyMemo::kMostKept) gKeyMemo.keys.clear();
            lookup.bytes = QByteArray(bytes.data(), bytes.size());
            known = gKeyMemo.keys.insert(std::move(lookup), std::move(read));
        }
        if (known->surrogates) ExtendedCharsFound = true;
        const unsigned mask = prefixes.Mask();
        if (known->mask != mask) {
            known->ext = prefixes.ExtensionOf(known->text);
            known->mask = mask;
        }
        key = known->text;
        ext = known->ext;
        lastKey_ = bytes;
        lastKeySurrogates_ = known->surrogates;
        haveKey_ = true;
        return lastKeySurrogates_;
    }

    // String data of exactly size bytes (an odd last byte belongs to no
    // character); one trailing zero dropped, CR and LF made visible, and a
    // zero code unit that follows the data outside its size passed over.
    QString StringData(quint32 size) {
        qsizetype count = qsizetype(size / 2);
        // The trailing zero is left out before the text is made, not chopped after.
        if (count > 0 && data_[pos_ + 2 * count - 2] == 0 && data_[pos_ + 2 * count - 1] == 0) --count;
        unsigned marks = 0;
        QString text = Units(pos_, count, marks);
        pos_ += qsizetype(size);
        if (marks & kSurrogate) RepairSurrogates(text);
        if (marks & kLineBreak) text = WithVisibleLineBreaks(text);
        SkipZeroAfterData();
        return text;
    }

    const unsigned char* Bytes(quint32 size) {
        const unsigned char* p = data_ + pos_;
        pos_ += qsizetype(size);
        return p;
    }

    void SetError(const QString& text) {
        if (error.isEmpty()) error = text;
    }

private:
    [[gnu::noinline, gnu::cold]] bool EndOfFileInChar() {
        pos_ = size_;
        SetError(kEndOfFileChar);
        return false;
    }
    [[gnu::noinline, gnu::cold]] bool HighByteSet() {
        SetError(QStringLiteral("2nd byte is non zero. Location =") + Str(qint64(pos_)) + QStringLiteral("."));
        pos_ += 2;
        return false;
    }
    [[gnu::noinline, gnu::cold]] bool Unexpected(char16_t expected, char16_t c) {
        SetError(QStringLiteral("Expected \"") + QChar(expected) + QStringLiteral("\". Found \"") + QChar(c) +
                 QStringLiteral("\".") + Cr + QStringLiteral("Location =") + Str(qint64(pos_)) + QStringLiteral("."));
        return false;
    }

    // The offset of the zero code unit that ends the text at pos_; at the
    // end of the bytes, the error.
    bool FindTerminator(qsizetype& end) {
        qsizetype i = pos_;
#if defined(__SSE2__)
        // Eight code units at a time: every key and value name ends so.
        const __m128i zero = _mm_setzero_si128();
        for (; i + 16 <= size_; i += 16) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data_ + i));
            const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(units, zero));
            if (mask != 0) {
                i += std::countr_zero(unsigned(mask));
                break;
            }
        }
#endif
        while (i + 1 < size_ && (data_[i] | data_[i + 1]) != 0) i += 2;
        if (i + 1 >= size_) {
            pos_ = size_;
            SetError(kEndOfFileChar);
            return false;
        }
        end = i;
        return true;
    }

    // count code units from a byte offset, copied straight into the one
    // allocation of the text (UTF-16LE is the layout of QChar here) and
    // then scanned; marks says whether a surrogate or a line break is among
    // them.
    QString Units(qsizetype from, qsizetype count, unsigned& marks) const {
        if (count <= 0) return QString();
        QString text(count, Qt::Uninitialized);
        char16_t* out = reinterpret_cast<char16_t*>(text.data());
        const unsigned char* in = data_ + from;
        qsizetype k = 0;
        unsigned breaks = 0, surrogates = 0;
        if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
#if defined(__SSE2__)
            // Eight units a step, each stored as it is looked at.
            const __m128i cr = _mm_set1_epi16(u'\r'), lf = _mm_set1_epi16(u'\n');
            const __m128i top = _mm_set1_epi16(qint16(0xF800)), surrogate = _mm_set1_epi16(qint16(0xD800));
            __m128i seenBreak = _mm_setzero_si128(), seenSurrogate = _mm_setzero_si128();
            for (; k + 8 <= count; k += 8) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * k));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), v);
                seenBreak = _mm_or_si128(seenBreak, _mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf)));
                seenSurrogate = _mm_or_si128(seenSurrogate, _mm_cmpeq_epi16(_mm_and_si128(v, top), surrogate));
            }
            // The last few units (most names are shorter than eight) in one
            // load where the file goes on past them, the lanes beyond masked.
            if (k < count && from + 2 * k + 16 <= size_) {
                const qsizetype rest = count - k;
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * k));
                const __m128i inside =
                    _mm_cmplt_epi16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), _mm_set1_epi16(qint16(rest)));
                seenBreak = _mm_or_si128(
                    seenBreak, _mm_and_si128(inside, _mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf))));
                seenSurrogate = _mm_or_si128(seenSurrogate,
                                             _mm_and_si128(inside, _mm_cmpeq_epi16(_mm_and_si128(v, top), surrogate)));
                memcpy(out + k, in + 2 * k, size_t(rest) * 2);
                k = count;
            }
            breaks = unsigned(_mm_movemask_epi8(seenBreak));
            surrogates = unsigned(_mm_movemask_epi8(seenSurrogate));
#endif
        }
        for (; k < count; ++k) {
            const char16_t c = char16_t(in[2 * k] | (in[2 * k + 1] << 8));
            out[k] = c;
            breaks |= unsigned(c == u'\r') | unsigned(c == u'\n');
            surrogates |= unsigned((c & 0xF800) == 0xD800);
        }
        marks = (surrogates ? kSurrogate : 0u) | (breaks ? kLineBreak : 0u);
        return text;
    }

    const unsigned char* data_;
    qsizetype size_;
    qsizetype pos_ = 0;
    // The last key's bytes.
    QByteArrayView lastKey_;
    bool lastKeySurrogates_ = false;
    bool haveKey_ = false;
};

QString HexBytes(const unsigned char* p, quint32 size) {
    static const char digits[] = "0123456789ABCDEF";
    if (size == 0) return QStringLiteral("");  // empty, as a value read, not a missing one
    // Written in place at its final length: "XX" a byte, a blank between.
    QString text(qsizetype(size) * 3 - 1, Qt::Uninitialized);
    QChar* out = text.data();
    for (quint32 i = 0; i < size; ++i) {
        if (i > 0) *out++ = QLatin1Char(' ');
        *out++ = QLatin1Char(digits[p[i] >> 4]);
        *out++ = QLatin1Char(digits[p[i] & 15]);
    }
    return text;
}

// QString::number without its detour through the locale's digits.
QString DecimalText(quint32 v) {
    char16_t digits[10];
    int n = 0;
    do {
        digits[9 - n++] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v != 0);
    return QString(reinterpret_cast<const QChar*>(digits + 10 - n), n);
}

// Most DWORDs are flags and small counts: their texts are made once and
// shared by every row that shows them.
QString Decimal(quint32 v) {
    static constexpr quint32 kShared = 1024;
    if (v >= kShared) return DecimalText(v);
    static std::array<QString, kShared> texts;
    QString& text = texts[v];
    if (text.isNull()) text = DecimalText(v);
    return text;
}

bool IsDeleteName(const QString& name) {
    static constexpr QStringView del(u"**DEL.");
    static constexpr QStringView delVals(u"**DELVALS.");
    return StartsWithNoCase(name, del) || (name.size() == delVals.size() && StartsWithNoCase(name, delVals));
}

// The texts of the entries every file has read, by their key's bytes and
// their own from the value name to the end of the data: GPO after GPO sets
// the same values, so an entry's texts are made once a run and shared by
// the rows of every file that holds it. What they depend on besides the
// bytes is applied at each read: the key's extension under the parse's
// extension list, the account names of a list, and the zero unit after
// string data. Entries of an unknown type, which warn, are always read anew.
struct EntryText {
    QString key, name, type, value;
    short ext = 0;  // the key's extension, found with the prefix rows of mask
    unsigned mask = ~0u;
    bool surrogates = false;   // the bytes held a lone surrogate, repaired in the texts
    bool accountList = false;  // the value is a list of "*S-1-5-" accounts, named at each read
    bool stringData = false;   // a zero unit after the data is passed over
};
// An entry's bytes as two pieces, its key's and the rest from the value
// name to the end of the data, which lie apart in a file where one key
// holds several values.
struct EntryBytes {
    QByteArrayView key, rest;
    size_t hash = 0;
};

// The entries kept, in the order they were first read, with an open
// addressing index of their hashes beside them: asked for every entry of
// every file, a probe costs a few instructions where a QHash costs many.
class EntryMemo {
public:
    // A bound on what is kept: once reached, entries not kept are read anew.
    static constexpr qsizetype kMostKept = 16384;
    // Files larger than this are read without the memo: entries of files
    // that size are mostly their own, and would fill it for nothing.
    static constexpr qsizetype kLargestFile = qsizetype(1) << 20;

    qsizetype size() const { return qsizetype(kept_.size()); }
    void clear() {
        kept_.clear();
        slots_.clear();
    }
    EntryText* Find(const EntryBytes& entry) {
        if (slots_.empty()) return nullptr;
        const size_t mask = slots_.size() - 1;
        for (size_t at = entry.hash & mask;; at = (at + 1) & mask) {
            const Slot& slot = slots_[at];
            if (slot.index < 0) return nullptr;
            if (slot.hash != entry.hash) continue;
            Kept& k = kept_[size_t(slot.index)];
            if (k.keySize == entry.key.size() && k.bytes.size() - k.keySize == entry.rest.size() &&
                memcmp(k.bytes.constData(), entry.key.data(), size_t(entry.key.size())) == 0 &&
                memcmp(k.bytes.constData() + k.keySize, entry.rest.data(), size_t(entry.rest.size())) == 0)
                return &k.text;
        }
    }
    // Keeps an entry not kept yet.
    void Insert(const EntryBytes& entry, EntryText text) {
        if (2 * (kept_.size() + 1) > slots_.size()) Grow();
        kept_.push_back({entry.key.toByteArray() + entry.rest.toByteArray(), entry.key.size(), std::move(text)});
        Place(entry.hash, qint32(kept_.size() - 1));
    }

private:
    struct Kept {
        QByteArray bytes;  // the key's bytes, then the rest
        qsizetype keySize = 0;
        EntryText text;
    };
    struct Slot {
        size_t hash = 0;
        qint32 index = -1;
    };
    void Place(size_t hash, qint32 index) {
        const size_t mask = slots_.size() - 1;
        size_t at = hash & mask;
        while (slots_[at].index >= 0) at = (at + 1) & mask;
        slots_[at] = {hash, index};
    }
    void Grow() {
        const std::vector<Slot> old = std::move(slots_);
        slots_.assign(std::max<size_t>(64, 2 * old.size()), Slot{});
        for (const Slot& slot : old)
            if (slot.index >= 0) Place(slot.hash, slot.index);
    }

    std::vector<Kept> kept_;
    std::vector<Slot> slots_;  // a power of two in number, at most half of them taken
};
EntryMemo gEntryMemo;

ExtRange& RangeCell(qint32 gpoIndex, short side, short ext) {
    GPOEntry& gpo = gpoIndex >= 1 && size_t(gpoIndex) < GPOs.size() ? GPOs[size_t(gpoIndex)] : GPOs.back();
    auto& table = gpo.ExtSettings[size_t(side)];
    if (size_t(ext) >= table.size()) table.resize(size_t(ext) + 1);
    return table[size_t(ext)];
}

// The file's bytes into gFileBytes; a file that cannot be read so is read
// by ReadGpoFile, which names the error.
bool ReadFileBytes(const QString& path) {
    // Read to its end, into the buffer of the files before it.
    if (ReadWholeFile(ToLinuxPath(path), gFileBytes) == 0) return true;
    return ReadGpoFile(path, gFileBytes);
}

bool FileHasBytes(const QString& path) {
    const std::optional<qint64> length = GetFileLen(path);
    return length && *length > 0;
}

}  // namespace

short PolKeyExtension(const QString& key, const QString& extensionList) {
    return PrefixTable(extensionList).ExtensionOf(key);
}

void ResetPolFileSettings() {
    PolFileSettings.assign(1, SettingEntry{});
    PolFileParsedPath.clear();
}

QString ParsePolBytes(const QByteArray& bytes, qint32 gpoIndex, short side, const QString& extensionList) {
    PolParser in(bytes);
    QString typeWarning;
    if (bytes.size() < 4 || memcmp(bytes.constData(), "PReg", 4) != 0) {
        in.SetError(QStringLiteral("Incorrect signature (") + FromCodePage(bytes.left(4)) + QStringLiteral(")."));
    } else {
        in.Bytes(4);
        quint32 version = 0;
        if (in.ReadDword(version) && version != 1)
            in.SetError(QStringLiteral("Incorrect Version (") + QString::number(version) + QStringLiteral(")."));
    }

    const PrefixTable prefixes(extensionList);
    // Kept entries name their keys' extensions by these indexes too.
    if (!gKeyMemo.Check()) gEntryMemo.clear();
    const bool useMemo = bytes.size() <= EntryMemo::kLargestFile;
    const unsigned mask = prefixes.Mask();
    // About one entry per 60 bytes in typical files.
    PolFileSettings.reserve(PolFileSettings.size() + size_t(bytes.size() / 60));
    QString key;
    short ext = AdminTemplateExt;
    while (in.error.isEmpty() && in.Left() > 0) {
        if (!in.ExpectChar(u'[')) break;
        qsizetype keyFrom = 0, keyEnd = 0;
        if (!in.ReadKey(keyFrom, keyEnd)) break;
        const QByteArrayView keyBytes(reinterpret_cast<const char*>(in.At(keyFrom)), keyEnd - keyFrom);
        const size_t keyHash = useMemo ? BytesHash(in.At(keyFrom), keyBytes.size()) : 0;
        // The key's text is made, or found, for the first entry not kept.
        bool keyRead = false, keySurrogates = false;
        for (;;) {
            qsizetype nameFrom = 0, nameUnits = 0;
            if (!in.ReadTerminated(nameFrom, nameUnits)) break;
            quint32 type = 0, size = 0;
            if (!in.ReadDword(type)) break;
            if (!in.ExpectChar(u';')) break;
            if (!in.ReadDword(size)) break;
            if (!in.ExpectChar(u';')) break;
            if (qint64(size) > qint64(in.Left())) {
                in.SetError(type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ ? kEndOfFileChar
                            : type == REG_DWORD                                             ? kEndOfFileDword
                                                                                            : kEndOfFileData);
                break;
            }

            // The entry's bytes, key and name to data, find its texts when read before.
            const qsizetype entryBytes = in.Pos() + qsizetype(size) - nameFrom;
            EntryBytes lookup;
            if (useMemo) {
                lookup.key = keyBytes;
                lookup.rest = QByteArrayView(reinterpret_cast<const char*>(in.At(nameFrom)), entryBytes);
                lookup.hash = size_t(quint64(keyHash) * 0x9E3779B97F4A7C15ull) ^ BytesHash(in.At(nameFrom), entryBytes);
                if (EntryText* const known = gEntryMemo.Find(lookup)) {
                    in.Bytes(size);
                    if (known->stringData) in.SkipZeroAfterData();
                    if (known->surrogates) ExtendedCharsFound = true;
                    if (known->mask != mask) {
                        known->ext = prefixes.ExtensionOf(known->key);
                        known->mask = mask;
                    }
                    // The row made in place with its texts, in one step.
                    PolFileSettings.push_back(
                        SettingEntry{gpoIndex, known->name, known->type,
                                     known->accountList ? SidListToNames(known->value) : known->value, known->key,
                                     qint32(side), side, known->ext});
                    char16_t after = 0;
                    if (!in.ReadChar(after)) break;
                    if (after == u']') break;
                    continue;
                }
            }

            SettingEntry& row = PolFileSettings.emplace_back();
            row.GPOSource = gpoIndex;
            row.Class = side;
            row.UserMach = side;

            // Whether a lone surrogate is among this entry's texts, its key's too.
            const bool extendedBefore = ExtendedCharsFound;
            ExtendedCharsFound = false;
            if (!keyRead) {
                keySurrogates = in.KeyOf(keyFrom, keyEnd, key, ext, prefixes);
                keyRead = true;
            }
            if (keySurrogates) ExtendedCharsFound = true;
            row.KeyPath = key;
            row.ExtInt = ext;
            QString name = in.TextOf(nameFrom, nameUnits);
            bool known = true;
            switch (type) {
                case REG_NONE:
                    row.Type = QStringLiteral("None");
                    in.Bytes(size);
                    break;
                case REG_SZ:
                    row.Type = IsDeleteName(name) ? QStringLiteral("Delete") : QStringLiteral("String");
                    row.Value = in.StringData(size);
                    break;
                case REG_EXPAND_SZ:
                    row.Type = QStringLiteral("String(Expand) ");
                    row.Value = in.StringData(size);
                    break;
                case REG_BINARY:
                    row.Type = QStringLiteral("Binary");
                    in.Bytes(size);
                    break;
                case REG_DWORD: {
                    // The bytes present, up to four, little-endian.
                    const unsigned char* p = in.Bytes(size);
                    quint32 v = 0;
                    for (quint32 i = 0; i < size && i < 4; ++i) v |= quint32(p[i]) << (8 * i);
                    row.Type = QStringLiteral("Dword");
                    row.Value = Decimal(v);
                    break;
                }
                case REG_MULTI_SZ:
                    row.Type = QStringLiteral("REG_MULTI_SZ");
                    row.Value = in.StringData(size);
                    break;
                case REG_QWORD:
                    row.Type = QStringLiteral("QWord");
                    row.Value = HexBytes(in.Bytes(size), size);
                    break;
                default:
                    // Its size is known, so the entries after it still read.
                    if (typeWarning.isEmpty())
                        typeWarning = QStringLiteral("Incorrect Datatype (") + Str(qint64(type)) + QStringLiteral(").");
                    row.Type = QStringLiteral("Type") + Str(qint64(type));
                    in.Bytes(size);
                    known = false;
                    break;
            }
            const bool surrogates = ExtendedCharsFound;
            ExtendedCharsFound = extendedBefore || surrogates;
            row.Name = std::move(name);
            const bool accountList = StartsWithNoCase(row.Value, u"*S-1-5-");
            if (useMemo && known && gEntryMemo.size() < EntryMemo::kMostKept)
                gEntryMemo.Insert(
                    lookup, EntryText{row.KeyPath, row.Name, row.Type, row.Value, row.ExtInt, mask, surrogates,
                                      accountList, type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ});
            if (accountList) row.Value = SidListToNames(row.Value);

            char16_t after = 0;
            if (!in.ReadChar(after)) break;
            if (after == u']') break;
            // Anything else: another value of the same key follows.
        }
    }

    if (in.error.isEmpty()) return typeWarning;
    QString message;
    if (!typeWarning.isEmpty()) message = typeWarning + Cr;
    return message + in.error + Cr + QStringLiteral("File processing terminated.");
}

namespace {
// ReadPolFileEntries of a file already known to hold bytes.
void ReadPolFileWithBytes(const QString& path, qint32 gpoIndex, const QString& extensionList) {
    PolFileParsedPath = path;
    const short side = SideOfPath(path);
    if (!ReadFileBytes(path)) return;
    const QString message = ParsePolBytes(gFileBytes, gpoIndex, side, extensionList);
    if (!message.isEmpty()) MsgBox(message + Cr + QStringLiteral("filename:") + DQ + path + DQ, vbOKOnly);
}
}  // namespace

void ReadPolFileEntries(const QString& path, qint32 gpoIndex, const QString& extensionList) {
    PolFileParsedPath = path;
    if (!FileHasBytes(path)) return;
    ReadPolFileWithBytes(path, gpoIndex, extensionList);
}

void LoadDotPolfile(const QString& path, qint32 gpoIndex, const QString& extensionList) {
    if (!FileHasBytes(path)) return;
    const short side = SideOfPath(path);
    ExtRange& cell = RangeCell(gpoIndex, side, CurrentExt);
    cell.Listed = true;
    cell.Count = 0;

    // The side's file is parsed by the first registry-based extension of
    // the pass; the later ones take their entries from what it left.
    if (PolFileSettings.size() <= 1 && PolFileParsedPath.compare(path, Qt::CaseInsensitive) != 0)
        ReadPolFileWithBytes(path, gpoIndex, extensionList);

    // Each entry belongs to one extension, read once a pass: its row is
    // moved, not copied, and what is left of it is marked taken.
    size_t count = 0;
    for (size_t i = 1; i < PolFileSettings.size(); ++i) count += PolFileSettings[i].ExtInt == CurrentExt;
    const size_t needed = NewSettings.size() + count;
    if (needed > NewSettings.capacity()) NewSettings.reserve(std::max(needed, 2 * NewSettings.capacity()));
    for (size_t i = 1; i < PolFileSettings.size(); ++i) {
        SettingEntry& row = PolFileSettings[i];
        if (row.ExtInt != CurrentExt) continue;
        NewSettings.push_back(std::move(row));
        row.ExtInt = kTakenExt;
    }
    RangeCell(gpoIndex, side, CurrentExt).Count += qint32(count);
}

bool IsRegistryPolExtension(short ext) {
    for (const short e : {AdminTemplateExt, EFSRecoveryExt, QoSSchedulerExt, EnterpriseQoSExt, IEKeyManagementExt,
                          DiskQuotaExt, WirelessExt, PolicyPakExt})
        if (e > 0 && ext == e) return true;
    return false;
}

namespace {
// The extensions whose rows the template editor tells apart: the values no
// template describes are its orphans, these extensions' are not.
QString EditorExtensionList() {
    QString list;
    for (const short ext : {EFSRecoveryExt, PolicyPakExt, EnterpriseQoSExt})
        if (ext > 0 && size_t(ext) < ExtDescriptor.size()) list += ExtDescriptor[size_t(ext)].GUID;
    return list;
}
}  // namespace

short EditorPolKeyExtension(const QString& key) { return PolKeyExtension(key, EditorExtensionList()); }

std::vector<SettingEntry> LoadDotPolfileForEditor(const QString& path, qint32 gpoIndex) {
    ResetPolFileSettings();
    ReadPolFileEntries(path, gpoIndex, EditorExtensionList());
    // Every row: templates set values under the certificate, Safer, QoS and
    // vendor keys too. Those rows keep their own extensions, which tell the
    // values no template describes from the template editor's orphans.
    std::vector<SettingEntry> kept(1);
    kept.reserve(PolFileSettings.size());
    for (size_t i = 1; i < PolFileSettings.size(); ++i) kept.push_back(PolFileSettings[i]);
    return kept;
}

bool PolReaderResetLinked() { return kRegistered; }
