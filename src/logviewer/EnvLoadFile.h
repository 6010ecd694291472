#pragma once
// "Select Log Location": this machine, another machine (which must answer a
// ping) or one file. Load sets the log viewer's public variables; Cancel, Esc
// and the close box set CancelFlag, so no load follows.
#include <QDialog>

#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class EnvLoadFile : public QDialog {
    Q_OBJECT
public:
    explicit EnvLoadFile(QWidget* parent = nullptr);

    std::vector<QRadioButton*> Option1;  // 0 This Machine, 1 Other Machine, 2 Via File
    QLineEdit* MachineTxt;
    QLineEdit* Text1;
    QPushButton* Command3;  // Browse
    QCheckBox* LoadMostRecent;
    QPushButton* Command1;  // Load
    QPushButton* Command2;  // Cancel

    void Form_Load();
    void Option1_Click(int index);
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

    void reject() override;
};
