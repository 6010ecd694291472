/*
 * Edits a drop-down list part that writes to several registry keys: a grid of values with one cell
 * for each key and selection, MultiKeyValues[key][selection], both counted from 1. Two tabs show
 * the same grid from either side; in each, a master list (ListView1) picks a selection or a key, a
 * second list (ListView2) shows its cells, and a value panel edits the chosen one. Form_Load
 * copies the working record into the lists and the grid, panel edits go straight to the grid, and
 * OkCmd_Click checks and writes it all back. Changes to the rows alter list and grid together and
 * then call RebuildListViews, which refills the second lists and reselects. panelLoading_ marks
 * changes made by the code itself, so that their signals are not taken for the user's.
 */
#include "parteditors/ZEditDropListMulti.h"

#include "admx/ADMXTree.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "parteditors/DropListValues.h"
#include "parteditors/ZDropEditReg.h"
#include "parteditors/ZEditDropList.h"
#include "platform/Ui.h"
#include "runstate/StartupState.h"
#include "templatemodel/EditDialogHelpers.h"
#include "templatemodel/EditRoutines.h"
#include "templatemodel/EditWorkingSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>

namespace {
// The two lists of a pair share one name and differ by index, which is how the layout entries in
// Form_Load tell them apart.
QTreeWidget* List(QWidget* parent, const QString& name, short index, const QStringList& headers, const QRect& at) {
    auto* l = new QTreeWidget(parent);
    SetControlArrayMember(l, name, index);
    SetUpListView(l);
    l->setHeaderLabels(headers);
    l->setGeometry(at);
    return l;
}

QGroupBox* Group(QWidget* parent, const QString& name, const QString& caption, const QRect& at) {
    auto* g = new QGroupBox(caption, parent);
    g->setObjectName(name);
    g->setGeometry(at);
    return g;
}

// Saved value grids may be ragged or lack rows; every key row gets every
// selection.
void Square(std::vector<std::vector<DropListItem>>& grid, size_t keyRows, size_t selections) {
    // Sizes count the unused slot 0, so three selections need rows of four cells. The grid only
    // grows here: rows or cells beyond the wanted size are kept, and added cells are default ones.
    if (grid.size() < keyRows) grid.resize(keyRows);
    for (auto& row : grid)
        if (row.size() < selections) row.resize(selections);
}

// Serves as column heading and as the mark in a row. SetButtons compares the mark with this text,
// so it has to stay the same as what ZEditDropList::MarkDefault writes.
const QString kDefaultZEditDropListMulti = QStringLiteral("Default");

// Holds a reference to the dialog's button pointer, so ButtonRow can create the button and set the
// member in one step.
struct RowButton {
    QPushButton*& button;
    QString name;
    QString caption;
    int width;  // twips
};

// A frame of buttons side by side from its left edge, 30 twips apart.
QFrame* ButtonRow(QWidget* parent, const QString& name, std::initializer_list<RowButton> buttons) {
    // The frame gets no geometry here; the constructor places it once the page height is known.
    // The widths must fit that place: the five buttons of Frame6 end at 560 + 740 + 1760 + 560 +
    // 640 plus four gaps of 30, which is exactly its 4380 twips.
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    int left = 0;
    for (const RowButton& b : buttons) {
        b.button = MakeCommandButton(frame, b.name, b.caption, TwipsRect(left, 0, b.width, 375));
        left += b.width + 30;
    }
    return frame;
}

// Design places (twips) inside a tab page.
constexpr int kMasterWidth = 4620;
// The master frame starts at 60 and is 4620 wide, so it ends at 4680; another 60 of gap gives
// 4740.
constexpr int kValueLeft = 4740;
constexpr int kValueWidth = 6300;
constexpr int kValueListHeight = 2760;
// Below the value list by the same gap: 60 + 2760 + 60.
constexpr int kPanelTop = 2880;
}  // namespace

// Controls whose height depends on the value panels are created with an empty or zero-height
// rectangle and placed after the panels are laid out. Form_Load comes last because it captures the
// finished geometry and fills lists that must already exist.
ZEditDropListMulti::ZEditDropListMulti(QWidget* beside, QWidget* parent)
    : PartEditorFrame(beside, QStringLiteral("ZEditDropListMulti"), QStringLiteral("DropList Properties (Multi Key)"),
                      HelpContext, parent) {
    Label3 = AddLabel(this, QStringLiteral("Label3"), QStringLiteral("Text:"), TwipsRect(120, 150, 1300, 255));
    Title = AddBox(this, QStringLiteral("Title"), TwipsRect(1440, 120, kValueLeft + kValueWidth + 180 - 1500, 315));
    AddDropDownOptions(*this, 500, 1300, 1440, 5200, 3580);

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    auto* page0 = new QWidget;
    auto* page1 = new QWidget;
    SSTab1->addTab(page0, QStringLiteral("View By Selection"));
    SSTab1->addTab(page1, QStringLiteral("View By Registry Key"));

    // Decides the row spacing of both panels and, through their height, the height of the pages
    // and the window.
    const bool both = QwordMultiLineSupport && ADMXEditing;
    // View 0: the selections.
    DropDownSelectionFrame =
        Group(page0, QStringLiteral("DropDownSelectionFrame"), QStringLiteral("Selections"), QRect());
    ListView1[0] = List(DropDownSelectionFrame, QStringLiteral("ListView1"), 0,
                        {QStringLiteral("Displayed Option"), kDefaultZEditDropListMulti}, TwipsRect(120, 300, 4380, 0));
    ListView1[0]->setColumnWidth(0, 3000 / TwipsPerPixel);
    SelectionEdit = AddBox(DropDownSelectionFrame, QStringLiteral("SelectionEdit"), QRect());
    Frame4 = ButtonRow(DropDownSelectionFrame, QStringLiteral("Frame4"),
                       {{SelectionAdd, QStringLiteral("SelectionAdd"), QStringLiteral("Add"), 640},
                        {SelectionDelete, QStringLiteral("SelectionDelete"), QStringLiteral("Delete"), 800},
                        {MakeDefault, QStringLiteral("MakeDefault"), QStringLiteral("Make Default"), 1440},
                        {SelUp, QStringLiteral("SelUp"), QStringLiteral("Up"), 620},
                        {SelDown, QStringLiteral("SelDown"), QStringLiteral("Down"), 700}});
    DropDownValueFrame = Group(page0, QStringLiteral("DropDownValueFrame"), QStringLiteral("Values for ''"),
                               TwipsRect(kValueLeft, 60, kValueWidth, kValueListHeight));
    ListView2[0] = List(
        DropDownValueFrame, QStringLiteral("ListView2"), 0,
        {QStringLiteral("Registry Key"), QStringLiteral("Value Name"), QStringLiteral("Type"), QStringLiteral("Value")},
        TwipsRect(120, 300, kValueWidth - 240, kValueListHeight - 420));
    ListView2[0]->setColumnWidth(1, 1200 / TwipsPerPixel);
    ListView2[0]->setColumnWidth(2, 1000 / TwipsPerPixel);
    ListView2[0]->setColumnWidth(3, 1600 / TwipsPerPixel);
    Frame5 = Group(page0, QStringLiteral("Frame5"), QString(), QRect());

    // View 1: the keys.
    Frame3 = Group(page1, QStringLiteral("Frame3"), QStringLiteral("Registry Keys"), QRect());
    ListView1[1] = List(Frame3, QStringLiteral("ListView1"), 1,
                        {QStringLiteral("Registry Key"), QStringLiteral("Value Name")}, TwipsRect(120, 300, 4380, 0));
    ListView1[1]->setColumnWidth(0, 2600 / TwipsPerPixel);
    Frame6 = ButtonRow(Frame3, QStringLiteral("Frame6"),
                       {{RegKeysAdd, QStringLiteral("RegKeysAdd"), QStringLiteral("Add"), 560},
                        {RegKeysDelete, QStringLiteral("RegKeysDelete"), QStringLiteral("Delete"), 740},
                        {RegKeysEdit, QStringLiteral("RegKeysEdit"), QStringLiteral("Edit Registry Key"), 1760},
                        {RegUp, QStringLiteral("RegUp"), QStringLiteral("Up"), 560},
                        {RegDown, QStringLiteral("RegDown"), QStringLiteral("Down"), 640}});
    Frame2 = Group(page1, QStringLiteral("Frame2"), QStringLiteral("Entries for Registry key ''"),
                   TwipsRect(kValueLeft, 60, kValueWidth, kValueListHeight));
    ListView2[1] = List(Frame2, QStringLiteral("ListView2"), 1,
                        {QStringLiteral("Selection"), QStringLiteral("Type"), QStringLiteral("Value")},
                        TwipsRect(120, 300, kValueWidth - 240, kValueListHeight - 420));
    ListView2[1]->setColumnWidth(1, 1000 / TwipsPerPixel);
    ListView2[1]->setColumnWidth(2, 2500 / TwipsPerPixel);
    Frame7 = Group(page1, QStringLiteral("Frame7"), QString(), QRect());

    // The value panels, 260 twips a row with QWORD and Multi String offered, else 400.
    ValuePanel::Design design;
    design.DeleteCaption = QStringLiteral("Delete");
    design.MultiCaption = QStringLiteral("MultiLine String");
    design.OptionWidth = 2000;
    design.BoxLeft = 2180;
    int panelBottom = 0;
    // Both panels are laid out with the same design and arguments, so the bottom kept from the
    // second pass serves for both frames.
    for (short v = 0; v < 2; ++v) {
        QGroupBox* frame = v == 0 ? Frame5 : Frame7;
        Panel[size_t(v)] = new ValuePanel(frame, v, design);
        Panel[size_t(v)]->DeleteOpt->setObjectName(QStringLiteral("DelOpt"));
        panelBottom = Panel[size_t(v)]->LayOut(180, both, false);
    }
    // The heights are worked out from the panel upwards. With panelBottom 2400 the panel frame is
    // 2550 high, the page 2880 + 2550 + 60 = 5490 and the master frame 5370; both frames then end
    // at 5430, 60 above the page's end.
    const int panelHeight = panelBottom + 150;
    const int pageHeight = kPanelTop + panelHeight + 60;
    const int masterHeight = pageHeight - 120;
    for (QGroupBox* frame : {Frame5, Frame7})
        frame->setGeometry(TwipsRect(kValueLeft, kPanelTop, kValueWidth, panelHeight));
    DropDownSelectionFrame->setGeometry(TwipsRect(60, 60, kMasterWidth, masterHeight));
    Frame3->setGeometry(TwipsRect(60, 60, kMasterWidth, masterHeight));
    // The 900 left below the list hold the edit box and the button row. The key list further down
    // reserves only 540, as its tab has no edit box.
    ListView1[0]->setGeometry(TwipsRect(120, 300, 4380, masterHeight - 300 - 900));
    SelectionEdit->setGeometry(TwipsRect(120, masterHeight - 840, 4380, 315));
    Frame4->setGeometry(TwipsRect(120, masterHeight - 480, 4380, 375));
    ListView1[1]->setGeometry(TwipsRect(120, 300, 4380, masterHeight - 300 - 540));
    Frame6->setGeometry(TwipsRect(120, masterHeight - 480, 4380, 375));
    const int tabTop = 1260;
    // The tab bar's height depends on font and style, so it is asked for in pixels and turned into
    // twips; everything below the tabs moves with it.
    const int tabBar = SSTab1->tabBar()->sizeHint().height() * TwipsPerPixel + 90;
    SSTab1->setGeometry(TwipsRect(60, tabTop, kValueLeft + kValueWidth + 180, pageHeight + tabBar));
    const int buttonsTop = tabTop + pageHeight + tabBar + 90;
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(TwipsRect(kValueLeft + kValueWidth + 180 - 4740, buttonsTop, 4800, 555));
    OkCmd = MakeCommandButton(Frame1, QStringLiteral("OkCmd"), QStringLiteral("Save "), TwipsRect(0, 30, 1500, 495));
    Cancel =
        MakeCommandButton(Frame1, QStringLiteral("Cancel"), QStringLiteral("Cancel"), TwipsRect(1620, 30, 1500, 495));
    Helper =
        MakeCommandButton(Frame1, QStringLiteral("Helper"), QStringLiteral("Help"), TwipsRect(3240, 30, 1500, 495));
    resize(TwipsRect(0, 0, kValueLeft + kValueWidth + 360, buttonsTop + 555 + 90).size());
    setMinimumSize(size());

    for (short v = 0; v < 2; ++v) {
        // A mouse click usually arrives twice, first as a change of the current item and then as
        // this signal. Handling the same row again just reloads it from the grid.
        connect(ListView1[size_t(v)], &QTreeWidget::itemClicked, this,
                [this, v](QTreeWidgetItem* item) { ListView1_ItemClick(v, item); });
        connect(ListView2[size_t(v)], &QTreeWidget::itemClicked, this,
                [this, v](QTreeWidgetItem* item) { ListView2_ItemClick(v, item); });
        // A row reached by the arrow keys is selected as by a click.
        connect(ListView1[size_t(v)], &QTreeWidget::currentItemChanged, this, [this, v](QTreeWidgetItem* now) {
            // ListView1_ItemClick itself sets the current item, which raises this signal again.
            // The comparison with MultiListItem and the panelLoading_ test stop it from calling
            // itself.
            if (now && now != MultiListItem[size_t(v)] && !panelLoading_) ListView1_ItemClick(v, now);
        });
        connect(ListView2[size_t(v)], &QTreeWidget::currentItemChanged, this, [this, v](QTreeWidgetItem* now) {
            if (now && now != MultiValueItem[size_t(v)] && !panelLoading_) ListView2_ItemClick(v, now);
        });
        // Each edit in a panel is stored at once, so changing rows or tabs needs no separate save
        // step.
        Panel[size_t(v)]->Changed = [this, v] { LocalSaveChange(v); };
    }
    connect(ListView1[1], &QTreeWidget::itemDoubleClicked, this, [this] { RegKeysEdit_Click(); });
    connect(SelectionAdd, &QPushButton::clicked, this, &ZEditDropListMulti::SelectionAdd_Click);
    connect(SelectionDelete, &QPushButton::clicked, this, &ZEditDropListMulti::SelectionDelete_Click);
    // textChanged also fires when SetButtons fills the box; SelectionEdit_Change ignores that
    // through panelLoading_.
    connect(SelectionEdit, &QLineEdit::textChanged, this, &ZEditDropListMulti::SelectionEdit_Change);
    connect(MakeDefault, &QPushButton::clicked, this, &ZEditDropListMulti::MakeDefault_Click);
    connect(SelUp, &QPushButton::clicked, this, [this] { SwapView1(0, -1); });
    connect(SelDown, &QPushButton::clicked, this, [this] { SwapView1(0, +1); });
    connect(RegKeysAdd, &QPushButton::clicked, this, &ZEditDropListMulti::RegKeysAdd_Click);
    connect(RegKeysDelete, &QPushButton::clicked, this, &ZEditDropListMulti::RegKeysDelete_Click);
    connect(RegKeysEdit, &QPushButton::clicked, this, &ZEditDropListMulti::RegKeysEdit_Click);
    connect(RegUp, &QPushButton::clicked, this, [this] { SwapView1(1, -1); });
    connect(RegDown, &QPushButton::clicked, this, [this] { SwapView1(1, +1); });
    connect(OkCmd, &QPushButton::clicked, this, &ZEditDropListMulti::OkCmd_Click);
    connect(Cancel, &QPushButton::clicked, this, &ZEditDropListMulti::Cancel_Click);
    connect(Helper, &QPushButton::clicked, this, &ZEditDropListMulti::Helper_Click);
    connect(Title, &QLineEdit::returnPressed, this, &ZEditDropListMulti::OkCmd_Click);

    Form_Load();
}

// Loads the working record into the dialog without changing it. The order matters: the layout is
// captured at design size before a saved position can resize the window, and RebuildListViews runs
// last because it needs the master lists, their indexes and the grid.
void ZEditDropListMulti::Form_Load() {
    SetUpClientExt(DropDownClientext, DropDownLabel4, ClienttextExplain);
    layout_ = {LayoutEntry(QStringLiteral("Frame1"), 0, 100, 100, 0, 0),
               LayoutEntry(QStringLiteral("SSTab1"), 0, 0, 0, 100, 100),
               LayoutEntry(QStringLiteral("DropDownSelectionFrame"), 0, 0, 0, 0, 100),
               LayoutEntry(QStringLiteral("Frame3"), 0, 0, 0, 0, 100),
               LayoutEntry(QStringLiteral("Frame2"), 0, 0, 0, 100, 100),
               LayoutEntry(QStringLiteral("DropDownValueFrame"), 0, 0, 0, 100, 100),
               LayoutEntry(QStringLiteral("Frame4"), 0, 100, 0, 0, 0),
               LayoutEntry(QStringLiteral("Frame6"), 0, 100, 0, 0, 0),
               LayoutEntry(QStringLiteral("SelectionEdit"), 0, 100, 0, 0, 0),
               LayoutEntry(QStringLiteral("Frame5"), 0, 100, 50, 0, 0),
               LayoutEntry(QStringLiteral("Frame7"), 0, 100, 50, 0, 0),
               LayoutEntry(QStringLiteral("ListView1"), 0, 0, 0, 0, 100),
               LayoutEntry(QStringLiteral("ListView1"), 1, 0, 0, 0, 100),
               LayoutEntry(QStringLiteral("ListView2"), 0, 0, 0, 100, 100),
               LayoutEntry(QStringLiteral("ListView2"), 1, 0, 0, 100, 100)};
    CaptureFormLayout(this, layout_);
    RestoreFormPosition(this, QString());

    const size_t at = EditedDropListIndex();
    const DropDownListPart& part = WorkDropDownListParts[at];
    ZEditDropList::ShowPartHeader(part, Title, DropDownClientext, DropDownRequired, DropDownNoSort);
    // Indexes count from 1 and 0 means no row. The master indexes become 1 below where a list has
    // rows; RebuildListViews does the same for the value indexes.
    MultiListIndex = {0, 0};
    MultiValueIndex = {0, 0};
    // The rows are gathered first and added in one call, so the list is not told of them one by
    // one.
    QList<QTreeWidgetItem*> selections;
    for (size_t s = 1; s < part.ItemNames.size(); ++s) {
        auto* row = new QTreeWidgetItem;
        row->setText(0, DropListItemName(part, s));
        // The loop starts at 1, so a Default of 0 marks no row.
        if (part.Default == qint32(s)) row->setText(1, kDefaultZEditDropListMulti);
        selections << row;
    }
    ListView1[0]->addTopLevelItems(selections);
    for (size_t k = 1; k < part.KeyList.size(); ++k) {
        auto* row = new QTreeWidgetItem(ListView1[1]);
        row->setText(0, part.KeyList[k].Key);
        row->setText(1, part.KeyList[k].ValueName);
    }
    for (short v = 0; v < 2; ++v)
        if (ListView1[size_t(v)]->topLevelItemCount() > 0) MultiListIndex[size_t(v)] = 1;
    // The edits go to this copy, so Cancel has nothing to undo in the working record.
    MultiKeyValues = part.Items;
    // Room for at least ten keys besides slot 0. A part with three keys has a KeyList of four, yet
    // gets 11 rows: 1 to 3 in use, 4 to 10 spare. The number of keys is therefore the row count of
    // ListView1[1], not the size of the grid.
    Square(MultiKeyValues, std::max<size_t>(11, part.KeyList.size()), part.ItemNames.size());

    PlaceBesideHost();
    ZEditDropList::FitScreenHeight(this);
    KeepFormOnScreen(this);
    RebuildListViews();
}

// Returns null for index 0 and for anything outside the grid, so callers can pass an index that
// means "no row". The key comes first here, while SetIt and UpdateEntry take the selection first;
// both are qint32, so the compiler does not notice a mix-up. The pointer is good only until the
// grid is resized.
DropListItem* ZEditDropListMulti::Cell(qint32 k, qint32 s) {
    if (k < 1 || s < 1 || size_t(k) >= MultiKeyValues.size() || size_t(s) >= MultiKeyValues[size_t(k)].size())
        return nullptr;
    return &MultiKeyValues[size_t(k)][size_t(s)];
}

// The result counts from 1, to match the grid. A null row gives 0, and so does a row that is not
// in the list, since Qt then answers -1.
qint32 ZEditDropListMulti::RowIndex(QTreeWidget* list, QTreeWidgetItem* row) {
    return row ? list->indexOfTopLevelItem(row) + 1 : 0;
}

// Writes the type into typeColumn and the value into the column after it. The row need not be in a
// list yet, which RebuildListViews uses.
void ZEditDropListMulti::ShowCell(QTreeWidgetItem* row, int typeColumn, qint32 k, qint32 s, bool grouped) {
    const DropListItem* c = Cell(k, s);
    if (!row || !c) return;
    row->setText(typeColumn, DropTypeName(c->ValueType));
    QString shown = c->Value;
    // A number may be in its plain form, as loaded, or in the display form the panel leaves, such
    // as "123 (0000 007B)". Taking the stored form first makes both come out the same.
    if (c->ValueType == TypeNumeric || c->ValueType == TypeQword)
        shown = DropValueDisplay(StoredDropValue(c->ValueType, c->Value), c->ValueType == TypeQword, grouped);
    row->setText(typeColumn + 1, shown);
}

// Makes a row the chosen one of its view: records it, refills the value list from the grid, then
// selects a value row, which loads the panel. The previous state of panelLoading_ is put back
// instead of false, because RebuildListViews calls this while its own guard is on.
void ZEditDropListMulti::ListView1_ItemClick(short v, QTreeWidgetItem* item) {
    if (!item) return;
    QTreeWidget* master = ListView1[size_t(v)];
    QTreeWidget* values = ListView2[size_t(v)];
    const bool was = panelLoading_;
    panelLoading_ = true;
    // Recorded before setCurrentItem, so the signal that call raises already finds the row
    // registered.
    MultiListItem[size_t(v)] = item;
    MultiListIndex[size_t(v)] = RowIndex(master, item);
    master->setCurrentItem(item);
    item->setSelected(true);
    const qint32 at = MultiListIndex[size_t(v)];
    if (v == 1) {
        Frame2->setTitle(QStringLiteral("Entries for Registry key '") + item->text(0) + QLatin1Char('\\') +
                         item->text(1) + QLatin1Char('\''));
        SetButtons2();
        // In this view the master gives the key and the rows are selections; in the other branch
        // it is the reverse. Value row 2 under master row 3 is cell (key 3, selection 2) here and
        // (key 2, selection 3) there.
        for (int r = 0; r < values->topLevelItemCount(); ++r) ShowCell(values->topLevelItem(r), 1, at, r + 1, false);
    } else {
        DropDownValueFrame->setTitle(QStringLiteral("Values for '") + item->text(0) + QLatin1Char('\''));
        SetButtons();
        for (int r = 0; r < values->topLevelItemCount(); ++r) ShowCell(values->topLevelItem(r), 2, r + 1, at, true);
        // This caption is more than a label: MakeDefault_Click reads it to decide whether to set
        // or clear the mark.
        MakeDefault->setText(item->text(1).isEmpty() ? QStringLiteral("Make Default")
                                                     : QStringLiteral("Clear Default"));
    }
    // The values are shown whole.
    const int column = v == 0 ? 3 : 2;
    int widest = 0;
    const QFont font = values->font();
    for (int r = 0; r < values->topLevelItemCount(); ++r)
        widest = std::max(widest, ZEditDropList::TextWidth(font, values->topLevelItem(r)->text(column)));
    // The column is only ever widened here, with 24 pixels to spare: a widest text of 180 needs
    // 204, and a column already that wide stays as it is.
    if (widest + 24 > values->columnWidth(column)) values->setColumnWidth(column, widest + 24);
    panelLoading_ = was;
    const qint32 rows = values->topLevelItemCount();
    if (rows > 0) {
        // The value row number is kept when the master row changes, so the user stays on the same
        // key or selection. It is lowered if the list has become shorter.
        if (MultiValueIndex[size_t(v)] > rows) MultiValueIndex[size_t(v)] = rows;
        if (MultiValueIndex[size_t(v)] >= 1)
            ListView2_ItemClick(v, values->topLevelItem(MultiValueIndex[size_t(v)] - 1));
    }
}

// Records the chosen value row and loads its cell into the panel. The guard keeps the panel's
// Changed callback from storing the half-loaded state back into a cell.
void ZEditDropListMulti::ListView2_ItemClick(short v, QTreeWidgetItem* item) {
    if (!item) return;
    QTreeWidget* values = ListView2[size_t(v)];
    const bool was = panelLoading_;
    panelLoading_ = true;
    MultiValueItem[size_t(v)] = item;
    MultiValueIndex[size_t(v)] = RowIndex(values, item);
    values->setCurrentItem(item);
    item->setSelected(true);
    // The two views swap roles: in view 0 the master row is the selection and the value row the
    // key, in view 1 the other way round. SetIt wants the selection first in both.
    if (v == 0)
        SetIt(0, MultiListIndex[0], MultiValueIndex[0]);
    else
        SetIt(1, MultiValueIndex[1], MultiListIndex[1]);
    panelLoading_ = was;
}

// Callers must hold panelLoading_, since filling the panel can raise Changed. Without a cell the
// panel keeps what it shows.
void ZEditDropListMulti::SetIt(short v, qint32 s, qint32 k) {
    const DropListItem* c = Cell(k, s);
    if (!c) return;
    ZEditDropList::ShowPanelCell(*Panel[size_t(v)], *c);
}

// Replaces the whole cell, kind and value, with what the panel of view v holds, and then brings
// the lists up to date. Edits are dropped while the panel is being loaded or when no cell is
// chosen.
void ZEditDropListMulti::LocalSaveChange(short v) {
    if (panelLoading_) return;
    const qint32 k = v == 0 ? MultiValueIndex[0] : MultiListIndex[1];
    const qint32 s = v == 0 ? MultiListIndex[0] : MultiValueIndex[1];
    DropListItem* c = Cell(k, s);
    if (!c) return;
    *c = ZEditDropList::PanelCell(*Panel[size_t(v)]);
    // UpdateEntry may load the other view's panel, whose Changed callback would otherwise come
    // back here. Clearing the flag afterwards is right because the method leaves at the top when
    // it is set.
    panelLoading_ = true;
    UpdateEntry(s, k);
    panelLoading_ = false;
}

// Shows a changed cell wherever it is visible. A value list holds the cell only while its master
// is on the matching selection or key: after an edit of key 3, selection 2, ListView2[0] changes
// in row 3 if selection 2 is chosen, and ListView2[1] in row 2 if key 3 is chosen.
void ZEditDropListMulti::UpdateEntry(qint32 s, qint32 k) {
    const DropListItem* c = Cell(k, s);
    if (!c) return;
    if (MultiListIndex[0] == s) {
        if (QTreeWidgetItem* row = ListView2[0]->topLevelItem(k - 1)) {
            row->setText(2, DropTypeName(c->ValueType));
            row->setText(3, c->Value);
        }
        // Only the panel on the hidden tab is reloaded. Reloading the one being typed in would
        // overwrite the user's text in the middle of an edit.
        if (MultiValueIndex[0] == k && SSTab1->currentIndex() == 1) SetIt(0, s, k);
    }
    if (MultiListIndex[1] == k) {
        if (QTreeWidgetItem* row = ListView2[1]->topLevelItem(s - 1)) {
            row->setText(1, DropTypeName(c->ValueType));
            row->setText(2, c->Value);
        }
        if (MultiValueIndex[1] == s && SSTab1->currentIndex() == 0) SetIt(1, s, k);
    }
}

// Run after rows are added, removed or swapped. It expects the master lists and the grid to agree
// already and MultiListIndex to name the wanted row; it pulls the indexes into range, rebuilds
// both value lists and selects again, which also reloads the panels.
void ZEditDropListMulti::RebuildListViews() {
    const bool was = panelLoading_;
    panelLoading_ = true;
    for (QTreeWidget* l : ListView2) l->clear();
    // clear() has deleted the rows these pointed to. ListView1_ItemClick sets them again further
    // down through ListView2_ItemClick.
    MultiValueItem = {nullptr, nullptr};
    for (short v = 0; v < 2; ++v) {
        const qint32 n = ListView1[size_t(v)]->topLevelItemCount();
        qint32& i = MultiListIndex[size_t(v)];
        // With three rows, 0 becomes 1 and 5 becomes 3; an empty list gives 0.
        i = n == 0 ? 0 : std::clamp(i, 1, n);
        if (n == 0) MultiListItem[size_t(v)] = nullptr;
    }
    const qint32 selections = ListView1[0]->topLevelItemCount();
    const qint32 keys = ListView1[1]->topLevelItemCount();
    // Without a selection or without a key there are no cells, so both value lists stay empty and
    // their frames are hidden.
    if (selections == 0 || keys == 0) {
        DropDownValueFrame->hide();
        Frame2->hide();
    } else {
        // The rows carry the chosen key's values before they join the list: a
        // cell set on a listed row is a change the view is told of, one by one.
        const qint32 key = MultiListIndex[1];
        QList<QTreeWidgetItem*> rows;
        rows.reserve(selections);
        for (qint32 s = 1; s <= selections; ++s) {
            auto* row = new QTreeWidgetItem;
            row->setText(0, ListView1[0]->topLevelItem(s - 1)->text(0));
            ShowCell(row, 1, key, s, false);
            rows << row;
        }
        ListView2[1]->addTopLevelItems(rows);
        for (qint32 k = 1; k <= keys; ++k) {
            // These rows get just the key and value name; ListView1_ItemClick(0) below fills in
            // type and value.
            auto* row = new QTreeWidgetItem(ListView2[0]);
            row->setText(0, ListView1[1]->topLevelItem(k - 1)->text(0));
            row->setText(1, ListView1[1]->topLevelItem(k - 1)->text(1));
        }
        DropDownValueFrame->show();
        Frame2->show();
    }
    for (short v = 0; v < 2; ++v) {
        const qint32 n = ListView2[size_t(v)]->topLevelItemCount();
        qint32& i = MultiValueIndex[size_t(v)];
        // A value index of 0, as after loading, becomes 1 here, so the first cell is shown without
        // a click.
        i = n == 0 ? 0 : std::clamp(i, 1, n);
    }
    for (short v = 0; v < 2; ++v)
        if (MultiListIndex[size_t(v)] > 0)
            ListView1_ItemClick(v, ListView1[size_t(v)]->topLevelItem(MultiListIndex[size_t(v)] - 1));
    // ListView1_ItemClick updates the buttons only for a list that has rows; these calls cover an
    // empty one too.
    SetButtons();
    SetButtons2();
    panelLoading_ = was;
}

// Passes the row's position counted from 0, hence i - 1, together with the row count. The code
// after the test reads row, so ShowSelectionButtons has to return false when no row is chosen.
void ZEditDropListMulti::SetButtons() {
    const qint32 n = ListView1[0]->topLevelItemCount();
    const qint32 i = MultiListIndex[0];
    const QTreeWidgetItem* row = n == 0 || i == 0 ? nullptr : ListView1[0]->topLevelItem(i - 1);
    if (!ShowSelectionButtons(*this, n != 0 && i != 0, row && row->text(1) == kDefaultZEditDropListMulti, i - 1, n))
        return;
    const bool was = panelLoading_;
    // setText raises textChanged, which would run SelectionEdit_Change as if the user had typed
    // the name.
    panelLoading_ = true;
    SelectionEdit->setText(row->text(0));
    panelLoading_ = was;
}

void ZEditDropListMulti::SetButtons2() {
    const qint32 n = ListView1[1]->topLevelItemCount();
    const qint32 i = MultiListIndex[1];
    RegKeysAdd->setEnabled(true);
    SelectionAdd->setEnabled(true);
    const bool any = n > 0 && i > 0;
    RegKeysDelete->setEnabled(any);
    RegKeysEdit->setEnabled(any);
    // With three keys and the first one chosen, Up is off and Down is on; on the third it is the
    // reverse. A single key leaves both off.
    RegUp->setEnabled(any && i >= 2);
    RegDown->setEnabled(any && i < n);
}

// Adds a row at the end and one cell to each key row, then selects the new row through
// RebuildListViews.
void ZEditDropListMulti::SelectionAdd_Click() {
    panelLoading_ = true;
    auto* row = new QTreeWidgetItem(ListView1[0]);
    panelLoading_ = false;
    row->setText(0, QStringLiteral("New Selection"));
    const qint32 n = ListView1[0]->topLevelItemCount();
    // Slot 0 counts as well: the third selection makes each row four cells long, with the new one
    // at index 3. Spare key rows grow too, because later code takes the width of row 0 as that of
    // the whole grid.
    for (auto& keyRow : MultiKeyValues) keyRow.resize(size_t(n) + 1);
    MultiListIndex[0] = n;
    RebuildListViews();
}

// Removes the chosen row of a master list and returns its old index, or 0 if nothing was removed.
// The grid and MultiListIndex are left for the caller, which must adjust both before calling
// RebuildListViews.
qint32 ZEditDropListMulti::RemoveMasterRow(short v) {
    QTreeWidget* master = ListView1[size_t(v)];
    if (master->topLevelItemCount() < 2) {
        MsgBox(QStringLiteral("You cannot delete the last entry"), vbOKOnly);
        return 0;
    }
    const qint32 i = MultiListIndex[size_t(v)];
    if (i < 1) return 0;
    // The list's own move to another row is not a click.
    panelLoading_ = true;
    // Cleared before the row is deleted, so no pointer to it is left behind.
    MultiListItem[size_t(v)] = nullptr;
    delete master->takeTopLevelItem(i - 1);
    panelLoading_ = false;
    return i;
}

void ZEditDropListMulti::SelectionDelete_Click() {
    // The count is taken before the removal. As it includes the deleted row, it is also the new
    // row length with slot 0.
    const qint32 n = ListView1[0]->topLevelItemCount();
    const qint32 i = RemoveMasterRow(0);
    if (i < 1) return;
    // The later columns move left in every key row, spare ones included.
    for (auto& keyRow : MultiKeyValues) {
        // With four selections and the second deleted, cells 3 and 4 move to 2 and 3, and the row
        // ends at length 4, indexes 0 to 3.
        if (size_t(i) < keyRow.size()) keyRow.erase(keyRow.begin() + i);
        keyRow.resize(size_t(n));
    }
    // The index stays, so the row that followed is chosen next; after deleting the last row it
    // steps back to the new last one.
    if (MultiListIndex[0] > n - 1) MultiListIndex[0] = n - 1;
    RebuildListViews();
}

void ZEditDropListMulti::SelectionEdit_Change() {
    if (panelLoading_) return;
    const qint32 i = MultiListIndex[0];
    QTreeWidgetItem* row = i > 0 ? ListView1[0]->topLevelItem(i - 1) : nullptr;
    if (!row) return;
    const QString text = SelectionEdit->text();
    // The name is copied by hand to the places that show it. RebuildListViews would also set the
    // edit box again while the user is typing in it.
    row->setText(0, text);
    if (ListView1[1]->topLevelItemCount() > 0 && i <= ListView2[1]->topLevelItemCount())
        ListView2[1]->topLevelItem(i - 1)->setText(0, text);
    DropDownValueFrame->setTitle(QStringLiteral("Values for '") + text + QLatin1Char('\''));
}

// The caption tells which way to go. "Clear Default" passes null, which leaves no row marked;
// "Make Default" moves the mark to the chosen row.
void ZEditDropListMulti::MakeDefault_Click() {
    const bool make = MakeDefault->text() == QStringLiteral("Make Default");
    QTreeWidgetItem* row = MultiListIndex[0] > 0 ? ListView1[0]->topLevelItem(MultiListIndex[0] - 1) : nullptr;
    ZEditDropList::MarkDefault(ListView1[0], make ? row : nullptr);
    SetButtons();
}

void ZEditDropListMulti::RegKeysEdit_Click() {
    if (!MultiListItem[1]) return;
    // Set before the dialog opens, so that leaving it without OK counts as cancelled.
    CancelFlag = VbTrue;
    ZDropEditReg dialog(*this, Host(), this);
    ShowModal(&dialog);
}

// Adds an empty row first and lets ZDropEditReg edit it in place, then either takes it out again
// or gives it a row in the grid. The grid is not touched before the dialog is confirmed.
void ZEditDropListMulti::RegKeysAdd_Click() {
    // The new row is not selected by the list itself: the dialog edits it.
    panelLoading_ = true;
    auto* row = new QTreeWidgetItem(ListView1[1]);
    panelLoading_ = false;
    QTreeWidgetItem* before = MultiListItem[1];
    // The dialog edits the new row; the current index stays while it runs.
    MultiListItem[1] = row;
    CancelFlag = VbTrue;
    {
        ZDropEditReg dialog(*this, Host(), this);
        ShowModal(&dialog);
    }
    if (CancelFlag != 0) {
        // The pointer goes back to the earlier row before the new one is deleted; MultiListIndex
        // was never changed, so RebuildListViews selects the earlier row again.
        MultiListItem[1] = before;
        panelLoading_ = true;
        delete row;
        panelLoading_ = false;
        RebuildListViews();
        return;
    }
    const qint32 keys = ListView1[1]->topLevelItemCount();
    // The new key's number must be a valid index. A grid of 11 rows holds keys 1 to 10; the
    // eleventh key finds 11 >= 11 and the grid grows to 21.
    if (size_t(keys) >= MultiKeyValues.size()) {
        // Ten more key rows, the values kept where they are.
        const size_t width = MultiKeyValues.empty() ? 1 : MultiKeyValues.front().size();
        DropListScratch = std::move(MultiKeyValues);
        MultiKeyValues.assign(DropListScratch.size() + 10, std::vector<DropListItem>(width));
        // Each row keeps its index, as the index is the key's number. The rows are moved, not
        // copied, so no cells are duplicated.
        for (size_t k = 0; k < DropListScratch.size(); ++k) MultiKeyValues[k] = std::move(DropListScratch[k]);
        DropListScratch.clear();
    }
    // The new key starts with empty String cells, as a new selection does,
    // whatever its spare row held (a loaded part's spare rows are Undefined).
    const size_t selections = MultiKeyValues.empty() ? 1 : MultiKeyValues.front().size();
    MultiKeyValues[size_t(keys)].assign(selections, DropListItem{});
    // The new key is the last row, and RebuildListViews makes it the chosen one.
    MultiListIndex[1] = keys;
    RebuildListViews();
}

void ZEditDropListMulti::RegKeysDelete_Click() {
    const qint32 n = ListView1[1]->topLevelItemCount();
    const qint32 i = RemoveMasterRow(1);
    if (i < 1) return;
    // The later rows move up; the vacated last row is emptied, so a key
    // added later starts without the values of another.
    const size_t selections = MultiKeyValues.empty() ? 1 : MultiKeyValues.front().size();
    // With 11 rows and key 2 deleted, rows 3 to 10 move to 2 to 9 and row 10 is blanked. The grid
    // keeps its size, so the freed row becomes a spare one.
    for (size_t k = size_t(i); k + 1 < MultiKeyValues.size(); ++k) MultiKeyValues[k] = std::move(MultiKeyValues[k + 1]);
    if (size_t(i) < MultiKeyValues.size()) MultiKeyValues.back().assign(selections, DropListItem{});
    if (MultiListIndex[1] > n - 1) MultiListIndex[1] = n - 1;
    RebuildListViews();
    SetButtons2();
}

// Moves the chosen row by one place by swapping contents: the two rows' texts and the matching
// part of the grid. Both must change together, since a cell belongs to a row by number alone. A
// move past either end does nothing.
void ZEditDropListMulti::SwapView1(short v, int direction) {
    const qint32 c = MultiListIndex[size_t(v)];
    const qint32 o = c + direction;
    QTreeWidget* master = ListView1[size_t(v)];
    if (c < 1 || o < 1 || o > master->topLevelItemCount()) return;
    if (v == 1) {
        // A key owns a whole grid row, so one swap is enough. A selection owns one cell in each
        // key row and is swapped in all of them, spare ones included.
        if (size_t(std::max(c, o)) < MultiKeyValues.size())
            std::swap(MultiKeyValues[size_t(c)], MultiKeyValues[size_t(o)]);
    } else {
        for (auto& keyRow : MultiKeyValues)
            if (size_t(std::max(c, o)) < keyRow.size()) std::swap(keyRow[size_t(c)], keyRow[size_t(o)]);
    }
    QTreeWidgetItem* a = master->topLevelItem(c - 1);
    QTreeWidgetItem* b = master->topLevelItem(o - 1);
    // Column 1 goes along too: the value name for a key, or the "Default" mark for a selection, so
    // the default follows its selection.
    for (int col = 0; col < 2; ++col) {
        const QString t = a->text(col);
        a->setText(col, b->text(col));
        b->setText(col, t);
    }
    // The index follows the moved entry, so pressing the button again moves the same one further.
    MultiListIndex[size_t(v)] = o;
    RebuildListViews();
}

// Gives an empty string when there are no keys.
QString ZEditDropListMulti::FirstKeyText() const {
    const QTreeWidgetItem* first = ListView1[1]->topLevelItem(0);
    return first ? first->text(0) : QString();
}

// Runs the checks first and writes to the working record only after they have passed, so a refused
// OK leaves the record as it was and the window open at the problem.
void ZEditDropListMulti::OkCmd_Click() {
    const qint32 n = ListView1[0]->topLevelItemCount();
    const qint32 m = ListView1[1]->topLevelItemCount();
    if (n == 0) {
        MsgBox(QStringLiteral("You must define at least one Selection"), vbOKOnly);
        SSTab1->setCurrentIndex(0);
        return;
    }
    if (m == 0) {
        MsgBox(QStringLiteral("You must define at least one Registry Key"), vbOKOnly);
        SSTab1->setCurrentIndex(1);
        return;
    }
    // A key row left empty (a part handed over from an empty slot starts
    // with one) would write a value under no key: the row is shown and its
    // key asked for, as the single-key editor asks.
    for (qint32 k = 1; k <= m; ++k) {
        QTreeWidgetItem* row = ListView1[1]->topLevelItem(k - 1);
        if (!row->text(0).trimmed().isEmpty()) continue;
        MsgBox(QStringLiteral("You must define a Registry Key"), vbOKOnly);
        SSTab1->setCurrentIndex(1);
        ListView1_ItemClick(1, row);
        return;
    }
    // A number the registry cannot hold never reaches the template: the
    // cell is shown in its view with the focus on its value.
    for (qint32 k = 1; k <= m; ++k)
        for (qint32 s = 1; s <= n; ++s) {
            // Only the keys and selections in the lists are checked, not the grid's spare rows.
            const DropListItem* c = Cell(k, s);
            if (!c || (c->ValueType != TypeNumeric && c->ValueType != TypeQword)) continue;
            // The range test gets the stored form, because an edited cell may still hold the
            // display form.
            if (DropValueInRange(c->ValueType, StoredDropValue(c->ValueType, c->Value))) continue;
            SSTab1->setCurrentIndex(0);
            // The selection must be chosen before the key: ListView1_ItemClick refills the value
            // list and picks a row of its own. For key 2, selection 3 this means master row 3,
            // then value row 2, which loads Panel[0] for the focus call.
            ListView1_ItemClick(0, ListView1[0]->topLevelItem(s - 1));
            ListView2_ItemClick(0, ListView2[0]->topLevelItem(k - 1));
            ZEditDropList::NumberBox(*Panel[0], c->ValueType)->setFocus();
            return;
        }
    // The display form is for editing only; the record gets plain numbers. If the clash check
    // below keeps the window open, that does no harm, as ShowCell and the panel take either form.
    for (auto& keyRow : MultiKeyValues)
        for (DropListItem& c : keyRow)
            if (c.ValueType == TypeNumeric || c.ValueType == TypeQword) c.Value = StoredDropValue(c.ValueType, c.Value);
    // Slot 0 stays empty so that positions match the selections. The comparison uses the values of
    // the first key, and the message names that key.
    std::vector<DropValueEntry> entries(size_t(n) + 1);
    for (qint32 s = 1; s <= n; ++s)
        if (const DropListItem* c = Cell(1, s)) entries[size_t(s)] = {DropTypeName(c->ValueType), c->Value};
    if (FirstDropClash(entries).first > 0) {
        const QTreeWidgetItem* first = ListView1[1]->topLevelItem(0);
        MsgBox(DropClashMessage(first->text(0), first->text(1)), vbOKOnly);
        return;
    }
    TakeDefaultKey(FirstKeyText());
    const size_t at = EditedDropListIndex();
    DropDownListPart& part = WorkDropDownListParts[at];
    ZEditDropList::TakePartHeader(part, Title, DropDownClientext, DropDownRequired, DropDownNoSort);
    ZEditDropList::TakeSelections(part, ListView1[0]);
    // Slot 0 is unused here too: two keys give a size of 3. Shrinking drops the entries of deleted
    // keys.
    part.KeyList.resize(size_t(m) + 1);
    for (qint32 k = 1; k <= m; ++k) {
        const QTreeWidgetItem* row = ListView1[1]->topLevelItem(k - 1);
        part.KeyList[size_t(k)] = {row->text(0), row->text(1)};
    }
    // Spare key rows are copied along; Form_Load counts the keys by KeyList, so they do not turn
    // up as keys.
    part.Items = MultiKeyValues;
    FinishOk();
}

// QDialog sends accept, reject and the close box through done, so the position is saved whichever
// way the window is left, and while it is still open.
void ZEditDropListMulti::done(int result) {
    SaveFormPosition(this, QString());
    QDialog::done(result);
}

// The columns are scaled after ResizeFormControls has given the lists their new size.
void ZEditDropListMulti::Form_Resize() {
    ResizeFormControls(this, layout_);
    ScaleListViewColumns(3800, ListView2[0]);
    ScaleListViewColumns(2600, ListView2[1]);
}

void ZEditDropListMulti::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // A resize that arrives before Form_Load has filled layout_ is ignored; there is no captured
    // design to scale from yet.
    if (!layout_.empty()) Form_Resize();
}
