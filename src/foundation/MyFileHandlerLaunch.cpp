#include "foundation/MyFileHandler.h"

#include "foundation/EventLoop.h"
#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKMsgfile.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Process.h"
#include "platform/Text.h"

namespace {
const bool kRegisteredMyFileHandlerLaunch =
    KeepStartValues(LaunchedProgram, JobProcessId, JobHandle, MonitorSeconds, MonitorWindows, MonitorWindowCount);

// Without a process monitor (a program that installs none) the wait still
// ends only with the process, keeping the event loop alive meanwhile.
void WaitWithoutMonitor(quint32 handle) {
    while (WaitForSingleObject(handle, 100) == WAIT_TIMEOUT) LetEventsRun();
}
}  // namespace

void LaunchAndWait(const QString& program, const QString& parameter, bool hidden) {
    // The command line "program" parameter, as an argument list: the
    // parameter is split the way the started program would split it.
    LaunchAndWaitArgs(program, SplitCommandLine(parameter), hidden);
}

void LaunchAndWaitArgs(const QString& program, const QStringList& arguments, bool hidden, const QString& outputFile) {
    // An empty name would ask the listing for its next entry instead.
    if (program.isEmpty() || MyDir1(program).isEmpty()) {
        LogMessage(QStringLiteral("Cannot locate File:"));
        LogMessage(QStringLiteral("   ") + program);
        return;
    }

    LaunchedProgram = program;
    MonitorWindows.assign(1, WindowRecord{});
    MonitorWindowCount = 0;
    SnapshotChildWindows(0, MonitorWindows, 0, MonitorWindowCount);

    LogMessage(QStringLiteral("Launching ") + program + QStringLiteral(" with parameter ") +
               arguments.join(QLatin1Char(' ')));

    const StartedProcess started =
        StartProcess(program, arguments, hidden, outputFile.isEmpty() ? QString() : ToLinuxPath(outputFile));
    JobProcessId = qint32(started.processId);
    JobHandle = started.handle;
    LogMessage(QStringLiteral("Waiting for Process to close ") + Str(qint64(JobProcessId)) + Str(qint64(JobHandle)));

    MonitorSeconds = 0;
    // A program that could not be started leaves nothing to wait for.
    if (JobHandle == 0) return;

    if (ShowProcessMonitor.Available())
        ShowProcessMonitor();
    else
        WaitWithoutMonitor(JobHandle);
    CloseHandle(JobHandle);
    JobHandle = 0;
}

bool MyFileHandlerResetLinked() { return kRegisteredMyFileHandlerLaunch; }
