#pragma once
// The one way the program replaces a file of its own. The bytes go to a new
// file beside the target; every write, the wait for the disk and the close
// are checked, and only a file written whole is renamed over the target. So
// a failure (a full disk, a failing device) leaves the earlier file as it was
// and gives the reason. The rename replaces the target's own entry: where the
// target is a symbolic link, the link becomes a file and whatever it pointed
// to is never written. Paths are Linux paths. WriteFileAtomically and
// WriteSystemTextLines (platform/Text.h, platform/TextLines.h) write through it.
#include "platform/Text.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <functional>
#include <vector>

struct timespec;

class AtomicFile {
public:
    explicit AtomicFile(QString linuxPath);
    // A file neither committed nor cancelled is cancelled.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file beside the target. False when the target is
    // a folder or a file that may not be written, or the folder takes no new
    // file: Error() tells why and OpenFailed() is true.
    bool Open();
    // Writes every byte or keeps the first failure; once one write failed
    // the others do nothing and Commit fails.
    bool Write(const char* data, qsizetype size);
    bool Write(const QByteArray& bytes) { return Write(bytes.constData(), bytes.size()); }
    // Starts the bytes written so far on their way to the disk without
    // waiting, so that the files of one save travel together.
    void StartWriteBack();
    // Waits for the disk (unless Skip) and closes the file, keeping it
    // beside the target; false, the temporary file gone, when this or an
    // earlier write failed. A save of several files finishes each before it
    // renames any.
    bool Finish(DiskSync sync = DiskSync::Wait);
    // Gives the new file these permission bits and access and change times
    // (a copy keeps its source's); false, kept as the file's failure, when
    // the system refuses.
    bool SetModeAndTimes(unsigned mode, const struct timespec times[2]);
    // Finishes the file unless done and renames it over the target; false,
    // with the target untouched and the temporary file gone, when any step
    // or an earlier write failed. Inside an AtomicFileSet that holds the
    // target, the file is finished and waited for whatever sync says, and
    // the set renames it with the others.
    bool Commit(DiskSync sync = DiskSync::Wait);
    // Throws the temporary file away; the target stays as it was.
    void Cancel();

    // The reason of the first failure, as the system words it.
    const QString& Error() const { return error_; }
    // The errno of that failure; 0 when none.
    int ErrorNumber() const { return errorNumber_; }
    bool OpenFailed() const { return openFailed_; }

private:
    bool Fail(int code, bool atOpen);

    QString path_;
    int errorNumber_ = 0;
    QByteArray target_, temporary_;
    int fd_ = -1;
    unsigned keepMode_ = 0;  // the permissions of the file replaced; 0 for none
    QString error_;
    bool openFailed_ = false;
    bool failed_ = false;
    bool finished_ = false;
};

// The system calls every AtomicFile makes for its bytes, which a test
// replaces to make a disk fail as a full one does: write gives the bytes
// taken or -1 with errno set, sync 0 or -1 with errno set; rename, the
// renames of an AtomicFileSet's commit, 0 or -1 with errno set. An empty
// call stands for the system's own (write(2), fdatasync(2), rename(2)).
struct FileWriteCalls {
    std::function<ssize_t(int fd, const char* data, size_t bytes)> write;
    std::function<int(int fd)> sync;
    std::function<int(const char* from, const char* to)> rename;
};
// Installs calls for every later write; FileWriteCalls{} restores the system's.
void SetFileWriteCalls(FileWriteCalls calls);

// "Error saving <file>: <reason>": how every save that failed says so, the
// file as the user knows it and the reason as the system gives it.
QString SaveFailureText(const QString& shownFile, const QString& reason);
// The system's own words for an errno value ("Read-only file system").
QString SystemErrorText(int errorNumber);

// A save of several files that stand or fall together (a snapshot, an
// archive), all below one folder. While a set is open on a thread, every
// AtomicFile of that thread whose target lies below the set's folder is
// written whole and waited for, but left beside its target, and the
// folders made there (platform/Files.h MakeFolder) are noted. Commit then
// puts the files in place together: the earlier files are kept under second
// names until every new one is renamed, so a rename that fails puts each
// back. The file staged last marks the set whole (a restore stamp, a version
// file): its earlier form is taken away before the others are renamed and
// the new one is put in place after them, so no moment shows the mark beside
// a set half replaced. Cancel, or a set that ends without Commit, throws
// the new files away and removes the empty folders made, so the earlier set
// stays as it was. Sets may nest: files go to the innermost one that holds
// them.
class AtomicFileSet {
public:
    explicit AtomicFileSet(const QString& linuxFolder);
    ~AtomicFileSet();
    AtomicFileSet(const AtomicFileSet&) = delete;
    AtomicFileSet& operator=(const AtomicFileSet&) = delete;

    // True when every file was put in place; false when a file of the set
    // failed (before or now), the earlier files then as they were.
    bool Commit();
    void Cancel();
    // Whether a file of the set has failed and not been written since.
    bool Failed() const { return !failures_.empty(); }
    // The first such failure: the file (a Linux path) and the system's reason.
    QString FailedPath() const;
    QString Error() const;

    // For AtomicFile and MakeFolder: the open set that holds a path, or null.
    static AtomicFileSet* Holding(const QString& linuxPath);
    void Stage(const QString& path, const QByteArray& target, const QByteArray& temporary);
    void NoteFailure(const QString& path, const QString& error);
    void NoteFolderMade(const QString& linuxPath);

private:
    struct Staged {
        QString path;
        QByteArray target, temporary, backup;
        bool had = false;     // an earlier file was there
        bool moved = false;   // it was renamed away, not linked
        bool placed = false;  // the new file is at the target
    };
    struct Failure {
        QString path, error;
    };
    bool Undo(const Staged& failed, int code);

    QString folder_;
    AtomicFileSet* outer_ = nullptr;
    std::vector<Staged> files_;
    std::vector<Failure> failures_;
    std::vector<QByteArray> folders_;
};
