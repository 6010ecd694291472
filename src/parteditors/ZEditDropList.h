#pragma once
// "DropList Properties": a drop-down list part with one registry key: its
// label, key and value name, "Selection Required", "No Sort", the client
// extension and the list of selections, each a name, a kind and a value,
// one of them optionally the default. Rows are edited in the list only; OK
// checks them and writes the working record WorkDropDownListParts
// (EditPartIndex); the names stay pending there until the Edit Policy
// window saves. Cancel and the close box write nothing (CancelFlag True).
#include "foundation/WindowsMngmt.h"
#include "parteditors/PartEditorFrame.h"
#include "templatemodel/ValuePanel.h"

#include <vector>

class QCheckBox;
class QFont;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class ZEditDropList : public PartEditorFrame {
    Q_OBJECT
public:
    // beside: the window it opens 300 twips below and right of (the Edit
    // Policy window, or the wizard's part step while the wizard runs).
    explicit ZEditDropList(QWidget* beside, QWidget* parent = nullptr);

    static constexpr int HelpContext = 690;
    // The columns of ListView1.
    enum Column { ColName = 0, ColDefault = 1, ColType = 2, ColValue = 3 };

    QLabel* Label3;
    QLineEdit* Title;
    QLabel* Label1;
    QLineEdit* RegKey;
    QPushButton* BrowseReg;
    QLabel* Label2;
    QLineEdit* RegKeyValueName;
    QLabel* DropDownLabel4;
    QComboBox* DropDownClientext;
    QLabel* ClienttextExplain;
    QCheckBox* DropDownRequired;
    QCheckBox* DropDownNoSort;
    QTreeWidget* ListView1;
    QFrame* Frame4;
    QPushButton* SelUp;
    QPushButton* SelDown;
    QGroupBox* Frame5;
    QLineEdit* SelectionEdit;
    ValuePanel* Panel;
    QFrame* Frame1;
    QPushButton* Command1;
    QPushButton* SelectionAdd;
    QPushButton* SelectionDelete;
    QPushButton* MakeDefault;
    QPushButton* Helper;
    QPushButton* OkCmd;
    QPushButton* Cancel;

    // The row the panel and the row buttons act on.
    QTreeWidgetItem* CurrentEntry = nullptr;

    void SetButtons();
    void LocalSaveChange();
    void SwapView1(int Offset);
    void FilloutListview(qint32 SelectIndex);
    void ListView1_ItemClick(QTreeWidgetItem* item);
    void SelectionAdd_Click();
    void SelectionDelete_Click();
    void SelectionEdit_Change();
    void MakeDefault_Click();
    void SelUp_Click() { SwapView1(-1); }
    void SelDown_Click() { SwapView1(+1); }
    void Command1_Click();
    void BrowseReg_Click();
    void OkCmd_Click();
    void Form_Resize();

    void done(int result) override;

    // The width a list column needs for the text: the sum of its characters'
    // advances (never less than the shaped width, far faster on long lists).
    static int TextWidth(const QFont& font, const QString& text);
    // The kind and value the panel holds, a number in its display form
    // ("123 (0000 007B)"), as a row or cell stores it while edited.
    static DropListItem PanelCell(const ValuePanel& panel);
    // The reverse: the panel shows a cell's kind and value (a number in
    // either form); an Undefined cell leaves the panel as it is.
    static void ShowPanelCell(ValuePanel& panel, const DropListItem& cell);
    // The box that takes the focus when a Numeric or QWORD value is out of
    // range: the decimal box, or the first hexadecimal one while Hex is ticked.
    static QLineEdit* NumberBox(const ValuePanel& panel, short kind);
    // The text, extension and the two ticks of a part shown in, and taken
    // from, the boxes; taking them also sets EditPartTitle.
    static void ShowPartHeader(const DropDownListPart& part, QLineEdit* title, QComboBox* clientExt,
                               QCheckBox* required, QCheckBox* noSort);
    static void TakePartHeader(DropDownListPart& part, const QLineEdit* title, const QComboBox* clientExt,
                               const QCheckBox* required, const QCheckBox* noSort);
    // The selections of a list whose columns 0 and 1 are the name and the
    // "Default" mark: names pending, the default, ItemNames sized to them.
    static void TakeSelections(DropDownListPart& part, const QTreeWidget* list);
    // In such a list: row (null: none) the only one marked "Default".
    static void MarkDefault(QTreeWidget* list, QTreeWidgetItem* row);
    // A window taller than the screen gets its height at the top; one that
    // reaches below it moves up to end at its bottom edge.
    static void FitScreenHeight(QWidget* window);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Form_Load();
    // The Value column wide enough for its text.
    void FitValueColumn(const QString& text);

    bool panelLoading_ = false;
    std::vector<FormLayoutEntry> layout_;
};
