#pragma once
// "Registry Browser": a key, and one of its values, picked from the registry
// of this or a connected machine. Single-root mode (the editors) shows the
// Machine or the User branch by the class of the selected template node and
// opens at RegBrowseKey; both-roots mode (RegBrowseAllRoots, the policy
// search) shows both, collapsed. OK clears CancelFlag and hands over
// RegBrowseKey, RegBrowseValueName, RegBrowseType and RegBrowseData;
// Cancel and the close box set it and hand over nothing.
#include "foundation/Regedit.h"
#include "foundation/WindowsMngmt.h"
#include "policyeditor/ZCancelFlagDialog.h"

#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class Zregsearch : public ZCancelFlagDialog {
    Q_OBJECT
public:
    explicit Zregsearch(QWidget* parent = nullptr);

    static constexpr int HelpContext = 750;

    QTreeWidget* tree;
    QTreeWidget* ListView1;
    QLabel* Keyshown;
    QFrame* Frame1;
    QPushButton* SetMachine;
    QPushButton* CancelIt;
    QPushButton* Helper;
    QPushButton* CloseIt;

    void LoadValueListView(const QString& key);
    void InitRegTree();
    void tree_Expand(QTreeWidgetItem* node);
    void tree_NodeClick(QTreeWidgetItem* node);
    void tree_DblClick();
    void ListView1_ItemClick(QTreeWidgetItem* row);
    void CloseIt_Click();
    void CancelIt_Click();
    void Helper_Click();
    void SetMachine_Click();

    QTreeWidgetItem* SelectedValueItem = nullptr;
    QTreeWidgetItem* ClickedNode = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FindRoot(QTreeWidgetItem* node);
    bool expanding_ = false;
    bool walking_ = false;
    std::vector<RegValueEntry> values_;
    std::vector<FormLayoutEntry> layout_;
};

// The registry browser as BrowseRegistryForKey shows it.
void ShowRegistryBrowser();
