#pragma once
// "Edit Policy": one policy of the loaded templates, edited in three tabs
// (its parts as previews, its properties and registry rows, its explain
// text) over the working set of templatemodel/EditWorkingSet.h. Nothing
// reaches the template model before Save; Save and Cancel answer the opener
// through CancelFlag (0 saved, True cancelled; the close box is a Cancel).
//
// The template editor's Edit Policy command opens it through OpenEditPolicy
// (below); the wizard constructs it hidden and drives its public procedures.
#include "foundation/WindowsMngmt.h"
#include "parteditors/PartEditors.h"
#include "policyeditor/ZCancelFlagDialog.h"
#include "templatemodel/EditDialogHelpers.h"
#include "templatemodel/EditWorkingSet.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

// Opens the Edit Policy window modally on a policy of PolicyArray. nodeKey:
// the key of the template tree's selected node (its category's key is the
// default key of a policy without one); beside: the window it sits 400 twips
// below and right of (the template editor's main window; may be null).
// True when the policy was saved: the caller then refreshes its views and
// marks the file changed (the policy's OwnerFile for an ADMX template, the
// selected node's file for an .adm one). CancelFlag is 0 then, True else.
bool OpenEditPolicy(qint32 policy, const QString& nodeKey, QWidget* beside);

class ZFullEdit : public ZCancelFlagDialog, public ActionListHost {
    Q_OBJECT
public:
    ZFullEdit(qint32 policy, const QString& nodeKey, QWidget* beside, QWidget* parent = nullptr);
    ~ZFullEdit() override;

    static constexpr int HelpContext = 610;
    // The part editor of a kind, shown modally on EditPartIndex (0: a new
    // part in element 0) beside host; its OK clears CancelFlag and sets
    // EditPartTitle (ShowPartEditorOrRefuse). A test of this window alone puts an
    // editor of its own making here; the tests' reset puts the part editors back.
    static inline std::function<void(short partType, bool multiKey, QWidget* host)> ShowPartEditor =
        ShowPartEditorOrRefuse;

    // ---- Controls ----
    QTabWidget* SSTab1;
    QFrame* ActionButtonFrame;
    QPushButton* SaveIt;
    QPushButton* Helper;
    QPushButton* CancelIt;
    // Parts
    QGroupBox* AddFrame;
    std::vector<QPushButton*> AddBox;  // indexed by PartType
    QFrame* PartListFrame2;
    QFrame* PartList;
    QScrollBar* VScroll1;
    QGroupBox* Frame1;
    QPushButton* EditProperties;
    QPushButton* MoveUp;
    QPushButton* MoveDown;
    QPushButton* DelPart;
    QLabel* MachDuplicate;
    QLabel* MachDuplicate2;
    QLabel* ADMXFileName;
    // Preview arrays: element 1 designed (invisible), created ones from 2.
    std::vector<QFrame*> FramePart;
    std::vector<QLineEdit*> LabelPart;
    std::vector<QComboBox*> DropList0;
    std::vector<QLineEdit*> TextBoxShow;
    std::vector<QCheckBox*> CheckBoxShow;
    std::vector<QPushButton*> ListBoxShow;
    std::vector<QComboBox*> Combo0;
    std::vector<QLineEdit*> NumericShow;
    // Policy Properties
    QLabel* HeadLabel2;
    QLineEdit* HeadTitle;
    QLabel* HeadLabel5;
    QComboBox* HeadSupportedText;
    QPushButton* EditSupported;
    QPushButton* AddNewSupported;
    QLabel* HeadLabel4;
    QComboBox* HeadClientext;
    QLabel* ClienttextExplain;
    QTreeWidget* CheckListControl;
    QFrame* Frame2;
    QPushButton* HeadEditCommand;
    QPushButton* HeadAddCmd;
    QPushButton* HeadDelCommand;
    // Explain
    QLabel* Label1;
    QPlainTextEdit* ExplainEditFull;

    // ---- Public members ----
    QTreeWidgetItem* HeadItemSelectedRow = nullptr;
    qint32 NewSupportedIndex = 0;
    qint32 LocalPolicySelected = 0;
    QString EditHeadSupportedText;
    qint32 LocCountSupported = 0;
    bool CountNotAccurate = false;
    // "1-d", "2-p", ... per item data of HeadSupportedText.
    std::vector<QString> SupportedOnKeys;
    // The part list's height in twips, and the scroll bar's maximum.
    qint32 PartListHeight = 0;

    // ActionListHost
    QTreeWidget* CheckList() override { return CheckListControl; }
    QTreeWidgetItem*& HeadItemSelected() override { return HeadItemSelectedRow; }
    void CheckList_ItemClick(QTreeWidgetItem* item) override;
    void HeadEditCmd_Click() override;
    QPushButton* HeadEditCmd() override { return HeadEditCommand; }
    QPushButton* HeadDelCmd() override { return HeadDelCommand; }

    // ---- Procedures ----
    void Form_Load();
    void HeaderLoad();
    // True when the policy was written (and the window closed); false when a
    // check refused it or the "/" question was cancelled.
    bool SaveIt_Click();
    // The template wizard's registry step asked the "/" question already.
    bool SlashesChecked = false;
    void CancelIt_Click();
    void Helper_Click();
    void SSTab1_Click();
    void AddBox_Click(short Index);
    void EditProperties_Click();
    void CreateDropList();
    void CreateTextBox();
    void CreateCheckBox();
    void CreateText();
    void CreateListBox();
    void CreateCombo();
    void CreateNumericBox();
    void RedrawFrames();
    void SetColour(qint32 Colour);
    void SetButtons();
    void SetSelection(qint32 Kind, qint32 Index);
    void DelPart_Click();
    void MoveUp_Click();
    void MoveDown_Click();
    void LabelPart_Change(qint32 Index);
    void VScroll1_Change();
    void Form_Resize();
    void HeadAddCmd_Click();
    void HeadDelCmd_Click();
    void HeadClientext_Change();
    void HeadSupportedText_Click();
    void AddNewSupported_Click();
    void EditSupported_Click();
    // False, with the key and value name, when a row of the list has the
    // key and value name (ignoring case) of a later row; true otherwise.
    static bool CheckListView(QTreeWidget* List, QString& Key, QString& ValueName);
    // Asks the text and "Do you wish to correct it?"; true for Yes.
    static bool AskUser(const QString& Text);
    // The supportedOn entry of the item at listIndex.
    SupportedOnEntry BuildSupportedOnEntryAt(int listIndex) const;
    // The selected part's position in WorkPartList (0 none).
    qint32 PartSelected() const { return partSelected_; }
    bool ReadOnly() const { return readOnly_; }
    // The explain text as it stands: the box's once it holds it, else the
    // policy's own, which the box takes when its tab is first shown.
    QString ExplainText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

    void CancelRequested() override { CancelIt_Click(); }

private:
    void LoadEditPolicy();
    void PlaceBeside(QWidget* beside);
    // Frame n's index, from a preview control's property.
    QWidget* NewPreview(QWidget* control, const QString& name, qint32 index, int top, int height);
    qint32 NewestFrame() const { return qint32(FramePart.size()) - 1; }
    void OpenPartEditor(short partType, bool multiKey);
    void RefreshClientExplain();
    // Shows a part's items and default in its preview control, as the
    // policy's settings dialog shows them (drop-down lists, combo boxes and
    // numeric boxes; the others have nothing of their own to show).
    void ShowPreview(short partType, qint32 workIndex);
    // The template file being edited: the file of the main window's selected
    // node, else (no node given) the policy's own file.
    qint32 EditedFile() const;
    // Puts the policy's explain text into its box once the Explain tab is
    // seen: a long paragraph is laid out once, at the size it is shown at.
    void FillExplainWhenSeen();

    QString nodeKey_;
    qint32 partSelected_ = 0;
    bool loadingParts_ = false;
    bool readOnly_ = false;
    std::vector<FormLayoutEntry> layout_;
    std::vector<qint32> frameHeights_;
    qint32 partListTop_ = 0;
    QString pendingExplain_;
    bool explainInBox_ = true;
};

// The Edit Policy window the template wizard drives hidden: a fresh one for
// each policy edit while WizardActive (made by the editor's Edit Policy
// command or by the wizard's policy step), so no edit inherits another
// policy's working set.
inline QPointer<ZFullEdit> WizardPolicyEditor;
// The wizard's part step while it is open: the part editors sit beside it.
inline QPointer<QWidget> WizardPartStep;
