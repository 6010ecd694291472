/*
 * Gives the template edit dialogs their common behaviour for boxes, action lists and window
 * placement. The registry browser and the row editor report through the global CancelFlag, where
 * anything but 0 means cancelled. Action lists are reached through ActionListHost, and adding or
 * deleting a row must keep the host's HeadItemSelected in step with the list, because the next
 * edit or delete works on that pointer.
 */
#include "templatemodel/EditDialogHelpers.h"

#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "foundation/WindowsMngmt.h"
#include "runstate/ExtensionTable.h"
#include "runstate/StartupState.h"
#include "templatemodel/EditRoutines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include <cmath>

namespace {
QString TypeName(short type) {
    // A type outside the table gives an empty text instead of reading past it.
    return type >= 0 && size_t(type) < ValueTypeNames.size() ? ValueTypeNames[size_t(type)] : QString();
}

void SetButtonsEnabled(ActionListHost& host, bool enabled) {
    if (QPushButton* b = host.HeadDelCmd()) b->setEnabled(enabled);
    if (QPushButton* b = host.HeadEditCmd()) b->setEnabled(enabled);
}

void Select(QTreeWidget* list, QTreeWidgetItem* item) {
    // Hosts may leave HeadItemSelected null, so an absent item is simply ignored.
    if (!item) return;
    list->setCurrentItem(item);
    item->setSelected(true);
}
}  // namespace

// The key and the value name travel both ways through RegBrowseKey and RegBrowseValueName. The
// browser has to set CancelFlag to 0 for its choice to reach the boxes.
void BrowseRegistryForKey(QLineEdit* keyBox, QLineEdit* valueBox) {
    if (keyBox) RegBrowseKey = keyBox->text();
    if (valueBox) RegBrowseValueName = valueBox->text();
    // A browser that is not there cancels.
    CancelFlag = VbTrue;
    EditDialog.ShowRegistryBrowser();
    if (CancelFlag != 0) return;
    if (keyBox) keyBox->setText(RegBrowseKey);
    if (valueBox) valueBox->setText(RegBrowseValueName);
}

void ToggleHexDisplay(QCheckBox* hexBox, QLineEdit* valueBox, int isQword) {
    valueBox->setText(hexBox->isChecked() ? DecimalToHex(valueBox->text(), isQword)
                                          : HexToDecimal(valueBox->text(), isQword));
}

// With the third of four digits selected, selectionStart is 2 while cursorPosition is 3; counting
// from the cursor would start one digit too far.
bool HexBoxKeyDown(QLineEdit* box, int keyCode, int& newCaret) {
    // A box shows its digit selected, with the cursor after it: the digit
    // the keys move from is where the selection starts.
    return HexBoxKeyDown(box->hasSelectedText() ? box->selectionStart() : box->cursorPosition(), keyCode, newCaret);
}

void SelectAllText(QLineEdit* box) {
    if (!box) return;
    box->setSelection(0, int(box->text().size()));
    box->setFocus();
}

void AddActionListRow(const ActionEntry& entry, QTreeWidget* list) {
    auto* row = new QTreeWidgetItem(list);
    // An empty key is shown as DefaultRegKey, and ReadActionListRow takes that text back as the
    // entry's key. The column order here must match the one it reads.
    row->setText(0, entry.Key.isEmpty() ? DefaultRegKey : entry.Key);
    row->setText(1, entry.ValueName);
    row->setText(2, TypeName(entry.ValueType[0]));
    row->setText(3, entry.Value[0]);
    row->setText(4, TypeName(entry.ValueType[1]));
    row->setText(5, entry.Value[1]);
}

void ReadActionListRow(const QTreeWidgetItem* row, ActionEntry& entry) {
    entry.Key = row->text(0);
    entry.ValueName = row->text(1);
    entry.Value[0] = row->text(3);
    entry.Value[1] = row->text(5);
    entry.ValueType[0] = ValueTypeIndex(row->text(2));
    entry.ValueType[1] = ValueTypeIndex(row->text(4));
}

void AddCheckListRow(ActionListHost& host) {
    QTreeWidget* list = host.CheckList();
    auto* row = new QTreeWidgetItem(list);
    QTreeWidgetItem* const copied = host.HeadItemSelected();
    // The new row is already in the list, so a count above 1 means there was one before it.
    if (list->topLevelItemCount() > 1 && copied && copied != row) {
        for (int c = 0; c <= 5; ++c) row->setText(c, copied->text(c));
    } else {
        row->setText(0, DefaultRegKey);
    }
    // The click makes the new row the host's HeadItemSelected, which is what HeadEditCmd_Click
    // edits, so it has to come first.
    host.CheckList_ItemClick(row);
    Select(list, row);
    host.HeadEditCmd_Click();
    if (!CancelFlag) return;
    // Cleared before the delete, so the host is not left pointing at a destroyed row. The first
    // remaining row, not the one copied, is selected afterwards.
    if (host.HeadItemSelected() == row) host.HeadItemSelected() = nullptr;
    delete row;
    if (list->topLevelItemCount() > 0) {
        host.CheckList_ItemClick(list->topLevelItem(0));
        Select(list, host.HeadItemSelected());
    } else {
        SetButtonsEnabled(host, false);
    }
}

void DeleteCheckListRow(ActionListHost& host) {
    QTreeWidget* list = host.CheckList();
    QTreeWidgetItem* selected = host.HeadItemSelected();
    const int at = selected ? list->indexOfTopLevelItem(selected) : -1;
    if (at < 0) return;
    host.HeadItemSelected() = nullptr;  // the row goes; nothing may point at it
    // takeTopLevelItem hands the row over to the caller, so it must be deleted here.
    delete list->takeTopLevelItem(at);
    const int count = list->topLevelItemCount();
    if (count > 0) {
        // Of three rows, deleting index 2 leaves a count of 2 and selects min(2, 1) = 1; deleting
        // index 0 selects the row that moved up to 0.
        const int i = std::min(at, count - 1);  // the last row's neighbour is the row before it
        Select(list, list->topLevelItem(i));
        host.CheckList_ItemClick(list->topLevelItem(i));
    } else {
        SetButtonsEnabled(host, false);
    }
}

void KeepFormOnScreen(QWidget* form) {
    const QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect s = screen->geometry();
    const QRect f = form->frameGeometry();
    int top = f.top(), left = f.left();
    // A window 500 high at top 700 on a screen 1080 high moves to 580. One taller than the screen
    // goes to 0, which keeps its title bar in view.
    if (top + f.height() > s.height()) top = std::max(0, s.height() - f.height());
    if (left + f.width() > s.width()) left = std::max(0, s.width() - f.width());
    if (top != f.top() || left != f.left()) form->move(left, top);
}

void FillExtensionCombo(QComboBox* combo) {
    // The table counts from 1 and the combo from 0, so the table index travels as item data.
    for (size_t i = 1; i < ExtDescriptor.size(); ++i) combo->addItem(ExtDescriptor[i].GUID.toUpper(), int(i));
}

void ScaleListViewColumns(qint32 smallestWidth, QTreeWidget* list) {
    double others = 0;
    for (int c = 1; c < list->columnCount(); ++c) others = std::round(others + list->columnWidth(c) * TwipsPerPixel);
    // Reckoned in twips, with 200 held back from the width. At 15 twips a pixel, a 400-pixel list
    // whose other columns take 200 pixels leaves 6000 - 3000 - 200 = 2800 twips, or 187 pixels,
    // unless smallestWidth is larger.
    const double w = double(list->width()) * TwipsPerPixel - others - 200;
    const double width = w < smallestWidth ? smallestWidth : w;
    list->setColumnWidth(0, int(std::lround(width / TwipsPerPixel)));
}
