#pragma once
// "TextBox Properties": an EDITTEXT part: its label, the registry key and
// value name it writes, its default text, maximum length, the required,
// expandable and (ADMX with QWORD/multi-string support) multi-line flags,
// and its client extension.
#include "parteditors/PartEditorFrame.h"

class ZEditTextBox : public KeyedPartEditor {
    Q_OBJECT
public:
    explicit ZEditTextBox(QWidget* host);

    static constexpr int HelpContext = 640;

    QLabel* Label4;
    QLineEdit* Default;
    QLabel* Label5;
    QLineEdit* EditTextMaxLen;
    QCheckBox* EditTextRequired;
    QCheckBox* EditTextExpandableText;
    QCheckBox* MultiString;
    QLabel* NumericLabel8;

    void Command1_Click() override;
    void OkCmd_Click() override;
};
