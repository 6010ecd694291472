#pragma once
// "Select ADM Template": the .adm files of the GPO chosen in Wiz1GetPol; OK
// hands the selected name to Wiz1.
#include "policyeditor/WizChooser.h"

class QLabel;
class QListWidget;
class Wiz1;

class Wiz1GetADM : public WizChooser {
    Q_OBJECT
public:
    Wiz1GetADM(Wiz1& step, QWidget* beside);

    static constexpr int HelpContext = 814;

    QLabel* PolName;
    QListWidget* List1;

    void Form_Load(QWidget* beside);
    void CloseIt_Click() override;
    void List1_DblClick();

private:
    Wiz1& step_;
};
