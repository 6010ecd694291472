#pragma once
// "Edit Policy - ": one policy's language texts, the edited language on the
// left (editable title, supportedOn and explain texts, part captions,
// defaults and drop-down item texts) beside the file's own culture on the
// right, read-only, to translate from. Nothing is written while it is open;
// its closing compares the left panel with the per-language model and
// writes the differences (ADMLPolicyTexts.h).
#include "admleditor/ADMLPolicyTexts.h"
#include "foundation/WindowsMngmt.h"

#include <QDateTime>
#include <QDialog>
#include <QHash>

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
class ZADMLScreen;

// Shows the policy selected in the screen modally over it.
void ShowADMLEdit(ZADMLScreen& screen);

class ZADMLEdit : public QDialog {
    Q_OBJECT
public:
    explicit ZADMLEdit(ZADMLScreen& screen, QWidget* parent = nullptr);
    ~ZADMLEdit() override;

    static constexpr int HelpContext = 1070;

    // What outlives one opening of the window.
    static inline QDateTime OptionsHiddenAt;
    static inline bool SupportedOnWarned = false;
    static inline qint32 SupportedOnFile = 0;
    // The clock of the options panel's half-second rule.
    static inline std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

    QTabWidget* SSTab1;
    QGroupBox* FrameEdit;
    QLabel* Label1;
    QLineEdit* HeadTitle;
    QLabel* Label3;
    QLineEdit* SupportedOnEdit;
    QString SupportedOnEditTag;
    QLabel* BothMessage;
    QGroupBox* Frame1;
    QPushButton* AddText;
    QPushButton* DelText;
    QPushButton* MoveUp;
    QPushButton* MoveDown;
    QFrame* PartListFrame2;
    QWidget* PartList;
    QScrollBar* VScroll1;
    std::vector<QFrame*> FramePart;
    std::vector<QLineEdit*> LabelPart;
    // Why the parts of this policy cannot be changed, when they cannot.
    QLabel* PartsHint;

    QGroupBox* FrameDefault;
    QLabel* Label2;
    QLabel* HeadTitledefault;
    QLabel* Label4;
    QLabel* SupportedOnDefault;
    QFrame* DPartListFrame2;
    QWidget* DPartList;
    QScrollBar* VScroll2;
    std::vector<QLabel*> dLabelPart;

    std::vector<QComboBox*> DropList0;
    std::vector<QComboBox*> Combo0;
    std::vector<QCheckBox*> ComboSorted;
    std::vector<QLineEdit*> NumericShow;
    std::vector<QLineEdit*> SpinAmount;
    std::vector<QLabel*> SpinLabel;
    std::vector<QLineEdit*> TextBoxShow;
    std::vector<QCheckBox*> CheckBoxShow;
    std::vector<QPushButton*> ListBoxShow;

    QGroupBox* EditOptions;
    std::vector<QLineEdit*> EditOptionsText;
    QPushButton* HideEditOptions;

    QLabel* ExplanationEdit;
    QLabel* ExplanationDefault;
    std::vector<QPlainTextEdit*> ExplainEditFull;
    QLabel* ExplainHint;
    QFrame* Frame2;
    QFrame* ActionButtonFrame;
    QPushButton* SaveIt;
    QPushButton* CancelIt;
    QPushButton* Helper;

    // The working state.
    qint32 EditedPolicy = 0;
    qint32 PolicyColumn = 0;
    qint32 SelectedPart = 0;
    qint32 PartNumber = 0;
    qint32 NewControlIndex = 0;
    qint32 LeftPanelTop = 0;
    qint32 RightPanelTop = 0;
    bool SuppressEvents = false;
    qint32 CloseAction = CloseUndecided;
    // Frame heights by part type, as this window stacks them.
    std::vector<qint32> FrameHeights;

    void AddBox_Click(const LocalizedPart& part);
    void AddBox2_Click(const LocalizedPart& part);
    void SetColour(quint32 colour);
    void SetButtons();

    void CreateDropList(short DefaultPanel);
    void CreateTextBox(short DefaultPanel);
    void CreateCheckBox(short DefaultPanel);
    void CreateListBox(short DefaultPanel);
    void CreateNumericBox(short DefaultPanel);
    void CreateCombo(short DefaultPanel);
    void RedrawFrames();

    void SetSelection(qint32 kind, qint32 index);
    // A click on a part frame's empty area selects its part.
    void FramePart_Click(qint32 index);
    void LabelPart_Change(qint32 index);
    void MoveUp_Click();
    void MoveDown_Click();
    void SpinAmount_LostFocus(qint32 index);
    void NumericShow_LostFocus(qint32 index);
    void SupportedOnEdit_Change();
    void VScroll1_Change();
    void VScroll2_Change();
    void AddText_Click();
    void DelText_Click();
    void HideEditOptions_Click();
    void EditOptionsText_Change(qint32 index);
    void DropList0_Click(qint32 index);
    void Combo0_Click(qint32 index);
    void SaveIt_Click();
    void CancelIt_Click();
    void Helper_Click();
    void Form_Resize();

    // What the left panel shows, as the save compares it.
    PolicyTextsSnapshot Snapshot() const;
    // A control's place in twips, as the window placed it.
    static QRect Twips(const QWidget* w);
    // The scroll maximum of a list this much taller than its frame.
    static qint32 ScrollMaximum(qint32 listHeight, qint32 frameHeight);

    std::vector<FormLayoutEntry> FormLayout;

public:
    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void Form_Load();
    void DisplayPolicy();
    void ArrangeDefaultPart(qint32 index);
    void Form_Unload();
    // The LocalizedPart the builders fill from, in the panel's language.
    const LocalizedPart& BuilderPart(short DefaultPanel) const;
    QWidget* BuilderContainer(short DefaultPanel) const;
    qint32 BuilderTop(short DefaultPanel, int line) const;
    void BuildControl(short partType, short DefaultPanel);
    // A drop-down list or combo box row picked: the left panel's selects its
    // part, the right panel's refuses and goes back to its item.
    void ListClick(const std::vector<QComboBox*>& array, short partType, qint32 index);
    QWidget* PartControl(short partType, qint32 index) const;
    // A row's caption, control and second-line control, in Tab order.
    std::vector<QWidget*> RowWidgets(qint32 entry) const;
    // The WorkPartList entry of a caption box, through the frame index map.
    qint32 EntryOfFrame(qint32 frame) const;
    void RebuildFrameMap();
    void SetTwips(QWidget* w, qint32 left, qint32 top, qint32 width, qint32 height);
    qint32 Language(short DefaultPanel) const;
    bool PartsEditable() const;

    ZADMLScreen& screen_;
    PolicyPartRecords records_;
    qint32 partListHeight_ = 0;
    qint32 dPartListHeight_ = 0;
    qint32 frameWidth_ = 0;
    bool unloaded_ = false;
    // WorkPartList position of each frame index, kept by RebuildFrameMap.
    QHash<qint32, qint32> entryOfFrame_;
    // Whether a restack waits for the last row of the display.
    bool displaying_ = false;
};
