#include "diagnostics/debugSupportedOn4.h"

#include "diagnostics/SupportedOnRows.h"

debugSupportedOn4::debugSupportedOn4(QWidget* parent)
    : SupportedOnWindow(QStringLiteral("debugSupportedOn4"), QStringLiteral("Products Version 2"),
                        InspectorRowsWith(DefinitionItemHeaders()), parent) {}

InspectorRows debugSupportedOn4::BuildRows() const { return BuildDefinitionItemRows(); }
