#pragma once
// Windows paths as the program uses them, mapped onto the world folder.
//   C:\Program Files\Oltrane\rest -> <program folder>/rest
//   \\NAME\SHARE\rest  -> <world>/machines/NAME/shares/SHARE/rest
//   X:\rest            -> <world>/machines/<COMPUTERNAME>/shares/X$/rest
//   /native/path       -> itself (backslashes after it become slashes)
//   relative\path      -> below the current directory
// Every component is matched case-insensitively (an exact match first); once
// one is missing the rest is appended as given. ".." never climbs above the
// share, the drive or the native root.
#include <QByteArray>
#include <QList>
#include <QString>

struct stat;

QString ToLinuxPath(const QString& path);
// A path as labels and boxes show it: in one form, never mixed. A Windows
// path keeps its form; a path of this computer outside the world (it begins
// with "/") is shown with "/" throughout, as the user can open it.
QString ShownPath(const QString& path);
// A path the file dialog gave (a Linux path of this computer) in the form
// the program keeps paths in, so that ToLinuxPath maps it back to the same
// file: below a share of the world, the Windows path of that share (this
// computer's drive shares as X:\...); elsewhere the native path with its
// names after the root joined by backslashes (/home\user\file). A Windows
// path typed as the name in the dialog is taken as typed. Empty for a path
// that names no place by itself (a relative one).
QString ProgramPathFromDialog(const QString& chosen);

// While a scope is open (a load opens one), the lookups keep the listings of
// the folders they read and the paths they mapped, so each folder is listed
// once and each path mapped once, instead of testing every component of every
// path on disk. Entries the program creates, replaces or removes through the
// platform layer (Files, WriteFileAtomically) update what is kept; changes
// made by others are seen once the outermost scope has closed, as it forgets
// everything. Scopes nest. Without one every lookup reads the disk.
class PathLookupScope {
public:
    PathLookupScope();
    ~PathLookupScope();
    PathLookupScope(const PathLookupScope&) = delete;
    PathLookupScope& operator=(const PathLookupScope&) = delete;
};
// Whether a scope is open.
bool PathLookupScopeOpen();
// What the platform layer tells the kept lookups after a change on disk: the
// entry at linuxPath was created or replaced (a folder when isFolder), or
// removed (renamed away). No-ops outside a scope.
void PathEntryAdded(const QString& linuxPath, bool isFolder = false);
void PathEntryRemoved(const QString& linuxPath);
// Whether an entry is at linuxPath, a path as ToLinuxPath gives it (names
// in their case on disk). Inside a scope answered from what the scope keeps:
// a folder's listing, once read, settles every name in it.
bool PathEntryExists(const QString& linuxPath);
// The status of the entry at linuxPath (the form ToLinuxPath gives) as a
// lookup of the open scope read it, of the entry itself where it is a
// symbolic link; the scope's view, as PathEntryExists gives it. False
// outside a scope, or where no lookup read that entry's status.
struct EntryStatus {
    unsigned mode = 0;  // st_mode: the kind and the permission bits
    qint64 size = 0;
    qint64 modifiedSec = 0, modifiedNsec = 0;
};
bool KeptEntryStatus(const QString& linuxPath, EntryStatus& status);
// The status of an entry a caller read itself inside a scope, at a path
// (encoded) it built as the mapping builds one: a mapped folder followed by
// names as they stand on disk. The next mapping whose walk would read that
// same path's status takes this one instead, as within a scope the status
// read first stands anyway. Any change told to the scope forgets it.
void PathStatusRead(const QByteArray& native, const struct stat& st);
// A Linux path encoded for system calls; a path the open scope's mapping
// gave is encoded once and kept with its node.
QByteArray EncodedPath(const QString& linuxPath);
// Forgets what the open scope kept, e.g. before a retry the user asked for
// after changing files outside the program.
void ForgetPathLookups();

// The program folder as the program names it, the same on every machine:
// C:\Program Files\Oltrane. ToLinuxPath maps it, before the world, to the
// real folder, so what the program shows does not depend on where it runs.
QString ProgramFolder();
// The real program folder (build/bin: the executable's folder, unless set).
QString LinuxProgramFolder();
void SetProgramFolder(const QString& linuxPath);

// The world folder of a machine (case-insensitive; a DNS name falls back to
// its first label); empty when the machine has none, i.e. is unreachable.
QString MachineFolder(const QString& machine);

// A real start gives this computer its files as drive C:: when its world
// folder holds no drive share (?$), share C$ becomes a link to the Linux
// root, so C:\home\... is the home folder. A world that maps a drive
// keeps it. True when a drive share is there afterwards.
bool ProvideThisComputersDrive();

// Windows wildcards, case-insensitive: '*' any run, '?' one character;
// "name.*" also matches "name" without a dot, so "*.*" matches every name.
bool MatchesWildcard(const QString& name, const QString& pattern);

struct FolderEntry {
    QString name;
    bool isDir = false;   // a real folder, not a link to one
    bool isLink = false;  // a symbolic link (never followed by deletes)
};
// The entries of a Linux folder that match a pattern, hidden ones included,
// "." and ".." left out, in case-insensitive name order. ok=false when the
// folder is missing; openError, where given, is the errno of a folder that
// could not be opened (0 when it was read).
QList<FolderEntry> ListFolder(const QString& linuxDir, const QString& pattern, bool* ok = nullptr,
                              int* openError = nullptr);

// Joins two Windows path parts with exactly one backslash.
QString JoinWinPath(const QString& left, const QString& right);
