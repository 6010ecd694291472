#pragma once
// The simple replacement routine and the program launch that waits in the
// process monitor.
#include "foundation/RegeditWindows.h"
#include "platform/Wiring.h"

#include <QString>

#include <vector>

// Case-insensitive, every occurrence; an empty search text returns the source.
QString ReplaceString(const QString& source, const QString& search, const QString& replacement);

// The launch state, from LaunchAndWait until the process monitor closes.
inline QString LaunchedProgram;
inline qint32 JobProcessId = 0;
// A handle to the started process that can be waited on; 0 when none.
inline quint32 JobHandle = 0;
inline short MonitorSeconds = 0;

// The titled windows present before a launch, in tree order at
// 1..MonitorWindowCount; element 0 stands for the desktop.
inline std::vector<WindowRecord> MonitorWindows = std::vector<WindowRecord>(1);
inline short MonitorWindowCount = 0;

// Shows the process monitor modally; it returns once the started program has
// ended or the user stopped waiting. app/ installs the scanning subsystem's
// window; without it LaunchAndWait waits without a window.
inline Hook<void()> ShowProcessMonitor{QStringLiteral("ShowProcessMonitor"), QStringLiteral("the process monitor")};

// Starts a program and waits for it in the process monitor window. The
// parameter text is split into arguments as a Windows command line is; a
// program that does not exist is not started.
void LaunchAndWait(const QString& program, const QString& parameter, bool hidden);
// The same with the arguments given one by one; with outputFile (a Windows
// path) the program's output is appended to that file.
void LaunchAndWaitArgs(const QString& program, const QStringList& arguments, bool hidden,
                       const QString& outputFile = QString());

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool MyFileHandlerResetLinked();
inline const bool MyFileHandlerResetAnchor = MyFileHandlerResetLinked();
