#pragma once
// Where the logs of a load are: the log viewer window's public variables that
// the location dialog sets, the list of log files of a load, and the
// discovery of a machine's debug log and Preferences trace logs.
#include <QString>

#include <vector>

// The public variables of the log viewer window. The window derives from
// this, so its code and every other reader name them EnvLogFrm::MachineName
// and so on; they outlive the window, as one window serves the whole run.
struct EnvLogFrmPublic {
    // Hides the rule-maintenance menu entries and blocks rule editing.
    static inline bool NoEdit = false;
    // The single log file read when ByFile is set.
    static inline QString Filename;
    // True: read only Filename; false: find the logs of MachineName.
    static inline bool ByFile = false;
    // Machine whose logs and registry are read; "" = this computer.
    static inline QString MachineName;
    // The LogLine columns of the time, time difference, process/thread and message.
    static inline int TimeCol = 0;
    static inline int TimeDiffCol = 1;
    static inline int HexCol = 2;
    static inline int TextCol = 3;
    // Read only the most recent 100 KB of each log.
    static inline bool LoadMRU = false;
    // 1 January 2040: a log with no further line in the Preferences merge.
    static const double EndOfLogDate;
};

struct LogFile {
    // For another machine a path through its administrative share.
    QString Path;
    // ReadLines indexes of the newest and the oldest line read; FirstLine =
    // LastLine + 1 when nothing was read.
    qint32 FirstLine = 0;
    qint32 LastLine = 0;
    // The Preferences merge's cursor and the date of the line at it.
    qint32 MergeLine = 0;
    double MergeDate = 0;
    // A Preferences trace log, else a userenv or gpsvc debug log.
    bool IsTraceLog = false;
};
// The files of the current load at 1..size-1 (element 0 holds none).
inline std::vector<LogFile> LogFiles(1);

// Fills LogFiles for a machine ("" = this computer): its debug log
// (UserEnv.log, else gpsvc.log) and the trace log of every Preferences
// extension traced by policy, computer before user, each path once. Returns
// the UserMode folder in which the debug log was looked for. A registry that
// cannot be connected is reported once; its values count as missing.
QString BuildPreferenceList(const QString& machine);

// Deletes the per-user virtualised copy of a log of this computer, so the
// real file is read. Without LOCALAPPDATA nothing is done.
void DeleteVirtualStoreCopy(const QString& path);

// A Windows FILETIME (100 ns since 1601, no zone change) as a day-count date
// without its milliseconds; date is left as it was when the value is out of range.
void FileTimeToDate(const quint64& fileTime, double& date);

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool LogLocationResetLinked();
inline const bool LogLocationResetAnchor = LogLocationResetLinked();
