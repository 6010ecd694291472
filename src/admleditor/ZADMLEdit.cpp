/*
 * Runs the dialog that edits one policy's texts in the selected language beside the same texts in
 * the default language. The constructor builds the fixed controls and hidden design elements, then
 * Form_Load calls DisplayPolicy, which adds the left rows with AddBox_Click and the right ones
 * with AddBox2_Click; both build into the same control arrays. WorkPartList holds the left rows in
 * their present order and refers to frames and controls by index, so moving or deleting a row
 * changes that list and leaves the arrays alone. Closing goes through done, which hands a Snapshot
 * of the controls to SaveChanges.
 */
#include "admleditor/ZADMLEdit.h"

#include "admleditor/ADMLEditorModel.h"
#include "admleditor/ZADMLScreen.h"
#include "foundation/HelpTopics.h"
#include "foundation/OKMsgfile.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "policyeditor/PartFrameHeights.h"
#include "templatemodel/EditDialogHelpers.h"
#include "templatemodel/EditWorkingSet.h"
#include "templatemodel/TemplateModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace {

// The constant exists for the call in its initializer, which hands over four static members of the
// window. Being static, they outlive a window: a SupportedOnWarned set in one window still holds
// in the next unless something resets it.
const bool kRegisteredZADMLEdit = KeepStartValues(ZADMLEdit::OptionsHiddenAt, ZADMLEdit::SupportedOnWarned,
                                                  ZADMLEdit::SupportedOnFile, ZADMLEdit::Now);

// Design client area, twips.
constexpr int kClientWidth = 15855;
constexpr int kClientHeight = 8400;
// The tab pages start below the tab bar: the design's Tops on a tab less this.
constexpr int kTabBar = 360;
// The part lists' width and the part frames' width within them.
constexpr int kListLeft = 255;
// The scroll bar's 255 and this 6000 add up to the 6255 that PartListPanel gives the clipping
// frame, so the three numbers must change together.
constexpr int kListWidth = 6000;
constexpr int kFrameWidth = 5745;
constexpr int kCaptionLeft = 60;
// One scroll bar step moves a list by this many twips. SetSelection has the same 500 written out
// where it places the options panel, so both must agree.
constexpr int kScrollStep = 500;
// The right panel's row width that its controls end within.
constexpr int kRowWidth = 5500;
// The widest caption of a right-hand row that has a control. With the caption at 60, the control
// starts at 60 + 4300 + 75 = 4435 and keeps 5500 - 4435 - 75 = 990 twips.
constexpr int kDefaultLabelMax = 4300;

// Names of dynamic widget properties. They carry a control's place in twips, the item a right-hand
// list must return to or a right-hand caption's type and control index, and the numeric default as
// it was loaded.
const char* const kTwips = "twips";
const char* const kTag = "Tag";
const char* const kStored = "StoredText";

// The element's index in its array, 32 bits (the array's shared property
// holds 16), read back by the window's event handlers.
const char* const kIndex = "ArrayIndex";
// The shared property takes a short, so index 40000 is stored there as 32767 while kIndex keeps
// 40000. Code in this window that needs the exact index has to use IndexOf.
void Member(QWidget* w, const QString& array, qint32 index) {
    SetControlArrayMember(w, array, short(std::min(index, 32767)));
    w->setProperty(kIndex, index);
}
// A widget without the property yields 0, which the handlers treat as no element.
qint32 IndexOf(const QWidget* w) { return w->property(kIndex).toInt(); }

QString TagOf(const QWidget* w) { return w->property(kTag).toString(); }
void SetTag(QWidget* w, const QString& tag) { w->setProperty(kTag, tag); }

template <typename T>
T* Make(QWidget* parent, const QString& name) {
    // The Qt parent owns and deletes the widget. The arrays and members hold plain pointers that
    // are not to be deleted by hand.
    auto* w = new T(parent);
    w->setObjectName(name);
    return w;
}

// Places a control in twips, keeping the design's place for Twips().
void PlaceTwips(QWidget* w, qint32 left, qint32 top, qint32 width, qint32 height) {
    // Pixels are coarser than twips, so the rectangle is kept before conversion. Code that reads a
    // place, changes one side and writes it back would otherwise pile up rounding errors.
    w->setProperty(kTwips, QRect(left, top, width, height));
    w->setGeometry(TwipsRect(left, top, width, height));
}

// A control of the design, named and placed.
template <typename T>
T* MakeAt(QWidget* parent, const QString& name, qint32 left, qint32 top, qint32 width, qint32 height) {
    T* w = Make<T>(parent, name);
    PlaceTwips(w, left, top, width, height);
    return w;
}

// The nearest whole number, halves to the even one.
qint64 RoundEven(double v) {
    // nearbyint follows the thread's current rounding mode, so the mode is set first and put back
    // afterwards. 2.5 gives 2 and 3.5 gives 4.
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(v);
    std::fesetround(previous);
    return qint64(r);
}

// The leading whole number of a text (0 when it has none), 32 bits.
qint32 LeadingWhole(const QString& text) {
    // The limits are tested before the cast because converting a double outside the range of
    // qint32 is undefined. The smallest value is written as a subtraction since 2147483648 itself
    // does not fit an int.
    const double v = LeadingNumber(text);
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return qint32(RoundEven(v));
}

// BuilderPart returns a reference, so its empty answer has to be an object that outlives the call.
const LocalizedPart kNoPart{};

// A panel's part list: the frame that clips it, the scroll bar at its left
// (shown once the list outgrows the frame) and the list the rows stack in.
void PartListPanel(QWidget* panel, qint32 left, const QString& frameName, const QString& scrollName,
                   const QString& listName, QFrame*& frame, QScrollBar*& scroll, QWidget*& list) {
    // The list is a child of the frame, and Qt clips children to their parent. Scrolling therefore
    // only means giving the list a negative Top. The three pointers are handed back through the
    // reference parameters.
    frame = MakeAt<QFrame>(panel, frameName, left, 1080, 6255, 5415);
    frame->setFrameShape(QFrame::NoFrame);
    scroll = MakeAt<QScrollBar>(frame, scrollName, 0, 0, kListLeft, 5415);
    scroll->setOrientation(Qt::Vertical);
    scroll->hide();
    list = MakeAt<QWidget>(frame, listName, kListLeft, 0, kListWidth, 5415);
}

}  // namespace

void ShowADMLEdit(ZADMLScreen& screen) {
    // The window lives on the stack until the modal loop ends. Saving has been done by then, in
    // done, so nothing has to be fetched from the window here.
    ZADMLEdit window(screen, &screen);
    ShowModal(&window);
}

QRect ZADMLEdit::Twips(const QWidget* w) {
    // The stored rectangle wins even when something else has since changed the pixel geometry. For
    // a height that follows the window's size, read height() instead, as Form_Resize does.
    const QVariant v = w->property(kTwips);
    if (v.isValid()) return v.toRect();
    const QRect g = w->geometry();
    return {g.x() * TwipsPerPixel, g.y() * TwipsPerPixel, g.width() * TwipsPerPixel, g.height() * TwipsPerPixel};
}

void ZADMLEdit::SetTwips(QWidget* w, qint32 left, qint32 top, qint32 width, qint32 height) {
    PlaceTwips(w, left, top, width, height);
}

qint32 ZADMLEdit::ScrollMaximum(qint32 listHeight, qint32 frameHeight) {
    // The added step makes sure that the last position reaches the end of the list. A list 1000
    // twips too tall gives 1000 / 500 + 1 = 3; one 100 too tall gives 1.2, rounded to 1, and that
    // step moves it by 500.
    if (listHeight <= frameHeight) return 0;
    return qint32(RoundEven(double(listHeight - frameHeight) / kScrollStep + 1));
}

ZADMLEdit::ZADMLEdit(ZADMLScreen& screen, QWidget* parent) : QDialog(parent), screen_(screen) {
    setObjectName(QStringLiteral("ZADMLEdit"));
    setWindowTitle(QStringLiteral("Edit ADML COmponents"));
    setSizeGripEnabled(true);

    SSTab1 = MakeAt<QTabWidget>(this, QStringLiteral("SSTab1"), 120, 240, 15615, 7335);
    auto* parts = new QWidget;
    parts->setObjectName(QStringLiteral("PartsTab"));
    auto* explain = new QWidget;
    explain->setObjectName(QStringLiteral("ExplanationTab"));
    SSTab1->addTab(parts, QStringLiteral("Parts"));
    SSTab1->addTab(explain, QStringLiteral("Explanation"));

    // ---- the editable panel ----
    FrameEdit = MakeAt<QGroupBox>(parts, QStringLiteral("FrameEdit"), 120, 480 - kTabBar, 8295, 6615);
    Label1 = MakeAt<QLabel>(FrameEdit, QStringLiteral("Label1"), 45, 360, 1260, 285);
    Label1->setText(QStringLiteral("Policy Title"));
    HeadTitle = MakeAt<QLineEdit>(FrameEdit, QStringLiteral("HeadTitle"), 1320, 330, 6735, 315);
    Label3 = MakeAt<QLabel>(FrameEdit, QStringLiteral("Label3"), 45, 720, 1260, 285);
    Label3->setText(QStringLiteral("Supported On"));
    SupportedOnEdit = MakeAt<QLineEdit>(FrameEdit, QStringLiteral("SupportedOnEdit"), 1320, 690, 6735, 315);
    Frame1 = MakeAt<QGroupBox>(FrameEdit, QStringLiteral("Frame1"), 120, 1320, 1575, 2895);
    Frame1->setTitle(QStringLiteral("Parts"));
    AddText =
        MakeCommandButton(Frame1, QStringLiteral("AddText"), QStringLiteral("AddText"), TwipsRect(120, 300, 1335, 375));
    DelText = MakeCommandButton(Frame1, QStringLiteral("DelText"), QStringLiteral("Delete Text"),
                                TwipsRect(120, 840, 1335, 375));
    MoveUp =
        MakeCommandButton(Frame1, QStringLiteral("MoveUp"), QStringLiteral("Move Up"), TwipsRect(120, 1380, 1335, 375));
    MoveDown = MakeCommandButton(Frame1, QStringLiteral("MoveDown"), QStringLiteral("Move Down"),
                                 TwipsRect(120, 1920, 1335, 375));
    BothMessage = Make<QLabel>(FrameEdit, QStringLiteral("BothMessage"));
    BothMessage->setText(
        QStringLiteral("This Policy appears in both the User and Machine branches. Any change will affect both."));
    BothMessage->setWordWrap(true);
    BothMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetTwips(BothMessage, 120, 4560, 1455, 1575);
    BothMessage->hide();
    PartListPanel(FrameEdit, 1800, QStringLiteral("PartListFrame2"), QStringLiteral("VScroll1"),
                  QStringLiteral("PartList"), PartListFrame2, VScroll1, PartList);
    PartsHint = Make<QLabel>(PartListFrame2, QStringLiteral("PartsHint"));
    PartsHint->setWordWrap(true);
    PartsHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetTwips(PartsHint, kListLeft + 120, 120, kListWidth - 240, 600);
    PartsHint->hide();
    // Element 0 holds no frame; element 1 is the design's.
    FramePart = {nullptr, Make<QFrame>(PartList, QStringLiteral("FramePart"))};
    SetTwips(FramePart[1], 0, 0, kFrameWidth, 400);
    // This row is never shown as a part. AddBox_Click copies the caption's place from it, and
    // since both arrays already hold two elements, the first real row gets frame number 2.
    FramePart[1]->hide();
    LabelPart = {nullptr, Make<QLineEdit>(FramePart[1], QStringLiteral("LabelPart"))};
    SetTwips(LabelPart[1], kCaptionLeft, 20, 1500, 315);
    LabelPart[1]->setFrame(false);
    SetControlArrayMember(FramePart[1], QStringLiteral("FramePart"), 1);
    SetControlArrayMember(LabelPart[1], QStringLiteral("LabelPart"), 1);
    frameWidth_ = kFrameWidth;

    // ---- the default-language panel ----
    FrameDefault = MakeAt<QGroupBox>(parts, QStringLiteral("FrameDefault"), 8640, 480 - kTabBar, 6735, 6615);
    Label2 = MakeAt<QLabel>(FrameDefault, QStringLiteral("Label2"), 120, 360, 1290, 255);
    Label2->setText(QStringLiteral("Policy Title"));
    HeadTitledefault = MakeAt<QLabel>(FrameDefault, QStringLiteral("HeadTitledefault"), 1440, 360, 5175, 255);
    Label4 = MakeAt<QLabel>(FrameDefault, QStringLiteral("Label4"), 120, 720, 1290, 255);
    Label4->setText(QStringLiteral("Supported On"));
    SupportedOnDefault = MakeAt<QLabel>(FrameDefault, QStringLiteral("SupportedOnDefault"), 1440, 720, 5175, 255);
    PartListPanel(FrameDefault, 240, QStringLiteral("DPartListFrame2"), QStringLiteral("VScroll2"),
                  QStringLiteral("DPartList"), DPartListFrame2, VScroll2, DPartList);
    // The right panel's design label is element 0, so its real rows count from 1, unlike the left
    // panel's frames.
    dLabelPart = {Make<QLabel>(DPartList, QStringLiteral("dLabelPart"))};
    SetTwips(dLabelPart[0], kCaptionLeft, 0, 1500, 285);
    dLabelPart[0]->hide();

    // ---- the design elements of the part controls (element 0, hidden) ----
    auto design = [&](auto* w, const QString& name, qint32 left, qint32 width, qint32 height) {
        w->setObjectName(name);
        // LoadElement later copies name, left, width, height and any text from these; Top is given
        // for each new control. As they take up index 0, real controls start at 1 and 0 can stand
        // for "no control" in NewControlIndex and WorkPartEntry.
        SetTwips(w, left, 0, width, height);
        SetControlArrayMember(w, name, 0);
        w->hide();
        return w;
    };
    DropList0 = {design(new QComboBox(DPartList), QStringLiteral("DropList0"), 480, 3615, 315)};
    Combo0 = {design(new QComboBox(DPartList), QStringLiteral("Combo0"), 480, 3615, 315)};
    ComboSorted = {
        design(new QCheckBox(QStringLiteral("Sorted"), DPartList), QStringLiteral("ComboSorted"), 3720, 975, 255)};
    TextBoxShow = {design(new QLineEdit(DPartList), QStringLiteral("TextBoxShow"), 480, 4215, 315)};
    CheckBoxShow = {design(new QCheckBox(DPartList), QStringLiteral("CheckBoxShow"), 480, 375, 375)};
    ListBoxShow = {
        design(new QPushButton(QStringLiteral("Show...."), DPartList), QStringLiteral("ListBoxShow"), 480, 1575, 315)};
    NumericShow = {design(new QLineEdit(DPartList), QStringLiteral("NumericShow"), 480, 4215, 315)};
    SpinAmount = {design(new QLineEdit(DPartList), QStringLiteral("SpinAmount"), 3840, 855, 285)};
    SpinLabel = {
        design(new QLabel(QStringLiteral("Spin Amount"), DPartList), QStringLiteral("SpinLabel"), 2640, 1185, 255)};

    // ---- the drop-down options panel ----
    EditOptions = MakeAt<QGroupBox>(parts, QStringLiteral("EditOptions"), 7320, 1800 - kTabBar, 3255, 1575);
    EditOptions->setTitle(QStringLiteral("Edit DropDown Options"));
    EditOptions->hide();
    // Box j edits item j - 1 of the drop-down list, which leaves element 0 empty. Only the first
    // box is made here; SetSelection adds more when a longer list needs them and reuses them
    // afterwards.
    EditOptionsText = {nullptr, Make<QLineEdit>(EditOptions, QStringLiteral("EditOptionsText"))};
    SetTwips(EditOptionsText[1], 120, 300, 3000, 315);
    SetControlArrayMember(EditOptionsText[1], QStringLiteral("EditOptionsText"), 1);
    connect(EditOptionsText[1], &QLineEdit::textChanged, this, [this] { EditOptionsText_Change(1); });
    HideEditOptions = MakeCommandButton(EditOptions, QStringLiteral("HideEditOptions"), QStringLiteral("Hide"),
                                        TwipsRect(1200, 1000, 855, 375));
    // The panel overlaps both FrameEdit and FrameDefault, which are its siblings, so it must lie
    // on top of them to be seen and clicked.
    EditOptions->raise();

    // ---- the explanation tab ----
    ExplanationEdit = MakeAt<QLabel>(explain, QStringLiteral("ExplanationEdit"), 120, 120, 7455, 285);
    ExplanationDefault = MakeAt<QLabel>(explain, QStringLiteral("ExplanationDefault"), 7920, 120, 7215, 285);
    ExplainEditFull = {Make<QPlainTextEdit>(explain, QStringLiteral("ExplainEditFull")),
                       Make<QPlainTextEdit>(explain, QStringLiteral("ExplainEditFull"))};
    SetTwips(ExplainEditFull[0], 120, 480, 7455, 5700);
    SetTwips(ExplainEditFull[1], 7920, 480, 7215, 5700);
    SetControlArrayMember(ExplainEditFull[0], QStringLiteral("ExplainEditFull"), 0);
    SetControlArrayMember(ExplainEditFull[1], QStringLiteral("ExplainEditFull"), 1);
    ExplainHint = Make<QLabel>(explain, QStringLiteral("ExplainHint"));
    ExplainHint->setWordWrap(true);
    SetTwips(ExplainHint, 120, 6240, 7455, 285);
    ExplainHint->hide();
    Frame2 = MakeAt<QFrame>(explain, QStringLiteral("Frame2"), 3960, 6300, 6735, 150);
    Frame2->setFrameShape(QFrame::NoFrame);

    ActionButtonFrame = MakeAt<QFrame>(this, QStringLiteral("ActionButtonFrame"), 3960, 7800, 6735, 495);
    SaveIt = MakeCommandButton(ActionButtonFrame, QStringLiteral("SaveIt"), QStringLiteral("Save"),
                               TwipsRect(1080, 60, 1200, 375));
    CancelIt = MakeCommandButton(ActionButtonFrame, QStringLiteral("CancelIt"), QStringLiteral("Cancel"),
                                 TwipsRect(2400, 60, 1200, 375));
    Helper = MakeCommandButton(ActionButtonFrame, QStringLiteral("Helper"), QStringLiteral("Help"),
                               TwipsRect(4320, 60, 1200, 375));

    connect(AddText, &QPushButton::clicked, this, [this] { AddText_Click(); });
    connect(DelText, &QPushButton::clicked, this, [this] { DelText_Click(); });
    connect(MoveUp, &QPushButton::clicked, this, [this] { MoveUp_Click(); });
    connect(MoveDown, &QPushButton::clicked, this, [this] { MoveDown_Click(); });
    connect(HideEditOptions, &QPushButton::clicked, this, [this] { HideEditOptions_Click(); });
    connect(SaveIt, &QPushButton::clicked, this, [this] { SaveIt_Click(); });
    connect(CancelIt, &QPushButton::clicked, this, [this] { CancelIt_Click(); });
    connect(Helper, &QPushButton::clicked, this, [this] { Helper_Click(); });
    connect(SupportedOnEdit, &QLineEdit::textChanged, this, [this] { SupportedOnEdit_Change(); });
    connect(VScroll1, &QScrollBar::valueChanged, this, [this] { VScroll1_Change(); });
    connect(VScroll2, &QScrollBar::valueChanged, this, [this] { VScroll2_Change(); });

    // The size has to be set before Form_Load, which takes the current size as the window's
    // minimum and as the basis of the captured layout. Form_Load also needs every control above to
    // exist.
    resize(kClientWidth / TwipsPerPixel, kClientHeight / TwipsPerPixel);
    Form_Load();
}

ZADMLEdit::~ZADMLEdit() = default;

void ZADMLEdit::Form_Load() {
    DebugLog(QStringLiteral("Loading Edit Screen"));
    const ScopedWaitCursor busy;
    // Entries find a control by object name and array index; the two ExplainEditFull boxes share a
    // name and differ only in the index. An empty FormLayout also tells resizeEvent that loading
    // has not come this far, so it leaves the layout alone.
    FormLayout = {LayoutEntry(QStringLiteral("SSTab1"), 0, 0, 0, 100, 100),
                  LayoutEntry(QStringLiteral("ExplainEditFull"), 0, 0, 0, 50, 100),
                  LayoutEntry(QStringLiteral("ExplainEditFull"), 1, 0, 50, 50, 100),
                  LayoutEntry(QStringLiteral("PartListFrame2"), 0, 0, 0, 0, 100),
                  LayoutEntry(QStringLiteral("VScroll1"), 0, 0, 0, 0, 100),
                  LayoutEntry(QStringLiteral("ActionButtonFrame"), 0, 100, 50, 0, 0),
                  LayoutEntry(QStringLiteral("Frame2"), 0, 100, 50, 0, 0),
                  LayoutEntry(QStringLiteral("DPartListFrame2"), 0, 0, 0, 0, 100),
                  LayoutEntry(QStringLiteral("VScroll2"), 0, 0, 0, 0, 100),
                  LayoutEntry(QStringLiteral("FrameEdit"), 0, 0, 0, 0, 100),
                  LayoutEntry(QStringLiteral("FrameDefault"), 0, 0, 0, 0, 100),
                  LayoutEntry(QStringLiteral("ExplanationDefault"), 0, 0, 100, 0, 0)};
    // The design size is the smallest the window may take.
    setMinimumSize(size());
    // The capture must come before the position is restored, or a restored larger window would be
    // taken for the design's layout.
    CaptureFormLayout(this, FormLayout);
    RestoreFormPosition(this, QString());
    DisplayPolicy();
    // Closing with Esc or the title bar sets no other value, so SaveChanges receives this one and
    // can tell such a close from Save and Cancel.
    CloseAction = CloseUndecided;
}

qint32 ZADMLEdit::Language(short DefaultPanel) const {
    // 0 means the left, editable panel and any other value the right one; AddBox2_Click passes -1.
    return DefaultPanel == 0 ? screen_.SelectedLanguage : screen_.DefaultLanguage;
}

bool ZADMLEdit::PartsEditable() const { return PolicyColumn > 0; }

void ZADMLEdit::DisplayPolicy() {
    // Entry 0 is a placeholder, so rows count from 1 and SelectedPart 0 means no row. MoveUp_Click
    // and MoveDown_Click use it as swap space.
    WorkPartList.assign(1, WorkPartEntry{});
    entryOfFrame_.clear();
    EditedPolicy = screen_.PolicySelected;
    // An index outside PolicyArray becomes 0, which stands for no policy. The window then shows
    // the empty entry declared below instead of reading past the array.
    if (EditedPolicy < 1 || size_t(EditedPolicy) >= PolicyArray.size()) EditedPolicy = 0;
    if (EditedPolicy > 0 && PolicyArray[size_t(EditedPolicy)].IsSplitCopy &&
        PolicyArray[size_t(EditedPolicy)].SplitOriginal > 0)
        EditedPolicy = PolicyArray[size_t(EditedPolicy)].SplitOriginal;
    // The empty entry is a named local because policy refers to it until the end of the method.
    const PolicyEntry none{};
    const PolicyEntry& policy = EditedPolicy > 0 ? PolicyArray[size_t(EditedPolicy)] : none;
    BothMessage->setVisible(policy.SplitOriginal != 0);
    // This must come before any row is built: CreateDropList looks up its record here, and
    // NumericShow_LostFocus later checks values against it.
    records_ = RecordsOf(EditedPolicy);
    SelectedPart = 0;
    // The combo box's "Sorted" box and the numeric box's spin amount take a
    // line of their own.
    FrameHeights = PartFrameHeights(900, 800);

    const qint32 left = screen_.SelectedLanguage, right = screen_.DefaultLanguage;
    const QString title = ZADMLScreen::FetchString(policy.DisplayName, left);
    setWindowTitle(QStringLiteral("Edit Policy - ") + title);
    HeadTitle->setText(title);
    ExplainEditFull[0]->setPlainText(ZADMLScreen::FetchString(policy.Explain, left));
    // An explain text typed for a policy without one would be an entry the
    // ADMX file never refers to.
    ExplainEditFull[0]->setReadOnly(policy.Explain == 0);
    ExplainHint->setText(
        policy.Explain == 0
            ? QStringLiteral("This policy has no explain text: give it one in the template editor first.")
            : QString());
    ExplainHint->setVisible(policy.Explain == 0);

    const qint32 s = EditedPolicy > 0 ? GetSupportedOnStringIndex(EditedPolicy) : 0;
    // Filling the supportedOn box emits textChanged, which could bring up the questions in
    // SupportedOnEdit_Change. Events stay suppressed until both panels are filled.
    SuppressEvents = true;
    if (s != 0) {
        SupportedOnEditTag = ZADMLScreen::FetchString(s, left);
        SupportedOnDefault->setText(ZADMLScreen::FetchString(s, right));
        SupportedOnFile = StringTable[size_t(s)].OwnerFile;
    } else {
        SupportedOnDefault->setText(QString());
        SupportedOnEditTag.clear();
        SupportedOnDefault->hide();
        SupportedOnEdit->hide();
        Label3->hide();
        Label4->hide();
    }
    SupportedOnEdit->setText(SupportedOnEditTag);
    PolicyColumn = policy.LanguageColumn;

    const QString leftCulture = left > 0 && left < LanguageList.size() ? LanguageList[left] : QString();
    const QString rightCulture = right > 0 && right < LanguageList.size() ? LanguageList[right] : QString();
    FrameEdit->setTitle(QStringLiteral("Langauge (Editable): ") + leftCulture);
    ExplanationEdit->setText(QStringLiteral("Text used in this Language (") + leftCulture + QStringLiteral(")"));

    // Restacking waits for the last row.
    displaying_ = true;
    // Gives the parts of this policy in one language, or null when the language or the column has
    // no cell. The loops below then add no rows for that panel.
    auto cellParts = [&](qint32 language) -> const std::vector<LocalizedPart>* {
        if (PolicyColumn < 1 || language < 0 || size_t(language) >= LanguageParts.size()) return nullptr;
        const auto& row = LanguageParts[size_t(language)];
        return size_t(PolicyColumn) < row.size() ? &row[size_t(PolicyColumn)].Parts : nullptr;
    };
    if (const auto* partsLeft = cellParts(left)) {
        // The loop variable is a member on purpose: BuilderPart reads PartNumber to find the part
        // whose control is being built. A local counter would leave the builders without their
        // data.
        for (PartNumber = 1; size_t(PartNumber) < partsLeft->size(); ++PartNumber) {
            const LocalizedPart& p = (*partsLeft)[size_t(PartNumber)];
            AddBox_Click(p);
            // AddBox_Click has moved SelectedPart to the new row but written its entry with an
            // empty RefId, so the id is filled in afterwards.
            WorkPartList[size_t(SelectedPart)].RefId = p.RefId;
            // The row is laid out once, for its caption; a new row is unmarked.
            {
                const QSignalBlocker block(LabelPart.back());
                LabelPart.back()->setText(p.Caption);
            }
            LabelPart_Change(qint32(LabelPart.size()) - 1);
        }
    }
    displaying_ = false;
    RedrawFrames();
    // RedrawFrames has just marked the last row added. The mark is taken off here, and row 1 gets
    // it once the right panel is filled.
    SetColour(0);

    // The running Top of the right panel's next row. AddBox2_Click advances it by each part's
    // height, so the value after the loop gives the height of the whole list.
    RightPanelTop = 200;
    FrameDefault->setTitle(QStringLiteral("Default Laungauge: ") + rightCulture);
    ExplanationDefault->setText(QStringLiteral("Text used in Default Language (") + rightCulture + QStringLiteral(")"));
    HeadTitledefault->setText(ZADMLScreen::FetchString(policy.DisplayName, right));
    ExplainEditFull[1]->setPlainText(ZADMLScreen::FetchString(policy.Explain, right));
    ExplainEditFull[1]->setEnabled(false);
    if (const auto* partsRight = cellParts(right)) {
        for (PartNumber = 1; size_t(PartNumber) < partsRight->size(); ++PartNumber) {
            const LocalizedPart& p = (*partsRight)[size_t(PartNumber)];
            AddBox2_Click(p);
            dLabelPart.back()->setText(p.Caption);
            // The caption has to be set first, because the layout measures its text to place the
            // control beside it.
            ArrangeDefaultPart(qint32(dLabelPart.size()) - 1);
        }
    }
    dPartListHeight_ = RightPanelTop + 100;
    SetTwips(DPartList, kListLeft, 0, kListWidth, dPartListHeight_);
    SuppressEvents = false;

    // A policy without a presentation has no parts of its own to change.
    AddText->setEnabled(PartsEditable());
    PartsHint->setText(
        PartsEditable() ? QString() : QStringLiteral("This policy has no presentation: it has no parts to translate."));
    PartsHint->setVisible(!PartsEditable());

    // A size of 1 is the placeholder alone, so only a larger list has a row to select.
    if (WorkPartList.size() > 1) {
        SelectedPart = 1;
        SetColour(255);
    }
    SSTab1->setCurrentIndex(0);
    // RedrawFrames already fitted the scroll bars, but the right list's height was not known then.
    // This second pass fits VScroll2 to it.
    Form_Resize();
    if (!WizardActive) ShowHelp(HelpContext, true);
    SetButtons();
}

// ---- rows ----

void ZADMLEdit::AddBox_Click(const LocalizedPart& part) {
    // This frame number is the row's lasting identity. Frames are only appended and never
    // renumbered, while the row's position in WorkPartList changes with moves, inserts and
    // deletions.
    const qint32 n = qint32(FramePart.size());
    const short type = part.PartType;
    const qint32 height = FrameHeightOf(FrameHeights, type);
    auto* frame = Make<QFrame>(PartList, QStringLiteral("FramePart"));
    frame->setFrameShape(QFrame::NoFrame);
    Member(frame, QStringLiteral("FramePart"), n);
    SetTwips(frame, 0, 0, frameWidth_, height);
    frame->show();
    frame->installEventFilter(this);
    FramePart.push_back(frame);
    auto* label = Make<QLineEdit>(frame, QStringLiteral("LabelPart"));
    Member(label, QStringLiteral("LabelPart"), n);
    // The caption takes left, width and height from the design row; LabelPart_Change replaces the
    // width once there is text to measure.
    const QRect design = Twips(LabelPart[1]);
    SetTwips(label, design.left(), 20, design.width(), design.height());
    label->setFrame(false);
    label->setReadOnly(!PartsEditable());
    label->show();
    LabelPart.push_back(label);
    label->installEventFilter(this);
    // The handler captures the frame number and looks up the entry at each change, so it still
    // finds the row after a move.
    connect(label, &QLineEdit::textChanged, this, [this, n] { LabelPart_Change(n); });

    // SetColour acts on SelectedPart, so the old row must lose its mark before the selection goes
    // to the new one.
    if (!displaying_) SetColour(0);
    ++SelectedPart;
    // Tested before the insert. A new row goes in after the selected one: with three rows and row
    // 1 selected it becomes row 2, and the old rows 2 and 3 become 3 and 4. Only an appended row
    // leaves the other positions alone, so one map insertion is enough then; otherwise the map is
    // rebuilt.
    const bool atEnd = size_t(SelectedPart) == WorkPartList.size();
    WorkPartList.insert(WorkPartList.begin() + SelectedPart, WorkPartEntry{});

    // The builders report the new control's index through this member. A text part has no control
    // and leaves it 0.
    NewControlIndex = 0;
    BuildControl(type, 0);
    WorkPartList[size_t(SelectedPart)] = WorkPartEntry{type, NewControlIndex, n, QString()};
    if (atEnd)
        entryOfFrame_.insert(n, SelectedPart);
    else
        RebuildFrameMap();
    // While DisplayPolicy fills the panel, it does the stacking and the caption layout itself, so
    // each row added then would only repeat that work.
    if (!displaying_) {
        RedrawFrames();
        SelectAllText(label);
        LabelPart_Change(n);
    }
    DebugLog(QStringLiteral("Successfully Added"));
}

void ZADMLEdit::AddBox2_Click(const LocalizedPart& part) {
    const qint32 n = qint32(dLabelPart.size());
    auto* label = Make<QLabel>(DPartList, QStringLiteral("dLabelPart"));
    Member(label, QStringLiteral("dLabelPart"), n);
    const QRect design = Twips(dLabelPart[0]);
    SetTwips(label, design.left(), RightPanelTop, design.width(), design.height());
    label->show();
    dLabelPart.push_back(label);
    NewControlIndex = 0;
    // The builder places its controls at RightPanelTop, so the Top may be advanced only after this
    // call.
    BuildControl(part.PartType, -1);
    // The tag ties the caption to its control, as the right panel has no WorkPartList. Type 2 with
    // control 5 gives "2-5", which ArrangeDefaultPart takes apart at the dash.
    SetTag(label, QString::number(part.PartType) + QLatin1Char('-') + QString::number(NewControlIndex));
    RightPanelTop += FrameHeightOf(FrameHeights, part.PartType);
}

void ZADMLEdit::BuildControl(short partType, short DefaultPanel) {
    // The caller must have added the row's frame (left) or set RightPanelTop (right) before this.
    // An unknown type still gets its row with a caption, but index 0 as it has no control.
    switch (partType) {
        case PartDropDownList: CreateDropList(DefaultPanel); break;
        case PartEditText: CreateTextBox(DefaultPanel); break;
        case PartCheckBox: CreateCheckBox(DefaultPanel); break;
        case PartListBox: CreateListBox(DefaultPanel); break;
        case PartComboBox: CreateCombo(DefaultPanel); break;
        case PartNumeric: CreateNumericBox(DefaultPanel); break;
        case PartText: NewControlIndex = 0; break;
        default:
            NewControlIndex = 0;
            MsgBox(QStringLiteral("Unknown Part type"), vbOKOnly);
            break;
    }
}

// Marks or unmarks the selected row's caption and does nothing when no row is selected. The low
// byte is red, the next green, the third blue: 255 gives red text with a frame, and 0 gives black
// text without one.
void ZADMLEdit::SetColour(quint32 colour) {
    if (SelectedPart < 1 || size_t(SelectedPart) >= WorkPartList.size()) return;
    const qint32 frame = WorkPartList[size_t(SelectedPart)].FrameIndex;
    if (frame < 1 || size_t(frame) >= LabelPart.size()) return;
    QLineEdit* label = LabelPart[size_t(frame)];
    QPalette palette = label->palette();
    palette.setColor(QPalette::Text, QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF)));
    label->setPalette(palette);
    label->setFrame(colour != 0);
}

void ZADMLEdit::SetButtons() {
    // Entry 0 is not a row, so the last row's number is the size less one. With three rows and row
    // 3 selected, Move Up is enabled and Move Down is not.
    const qint32 last = qint32(WorkPartList.size()) - 1;
    if (last >= 1) {
        MoveUp->setEnabled(SelectedPart >= 2);
        MoveDown->setEnabled(SelectedPart < last && last >= 2);
    } else {
        MoveUp->setEnabled(false);
        MoveDown->setEnabled(false);
    }
    // An invalid selection is turned into 0, which the next line takes as nothing to delete. Only
    // text parts may be deleted, the same rule that DelText_Click keeps.
    const qint32 at = SelectedPart >= 0 && SelectedPart <= last ? SelectedPart : 0;
    DelText->setEnabled(at > 0 && WorkPartList[size_t(at)].PartType == PartText);
}

// ---- the builders ----

const LocalizedPart& ZADMLEdit::BuilderPart(short DefaultPanel) const {
    const qint32 language = Language(DefaultPanel);
    if (PolicyColumn < 1 || language < 0 || size_t(language) >= LanguageParts.size()) return kNoPart;
    const auto& row = LanguageParts[size_t(language)];
    if (size_t(PolicyColumn) >= row.size()) return kNoPart;
    const auto& parts = row[size_t(PolicyColumn)].Parts;
    // PartNumber means something only while one of DisplayPolicy's loops runs. Element 0 of the
    // parts is not a part, so 0 gives the empty part, as does a number past the end.
    return PartNumber > 0 && size_t(PartNumber) < parts.size() ? parts[size_t(PartNumber)] : kNoPart;
}

QWidget* ZADMLEdit::BuilderContainer(short DefaultPanel) const {
    // The left panel builds into the newest frame, so AddBox_Click has to append the frame before
    // it calls BuildControl.
    return DefaultPanel == 0 ? static_cast<QWidget*>(FramePart.back()) : DPartList;
}

qint32 ZADMLEdit::BuilderTop(short DefaultPanel, int line) const {
    return (DefaultPanel == 0 ? 0 : RightPanelTop) + 400 * line;
}

namespace {
// A new element of an array: the design element's place, in the container.
template <typename T>
T* LoadElement(std::vector<T*>& array, QWidget* container, qint32 top, qint32 index) {
    // The index passed in must be the array's size before the call, because the element is
    // appended at the end and handlers later use that index to find it. Element 0 must exist as
    // the pattern.
    const QRect design = ZADMLEdit::Twips(array[0]);
    T* w = nullptr;
    if constexpr (std::is_same_v<T, QCheckBox> || std::is_same_v<T, QPushButton> || std::is_same_v<T, QLabel>)
        w = new T(array[0]->text(), container);
    else
        w = new T(container);
    w->setObjectName(array[0]->objectName());
    Member(w, array[0]->objectName(), index);
    PlaceTwips(w, design.left(), top, design.width(), design.height());
    w->show();
    array.push_back(w);
    return w;
}
}  // namespace

void ZADMLEdit::CreateDropList(short DefaultPanel) {
    NewControlIndex = qint32(DropList0.size());
    // A local copy for the lambda below, since the member changes with the next control built. The
    // other builders do the same.
    const qint32 index = NewControlIndex;
    QComboBox* box = LoadElement(DropList0, BuilderContainer(DefaultPanel), BuilderTop(DefaultPanel, 0), index);
    // The right panel's list can also be opened, to show its items; ListClick puts back whatever
    // is chosen there.
    box->setEnabled(true);
    const LocalizedPart& part = BuilderPart(DefaultPanel);
    // Each drop-down list part has its own record, found by its refId.
    qint32 record = records_.DropLists.value(part.RefId, 0);
    // Without a record for the refId, the one noted in the default language's cell is used. A
    // negative language or column turns into a huge size_t and fails the bounds tests.
    if (record == 0 && size_t(screen_.DefaultLanguage) < LanguageParts.size() &&
        size_t(PolicyColumn) < LanguageParts[size_t(screen_.DefaultLanguage)].size())
        record = LanguageParts[size_t(screen_.DefaultLanguage)][size_t(PolicyColumn)].DropListPart;
    QStringList items;
    if (record > 0 && size_t(record) < DropDownListParts.size()) {
        const std::vector<qint32>& names = DropDownListParts[size_t(record)].ItemNames;
        items.reserve(qsizetype(names.size()));
        // The record holds string indexes, so one record serves both panels and only the language
        // fetched differs. Element 0 of the names is not an item.
        for (size_t i = 1; i < names.size(); ++i) items << ZADMLScreen::FetchString(names[i], Language(DefaultPanel));
    }
    box->addItems(items);
    // The stored default counts items from 1. "3" selects index 2 and gives a right-hand list the
    // tag "2"; an empty text or "0" selects nothing and gives the tag "-1".
    const qint32 n = LeadingWhole(part.Parameters[1]);
    SetTag(box, DefaultPanel != 0 ? QString::number(qint64(n) - 1) : QString());
    box->setCurrentIndex(n >= 1 && n <= box->count() ? n - 1 : -1);
    box->installEventFilter(this);
    // Qt emits activated only for a user's choice, so the setCurrentIndex calls here and in
    // ListClick do not come back through the handler.
    connect(box, &QComboBox::activated, this, [this, index] { DropList0_Click(index); });
}

void ZADMLEdit::CreateTextBox(short DefaultPanel) {
    NewControlIndex = qint32(TextBoxShow.size());
    const qint32 index = NewControlIndex;
    QLineEdit* box = LoadElement(TextBoxShow, BuilderContainer(DefaultPanel), BuilderTop(DefaultPanel, 0), index);
    box->setEnabled(DefaultPanel == 0);
    box->setText(BuilderPart(DefaultPanel).Parameters[1]);
    box->installEventFilter(this);
}

void ZADMLEdit::CreateCheckBox(short DefaultPanel) {
    NewControlIndex = qint32(CheckBoxShow.size());
    const qint32 index = NewControlIndex;
    QCheckBox* box = LoadElement(CheckBoxShow, BuilderContainer(DefaultPanel), BuilderTop(DefaultPanel, 0), index);
    box->setEnabled(DefaultPanel == 0);
    // The comparison ignores case, so "true" and "True" tick the box; an empty or other text
    // leaves it clear.
    box->setChecked(BuilderPart(DefaultPanel).Parameters[1].toUpper() == QStringLiteral("TRUE"));
    connect(box, &QCheckBox::clicked, this, [this, index] { SetSelection(PartCheckBox, index); });
}

void ZADMLEdit::CreateListBox(short DefaultPanel) {
    NewControlIndex = qint32(ListBoxShow.size());
    const qint32 index = NewControlIndex;
    QPushButton* button = LoadElement(ListBoxShow, BuilderContainer(DefaultPanel), BuilderTop(DefaultPanel, 0), index);
    button->setEnabled(true);
    // Push buttons in a QDialog are auto-default, so Enter could press this one instead of
    // reaching the dialog's own buttons.
    button->setAutoDefault(false);
    // The button only selects its row. A right-hand button's index is in no WorkPartList entry, so
    // SetSelection returns without doing anything.
    connect(button, &QPushButton::clicked, this, [this, index] { SetSelection(PartListBox, index); });
}

void ZADMLEdit::CreateNumericBox(short DefaultPanel) {
    NewControlIndex = qint32(NumericShow.size());
    const qint32 index = NewControlIndex;
    QWidget* container = BuilderContainer(DefaultPanel);
    QLineEdit* box = LoadElement(NumericShow, container, BuilderTop(DefaultPanel, 0), index);
    // The three arrays grow together, so one index finds the number box, its spin amount and the
    // label. A builder that added to only one of them would break this.
    QLineEdit* spin = LoadElement(SpinAmount, container, BuilderTop(DefaultPanel, 1), index);
    QLabel* label = LoadElement(SpinLabel, container, BuilderTop(DefaultPanel, 1), index);
    box->setEnabled(DefaultPanel == 0);
    spin->setEnabled(DefaultPanel == 0);
    const LocalizedPart& part = BuilderPart(DefaultPanel);
    box->setText(part.Parameters[1]);
    // Keeps the loaded value for NumericShow_LostFocus to put back when an entry is refused.
    box->setProperty(kStored, part.Parameters[1]);
    spin->setText(part.Parameters[2]);
    for (QWidget* w : {static_cast<QWidget*>(box), static_cast<QWidget*>(spin), static_cast<QWidget*>(label)})
        w->installEventFilter(this);
    SpinAmount_LostFocus(index);
}

void ZADMLEdit::CreateCombo(short DefaultPanel) {
    NewControlIndex = qint32(Combo0.size());
    const qint32 index = NewControlIndex;
    QWidget* container = BuilderContainer(DefaultPanel);
    QComboBox* box = LoadElement(Combo0, container, BuilderTop(DefaultPanel, 0), index);
    QCheckBox* sorted = LoadElement(ComboSorted, container, BuilderTop(DefaultPanel, 1), index);
    box->setEnabled(true);
    sorted->setEnabled(DefaultPanel == 0);
    const LocalizedPart& part = BuilderPart(DefaultPanel);
    // The left panel's box takes free text: an ADML default is usually none
    // of the suggestions, and it is shown and saved as it stands.
    if (DefaultPanel == 0) {
        box->setEditable(true);
        // Without this, Enter would add the typed text to the items, and Snapshot would pass it on
        // as a further suggestion.
        box->setInsertPolicy(QComboBox::NoInsert);
    }
    // Element 0 of the suggestions is left out, so suggestion i becomes item i - 1. If a
    // suggestion occurs twice, the loop below selects the later one.
    box->addItems(part.Suggestions.mid(1));
    qint32 selected = -1;
    for (qsizetype i = 1; i < part.Suggestions.size(); ++i)
        if (part.Suggestions[i] == part.Parameters[1]) selected = qint32(i - 1);
    box->setCurrentIndex(selected);
    // The text goes in after setCurrentIndex, which would replace it. The empty tag marks a
    // left-hand box for ListClick; a right-hand one always has a number, "-1" for no selection.
    if (DefaultPanel == 0) {
        box->setEditText(part.Parameters[1]);
        SetTag(box, QString());
    } else {
        SetTag(box, QString::number(selected));
    }
    if (part.Parameters[2].toUpper() == QStringLiteral("TRUE")) sorted->setChecked(true);
    box->installEventFilter(this);
    // In an editable box the keyboard focus and clicks go to the inner line edit, so it needs the
    // filter too. eventFilter maps it back to its box.
    if (box->lineEdit()) box->lineEdit()->installEventFilter(this);
    connect(box, &QComboBox::activated, this, [this, index] { Combo0_Click(index); });
    connect(sorted, &QCheckBox::clicked, this, [this, index] { SetSelection(PartComboBox, index); });
}

void ZADMLEdit::RebuildFrameMap() {
    // The map is the inverse of FrameIndex: rows with frames 2, 4 and 3 give 2 to 1, 4 to 2 and 3
    // to 3. A deleted row's frame drops out, and EntryOfFrame then answers 0.
    entryOfFrame_.clear();
    entryOfFrame_.reserve(qsizetype(WorkPartList.size()));
    for (size_t i = 1; i < WorkPartList.size(); ++i) entryOfFrame_.insert(WorkPartList[i].FrameIndex, qint32(i));
}

qint32 ZADMLEdit::EntryOfFrame(qint32 frame) const { return entryOfFrame_.value(frame, 0); }

void ZADMLEdit::RedrawFrames() {
    // Stacks the frames in WorkPartList order from 360 down: with heights 400 and 900 the first
    // two start at 360 and 760, and the next at 1660. Code that reorders or removes entries must
    // call this, because it also refreshes the frame map, the scroll range, the buttons and the
    // mark.
    LeftPanelTop = 360;
    for (size_t i = 1; i < WorkPartList.size(); ++i) {
        const WorkPartEntry& e = WorkPartList[i];
        QFrame* frame = FramePart[size_t(e.FrameIndex)];
        const QRect t = Twips(frame);
        SetTwips(frame, t.left(), LeftPanelTop, t.width(), t.height());
        LeftPanelTop += t.height();
    }
    RebuildFrameMap();
    partListHeight_ = LeftPanelTop + 100;
    const QRect list = Twips(PartList);
    SetTwips(PartList, list.left(), list.top(), list.width(), partListHeight_);
    Form_Resize();
    SetButtons();
    SetColour(255);
}

QWidget* ZADMLEdit::PartControl(short partType, qint32 index) const {
    // The arrays hold the controls of both panels, so this serves LabelPart_Change and
    // ArrangeDefaultPart alike. Index 0 is the hidden design element and counts as no control.
    auto at = [index](const auto& array) -> QWidget* {
        return index > 0 && size_t(index) < array.size() ? array[size_t(index)] : nullptr;
    };
    switch (partType) {
        case PartComboBox: return at(Combo0);
        case PartEditText: return at(TextBoxShow);
        case PartDropDownList: return at(DropList0);
        case PartNumeric: return at(NumericShow);
        case PartListBox: return at(ListBoxShow);
        case PartCheckBox: return at(CheckBoxShow);
        default: return nullptr;
    }
}

// ---- the keyboard ----

std::vector<QWidget*> ZADMLEdit::RowWidgets(qint32 entry) const {
    std::vector<QWidget*> out;
    if (entry < 1 || size_t(entry) >= WorkPartList.size()) return out;
    const WorkPartEntry& e = WorkPartList[size_t(entry)];
    // The sequence here is the Tab order within a row: caption, main control, then the second
    // line's "Sorted" box or spin amount.
    out.push_back(LabelPart[size_t(e.FrameIndex)]);
    if (QWidget* control = PartControl(e.PartType, e.WorkIndex)) out.push_back(control);
    if (e.PartType == PartComboBox && size_t(e.WorkIndex) < ComboSorted.size())
        out.push_back(ComboSorted[size_t(e.WorkIndex)]);
    if (e.PartType == PartNumeric && size_t(e.WorkIndex) < SpinAmount.size())
        out.push_back(SpinAmount[size_t(e.WorkIndex)]);
    return out;
}

bool ZADMLEdit::focusNextPrevChild(bool next) {
    // On the Parts tab, Tab runs from the title and supportedOn boxes through
    // the Parts buttons, every row's caption and controls in panel order,
    // then Save, Cancel and Help. The order is taken from WorkPartList at
    // each press, so rows added or moved need no re-chaining.
    QWidget* focus = QApplication::focusWidget();
    if (!focus || SSTab1->currentIndex() != 0) return QDialog::focusNextPrevChild(next);
    // The focus of an editable combo box sits in its inner line edit, which is not in the order.
    // The box is looked up in its place.
    if (auto* box = qobject_cast<QComboBox*>(focus->parentWidget()); box && box->lineEdit() == focus) focus = box;
    std::vector<QWidget*> order{HeadTitle, SupportedOnEdit, AddText, DelText, MoveUp, MoveDown};
    // At most three widgets for each row, plus the six before the rows and the three after them.
    order.reserve(WorkPartList.size() * 3 + 9);
    for (qint32 entry = 1; size_t(entry) < WorkPartList.size(); ++entry)
        for (QWidget* w : RowWidgets(entry)) order.push_back(w);
    order.insert(order.end(), {SaveIt, CancelIt, Helper});
    const auto it = std::find(order.begin(), order.end(), focus);
    if (it == order.end()) return QDialog::focusNextPrevChild(next);
    const size_t n = order.size(), at = size_t(it - order.begin());
    // Going back is done by adding n - k: from position 2 of 10, the first step back is (2 + 9) %
    // 10 = 1. Stopping before n keeps the search from coming round to the widget it started at.
    for (size_t k = 1; k < n; ++k) {
        QWidget* w = order[(at + (next ? k : n - k)) % n];
        // Hidden supportedOn boxes and disabled buttons are stepped over here, so the order above
        // need not leave them out.
        if (w->isEnabled() && w->isVisibleTo(this) && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return QDialog::focusNextPrevChild(next);
}

// ---- caption layout ----

void ZADMLEdit::LabelPart_Change(qint32 index) {
    // The index is a frame number. A frame without an entry, such as a deleted row's, gives 0 and
    // is left alone.
    const qint32 entry = EntryOfFrame(index);
    if (entry < 1 || size_t(index) >= LabelPart.size()) return;
    QLineEdit* label = LabelPart[size_t(index)];
    const QRect t = Twips(label);
    // The caption gets its text width plus 300, and the control takes the rest of the row. Text of
    // 1200 twips makes the caption 1500 wide, so the control starts at 60 + 1500 + 75 = 1635 and
    // is 5745 - 1635 - 75 = 4035 wide. The limit below stops a long caption at 5185, which leaves
    // the control 350.
    qint32 width = QFontMetrics(font()).horizontalAdvance(label->text()) * TwipsPerPixel + 300;
    if (t.left() + width > frameWidth_ - 500) width = frameWidth_ - 500 - t.left();
    SetTwips(label, t.left(), t.top(), width, t.height());
    const WorkPartEntry& e = WorkPartList[size_t(entry)];
    if (QWidget* control = PartControl(e.PartType, e.WorkIndex)) {
        const QRect c = Twips(control);
        const qint32 left = t.left() + width + 75;
        SetTwips(control, left, c.top(), frameWidth_ - left - 75, c.height());
    }
}

void ZADMLEdit::ArrangeDefaultPart(qint32 index) {
    if (index < 1 || size_t(index) >= dLabelPart.size()) return;
    QLabel* label = dLabelPart[size_t(index)];
    const QRect t = Twips(label);
    qint32 width = QFontMetrics(font()).horizontalAdvance(label->text()) * TwipsPerPixel + 300;
    const QString tag = TagOf(label);
    const qsizetype dash = tag.indexOf(QLatin1Char('-'));
    const short type = short(tag.left(dash).toInt());
    const qint32 control = tag.mid(dash + 1).toInt();
    if (width > kDefaultLabelMax) {
        // A long text stays within the panel, so nothing of it is drawn
        // beyond the list's edge.
        const qint32 listWidth = Twips(DPartList).width();
        // A text part has no control beside it, so its caption may run to the list's edge, 6000 -
        // 60 = 5940. Other captions stop at 4300 to leave their control some room.
        width = type == PartText ? std::min(listWidth + 3000, listWidth - t.left()) : kDefaultLabelMax;
    }
    if (type == PartText && width > kDefaultLabelMax) label->setWordWrap(true);
    SetTwips(label, t.left(), t.top(), width, t.height());
    if (QWidget* w = PartControl(type, control)) {
        const QRect c = Twips(w);
        const qint32 left = t.left() + width + 75;
        // Right-hand controls end within kRowWidth, not frameWidth_. One that starts at 1635 is
        // 5500 - 1635 - 75 = 3790 wide.
        SetTwips(w, left, c.top(), kRowWidth - left - 75, c.height());
    }
}

// ---- selection ----

void ZADMLEdit::SetSelection(qint32 kind, qint32 index) {
    // For kind 0 the index is a frame number; for a part type it is an index into that type's
    // control array. Controls of the right panel share those arrays but are in no WorkPartList
    // entry, so events from them end with nothing found and the selection unchanged.
    qint32 found = 0;
    if (kind == 0) {
        found = EntryOfFrame(index);
    } else {
        for (size_t i = 1; i < WorkPartList.size(); ++i)
            if (WorkPartList[i].PartType == kind && WorkPartList[i].WorkIndex == index) {
                found = qint32(i);
                break;
            }
    }
    if (found == 0) return;
    // The mark is removed while SelectedPart still names the old row, then set on the new one.
    SetColour(0);
    SelectedPart = found;
    SetColour(255);
    EditOptions->hide();
    const WorkPartEntry& e = WorkPartList[size_t(found)];
    QComboBox* list = e.PartType == PartDropDownList && e.WorkIndex > 0 && size_t(e.WorkIndex) < DropList0.size()
                          ? DropList0[size_t(e.WorkIndex)]
                          : nullptr;
    // For half a second after Hide was pressed the panel is not opened again, so a focus change
    // that follows the hiding cannot bring it straight back. A null time means it has not been
    // hidden yet, and the absolute value copes with a clock set back.
    const bool halfSecondPassed = OptionsHiddenAt.isNull() || std::llabs(OptionsHiddenAt.msecsTo(Now())) > 500;
    if (list && list->count() > 0 && halfSecondPassed) {
        EditOptions->show();
        // An earlier list may have had more items, so every box is hidden before the ones needed
        // now are shown.
        for (size_t j = 1; j < EditOptionsText.size(); ++j) EditOptionsText[j]->hide();
        // Filling the boxes emits textChanged, and EditOptionsText_Change would write each text
        // back into the list while it is being read.
        SuppressEvents = true;
        const qint32 count = list->count();
        for (qint32 j = 1; j <= count; ++j) {
            if (size_t(j) >= EditOptionsText.size()) {
                // Each new box sits 500 below the one before, so box j has its Top at 300 + 500 *
                // (j - 1). With three items the last is at 1300, the Hide button at 2000 and the
                // panel is 2700 high.
                const QRect above = Twips(EditOptionsText[size_t(j - 1)]);
                auto* box = Make<QLineEdit>(EditOptions, QStringLiteral("EditOptionsText"));
                Member(box, QStringLiteral("EditOptionsText"), j);
                SetTwips(box, above.left(), above.top() + 500, above.width(), above.height());
                connect(box, &QLineEdit::textChanged, this, [this, j] { EditOptionsText_Change(j); });
                EditOptionsText.push_back(box);
            }
            EditOptionsText[size_t(j)]->show();
            EditOptionsText[size_t(j)]->setText(list->itemText(j - 1));
        }
        SuppressEvents = false;
        const qint32 hideTop = Twips(EditOptionsText[size_t(count)]).top() + 700;
        const QRect h = Twips(HideEditOptions);
        SetTwips(HideEditOptions, h.left(), hideTop, h.width(), h.height());
        const qint32 panelHeight = hideTop + 700;
        const QRect frame = Twips(FramePart[size_t(e.FrameIndex)]);
        // Centres the panel near the selected row. For a row at 2260, a panel 2700 high, one
        // scroll step and a list frame at 1080, this gives 2260 - 1350 - 500 + 1080 + 600 = 2090.
        // If the panel would pass the page's lower edge, it is moved up to end there.
        qint32 top = qint32(
            RoundEven(frame.top() - panelHeight / 2.0 - 500.0 * VScroll1->value() + Twips(PartListFrame2).top() + 600));
        const qint32 room = EditOptions->parentWidget()->height() * TwipsPerPixel;
        if (top + panelHeight > room) top = room - panelHeight;
        const QRect o = Twips(EditOptions);
        SetTwips(EditOptions, o.left(), top, o.width(), panelHeight);
        EditOptions->raise();
    }
    SetButtons();
}

void ZADMLEdit::EditOptionsText_Change(qint32 index) {
    // The text goes to the drop-down list of the selected row, so the panel must belong to that
    // row. SetSelection keeps it so by hiding or refilling the panel whenever the selection
    // changes. Snapshot later reads the items from the list, not from these boxes.
    if (SuppressEvents || SelectedPart < 1 || size_t(SelectedPart) >= WorkPartList.size()) return;
    const WorkPartEntry& e = WorkPartList[size_t(SelectedPart)];
    if (e.PartType != PartDropDownList || e.WorkIndex < 1 || size_t(e.WorkIndex) >= DropList0.size()) return;
    QComboBox* list = DropList0[size_t(e.WorkIndex)];
    if (index >= 1 && index <= list->count()) list->setItemText(index - 1, EditOptionsText[size_t(index)]->text());
}

void ZADMLEdit::HideEditOptions_Click() {
    OptionsHiddenAt = Now();
    EditOptions->hide();
}

// ---- moves, text parts ----

void ZADMLEdit::MoveUp_Click() {
    if (SelectedPart < 2 || size_t(SelectedPart) >= WorkPartList.size()) return;
    // Only the entries change places, through slot 0; frames and controls keep their numbers. With
    // row 3 selected, entries 2 and 3 swap, SelectedPart becomes 2 and RedrawFrames moves the
    // frames to match.
    WorkPartList[0] = WorkPartList[size_t(SelectedPart)];
    WorkPartList[size_t(SelectedPart)] = WorkPartList[size_t(SelectedPart - 1)];
    WorkPartList[size_t(SelectedPart - 1)] = WorkPartList[0];
    --SelectedPart;
    RedrawFrames();
    DebugLog(QStringLiteral("Moving Up"));
    EditOptions->hide();
}

void ZADMLEdit::MoveDown_Click() {
    // The row after the selected one must exist, so the last row stays where it is.
    if (SelectedPart < 1 || size_t(SelectedPart + 1) >= WorkPartList.size()) return;
    WorkPartList[0] = WorkPartList[size_t(SelectedPart)];
    WorkPartList[size_t(SelectedPart)] = WorkPartList[size_t(SelectedPart + 1)];
    WorkPartList[size_t(SelectedPart + 1)] = WorkPartList[0];
    ++SelectedPart;
    RedrawFrames();
    DebugLog(QStringLiteral("Moving Down"));
    EditOptions->hide();
}

void ZADMLEdit::AddText_Click() {
    if (!PartsEditable()) return;
    LocalizedPart text;
    text.PartType = PartText;
    AddBox_Click(text);
    // Set after the row is complete, so that textChanged reaches LabelPart_Change and the caption
    // is widened for its text.
    LabelPart.back()->setText(QStringLiteral("** New Text ***"));
    SelectAllText(LabelPart.back());
    EditOptions->hide();
}

void ZADMLEdit::DelText_Click() {
    if (SelectedPart < 1 || size_t(SelectedPart) >= WorkPartList.size()) return;
    if (WorkPartList[size_t(SelectedPart)].PartType != PartText) return;
    // The frame is hidden and stays in FramePart. Taking it out would shift the later frames,
    // whose numbers are held in WorkPartList and in the connected handlers.
    FramePart[size_t(WorkPartList[size_t(SelectedPart)].FrameIndex)]->hide();
    DebugLog(QStringLiteral("Deletiong an Item "));
    WorkPartList.erase(WorkPartList.begin() + SelectedPart);
    // If the last of three rows was deleted, the selection falls back to row 2. When no row is
    // left it becomes 0 and SetColour does nothing.
    if (size_t(SelectedPart) >= WorkPartList.size()) --SelectedPart;
    SetColour(255);
    RedrawFrames();
}

// ---- the spin amount, the numeric default, the supportedOn text ----

void ZADMLEdit::SpinAmount_LostFocus(qint32 index) {
    if (index < 1 || size_t(index) >= SpinAmount.size()) return;
    // CreateNumericBox calls this as well, so a loaded amount goes through SpinAmountText just
    // like a typed one.
    SpinAmount[size_t(index)]->setText(SpinAmountText(SpinAmount[size_t(index)]->text()));
}

void ZADMLEdit::NumericShow_LostFocus(qint32 index) {
    if (index < 1 || size_t(index) >= NumericShow.size()) return;
    QLineEdit* box = NumericShow[size_t(index)];
    // The row is searched for by its control index, because the frame number is not known here.
    // The refId names the record that the default is checked against.
    QString refId;
    for (size_t i = 1; i < WorkPartList.size(); ++i)
        if (WorkPartList[i].PartType == PartNumeric && WorkPartList[i].WorkIndex == index)
            refId = WorkPartList[i].RefId;
    if (NumericDefaultAcceptable(records_, refId, box->text())) return;
    // This is the value the row was loaded with, not the last accepted entry: after a valid 5 and
    // then a refused text, the loaded value returns.
    const QString stored = box->property(kStored).toString();
    MsgBox(QStringLiteral("The default value \"") + box->text() +
               QStringLiteral("\" is not a whole number of 0 or more that the part can hold; the stored value \"") +
               stored + QStringLiteral("\" is put back."),
           vbOKOnly);
    box->setText(stored);
}

void ZADMLEdit::SupportedOnEdit_Change() {
    // The comparison with the loaded text also ends the nested call that comes from putting that
    // text back.
    if (SuppressEvents || SupportedOnEdit->text() == SupportedOnEditTag) return;
    // The text lives in its owner file's ADML file; without one in this
    // language no save could write it.
    if (!ADMLPairTakesPart(screen_.SelectedLanguage, SupportedOnFile)) {
        const QString file = SupportedOnFile > 0 && size_t(SupportedOnFile) < TemplateFiles.size()
                                 ? TemplateFiles[size_t(SupportedOnFile)].Name
                                 : QStringLiteral("(no file)");
        const qint32 l = screen_.SelectedLanguage;
        MsgBox(QStringLiteral("This supported-on text is defined in ") + file +
                   QStringLiteral(", which has no ADML file in ") +
                   (l > 0 && l < LanguageList.size() ? LanguageList[l] : QString()) +
                   QStringLiteral(": add it with File > Add ADML File to edit it."),
               vbOKOnly);
        // The former value is restored rather than false, so an outer suppression would stay in
        // force.
        const bool was = SuppressEvents;
        SuppressEvents = true;
        SupportedOnEdit->setText(SupportedOnEditTag);
        SuppressEvents = was;
        return;
    }
    // No question is asked for a text in the file being edited, or after one Yes. Since the flag
    // is static, that Yes is not limited to this window.
    if (SupportedOnFile == screen_.SelectedADMXIndex || SupportedOnWarned) return;
    const QString name = SupportedOnFile > 0 && size_t(SupportedOnFile) < TemplateFiles.size()
                             ? TemplateFiles[size_t(SupportedOnFile)].Name
                             : QString();
    if (MsgBox(QStringLiteral("This Text is actually held in ") + name +
                   QStringLiteral(".adml. Do you still wish to change it?"),
               vbYesNo) == vbYes) {
        SupportedOnWarned = true;
        return;
    }
    // Reached when the answer was not Yes. The change signal from this call finds the text equal
    // to the tag and returns at once, so nothing is asked again.
    SupportedOnEdit->setText(SupportedOnEditTag);
}

// ---- scrolling, resizing ----

void ZADMLEdit::VScroll1_Change() {
    const QRect t = Twips(PartList);
    // At value 3 the list's Top is -1500. The options panel is hidden because it was placed for
    // the row's position before the scroll.
    SetTwips(PartList, t.left(), -kScrollStep * VScroll1->value(), t.width(), t.height());
    EditOptions->hide();
}

void ZADMLEdit::VScroll2_Change() {
    const QRect t = Twips(DPartList);
    SetTwips(DPartList, t.left(), -kScrollStep * VScroll2->value(), t.width(), t.height());
}

void ZADMLEdit::Form_Resize() {
    if (!FormLayout.empty()) ResizeFormControls(this, FormLayout);
    auto fit = [](QScrollBar* bar, qint32 listHeight, const QWidget* frame) {
        // The height is taken from the pixels and not from Twips(), because the frame follows the
        // window while the stored rectangle may not.
        const qint32 frameHeight = frame->height() * TwipsPerPixel;
        if (listHeight > frameHeight) {
            bar->setMaximum(ScrollMaximum(listHeight, frameHeight));
            bar->show();
        } else {
            bar->hide();
            // A changed value runs the scroll handler, which moves the list back to Top 0. Hiding
            // the bar alone would leave a scrolled list out of reach.
            bar->setValue(0);
        }
    };
    fit(VScroll1, partListHeight_, PartListFrame2);
    fit(VScroll2, dPartListHeight_, DPartListFrame2);
}

void ZADMLEdit::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (!FormLayout.empty()) Form_Resize();
}

// ---- the right panel refuses, the left selects ----

void ZADMLEdit::DropList0_Click(qint32 index) { ListClick(DropList0, PartDropDownList, index); }

void ZADMLEdit::Combo0_Click(qint32 index) { ListClick(Combo0, PartComboBox, index); }

void ZADMLEdit::ListClick(const std::vector<QComboBox*>& array, short partType, qint32 index) {
    if (SuppressEvents || index < 1 || size_t(index) >= array.size()) return;
    QComboBox* box = array[size_t(index)];
    // The left panel's boxes carry no tag; the right panel's keep their item in it.
    const QString tag = TagOf(box);
    if (tag.isEmpty()) {
        SetSelection(partType, index);
        return;
    }
    MsgBox(QStringLiteral("Cannot change this selection.") + Cr + Cr +
               QStringLiteral("You can only change entries in the left hand panel"),
           vbOKOnly);
    // Puts back the item whose index is kept in the tag. A tag of "-1", or one outside the list,
    // leaves no item selected.
    SuppressEvents = true;
    const qint32 keep = tag.toInt();
    box->setCurrentIndex(keep >= 0 && keep < box->count() ? keep : -1);
    SuppressEvents = false;
}

void ZADMLEdit::FramePart_Click(qint32 index) { SetSelection(0, index); }

bool ZADMLEdit::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // These three events are only observed: each path passes the event to the base class, so the
    // controls still get their focus and clicks.
    if (type != QEvent::FocusIn && type != QEvent::FocusOut && type != QEvent::MouseButtonPress)
        return QDialog::eventFilter(watched, event);
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return QDialog::eventFilter(watched, event);
    // An editable combo box's line edit speaks for its box.
    if (auto* parentBox = qobject_cast<QComboBox*>(w->parentWidget()); parentBox && parentBox->lineEdit() == w)
        w = parentBox;
    const qint32 index = IndexOf(w);
    const QString name = w->objectName();
    // Leaving a number box or spin amount checks or tidies its text and does not touch the
    // selection.
    if (type == QEvent::FocusOut) {
        if (name == QLatin1String("SpinAmount")) SpinAmount_LostFocus(index);
        if (name == QLatin1String("NumericShow")) NumericShow_LostFocus(index);
        return QDialog::eventFilter(watched, event);
    }
    // All elements of an array share one object name, so the name tells the array and the index
    // tells the element. Renaming a control without changing this chain would stop it from
    // selecting its row. Check boxes and "Show...." buttons are absent because their clicked
    // signals select the row.
    if (name == QLatin1String("FramePart"))
        FramePart_Click(index);
    else if (name == QLatin1String("LabelPart"))
        SetSelection(0, index);
    else if (name == QLatin1String("DropList0"))
        SetSelection(PartDropDownList, index);
    else if (name == QLatin1String("Combo0"))
        SetSelection(PartComboBox, index);
    else if (name == QLatin1String("TextBoxShow"))
        SetSelection(PartEditText, index);
    else if (name == QLatin1String("NumericShow") || name == QLatin1String("SpinAmount") ||
             name == QLatin1String("SpinLabel"))
        SetSelection(PartNumeric, index);
    return QDialog::eventFilter(watched, event);
}

// ---- closing ----

PolicyTextsSnapshot ZADMLEdit::Snapshot() const {
    // Copies the controls into plain values, so SaveChanges works without the widgets. The parts
    // follow WorkPartList, which is how moves, additions and deletions made in the window reach
    // the saved data.
    PolicyTextsSnapshot s;
    s.EditedPolicy = EditedPolicy;
    s.PolicyColumn = PolicyColumn;
    s.SelectedLanguage = screen_.SelectedLanguage;
    s.DefaultLanguage = screen_.DefaultLanguage;
    s.SelectedADMXIndex = screen_.SelectedADMXIndex;
    s.SupportedOnFile = SupportedOnFile;
    s.Title = HeadTitle->text();
    s.Explain = ExplainEditFull[0]->toPlainText();
    s.SupportedOnText = SupportedOnEdit->text();
    s.SupportedOnTag = SupportedOnEditTag;
    s.Parts.reserve(WorkPartList.size());
    // Slot 0 must be left out, since after a move it still holds a copy of a real row.
    for (size_t i = 1; i < WorkPartList.size(); ++i) {
        const WorkPartEntry& e = WorkPartList[i];
        PartControlsSnapshot p;
        p.PartType = e.PartType;
        p.RefId = e.RefId;
        p.Caption = LabelPart[size_t(e.FrameIndex)]->text();
        // The entry's type decides which array this index belongs to; mixing the two would read
        // another row's control. Text parts have index 0 and reach the default branch, as the
        // caption is all they hold.
        const size_t c = size_t(e.WorkIndex);
        switch (e.PartType) {
            case PartDropDownList: {
                const QComboBox* box = DropList0[c];
                p.Items.reserve(box->count());
                for (int j = 0; j < box->count(); ++j) p.Items << box->itemText(j);
                // Counted from 0, with -1 for no selection, whereas the stored default that
                // CreateDropList reads counts from 1.
                p.ListIndex = box->currentIndex();
                break;
            }
            case PartEditText: p.Text = TextBoxShow[c]->text(); break;
            case PartCheckBox: p.Ticked = CheckBoxShow[c]->isChecked(); break;
            case PartComboBox: {
                const QComboBox* box = Combo0[c];
                for (int j = 0; j < box->count(); ++j) p.Items << box->itemText(j);
                // currentText is what stands in the edit field, so a default that is none of the
                // suggestions is kept.
                p.Text = box->currentText();
                p.Ticked = ComboSorted[c]->isChecked();
                break;
            }
            case PartNumeric:
                p.Text = NumericShow[c]->text();
                p.SpinText = SpinAmount[c]->text();
                break;
            default: break;
        }
        s.Parts.push_back(std::move(p));
    }
    return s;
}

void ZADMLEdit::Form_Unload() {
    SaveFormPosition(this, QString());
    // Called for each way of closing, with CloseAction saying which it was. The result tells what
    // was really saved, and only those texts are copied to the main screen below.
    const PolicyTextsSaved saved = SaveChanges(CloseAction, Snapshot());
    if (saved.TitleSaved && screen_.SelectedPolicy) {
        screen_.SelectedPolicy->setText(0, HeadTitle->text());
        if (screen_.PolView->isSortingEnabled()) {
            // Qt sorts a tree at once when sorting is turned on, so switching it off and on brings
            // the renamed policy to its new place.
            screen_.PolView->setSortingEnabled(false);
            screen_.PolView->setSortingEnabled(true);
        }
    }
    if (saved.ExplainSaved) {
        // Keeps the main screen's box from emitting textChanged, so the copied text is not handled
        // there as an edit by the user.
        const QSignalBlocker block(screen_.Explain);
        screen_.Explain->setPlainText(ExplainEditFull[0]->toPlainText());
    }
}

void ZADMLEdit::SaveIt_Click() {
    // Must be set before accept, which calls done and through it Form_Unload before it returns.
    CloseAction = CloseSave;
    accept();
}

void ZADMLEdit::CancelIt_Click() {
    CloseAction = CloseDiscard;
    reject();
}

void ZADMLEdit::Helper_Click() { ShowHelp(HelpContext, false); }

void ZADMLEdit::done(int result) {
    // Accept, reject and the title bar's close all end here, while the controls still hold their
    // texts. The flag is set before the call, so a further done, even one arriving during the
    // save, does not save a second time.
    if (!unloaded_) {
        unloaded_ = true;
        Form_Unload();
    }
    QDialog::done(result);
}
