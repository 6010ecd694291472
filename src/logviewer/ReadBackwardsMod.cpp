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
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
enum class Encoding { CodePage, Utf16LE, Utf8 };

// Blocks are fetched from the file this many at a time and handed out one by
// one, so a backwards read costs one system call per 64 KB, not per block.
constexpr qint64 kBlocksPerRead = 32;

struct OpenFileState {
    int fd = -1;
    qint64 length = 0;
    Encoding encoding = Encoding::CodePage;
    QByteArray cache;  // bytes cacheStart .. cacheStart + size - 1
    qint64 cacheStart = 0;
    QByteArray utf8Carry;  // continuation bytes that began the block read last
};
OpenFileState Reader;

void CloseReader() {
    if (Reader.fd >= 0) ::close(Reader.fd);
    Reader = OpenFileState();
}

bool IsTerminator(QChar c) { return c == u'\r' || c == u'\n'; }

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

// Block k decoded in the file's encoding, NULs dropped, into `text` (whose
// storage is reused from block to block).
bool BlockText(qint32 k, std::vector<char16_t>& text) {
    QByteArray bytes;
    if (!BlockBytes(k, bytes)) return false;
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    text.clear();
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
        for (QChar c : decoded)
            if (c.unicode() != 0) text.push_back(c.unicode());
        return true;
    }
    text.resize(size_t(n));
    char16_t* o = text.data();
    if (Reader.encoding == Encoding::CodePage) {
        const std::array<char16_t, 256>& table = CodePageTable();
        for (qsizetype i = 0; i < n; ++i)
            if (b[i] != 0) *o++ = table[b[i]];
    } else {
        // Blocks start at even offsets, so code units never straddle two;
        // a surrogate pair split between blocks joins up in the buffer.
        for (qsizetype i = k == 1 ? 2 : 0; i + 1 < n; i += 2) {
            const char16_t unit = char16_t(b[i] | (b[i + 1] << 8));
            if (unit != 0) *o++ = unit;
        }
    }
    text.resize(size_t(o - text.data()));
    return true;
}

void ReadErrorBox(int err) {
    LoggedMsgBox(QStringLiteral("Error reading file ") + DQ + BackwardsFileName + DQ + Cr + ErrnoText(err), vbOKCancel);
    CloseReader();
    BackwardsFileOpen = false;
    BackwardsFileName.clear();
    CurrentBlock = 0;
}

// The previous block's text, or false when the start was reached (the file
// is then closed) or a read failed (after its box).
bool TakePreviousBlock(std::vector<char16_t>& text, bool& failed) {
    failed = false;
    if (CurrentBlock <= 1) {
        CloseReader();
        CurrentBlock = 0;
        return false;
    }
    --CurrentBlock;
    if (!BlockText(CurrentBlock, text)) {
        ReadErrorBox(errno);
        failed = true;
        return false;
    }
    return true;
}

// The buffer becomes the given pieces (oldest last) in front of what it holds.
// Pieces are newest first. The buffer's storage is kept, so reading costs
// no allocation per block.
void PrependPieces(const std::vector<std::vector<char16_t>>& pieces, size_t count) {
    qsizetype front = 0;
    for (size_t i = 0; i < count; ++i) front += qsizetype(pieces[i].size());
    const qsizetype pending = BackwardsBufferLength;
    BackwardsBuffer.resize(front + pending);
    char16_t* d = reinterpret_cast<char16_t*>(BackwardsBuffer.data());
    std::memmove(d + front, d, size_t(pending) * sizeof(char16_t));
    for (size_t i = count; i-- > 0;) d = std::copy(pieces[i].begin(), pieces[i].end(), d);
    BackwardsBufferLength = qint32(front + pending);
}

// The blocks being decoded, their storage kept from block to block (more
// than one only while a line longer than a block is assembled).
std::vector<std::vector<char16_t>> gPieces(1);

qsizetype LastTerminator(qsizetype length) {
    const QChar* d = BackwardsBuffer.constData();
    for (qsizetype i = length - 1; i >= 0; --i)
        if (IsTerminator(d[i])) return i;
    return -1;
}

const bool kRegistered = KeepStartValues(BackwardsFileName, BackwardsFileOpen, BlockCount, CurrentBlock,
                                         BackwardsBuffer, BackwardsBufferLength) &&
                         (AddPlatformResetHook(CloseReader), true);
}  // namespace

bool ReadBackwardsModResetLinked() { return kRegistered; }

bool ReadPreviousBlock() {
    bool failed = false;
    if (!TakePreviousBlock(gPieces[0], failed)) return !failed;
    PrependPieces(gPieces, 1);
    return true;
}

int ReadPreviousLine(QString& line) {
    if (!BackwardsFileOpen) {
        LoggedMsgBox(QStringLiteral("No file is open"), vbOKCancel);
        return 1;
    }
    if (BackwardsBufferLength < 10) ReadPreviousBlock();
    if (BackwardsBufferLength == 0) return 2;
    const QChar* d = BackwardsBuffer.constData();
    const QChar last = d[BackwardsBufferLength - 1];
    if (IsTerminator(last)) {
        --BackwardsBufferLength;
        const QChar other = last == u'\r' ? u'\n' : u'\r';
        if (BackwardsBufferLength > 0 && d[BackwardsBufferLength - 1] == other) --BackwardsBufferLength;
    }
    if (BackwardsBufferLength == 0) {
        line.clear();
        return 0;
    }
    qsizetype p = LastTerminator(BackwardsBufferLength);
    if (p < 0 && CurrentBlock != 0) {
        // The line began before what the buffer holds: gather blocks until
        // one holds a terminator and join them once, so a line longer than a
        // block costs its length.
        size_t count = 0;
        bool failed = false;
        for (;;) {
            if (gPieces.size() <= count) gPieces.emplace_back();
            if (!TakePreviousBlock(gPieces[count], failed)) break;
            const std::vector<char16_t>& text = gPieces[count++];
            if (std::any_of(text.cbegin(), text.cend(), [](char16_t c) { return c == u'\r' || c == u'\n'; })) break;
        }
        if (count > 0) {
            const qsizetype oldest = qsizetype(gPieces[count - 1].size());
            PrependPieces(gPieces, count);
            p = LastTerminator(oldest);
        }
    }
    if (p >= 0) {
        line = BackwardsBuffer.mid(p + 1, BackwardsBufferLength - p - 1);
        BackwardsBufferLength = qint32(p + 1);
    } else {
        line = BackwardsBuffer.left(BackwardsBufferLength);
        BackwardsBufferLength = 0;
    }
    return 0;
}

int OpenBackwards(const QString& path, QString& line) {
    CloseReader();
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
    BackwardsBuffer.clear();
    BackwardsBufferLength = 0;
    gPieces.resize(1);
    gPieces.shrink_to_fit();
    ReadPreviousBlock();
    return ReadPreviousLine(line);
}

void StopBackwards() {
    CloseReader();
    BackwardsFileOpen = false;
    CurrentBlock = 0;
}
