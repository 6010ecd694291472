#include "logviewer/ReadBackwardsMod.h"

#include "logviewer/FreshMemory.h"

#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKMsgfile.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/TextLines.h"
#include "platform/Ui.h"
#include "platform/Win32Errors.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <type_traits>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define READER_HAS_AVX2_PATH 1
#endif

#if defined(READER_HAS_AVX2_PATH)
bool ReaderWideInstructions = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#else
bool ReaderWideInstructions = false;
#endif

namespace {
enum class Encoding { CodePage, Utf16LE, Utf8 };

// Blocks are fetched from the file this many at a time and handed out one by
// one, so a backwards read costs one system call per 64 KB, not per block.
constexpr qint64 kBlocksPerRead = 32;
// The most bytes of one piece of the file's text: a larger file takes
// several, a line across two is moved whole into the newer.
constexpr qsizetype kMaxPieceBytes = qsizetype(1) << 30;

struct OpenFileState {
    int fd = -1;
    qint64 length = 0;
    QByteArray cache;  // bytes cacheStart .. cacheStart + size - 1
    qint64 cacheStart = 0;
    // Blocks read straight into the piece, each right before the next, the
    // last right before the pending text: directFirst .. directLast (0 none).
    qint32 directFirst = 0, directLast = 0;
    // Blocks from here up to the chunk's last go through the cache (their
    // chunk held a NUL or came back short); 0 none.
    qint32 cachedFrom = 0;
};
OpenFileState Reader;

// The text read but not yet handed out: units front .. end - 1 of a piece
// (a block of the line store) shared with the lines already cut from it.
// Each block of the file goes straight into the room in front of it, as
// its bytes stand but for NULs, and a line is cut off its end by counting
// it in the piece. The units are the file's bytes (Windows-1252, UTF-8)
// or UTF-16 code units; a line that needs decoding gets a text of its own.
struct PendingText {
    // The file's, kept after the file is closed: the text read stays in it.
    Encoding encoding = Encoding::CodePage;
    quint32 block = 0;  // counted once by the reader
    char* data = nullptr;
    qsizetype capacity = 0;  // in units
    qsizetype front = 0;
    qsizetype end = 0;
    qsizetype size() const { return end - front; }
};
PendingText Text;

// Bytes in the file's own encoding (one a character, or two for UTF-16LE).
qsizetype UnitBytes() { return Text.encoding == Encoding::Utf16LE ? 2 : 1; }

// The pages of a large piece are made present ahead of the read, beside it
// (FreshMemory.h): most of what reading a large file costs is the system's
// handing over of fresh pages.
class PiecePreparer {
public:
    void Start(char* base, size_t bytes) { pages_.Start({{base, base + bytes, true}}); }
    void Advance(const char* front) { pages_.Advance(0, front); }
    void Stop() { pages_.Stop(); }

private:
    PagesAhead pages_;
};
PiecePreparer Preparer;

void CloseReader() {
    Preparer.Stop();
    // No block goes in front of the text now: the piece's room there (a
    // read stopped early, NULs dropped) is never written, and what the
    // preparer made present of it ahead goes back (up to its reach).
    if (Text.data != nullptr) GiveBackWholePages(Text.data, Text.data + Text.front * UnitBytes());
    if (Reader.fd >= 0) ::close(Reader.fd);
    Reader = OpenFileState();
}

void ResetReader() {
    CloseReader();
    linestore::Unref(Text.block);
    Text = PendingText();
}

// The system's text for an errno value of an open or a read.
QString ErrnoText(int err) {
    switch (err) {
        case ENOENT: return GetSystemErrorText(ERROR_FILE_NOT_FOUND);
        case ENOTDIR: return GetSystemErrorText(ERROR_PATH_NOT_FOUND);
        case EACCES:
        case EPERM:
        case EISDIR: return GetSystemErrorText(ERROR_ACCESS_DENIED);
        case EBUSY: return GetSystemErrorText(ERROR_SHARING_VIOLATION);
        default: return qt_error_string(err);
    }
}

// The bytes of block k (1-based); bytes beyond the end of the file are left
// out (they would be NULs, which are dropped). errno is set on failure.
// The file is read, never mapped: a log the system truncates while it is
// read must not take the program down, and what was read stays as read.
bool BlockBytes(qint32 k, QByteArray& bytes) {
    const qint64 start = qint64(k - 1) * BackwardsBlockSize;
    const qint64 end = std::min(start + BackwardsBlockSize, Reader.length);
    if (start < Reader.cacheStart || end > Reader.cacheStart + Reader.cache.size()) {
        const qint64 chunkStart = std::max<qint64>(0, start - (kBlocksPerRead - 1) * BackwardsBlockSize);
        Reader.cache.resize(end - chunkStart);
        qint64 got = 0;
        while (got < Reader.cache.size()) {
            const ssize_t n = ::pread(Reader.fd, Reader.cache.data() + got, size_t(Reader.cache.size() - got),
                                      off_t(chunkStart + got));
            if (n < 0) {
                if (errno == EINTR) continue;
                Reader.cache.clear();
                return false;
            }
            if (n == 0) break;  // the file shrank: the rest counts as NUL
            got += n;
        }
        Reader.cache.resize(got);
        Reader.cacheStart = chunkStart;
        if (Text.data != nullptr) Preparer.Advance(Text.data + Text.front * UnitBytes());
    }
    const qint64 from = start - Reader.cacheStart;
    const qint64 size = std::clamp<qint64>(Reader.cache.size() - from, 0, end - start);
    bytes = QByteArray::fromRawData(Reader.cache.constData() + from, size);
    return true;
}

// Bytes without their NULs; the count written. o may be b itself or lie
// before it.
qsizetype CopyWithoutNuls(const char* b, qsizetype n, char* o) {
    if (std::memchr(b, 0, size_t(n)) == nullptr) {
        std::memmove(o, b, size_t(n));
        return n;
    }
    char* const start = o;
    for (qsizetype i = 0; i < n; ++i)
        if (b[i] != 0) *o++ = b[i];
    return o - start;
}

// UTF-16LE bytes (whole code units only) as units, NUL units dropped.
qsizetype CopyUnitsWithoutNuls(const uchar* b, qsizetype n, char16_t* o) {
    char16_t* const start = o;
    qsizetype i = 0;
#if defined(__SSE2__) && Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(v, zero)) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
            o += 8;
            continue;
        }
        for (qsizetype j = i; j < i + 16; j += 2) {
            const char16_t unit = char16_t(b[j] | (b[j + 1] << 8));
            if (unit != 0) *o++ = unit;
        }
    }
#endif
    for (; i + 1 < n; i += 2) {
        const char16_t unit = char16_t(b[i] | (b[i + 1] << 8));
        if (unit != 0) *o++ = unit;
    }
    return o - start;
}

// Whether the line handed out last holds a mark (see the header).
bool LineHasMarks = false;

// Whether d[i] ends a mark: a y in either case after a c in either case
// (the end of "policy"), or an "=" after a blank (that of "bMachine = ").
// The first unit held (i == from) may follow one not read yet: a y or an
// "=" there counts, so no line that holds a mark is missed.
template <typename Char>
bool IsMarkAt(const Char* d, qsizetype i, qsizetype from) {
    const char16_t c = char16_t(std::make_unsigned_t<Char>(d[i]));
    if ((c | 0x20) != u'y' && c != u'=') return false;
    if (i == from) return true;
    const char16_t before = char16_t(std::make_unsigned_t<Char>(d[i - 1]));
    return c == u'=' ? before == u' ' : (before | 0x20) == u'c';
}

// What a search for the start of a line finds past the terminator it stops at.
struct LineFacts {
    bool marks = false;
    bool high = false;  // a byte of 0x80 or above (byte text only)
};

#if defined(READER_HAS_AVX2_PATH)
// The AVX2 compares of one character width: 16 UTF-16 units or 32 bytes a register.
template <class Char>
struct WideLanes;
template <>
struct WideLanes<char16_t> {
    __attribute__((target("avx2"))) static __m256i Set(char c) { return _mm256_set1_epi16(c); }
    __attribute__((target("avx2"))) static __m256i Equal(__m256i a, __m256i b) { return _mm256_cmpeq_epi16(a, b); }
};
template <>
struct WideLanes<char> {
    __attribute__((target("avx2"))) static __m256i Set(char c) { return _mm256_set1_epi8(c); }
    __attribute__((target("avx2"))) static __m256i Equal(__m256i a, __m256i b) { return _mm256_cmpeq_epi8(a, b); }
};

// LastTerminator's search, a register of characters a compare, down to
// fewer than a register's worth left; -1 with `i` where it stopped when no
// terminator was found. Each character has sizeof(Char) bits in a mask; for
// bytes it also tells whether one of 0x80 or above stands past the terminator.
template <class Char>
__attribute__((target("avx2"))) qsizetype LastTerminatorAvx2(const Char* d, qsizetype from, qsizetype& i,
                                                             LineFacts& facts) {
    using L = WideLanes<Char>;
    constexpr qsizetype kLanes = 32 / qsizetype(sizeof(Char));
    constexpr int kBits = int(sizeof(Char));
    constexpr bool kBytes = sizeof(Char) == 1;
    const __m256i cr = L::Set('\r');
    const __m256i lf = L::Set('\n');
    const __m256i fold = L::Set(0x20);
    const __m256i y = L::Set('y'), c = L::Set('c');
    const __m256i equals = L::Set('='), blank = L::Set(' ');
    // (The character before each is read too: the loop stops one short of `from`.)
    for (; i - kLanes > from; i -= kLanes) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i - kLanes));
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i - kLanes - 1));
        const auto endBits = quint32(_mm256_movemask_epi8(_mm256_or_si256(L::Equal(v, cr), L::Equal(v, lf))));
        const auto markBits = quint64(quint32(_mm256_movemask_epi8(_mm256_or_si256(
            _mm256_and_si256(L::Equal(_mm256_or_si256(v, fold), y), L::Equal(_mm256_or_si256(before, fold), c)),
            _mm256_and_si256(L::Equal(v, equals), L::Equal(before, blank))))));
        const auto highBits = kBytes ? quint64(quint32(_mm256_movemask_epi8(v))) : 0;
        if (endBits != 0) {
            const int at = (31 - __builtin_clz(endBits)) / kBits;
            facts.marks = facts.marks || (markBits >> (kBits * at + kBits)) != 0;
            if constexpr (kBytes) facts.high = facts.high || (highBits >> (at + 1)) != 0;
            return i - kLanes + at;
        }
        facts.marks = facts.marks || markBits != 0;
        if constexpr (kBytes) facts.high = facts.high || highBits != 0;
    }
    return -1;
}
#endif

// Position of the last CR or LF in d[from .. to - 1], or -1. `facts` tells
// what stands after that position, so the line's marks (and for bytes,
// whether it is plain ASCII) are found in the same pass as its start.
qsizetype LastTerminator(const char16_t* d, qsizetype from, qsizetype to, LineFacts& facts) {
    qsizetype i = to;
#if defined(READER_HAS_AVX2_PATH)
    if (ReaderWideInstructions) {
        const qsizetype p = LastTerminatorAvx2(d, from, i, facts);
        if (p >= 0) return p;
    }
#endif
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16('\r');
    const __m128i lf = _mm_set1_epi16('\n');
    const __m128i fold = _mm_set1_epi16(0x20);
    const __m128i y = _mm_set1_epi16('y'), c = _mm_set1_epi16('c');
    const __m128i equals = _mm_set1_epi16('='), blank = _mm_set1_epi16(' ');
    const auto ends = [&](const __m128i v) { return _mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf)); };
    const auto hits = [&](const __m128i v, const __m128i before) {
        return _mm_or_si128(
            _mm_and_si128(_mm_cmpeq_epi16(_mm_or_si128(v, fold), y), _mm_cmpeq_epi16(_mm_or_si128(before, fold), c)),
            _mm_and_si128(_mm_cmpeq_epi16(v, equals), _mm_cmpeq_epi16(before, blank)));
    };
    const auto at = [d](qsizetype k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k)); };
    // Sixteen characters at a time, one bit of each mask a character (and
    // the one before each read: the loop stops one short of `from`).
    for (; i - 16 > from; i -= 16) {
        const __m128i a = at(i - 16);
        const __m128i b = at(i - 8);
        const unsigned endBits = unsigned(_mm_movemask_epi8(_mm_packs_epi16(ends(a), ends(b))));
        const unsigned markBits = unsigned(_mm_movemask_epi8(_mm_packs_epi16(hits(a, at(i - 17)), hits(b, at(i - 9)))));
        if (endBits != 0) {
            const int at = 31 - __builtin_clz(endBits);
            facts.marks = facts.marks || (markBits >> (at + 1)) != 0;
            return i - 16 + at;
        }
        facts.marks = facts.marks || markBits != 0;
    }
#endif
    while (i > from) {
        --i;
        if (d[i] == u'\r' || d[i] == u'\n') return i;
        facts.marks = facts.marks || IsMarkAt(d, i, from);
    }
    return -1;
}

qsizetype LastTerminator(const char* d, qsizetype from, qsizetype to, LineFacts& facts) {
    qsizetype i = to;
#if defined(READER_HAS_AVX2_PATH)
    if (ReaderWideInstructions) {
        const qsizetype p = LastTerminatorAvx2(d, from, i, facts);
        if (p >= 0) return p;
    }
#endif
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i fold = _mm_set1_epi8(0x20);
    const __m128i y = _mm_set1_epi8('y'), c = _mm_set1_epi8('c');
    const __m128i equals = _mm_set1_epi8('='), blank = _mm_set1_epi8(' ');
    // (The byte before each is read too: the loop stops one short of `from`.)
    for (; i - 16 > from; i -= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i - 16));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i - 17));
        const unsigned endBits =
            unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
        const unsigned markBits = unsigned(_mm_movemask_epi8(_mm_or_si128(
            _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(v, fold), y), _mm_cmpeq_epi8(_mm_or_si128(before, fold), c)),
            _mm_and_si128(_mm_cmpeq_epi8(v, equals), _mm_cmpeq_epi8(before, blank)))));
        const unsigned highBits = unsigned(_mm_movemask_epi8(v));
        if (endBits != 0) {
            const int at = 31 - __builtin_clz(endBits);
            facts.marks = facts.marks || (markBits >> (at + 1)) != 0;
            facts.high = facts.high || (highBits >> (at + 1)) != 0;
            return i - 16 + at;
        }
        facts.marks = facts.marks || markBits != 0;
        facts.high = facts.high || highBits != 0;
    }
#endif
    while (i > from) {
        --i;
        const char16_t c = uchar(d[i]);
        if (c == u'\r' || c == u'\n') return i;
        facts.marks = facts.marks || IsMarkAt(d, i, from);
        facts.high = facts.high || c >= 0x80;
    }
    return -1;
}

qsizetype LastTerminator(qsizetype from, qsizetype to, LineFacts& facts) {
    if (Text.encoding == Encoding::Utf16LE)
        return LastTerminator(reinterpret_cast<const char16_t*>(Text.data), from, to, facts);
    return LastTerminator(Text.data, from, to, facts);
}

// Makes room for `bound` units in front of the pending text; a new piece
// takes the pending text to its end. A piece takes what is left of the file
// (pages that no text reaches are never touched), up to kMaxPieceBytes,
// and at least twice the pending text, so a line longer than a piece is
// assembled in linear time.
char* Room(qsizetype bound) {
    const qsizetype unit = UnitBytes();
    if (Text.block != 0 && Text.front >= bound) return Text.data + (Text.front - bound) * unit;
    const qsizetype pending = Text.size();
    // No more units than bytes are left; a UTF-16 file has half as many.
    const qsizetype rest = (qsizetype(CurrentBlock) * BackwardsBlockSize + 4) / unit;
    const qsizetype capacity =
        std::max({std::min(kMaxPieceBytes / unit, pending + rest), pending + bound, 2 * pending});
    Preparer.Stop();
    const quint32 block = linestore::NewBlock(size_t(capacity * unit));
    char* const data = linestore::BlockData(block);
    if (pending > 0)
        std::memcpy(data + (capacity - pending) * unit, Text.data + Text.front * unit, size_t(pending * unit));
    // The old piece lives on in the lines cut from it.
    linestore::Unref(Text.block);
    Text.block = block;
    Text.data = data;
    Text.capacity = capacity;
    Text.front = capacity - pending;
    Text.end = capacity;
    // A piece of many megabytes gets its pages prepared ahead.
    if (capacity * unit >= qsizetype(4) << 20) Preparer.Start(data, size_t(Text.front * unit));
    return data + (Text.front - bound) * unit;
}

// Bytes of a Windows-1252 or UTF-8 file are read straight into the piece,
// a chunk of blocks at once, when they hold no NUL: no copy of the file's
// bytes but the system's own. Block k in front of the pending text so; the
// count of bytes it added, -1 on a read error (errno set), -2 when the
// chunk goes through the cache instead.
qsizetype DirectBlockInFront(qint32 k) {
    if (Reader.cachedFrom != 0 && k >= Reader.cachedFrom) return -2;
    Reader.cachedFrom = 0;
    if (Reader.directLast == 0 || k != Reader.directLast) {
        const qint32 first = std::max<qint32>(1, k - qint32(kBlocksPerRead) + 1);
        const qint64 start = qint64(first - 1) * BackwardsBlockSize;
        const qint64 end = std::min(qint64(k) * BackwardsBlockSize, Reader.length);
        const qsizetype bytes = qsizetype(std::max<qint64>(end - start, 0));
        char* const o = Room(bytes);
        qint64 got = 0;
        while (got < bytes) {
            const ssize_t n = ::pread(Reader.fd, o + got, size_t(bytes - got), off_t(start + got));
            if (n < 0) {
                if (errno == EINTR) continue;
                return -1;
            }
            if (n == 0) break;
            got += n;
        }
        Preparer.Advance(o);
        if (got < bytes || std::memchr(o, 0, size_t(bytes)) != nullptr) {
            Reader.directFirst = Reader.directLast = 0;
            Reader.cachedFrom = first;
            return -2;
        }
        Reader.directFirst = first;
        Reader.directLast = k;
    }
    const qint64 start = qint64(k - 1) * BackwardsBlockSize;
    qsizetype n = qsizetype(std::clamp<qint64>(Reader.length - start, 0, BackwardsBlockSize));
    Reader.directLast = k - 1 >= Reader.directFirst ? k - 1 : 0;
    // The UTF-8 mark is no text: it stays in front of the text.
    if (k == 1 && Text.encoding == Encoding::Utf8) n -= std::min<qsizetype>(3, n);
    Text.front -= n;
    return n;
}

// Block k in front of the pending text, NULs dropped; the count of units it
// added, -1 on a read error (errno set).
qsizetype PutBlockInFront(qint32 k) {
    if (Text.encoding != Encoding::Utf16LE) {
        const qsizetype direct = DirectBlockInFront(k);
        if (direct != -2) return direct;
    }
    QByteArray bytes;
    if (!BlockBytes(k, bytes)) return -1;
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    qsizetype n = bytes.size();
    qsizetype count = 0;
    char* o = nullptr;
    if (Text.encoding == Encoding::Utf16LE) {
        // Blocks start at even offsets, so code units never straddle two;
        // a surrogate pair split between blocks joins up in the text.
        const qsizetype skip = k == 1 ? std::min<qsizetype>(2, n) : 0;
        n = (n - skip) / 2;
        o = Room(n);
        count = CopyUnitsWithoutNuls(b + skip, 2 * n, reinterpret_cast<char16_t*>(o));
        // Copied forward into room for n units: close up to the pending text.
        if (count < n) std::memmove(o + (n - count) * 2, o, size_t(count) * 2);
    } else {
        // The UTF-8 mark is no text; a character split between blocks joins
        // up in the bytes, and lines are decoded whole.
        const qsizetype skip = k == 1 && Text.encoding == Encoding::Utf8 ? std::min<qsizetype>(3, n) : 0;
        n -= skip;
        o = Room(n);
        count = CopyWithoutNuls(reinterpret_cast<const char*>(b + skip), n, o);
        if (count < n) std::memmove(o + (n - count), o, size_t(count));
    }
    Text.front -= count;
    return count;
}

void ReadErrorBox(int err) {
    LoggedMsgBox(QStringLiteral("Error reading file ") + DQ + BackwardsFileName + DQ + Cr + ErrnoText(err), vbOKCancel);
    CloseReader();
    BackwardsFileOpen = false;
    BackwardsFileName.clear();
    CurrentBlock = 0;
}

enum class BlockRead { Read, StartReached, Failed };

// The previous block in front of the pending text; `added` its units.
BlockRead PreviousBlock(qsizetype& added) {
    added = 0;
    if (CurrentBlock <= 1) {
        CloseReader();
        CurrentBlock = 0;
        return BlockRead::StartReached;
    }
    --CurrentBlock;
    added = PutBlockInFront(CurrentBlock);
    if (added < 0) {
        added = 0;
        ReadErrorBox(errno);
        return BlockRead::Failed;
    }
    return BlockRead::Read;
}

// Whether Windows-1252 bytes hold one of 0x80 to 0x9F, which stand for
// characters beyond Latin-1.
bool HasCodePageOnlyBytes(const char* b, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i)
        if ((uchar(b[i]) & 0xE0) == 0x80) return true;
    return false;
}

// The pending text's units from .. end - 1 as a line, counted for the caller:
// the units themselves where they are the line's characters, else the line
// decoded into a text of its own.
ReadLine CutLine(qsizetype from, bool high) {
    const qsizetype n = Text.end - from;
    ReadLine line;
    line.size = quint32(n);
    if (Text.encoding == Encoding::Utf16LE) {
        line.wide = true;
        line.high = true;  // not looked at
    } else if (high) {
        const char* b = Text.data + from;
        if (Text.encoding == Encoding::Utf8) return OwnLine(QStringView(QString::fromUtf8(b, n)));
        if (HasCodePageOnlyBytes(b, n)) {
            const std::array<char16_t, 256>& table = CodePageTable();
            const linestore::Room room = linestore::OwnRoom(size_t(n) * 2);
            auto* o = reinterpret_cast<char16_t*>(room.data);
            for (qsizetype i = 0; i < n; ++i) o[i] = table[uchar(b[i])];
            return ReadLine{room.block, room.offset, quint32(n), true, true};
        }
        line.high = true;
    }
    if (n == 0) return ReadLine();
    line.block = Text.block;
    line.offset = quint32(from * UnitBytes());
    linestore::Ref(Text.block);
    return line;
}

const bool kRegisteredReadBackwardsMod =
    KeepStartValues(BackwardsFileName, BackwardsFileOpen, BlockCount, CurrentBlock) &&
    (AddPlatformResetHook(ResetReader), true);
}  // namespace

bool ReadBackwardsModResetLinked() { return kRegisteredReadBackwardsMod; }

bool LastLineHasMarks() { return LineHasMarks; }

QString BackwardsBuffer() {
    if (Text.size() == 0) return QString();
    const char* d = Text.data + Text.front * UnitBytes();
    switch (Text.encoding) {
        case Encoding::Utf16LE: return QString(reinterpret_cast<const QChar*>(d), Text.size());
        case Encoding::Utf8: return QString::fromUtf8(d, Text.size());
        case Encoding::CodePage: break;
    }
    const std::array<char16_t, 256>& table = CodePageTable();
    QString out(Text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < Text.size(); ++i) out[i] = QChar(table[uchar(d[i])]);
    return out;
}

bool ReadPreviousBlock() {
    qsizetype added = 0;
    return PreviousBlock(added) != BlockRead::Failed;
}

int ReadPreviousLine(ReadLine& line) {
    if (!BackwardsFileOpen) {
        LoggedMsgBox(QStringLiteral("No file is open"), vbOKCancel);
        return 1;
    }
    LineHasMarks = false;
    if (Text.size() < 10) {
        // A block of NULs alone adds nothing (a log after an unclean shutdown
        // ends in them, any number): the text lies in the blocks before it.
        qsizetype added = 0;
        while (PreviousBlock(added) == BlockRead::Read && Text.size() == 0) {}
    }
    if (Text.size() == 0) return 2;
    const bool wide = Text.encoding == Encoding::Utf16LE;
    const auto at = [&](qsizetype i) {
        return wide ? reinterpret_cast<const char16_t*>(Text.data)[i] : char16_t(uchar(Text.data[i]));
    };
    const char16_t last = at(Text.end - 1);
    if (last == u'\r' || last == u'\n') {
        --Text.end;
        const char16_t other = last == u'\r' ? u'\n' : u'\r';
        if (Text.size() > 0 && at(Text.end - 1) == other) --Text.end;
    }
    if (Text.size() == 0) {
        line = ReadLine();
        return 0;
    }
    LineFacts facts;
    qsizetype p = LastTerminator(Text.front, Text.end, facts);
    // The line began before what is held: blocks are put in front until one
    // holds a terminator, each searched once, so a long line costs its length.
    while (p < 0 && CurrentBlock != 0) {
        qsizetype added = 0;
        if (PreviousBlock(added) != BlockRead::Read) break;
        p = LastTerminator(Text.front, Text.front + added, facts);
    }
    LineHasMarks = facts.marks;
    const qsizetype from = p >= 0 ? p + 1 : Text.front;
    line = CutLine(from, facts.high);
    Text.end = from;
    return 0;
}

int ReadPreviousLine(QString& line) {
    ReadLine read;
    const int result = ReadPreviousLine(read);
    if (result == 0) line = read.Text().toString();
    linestore::Unref(read.block);
    return result;
}

int OpenBackwards(const QString& path, ReadLine& line) {
    ResetReader();
    BackwardsFileOpen = false;
    if (MyDir1(path).isEmpty()) {
        BackwardsFileName.clear();
        return 1;
    }
    BackwardsFileName = path;
    const qint64 length = GetFileLen(path).value_or(0);
    BlockCount = qint32((length + BackwardsBlockSize - 1) / BackwardsBlockSize);
    CurrentBlock = BlockCount + 1;
    // Not blocking: a pipe or device under a log's name opens at once and,
    // having no length, reads as empty.
    const QByteArray native = QFile::encodeName(ToLinuxPath(path));
    int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        fd = -1;
        errno = EISDIR;
    }
    if (fd < 0) {
        const int err = errno;
        LoggedMsgBox(QStringLiteral("Error opening file:-") + path + Cr + ErrnoText(err), vbOKCancel);
        BackwardsFileOpen = false;
        CurrentBlock = 0;
        return 0;
    }
    Reader.fd = fd;
    Reader.length = S_ISREG(st.st_mode) ? std::min<qint64>(length, st.st_size) : 0;
    if (Reader.length != length) {
        BlockCount = qint32((Reader.length + BackwardsBlockSize - 1) / BackwardsBlockSize);
        CurrentBlock = BlockCount + 1;
    }
    char mark[3] = {};
    const ssize_t n = Reader.length > 0 ? ::pread(fd, mark, sizeof mark, 0) : 0;
    if (n >= 2 && uchar(mark[0]) == 0xFF && uchar(mark[1]) == 0xFE)
        Text.encoding = Encoding::Utf16LE;
    else if (n == 3 && uchar(mark[0]) == 0xEF && uchar(mark[1]) == 0xBB && uchar(mark[2]) == 0xBF)
        Text.encoding = Encoding::Utf8;
    BackwardsFileOpen = true;
    ReadPreviousBlock();
    return ReadPreviousLine(line);
}

int OpenBackwards(const QString& path, QString& line) {
    ReadLine read;
    const int result = OpenBackwards(path, read);
    if (result == 0 && BackwardsFileOpen) line = read.Text().toString();
    linestore::Unref(read.block);
    return result;
}

void StopBackwards() {
    ResetReader();
    BackwardsFileOpen = false;
    CurrentBlock = 0;
}
