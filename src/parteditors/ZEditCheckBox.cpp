/*
 * Edits a check box part whose registry actions are rows of a list, the window's own copy until
 * OK. Loading turns the part's stretch of ActionList into rows; OK checks the first row, then
 * writes the rows to new slots and points the part at them. HeadItemSelectedRow is the row that
 * the edit button works on, and CheckList_ItemClick keeps it in step with the list's current row.
 * The design layout is captured once in the constructor and every resize scales from it, so the
 * capture must precede any restored size.
 */
#include "parteditors/ZEditCheckBox.h"

#include "foundation/OKGeneral.h"
#include "parteditors/PartEditorCalls.h"
#include "platform/Text.h"
#include "templatemodel/EditRoutines.h"
#include "templatemodel/EditWorkingSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

ZEditCheckBox::ZEditCheckBox(QWidget* host)
    : PartEditorFrame(host, QStringLiteral("ZEditCheckBox"), QStringLiteral("CheckBox Properties"), HelpContext) {
    setSizeGripEnabled(true);
    Label1 = AddLabel(this, QStringLiteral("Label1"), QStringLiteral("Title:"), TwipsRect(120, 150, 1200, 255));
    Title = AddBox(this, QStringLiteral("Title"), TwipsRect(1380, 120, 5400, 315));
    DefChecked = AddTick(this, QStringLiteral("DefChecked"), QStringLiteral("Checked by Default"),
                         TwipsRect(6960, 150, 2400, 255));
    AddClientTextRow(this, QStringLiteral("NumericLabel8"), TwipsRect(120, 570, 1200, 255), QStringLiteral("Clientext"),
                     TwipsRect(1380, 540, 5400, 315), TwipsRect(6960, 570, 2400, 255), NumericLabel8, Clientext,
                     ClienttextExplain);
    Label2 = AddLabel(this, QStringLiteral("Label2"), QStringLiteral("Registry Keys:"), TwipsRect(120, 990, 2400, 255));
    CheckListControl = new QTreeWidget(this);
    CheckListControl->setObjectName(QStringLiteral("CheckList"));
    CheckListControl->setGeometry(TwipsRect(120, 1260, 9240, 2700));
    // A report list whose first column takes what the others leave (Form_Resize),
    // so no column stretches into the free width.
    CheckListControl->setRootIsDecorated(false);
    CheckListControl->setUniformRowHeights(true);
    CheckListControl->setAllColumnsShowFocus(true);
    CheckListControl->setSelectionBehavior(QAbstractItemView::SelectRows);
    CheckListControl->header()->setStretchLastSection(false);
    CheckListControl->setHeaderLabels({QStringLiteral("Registry Key"), QStringLiteral("Registry Name"),
                                       QStringLiteral("On Action"), QStringLiteral("On Value"),
                                       QStringLiteral("Off Action"), QStringLiteral("Off Value")});
    // In twips, hence the division below. Entry 0 is a placeholder the loop skips, since the first
    // column takes the width the others leave.
    const int widths[] = {0, 1425, 1050, 1050, 1050, 975};
    for (int c = 1; c < 6; ++c) CheckListControl->setColumnWidth(c, widths[c] / TwipsPerPixel);
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(TwipsRect(600, 4080, 8280, 960));
    HeadEditCommand = MakeCommandButton(Frame1, QStringLiteral("HeadEditCmd"), QStringLiteral("Edit Selected Entry"),
                                        TwipsRect(0, 0, 2640, 375));
    HeadDelCommand = MakeCommandButton(Frame1, QStringLiteral("HeadDelCmd"), QStringLiteral("Delete Selected Entry"),
                                       TwipsRect(2820, 0, 2640, 375));
    AddItem = MakeCommandButton(Frame1, QStringLiteral("AddItem"), QStringLiteral("Add an Entry"),
                                TwipsRect(5640, 0, 2640, 375));
    MakeEndButtons(Frame1, 2190, 540, OkCmd, Cancel, Helper);
    resize(TwipsRect(0, 0, 9480, 5160).size());
    HeadEditCommand->setEnabled(false);
    HeadDelCommand->setEnabled(false);

    // CheckList_ItemClick stores the row before making it current, so the signal it causes finds
    // the two equal and does not call it again.
    connect(CheckListControl, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (current && current != HeadItemSelectedRow) CheckList_ItemClick(current);
    });
    // A double click counts as the edit button and obeys the same enabled state.
    connect(CheckListControl, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (HeadEditCommand->isEnabled()) HeadEditCmd_Click();
    });
    connect(HeadEditCommand, &QPushButton::clicked, this, &ZEditCheckBox::HeadEditCmd_Click);
    connect(HeadDelCommand, &QPushButton::clicked, this, &ZEditCheckBox::HeadDelCmd_Click);
    connect(AddItem, &QPushButton::clicked, this, &ZEditCheckBox::AddItem_Click);
    connect(OkCmd, &QPushButton::clicked, this, &ZEditCheckBox::OkCmd_Click);

    // Load.
    layout_ = {FormLayoutEntry{}, LayoutEntry(QStringLiteral("CheckList"), 0, 0, 0, 100, 100),
               LayoutEntry(QStringLiteral("Frame1"), 0, 100, 50, 0, 0)};
    // Must run at the design size: the positions taken here are the base for all later scaling.
    CaptureFormLayout(this, layout_);
    // Half the design size, read before a kept size is restored.
    setMinimumSize(size() / 2);
    RestoreFormPosition(this, QString());
    SetUpClientExt(Clientext, NumericLabel8, ClienttextExplain);
    const size_t i = size_t(EditPartIndex);
    // Index 0 is a new part: the boxes stay blank and the list empty.
    if (EditPartIndex != 0 && i < WorkCheckBoxParts.size()) {
        const CheckBoxPart& r = WorkCheckBoxParts[i];
        Title->setText(r.Text);
        DefChecked->setChecked(r.DefChecked);
        CheckListControl->clear();
        // A part's actions lie in consecutive slots: FirstAction 5 with NumActions 3 reads slots
        // 5, 6 and 7. Slot 0 and slots past the end are passed over.
        for (qint32 a = r.FirstAction; a < r.FirstAction + r.NumActions; ++a)
            if (a > 0 && size_t(a) < ActionList.size()) AddActionListRow(ActionList[size_t(a)], CheckListControl);
        if (CheckListControl->topLevelItemCount() > 0)
            CheckList_ItemClick(CheckListControl->topLevelItem(0));
        else
            HeadDelCommand->setEnabled(false);
        Clientext->setEditText(r.ClientExt);
    }
    PlaceBesideHost();
    Form_Resize();
}

void ZEditCheckBox::resizeEvent(QResizeEvent* event) {
    PartEditorFrame::resizeEvent(event);
    Form_Resize();
}

void ZEditCheckBox::Form_Resize() {
    // A resize that comes before the layout is captured has nothing to scale from.
    if (layout_.empty()) return;
    ResizeFormControls(this, layout_);
    ScaleListViewColumns(3000, CheckListControl);
}

void ZEditCheckBox::done(int result) {
    // QDialog's accept and reject both end in done, so the position is kept on Cancel as well as
    // on OK, and while the window is still shown.
    SaveFormPosition(this, QString());
    PartEditorFrame::done(result);
}

void ZEditCheckBox::CheckList_ItemClick(QTreeWidgetItem* item) {
    HeadItemSelectedRow = item;
    // A null item only forgets the stored row; the list and the buttons stay as they are.
    if (!item) return;
    CheckListControl->setCurrentItem(item);
    HeadDelCommand->setEnabled(true);
    HeadEditCommand->setEnabled(true);
}

void ZEditCheckBox::HeadEditCmd_Click() {
    if (!HeadItemSelectedRow) return;
    PartEditorCalls.ShowRegEdit(HeadItemSelectedRow, CheckListControl, this);
}

void ZEditCheckBox::AddItem_Click() { AddCheckListRow(*this); }

void ZEditCheckBox::HeadDelCmd_Click() { DeleteCheckListRow(*this); }

namespace {
// The value as the registry holds it: Numeric and QWORD texts by their number.
bool SameValue(short type, const QString& a, const QString& b) {
    // Other types compare as exact text, case included. For the two numeric types "007" equals
    // "7", and an empty text equals "0" because it reads as 0. A number that does not fit in 64
    // bits falls back to the text comparison.
    if (type != TypeNumeric && type != TypeQword) return a == b;
    WholeNumber x, y;
    const bool readA = LeadingInteger(a, x), readB = LeadingInteger(b, y);
    if (!readA || !readB) return a == b;
    // WholeNumber has no equality operator; two values of which neither is less are equal.
    return !(x < y) && !(y < x);
}
}  // namespace

void ZEditCheckBox::OkCmd_Click() {
    const size_t i = size_t(EditPartIndex);
    if (i >= WorkCheckBoxParts.size()) return;
    const int rows = CheckListControl->topLevelItemCount();
    // Besides leaving the part without actions, an empty list would give the checks below no first
    // row to read.
    if (rows == 0) return void(Refuse(QStringLiteral("You must have at least one entry"), AddItem));
    const QTreeWidgetItem* first = CheckListControl->topLevelItem(0);
    const short onType = ValueTypeIndex(first->text(2));
    // Columns 2 and 4 are the actions, 3 and 5 their values. The values are compared only when the
    // actions agree, so onType holds for both. Only the first row is tested; later rows may have
    // equal sides.
    if (first->text(2) == first->text(4) && SameValue(onType, first->text(3), first->text(5)))
        return void(Refuse(QStringLiteral("The On and Off Action for the first entry determines whether the Checkbox "
                                          "is active.") +
                               Cr + Cr +
                               QStringLiteral("The On Action or the On Value must be different to the Off Action or "
                                              "the Off Value for the first entry."),
                           CheckListControl));
    TakeDefaultKey(first->text(0));
    CheckBoxPart& r = WorkCheckBoxParts[i];
    r.Text = Title->text();
    EditPartTitle = Title->text();
    r.DefChecked = DefChecked->isChecked();
    r.NumActions = rows;
    // The rows take fresh slots at the end: with ActionCount 12 and 3 rows, FirstAction is 13 and
    // slots 13 to 15 are filled. It must be set before the loop, which moves ActionCount.
    r.FirstAction = ActionCount + 1;
    for (int row = 0; row < rows; ++row) {
        // Comes first in each pass, as it moves ActionCount on to the slot the next line fills.
        IncrementNumActions();
        ReadActionListRow(CheckListControl->topLevelItem(row), ActionList[size_t(ActionCount)]);
    }
    r.ClientExt = Clientext->currentText();
    FinishOk();
}
