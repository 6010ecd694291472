#pragma once
// "Edit Entry": one row of an action list (key, value name, and the kind and
// value of the On and Off states), checked and written back into the row on
// Save; Cancel and the close box leave the row as it was (CancelFlag True).
#include "policyeditor/ZCancelFlagDialog.h"
#include "templatemodel/ValuePanel.h"

#include <array>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// Set by the caller right before the show: the row, its list, the caller.
inline QTreeWidgetItem* RegEditItem = nullptr;
inline QTreeWidget* RegEditList = nullptr;
inline QWidget* RegEditCaller = nullptr;

class ZRegEdit : public ZCancelFlagDialog {
    Q_OBJECT
public:
    explicit ZRegEdit(QWidget* parent = nullptr);

    static constexpr int HelpContext = 770;
    // The kind Undefined is offered; set by the policy's own list before each
    // opening, False again after every closing.
    static inline bool ShowUndefined = false;

    QLabel* Label1;
    QLineEdit* RegKey;
    QLabel* Label2;
    QLineEdit* RegKeyValueName;
    QPushButton* Command1;
    std::array<QGroupBox*, 2> HeadCreateFrame{};
    std::array<ValuePanel*, 2> Panel{};
    QFrame* Frame1;
    QPushButton* OkCmd;
    QPushButton* Cancel;
    QPushButton* Helper;

    void SetOptions(short Index, const QString& Action, const QString& Value);
    // Writes panel Index into the two columns of RegEditItem.
    void Retrievevalue(short Index, int ActionColumn, int ValueColumn);
    void Command1_Click();
    void RegKey_Change();
    void OkCmd_Click();
    void Cancel_Click();
    void Helper_Click();

public:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The panel's value as it will be stored (QWORD: "0" for an empty box).
    QString PanelValue(short Index) const;
    bool InRange(short Index);
};

// The editor on a check box part's row of list, modal over caller and at
// least as tall.
void ShowRegEdit(QTreeWidgetItem* row, QTreeWidget* list, QWidget* caller);
