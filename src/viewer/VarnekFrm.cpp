/*
 * Builds and runs the settings viewer window, whose ScreenType makes it the main, resultant,
 * selected-GPO or machine summary screen. Rows are global and numbered from 1, with the alternate
 * data set copied behind the main one, while each window keeps its own flags for them in
 * formSettings_ and gpoPriorities_. ShowData decides which rows show, has them compared in the
 * Compare view and calls LoadTreeview, which chains the rows of a node and writes the chain's last
 * row into the node's key. RegTree_NodeClick reads that key and fills the lists. On the resultant
 * screen the priorities must be worked out before ShowData runs.
 */
#include "viewer/VarnekFrm.h"

#include "acquisition/DomainInfo.h"
#include "acquisition/LoadControl.h"
#include "acquisition/LoadDataSet.h"
#include "acquisition/LoadingData.h"
#include "foundation/ListColumns.h"
#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "foundation/Reports.h"
#include "foundation/SelDir.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "rsop/WhatIfSelection.h"
#include "rsop/WmiFilterSimulation.h"
#include "runstate/ExtensionTable.h"
#include "scanning/CollectData.h"
#include "startup/AboutFrm.h"
#include "startup/StartupHooks.h"
#include "startup/StartupSettings.h"
#include "startup/WizardRequest.h"

#include <QAction>
#include <QCheckBox>
#include <QColor>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// KeyRole and TagRole are the same Qt role number: the first holds the key text on tree nodes, the
// second the row's number in Settings on list rows. What a stored value means therefore depends on
// the widget its item belongs to.
constexpr int KeyRole = Qt::UserRole;
constexpr int ImageRole = Qt::UserRole + 1;
constexpr int TagRole = Qt::UserRole;

const QColor kRed(255, 0, 0);
const QColor kGrey(192, 192, 192);
// Separates the items packed into the Name and Value of one preference row; FillPreferenceList
// cuts both texts at it and pairs the items by position.
const QChar kItemSeparator(0xFF);

// The comma expression runs AddPlatformResetHook for its effect during static initialisation,
// before main, and leaves kRegistered with the result of KeepStartValues.
const bool kRegistered = (AddPlatformResetHook([] {
                              // The windows go first, so nothing they do on the way is kept.
                              delete ResultantViewer.data();
                              delete MainVarnekFrm.data();
                              AnalysisActive = false;
                              DataSetADMXSource = {};
                          }),
                          KeepStartValues(BuildViewerResultantList));

// Gives -1 for an empty table. A loop from 1 up to it then does not run and LoadTreeview rejects
// each row's ExtInt; code that sizes arrays raises the number to 0 first.
int LastExtDescriptor() { return int(ExtDescriptor.size()) - 1; }

// The number a text begins with, as a row index.
qint32 NumericValue(const QString& text) {
    // Zero stands for no row, so whatever cannot be a row number becomes 0: a value that is not
    // finite, a negative one, or one above 2147483647, which would overflow the cast. A fraction
    // is cut off.
    const double v = LeadingNumber(text);
    if (!std::isfinite(v) || v < 0 || v > 2147483647.0) return 0;
    return qint32(v);
}

// The row index after the first occurrence of letter (either case); 0 when absent.
qint32 StartRow(const QString& key, QChar letter) {
    const int pos = key.indexOf(letter, 0, Qt::CaseInsensitive);
    return pos < 0 ? 0 : NumericValue(key.mid(pos + 1));
}

// Levels below a side root that the tree opens by itself, and so the longest
// open chain: Qt lays an open chain out by recursion, so a key path of any
// depth opens only this far (Windows keys go 512 levels deep at most).
constexpr int OpenLevels = 512;

// Counts the ancestors in a loop, so a deep path costs no stack. A side root is on level 0 and an
// extension node on level 1.
int LevelOf(QModelIndex index) {
    int level = 0;
    for (index = index.parent(); index.isValid(); index = index.parent()) ++level;
    return level;
}

// The key tree. Showing a row opens every level above it; a row deeper than
// the tree opens shows its ancestor on the last level that may be open.
class KeyTree final : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

    // Level OpenLevels + 1 is the deepest that can be in view, since its parent is the last one
    // opened. For a row on level 600 the loop climbs 87 parents and stops on level 513, so the
    // base class is never asked to open anything deeper.
    void scrollTo(const QModelIndex& index, ScrollHint hint) override {
        QModelIndex shown = index;
        for (int level = LevelOf(index); level > OpenLevels + 1; --level) shown = shown.parent();
        QTreeWidget::scrollTo(shown, hint);
    }
    // scrollToItem goes straight to the base's scrollTo.
    void ScrollToNode(const QTreeWidgetItem* node) { scrollTo(indexFromItem(node), EnsureVisible); }
};

// Takes every item off the tree and deletes it leaf first, as an item's
// destructor deletes its children by recursion. The open and selected rows
// are let go first, so that no removal lays out or walks a deep chain.
void EmptyTree(QTreeWidget* tree) {
    // Clearing the selection model also drops the current item, which makes the tree announce a
    // null current item. The handler in BuildControls ignores that, and the destructor blocks the
    // tree's signals altogether.
    tree->selectionModel()->clear();
    tree->collapseAll();
    while (tree->topLevelItemCount() > 0) {
        // Goes down by last children to a leaf, deletes it and returns to its parent, so each
        // destructor finds no children left. For a root with the leaves A and B the order is B, A,
        // root. Taking from the end spares the remaining siblings a shift.
        QTreeWidgetItem* item = tree->takeTopLevelItem(tree->topLevelItemCount() - 1);
        while (item) {
            if (item->childCount() > 0) {
                item = item->child(item->childCount() - 1);
                continue;
            }
            QTreeWidgetItem* parent = item->parent();
            if (parent) parent->takeChild(parent->childCount() - 1);
            delete item;
            item = parent;
        }
    }
}

// The list gets an object name and a place in a control array, because two lists share one name
// and the layout table in Form_Load addresses them by name and index.
QTreeWidget* MakeList(QWidget* parent, const QString& name, short index, const QStringList& headers) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    SetControlArrayMember(list, name, index);
    SetUpListView(list);
    list->setHeaderLabels(headers);
    for (int c = 0; c < headers.size(); ++c) list->setColumnWidth(c, 120);
    ShowCutCellTips(list);
    return list;
}

// An empty name leaves the separator anonymous. Those that some screens hide, such as sep2 and
// Sept11, are given a name and kept in members.
QAction* AddSeparator(QMenu* menu, const QString& name) {
    QAction* a = menu->addSeparator();
    if (!name.isEmpty()) a->setObjectName(name);
    return a;
}

// The same rule for every key of the compare: upper-cased Value, Name, Type
// and, when asked, the GPO's display name.
struct CompareKey {
    // The gpo part stays empty unless names are compared, so it separates no rows then. It is the
    // display name and not the GPO number, because the alternate's copy of a GPO has a different
    // number.
    QString value, name, type, gpo;
    bool operator==(const CompareKey& o) const {
        return value == o.value && name == o.name && type == o.type && gpo == o.gpo;
    }
};
// Hashes just the fields that operator== compares. A field added here alone would give equal keys
// different hashes, and matches would be missed.
size_t qHash(const CompareKey& k, size_t seed = 0) { return qHashMulti(seed, k.value, k.name, k.type, k.gpo); }

// Class and key path together identify one key record. The path must already be upper-cased, as
// the comparison itself is case-sensitive.
struct RecordKey {
    qint32 cls;
    QString upperKey;
    bool operator==(const RecordKey& o) const { return cls == o.cls && upperKey == o.upperKey; }
};
size_t qHash(const RecordKey& k, size_t seed = 0) { return qHashMulti(seed, k.cls, k.upperKey); }

// Records 1 to n (data set 0) copied to n + 1 to 2n (data set 1), each copy
// with its indexes moved by shift.
template <class Record, class Shift>
void CopyBehind(std::vector<Record>& records, qint32 n, Shift shift) {
    // Index 0 is a spare entry, hence the extra one. With n = 3 the vector gets 7 entries and
    // records 1 to 3 go to 4 to 6. What an earlier alternate held there is replaced, and entries
    // beyond are dropped.
    records.resize(size_t(2 * n) + 1);
    for (qint32 i = 1; i <= n; ++i) {
        // The shift works on the copy, so the record of data set 0 keeps its own indexes.
        Record copy = records[size_t(i)];
        shift(copy);
        records[size_t(n + i)] = std::move(copy);
    }
}

// Gives null for an index outside GPOs, so callers can leave a policy name blank instead of
// reading past the end.
const GPOEntry* GpoOf(qint32 g) { return g >= 0 && size_t(g) < GPOs.size() ? &GPOs[size_t(g)] : nullptr; }
}  // namespace

// ---------------------------------------------------------------------------
// Construction: controls, menus, pictures
// ---------------------------------------------------------------------------

VarnekFrm::VarnekFrm(QWidget* parent) : FormEvents(parent) {
    setObjectName(QStringLiteral("VarnekFrm"));
    setWindowTitle(QStringLiteral("Varnek"));
    // A close leaves the object alive. Global pointers such as MainVarnekFrm go on referring to it
    // until the reset hook deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    BuildImages();
    BuildControls();
    BuildMenus();
    ConnectCommands();
    ConnectFindControls();
    ConnectLayoutControls();
    ConnectLifecycleControls();
    resize(900, 620);
}

VarnekFrm::~VarnekFrm() {
    // Form_Load registers the window only for screen type 0, but the destructor withdraws it
    // whatever its type, before any part of it is taken down.
    Viewer.Withdraw(this);
    if (RegTree) {
        const QSignalBlocker quiet(RegTree);
        EmptyTree(RegTree);
    }
    // The lists are deleted after this object's members are gone, and their
    // models announce the reset on the way: no handler of ours may run then.
    for (QTreeWidget* list : {ListView1[0], ListView1[1], PreferenceView[0], PreferenceView[1]})
        if (list) QObject::disconnect(list->model(), nullptr, this, nullptr);
}

void VarnekFrm::BuildImages() {
    // 1 plain node, 2 node with rows, 3-8 the compare states; 9-16 the same, highlighted.
    const QColor colours[9] = {QColor(),
                               QColor(200, 170, 60),
                               QColor(60, 120, 200),
                               QColor(60, 160, 80),
                               QColor(160, 90, 200),
                               QColor(40, 150, 40),
                               QColor(220, 120, 40),
                               QColor(220, 60, 140),
                               QColor(220, 30, 30)};
    // Entry 0 stays an empty icon, so that picture numbers index the list directly; 17 entries
    // make room for 1 to 16.
    ImageList1.assign(17, QIcon());
    for (int i = 1; i <= 8; ++i)
        for (int hi = 0; hi <= 1; ++hi) {
            QPixmap pm(16, 16);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(hi ? QColor(0, 0, 0) : colours[i].darker(150));
            p.setBrush(hi ? colours[i].lighter(140) : colours[i]);
            if (i == 1)
                p.drawRect(2, 3, 12, 10);  // a folder
            else
                p.drawEllipse(2, 2, 12, 12);
            if (hi) p.drawRect(0, 0, 15, 15);
            // The painter is closed before the icon takes the pixmap, so the icon gets a finished
            // picture and not one that is still being painted on.
            p.end();
            // The highlighted picture lies ImageHighlight places after the plain one, which lets
            // RegTree_NodeClick switch a node by adding or subtracting that number.
            ImageList1[size_t(i + hi * ImageHighlight)] = QIcon(pm);
        }
}

void VarnekFrm::BuildControls() {
    // Placed by hand: the layout table moves and stretches the controls.
    Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));
    setCentralWidget(Client);
    // No layout manager works here: the fixed positions below assume this 900 by 590 client area,
    // and the layout table captured in Form_Load starts from them.
    Client->resize(900, 590);

    FindFrame = new QGroupBox(QStringLiteral("Search"), Client);
    FindFrame->setObjectName(QStringLiteral("FindFrame"));
    FindFrame->setGeometry(8, 0, 340, 46);
    Text1 = new QLineEdit(FindFrame);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(8, 18, 150, 22);
    FindFirst = new QPushButton(QStringLiteral("Find First"), FindFrame);
    FindFirst->setObjectName(QStringLiteral("FindFirst"));
    FindFirst->setGeometry(164, 16, 80, 26);
    FindNext = new QPushButton(QStringLiteral("Find Next"), FindFrame);
    FindNext->setObjectName(QStringLiteral("FindNext"));
    FindNext->setGeometry(250, 16, 80, 26);

    Frame2 = MakeNavigationFrame(*this, Client);
    Frame2->setGeometry(360, 8, 530, 34);

    BaseValueLab = new QLabel(QStringLiteral("Keyname"), Client);
    BaseValueLab->setObjectName(QStringLiteral("BaseValueLab"));
    BaseValueLab->setGeometry(8, 50, 880, 18);

    SearchSameName = new QCheckBox(QStringLiteral("Include Policy Name in Compare"), Client);
    SearchSameName->setObjectName(QStringLiteral("SearchSameName"));
    SearchSameName->setGeometry(8, 72, 230, 22);
    HideMatching = new QCheckBox(QStringLiteral("Hide Keys with Matching Entries"), Client);
    HideMatching->setObjectName(QStringLiteral("HideMatching"));
    HideMatching->setGeometry(244, 72, 230, 22);
    // The compare options belong to the Compare view, which shows them.
    SearchSameName->hide();
    HideMatching->hide();
    ViewPrefbutton = new QPushButton(QStringLiteral("View Preference"), Client);
    ViewPrefbutton->setObjectName(QStringLiteral("ViewPrefbutton"));
    ViewPrefbutton->setGeometry(620, 70, 120, 26);
    // Stays off until a row of a preference list is chosen; PreferenceView_ItemClick turns it on.
    ViewPrefbutton->setEnabled(false);
    ViewPrefbutton->hide();
    ViewViaADM = new QPushButton(QStringLiteral("View Via ADM files"), Client);
    ViewViaADM->setObjectName(QStringLiteral("ViewViaADM"));
    ViewViaADM->setGeometry(750, 70, 138, 26);
    ViewViaADM->setEnabled(false);

    RegTree = new KeyTree(Client);
    RegTree->setObjectName(QStringLiteral("RegTree"));
    RegTree->setHeaderHidden(true);
    RegTree->setColumnCount(1);
    RegTree->setGeometry(8, 100, 340, 482);
    RegTree->setContextMenuPolicy(Qt::CustomContextMenu);

    const QStringList settingColumns = {QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Value"),
                                        QStringLiteral("Source Policy")};
    const QStringList preferenceColumns = {QStringLiteral("Source Policy"), QStringLiteral("Disabled"),
                                           QStringLiteral("Filtered")};
    // Index k is the data set a control serves, 0 for the main one and 1 for the alternate. The
    // settings list and the preference list of one k lie on the same spot, so RegTree_NodeClick
    // must hide the one it does not use.
    for (short k = 0; k <= 1; ++k) {
        auto* label = new QLabel(QStringLiteral("Description"), Client);
        label->setObjectName(QStringLiteral("DescriptionText"));
        SetControlArrayMember(label, QStringLiteral("DescriptionText"), k);
        DescriptionText.push_back(label);
        ListView1.push_back(MakeList(Client, QStringLiteral("ListView1"), k, settingColumns));
        PreferenceView.push_back(MakeList(Client, QStringLiteral("PreferenceView"), k, preferenceColumns));
        PreferenceView.back()->hide();
    }
    DescriptionText[0]->setGeometry(356, 100, 532, 18);
    ListView1[0]->setGeometry(356, 120, 532, 462);
    DescriptionText[1]->setGeometry(356, 346, 532, 18);
    ListView1[1]->setGeometry(356, 366, 532, 216);
    for (short k = 0; k <= 1; ++k) PreferenceView[size_t(k)]->setGeometry(ListView1[size_t(k)]->geometry());

    // A node becomes current by the keys, a press or code; every way shows it.
    connect(RegTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
        // selectingNode_ is set while RegTree_NodeClick itself moves the highlight, which keeps
        // this handler from calling back into it. A null current item comes when the tree is
        // emptied. The counter lets the click handler below see that a selection has already been
        // shown.
        if (selectingNode_ || !current) return;
        ++treeSelections_;
        RegTree_NodeClick(current);
    });
    // A click on the node that is already current shows it again.
    connect(RegTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        // Equal counters mean that no selection was handled since pressSelections_ was taken, so
        // the node was current before the click. Without the test, a click on another node would
        // fill the lists twice.
        if (treeSelections_ == pressSelections_) RegTree_NodeClick(item);
    });
    for (short k = 0; k <= 1; ++k) {
        // The lambdas copy k, because they run long after the loop variable is gone.
        connect(ListView1[size_t(k)], &QTreeWidget::itemClicked, this,
                [this, k](QTreeWidgetItem* item, int) { ListView1_ItemClick(k, item); });
        connect(PreferenceView[size_t(k)], &QTreeWidget::itemClicked, this,
                [this, k](QTreeWidgetItem* item, int) { PreferenceView_ItemClick(k, item); });
        connect(PreferenceView[size_t(k)], &QTreeWidget::itemDoubleClicked, this,
                [this, k](QTreeWidgetItem*, int) { PreferenceView_DblClick(k); });
    }
    connect(FindFirst, &QPushButton::clicked, this, &VarnekFrm::FindFirst_Click);
    connect(FindNext, &QPushButton::clicked, this, &VarnekFrm::FindNext_Click);
    connect(HideMatching, &QCheckBox::clicked, this, &VarnekFrm::HideMatching_Click);
    connect(SearchSameName, &QCheckBox::clicked, this, &VarnekFrm::SearchSameName_Click);
    connect(ViewPrefbutton, &QPushButton::clicked, this, &VarnekFrm::ViewPrefbutton_Click);
    connect(ViewViaADM, &QPushButton::clicked, this, &VarnekFrm::ViewViaADM_Click);
}

void VarnekFrm::BuildMenus() {
    QMenuBar* bar = menuBar();
    RouteMenuMnemonics(bar);

    // The tree's context menu; never on the menu bar.
    flotMenu = new QMenu(QStringLiteral("&Floater"), this);
    flotMenu->setObjectName(QStringLiteral("flotMenu"));
    PrintFlot = AddNamedItem(flotMenu, QStringLiteral("PrintFlot"), QStringLiteral("Print &This node...."));

    // Two menus carry the caption File. The initialise routine of each screen type hides one of
    // them, FileSingle on the main and resultant screens and FileIt on the other two, so both must
    // be built here.
    FileSingle = bar->addMenu(QStringLiteral("&File"));
    FileSingle->setObjectName(QStringLiteral("FileSingle"));
    EditPol = AddNamedItem(FileSingle, QStringLiteral("EditPol"), QStringLiteral("&Edit"));
    Print2 = AddNamedItem(FileSingle, QStringLiteral("Print2"), QStringLiteral("&Print..."));
    PrintThisNode = AddNamedItem(FileSingle, QStringLiteral("PrintThisNode"), QStringLiteral("Print &This node...."));
    UnloadForm = AddNamedItem(FileSingle, QStringLiteral("UnloadForm"), QStringLiteral("&Close"));

    FileIt = bar->addMenu(QStringLiteral("&File"));
    FileIt->setObjectName(QStringLiteral("FileIt"));
    ViewENV = AddNamedItem(FileIt, QStringLiteral("ViewENV"), QStringLiteral("Run Solvane"));
    AddSeparator(FileIt, QString());
    LoadFullCurrent = AddNamedItem(FileIt, QStringLiteral("LoadFullCurrent"), QStringLiteral("&Full Load Current"));
    Extract = AddNamedItem(FileIt, QStringLiteral("Extract"), QStringLiteral("&Load Current"));
    LoadBackup = AddNamedItem(FileIt, QStringLiteral("LoadBackup"), QStringLiteral("Load &Archive.."));
    SaveConfig = AddNamedItem(FileIt, QStringLiteral("SaveConfig"), QStringLiteral("&Save As"));
    sep2 = AddSeparator(FileIt, QStringLiteral("sep2"));
    AltCurrent = AddNamedItem(FileIt, QStringLiteral("AltCurrent"), QStringLiteral("Load Alt &Current"));
    AltBackup = AddNamedItem(FileIt, QStringLiteral("AltBackup"), QStringLiteral("Load Alt Archive.."));
    sep8 = AddSeparator(FileIt, QStringLiteral("sep8"));
    ColData = AddNamedItem(FileIt, QStringLiteral("ColData"), QStringLiteral("Collect Data"));
    AddSeparator(FileIt, QString());
    SaveFileCmd.push_back(AddNamedItem(FileIt, QStringLiteral("SaveFileCmd"), QStringLiteral("&Print...")));
    SaveFileCmd.push_back(AddNamedItem(FileIt, QStringLiteral("SaveFileCmd"), QStringLiteral("Print &This node....")));
    AddSeparator(FileIt, QString());
    CloseIt = AddNamedItem(FileIt, QStringLiteral("CloseIt"), QStringLiteral("&Exit"));

    SelGroups = bar->addAction(QStringLiteral("&Select OU/Groups"));
    SelGroups->setObjectName(QStringLiteral("SelGroups"));
    ResPol = bar->addAction(QStringLiteral("View Resultant &Policies"));
    ResPol->setObjectName(QStringLiteral("ResPol"));

    ViewSearch = bar->addMenu(QStringLiteral("&Search"));
    ViewSearch->setObjectName(QStringLiteral("ViewSearch"));
    SearchKeys = AddNamedItem(ViewSearch, QStringLiteral("SearchKeys"), QStringLiteral("&Keys"));
    SearchNames = AddNamedItem(ViewSearch, QStringLiteral("SearchNames"), QStringLiteral("&Names"));
    SearchValues = AddNamedItem(ViewSearch, QStringLiteral("SearchValues"), QStringLiteral("&Values"));
    SearchPreferences = AddNamedItem(ViewSearch, QStringLiteral("SearchPreferences"), QStringLiteral("&Preferences"));
    for (QAction* a : {SearchKeys, SearchNames, SearchValues, SearchPreferences}) {
        a->setCheckable(true);
        a->setChecked(true);
    }

    Viewitall = bar->addMenu(QStringLiteral("&View"));
    Viewitall->setObjectName(QStringLiteral("Viewitall"));
    RestCols = AddNamedItem(Viewitall, QStringLiteral("RestCols"), QStringLiteral("&Reset Columns"));
    AddSeparator(Viewitall, QString());
    wiz = AddNamedItem(Viewitall, QStringLiteral("wiz"), QStringLiteral("Wizard"));
    AddSeparator(Viewitall, QString());
    ViewLoaded = AddNamedItem(Viewitall, QStringLiteral("ViewLoaded"), QStringLiteral("&Main"));
    ViewAlt = AddNamedItem(Viewitall, QStringLiteral("ViewAlt"), QStringLiteral("&Alternate"));
    ViewBoth = AddNamedItem(Viewitall, QStringLiteral("ViewBoth"), QStringLiteral("&Compare"));
    // The three entries act as one choice: ViewShows, ShowData and LoadTreeview read the ticks to
    // learn which data sets are wanted. The main data set is ticked from the start, so they have
    // an answer before any click.
    for (QAction* a : {ViewLoaded, ViewAlt, ViewBoth}) a->setCheckable(true);
    ViewLoaded->setChecked(true);
    Sept11 = AddSeparator(Viewitall, QStringLiteral("Sept11"));
    // ViewSub is an indexed set of entries, of which only the first is made here. Code that wants
    // a further one has to check the size first.
    ViewSub.assign(1, AddNamedItem(Viewitall, QStringLiteral("ViewSub"), QStringLiteral("&GPO's")));

    SetupGen = bar->addMenu(QStringLiteral("&Setup"));
    SetupGen->setObjectName(QStringLiteral("SetupGen"));
    setupBut = AddNamedItem(SetupGen, QStringLiteral("setupBut"), QStringLiteral("General Setup"));

    hhhh = bar->addMenu(QStringLiteral("&Help"));
    hhhh->setObjectName(QStringLiteral("hhhh"));
    AboutHelp = AddNamedItem(hhhh, QStringLiteral("AboutHelp"), QStringLiteral("About Varnek"));
    HelpBut = AddNamedItem(hhhh, QStringLiteral("HelpBut"), QStringLiteral("&Help"));
    BuildDeveloperMenu();

    // The navigation entries (HotPadCmd, ViewSub) are connected by the bar's set-up.
    const std::pair<QAction*, void (VarnekFrm::*)()> handlers[] = {
        {PrintFlot, &VarnekFrm::PrintFlot_Click},
        {EditPol, &VarnekFrm::EditPol_Click},
        {Print2, &VarnekFrm::Print2_Click},
        {PrintThisNode, &VarnekFrm::PrintThisNode_Click},
        {UnloadForm, &VarnekFrm::UnloadForm_Click},
        {ViewENV, &VarnekFrm::ViewENV_Click},
        {LoadFullCurrent, &VarnekFrm::LoadFullCurrent_Click},
        {Extract, &VarnekFrm::Extract_Click},
        {LoadBackup, &VarnekFrm::LoadBackup_Click},
        {SaveConfig, &VarnekFrm::SaveConfig_Click},
        {AltCurrent, &VarnekFrm::AltCurrent_Click},
        {AltBackup, &VarnekFrm::AltBackup_Click},
        {ColData, &VarnekFrm::ColData_Click},
        {CloseIt, &VarnekFrm::CloseIt_Click},
        {SelGroups, &VarnekFrm::SelGroups_Click},
        {ResPol, &VarnekFrm::ResPol_Click},
        {RestCols, &VarnekFrm::RestCols_Click},
        {wiz, &VarnekFrm::wiz_Click},
        {ViewLoaded, &VarnekFrm::ViewLoaded_Click},
        {ViewAlt, &VarnekFrm::ViewAlt_Click},
        {ViewBoth, &VarnekFrm::ViewBoth_Click},
        {setupBut, &VarnekFrm::setupBut_Click},
        {AboutHelp, &VarnekFrm::AboutHelp_Click},
        {HelpBut, &VarnekFrm::HelpBut_Click},
    };
    // The handlers take no argument, so Qt drops the checked flag that triggered carries.
    for (const auto& [action, handler] : handlers) connect(action, &QAction::triggered, this, handler);
    // These entries share one handler, so each connection carries its own index: 0 is Print and 1
    // is Print This node, in the order they were added above.
    for (short i = 0; i < short(SaveFileCmd.size()); ++i)
        connect(SaveFileCmd[size_t(i)], &QAction::triggered, this, [this, i] { SaveFileCmd_Click(i); });
}

// ---------------------------------------------------------------------------
// Load and the screen types
// ---------------------------------------------------------------------------

void VarnekFrm::Form_Load() {
    DebugLog(QStringLiteral("Entering VarnekFrm Form_Load"));
    SetWindowPointer(0);
    // A screen of another type may load before there is a main window. One is then constructed but
    // not loaded, so that HelpOwnerForm has something to point at; the main screen takes the role
    // itself.
    if (!MainVarnekFrm) MainVarnekFrm = ScreenType == 0 ? this : new VarnekFrm;
    HelpOwnerForm = MainVarnekFrm.data();
    ShowDeveloperMenu();

    // Entries 0 and 1 must remain the two ListView1 entries, because their BaseHeight is set by
    // position further down.
    LayoutTable.clear();
    LayoutTable.push_back(LayoutEntry(QStringLiteral("ListView1"), 0, 0, 40, 60, 100));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("ListView1"), 1, 0, 40, 60, 100));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("DescriptionText"), 0, 0, 0, 100, 0));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("DescriptionText"), 1, 50, 0, 100, 0));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("RegTree"), 0, 0, 0, 40, 100));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("BaseValueLab"), 0, 0, 0, 100, 0));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("Frame2"), 0, 0, 100, 0, 0));
    // The capture comes before the opening size is applied, while the controls still stand where
    // BuildControls put them.
    CaptureFormLayout(Client, LayoutTable);
    RestoreListViewColumns(this, QStringLiteral("Listview1A"), ListView1[0], DefaultColumnWidths[0], QString());
    RestoreListViewColumns(this, QStringLiteral("Listview1B"), ListView1[1], DefaultColumnWidths[1], QString());
    // The height is in twips. With the window at the constructor's 620 pixels and the label at 100
    // it is 520 pixels in twips, less 1100. It has to be taken before the resize below, which
    // changes height(). The second list was built for the lower half only, but gets the same full
    // height as its base.
    FullListHeight = height() * TwipsPerPixel - DescriptionText[0]->y() * TwipsPerPixel - 1100;
    LayoutTable[0].BaseHeight = FullListHeight;
    LayoutTable[1].BaseHeight = FullListHeight;
    // The controls are laid out for a small window; it opens larger, as a
    // resize by the user would make it, so names and values have room. A
    // stored size replaces this one.
    resize(OpeningWidth, OpeningHeight);
    RestoreFormPosition(this, QString());
    ResetSplit(40);

    SetWindowPointer(11);
    DebugLog(QStringLiteral("ScreenType = ") + QString::number(ScreenType));
    switch (ScreenType) {
        case 0:
            Viewer.Register(this);
            ResPol->setVisible(false);
            InitialiseMainVarnek();
            DebugLog(QStringLiteral("Domains configured = ") + QString::number(qint64(DomainInfo.size()) - 1));
            // The descriptions are written after the initialise routine, because the load inside
            // it can change DataSetDescription.
            DescriptionText[0]->setText(DataSetDescription[0]);
            DescriptionText[1]->setText(DataSetDescription[1]);
            // Entry 0 of DomainInfo is unused, so a size of 2 means exactly one domain, and the
            // title can name it.
            if (DomainInfo.size() == 2) setWindowTitle(QStringLiteral("Varnek for Domain=") + DomainInfo[1].Domain);
            break;
        case 1:
            ResultantScreenLoaded = true;
            InitialiseResPolInfo();
            DescriptionText[0]->setText(DataSetDescription[0]);
            DescriptionText[1]->setText(DataSetDescription[1]);
            break;
        case 2:
            ViewViaADM->setEnabled(true);
            ResPol->setVisible(false);
            InitialiseSingleVarnek();
            DescriptionText[size_t(ShowAltDataSet ? 1 : 0)]->setText(DataSetDescription[ShowAltDataSet ? 1 : 0]);
            // Edit acts on one GPO: more than one flagged leaves it nothing to
            // open, whatever the caption says.
            if (FlaggedGpoCount() > 1) EditPol->setEnabled(false);
            break;
        case 3:
            InitialiseMachSummary();
            DescriptionText[0]->setText(DataSetDescription[0]);
            DescriptionText[1]->setText(DataSetDescription[1]);
            break;
        default: break;
    }
    // AddRowsSorted reads this sort state back whenever a node fills a list.
    for (QTreeWidget* list : {ListView1[0], ListView1[1], PreferenceView[0], PreferenceView[1]})
        SetListViewSort(list, 1, 0);
    SetWindowPointer(0);
}

void VarnekFrm::InitialiseMainVarnek() {
    // The resultant window is only constructed here, which builds its controls; its data is worked
    // out when it is loaded as screen type 1.
    if (!ResultantViewer) ResultantViewer = new VarnekFrm;
    DebugLog(QStringLiteral("Entering InitialiseMainVarnek"));
    SetNavigationBar(this, 0);

    // Without a DNS domain there is no directory to load policies from, so LoadSample sends the
    // routine into the sample branch below.
    if (GetUserDnsDomain().isEmpty()) {
        DebugLog(QStringLiteral("Non 2k Domain"));
        MsgBox(QStringLiteral("You are not connected to a Windows 2000, 2003 or 2008 Domain and so policies cannot be "
                              "loaded.") +
                   Cr + Cr + QStringLiteral("However sample data will be loaded to show the features of Varnek."),
               vbOKOnly);
        LoadSample = true;
    }
    DebugLog(QStringLiteral("Checking the wizard request"));
    CheckWizard();

    AnalysisActive = true;
    FileSingle->menuAction()->setVisible(false);
    UnloadForm->setVisible(false);
    SelGroups->setVisible(false);

    DebugLog(QStringLiteral("Showing the main window"));
    // The window is shown before anything is loaded, so the load-status window opens over a
    // visible parent.
    show();
    ShowAllGPO = true;

    if (LoadSample) {
        DebugLog(QStringLiteral("Loading Sample"));
        DomainInfo.assign(2, DomainEntry{});
        DomainInfo[1].Domain = QStringLiteral("morvitdom");
        for (QAction* a : {Extract, AltCurrent, SaveConfig, LoadFullCurrent}) a->setEnabled(false);
        setWindowTitle(QStringLiteral("Sample Policies"));
        SelDirPath = ProgramFolder() + QStringLiteral("\\Sample");
        DataSetDescription[0] = SelDirPath;
        // Both index files must be there or nothing is loaded. The return also leaves out the rest
        // of the routine, so no alternate is made, GPODataLoaded is not set here, and CancelFlag
        // stays at -1.
        if (MyDir1(SelDirPath + QStringLiteral("\\GPOInfo.TXT")).isEmpty() ||
            MyDir1(SelDirPath + QStringLiteral("\\LinkInfo.TXT")).isEmpty()) {
            DebugLog(QStringLiteral("No sample data in ") + SelDirPath);
            MsgBox(SelDirPath + QStringLiteral(" does not contain sample data"), vbOKOnly);
            CancelFlag = -1;
            return;
        }
        LoadSet = 0;
        SourceFolder = SelDirPath;
        DebugLog(QStringLiteral("Loading the sample folder ") + SourceFolder);
        {
            // LoadSet and SourceFolder must be set before this point, because the load runs while
            // ShowModal holds the window open. The braces destroy the status window before the
            // results are shown.
            LoadingData status(this);
            ShowModal(&status);
        }
        DebugLog(QStringLiteral("Sample loaded: ") + QString::number(NumSettings[0]) + QStringLiteral(" settings"));
        // Needed before ShowData: it sizes the per-GPO entries for the GPOs just loaded and adds
        // up their extension counts.
        ResetSelectedGPOS(0);
        ShowData();
        // The folder that holds the GPO folders, ending with a backslash like
        // every root, so root + GUID names the GPO's folder.
        for (size_t g = 1; g < GPOs.size(); ++g)
            GPOs[g].RootDirectory = SelDirPath + QLatin1Char('\\') + GPOs[g].Domain + QLatin1Char('\\');
    } else {
        // In collect mode the collecting window is opened before the load and once more after it,
        // ahead of the save.
        if (CollectMode) ShowCollectDataModeless();
        DebugLog(QStringLiteral("Loading the current policies"));
        Extract_Click();
        if (CollectMode) {
            DebugLog(QStringLiteral("Collect mode: saving the load"));
            ShowCollectDataModeless();
            CollectTaskShow(1);
            SaveConfig_Click();
        }
    }

    DebugLog(QStringLiteral("Copying the base data set into the alternate"));
    // Comes after the load and after the root folders are set, because the alternate is a copy of
    // what data set 0 holds at this moment; later changes to one do not reach the other.
    CopyDataToAlt();
    DataSetDescription[1] = DataSetDescription[0];
    SetVisible(1, false);
    DebugLog(QStringLiteral("Setting the template sources"));
    SetADMSourceDir();
    // Entry 0 of GPOs is unused, so only a size above 1 means that a GPO was loaded.
    GPODataLoaded = GPOs.size() > 1;
    DebugLog(QStringLiteral("Exiting InitialiseMainVarnek"));
}

void VarnekFrm::CheckWizard() {
    // The request comes up only while nothing is stored under WizardValue; any stored text
    // suppresses it.
    if (ReadWarningValue(WizardValue).isEmpty()) {
        WizardRequest request(this);
        ShowModal(&request);
    }
}

void VarnekFrm::InitialiseResPolInfo() {
    setWindowTitle(QStringLiteral("Resultant Policy Settings Display"));
    SetNavigationBar(this, 3);
    for (QAction* a :
         {UnloadForm, Print2, LoadFullCurrent, Extract, LoadBackup, SaveConfig, AltCurrent, AltBackup, sep2, sep8})
        a->setVisible(false);
    FileSingle->menuAction()->setVisible(false);
    // BuildMenus leaves ViewSub with one entry, so entry 1 is hidden only when it is there.
    if (ViewSub.size() > 1) ViewSub[1]->setVisible(false);
    SetDefaultSelection();
    LoadRPS();
    ViewLoaded_Click();
}

void VarnekFrm::LoadRPS() {
    // The list is cut back to its unused entry 0 and built anew. The order of the steps matters:
    // CalcGPOPriorities skips rows marked Excluded and reads Order, so both must be settled before
    // it, and DisplayPoliciesForRPS needs the Applied flags that it sets. ShowData comes last and
    // turns the flags into a tree.
    RPSGPOs.assign(1, RPSGPOEntry{});
    BuildViewerResultantList();
    CollectWmiFilters();
    MarkFailedWmiFilters();
    CalcGPOPriorities();
    DisplayPoliciesForRPS();
    ShowData();
}

void VarnekFrm::InitialiseSingleVarnek() {
    for (QMenu* m : {FileIt, Viewitall, SetupGen}) m->menuAction()->setVisible(false);
    for (QAction* a : {ViewLoaded, ViewAlt, ViewBoth, Sept11, ResPol, SelGroups}) a->setVisible(false);
    Frame2->hide();
    // Clears old marks and gives each GPO an entry; DisplaySinglePolicies writes only into entries
    // that exist.
    SizeGpoPriorities(false);
    DisplaySinglePolicies();
    if (ShowAltDataSet == 1)
        ViewAlt_Click();
    else
        ViewLoaded_Click();
}

void VarnekFrm::InitialiseMachSummary() {
    FileIt->menuAction()->setVisible(false);
    for (QAction* a : {ViewLoaded, ViewAlt, ViewBoth, Sept11, setupBut, ResPol, SelGroups}) a->setVisible(false);
    if (!ViewSub.empty()) ViewSub[0]->setVisible(false);
    UnloadForm->setVisible(true);
    DisplayMachinePolicies();
    ShowData();
    ViewLoaded_Click();
}

// ---------------------------------------------------------------------------
// Shown rows
// ---------------------------------------------------------------------------

void VarnekFrm::SizeGpoPriorities(bool keep) {
    // With keep false the marks of an earlier calculation are dropped, otherwise they stay and
    // only new GPOs get fresh entries.
    if (!keep) gpoPriorities_.clear();
    gpoPriorities_.resize(GPOs.size());
    // Each side has one flag per extension, indexed by the extension's number. With descriptors up
    // to 30 that makes 31 flags; an empty table still gives one.
    const size_t exts = size_t(std::max(LastExtDescriptor(), 0)) + 1;
    for (GPOPriorityEntry& p : gpoPriorities_)
        for (auto& side : p.ExtApplied) side.resize(exts, false);
}

void VarnekFrm::ShowData() {
    ScopedWaitCursor busy;
    ListView1[0]->clear();
    ListView1[1]->clear();
    BaseValueLab->clear();
    // The array only grows here. The flags already in it, above all Overwritten from
    // CalcPriorities, must survive when ShowData runs again after a change of view.
    if (formSettings_.size() < Settings.size()) formSettings_.resize(Settings.size());
    if (gpoPriorities_.size() < GPOs.size()) SizeGpoPriorities(true);
    const int lastExt = LastExtDescriptor();
    for (short k = 0; k <= 1; ++k) {
        DebugLog(QStringLiteral("ShowData: data set ") + QString::number(k) + QStringLiteral(" holds ") +
                 QString::number(NumSettings[k]) + QStringLiteral(" rows"));
        // A skipped data set is still gone through below, so that a Displayit left from another
        // view is cleared.
        const bool skip = (k == 0 && ViewAlt->isChecked()) || (k == 1 && ViewLoaded->isChecked());
        // With FirstSettings at 100 and NumSettings at 50 the rows are 101 to 150. The loop ends
        // early if the counts reach past Settings.
        for (qint32 i = FirstSettings[k] + 1; i <= FirstSettings[k] + NumSettings[k]; ++i) {
            if (i < 1 || size_t(i) >= Settings.size()) break;
            FormSettingEntry& fs = formSettings_[size_t(i)];
            fs.Displayit = false;
            if (!skip) {
                const qint32 g = Settings[size_t(i)].GPOSource;
                const short s = Settings[size_t(i)].UserMach;
                // The main screen follows the Selected flag kept in GPOs, the other screens follow
                // this window's own gpoPriorities_. Two windows can therefore show different rows
                // of the same data.
                if (ScreenType == 0) {
                    if (const GPOEntry* gpo = GpoOf(g)) fs.Displayit = gpo->Selected;
                } else if (g >= 0 && size_t(g) < gpoPriorities_.size()) {
                    const GPOPriorityEntry& p = gpoPriorities_[size_t(g)];
                    if (ShowAllGPO) {
                        fs.Displayit = p.Applied;
                    } else if (s == 0 || s == 1) {
                        const auto& applied = p.ExtApplied[size_t(s)];
                        for (int e = 1; e <= lastExt && size_t(e) < applied.size(); ++e)
                            if (applied[size_t(e)]) {
                                fs.Displayit = true;
                                fs.Order = p.Order[size_t(s)];
                                break;
                            }
                    }
                }
            }
            // Matches are worked out anew below, so the old result is dropped for each row
            // visited. Overwritten is left alone, as nothing in this routine would restore it.
            fs.Matched = false;
        }
    }
    // Records and matches must be ready before LoadTreeview, which turns Matched into letters of
    // the node keys and uses the records to hide matching keys. With false, hidden rows enter the
    // records too; ComparePass leaves them out itself.
    if (ViewBoth->isChecked()) {
        RebuildMatchRepair(false);
        ComparePass();
    }
    DebugLog(QStringLiteral("Calling LoadTreeview"));
    LoadTreeview();
    DebugLog(QStringLiteral("Returned from LoadTreeview"));
    // PreferenceItem points at a row of one of these lists. clear() deletes the rows, so the
    // pointer is dropped with them.
    for (QTreeWidget* list : {ListView1[0], ListView1[1], PreferenceView[0], PreferenceView[1]}) list->clear();
    PreferenceItem = nullptr;
    busy.Restore();
    CurrentPointer = 0;
}

void VarnekFrm::ResetSelectedGPOS(short dataSet) {
    // Marks already made for other GPOs are kept, so a call for data set 1 does not disturb data
    // set 0.
    SizeGpoPriorities(true);
    formSettings_.resize(Settings.size());
    if (dataSet != 0 && dataSet != 1) return;
    for (qint32 g = FirstGPO[dataSet] + 1; g <= FirstGPO[dataSet] + NumGPO[dataSet]; ++g) {
        if (g < 1 || size_t(g) >= GPOs.size()) break;
        gpoPriorities_[size_t(g)].Applied = true;
        for (auto& side : GPOs[size_t(g)].ExtSettings) {
            if (side.empty()) continue;
            // Cell 0 of a side holds the sum of the others. It is set to 0 first, so that a second
            // call does not count the old sum: with 3 and 1 in the other cells, it is 4 each time.
            side[0].Count = 0;
            qint32 total = 0;
            for (const ExtRange& cell : side) total += cell.Count;
            side[0].Count = total;
        }
    }
}

void VarnekFrm::MoveFormArrayEntries(short dataSet) {
    if (dataSet != 0 && dataSet != 1) return;
    // Takes the entries of the other data set down to the front. For dataSet 0 with FirstGPO[1] at
    // 20 and NumGPO[1] at 5, entries 21 to 25 go to 1 to 5. The counts must therefore still be the
    // old ones. A source never lies below its target, so no entry is overwritten before it is
    // read. NodeLink keeps old row numbers until the tree is built again.
    const short o = short(1 - dataSet);
    for (qint32 i = 1; i <= NumGPO[o]; ++i) {
        const size_t from = size_t(FirstGPO[o] + i);
        if (from >= gpoPriorities_.size()) break;
        gpoPriorities_[size_t(i)] = gpoPriorities_[from];
    }
    for (qint32 i = 1; i <= NumSettings[o]; ++i) {
        const size_t from = size_t(FirstSettings[o] + i);
        if (from >= formSettings_.size()) break;
        formSettings_[size_t(i)] = formSettings_[from];
    }
}

void VarnekFrm::DisplaySinglePolicies() {
    formSettings_.assign(Settings.size(), FormSettingEntry{});
    // Both data sets are marked, and the view chosen afterwards decides which one shows. A GPO
    // beyond the end of GPOsToShow counts as not wanted.
    for (short d = 0; d <= 1; ++d)
        for (qint32 g = FirstGPO[d] + 1; g <= FirstGPO[d] + NumGPO[d]; ++g)
            if (g >= 1 && size_t(g) < gpoPriorities_.size())
                gpoPriorities_[size_t(g)].Applied = size_t(g) < GPOsToShow.size() && GPOsToShow[size_t(g)];
    setWindowTitle(SubsetCaption);
}

void VarnekFrm::DisplayMachinePolicies() {
    // Only the row flags are reset. gpoPriorities_ is left as it is, so marks made earlier, for
    // instance by CalcGPOPriorities2, decide what the ShowData that follows displays.
    formSettings_.assign(Settings.size(), FormSettingEntry{});
    setWindowTitle(SubsetCaption);
}

void VarnekFrm::DisplayPoliciesForRPS() {
    formSettings_.assign(Settings.size(), FormSettingEntry{});
    // Each step uses the one before: the Applied flags give Displayit, the records are built from
    // shown rows only, and CalcPriorities compares rows within a record. A hidden row therefore
    // cannot overwrite a shown one.
    SpecialDisplayItSetter();
    RebuildMatchRepair(true);
    CalcPriorities();
}

void VarnekFrm::SpecialDisplayItSetter() {
    if (formSettings_.size() < Settings.size()) formSettings_.resize(Settings.size());
    for (short d = 0; d <= 1; ++d)
        for (qint32 i = FirstSettings[d] + 1; i <= FirstSettings[d] + NumSettings[d]; ++i) {
            if (i < 1 || size_t(i) >= Settings.size()) break;
            const qint32 g = Settings[size_t(i)].GPOSource;
            FormSettingEntry& fs = formSettings_[size_t(i)];
            // The view ticks play no part here, unlike in ShowData. Both data sets are marked, so
            // CalcPriorities also covers rows that a later change of view brings up.
            fs.Displayit = g >= 0 && size_t(g) < gpoPriorities_.size() && gpoPriorities_[size_t(g)].Applied;
            fs.Matched = false;
            fs.Overwritten = false;
        }
}

void VarnekFrm::SetVisible(short index, bool visible) {
    if (index < 0 || index > 1) return;
    ListView1[size_t(index)]->setVisible(visible);
    DescriptionText[size_t(index)]->setVisible(visible);
}

// ---------------------------------------------------------------------------
// The tree
// ---------------------------------------------------------------------------

namespace {
// What a lookup of the build finds a node by, under a node: a child by its
// own text or by its upper-cased text, or the end of a whole key path.
enum class LookupKind : quint8 { Text, Upper, Path };
// The parent is part of the key, so the same text below two nodes makes two entries. The text is
// only a view: what it points at must stay in place and unchanged while the lookup is in use.
struct LookupKey {
    int under;
    LookupKind kind;
    QStringView text;
    bool operator==(const LookupKey& o) const { return under == o.under && kind == o.kind && text == o.text; }
};
size_t qHash(const LookupKey& k, size_t seed) { return qHashMulti(seed, k.under, quint8(k.kind), k.text); }

// Qt's upper-casing, with ASCII, most of the texts, done here.
QString UpperOf(QStringView text) {
    // Fills the result in place as long as the text is ASCII. The first other character hands the
    // whole text to Qt, because upper-casing can then change the length, as ß becomes SS.
    QString upper(text.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(upper.data());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80) return text.toString().toUpper();
        out[i] = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
    }
    return upper;
}
}  // namespace

// Rows repeat their key paths, so a path already seen under an extension
// node ends where it ended before. Otherwise each part is found under its
// parent by its own text; only a text not yet seen there is upper-cased,
// and its upper-cased form decides which node it shares ("Software" and
// "SOFTWARE" are one). The texts are views into the rows' key paths and the
// nodes' upper-cased texts, which outlive the build.
struct ViewTreeLookup {
    QHash<LookupKey, int> nodes;
};

void VarnekFrm::LoadTreeview() {
    // Hidden during the rebuild and shown again at the end, so the changes in between are not
    // drawn one by one.
    RegTree->hide();
    // Both pointers refer to items that EmptyTree is about to delete, and RegTree_NodeClick would
    // otherwise still use them.
    GlobalNode = nullptr;
    FindNode = nullptr;
    EmptyTree(RegTree);
    builtItems_.clear();
    buildNodes_.clear();
    const int lastExt = LastExtDescriptor();
    // -1 means that the extension has no node yet. Slot 0 is the side root and extension e uses
    // slot e + 1, so the highest index in use is lastExt + 1.
    for (auto& side : NodePol) side.assign(size_t(std::max(lastExt, 0)) + 3, -1);

    if (ScreenType != 2) ViewViaADM->setEnabled(false);
    SelectedPolFrmItemIndex = 0;

    // Nodes 0 and 1 are the side roots, in the order of UserMach, and exist even without rows.
    // MaterialiseNodes relies on these two places when it returns them.
    for (int s = 0; s <= 1; ++s) {
        ViewTreeNode root;
        root.Text = s == 0 ? QStringLiteral("Machine") : QStringLiteral("User");
        root.Key = s == 0 ? QStringLiteral("B0") : QStringLiteral("C0");
        buildNodes_.push_back(root);
        NodePol[size_t(s)][0] = s;
    }

    if (formSettings_.size() < Settings.size()) formSettings_.resize(Settings.size());
    // The tick counts only on a screen that offers the box. isHidden looks at the box's own state,
    // so the answer does not depend on the window being on screen already.
    const bool hideMatching = HideMatching->isChecked() && !HideMatching->isHidden();
    ViewTreeLookup lookup;
    for (short d = 0; d <= 1; ++d) {
        const QChar head = d == 0 ? QLatin1Char('I') : QLatin1Char('J');
        const QChar clean = d == 0 ? QLatin1Char('R') : QLatin1Char('T');
        const QChar changed = d == 0 ? QLatin1Char('S') : QLatin1Char('U');
        DebugLog(QStringLiteral("LoadTreeview: data set ") + QString::number(d) + QStringLiteral(" rows ") +
                 QString::number(FirstSettings[d] + 1) + QStringLiteral(" to ") +
                 QString::number(FirstSettings[d] + NumSettings[d]) + QStringLiteral(", Settings ") +
                 QString::number(qint64(Settings.size()) - 1) + QStringLiteral(", FormSettings ") +
                 QString::number(qint64(formSettings_.size()) - 1));
        for (qint32 i = FirstSettings[d] + 1; i <= FirstSettings[d] + NumSettings[d]; ++i) {
            if (i < 1 || size_t(i) >= Settings.size()) break;
            FormSettingEntry& fs = formSettings_[size_t(i)];
            if (!fs.Displayit) continue;
            const SettingEntry& row = Settings[size_t(i)];
            bool addIt = true;
            if (hideMatching) {
                // Whole keys are left out, not single rows: a matched row stays if another row of
                // its key, in either data set, is unmatched. The two flags come from ComparePass.
                const qint32 rec = fs.KeyRecord;
                if (rec >= 1 && size_t(rec) < keyRecords_.size())
                    addIt = keyRecords_[size_t(rec)].AltUnmatched || keyRecords_[size_t(rec)].BaseUnmatched;
            }
            if (!addIt || row.KeyPath.isEmpty()) continue;
            // A number outside the descriptor table would index past NodePol, so the row is logged
            // and left out of the tree.
            if (row.ExtInt > lastExt || row.ExtInt < 0) {
                DebugLog(QStringLiteral("Settings(i).ExtInt exceeds UBound(ExtDescriptor)") + Cr + QString::number(i) +
                         Cr + QString::number(row.ExtInt) + Cr + QString::number(lastExt));
                continue;
            }
            if (row.UserMach != 0 && row.UserMach != 1) continue;
            const int node = AddNode(lookup, row.UserMach, row.ExtInt, row.KeyPath);
            // The reference is taken after AddNode, which can grow buildNodes_ and so move the
            // nodes.
            ViewTreeNode& n = buildNodes_[size_t(node)];
            // Rows come in rising order. For rows 5, 9 and 12 in one node the links become 0, 5
            // and 9 and LastRow ends as 12; the list fillers start at 12 and follow the links down
            // to 0.
            if (!n.IsExtension) {
                // Each row links to the row before it in its node; the
                // node's key is written once its last rows are known.
                fs.NodeLink = n.LastRow[size_t(d)];
                n.LastRow[size_t(d)] = i;
                // One row that is neither matched nor overwritten marks the node as changed for
                // its data set. Outside the Compare view no row is matched, but the pictures
                // ignore the mark there.
                n.Changed[size_t(d)] = n.Changed[size_t(d)] || (!fs.Matched && !fs.Overwritten);
                continue;
            }
            // An extension node holds the rows of a path of backslashes only.
            QString& key = n.Key;
            // If the key ends in RI7 and row 9 arrives, row 9 links to 7 and the key ends in I9.
            // Cutting at the head letter loses nothing, because the part of data set 1 is added
            // only after all rows of data set 0 are done.
            if (!key.contains(head)) {
                key += clean;
                key += head;
                key += QString::number(i);
                fs.NodeLink = 0;
            } else {
                const int pos = key.indexOf(head, 0, Qt::CaseInsensitive);
                fs.NodeLink = NumericValue(key.mid(pos + 1));
                key = key.left(pos) + head + QString::number(i);
            }
            if (!fs.Matched && !fs.Overwritten) key.replace(clean, changed);
        }
    }

    // A key node's key: for each data set with rows there, R (all rows
    // matched) or S, then I and its last row; T or U, then J and its last row.
    for (ViewTreeNode& n : buildNodes_) {
        if (n.IsExtension) continue;
        for (size_t d = 0; d <= 1; ++d) {
            // A node with the last rows 12 and 40, changed only in data set 0, gets the key
            // SI12TJ40. A node that merely leads to deeper keys adds nothing.
            if (n.LastRow[d] == 0) continue;
            n.Key += d == 0 ? (n.Changed[0] ? QLatin1Char('S') : QLatin1Char('R'))
                            : (n.Changed[1] ? QLatin1Char('U') : QLatin1Char('T'));
            n.Key += d == 0 ? QLatin1Char('I') : QLatin1Char('J');
            n.Key += QString::number(n.LastRow[d]);
        }
    }

    const bool plainView = ViewLoaded->isChecked() || ViewAlt->isChecked();
    for (ViewTreeNode& n : buildNodes_) {
        const QString& key = n.Key;
        const bool hasI = key.contains(QLatin1Char('I'));
        const bool hasJ = key.contains(QLatin1Char('J'));
        // A node without a row letter only leads to others and gets the plain picture. In a single
        // view, nodes with rows all look alike, since nothing is compared there.
        if (!hasI && !hasJ)
            n.Image = 1;
        else if (plainView)
            n.Image = 2;
        else if (hasI && hasJ) {
            // R means no change in data set 0, T the same for data set 1. Both together give 5 and
            // neither gives 8. SI12TJ40 gives 6, as only the main side changed, and RI12UJ40 gives
            // 7. A node with rows in one data set only takes 3 or 4 instead.
            const bool r = key.contains(QLatin1Char('R'));
            const bool t = key.contains(QLatin1Char('T'));
            n.Image = !r && !t ? 8 : (!r && t ? 6 : (r && !t ? 7 : 5));
        } else
            n.Image = hasI ? 3 : 4;
    }

    RegTree->addTopLevelItems(MaterialiseNodes());
    for (int s = 0; s < RegTree->topLevelItemCount(); ++s)
        RegTree->expandRecursively(RegTree->model()->index(s, 0), OpenLevels);
    // The branches were opened as a whole just before; now only the extension nodes are closed
    // again. The tree starts with sides and extensions in sight, and opening an extension shows
    // the keys below it at once.
    for (int s = 0; s <= 1; ++s)
        for (size_t e = 1; e < NodePol[size_t(s)].size(); ++e) {
            const int node = NodePol[size_t(s)][e];
            if (node >= 0) builtItems_[size_t(node)]->setExpanded(false);
        }
    RegTree->show();
    DebugLog(QStringLiteral("LoadTreeview: ") + QString::number(buildNodes_.size()) + QStringLiteral(" nodes"));
}

QList<QTreeWidgetItem*> VarnekFrm::MaterialiseNodes() {
    // The items are made once the shape is known and joined before the
    // tree holds any of them, so no insertion updates the view; a loop, not
    // a walk down, as a key path may have any number of levels.
    builtItems_.assign(buildNodes_.size(), nullptr);
    // An item has the same index as its node. That is how the node numbers in NodePol and Children
    // lead to items.
    for (size_t i = 0; i < buildNodes_.size(); ++i) {
        const ViewTreeNode& n = buildNodes_[i];
        auto* item = new QTreeWidgetItem(QStringList{n.Text});
        item->setData(0, KeyRole, n.Key);
        SetNodeImage(item, n.Image);
        builtItems_[i] = item;
    }
    QList<QTreeWidgetItem*> children;
    for (size_t i = 0; i < buildNodes_.size(); ++i) {
        ViewTreeNode& n = buildNodes_[i];
        if (n.Children.empty()) continue;
        // Below a side root, siblings are in the order of their upper-cased
        // texts, which differ; the extensions were put in place as they came.
        if (n.Parent >= 0)
            std::sort(n.Children.begin(), n.Children.end(),
                      [this](int a, int b) { return buildNodes_[size_t(a)].Upper < buildNodes_[size_t(b)].Upper; });
        children.clear();
        for (const int c : n.Children) children.append(builtItems_[size_t(c)]);
        builtItems_[i]->addChildren(children);
    }
    // The tree takes over these two items, and through them the joined branches. builtItems_ only
    // keeps pointers and must be emptied whenever the tree is.
    return {builtItems_[0], builtItems_[1]};
}

int VarnekFrm::AddNode(ViewTreeLookup& lookup, short side, short ext, const QString& keyPath) {
    // An extension node is made when its first shown row arrives, so an extension without shown
    // rows does not appear.
    int node = NodePol[size_t(side)][size_t(ext) + 1];
    if (node < 0) node = InsertAlphabeticalOrder(side, ext);
    // The view points at the row's key path in Settings, which the build does not change.
    const LookupKey whole{node, LookupKind::Path, keyPath};
    const auto seen = lookup.nodes.constFind(whole);
    if (seen != lookup.nodes.constEnd()) return *seen;
    // Every part of the path is one level, from the left; an empty part (a
    // doubled or trailing backslash) is passed over rather than dropping the
    // parts before it.
    const QStringView path(keyPath);
    for (qsizetype from = 0; from < path.size();) {
        qsizetype to = path.indexOf(QLatin1Char('\\'), from);
        if (to < 0) to = path.size();
        if (to > from) node = AddChild(lookup, node, path.sliced(from, to - from));
        from = to + 1;
    }
    lookup.nodes.insert(whole, node);
    return node;
}

int VarnekFrm::InsertAlphabeticalOrder(short side, short ext) {
    ViewTreeNode n;
    n.Key = QChar(ushort(75 + ext)) + QString(side != 0 ? QStringLiteral("M0") : QStringLiteral("U0"));
    n.Text = size_t(ext) < ExtDescriptor.size() ? ExtDescriptor[size_t(ext)].Name : QString();
    n.Parent = NodePol[size_t(side)][0];
    n.IsExtension = true;
    n.Upper = n.Text.toUpper();
    const int index = int(buildNodes_.size());
    buildNodes_.push_back(n);
    const QString upper = n.Upper;
    // The reference is taken after push_back, which may have moved the nodes. The new number goes
    // in before the first sibling with a greater text, so the extensions are in order after each
    // insertion and MaterialiseNodes need not sort them.
    std::vector<int>& siblings = buildNodes_[size_t(n.Parent)].Children;
    auto at =
        std::find_if(siblings.begin(), siblings.end(), [&](int c) { return buildNodes_[size_t(c)].Upper > upper; });
    siblings.insert(at, index);
    NodePol[size_t(side)][size_t(ext) + 1] = index;
    return index;
}

int VarnekFrm::AddChild(ViewTreeLookup& lookup, int parent, QStringView text) {
    const auto seen = lookup.nodes.constFind(LookupKey{parent, LookupKind::Text, text});
    if (seen != lookup.nodes.constEnd()) return *seen;
    QString upper = UpperOf(text);
    int index = 0;
    const auto same = lookup.nodes.constFind(LookupKey{parent, LookupKind::Upper, upper});
    if (same != lookup.nodes.constEnd()) {
        index = *same;
    } else {
        ViewTreeNode n;
        // The spelling met first becomes the text of the node; another one, such as SOFTWARE after
        // Software, shares the node and leaves the text alone.
        n.Text = text.toString();
        n.Upper = std::move(upper);
        n.Parent = parent;
        index = int(buildNodes_.size());
        buildNodes_.push_back(std::move(n));
        // The parent is reached by its index, as a reference from before the push could point at
        // memory that has been given up.
        buildNodes_[size_t(parent)].Children.push_back(index);
        // The view is taken from the stored node, since the local text has been moved away. A
        // QString keeps its characters on the heap, so they stay in place when buildNodes_ grows
        // and moves its nodes.
        lookup.nodes.insert(LookupKey{parent, LookupKind::Upper, buildNodes_.back().Upper}, index);
    }
    // Entered for a shared node too, so the next row with this spelling is found without
    // upper-casing it.
    lookup.nodes.insert(LookupKey{parent, LookupKind::Text, text}, index);
    return index;
}

QString VarnekFrm::Buildname(const QTreeWidgetItem* node) const {
    if (!node) return QString();
    // The path climbs to the side root, whatever the texts on the way.
    QStringList parts;
    for (const QTreeWidgetItem* n = node; n; n = n->parent()) parts.prepend(n->text(0));
    return parts.join(QLatin1Char('\\'));
}

QString VarnekFrm::BuildPreferenceType(const QTreeWidgetItem* node) const {
    // For Machine\Preferences\Registry\Item the side is Machine, the rest begins with Preferences,
    // and the result is Machine\Registry. The extension node itself has nothing below its name in
    // the path, so it gives an empty text and counts as an ordinary node.
    const QString p = Buildname(node);
    const int slash = p.indexOf(QLatin1Char('\\'));
    const QString side = slash < 0 ? QString() : p.left(slash);
    QString rest = slash < 0 ? QString() : p.mid(slash + 1);
    if (!rest.startsWith(QStringLiteral("Preferences"))) return QString();
    const int next = rest.indexOf(QLatin1Char('\\'));
    rest = next < 0 ? QString() : rest.mid(next + 1);
    if (rest.isEmpty()) return QString();
    const int end = rest.indexOf(QLatin1Char('\\'));
    return side + QLatin1Char('\\') + (end < 0 ? rest : rest.left(end));
}

QString VarnekFrm::NodeKey(const QTreeWidgetItem* node) { return node ? node->data(0, KeyRole).toString() : QString(); }

int VarnekFrm::NodeImage(const QTreeWidgetItem* node) { return node ? node->data(0, ImageRole).toInt() : 0; }

qint32 VarnekFrm::RowTag(const QTreeWidgetItem* item) { return item ? item->data(0, TagRole).toInt() : 0; }

QTreeWidgetItem* VarnekFrm::FindNodeByKey(const QString& key) const {
    // Node keys carry row numbers and change letters, so a key remembered from before a rebuild of
    // the tree may not be found afterwards.
    for (QTreeWidgetItem* item : builtItems_)
        if (item && NodeKey(item) == key) return item;
    return nullptr;
}

void VarnekFrm::SetNodeImage(QTreeWidgetItem* node, int image) {
    node->setData(0, ImageRole, image);
    // The number is stored even when there is no picture for it, because the highlight is added to
    // and taken off the stored number.
    if (image >= 1 && size_t(image) < ImageList1.size())
        node->setIcon(0, ImageList1[size_t(image)]);
    else
        node->setIcon(0, QIcon());
}

// ---------------------------------------------------------------------------
// Node lists
// ---------------------------------------------------------------------------

bool VarnekFrm::ViewShows(short k) const {
    // With neither single view ticked both data sets are shown, as the Compare view needs.
    if (ViewLoaded->isChecked()) return k == 0;
    if (ViewAlt->isChecked()) return k == 1;
    return true;
}

void VarnekFrm::ShowInTree(const QTreeWidgetItem* node) {
    if (node) static_cast<KeyTree*>(RegTree)->ScrollToNode(node);
}

void VarnekFrm::RegTree_NodeClick(QTreeWidgetItem* node) {
    if (!node) return;
    // The highlight comes off the old node before the new one gets it. When the same node is shown
    // again it is taken off and put back, so its picture number does not climb with each click.
    if (GlobalNode) SetNodeImage(GlobalNode, NodeImage(GlobalNode) - ImageHighlight);
    if (FindNode) {
        QFont f = FindNode->font(0);
        f.setBold(false);
        FindNode->setFont(0, f);
    }
    GlobalNode = node;
    FindNode = node;
    SetNodeImage(node, NodeImage(node) + ImageHighlight);
    // The tree's highlight follows the node shown, however it was chosen.
    if (RegTree->currentItem() != node) {
        // setCurrentItem would fire the handler that calls this routine, so selectingNode_ holds
        // it back. Automatic scrolling is switched off for the moment as well: the scrolling is
        // left to ShowInTree, which is passed over while findWalk_ is set.
        selectingNode_ = true;
        const bool autoScroll = RegTree->hasAutoScroll();
        RegTree->setAutoScroll(false);
        RegTree->setCurrentItem(node);
        RegTree->setAutoScroll(autoScroll);
        selectingNode_ = false;
    }
    if (!findWalk_) ShowInTree(node);

    BaseValueLab->setText(FitLabelText(Buildname(node), BaseValueLab));
    const QString key = NodeKey(node);
    // These are the last rows that LoadTreeview wrote into the key, one per data set. 0 means no
    // rows and gives an empty list.
    const std::array<qint32, 2> start{StartRow(key, QLatin1Char('I')), StartRow(key, QLatin1Char('J'))};
    if (ScreenType != 2) ViewViaADM->setEnabled(false);
    PreferenceType = BuildPreferenceType(node);

    if (!PreferenceType.isEmpty()) {
        ViewPrefbutton->setEnabled(true);
        ViewPrefbutton->show();
        // It takes the other button's place and size, so it must lie above it.
        ViewPrefbutton->setGeometry(QRect(ViewViaADM->pos(), ViewViaADM->size()));
        ViewPrefbutton->raise();
        ListView1[0]->hide();
        ListView1[1]->hide();
        // Visibility is set first and only lists that are not hidden are filled. A hidden list
        // keeps its old rows, which is why the search for a first row further down passes hidden
        // lists over.
        for (short k = 0; k <= 1; ++k) PreferenceView[size_t(k)]->setVisible(ViewShows(k));
        for (short k = 0; k <= 1; ++k)
            if (!PreferenceView[size_t(k)]->isHidden()) FillPreferenceList(k, start[size_t(k)]);
    } else {
        ViewPrefbutton->hide();
        PreferenceView[0]->hide();
        PreferenceView[1]->hide();
        for (short k = 0; k <= 1; ++k) ListView1[size_t(k)]->setVisible(ViewShows(k));
        for (short k = 0; k <= 1; ++k)
            if (!ListView1[size_t(k)]->isHidden()) FillSettingsList(k, start[size_t(k)]);
    }
    SelectedPolFrmItemIndex = 0;
    // Off until a row is chosen. If a preference list has rows, the loop below takes its first one
    // and PreferenceView_ItemClick turns the button on again.
    ViewPrefbutton->setEnabled(false);

    const std::pair<QTreeWidget*, bool> order[] = {
        {ListView1[0], false}, {ListView1[1], false}, {PreferenceView[0], true}, {PreferenceView[1], true}};
    // Takes the first row of the first list that is not hidden and has rows, treats it as clicked
    // and stops. n % 2 turns the places 0 to 3 into the indexes 0, 1, 0, 1.
    for (short n = 0; n < 4; ++n) {
        QTreeWidget* list = order[n].first;
        if (list->isHidden() || list->topLevelItemCount() == 0) continue;
        QTreeWidgetItem* first = list->topLevelItem(0);
        list->setCurrentItem(first);
        first->setSelected(true);
        const short index = short(n % 2);
        if (order[n].second)
            PreferenceView_ItemClick(index, first);
        else
            ListView1_ItemClick(index, first);
        break;
    }
}

void VarnekFrm::ApplyRowColours(QTreeWidgetItem* item, qint32 row, int columns) {
    // The row is not checked here; callers pass only numbers they have tested against
    // formSettings_.
    const FormSettingEntry& fs = formSettings_[size_t(row)];
    std::optional<QColor> colour;
    if (ViewBoth->isChecked() && !fs.Matched) colour = kRed;
    // Tested last so that grey wins over red. ComparePass passes an overwritten row over, so the
    // row is never matched and would otherwise be red in the Compare view.
    if (ScreenType == 1 && fs.Overwritten) colour = kGrey;
    if (!colour) return;
    // The colour stops after the fourth column, also in a preference list that has more.
    for (int c = 0; c < std::min(columns, 4); ++c) item->setForeground(c, *colour);
}

namespace {
// Rows are put in the list's sort order before they are added, so the first
// row is the one the user sees on top.
void AddRowsSorted(QTreeWidget* list, QList<QTreeWidgetItem*> rows) {
    // Texts are compared upper-cased, as plain text even when they are numbers. The sort is stable
    // and the descending case swaps the comparison, so rows with equal texts keep their order from
    // the chain in both directions.
    const ListViewSortState st = GetListViewSort(list);
    if (st.Sorted && st.SortKey >= 0 && st.SortKey < list->columnCount()) {
        const int key = st.SortKey;
        const bool descending = st.SortOrder != 0;
        std::stable_sort(rows.begin(), rows.end(), [key, descending](QTreeWidgetItem* a, QTreeWidgetItem* b) {
            const QString ta = a->text(key).toUpper(), tb = b->text(key).toUpper();
            return descending ? tb < ta : ta < tb;
        });
    }
    list->addTopLevelItems(rows);
}
}  // namespace

void VarnekFrm::FillSettingsList(short k, qint32 start) {
    QTreeWidget* list = ListView1[size_t(k)];
    list->clear();
    QList<QTreeWidgetItem*> rows;
    // Follows NodeLink from the node's last row down to 0, so the rows come with falling numbers.
    // A link outside either array ends the walk.
    for (qint32 r = start; r > 0 && size_t(r) < Settings.size() && size_t(r) < formSettings_.size();
         r = formSettings_[size_t(r)].NodeLink) {
        const SettingEntry& row = Settings[size_t(r)];
        const GPOEntry* gpo = GpoOf(row.GPOSource);
        auto* item = new QTreeWidgetItem(QStringList{row.Name, row.Type, ShownText(row.Value),
                                                     gpo ? DomainPrefix(gpo->Domain) + gpo->name : QString()});
        item->setData(0, TagRole, r);
        ApplyRowColours(item, r, 4);
        rows.append(item);
        if (rows.size() > NumSettings[0] + NumSettings[1]) break;  // a chain never repeats a row
    }
    AddRowsSorted(list, rows);
    // Name, type, value and the Source Policy that sets it, all in sight.
    FitColumnsToContents(list, true);
}

void VarnekFrm::FillPreferenceList(short k, qint32 start) {
    QTreeWidget* list = PreferenceView[size_t(k)];
    // The columns are built here, then given to the list in one go.
    QStringList headers{QStringLiteral("Source Policy"), QStringLiteral("Disabled"), QStringLiteral("Filtered")};
    std::vector<QStringList> cells;
    std::vector<qint32> tags;
    int filterCount = 0;
    // The same walk as in FillSettingsList. Each row can bring new columns, so the cells are
    // gathered first and the number of columns is known only after the last row.
    for (qint32 r = start; r > 0 && size_t(r) < Settings.size() && size_t(r) < formSettings_.size();
         r = formSettings_[size_t(r)].NodeLink) {
        if (qint64(tags.size()) > qint64(NumSettings[0]) + NumSettings[1]) break;
        const SettingEntry& row = Settings[size_t(r)];
        const GPOEntry* gpo = GpoOf(row.GPOSource);
        QStringList rowCells{gpo ? DomainPrefix(gpo->Domain) + gpo->name : QString(), QStringLiteral("No"),
                             QStringLiteral("No")};
        rowCells.reserve(headers.size());
        while (rowCells.size() < headers.size()) rowCells.append(QString());
        // Name and Value are parallel lists. Names Action and Path, joined by the separator, go
        // with the values Update and C:\Data joined the same way, first with first and second with
        // second.
        QString names = row.Name, values = row.Value;
        while (!names.isEmpty()) {
            // Cuts the first item off the text it is given and returns it; without a separator the
            // whole text is the last item. If the values run out before the names, the remaining
            // names get an empty value.
            auto take = [](QString& list) {
                const int at = list.indexOf(kItemSeparator);
                QString first = at < 0 ? list : list.left(at);
                list = at < 0 ? QString() : list.mid(at + 1);
                return first;
            };
            const QString name = take(names);
            const QString value = ShownText(take(values));
            // A field with a blank value makes no column. Its value has been taken already, so the
            // pairs that follow stay in step.
            if (value.trimmed().isEmpty()) continue;
            const QString upperName = name.toUpper();
            int column = -1;
            // The spelling must agree exactly. The search begins at 1, so a field called Source
            // Policy cannot write over the policy name in column 0.
            for (int c = 1; c < headers.size(); ++c)
                if (headers[c] == name) {
                    column = c;
                    break;
                }
            if (column < 0) {
                int at;
                // Filter fields go to the end, Action right behind the three fixed columns, and
                // others in front of the filter fields. With Source Policy, Disabled, Filtered,
                // Action and one filter column there are 5 headers, so a new field Path goes in at
                // 5 - 1 = 4, before the filter.
                if (upperName.startsWith(QStringLiteral("FILTER"))) {
                    at = int(headers.size());
                    ++filterCount;
                } else if (upperName == QStringLiteral("ACTION")) {
                    at = 3;
                } else {
                    at = int(headers.size()) - filterCount;
                }
                // Keeps a new column from landing among the three fixed ones, whose places 1 and 2
                // are written by number below.
                at = std::clamp(at, 3, int(headers.size()));
                headers.insert(at, name);
                // Rows finished earlier are filled up to the old width and then get a blank at the
                // same place, so their later cells move along with the headers. The current row is
                // treated the same way just after.
                for (QStringList& earlier : cells) {
                    while (earlier.size() < headers.size() - 1) earlier.append(QString());
                    earlier.insert(at, QString());
                }
                while (rowCells.size() < headers.size() - 1) rowCells.append(QString());
                rowCells.insert(at, QString());
                column = at;
            }
            while (rowCells.size() < headers.size()) rowCells.append(QString());
            QString& cell = rowCells[column];
            // A field that occurs twice in a row is joined with a hyphen, so A and then B gives
            // A-B. In column 1 the value replaces the text instead, as that cell starts out as No.
            if (cell.isEmpty() || column == 1)
                cell = value;
            else
                cell = cell + QLatin1Char('-') + value;
            // Here the name is only searched for the word, so a longer field name containing it
            // also sets column 1, besides filling a column of its own.
            if (upperName.contains(QStringLiteral("DISABLED-")) && value.toUpper().contains(QStringLiteral("YES")))
                rowCells[1] = QStringLiteral("Yes");
            if (upperName.startsWith(QStringLiteral("FILTER"))) rowCells[2] = QStringLiteral("Yes");
        }
        cells.push_back(rowCells);
        tags.push_back(r);
    }

    list->clear();
    // The columns differ from node to node, so their number and labels are set anew before the
    // rows go in.
    list->setColumnCount(int(headers.size()));
    list->setHeaderLabels(headers);
    QList<QTreeWidgetItem*> rows;
    for (size_t n = 0; n < cells.size(); ++n) {
        QStringList rowCells = cells[n];
        while (rowCells.size() < headers.size()) rowCells.append(QString());
        auto* item = new QTreeWidgetItem(rowCells);
        item->setData(0, TagRole, tags[n]);
        ApplyRowColours(item, tags[n], int(headers.size()));
        rows.append(item);
    }
    AddRowsSorted(list, rows);
    FitColumnsToContents(list);
}

void VarnekFrm::ListView1_ItemClick(short index, QTreeWidgetItem* item) {
    if (!item) return;
    SelectedPolFrmItemIndex = RowTag(item);
    const qint32 r = SelectedPolFrmItemIndex;
    // Without a valid row the extension counts as 0, and the test that follows rules 0 out before
    // comparing it with the extension numbers.
    const short ext = r >= 1 && size_t(r) < Settings.size() ? Settings[size_t(r)].ExtInt : short(0);
    const bool templated =
        ext != 0 && (ext == AdminTemplateExt || ext == QoSSchedulerExt || ext == DiskQuotaExt || ext == WirelessExt);
    ViewViaADM->setEnabled(templated || ScreenType == 2);
    // Clears the selection in the other list, 1 for index 0 and 0 for index 1, so only one row is
    // selected across the pair.
    ListView1[size_t(index != 0 ? 0 : 1)]->clearSelection();
}

void VarnekFrm::PreferenceView_ItemClick(short index, QTreeWidgetItem* item) {
    if (!item) return;
    ViewPrefbutton->setEnabled(true);
    // The row number, the item and the list's index are kept together as the current choice. The
    // item belongs to the list, and ShowData drops the pointer when it empties the lists.
    SelectedPolFrmItemIndex = RowTag(item);
    PreferenceItem = item;
    PreferenceViewIndex = index;
    ViewViaADM->setEnabled(ScreenType == 2);
    PreferenceView[size_t(index != 0 ? 0 : 1)]->clearSelection();
}

// ---------------------------------------------------------------------------
// Compare
// ---------------------------------------------------------------------------

void VarnekFrm::MatchCompare(qint32 row, qint32 record, bool& result) const {
    // Upper-cases the row's path, because records store theirs in that form. An index outside
    // either array gives false and not an error.
    result = record >= 0 && size_t(record) < keyRecords_.size() && row >= 0 && size_t(row) < Settings.size() &&
             keyRecords_[size_t(record)].UpperKey == Settings[size_t(row)].KeyPath.toUpper() &&
             keyRecords_[size_t(record)].Class == Settings[size_t(row)].Class;
}

void VarnekFrm::RebuildMatchRepair(bool OnlyShown) {
    // Link 0 ends a chain and record 0 is unused, so 0 can mean none in both. The links found here
    // run forward through a record, while NodeLink runs backward through a tree node.
    nextSettingLink_.assign(Settings.size(), 0);
    keyRecords_.assign(1, KeyRecordEntry{});
    if (formSettings_.size() < Settings.size()) formSettings_.resize(Settings.size());
    // Records are unique by class and key, so a lookup by both finds the one
    // record a search from the first would accept.
    QHash<RecordKey, qint32> index;
    qint32 current = 0;
    for (short d = 0; d <= 1; ++d)
        for (qint32 i = FirstSettings[d] + 1; i <= FirstSettings[d] + NumSettings[d]; ++i) {
            if (i < 1 || size_t(i) >= Settings.size()) break;
            FormSettingEntry& fs = formSettings_[size_t(i)];
            // A row left out here keeps its old KeyRecord and belongs to no chain.
            if (OnlyShown && !fs.Displayit) continue;
            const SettingEntry& row = Settings[size_t(i)];
            bool same = false;
            // The record of the row before is tried first. Neighbouring rows often share a key,
            // and the hash is then not needed.
            if (current != 0) MatchCompare(i, current, same);
            if (!same) {
                RecordKey rk{row.Class, row.KeyPath.toUpper()};
                auto found = index.constFind(rk);
                if (found != index.constEnd()) {
                    current = found.value();
                } else {
                    KeyRecordEntry rec;
                    rec.Class = row.Class;
                    rec.UpperKey = rk.upperKey;
                    keyRecords_.push_back(rec);
                    current = qint32(keyRecords_.size()) - 1;
                    index.insert(rk, current);
                }
            }
            fs.KeyRecord = current;
            // With rows 3 and 7 in data set 0 and row 15 in data set 1 under one key, FirstRow
            // becomes 3 and 15, LastRow 7 and 15, and the link of row 3 is 7. The reference is
            // taken after a record may have been added, as that can move the others.
            KeyRecordEntry& rec = keyRecords_[size_t(current)];
            if (rec.FirstRow[size_t(d)] != 0)
                nextSettingLink_[size_t(rec.LastRow[size_t(d)])] = i;
            else
                rec.FirstRow[size_t(d)] = i;
            rec.LastRow[size_t(d)] = i;
        }
}

void VarnekFrm::ComparePass() {
    const bool sameName = SearchSameName->isChecked();
    // Rows are equal when value, name and type agree without regard to case. With the box ticked
    // the GPO's display name must agree as well, so the same setting made by another policy counts
    // as different.
    auto keyOf = [sameName](qint32 r) {
        const SettingEntry& row = Settings[size_t(r)];
        const GPOEntry* gpo = sameName ? GpoOf(row.GPOSource) : nullptr;
        return CompareKey{row.Value.toUpper(), row.Name.toUpper(), row.Type.toUpper(),
                          gpo ? gpo->name.toUpper() : QString()};
    };
    // Per record, the comparable alternate rows by their compare key: each
    // base row then finds all its equal rows at once.
    QHash<CompareKey, std::vector<qint32>> alternates;
    for (size_t k = 1; k < keyRecords_.size(); ++k) {
        KeyRecordEntry& rec = keyRecords_[k];
        // Without base rows there is nothing to match. The alternate rows of such a record stay
        // unmatched, and the second loop marks it.
        if (rec.FirstRow[0] == 0) continue;
        alternates.clear();
        for (qint32 j = rec.FirstRow[1]; j != 0; j = nextSettingLink_[size_t(j)]) {
            const FormSettingEntry& fj = formSettings_[size_t(j)];
            if (fj.Displayit && !fj.Overwritten) alternates[keyOf(j)].push_back(j);
        }
        for (qint32 i = rec.FirstRow[0]; i != 0; i = nextSettingLink_[size_t(i)]) {
            FormSettingEntry& fi = formSettings_[size_t(i)];
            if (!fi.Displayit || fi.Overwritten) continue;
            // A base row without an equal marks the record and stays unmatched. Otherwise it and
            // all its equals in the alternate are matched, so one base row can match several
            // alternate rows and the other way round.
            auto found = alternates.constFind(keyOf(i));
            if (found == alternates.constEnd()) {
                rec.BaseUnmatched = true;
                continue;
            }
            fi.Matched = true;
            for (qint32 j : found.value()) formSettings_[size_t(j)].Matched = true;
        }
    }
    // Runs after the first loop is complete, since an alternate row counts as unmatched only when
    // no base row has claimed it. Hidden and overwritten rows do not make a key differ.
    for (size_t k = 1; k < keyRecords_.size(); ++k) {
        KeyRecordEntry& rec = keyRecords_[k];
        for (qint32 j = rec.FirstRow[1]; j != 0; j = nextSettingLink_[size_t(j)]) {
            const FormSettingEntry& fj = formSettings_[size_t(j)];
            if (!fj.Matched && !fj.Overwritten && fj.Displayit) {
                rec.AltUnmatched = true;
                break;
            }
        }
    }
}

void VarnekFrm::CopyDataToAlt() {
    const qint32 G = NumGPO[0], O = NumOU[0], S = NumSettings[0], C = NumConnection[0];
    // The GPO table is enlarged before SizeExtTables runs, so that call already sees the entries
    // for the copies. CopyBehind then resizes to the same length and fills them.
    GPOs.resize(size_t(2 * G) + 1);
    SizeExtTables();
    DebugLog(QStringLiteral("In CopyDataToAlt"));
    DebugLog(QStringLiteral("NumGPO(0) = ") + QString::number(G));
    CopyBehind(GPOs, G, [S](GPOEntry& copy) {
        // Cells with rows are moved on by the number of settings, as the copied rows lie that far
        // behind. With 500 settings a range that begins at 12 begins at 512 in the copy; empty
        // cells keep their First.
        for (auto& side : copy.ExtSettings)
            for (ExtRange& cell : side)
                if (cell.Count != 0) cell.First += S;
    });
    FirstGPO[1] = G;
    NumGPO[1] = G;

    DebugLog(QStringLiteral("NumOU(0) = ") + QString::number(O));
    CopyBehind(OU, O, [O](OUEntry& copy) {
        // Parent 0 means that there is none, so it must not be shifted; other parents point into
        // the copied OUs.
        if (copy.Parent != 0) copy.Parent += O;
    });
    NumOU[1] = O;
    FirstOU[1] = O;

    DebugLog(QStringLiteral("NumSettings(0) = ") + QString::number(S));
    const bool debug = MyCommand.contains(QStringLiteral("DEBUG"));
    CopyBehind(Settings, S, [G, debug](SettingEntry& copy) {
        // With 20 GPOs a setting of GPO 3 belongs to GPO 23 in the copy, so each data set refers
        // only to its own GPOs.
        copy.GPOSource += G;
        if (debug && copy.GPOSource < 1) MsgBox(QStringLiteral("xxx Error Setting Sourcegpo"), vbOKOnly);
    });
    NumSettings[1] = S;
    FirstSettings[1] = S;

    DebugLog(QStringLiteral("NumConnection(0) = ") + QString::number(C));
    CopyBehind(Connection, C, [G, O](ConnectionEntry& copy) {
        // -1 marks a connection without a GPO and has to stay -1. The OU is shifted without such a
        // test.
        if (copy.GPOSource != -1) copy.GPOSource += G;
        copy.OUSource += O;
    });
    NumConnection[1] = C;
    FirstConnection[1] = C;

    DebugLog(QStringLiteral("Calling ResetSelectedGPOS"));
    // The flags belong to the main window, so its arrays are brought up to date even if another
    // window makes the copy.
    VarnekFrm* main = MainVarnekFrm ? MainVarnekFrm.data() : this;
    main->ResetSelectedGPOS(1);
    main->DescriptionText[1]->setText(main->DescriptionText[0]->text());
    DebugLog(QStringLiteral("Exitting CopyDataToAlt"));
}

// ---------------------------------------------------------------------------
// Precedence
// ---------------------------------------------------------------------------

void VarnekFrm::CalcGPOPriorities() {
    SizeGpoPriorities(false);
    // Entry 0 is unused, so with a size of 1 no policy takes part; the cleared priorities then
    // leave no GPO applied.
    if (RPSGPOs.size() <= 1) return;
    for (size_t r = 1; r < RPSGPOs.size(); ++r) {
        const RPSGPOEntry& row = RPSGPOs[r];
        if (row.Excluded) continue;
        if (row.GPOSource < 0 || size_t(row.GPOSource) >= gpoPriorities_.size() || row.Class < 0 || row.Class > 1)
            continue;
        GPOPriorityEntry& p = gpoPriorities_[size_t(row.GPOSource)];
        auto& applied = p.ExtApplied[size_t(row.Class)];
        // A policy in the resultant list applies with all its extensions on the side given by
        // Class.
        for (int e = 1; e <= LastExtIndex && size_t(e) < applied.size(); ++e) applied[size_t(e)] = true;
        p.Applied = true;
        // The order is cut to 32767 before the cast, as a greater number would not fit a short. A
        // GPO that occurs more than once on a side keeps its greatest order.
        const short order = short(std::min<qint32>(row.Order, 32767));
        if (order > p.Order[size_t(row.Class)]) p.Order[size_t(row.Class)] = order;
    }
}

void VarnekFrm::CalcGPOPriorities2(const QTreeWidget* LinkedTo, short CheckType) {
    // Marks from an earlier call are dropped even when there is no list. Applied is not set here,
    // only the order and the extension flags.
    SizeGpoPriorities(false);
    if (!LinkedTo) return;
    const int orderColumn = 4;
    for (int n = 0; n < LinkedTo->topLevelItemCount(); ++n) {
        const QTreeWidgetItem* item = LinkedTo->topLevelItem(n);
        const QString order = item->text(orderColumn);
        if (order.isEmpty()) continue;
        // The row's tag is an index into RPSGPOsShown, not a GPO number, and is looked up there.
        // Tag 0 means no entry.
        const qint32 tag = NumericValue(item->data(0, TagRole).toString());
        if (tag < 1 || size_t(tag) >= RPSGPOsShown.size()) continue;
        const qint32 g = RPSGPOsShown[size_t(tag)].GPOSource;
        if (g < 0 || size_t(g) >= gpoPriorities_.size()) continue;
        // A text such as Mach 3 belongs to side 0 and gives the number 3, read after the first
        // blank. A text without Mach goes to side 1, and one without a blank is read from its
        // start.
        const size_t s = order.contains(QStringLiteral("Mach")) ? 0 : 1;
        const int blank = order.indexOf(QLatin1Char(' '));
        const double value = LeadingNumber(blank < 0 ? order : order.mid(blank + 1));
        const short number = short(std::clamp(std::nearbyint(value), -32768.0, 32767.0));
        GPOPriorityEntry& p = gpoPriorities_[size_t(g)];
        if (number > p.Order[s]) p.Order[s] = number;
        // CheckType 0 marks all extensions of the side, a positive number marks just that one, and
        // a negative number or one beyond the table marks none.
        if (CheckType != 0) {
            if (CheckType > 0 && size_t(CheckType) < p.ExtApplied[s].size()) p.ExtApplied[s][size_t(CheckType)] = true;
        } else {
            for (size_t e = 1; e < p.ExtApplied[s].size(); ++e) p.ExtApplied[s][e] = true;
        }
    }
}

void VarnekFrm::CalcPriorities() {
    // A row whose GPO or side is out of range gets order 0 and still takes part in the comparison.
    auto orderOf = [this](qint32 r) -> short {
        const SettingEntry& row = Settings[size_t(r)];
        if (row.GPOSource < 0 || size_t(row.GPOSource) >= gpoPriorities_.size()) return 0;
        if (row.UserMach != 0 && row.UserMach != 1) return 0;
        return gpoPriorities_[size_t(row.GPOSource)].Order[size_t(row.UserMach)];
    };
    // Within one record, rows of one side and comparison name compete; every
    // pair marks its lower-order row, so a row is overwritten exactly when a
    // competitor has a greater order.
    QHash<QPair<short, QString>, std::vector<qint32>> groups;
    for (short d = 0; d <= 1; ++d)
        for (size_t k = 1; k < keyRecords_.size(); ++k) {
            const KeyRecordEntry& rec = keyRecords_[k];
            if (rec.FirstRow[size_t(d)] == 0) continue;
            groups.clear();
            for (qint32 r = rec.FirstRow[size_t(d)]; r != 0; r = nextSettingLink_[size_t(r)]) {
                // A deletion entry competes with the value it deletes, so the prefix and what
                // precedes it are removed: **del.Wallpaper becomes WALLPAPER. The search works on
                // the upper-cased name, which is why it looks for **DEL.; 6 is the length of that
                // text.
                QString name = Settings[size_t(r)].Name.toUpper();
                const int del = name.indexOf(QStringLiteral("**DEL."));
                if (del >= 0) name = name.mid(del + 6);
                groups[{Settings[size_t(r)].UserMach, name}].push_back(r);
            }
            for (const auto& rows : std::as_const(groups)) {
                if (rows.size() < 2) continue;
                // With the orders 2, 5 and 5 only the row with 2 is overwritten; rows that share
                // the greatest order all stay. The data sets are handled apart, so a row of one
                // never overwrites a row of the other.
                short top = orderOf(rows[0]);
                for (qint32 r : rows) top = std::max(top, orderOf(r));
                for (qint32 r : rows)
                    if (orderOf(r) < top) formSettings_[size_t(r)].Overwritten = true;
            }
        }
}

// ---------------------------------------------------------------------------
// Commands built with later screens and routines
// ---------------------------------------------------------------------------

void VarnekFrm::AboutHelp_Click() {
    AboutFrm about(this);
    ShowModal(&about);
}

// Returning the flag gives other files something in this one to refer to. If this code is linked
// from a static library, such a reference makes the linker take the object file in, and with it
// the registration of the reset hook.
bool VarnekFrmResetLinked() { return kRegistered; }
