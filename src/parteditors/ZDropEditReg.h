#pragma once
// "Edit Registry Key": one registry key (path and value name) of a multi-key
// drop-down list part, the key row MultiListItem(1) of the multi-key editor.
// Save checks it against the editor's other key rows and writes it straight
// into the editor's lists (CancelFlag 0); Cancel and the close box change
// nothing (CancelFlag True).
#include "parteditors/PartEditorFrame.h"

class QLabel;
class QLineEdit;
class QPushButton;
class ZEditDropListMulti;

class ZDropEditReg : public PartEditorFrame {
    Q_OBJECT
public:
    // beside: the window it opens 300 twips below and right of.
    ZDropEditReg(ZEditDropListMulti& owner, QWidget* beside, QWidget* parent = nullptr);

    // No topic of its own: Help says so.
    static constexpr int HelpContext = 0;

    QLabel* Label1;
    QLineEdit* RegKey;
    QLabel* Label2;
    QLineEdit* RegKeyValueName;
    QPushButton* Command1;
    QPushButton* OkCmd;
    QPushButton* Cancel;
    QPushButton* Helper;

    void Command1_Click();
    void OkCmd_Click();

private:
    ZEditDropListMulti& owner_;
};
