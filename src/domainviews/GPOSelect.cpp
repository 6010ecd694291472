/*
 * Lists the GPOs of the main and the alternate data set on two tabs and lets the user pick which
 * of them the home display shows. Ticks and selection are separate: ticks_, indexed like GPOs,
 * follows the check boxes and reaches GPOs only through ApplyIt_Click, while the Policy menu and
 * the double click act on the selected rows. The constructor only builds controls; Form_Load then
 * fits the navigation bar, records the layout, restores position and columns and fills both lists,
 * and Form_Unload saves position and columns. TheGPOSelect points to the current window and is
 * cleared on unload.
 */
#include "domainviews/GPOSelect.h"

#include "acquisition/DomainInfo.h"
#include "acquisition/GpoListRows.h"
#include "acquisition/GpoModel.h"
#include "acquisition/LoadDataSet.h"
#include "acquisition/ViewerServices.h"
#include "domainviews/PolInfo.h"
#include "domainviews/SubsetHandOver.h"
#include "foundation/ListColumns.h"
#include "foundation/PrintMsgBox.h"
#include "foundation/WindowsMngmt.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "startup/Navigation.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace {
// The GPO list of this run; emptied the moment it unloads, so a reload that
// shows the screen again builds a new one on the new data sets.
QPointer<GPOSelect> TheGPOSelect;

// Adds the hook during static initialisation; the comma expression then yields true. The hook may
// run with no window open, as deleting a null pointer does nothing.
const bool kRegistered = (AddPlatformResetHook([] { delete TheGPOSelect.data(); }), true);

const Qt::ItemDataRole kTagRole = Qt::UserRole;

// The 13 columns; 11 and 12 are the hidden sort keys of the two dates.
const DesignedColumn kColumns[GpoListColumnCount] = {{"Name", 4304, false},
                                                     {"Guid", 7056, false},
                                                     {"Machine or User", 2717, false},
                                                     {"LoopBack", 1411, false},
                                                     {"Mach Ver ", 1482, true},
                                                     {"User Ver", 1482, true},
                                                     {"Mach Count", 1482, true},
                                                     {"User Count", 1482, true},
                                                     {"Create Date", 2188, false},
                                                     {"Change Date", 2187, false},
                                                     {"", 0, false},
                                                     {"", 0, false},
                                                     {"WMI Filter", 2540, false}};

QTreeWidget* MakeGpoList(QWidget* parent, short k) {
    auto* list = new QTreeWidget(parent);
    SetControlArrayMember(list, QStringLiteral("ListView1"), k);
    SetUpListView(list);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    SetDesignedColumns(list, kColumns);
    return list;
}

// The GPOs index a row stands for (its Tag).
qint32 RowTag(const QTreeWidgetItem* item) {
    // Gives 0 for a tag that is missing, not a number or not positive, so 0 means no GPO.
    bool ok = false;
    const qint32 g = item->data(0, kTagRole).toInt(&ok);
    return ok && g > 0 ? g : 0;
}
}  // namespace

GPOSelect::GPOSelect(QWidget* parent) : FormEvents(parent) {
    setObjectName(QStringLiteral("GPOSelect"));
    setWindowTitle(QStringLiteral("Group Policy Objects - Select Items for display"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    BuildControls();
    BuildMenus();
    // The window opens at its designed size: the client area below the menu bar.
    resize(980, 600 + menuBar()->sizeHint().height());
}

GPOSelect::~GPOSelect() {
    // Covers a window deleted without Form_Unload, as the reset hook can do; position and column
    // widths are not saved then. The test on unloaded_ keeps a window that has already unloaded
    // from clearing the flag a newer one has set.
    if (loaded_ && !unloaded_) GPOSelectLoaded = false;
}

void GPOSelect::BuildControls() {
    // Placed by hand: the layout table moves and stretches the controls.
    Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));
    setCentralWidget(Client);
    Client->resize(980, 600);

    ApplyIt = MakeNamedButton(Client, QStringLiteral("ApplyIt"), -1, QStringLiteral("Apply To Home Display"),
                              QRect(8, 6, 160, 26));
    ResetCols = MakeNamedButton(Client, QStringLiteral("ResetCols"), -1, QStringLiteral("Reset Column Widths"),
                                QRect(176, 6, 150, 26));
    Frame2 = MakeNavigationFrame(*this, Client);
    Frame2->setGeometry(420, 2, 556, 34);

    SSTab1 = new QTabWidget(Client);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->setGeometry(4, 40, 972, 556);
    // Nine slots with slot 0 left null, so that the button numbers 1 to 8 serve as indexes.
    Selector.assign(9, nullptr);
    const QString selectorTexts[4] = {QStringLiteral("Set All"), QStringLiteral("Clear All"),
                                      QStringLiteral("Set Selected"), QStringLiteral("Clear Selected")};
    for (short k = 0; k <= 1; ++k) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("SSTab1Page"));
        SSTab1->addTab(page, k == 0 ? QStringLiteral("Main Source") : QStringLiteral("Alternate Source"));
        auto* source = new QLabel(page);
        SetControlArrayMember(source, QStringLiteral("CurrentSource"), k);
        source->setGeometry(6, 6, 950, 18);
        CurrentSource.push_back(source);
        for (short i = 1; i <= 4; ++i) {
            // Main source buttons get 1 to 4, alternate ones 5 to 8: k = 1 and i = 3 give 7, Set
            // Selected on the second tab. Selector_Click takes the number apart again.
            const short index = short(k * 4 + i);
            Selector[size_t(index)] = MakeNamedButton(page, QStringLiteral("Selector"), index, selectorTexts[i - 1],
                                                      QRect(6 + (i - 1) * 108, 28, 100, 26));
        }
        PrintCmd.push_back(MakeNamedButton(page, QStringLiteral("PrintCmd"), k, QStringLiteral("Print..."),
                                           QRect(6 + 4 * 108, 28, 100, 26)));
        QTreeWidget* list = MakeGpoList(page, k);
        list->setGeometry(6, 60, 954, 460);
        ListView1.push_back(list);
    }

    connect(ApplyIt, &QPushButton::clicked, this, [this] { ApplyIt_Click(); });
    connect(ResetCols, &QPushButton::clicked, this, [this] { ResetCols_Click(); });
    for (short i = 1; i <= 8; ++i)
        connect(Selector[size_t(i)], &QPushButton::clicked, this, [this, i] { Selector_Click(i); });
    for (short k = 0; k <= 1; ++k) {
        connect(PrintCmd[size_t(k)], &QPushButton::clicked, this, [this, k] { PrintCmd_Click(k); });
        QTreeWidget* list = ListView1[size_t(k)];
        // The logical index names the column itself, wherever the user has dragged it; + 1 because
        // ListView1_ColumnClick counts from 1.
        connect(list->header(), &QHeaderView::sectionClicked, this,
                [this, k](int logical) { ListView1_ColumnClick(k, logical + 1); });
        // Keeps ticks_ in step with the boxes, whether the user or Selector_Click changes them.
        // The signal also comes for changes to other cells, hence the test for column 0.
        connect(list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
            const qint32 g = RowTag(item);
            if (column == 0 && size_t(g) < ticks_.size()) ticks_[size_t(g)] = item->checkState(0) == Qt::Checked;
        });
        connect(list, &QTreeWidget::itemDoubleClicked, this, [this, k] { ListView1_DblClick(k); });
        // The context menu is the menu bar's own Policy menu. The point arrives in viewport
        // coordinates, so the viewport maps it to the screen.
        connect(list, &QWidget::customContextMenuRequested, this,
                [this, list](const QPoint& at) { PolBase->popup(list->viewport()->mapToGlobal(at)); });
    }
    // Qt reports only the new tab, so shownTab_ remembers the old one for SSTab1_Click. Connected
    // after both pages are in, so adding them does not trigger it.
    connect(SSTab1, &QTabWidget::currentChanged, this, [this](int) {
        const int previous = shownTab_;
        shownTab_ = SSTab1->currentIndex();
        SSTab1_Click(previous);
    });
}

void GPOSelect::BuildMenus() {
    RouteMenuMnemonics(menuBar());
    FileIt = menuBar()->addMenu(QStringLiteral("&File"));
    FileIt->setObjectName(QStringLiteral("FileIt"));
    Endit = AddNamedItem(FileIt, QStringLiteral("Endit"), QStringLiteral("&End"));
    PolBase = menuBar()->addMenu(QStringLiteral("&Policy"));
    PolBase->setObjectName(QStringLiteral("PolBase"));
    // The position in this array is the Index that PolMenu_Click switches on; the order here and
    // the cases there must match.
    const QString polTexts[3] = {QStringLiteral("&Details"), QStringLiteral("&Edit"), QStringLiteral("&Properties")};
    for (short i = 0; i <= 2; ++i) {
        PolMenu.push_back(AddNamedItem(PolBase, QStringLiteral("PolMenu"), polTexts[i]));
        connect(PolMenu.back(), &QAction::triggered, this, [this, i] { PolMenu_Click(i); });
    }
    ViewIt = menuBar()->addMenu(QStringLiteral("&View"));
    ViewIt->setObjectName(QStringLiteral("ViewIt"));
    ViewWiz = AddNamedItem(ViewIt, QStringLiteral("ViewWiz"), QStringLiteral("Wizard"));
    sepw = ViewIt->addSeparator();
    sepw->setObjectName(QStringLiteral("sepw"));
    ViewSub.assign(1, AddNamedItem(ViewIt, QStringLiteral("ViewSub"), QStringLiteral("&Home")));
    HelpMain = menuBar()->addMenu(QStringLiteral("&Help"));
    HelpMain->setObjectName(QStringLiteral("HelpMain"));
    HelpAbout = AddNamedItem(HelpMain, QStringLiteral("HelpAbout"), QStringLiteral("&About"));
    Helper = AddNamedItem(HelpMain, QStringLiteral("Helper"), QStringLiteral("&Help"));

    connect(Endit, &QAction::triggered, this, [this] { Endit_Click(); });
    connect(ViewWiz, &QAction::triggered, this, [this] { ViewWiz_Click(); });
    connect(HelpAbout, &QAction::triggered, this, [this] { HelpAbout_Click(); });
    connect(Helper, &QAction::triggered, this, [this] { Helper_Click(); });
}

// ---- Load and unload ----

void GPOSelect::Form_Load() {
    SetNavigationBar(this, 1);
    FitNavigationBar();
    GPOSelectLoaded = true;
    LayoutTable.clear();
    LayoutTable.push_back(LayoutEntry(QStringLiteral("SSTab1"), 0, 0, 0, 100, 100));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("ListView1"), 0, 0, 0, 100, 100));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("ListView1"), 1, 0, 0, 100, 100));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("CurrentSource"), 0, 0, 0, 100, 0));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("CurrentSource"), 1, 0, 0, 100, 0));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("Frame2"), 0, 0, 100, 0, 0));
    // Has to follow FitNavigationBar, which moves and resizes Frame2, and come before the restored
    // window size, so that the table starts from the final design geometry.
    CaptureFormLayout(Client, LayoutTable);
    RestoreFormPosition(this, QString());
    RestoreListViewColumns(this, QStringLiteral("Listview1A"), ListView1[0], DesignWidths[0], QString());
    RestoreListViewColumns(this, QStringLiteral("Listview1B"), ListView1[1], DesignWidths[1], QString());
    // No alternate data set: only its own tab.
    if (DomainViewCalls.MainDescriptionText(1).isEmpty()) SSTab1->setTabVisible(1, false);
    FillGpoListView(0);
    FillGpoListView(1);
    SetListViewSort(ListView1[0], 1, 0);
    SetListViewSort(ListView1[1], 1, 0);
}

// The navigation bar keeps its right edge and is as wide as its buttons
// need, and the window is never narrower than the buttons left of the bar
// and the bar side by side.
void GPOSelect::FitNavigationBar() {
    // Finds the right edge of the last button; null entries are skipped, and with no button at all
    // the bar shrinks to 2 pixels.
    int right = 0;
    for (const QPushButton* b : HotPadCmd)
        if (b) right = std::max(right, b->geometry().right() + 1);
    const int bar = right + 2;
    // QRect::right() is the last pixel inside, hence the + 1. With the designed frame, x 420 and
    // width 556, the edge is 976; buttons reaching to 500 give a bar of 502 that starts at 474.
    Frame2->setGeometry(Frame2->geometry().right() + 1 - bar, Frame2->y(), bar, Frame2->height());
    const int gap = Client->width() - Frame2->geometry().right() - 1;
    // In the same example, with a client 980 wide, ResetCols ends at 326 and the gap is 980 - 976
    // = 4, so 326 + 8 + 502 + 4 = 840 pixels are needed.
    const int needed = ResetCols->geometry().right() + 1 + 8 + Frame2->width() + gap;
    // Never more than the screen holds.
    const QScreen* screen = QGuiApplication::primaryScreen();
    setMinimumWidth(screen ? std::min(needed, screen->availableGeometry().width()) : needed);
}

void GPOSelect::Form_Unload() {
    // A second call does nothing, so the saved values are written once and the flag of a later
    // window is left alone.
    if (unloaded_) return;
    unloaded_ = true;
    SaveFormPosition(this, QString());
    SaveListViewColumns(this, QStringLiteral("Listview1A"), ListView1[0], QString());
    SaveListViewColumns(this, QStringLiteral("Listview1B"), ListView1[1], QString());
    GPOSelectLoaded = false;
    if (TheGPOSelect == this) TheGPOSelect = nullptr;
}

void GPOSelect::Form_Resize() { ResizeFormControls(Client, LayoutTable); }
void GPOSelect::Form_Activate() { ShowHelp(HelpContext, true); }
void GPOSelect::Helper_Click() { ShowHelp(HelpContext, false); }

// ---- The lists ----

void GPOSelect::FillGpoListView(short k) {
    QTreeWidget* list = ListView1[size_t(k)];
    CurrentSource[size_t(k)]->setText(DataSetDescription[size_t(k)]);
    list->clear();
    const std::vector<GpoListRow> rows = GpoListRows(k, DomainPrefix);
    // Added in the order the load's sort by name gives them (upper-cased
    // names, equal ones in table order), so that sort finds nothing to move.
    std::vector<std::pair<QString, const GpoListRow*>> order;
    order.reserve(rows.size());
    // The pointers lead into rows, which must stay unchanged until the items are built.
    for (const GpoListRow& row : rows) order.emplace_back(row.Columns[GpoColName].toUpper(), &row);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Resizing keeps the entries already there, so filling the second list does not lose the ticks
    // of the first.
    ticks_.resize(GPOs.size(), 0);
    // First and last tag in table order, taken from rows because order is sorted by name.
    // ApplyIt_Click walks every index between them, so the tags have to be one unbroken ascending
    // run. An empty list gets 1 and 0, for which that loop does not run.
    listed_[size_t(k)] =
        rows.empty() ? std::pair<qint32, qint32>{1, 0} : std::pair<qint32, qint32>{rows.front().Tag, rows.back().Tag};
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(rows.size()));
    const QColor red(255, 0, 0);
    for (const auto& [key, row] : order) {
        QStringList cells;
        cells.reserve(GpoListColumnCount);
        for (const QString& c : row->Columns) cells << c;
        auto* item = new QTreeWidgetItem(cells);
        item->setData(0, kTagRole, row->Tag);
        item->setCheckState(0, row->Checked ? Qt::Checked : Qt::Unchecked);
        // Set by hand: the item is not in the list yet, so itemChanged does not report the check
        // state. The tag must be a valid index into GPOs.
        ticks_[size_t(row->Tag)] = row->Checked;
        for (int c = 0; c < GpoListColumnCount; ++c)
            if (kColumns[c].right) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        if (row->Warning) {
            item->setForeground(GpoColStatus, red);
            for (int c = 0; c < GpoListColumnCount; ++c) item->setToolTip(c, row->ToolTip);
        }
        items.append(item);
    }
    list->addTopLevelItems(items);
}

// Walks the list from top to bottom, so the rows come in the order shown, which is also the order
// PolMenu_Click handles them in.
std::vector<QTreeWidgetItem*> GPOSelect::SelectedRows(short k) const {
    std::vector<QTreeWidgetItem*> rows;
    QTreeWidget* list = ListView1[size_t(k)];
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected()) rows.push_back(list->topLevelItem(i));
    return rows;
}

void GPOSelect::ApplyIt_Click() {
    // Every row of both lists: its tick becomes its GPO's shown flag (written
    // only when it changes).
    for (const auto& [first, last] : listed_)
        for (qint32 g = first; g <= last && size_t(g) < GPOs.size() && size_t(g) < ticks_.size(); ++g) {
            const bool shown = ticks_[size_t(g)] != 0;
            if (GPOs[size_t(g)].Selected != shown) GPOs[size_t(g)].Selected = shown;
        }
    Viewer().ShowData();
    RestoreAndShowForm(MainScreens[0].Window(false));
}

// Odd numbers tick and even ones clear; within a group of four the first two act on all rows and
// the others on the selected ones. Index 6 gives the second list, unticked, and (6 - 1) % 4 + 1 =
// 2, so all rows are cleared; index 3 ticks the selected rows of the first list. Each change
// reaches ticks_ through itemChanged.
void GPOSelect::Selector_Click(short Index) {
    if (Index < 1 || Index > 8) return;
    QTreeWidget* list = ListView1[Index >= 5 ? 1 : 0];
    const Qt::CheckState state = Index % 2 == 1 ? Qt::Checked : Qt::Unchecked;
    const short within = short((Index - 1) % 4 + 1);
    const bool all = within <= 2;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        if (all || item->isSelected()) item->setCheckState(0, state);
    }
}

void GPOSelect::PrintCmd_Click(short Index) {
    if (Index < 0 || Index > 1) return;
    CaptureListView(ListView1[size_t(Index)], false);
    ShowPrintDialog(QStringLiteral("GPOs"), false);
}

void GPOSelect::PolMenu_Click(short Index) {
    const short k = SSTab1->currentIndex() == 1 ? 1 : 0;
    const std::vector<QTreeWidgetItem*> rows = SelectedRows(k);
    if (rows.empty()) {
        MsgBox(QStringLiteral("You must select a GPO"), vbOKOnly);
        return;
    }
    const QString twoCr = Cr + Cr;
    // Only Edit and Properties ask, since they are launched once per GPO; Details hands all of
    // them over together and shows its window once.
    if (rows.size() > 1 && Index == 1 &&
        MsgBox(QStringLiteral("You have selected Multiple GPO's for Editing") + twoCr +
                   QStringLiteral("Do you wish them to be launched in multiple GPEEDIT windows?"),
               vbYesNo) != vbYes)
        return;
    if (rows.size() > 1 && Index == 2 &&
        MsgBox(QStringLiteral("You have selected Multiple GPO's for Display") + twoCr +
                   QStringLiteral("Do you wish them to be launched in multiple Windows?"),
               vbYesNo) != vbYes)
        return;
    // Indexes are copied out first, because a refill of the list deletes its items and would leave
    // the row pointers dangling.
    std::vector<qint32> gpos;
    gpos.reserve(rows.size());
    for (const QTreeWidgetItem* row : rows) gpos.push_back(RowTag(row));
    switch (Index) {
        case 0:
            HandOverGpos(gpos, nullptr);
            ShowAltDataSet = k;
            DomainViewCalls.ShowSubsetWindow();
            break;
        case 1:
            for (qint32 g : gpos) {
                // EditSelectedGPO takes no argument, so the shared CurrentGPOIndex is set before
                // each call; this loop does not put the earlier value back.
                CurrentGPOIndex = g;
                DomainViewCalls.EditSelectedGPO();
            }
            break;
        case 2:
            for (qint32 g : gpos) {
                CurrentGPOIndex = g;
                ShowPolInfo(this);
            }
            break;
        default: break;
    }
}

void GPOSelect::ResetCols_Click() {
    const int columns = ListView1[0]->columnCount();
    // i counts from 1, as DesignWidths does; its widths are in twips. A column without an entry
    // there keeps its width.
    for (int i = 1; i <= columns; ++i)
        for (short k = 0; k <= 1; ++k) {
            QTreeWidget* list = ListView1[size_t(k)];
            const std::vector<qint32>& widths = DesignWidths[size_t(k)];
            if (i - 1 >= list->columnCount()) continue;
            if (size_t(i) < widths.size()) list->setColumnWidth(i - 1, TwipsToPixels(widths[size_t(i)]));
            QHeaderView* header = list->header();
            // moveSection takes visual positions. Working from the left leaves the columns already
            // placed alone: the order 2, 0, 1 becomes 0, 2, 1 and then 0, 1, 2.
            header->moveSection(header->visualIndex(i - 1), i - 1);
        }
}

void GPOSelect::SSTab1_Click(int PreviousTab) {
    if (PreviousTab >= 0 && PreviousTab <= 1) ListView1[size_t(PreviousTab)]->setVisible(false);
    const int shown = SSTab1->currentIndex();
    if (shown >= 0 && shown <= 1) ListView1[size_t(shown)]->setVisible(true);
}

// Column counts from 1: 9, Create Date, sorts by column 11, and 10, Change Date, by column 12.
void GPOSelect::ListView1_ColumnClick(short Index, int Column) {
    if (Index < 0 || Index > 1) return;
    // The date columns sort by their hidden "YY-MM-DD" keys, two to the right.
    SortListViewByColumn(ListView1[size_t(Index)], Column, (Column == 9 || Column == 10) ? 2 : 0);
}

// The list's number is not needed, as PolMenu_Click takes the tab in front.
void GPOSelect::ListView1_DblClick(short) { PolMenu_Click(0); }

QWidget* GPOSelectWindow(bool create) { return LoadedForm(TheGPOSelect, create); }

void UnloadGPOSelect() { CloseForm(TheGPOSelect); }

// Calling this from elsewhere makes a linker that takes the file from a static library keep it,
// and with it the initialiser that adds the reset hook.
bool GPOSelectResetLinked() { return kRegistered; }
