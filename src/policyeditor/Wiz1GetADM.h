#pragma once
// "Select ADM Template": the .adm files of the GPO chosen in Wiz1GetPol; OK
// hands the selected name to Wiz1.
#include <QDialog>

#include <vector>

#include "foundation/WindowsMngmt.h"

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class Wiz1;

class Wiz1GetADM : public QDialog {
    Q_OBJECT
public:
    Wiz1GetADM(Wiz1& step, QWidget* beside);

    static constexpr int HelpContext = 814;

    QLabel* PolName;
    QListWidget* List1;
    QFrame* Frame1;
    QPushButton* CloseIt;
    QPushButton* CAnnit;
    QPushButton* Helper;

    void Form_Load(QWidget* beside);
    void CloseIt_Click();
    void CAnnit_Click();
    void Helper_Click();
    void List1_DblClick();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* e) override;
    void done(int result) override;

private:
    Wiz1& step_;
    std::vector<FormLayoutEntry> layout_;
};
