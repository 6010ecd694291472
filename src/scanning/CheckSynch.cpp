/*
 * Shows grids of domain controllers against policies and runs the version check over them. The
 * data lives in the global SynchGrids; ListView1 holds the views under the same index from 1,
 * while the tabs of SSTab1 count from 0. ShowGrid rebuilds a view from its grid, and TakeViewOrder
 * carries row order and selection back, so it has to run before the grid is used or redrawn after
 * a sort or a new selection. A check passes from the selection through TakeViewOrder,
 * RunScanMaster and CompareWithReference to ShowGrid. Form_Load builds the tabs and can go
 * straight on to a collect run or an archive.
 */
#include "scanning/CheckSynch.h"

#include "acquisition/Archive.h"
#include "acquisition/DomainInfo.h"
#include "acquisition/LoadControl.h"
#include "foundation/HelpTopics.h"
#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKGeneral.h"
#include "foundation/PrintMsgBox.h"
#include "foundation/Reports.h"
#include "foundation/WindowsMngmt.h"
#include "platform/PlatformState.h"
#include "platform/Ui.h"
#include "scanning/CheckPropTime.h"
#include "scanning/CollectData.h"
#include "scanning/Module1.h"
#include "scanning/MonitorScans.h"
#include "scanning/SynchErrorList.h"
#include "scanning/SynchErrors.h"
#include "scanning/SynchGrid.h"
#include "startup/Navigation.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace {
// A QPointer turns null by itself when the window is destroyed, whoever deletes it.
QPointer<CheckSynch> TheCheckSynch;
// The comma expression registers the hook during static initialisation and yields true. The hook
// may run with no window loaded, as deleting a null pointer does nothing.
const bool kRegistered = (AddPlatformResetHook([] { delete TheCheckSynch.data(); }), true);

const Qt::ItemDataRole kRowRole = Qt::UserRole;
const QString kPrompt = QStringLiteral("Place Cursor over the entry that you wish to view");

// The lowest byte is red and the third is blue, the reverse of the usual RGB order: 0x0000FF gives
// (255, 0, 0), red, and 0xFF0000 gives (0, 0, 255), blue.
QColor TextColor(qint32 bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// "User = u Machine = m" of one version text "u-m".
QString VersionParts(const QString& text) {
    // Only the first dash splits: "3-5" becomes "User = 3 Machine = 5". Text without a dash goes
    // whole into the user part and leaves the machine part empty.
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    const QString user = dash < 0 ? text : text.left(dash);
    const QString machine = dash < 0 ? QString() : text.mid(dash + 1);
    return QStringLiteral("User = ") + user + QStringLiteral(" Machine = ") + machine;
}
}  // namespace

// Builds only the fixed controls and menus; the tabs and grids wait for Form_Load. The menus come
// before resize because the menu bar's height is added to the 600 pixels meant for the client
// area.
CheckSynch::CheckSynch(QWidget* parent) : FormEvents(parent) {
    setObjectName(QStringLiteral("CheckSynch"));
    setWindowTitle(QStringLiteral("Replication Check"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    BuildControls();
    BuildMenus();
    resize(900, 600 + menuBar()->sizeHint().height());
}

// Covers a window deleted without Form_Unload, as by the reset hook. After a regular unload the
// flag is left alone, since a newer window may have set it again by then.
CheckSynch::~CheckSynch() {
    if (loaded_ && !unloaded_) CheckSynchLoaded = false;
}

void CheckSynch::BuildControls() {
    // Placed by hand: the layout table moves and stretches the controls.
    Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));
    setCentralWidget(Client);
    Client->resize(900, 600);

    HideNoErrors = new QPushButton(QStringLiteral("Hide Columns Without Errors"), Client);
    HideNoErrors->setObjectName(QStringLiteral("HideNoErrors"));
    HideNoErrors->setGeometry(8, 6, 210, 26);
    // There is nothing to hide until a check or an archive has filled a grid; both paths show the
    // button.
    HideNoErrors->hide();
    Frame2 = MakeNavigationFrame(*this, Client, QRect(2, 4, 60, 26), QStringLiteral("Home"), QString());
    Frame2->setGeometry(420, 2, 476, 34);

    const QString captions[5] = {QStringLiteral("Domain Controller:"), QStringLiteral("Policy:"),
                                 QStringLiteral("SysVol Versions:"), QStringLiteral("Active Directory Versions:"),
                                 QStringLiteral("Policy Age:")};
    // The captions stand 20 pixels apart from y = 40, level with the value labels below: k = 2
    // gives y = 80, the row of SysVolSet.
    for (int k = 0; k < 5; ++k)
        MakeNamedLabel(Client, QStringLiteral("Label") + QString::number(k + 1), captions[k],
                       QRect(8, 40 + k * 20, 170, 18));
    MachLab = MakeNamedLabel(Client, QStringLiteral("MachLab"), kPrompt, QRect(184, 40, 700, 18));
    PolLab = MakeNamedLabel(Client, QStringLiteral("PolLab"), QString(), QRect(184, 60, 700, 18));
    SysVolSet = MakeNamedLabel(Client, QStringLiteral("SysVolSet"), QString(), QRect(184, 80, 700, 18));
    ADSet = MakeNamedLabel(Client, QStringLiteral("ADSet"), QString(), QRect(184, 100, 700, 18));
    PolAge = MakeNamedLabel(Client, QStringLiteral("PolAge"), QString(), QRect(184, 120, 700, 18));

    SSTab1 = new QTabWidget(Client);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->setGeometry(4, 144, 892, 452);
    // Element 0 is a placeholder, so that AddGridTab's push_back puts grid 1 at index 1.
    ListView1.assign(1, nullptr);

    connect(HideNoErrors, &QPushButton::clicked, this, [this] { HideNoErrors_Click(); });
}

void CheckSynch::BuildMenus() {
    RouteMenuMnemonics(menuBar());
    FileIt = menuBar()->addMenu(QStringLiteral("&File"));
    FileIt->setObjectName(QStringLiteral("FileIt"));
    PrintIt = AddNamedItem(FileIt, QStringLiteral("PrintIt"), QStringLiteral("&Print"));
    Endit = AddNamedItem(FileIt, QStringLiteral("Endit"), QStringLiteral("&End"));
    checkbase = menuBar()->addMenu(QStringLiteral("&Check"));
    checkbase->setObjectName(QStringLiteral("checkbase"));
    // The position in this vector is the Index that CheckSynchBut_Click receives, so the two
    // entries must keep their order.
    CheckSynchBut.push_back(
        AddNamedItem(checkbase, QStringLiteral("CheckSynchBut"), QStringLiteral("&Check Selected")));
    CheckSynchBut.push_back(AddNamedItem(checkbase, QStringLiteral("CheckSynchBut"), QStringLiteral("Check &All")));
    sep34 = checkbase->addSeparator();
    sep34->setObjectName(QStringLiteral("sep34"));
    CheckProp = AddNamedItem(checkbase, QStringLiteral("CheckProp"), QStringLiteral("&Individual Policy"));
    ShowErrorList = AddNamedItem(checkbase, QStringLiteral("ShowErrorList"), QStringLiteral("&Error List"));
    ShowErrorList->setEnabled(false);
    ViewIt = menuBar()->addMenu(QStringLiteral("&View"));
    ViewIt->setObjectName(QStringLiteral("ViewIt"));
    ViewSub.assign(1, AddNamedItem(ViewIt, QStringLiteral("ViewSub"), QStringLiteral("&Home")));
    SetupCmd = AddNamedItem(ViewIt, QStringLiteral("SetupCmd"), QStringLiteral("&Setup"));
    Helpmain = menuBar()->addMenu(QStringLiteral("&Help"));
    Helpmain->setObjectName(QStringLiteral("Helpmain"));
    HelpAbout = AddNamedItem(Helpmain, QStringLiteral("HelpAbout"), QStringLiteral("&About"));
    Helper = AddNamedItem(Helpmain, QStringLiteral("Helper"), QStringLiteral("&Help"));

    connect(PrintIt, &QAction::triggered, this, [this] { PrintIt_Click(); });
    connect(Endit, &QAction::triggered, this, [this] { Endit_Click(); });
    // The lambda copies i; a reference would be dangling by the time the menu entry is used.
    for (short i = 0; i <= 1; ++i)
        connect(CheckSynchBut[size_t(i)], &QAction::triggered, this, [this, i] { CheckSynchBut_Click(i); });
    connect(CheckProp, &QAction::triggered, this, [this] { CheckProp_Click(); });
    connect(ShowErrorList, &QAction::triggered, this, [this] { ShowErrorList_Click(); });
    connect(SetupCmd, &QAction::triggered, this, [this] { SetupCmd_Click(true); });
    connect(HelpAbout, &QAction::triggered, this, [this] { HelpAbout_Click(); });
    connect(Helper, &QAction::triggered, this, [this] { Helper_Click(); });
}

// Has to be called with i rising by one from 1: the list is appended to ListView1 and the page to
// SSTab1, and only that order keeps index i and tab i - 1 together.
void CheckSynch::AddGridTab(short i, const QString& caption) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("SSTab1Page"));
    SSTab1->addTab(page, caption);
    auto* list = new QTreeWidget(page);
    SetControlArrayMember(list, QStringLiteral("ListView1"), i);
    SetUpListView(list);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setGeometry(4, 4, 878, 414);
    list->setMouseTracking(true);
    // Mouse moves over a tree arrive at its viewport, and without tracking only while a button is
    // held. So tracking and the event filter both go on the viewport, and the property tells the
    // filter which grid it belongs to.
    list->viewport()->setMouseTracking(true);
    list->viewport()->installEventFilter(this);
    list->viewport()->setProperty("gridIndex", int(i));
    // The header counts its sections from 0 and ListView1_ColumnClick counts columns from 1.
    connect(list->header(), &QHeaderView::sectionClicked, this,
            [this, i](int logical) { ListView1_ColumnClick(i, logical + 1); });
    ListView1.push_back(list);
}

// ---- Load and unload ----

void CheckSynch::Form_Load() {
    CheckSynchLoaded = true;
    SetNavigationBar(this, 4);
    LastRow = 0;
    LastColumn = 0;
    // "&Error List" waits for this window's first finding.
    ShowErrorListEnabled = false;
    ShowErrorList->setEnabled(false);
    // One tab and one grid per configured domain; without any, one tab
    // holds what an archive brings.
    const short domains = short(DomainInfo.size() - 1);
    // Drops the rows of an earlier load, leaving only the unused element 0 for SizeSynchGrids to
    // build on.
    SynchGrids.assign(1, SynchGrid());
    SizeSynchGrids();
    LayoutTable.clear();
    LayoutTable.push_back(LayoutEntry(QStringLiteral("Frame2"), 0, 0, 100, 0, 0));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("SSTab1"), 0, 0, 0, 100, 100));
    const short grids = short(SynchGrids.size() - 1);
    for (short i = 1; i <= grids; ++i) {
        AddGridTab(i, i <= domains ? DomainInfo[size_t(i)].Domain : QStringLiteral("Archive"));
        // The server names must be in the grid before ShowGrid copies it into the view.
        if (i <= domains) FillServerList(i);
        ShowGrid(i);
        LayoutTable.push_back(LayoutEntry(QStringLiteral("ListView1"), i, 0, 0, 100, 100));
    }
    // The last domain's list starts sorted by server name.
    if (grids >= 1) {
        SetListViewSort(ListView1[size_t(grids)], 1, 0);
        // The sort changed only the view; this brings the grid's rows into the same order.
        TakeViewOrder(grids);
    }
    // Comes after the loop because LayoutTable names the lists that the loop creates.
    CaptureFormLayout(Client, LayoutTable);
    RestoreFormPosition(this, QString());
    if (CollectMode) CollectRun();
    if (!LoadedArchiveFolder.isEmpty()) ShowArchiveGrid();
}

void CheckSynch::Form_Unload() {
    // A second call does nothing, so the position is saved once and the flag of a later window is
    // not cleared.
    if (unloaded_) return;
    unloaded_ = true;
    SaveFormPosition(this, QString());
    CheckSynchLoaded = false;
    if (TheCheckSynch == this) TheCheckSynch = nullptr;
}

// Only looks at the moves and passes every event on, so selection and scrolling in the grids work
// as usual. The property check leaves out watched objects that are not grid viewports.
bool CheckSynch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        const QVariant index = watched->property("gridIndex");
        if (index.isValid())
            ListView1_MouseMove(short(index.toInt()), static_cast<QMouseEvent*>(event)->position().toPoint());
    }
    return QMainWindow::eventFilter(watched, event);
}

void CheckSynch::Form_Resize() { ResizeFormControls(Client, LayoutTable); }
void CheckSynch::Form_Activate() { ShowHelp(HelpContext, true); }
void CheckSynch::Helper_Click() { ShowHelp(HelpContext, false); }

// ---- Grids and views ----

void CheckSynch::ShowGrid(short i) {
    // Index 0 is the placeholder. The view and the grid are bounded separately because they are
    // two arrays that are sized in different places.
    if (i < 1 || size_t(i) >= ListView1.size() || size_t(i) >= SynchGrids.size()) return;
    QTreeWidget* list = ListView1[size_t(i)];
    const SynchGrid& grid = SynchGrids[size_t(i)];
    list->clear();
    const int columns = int(grid.Columns.size());
    QStringList titles;
    titles.reserve(columns);
    for (const SynchColumn& c : grid.Columns) titles << c.Title;
    list->setColumnCount(columns);
    list->setHeaderLabels(titles);
    for (int c = 0; c < columns; ++c) list->setColumnWidth(c, TwipsToPixels(grid.Columns[size_t(c)].Width));
    // Runs after the stored widths are set, because it only widens columns and would otherwise be
    // overwritten.
    FitGpoHeaders(list, titles);
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(grid.Rows.size()));
    for (size_t r = 0; r < grid.Rows.size(); ++r) {
        const SynchRow& row = grid.Rows[r];
        auto* item = new QTreeWidgetItem;
        for (int c = 0; c < columns; ++c) {
            item->setText(c, row.Cell(c));
            // Column 0 takes the colour of the whole row, the others that of their own cell. A
            // colour of 0 leaves the view's default text colour in place.
            const qint32 color = c == 0 ? row.Color : row.CellColor(c);
            if (color != 0) item->setForeground(c, TextColor(color));
        }
        // The item remembers its row in the grid, because its place in the view changes with
        // sorting. TakeViewOrder and ListView1_MouseMove find the row through it.
        item->setData(0, kRowRole, qlonglong(r));
        items.append(item);
    }
    list->addTopLevelItems(items);
    // Selection waits until the items belong to the tree, as setSelected has no effect before
    // that. The items list keeps the grid's order, so items[r] is row r wherever the view placed
    // it.
    for (size_t r = 0; r < grid.Rows.size(); ++r)
        if (grid.Rows[r].Selected) items[qsizetype(r)]->setSelected(true);
    // Makes the next move over a row count as a new position, so the detail panel is filled from
    // the new contents.
    LastRow = 0;
    LastColumn = 0;
}

void CheckSynch::FitGpoHeaders(QTreeWidget* list, const QStringList& titles) {
    // Every column shows its whole title (a GPO's name, however long, and
    // however like another's): the grid scrolls sideways rather than cut
    // a name. The title is the header's tooltip as well.
    for (int c = 0; c < titles.size(); ++c) {
        list->headerItem()->setToolTip(c, titles[c]);
        // The header's own measure: the title, its margins and a sort arrow's room.
        const int width = list->header()->sectionSizeHint(c);
        // Columns are never narrowed: at a width of 80 a title needing 130 gives 130, while a
        // width of 200 stays.
        if (width > list->columnWidth(c)) list->setColumnWidth(c, width);
    }
}

// Rebuilds the grid's rows in view order through the row numbers stored in the items. With rows A,
// B, C shown as C, A, B, the items hold 2, 0, 1; the grid becomes C, A, B and the items are
// renumbered 0, 1, 2.
void CheckSynch::TakeViewOrder(short i) {
    if (i < 1 || size_t(i) >= ListView1.size() || size_t(i) >= SynchGrids.size()) return;
    QTreeWidget* list = ListView1[size_t(i)];
    SynchGrid& grid = SynchGrids[size_t(i)];
    // A view that does not show exactly the grid's rows cannot give their order, so the grid keeps
    // its own.
    if (size_t(list->topLevelItemCount()) != grid.Rows.size()) return;
    std::vector<SynchRow> rows;
    rows.reserve(grid.Rows.size());
    for (int k = 0; k < list->topLevelItemCount(); ++k) {
        QTreeWidgetItem* item = list->topLevelItem(k);
        const size_t r = size_t(item->data(0, kRowRole).toLongLong());
        if (r >= grid.Rows.size()) return;
        rows.push_back(grid.Rows[r]);
        rows.back().Selected = item->isSelected();
        // The old number pointed into the order that is about to be replaced; without the new one
        // the next lookup would reach another controller's row.
        item->setData(0, kRowRole, qlonglong(k));
    }
    grid.Rows = std::move(rows);
}

void CheckSynch::ListView1_ColumnClick(short Index, int Column) {
    if (Index < 1 || size_t(Index) >= ListView1.size()) return;
    SortListViewByColumn(ListView1[size_t(Index)], Column, 0);
    // The grid has to follow the sort, or the next ShowGrid would put the old order back.
    TakeViewOrder(Index);
}

// ---- The check ----

void CheckSynch::CheckSynchBut_Click(short Index) {
    setCursor(Qt::BusyCursor);
    const short grids = short(ListView1.size() - 1);
    // Tabs count from 0 and grids from 1.
    const int current = SSTab1->currentIndex() + 1;
    for (short t = 1; t <= grids; ++t) {
        QTreeWidget* list = ListView1[size_t(t)];
        // Check Selected clears the selection on the other tabs, so only rows of the current one
        // remain marked. Check All marks the rows of each visible tab; a hidden tab keeps the
        // selection it had.
        if (Index == 0) {
            if (t != current)
                list->clearSelection();
            else
                SetListViewSort(list, 1, 0);
        } else {
            if (t == 1) SetListViewSort(list, 1, 0);
            if (SSTab1->isTabVisible(t - 1)) list->selectAll();
        }
        // Puts the selection into the grid's rows before the scan starts.
        TakeViewOrder(t);
    }
    ScanFullData = false;
    RunScanMaster();
    for (short t = 1; t <= grids; ++t) {
        // The comparison works on the grid, so it comes before ShowGrid, which copies the result
        // into the view.
        CompareWithReference(t);
        ShowGrid(t);
    }
    ShowErrorList->setEnabled(ShowErrorListEnabled);
    // The window keeps its own name beside the state, so it can still be
    // told from the other screens.
    setWindowTitle(QStringLiteral("Replication Check - Finished Processing"));
    HideNoErrors->show();
    unsetCursor();
}

void CheckSynch::HideNoErrors_Click() {
    const short grids = short(ListView1.size() - 1);
    for (short t = 1; t <= grids && size_t(t) < SynchGrids.size(); ++t) {
        // ShowGrid is about to rebuild the view, so the user's order and selection are stored
        // first; they would be lost otherwise.
        TakeViewOrder(t);
        HideColumnsWithoutErrors(SynchGrids[size_t(t)]);
        ShowGrid(t);
    }
    // The columns are gone from the grids now; the button returns with the next check.
    HideNoErrors->hide();
}

void CheckSynch::CheckProp_Click() { ShowCheckPropTime(false); }

void CheckSynch::ShowErrorList_Click() {
    SynchErrors list(this);
    ShowModal(&list);
}

// ---- The detail panel ----

void CheckSynch::ListView1_MouseMove(short Index, const QPoint& pos) {
    if (Index < 1 || size_t(Index) >= ListView1.size() || size_t(Index) >= SynchGrids.size()) return;
    QTreeWidget* list = ListView1[size_t(Index)];
    const QModelIndex hit = list->indexAt(pos);
    // Rows count from 1 here, so that 0 can stand for a pointer that is over no entry.
    const short row = hit.isValid() ? short(hit.row() + 1) : short(0);
    const short column = hit.isValid() ? short(hit.column()) : short(0);
    // The pointer sends many moves within one cell; the panel is refilled only when the cell
    // changes.
    if (row == LastRow && column == LastColumn) return;
    LastRow = row;
    LastColumn = column;
    SysVolSet->clear();
    ADSet->clear();
    MachLab->clear();
    PolAge->clear();
    const SynchGrid& grid = SynchGrids[size_t(Index)];
    QTreeWidgetItem* item = row > 0 ? list->topLevelItem(row - 1) : nullptr;
    // With no item under the pointer, r is set to the row count, which the next test treats as no
    // row.
    const size_t r = item ? size_t(item->data(0, kRowRole).toLongLong()) : grid.Rows.size();
    if (r >= grid.Rows.size()) {
        PolLab->setText(kPrompt);
        return;
    }
    const SynchRow& entry = grid.Rows[r];
    MachLab->setText(entry.Text());
    // The first two columns hold no policy versions, so only the controller and the prompt are
    // shown.
    if (column < 2) {
        PolLab->setText(kPrompt + QStringLiteral("..."));
        return;
    }
    PolLab->setText(size_t(column) < grid.Columns.size() ? grid.Columns[size_t(column)].Title : QString());
    // A cell holds the SysVol versions, a backslash and the Active Directory versions: "3-5\3-4"
    // shows user 3, machine 5 above user 3, machine 4. Without a backslash the one pair stands for
    // both.
    const QString& cell = entry.Cell(column);
    const qsizetype slash = cell.indexOf(QLatin1Char('\\'));
    SysVolSet->setText(VersionParts(slash < 0 ? cell : cell.left(slash)));
    ADSet->setText(slash < 0 ? SysVolSet->text() : VersionParts(cell.mid(slash + 1)));
    PolAge->setText(GetPolicyAge(grid, column));
}

// ---- Printing ----

void CheckSynch::PrintIt_Click() {
    // The empty first element keeps the report's lines counting from 1, as LineBuffer does;
    // LineCount is therefore the size less one.
    QStringList report{QString()};
    std::vector<ReportColumn> columns(1);
    for (short t = 1; t < short(ListView1.size()); ++t) {
        if (!SSTab1->isTabVisible(t - 1)) continue;
        // Each capture refills the shared LineBuffer, LineCount and ReportColumns, so its lines
        // are copied to the report before the next grid is captured.
        CaptureListView(ListView1[size_t(t)], false);
        report << QStringLiteral("Domain:-") + SSTab1->tabText(t - 1);
        for (qint32 i = 1; i <= LineCount; ++i) report << LineBuffer[i];
        // The widest grid decides the columns; later ones add those beyond.
        for (size_t c = columns.size(); c < ReportColumns.size(); ++c) columns.push_back(ReportColumns[c]);
    }
    LineBuffer = report;
    LineCount = qint32(report.size() - 1);
    ReportColumns = columns;
    ShowPrintDialog(QStringLiteral("Synchronisation"), false);
}

// ---- Collect mode and archives ----

void CheckSynch::CollectRun() {
    show();
    move(TwipsToPixels(5200), TwipsToPixels(4200));
    ShowCollectDataModeless();
    // Index 1 checks every visible tab, though only grid 1 is written to the report below.
    CheckSynchBut_Click(1);
    // Read before EndCollectData deletes the checklist, after which CollectDataFolder returns an
    // empty text; the closing message still needs the folder.
    const QString folder = CollectDataFolder();
    if (size_t(1) < SynchGrids.size())
        WriteSynchReport(SynchGrids[1], folder + QStringLiteral("\\Data\\SynchReport.txt"));
    if (SkipWorkstationData()) {
        EndCollectData();
        MsgBox(QStringLiteral("Data collection has completed.") + QStringLiteral("\r\r") +
                   QStringLiteral("Please Zip all files in Directory '") + folder +
                   QStringLiteral("' and email it to ") + CollectAddress(),
               vbOKOnly);
        CollectMode = false;
    } else {
        // Steps count from 0, so 3 marks the fourth, the workstation data. CollectMode stays set
        // here, as the run goes on in screen 5.
        CollectTaskShow(3);
        ShowScreen(5);
    }
}

void CheckSynch::ShowArchiveGrid() {
    // Element 0 is always there, so a size below 2 means that there is no grid to fill.
    if (ListView1.size() < 2) return;
    ListView1[1]->show();
    ReadSynchReport(SynchGrids[1], LoadedArchiveFolder + QStringLiteral("\\Synchreport.txt"));
    ShowGrid(1);
    HideNoErrors->show();
    // An archive that also holds workstation data brings up screen 5 after this one, if that
    // screen can be created.
    if (!MyDir1(LoadedArchiveFolder + QStringLiteral("\\pcdata.txt")).isEmpty() && MainScreens[5].Window)
        RestoreAndShowForm(MainScreens[5].Window(true));
}

// ---- The screen of this run ----

QWidget* CheckSynchWindow(bool create) { return LoadedForm(TheCheckSynch, create); }

void UnloadCheckSynch() { CloseForm(TheCheckSynch); }

bool CheckSynchResetLinked() { return kRegistered; }

void ShowCheckSynch() { RestoreAndShowForm(CheckSynchWindow(true)); }
