#pragma once
// "Numeric Properties": a NUMERIC part: its label, key and value name, its
// default, minimum and maximum (decimal digits as typed; the default can be
// shown in hexadecimal), an optional spin step, the required, text-convert
// and (ADMX with QWORD support) QWORD flags, and its client extension.
#include "parteditors/PartEditorFrame.h"

class ZEditNumeric : public KeyedPartEditor {
    Q_OBJECT
public:
    explicit ZEditNumeric(QWidget* host);

    static constexpr int HelpContext = 650;

    QLabel* Label5;
    QLineEdit* NumericDefault;
    QCheckBox* HexDisp;
    QLabel* Label6;
    QLineEdit* NumericMax;
    QLabel* Label7;
    QLineEdit* NumericMin;
    QCheckBox* NumericSpinner;
    QLabel* Label4;
    QLineEdit* NumericSpinAmount;
    QCheckBox* NumericRequired;
    QCheckBox* NumericTXTConvert;
    QCheckBox* IsQword;
    QLabel* NumericLabel8;

    void HexDisp_Click();
    void NumericSpinner_Click();
    void Command1_Click() override;
    void OkCmd_Click() override;

private:
    // VbTrue while QWORD is ticked, for the hexadecimal conversions.
    int QwordFlag() const;
    // The checks of OK on the four number boxes; false after a refusal.
    bool NumbersAccepted();
};
