#include "logviewer/ReadBackwardsMod.h"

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
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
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
// Characters of one piece of decoded text (about 512 KB).
constexpr qsizetype kPieceChars = qsizetype(1) << 18;

struct OpenFileState {
    int fd = -1;
    qint64 length = 0;
    Encoding encoding = Encoding::CodePage;
    QByteArray cache;  // bytes cacheStart .. cacheStart + size - 1
    qint64 cacheStart = 0;
    QByteArray utf8Carry;  // continuation bytes that began the block read last
};
OpenFileState Reader;

// The text read but not yet handed out: characters front .. end - 1 of a
// piece shared with the lines already cut from it. Each block is decoded
// straight into the room in front of it, and a line is cut off its end by
// sharing the piece. The character at `end` is always one no longer needed
// (a terminator already taken off, or the NUL after the piece's last
// character), so every line handed out is followed by a NUL, as QString
// promises for its text.
using Piece = QString::DataPointer;
// References to the piece are taken for the lines still to be cut from it
// in batches: one atomic addition per batch rather than one per line.
constexpr int kLineRefsPerBatch = 4096;
struct PendingText {
    Piece piece;
    qsizetype capacity = 0;  // characters before the closing NUL
    qsizetype front = 0;
    qsizetype end = 0;
    int spareRefs = 0;  // references taken for lines and not yet handed out
    qsizetype size() const { return end - front; }
    char16_t* data() { return piece.data(); }
};
PendingText Text;

// Gives back the references no line took, so that a piece is freed with
// the last line cut from it.
void ReturnSpareRefs() {
    if (Text.spareRefs > 0) Text.piece.d->ref_.fetchAndSubRelaxed(Text.spareRefs);
    Text.spareRefs = 0;
}

void StopPreparing();

void CloseReader() {
    StopPreparing();
    if (Reader.fd >= 0) ::close(Reader.fd);
    Reader = OpenFileState();
}

void ResetReader() {
    CloseReader();
    ReturnSpareRefs();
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
    }
    const qint64 from = start - Reader.cacheStart;
    const qint64 size = std::clamp<qint64>(Reader.cache.size() - from, 0, end - start);
    bytes = QByteArray::fromRawData(Reader.cache.constData() + from, size);
    return true;
}

#if defined(READER_HAS_AVX2_PATH)
// Most processors here have the wider instructions; the two passes over
// every character (decoding, finding line ends) take them where they can
// (ReaderWideInstructions).
// The ASCII run at the start of b[0 .. n - 1] widened, 32 bytes at a time;
// the bytes done.
__attribute__((target("avx2"))) qsizetype WidenAsciiAvx2(const uchar* b, qsizetype n, char16_t* o) {
    const __m256i zero = _mm256_setzero_si256();
    qsizetype i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        if ((_mm256_movemask_epi8(v) | _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, zero))) != 0) break;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + i), _mm256_cvtepu8_epi16(_mm256_castsi256_si128(v)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + i + 16),
                            _mm256_cvtepu8_epi16(_mm256_extracti128_si256(v, 1)));
    }
    return i;
}
#endif

// Windows-1252 bytes into characters, NULs dropped; the count written.
qsizetype DecodeCodePage(const uchar* b, qsizetype n, char16_t* o) {
    const std::array<char16_t, 256>& table = CodePageTable();
    char16_t* const start = o;
    qsizetype i = 0;
#if defined(READER_HAS_AVX2_PATH)
    if (ReaderWideInstructions) {
        // Runs of plain ASCII widen as they stand; a group of 32 that is
        // not goes through the table below.
        while (i + 32 <= n) {
            const qsizetype run = WidenAsciiAvx2(b + i, n - i, o);
            i += run;
            o += run;
            if (i + 32 > n) break;
            for (const qsizetype to = i + 32; i < to; ++i)
                if (b[i] != 0) *o++ = table[b[i]];
        }
    }
#endif
#if defined(__SSE2__)
    // Sixteen bytes of plain ASCII without a NUL widen as they stand.
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        if ((_mm_movemask_epi8(v) | _mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(v, zero));
            o += 16;
            continue;
        }
        for (qsizetype j = i; j < i + 16; ++j)
            if (b[j] != 0) *o++ = table[b[j]];
    }
#endif
    for (; i < n; ++i)
        if (b[i] != 0) *o++ = table[b[i]];
    return o - start;
}

// UTF-16LE bytes (whole code units only) into characters, NULs dropped.
qsizetype DecodeUtf16(const uchar* b, qsizetype n, char16_t* o) {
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

bool IsMark(char16_t c) { return (c | 0x20) == u'y' || c == u'='; }

#if defined(READER_HAS_AVX2_PATH)
// LastTerminator's search, sixteen characters a compare, down to fewer than
// sixteen left; -1 with `i` where it stopped when no terminator was found.
__attribute__((target("avx2"))) qsizetype LastTerminatorAvx2(const char16_t* d, qsizetype from, qsizetype& i,
                                                             bool& marks) {
    const __m256i cr = _mm256_set1_epi16('\r');
    const __m256i lf = _mm256_set1_epi16('\n');
    const __m256i fold = _mm256_set1_epi16(0x20);
    const __m256i y = _mm256_set1_epi16('y');
    const __m256i equals = _mm256_set1_epi16('=');
    // Two bits of each mask a character.
    for (; i - 16 >= from; i -= 16) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i - 16));
        const auto endBits =
            quint32(_mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi16(v, cr), _mm256_cmpeq_epi16(v, lf))));
        const auto markBits = quint64(quint32(_mm256_movemask_epi8(
            _mm256_or_si256(_mm256_cmpeq_epi16(_mm256_or_si256(v, fold), y), _mm256_cmpeq_epi16(v, equals)))));
        if (endBits != 0) {
            const int at = (31 - __builtin_clz(endBits)) / 2;
            marks = marks || (markBits >> (2 * at + 2)) != 0;
            return i - 16 + at;
        }
        marks = marks || markBits != 0;
    }
    return -1;
}
#endif

// Position of the last CR or LF in d[from .. to - 1], or -1. `marks` is set
// when a mark stands after that position, so the line's marks are found in
// the same pass as its start.
qsizetype LastTerminator(const char16_t* d, qsizetype from, qsizetype to, bool& marks) {
    qsizetype i = to;
#if defined(READER_HAS_AVX2_PATH)
    if (ReaderWideInstructions) {
        const qsizetype p = LastTerminatorAvx2(d, from, i, marks);
        if (p >= 0) return p;
    }
#endif
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16('\r');
    const __m128i lf = _mm_set1_epi16('\n');
    const __m128i fold = _mm_set1_epi16(0x20);
    const __m128i y = _mm_set1_epi16('y');
    const __m128i equals = _mm_set1_epi16('=');
    const auto ends = [&](const __m128i v) { return _mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf)); };
    const auto hits = [&](const __m128i v) {
        return _mm_or_si128(_mm_cmpeq_epi16(_mm_or_si128(v, fold), y), _mm_cmpeq_epi16(v, equals));
    };
    // Sixteen characters at a time, one bit of each mask a character.
    for (; i - 16 >= from; i -= 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i - 16));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i - 8));
        const unsigned endBits = unsigned(_mm_movemask_epi8(_mm_packs_epi16(ends(a), ends(b))));
        const unsigned markBits = unsigned(_mm_movemask_epi8(_mm_packs_epi16(hits(a), hits(b))));
        if (endBits != 0) {
            const int at = 31 - __builtin_clz(endBits);
            marks = marks || (markBits >> (at + 1)) != 0;
            return i - 16 + at;
        }
        marks = marks || markBits != 0;
    }
#endif
    while (i > from) {
        --i;
        if (d[i] == u'\r' || d[i] == u'\n') return i;
        marks = marks || IsMark(d[i]);
    }
    return -1;
}

// A piece is filled whole, so its fresh pages are taken from the system in
// one call rather than one fault a page; where the system cannot, they fault
// in as they are written. Ahead of the read they are touched one write a
// page instead: the one call holds the process's memory map locked while it
// runs, so the reading thread's own small allocations, which grow the heap,
// would wait for it; a fault locks only the mapping it falls in.
void PrefaultPiece(char16_t* data, qsizetype count, bool aheadOfRead = false) {
    static const auto page = quintptr(::sysconf(_SC_PAGESIZE));
    auto from = (quintptr(data) + page - 1) & ~(page - 1);
    const auto to = quintptr(data + count) & ~(page - 1);
    if (to <= from) return;
    if (aheadOfRead) {
        for (; from < to; from += page) *reinterpret_cast<volatile char16_t*>(from) = 0;
        return;
    }
#if defined(MADV_POPULATE_WRITE)
    ::madvise(reinterpret_cast<void*>(from), size_t(to - from), MADV_POPULATE_WRITE);
#endif
}

// A piece of the full size, fresh from the allocator, its pages touched.
struct PreparedPiece {
    QTypedArrayData<char16_t>* header = nullptr;
    char16_t* data = nullptr;
};

PreparedPiece NewFullPiece() {
    auto [header, data] = QTypedArrayData<char16_t>::allocate(kPieceChars + 1);
    if (header == nullptr) return {};
    PrefaultPiece(data, kPieceChars + 1, true);
    return {header, data};
}

// Freed as Qt frees a string's text.
void FreePiece(PreparedPiece p) {
    if (p.header != nullptr) Piece(p.header, p.data, 0);
}

// This thread exists only so that the system's cost of handing over fresh
// pages for the decoded text (faults and zeroing, half of a large read) is
// paid beside the read rather than in it: it touches nothing but the raw
// memory of the pieces it prepares, never a file, a window or another Qt
// object. The read stays on the reading thread, which takes a prepared piece
// when one is ready and allocates its own otherwise, so what is read never
// depends on the timing.
class PiecePreparer {
public:
    ~PiecePreparer() { Stop(); }

    // Prepares at most `pieces` pieces, up to kAhead ahead of the read.
    // Without a thread (the system refused one) the reading thread takes
    // every piece itself.
    void Start(qsizetype pieces) {
        Stop();
        if (pieces <= 0) return;
        budget_ = pieces;
        stop_ = false;
        try {
            thread_ = std::thread([this] { Run(); });
            // Named, so that a look at the process (or a test) can tell it
            // from the threads of the libraries.
            pthread_setname_np(thread_.native_handle(), PreparerThreadName);
        } catch (const std::system_error&) {
            budget_ = 0;
        }
    }

    // A prepared piece, or none when none is ready yet.
    PreparedPiece Take() {
        PreparedPiece p;
        bool low = false;
        {
            std::lock_guard lock(mutex_);
            if (count_ == 0) return p;
            p = ring_[head_];
            head_ = (head_ + 1) % kAhead;
            low = --count_ == kLow;
        }
        // Waking the thread costs the reading thread a system call, so it
        // is woken once for several pieces, not for each.
        if (low) wake_.notify_one();
        return p;
    }

    // Ends the thread and frees the pieces no read took.
    void Stop() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
        for (; count_ > 0; --count_, head_ = (head_ + 1) % kAhead) FreePiece(ring_[head_]);
        head_ = 0;
    }

private:
    // Pieces ready at most (8 MB); the thread sleeps until no more than kLow
    // are left, then fills the ring again.
    static constexpr int kAhead = 16;
    static constexpr int kLow = 8;

    void Run() {
        bool filling = true;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                if (count_ == kAhead) filling = false;
                wake_.wait(lock, [&] { return stop_ || (budget_ > 0 && (filling || count_ <= kLow)); });
                if (stop_) return;
                filling = true;
                --budget_;
            }
            const PreparedPiece p = NewFullPiece();
            if (p.header == nullptr) return;  // the reading thread allocates its own and reports
            std::lock_guard lock(mutex_);
            if (stop_) {
                FreePiece(p);
                return;
            }
            ring_[(head_ + count_) % kAhead] = p;
            ++count_;
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    std::array<PreparedPiece, kAhead> ring_{};
    int head_ = 0;
    int count_ = 0;
    qsizetype budget_ = 0;
    bool stop_ = false;
};
PiecePreparer Preparer;

void StopPreparing() { Preparer.Stop(); }

// Makes room for `bound` characters in front of the pending text; a new
// piece takes the pending text to its end. A piece is no larger than the
// rest of the file needs, and at least twice the pending text, so a line
// longer than a piece is assembled in linear time.
char16_t* Room(qsizetype bound) {
    if (Text.piece.d != nullptr && Text.front >= bound) return Text.data() + Text.front - bound;
    const qsizetype pending = Text.size();
    // No more characters than bytes are left; a UTF-16 file has half as many.
    qsizetype rest = qsizetype(CurrentBlock) * BackwardsBlockSize + 4;
    if (Reader.encoding == Encoding::Utf16LE) rest /= 2;
    const qsizetype capacity = std::max({std::min(kPieceChars, pending + rest), pending + bound, 2 * pending});
    PreparedPiece fresh = capacity == kPieceChars ? Preparer.Take() : PreparedPiece();
    if (fresh.header == nullptr) {
        auto [header, data] = QTypedArrayData<char16_t>::allocate(capacity + 1);
        if (header == nullptr) qBadAlloc();
        PrefaultPiece(data, capacity + 1);
        fresh = {header, data};
    }
    char16_t* const data = fresh.data;
    data[capacity] = 0;
    if (pending > 0)
        std::memcpy(data + capacity - pending, Text.data() + Text.front, size_t(pending) * sizeof(char16_t));
    // The old piece lives on in the lines cut from it.
    ReturnSpareRefs();
    Text.piece = Piece(fresh.header, data, 0);
    Text.capacity = capacity;
    Text.front = capacity - pending;
    Text.end = capacity;
    return data + Text.front - bound;
}

// Block k decoded in the file's encoding, NULs dropped, in front of the
// pending text; the count of characters it added, -1 on a read error (errno
// set).
qsizetype DecodeBlockInFront(qint32 k) {
    QByteArray bytes;
    if (!BlockBytes(k, bytes)) return -1;
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    qsizetype n = bytes.size();
    qsizetype count = 0;
    char16_t* o = nullptr;
    if (Reader.encoding == Encoding::Utf8) {
        QByteArray whole = bytes + Reader.utf8Carry;
        Reader.utf8Carry.clear();
        qsizetype from = 0;
        if (k == 1) {
            from = 3;
        } else {
            // Continuation bytes at the start belong to a character that
            // began in the previous block: they go with that block.
            while (from < 3 && from < whole.size() && (uchar(whole[from]) & 0xC0) == 0x80) ++from;
            Reader.utf8Carry = whole.left(from);
        }
        from = std::min(from, whole.size());
        const QString decoded = QString::fromUtf8(whole.constData() + from, whole.size() - from);
        o = Room(decoded.size());
        for (QChar c : decoded)
            if (c.unicode() != 0) o[count++] = c.unicode();
        n = decoded.size();
    } else if (Reader.encoding == Encoding::CodePage) {
        o = Room(n);
        count = DecodeCodePage(b, n, o);
    } else {
        // Blocks start at even offsets, so code units never straddle two;
        // a surrogate pair split between blocks joins up in the text.
        const qsizetype skip = k == 1 ? std::min<qsizetype>(2, n) : 0;
        n = (n - skip) / 2;
        o = Room(n);
        count = DecodeUtf16(b + skip, 2 * n, o);
    }
    // Decoded forward into room for n characters: close up to the pending text.
    if (count < n) std::memmove(o + n - count, o, size_t(count) * sizeof(char16_t));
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

// The previous block in front of the pending text; `added` its characters.
BlockRead PreviousBlock(qsizetype& added) {
    added = 0;
    if (CurrentBlock <= 1) {
        CloseReader();
        CurrentBlock = 0;
        return BlockRead::StartReached;
    }
    --CurrentBlock;
    added = DecodeBlockInFront(CurrentBlock);
    if (added < 0) {
        added = 0;
        ReadErrorBox(errno);
        return BlockRead::Failed;
    }
    return BlockRead::Read;
}

// The pending text's characters from .. end - 1 as a line that shares the
// piece; `end` is followed by a character no longer needed, which becomes
// the line's closing NUL.
QString SharedLine(qsizetype from) {
    char16_t* d = Text.data();
    d[Text.end] = 0;
    if (Text.spareRefs == 0) {
        // Our own reference keeps the piece alive, so the batch needs no order.
        Text.piece.d->ref_.fetchAndAddRelaxed(kLineRefsPerBatch);
        Text.spareRefs = kLineRefsPerBatch;
    }
    --Text.spareRefs;
    return QString(Piece(Text.piece.d, d + from, Text.end - from));
}

const bool kRegisteredReadBackwardsMod =
    KeepStartValues(BackwardsFileName, BackwardsFileOpen, BlockCount, CurrentBlock) &&
    (AddPlatformResetHook(ResetReader), true);
}  // namespace

bool ReadBackwardsModResetLinked() { return kRegisteredReadBackwardsMod; }

bool LastLineHasMarks() { return LineHasMarks; }

QString BackwardsBuffer() {
    if (Text.size() == 0) return QString();
    return QString(reinterpret_cast<const QChar*>(Text.data() + Text.front), Text.size());
}

bool ReadPreviousBlock() {
    qsizetype added = 0;
    return PreviousBlock(added) != BlockRead::Failed;
}

int ReadPreviousLine(QString& line) {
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
    const char16_t* d = Text.data();
    const char16_t last = d[Text.end - 1];
    // Whether the character after the line is a terminator taken off here,
    // so it may become the line's NUL.
    bool terminated = false;
    if (last == u'\r' || last == u'\n') {
        --Text.end;
        terminated = true;
        const char16_t other = last == u'\r' ? u'\n' : u'\r';
        if (Text.size() > 0 && d[Text.end - 1] == other) --Text.end;
    }
    if (Text.size() == 0) {
        line.clear();
        return 0;
    }
    qsizetype p = LastTerminator(d, Text.front, Text.end, LineHasMarks);
    // The line began before what is held: blocks are put in front until one
    // holds a terminator, each searched once, so a long line costs its length.
    while (p < 0 && CurrentBlock != 0) {
        qsizetype added = 0;
        if (PreviousBlock(added) != BlockRead::Read) break;
        p = LastTerminator(Text.data(), Text.front, Text.front + added, LineHasMarks);
    }
    const qsizetype from = p >= 0 ? p + 1 : Text.front;
    // A line at the very end of a piece has the piece's closing NUL after it
    // (the file's last line, or text moved on to a new piece).
    if (terminated || Text.end == Text.capacity)
        line = SharedLine(from);
    else
        line = QString(reinterpret_cast<const QChar*>(Text.data() + from), Text.end - from);
    Text.end = from;
    return 0;
}

int OpenBackwards(const QString& path, QString& line) {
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
        Reader.encoding = Encoding::Utf16LE;
    else if (n == 3 && uchar(mark[0]) == 0xEF && uchar(mark[1]) == 0xBB && uchar(mark[2]) == 0xBF)
        Reader.encoding = Encoding::Utf8;
    BackwardsFileOpen = true;
    // The reading thread takes the first piece itself; a file that needs
    // more than a few gets them prepared ahead.
    const qint64 chars = Reader.encoding == Encoding::Utf16LE ? Reader.length / 2 : Reader.length;
    if (chars / kPieceChars >= 3) Preparer.Start(chars / kPieceChars - 1);
    ReadPreviousBlock();
    return ReadPreviousLine(line);
}

void StopBackwards() {
    ResetReader();
    BackwardsFileOpen = false;
    CurrentBlock = 0;
}
