#pragma once
// "Advanced ADMX functions": the loaded template files that hold QWORD or
// multi-string values, which the setting Qword MultiLine Support keeps from
// being shown as they are. OK closes it.
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

class ADMXPlusError : public QDialog {
    Q_OBJECT
public:
    explicit ADMXPlusError(QWidget* parent = nullptr);
    QLabel* Label1;
    QListWidget* List1;
    QLabel* Label2;
    QLabel* Label3;
    QPushButton* Command1;

    void Form_Load();
    void Command1_Click();
};

// The report, modal over the active window.
void ShowADMXPlusErrorWindow();
