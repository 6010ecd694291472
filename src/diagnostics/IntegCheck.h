#pragma once
// "Integrity Check": where the two data sets of the GPO model lie in its
// arrays, and the model's integrity check on demand. A developer window of
// the settings viewer's Developer menu.
#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;

class IntegCheck : public QDialog {
    Q_OBJECT
public:
    explicit IntegCheck(QWidget* parent = nullptr);

    std::vector<QLabel*> Label1, Label2, Label3;  // name, base, alternate; rows 0-7
    QPushButton* Command1;

    void Form_Load();
    void Command1_Click();
};

// The window, modal over the main settings viewer.
void ShowIntegCheckWindow();
