#pragma once
// "ADM Template Wizard - 3 of 6 - Policy Selector": the policies of the
// category chosen in step 2, as the template editor lists them. Selecting a
// row selects the policy in the editor; typing in Policy renames it at once.
// "Edit Policy" and "Add New Policy" load a hidden Edit Policy window for
// the policy and open step 4; when step 4 closes the edit is saved or
// dropped (a policy added here is removed again).
#include "policyeditor/WizStep.h"

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class Wiz2;

class Wiz3 : public WizStep {
    Q_OBJECT
public:
    explicit Wiz3(Wiz2& step);

    static constexpr int HelpContext = 830;

    QTreeWidget* PolView;
    QLabel* Label1;
    QLineEdit* Policy;
    QLabel* Category;
    QPushButton* Command1;
    QPushButton* NextBut;
    QPushButton* PreviousBut;

    void Form_Load();
    void PolView_ItemClick(QTreeWidgetItem* item);
    void PolView_DblClick();
    void Policy_Change();
    void NextBut_Click();
    void Command1_Click();
    void PreviousBut_Click();
    QTreeWidgetItem* SelectedRow() const { return selected_; }

private:
    // Shows step 4 over the hidden Edit Policy window; true when it closed
    // with Save and the policy was written.
    bool RunEntrySteps(const QString& policyLine);
    Wiz2& step_;
    QTreeWidgetItem* selected_ = nullptr;
    bool writingPolicy_ = false;
    bool filling_ = false;
};
