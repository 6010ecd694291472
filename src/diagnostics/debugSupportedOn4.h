#pragma once
// "Products Version 2": a row per supportedOn definition with its items side by side.
#include "diagnostics/SupportedOnWindow.h"

class debugSupportedOn4 : public SupportedOnWindow {
    Q_OBJECT
public:
    explicit debugSupportedOn4(QWidget* parent = nullptr);

protected:
    InspectorRows BuildRows() const override;
};
