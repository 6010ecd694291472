#pragma once
// "Policy References": a row per PolicyArray slot with its file and supportedOn string index.
#include "diagnostics/SupportedOnWindow.h"

class debugSupportedOn3 : public SupportedOnWindow {
    Q_OBJECT
public:
    explicit debugSupportedOn3(QWidget* parent = nullptr);

protected:
    InspectorRows BuildRows() const override;
};
