#include "diagnostics/debugSupportedOn3.h"

#include "diagnostics/SupportedOnRows.h"

debugSupportedOn3::debugSupportedOn3(QWidget* parent)
    : SupportedOnWindow(QStringLiteral("debugSupportedOn3"), QStringLiteral("Policy References"),
                        InspectorRowsWith(PolicyReferenceHeaders()), parent) {}

InspectorRows debugSupportedOn3::BuildRows() const { return BuildPolicyReferenceRows(); }
