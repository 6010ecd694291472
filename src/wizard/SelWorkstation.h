#pragma once
// Picks one workstation of the workstation results screen to scan.
#include <QDialog>

class QListWidget;
class QPushButton;
class QLabel;

class SelWorkstation : public QDialog {
    Q_OBJECT
public:
    explicit SelWorkstation(QWidget* parent = nullptr);

    QLabel* Label1;
    QListWidget* List1;
    QPushButton* Command1;  // "OK"
    QPushButton* Command2;  // "Cancel"

    void Form_Load();
    void Command1_Click();
    void Command2_Click();
};
