#include "platform/AtomicFile.h"

#include "platform/Paths.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
FileWriteCalls& Calls() {
    static FileWriteCalls calls;
    return calls;
}

ssize_t WriteSome(int fd, const char* data, size_t bytes) {
    const FileWriteCalls& calls = Calls();
    return calls.write ? calls.write(fd, data, bytes) : ::write(fd, data, bytes);
}

int SyncData(int fd) {
    const FileWriteCalls& calls = Calls();
    return calls.sync ? calls.sync(fd) : ::fdatasync(fd);
}

std::atomic<unsigned> gSerial{0};
}  // namespace

void SetFileWriteCalls(FileWriteCalls calls) { Calls() = std::move(calls); }

AtomicFile::AtomicFile(QString linuxPath) : path_(std::move(linuxPath)), target_(QFile::encodeName(path_)) {}

AtomicFile::~AtomicFile() { Cancel(); }

bool AtomicFile::Fail(int code, bool atOpen) {
    if (!failed_) {
        error_ = QString::fromLocal8Bit(std::strerror(code));
        openFailed_ = atOpen;
        failed_ = true;
    }
    return false;
}

bool AtomicFile::Open() {
    Cancel();
    error_.clear();
    openFailed_ = failed_ = false;
    keepMode_ = 0;
    // The entry itself, not what a link leads to: a link is replaced.
    struct stat st {};
    if (::lstat(target_.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return Fail(EISDIR, true);
        if (S_ISREG(st.st_mode)) {
            // A file the user may not change stays refused, as a write
            // into it would be.
            if (::access(target_.constData(), W_OK) != 0) return Fail(errno, true);
            keepMode_ = unsigned(st.st_mode & 07777);
        }
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid()));
    bool shortName = false;
    for (;;) {
        const QByteArray serial = QByteArray::number(gSerial++);
        if (!shortName) {
            temporary_ = target_ + ".tmp" + pid + '-' + serial;
        } else {
            // A target name near the longest a folder takes leaves no room
            // for the suffix: a short hidden name in the same folder.
            const qsizetype slash = target_.lastIndexOf('/');
            temporary_ = target_.left(slash + 1) + ".oltrane" + pid + '-' + serial + ".tmp";
        }
        fd_ = ::open(temporary_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) break;
        if (errno == EEXIST) continue;
        if (errno == ENAMETOOLONG && !shortName) {
            shortName = true;
            continue;
        }
        const int code = errno;
        temporary_.clear();
        return Fail(code, true);
    }
    if (keepMode_ != 0 && ::fchmod(fd_, mode_t(keepMode_)) != 0) {
        Fail(errno, true);
        Cancel();
        return false;
    }
    return true;
}

bool AtomicFile::Write(const char* data, qsizetype size) {
    if (failed_) return false;
    if (fd_ < 0) return Fail(EBADF, false);
    for (qsizetype done = 0; done < size;) {
        const ssize_t n = WriteSome(fd_, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing is a full disk.
        if (n <= 0) return Fail(n < 0 ? errno : ENOSPC, false);
        done += n;
    }
    return true;
}

void AtomicFile::StartWriteBack() {
    if (!failed_ && fd_ >= 0) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool AtomicFile::Finish(DiskSync sync) {
    if (finished_ && !failed_) return true;
    if (!failed_ && fd_ < 0) Fail(EBADF, false);
    if (!failed_ && sync == DiskSync::Wait) {
        int r;
        do r = SyncData(fd_);
        while (r != 0 && errno == EINTR);
        if (r != 0) Fail(errno, false);
    }
    if (!failed_) {
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0 && errno != EINTR) Fail(errno, false);
    }
    if (failed_) {
        Cancel();
        return false;
    }
    finished_ = true;
    return true;
}

bool AtomicFile::Commit(DiskSync sync) {
    if (!Finish(sync)) return false;
    if (::rename(temporary_.constData(), target_.constData()) != 0) {
        Fail(errno, false);
        Cancel();
        return false;
    }
    temporary_.clear();
    finished_ = false;
    PathEntryAdded(path_);
    return true;
}

void AtomicFile::Cancel() {
    finished_ = false;
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (!temporary_.isEmpty()) ::unlink(temporary_.constData());
    temporary_.clear();
}
