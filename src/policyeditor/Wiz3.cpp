/*
 * Lists the policies of the category selected in the editor and starts the editing of one of them.
 * Selecting a row selects the same policy in the editor, which the rename, edit and remove calls
 * then act on. Both editing and adding put a ZFullEdit in WizardPolicyEditor, run step 4 over it
 * through RunEntrySteps, and refresh the editor only after a successful save. CancelFlag carries
 * the outcome of the dialogs, so it is cleared before each run.
 */
#include "policyeditor/Wiz3.h"

#include "acquisition/GpoModel.h"
#include "foundation/OKGeneral.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Ui.h"
#include "policyeditor/TemplateWizardHooks.h"
#include "policyeditor/Wiz2.h"
#include "policyeditor/Wiz4.h"
#include "policyeditor/ZFullEdit.h"
#include "templatemodel/EditDialogHelpers.h"
#include "templatemodel/TemplateModel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

Wiz3::Wiz3(Wiz2& step)
    : WizStep(&step, QStringLiteral("Wiz3"), QStringLiteral("ADM Template Wizard - 3 of 6 - Policy Selector"),
              HelpContext, 8520, 5520),
      step_(step) {
    WizAdvice->setGeometry(TwipsRect(960, 120, 3000, 3240));
    Category = MakeWrappedLabel(this, "Category", QString(), TwipsRect(4080, 120, 4320, 600));
    PolView = new QTreeWidget(this);
    PolView->setObjectName(QStringLiteral("PolView"));
    SetUpListView(PolView);
    PolView->setRootIsDecorated(false);
    PolView->setHeaderLabels({QStringLiteral("Policy"), QStringLiteral("Setting")});
    PolView->setGeometry(TwipsRect(4080, 780, 4320, 2580));
    PolView->setColumnWidth(0, 3000 / TwipsPerPixel);
    connect(PolView, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { PolView_ItemClick(item); });
    // Serves selection moves made without a click; filling_ silences those that the code makes
    // itself.
    connect(PolView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!filling_ && item && item != selected_) PolView_ItemClick(item);
    });
    connect(PolView, &QTreeWidget::itemDoubleClicked, this, &Wiz3::PolView_DblClick);
    Label1 = MakeWrappedLabel(this, "Label1", QStringLiteral("Policy Selected:-"), TwipsRect(120, 3480, 1800, 285));
    Policy = new QLineEdit(this);
    Policy->setObjectName(QStringLiteral("Policy"));
    Policy->setGeometry(TwipsRect(1980, 3450, 4200, 315));
    Label1->hide();
    Policy->hide();
    connect(Policy, &QLineEdit::textChanged, this, &Wiz3::Policy_Change);
    Command1 = Button(QStringLiteral("Command1"), QStringLiteral("Add New Policy"), 6300, 3420, 2100);
    PreviousBut = Button(QStringLiteral("PreviousBut"), QStringLiteral("Previous"), 2640, 4680, 1440);
    NextBut = Button(QStringLiteral("NextBut"), QStringLiteral("Edit Policy"), 4200, 4680, 2520);
    Helper = Button(QStringLiteral("Helper"), QStringLiteral("Help"), 6840, 4680, 1440);
    PreviousBut->setEnabled(false);
    NextBut->setEnabled(false);
    connect(Command1, &QPushButton::clicked, this, &Wiz3::Command1_Click);
    connect(NextBut, &QPushButton::clicked, this, &Wiz3::NextBut_Click);
    connect(PreviousBut, &QPushButton::clicked, this, &Wiz3::PreviousBut_Click);
    connect(Helper, &QPushButton::clicked, this, &Wiz3::Helper_Click);
    Form_Load();
}

void Wiz3::Form_Load() {
    PreviousBut->setEnabled(true);
    SetAdvice({QStringLiteral("You must either:- "), QStringLiteral("  - Add a new Policy or"),
               QStringLiteral(" - Select an existing Policy"), QString(),
               QStringLiteral("You may edit the Policy text")});
    KeepFormOnScreen(this);
    Category->setText(QStringLiteral("Category '") + step_.Category->text() + QStringLiteral("'"));
    const int rows = TemplateWizardCalls.PolViewCount();
    filling_ = true;
    // The editor numbers its rows from 1, with the columns from 0. The Setting column stays blank
    // until GPO data is loaded, as there is nothing to show for it.
    for (int r = 1; r <= rows; ++r) {
        auto* row = new QTreeWidgetItem(PolView);
        row->setText(0, TemplateWizardCalls.PolViewText(r, 0));
        if (GPODataLoaded) row->setText(1, TemplateWizardCalls.PolViewText(r, 1));
    }
    filling_ = false;
    if (rows > 0) {
        PolView_ItemClick(PolView->topLevelItem(0));
    } else {
        Policy->hide();
    }
}

void Wiz3::PolView_ItemClick(QTreeWidgetItem* item) {
    if (!item) return;
    // Turns the 0-based tree position into the editor's 1-based row: the top row, 0, becomes 1.
    // The two lists must therefore keep the same order.
    TemplateWizardCalls.PolView_ItemClick(PolView->indexOfTopLevelItem(item) + 1);
    // Keeps this setText from running Policy_Change, which would store the name again and mark the
    // file as changed.
    writingPolicy_ = true;
    Policy->setText(item->text(0));
    writingPolicy_ = false;
    Policy->show();
    Label1->show();
    // Set before setCurrentItem, so the row already counts as selected when the change signal
    // arrives.
    selected_ = item;
    filling_ = true;
    PolView->setCurrentItem(item);
    filling_ = false;
    NextBut->setEnabled(true);
}

void Wiz3::PolView_DblClick() {
    if (NextBut->isEnabled()) NextBut_Click();
}

void Wiz3::Policy_Change() {
    if (writingPolicy_ || !selected_) return;
    const QString text = Policy->text();
    // The row and the editor's list take the new text at once; the template's own string follows
    // below only if the editor has a valid policy selected.
    selected_->setText(0, text);
    TemplateWizardCalls.SetSelectedPolicyText(text);
    const qint32 policy = TemplateWizardCalls.PolicySelected();
    if (policy < 1 || size_t(policy) >= PolicyArray.size()) return;
    const qint32 owner = PolicyArray[size_t(policy)].OwnerFile;
    const qint32 current = CurrentFileIndex;
    // The string is stored while the policy's own file is the current one, which need not be the
    // file the editor is on. The earlier index is put back straight after, since it is shared
    // state.
    CurrentFileIndex = owner;
    SetTemplateString(text, PolicyArray[size_t(policy)].DisplayName);
    CurrentFileIndex = current;
    // Marks the owning file, not the current one, as holding unsaved changes.
    if (owner > 0 && size_t(owner) < TemplateFiles.size()) TemplateFiles[size_t(owner)].Changed = true;
}

bool Wiz3::RunEntrySteps(const QString& policyLine) {
    // Cleared before step 4 opens, so the test below sees only what this run of the dialogs has
    // set.
    CancelFlag = 0;
    bool saved = false;
    {
        // The block ends step 4 before the editor is saved and deleted, because step 4 works on
        // that window's rows.
        Wiz4 entries(this);
        entries.Label1->setText(policyLine);
        ShowModal(&entries);
    }
    ZFullEdit* editor = WizardPolicyEditor;
    if (!editor) return false;
    // Saving is tried only without a cancel, and SaveIt_Click may still refuse. The result is true
    // only when the policy was written.
    if (!CancelFlag) saved = editor->SaveIt_Click();
    // A refused save drops the edit too: the next edit starts from a fresh window.
    if (!saved) editor->CancelIt_Click();
    delete editor;
    return saved;
}

void Wiz3::NextBut_Click() {
    TemplateTreeHost* main = TemplateWizardCalls.Tree();
    const qint32 policy = TemplateWizardCalls.PolicySelected();
    if (!main || policy < 1 || size_t(policy) >= PolicyArray.size()) return;
    // WizardPolicyEditor is the one place where step 4 looks for its window, so an earlier one is
    // removed before the new one takes over. The checks above come first, so a bad policy index
    // leaves it untouched.
    delete WizardPolicyEditor;
    WizardPolicyEditor = new ZFullEdit(policy, main->NodeKey(TemplateWizardCalls.SelectedNode()), this, this);
    if (RunEntrySteps(QStringLiteral("Policy:- ") + Policy->text())) {
        // The saved policy's file is changed; the editor shows the policy anew.
        TemplateWizardCalls.FinishOffEdit();
    }
}

void Wiz3::Command1_Click() {
    CancelFlag = 0;
    delete WizardPolicyEditor;
    TemplateWizardCalls.CreatePol_Click();
    // CreatePol_Click must leave a window in WizardPolicyEditor; with a cancel or no window there
    // is nothing to edit.
    if (CancelFlag || !WizardPolicyEditor) return;
    // The new policy is read from slot PolicyCount, the last one in use, as slots count from 1.
    const QString name = PolicyCount > 0 ? TemplateText(PolicyArray[size_t(PolicyCount)].DisplayName) : QString();
    if (!RunEntrySteps(QStringLiteral("Policy:- '") + name + QStringLiteral("'"))) {
        // The policy already exists in the editor at this point, so dropping the edit also means
        // cutting it. The row selected before is then selected again, which brings the editor back
        // to that policy.
        TemplateWizardCalls.CutPol_Click();
        if (NextBut->isEnabled() && selected_) PolView_ItemClick(selected_);
        return;
    }
    // An enabled NextBut stands for a selected row. The new row goes right below it, so position 2
    // gives 3; without a selection it goes to the end.
    const int at =
        NextBut->isEnabled() && selected_ ? PolView->indexOfTopLevelItem(selected_) + 1 : PolView->topLevelItemCount();
    auto* row = new QTreeWidgetItem;
    filling_ = true;
    PolView->insertTopLevelItem(at, row);
    filling_ = false;
    selected_ = row;
    // Runs before the row's text is read, so the row shows the name as the editor lists it after
    // the save.
    TemplateWizardCalls.FinishOffEdit();
    row->setText(0, TemplateWizardCalls.SelectedPolicyText());
    filling_ = true;
    PolView->setCurrentItem(row);
    filling_ = false;
    writingPolicy_ = true;
    Policy->setText(row->text(0));
    writingPolicy_ = false;
    Policy->show();
    Label1->show();
    NextBut->setEnabled(true);
}

void Wiz3::PreviousBut_Click() { accept(); }
