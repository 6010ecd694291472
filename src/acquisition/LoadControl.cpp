#include "acquisition/LoadControl.h"

#include "foundation/OKMsgfile.h"

void LoadStatusWindow::AddLoadError(const QString& comment, const QString& policy, const QString& domain) {
    DebugLog(QStringLiteral("Load error: ") + domain + QStringLiteral(" - ") + policy + QStringLiteral(" - ") +
             comment);
}
