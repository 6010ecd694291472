#pragma once
// "Text Properties": the label of a TEXT part, the simplest part editor.
// Enter in the text box saves at once; an empty text is accepted.
#include "parteditors/PartEditorFrame.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class ZEditText : public PartEditorFrame {
    Q_OBJECT
public:
    explicit ZEditText(QWidget* host);

    static constexpr int HelpContext = 645;

    QGroupBox* Frame1;
    QLabel* Label1;
    QLineEdit* Title;
    QPushButton* OkCmd;
    QPushButton* Cancel;
    QPushButton* Helper;

    void OkCmd_Click();
};
