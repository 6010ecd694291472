/*
 * Shows the registry entries that a policy sets when on and when off, as a copy of the list in the
 * Edit Policy window held by WizardPolicyEditor. That window owns the data: add, edit and delete
 * run there first and the result is then copied here. Rows in the two lists are paired by
 * position, so both have to change together. Leaving with Save or by closing the window first runs
 * the checks in PolicyWillSave, while Cancel skips them. The caller, Wiz3, then reads CancelFlag
 * to decide whether the policy is saved.
 */
#include "policyeditor/Wiz4.h"

#include "foundation/OKGeneral.h"
#include "platform/Ui.h"
#include "policyeditor/PolicyEditSave.h"
#include "policyeditor/Wiz5.h"
#include "policyeditor/Wiz6.h"
#include "policyeditor/ZFullEdit.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

Wiz4::Wiz4(QWidget* beside)
    : CancelFlagClose<WizStep>(beside, QStringLiteral("Wiz4"),
                               QStringLiteral("ADM Template Wizard - 4  of 6 - Enabled/Disabled Entries"), HelpContext,
                               9720, 6120) {
    setSizeGripEnabled(true);
    WizAdvice->setGeometry(TwipsRect(960, 120, 8520, 960));
    Label1 = MakeWrappedLabel(this, "Label1", QString(), TwipsRect(960, 1140, 8520, 285));
    CheckListControl = new QTreeWidget(this);
    CheckListControl->setObjectName(QStringLiteral("CheckList"));
    SetUpListView(CheckListControl);
    CheckListControl->setRootIsDecorated(false);
    CheckListControl->setHeaderLabels({QStringLiteral("Registry Key"), QStringLiteral("Registry Name"),
                                       QStringLiteral("On Action"), QStringLiteral("On Value"),
                                       QStringLiteral("Off Action"), QStringLiteral("Off Value")});
    CheckListControl->setGeometry(TwipsRect(120, 1500, 9480, 3180));
    connect(CheckListControl, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { CheckList_ItemClick(item); });
    connect(CheckListControl, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Rows already handled are skipped, and so are selection moves that come while the step is
        // closing.
        if (item && item != HeadItemSelectedRow && !Closing()) CheckList_ItemClick(item);
    });
    connect(CheckListControl, &QTreeWidget::itemDoubleClicked, this, &Wiz4::CheckList_DblClick);
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(TwipsRect(120, 4740, 9480, 1260));
    auto button = [this](const QString& name, const QString& text, int left, int top, int width) {
        return MakeCommandButton(Frame1, name, text, TwipsRect(left, top, width, 375));
    };
    AddItem = button(QStringLiteral("AddItem"), QStringLiteral("Add an Entry"), 240, 60, 2160);
    EditItem = button(QStringLiteral("EditItem"), QStringLiteral("Edit Selected Entry"), 2520, 60, 2160);
    DelItem = button(QStringLiteral("DelItem"), QStringLiteral("Delete Selected Entry"), 4800, 60, 2160);
    NextBut = button(QStringLiteral("NextBut"), QStringLiteral("Edit Parts"), 240, 600, 1680);
    Command3 = button(QStringLiteral("Command3"), QStringLiteral("Edit Explanation"), 2040, 600, 1920);
    PreviousBut = button(QStringLiteral("PreviousBut"), QStringLiteral("Save"), 4080, 600, 1560);
    Command1 = button(QStringLiteral("Command1"), QStringLiteral("Cancel"), 5760, 600, 1560);
    Helper = button(QStringLiteral("Helper"), QStringLiteral("Help"), 7440, 600, 1560);
    for (QPushButton* b : {EditItem, DelItem, NextBut, PreviousBut}) b->setEnabled(false);
    connect(AddItem, &QPushButton::clicked, this, &Wiz4::AddItem_Click);
    connect(EditItem, &QPushButton::clicked, this, &Wiz4::EditItem_Click);
    connect(DelItem, &QPushButton::clicked, this, &Wiz4::DelItem_Click);
    connect(NextBut, &QPushButton::clicked, this, &Wiz4::NextBut_Click);
    connect(Command3, &QPushButton::clicked, this, &Wiz4::Command3_Click);
    connect(PreviousBut, &QPushButton::clicked, this, &Wiz4::PreviousBut_Click);
    connect(Command1, &QPushButton::clicked, this, &Wiz4::Command1_Click);
    connect(Helper, &QPushButton::clicked, this, &Wiz4::Helper_Click);
    Form_Load(beside);
}

void Wiz4::Form_Load(QWidget* beside) {
    PlaceBelowRight(this, beside);
    NextBut->setEnabled(true);
    PreviousBut->setEnabled(true);
    SetAdvice({QStringLiteral(
                   "You can enter the registry keys that have one value when the policy is on and one when it is off"),
               QString(), QStringLiteral("Note: You don't need any such Key Values")});
    layout_ = {LayoutEntry(QStringLiteral("CheckList"), 0, 0, 0, 100, 100),
               LayoutEntry(QStringLiteral("Frame1"), 0, 100, 50, 0, 0)};
    // Captured after the controls have their places, because resizeEvent scales from these
    // measures.
    CaptureFormLayout(this, layout_);
    const ZFullEdit* editor = WizardPolicyEditor;
    // Without an editor window the step still opens, with an empty list.
    if (!editor) return;
    // Copying from the top in order gives each row the same position in both lists, which
    // CheckList_ItemClick relies on.
    for (int r = 0; r < editor->CheckListControl->topLevelItemCount(); ++r)
        CopyRow(editor->CheckListControl->topLevelItem(r), new QTreeWidgetItem(CheckListControl));
    if (CheckListControl->topLevelItemCount() > 0) CheckList_ItemClick(CheckListControl->topLevelItem(0));
}

void Wiz4::CopyRow(const QTreeWidgetItem* from, QTreeWidgetItem* to) {
    // The six columns are the key, the name, and an action and value each for on and off.
    for (int c = 0; c <= 5; ++c) to->setText(c, from->text(c));
}

void Wiz4::CheckList_ItemClick(QTreeWidgetItem* item) {
    if (!item) return;
    ZFullEdit* editor = WizardPolicyEditor;
    const int at = CheckListControl->indexOfTopLevelItem(item);
    // Selects the entry at the same position in the editor, so its edit and delete commands act on
    // the row the user sees. A position the editor lacks is passed over.
    if (editor && at >= 0 && at < editor->CheckListControl->topLevelItemCount())
        editor->CheckList_ItemClick(editor->CheckListControl->topLevelItem(at));
    EditItem->setEnabled(true);
    DelItem->setEnabled(true);
    // Must precede setCurrentItem: the change signal compares against this row and would otherwise
    // call this method again.
    HeadItemSelectedRow = item;
    CheckListControl->setCurrentItem(item);
    item->setSelected(true);
}

void Wiz4::AddItem_Click() {
    ZFullEdit* editor = WizardPolicyEditor;
    if (!editor) return;
    editor->HeadAddCmd_Click();
    // A cancelled entry, or one that left the editor without a selected row, adds nothing here.
    if (CancelFlag || !editor->HeadItemSelectedRow) return;
    auto* row = new QTreeWidgetItem(CheckListControl);
    HeadItemSelectedRow = row;
    CopyRow(editor->HeadItemSelectedRow, row);
    // Selects the new row in both lists and enables the edit and delete buttons, which are off
    // while the list is empty.
    CheckList_ItemClick(row);
}

void Wiz4::EditItem_Click() {
    ZFullEdit* editor = WizardPolicyEditor;
    if (!editor || !HeadItemSelectedRow || !editor->HeadItemSelectedRow) return;
    editor->move(pos());
    editor->HeadEditCmd_Click();
    // The editor's row was changed in place, so its texts are copied over the matching row here;
    // after a cancel the old texts stay.
    if (!CancelFlag) CopyRow(editor->HeadItemSelectedRow, HeadItemSelectedRow);
}

void Wiz4::DelItem_Click() {
    ZFullEdit* editor = WizardPolicyEditor;
    if (!editor || !HeadItemSelectedRow) return;
    editor->HeadDelCmd_Click();
    // The editor has dropped its row just before, and this list must lose the same one. Otherwise
    // each later position would point to a different entry in the editor.
    DeleteCheckListRow(*this);
    // With the last entry gone there is nothing left to edit or delete.
    if (CheckListControl->topLevelItemCount() == 0) {
        DelItem->setEnabled(false);
        EditItem->setEnabled(false);
    }
}

void Wiz4::CheckList_DblClick() {
    if (EditItem->isEnabled()) EditItem_Click();
}

bool Wiz4::PolicyWillSave() {
    ZFullEdit* editor = WizardPolicyEditor;
    // With no editor window there is nothing to check, so closing is allowed.
    if (!editor) return true;
    QTreeWidget* rowsOf = editor->CheckListControl;
    std::vector<ActionEntry> rows;
    for (int r = 0; r < rowsOf->topLevelItemCount(); ++r) {
        ActionEntry e;
        // The rows are read from the editor's list, not from the copy, because that is the list
        // the save works from.
        ReadActionListRow(rowsOf->topLevelItem(r), e);
        rows.push_back(e);
    }
    if (!CheckPolOK(rows.size())) return false;
    if (!CheckSlashes(rows)) return false;
    for (int r = 0; r < rowsOf->topLevelItemCount(); ++r) {
        // CheckSlashes may have altered the keys, so they are written back to the editor's row and
        // to its copy here. The bound on the second write covers a shorter list.
        rowsOf->topLevelItem(r)->setText(0, rows[size_t(r)].Key);
        if (r < CheckListControl->topLevelItemCount())
            CheckListControl->topLevelItem(r)->setText(0, rows[size_t(r)].Key);
    }
    // The answer stands for the save that follows: it is not asked again.
    editor->SlashesChecked = true;
    return true;
}

void Wiz4::PreviousBut_Click() {
    // A failed check returns with the step still open, so the entries can be corrected.
    if (!PolicyWillSave()) return;
    CancelFlag = 0;
    CloseAccepted();
}

// Cancel closes without PolicyWillSave, so entries that would fail a check cannot hold the user
// here.
void Wiz4::Command1_Click() { CloseCancelled(); }

void Wiz4::CancelRequested() {
    // Closing by other means than Cancel is checked like a save, and CancelFlag is 0 when the
    // close begins. A refused check leaves the step open.
    if (!PolicyWillSave()) return;
    CancelFlag = 0;
    CloseRejected();
}

void Wiz4::closeEvent(QCloseEvent* event) {
    if (!Closing()) CancelRequested();
    // Closing is asked a second time because CancelRequested may have begun the close. If it has
    // not, the checks refused and the event is ignored to keep the window. A close begun by a
    // button passes both tests.
    if (!Closing()) {
        event->ignore();
        return;
    }
    CancelFlagClose<WizStep>::closeEvent(event);
}

void Wiz4::resizeEvent(QResizeEvent* event) {
    WizStep::resizeEvent(event);
    // A resize can arrive before Form_Load has filled layout_, and there is nothing to scale from
    // until then.
    if (!layout_.empty()) ResizeFormControls(this, layout_);
}

void Wiz4::NextBut_Click() {
    // Step 5 gets this step itself, and lives only for the length of the modal call.
    Wiz5 parts(*this);
    PlaceNext(&parts, false);
    ShowModal(&parts);
}

void Wiz4::Command3_Click() {
    // The policy line is handed on, so step 6 can show the same policy name.
    Wiz6 explain(this, Label1->text());
    PlaceNext(&explain, true);
    ShowModal(&explain);
}
