#pragma once
// "Products": the supportedOn products with their major and minor versions.
#include "diagnostics/SupportedOnWindow.h"

class debugSupportedOn : public SupportedOnWindow {
    Q_OBJECT
public:
    explicit debugSupportedOn(QWidget* parent = nullptr);

protected:
    InspectorRows BuildRows() const override;
};
