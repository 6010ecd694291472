#pragma once
// The controls the template edit dialogs share: the registry browser seeded
// from two boxes, the decimal and hexadecimal display of a value box, the
// rows of a registry-action list (key, value name, on type, on value, off
// type, off value), adding and deleting rows of a dialog's action list,
// keeping a dialog on the screen, the extension combo and the width of a
// list's first column.
#include "templatemodel/TemplateModel.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// A dialog with an action list: the Edit Policy window, the check-box part
// editor, and (for deleting only) the wizard step that lists actions. A
// member a host lacks keeps its default and its step is skipped.
class ActionListHost {
public:
    virtual ~ActionListHost() = default;
    virtual QTreeWidget* CheckList() = 0;
    // The row being added or edited.
    virtual QTreeWidgetItem*& HeadItemSelected() = 0;
    // Makes the row the selected one and enables the two buttons.
    virtual void CheckList_ItemClick(QTreeWidgetItem* item) { Q_UNUSED(item); }
    // Edits HeadItemSelected; leaves CancelFlag True when the user cancelled.
    virtual void HeadEditCmd_Click() {}
    virtual QPushButton* HeadEditCmd() { return nullptr; }
    virtual QPushButton* HeadDelCmd() { return nullptr; }
};

// Shows the registry browser seeded from the boxes (valueBox may be null)
// and, unless cancelled, writes the chosen key and value name back.
void BrowseRegistryForKey(QLineEdit* keyBox, QLineEdit* valueBox);
// The box's text in hexadecimal while the check box is ticked, else in decimal.
void ToggleHexDisplay(QCheckBox* hexBox, QLineEdit* valueBox, int isQword);
// The caret keys of a four-digit box, with the box's own caret.
bool HexBoxKeyDown(QLineEdit* box, int keyCode, int& newCaret);
// Selects the whole text and gives the box the focus.
void SelectAllText(QLineEdit* box);
void AddActionListRow(const ActionEntry& entry, QTreeWidget* list);
void ReadActionListRow(const QTreeWidgetItem* row, ActionEntry& entry);
// Adds a row (a copy of the selected one, or the policy's key in an empty
// list), lets the user edit it, and takes it out again when cancelled.
void AddCheckListRow(ActionListHost& host);
// Removes the selected row and selects its neighbour.
void DeleteCheckListRow(ActionListHost& host);
// Moves the window up and left, never down or right, until it fits the screen.
void KeepFormOnScreen(QWidget* form);
// The extension GUIDs, upper-cased, each with its table index as item data.
void FillExtensionCombo(QComboBox* combo);
// The first column gets what the list's width leaves (twips), never less than smallestWidth.
void ScaleListViewColumns(qint32 smallestWidth, QTreeWidget* list);
