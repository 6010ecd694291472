#include "diagnostics/debugSupportedOn4.h"

#include "diagnostics/SupportedOnRows.h"

debugSupportedOn4::debugSupportedOn4(QWidget* parent)
    : SupportedOnWindow(QStringLiteral("debugSupportedOn4"), QStringLiteral("Products Version 2"),
                        InspectorRowsWith(DefinitionItemHeaders()), parent) {
    // The list shows the model as the window opens; Command1 shows it anew.
    Command1_Click();
}

InspectorRows debugSupportedOn4::BuildRows() const { return BuildDefinitionItemRows(); }
