#pragma once
// "ADM Template Wizard - 5 of 6 - Part Editor": the parts of the policy, a
// mirror of the hidden Edit Policy window's part list (entry for entry).
// Adding, editing and deleting go through that window, whose part editors
// sit beside this step while it is open.
#include "policyeditor/WizStep.h"

class QTreeWidget;
class QTreeWidgetItem;
class Wiz4;

// The name of a part kind in the "Type" column; empty for an unknown kind.
QString WizardPartTypeName(short partType);

class Wiz5 : public WizStep {
    Q_OBJECT
public:
    explicit Wiz5(Wiz4& step);
    ~Wiz5() override;

    static constexpr int HelpContext = 850;

    QTreeWidget* Parts;
    QLabel* Label1;
    QPushButton* AddPart;
    QPushButton* EditPartBut;
    QPushButton* DelPart;
    QPushButton* NextBut;
    QPushButton* PreviousBut;

    QTreeWidgetItem* WizSelecteditem = nullptr;
    // The kind chosen in the part type chooser; 0 none.
    short NewType = 0;

    void Form_Load();
    void Parts_ItemClick(QTreeWidgetItem* item);
    void Parts_DblClick();
    void AddPart_Click();
    void EditPartBut_Click();
    void DelPart_Click();
    void PreviousBut_Click();
    void NextBut_Click();

private:
    Wiz4& step_;
    bool filling_ = false;
};
