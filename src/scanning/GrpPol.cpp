/*
 * Runs the results window for workstation scans: a list of scanned computers, a list of unscanned
 * ones, and a detail pane for the topmost selected scanned computer. The shared Workstations array
 * holds the data; RefreshScreen filters it into the lists, whose rows carry the array index as a
 * tag, and List1_Click follows that tag back to fill the pane. Form_Load has to come first, since
 * it settles the results file, reads it and fills the lists. After that, commands change the
 * array, save where needed, and rebuild or adjust the lists. The counter busy_ drops commands that
 * arrive during another one, and loading_ mutes the selection handler while rows are being
 * rewritten.
 */
#include "scanning/GrpPol.h"

#include "acquisition/DomainInfo.h"
#include "acquisition/LoadControl.h"
#include "foundation/ListColumns.h"
#include "foundation/MyFileHandler.h"
#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKGeneral.h"
#include "foundation/PingModule.h"
#include "foundation/PrintMsgBox.h"
#include "foundation/Regedit.h"
#include "foundation/Reports.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Dates.h"
#include "platform/Env.h"
#include "platform/PlatformState.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "scanning/CollectData.h"
#include "scanning/EnumComputersProgress.h"
#include "scanning/ExcludeList.h"
#include "scanning/GPOSummary.h"
#include "scanning/GrpPolScan.h"
#include "scanning/MonitorScans.h"
#include "scanning/SynchGrid.h"
#include "scanning/Workstations.h"
#include "startup/AboutFrm.h"
#include "startup/SetUp.h"
#include "startup/StartupHooks.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>

#include <cmath>

namespace {
// A QPointer turns null by itself when the window is destroyed, so the reset hook below can delete
// through it even if the window has already gone.
QPointer<GrpPol> TheGrpPol;

// The comma expression registers the hook during static initialisation and then yields true, which
// gives the constant its value.
const bool kRegisteredGrpPol = (AddPlatformResetHook([] { delete TheGrpPol.data(); }), true);

// On a row of List1 the tag is the index into Workstations; on a policy row it is the ExtIndex,
// kept in column 0.
const Qt::ItemDataRole kTagRoleGrpPol = Qt::UserRole;

// The order must match the string list that List1_Click builds for a row, because cells are
// matched to columns by position alone.
const DesignedColumn kColumns[6] = {{"Policy Name", 3600}, {"Version", 1100}, {"Type", 1000},
                                    {"Ext Type", 1800},    {"Order", 800},    {"OU Link Used", 3600}};

// Returns 0 for a missing row. The loops over Workstations start at 1, so 0 can stand for "no
// workstation".
qint32 RowTag(const QListWidgetItem* item) { return item ? item->data(kTagRoleGrpPol).toInt() : 0; }

}  // namespace

// The load and save progress shown on the window.
class GrpPol::Progress : public WorkstationProgress {
public:
    explicit Progress(GrpPol* w) : w_(w) {}
    // Uses repaint rather than update: a load or save may keep the event loop from running, and a
    // queued paint would then show the text too late.
    void ShowCaption(const QString& text) override {
        w_->setWindowTitle(text);
        w_->repaint();
    }
    void ShowSaveStatus(const QString& text) override {
        w_->SaveStatus->setText(text);
        w_->SaveStatus->repaint();
    }

private:
    // Borrowed. The window creates this object and deletes it in its destructor, so the pointer
    // stays valid for as long as the object exists.
    GrpPol* w_;
};

// Builds controls and menus without touching any results; reading the data and restoring the saved
// position wait for Form_Load.
GrpPol::GrpPol(QWidget* parent) : FormEvents(parent) {
    setObjectName(QStringLiteral("GrpPol"));
    setWindowTitle(QStringLiteral("Group Policies Applied"));
    // Closing must leave the object alive: TheGrpPol still refers to it, and its destruction is
    // left to the code that manages the form.
    setAttribute(Qt::WA_DeleteOnClose, false);
    BuildControls();
    BuildMenus();
    // The designed size: the controls are placed for it.
    resize(900, 560 + menuBar()->sizeHint().height());
    progress_ = new Progress(this);
}

// Form_Unload clears GrpPolLoaded itself, so the destructor does it just for a loaded window that
// skipped that step. Clearing it regardless could wipe the flag of a newer window, as Form_Unload
// has already given up TheGrpPol. The progress object is withdrawn before it is deleted, so that
// WorkstationWindow is not left with a dangling pointer.
GrpPol::~GrpPol() {
    if (loaded_ && !unloaded_) GrpPolLoaded = false;
    WorkstationWindow.Withdraw(progress_);
    delete progress_;
}

void GrpPol::BuildControls() {
    Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));
    setCentralWidget(Client);
    // The coordinates below are laid out for this size: ListView1, for instance, ends at 364 + 532
    // = 896, four pixels short of the right edge.
    Client->resize(900, 560);

    for (short k = 0; k <= 1; ++k) {
        // Index 0 is the scanned list and index 1 the unscanned one. They start at 8 and 186; with
        // a width of 170 the second ends at 356, leaving 8 pixels before ListView1 at 364.
        const int left = 8 + k * 178;
        Label2.push_back(MakeNamedLabel(Client, QStringLiteral("Label2"), k, QString(), QRect(left, 8, 170, 18)));
        Scan.push_back(
            MakeNamedButton(Client, QStringLiteral("Scan"), k, QStringLiteral("Scan"), QRect(left, 28, 80, 26)));
        auto* list = new QListWidget(Client);
        SetControlArrayMember(list, QStringLiteral("List1"), k);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setGeometry(left, 60, 170, 492);
        List1.push_back(list);
    }
    Scan[0]->setToolTip(QStringLiteral("Scan the selected workstations again"));
    Scan[1]->setToolTip(QStringLiteral("Scan the selected workstations"));

    Frame2 = MakeNavigationFrame(*this, Client);
    Frame2->setGeometry(540, 4, 356, 34);

    ListView1 = new QTreeWidget(Client);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    SetUpListView(ListView1);
    SetDesignedColumns(ListView1, kColumns);
    ListView1->setGeometry(364, 42, 532, 364);

    Frame1 = new QFrame(Client);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(364, 410, 532, 146);
    ScanDate = MakeNamedLabel(Frame1, QStringLiteral("ScanDate"), -1, QString(), QRect(4, 2, 260, 18));
    OS = MakeNamedLabel(Frame1, QStringLiteral("OS"), -1, QString(), QRect(268, 2, 260, 18));
    UserCap = MakeNamedLabel(Frame1, QStringLiteral("UserCap"), -1, QString(), QRect(4, 22, 260, 18));
    Loopback = MakeNamedLabel(Frame1, QStringLiteral("Loopback"), -1, QString(), QRect(268, 22, 260, 18));
    Errors = MakeNamedLabel(Frame1, QStringLiteral("Errors"), -1, QString(), QRect(4, 42, 524, 18));
    Errors->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0)"));
    Command1 = MakeNamedButton(Frame1, QStringLiteral("Command1"), -1, QStringLiteral("View  Policy Processing Log"),
                               QRect(4, 64, 200, 26));
    SummaryButton = MakeNamedButton(Frame1, QStringLiteral("SummaryButton"), -1, QStringLiteral("Summary"),
                                    QRect(210, 64, 100, 26));
    DeleteBut =
        MakeNamedButton(Frame1, QStringLiteral("DeleteBut"), -1, QStringLiteral("Delete"), QRect(316, 64, 100, 26));
    ActivateLogging.push_back(MakeNamedButton(Frame1, QStringLiteral("ActivateLogging"), 0,
                                              QStringLiteral("Activate Full Logging"), QRect(4, 94, 160, 26)));
    ActivateLogging.push_back(MakeNamedButton(Frame1, QStringLiteral("ActivateLogging"), 1,
                                              QStringLiteral("DeActivate Full Logging"), QRect(170, 94, 170, 26)));
    FixIt = MakeNamedButton(Frame1, QStringLiteral("FixIt"), -1, QStringLiteral("Fix"), QRect(346, 94, 70, 26));
    SaveStatus = MakeNamedLabel(Frame1, QStringLiteral("SaveStatus"), -1, QString(), QRect(4, 124, 524, 18));

    for (short k = 0; k <= 1; ++k) {
        // The inner lambda may capture by reference because Command runs it before returning,
        // while the outer one outlives this loop and so takes k by value.
        connect(Scan[size_t(k)], &QPushButton::clicked, this, [this, k] { Command([&] { Scan_Click(k); }); });
        // Clearing and refilling a list also emits this signal. Without the loading_ check the
        // detail pane would be rebuilt in the middle of such a change.
        connect(List1[size_t(k)], &QListWidget::itemSelectionChanged, this, [this, k] {
            if (!loading_) List1_Click(k);
        });
        connect(ActivateLogging[size_t(k)], &QPushButton::clicked, this,
                [this, k] { Command([&] { ActivateLogging_Click(k); }); });
    }
    // The header counts sections from 0 and the sort call counts from 1, so a click on "Version",
    // section 1, sorts column 2.
    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            [this](int logical) { SortListViewByColumn(ListView1, logical + 1, 0); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command([this] { Command1_Click(); }); });
    connect(SummaryButton, &QPushButton::clicked, this, [this] { Command([this] { SummaryButton_Click(); }); });
    connect(DeleteBut, &QPushButton::clicked, this, [this] { Command([this] { DeleteBut_Click(); }); });
    connect(FixIt, &QPushButton::clicked, this, [this] { Command([this] { FixIt_Click(); }); });
}

void GrpPol::BuildMenus() {
    RouteMenuMnemonics(menuBar());
    FileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    FileMenu->setObjectName(QStringLiteral("FileMenu"));
    ViewExcl = AddNamedItem(FileMenu, QStringLiteral("ViewExcl"), QStringLiteral("&Edit Exclude List"));
    FileMenu->addSeparator();
    SetWorking = AddNamedItem(FileMenu, QStringLiteral("SetWorking"), QStringLiteral("&Open Workfile"));
    FileMenu->addSeparator();
    loadAll = AddNamedItem(FileMenu, QStringLiteral("loadAll"), QStringLiteral("&Load All in AD"));
    LoadRecent = AddNamedItem(FileMenu, QStringLiteral("LoadRecent"), QStringLiteral("Load &Recent in AD"));
    FileMenu->addSeparator();
    PrintAll = AddNamedItem(FileMenu, QStringLiteral("PrintAll"), QStringLiteral("&Print All"));
    PrintSel = AddNamedItem(FileMenu, QStringLiteral("PrintSel"), QStringLiteral("Print &Selected"));
    FileMenu->addSeparator();
    CloseIt = AddNamedItem(FileMenu, QStringLiteral("CloseIt"), QStringLiteral("&End"));

    ResetCols = menuBar()->addAction(QStringLiteral("&Reset Columns"));
    ResetCols->setObjectName(QStringLiteral("ResetCols"));

    ViewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    ViewMenu->setObjectName(QStringLiteral("ViewMenu"));
    ViewWizard = AddNamedItem(ViewMenu, QStringLiteral("ViewWizard"), QStringLiteral("Wizard"));
    ViewMenu->addSeparator();
    // Home takes slot 0 by itself. Form_Load relies on that when it looks up ViewSub[0] and places
    // the entries from slot 1 on behind it.
    ViewSub.assign(1, AddNamedItem(ViewMenu, QStringLiteral("ViewSub"), QStringLiteral("&Home")));
    QMenu* rest = ViewMenu;
    rest->addSeparator();
    ViewDetail = AddNamedItem(rest, QStringLiteral("ViewDetail"), QStringLiteral("View Resultant &Policies"));
    rest->addSeparator();
    RemOffline = AddNamedItem(rest, QStringLiteral("RemOffline"), QStringLiteral("&OnLine Only"));
    RemOffline->setCheckable(true);
    remMatched = AddNamedItem(rest, QStringLiteral("remMatched"), QStringLiteral("Non Current Versions"));
    remMatched->setCheckable(true);
    rest->addSeparator();
    Reshowall = AddNamedItem(rest, QStringLiteral("Reshowall"), QStringLiteral("&Reshow All"));

    SetupCmd = menuBar()->addAction(QStringLiteral("&Setup"));
    SetupCmd->setObjectName(QStringLiteral("SetupCmd"));

    HelpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    HelpMenu->setObjectName(QStringLiteral("HelpMenu"));
    HelpAbout = AddNamedItem(HelpMenu, QStringLiteral("HelpAbout"), QStringLiteral("&About"));
    Helper = AddNamedItem(HelpMenu, QStringLiteral("Helper"), QStringLiteral("&Help"));

    connect(ViewExcl, &QAction::triggered, this, [this] { Command([this] { ViewExcl_Click(); }); });
    connect(SetWorking, &QAction::triggered, this, [this] { Command([this] { SetWorking_Click(); }); });
    connect(loadAll, &QAction::triggered, this, [this] { Command([this] { LoadPCsInAD(true); }); });
    connect(LoadRecent, &QAction::triggered, this, [this] { Command([this] { LoadPCsInAD(false); }); });
    connect(PrintAll, &QAction::triggered, this, [this] { Command([this] { DoPrint(true); }); });
    connect(PrintSel, &QAction::triggered, this, [this] { Command([this] { DoPrint(false); }); });
    connect(CloseIt, &QAction::triggered, this, [this] { CloseIt_Click(); });
    connect(ResetCols, &QAction::triggered, this, [this] { Command([this] { ResetCols_Click(); }); });
    connect(ViewWizard, &QAction::triggered, this, [this] { Command([this] { ViewWizard_Click(); }); });
    connect(ViewDetail, &QAction::triggered, this, [this] { Command([this] { ViewDetail_Click(); }); });
    // The check mark flips itself as the entry is clicked.
    connect(RemOffline, &QAction::triggered, this, [this] { Command([this] { RefreshScreen(); }); });
    connect(remMatched, &QAction::triggered, this, [this] { Command([this] { RefreshScreen(); }); });
    connect(Reshowall, &QAction::triggered, this, [this] { Command([this] { Reshowall_Click(); }); });
    connect(SetupCmd, &QAction::triggered, this, [this] { SetupCmd_Click(); });
    connect(HelpAbout, &QAction::triggered, this, [this] { Command([this] { HelpAbout_Click(); }); });
    connect(Helper, &QAction::triggered, this, [this] { Helper_Click(); });
}

// Calls do not nest: a single false removes the cursor however many times true was asked for.
// RefreshScreen ends with false, so a caller that still has long work to do must switch it on
// again.
void GrpPol::Hourglass(bool on) {
    if (on)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

// A command that arrives while busy_ is raised is dropped, not queued. Form_Load raises the same
// counter, so menus and buttons routed through here are also held back during loading.
void GrpPol::Command(const std::function<void()>& run) {
    // A long operation lets events through: the user's commands wait for its end.
    if (busy_ > 0) return;
    ++busy_;
    run();
    --busy_;
}

// ---- Load and unload ----

void GrpPol::Form_Load() {
    // Both ways out of this method lower the counter again; until then closeEvent refuses to close
    // the window.
    ++busy_;
    GrpPolLoaded = true;
    SetNavigationBar(this, 5);
    // The bar's other screens follow Home, before this window's own entries.
    const QList<QAction*> entries = ViewMenu->actions();
    const qsizetype home = entries.indexOf(ViewSub[0]);
    if (home >= 0 && home + 1 < entries.size()) {
        // The action right after Home serves as a fixed anchor: inserting entries 1, 2 and 3
        // before it in turn leaves them in that order.
        QAction* before = entries[home + 1];
        for (size_t i = 1; i < ViewSub.size(); ++i) {
            // Removing the anchor itself would leave nothing to insert before, so an entry that
            // already stands there is skipped, as is an empty slot.
            if (!ViewSub[i] || ViewSub[i] == before) continue;
            ViewMenu->removeAction(ViewSub[i]);
            ViewMenu->insertAction(before, ViewSub[i]);
        }
    }
    Hourglass(true);
    WorkstationWindow.Register(progress_);
    LayoutTable.clear();
    LayoutTable.push_back(LayoutEntry(QStringLiteral("List1"), 0, 0, 0, 0, 100));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("List1"), 1, 0, 0, 0, 100));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("ListView1"), 0, 0, 0, 100, 100));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("Frame1"), 0, 100, 0, 0, 0));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("Frame2"), 0, 0, 100, 0, 0));
    // Captured before RestoreFormPosition, which may resize the window: the layout has to be
    // measured with the controls still at their designed places.
    CaptureFormLayout(Client, LayoutTable);
    RestoreFormPosition(this, QString());
    RestoreListViewColumns(this, QStringLiteral("Listview1A"), ListView1, DesignWidths, QString());
    // Keeps the selection handler quiet until the lists are complete. The details still appear,
    // because RefreshScreen calls List1_Click directly.
    loading_ = true;
    QString collectFolder;
    if (CollectMode) {
        move(TwipsToPixels(5400), TwipsToPixels(4400));
        collectFolder = CollectDataFolder();
    }
    // Comes before LoadPCDATA so that the file is settled when reading starts. Outside collect
    // mode the folder passed is empty.
    ChooseResultsFile(collectFolder);
    LoadPCDATA();
    RefreshScreen();
    loading_ = false;
    // An ordinary start ends in this branch. In collect mode the method goes on to scan the
    // unscanned computers without waiting for the user.
    if (!CollectMode) {
        Hourglass(false);
        if (GrpPolCalls.SampleDataShown()) ViewDetail->setEnabled(false);
        SetListViewSort(ListView1, 1, 0);
        --busy_;
        return;
    }
    List1[1]->selectAll();
    Scan_Click(1);
    MsgBox(QStringLiteral("Data collection has completed.") + Cr + Cr +
               QStringLiteral("Please Zip all files in Directory '") + collectFolder +
               QStringLiteral("' and email it to ") + CollectAddress(),
           vbOKOnly);
    // Cleared after the scan and not before, because Scan_Click reads it to skip the question
    // about offline workstations, which would halt an unattended run.
    CollectMode = false;
    EndCollectData();
    Hourglass(false);
    --busy_;
}

// The unloaded_ flag makes a second call harmless, so position and columns are saved once.
// TheGrpPol is cleared just when it still points here, which leaves a newer window's pointer
// alone.
void GrpPol::Form_Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    SaveFormPosition(this, QString());
    SaveListViewColumns(this, QStringLiteral("Listview1A"), ListView1, QString());
    WorkstationWindow.Withdraw(progress_);
    GrpPolLoaded = false;
    if (TheGrpPol == this) TheGrpPol = nullptr;
}

// Refuses to close during a command: events are let through while it runs, and the command would
// go on using a window that had been unloaded beneath it.
void GrpPol::closeEvent(QCloseEvent* event) {
    if (busy_ > 0) {
        event->ignore();
        return;
    }
    FormEvents::closeEvent(event);
}

void GrpPol::Form_Resize() { ResizeFormControls(Client, LayoutTable); }
void GrpPol::Form_Activate() { ShowHelp(HelpContext, true); }
void GrpPol::Helper_Click() { ShowHelp(HelpContext, false); }

// ---- The lists ----

void GrpPol::RefreshScreen() {
    JudgeAgainstCurrentModel();
    // Form_Load calls this with loading_ already true. Restoring the earlier value instead of
    // writing false keeps the caller's guard in force.
    const bool wasLoading = loading_;
    loading_ = true;
    for (QListWidget* list : List1) {
        list->setUpdatesEnabled(false);
        list->clear();
    }
    const bool onlineOnly = RemOffline->isChecked();
    const bool nonCurrent = remMatched->isChecked();
    // Counting starts at 1 because slot 0 is no computer, which is what lets a row tag of 0 mean
    // "none".
    for (size_t i = 1; i < Workstations.size(); ++i) {
        Workstation& w = Workstations[i];
        if (w.Hidden) continue;
        // Worked out afresh on each refresh, since the exclusions may have been edited. Hidden
        // computers are passed over first and keep their old value.
        w.Included = IsIncluded(qint32(i));
        if (!w.Included) continue;
        short target = 1;
        // The two View filters apply to scanned computers alone. With "OnLine Only" checked, an
        // offline computer with a scan time appears in neither list, while one with ScanTime 0
        // still goes to Unscanned. With "Non Current Versions" checked, a scanned computer is
        // dropped when CheckItOut2 returns true.
        if (w.ScanTime != 0) {
            if ((onlineOnly && !w.Online) || (nonCurrent && CheckItOut2(qint32(i)))) continue;
            target = 0;
        }
        auto* item = new QListWidgetItem(DomainPrefixByIndex(w.DomainIndex) + w.Name);
        item->setData(kTagRoleGrpPol, qint32(i));
        List1[size_t(target)]->addItem(item);
    }
    for (QListWidget* list : List1) list->setUpdatesEnabled(true);
    UpdateCount();
    // Selecting the first row while loading_ is set raises no detail update, hence the direct call
    // to List1_Click below once the flag is restored.
    if (List1[0]->count() > 0) List1[0]->item(0)->setSelected(true);
    loading_ = wasLoading;
    List1_Click(0);
    Hourglass(false);
}

// Counts rows, not workstations, so computers that are hidden, excluded or filtered out are
// missing from both figures.
void GrpPol::UpdateCount() {
    Label2[0]->setText(QStringLiteral("Scanned:") + Str(qint64(List1[0]->count())));
    Label2[1]->setText(QStringLiteral("Unscanned:") + Str(qint64(List1[1]->count())));
}

// Searches from the top, so with several rows selected the answer is the topmost, whichever was
// clicked last. Returns 0 when nothing is selected.
qint32 GrpPol::FirstSelected(short list) const {
    QListWidget* l = List1[size_t(list)];
    for (int r = 0; r < l->count(); ++r)
        if (l->item(r)->isSelected()) return RowTag(l->item(r));
    return 0;
}

// The detail pane belongs to the scanned list, so index 1 is ignored. The fields are emptied
// before the selection is looked up, which leaves them blank when no row is selected.
void GrpPol::List1_Click(short Index) {
    if (Index != 0) return;
    ScanDate->clear();
    OS->clear();
    OS->setToolTip(QString());
    UserCap->clear();
    Loopback->clear();
    ListView1->clear();
    const qint32 w = FirstSelected(0);
    if (w < 1 || size_t(w) >= Workstations.size()) return;
    Errors->clear();
    JudgeAgainstCurrentModel();
    std::vector<DetailRow> rows;
    // Mode 1 fills the row vector for the screen; DoPrint uses mode 2 without one. The returned
    // code describes the user and is decoded by the first switch below.
    const short user = CheckItOut(w, 1, &rows, 0);
    QList<QTreeWidgetItem*> items;
    const QColor red(255, 0, 0);
    for (const DetailRow& r : rows) {
        auto* item = new QTreeWidgetItem(QStringList{r.Name, r.Version, r.Type, r.ExtType, r.Order, r.LinkUsed});
        item->setData(0, kTagRoleGrpPol, r.ExtIndex);
        if (r.Old) {
            for (int c = 0; c < 6; ++c) item->setForeground(c, red);
            Errors->setText(QStringLiteral("At least one Policy (indicated by '**') is an old version"));
        }
        items.append(item);
    }
    // The rows are gathered first and added together, so the view is updated once instead of once
    // per policy.
    ListView1->addTopLevelItems(items);
    const Workstation& ws = Workstations[size_t(w)];
    ScanDate->setVisible(true);
    ScanDate->setText(
        QStringLiteral("Scanned: ") +
        QLocale(QLocale::English).toString(DateValueToDateTime(ws.ScanTime), QStringLiteral("dd-MMM-yy HH:mm")));
    OS->setText(QStringLiteral("Oper Sys: ") + ws.WinVersion);
    // A long version is cut by the label: its whole text as tooltip.
    OS->setToolTip(OS->fontMetrics().horizontalAdvance(OS->text()) > OS->contentsRect().width() ? OS->text()
                                                                                                : QString());
    // Codes 0 to 2 mean there is no user name to show; other values fall to the default, which
    // prints the domain prefix and the name.
    switch (user) {
        case 0: UserCap->setText(QStringLiteral("No User")); break;
        case 1: UserCap->setText(QStringLiteral("User in Different Domain")); break;
        case 2: UserCap->setText(QStringLiteral("User in Excluded Domain")); break;
        default:
            UserCap->setText(QStringLiteral("User: ") + DomainPrefixByIndex(ws.UserDomainIndex) + ws.UserName);
            break;
    }
    switch (ws.Loopback) {
        case 1: Loopback->setText(QStringLiteral("Loopback=Cleared")); break;
        case 2: Loopback->setText(QStringLiteral("Loopback=Merge")); break;
        case 3: Loopback->setText(QStringLiteral("Loopback=Replace")); break;
        default: Loopback->setText(QStringLiteral("No LoopBack")); break;
    }
}

// Flips the check mark by hand, unlike the menu route, where Qt has already flipped it. Since
// setChecked does not emit triggered, the screen is refreshed once. RemOffline_Click works the
// same way.
void GrpPol::remMatched_Click() {
    remMatched->setChecked(!remMatched->isChecked());
    RefreshScreen();
}

void GrpPol::RemOffline_Click() {
    RemOffline->setChecked(!RemOffline->isChecked());
    RefreshScreen();
}

void GrpPol::Reshowall_Click() {
    // Lifts the Hidden flag alone. The two View filters stay as they are, so a scanned computer
    // may still be left out after the refresh.
    for (size_t i = 1; i < Workstations.size(); ++i) Workstations[i].Hidden = false;
    RefreshScreen();
}

// Scans the selection of list Index. The shared values set here are read again after
// RunScanMaster, so they must be reset beforehand, or results of an earlier scan would be taken
// for this one's.
void GrpPol::Scan_Click(short Index) {
    ScanIndex = Index;
    MustSaveFlg = false;
    LastScannedName.clear();
    LastScannedIndex = 0;
    // Only machines that answered when the online list was made are scanned:
    // one that did not is named, and the list may be made again first.
    if (!CollectMode && !OfferOnlineRefresh(Index)) return;
    // Raised just for the duration of the run, so that later scans started by other commands do
    // not inherit it.
    ScanFullData = true;
    RunScanMaster();
    ScanFullData = false;
    Hourglass(true);
    // The flag was cleared at the top, so finding it set means something changed during this run;
    // otherwise the file is not rewritten.
    if (MustSaveFlg) SavePCFile();
    QListWidget* list = List1[0];
    if (list->count() > 0) {
        const bool wasLoading = loading_;
        loading_ = true;
        list->clearSelection();
        int chosen = 0;
        // Looks for the row of the computer scanned last. If LastScannedIndex is 7 and the fourth
        // row has tag 7, chosen becomes 3. If the index is still 0, or its row is filtered out,
        // chosen stays 0 and the first row is selected.
        for (int r = 0; r < list->count() && LastScannedIndex > 0; ++r)
            if (RowTag(list->item(r)) == LastScannedIndex) {
                chosen = r;
                LastScannedName = QStringLiteral("Found It");
                break;
            }
        list->item(chosen)->setSelected(true);
        list->scrollToItem(list->item(chosen));
        loading_ = wasLoading;
    }
    List1_Click(0);
    Hourglass(false);
    UpdateCount();
}

// Returns the texts of the selected rows whose computers are offline and, if a pointer is given,
// the number of selected rows, online ones included. OfferOnlineRefresh compares the two figures.
QStringList GrpPol::SelectedOffline(short list, int* selected) const {
    QStringList names;
    int count = 0;
    QListWidget* l = List1[size_t(list)];
    for (int r = 0; r < l->count(); ++r) {
        if (!l->item(r)->isSelected()) continue;
        ++count;
        const qint32 w = RowTag(l->item(r));
        if (w >= 1 && size_t(w) < Workstations.size() && !Workstations[size_t(w)].Online) names << l->item(r)->text();
    }
    if (selected) *selected = count;
    return names;
}

// Returns true when the scan should go on. That is settled at once if none of the selected
// computers is offline; otherwise the user may refresh the online list first, and the answer
// depends on what remains.
bool GrpPol::OfferOnlineRefresh(short Index) {
    if (Index < 0 || size_t(Index) >= List1.size()) return true;
    int selected = 0;
    QStringList offline = SelectedOffline(Index, &selected);
    if (offline.isEmpty()) return true;
    const QString which = offline.size() == 1 ? offline.front() + QStringLiteral(" did not answer")
                                              : QString::number(offline.size()) +
                                                    QStringLiteral(" of the selected workstations did not answer");
    if (MsgBox(which + QStringLiteral(" when the list of online workstations was made, so ") +
                   (offline.size() == 1 ? QStringLiteral("it is") : QStringLiteral("they are")) +
                   QStringLiteral(" not scanned.") + Cr + Cr +
                   QStringLiteral("Refresh the list of online workstations now?"),
               vbYesNo | vbQuestion) == vbYes) {
        // The same rows stay selected across the refresh, by their workstations.
        QSet<qint32> chosen;
        for (QListWidget* l : List1)
            for (int r = 0; r < l->count(); ++r)
                if (l->item(r)->isSelected()) chosen.insert(RowTag(l->item(r)));
        RefreshOnlineList();
        // Passing false for the other rows matters too: RefreshScreen has just selected the first
        // scanned row, and it would otherwise join the user's choice.
        for (QListWidget* l : List1)
            for (int r = 0; r < l->count(); ++r) l->item(r)->setSelected(chosen.contains(RowTag(l->item(r))));
        // Both figures are taken again, because the refresh can change them. With "OnLine Only"
        // checked, for example, a scanned computer found offline has left the list and counts in
        // neither.
        offline = SelectedOffline(Index, &selected);
        if (!offline.isEmpty())
            MsgBox(offline.size() == 1 ? offline.front() + QStringLiteral(" still does not answer and is not scanned.")
                                       : offline.join(QStringLiteral(", ")) +
                                             QStringLiteral(" still do not answer and are not scanned."),
                   vbOKOnly);
    }
    // Nothing left to scan: the scan master is not started for nothing.
    return offline.size() < selected;
}

void GrpPol::RefreshOnlineList() {
    Hourglass(true);
    // Leaves a single filler entry in slot 0; the loop below reads the entries from 1 on.
    OnlineWorkstations.assign(1, OnlineEntry());
    for (DomainScanFlag& f : DomainScanFlags) {
        // First 1 and last 0 describe an empty range: a loop from 1 to 0 makes no turn until
        // LoadOnlinePCs supplies real bounds.
        f.FirstOnline = 1;
        f.LastOnline = 0;
    }
    LoadOnlinePCs();
    // Keys join the domain index and the trimmed, upper-case name, so " pc01" in domain 3 becomes
    // "3|PC01". Computers of the same name in different domains stay apart, and case or padding
    // does not prevent a match.
    QSet<QString> online;
    for (size_t i = 1; i < OnlineWorkstations.size(); ++i)
        online.insert(QString::number(OnlineWorkstations[i].DomainIndex) + QLatin1Char('|') +
                      OnlineWorkstations[i].Name.trimmed().toUpper());
    for (size_t i = 1; i < Workstations.size(); ++i) {
        Workstation& w = Workstations[i];
        // Assigns the result in both directions, so a computer that has stopped answering loses
        // its online mark as well.
        w.Online = online.contains(QString::number(w.DomainIndex) + QLatin1Char('|') + w.Name.trimmed().toUpper());
    }
    RefreshScreen();
}

// The summary sheet is modal and can hide computers or delete results, so counts and details are
// redone afterwards. Row 0 is added to the existing selection, and as FirstSelected takes the
// topmost row, the details shown are those of row 0.
void GrpPol::SummaryButton_Click() {
    ShowGPOSummary();
    UpdateCount();
    if (List1[0]->count() > 0) List1[0]->item(0)->setSelected(true);
    List1_Click(0);
}

void GrpPol::DoPrint(bool All) {
    ReportColumns.assign(1, ReportColumn());
    ClearReportSheets();
    const QString header =
        QStringList{QStringLiteral("Workstation"), QStringLiteral("Name"),    QStringLiteral("Type"),
                    QStringLiteral("Ext Type"),    QStringLiteral("Version"), QStringLiteral("Order"),
                    QStringLiteral("Source"),      QStringLiteral("Status")}
            .join(Tab);
    AddReportColumn(1500, false);
    // Screen widths are in pixels and are converted to twips, so column widths the user has
    // changed carry over to the report.
    for (int c = 0; c < 6; ++c) AddReportColumn(ListView1->columnWidth(c) * TwipsPerPixel, false);
    LineBuffer = QStringList{QString(), header};
    LineCount = 1;
    Hourglass(true);
    QListWidget* list = List1[0];
    for (int r = 0; r < list->count(); ++r)
        if (All || list->item(r)->isSelected()) CheckItOut(RowTag(list->item(r)), 2, nullptr, 0);
    Hourglass(false);
    ShowPrintDialog(QStringLiteral("Resultant Policies"), false);
}

void GrpPol::SetWorking_Click() {
    Hourglass(true);
    FileDialogRequest request;
    request.title = QStringLiteral("Select Working File");
    request.fileName = PCFilePath;
    request.filter = QStringLiteral("Text Files (.TXT)|*.TXT|All Files|*.*");
    // Allows a name that does not exist yet, which is how a new work file is started.
    request.mustExist = false;
    const QString chosen = CurrentUi().GetOpenFileName(request);
    if (chosen.isEmpty()) {
        Hourglass(false);
        return;
    }
    // Set before saving or loading, since neither SavePCFile nor LoadPCDATA is handed a path.
    PCFilePath = chosen;
    PCFileFolder = FolderOfPath(chosen);
    SetRegString(HKEY_CURRENT_USER, GetProgramRegRoot() + QStringLiteral("\\Directories"),
                 QStringLiteral("Store PC File"), chosen, 2);
    // An empty answer means the file is not there, so it is created from the results now in
    // memory. An existing file is not written here, just read below.
    if (MyDir1(chosen).isEmpty()) {
        // A new work file takes every domain's results, not only the changed ones.
        for (size_t d = 1; d < DomainScanFlags.size(); ++d) DomainScanFlags[d].Changed = true;
        SavePCFile();
    }
    if (!loading_) LoadPCDATA();
    RefreshScreen();
    Hourglass(false);
}

void GrpPol::ViewExcl_Click() {
    // Preset to cancelled, so closing the editor without confirming changes nothing; the editor
    // has to clear the flag for the save and reload to happen.
    CancelFlag = VbTrue;
    {
        ExcludeList editor(this);
        ShowModal(&editor);
    }
    if (CancelFlag) return;
    // Saved before reloading, so that the file read back holds the current data.
    SavePCFile();
    LoadPCDATA();
    RefreshScreen();
    Hourglass(false);
}

void GrpPol::Command1_Click() {
    const qint32 w = FirstSelected(0);
    if (w < 1 || size_t(w) >= Workstations.size()) {
        MsgBox(QStringLiteral("You must select a workstation in the \"Scanned\" column"), vbOKOnly);
        return;
    }
    const Workstation& ws = Workstations[size_t(w)];
    // The DNS name of the domain is appended when the index is known, so PC01 becomes PC01 plus a
    // dot and that name; with domain index 0 the bare name is used.
    QString machine = ws.Name;
    if (ws.DomainIndex != 0 && size_t(ws.DomainIndex) < DomainInfo.size())
        machine += QLatin1Char('.') + DomainInfo[size_t(ws.DomainIndex)].DNSName;
    QString result, address;
    // Pinged first because opening a network path on a computer that is switched off can block for
    // a long time before it fails.
    if (!PingHost(machine, result, 0, address, false)) {
        MsgBox(machine + QStringLiteral(" Is offline"), vbOKOnly);
        return;
    }
    // Turns the local Windows folder into an administrative share path: C:\Windows becomes
    // \\machine\C$\Windows, followed by the log's subfolder. This presumes the remote computer
    // keeps Windows in the same drive and folder as this one.
    const QString file =
        QStringLiteral("\\\\") + machine + QLatin1Char('\\') +
        ReplaceString(Environ(QStringLiteral("windir")) + QStringLiteral("\\Debug\\UserMode\\userenv.log"),
                      QStringLiteral(":"), QStringLiteral("$"));
    GrpPolCalls.ShowLogViewer(machine, file);
}

// Here ScanIndex carries the button, 0 to activate and 1 to deactivate, whereas Scan_Click stores
// a list number in it. It and ScanWhat must be set before the scan window opens.
void GrpPol::ActivateLogging_Click(short Index) {
    ScanIndex = Index;
    ScanWhat = 2;
    ShowGrpPolScan();
}

void GrpPol::FixIt_Click() {
    ScanWhat = 3;
    ShowGrpPolScan();
}

void GrpPol::DeleteBut_Click() {
    Hourglass(true);
    QListWidget* scanned = List1[0];
    const bool wasLoading = loading_;
    loading_ = true;
    // NoUpdate moves the current row without altering the selection, which the loop below still
    // has to read.
    if (scanned->count() > 0) scanned->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    // Runs from the bottom so that removals do not shift rows yet to be visited: with rows 2 and 5
    // selected, 5 goes first and 2 is still row 2.
    for (int r = scanned->count() - 1; r >= 0; --r) {
        QListWidgetItem* item = scanned->item(r);
        if (!item->isSelected()) continue;
        const qint32 w = RowTag(item);
        if (w >= 1 && size_t(w) < Workstations.size()) {
            Workstation& ws = Workstations[size_t(w)];
            // Marks the domain so that the save below includes it, as a save may otherwise cover
            // just the changed domains.
            if (size_t(ws.DomainIndex) < DomainScanFlags.size()) DomainScanFlags[size_t(ws.DomainIndex)].Changed = true;
            // An online computer moves straight to the unscanned list. An offline one leaves the
            // scanned list without a new row for now; RefreshScreen can place it under Unscanned
            // later, as its scan time is 0.
            if (ws.Online) {
                auto* moved = new QListWidgetItem(item->text());
                moved->setData(kTagRoleGrpPol, w);
                List1[1]->addItem(moved);
            }
            // A zero scan time is what makes a computer count as unscanned; the rest of its record
            // is left in place.
            ws.ScanTime = 0;
        }
        // takeItem hands ownership to the caller, so the row has to be deleted here. Its text was
        // copied into the new row beforehand.
        delete scanned->takeItem(r);
    }
    loading_ = wasLoading;
    SavePCFile();
    Hourglass(false);
    UpdateCount();
}

void GrpPol::ResetCols_Click() {
    for (int c = 1; c <= ListView1->columnCount(); ++c) {
        // DesignWidths counts from 1 and the view from 0, hence c for one and c - 1 for the other.
        // A column without a stored width keeps its present one.
        if (size_t(c) < DesignWidths.size()) ListView1->setColumnWidth(c - 1, TwipsToPixels(DesignWidths[size_t(c)]));
        QHeaderView* header = ListView1->header();
        // Going from left to right puts one column in its final place per turn without disturbing
        // earlier ones. From the order C A B, the first turn gives A C B and the second A B C.
        header->moveSection(header->visualIndex(c - 1), c - 1);
    }
}

void GrpPol::LoadPCsInAD(bool all) {
    for (size_t d = 1; d < DomainInfo.size(); ++d) {
        // Domains whose machines are excluded are not enumerated at all, which also spares the
        // user their progress window.
        if (d < DomainScanFlags.size() && DomainScanFlags[d].ExcludeMachines) continue;
        {
            // The block destroys the progress window before the computers it was shown for are
            // inserted.
            EnumComputersProgress progress(this);
            progress.DomainStructure = DomainInfo[d].DomainStructure;
            ShowModal(&progress);
        }
        InsertDirectoryComputers(short(d), all);
    }
    RefreshScreen();
}

void GrpPol::ViewDetail_Click() {
    // Stored first because the view is opened without an argument. With no scanned row selected
    // the index is 0.
    CurrentPCIndex = FirstSelected(0);
    GrpPolCalls.ShowResultantPolicies();
}

void GrpPol::CloseIt_Click() { GrpPolCalls.CloseMainViewer(); }

void GrpPol::ViewWizard_Click() { StartupCalls.ShowTaskWizard(); }

void GrpPol::HelpAbout_Click() {
    AboutFrm about(this);
    ShowModal(&about);
}

void GrpPol::SetupCmd_Click() {
    // Cleared beforehand, so that true afterwards can be put down to this visit to the settings;
    // just then is the full model loaded again.
    DomainsChanged = false;
    {
        SetUp settings(this);
        ShowModal(&settings);
    }
    if (DomainsChanged) GrpPolCalls.LoadFullCurrent();
}

QWidget* GrpPolWindow(bool create) { return LoadedForm(TheGrpPol, create); }

void UnloadGrpPol() { CloseForm(TheGrpPol); }

// Reading the constant ties the caller to this source file, so a linker taking it from a static
// library keeps the file and its reset hook.
bool GrpPolResetLinked() { return kRegisteredGrpPol; }
