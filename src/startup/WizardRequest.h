#pragma once
// The wizard prompt the settings viewer shows while it opens, until the user
// asks not to be asked again.
#include <QDialog>
#include <QLabel>
#include <QPushButton>

class WizardRequest : public QDialog {
    Q_OBJECT
public:
    explicit WizardRequest(QWidget* parent = nullptr);

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Picture1;
    QPushButton* Command1;  // "Yes... Please Help Me!"
    QPushButton* Command2;  // "No... I should be OK"
    QPushButton* Command3;  // "No... and don't ask me again"

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

protected:
    void showEvent(QShowEvent* event) override;
};
