#pragma once
// "Connect to Remote Registry": the machine whose registry the registry
// browser shows; "Reconect to this machine" goes back to this one. OK and
// the reconnection clear CancelFlag; Cancel and the close box leave it True.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class GetMachName : public QDialog {
    Q_OBJECT
public:
    explicit GetMachName(QWidget* parent = nullptr);

    QLabel* Label1;
    QLineEdit* Text1;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
};
