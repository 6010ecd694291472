#pragma once
// "CheckBox Properties": a CHECKBOX part: its label, whether it starts
// ticked, its client extension and its action list (the registry values
// written when the box is ticked and when it is not), each row edited in
// the registry action editor. OK appends the rows to ActionList afresh;
// until then the list lives in the window only. Resizable; its size is kept.
#include "foundation/WindowsMngmt.h"
#include "parteditors/PartEditorFrame.h"
#include "templatemodel/EditDialogHelpers.h"

#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class ZEditCheckBox : public PartEditorFrame, public ActionListHost {
    Q_OBJECT
public:
    explicit ZEditCheckBox(QWidget* host);

    static constexpr int HelpContext = 660;

    QLabel* Label1;
    QLineEdit* Title;
    QCheckBox* DefChecked;
    QLabel* Label2;
    QTreeWidget* CheckListControl;
    QLabel* NumericLabel8;
    QComboBox* Clientext;
    QLabel* ClienttextExplain;
    QFrame* Frame1;
    QPushButton* HeadEditCommand;
    QPushButton* HeadDelCommand;
    QPushButton* AddItem;
    QPushButton* OkCmd;
    QPushButton* Cancel;
    QPushButton* Helper;

    QTreeWidgetItem* HeadItemSelectedRow = nullptr;

    // ActionListHost
    QTreeWidget* CheckList() override { return CheckListControl; }
    QTreeWidgetItem*& HeadItemSelected() override { return HeadItemSelectedRow; }
    void CheckList_ItemClick(QTreeWidgetItem* item) override;
    void HeadEditCmd_Click() override;
    QPushButton* HeadEditCmd() override { return HeadEditCommand; }
    QPushButton* HeadDelCmd() override { return HeadDelCommand; }

    void AddItem_Click();
    void HeadDelCmd_Click();
    void OkCmd_Click();
    void Form_Resize();

    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<FormLayoutEntry> layout_;
};
