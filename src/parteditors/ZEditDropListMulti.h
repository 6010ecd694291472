#pragma once
// "DropList Properties (Multi Key)": a drop-down list part whose selections
// each set a value under several registry keys. The values are a grid, keys
// by selections (MultiKeyValues), shown in two views: "View By Selection"
// (the selections; for the current one a row per key) and "View By Registry
// Key" (the keys; for the current one a row per selection), each with a
// value panel for its current cell; an edit in one view shows in the other
// at once. Keys are added and edited in ZDropEditReg. Save checks and writes
// the working record WorkDropDownListParts(EditPartIndex), the names pending
// until the Edit Policy window saves; Cancel and the close box write nothing.
#include "foundation/WindowsMngmt.h"
#include "parteditors/PartEditorFrame.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/ValuePanel.h"

#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

class ZEditDropListMulti : public PartEditorFrame {
    Q_OBJECT
public:
    // beside: the window it opens 300 twips below and right of.
    explicit ZEditDropListMulti(QWidget* beside, QWidget* parent = nullptr);

    static constexpr int HelpContext = 690;

    QLabel* Label3;
    QLineEdit* Title;
    QLabel* DropDownLabel4;
    QComboBox* DropDownClientext;
    QLabel* ClienttextExplain;
    QCheckBox* DropDownRequired;
    QCheckBox* DropDownNoSort;
    QTabWidget* SSTab1;
    // View 0, "View By Selection"
    QGroupBox* DropDownSelectionFrame;
    QLineEdit* SelectionEdit;
    QFrame* Frame4;
    QPushButton* SelectionAdd;
    QPushButton* SelectionDelete;
    QPushButton* MakeDefault;
    QPushButton* SelUp;
    QPushButton* SelDown;
    QGroupBox* DropDownValueFrame;
    QGroupBox* Frame5;
    // View 1, "View By Registry Key"
    QGroupBox* Frame3;
    QFrame* Frame6;
    QPushButton* RegKeysAdd;
    QPushButton* RegKeysDelete;
    QPushButton* RegKeysEdit;
    QPushButton* RegUp;
    QPushButton* RegDown;
    QGroupBox* Frame2;
    QGroupBox* Frame7;
    // Indexed by view.
    std::array<QTreeWidget*, 2> ListView1{};
    std::array<QTreeWidget*, 2> ListView2{};
    std::array<ValuePanel*, 2> Panel{};
    QFrame* Frame1;
    QPushButton* OkCmd;
    QPushButton* Cancel;
    QPushButton* Helper;

    // The grid being edited, [key row][selection], both from 1; spare key
    // rows beyond the last key keep what they hold.
    std::vector<std::vector<DropListItem>> MultiKeyValues;
    // Current rows (and their 1-based indexes, 0 none) of ListView1 and ListView2.
    std::array<QTreeWidgetItem*, 2> MultiListItem{};
    std::array<qint32, 2> MultiListIndex{};
    std::array<QTreeWidgetItem*, 2> MultiValueItem{};
    std::array<qint32, 2> MultiValueIndex{};

    void SetButtons();
    void SetButtons2();
    void LocalSaveChange(short v);
    void UpdateEntry(qint32 s, qint32 k);
    void SetIt(short v, qint32 s, qint32 k);
    void SwapView1(short v, int direction);
    void RebuildListViews();
    // A row click in ListView1(v) / ListView2(v), also done by the program.
    void ListView1_ItemClick(short v, QTreeWidgetItem* item);
    void ListView2_ItemClick(short v, QTreeWidgetItem* item);
    void SelectionAdd_Click();
    void SelectionDelete_Click();
    void SelectionEdit_Change();
    void MakeDefault_Click();
    void RegKeysAdd_Click();
    void RegKeysDelete_Click();
    void RegKeysEdit_Click();
    void OkCmd_Click();
    void Form_Resize();

    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Form_Load();
    QGroupBox* BuildView(short v, QWidget* page);
    DropListItem* Cell(qint32 k, qint32 s);
    void ShowCell(QTreeWidgetItem* row, int typeColumn, qint32 k, qint32 s, bool grouped);
    static qint32 RowIndex(QTreeWidget* list, QTreeWidgetItem* row);
    // Removes view v's current row of ListView1: its index (from 1), or 0
    // when there is none or it is the last (after the message).
    qint32 RemoveMasterRow(short v);
    QString FirstKeyText() const;

    bool panelLoading_ = false;
    std::vector<FormLayoutEntry> layout_;
};
