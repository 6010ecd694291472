#pragma once
// "Product References": a row per range or reference of every supportedOn definition, with an export.
#include "diagnostics/SupportedOnWindow.h"

class debugSupportedOn2 : public SupportedOnWindow {
    Q_OBJECT
public:
    explicit debugSupportedOn2(QWidget* parent = nullptr);
    QPushButton* Command2;  // "Export"
    // The whole list, every column with its header, to the print dialog.
    void Command2_Click();

protected:
    InspectorRows BuildRows() const override;
};
