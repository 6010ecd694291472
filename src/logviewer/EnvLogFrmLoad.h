#pragma once
// The log viewer window's load sequence up to the parse: where the logs are,
// the files found, the backwards read in the loading dialog, the parse of the
// debug logs and the merge of the Preferences trace logs. The window runs it
// and then fills its tabs from LogLines.
#include <QString>
#include <QtGlobal>

#include <functional>

class QWidget;
struct LogFile;
struct TabFillShare;

// Where to load from: a "FILE=" path of the start-up command line (taken
// once, then cleared), else the location dialog. False when it was cancelled:
// nothing is loaded and the old display stays.
bool ChooseLogLocation();

// Fills LogFiles, ReadLines, TraceLineInfo and LogLines. treatAsTrace marks
// the single file of a ByFile load as a Preferences trace log. The window's
// reset of its two Preferences type boxes runs where the load empties its
// data. False when nothing was loaded and the log shown stays: no log was
// found (after the "Could not locate" box), or the file named alone cannot
// be shown or is of neither kind (after a box saying so).
// With matches, the debug logs' lines are matched against LogRules as they
// are parsed, for the fill that follows (LogTree.h, LineMatcher).
// Lets long work of a load breathe while the loading dialog still shows (its
// Breathe): the windows repaint, its Cancel answers. False once Cancel asked
// to stop; done of total is the progress shown.
using LoadBreath = std::function<bool(qint64 done, qint64 total)>;
// fill: the window's fill of its tabs, run after the parse while the
// loading dialog still shows, with the dialog's breath (none when the dialog
// was closed before the read ended). window: the log viewer the loading
// dialog stays over.
bool DoLoadFile(bool treatAsTrace, const std::function<void()>& resetPreferenceTypes = {},
                TabFillShare* matches = nullptr, const std::function<void(const LoadBreath&)>& fill = {},
                QWidget* window = nullptr);
// The parse after the read: each debug log cut into LogLines, each trace log
// tagged, then the trace logs merged (DoLoadFile's end). With breathe, the
// parse counts as the first sixth of the load's work after the read.
void ParseReadLogs(TabFillShare* matches = nullptr, const LoadBreath& breathe = {});

// Why a file named alone cannot be shown ("does not exist", "is a folder,
// not a log file", "is empty"), or "" when it can be read.
QString UnreadableLogFile(const QString& path);

// What the lines of a file read alone are, judged by the shape of its
// newest lines (those a load reads first): a Group Policy debug log
// ("GPSVC(3a8.4f0) 09:05:01:250 ..."), a Preferences trace log
// ("2024-05-01 10:00:00.000 [pid=...] ..."), neither, or a file without a
// line of text. It is read with the load's reader, whose box names a file
// that cannot be opened or read; unreadable then tells so.
enum class LogFileKind { Empty, DebugLog, TraceLog, Neither };
LogFileKind RecognizeLogFile(const QString& path, bool* unreadable = nullptr);
