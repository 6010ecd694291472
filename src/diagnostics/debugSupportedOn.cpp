#include "diagnostics/debugSupportedOn.h"

#include "diagnostics/SupportedOnRows.h"

debugSupportedOn::debugSupportedOn(QWidget* parent)
    : SupportedOnWindow(QStringLiteral("debugSupportedOn"), QStringLiteral("Products"),
                        InspectorRowsWith(ProductHeaders()), parent) {}

InspectorRows debugSupportedOn::BuildRows() const { return BuildProductRows(); }
