#pragma once
// The registry of this computer or of another machine by name (an empty name
// is this computer): remote hives are connected once and kept for the run;
// writes made with the record flag that fail and are not in place anyway are
// collected in FailedRegUpdates, which Regedit.Txt carries to the setup
// program that applies them with administrator rights.
#include "foundation/Regedit.h"
#include "foundation/RegeditOK.h"

#include <QString>

#include <vector>

struct RemoteRegHandle {
    QString Machine;  // as the caller passed it
    HKEY Hive = 0;    // the predefined root that was connected
    HKEY Handle = 0;  // the remote hive handle
};
// Connections in the order they were made, at 1..size-1 (element 0 unused).
inline std::vector<RemoteRegHandle> RemoteRegHandles(1);

struct FailedRegUpdate {
    QString Machine;  // "" = this computer
    HKEY Hive = 0;    // predefined root; files and lists print it as a signed 32-bit number
    QString KeyName;
    QString ValueName;
    QString Value;     // string text; a number with its leading blank; empty for a deletion
    QString Action;    // "Add String", "Add DWord" or "Delete Value"
    qint32 Error = 0;  // code of the failed write or connection
};
// Failures at 1..size-1 in the order they happened (element 0 unused). A
// caller empties it to element 0 alone before its batch of recorded writes.
inline std::vector<FailedRegUpdate> FailedRegUpdates(1);

// How a failed connection is shown. Always: every failure shows the boxes.
// OncePerMachine: only the first failure of a machine this run (or since
// ForgetReportedConnectFailures), for callers that retry, such as a timer.
// Never: no box; the caller reads LastConnectFailure.
enum class ConnectReport { Always, OncePerMachine, Never };

struct ConnectFailure {
    QString Machine;
    HKEY Hive = 0;
    qint32 Code = 0;
    bool Reported = false;  // its box was shown
};
inline ConnectFailure LastConnectFailure;
inline int ConnectFailureCount = 0;  // failed connections this run
void ForgetReportedConnectFailures();

// The hive itself for an empty name, a cached connection, or a new one;
// false when the connection fails ("Failed to connect to Registry on
// machine " + name + CR CR + the system text). Sets RegResult.
bool ConnectMachineRegistry(const QString& machine, HKEY hive, HKEY& handle,
                            ConnectReport report = ConnectReport::Always);

// Writes return the write's code (0 = done). With record set they show no
// message of their own and record a failure whose value is not in place.
qint32 AddStringOnMachine(const QString& machine, HKEY hive, const QString& keyPath, const QString& valueName,
                          const QString& text, bool record, ConnectReport report = ConnectReport::Always);
qint32 AddDWordOnMachine(const QString& machine, HKEY hive, const QString& keyPath, const QString& valueName,
                         qint32 number, bool record, ConnectReport report = ConnectReport::Always);
qint32 DeleteValueOnMachine(const QString& machine, HKEY hive, const QString& keyPath, const QString& valueName,
                            bool record, ConnectReport report = ConnectReport::Always);
// Reads return RegResult (0 = read).
qint32 GetStringOnMachine(const QString& machine, HKEY hive, const QString& keyPath, const QString& valueName,
                          QString& text, bool quiet, ConnectReport report = ConnectReport::Always);
qint32 GetDWordOnMachine(const QString& machine, HKEY hive, const QString& keyPath, const QString& valueName,
                         qint32& number, bool quiet, ConnectReport report = ConnectReport::Always);
// Fills KeyList / KeyListCount (left as they were when the connection fails).
qint32 ListSubKeysOnMachine(const QString& machine, HKEY hive, const QString& keyPath, bool quiet,
                            ConnectReport report = ConnectReport::Always);

void RecordFailedUpdate(const QString& action, const QString& machine, HKEY hive, const QString& keyPath,
                        const QString& valueName, const QString& valueText, qint32 error);

// Offers to delete the per-user virtualised copy of an HKEY_LOCAL_MACHINE
// key; does nothing for a blank key path.
void DeleteVirtualStoreKey(HKEY hive, const QString& keyPath);
// A key path of nothing but blanks and backslashes: it names the hive's root.
bool IsBlankKeyPath(const QString& keyPath);

// ---- Regedit.Txt ----
// %APPDATA%\Morvit\Varnek and the file in it.
QString RegeditTxtFolder();
QString RegeditTxtPath();
// The hive as the file writes it: "HKEY_LOCAL_MACHINE" ..., or Str(n) + " ".
QString RegeditTxtHive(HKEY hive);
// The hive of a file field (names without regard to case, else the number).
bool ParseRegeditTxtHive(const QString& field, HKEY& hive);
// One line without its CR LF: six fields separated by TAB.
QString FailedUpdateLine(const FailedRegUpdate& update);
bool ParseFailedUpdateLine(const QString& line, FailedRegUpdate& update, QString* why = nullptr);
// Writes FailedRegUpdates 1..n to Regedit.Txt (the folder is created when
// missing, the file replaced atomically). On failure returns false with the
// message to show: "Failed to create file '" + file + "'" + CR + the reason.
bool WriteRegeditTxt(QString* message = nullptr);

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool RegeditGoodResetLinked();
inline const bool RegeditGoodResetAnchor = RegeditGoodResetLinked();
