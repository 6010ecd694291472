#include "platform/Files.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/Win32Errors.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <algorithm>
#include <vector>

namespace {
QByteArray Native(const QString& path) { return QFile::encodeName(path); }

QString ParentOf(const QString& linuxPath) {
    QString p = linuxPath;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    int slash = p.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : p.left(slash);
}

thread_local FileFailureCause tLastFailure;

int FileErrorNumber(int err, const QString& linuxPath) {
    switch (err) {
        case 0: return 0;
        case ENOENT: return QFileInfo(ParentOf(linuxPath)).isDir() ? 53 : 76;
        case ENOTDIR: return 76;
        case EACCES:
        case EPERM:
        case EBUSY:
        case ETXTBSY: return 70;
        case ENAMETOOLONG:
        case EINVAL:
        case EILSEQ: return 52;
        case ENODEV:
        case ENXIO:
        case ENOMEDIUM:
        case EHOSTDOWN:
        case EHOSTUNREACH:
        case ENETUNREACH: return 68;
        case EIO: return 57;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return 61;
        case EMFILE:
        case ENFILE: return 67;
        case ENOMEM: return 7;
        default: return 75;  // EEXIST, ENOTEMPTY, EISDIR, EROFS, ELOOP, EXDEV...
    }
}
}  // namespace

int FileErrorFromErrno(int err, const QString& linuxPath) {
    const int number = FileErrorNumber(err, linuxPath);
    if (err != 0) tLastFailure = {linuxPath, err, number};
    return number;
}

FileFailureCause LastFileFailure() { return tLastFailure; }

QString FileFailureReason(int number) {
    if (number != 0 && tLastFailure.number == number) return SystemErrorText(tLastFailure.systemError);
    return FileErrorDescription(number);
}

int StatFile(const QString& linuxPath, FileStatus& status, bool followLinks) {
    // The status the open lookup scope read when it found the entry.
    EntryStatus kept;
    if (KeptEntryStatus(linuxPath, kept) && !(S_ISLNK(kept.mode) && followLinks)) {
        status = FileStatus();
        status.isLink = S_ISLNK(kept.mode);
        status.isDir = S_ISDIR(kept.mode);
        status.size = kept.size;
        status.mode = kept.mode & 07777;
        status.modifiedMs = kept.modifiedSec * 1000 + kept.modifiedNsec / 1000000;
        return 0;
    }
    const QByteArray n = EncodedPath(linuxPath);
    struct stat st {};
    if (::lstat(n.constData(), &st) != 0) return FileErrorFromErrno(errno, linuxPath);
    status = FileStatus();
    status.isLink = S_ISLNK(st.st_mode);
    if (status.isLink && followLinks && ::stat(n.constData(), &st) != 0) return FileErrorFromErrno(errno, linuxPath);
    status.isDir = S_ISDIR(st.st_mode);
    status.size = qint64(st.st_size);
    status.mode = unsigned(st.st_mode & 07777);
    status.modifiedMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return 0;
}

int GetAttributes(const QString& linuxPath, short& attributes) {
    attributes = 0;
    FileStatus own;
    if (int e = StatFile(linuxPath, own, false)) return e;
    FileStatus target = own;
    // A dangling link is still an entry, without folder or read-only bit.
    const bool dangling = own.isLink && StatFile(linuxPath, target, true) != 0;
    if (!dangling) {
        if (target.isDir) attributes |= 16;
        if (!(target.mode & S_IWUSR)) attributes |= 1;
    }
    if (QFileInfo(linuxPath).fileName().startsWith(QLatin1Char('.'))) attributes |= 2;
    return 0;
}

int SetAttributes(const QString& linuxPath, short attributes) {
    if (attributes & ~short(1 | 2 | 4 | 32)) return 5;
    FileStatus st;
    if (int e = StatFile(linuxPath, st, false)) return e;
    if (st.isLink) return 0;
    unsigned mode = (attributes & 1) ? (st.mode & ~unsigned(S_IWUSR)) : (st.mode | S_IWUSR);
    if (mode == st.mode) return 0;
    if (::chmod(Native(linuxPath).constData(), mode) != 0) return FileErrorFromErrno(errno, linuxPath);
    return 0;
}

int ReadWholeEncodedFile(const QByteArray& encodedPath, QByteArray& bytes, qint64 sizeHint) {
    // The caller's buffer is reused: a reader that reads file after file
    // into one array allocates once for the largest.
    bytes.resize(0);
    const int fd = ::open(encodedPath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    // The size is only the first guess: the loop reads to the end whatever
    // it said. Without one the buffer starts at a size that holds most
    // files (a folder shows itself in the first read), and only a file that
    // fills it is asked for its size.
    // One more byte than the size, so the end is seen without growing.
    bytes.resize(qsizetype(std::max<qint64>(sizeHint, 65535) + 1));
    qsizetype used = 0;
    bool asked = sizeHint >= 0;
    for (;;) {
        if (used == bytes.size()) {
            struct stat st {};
            if (!asked && ::fstat(fd, &st) == 0 && qint64(st.st_size) >= qint64(used))
                bytes.resize(qsizetype(st.st_size) + 1);
            else
                bytes.resize(bytes.size() * 2);
            asked = true;
        }
        const ssize_t r = ::read(fd, bytes.data() + used, size_t(bytes.size() - used));
        if (r < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            ::close(fd);
            bytes.resize(0);
            return e;
        }
        if (r == 0) break;
        used += r;
    }
    ::close(fd);
    bytes.truncate(used);
    return 0;
}

int ReadWholeFile(const QString& linuxPath, QByteArray& bytes) {
    // A regular file the open lookup scope has seen gives its size without
    // a call.
    qint64 size = -1;
    EntryStatus kept;
    if (KeptEntryStatus(linuxPath, kept) && S_ISREG(kept.mode)) size = kept.size;
    const int e = ReadWholeEncodedFile(EncodedPath(linuxPath), bytes, size);
    if (e == 0) return 0;
    return e == EISDIR ? 75 : FileErrorFromErrno(e, linuxPath);
}

int DeleteFileOrLink(const QString& linuxPath) {
    if (::unlink(Native(linuxPath).constData()) != 0) return FileErrorFromErrno(errno, linuxPath);
    PathEntryRemoved(linuxPath);
    return 0;
}

int MoveFileOrFolder(const QString& fromLinuxPath, const QString& toLinuxPath) {
    if (::rename(Native(fromLinuxPath).constData(), Native(toLinuxPath).constData()) == 0) {
        PathEntryRemoved(fromLinuxPath);
        PathEntryAdded(toLinuxPath);
        return 0;
    }
    const int err = errno;
    FileStatus from;
    if (int e = StatFile(fromLinuxPath, from, false)) return e;
    if (err == EXDEV && !from.isDir && !from.isLink) {
        if (int e = CopyFileReplacing(fromLinuxPath, toLinuxPath)) return e;
        return DeleteFileOrLink(fromLinuxPath);
    }
    return FileErrorFromErrno(err, toLinuxPath);
}

int MakeFolder(const QString& linuxPath) {
    if (::mkdir(Native(linuxPath).constData(), 0777) != 0) {
        const int code = errno;
        const int number = FileErrorFromErrno(code, linuxPath);
        return code == ENOENT ? 76 : number;
    }
    PathEntryAdded(linuxPath, true);
    // A save of a set of files takes away the folders it made when it fails.
    if (AtomicFileSet* set = AtomicFileSet::Holding(linuxPath)) set->NoteFolderMade(linuxPath);
    return 0;
}

int FolderAccess(const QString& linuxPath) {
    const int fd = ::open(Native(linuxPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno == ENOTDIR ? 75 : FileErrorFromErrno(errno, linuxPath);
    // Listing needs read permission, reaching an entry search permission:
    // looking up "." inside the folder asks for the latter.
    struct stat st {};
    const int e = ::fstatat(fd, ".", &st, 0) == 0 ? 0 : FileErrorFromErrno(errno, linuxPath);
    ::close(fd);
    return e;
}

int RemoveEmptyFolder(const QString& linuxPath) {
    if (::rmdir(Native(linuxPath).constData()) != 0) return errno == ENOENT ? 76 : FileErrorFromErrno(errno, linuxPath);
    PathEntryRemoved(linuxPath);
    return 0;
}

int CopyFileReplacing(const QString& fromLinuxPath, const QString& toLinuxPath) {
    int in = ::open(Native(fromLinuxPath).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return FileErrorFromErrno(errno, fromLinuxPath);
    struct stat st {};
    if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        int e =
            S_ISDIR(st.st_mode) ? FileErrorFromErrno(EISDIR, fromLinuxPath) : FileErrorFromErrno(errno, fromLinuxPath);
        ::close(in);
        return e;
    }
    FileStatus target;
    if (StatFile(toLinuxPath, target, false) == 0 && target.isDir) {
        ::close(in);
        return FileErrorFromErrno(EISDIR, toLinuxPath);
    }
    // The one way a file of the program is replaced, so a copy is written
    // whole or not at all, and joins the save of a set of files.
    AtomicFile out(toLinuxPath);
    if (!out.Open()) {
        ::close(in);
        return FileErrorFromErrno(out.ErrorNumber(), toLinuxPath);
    }
    std::vector<char> buf(1 << 18);
    for (;;) {
        ssize_t r = ::read(in, buf.data(), buf.size());
        if (r < 0) {
            if (errno == EINTR) continue;
            const int e = FileErrorFromErrno(errno, fromLinuxPath);
            ::close(in);
            return e;
        }
        if (r == 0 || !out.Write(buf.data(), qsizetype(r))) break;
    }
    ::close(in);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    // A copy outside such a save is not waited for, as copies never were.
    if (!out.SetModeAndTimes(unsigned(st.st_mode), times) || !out.Commit(DiskSync::Skip))
        return FileErrorFromErrno(out.ErrorNumber(), toLinuxPath);
    return 0;
}

int ReadFileEnds(const QString& linuxPath, qsizetype headBytes, QByteArray& head, char& last) {
    head.clear();
    last = 0;
    const int fd = ::open(Native(linuxPath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FileErrorFromErrno(errno, linuxPath);
    struct stat st {};
    int failed = 0;
    if (::fstat(fd, &st) != 0) {
        failed = FileErrorFromErrno(errno, linuxPath);
    } else if (S_ISDIR(st.st_mode)) {
        failed = 75;
    } else if (st.st_size > 0) {
        head.resize(qsizetype(std::min<qint64>(headBytes, qint64(st.st_size))));
        ssize_t r = 0;
        do r = ::pread(fd, head.data(), size_t(head.size()), 0);
        while (r < 0 && errno == EINTR);
        do r = r < 0 ? r : ::pread(fd, &last, 1, st.st_size - 1);
        while (r < 0 && errno == EINTR);
        if (r < 0) failed = FileErrorFromErrno(errno, linuxPath);
    }
    ::close(fd);
    return failed;
}

int AppendToFile(const QString& linuxPath, const QByteArray& bytes, bool* openFailed) {
    if (openFailed) *openFailed = false;
    const int fd = ::open(Native(linuxPath).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        if (openFailed) *openFailed = true;
        return FileErrorFromErrno(errno, linuxPath);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = FileErrorFromErrno(errno, linuxPath);
        ::close(fd);
        return e;
    }
    if (WriteAll(fd, bytes.constData(), size_t(bytes.size())) && ::fdatasync(fd) == 0) {
        if (::close(fd) != 0) return FileErrorFromErrno(errno, linuxPath);
        PathEntryAdded(linuxPath);
        return 0;
    }
    const int e = FileErrorFromErrno(errno, linuxPath);
    // Part of the bytes may have landed: the old length is what the file was.
    if (::ftruncate(fd, st.st_size) == 0) ::fdatasync(fd);
    ::close(fd);
    PathEntryAdded(linuxPath);
    return e;
}

bool WriteAll(int fd, const char* buf, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, buf, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (w == 0) return false;  // no progress: give up rather than spin
        buf += w;
        n -= size_t(w);
    }
    return true;
}
