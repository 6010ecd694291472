#pragma once
// Logged file operations: a snapshot directory listing handed out one name
// per call, file information, and copy / delete / move / create / remove-tree
// wrappers that clear blocking attributes and report failures in the error box.
// All names are Windows paths (platform/Paths maps them).
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// The file-error numbers the operations tell failures apart by.
enum FileErrorNumber : int {
    FileErrInvalidArgument = 5,
    FileErrBadFileName = 52,
    FileErrFileNotFound = 53,
    FileErrDeviceUnavailable = 68,
    FileErrPermissionDenied = 70,
    FileErrPathFileAccess = 75,
    FileErrPathNotFound = 76,
    FileErrPathNotFoundCreate = 77,
};

struct DirListing {
    bool ListingOpen = false;
    bool FilesDone = false;
    int FileIndex = 0;
    int FolderIndex = 0;
    QStringList ListedFiles;    // index 0 holds nothing: names at 1..n
    QStringList ListedFolders;  // index 0 holds nothing
};
inline DirListing MyDirListing;
inline DirListing MyDir1Listing;

// A non-empty pattern takes a new listing and returns its first file; an
// empty pattern hands out the next entry (files, one empty answer, folders).
// Entries come in case-insensitive name order, hidden ones included; a link
// to a folder is listed as a folder, any other link as a file. Names that no
// Windows path can carry (holding a backslash, or not decodable) are left out.
QString MyDir(const QString& pattern, bool foldersOnly = false);
QString MyDir1(const QString& pattern, bool foldersOnly = false);
QString MyDir2(DirListing& listing, const QString& pattern, bool foldersOnly);

std::optional<QDateTime> GetFileDateTime(const QString& name);
// The same moment as a day count (DateValueOf) of its local date and time,
// without a QDateTime: a scan asks it of every file.
std::optional<double> GetFileDateValue(const QString& name);
std::optional<qint64> GetFileLen(const QString& name);
// Attribute bits: 1 read-only, 2 hidden, 4 system, 16 folder, 32 archive.
// On Linux they come from what the file system has (platform/Files.h):
// read-only is the owner's missing write permission and is the one bit that
// can be set; hidden is a name starting with "."; folder is a folder; system
// and archive are never reported.
short GetFileAttr(const QString& name, int mayMustExist);
void SetFileAttr(const QString& name, short attributes, int mayMustExist);

// False when the copy was not made (the user gave up at the box); a copy
// already in place counts as made.
bool CopyFileLogged(const QString& source, const QString& target);
void KillFileLogged(const QString& name, int mayMustExist);
void RenameFileLogged(const QString& source, const QString& target);
void RemoveDirLogged(const QString& folder, int mayMustExist);
bool MakeDirLogged(const QString& folder);
// Refuses (with a box) "\", an empty name, a root ("C:\", "\\server\share",
// "/"), a relative path, a path with "..", a pattern naming another folder
// and a folder that is itself a symbolic link; links inside the tree are
// removed as links, their targets left alone.
void RemoveDirectoryTree(const QString& folder, const QString& pattern, int mayMustExist, int mode, bool keepFolder);
void CopyStringArray(const QStringList& source, QStringList& target);

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool MyFileHandlerOKResetLinked();
inline const bool MyFileHandlerOKResetAnchor = MyFileHandlerOKResetLinked();
