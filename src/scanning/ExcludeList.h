#pragma once
// The include/exclude editor ("Included/Excluded Workstations"): which
// domains' machines are scanned, which domains' users are looked at, and the
// name masks that include or exclude workstations. It edits its own lists;
// Save writes them into DomainScanFlags and the mask arrays and clears
// CancelFlag, Cancel changes nothing.
#include "foundation/FormEvents.h"
#include "foundation/WindowsMngmt.h"

#include <QDialog>

#include <vector>

class QLabel;
class QFrame;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class ExcludeList : public DialogFormEvents<ExcludeList> {
    Q_OBJECT
public:
    explicit ExcludeList(QWidget* parent = nullptr);

    static constexpr int HelpContext = 520;

    std::vector<QTreeWidget*> ListView2;  // 0 machines, 1 users
    QTreeWidget* ListView1;               // masks
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QFrame* Frame1;
    QPushButton* AddCmd;
    QPushButton* OkCmd;
    QPushButton* CancelCmd;
    QPushButton* EditCmd;
    QPushButton* DelCmd;
    QPushButton* Helper;

    // True while EditItem makes a new mask; false while it edits MaskEditItem.
    bool Addone = false;
    // The mask row that EditItem edits or deletes; nullptr when none is held.
    QTreeWidgetItem* MaskEditItem = nullptr;

    void Form_Load();
    void Form_Unload();
    void AddCmd_Click();
    void EditCmd_Click();
    void DelCmd_Click();
    void OkCmd_Click();
    void CancelCmd_Click();
    void Helper_Click();
    // After EditItem deleted the held row at position row: the row now there
    // (or the last) is held, Edit and Delete are disabled on an empty list.
    void MaskRowRemoved(int row);
    void SetMaskButtons();

    std::vector<FormLayoutEntry> LayoutTable;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;
    void done(int result) override;

private:
    bool loaded_ = false;
    bool unloaded_ = false;
};
