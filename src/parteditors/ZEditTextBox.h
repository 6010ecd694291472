#pragma once
// "TextBox Properties": an EDITTEXT part: its label, the registry key and
// value name it writes, its default text, maximum length, the required,
// expandable and (ADMX with QWORD/multi-string support) multi-line flags,
// and its client extension.
#include "parteditors/PartEditorFrame.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class ZEditTextBox : public PartEditorFrame {
    Q_OBJECT
public:
    explicit ZEditTextBox(QWidget* host);

    static constexpr int HelpContext = 640;

    QLabel* Label1;
    QLineEdit* Title;
    QLabel* Label2;
    QLineEdit* RegKey;
    QLabel* Label3;
    QLineEdit* RegKeyValueName;
    QPushButton* Command1;
    QLabel* Label4;
    QLineEdit* Default;
    QLabel* Label5;
    QLineEdit* EditTextMaxLen;
    QCheckBox* EditTextRequired;
    QCheckBox* EditTextExpandableText;
    QCheckBox* MultiString;
    QLabel* NumericLabel8;
    QComboBox* Clientext;
    QLabel* ClienttextExplain;
    QPushButton* OkCmd;
    QPushButton* Cancel;
    QPushButton* Helper;

    void Command1_Click();
    void OkCmd_Click();
};
