#pragma once
// "ADM Template Wizard - 4  of 6 - Enabled/Disabled Entries": the policy's
// own registry entries, a mirror of the hidden Edit Policy window's rows
// (row for row; positions are the only link). Every change goes through that
// window. Save and the title bar close it when the policy would save (it
// manages a value, and the "/" question was not cancelled), so step 3's save
// cannot stop half way; Cancel drops the edit.
#include "foundation/FormEvents.h"
#include "foundation/WindowsMngmt.h"
#include "policyeditor/WizStep.h"
#include "templatemodel/EditDialogHelpers.h"

#include <vector>

class QFrame;
class QTreeWidget;
class QTreeWidgetItem;
class ZFullEdit;

class Wiz4 : public CancelFlagClose<WizStep>, public ActionListHost {
    Q_OBJECT
public:
    explicit Wiz4(QWidget* beside);

    static constexpr int HelpContext = 840;

    QTreeWidget* CheckListControl;
    QTreeWidgetItem* HeadItemSelectedRow = nullptr;
    QLabel* Label1;
    QFrame* Frame1;
    QPushButton* AddItem;
    QPushButton* EditItem;
    QPushButton* DelItem;
    QPushButton* NextBut;
    QPushButton* Command3;
    QPushButton* PreviousBut;
    QPushButton* Command1;

    // ActionListHost
    QTreeWidget* CheckList() override { return CheckListControl; }
    QTreeWidgetItem*& HeadItemSelected() override { return HeadItemSelectedRow; }
    void CheckList_ItemClick(QTreeWidgetItem* item) override;
    QPushButton* HeadEditCmd() override { return EditItem; }
    QPushButton* HeadDelCmd() override { return DelItem; }

    void Form_Load(QWidget* beside);
    void AddItem_Click();
    void EditItem_Click();
    void DelItem_Click();
    void CheckList_DblClick();
    void PreviousBut_Click();
    void Command1_Click();
    void NextBut_Click();
    void Command3_Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Escape and the title bar: as Save, refused while the policy would not save.
    void CancelRequested() override;
    // The title bar asks so also while the step is not shown.
    void closeEvent(QCloseEvent* event) override;

private:
    // The checks of the policy's save, run before the step closes; the keys
    // the "/" question converted go into both lists.
    bool PolicyWillSave();
    static void CopyRow(const QTreeWidgetItem* from, QTreeWidgetItem* to);
    std::vector<FormLayoutEntry> layout_;
};
