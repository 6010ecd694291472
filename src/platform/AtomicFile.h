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
    // Finishes the file unless done and renames it over the target; false,
    // with the target untouched and the temporary file gone, when any step
    // or an earlier write failed.
    bool Commit(DiskSync sync = DiskSync::Wait);
    // Throws the temporary file away; the target stays as it was.
    void Cancel();

    // The reason of the first failure, as the system words it.
    const QString& Error() const { return error_; }
    bool OpenFailed() const { return openFailed_; }

private:
    bool Fail(int code, bool atOpen);

    QString path_;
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
// taken or -1 with errno set, sync 0 or -1 with errno set. An empty call
// stands for the system's own (write(2), fdatasync(2)).
struct FileWriteCalls {
    std::function<ssize_t(int fd, const char* data, size_t bytes)> write;
    std::function<int(int fd)> sync;
};
// Installs calls for every later write; FileWriteCalls{} restores the system's.
void SetFileWriteCalls(FileWriteCalls calls);
