#pragma once
// The error box, system error texts, the debug trace and the (switched-off)
// program log.
#include <QString>

// Full path of the trace file; empty means tracing is off.
inline QString DebugLogFile;

// The program log's unattended modes exist but are off for the whole run.
inline bool LoggingOn = false;
inline bool SilentMode = false;
inline bool ServiceMode = false;
inline bool ErrorReportOn = false;
inline bool CentralErrorReportOn = false;

// Shows the message with the caller's buttons plus the critical icon and
// returns the answer; Abort ends the program at once.
int LoggedMsgBox(const QString& message, int buttons, int unattendedReply = 5);

// The system's text for a Win32 code, without its trailing line break.
QString GetSystemErrorText(qint32 code);

// Appends "dd mmm yy HH:MM:SS " + message to the trace file when tracing is on.
void DebugLog(const QString& message, bool flag = false);

// While one exists, trace lines are gathered in memory and written in
// blocks (and all when the last one ends), for loops that trace every item;
// the file's content is the same.
class DebugLogBatch {
public:
    DebugLogBatch();
    ~DebugLogBatch();
    DebugLogBatch(const DebugLogBatch&) = delete;
    DebugLogBatch& operator=(const DebugLogBatch&) = delete;
};

// DebugLog of message followed by the number, for the per-item traces of long loops.
void DebugLogNumbered(QLatin1StringView message, qint64 number);

// The program log is off: nothing is written.
void LogMessage(const QString& message, int indent = 0, bool sameLine = false, bool closeAfter = false);

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool OKMsgfileResetLinked();
inline const bool OKMsgfileResetAnchor = OKMsgfileResetLinked();
