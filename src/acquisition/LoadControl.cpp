/*
 * Turns failed directory calls and a file's bad lines into as few message boxes as possible. A
 * failure code passes through IsLostConnection, and the first lost connection of a live load sets
 * DirectoryLost, which the later calls and the load steps test. LineMessages keeps its own count
 * per object, sending rows to whichever window LoadWindow() yields, or to the debug trace when
 * none is open.
 */
#include "acquisition/LoadControl.h"

#include "acquisition/GpoModel.h"
#include "foundation/OKMsgfile.h"
#include "platform/Directory.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "platform/Win32Errors.h"

namespace {
const bool kRegisteredLoadControl =
    KeepStartValues(RestorePrevious, CollectMode, ExtendedCharsFound, ExtendedCharsWarned, KnownErrorsRead,
                    LiveLoadRunning, DirectoryLost);
}  // namespace

bool IsLostConnection(int code) {
    // A wait the user gave up ends the load as a controller that stopped.
    return code == ERROR_DS_SERVER_DOWN || code == ERROR_DS_UNAVAILABLE || code == ERROR_TIMEOUT ||
           code == ERROR_CANCELLED;
}

bool NoteDirectoryFailure(int code) {
    // Outside a live load even a lost connection returns false, so the caller handles it as an
    // ordinary failure.
    if (!LiveLoadRunning || !IsLostConnection(code)) return false;
    // Later failures still return true, so their callers stop too, but without a second box.
    if (DirectoryLost) return true;
    DirectoryLost = true;
    // Restore pressed while the controller kept its answer: the snapshot is
    // read instead, and that needs no word.
    if (code == ERROR_CANCELLED && RestorePrevious) return true;
    const QString why = DirectoryErrorDescription().trimmed();
    DebugLog(QStringLiteral("Directory lost during the load: ") + CurrentDomain.Domain + QStringLiteral(" - ") +
             CurrentDomain.UsedServer + QStringLiteral(" - ") + why);
    const QString server = CurrentDomain.UsedServer.isEmpty() ? CurrentDomain.DNSName : CurrentDomain.UsedServer;
    MsgBox(QStringLiteral("The domain controller ") + server + QStringLiteral(" of domain ") + CurrentDomain.Domain +
               QStringLiteral(" stopped answering") + (why.isEmpty() ? QString() : QStringLiteral(": ") + why) + Cr +
               Cr + QStringLiteral("The load is incomplete. The last complete snapshot is kept."),
           vbOKOnly);
    return true;
}

bool LoadControlResetLinked() { return kRegisteredLoadControl; }

void LoadStatusWindow::AddLoadError(const QString& comment, const QString& policy, const QString& domain) {
    DebugLog(QStringLiteral("Load error: ") + domain + QStringLiteral(" - ") + policy + QStringLiteral(" - ") +
             comment);
}

void LineMessages::Report(const QString& message, const QString& policy, const QString& domain) {
    if (!boxShown_) {
        boxShown_ = true;
        MsgBox(message, vbOKOnly);
        return;
    }
    // Counts only what follows the boxed message: five reports give one box, four rows and a final
    // "4 further problems".
    ++listed_;
    // A row of the list is one line of text.
    QString row = message;
    // Works on a copy; a CR LF pair becomes two spaces.
    row.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    LoadWindow().AddLoadError(row, policy, domain);
}

void LineMessages::Finish() {
    // A lone message was already boxed, so nothing is left to count; finished_ then stays false
    // and a later call can still report.
    if (finished_ || listed_ == 0) return;
    finished_ = true;
    const bool one = listed_ == 1;
    MsgBox(QString::number(listed_) +
               (one ? QStringLiteral(" further problem in '") : QStringLiteral(" further problems in '")) + file_ +
               (one ? QStringLiteral("' is listed") : QStringLiteral("' are listed")) +
               QStringLiteral(" in the load errors."),
           vbOKOnly);
}
