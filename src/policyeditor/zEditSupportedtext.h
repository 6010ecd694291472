#pragma once
// The supportedOn text of a new definition ("Create New") or of the chosen
// entry ("Edit Existing", with how many other policies share it). It reads
// and answers through the Edit Policy window's members: EditHeadSupportedText
// holds the accepted text on OK and stays empty on Cancel or the close box.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class ZFullEdit;

class zEditSupportedtext : public QDialog {
    Q_OBJECT
public:
    zEditSupportedtext(ZFullEdit& owner, QWidget* parent = nullptr);

    QLabel* Label1;
    QLabel* UsedByOthers;
    QLabel* Warning;
    QLineEdit* Text1;
    QPushButton* Command1;
    QPushButton* Command2;
    QLabel* Label3;
    QLabel* Label2;
    QLabel* Label4;

    void Command1_Click();
    void Command2_Click();

private:
    ZFullEdit& owner_;
};
