#pragma once
// The edition chooser, shown when the command line names no edition. It only
// records the choice in MyCommand; start-up reads it with the keyword rules.
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <vector>

class ChooseProgram : public QDialog {
    Q_OBJECT
public:
    explicit ChooseProgram(QWidget* parent = nullptr);

    std::vector<QLabel*> Label1;         // the four lines, top to bottom
    std::vector<QRadioButton*> Option1;  // 0 Varnek, 1 Quintal, 2 Solvane
    QPushButton* Command1;               // OK
    QPushButton* Command2;               // Terminate

    void Command1_Click();
    void Command2_Click();
};
