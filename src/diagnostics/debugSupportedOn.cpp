#include "diagnostics/debugSupportedOn.h"

#include "diagnostics/SupportedOnRows.h"

debugSupportedOn::debugSupportedOn(QWidget* parent)
    : SupportedOnWindow(QStringLiteral("debugSupportedOn"), QStringLiteral("Products"),
                        InspectorRowsWith(ProductHeaders()), parent) {
    // The list shows the model as the window opens; Command1 shows it anew.
    Command1_Click();
}

InspectorRows debugSupportedOn::BuildRows() const { return BuildProductRows(); }
