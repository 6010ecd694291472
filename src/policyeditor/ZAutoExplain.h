#pragma once
// "Auto Explain Text": the change stamp (date, user, workstation) and a
// comment, appended on request to the explain text the Edit Policy window
// is about to save.
#include <QDialog>

#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class ZAutoExplain : public QDialog {
    Q_OBJECT
public:
    // explain: the Edit Policy window's explain box.
    explicit ZAutoExplain(QPlainTextEdit* explain, QWidget* parent = nullptr);

    std::vector<QLabel*> Label1;  // the stamp lines, 0 to 2
    QLabel* Label2;
    QLineEdit* ExplainEditFull;  // the comment
    QLabel* Label3;
    QPushButton* Command1;
    QPushButton* Command2;

    void Command1_Click();
    void Command2_Click();

private:
    QPlainTextEdit* explain_;
};
