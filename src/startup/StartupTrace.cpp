/*
 * Decides from the command line whether this run writes a debug trace, and begins the file with a
 * header.
 */
#include "startup/StartupTrace.h"

#include "foundation/OKMsgfile.h"
#include "platform/Env.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/Ui.h"

#include <QFile>

void StartDebugTrace(const QString& commandLine) {
    const QString upper = commandLine.toUpper();
    if (upper.contains(QLatin1String("DEBUG")))
        DebugLogFile = Environ(QStringLiteral("Temp")) + QStringLiteral("\\Varnek Debug.TXT");
    // A DebugLogFile set before the call starts the trace too, without the keyword.
    if (DebugLogFile.isEmpty()) return;
    MsgBox(QStringLiteral("Logging to '") + ShownPath(DebugLogFile) + QLatin1Char('\''), vbOKOnly);
    // Must precede the first DebugLog, or the header would be deleted with the old file.
    QFile::remove(ToLinuxPath(DebugLogFile));
    const QString stars(33, QLatin1Char('*'));
    DebugLog(stars);
    DebugLog(QStringLiteral("Starting "));
    DebugLog(QStringLiteral("Command$ =") + commandLine);
    DebugLog(QStringLiteral("Version =") + Str(OLTRANE_VERSION_MAJOR) + QLatin1Char('.') + Str(OLTRANE_VERSION_MINOR) +
             QLatin1Char('.') + Str(OLTRANE_VERSION_PATCH));
    DebugLog(stars);
    // Clearing the name any earlier would skip the box and the header.
    if (upper.contains(QLatin1String("NODEBUG"))) DebugLogFile.clear();
}
