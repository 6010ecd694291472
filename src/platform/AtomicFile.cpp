/*
 * Replaces files so that the target shows either its earlier bytes or the complete new ones. Open
 * creates a uniquely named temporary in the target's folder, Write fills it, Finish syncs it if
 * asked and closes it, and Commit renames it over the target. The first failure sticks in the
 * object and makes the later steps refuse until Open is called again. When an AtomicFileSet of the
 * same thread holds the path, Commit hands the finished temporary to that set, whose own Commit
 * places the staged files together or undoes them. The replaceable system calls and the name
 * serial are shared by the whole process.
 */
#include "platform/AtomicFile.h"

#include "platform/Paths.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Built on first use, so it exists even for a write made during static initialisation. It has no
// lock: replacements are to be installed while no other thread writes.
FileWriteCalls& Calls() {
    static FileWriteCalls calls;
    return calls;
}

// One attempt, which may take fewer bytes than offered; the loop in AtomicFile::Write carries on
// from there.
ssize_t WriteSome(int fd, const char* data, size_t bytes) {
    const FileWriteCalls& calls = Calls();
    return calls.write ? calls.write(fd, data, bytes) : ::write(fd, data, bytes);
}

int SyncData(int fd) {
    const FileWriteCalls& calls = Calls();
    return calls.sync ? calls.sync(fd) : ::fdatasync(fd);
}

// Used by AtomicFileSet::Commit alone. Undo and AtomicFile::Commit call ::rename directly, so a
// replacement that makes the set's renames fail leaves the way back working.
int RenameEntry(const QByteArray& from, const QByteArray& to) {
    const FileWriteCalls& calls = Calls();
    return calls.rename ? calls.rename(from.constData(), to.constData()) : ::rename(from.constData(), to.constData());
}

std::atomic<unsigned> gSerial{0};

// The innermost set open on this thread.
thread_local AtomicFileSet* tCurrentSet = nullptr;

// A hidden name of its own in the folder of target.
QByteArray SecondName(const QByteArray& target, const char* suffix) {
    // For "/a/b.txt" the slash is at 2 and the name begins "/a/.oltrane". Without a slash the
    // index is -1, the folder part is empty and the name is relative, as the target is.
    const qsizetype slash = target.lastIndexOf('/');
    return target.left(slash + 1) + ".oltrane" + QByteArray::number(qint64(::getpid())) + '-' +
           QByteArray::number(gSerial++) + suffix;
}

// A file system without hard links (FAT, some network shares).
bool NoHardLinks(int code) { return code == EPERM || code == EOPNOTSUPP || code == ENOSYS || code == EXDEV; }
}  // namespace

QString SystemErrorText(int errorNumber) { return QString::fromLocal8Bit(std::strerror(errorNumber)); }

QString SaveFailureText(const QString& shownFile, const QString& reason) {
    return QStringLiteral("Error saving ") + shownFile + QStringLiteral(": ") + reason;
}

void SetFileWriteCalls(FileWriteCalls calls) { Calls() = std::move(calls); }

AtomicFile::AtomicFile(QString linuxPath) : path_(std::move(linuxPath)), target_(QFile::encodeName(path_)) {}

AtomicFile::~AtomicFile() { Cancel(); }

// Returns false so that a caller can fail and return in one statement. Only the first failure is
// kept, because later ones are often just its consequences.
bool AtomicFile::Fail(int code, bool atOpen) {
    if (!failed_) {
        error_ = SystemErrorText(code);
        errorNumber_ = code;
        openFailed_ = atOpen;
        failed_ = true;
        // The set learns of the failure here, so its Commit refuses even when the caller ignored
        // the result of this file.
        if (AtomicFileSet* set = AtomicFileSet::Holding(path_)) set->NoteFailure(path_, error_);
    }
    return false;
}

bool AtomicFile::Open() {
    Cancel();
    error_.clear();
    errorNumber_ = 0;
    openFailed_ = failed_ = false;
    keepMode_ = 0;
    // The entry itself, not what a link leads to: a link is replaced.
    struct stat st {};
    // A target that does not exist is no error here; if its folder is missing too, the open below
    // reports it.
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
        // O_EXCL refuses a name that exists, even as a dangling link, so no other file is ever
        // opened. The umask narrows 0666, which stands only when no regular file is being
        // replaced.
        fd_ = ::open(temporary_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) break;
        // The name is taken, for instance by a leftover of an earlier process with the same pid;
        // the next serial gives another.
        if (errno == EEXIST) continue;
        if (errno == ENAMETOOLONG && !shortName) {
            shortName = true;
            continue;
        }
        const int code = errno;
        temporary_.clear();
        return Fail(code, true);
    }
    // fchmod ignores the umask, so the replaced file's bits come back exactly. Cancel after Fail
    // removes the temporary but keeps the error.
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
    // Offset 0 with length 0 means up to the end of the file. The result is ignored because this
    // is only a head start; the sync in Finish is what reports a failing disk.
    if (!failed_ && fd_ >= 0) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

// A second call after a success returns true without touching the closed file, which lets a caller
// finish several files first and commit them later.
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
        // fd_ is emptied before the close so that Cancel cannot close the number again. Linux
        // releases the descriptor even when close reports EINTR, hence no retry.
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

// Needs the open descriptor, so it belongs before Finish, and after the last Write, which would
// move the change time again.
bool AtomicFile::SetModeAndTimes(unsigned mode, const struct timespec times[2]) {
    if (failed_) return false;
    if (fd_ < 0) return Fail(EBADF, false);
    if (::fchmod(fd_, mode_t(mode & 07777)) != 0 || ::futimens(fd_, times) != 0) return Fail(errno, false);
    return true;
}

bool AtomicFile::Commit(DiskSync sync) {
    if (AtomicFileSet* set = AtomicFileSet::Holding(path_)) {
        // The set's files are renamed only once every one is on the disk.
        if (!Finish(DiskSync::Wait)) return false;
        // From here the set owns the temporary file. Clearing the name keeps this object's
        // destructor from deleting it.
        set->Stage(path_, target_, temporary_);
        temporary_.clear();
        finished_ = false;
        return true;
    }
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

// Can be called at any time and repeatedly: after a Commit both the descriptor and the name are
// empty, so nothing is removed. Error() stays readable.
void AtomicFile::Cancel() {
    finished_ = false;
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (!temporary_.isEmpty()) ::unlink(temporary_.constData());
    temporary_.clear();
}

AtomicFileSet::AtomicFileSet(const QString& linuxFolder) : folder_(linuxFolder), outer_(tCurrentSet) {
    while (folder_.size() > 1 && folder_.endsWith(QLatin1Char('/'))) folder_.chop(1);
    tCurrentSet = this;
}

AtomicFileSet::~AtomicFileSet() {
    Cancel();
    // Sets end in the order they began.
    if (tCurrentSet == this) tCurrentSet = outer_;
}

AtomicFileSet* AtomicFileSet::Holding(const QString& linuxPath) {
    for (AtomicFileSet* set = tCurrentSet; set; set = set->outer_) {
        const QString& f = set->folder_;
        // The character after the prefix must be a slash: folder "/a/b" holds "/a/b/c" but not
        // "/a/bc". The root folder ends in its slash already and is let through.
        if (linuxPath == f || (linuxPath.startsWith(f) && linuxPath.size() > f.size() &&
                               (linuxPath[f.size()] == QLatin1Char('/') || f == QLatin1String("/"))))
            return set;
    }
    return nullptr;
}

void AtomicFileSet::Stage(const QString& path, const QByteArray& target, const QByteArray& temporary) {
    // A file that failed and was then written successfully no longer blocks the set.
    std::erase_if(failures_, [&](const Failure& f) { return f.path == path; });
    for (Staged& s : files_) {
        if (s.target != target) continue;
        // Written again in the same save: the later bytes count.
        ::unlink(s.temporary.constData());
        s.temporary = temporary;
        // The file keeps its first place in the order, so staging an earlier file again does not
        // make it the mark.
        return;
    }
    files_.push_back({path, target, temporary, {}});
}

void AtomicFileSet::NoteFailure(const QString& path, const QString& error) {
    for (const Failure& f : failures_)
        if (f.path == path) return;
    failures_.push_back({path, error});
}

// Kept in the order of creation, parents before children, which Cancel walks backwards.
void AtomicFileSet::NoteFolderMade(const QString& linuxPath) { folders_.push_back(QFile::encodeName(linuxPath)); }

QString AtomicFileSet::FailedPath() const { return failures_.empty() ? QString() : failures_.front().path; }
QString AtomicFileSet::Error() const { return failures_.empty() ? QString() : failures_.front().error; }

bool AtomicFileSet::Commit() {
    if (!failures_.empty()) {
        Cancel();
        return false;
    }
    // The earlier files are kept first, each as a second link to it so it
    // stays in place meanwhile; the mark is taken away.
    for (size_t i = 0; i < files_.size(); ++i) {
        // Nothing visible is replaced in this pass except that the mark, and files that cannot be
        // linked, are renamed away.
        Staged& f = files_[i];
        struct stat st {};
        if (::lstat(f.target.constData(), &st) != 0) {
            // No earlier file: had stays false, which tells Undo to delete the new file instead of
            // restoring one.
            if (errno == ENOENT) continue;
            return Undo(f, errno);
        }
        // A folder that has taken a file's name is never moved aside.
        if (S_ISDIR(st.st_mode)) return Undo(f, EISDIR);
        f.backup = SecondName(f.target, ".old");
        const bool mark = i + 1 == files_.size();
        if (!mark && ::link(f.target.constData(), f.backup.constData()) == 0) {
            f.had = true;
            continue;
        }
        if (!mark && !NoHardLinks(errno)) return Undo(f, errno);
        // Reached for the mark, and for files on a file system without hard links; until the
        // second pass such a target is missing.
        if (RenameEntry(f.target, f.backup) != 0) return Undo(f, errno);
        f.had = f.moved = true;
    }
    // Runs in the order of staging, so the mark appears last.
    for (Staged& f : files_) {
        if (RenameEntry(f.temporary, f.target) != 0) return Undo(f, errno);
        // The temporary name no longer exists; clearing it keeps Cancel from trying to remove it.
        f.temporary.clear();
        f.placed = true;
    }
    std::set<QByteArray> folders;
    for (const Staged& f : files_) {
        if (f.had) ::unlink(f.backup.constData());
        PathEntryAdded(f.path);
        folders.insert(f.target.left(f.target.lastIndexOf('/')));
    }
    for (const QByteArray& made : folders_) folders.insert(made.left(made.lastIndexOf('/')));
    // The renames and the folders made reach the disk too.
    for (const QByteArray& folder : folders) {
        const int fd = ::open(folder.isEmpty() ? "/" : folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // The files are in place by now, so a folder that cannot be opened is skipped and the
        // result stays true.
        if (fd < 0) continue;
        ::fsync(fd);
        ::close(fd);
    }
    files_.clear();
    folders_.clear();
    return true;
}

// The reference points into files_, so the path is read before Cancel empties that list.
bool AtomicFileSet::Undo(const Staged& failed, int code) {
    NoteFailure(failed.path, SystemErrorText(code));
    for (auto f = files_.rbegin(); f != files_.rend(); ++f) {
        if (f->placed) {
            if (f->had)
                ::rename(f->backup.constData(), f->target.constData());
            else
                ::unlink(f->target.constData());
            PathEntryAdded(f->path);
        } else if (f->had) {
            // A linked backup is the same file as the target, and renaming one link over another
            // of the same file does nothing; the extra name has to be unlinked instead.
            if (f->moved)
                ::rename(f->backup.constData(), f->target.constData());
            else
                ::unlink(f->backup.constData());
        }
        f->had = f->moved = f->placed = false;
    }
    Cancel();
    return false;
}

// Leaves failures_ alone, so Failed() and Error() still tell the reason afterwards.
void AtomicFileSet::Cancel() {
    for (const Staged& f : files_)
        if (!f.temporary.isEmpty()) ::unlink(f.temporary.constData());
    files_.clear();
    // The folders made for the set, the deepest first; one that holds
    // anything else stays.
    for (auto f = folders_.rbegin(); f != folders_.rend(); ++f)
        if (::rmdir(f->constData()) == 0) PathEntryRemoved(QFile::decodeName(*f));
    folders_.clear();
}
