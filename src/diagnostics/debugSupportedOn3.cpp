#include "diagnostics/debugSupportedOn3.h"

#include "diagnostics/SupportedOnRows.h"

debugSupportedOn3::debugSupportedOn3(QWidget* parent)
    : SupportedOnWindow(QStringLiteral("debugSupportedOn3"), QStringLiteral("Policy References"),
                        InspectorRowsWith(PolicyReferenceHeaders()), parent) {
    // The list shows the model as the window opens; Command1 shows it anew.
    Command1_Click();
}

InspectorRows debugSupportedOn3::BuildRows() const { return BuildPolicyReferenceRows(); }
