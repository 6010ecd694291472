/*
 * Looks up, lists, copies, deletes, renames, creates and removes files and folders, reporting to
 * the log and, on a failure it cannot settle itself, to the user. Most operations run the same
 * loop: Resolve turns the name into a Linux path, a platform call is tried, and its error number
 * decides between a quiet end, a silent repeat and the box of RetryAfter. The path is resolved
 * anew on every round, because a retry forgets the path lookups. Listings are taken whole into
 * MyDirListing or MyDir1Listing and then handed out name by name, so a call with a pattern must
 * come before calls without one. RemoveDirectoryTree builds on these parts and refills
 * MyDirListing as it goes.
 */
#include "foundation/MyFileHandlerOK.h"

#include "foundation/OKMsgfile.h"
#include "foundation/OptionCodes.h"
#include "platform/AtomicFile.h"
#include "platform/Dates.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "platform/Win32Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <time.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace {
// Both listings outlive the calls that fill them, so their start values are registered for the
// reset.
const bool kRegisteredMyFileHandlerOK = KeepStartValues(MyDirListing, MyDir1Listing);

// The Linux path of a name; an empty name is a bad file name rather than
// the current directory.
int Resolve(const QString& name, QString& linuxPath) {
    // A name of blanks alone counts as empty, and linuxPath then stays as it was. Any other name
    // is converted with its blanks.
    if (name.trimmed().isEmpty()) return FileErrBadFileName;
    linuxPath = ToLinuxPath(name);
    return 0;
}

// The answer of an Abort, Retry and Ignore box (Abort never comes back). A
// retry looks at the disk afresh: the user may have mended things meanwhile.
bool RetryAfter(const QString& message) {
    // Every answer but Retry counts as giving up, and the caller then ends with its own failure
    // result.
    if (LoggedMsgBox(message, vbAbortRetryIgnore) != vbRetry) return false;
    ForgetPathLookups();
    return true;
}

// The number and the system's own words for the failure (a read-only file
// system as such, not as the number's "Path/File access error").
QString NumberAndDescription(int number) { return Str(number) + QLatin1Char(' ') + FileFailureReason(number); }

// Failures that no repeat of a copy mends.
bool LastingFailure(int systemError) {
    // An error not listed here may pass by itself, so CopyFileLogged repeats the copy silently a
    // few times before it asks the user.
    switch (systemError) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
        case EROFS:
        case ENAMETOOLONG:
        case EACCES:
        case EPERM:
        case EISDIR:
        case ENOTDIR:
        case ELOOP: return true;
        default: return false;
    }
}

// One leading slash marks a Linux path. Two mark a network share written with forward slashes, so
// "/home/a" is native while "//server/share" and "C:/a" are not.
bool IsNative(const QString& path) {
    return path.startsWith(QLatin1Char('/')) && !path.startsWith(QLatin1String("//"));
}

// A native folder must be joined with a slash and without doubling it: "/" and "a" give "/a",
// "/tmp" and "a" give "/tmp/a".
QString ChildPath(const QString& folder, const QString& name) {
    if (IsNative(folder)) return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
    return JoinWinPath(folder, name);
}

// Both kinds of separator may be mixed in one path: "C:\a/b" gives 4. Without a separator both
// searches give -1, and so does this.
int LastSeparator(const QString& path) {
    return int(std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/'))));
}

// The root part of a path ("C:\", "\\server\share", "/"); empty for a
// relative path (one that depends on the current directory or drive).
QString RootOf(const QString& path) {
    auto isSep = [](QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); };
    if (path.size() >= 2 && isSep(path[0]) && isSep(path[1])) {
        int i = 2, parts = 0;
        // Steps over the server and then the share. For "\\srv\data\x" the first round stops at 5
        // and moves on to 6, the second stops at 10, and the first 10 characters, "\\srv\data",
        // are the root, without a separator at the end. A path that ends after the server is its
        // own root.
        while (i < path.size() && parts < 2) {
            while (i < path.size() && !isSep(path[i])) ++i;
            ++parts;
            if (parts < 2 && i < path.size()) ++i;
        }
        return path.left(i);
    }
    if (path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].isLetter()) {
        // "C:" alone is returned as a root and "C:\x" gives "C:\", but "C:x" depends on the
        // drive's current directory and so has none.
        if (path.size() == 2) return path;
        if (isSep(path[2])) return path.left(3);
        return {};
    }
    if (IsNative(path)) return QStringLiteral("/");
    // A path with a single leading backslash, such as "\temp", ends here too, because its drive is
    // the current one.
    return {};
}

// Why a folder must not be emptied recursively, or empty when it may be.
QString TreeRefusal(const QString& folder, const QString& pattern) {
    const QString tail = QStringLiteral(". This will not be processed.");
    const QString root = RootOf(folder);
    // The root is checked first, since the component count below means something only for a path
    // that does not depend on the current directory.
    if (root.isEmpty())
        return QStringLiteral("Request to kill all files in the relative path ") + DQ + folder + DQ + tail;
    int parts = 0;
    const QStringList components =
        folder.mid(root.size()).split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts);
    // A "." adds no depth, so "C:\." still counts as the root folder. A ".." is refused wherever
    // it stands, because "C:\a\.." has a component and yet leads back to the root.
    for (const QString& c : components) {
        if (c == QLatin1String(".."))
            return QStringLiteral("Request to kill all files in a path that climbs with ") + DQ + QStringLiteral("..") +
                   DQ + QStringLiteral(": ") + DQ + folder + DQ + tail;
        if (c != QLatin1String(".")) ++parts;
    }
    if (parts == 0) return QStringLiteral("Request to kill all files in the root folder ") + DQ + folder + DQ + tail;
    // TakeListing cuts the joined path at its last separator. With the pattern "sub\*.*" it would
    // list the names in "sub", while RemoveDirectoryTree would delete files of those names in the
    // folder itself.
    if (pattern.contains(QLatin1Char('\\')) || pattern.contains(QLatin1Char('/')))
        return QStringLiteral("Request to kill files of the pattern ") + DQ + pattern + DQ +
               QStringLiteral(", which names another folder than ") + DQ + folder + DQ + tail;
    FileStatus st;
    // A folder whose status cannot be had is not refused here. A missing one then gives an empty
    // listing, and RemoveDirLogged handles its absence as the caller's mayMustExist says.
    if (StatFile(ToLinuxPath(folder), st, false) == 0 && st.isLink)
        return QStringLiteral("Request to kill all files through the symbolic link ") + DQ + folder + DQ + tail;
    return {};
}

// A name that cannot be resolved or looked up counts as no link.
bool IsSymbolicLink(const QString& name) {
    FileStatus st;
    QString path;
    return Resolve(name, path) == 0 && StatFile(path, st, false) == 0 && st.isLink;
}

// Reads the whole folder at once, so files deleted or added while the caller walks the listing do
// not disturb the walk. Names start at element 1 of both lists; element 0 stays empty, because
// MyDir2 raises its index before it reads.
void TakeListing(DirListing& listing, const QString& pattern) {
    listing.ListedFiles = QStringList{QString()};
    listing.ListedFolders = QStringList{QString()};
    listing.FileIndex = 0;
    listing.FolderIndex = 0;
    listing.FilesDone = false;
    listing.ListingOpen = true;
    // "C:\a\*.txt" is cut at 4 into the folder "C:\a\" and the name pattern "*.txt". A pattern
    // without a separator is looked up in the current directory.
    const int cut = LastSeparator(pattern);
    const QString folder = cut >= 0 ? pattern.left(cut + 1) : QDir::currentPath() + QLatin1Char('/');
    const QString namePattern = pattern.mid(cut + 1);
    for (;;) {
        const QString dir = ToLinuxPath(folder);
        // A folder that does not exist matches nothing; one that cannot be
        // read is reported. The listing itself tells which, in the common
        // case without a call of its own.
        int denied = 0;
        const QList<FolderEntry> entries = ListFolder(dir, namePattern, nullptr, &denied);
        if (denied != 0 && denied != ENOENT && denied != ENOTDIR && QFileInfo(dir).isDir()) {
            const int error = FileErrorFromErrno(denied, dir);
            if (RetryAfter(QStringLiteral("Unexpected Error ") + Str(error) + QStringLiteral(" in Dir command. ") + Cr +
                           FileErrorDescription(error) + Cr + pattern))
                continue;
            // The listing stays open with nothing but element 0 in its lists, so to the caller an
            // unreadable folder looks like one without matches.
            return;
        }
        for (const FolderEntry& e : entries) {
            // Names a Windows path cannot carry are not handed out: a
            // backslash would name another entry, and an undecodable name
            // cannot be opened under the form it is listed in.
            if (e.name.contains(QLatin1Char('\\'))) continue;
            // The entry's whole path is made only for the few names that need a look of their own.
            const auto full = [&] { return dir + QLatin1Char('/') + e.name; };
            // The second test is needed because exists() follows links: a link whose target is
            // gone answers false there although the entry itself can be named.
            if (e.name.contains(QChar::ReplacementCharacter) && !QFileInfo::exists(full()) &&
                !QFileInfo(full()).isSymLink())
                continue;
            // A link to a folder is listed among the folders, which is why RemoveDirectoryTree
            // checks each folder for being a link before it descends. A link whose target is gone
            // goes to the files.
            const bool isFolder = e.isDir || (e.isLink && QFileInfo(full()).isDir());
            (isFolder ? listing.ListedFolders : listing.ListedFiles).append(e.name);
        }
        return;
    }
}
}  // namespace

// A pattern starts a new listing and returns its first name; an empty pattern returns the next.
// Files come first, then one empty answer, then the folders, then a last empty answer that closes
// the listing. With one file "a" and one folder "d" the calls return "a", empty, "d", empty, and a
// fifth call brings up the box.
QString MyDir2(DirListing& listing, const QString& pattern, bool foldersOnly) {
    if (!pattern.isEmpty()) TakeListing(listing, pattern);
    if (!listing.ListingOpen) {
        LoggedMsgBox(QStringLiteral("MyDir2 function was not initialised.") + Cr + QStringLiteral("Returning Null"),
                     vbOKCancel);
        return {};
    }
    // Skips the files that are left, and the empty answer after them, so this very call returns a
    // folder. The mark stays set for later calls on the same listing.
    if (foldersOnly) listing.FilesDone = true;
    if (!listing.FilesDone) {
        ++listing.FileIndex;
        if (listing.FileIndex >= listing.ListedFiles.size()) {
            listing.FilesDone = true;
            return {};
        }
        return listing.ListedFiles[listing.FileIndex];
    }
    ++listing.FolderIndex;
    if (listing.FolderIndex >= listing.ListedFolders.size()) {
        listing.ListingOpen = false;
        return {};
    }
    return listing.ListedFolders[listing.FolderIndex];
}

// Starting a listing here discards the one in progress, so a caller that walks MyDir must not call
// RemoveDirectoryTree in between without copying its names first.
QString MyDir(const QString& pattern, bool foldersOnly) { return MyDir2(MyDirListing, pattern, foldersOnly); }

// Has a listing of its own, so a quick test whether a file exists can be made in the middle of a
// walk with MyDir.
QString MyDir1(const QString& pattern, bool foldersOnly) { return MyDir2(MyDir1Listing, pattern, foldersOnly); }

namespace {
// The status a file's date is taken from; none for a name that is not
// there, or when the user gives up retrying after another error.
std::optional<FileStatus> DateStatus(const QString& name) {
    for (;;) {
        QString path;
        FileStatus st;
        int e = Resolve(name, path);
        if (e == 0) e = StatFile(path, st);
        if (e == 0) return st;
        // A name that is not there is an ordinary answer and brings up no box.
        if (e == FileErrBadFileName || e == FileErrFileNotFound || e == FileErrPathNotFound) return std::nullopt;
        if (!RetryAfter(QStringLiteral("Unknown error in FileDateTime Routine") + Cr + NumberAndDescription(e) + Cr +
                        QStringLiteral("File:") + name))
            return std::nullopt;
    }
}
}  // namespace

std::optional<QDateTime> GetFileDateTime(const QString& name) {
    const std::optional<FileStatus> st = DateStatus(name);
    if (!st) return std::nullopt;
    return st->Modified();
}

namespace {
// The local time of a moment. The zone is set up again only when TZ has
// changed: a QDateTime conversion asks for the system's zone file each time,
// a status call per file date.
bool LocalTime(qint64 seconds, struct tm& out) {
    static bool zoneSet = false;
    static std::string zoneVariable;
    static bool hadZoneVariable = false;
    const char* tz = std::getenv("TZ");
    // localtime_r need not look at TZ by itself, so a changed zone would go unnoticed without
    // tzset. Whether TZ was set is kept apart from its text, because an unset and an empty TZ are
    // both stored as an empty text.
    if (!zoneSet || (tz != nullptr) != hadZoneVariable || (tz && zoneVariable != tz)) {
        ::tzset();
        zoneSet = true;
        hadZoneVariable = tz != nullptr;
        zoneVariable = tz ? tz : "";
    }
    const time_t t = time_t(seconds);
    return ::localtime_r(&t, &out) != nullptr;
}
}  // namespace

std::optional<double> GetFileDateValue(const QString& name) {
    const std::optional<FileStatus> st = DateStatus(name);
    if (!st) return std::nullopt;
    const qint64 ms = st->modifiedMs;
    // Rounds down for times before 1970 too, where plain division would round towards zero. For -1
    // ms this gives -(1000 / 1000) = -1 second, and the fraction below becomes -1 + 1000 = 999 ms,
    // never negative.
    const qint64 seconds = ms >= 0 ? ms / 1000 : -((999 - ms) / 1000);
    struct tm local {};
    if (!LocalTime(seconds, local)) return std::nullopt;
    const double secondsOfDay =
        local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + double(ms - seconds * 1000) / 1000.0;
    // struct tm counts years from 1900 and months from 0.
    return DateValueOf(QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday), secondsOfDay);
}

// An empty file gives 0 and a missing one gives no value, so callers can tell the two apart.
std::optional<qint64> GetFileLen(const QString& name) {
    for (;;) {
        QString path;
        FileStatus st;
        int e = Resolve(name, path);
        if (e == 0) e = StatFile(path, st);
        if (e == 0 && st.isDir) e = FileErrFileNotFound;  // a folder has no length
        if (e == 0) return st.size;
        if (e == FileErrInvalidArgument || e == FileErrBadFileName || e == FileErrFileNotFound ||
            e == FileErrPathNotFound)
            return std::nullopt;
        if (!RetryAfter(QStringLiteral("Unknown error in Filelen Routine") + Cr + NumberAndDescription(e) + Cr +
                        QStringLiteral("File:") + name))
            return std::nullopt;
    }
}

// The result 0 stands for a file without attributes, for a missing one and for a failure the user
// gave up on, so it does not prove that the file exists.
short GetFileAttr(const QString& name, int mayMustExist) {
    for (;;) {
        QString path;
        short attributes = 0;
        int e = Resolve(name, path);
        if (e == 0) e = GetAttributes(path, attributes);
        if (e == 0) return attributes;
        QString message;
        // A missing folder is as unknown a file name as a missing file.
        if (e == FileErrInvalidArgument || e == FileErrBadFileName || e == FileErrFileNotFound ||
            e == FileErrPathNotFound) {
            // mayMustExist silences just the missing or unusable names. Other errors go to the
            // user whatever it says.
            if (mayMustExist != MustExist) return 0;
            message = e == FileErrInvalidArgument ? QStringLiteral("Invalid Procedure call")
                      : e == FileErrBadFileName   ? QStringLiteral("Bad Filename in Getattr")
                                                  : QStringLiteral("Unknown Filename in Getattr");
        } else {
            message = QStringLiteral("Unknown error in Getattr") + Cr + NumberAndDescription(e);
        }
        if (!RetryAfter(message + Cr + QStringLiteral("Filename:") + name)) return 0;
    }
}

void SetFileAttr(const QString& name, short attributes, int mayMustExist) {
    for (;;) {
        QString path;
        int e = Resolve(name, path);
        if (e == 0) e = SetAttributes(path, attributes);
        if (e == 0) return;
        QString message;
        // A blank name is not among the quiet cases here, unlike in GetFileAttr: it reaches the
        // box even with MayExist.
        if (e == FileErrFileNotFound || e == FileErrPathNotFound) {
            if (mayMustExist != MustExist) return;
            message = QStringLiteral("Unknown Filename in setattr");
        } else {
            message = QStringLiteral("Unknown error in setattr") + Cr + NumberAndDescription(e);
        }
        if (!RetryAfter(message + Cr + QStringLiteral("Filename:") + name)) return;
    }
}

// True means the target is in place, whether it was copied now or found there already. False comes
// when the user gives up after a failure.
bool CopyFileLogged(const QString& source, const QString& target) {
    QString from, to;
    if (Resolve(source, from) == 0 && Resolve(target, to) == 0) {
        // The same length and a time within a minute, or within a minute of
        // one hour apart (a daylight-saving shift), is taken as a copy in place.
        FileStatus s, t;
        if (StatFile(to, t) == 0 && StatFile(from, s) == 0 && !s.isDir && !t.isDir && s.size == t.size) {
            constexpr qint64 minute = 60 * 1000, hour = 60 * minute;
            const qint64 d = qAbs(s.modifiedMs - t.modifiedMs);
            // With equal sizes, times 40 seconds apart count as the same, and so do times 3,630
            // seconds apart, 30 from a full hour. A difference of 5 minutes leads to a copy.
            if (d < minute || qAbs(d - hour) < minute) {
                LogMessage(QStringLiteral("Target=") + target + QStringLiteral(" already in place"));
                return true;
            }
        }
    }
    // A target with bit 1 or 2 set has its attributes cleared for the copy, and both ways out of
    // the loop put these bits back. A missing target gives 0 here, so nothing is cleared or
    // restored.
    const short kept = GetFileAttr(target, MayExist) & short(1 | 2);
    if (kept) SetFileAttr(target, 0, MayExist);
    // Counts the silent repeats of all causes together, so the fourth such failure reaches the
    // user. A Retry does not set it back: after that, each further failure is asked about at once.
    int repeats = 0;
    for (;;) {
        int e = Resolve(source, from);
        if (e == 0) e = Resolve(target, to);
        if (e == 0) e = CopyFileReplacing(from, to);
        if (e == 0) break;
        QString message;
        const FileFailureCause cause = LastFileFailure();
        // The noted failure is taken as this copy's own when both its number and its path match. A
        // failure on the target that lasts is reported at once, without using up the repeats.
        if (cause.number == e && cause.linuxPath == to && (LastingFailure(cause.systemError) || repeats >= 3)) {
            // The copy could not be written: a save of the target that failed.
            message =
                SaveFailureText(target, SystemErrorText(cause.systemError)) + Cr + QStringLiteral("From:") + source;
        } else if (cause.number == e && cause.linuxPath == to) {
            ++repeats;
            continue;
        } else if (e == FileErrFileNotFound) {
            message = QStringLiteral("File not found in Filecopy") + Cr + QStringLiteral("File=") + source;
        } else if (e == FileErrPermissionDenied) {
            message = QStringLiteral("File in use in Filecopy") + Cr + QStringLiteral("File=") + source;
        } else {
            // What is left shares the count of repeats with the target's failures. A missing file
            // and a denied permission, handled above, are asked about without a repeat.
            if (repeats < 3) {
                ++repeats;
                continue;
            }
            message = e == FileErrPathFileAccess
                          ? QStringLiteral("Path File Access Error in Filecopy")
                          : QStringLiteral("Unknown error in Filecopy") + Cr + NumberAndDescription(e);
            message += Cr + QStringLiteral("From:") + source + Cr + QStringLiteral("To:") + target;
        }
        if (!RetryAfter(message)) {
            // The copy failed, so the old target stays as it was, bits included.
            if (kept) SetFileAttr(target, kept, MayExist);
            return false;
        }
    }
    if (kept) SetFileAttr(target, kept, MayExist);
    LogMessage(QStringLiteral("File Successfully Copied:"));
    LogMessage(QStringLiteral("Source=") + Tab + source);
    LogMessage(QStringLiteral("Target=") + Tab + target);
    return true;
}

void KillFileLogged(const QString& name, int mayMustExist) {
    // An empty name has to end here, because SetFileAttr would ask the user about it.
    if (name.isEmpty()) {
        LogMessage(QStringLiteral("Request to Kill a NULL file ignored"));
        return;
    }
    // Attributes that could stand in the way of the deletion are cleared first. MayExist keeps a
    // missing file quiet at this point, so that the loop below judges it by the caller's own
    // mayMustExist.
    SetFileAttr(name, 0, MayExist);
    for (;;) {
        QString path;
        int e = Resolve(name, path);
        if (e == 0) e = DeleteFileOrLink(path);
        if (e == 0) {
            LogMessage(QStringLiteral("File Successfully Deleted:") + name);
            return;
        }
        QString message;
        if (e == FileErrBadFileName || e == FileErrFileNotFound || e == FileErrPathNotFound) {
            if (mayMustExist != MustExist) {
                LogMessage(QStringLiteral("File for deletion not found:") + name);
                return;
            }
            message = QStringLiteral("Error when Deleting File ") + name;
        } else {
            message = QStringLiteral("Unknown error in Kill") + Cr + NumberAndDescription(e) + Cr +
                      QStringLiteral("File=") + name;
        }
        if (!RetryAfter(message)) return;
    }
}

void RenameFileLogged(const QString& source, const QString& target) {
    QString to;
    short attributes = 0;
    // The target's attributes are cleared when bit 1 is set and bit 16 is not. A target that is
    // not there fails GetAttributes and is passed over without a box.
    if (Resolve(target, to) == 0 && GetAttributes(to, attributes) == 0 && !(attributes & 16) && (attributes & 1))
        SetFileAttr(target, 0, MayExist);
    for (;;) {
        QString from;
        int e = Resolve(source, from);
        if (e == 0) e = Resolve(target, to);
        if (e == 0) e = MoveFileOrFolder(from, to);
        if (e == 0) break;
        QString message;
        if (e == FileErrFileNotFound)
            message = QStringLiteral("File not found in File Rename.") + Cr + QStringLiteral("File=") + source;
        else
            message = (e == FileErrPathFileAccess
                           ? QStringLiteral("Path File Access Error in File rename")
                           : QStringLiteral("Unknown error in File rename") + Cr + NumberAndDescription(e)) +
                      Cr + QStringLiteral("From:") + source + Cr + QStringLiteral("To:") + target;
        // The caller gets no result, so after giving up nothing but the missing log lines tells
        // that the rename did not happen.
        if (!RetryAfter(message)) return;
    }
    LogMessage(QStringLiteral("File Successfully Renamed:"));
    LogMessage(QStringLiteral("Source=") + Tab + source);
    LogMessage(QStringLiteral("Target=") + Tab + target);
}

void RemoveDirLogged(const QString& folder, int mayMustExist) {
    SetFileAttr(folder, 0, mayMustExist);
    for (;;) {
        QString path;
        int e = Resolve(folder, path);
        if (e == 0) e = RemoveEmptyFolder(path);
        if (e == 0) {
            LogMessage(QStringLiteral("Directory Successfully removed:") + folder);
            return;
        }
        QString message;
        if (e == FileErrPathFileAccess || e == FileErrPathNotFound) {
            // Unless the folder must exist, one that still holds entries is left standing without
            // a word, for instance after RemoveDirectoryTree ran with a pattern that spared some
            // files.
            if (mayMustExist != MustExist) return;
            message = QStringLiteral("Error when Deleting Directory ") + folder + Cr +
                      (e == FileErrPathFileAccess ? QStringLiteral("Directory not empty")
                                                  : QStringLiteral("Directory not found"));
        } else {
            message = QStringLiteral("Unknown Error when removing Directory") + Cr + NumberAndDescription(e) + Cr +
                      QStringLiteral("Directory=") + folder;
        }
        if (!RetryAfter(message)) return;
    }
}

// True means this call created the folder. One that was there already gives false, so false does
// not mean that the folder is missing. For "C:\a\b" on an empty drive the call for "C:\a" runs
// inside this one and succeeds first, then "C:\a\b" is tried again.
bool MakeDirLogged(const QString& folder) {
    // Allows one new attempt after the parent was made. If the path is still not found then, the
    // call fails instead of going round forever.
    bool triedParent = false;
    for (;;) {
        QString path;
        int e = Resolve(folder, path);
        if (e == 0) e = MakeFolder(path);
        if (e == 0) {
            LogMessage(QStringLiteral("Successfully created Directory:") + folder);
            return true;
        }
        if (e == FileErrPathFileAccess) {
            LogMessage(QStringLiteral("Directory already exists:") + folder);
            return false;
        }
        if (e == FileErrPathNotFound || e == FileErrPathNotFoundCreate) {
            // The parent is created first, one level at a time; never a drive,
            // a share or the root itself.
            QString trimmed = folder;
            // With its last separator left on, "C:\a\b\" would be cut into "C:\a\b", the folder
            // itself, as its own parent.
            while (trimmed.size() > 1 && (trimmed.endsWith(QLatin1Char('\\')) || trimmed.endsWith(QLatin1Char('/'))))
                trimmed.chop(1);
            const int cut = LastSeparator(trimmed);
            const QString parent = cut > 0 ? trimmed.left(cut) : QString();
            QString root = RootOf(trimmed);
            if (root.endsWith(QLatin1Char('\\')) || root.endsWith(QLatin1Char('/'))) root.chop(1);
            // The root is compared without its last separator, as the parent has none either.
            // "C:\a" has the parent "C:", no longer than the root "C:", so there is none to
            // create; for "C:\a\b" the parent "C:\a" is 4 characters against 2.
            const bool hasParent = cut > 0 && parent.size() > root.size();
            // A parent that exists already also answers false. Making it was then not the remedy,
            // and the call ends as failed.
            if (!triedParent && hasParent && MakeDirLogged(parent)) {
                triedParent = true;
                continue;
            }
            LogMessage(QStringLiteral("Failed to create Directory:") + (hasParent ? parent : folder));
            return false;
        }
        if (!RetryAfter(QStringLiteral("Unexpected Error ") + Str(e) +
                        QStringLiteral(" in MkDir creating Directory '") + folder + Cr + FileFailureReason(e)))
            return false;
    }
}

// Deletes the files that match the pattern, then the matching subfolders unless mode is 2, and
// last the folder itself unless keepFolder is set. Subfolders are handled with mode 0 and without
// keepFolder, so both settings apply to the top folder alone.
void RemoveDirectoryTree(const QString& folderName, const QString& pattern, int mayMustExist, int mode,
                         bool keepFolder) {
    QString folder = folderName.trimmed();
    QString refusal;
    // These two names are caught before TreeRefusal, which would find no root in them and call
    // them relative paths.
    if (folder == QLatin1String("\\"))
        refusal = QStringLiteral("Request to kill all files in the current drive. This will not be processed.");
    else if (folder.isEmpty())
        refusal = QStringLiteral("Request to kill all files in the Working Directory. This will not be processed.");
    else
        refusal = TreeRefusal(folder, pattern);
    if (!refusal.isEmpty()) {
        LoggedMsgBox(refusal, vbOKCancel);
        return;
    }
    LogMessage(QStringLiteral("Removing directory from '") + folder + QStringLiteral("'"));
    // TreeRefusal has turned roots away by now, so the cut cannot make "C:" of "C:\" or an empty
    // name of "/".
    if (folder.endsWith(QLatin1Char('\\')) || (IsNative(folder) && folder.endsWith(QLatin1Char('/')))) folder.chop(1);

    // Called for the listing it leaves in MyDirListing; the name it returns is not needed.
    MyDir(ChildPath(folder, pattern));
    QStringList files, folders;
    // The copies are necessary because each call for a subfolder refills MyDirListing, which would
    // replace the names this loop still has to visit.
    CopyStringArray(MyDirListing.ListedFiles, files);
    CopyStringArray(MyDirListing.ListedFolders, folders);

    // Element 0 is the empty one, so the names start at 1. MustExist makes a file that vanished
    // since the listing a matter for the user.
    for (int i = 1; i < files.size(); ++i) KillFileLogged(ChildPath(folder, files[i]), MustExist);
    if (mode != 2) {
        for (int i = 1; i < folders.size(); ++i) {
            const QString child = ChildPath(folder, folders[i]);
            // A link to a folder goes as a link: what it points to is not part
            // of this tree.
            if (IsSymbolicLink(child))
                KillFileLogged(child, MustExist);
            else
                RemoveDirectoryTree(child, pattern, MustExist, 0, false);
        }
    }
    // Comes last, since RemoveEmptyFolder takes a folder whose entries are gone.
    if (!keepFolder) RemoveDirLogged(folder, mayMustExist);
}

// The target has an empty element 0 in every case, even from an empty source, so loops from 1 work
// on any copy: "x", "a" becomes an empty text and "a".
void CopyStringArray(const QStringList& source, QStringList& target) {
    target = source;
    if (target.isEmpty()) target.append(QString());
    target[0].clear();
}

bool MyFileHandlerOKResetLinked() { return kRegisteredMyFileHandlerOK; }
