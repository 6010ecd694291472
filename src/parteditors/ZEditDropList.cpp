/*
 * Edits one drop-down list part in a dialog whose list rows are the working copy: a row holds an
 * option's name, default mark, value type and value as text. Selecting a row loads it into the
 * name box and the value panel, and a change in either goes straight back into that row.
 * CurrentEntry is the row being edited, and panelLoading_ holds back the panel's write-back while
 * a row is being loaded. The rows reach WorkDropDownListParts only in OkCmd_Click, after its
 * checks have passed. The multi-key editor is a second way out: it writes the part itself and the
 * rows here are then dropped.
 */
#include "parteditors/ZEditDropList.h"

#include "admx/ADMXTree.h"
#include "foundation/ListColumns.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "parteditors/DropListValues.h"
#include "parteditors/ZEditDropListMulti.h"
#include "platform/Ui.h"
#include "runstate/StartupState.h"
#include "templatemodel/EditDialogHelpers.h"
#include "templatemodel/EditRoutines.h"
#include "templatemodel/EditWorkingSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTreeWidget>

#include <array>

namespace {
// Serves both as the column heading and as the mark in the default row's cell. Later tests compare
// cells with this text, so it is data as well as display.
const QString kDefault = QStringLiteral("Default");
const QString kNewSelection = QStringLiteral("New Selection");
}  // namespace

// Builds the controls, connects them and only then calls Form_Load, so the row and panel handlers
// are already live when the first row is selected. The lower half has no fixed place: it hangs on
// the height of the value panel.
ZEditDropList::ZEditDropList(QWidget* beside, QWidget* parent)
    : PartEditorFrame(beside, QStringLiteral("ZEditDropList"), QStringLiteral("DropList Properties"), HelpContext,
                      parent) {
    Label3 = AddLabel(this, QStringLiteral("Label3"), QStringLiteral("Text:"), TwipsRect(120, 150, 2100, 255));
    Title = AddBox(this, QStringLiteral("Title"), TwipsRect(2280, 120, 7020, 315));
    Label1 = AddLabel(this, QStringLiteral("Label1"), QStringLiteral("Registry Key:"), TwipsRect(120, 530, 2100, 255));
    RegKey = AddBox(this, QStringLiteral("RegKey"), TwipsRect(2280, 500, 5720, 315));
    BrowseReg =
        MakeCommandButton(this, QStringLiteral("BrowseReg"), QStringLiteral("Browse"), TwipsRect(8100, 470, 1200, 375));
    Label2 = AddLabel(this, QStringLiteral("Label2"), QStringLiteral("Registry Value Name:"),
                      TwipsRect(120, 910, 2100, 255));
    RegKeyValueName = AddBox(this, QStringLiteral("RegKeyValueName"), TwipsRect(2280, 880, 5720, 315));
    AddDropDownOptions(*this, 1260, 2100, 2280, 4720, 2200);

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    SetUpListView(ListView1);
    ListView1->setHeaderLabels(
        {QStringLiteral("Displayed Option"), kDefault, QStringLiteral("Type"), QStringLiteral("Value")});
    ListView1->setGeometry(TwipsRect(120, 2040, 8000, 2700));
    // setColumnWidth takes pixels, so the twips are converted here. These are starting widths;
    // longer texts widen the name and value columns later.
    ListView1->setColumnWidth(ColName, 2700 / TwipsPerPixel);
    ListView1->setColumnWidth(ColDefault, 900 / TwipsPerPixel);
    ListView1->setColumnWidth(ColType, 1300 / TwipsPerPixel);
    ListView1->setColumnWidth(ColValue, 2700 / TwipsPerPixel);
    ShowCutCellTips(ListView1);
    Frame4 = new QFrame(this);
    Frame4->setObjectName(QStringLiteral("Frame4"));
    Frame4->setGeometry(TwipsRect(8200, 2900, 1150, 900));
    SelUp = MakeCommandButton(Frame4, QStringLiteral("SelUp"), QStringLiteral("Up"), TwipsRect(0, 0, 1100, 375));
    SelDown =
        MakeCommandButton(Frame4, QStringLiteral("SelDown"), QStringLiteral("Down"), TwipsRect(0, 480, 1100, 375));

    Frame5 = new QGroupBox(QStringLiteral("Edit Selected Entry"), this);
    Frame5->setObjectName(QStringLiteral("Frame5"));
    SelectionEdit = AddBox(Frame5, QStringLiteral("SelectionEdit"), TwipsRect(120, 300, 5200, 315));
    ValuePanel::Design design;
    design.DeleteCaption = QStringLiteral("Delete");
    design.MultiCaption = QStringLiteral("MultiLine String");
    design.PitchBoth = 275;
    design.PitchOther = 375;
    design.OptionWidth = 2000;
    design.BoxLeft = 2180;
    Panel = new ValuePanel(Frame5, 0, design);
    Panel->DeleteOpt->setObjectName(QStringLiteral("DelOpt"));
    // The rows: 275 twips apart with QWORD and Multi String offered, else 375.
    const bool both = QwordMultiLineSupport && ADMXEditing;
    // The panel's bottom edge sets all that follows. With 3000 twips, Frame5 is 3180 high, the
    // button row starts at 4860 + 3000 + 180 + 120 = 8160 and the window is 8160 + 555 + 120 =
    // 8835 high.
    const int panelBottom = Panel->LayOut(720, both, false);
    Frame5->setGeometry(TwipsRect(120, 4860, 9230, panelBottom + 180));

    const int buttonsTop = 4860 + panelBottom + 180 + 120;
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(TwipsRect(120, buttonsTop, 9230, 555));
    Command1 = MakeCommandButton(Frame1, QStringLiteral("Command1"), QStringLiteral("Use Multiple Keys"),
                                 TwipsRect(0, 30, 1900, 495));
    SelectionAdd = MakeCommandButton(Frame1, QStringLiteral("SelectionAdd"), QStringLiteral("Add New Entry"),
                                     TwipsRect(1960, 30, 1600, 495));
    SelectionDelete = MakeCommandButton(Frame1, QStringLiteral("SelectionDelete"), QStringLiteral("Delete"),
                                        TwipsRect(3620, 30, 1000, 495));
    MakeDefault = MakeCommandButton(Frame1, QStringLiteral("MakeDefault"), QStringLiteral("Make Default"),
                                    TwipsRect(4680, 30, 1400, 495));
    Helper = MakeCommandButton(Frame1, QStringLiteral("Helper"), QStringLiteral("Help"), TwipsRect(6140, 30, 960, 495));
    OkCmd = MakeCommandButton(Frame1, QStringLiteral("OkCmd"), QStringLiteral("Save "), TwipsRect(7160, 30, 990, 495));
    Cancel =
        MakeCommandButton(Frame1, QStringLiteral("Cancel"), QStringLiteral("Cancel"), TwipsRect(8210, 30, 1000, 495));
    resize(TwipsRect(0, 0, 9470, buttonsTop + 555 + 120).size());
    setMinimumSize(size());

    connect(BrowseReg, &QPushButton::clicked, this, &ZEditDropList::BrowseReg_Click);
    WatchKeyBox(RegKey);
    connect(ListView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { ListView1_ItemClick(item); });
    // A row reached by the arrow keys is selected as by a click.
    connect(ListView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now) {
        // ListView1_ItemClick sets CurrentEntry before it moves the list's current item, so the
        // signal it causes finds the two equal and doesn't enter the method again.
        if (now && now != CurrentEntry) ListView1_ItemClick(now);
    });
    connect(SelUp, &QPushButton::clicked, this, &ZEditDropList::SelUp_Click);
    connect(SelDown, &QPushButton::clicked, this, &ZEditDropList::SelDown_Click);
    connect(SelectionEdit, &QLineEdit::textChanged, this, &ZEditDropList::SelectionEdit_Change);
    connect(Command1, &QPushButton::clicked, this, &ZEditDropList::Command1_Click);
    connect(SelectionAdd, &QPushButton::clicked, this, &ZEditDropList::SelectionAdd_Click);
    connect(SelectionDelete, &QPushButton::clicked, this, &ZEditDropList::SelectionDelete_Click);
    connect(MakeDefault, &QPushButton::clicked, this, &ZEditDropList::MakeDefault_Click);
    connect(Helper, &QPushButton::clicked, this, &ZEditDropList::Helper_Click);
    connect(OkCmd, &QPushButton::clicked, this, &ZEditDropList::OkCmd_Click);
    connect(Cancel, &QPushButton::clicked, this, &ZEditDropList::Cancel_Click);
    connect(Title, &QLineEdit::returnPressed, this, &ZEditDropList::OkCmd_Click);
    Panel->Changed = [this] { LocalSaveChange(); };

    Form_Load();
}

void ZEditDropList::Form_Load() {
    SetUpClientExt(DropDownClientext, DropDownLabel4, ClienttextExplain);
    // resizeEvent does no layout while this list is empty. The layout is captured while the form
    // still has its design geometry, ahead of the restored position.
    layout_ = {LayoutEntry(QStringLiteral("Frame1"), 0, 100, 50, 0, 0),
               LayoutEntry(QStringLiteral("Frame4"), 0, 50, 100, 0, 0),
               LayoutEntry(QStringLiteral("Frame5"), 0, 100, 50, 0, 0),
               LayoutEntry(QStringLiteral("ListView1"), 0, 0, 0, 100, 100)};
    CaptureFormLayout(this, layout_);
    RestoreFormPosition(this, QString());

    const size_t at = EditedDropListIndex();
    const DropDownListPart& part = WorkDropDownListParts[at];
    ShowPartHeader(part, Title, DropDownClientext, DropDownRequired, DropDownNoSort);
    // A new part starts with the default key and an empty value name, which OK refuses until it is
    // filled. KeyList counts from 1, so a size of 1 or less means there is no key to show.
    if (EditPartIndex == 0) {
        RegKey->setText(DefaultRegKey);
    } else if (part.KeyList.size() > 1) {
        // An existing part's empty key stays empty: OK asks for one.
        RegKey->setText(part.KeyList[1].Key);
        RegKeyValueName->setText(part.KeyList[1].ValueName);
    }
    FilloutListview(1);

    PlaceBesideHost();
    FitScreenHeight(this);
    KeepFormOnScreen(this);
}

// Rebuilds the rows from the working part and selects one of them. ItemNames, the values and
// SelectIndex all count from 1, with slot 0 unused, while the tree counts its rows from 0.
void ZEditDropList::FilloutListview(qint32 SelectIndex) {
    const size_t at = EditedDropListIndex();
    const DropDownListPart& part = WorkDropDownListParts[at];
    // clear() deletes the row objects, so the pointer to one of them has to go first.
    CurrentEntry = nullptr;
    ListView1->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(qsizetype(part.ItemNames.size()));
    // The first dimension of Items is the key, and this editor shows key 1 alone. An option
    // without a stored value gets a default DropListItem instead of a read past the end.
    const std::vector<DropListItem>* values = part.Items.size() > 1 ? &part.Items[1] : nullptr;
    int widest = 0, widestName = 0;
    const QFont font = ListView1->font();
    for (size_t s = 1; s < part.ItemNames.size(); ++s) {
        const DropListItem item = values && s < values->size() ? (*values)[s] : DropListItem{};
        auto* row = new QTreeWidgetItem;
        row->setText(ColName, DropListItemName(part, s));
        if (part.Default == qint32(s)) row->setText(ColDefault, kDefault);
        row->setText(ColType, DropTypeName(item.ValueType));
        row->setText(ColValue, item.Value);
        widest = std::max(widest, TextWidth(font, item.Value));
        widestName = std::max(widestName, TextWidth(font, row->text(ColName)));
        rows << row;
    }
    ListView1->addTopLevelItems(rows);
    // Columns only grow. A widest value of 300 pixels asks for 324, and a column that is already
    // wider keeps its width.
    if (widest + 24 > ListView1->columnWidth(ColValue)) ListView1->setColumnWidth(ColValue, widest + 24);
    // The options show whole as well, however long a name.
    if (widestName + 24 > ListView1->columnWidth(ColName)) ListView1->setColumnWidth(ColName, widestName + 24);
    // A part without options gets one new row, which is selected as well, so the panel has a row
    // to edit from the start.
    if (rows.isEmpty()) {
        SelectionAdd_Click();
        return;
    }
    const int n = ListView1->topLevelItemCount();
    // Out-of-range requests are clamped: with 3 rows, 0 selects the first and 5 the last.
    const int pick = SelectIndex < 1 ? 1 : (SelectIndex > n ? n : SelectIndex);
    ListView1_ItemClick(ListView1->topLevelItem(pick - 1));
}

// Makes a row the edited one; clicks, arrow keys, adding, deleting and moving all come through
// here. It sets the buttons, the name box and the panel from the row's own cells.
void ZEditDropList::ListView1_ItemClick(QTreeWidgetItem* item) {
    if (!item) return;
    // This has to come before SetButtons. Filling the name box fires SelectionEdit_Change, which
    // writes to CurrentEntry; were the old row still current, it would take on the new row's name.
    CurrentEntry = item;
    ListView1->setCurrentItem(item);
    item->setSelected(true);
    // The panel is filled in steps, type first and then value. A change reported between the two
    // would otherwise store the new type with the previous row's value.
    panelLoading_ = true;
    SetButtons();
    ShowPanelCell(*Panel, {ValueTypeIndex(item->text(ColType)), item->text(ColValue)});
    panelLoading_ = false;
}

// CurrentEntry is dereferenced after the early return, so ShowSelectionButtons must return false
// when there is no current row. For a null row the index passed is -1.
void ZEditDropList::SetButtons() {
    const bool current = CurrentEntry != nullptr;
    if (!ShowSelectionButtons(*this, current, current && CurrentEntry->text(ColDefault) == kDefault,
                              ListView1->indexOfTopLevelItem(CurrentEntry), ListView1->topLevelItemCount()))
        return;
    SelectionEdit->setText(CurrentEntry->text(ColName));
}

void ZEditDropList::FitScreenHeight(QWidget* window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    if (window->height() > area.height()) {
        window->resize(window->width(), area.height());
        window->move(window->x(), area.top());
    } else if (window->y() + window->height() > area.bottom() + 1) {
        // QRect::bottom() is the last row inside the area, hence the + 1. In an area from 0 to
        // 1039, a window at 300 with height 800 would end at 1100, so it moves up to 1039 + 1 -
        // 800 = 240.
        window->move(window->x(), area.bottom() + 1 - window->height());
    }
}

// Reads the panel back into a type and a text for the row, the counterpart of ShowPanelCell.
DropListItem ZEditDropList::PanelCell(const ValuePanel& panel) {
    // The first chosen option in the order String, MultiLine String, Numeric,
    // QWORD decides; none of them is Delete. A number keeps its display form.
    const auto& box = panel.HexBox;
    if (panel.StringOpt->isChecked()) return {TypeString, panel.StringValue->text()};
    if (panel.MultiLineopt->isChecked()) return {TypeMulti, MultiValueFromLines(panel.MultiLineValue->toPlainText())};
    // With 255 in the decimal box and 0 and FF in the others, the text before trimming is "255 (0
    // FF ", and the result is "255 (0 FF)". Trimming comes before the closing bracket is added, so
    // empty boxes leave "255 ()".
    if (panel.NumericOpt->isChecked())
        return {TypeNumeric, (panel.NumericValue->text() + QStringLiteral(" (") + box[0]->text() + QLatin1Char(' ') +
                              box[1]->text() + QLatin1Char(' '))
                                     .trimmed() +
                                 QLatin1Char(')')};
    // The same form as for a number, but with the four boxes 2 to 5 inside the brackets.
    if (panel.QWORDOpt->isChecked())
        return {TypeQword,
                (panel.QwordValue->text() + QStringLiteral(" (") + box[2]->text() + QLatin1Char(' ') + box[3]->text() +
                 QLatin1Char(' ') + box[4]->text() + QLatin1Char(' ') + box[5]->text() + QLatin1Char(' '))
                        .trimmed() +
                    QLatin1Char(')')};
    return {TypeDelete, QString()};
}

// Copies the panel into the current row after a change. It does nothing while a row is being
// loaded or when no row is current.
void ZEditDropList::LocalSaveChange() {
    if (panelLoading_ || !CurrentEntry) return;
    const DropListItem cell = PanelCell(*Panel);
    CurrentEntry->setText(ColType, DropTypeName(cell.ValueType));
    CurrentEntry->setText(ColValue, cell.Value);
    FitValueColumn(cell.Value);
}

void ZEditDropList::FitValueColumn(const QString& text) {
    const int wanted = TextWidth(ListView1->font(), text) + 24;
    if (wanted > ListView1->columnWidth(ColValue)) ListView1->setColumnWidth(ColValue, wanted);
}

// Adds up the advances of the single characters, which leaves out kerning, so the result is an
// estimate. For "aab" the font is asked once for a and once for b; characters from 128 up are
// measured at each occurrence.
int ZEditDropList::TextWidth(const QFont& font, const QString& text) {
    // The advances of the ASCII characters, measured once per font.
    static QFont measured;
    static std::array<int, 128> ascii{};
    static bool filled = false;
    const QFontMetrics metrics(font);
    // The table is shared by all calls and valid for one font. Another font resets it to -1, the
    // mark for a character not yet measured.
    if (!filled || !(font == measured)) {
        ascii.fill(-1);
        measured = font;
        filled = true;
    }
    int width = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 128) {
            width += metrics.horizontalAdvance(c);
            continue;
        }
        int& w = ascii[u];
        if (w < 0) w = metrics.horizontalAdvance(c);
        width += w;
    }
    return width;
}

// Chooses the type before setting the value in each case. Numbers pass through StoredDropValue
// because the row may hold the display form with its brackets, and multi-line values are turned
// into lines that PanelCell joins again.
void ZEditDropList::ShowPanelCell(ValuePanel& panel, const DropListItem& cell) {
    switch (cell.ValueType) {
        case TypeString:
            panel.Choose(TypeString);
            panel.StringValue->setText(cell.Value);
            break;
        case TypeMulti:
            panel.Choose(TypeMulti);
            panel.MultiLineValue->setPlainText(MultiValueLines(cell.Value));
            break;
        case TypeNumeric:
            panel.Choose(TypeNumeric);
            panel.NumericValue->setText(StoredDropValue(TypeNumeric, cell.Value));
            // The shown decimal box converts by itself; behind Hex the boxes need it.
            if (panel.NumericValue->isHidden()) panel.FillHexFromDecimal();
            break;
        case TypeQword:
            panel.Choose(TypeQword);
            panel.QwordValue->setText(StoredDropValue(TypeQword, cell.Value));
            // isHidden() is the right test even before the dialog is shown: it tells whether the
            // box itself is hidden, while isVisible() would be false for a child of a window not
            // yet on screen.
            if (panel.QwordValue->isHidden()) panel.FillHexFromDecimal();
            break;
        case TypeDelete: panel.Choose(TypeDelete); break;
        // An unknown type leaves the panel as it was.
        default: break;
    }
}

// Picks the box to put the cursor in, following the decimal or hex display now chosen. In hex that
// is the first box of the group: 0 for a number, 2 for a QWORD. Kinds other than these two must
// not be passed, as they would get the QWORD box.
QLineEdit* ZEditDropList::NumberBox(const ValuePanel& panel, short kind) {
    return kind == TypeNumeric ? (panel.HexDisp->isChecked() ? panel.HexBox[0] : panel.NumericValue)
                               : (panel.QwordHexDisp->isChecked() ? panel.HexBox[2] : panel.QwordValue);
}

void ZEditDropList::ShowPartHeader(const DropDownListPart& part, QLineEdit* title, QComboBox* clientExt,
                                   QCheckBox* required, QCheckBox* noSort) {
    title->setText(part.Text);
    // Setting the edit text rather than an index also shows an extension that is not in the box's
    // list; it needs an editable combo box.
    clientExt->setEditText(part.ClientExt);
    required->setChecked(part.Required);
    noSort->setChecked(part.NoSort);
}

// The reverse of ShowPartHeader, which also passes the title on through EditPartTitle.
void ZEditDropList::TakePartHeader(DropDownListPart& part, const QLineEdit* title, const QComboBox* clientExt,
                                   const QCheckBox* required, const QCheckBox* noSort) {
    part.Text = title->text();
    EditPartTitle = title->text();
    part.ClientExt = clientExt->currentText();
    part.Required = required->isChecked();
    part.NoSort = noSort->isChecked();
}

// Takes the names and the default from the rows; types and values are left to the caller. Three
// rows give arrays of four, with slot 0 unused. The typed texts go into PendingNames, while
// ItemNames only changes its length: added options get 0 and surplus ones are cut off.
void ZEditDropList::TakeSelections(DropDownListPart& part, const QTreeWidget* list) {
    const size_t n = size_t(list->topLevelItemCount());
    // Name entries are kept by position.
    part.ItemNames.resize(n + 1, 0);
    // Options count from 1, so 0 stands for no default and remains when no row is marked.
    part.Default = 0;
    part.PendingNames.assign(n + 1, QString());
    for (size_t s = 1; s <= n; ++s) {
        const QTreeWidgetItem* row = list->topLevelItem(int(s) - 1);
        part.PendingNames[s] = row->text(ColName);
        if (row->text(ColDefault) == kDefault) part.Default = qint32(s);
    }
}

void ZEditDropList::SelectionEdit_Change() {
    if (CurrentEntry) CurrentEntry->setText(ColName, SelectionEdit->text());
}

// Appends a String row with the value 0 and selects it, ready for editing. FilloutListview uses it
// too when a part has no options.
void ZEditDropList::SelectionAdd_Click() {
    auto* row = new QTreeWidgetItem;
    row->setText(ColName, kNewSelection);
    row->setText(ColType, ValueTypeNames[TypeString]);
    row->setText(ColValue, QStringLiteral("0"));
    ListView1->addTopLevelItem(row);
    ListView1_ItemClick(row);
}

// Deletes the current row but keeps at least one, since OK refuses an empty list.
void ZEditDropList::SelectionDelete_Click() {
    const int n = ListView1->topLevelItemCount();
    if (n < 2) {
        MsgBox(QStringLiteral("You cannot delete the last entry"), vbOKOnly);
        return;
    }
    if (!CurrentEntry) return;
    const int p = ListView1->indexOfTopLevelItem(CurrentEntry);
    QTreeWidgetItem* gone = CurrentEntry;
    // Cleared before the row is deleted, so that no handler run by the removal can write to it.
    // Its position was taken above, while it was still in the list.
    CurrentEntry = nullptr;
    // The row taking its place is selected below, not by the list's own move.
    panelLoading_ = true;
    // takeTopLevelItem gives ownership to the caller, so the row must be deleted here.
    delete ListView1->takeTopLevelItem(p);
    panelLoading_ = false;
    Q_UNUSED(gone);
    // The row that followed moves up into position p and is selected. After deleting the last of 4
    // rows, p is 3 and the highest index is 2, so the new last row is taken.
    ListView1_ItemClick(ListView1->topLevelItem(std::min(p, ListView1->topLevelItemCount() - 1)));
}

// Moves the current option by exchanging cell texts; the row objects stay where they are. Beyond
// either end topLevelItem returns null and nothing happens. With A, B, C and B current, -1 gives
// B, A, C and selects the first row, so the same option stays selected.
void ZEditDropList::SwapView1(int Offset) {
    if (!CurrentEntry) return;
    const int p = ListView1->indexOfTopLevelItem(CurrentEntry);
    QTreeWidgetItem* other = ListView1->topLevelItem(p + Offset);
    if (!other) return;
    // Runs over all four columns, so the default mark travels with its option. It relies on the
    // column constants being consecutive from ColName to ColValue.
    for (int c = ColName; c <= ColValue; ++c) {
        const QString t = CurrentEntry->text(c);
        CurrentEntry->setText(c, other->text(c));
        other->setText(c, t);
    }
    ListView1_ItemClick(other);
}

// One button both sets and clears the default, and its caption tells which. SetButtons then passes
// on the row's new state.
void ZEditDropList::MakeDefault_Click() {
    const bool make = MakeDefault->text() == QStringLiteral("Make Default");
    MarkDefault(ListView1, make ? CurrentEntry : nullptr);
    SetButtons();
}

// Clears the marks before setting one, so at most one row is the default; a null row leaves none.
// TakeSelections depends on this, as it would keep the last of several marks.
void ZEditDropList::MarkDefault(QTreeWidget* list, QTreeWidgetItem* row) {
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        QTreeWidgetItem* other = list->topLevelItem(r);
        if (!other->text(ColDefault).isEmpty()) other->setText(ColDefault, QString());
    }
    if (row) row->setText(ColDefault, kDefault);
}

// Hands the part over to the multi-key editor. CancelFlag is set beforehand, so unless that editor
// resets it to 0, this dialog stays open with its rows. Edits made here are not written to the
// part in either case.
void ZEditDropList::Command1_Click() {
    // The multi-key editor starts from the working record as it was.
    CancelFlag = VbTrue;
    {
        ZEditDropListMulti multi(Host(), this);
        ShowModal(&multi);
    }
    if (CancelFlag != 0) return;
    // The part is what the multi-key editor wrote.
    FinishOk();
}

// The rows keep their kinds and values, whatever the chosen value is.
void ZEditDropList::BrowseReg_Click() { BrowseForKey(RegKey, RegKeyValueName); }

// Makes all its checks before the first write, so a refused OK leaves the working part unchanged
// and the dialog open.
void ZEditDropList::OkCmd_Click() {
    const int n = ListView1->topLevelItemCount();
    if (n == 0) {
        MsgBox(QStringLiteral("You must define at least one Selection"), vbOKOnly);
        return;
    }
    // A key of blanks is no key; the key is stored as typed.
    if (RegKey->text().trimmed().isEmpty()) {
        Refuse(QStringLiteral("You must define a Registry Key"), RegKey);
        return;
    }
    if (RegKeyValueName->text().isEmpty()) {
        Refuse(QStringLiteral("You must define a Registry Key Value"), RegKeyValueName);
        return;
    }
    // Both arrays count from 1 with slot 0 unused, like the part's own, so row r goes into slot r
    // + 1.
    std::vector<DropValueEntry> entries(size_t(n) + 1);
    std::vector<short> kinds(size_t(n) + 1);
    for (int r = 0; r < n; ++r) {
        const QTreeWidgetItem* row = ListView1->topLevelItem(r);
        const QString type = row->text(ColType);
        const short kind = ValueTypeIndex(type);
        kinds[size_t(r) + 1] = kind;
        // The range check, the clash check and the part all use this stored form, not the display
        // text in the row.
        entries[size_t(r) + 1] = {type, StoredDropValue(kind, row->text(ColValue))};
        // A number the registry cannot hold never reaches the template.
        if ((kind == TypeNumeric || kind == TypeQword) && !DropValueInRange(kind, entries[size_t(r) + 1].Value)) {
            // Selecting the row loads it into the panel first; only then is the panel on this
            // kind, with the box to be corrected ready for the focus.
            ListView1_ItemClick(ListView1->topLevelItem(r));
            NumberBox(*Panel, kind)->setFocus();
            return;
        }
    }
    // The pair are option numbers from 1, and 0 means no clash. A result of 1 and 3 names the rows
    // at 0 and 2.
    const auto [i, j] = FirstDropClash(entries);
    if (i > 0) {
        MsgBox(DropClashMessage(ListView1->topLevelItem(i - 1)->text(ColName),
                                ListView1->topLevelItem(j - 1)->text(ColName)),
               vbOKOnly);
        return;
    }
    // Comes after the last check, so a refused key is not passed on.
    TakeDefaultKey(RegKey->text());
    const size_t at = EditedDropListIndex();
    DropDownListPart& part = WorkDropDownListParts[at];
    TakePartHeader(part, Title, DropDownClientext, DropDownRequired, DropDownNoSort);
    TakeSelections(part, ListView1);
    // A larger key dimension stays as it is.
    part.KeyList.resize(2);
    if (part.Items.size() < 11) part.Items.resize(11);
    // Each key row gets one slot per option plus slot 0, even though only key 1 is filled below.
    // Values of the other keys stay at their positions, and new slots are default items.
    for (auto& keyRow : part.Items) keyRow.resize(size_t(n) + 1);
    part.KeyList[1] = {RegKey->text(), RegKeyValueName->text()};
    for (size_t s = 1; s <= size_t(n); ++s) part.Items[1][s] = {kinds[s], entries[s].Value};
    FinishOk();
}

// Accepting, rejecting and closing the window all end in done, so the position is saved either
// way, and before the base class hides the dialog.
void ZEditDropList::done(int result) {
    SaveFormPosition(this, QString());
    QDialog::done(result);
}

void ZEditDropList::Form_Resize() { ResizeFormControls(this, layout_); }

// Resizes that come before Form_Load has set up the layout are passed to the base class only.
void ZEditDropList::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (!layout_.empty()) Form_Resize();
}
