#pragma once
// File-system calls on Linux paths whose failures come back as the file-error
// numbers the program tells failures apart by (0 = success):
//   53 file not found (the folder exists), 76 path not found (a folder of the
//   path is missing or is a file), 70 permission denied / in use, 75 path or
//   file access error (folder not empty, already existing, a folder where a
//   file is expected), 52 bad file name, 68 device unavailable, 57 device
//   I/O error, 61 disk full, 67 too many files, 58 file already exists.
//
// Attributes (1 read-only, 2 hidden, 4 system, 16 folder, 32 archive) have no
// store of their own on Linux; they are read from what the file system has:
//   read-only  the owner has no write permission; setting or clearing the bit
//              removes or gives back the owner's (and only the owner's) write
//              permission
//   hidden     the name starts with "."; it follows the name and is not changed
//              by setting attributes
//   folder     the entry is a folder (or a link to one)
//   system, archive   never reported; setting them has no effect
// A symbolic link has no attributes of its own: setting them leaves it (and
// its target) alone.
#include <QByteArray>
#include <QDateTime>
#include <QString>

// The file-error number of an errno value for an operation on linuxPath
// (used to tell a missing file from a missing folder).
// The system's errno of the failure is kept (LastFileFailure below).
int FileErrorFromErrno(int err, const QString& linuxPath);

// The last failure of this thread that a call of this file (or a caller
// through FileErrorFromErrno) turned into a file-error number: the path it
// concerned, the system's errno and the number. So a box that tells
// failures apart by their numbers can still say what the system said.
struct FileFailureCause {
    QString linuxPath;
    int systemError = 0;
    int number = 0;
};
FileFailureCause LastFileFailure();
// The system's words for the last failure when it gave this number (a full
// disk "No space left on device", not "Disk full"; a read-only file system
// as such); else the number's own description.
QString FileFailureReason(int number);

struct FileStatus {
    bool isDir = false;   // a folder, or a link to one when links are followed
    bool isLink = false;  // the entry itself is a symbolic link
    qint64 size = 0;
    qint64 modifiedMs = 0;  // last change, milliseconds since 1970 UTC
    unsigned mode = 0;      // permission bits
    // The last change in local time. Made only when asked for: a zone
    // conversion reads the system's zone, and most callers only test.
    QDateTime Modified() const { return QDateTime::fromMSecsSinceEpoch(modifiedMs); }
};
// Status of an entry; followLinks=false describes a link itself.
int StatFile(const QString& linuxPath, FileStatus& status, bool followLinks = true);

int GetAttributes(const QString& linuxPath, short& attributes);
// Bits outside read-only, hidden, system and archive are refused with 5.
int SetAttributes(const QString& linuxPath, short attributes);

int ReadWholeFile(const QString& linuxPath, QByteArray& bytes);
// ReadWholeFile for a path already encoded for the system (sizeHint, the
// file's size where known, -1 otherwise): 0, or the errno of the open or
// read that failed, the buffer then empty but its room kept.
int ReadWholeEncodedFile(const QByteArray& encodedPath, QByteArray& bytes, qint64 sizeHint = -1);
// Deletes a file or a symbolic link (never its target).
int DeleteFileOrLink(const QString& linuxPath);
// Moves an entry, replacing an existing file of the target name; across file
// systems a file is copied and the source deleted.
int MoveFileOrFolder(const QString& fromLinuxPath, const QString& toLinuxPath);
int MakeFolder(const QString& linuxPath);
// Whether a folder can be listed and its entries reached: 0, 70 when the
// folder (or a folder above it) refuses this user, 53 or 76 when it is not
// there, 75 when it is no folder.
int FolderAccess(const QString& linuxPath);
int RemoveEmptyFolder(const QString& linuxPath);
// Copies a file's contents, permissions and last-change time; the copy is
// written to a temporary name in the target folder and renamed over the
// target, so a failed copy leaves the old target as it was.
int CopyFileReplacing(const QString& fromLinuxPath, const QString& toLinuxPath);
// The first bytes (up to headBytes) and the last byte of a file; last is 0
// for an empty file.
int ReadFileEnds(const QString& linuxPath, qsizetype headBytes, QByteArray& head, char& last);
// Appends bytes to an existing file and waits for them to reach the disk. A
// write that fails is taken back (the file cut to its old length), so the file
// is left as it was; *openFailed tells a file that could not be opened.
int AppendToFile(const QString& linuxPath, const QByteArray& bytes, bool* openFailed = nullptr);
// Writes all of buf to fd, going on after short writes and interruptions;
// false when the system refuses (errno tells why) or takes nothing.
bool WriteAll(int fd, const char* buf, size_t n);
