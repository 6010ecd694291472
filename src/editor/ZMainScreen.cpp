/*
 * Builds the template editor's main window, loads it in one of two modes and gives the rest of the
 * program access to its single shared instance. The constructor makes controls, menus and icons
 * and then connects them; loading is a separate step that ZMainScreenWindow starts once the shared
 * pointer is set. Form_Load reads ViewViaADMMode and sets up either the full editor or a read-only
 * view, each starting from a freshly reset tree. Selections by mouse and keyboard meet in
 * tree_NodeClick and PolView_ItemClick, with SelectedNode and SelectedPolicyItem keeping one
 * selection from being handled twice. The free functions at the end find the editor that belongs
 * to a tree and pass the call on.
 */
#include "editor/ZMainScreen.h"

#include "acquisition/LoadControl.h"
#include "acquisition/LoadDataSet.h"
#include "admx/ADMXTree.h"
#include "foundation/ListColumns.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "foundation/WindowsMngmt.h"
#include "platform/EndProgram.h"
#include "platform/PlatformState.h"
#include "platform/Ui.h"
#include "runstate/StartupState.h"
#include "templatemodel/TemplateTree.h"
#include "templatemodel/TreeIcons.h"
#include "templatemodel/TreeImages.h"
#include "viewer/VarnekFrm.h"
#include "viewer/ViewerRoutines.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <iterator>

namespace {
// Runs during static initialisation. The comma expression first registers a hook that deletes the
// shared window at a platform reset, where a null pointer does no harm, and then takes its value
// from KeepStartValues.
const bool kRegisteredZMainScreen =
    (AddPlatformResetHook([] { delete TheZMainScreen.data(); }), KeepStartValues(SelectedPolicyRow));

// The window title a caption gives.
QString TitleOf(const QString& caption) { return caption.isEmpty() ? QStringLiteral("Quintal") : caption; }
}  // namespace

// The window owns this object through TreeHost, so the reference lasts as long as the object needs
// it.
ZMainScreenTree::ZMainScreenTree(QTreeWidget* tree, ZMainScreen& window) : TemplateTreeWidget(tree), window_(window) {}

// The base class gets the caption as given, even when it is empty; the title bar alone falls back
// to the program name.
void ZMainScreenTree::SetCaption(const QString& caption) {
    TemplateTreeWidget::SetCaption(caption);
    window_.setWindowTitle(TitleOf(caption));
}

ZMainScreen::ZMainScreen(QWidget* parent) : FormEvents(parent) {
    setObjectName(QStringLiteral("ZMainScreen"));
    setWindowTitle(QStringLiteral("Quintal"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The order matters: BuildControls creates TreeHost, which BuildImages fills, and
    // ConnectCommands dereferences the buttons and actions that the steps before it made.
    BuildControls();
    BuildMenus();
    BuildImages();
    ConnectCommands();
    // The opening size: the designed client area below the menu bar.
    resize(Client->width(), Client->height() + menuBar()->sizeHint().height());
}

// Covers a window destroyed without having been unloaded, as by the reset hook. The view mode is
// left out because Form_Load sets ZMainScreenLoaded in the editor branch alone.
ZMainScreen::~ZMainScreen() {
    if (loaded_ && !unloaded_ && !ViewViaADMMode) ZMainScreenLoaded = false;
}

void ZMainScreen::BuildControls() {
    // Placed by hand: the layout table moves and stretches the controls.
    Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));
    setCentralWidget(Client);
    // The fixed positions below count on this size. The tree ends at 4 + 632 = 636 and ViewKeys at
    // 486 + 150 = 636, which leaves a margin of 4 at the bottom; ViewKeys also ends at 270 + 726 =
    // 996, 4 short of the right edge.
    Client->resize(1000, 640);

    tree = new QTreeWidget(Client);
    tree->setObjectName(QStringLiteral("tree"));
    tree->setHeaderHidden(true);
    tree->setGeometry(4, 4, 260, 632);
    // The event filter answers the right button and the menu key itself, so Qt must not send a
    // context menu event on to the parent as well.
    tree->setContextMenuPolicy(Qt::PreventContextMenu);
    // Every node is one line with an icon of the image list: one row height
    // serves all, so placing a node far down (a scroll to it, a selection's
    // rectangle) no longer measures the text of every row above it.
    tree->setUniformRowHeights(true);
    // Two filters are needed because key presses arrive at the tree and mouse presses at its
    // viewport; eventFilter tells them apart by the watched object.
    tree->installEventFilter(this);
    tree->viewport()->installEventFilter(this);
    TreeHost = std::make_unique<ZMainScreenTree>(tree, *this);
    // Node clicks raised by the host itself take the same way as those of the user.
    TreeHost->onNodeClick = [this](TreeNodeId node) { tree_NodeClick(node); };
    TreeHost->onResetCommands = [this] { ResetTreeCommands(); };

    Command1 = MakeNamedButton(Client, QStringLiteral("Command1"), QStringLiteral("Command1"), QRect(270, 8, 90, 26));
    Command1->setToolTip(QStringLiteral("Shows each node's key and each policy's number"));

    // The tip is the frame's here, not the first button's.
    Frame2 = MakeNavigationFrame(*this, Client, QRect(2, 4, 60, 26), QStringLiteral("GPOs"), QString());
    Frame2->setGeometry(440, 2, 556, 34);
    Frame2->setToolTip(QStringLiteral("GPO Setting"));
    SetControlArrayMember(HotPadCmd[0], QStringLiteral("HotPadCmd"), 0);

    CatFrame = new QGroupBox(QStringLiteral("Category"), Client);
    CatFrame->setObjectName(QStringLiteral("CatFrame"));
    CatFrame->setGeometry(270, 38, 620, 112);
    CatNameLab = MakeNamedLabel(CatFrame, QStringLiteral("CatNameLab"), QStringLiteral("Name:"), QRect(8, 22, 100, 22));
    CatName = new QLineEdit(CatFrame);
    CatName->setObjectName(QStringLiteral("CatName"));
    CatName->setGeometry(110, 22, 500, 22);
    CatKeyLab =
        MakeNamedLabel(CatFrame, QStringLiteral("CatKeyLab"), QStringLiteral("Registry Key:"), QRect(8, 50, 100, 22));
    CatKey = new QLineEdit(CatFrame);
    CatKey->setObjectName(QStringLiteral("CatKey"));
    CatKey->setGeometry(110, 50, 420, 22);
    CatBrowse =
        MakeNamedButton(CatFrame, QStringLiteral("CatBrowse"), QStringLiteral("Browse"), QRect(536, 49, 74, 24));
    CatExplainLab = MakeNamedLabel(CatFrame, QStringLiteral("CatExplainLab"), QStringLiteral("Explain (2003):"),
                                   QRect(8, 78, 100, 22));
    CatExplain = new QLineEdit(CatFrame);
    CatExplain->setObjectName(QStringLiteral("CatExplain"));
    CatExplain->setGeometry(110, 78, 500, 22);

    Frame1 = new QFrame(Client);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(896, 44, 100, 100);
    MoveUp = MakeNamedButton(Frame1, QStringLiteral("MoveUp"), QStringLiteral("Up"), QRect(10, 14, 80, 28));
    MoveDown = MakeNamedButton(Frame1, QStringLiteral("MoveDown"), QStringLiteral("Down"), QRect(10, 56, 80, 28));

    SupportedOnlab = MakeNamedLabel(Client, QStringLiteral("SupportedOnlab"), QStringLiteral("Supported On:"),
                                    QRect(270, 156, 90, 20));
    SupportedOn = MakeNamedLabel(Client, QStringLiteral("SupportedOn"), QString(), QRect(362, 156, 630, 20));
    ExplainLab = MakeNamedLabel(Client, QStringLiteral("ExplainLab"), QStringLiteral("Policy Explanation"),
                                QRect(270, 180, 230, 18));
    Explain = new QPlainTextEdit(Client);
    Explain->setObjectName(QStringLiteral("Explain"));
    Explain->setReadOnly(true);
    Explain->setGeometry(270, 200, 230, 280);

    PolView = new QTreeWidget(Client);
    PolView->setObjectName(QStringLiteral("PolView"));
    SetUpListView(PolView);
    PolView->setHeaderLabels({QStringLiteral("Policy"), QStringLiteral("Setting")});
    PolView->setGeometry(506, 180, 490, 300);
    PolView->setContextMenuPolicy(Qt::PreventContextMenu);
    // Filtered on the list and on its viewport for the same reason as the tree.
    PolView->installEventFilter(this);
    PolView->viewport()->installEventFilter(this);

    ViewKeys = new QTreeWidget(Client);
    ViewKeys->setObjectName(QStringLiteral("ViewKeys"));
    SetUpListView(ViewKeys);
    ViewKeys->setHeaderLabels(
        {QStringLiteral("Registry Key"), QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Value")});
    ViewKeys->setGeometry(270, 486, 726, 150);
    // A long key, value name or policy name cut by its column shows whole as the tooltip.
    ShowCutCellTips(ViewKeys);
    ShowCutCellTips(PolView);
    UseFreeWidthIn(PolView, 0);
    // So does a category name the narrow tree cuts.
    ShowCutCellTips(tree);

    // Tab goes from the tree to the policies it lists, then to what shows
    // the chosen policy, then to the category's fields.
    QWidget* order[] = {tree, PolView, Explain, ViewKeys, CatName, CatKey, CatBrowse, CatExplain, MoveUp, MoveDown};
    // Links neighbours in pairs, so ten widgets take nine calls. They must run in array order,
    // because setTabOrder puts the second widget right behind the first.
    for (size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void ZMainScreen::BuildMenus() {
    QMenuBar* bar = menuBar();
    RouteMenuMnemonics(bar);
    // Two menus carry the title "&File": this one is for the view mode and FileIt for the editor.
    // Form_Load hides one of them, so a single File menu shows.
    FileGPO = AddNamedMenu(bar, QStringLiteral("FileGPO"), QStringLiteral("&File"));
    PrintGPO = AddNamedItem(FileGPO, QStringLiteral("PrintGPO"), QStringLiteral("Print"));
    CloseGPO = AddNamedItem(FileGPO, QStringLiteral("CloseGPO"), QStringLiteral("Close"));

    FileIt = AddNamedMenu(bar, QStringLiteral("FileIt"), QStringLiteral("&File"));
    ClearIt = AddNamedItem(FileIt, QStringLiteral("ClearIt"), QStringLiteral("Clear"));
    Sep1 = AddNamedSeparator(FileIt, QStringLiteral("Sep1"));
    ManAdml = AddNamedItem(FileIt, QStringLiteral("ManAdml"), QStringLiteral("Manage ADML"));
    sep45r = AddNamedSeparator(FileIt, QStringLiteral("sep45r"));
    // With no analysis active, Form_Load gives loadA another title and hides loadb.
    loadA = FileIt->addMenu(QStringLiteral("Show Base Policies"));
    loadA->setObjectName(QStringLiteral("loadA"));
    loadb = FileIt->addMenu(QStringLiteral("Show Alternate Policies"));
    loadb->setObjectName(QStringLiteral("loadb"));
    ShowActiveTemp = AddNamedItem(FileIt, QStringLiteral("ShowActiveTemp"),
                                  QStringLiteral("Show Only Policies with Active Templates"));
    sep3 = AddNamedSeparator(FileIt, QStringLiteral("sep3"));
    AddFile = AddNamedItem(FileIt, QStringLiteral("AddFile"), QStringLiteral("&Add Existing ADM File ..."));
    AddNew = AddNamedItem(FileIt, QStringLiteral("AddNew"), QStringLiteral("Add &New ADM File"));
    LoadADMXBut = AddNamedItem(FileIt, QStringLiteral("LoadADMXBut"), QStringLiteral("Add Existing ADM&X File(s)..."));
    AddNewADMX = AddNamedItem(FileIt, QStringLiteral("AddNewADMX"), QStringLiteral("Add New ADMX &File..."));
    ConvertSep = AddNamedSeparator(FileIt, QStringLiteral("ConvertSep"));
    ConvertADMToADMX = AddNamedItem(FileIt, QStringLiteral("ConvertADMToADMX"), QStringLiteral("Convert ADM to ADMX"));
    sep2 = AddNamedSeparator(FileIt, QStringLiteral("sep2"));
    // The place in PrintIt is the number handed to PrintIt_Click: 0 prints all, 1 the used ones.
    // FindIt and the other menu arrays work the same way, so entries must not be reordered without
    // their handlers.
    PrintIt.push_back(AddNamedItem(FileIt, QStringLiteral("PrintIt"), QStringLiteral("Print All")));
    PrintIt.push_back(AddNamedItem(FileIt, QStringLiteral("PrintIt"), QStringLiteral("Print Used")));
    sep455 = AddNamedSeparator(FileIt, QStringLiteral("sep455"));
    Save = AddNamedItem(FileIt, QStringLiteral("Save"), QStringLiteral("&Save File(s)..."));
    Sep5 = AddNamedSeparator(FileIt, QStringLiteral("Sep5"));
    AuditAllPolicies = AddNamedItem(FileIt, QStringLiteral("AuditAllPolicies"), QStringLiteral("Audit All Policies"));
    SepMRU = AddNamedSeparator(FileIt, QStringLiteral("SepMRU"));
    MRU.push_back(AddNamedItem(FileIt, QStringLiteral("MRU"), QStringLiteral("MRU")));
    // Hidden from the start, so the bare text "MRU" does not show in the File menu.
    MRU[0]->setVisible(false);
    sep45 = AddNamedSeparator(FileIt, QStringLiteral("sep45"));
    Endit = AddNamedItem(FileIt, QStringLiteral("Endit"), QStringLiteral("&End"));

    Finder1 = AddNamedMenu(bar, QStringLiteral("Finder1"), QStringLiteral("F&ind"));
    FindIt.push_back(AddNamedItem(Finder1, QStringLiteral("FindIt"), QStringLiteral("&Find...")));
    FindIt.push_back(AddNamedItem(Finder1, QStringLiteral("FindIt"), QStringLiteral("Find &Next")));

    EditIt = AddNamedMenu(bar, QStringLiteral("EditIt"), QStringLiteral("&Category"));
    CreateCatMnu = EditIt->addMenu(QStringLiteral("C&reate Category"));
    CreateCatMnu->setObjectName(QStringLiteral("CreateCatMnu"));
    // The order gives the index that CreateCat_Click receives: 0 before, 1 child, 2 after, 3 this
    // level, 4 child level. The paste texts below keep the same order for PasteCat_Click.
    const QString createTexts[5] = {QStringLiteral("&Before"), QStringLiteral("&Child"), QStringLiteral("&After"),
                                    QStringLiteral("&This level"), QStringLiteral("&Child Level")};
    for (const QString& t : createTexts)
        CreateCat.push_back(AddNamedItem(CreateCatMnu, QStringLiteral("CreateCat"), t));
    Paste = EditIt->addMenu(QStringLiteral("&Paste Category"));
    Paste->setObjectName(QStringLiteral("Paste"));
    const QString pasteTexts[5] = {QStringLiteral("&Before"), QStringLiteral("&Child"), QStringLiteral("&After"),
                                   QStringLiteral("&This Level"), QStringLiteral("&Child level")};
    for (const QString& t : pasteTexts) PasteCat.push_back(AddNamedItem(Paste, QStringLiteral("PasteCat"), t));
    CopyCat = AddNamedItem(EditIt, QStringLiteral("CopyCat"), QStringLiteral("&Copy Category"));
    DelCat = AddNamedItem(EditIt, QStringLiteral("DelCat"), QStringLiteral("&Delete Category"));
    ADMXProperties = AddNamedItem(EditIt, QStringLiteral("ADMXProperties"), QStringLiteral("ADMX &Properties"));
    AuditThisNode = AddNamedItem(EditIt, QStringLiteral("AuditThisNode"), QStringLiteral("&Audit This Node"));

    EditPolMenu = AddNamedMenu(bar, QStringLiteral("EditPolMenu"), QStringLiteral("&Policy"));
    CreatePol = AddNamedItem(EditPolMenu, QStringLiteral("CreatePol"), QStringLiteral("C&reate Policy"));
    PastePol = AddNamedItem(EditPolMenu, QStringLiteral("PastePol"), QStringLiteral("&Paste Policy"));
    CutPol = AddNamedItem(EditPolMenu, QStringLiteral("CutPol"), QStringLiteral("C&ut Policy"));
    CopyPol = AddNamedItem(EditPolMenu, QStringLiteral("CopyPol"), QStringLiteral("&Copy Policy"));
    EditPol = AddNamedItem(EditPolMenu, QStringLiteral("EditPol"), QStringLiteral("&Edit Policy"));
    ViewRegKeys = AddNamedItem(EditPolMenu, QStringLiteral("ViewRegKeys"), QStringLiteral("View Reg Keys"));

    auditTop = AddNamedMenu(bar, QStringLiteral("auditTop"), QStringLiteral("&Audit"));
    Showaudit = AddNamedItem(auditTop, QStringLiteral("Showaudit"), QStringLiteral("Audit All"));
    const QString auditTexts[4] = {QStringLiteral("Audit1"), QStringLiteral("Audit 2"), QStringLiteral("Audit Leve 3"),
                                   QStringLiteral("Audit SubLevel 4")};
    for (const QString& t : auditTexts)
        AuditSubLevel.push_back(AddNamedItem(auditTop, QStringLiteral("AuditSubLevel"), t));

    setMain = AddNamedMenu(bar, QStringLiteral("setMain"), QStringLiteral("&Setup"));
    setupBut = AddNamedItem(setMain, QStringLiteral("setupBut"), QStringLiteral("&General Setup"));

    ViewIt = AddNamedMenu(bar, QStringLiteral("ViewIt"), QStringLiteral("&View"));
    ViewSub.assign(1, AddNamedItem(ViewIt, QStringLiteral("ViewSub"), QStringLiteral("Home")));

    wiz = AddNamedMenu(bar, QStringLiteral("wiz"), QStringLiteral("&Wizard"));
    PolWiz = AddNamedItem(wiz, QStringLiteral("PolWiz"), QStringLiteral("Varnek Wizard"));
    TempWiz = AddNamedItem(wiz, QStringLiteral("TempWiz"), QStringLiteral("Template Wizard"));

    HelpIt = AddNamedMenu(bar, QStringLiteral("HelpIt"), QStringLiteral("&Help"));
    About = AddNamedItem(HelpIt, QStringLiteral("About"), QStringLiteral("&About"));
    Helper = AddNamedItem(HelpIt, QStringLiteral("Helper"), QStringLiteral("For This Screen"));

    // The tree's popup: not on the menu bar.
    Floater = new QMenu(this);
    Floater->setObjectName(QStringLiteral("Floater"));
    // The popup has actions of its own instead of sharing those of the File menu, so hiding or
    // disabling a File entry does not touch its counterpart here.
    FloatClear = AddNamedItem(Floater, QStringLiteral("FloatClear"), QStringLiteral("Clear All"));
    FloatAddExistingADM =
        AddNamedItem(Floater, QStringLiteral("FloatAddExistingADM"), QStringLiteral("Add Existing ADM File"));
    FloatAddExistingADMX =
        AddNamedItem(Floater, QStringLiteral("FloatAddExistingADMX"), QStringLiteral("Add Existing ADMX file"));
    FloatAddNewADM = AddNamedItem(Floater, QStringLiteral("FloatAddNewADM"), QStringLiteral("Add New ADM File"));
    FloatAddNewADMX = AddNamedItem(Floater, QStringLiteral("FloatAddNewADMX"), QStringLiteral("Add New ADMX File"));
    FloatAuditThisNode = AddNamedItem(Floater, QStringLiteral("FloatAuditThisNode"), QStringLiteral("Audit This Node"));
    FloatUnloadThisPolicy =
        AddNamedItem(Floater, QStringLiteral("FloatUnloadThisPolicy"), QStringLiteral("Unload this Policy"));

    // These two come last, when the menus made above exist.
    BuildPolicySetMenus();
    BuildDeveloperMenu();
}

void ZMainScreen::BuildImages() {
    std::vector<QIcon>& images = TreeHost->images;
    // The image constants index this vector directly, so each must stay below 19. Slots not filled
    // below keep a null icon, which draws nothing.
    images.assign(19, QIcon());
    images[ImageMachineRoot] = MachineIcon();
    images[ImageUserRoot] = UserIcon();
    // Folders and pages share one colour code: grey for the plain state, yellow for holding and
    // green for configured. The three page icons below must change together with these.
    images[ImageCategory] = FolderIcon(QColor(200, 200, 200));
    images[ImageCategoryHolding] = FolderIcon(QColor(240, 210, 90));
    images[ImageCategoryConfigured] = FolderIcon(QColor(100, 190, 90));
    images[ImageFile] = PageIcon(QColor(200, 200, 200));
    images[ImageFileHolding] = PageIcon(QColor(240, 210, 90));
    images[ImageFileConfigured] = PageIcon(QColor(100, 190, 90));
    images[ImagePolicySet] = PolicySetIcon(false);
    images[ImagePolicySetConfigured] = PolicySetIcon(true);
    images[ImageADMXGroup] = FolderIcon(QColor(120, 160, 220));
    images[ImageADMGroup] = FolderIcon(QColor(190, 140, 90));
}

// Connections use the window as their context and so end with it. The actions must exist already,
// since their pointers are read here and not at the click.
void ZMainScreen::ConnectCommands() {
    // Qt drops the checked flag that triggered sends, because the handlers passed in take no
    // argument.
    auto on = [this](QAction* a, auto f) { connect(a, &QAction::triggered, this, f); };
    on(PrintGPO, [this] { PrintGPO_Click(); });
    on(CloseGPO, [this] { CloseGPO_Click(); });
    on(ClearIt, [this] { ClearIt_Click(); });
    on(ManAdml, [this] { ManAdml_Click(); });
    on(ShowActiveTemp, [this] { ShowActiveTemp_Click(); });
    on(AddFile, [this] { AddFile_Click(); });
    on(AddNew, [this] { AddNew_Click(); });
    on(LoadADMXBut, [this] { LoadADMXBut_Click(); });
    on(AddNewADMX, [this] { AddNewADMX_Click(); });
    on(ConvertADMToADMX, [this] { ConvertADMToADMX_Click(); });
    // The bound of 2 has to match the entries BuildMenus appended; i is copied into the lambda, so
    // either entry keeps its own number.
    for (short i = 0; i < 2; ++i) on(PrintIt[size_t(i)], [this, i] { PrintIt_Click(i); });
    on(Save, [this] { Save_Click(); });
    on(AuditAllPolicies, [this] { AuditAllPolicies_Click(); });
    on(Endit, [this] { Endit_Click(); });
    for (short i = 0; i < 2; ++i) on(FindIt[size_t(i)], [this, i] { FindIt_Click(i); });
    for (int i = 0; i < 5; ++i) {
        on(CreateCat[size_t(i)], [this, i] { CreateCat_Click(i); });
        on(PasteCat[size_t(i)], [this, i] { PasteCat_Click(i); });
    }
    on(CopyCat, [this] { CopyCat_Click(); });
    on(DelCat, [this] { DelCat_Click(); });
    on(ADMXProperties, [this] { ADMXProperties_Click(); });
    on(AuditThisNode, [this] { AuditThisNode_Click(); });
    on(CreatePol, [this] { CreatePol_Click(); });
    on(PastePol, [this] { PastePol_Click(); });
    on(CutPol, [this] { CutPol_Click(); });
    on(CopyPol, [this] { CopyPol_Click(); });
    on(EditPol, [this] { EditPol_Click(); });
    on(ViewRegKeys, [this] { ViewRegKeys_Click(); });
    on(Showaudit, [this] { Showaudit_Click(); });
    // Takes its bound from the vector, so a further audit level needs no change here.
    for (int i = 0; i < int(AuditSubLevel.size()); ++i)
        on(AuditSubLevel[size_t(i)], [this, i] { AuditSubLevel_Click(i); });
    on(setupBut, [this] { setupBut_Click(); });
    on(PolWiz, [this] { PolWiz_Click(); });
    on(TempWiz, [this] { TempWiz_Click(); });
    on(About, [this] { About_Click(); });
    on(Helper, [this] { Helper_Click(); });
    // The popup entries run the handlers of the File menu, so a change to one of those commands
    // covers both ways in. The audit and unload entries have handlers of their own.
    on(FloatClear, [this] { ClearIt_Click(); });
    on(FloatAddExistingADM, [this] { AddFile_Click(); });
    on(FloatAddExistingADMX, [this] { LoadADMXBut_Click(); });
    on(FloatAddNewADM, [this] { AddNew_Click(); });
    on(FloatAddNewADMX, [this] { AddNewADMX_Click(); });
    on(FloatAuditThisNode, [this] { FloatAuditThisNode_Click(); });
    on(FloatUnloadThisPolicy, [this] { FloatUnloadThisPolicy_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(MoveUp, &QPushButton::clicked, this, [this] { MoveUp_Click(); });
    connect(MoveDown, &QPushButton::clicked, this, [this] { MoveDown_Click(); });
    connect(CatBrowse, &QPushButton::clicked, this, [this] { CatBrowse_Click(); });
    // textChanged also fires when code sets the text, not just when the user types, so these three
    // handlers must cope with boxes being filled by the program.
    connect(CatName, &QLineEdit::textChanged, this, [this] { CatName_Change(); });
    connect(CatKey, &QLineEdit::textChanged, this, [this] { CatKey_Change(); });
    connect(CatExplain, &QLineEdit::textChanged, this, [this] { CatExplain_Change(); });

    // A click and the arrow keys select a node alike: the current item's
    // change is the selection.
    connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
        // The remembered node may have left the tree in the meantime. It is set to 0 first, so
        // that tree_NodeClick does not start from a node that no longer exists.
        if (item && !TreeHost->Item(SelectedNode)) SelectedNode = 0;
        // The item is null when the tree is emptied, and nothing is selected then. An equal id
        // means the node is already the selected one, as when code moved the current item to it.
        if (item && TreeHost->IdOf(item) != SelectedNode) tree_NodeClick(TreeHost->IdOf(item));
    });
    // Needed for a click on the item that is already current while SelectedNode names another
    // node: the current item does not change, so the connection above stays silent. After an
    // ordinary click the ids are equal and nothing runs twice.
    connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        if (item && TreeHost->IdOf(item) != SelectedNode) tree_NodeClick(TreeHost->IdOf(item));
    });
    // The policy list follows the same pattern, comparing items instead of ids.
    connect(PolView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
        if (item && item != SelectedPolicyItem) PolView_ItemClick(item);
    });
    connect(PolView, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        if (item && item != SelectedPolicyItem) PolView_ItemClick(item);
    });
    connect(PolView, &QTreeWidget::itemDoubleClicked, this, [this] { PolView_DblClick(); });
}

// Called by the host through onResetCommands. setChecked emits toggled but not triggered, so
// unticking an entry here does not run a command connected to triggered.
void ZMainScreen::ResetTreeCommands() {
    // The tree is empty again: no policy set is shown.
    for (auto* list : {&loadbase, &loadAlt})
        for (QAction* a : *list)
            if (a) a->setChecked(false);
    // Runs over the indices 1 to 4 and leaves index 0 alone; null entries are passed over.
    for (int d = 1; d <= 4; ++d)
        for (auto* list : {&aa[size_t(d)], &bb[size_t(d)]})
            for (QAction* a : *list)
                if (a) a->setChecked(false);
    // The clipboards' entries wait for the next copy.
    Paste->setEnabled(false);
    // The parent menu shows the submenu through this action, so it is switched along with the menu
    // itself.
    Paste->menuAction()->setEnabled(false);
    PastePol->setEnabled(false);
}

// ---- Load ----

void ZMainScreen::Form_Load() {
    // The host must know the mode before ResetTemplateTree and the loads below work on the tree.
    TreeHost->ADMXNodesAdded = false;
    TreeHost->viewViaADM = ViewViaADMMode;
    // The audit entry, its separator and the button go together, so no separator is left standing
    // without its entry.
    AuditAllPolicies->setVisible(DeveloperOption);
    Sep5->setVisible(DeveloperOption);
    Command1->setVisible(DeveloperOption);
    ShowDeveloperMenu();
    LoadMRUList();
    // Nothing is selected or copied yet, so the policy menu and both paste commands start
    // disabled.
    EditPolMenu->setEnabled(false);
    EditPolMenu->menuAction()->setEnabled(false);
    Paste->setEnabled(false);
    Paste->menuAction()->setEnabled(false);
    PastePol->setEnabled(false);
    // Gives the indices 0 to 1000 and throws away whatever an earlier load had copied.
    CategoryClipboard.assign(1001, CategoryClipboardEntry());

    // Emptied first, so that loading again does not enter the controls twice.
    LayoutTable.clear();
    // The numbers are percentages of the window's growth. With 100 pixels more width the tree
    // grows by 20, Explain moves 20 and grows 15, and PolView moves 35 and grows 65: 20 + 15 + 65
    // = 100, so the three keep their gaps. ViewKeys has top 100 and height 0, so it moves down by
    // the whole extra height and stays as tall as it is.
    const struct {
        const char* name;
        double top, left, width, height;
    } table[] = {{"Tree", 0, 0, 20, 100},       {"Polview", 0, 35, 65, 100},     {"Catframe", 0, 20, 80, 0},
                 {"Catname", 0, 0, 80, 0},      {"CatKey", 0, 0, 80, 0},         {"CatBrowse", 0, 80, 0, 0},
                 {"Frame1", 0, 100, 0, 0},      {"frame2", 0, 100, 0, 0},        {"CatExplain", 0, 0, 80, 0},
                 {"ViewKeys", 100, 20, 80, 0},  {"Explain", 0, 20, 15, 100},     {"Explainlab", 0, 20, 0, 0},
                 {"SupportedOn", 0, 20, 80, 0}, {"SupportedOnlab", 0, 20, 0, 0}, {"Command1", 0, 20, 0, 0}};
    for (const auto& row : table)
        LayoutTable.push_back(LayoutEntry(QString::fromLatin1(row.name), 0, row.top, row.left, row.width, row.height));
    // The positions are captured while the client area still has its designed size, before the
    // stored window position is applied.
    CaptureFormLayout(Client, LayoutTable);
    RestoreFormPosition(this, QString());

    // In every mode a load starts from the two roots with Machine selected.
    if (!ViewViaADMMode) {
        FileGPO->menuAction()->setVisible(false);
        DisplayADMXOptions();
        TemplateEditorLoaded = true;
        ZMainScreenLoaded = true;
        // Both branches end their loading with LoadmenuKeys; without an analysis LoadPoliciesQuick
        // has to run before it.
        if (AnalysisActive) {
            SetNavigationBar(this, 6);
            LoadmenuKeys();
        } else {
            LoadPoliciesQuick();
            LoadmenuKeys();
            // Without an analysis a single policy source remains, so the second submenu, the
            // navigation frame, the View menu and the first wizard entry are hidden. The Wizard
            // menu itself stays for the template wizard.
            loadA->setTitle(QStringLiteral("Load From Policy"));
            DataSetDescription[0] = QStringLiteral("Current Policy");
            loadb->menuAction()->setVisible(false);
            PolWiz->setVisible(false);
            Frame2->setVisible(false);
            ViewIt->menuAction()->setVisible(false);
        }
        // The reset comes before the lookups, because ids taken from the tree's former contents
        // would no longer fit.
        ResetTemplateTree(*TreeHost);
        MachineFileParent = TreeHost->FindNode(QStringLiteral("M"));
        UserFileParent = TreeHost->FindNode(QStringLiteral("U"));
        tree_NodeClick(TreeHost->FindNode(QStringLiteral("M")));
    } else {
        // The View-via-ADM window comes with the policy-set loads: it shows
        // only what the settings viewer hands over, read-only.
        for (QMenu* m : {FileIt, EditIt, EditPolMenu, Finder1, auditTop, ViewIt, wiz, setMain})
            m->menuAction()->setVisible(false);
        ManAdml->setVisible(false);
        sep45r->setVisible(false);
        HotPadCmd[0]->setVisible(false);
        MoveUp->setVisible(false);
        MoveDown->setVisible(false);
        CatBrowse->setVisible(false);
        // A view changes nothing: the category texts are shown, not edited.
        for (QLineEdit* box : {CatName, CatKey, CatExplain}) box->setReadOnly(true);
        // Set ahead of the tree reset and the load, so both run with the restriction in force.
        ShowActiveOnly = true;
        ResetTemplateTree(*TreeHost);
        MachineFileParent = TreeHost->FindNode(QStringLiteral("M"));
        UserFileParent = TreeHost->FindNode(QStringLiteral("U"));
        // Needs the two parents found just above. expandAll follows it, since it opens only the
        // nodes that exist at that moment.
        ViewViaADMLoad();
        tree->expandAll();
        tree_NodeClick(TreeHost->FindNode(QStringLiteral("M")));
        // Index 0 does not count as a policy object; with it, or with an index past the end, the
        // caption shows an empty pair of quotes.
        const QString name =
            EditorGPOIndex > 0 && size_t(EditorGPOIndex) < GPOs.size() ? GPOs[size_t(EditorGPOIndex)].name : QString();
        TreeHost->SetCaption(QStringLiteral("Active components of Adm Templates for '") + name + QLatin1Char('\''));
        // Comes after the click on the Machine root, which would otherwise take the selection away
        // again.
        SelectChosenSetting();
    }
    // Override cursors form a stack and one level is taken off here, in both modes; a cursor set
    // further out stays in force.
    if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

void ZMainScreen::Form_Activate() {
    ShowHelp(HelpContext, true);
    // In CollectMode the window is not meant for use: the program ends as soon as it becomes
    // active.
    if (CollectMode) EndProgram(0);
}

// Works on Client and not on the window, because the layout was captured from Client and the menu
// bar lies outside it.
void ZMainScreen::Form_Resize() { ResizeFormControls(Client, LayoutTable); }

void ZMainScreen::DisplayADMXOptions() {
    TreeHost->SetCaption(QStringLiteral("Quintal"));
    // The two separators switch with the entries they set apart, so hiding the ADMX commands
    // leaves no doubled lines. The caption is reset in either case.
    const bool show = !IgnoreADMX;
    for (QAction* a : {ManAdml, LoadADMXBut, AddNewADMX, sep45r, ConvertSep, ConvertADMToADMX}) a->setVisible(show);
}

// ---- Events ----

void ZMainScreen::closeEvent(QCloseEvent* event) {
    // Never loaded, or unloaded already: nothing to ask, nothing deleted.
    if (!loaded_ || unloaded_) {
        event->accept();
        return;
    }
    // Form_Unload may refuse. The event is then ignored and the window stays open and loaded; the
    // base class sees the close only after consent.
    if (!Form_Unload()) {
        event->ignore();
        return;
    }
    FormEvents::closeEvent(event);
}

// Returning true swallows the event, so the list neither moves its current item nor opens anything
// by itself. The handlers get the point instead and work from that. Whatever is not matched here
// goes to the base class.
bool ZMainScreen::eventFilter(QObject* watched, QEvent* event) {
    // The right button and the menu key act alike on both lists; Enter on a
    // policy is its double click.
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            // The viewport is compared, not the tree, so the position is in viewport coordinates.
            // visualItemRect uses the same ones, which lets the menu key below call the same
            // handler.
            if (watched == tree->viewport()) {
                tree_MouseDown(Qt::RightButton, mouse->position().toPoint());
                return true;
            }
            if (watched == PolView->viewport()) {
                PolView_MouseDown(Qt::RightButton, mouse->position().toPoint());
                return true;
            }
        }
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Menu) {
            if (watched == tree) {
                // Without a current item there is no place for a menu; the key is swallowed all
                // the same.
                if (QTreeWidgetItem* item = tree->currentItem())
                    tree_MouseDown(Qt::RightButton, tree->visualItemRect(item).center());
                return true;
            }
            if (watched == PolView) {
                // Unlike the tree, this list also answers without a current item, using a point
                // near its lower left corner: at a height of 300 that is (4, 296), on empty ground
                // unless the rows reach that far down.
                QTreeWidgetItem* item = PolView->currentItem();
                PolView_MouseDown(Qt::RightButton,
                                  item ? PolView->visualItemRect(item).center() : QPoint(4, PolView->height() - 4));
                return true;
            }
        }
        // Qt reports the main key as Return and the one on the number pad as Enter, so both are
        // tested.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && watched == PolView) {
            PolView_DblClick();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- The shared instance ----

QWidget* ZMainScreenWindow(bool create) {
    // With create false this is a plain lookup, and the result may be null.
    if (!TheZMainScreen && create) {
        // The pointer is set before Load, so code running during the load that asks for the window
        // gets this one and does not create a second.
        TheZMainScreen = new ZMainScreen;
        TheZMainScreen->Load();
    }
    return TheZMainScreen.data();
}

// With no window there is just the flag to clear. Otherwise the request goes through closeEvent,
// which may refuse, so the window can still be open when this returns.
void UnloadZMainScreen() {
    if (!TheZMainScreen) {
        ZMainScreenLoaded = false;
        return;
    }
    TheZMainScreen->close();
}

// A call from another unit makes the linker keep this one, and with it the registration that runs
// at start.
bool ZMainScreenResetLinked() { return kRegisteredZMainScreen; }

// The cast holds because the shared window is created nowhere else but in ZMainScreenWindow, as a
// ZMainScreen. The call creates and loads it if need be.
ZMainScreen* TemplateEditorWindow() { return static_cast<ZMainScreen*>(ZMainScreenWindow(true)); }

void ShowTemplateEditor() { RestoreAndShowForm(ZMainScreenWindow(true)); }

// Does not create the window: with none open the line is dropped.
void AppendADMLFileList(const QString& line) {
    if (TheZMainScreen) TheZMainScreen->ADMLFileList += line;
}

// A tree that belongs to an editor window leads to that window, even if it is not the shared one.
// Other hosts fall back to the shared instance, which may be null, so callers have to test the
// result.
ZMainScreen* EditorOfTree(TemplateTreeHost& host) {
    if (auto* tree = dynamic_cast<ZMainScreenTree*>(&host)) return &tree->Window();
    return TheZMainScreen;
}

// This and the functions below do nothing when no editor is found, so model code can call them
// without a window.
void EmptyCategoryClipboardOfTree(TemplateTreeHost& host) {
    if (ZMainScreen* editor = EditorOfTree(host)) editor->EmptyCategoryClipboard();
}

// The node id has meaning only within its own tree, hence the editor is looked up from the host
// and not simply taken from the shared pointer.
void StoreKidsOfTree(TemplateTreeHost& host, TreeNodeId node, bool top) {
    if (ZMainScreen* editor = EditorOfTree(host)) editor->StoreKids(node, top);
}

void AddACatNodeOfTree(TemplateTreeHost& host, short placement, bool checkExisting, bool merge) {
    if (ZMainScreen* editor = EditorOfTree(host)) editor->AddACatNode(placement, checkExisting, merge);
}

void ResetImageBranchOfTree(TemplateTreeHost& host, short classes) {
    if (ZMainScreen* editor = EditorOfTree(host)) editor->ResetImageBranch(classes);
}
