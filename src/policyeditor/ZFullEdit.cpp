/*
 * Runs the Edit Policy window, which edits one policy in a working copy and passes it on at Save.
 * Form_Load resets the working set and picks the record; LoadEditPolicy then fills the header, the
 * registry rows and the parts, making part frames through AddBox_Click. WorkPartList holds the
 * order of the parts: entry 0 is scratch, a later one links a frame number to a slot in the work
 * list of its kind. partSelected_ indexes it, and loadingParts_ silences dialogs and selection
 * while loading. SaveIt_Click checks the rows, gathers the form and calls SaveEditedPolicy.
 */
#include "policyeditor/ZFullEdit.h"

#include "admx/ADMXTree.h"
#include "foundation/HelpTopics.h"
#include "foundation/ListColumns.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "foundation/OptionCodes.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "policyeditor/PartFrameHeights.h"
#include "policyeditor/PolicyEditSave.h"
#include "policyeditor/SupportedOnChoice.h"
#include "policyeditor/ZAutoExplain.h"
#include "policyeditor/ZRegEdit.h"
#include "policyeditor/zEditSupportedtext.h"
#include "runstate/ExtensionTable.h"
#include "runstate/StartupState.h"
#include "templatemodel/EditRoutines.h"
#include "templatemodel/TemplateTree.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <cmath>

namespace {
const bool kRegisteredZFullEdit = KeepStartValues(ZFullEdit::ShowPartEditor);
// Twips. A part's frame runs from 240 to 5535 and so fits in the list's width of 5655.
constexpr int kFrameLeft = 240;
constexpr int kFrameWidth = 5295;
constexpr int kPartListLeft = 360;
constexpr int kPartListWidth = 5655;
constexpr int kLabelHeight = 285;
// Dynamic properties put on the frames, captions and previews, by which eventFilter finds the part
// a control belongs to.
constexpr const char* kFrameProperty = "FrameIndex";
constexpr const char* kWorkProperty = "WorkIndex";

// Type serves as the button's index in AddBox as well as the part type, and Top is the button's
// place in twips.
struct PartKind {
    short Type;
    const char* Caption;
    int Top;
    const char* AddTrace;
    const char* EditTrace;
};
// The Add buttons from top to bottom.
const PartKind kKinds[] = {
    {PartText, "Text", 360, "Adding a Text Item", "Editing Text Field"},
    {PartEditText, "TextBox", 960, "Adding a Text Box", "Editing TextBox"},
    {PartNumeric, " Numeric", 1560, "Adding a Numeric Box", "Editing Numeric"},
    {PartCheckBox, "Checkbox", 2160, "Adding a Check Box", "Editing CheckBox"},
    {PartComboBox, "Combo", 2760, "Adding a Combo Box", "Editing Combo Box"},
    {PartListBox, "ListBox", 3360, "Adding a List Box", "Editing List Box"},
    {PartDropDownList, "DropList", 3960, "Adding a Drop List", "Editing DropList"},
};

// Null for a type without an Add button, which AddBox_Click reports to the user.
const PartKind* KindOf(short type) {
    for (const PartKind& k : kKinds)
        if (k.Type == type) return &k;
    return nullptr;
}

// Policies count from 1, so 0 means none and gives an empty title, as does an index past the end.
QString PolicyText(qint32 policy) {
    return policy > 0 && size_t(policy) < PolicyArray.size() ? TemplateText(PolicyArray[size_t(policy)].DisplayName)
                                                             : QString();
}

// The widget belongs to its Qt parent, which deletes it; the members of the window are plain
// pointers for that reason.
template <class T>
T* Make(QWidget* parent, const QString& name, const QRect& at) {
    auto* w = new T(parent);
    w->setObjectName(name);
    w->setGeometry(at);
    return w;
}

QLabel* Caption(QWidget* parent, const char* name, const QString& text, const QRect& at) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(at);
    return l;
}
}  // namespace

// The flag is set to cancelled first, so that true is returned only when the window's save has
// cleared it.
bool OpenEditPolicy(qint32 policy, const QString& nodeKey, QWidget* beside) {
    CancelFlag = VbTrue;
    ZFullEdit window(policy, nodeKey, beside, beside);
    ShowModal(&window);
    return CancelFlag == 0;
}

// Builds the widgets at their designed size, connects them and then loads the policy. The order
// matters: Form_Load captures the layout from the finished controls, and PlaceBeside comes last so
// that a given neighbour decides the position over the restored one.
ZFullEdit::ZFullEdit(qint32 policy, const QString& nodeKey, QWidget* beside, QWidget* parent)
    : ZCancelFlagDialog(parent), nodeKey_(nodeKey) {
    setObjectName(QStringLiteral("ZFullEdit"));
    setWindowTitle(QStringLiteral("Edit Policy"));
    setSizeGripEnabled(true);
    LocalPolicySelected = policy;

    SSTab1 = Make<QTabWidget>(this, QStringLiteral("SSTab1"), TwipsRect(60, 60, 9600, 5640));
    auto* parts = new QWidget;
    auto* props = new QWidget;
    auto* explain = new QWidget;
    SSTab1->addTab(parts, QStringLiteral("Parts"));
    SSTab1->addTab(props, QStringLiteral("Policy Properties"));
    SSTab1->addTab(explain, QStringLiteral("Explain"));

    // ---- Parts ----
    AddFrame = Make<QGroupBox>(parts, QStringLiteral("AddFrame"), TwipsRect(120, 120, 1335, 4620));
    AddFrame->setTitle(QStringLiteral("Add"));
    // Indexed by part type, so a type with a button must be below 19. Entries for other numbers
    // stay null.
    AddBox.assign(19, nullptr);
    for (const PartKind& k : kKinds) {
        QPushButton* b = MakeCommandButton(AddFrame, QStringLiteral("AddBox"), QString::fromLatin1(k.Caption),
                                           TwipsRect(120, k.Top, 1095, 495));
        SetControlArrayMember(b, QStringLiteral("AddBox"), k.Type);
        AddBox[size_t(k.Type)] = b;
        connect(b, &QPushButton::clicked, this, [this, t = k.Type] { AddBox_Click(t); });
    }
    PartListFrame2 = Make<QFrame>(parts, QStringLiteral("PartListFrame2"), TwipsRect(1500, 120, 6075, 4620));
    PartListFrame2->setFrameShape(QFrame::NoFrame);
    // There is no scroll area: the bar moves PartList up and down inside PartListFrame2, which
    // clips it.
    VScroll1 = Make<QScrollBar>(PartListFrame2, QStringLiteral("VScroll1"), TwipsRect(60, 0, 255, 4620));
    VScroll1->setOrientation(Qt::Vertical);
    VScroll1->setPageStep(1);
    VScroll1->hide();
    connect(VScroll1, &QScrollBar::valueChanged, this, [this] { VScroll1_Change(); });
    PartList =
        Make<QFrame>(PartListFrame2, QStringLiteral("PartList"), TwipsRect(kPartListLeft, 0, kPartListWidth, 4620));
    PartList->setFrameShape(QFrame::NoFrame);
    // The caption boxes take the button face and black text from the list.
    QPalette listColours = PartList->palette();
    listColours.setColor(QPalette::Base, listColours.color(QPalette::Button));
    listColours.setColor(QPalette::Text, Qt::black);
    PartList->setPalette(listColours);
    Frame1 = Make<QGroupBox>(parts, QStringLiteral("Frame1"), TwipsRect(7620, 120, 1800, 2880));
    Frame1->setTitle(QStringLiteral("Parts"));
    MoveUp =
        MakeCommandButton(Frame1, QStringLiteral("MoveUp"), QStringLiteral("Move Up"), TwipsRect(120, 360, 1560, 495));
    MoveDown = MakeCommandButton(Frame1, QStringLiteral("MoveDown"), QStringLiteral("Move Down"),
                                 TwipsRect(120, 960, 1560, 495));
    DelPart =
        MakeCommandButton(Frame1, QStringLiteral("DelPart"), QStringLiteral("Delete"), TwipsRect(120, 1560, 1560, 495));
    EditProperties = MakeCommandButton(Frame1, QStringLiteral("EditProperties"), QStringLiteral("Edit Properties"),
                                       TwipsRect(120, 2160, 1560, 495));
    MachDuplicate = MakeWrappedLabel(parts, "MachDuplicate",
                                     QStringLiteral("This Policy appears in both the User and Machine branches."),
                                     TwipsRect(7620, 3120, 1800, 1020));
    MachDuplicate2 = MakeWrappedLabel(parts, "MachDuplicate2", QStringLiteral(" Any change will affect both."),
                                      TwipsRect(7620, 4140, 1800, 600));
    MachDuplicate->hide();
    MachDuplicate2->hide();
    ADMXFileName = Caption(parts, "ADMXFileName", QString(), TwipsRect(120, 4800, 9200, 285));
    connect(MoveUp, &QPushButton::clicked, this, &ZFullEdit::MoveUp_Click);
    connect(MoveDown, &QPushButton::clicked, this, &ZFullEdit::MoveDown_Click);
    connect(DelPart, &QPushButton::clicked, this, &ZFullEdit::DelPart_Click);
    connect(EditProperties, &QPushButton::clicked, this, &ZFullEdit::EditProperties_Click);

    // The designed element 1 of each preview array, invisible.
    FramePart.assign(2, nullptr);
    LabelPart.assign(2, nullptr);
    FramePart[1] = Make<QFrame>(PartList, QStringLiteral("FramePart"), TwipsRect(kFrameLeft, 0, kFrameWidth, 400));
    SetControlArrayMember(FramePart[1], QStringLiteral("FramePart"), 1);
    FramePart[1]->hide();
    LabelPart[1] = Make<QLineEdit>(FramePart[1], QStringLiteral("LabelPart"), TwipsRect(0, 20, 300, kLabelHeight));
    SetControlArrayMember(LabelPart[1], QStringLiteral("LabelPart"), 1);
    // These arrays are indexed by the slot in the work list of their kind. Entries without a
    // preview stay null, and readers test for that.
    DropList0.assign(2, nullptr);
    TextBoxShow.assign(2, nullptr);
    CheckBoxShow.assign(2, nullptr);
    ListBoxShow.assign(2, nullptr);
    Combo0.assign(2, nullptr);
    NumericShow.assign(2, nullptr);

    // ---- Policy Properties ----
    HeadLabel2 = Caption(props, "HeadLabel2", QStringLiteral("Policy Title"), TwipsRect(120, 240, 2160, 255));
    HeadTitle = Make<QLineEdit>(props, QStringLiteral("HeadTitle"), TwipsRect(2400, 200, 6975, 315));
    HeadLabel4 = Caption(props, "HeadLabel4", QStringLiteral("ClientText"), TwipsRect(120, 720, 2160, 255));
    HeadClientext = Make<QComboBox>(props, QStringLiteral("HeadClientext"), TwipsRect(2400, 680, 5415, 315));
    HeadClientext->setEditable(true);
    ClienttextExplain = Caption(props, "ClienttextExplain", QString(), TwipsRect(2400, 1040, 6975, 285));
    HeadLabel5 = Caption(props, "HeadLabel5", QStringLiteral("Supported On"), TwipsRect(120, 1720, 2160, 255));
    HeadSupportedText = Make<QComboBox>(props, QStringLiteral("HeadSupportedText"), TwipsRect(2400, 1680, 4200, 315));
    EditSupported = MakeCommandButton(props, QStringLiteral("EditSupported"), QStringLiteral("Edit Existing"),
                                      TwipsRect(6720, 1590, 1380, 495));
    AddNewSupported = MakeCommandButton(props, QStringLiteral("AddNewSupported"), QStringLiteral("Create New"),
                                        TwipsRect(8160, 1590, 1260, 495));
    CheckListControl = Make<QTreeWidget>(props, QStringLiteral("CheckList"), TwipsRect(120, 2280, 9255, 2280));
    SetUpListView(CheckListControl);
    CheckListControl->setHeaderLabels({QStringLiteral("Registry Key"), QStringLiteral("Registry Name"),
                                       QStringLiteral("On Action"), QStringLiteral("On Value"),
                                       QStringLiteral("Off Action"), QStringLiteral("Off Value")});
    const int widths[] = {0, 95, 70, 70, 70, 65};
    for (int c = 1; c < 6; ++c) CheckListControl->setColumnWidth(c, widths[c]);
    ShowCutCellTips(CheckListControl);
    Frame2 = Make<QFrame>(props, QStringLiteral("Frame2"), TwipsRect(2895, 4620, 3600, 540));
    HeadEditCommand =
        MakeCommandButton(Frame2, QStringLiteral("HeadEditCmd"), QStringLiteral("Edit"), TwipsRect(0, 30, 1080, 465));
    HeadAddCmd =
        MakeCommandButton(Frame2, QStringLiteral("HeadAddCmd"), QStringLiteral("Add"), TwipsRect(1260, 30, 1080, 465));
    HeadDelCommand = MakeCommandButton(Frame2, QStringLiteral("HeadDelCmd"), QStringLiteral("Delete"),
                                       TwipsRect(2520, 30, 1080, 465));
    connect(HeadEditCommand, &QPushButton::clicked, this, [this] {
        ZRegEdit::ShowUndefined = true;
        HeadEditCmd_Click();
    });
    connect(HeadAddCmd, &QPushButton::clicked, this, &ZFullEdit::HeadAddCmd_Click);
    connect(HeadDelCommand, &QPushButton::clicked, this, &ZFullEdit::HeadDelCmd_Click);
    connect(CheckListControl, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { CheckList_ItemClick(item); });
    // A row reached by the arrow keys is the one Edit acts on.
    connect(CheckListControl, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // CheckList_ItemClick records the row before it makes it current, so the signal it causes
        // ends at this test.
        if (item && item != HeadItemSelectedRow) CheckList_ItemClick(item);
    });
    connect(CheckListControl, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (!HeadEditCommand->isEnabled()) return;
        ZRegEdit::ShowUndefined = true;
        HeadEditCmd_Click();
    });
    // Typing and picking from the list both have to refresh the extension's name shown under the
    // box.
    connect(HeadClientext, &QComboBox::editTextChanged, this, [this] { HeadClientext_Change(); });
    connect(HeadClientext, &QComboBox::activated, this, [this] { HeadClientext_Change(); });
    connect(HeadSupportedText, &QComboBox::currentIndexChanged, this, [this] { HeadSupportedText_Click(); });
    connect(EditSupported, &QPushButton::clicked, this, &ZFullEdit::EditSupported_Click);
    connect(AddNewSupported, &QPushButton::clicked, this, &ZFullEdit::AddNewSupported_Click);

    // ---- Explain ----
    Label1 = Caption(explain, "Label1", QStringLiteral("Text to appear in the Explain Tab:"),
                     TwipsRect(120, 120, 5000, 255));
    ExplainEditFull = Make<QPlainTextEdit>(explain, QStringLiteral("ExplainEditFull"), TwipsRect(120, 420, 9255, 4740));

    // ---- Buttons ----
    ActionButtonFrame = Make<QFrame>(this, QStringLiteral("ActionButtonFrame"), TwipsRect(2910, 5790, 3900, 555));
    SaveIt = MakeCommandButton(ActionButtonFrame, QStringLiteral("SaveIt"), QStringLiteral("Save"),
                               TwipsRect(0, 30, 1140, 495));
    Helper = MakeCommandButton(ActionButtonFrame, QStringLiteral("Helper"), QStringLiteral("Help"),
                               TwipsRect(1380, 30, 1140, 495));
    CancelIt = MakeCommandButton(ActionButtonFrame, QStringLiteral("CancelIt"), QStringLiteral("Cancel"),
                                 TwipsRect(2760, 30, 1140, 495));
    connect(SaveIt, &QPushButton::clicked, this, &ZFullEdit::SaveIt_Click);
    connect(Helper, &QPushButton::clicked, this, &ZFullEdit::Helper_Click);
    connect(CancelIt, &QPushButton::clicked, this, &ZFullEdit::CancelIt_Click);
    // The explain text goes in before the help call, so the page is complete when it is seen.
    connect(SSTab1, &QTabWidget::currentChanged, this, [this] {
        FillExplainWhenSeen();
        SSTab1_Click();
    });
    // Any change of the box (a paste, a wizard's text) makes it the text.
    connect(ExplainEditFull, &QPlainTextEdit::textChanged, this, [this] { explainInBox_ = true; });
    // Form_Resize does nothing for this size change because layout_ is still empty.
    resize(TwipsRect(0, 0, 9720, 6420).size());

    Form_Load();
    PlaceBeside(beside);
}

ZFullEdit::~ZFullEdit() = default;

void ZFullEdit::Form_Load() {
    // The working set is global, so what an earlier policy left there must go before parts are
    // loaded.
    ResetWorkingSet();
    NewSupportedIndex = 0;
    // The record to edit can differ from the one asked for. The read-only test and the loading
    // below must use the result.
    LocalPolicySelected = EditedPolicyRecord(LocalPolicySelected);
    readOnly_ = PolicyIsReadOnly(LocalPolicySelected);
    if (readOnly_) {
        MsgBox(QStringLiteral("This Policy is from an archived ADMX file and so cannot be modified "), vbOKOnly);
        // Nothing of it may reach the model: Save and the supportedOn commands write.
        SaveIt->setEnabled(false);
        AddNewSupported->setEnabled(false);
    }
    DebugLog(QStringLiteral("Loading Edit Screen"));
    // Filled before LoadEditPolicy, which puts the policy's own extension into the edit field.
    FillExtensionCombo(HeadClientext);
    ScopedWaitCursor busy;
    // Entry 0 is a blank, as in the other lists that count from 1. The list is then padded from
    // nine entries to eleven, the last two left at their defaults.
    layout_ = {FormLayoutEntry{},
               LayoutEntry(QStringLiteral("SSTab1"), 0, 0, 0, 100, 100),
               LayoutEntry(QStringLiteral("ExplainEditFull"), 0, 0, 0, 100, 100),
               LayoutEntry(QStringLiteral("CheckList"), 0, 0, 0, 100, 100),
               LayoutEntry(QStringLiteral("PartListFrame2"), 0, 0, 0, 0, 100),
               LayoutEntry(QStringLiteral("VScroll1"), 0, 0, 0, 0, 100),
               LayoutEntry(QStringLiteral("ActionButtonFrame"), 0, 100, 50, 0, 0),
               LayoutEntry(QStringLiteral("Frame2"), 0, 100, 50, 0, 0),
               LayoutEntry(QStringLiteral("ADMXFileName"), 0, 0, 0, 100, 0)};
    layout_.resize(11);
    // The designed size has to be captured, and set as the minimum, before a saved position is
    // restored; otherwise the restored size would be taken as the design.
    CaptureFormLayout(this, layout_);
    setMinimumSize(size());
    RestoreFormPosition(this, QString());
    LoadEditPolicy();
}

// Opens 400 twips right of and below the neighbour's corner. The position is capped at the
// screen's height and width less 800 twips, so a neighbour near the bottom or right edge does not
// push the corner out. Without a neighbour the restored position stands.
void ZFullEdit::PlaceBeside(QWidget* beside) {
    if (!beside) return;
    const QScreen* screen = beside->screen() ? beside->screen() : QGuiApplication::primaryScreen();
    const QPoint at = beside->frameGeometry().topLeft();
    int top = at.y() + 400 / TwipsPerPixel;
    int left = at.x() + 400 / TwipsPerPixel;
    if (screen) {
        const QRect s = screen->geometry();
        if (top > s.height() - 800 / TwipsPerPixel) top = s.height() - 800 / TwipsPerPixel;
        if (left > s.width() - 800 / TwipsPerPixel) left = s.width() - 800 / TwipsPerPixel;
    }
    move(left, top);
}

// Fills the window from the model. A part is loaded in two steps: AddBox_Click makes its frame,
// preview and work slot, then the model's part is copied over the slot and the preview and caption
// are refreshed from it. Selection and stacking wait until the last part is in.
void ZFullEdit::LoadEditPolicy() {
    partSelected_ = 0;
    // Set before the part loop, since AddBox_Click sizes the frames from it.
    frameHeights_ = PartFrameHeights(600, 400);
    setWindowTitle(QStringLiteral("Edit Policy - ") + PolicyText(LocalPolicySelected));
    HeaderLoad();
    ExplainEditFull->clear();
    pendingExplain_ = GetPolicyExplain(LocalPolicySelected);
    // Reset after the clear, which can raise textChanged and so mark the empty box as the text.
    // The policy's explain text would then be lost at Save.
    explainInBox_ = false;
    FillExplainWhenSeen();
    const PolicyEntry* p = LocalPolicySelected > 0 && size_t(LocalPolicySelected) < PolicyArray.size()
                               ? &PolicyArray[size_t(LocalPolicySelected)]
                               : nullptr;
    ADMXFileName->clear();
    if (p && p->OwnerFile > 0 && size_t(p->OwnerFile) < TemplateFiles.size()) {
        const TemplateFileEntry& f = TemplateFiles[size_t(p->OwnerFile)];
        // The path is cut after its last backslash. A name without one gives -1 + 1 = 0 and is
        // kept whole.
        ADMXFileName->setText(f.IsADMX ? QStringLiteral("ADMX Filename: ") + f.Name.mid(f.Name.lastIndexOf(u'\\') + 1) +
                                             QStringLiteral(".ADMX")
                                       : QStringLiteral("ADM Filename: ") + f.Name);
    }
    // With this set AddBox_Click opens no part editor and leaves out the colouring and stacking it
    // does for a new part, and SetSelection returns at once.
    loadingParts_ = true;
    const qint32 count = p ? p->NumParts : 0;
    for (qint32 i = 1; i <= count; ++i) {
        // A policy's parts lie next to each other in PartIndex: with FirstPart 5 and three parts,
        // entries 5, 6 and 7 are read.
        const qint32 at = p->FirstPart + i - 1;
        // An index outside the table ends the loading; the parts read so far stay.
        if (at <= 0 || size_t(at) >= PartIndex.size()) break;
        const PartIndexEntry entry = PartIndex[size_t(at)];
        EditPartTitle.clear();
        // Moves partSelected_ on to the entry it inserts, which is how the next lines find the new
        // slot.
        AddBox_Click(entry.PartType);
        const qint32 w = WorkPartList[size_t(partSelected_)].WorkIndex;
        const size_t m = size_t(entry.Index);
        // The working slot starts as a copy of the model's part, when it has it.
        auto copy = [m, w](auto& work, const auto& model) {
            // If the model has no such part the slot stays as AppendWorkPart left it.
            if (m < model.size()) work[size_t(w)] = model[m];
        };
        switch (entry.PartType) {
            case PartDropDownList: copy(WorkDropDownListParts, DropDownListParts); break;
            case PartEditText: copy(WorkEditTextParts, EditTextParts); break;
            case PartCheckBox: copy(WorkCheckBoxParts, CheckBoxParts); break;
            case PartText: copy(WorkTextParts, TextParts); break;
            case PartListBox: copy(WorkListBoxParts, ListBoxParts); break;
            case PartComboBox: copy(WorkComboBoxParts, ComboBoxParts); break;
            case PartNumeric: copy(WorkNumericParts, NumericParts); break;
            default: break;
        }
        ShowPreview(entry.PartType, w);
        const qint32 frame = WorkPartList[size_t(partSelected_)].FrameIndex;
        // One layout of the caption, whether or not the text changes it.
        QLineEdit* label = LabelPart[size_t(frame)];
        label->blockSignals(true);
        label->setText(WorkPartText(entry.PartType, w));
        label->blockSignals(false);
        LabelPart_Change(frame);
    }
    loadingParts_ = false;
    // Stacked once for the whole policy.
    RedrawFrames();
    // The last part loaded is no longer the selected one.
    SetColour(0);
    // Size 1 means that there is just the scratch entry, so the policy has no parts.
    if (WorkPartList.size() > 1) {
        partSelected_ = 1;
        SetColour(255);
    } else {
        partSelected_ = 0;
    }
    SSTab1->setCurrentIndex(0);
    // In the wizard this window is hidden and the step in front shows its own topic.
    if (!WizardActive) ShowHelp(HelpContext, true);
    if (p && p->SplitOriginal != 0) {
        MachDuplicate->show();
        MachDuplicate2->show();
    }
    // Called again although RedrawFrames has done so, because the selection has changed since.
    SetButtons();
}

// Fills the Policy Properties tab: title, extension, supportedOn list and registry rows. It copes
// with a policy index that has no record, which leaves the fields empty.
void ZFullEdit::HeaderLoad() {
    loadingParts_ = true;
    const PolicyEntry* p = LocalPolicySelected > 0 && size_t(LocalPolicySelected) < PolicyArray.size()
                               ? &PolicyArray[size_t(LocalPolicySelected)]
                               : nullptr;
    HeadTitle->setText(PolicyText(LocalPolicySelected));
    HeadClientext->setEditText(p ? p->ClientExt : QString());
    // Called directly because setting the text the box already has raises no signal, and the name
    // below would be left from before.
    HeadClientext_Change();
    // The supportedOn list, with the policy's own reference chosen.
    HeadSupportedText->blockSignals(true);
    HeadSupportedText->clear();
    SupportedOnKeys.clear();
    size_t chosen = 0;
    const std::vector<SupportedOnItem> items =
        SupportedOnItems(LocalPolicySelected, p ? p->OwnerFile : 0, ADMXEditing, chosen);
    for (const SupportedOnItem& item : items) {
        SupportedOnKeys.push_back(item.Key);
        // The item's data is its place in SupportedOnKeys, so the third item carries 2.
        // BuildSupportedOnEntryAt goes back from the data to the key.
        HeadSupportedText->addItem(item.Text, int(SupportedOnKeys.size()) - 1);
    }
    HeadSupportedText->setCurrentIndex(int(chosen));
    HeadSupportedText->blockSignals(false);
    // The signals were blocked during the filling, so the button state, tooltip and list width are
    // brought up to date by hand.
    HeadSupportedText_Click();
    DefaultRegKey = p ? p->Key : QString();
    // A policy without a key of its own takes the path of its category as the default. It is
    // handed on to SaveEditedPolicy.
    if (DefaultRegKey.isEmpty() && !nodeKey_.isEmpty()) DefaultRegKey = GetNodeCategoryPath(nodeKey_);
    CheckListControl->clear();
    // The clear has deleted the rows, so the old pointer must not be kept.
    HeadItemSelectedRow = nullptr;
    HeadEditCommand->setEnabled(false);
    // The rows are consecutive entries of ActionList: FirstValue 10 with three values reads 10, 11
    // and 12. Entry 0 is not a value and is skipped.
    if (p)
        for (qint32 a = p->FirstValue; a < p->FirstValue + p->NumValues; ++a)
            if (a > 0 && size_t(a) < ActionList.size()) AddActionListRow(ActionList[size_t(a)], CheckListControl);
    FitColumnsToContents(CheckListControl);
    // Choosing the first row turns Edit and Delete on. With no row, Edit is already off and Delete
    // follows.
    if (CheckListControl->topLevelItemCount() > 0) {
        CheckList_ItemClick(CheckListControl->topLevelItem(0));
    } else {
        HeadDelCommand->setEnabled(false);
    }
    loadingParts_ = false;
}

// ---- Tabs, help, size ----

void ZFullEdit::Helper_Click() {
    // The topic is chosen by the tab's caption, not its index, so renaming a tab here without
    // changing the comparisons leads to the general topic.
    const QString tab = SSTab1->tabText(SSTab1->currentIndex());
    int topic = HelpContext;
    if (tab.compare(QLatin1String("Parts"), Qt::CaseInsensitive) == 0)
        topic = 612;
    else if (tab.compare(QLatin1String("Policy Properties"), Qt::CaseInsensitive) == 0)
        topic = 630;
    else if (tab.compare(QLatin1String("Explain"), Qt::CaseInsensitive) == 0)
        topic = 615;
    ShowHelp(topic, false);
}

void ZFullEdit::SSTab1_Click() {
    // Tab changes made while a policy is loading must not bring up help.
    if (!loadingParts_ && AutoHelp) Helper_Click();
}

// Moves the held explain text into the box the first time the Explain tab is actually visible.
// Until then pendingExplain_ is the text, and explainInBox_ tells which of the two counts.
void ZFullEdit::FillExplainWhenSeen() {
    if (explainInBox_ || !isVisible() || SSTab1->currentWidget() != ExplainEditFull->parentWidget()) return;
    ExplainEditFull->setPlainText(pendingExplain_);
    pendingExplain_.clear();
    // Normally textChanged has set this already; the line makes it hold whether or not the signal
    // came.
    explainInBox_ = true;
}

// The one right way to read the explain text. The box alone is empty while the text is still held
// back, as it is for a window the wizard keeps hidden.
QString ZFullEdit::ExplainText() const { return explainInBox_ ? ExplainEditFull->toPlainText() : pendingExplain_; }

void ZFullEdit::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Visibility counts from here on, so the fill is tried again in case the Explain tab is
    // already in front.
    FillExplainWhenSeen();
    ShowHelp(HelpContext, true);
}

void ZFullEdit::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Form_Resize();
}

// Applies the layout and then fits the part list, whose height depends on its parts and not on the
// window. RedrawFrames calls it as well, after the total height has changed.
void ZFullEdit::Form_Resize() {
    if (layout_.empty()) return;
    ResizeFormControls(this, layout_);
    // Twips are rounded up to whole pixels so that the last part does not lose its bottom line.
    PartList->setGeometry(PartList->x(), PartList->y(), PartList->width(),
                          (PartListHeight + TwipsPerPixel - 1) / TwipsPerPixel);
    const qint32 window = PartListFrame2->height() * TwipsPerPixel;
    if (PartListHeight <= window) {
        VScroll1->hide();
        // Going back to 0 also moves the list to the top through VScroll1_Change, which matters
        // when the window grows while the list is scrolled.
        VScroll1->setValue(0);
    } else {
        // One step is 500 twips, plus one spare step. A list of 9620 in a window of 4620 has 5000
        // out of sight, which gives a maximum of 5000 / 500 + 1 = 11.
        VScroll1->setMaximum(int(std::nearbyint(double(PartListHeight - window) / 500 + 1)));
        VScroll1->show();
    }
    ScaleListViewColumns(3000, CheckListControl);
}

// The top of the list is worked out from the bar's value, so value 3 puts it at -1500 twips and 0
// puts it back at the top.
void ZFullEdit::VScroll1_Change() {
    // 32 bits: a stack of any height scrolls.
    partListTop_ = -500 * qint32(VScroll1->value());
    PartList->move(PartList->x(), partListTop_ / TwipsPerPixel);
}

// ---- Closing ----

bool ZFullEdit::SaveIt_Click() {
    // False means that the window stays open with its contents kept: the policy is read-only, a
    // check failed or the key question was cancelled. SaveEditedPolicy is reached only past these
    // returns.
    if (readOnly_) return false;
    std::vector<ActionEntry> rows;
    // The rows are read in display order, and the position in this vector is what links them to
    // the list again below.
    for (int r = 0; r < CheckListControl->topLevelItemCount(); ++r) {
        ActionEntry e;
        ReadActionListRow(CheckListControl->topLevelItem(r), e);
        rows.push_back(e);
    }
    if (!CheckPolOK(rows.size())) return false;
    // Skipped when the question has already been settled, so the user is not asked twice.
    if (!SlashesChecked && !CheckSlashes(rows)) return false;
    // CheckSlashes can change the keys in rows. They are put back into the list so that what is
    // shown agrees with what is saved.
    for (int r = 0; r < CheckListControl->topLevelItemCount(); ++r)
        CheckListControl->topLevelItem(r)->setText(0, rows[size_t(r)].Key);
    if (PromptADMChanges) {
        // The stamp is added to the text in the box.
        if (!explainInBox_) ExplainEditFull->setPlainText(ExplainText());
        ZAutoExplain stamp(ExplainEditFull, this);
        // The answer is not needed: the stamp is either in the box by now or not, and the save
        // goes on.
        ShowModal(&stamp);
    }
    PolicyEditForm form;
    form.Title = HeadTitle->text();
    form.ClientExt = HeadClientext->currentText();
    form.SupportedOn = BuildSupportedOnEntryAt(HeadSupportedText->currentIndex());
    // Line ends are set in two passes below, first CR LF to LF and then LF to CR LF. One pass
    // alone would turn an existing CR LF into CR CR LF.
    form.Explain = ExplainText();
    // The box's lines are LF; the model's texts keep CR LF.
    form.Explain.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), CrLf);
    form.Rows = rows;
    CancelFlag = 0;
    SaveEditedPolicy(LocalPolicySelected, form, DefaultRegKey);
    // Cleared again so that the opener sees a save even if a dialog shown during it left the flag
    // set.
    CancelFlag = 0;
    CloseAccepted();
    return true;
}

// The parts, rows and texts live in the window and the working set, so closing without
// SaveEditedPolicy is enough to drop them.
void ZFullEdit::CancelIt_Click() {
    DebugLog(QStringLiteral("**** Cancelling Editing *****"));
    CloseCancelled();
}

// Looks for two rows with the same key and value name, ignoring case as the registry does. It
// compares each row with those after it, six pairs for four rows, and returns false at the first
// match with that pair's names filled in. With no match, or fewer than two rows, it returns true
// and leaves Key and ValueName alone.
bool ZFullEdit::CheckListView(QTreeWidget* List, QString& Key, QString& ValueName) {
    const int rows = List->topLevelItemCount();
    for (int i = 0; i < rows; ++i) {
        const QTreeWidgetItem* a = List->topLevelItem(i);
        for (int j = i + 1; j < rows; ++j) {
            const QTreeWidgetItem* b = List->topLevelItem(j);
            if (a->text(0).compare(b->text(0), Qt::CaseInsensitive) == 0 &&
                a->text(1).compare(b->text(1), Qt::CaseInsensitive) == 0) {
                Key = a->text(0);
                ValueName = a->text(1);
                return false;
            }
        }
    }
    return true;
}

// True means Yes, that the user wants to go back and correct it.
bool ZFullEdit::AskUser(const QString& Text) {
    return MsgBox(Text + CrLf + CrLf + QStringLiteral("Do you wish to correct it?"), vbYesNo | vbQuestion) == vbYes;
}

SupportedOnEntry ZFullEdit::BuildSupportedOnEntryAt(int listIndex) const {
    // An empty list or no choice gives -1, which yields an empty entry and not an error.
    if (listIndex < 0 || listIndex >= HeadSupportedText->count()) return {};
    const int key = HeadSupportedText->itemData(listIndex).toInt();
    return key >= 0 && size_t(key) < SupportedOnKeys.size() ? BuildSupportedOnEntry(SupportedOnKeys[size_t(key)])
                                                            : SupportedOnEntry{};
}

// ---- Registry rows ----

void ZFullEdit::CheckList_ItemClick(QTreeWidgetItem* item) {
    // Recorded before setCurrentItem, whose signal would otherwise lead back into this method.
    HeadItemSelectedRow = item;
    // Null just forgets the row and leaves the buttons as they are.
    if (!item) return;
    CheckListControl->setCurrentItem(item);
    item->setSelected(true);
    HeadDelCommand->setEnabled(true);
    HeadEditCommand->setEnabled(true);
}

void ZFullEdit::HeadEditCmd_Click() {
    DebugLog(QStringLiteral("Editing an existing Policy Registry Key"));
    // The row, its list and the calling window are passed in globals, so they must be set before
    // the editor is created.
    RegEditItem = HeadItemSelectedRow;
    RegEditList = CheckListControl;
    RegEditCaller = this;
    ZRegEdit::ShowUndefined = true;
    ZRegEdit editor(this);
    // The editor opens at least as tall as this window and keeps its own height if that is
    // greater.
    if (editor.height() < height()) editor.resize(editor.width(), height());
    ShowModal(&editor);
}

void ZFullEdit::HeadAddCmd_Click() {
    DebugLog(QStringLiteral("Adding a Registry key to Policy"));
    ZRegEdit::ShowUndefined = true;
    AddCheckListRow(*this);
}

void ZFullEdit::HeadDelCmd_Click() {
    DebugLog(QStringLiteral("Deleting a Policy Registry Key"));
    DeleteCheckListRow(*this);
}

void ZFullEdit::HeadClientext_Change() { RefreshClientExplain(); }

// Shows the name that belongs to the typed GUID in brackets. The text is cleared first, so an
// unknown GUID leaves it blank, and of several matching entries the last one is shown.
void ZFullEdit::RefreshClientExplain() {
    ClienttextExplain->clear();
    const QString text = HeadClientext->currentText();
    for (size_t i = 1; i < ExtDescriptor.size(); ++i)
        if (ExtDescriptor[i].GUID.compare(text, Qt::CaseInsensitive) == 0)
            ClienttextExplain->setText(QLatin1Char('(') + ExtDescriptor[i].Name + QLatin1Char(')'));
}

// ---- SupportedOn ----

void ZFullEdit::HeadSupportedText_Click() {
    // A policy without supportedOn text has nothing to edit, and a read-only one may not change
    // the shared texts.
    EditSupported->setEnabled(!readOnly_ && !HeadSupportedText->currentText().isEmpty());
    // The box is narrower than many supportedOn texts: the whole text shows
    // as its tooltip, and the list opens as wide as its longest text.
    HeadSupportedText->setToolTip(HeadSupportedText->currentText());
    int widest = 0;
    const QFontMetrics metrics(HeadSupportedText->view()->font());
    for (int i = 0; i < HeadSupportedText->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(HeadSupportedText->itemText(i)));
    HeadSupportedText->view()->setMinimumWidth(widest + 40);
}

// The file of the selected tree node comes first, then the file that owns the policy, and 0 if
// neither can be found.
qint32 ZFullEdit::EditedFile() const {
    if (const qint32 file = DecodeNodeKey(nodeKey_).file; file > 0 && size_t(file) < TemplateFiles.size()) return file;
    return LocalPolicySelected > 0 && size_t(LocalPolicySelected) < PolicyArray.size()
               ? PolicyArray[size_t(LocalPolicySelected)].OwnerFile
               : 0;
}

// Creates a supportedOn text and makes it the policy's choice. The definition enters the model as
// soon as the dialog returns, whereas the policy's reference to it waits for Save.
void ZFullEdit::AddNewSupported_Click() {
    if (readOnly_) return;
    // Emptied first, so that an empty text afterwards means there is nothing to add.
    EditHeadSupportedText.clear();
    {
        zEditSupportedtext dialog(*this, this);
        dialog.Warning->hide();
        ShowModal(&dialog);
    }
    if (EditHeadSupportedText.isEmpty()) return;
    // The edited file (the selected node's) owns the definition.
    const qint32 f = EditedFile();
    NewSupportedIndex = AddSupportedOnDefinition(EditHeadSupportedText, f);
    if (f > 0 && size_t(f) < TemplateFiles.size()) TemplateFiles[size_t(f)].Changed = true;
    // The key is a prefix with the new index, so index 7 becomes "1-7". Key and item must be added
    // together, since the item's data is the key's place in the vector.
    SupportedOnKeys.push_back(QStringLiteral("1-") + QString::number(NewSupportedIndex));
    HeadSupportedText->addItem(EditHeadSupportedText, int(SupportedOnKeys.size()) - 1);
    // The change of index runs HeadSupportedText_Click, and Save reads its entry from this
    // selection.
    HeadSupportedText->setCurrentIndex(HeadSupportedText->count() - 1);
}

// Changes the text of the chosen supportedOn definition in the string table itself, so other
// policies that use the same string show the new text too. The number of sharers is worked out
// before the dialog opens.
void ZFullEdit::EditSupported_Click() {
    if (readOnly_) return;
    EditHeadSupportedText = HeadSupportedText->currentText();
    const SupportedOnEntry entry = BuildSupportedOnEntryAt(HeadSupportedText->currentIndex());
    CurrentSupportedOn = entry;
    const qint32 s = GetSupportedOnStringIndex(-1);
    const qint32 owner = s > 0 && size_t(s) < StringTable.size() ? StringTable[size_t(s)].OwnerFile : 0;
    LocCountSupported = CountSupportedOnSharers(entry, LocalPolicySelected, CountNotAccurate);
    const qint32 f = PolicyArray[size_t(LocalPolicySelected)].OwnerFile;
    {
        zEditSupportedtext dialog(*this, this);
        dialog.Warning->hide();
        // The string may be owned by a file other than the policy's. The warning then names that
        // file, because it is the one that will change.
        if (owner != f) {
            const QString name =
                owner > 0 && size_t(owner) < TemplateFiles.size() ? TemplateFiles[size_t(owner)].Name : QString();
            dialog.Warning->setText(dialog.Warning->text().trimmed() + QStringLiteral(" '") + name +
                                    QStringLiteral(".ADMX'"));
            dialog.Warning->show();
        }
        ShowModal(&dialog);
    }
    // An index of 0 or one outside the table has no string to write to, so the new text is
    // dropped.
    if (EditHeadSupportedText.isEmpty() || s <= 0 || size_t(s) >= StringTable.size()) return;
    HeadSupportedText->setItemText(HeadSupportedText->currentIndex(), EditHeadSupportedText);
    StringTable[size_t(s)].Text = EditHeadSupportedText;
    // Marks the file that owns the string, which need not be the file of the policy.
    if (owner > 0 && size_t(owner) < TemplateFiles.size()) TemplateFiles[size_t(owner)].Changed = true;
}

// ---- Parts ----

void ZFullEdit::OpenPartEditor(short partType, bool multiKey) {
    // The wizard's part step is the window the editors sit beside while it is open.
    ShowPartEditor(partType, multiKey, WizardActive && WizardPartStep ? WizardPartStep.data() : this);
}

// Adds a part after the selected one, in one of two ways. For a user it opens the part editor
// first and goes on only if that was accepted; for LoadEditPolicy it takes the title from
// EditPartTitle and leaves contents, colours and stacking to the caller. In both cases it makes
// the frame and caption, lets a Create method add the work slot and preview, and inserts the
// finished entry into WorkPartList.
void ZFullEdit::AddBox_Click(short Index) {
    const PartKind* kind = KindOf(Index);
    if (!loadingParts_) {
        if (!kind) {
            MsgBox(QStringLiteral("Unknown Part type"), vbOKOnly);
            return;
        }
        // A new part starts from nothing an earlier new part left in the slot.
        ResetWorkSlot(Index);
        // Slot 0 is the scratch part in which a new one is edited.
        EditPartIndex = 0;
        EditPartTitle.clear();
        // Set so that an editor closed without its OK counts as cancelled.
        CancelFlag = VbTrue;
        DebugLog(QString::fromLatin1(kind->AddTrace));
        OpenPartEditor(Index, Index == PartDropDownList && WorkDropDownListParts[0].KeyList.size() > 2);
        // No frame or entry exists yet at this point, so there is nothing to take back.
        if (CancelFlag) {
            DebugLog(QStringLiteral("Cancelled Add"));
            return;
        }
    }
    // The first part gets frame 2, since 0 is empty and 1 is the hidden designed element. Numbers
    // are not reused, because DelPart_Click only hides a frame, and so the n captured below stays
    // right.
    const qint32 n = NewestFrame() + 1;
    auto* frame = new QFrame(PartList);
    // Control array indexes are short and are held at 32767. The property next to it carries the
    // real number.
    SetControlArrayMember(frame, QStringLiteral("FramePart"), short(std::min<qint32>(n, 32767)));
    frame->setProperty(kFrameProperty, n);
    frame->setFrameShape(QFrame::NoFrame);
    frame->setGeometry(TwipsRect(kFrameLeft, 0, kFrameWidth, FrameHeightOf(frameHeights_, Index)));
    frame->installEventFilter(this);
    FramePart.push_back(frame);
    auto* label = new QLineEdit(frame);
    SetControlArrayMember(label, QStringLiteral("LabelPart"), short(std::min<qint32>(n, 32767)));
    label->setProperty(kFrameProperty, n);
    label->setGeometry(TwipsRect(0, 20, 300, kLabelHeight));
    label->setFrame(false);
    label->setText(EditPartTitle);
    label->installEventFilter(this);
    LabelPart.push_back(label);
    // Connected after the caption has its text, because the handler needs the WorkPartList entry,
    // which is not there yet.
    connect(label, &QLineEdit::textChanged, this, [this, n] { LabelPart_Change(n); });
    // The Create methods add a slot to the work list and store its number in the scratch entry,
    // from where it reaches the real entry below. They take the newest frame as the preview's
    // parent, so the frame must already be in FramePart.
    switch (Index) {
        case PartDropDownList: CreateDropList(); break;
        case PartEditText: CreateTextBox(); break;
        case PartCheckBox: CreateCheckBox(); break;
        case PartText: CreateText(); break;
        case PartListBox: CreateListBox(); break;
        case PartComboBox: CreateCombo(); break;
        case PartNumeric: CreateNumericBox(); break;
        default: MsgBox(QStringLiteral("Unknown Part type"), vbOKOnly); break;
    }
    // A new part shows what its editor gave it (the loader shows each part
    // once its slot is filled from the model).
    if (!loadingParts_) ShowPreview(Index, WorkPartList[0].WorkIndex);
    frame->show();
    // While loading, the caption colours are set once at the end.
    if (!loadingParts_) SetColour(0);
    WorkPartList[0].FrameIndex = n;
    WorkPartList[0].PartType = Index;
    WorkPartList[0].RefId.clear();
    const WorkPartEntry entry = WorkPartList[0];
    // With part 2 selected the new one becomes entry 3 and is then the selected part. During
    // loading this appends, as the selection stands on the last part. The old caption must have
    // lost its colour by now, because SetColour reaches only the selected part.
    WorkPartList.insert(WorkPartList.begin() + partSelected_ + 1, entry);
    ++partSelected_;
    if (!loadingParts_) {
        RedrawFrames();
        SetColour(255);
        SelectAllText(label);
        // Called by hand since the caption was set before the signal was connected. It fits the
        // caption and preview to the text and stores the text in the work part.
        LabelPart_Change(n);
    }
    DebugLog(QStringLiteral("Successfully Added"));
}

void ZFullEdit::EditProperties_Click() {
    // Nothing selected, or a selection past the end, does nothing.
    if (partSelected_ <= 0 || size_t(partSelected_) >= WorkPartList.size()) return;
    const WorkPartEntry e = WorkPartList[size_t(partSelected_)];
    const PartKind* kind = KindOf(e.PartType);
    // The part's own slot, where AddBox_Click gives 0 for a new part.
    EditPartIndex = e.WorkIndex;
    EditPartTitle = LabelPart[size_t(e.FrameIndex)]->text();
    if (kind) DebugLog(QString::fromLatin1(kind->EditTrace));
    const bool multi = e.PartType == PartDropDownList && size_t(e.WorkIndex) < WorkDropDownListParts.size() &&
                       WorkDropDownListParts[size_t(e.WorkIndex)].KeyList.size() > 2;
    OpenPartEditor(e.PartType, multi);
    // The title was loaded from this caption, so an editor that leaves it alone puts the same text
    // back and no change is signalled.
    LabelPart[size_t(e.FrameIndex)]->setText(EditPartTitle);
    ShowPreview(e.PartType, e.WorkIndex);
    DebugLog(QStringLiteral("Completed Edit"));
}

// Fills the preview from the work slot. Drop lists, combo boxes and numeric boxes show values; for
// the other kinds there is nothing to fill and the call has no effect.
void ZFullEdit::ShowPreview(short partType, qint32 workIndex) {
    if (workIndex <= 0) return;
    const size_t w = size_t(workIndex);
    if (partType == PartDropDownList && w < DropList0.size() && DropList0[w] && w < WorkDropDownListParts.size()) {
        const DropDownListPart& part = WorkDropDownListParts[w];
        QComboBox* box = DropList0[w];
        // The preview must not report the filling as a change made by the user.
        const QSignalBlocker quiet(box);
        box->clear();
        // The names can be in either list, so the longer one sets the count. Both count from 1,
        // with entry 0 unused.
        const size_t n = std::max(part.ItemNames.size(), part.PendingNames.size());
        for (size_t s = 1; s < n; ++s) box->addItem(DropListItemName(part, s));
        // Default counts from 1 and the box from 0. With three items a Default of 3 selects index
        // 2, while 0 or 4 selects nothing.
        box->setCurrentIndex(part.Default > 0 && part.Default < box->count() + 1 ? part.Default - 1 : -1);
    } else if (partType == PartComboBox && w < Combo0.size() && Combo0[w] && w < WorkComboBoxParts.size()) {
        const ComboBoxPart& part = WorkComboBoxParts[w];
        QComboBox* box = Combo0[w];
        const QSignalBlocker quiet(box);
        box->clear();
        for (qsizetype s = 1; s < part.Suggestions.size(); ++s) box->addItem(part.Suggestions[s]);
        if (!part.Default.isEmpty()) box->setEditText(part.Default);
    } else if (partType == PartNumeric && w < NumericShow.size() && NumericShow[w] && w < WorkNumericParts.size()) {
        const QSignalBlocker quiet(NumericShow[w]);
        NumericShow[w]->setText(WorkNumericParts[w].Default);
    }
}

// Gives a preview its name, place and event filter. It ties the control to the newest frame, so it
// must be called before another frame is added. The width set here is a start value that
// LabelPart_Change replaces when it fits the caption.
QWidget* ZFullEdit::NewPreview(QWidget* control, const QString& name, qint32 index, int top, int height) {
    SetControlArrayMember(control, name, short(std::min<qint32>(index, 32767)));
    control->setProperty(kFrameProperty, NewestFrame());
    control->setProperty(kWorkProperty, index);
    control->setGeometry(TwipsRect(375, top, 4845, height));
    control->installEventFilter(this);
    // A child added to a window already on the screen stays hidden until it is shown.
    control->show();
    return control;
}

// The pattern of the Create methods with a preview: add a work slot n, put the control in the
// newest frame, stretch the kind's array to n + 1 and store the control at n. Work slot and
// preview thus share one number, and gaps are null.
void ZFullEdit::CreateDropList() {
    const qint32 n = AppendWorkPart(PartDropDownList);
    auto* c = new QComboBox(FramePart[size_t(NewestFrame())]);
    NewPreview(c, QStringLiteral("DropList0"), n, 0, 315);
    DropList0.resize(size_t(n) + 1, nullptr);
    DropList0[size_t(n)] = c;
    WorkPartList[0].WorkIndex = n;
}

void ZFullEdit::CreateTextBox() {
    const qint32 n = AppendWorkPart(PartEditText);
    auto* c = new QLineEdit(QStringLiteral("Text"), FramePart[size_t(NewestFrame())]);
    NewPreview(c, QStringLiteral("TextBoxShow"), n, 0, 315);
    TextBoxShow.resize(size_t(n) + 1, nullptr);
    TextBoxShow[size_t(n)] = c;
    // Typing into the preview selects its part; the typed text itself is not stored. While
    // loading, SetSelection ignores the call.
    connect(c, &QLineEdit::textChanged, this, [this, n] { SetSelection(PartEditText, n); });
    WorkPartList[0].WorkIndex = n;
}

void ZFullEdit::CreateCheckBox() {
    const qint32 n = AppendWorkPart(PartCheckBox);
    auto* c = new QCheckBox(FramePart[size_t(NewestFrame())]);
    NewPreview(c, QStringLiteral("CheckBoxShow"), n, 0, 375);
    CheckBoxShow.resize(size_t(n) + 1, nullptr);
    CheckBoxShow[size_t(n)] = c;
    // Raised by the user's click and not when code sets the state, so filling the box would not
    // move the selection.
    connect(c, &QCheckBox::clicked, this, [this, n] { SetSelection(PartCheckBox, n); });
    WorkPartList[0].WorkIndex = n;
}

// A text part is its caption alone, so it has a work slot but no preview.
void ZFullEdit::CreateText() { WorkPartList[0].WorkIndex = AppendWorkPart(PartText); }

void ZFullEdit::CreateListBox() {
    const qint32 n = AppendWorkPart(PartListBox);
    auto* c = new QPushButton(QStringLiteral("Show...."), FramePart[size_t(NewestFrame())]);
    // Without this, Enter in the dialog could press the preview button.
    c->setAutoDefault(false);
    NewPreview(c, QStringLiteral("ListBoxShow"), n, 0, 315);
    ListBoxShow.resize(size_t(n) + 1, nullptr);
    ListBoxShow[size_t(n)] = c;
    WorkPartList[0].WorkIndex = n;
}

void ZFullEdit::CreateCombo() {
    const qint32 n = AppendWorkPart(PartComboBox);
    auto* c = new QComboBox(FramePart[size_t(NewestFrame())]);
    c->setEditable(true);
    c->setEditText(QStringLiteral("ComboBox "));
    NewPreview(c, QStringLiteral("Combo0"), n, 0, 315);
    Combo0.resize(size_t(n) + 1, nullptr);
    Combo0[size_t(n)] = c;
    WorkPartList[0].WorkIndex = n;
}

// Its selection comes from eventFilter when the box gets the focus, not from a change of text as
// for the text box.
void ZFullEdit::CreateNumericBox() {
    const qint32 n = AppendWorkPart(PartNumeric);
    auto* c = new QLineEdit(QStringLiteral("Numeric"), FramePart[size_t(NewestFrame())]);
    NewPreview(c, QStringLiteral("NumericShow"), n, 0, 315);
    NumericShow.resize(size_t(n) + 1, nullptr);
    NumericShow[size_t(n)] = c;
    WorkPartList[0].WorkIndex = n;
}

// Stacks the frames in WorkPartList order from 360 twips down: with heights a and b the third
// frame starts at 360 + a + b. Call it after a change of order or number. The total height has to
// be set before Form_Resize, which sizes the list and the scroll bar from it.
void ZFullEdit::RedrawFrames() {
    qint32 top = 360;
    for (size_t i = 1; i < WorkPartList.size(); ++i) {
        QFrame* f = FramePart[size_t(WorkPartList[i].FrameIndex)];
        f->move(f->x(), top / TwipsPerPixel);
        top += FrameHeightOf(frameHeights_, WorkPartList[i].PartType);
    }
    PartListHeight = top + 100;
    Form_Resize();
    SetButtons();
    // The caption is reset and marked again, so that it shows the selection whatever state the
    // caller left it in.
    SetColour(0);
    SetColour(255);
}

// Marks the selected part's caption: 255 gives red text and a border, 0 black text without one.
// Other captions are not touched, so a caller that moves the selection must clear the old one
// before it changes partSelected_.
void ZFullEdit::SetColour(qint32 Colour) {
    if (partSelected_ <= 0 || size_t(partSelected_) >= WorkPartList.size()) return;
    QLineEdit* label = LabelPart[size_t(WorkPartList[size_t(partSelected_)].FrameIndex)];
    QPalette pal = label->palette();
    pal.setColor(QPalette::Text, Colour == 255 ? QColor(255, 0, 0) : QColor(0, 0, 0));
    label->setPalette(pal);
    label->setFrame(Colour != 0);
}

void ZFullEdit::SetButtons() {
    // The scratch entry is not counted.
    const qint32 count = qint32(WorkPartList.size()) - 1;
    const bool any = count > 0;
    DelPart->setEnabled(any);
    EditProperties->setEnabled(any);
    // With three parts, part 1 can only go down, part 3 only up and part 2 both ways.
    MoveUp->setEnabled(any && partSelected_ >= 2);
    MoveDown->setEnabled(any && partSelected_ < count && count >= 2);
}

// Finds a part in one of two ways: Kind 0 takes Index as a frame number, otherwise Index is the
// work slot of that part type. If nothing matches, no part is left selected.
void ZFullEdit::SetSelection(qint32 Kind, qint32 Index) {
    if (loadingParts_) return;
    // Has to come before partSelected_ is cleared, or the old caption would stay red.
    SetColour(0);
    partSelected_ = 0;
    for (size_t i = 1; i < WorkPartList.size(); ++i) {
        const WorkPartEntry& e = WorkPartList[i];
        if ((Kind == 0 && e.FrameIndex == Index) || (Kind != 0 && e.PartType == Kind && e.WorkIndex == Index)) {
            partSelected_ = qint32(i);
            break;
        }
    }
    SetColour(255);
    SetButtons();
}

void ZFullEdit::DelPart_Click() {
    if (partSelected_ <= 0 || size_t(partSelected_) >= WorkPartList.size()) return;
    // The frame is hidden and not deleted, and the work slot stays too. Frame and slot numbers
    // held by other entries and by signal handlers therefore remain right.
    FramePart[size_t(WorkPartList[size_t(partSelected_)].FrameIndex)]->hide();
    DebugLog(QStringLiteral("Deletiong an Item "));
    WorkPartList.erase(WorkPartList.begin() + partSelected_);
    // The selection passes to the part that moved up into the gap. Deleting the last of three
    // leaves 3 > 2 and selects part 2; deleting the only part gives 0, which means none.
    if (size_t(partSelected_) > WorkPartList.size() - 1) --partSelected_;
    SetColour(255);
    RedrawFrames();
}

void ZFullEdit::MoveUp_Click() {
    if (partSelected_ < 2 || size_t(partSelected_) >= WorkPartList.size()) return;
    SetColour(0);
    // Only the entries change places. The frames keep their numbers and are moved by RedrawFrames,
    // and partSelected_ follows the part.
    std::swap(WorkPartList[size_t(partSelected_)], WorkPartList[size_t(partSelected_) - 1]);
    --partSelected_;
    RedrawFrames();
    DebugLog(QStringLiteral("Moving Up"));
}

void ZFullEdit::MoveDown_Click() {
    // The last part cannot go further: with three parts the size is 4, and part 3 gives 4 >= 4.
    if (partSelected_ < 1 || size_t(partSelected_) + 1 >= WorkPartList.size()) return;
    SetColour(0);
    std::swap(WorkPartList[size_t(partSelected_)], WorkPartList[size_t(partSelected_) + 1]);
    ++partSelected_;
    RedrawFrames();
    DebugLog(QStringLiteral("Moving Down"));
}

// Fits the caption to its text, gives the preview the rest of the row and copies the text into the
// work part, which is how typing in a caption reaches the save. Index is the frame number, so the
// entry has to be looked up.
void ZFullEdit::LabelPart_Change(qint32 Index) {
    // Most often the selected part's caption (a new or a loaded part).
    size_t at = 0;
    if (partSelected_ > 0 && size_t(partSelected_) < WorkPartList.size() &&
        WorkPartList[size_t(partSelected_)].FrameIndex == Index)
        at = size_t(partSelected_);
    for (size_t i = 1; at == 0 && i < WorkPartList.size(); ++i)
        if (WorkPartList[i].FrameIndex == Index) at = i;
    // Entry 0 means that the frame has no part in the list, as after a delete.
    if (at == 0) return;
    const WorkPartEntry& e = WorkPartList[at];
    QLineEdit* label = LabelPart[size_t(Index)];
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(label->text()) * TwipsPerPixel + 300;
    // Capped at 5295 - 500 = 4795 twips so that a long caption still leaves room for the preview.
    if (width > kFrameWidth - 500) width = kFrameWidth - 500;
    label->resize((width + TwipsPerPixel - 1) / TwipsPerPixel, label->height());
    QWidget* control = nullptr;
    const size_t w = size_t(e.WorkIndex);
    switch (e.PartType) {
        case PartDropDownList: control = w < DropList0.size() ? DropList0[w] : nullptr; break;
        case PartEditText: control = w < TextBoxShow.size() ? TextBoxShow[w] : nullptr; break;
        case PartCheckBox: control = w < CheckBoxShow.size() ? CheckBoxShow[w] : nullptr; break;
        case PartListBox: control = w < ListBoxShow.size() ? ListBoxShow[w] : nullptr; break;
        case PartComboBox: control = w < Combo0.size() ? Combo0[w] : nullptr; break;
        case PartNumeric: control = w < NumericShow.size() ? NumericShow[w] : nullptr; break;
        default: break;
    }
    if (control) {
        // A caption 1500 wide puts the preview at 1575 with a width of 5295 - 1575 - 75 = 3645. At
        // the cap of 4795 it still gets 350.
        const int left = width + 75;
        control->setGeometry(left / TwipsPerPixel, control->y(), (kFrameWidth - left - 75) / TwipsPerPixel,
                             control->height());
    }
    SetWorkPartText(e.PartType, e.WorkIndex, label->text());
}

// Turns clicks and focus on the part controls into a selection. Captions and frames select by
// frame number, the numeric and list box previews by type and work slot.
bool ZFullEdit::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if (t == QEvent::MouseButtonPress || t == QEvent::FocusIn || t == QEvent::MouseButtonDblClick) {
        // Objects without the property are not part controls and go straight to the base class.
        const QVariant frame = watched->property(kFrameProperty);
        if (frame.isValid()) {
            const qint32 n = frame.toInt();
            const QString name = watched->objectName();
            const bool isLabel = name == QLatin1String("LabelPart");
            const bool isFrame = name == QLatin1String("FramePart");
            const bool isFocusPreview = name == QLatin1String("NumericShow") || name == QLatin1String("ListBoxShow");
            // The drop-down list and combo box previews select nothing.
            if ((isLabel || isFrame) && t != QEvent::MouseButtonDblClick)
                SetSelection(0, n);
            else if (isFocusPreview && t == QEvent::FocusIn) {
                const short kind = name == QLatin1String("NumericShow") ? PartNumeric : PartListBox;
                SetSelection(kind, watched->property(kWorkProperty).toInt());
            }
            if (isLabel && t == QEvent::MouseButtonDblClick) {
                // Selects first because EditProperties_Click works on the selected part.
                SetSelection(0, n);
                EditProperties_Click();
                // The event is used up, so the caption does not also select a word after the part
                // editor has closed.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
