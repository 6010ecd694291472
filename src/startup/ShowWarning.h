#pragma once
// The warning dialog: three lines, shown once per registry value until the
// user ticks "Don't tell me again" and presses OK. With the check box hidden
// it is a plain warning.
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QString>

class ShowWarning : public QDialog {
    Q_OBJECT
public:
    explicit ShowWarning(QWidget* parent = nullptr);

    // The value under the program key that "Don't tell me again" sets to "No".
    QString RegKey;
    // The Help button's topic; 0 means the window's own topic, 1000.
    int locHelpContextID = 0;

    QLabel* Warning1;
    QLabel* Warning2;
    QLabel* Warning3;
    QCheckBox* Check1;
    QPushButton* Command1;
    QPushButton* Helper;

    void Command1_Click();
    void Helper_Click();
};
