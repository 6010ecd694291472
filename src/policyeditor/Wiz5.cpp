/*
 * Shows the policy's parts as rows of type and text, and passes each add, edit and delete to the
 * hidden Edit Policy window behind WizardPolicyEditor. Row r stands for WorkPartList entry r + 1,
 * since entry 0 is that window's scratch record. Parts_ItemClick keeps the two selections the
 * same, and the other commands rely on that because the window acts on its own selected part.
 * filling_ is set while the code itself changes the tree, so that the resulting signals are not
 * taken for a user's choice.
 */
#include "policyeditor/Wiz5.h"

#include "foundation/OKGeneral.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Ui.h"
#include "policyeditor/Wiz4.h"
#include "policyeditor/Wiz5SelectType.h"
#include "policyeditor/Wiz6.h"
#include "policyeditor/ZFullEdit.h"
#include "templatemodel/EditDialogHelpers.h"
#include "templatemodel/EditWorkingSet.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

// The numbers are those the part type chooser's buttons carry. 16 is not among them and, like
// other unlisted numbers, gives an empty string.
QString WizardPartTypeName(short partType) {
    switch (partType) {
        case 11: return QStringLiteral("DropList");
        case 12: return QStringLiteral("TextBox");
        case 13: return QStringLiteral("CheckBox");
        case 14: return QStringLiteral("Text");
        case 15: return QStringLiteral("ListBox");
        case 17: return QStringLiteral("ComboBox");
        case 18: return QStringLiteral("Numeric");
        default: return QString();
    }
}

Wiz5::Wiz5(Wiz4& step)
    : WizStep(&step, QStringLiteral("Wiz5"), QStringLiteral("ADM Template Wizard - 5 of 6 - Part Editor"), HelpContext,
              8520, 5520),
      step_(step) {
    WizAdvice->setGeometry(TwipsRect(960, 120, 3000, 3240));
    Label1 = MakeWrappedLabel(this, "Label1", QString(), TwipsRect(4080, 120, 4320, 600));
    Parts = new QTreeWidget(this);
    Parts->setObjectName(QStringLiteral("Parts"));
    SetUpListView(Parts);
    Parts->setRootIsDecorated(false);
    Parts->setHeaderLabels({QStringLiteral("Type"), QStringLiteral("Text")});
    Parts->setGeometry(TwipsRect(4080, 780, 4320, 2580));
    Parts->setColumnWidth(0, 1200 / TwipsPerPixel);
    connect(Parts, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { Parts_ItemClick(item); });
    // Arrow keys change the current row without a click, so they are routed to the same handler.
    // The test against WizSelecteditem stops a second run for a row already chosen.
    connect(Parts, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!filling_ && item && item != WizSelecteditem) Parts_ItemClick(item);
    });
    connect(Parts, &QTreeWidget::itemDoubleClicked, this, &Wiz5::Parts_DblClick);
    AddPart = Button(QStringLiteral("AddPart"), QStringLiteral("Add a Part"), 1200, 3480, 2280);
    EditPartBut = Button(QStringLiteral("EditPartBut"), QStringLiteral("Edit Selected Part"), 3600, 3480, 2280);
    DelPart = Button(QStringLiteral("DelPart"), QStringLiteral("Delete Selected Part"), 6000, 3480, 2400);
    PreviousBut = Button(QStringLiteral("PreviousBut"), QStringLiteral("Previous"), 2640, 4680, 1440);
    NextBut = Button(QStringLiteral("NextBut"), QStringLiteral("Add/Edit Explanation "), 4200, 4680, 2520);
    Helper = Button(QStringLiteral("Helper"), QStringLiteral("Help"), 6840, 4680, 1440);
    // Edit and Delete stay off until Parts_ItemClick has a row for them, while Form_Load turns
    // Previous and the explanation button back on.
    for (QPushButton* b : {NextBut, DelPart, EditPartBut, PreviousBut}) b->setEnabled(false);
    connect(AddPart, &QPushButton::clicked, this, &Wiz5::AddPart_Click);
    connect(EditPartBut, &QPushButton::clicked, this, &Wiz5::EditPartBut_Click);
    connect(DelPart, &QPushButton::clicked, this, &Wiz5::DelPart_Click);
    connect(PreviousBut, &QPushButton::clicked, this, &Wiz5::PreviousBut_Click);
    connect(NextBut, &QPushButton::clicked, this, &Wiz5::NextBut_Click);
    connect(Helper, &QPushButton::clicked, this, &Wiz5::Helper_Click);
    // ZFullEdit::OpenPartEditor reads this to place the part editors beside this step instead of
    // beside the hidden window.
    WizardPartStep = this;
    Form_Load();
}

Wiz5::~Wiz5() {
    // Cleared only while it still points here, so a step that has since registered itself is left
    // alone.
    if (WizardPartStep == this) WizardPartStep = nullptr;
}

void Wiz5::Form_Load() {
    Label1->setText(step_.Label1->text());
    PreviousBut->setEnabled(true);
    NextBut->setEnabled(true);
    SetAdvice({QStringLiteral("You can:- "), QStringLiteral("  - Add additional Parts"),
               QStringLiteral("  - Delete existing Parts"), QStringLiteral("  - Modify existing Parts"), QString(),
               QStringLiteral("Press Help to learn more about the different parts you can use")});
    KeepFormOnScreen(this);
    const ZFullEdit* editor = WizardPolicyEditor;
    if (!editor) return;
    filling_ = true;
    for (size_t i = 1; i < WorkPartList.size(); ++i) {
        // The caption is looked up by frame number, not by list position, because the two differ
        // once parts have been inserted, moved or deleted.
        const qint32 frame = WorkPartList[i].FrameIndex;
        const QString text = frame > 0 && size_t(frame) < editor->LabelPart.size()
                                 ? editor->LabelPart[size_t(frame)]->text()
                                 : QString();
        new QTreeWidgetItem(Parts, {WizardPartTypeName(WorkPartList[i].PartType), text});
    }
    filling_ = false;
    // Selecting the first row also selects the first part in the hidden window, so both start from
    // the same place.
    if (Parts->topLevelItemCount() > 0) Parts_ItemClick(Parts->topLevelItem(0));
}

void Wiz5::Parts_ItemClick(QTreeWidgetItem* item) {
    if (!item) return;
    WizSelecteditem = item;
    // Converts the row to a WorkPartList index: the first row, index 0, becomes entry 1. An item
    // that is not in the tree gives 0 and leaves the window's selection as it was.
    const int at = Parts->indexOfTopLevelItem(item) + 1;
    if (ZFullEdit* editor = WizardPolicyEditor; editor && at >= 1 && size_t(at) < WorkPartList.size())
        editor->SetSelection(0, WorkPartList[size_t(at)].FrameIndex);
    // setCurrentItem raises currentItemChanged, which would otherwise come back into this method.
    filling_ = true;
    Parts->setCurrentItem(item);
    filling_ = false;
    item->setSelected(true);
    DelPart->setEnabled(true);
    EditPartBut->setEnabled(true);
}

void Wiz5::Parts_DblClick() {
    if (EditPartBut->isEnabled()) EditPartBut_Click();
}

void Wiz5::AddPart_Click() {
    ZFullEdit* editor = WizardPolicyEditor;
    if (!editor) return;
    // The chooser's dialog result is not looked at. A 0 that is still here afterwards means that
    // no kind was chosen, also when the chooser was closed with Escape.
    NewType = 0;
    {
        Wiz5SelectType chooser(*this);
        ShowModal(&chooser);
    }
    if (NewType == 0) return;
    editor->AddBox_Click(NewType);
    // AddBox_Click sets CancelFlag before it opens the part editor, so a flag still set means no
    // part was made and no row may be added.
    if (CancelFlag) return;
    auto* row = new QTreeWidgetItem({WizardPartTypeName(NewType), EditPartTitle});
    // The hidden window inserts after its selected part, and the row must land in the same place.
    // With the second row selected the new row gets index 2, matching WorkPartList entry 3.
    const int at = WizSelecteditem ? Parts->indexOfTopLevelItem(WizSelecteditem) + 1 : Parts->topLevelItemCount();
    filling_ = true;
    Parts->insertTopLevelItem(at, row);
    filling_ = false;
    Parts_ItemClick(row);
}

void Wiz5::EditPartBut_Click() {
    ZFullEdit* editor = WizardPolicyEditor;
    if (!editor || !WizSelecteditem) return;
    editor->EditProperties_Click();
    if (!CancelFlag) WizSelecteditem->setText(1, EditPartTitle);
}

void Wiz5::DelPart_Click() {
    ZFullEdit* editor = WizardPolicyEditor;
    if (!editor || !WizSelecteditem) return;
    // Taken before the delete, because WizSelecteditem is freed with its row below.
    int p = Parts->indexOfTopLevelItem(WizSelecteditem) + 1;
    editor->DelPart_Click();
    filling_ = true;
    delete Parts->takeTopLevelItem(p - 1);
    filling_ = false;
    WizSelecteditem = nullptr;
    DelPart->setEnabled(false);
    EditPartBut->setEnabled(false);
    // The list has already shrunk here. Deleting the third of three parts leaves two, so p goes
    // from 3 to 2 and the new last row is chosen; deleting the only part gives 0 and nothing is
    // selected. DelPart_Click in the window steps its own selection down in the same way.
    if (size_t(p) > WorkPartList.size() - 1) --p;
    if (p > 0 && p <= Parts->topLevelItemCount()) Parts_ItemClick(Parts->topLevelItem(p - 1));
}

// Nothing is undone on the way back, since the part changes went to the hidden window as they were
// made.
void Wiz5::PreviousBut_Click() { accept(); }

void Wiz5::NextBut_Click() {
    Wiz6 explain(this, Label1->text());
    PlaceNext(&explain, true);
    ShowModal(&explain);
}
