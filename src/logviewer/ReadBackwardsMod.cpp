#include "logviewer/ReadBackwardsMod.h"

#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKMsgfile.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "platform/Win32Errors.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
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

void AppendWithoutNul(QString& out, QStringView text) {
    for (QChar c : text)
        if (c.unicode() != 0) out.append(c);
}

// Block k as text in the file's encoding, NULs dropped.
bool BlockText(qint32 k, QString& text) {
    QByteArray bytes;
    if (!BlockBytes(k, bytes)) return false;
    text.clear();
    switch (Reader.encoding) {
        case Encoding::CodePage: {
            text.reserve(bytes.size());
            for (char b : bytes)
                if (b != 0) text.append(CodePageChar(uchar(b)));
            break;
        }
        case Encoding::Utf16LE: {
            // Blocks start at even offsets, so code units never straddle two;
            // a surrogate pair split between blocks joins up in the buffer.
            const qsizetype from = k == 1 ? 2 : 0;
            const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
            text.reserve((bytes.size() - from) / 2);
            for (qsizetype i = from; i + 1 < bytes.size(); i += 2) {
                const char16_t unit = char16_t(b[i] | (b[i + 1] << 8));
                if (unit != 0) text.append(QChar(unit));
            }
            break;
        }
        case Encoding::Utf8: {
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
            AppendWithoutNul(text, QString::fromUtf8(whole.constData() + from, whole.size() - from));
            break;
        }
    }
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
bool TakePreviousBlock(QString& text, bool& failed) {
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
void PrependPieces(const std::vector<QString>& pieces) {
    qsizetype total = BackwardsBufferLength;
    for (const QString& p : pieces) total += p.size();
    QString joined;
    joined.reserve(total);
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) joined.append(*it);
    joined.append(QStringView(BackwardsBuffer).left(BackwardsBufferLength));
    BackwardsBuffer = std::move(joined);
    BackwardsBufferLength = qint32(BackwardsBuffer.size());
}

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
    QString text;
    bool failed = false;
    if (!TakePreviousBlock(text, failed)) return !failed;
    PrependPieces({text});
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
        // A line longer than what the buffer holds: gather blocks until one
        // holds a terminator and join them once, so a long line costs its length.
        std::vector<QString> pieces;
        QString text;
        bool failed = false;
        while (TakePreviousBlock(text, failed)) {
            const bool ends = std::any_of(text.cbegin(), text.cend(), IsTerminator);
            pieces.push_back(std::move(text));
            text = QString();
            if (ends) break;
        }
        if (!pieces.empty()) {
            const qsizetype oldest = pieces.back().size();
            PrependPieces(pieces);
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
    ReadPreviousBlock();
    return ReadPreviousLine(line);
}

void StopBackwards() {
    CloseReader();
    BackwardsFileOpen = false;
    CurrentBlock = 0;
}
