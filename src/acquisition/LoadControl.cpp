#include "acquisition/LoadControl.h"

#include "foundation/OKMsgfile.h"
#include "platform/PlatformState.h"

namespace {
const bool kRegistered = KeepStartValues(RestorePrevious, CollectMode, TaskWizardRunning, ExtendedCharsFound,
                                         ExtendedCharsWarned, KnownErrorsRead);
}  // namespace

bool LoadControlResetLinked() { return kRegistered; }

void LoadStatusWindow::AddLoadError(const QString& comment, const QString& policy, const QString& domain) {
    DebugLog(QStringLiteral("Load error: ") + domain + QStringLiteral(" - ") + policy + QStringLiteral(" - ") +
             comment);
}
