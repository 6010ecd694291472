#include "acquisition/LoadControl.h"

#include "foundation/OKMsgfile.h"
#include "platform/PlatformState.h"
#include "platform/Ui.h"

namespace {
const bool kRegisteredLoadControl =
    KeepStartValues(RestorePrevious, CollectMode, ExtendedCharsFound, ExtendedCharsWarned, KnownErrorsRead);
}  // namespace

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
    ++listed_;
    // A row of the list is one line of text.
    QString row = message;
    row.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    LoadWindow().AddLoadError(row, policy, domain);
}

void LineMessages::Finish() {
    if (finished_ || listed_ == 0) return;
    finished_ = true;
    const bool one = listed_ == 1;
    MsgBox(QString::number(listed_) +
               (one ? QStringLiteral(" further problem in '") : QStringLiteral(" further problems in '")) + file_ +
               (one ? QStringLiteral("' is listed") : QStringLiteral("' are listed")) +
               QStringLiteral(" in the load errors."),
           vbOKOnly);
}
