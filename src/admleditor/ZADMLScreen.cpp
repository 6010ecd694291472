/*
 * Shows the ADML texts of the loaded template files as a tree of class, language, file and
 * category, with the selected category's policies beside it, and lets the category's name and
 * explanation be edited. The constructor builds the widgets and Form_Load starts a timer, whose
 * tick loads the languages and fills the tree. Node keys carry the language, file and category
 * numbers, and a selection reads them back into the Selected members that the edit handlers work
 * from. Edits go through SaveADMLString and mark a language and file pair in ADMLChanged;
 * outstanding changes are offered for saving on closing and before a language or file is added.
 */
#include "admleditor/ZADMLScreen.h"

#include "admleditor/ADMLEditorHooks.h"
#include "admleditor/ZADMLEdit.h"
#include "admleditor/ZADMLSupported.h"
#include "admleditor/ZSaveADMLFiles.h"
#include "admx/ADMXTree.h"
#include "editor/ZMainScreen.h"
#include "foundation/ListColumns.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "runstate/StartupState.h"
#include "startup/AboutFrm.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TreeIcons.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Image numbers of the tree's image list.
enum : int {
    ImageMachine = 1,
    ImageUser = 2,
    ImageCategoryHolding = 3,
    ImageCategoryHoldingOpen = 4,
    ImageFileHolding = 5,
    ImageLanguage = 13,
    ImageCategory = 14,
    ImageCategoryOpen = 15,
    // The highest image number. The constructor sizes the image vector to 19 entries for it, so a
    // larger number here needs a longer vector there.
    ImageFile = 18,
};

// Design size of the window, in twips.
constexpr int kWidth = 12000;
constexpr int kHeight = 8000;

const QColor kRed(255, 0, 0);

// Packs both numbers into one hash key, the language in the upper 32 bits: language 2 and category
// 5 give 2 * 4294967296 + 5 = 8589934597. The cast of the category to quint32 keeps a negative
// number from spreading its sign over the language half. The class is not part of the key, so
// machine and user nodes of a category share one entry.
quint64 LanguageCategoryKey(qint32 language, qint32 category) {
    return (quint64(quint32(language)) << 32) | quint32(category);
}

// The numbers of a category node's key (after "C": language, file, category).
struct CategoryKey {
    // 0 for machine and 1 for user, the same numbering that indexes classIndex_.
    int cls = 0;
    qint32 language = 0, file = 0, category = 0;
    bool valid = false;
};
// Turns "MC2-3-17" into class 0, language 2, file 3, category 17. Keys of class, language and file
// nodes have no C in second place and come back with valid false, as does a key without exactly
// three whole numbers. The numbers may be partly filled when valid is false.
CategoryKey ParseCategoryKey(const QString& key) {
    CategoryKey k;
    if (key.size() < 3 || key[1] != QLatin1Char('C')) return k;
    k.cls = key[0] == QLatin1Char('M') ? 0 : 1;
    const QStringList numbers = key.mid(2).split(QLatin1Char('-'));
    if (numbers.size() != 3) return k;
    bool a = false, b = false, c = false;
    k.language = numbers[0].toInt(&a);
    k.file = numbers[1].toInt(&b);
    k.category = numbers[2].toInt(&c);
    k.valid = a && b && c;
    return k;
}
}  // namespace

// Every widget gets its design geometry and object name here before Form_Load runs as the last
// step, because Form_Load names the widgets in its layout entries, captures their places and hides
// or disables some of them.
ZADMLScreen::ZADMLScreen(TemplateTreeHost& editorTree, QWidget* parent)
    : DialogHelpOnShowEvents(parent), editorTree_(editorTree) {
    setObjectName(QStringLiteral("ZADMLScreen"));
    setWindowTitle(QStringLiteral("Edit ADML files"));
    setSizeGripEnabled(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    MenuBar = new QMenuBar(this);
    RouteMenuMnemonics(MenuBar);
    outer->setMenuBar(MenuBar);
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("Client"));
    outer->addWidget(client, 1);

    FileMenu = MenuBar->addMenu(QStringLiteral("&File"));
    SaveIt = AddNamedItem(FileMenu, QStringLiteral("SaveIt"), QStringLiteral("&Save"));
    FileMenu->addSeparator();
    AddLang = AddNamedItem(FileMenu, QStringLiteral("AddLang"), QStringLiteral("&Add Language"));
    AddADMLFile_ = AddNamedItem(FileMenu, QStringLiteral("AddADMLFile"), QStringLiteral("Add ADML &File"));
    FileMenu->addSeparator();
    CloseIt = AddNamedItem(FileMenu, QStringLiteral("CloseIt"), QStringLiteral("&Close"));
    EditPolMenu = MenuBar->addMenu(QStringLiteral("&Edit"));
    EditPolMenu->setObjectName(QStringLiteral("EditPolMenu"));
    EditPol = AddNamedItem(EditPolMenu, QStringLiteral("EditPol"), QStringLiteral("&Policy"));
    FindMenu = MenuBar->addMenu(QStringLiteral("Fin&d"));
    // The position in this array is the argument of FindIt_Click: 0 opens the search, 1 also runs
    // it at once.
    FindIt = {AddNamedItem(FindMenu, QStringLiteral("FindIt"), QStringLiteral("&Find...")),
              AddNamedItem(FindMenu, QStringLiteral("FindIt"), QStringLiteral("Find &Next"))};
    HelpMenu = MenuBar->addMenu(QStringLiteral("&Help"));
    AboutIt = AddNamedItem(HelpMenu, QStringLiteral("AboutIt"), QStringLiteral("&About"));
    HelpIt = AddNamedItem(HelpMenu, QStringLiteral("HelpIt"), QStringLiteral("&Help for this Screen"));
    // Needs HelpMenu to exist already, since the developer menu is inserted in front of it.
    BuildDeveloperMenu();

    CatFrame = new QGroupBox(QStringLiteral("Category"), client);
    CatFrame->setObjectName(QStringLiteral("CatFrame"));
    CatFrame->setGeometry(TwipsRect(120, 60, 10200, 1860));
    CatNameLab =
        MakeNamedLabel(CatFrame, QStringLiteral("CatNameLab"), QStringLiteral("Name:"), TwipsRect(120, 330, 900, 285));
    CatName = new QLineEdit(CatFrame);
    CatName->setObjectName(QStringLiteral("CatName"));
    CatName->setGeometry(TwipsRect(1080, 300, 8940, 345));
    CatExplainLab = MakeNamedLabel(CatFrame, QStringLiteral("CatExplainLab"), QStringLiteral("Explain:"),
                                   TwipsRect(120, 750, 900, 285));
    CatExplain = new QPlainTextEdit(CatFrame);
    CatExplain->setObjectName(QStringLiteral("CatExplain"));
    CatExplain->setGeometry(TwipsRect(1080, 720, 8940, 720));
    CatHint = MakeNamedLabel(CatFrame, QStringLiteral("CatHint"), QString(), TwipsRect(1080, 1470, 8940, 330));
    CatHint->setWordWrap(true);

    Frame1 = new QGroupBox(client);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(TwipsRect(10440, 60, 1440, 780));
    Command1 = new QPushButton(QStringLiteral("Debug"), Frame1);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(TwipsRect(120, 240, 1200, 405));

    tree = new QTreeWidget(client);
    tree->setObjectName(QStringLiteral("tree"));
    tree->setHeaderHidden(true);
    // The names' column is the tree's width, so the selection bar spans the
    // row and nothing scrolls sideways; a name it cuts shows whole as its tip.
    tree->header()->setStretchLastSection(true);
    ShowCutCellTips(tree);
    tree->setGeometry(TwipsRect(120, 2040, 3600, 5840));
    treeHost_ = std::make_unique<TemplateTreeWidget>(tree);
    std::vector<QIcon>& images = treeHost_->images;
    // Numbers that get no icon below stay as empty icons, so each image number can index the
    // vector directly.
    images.assign(19, QIcon());
    images[ImageMachine] = MachineIcon();
    images[ImageUser] = UserIcon();
    images[ImageCategoryHolding] = FolderIcon(QColor(240, 210, 90));
    images[ImageCategoryHoldingOpen] = FolderIcon(QColor(250, 230, 140));
    images[ImageFileHolding] = PageIcon(QColor(240, 210, 90));
    images[ImageLanguage] = FolderIcon(QColor(120, 160, 220));
    images[ImageCategory] = FolderIcon(QColor(200, 200, 200));
    images[ImageCategoryOpen] = FolderIcon(QColor(225, 225, 225));
    images[ImageFile] = PageIcon(QColor(200, 200, 200));

    SupportedOnlab = MakeNamedLabel(client, QStringLiteral("SupportedOnlab"), QStringLiteral("Supported On:"),
                                    TwipsRect(3840, 2040, 1400, 285));
    SupportedOn = MakeNamedLabel(client, QStringLiteral("SupportedOn"), QString(), TwipsRect(5280, 2040, 6600, 480));
    SupportedOn->setWordWrap(true);
    SupportedOn->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ExplainLab = MakeNamedLabel(client, QStringLiteral("ExplainLab"), QStringLiteral("Policy Explanation"),
                                TwipsRect(3840, 2580, 2400, 285));
    Explain = new QPlainTextEdit(client);
    Explain->setObjectName(QStringLiteral("Explain"));
    Explain->setReadOnly(true);
    Explain->setGeometry(TwipsRect(3840, 2880, 2400, 5000));
    PolView = new QTreeWidget(client);
    PolView->setObjectName(QStringLiteral("PolView"));
    PolView->setGeometry(TwipsRect(6360, 2580, 5520, 5300));
    SetUpListView(PolView);
    PolView->setHeaderLabels({QStringLiteral("Policy")});
    PolView->header()->setStretchLastSection(true);

    // The load runs from this one-shot timer and not from the constructor: the tick can only
    // arrive once an event loop runs, so the window is fully built by then and message boxes of
    // the load have a finished parent.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1);
    Timer1->setSingleShot(true);

    auto on = [this](QAction* a, auto f) { connect(a, &QAction::triggered, this, f); };
    on(SaveIt, [this] { SaveIt_Click(); });
    on(AddLang, [this] { AddLang_Click(); });
    on(AddADMLFile_, [this] { AddADMLFile_Click(); });
    on(CloseIt, [this] { CloseIt_Click(); });
    on(EditPol, [this] { EditPol_Click(); });
    for (short i = 0; i < 2; ++i) on(FindIt[size_t(i)], [this, i] { FindIt_Click(i); });
    on(AboutIt, [this] { AboutIt_Click(); });
    on(HelpIt, [this] { HelpIt_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    connect(CatName, &QLineEdit::textChanged, this, [this] { CatName_Change(); });
    connect(CatExplain, &QPlainTextEdit::textChanged, this, [this] { CatExplain_Change(); });
    connect(Explain, &QPlainTextEdit::textChanged, this, [this] { Explain_Change(); });
    // A click and the arrow keys select alike: the current item's change is the selection.
    connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
        if (item && treeHost_->IdOf(item) != SelectedNode) tree_NodeClick(treeHost_->IdOf(item));
    });
    // Languages are filled on first opening. BuildLanguage returns at once for nodes that are not
    // waiting to be built, so this may fire for any node.
    connect(tree, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { BuildLanguage(treeHost_->IdOf(item)); });
    // Covers a click on the item that is already current, which changes no current item. When the
    // click did change it, the handler above has already set SelectedNode, and the comparison
    // keeps the node from being handled twice.
    connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        if (item && treeHost_->IdOf(item) != SelectedNode) tree_NodeClick(treeHost_->IdOf(item));
    });
    connect(PolView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
        if (item && item != SelectedPolicy) PolView_ItemClick(item);
    });
    connect(PolView, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        if (item && item != SelectedPolicy) PolView_ItemClick(item);
    });
    connect(PolView, &QTreeWidget::itemDoubleClicked, this, [this] { EditPol_Click(); });
    // Leaving the explanation box ends its being enabled (a search enables it).
    Explain->installEventFilter(this);

    // The menu bar takes its height from the dialog, so it is added here to leave the client area
    // the full design height.
    resize(kWidth / TwipsPerPixel, kHeight / TwipsPerPixel + MenuBar->sizeHint().height());
    Form_Load();
}

ZADMLScreen::~ZADMLScreen() = default;

void ZADMLScreen::Form_Load() {
    FormLayout = {LayoutEntry(QStringLiteral("tree"), 0, 0, 0, 20, 100),
                  LayoutEntry(QStringLiteral("PolView"), 0, 0, 35, 65, 100),
                  LayoutEntry(QStringLiteral("CatFrame"), 0, 0, 0, 100, 0),
                  LayoutEntry(QStringLiteral("CatName"), 0, 0, 0, 100, 0),
                  LayoutEntry(QStringLiteral("CatExplain"), 0, 0, 0, 100, 0),
                  LayoutEntry(QStringLiteral("CatHint"), 0, 0, 0, 100, 0),
                  LayoutEntry(QStringLiteral("Frame1"), 0, 0, 100, 0, 0),
                  LayoutEntry(QStringLiteral("Explain"), 0, 0, 20, 15, 100),
                  LayoutEntry(QStringLiteral("ExplainLab"), 0, 0, 20, 0, 0),
                  LayoutEntry(QStringLiteral("SupportedOn"), 0, 0, 20, 80, 0),
                  LayoutEntry(QStringLiteral("SupportedOnlab"), 0, 0, 20, 0, 0)};
    // Captured before RestoreFormPosition, so that the entries describe the design geometry set in
    // the constructor and not that of a restored window.
    CaptureFormLayout(this, FormLayout);
    RestoreFormPosition(this, QString());
    Frame1->setVisible(DeveloperOption);
    DeveloperMenu->menuAction()->setVisible(DeveloperOption);
    DeveloperMenu->setEnabled(DeveloperOption);
    CatFrame->hide();
    SupportedOnlab->hide();
    EditPolMenu->setEnabled(false);
    EditPol->setEnabled(false);
    // Started last, when the initial hidden and disabled states are in place; Timer1_Timer does
    // the rest of the opening.
    Timer1->start();
}

void ZADMLScreen::Form_Resize() { ResizeFormControls(this, FormLayout); }

// Second half of the opening: load the languages, build the tree, report what the load changed,
// then set images and open the branches with red nodes. The report and the images come after the
// wait cursor's scope has ended, so the cursor is back to normal when a message box appears.
void ZADMLScreen::Timer1_Timer() {
    Timer1->stop();
    {
        const ScopedWaitCursor busy;
        lastLoad_ = LoadADMLLanguages(editorTree_);
        // While this is set, BuildLanguage neither restores the selection nor sets images for its
        // own branch; SetNodeImages below does the images for all categories in one pass.
        loading_ = true;
        BuildTree();
        loading_ = false;
    }
    setWindowTitle(QStringLiteral("ADML Entries"));
    const QString report = ADMLUpdateReport(lastLoad_);
    if (!report.isEmpty()) MsgBox(report, vbOKOnly);
    SetNodeImages();
    // Languages closed; what is red in sight.
    for (TreeNodeId root : {machineRoot_, userRoot_}) {
        treeHost_->SetExpanded(root, true);
        for (TreeNodeId l = treeHost_->FirstChild(root); l; l = treeHost_->NextSibling(l))
            treeHost_->SetExpanded(l, false);
    }
    // Remembers the ancestors already opened. The climb stops at the first one found here, because
    // everything above it was opened on the earlier climb; many red categories in one file thus
    // open the file, language and class nodes only once.
    QHash<TreeNodeId, bool> opened;
    for (TreeNodeId node : redNodes_)
        for (TreeNodeId p = treeHost_->Parent(node); p && !opened.contains(p); p = treeHost_->Parent(p)) {
            opened.insert(p, true);
            treeHost_->SetExpanded(p, true);
        }
    if (!lastLoad_.LocalADMXFileLoaded) {
        MsgBox(QStringLiteral("No ADMX files have been loaded. ") + Cr + Cr +
                   QStringLiteral("You must load an ADMX file via 'File\\Add existing ADMX file(s)'."),
               vbOKOnly);
        // Makes done() skip Form_Unload, so this forced close neither asks about saving nor stores
        // the window position.
        closing_ = true;
        reject();
    }
}

// Starts from nothing: every map that holds node ids or item pointers is emptied with the tree,
// since they would otherwise refer to nodes that are gone. Languages without anything red are only
// entered in pendingLanguages_ and filled when opened.
void ZADMLScreen::BuildTree() {
    treeHost_->Clear();
    children_.clear();
    addNodeFailureTold_ = false;
    categoryNodes_.clear();
    shownCategories_.clear();
    pendingLanguages_.clear();
    red_.clear();
    redNodes_.clear();
    SelectedNode = 0;
    SelectedPolicy = nullptr;
    PolicySelected = 0;
    PolView->clear();
    CatFrame->hide();
    machineRoot_ = treeHost_->AddNode(0, QStringLiteral("M"), QStringLiteral("Machine"), ImageMachine, ImageMachine);
    userRoot_ = treeHost_->AddNode(0, QStringLiteral("U"), QStringLiteral("User"), ImageUser, ImageUser);
    // The language list is used from index 1, so its last valid index is the size less one; a list
    // holding just entry 0 gives no language nodes.
    const qint32 n = qint32(LanguageList.size()) - 1;
    for (int cls = 0; cls < 2; ++cls) {
        const QString letter = cls == 0 ? QStringLiteral("M") : QStringLiteral("U");
        const TreeNodeId root = cls == 0 ? machineRoot_ : userRoot_;
        classIndex_[size_t(cls)] = BuildADMLClassIndex(cls);
        for (qint32 l = 1; l <= n; ++l) {
            const TreeNodeId language = treeHost_->AddNode(root, letter + QStringLiteral("L") + QString::number(l),
                                                           LanguageList[l], ImageLanguage, ImageLanguage);
            redMarks_ = BuildADMLRedMarks(cls, l);
            // Records which class and language redMarks_ belongs to. BuildLanguage and AddADMLFile
            // compare against it and rebuild the marks only when they are for another pair.
            redFor_ = {cls, l};
            // A language's files and categories are made when it is first
            // opened (they stay closed at first), or now when they hold
            // something red, which the load puts in sight.
            bool any = false, red = false;
            // Stops at the first red category, as one is enough to have the whole language built
            // now. Files that take no part in the language are passed over and do not count
            // towards "any".
            for (qint32 f = 1; f < qint32(TemplateFiles.size()) && !red; ++f) {
                if (!ADMLPairTakesPart(l, f)) continue;
                any = true;
                for (qint32 c : classIndex_[size_t(cls)].FileCategories[size_t(f)])
                    if (CategoryIsRed(redMarks_, c, f)) {
                        red = true;
                        break;
                    }
            }
            // A language in which no file takes part stays a plain node: without a pending entry
            // it gets no expand arrow and opening it would build nothing.
            if (!any) continue;
            pendingLanguages_.insert(language, {cls, l});
            if (red)
                BuildLanguage(language);
            else if (QTreeWidgetItem* item = treeHost_->Item(language))
                item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        }
    }
}

// Fills one language node with its files and categories, once. It is reached from BuildTree for
// languages with red entries, from the itemExpanded signal and from BuildAllLanguages.
void ZADMLScreen::BuildLanguage(TreeNodeId language) {
    const auto pending = pendingLanguages_.constFind(language);
    if (pending == pendingLanguages_.constEnd()) return;
    const auto [cls, l] = pending.value();
    // Taken out before the building starts, after the class and language were copied from it. The
    // setExpanded call further down emits itemExpanded and so calls this method again; with the
    // entry gone that second call returns immediately.
    pendingLanguages_.erase(pending);
    // AddCategoryToDisplay overwrites SelectedLanguage with the language it is building, so the
    // user's value is kept here and put back at the end.
    const qint32 selected = SelectedLanguage;
    // Categories from this position on are the ones made by this call, so only their images are
    // set afterwards and earlier branches are left alone.
    const size_t first = shownCategories_.size();
    if (redFor_ != std::pair<int, qint32>(cls, l)) {
        redMarks_ = BuildADMLRedMarks(cls, l);
        redFor_ = {cls, l};
    }
    const QString letter = cls == 0 ? QStringLiteral("M") : QStringLiteral("U");
    QTreeWidgetItem* languageItem = treeHost_->Item(language);
    // Taken out of the view, the node loses its opened state and, when it is
    // the current node, the view's current: both are given back below, so a
    // node opened by Right or a click stays open and current.
    const bool opened = !loading_ && languageItem && languageItem->isExpanded();
    const bool wasCurrent = opened && tree->currentItem() == languageItem;
    // The branch is built out of the view and shown whole.
    treeHost_->BeginBranch(language);
    for (qint32 f = 1; f < qint32(TemplateFiles.size()); ++f)
        if (ADMLPairTakesPart(l, f)) AddADMLFile(language, letter, cls, l, f);
    treeHost_->EndBranch(language);
    if (languageItem) languageItem->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    if (loading_) return;
    if (wasCurrent) tree->setCurrentItem(languageItem);
    if (opened) languageItem->setExpanded(true);
    // Opened later: the selection stays the user's, the images are set at once.
    SelectedLanguage = selected;
    for (size_t i = first; i < shownCategories_.size(); ++i) {
        const ShownCategory& c = shownCategories_[i];
        SetCategoryImages(c.node, c.cls, c.file, c.category);
    }
}

// Fetches the first pending entry afresh on each round because BuildLanguage erases it, which also
// is what ends the loop.
void ZADMLScreen::BuildAllLanguages() {
    while (!pendingLanguages_.isEmpty()) BuildLanguage(pendingLanguages_.constBegin().key());
}

// Adds one file node with its categories and returns its id, or 0 when the file or class number is
// out of range. It renews the red marks and the class index when they do not fit the request, so
// it does not depend on BuildTree or BuildLanguage having prepared them. A file node's key looks
// like "MB2-3": machine, language 2, file 3.
TreeNodeId ZADMLScreen::AddADMLFile(TreeNodeId ParentNode, const QString& ClassLetter, qint32 Class, qint32 Language,
                                    qint32 FileIndex) {
    if (FileIndex < 1 || size_t(FileIndex) >= TemplateFiles.size() || Class < 0 || Class > 1) return 0;
    if (redFor_ != std::pair<int, qint32>(Class, Language)) {
        redMarks_ = BuildADMLRedMarks(Class, Language);
        redFor_ = {Class, Language};
    }
    // A differing length means the template list has changed since the index was made; indexing it
    // by FileIndex could then run past its end.
    if (classIndex_[size_t(Class)].FileCategories.size() != TemplateFiles.size())
        classIndex_[size_t(Class)] = BuildADMLClassIndex(Class);
    // AddCategoryToDisplay hangs top-level categories on this node and looks up parents in
    // fileCategoryNodes_, so both must be set for the new file before the loop below.
    currentFileNode_ = treeHost_->AddNode(ParentNode,
                                          ClassLetter + QStringLiteral("B") + QString::number(Language) +
                                              QStringLiteral("-") + QString::number(FileIndex),
                                          TemplateFiles[size_t(FileIndex)].Name, ImageFile, ImageFile);
    // Each file node gets its own category nodes.
    fileCategoryNodes_.clear();
    for (qint32 c : classIndex_[size_t(Class)].FileCategories[size_t(FileIndex)])
        AddCategoryToDisplay(ClassLetter, Language, c, Class, FileIndex);
    return currentFileNode_;
}

// Keeps siblings in order of their upper-case text. With ALPHA and NETWORK present, "Desktop"
// finds position 1 and goes in before Network. An equal name goes after the existing one, so
// duplicates keep the order they were added in.
TreeNodeId ZADMLScreen::AddSortedChild(TreeNodeId parent, const QString& key, const QString& text, int image,
                                       int selectedImage) {
    SortedChildren& list = children_[parent];
    const QString upper = text.toUpper();
    const auto at = std::upper_bound(list.upper.begin(), list.upper.end(), upper);
    const size_t position = size_t(at - list.upper.begin());
    // 0 when no sibling sorts after the new text, which makes the node the last child.
    const TreeNodeId before = position < list.ids.size() ? list.ids[position] : 0;
    const TreeNodeId node = treeHost_->AddNode(parent, key, text, image, selectedImage, before);
    // The two vectors run in parallel: text i belongs to id i. Both inserts must use the same
    // position, or later additions would be placed before the wrong node.
    list.upper.insert(list.upper.begin() + qsizetype(position), upper);
    list.ids.insert(list.ids.begin() + qsizetype(position), node);
    return node;
}

// Returns the category's node under the current file, making it and any missing parents first. If
// category 7 has parent 4 and 4 has none, asking for 7 adds 4 under the file and 7 under 4; a
// later request for 4 just finds the node. 0 means the number is invalid or the parent chain is
// broken.
TreeNodeId ZADMLScreen::AddCategoryToDisplay(const QString& ClassLetter, qint32 Language, qint32 CategoryIndex,
                                             qint32 Class, qint32 FileIndex) {
    if (CategoryIndex < 1 || size_t(CategoryIndex) >= Categories.size()) return 0;
    const auto known = fileCategoryNodes_.constFind(CategoryIndex);
    if (known != fileCategoryNodes_.constEnd()) return known.value();
    const CategoryEntry& cat = Categories[size_t(CategoryIndex)];
    const QString key = ClassLetter + QStringLiteral("C") + QString::number(Language) + QStringLiteral("-") +
                        QString::number(FileIndex) + QStringLiteral("-") + QString::number(CategoryIndex);
    const QString text = FetchString(cat.DisplayName, Language);
    TreeNodeId parent = currentFileNode_;
    if (cat.Parent > 0 && size_t(cat.Parent) < Categories.size()) {
        // A parent chain that loops has no node to hang on.
        fileCategoryNodes_.insert(CategoryIndex, 0);
        // The 0 stored just before ends a loop: with 5 under 6 and 6 under 5, the request for 5
        // asks for 6, which asks for 5 again and gets the stored 0. Both then fail. The
        // placeholder is removed afterwards so that it is not mistaken for a node.
        parent = AddCategoryToDisplay(ClassLetter, Language, cat.Parent, Class, FileIndex);
        fileCategoryNodes_.remove(CategoryIndex);
        if (parent == 0) {
            // Told once per tree; BuildTree resets the flag. Every category on a broken chain
            // would otherwise bring up its own message.
            if (!addNodeFailureTold_) MsgBox(QStringLiteral("Failed to successfully add node"), vbOKOnly);
            addNodeFailureTold_ = true;
            return 0;
        }
    }
    const TreeNodeId node = AddSortedChild(parent, key, text, ImageCategory, ImageCategoryOpen);
    fileCategoryNodes_.insert(CategoryIndex, node);
    // A category can appear under several files and in both classes. All its nodes for the
    // language are collected here so that renaming it can update each of them.
    categoryNodes_[LanguageCategoryKey(Language, CategoryIndex)].push_back(node);
    shownCategories_.push_back({node, Class, FileIndex, CategoryIndex});
    SelectedLanguage = Language;
    if (CategoryIsRed(redMarks_, CategoryIndex, FileIndex)) MarkRed(node);
    return node;
}

// Keeps the node twice: red_ answers NodeIsRed quickly, and redNodes_ is the list Timer1_Timer
// walks to open the branches above red entries.
void ZADMLScreen::MarkRed(TreeNodeId node) {
    if (QTreeWidgetItem* item = treeHost_->Item(node)) item->setForeground(0, kRed);
    red_.insert(node, true);
    redNodes_.push_back(node);
}

bool ZADMLScreen::NodeIsRed(TreeNodeId node) const { return red_.contains(node); }

// Gives the nodes made so far, or an empty list. A branch still waiting in pendingLanguages_
// contributes none.
std::vector<TreeNodeId> ZADMLScreen::CategoryNodes(qint32 language, qint32 category) const {
    return categoryNodes_.value(LanguageCategoryKey(language, category));
}

void ZADMLScreen::SetNodeImages() {
    // What each category node stands for was kept when it was made.
    for (const ShownCategory& c : shownCategories_) SetCategoryImages(c.node, c.cls, c.file, c.category);
}

// Works from the node's key alone, so it can be used for a node without its ShownCategory record;
// nodes other than categories are left as they are.
void ZADMLScreen::SetSingleNodeImages(TreeNodeId Node) {
    const CategoryKey k = ParseCategoryKey(treeHost_->NodeKey(Node));
    if (k.valid) SetCategoryImages(Node, k.cls, k.file, k.category);
}

// Gives a category the "holding" image when this file has policies of this class in it, and passes
// that on to the nodes above. The binary search needs each PolicyFiles list in ascending order.
void ZADMLScreen::SetCategoryImages(TreeNodeId Node, int cls, qint32 file, qint32 category) {
    if (category < 1 || cls < 0 || cls > 1) return;
    const std::vector<std::vector<qint32>>& owners = classIndex_[size_t(cls)].PolicyFiles;
    if (size_t(category) >= owners.size() ||
        !std::binary_search(owners[size_t(category)].begin(), owners[size_t(category)].end(), file))
        return;
    // With policies only in category 7 under category 4, nodes 7, 4 and the file change and the
    // climb ends at the language node. If 9 under 4 follows, it stops at 4, whose image is already
    // the holding one; everything above was changed the first time.
    for (TreeNodeId node = Node; node; node = treeHost_->Parent(node)) {
        const int image = treeHost_->NodeImage(node);
        if (image == ImageCategory || image == ImageCategoryOpen)
            treeHost_->SetNodeImage(node, ImageCategoryHolding, ImageCategoryHoldingOpen);
        else if (image == ImageFile)
            treeHost_->SetNodeImage(node, ImageFileHolding, ImageFileHolding);
        else
            break;
    }
}

// Clears what the previous selection showed, then reads the new node's key. Class, language and
// file nodes end there with the category frame hidden; a category node fills the frame and the
// policy list and selects the first policy.
void ZADMLScreen::tree_NodeClick(TreeNodeId Node) {
    PolView->clear();
    SelectedPolicy = nullptr;
    PolicySelected = 0;
    {
        // Without the blocker, clearing would run Explain_Change, which disables the box.
        const QSignalBlocker block(Explain);
        Explain->clear();
    }
    SupportedOn->clear();
    SupportedOnlab->hide();
    SelectedNode = Node;
    SelectedADMXIndex = 0;
    SelectedCatADMXIndex = 0;
    SelectedCatIndex = 0;
    const QString key = treeHost_->NodeKey(Node);
    SelectedClass = key.startsWith(QLatin1Char('M')) ? 0 : 1;
    // The two added blanks give the one-letter class keys a second character, so "M" compares as
    // "M " while "MC2-3-17" gives "MC".
    const QString kind = (key + QStringLiteral("  ")).left(2);
    if (kind == QStringLiteral("M ") || kind == QStringLiteral("U ") || kind == QStringLiteral("ML") ||
        kind == QStringLiteral("UL") || kind == QStringLiteral("MB") || kind == QStringLiteral("UB")) {
        CatFrame->hide();
        EditPolMenu->setEnabled(false);
        return;
    }
    if (kind != QStringLiteral("MC") && kind != QStringLiteral("UC")) {
        CatFrame->hide();
        EditPolMenu->setEnabled(false);
        MsgBox(QStringLiteral("Unexpected nodekey:") + key, vbOKOnly);
        return;
    }
    const CategoryKey k = ParseCategoryKey(key);
    if (!k.valid || k.category < 1 || size_t(k.category) >= Categories.size()) {
        CatFrame->hide();
        EditPolMenu->setEnabled(false);
        MsgBox(QStringLiteral("Unexpected nodekey:") + key, vbOKOnly);
        return;
    }
    EditPolMenu->setEnabled(true);
    CatFrame->show();
    SelectedLanguage = k.language;
    SelectedADMXIndex = k.file;
    SelectedCatIndex = k.category;
    const CategoryEntry& cat = Categories[size_t(k.category)];
    // The file that defines the category, which may differ from SelectedADMXIndex, the file the
    // node is shown under. Text changes are stored in the defining file, while the policy list
    // follows the shown one.
    SelectedCatADMXIndex = cat.OwnerFile;
    // Filling the boxes emits textChanged; with this set, the handlers do not take the new content
    // for an edit by the user.
    IgnoreTextChanges = true;
    CatName->setText(treeHost_->NodeText(Node));
    CatExplain->setPlainText(FetchString(cat.Explain, SelectedLanguage));
    IgnoreTextChanges = false;
    CategoryChangeConfirmed = false;
    // A text the category has no string for, or whose file has no ADML file
    // in this language, could not be saved: the boxes say where to give it.
    const QString nameRefusal = CategoryEditRefusal(true), explainRefusal = CategoryEditRefusal(false);
    CatName->setReadOnly(!nameRefusal.isEmpty());
    CatExplain->setReadOnly(!explainRefusal.isEmpty());
    const QString hint = !nameRefusal.isEmpty() ? nameRefusal : explainRefusal;
    CatHint->setText(hint);
    CatHint->setVisible(!hint.isEmpty());

    for (qint32 p : CategoryChain(k.category, SelectedClass)) {
        const PolicyEntry& policy = PolicyArray[size_t(p)];
        // The chain holds the category's policies from all files, but this node stands for one
        // file only. The others are listed under the category's node in their own file.
        if (policy.OwnerFile != SelectedADMXIndex) continue;
        auto* row = new QTreeWidgetItem(PolView);
        row->setText(0, FetchString(policy.DisplayName, SelectedLanguage));
        // The index into PolicyArray, which PolView_ItemClick reads back from the row.
        row->setData(0, Qt::UserRole, p);
        row->setData(0, Qt::UserRole + 1, QStringLiteral("I") + QString::number(p));
        if (PolicyIsRed(p, SelectedLanguage)) row->setForeground(0, kRed);
    }
    if (PolView->topLevelItemCount() > 0) {
        EditPol->setEnabled(true);
        PolView_ItemClick(PolView->topLevelItem(0));
    } else {
        EditPol->setEnabled(false);
    }
}

// Returns why the name or explanation cannot be edited, or an empty string when it can.
// tree_NodeClick uses it to make the boxes read-only and show the hint, and MayChangeCategory asks
// again when a change arrives. The test is made for the defining file, as that is where the text
// would be stored.
QString ZADMLScreen::CategoryEditRefusal(bool nameBox) const {
    if (SelectedCatIndex < 1 || size_t(SelectedCatIndex) >= Categories.size()) return QString();
    const CategoryEntry& cat = Categories[size_t(SelectedCatIndex)];
    const qint32 owner = SelectedCatADMXIndex;
    const QString culture =
        SelectedLanguage > 0 && SelectedLanguage < LanguageList.size() ? LanguageList[SelectedLanguage] : QString();
    if (!ADMLPairTakesPart(SelectedLanguage, owner)) {
        const QString file = owner > 0 && size_t(owner) < TemplateFiles.size() ? TemplateFiles[size_t(owner)].Name
                                                                               : QStringLiteral("(no file)");
        return QStringLiteral("This category is defined in ") + file + QStringLiteral(", which has no ADML file in ") +
               culture + QStringLiteral(": add it with File > Add ADML File to edit its texts.");
    }
    // String index 0 means the category refers to no text, so there is nothing a translation could
    // be stored under.
    if ((nameBox ? cat.DisplayName : cat.Explain) == 0)
        return QStringLiteral("This category has no ") +
               (nameBox ? QStringLiteral("name") : QStringLiteral("explain")) +
               QStringLiteral(" text: give it one in the template editor first.");
    return QString();
}

// Puts the last accepted text back after a refused change. The name comes from the tree node,
// which CatName_Change updates with each accepted edit. IgnoreTextChanges keeps the restoring from
// counting as another edit.
void ZADMLScreen::RestoreCategoryText(bool nameBox) {
    IgnoreTextChanges = true;
    if (nameBox)
        CatName->setText(treeHost_->NodeText(SelectedNode));
    else if (SelectedCatIndex > 0 && size_t(SelectedCatIndex) < Categories.size())
        CatExplain->setPlainText(FetchString(Categories[size_t(SelectedCatIndex)].Explain, SelectedLanguage));
    IgnoreTextChanges = false;
}

bool ZADMLScreen::MayChangeCategory(bool nameBox) {
    const QString refusal = CategoryEditRefusal(nameBox);
    if (!refusal.isEmpty()) {
        MsgBox(refusal, vbOKOnly);
        RestoreCategoryText(nameBox);
        return false;
    }
    // Another file's category: asked once per displayed category.
    if (SelectedCatADMXIndex != SelectedADMXIndex && !CategoryChangeConfirmed) {
        if (MsgBox(QStringLiteral("This Category is actually defined in ") +
                       TemplateFiles[size_t(SelectedCatADMXIndex)].Name + QStringLiteral(".adml.") + Cr + Cr +
                       QStringLiteral("Do you still wish to change it?"),
                   vbYesNo) != vbYes) {
            RestoreCategoryText(nameBox);
            return false;
        }
        // Stays set while the user goes on typing, so the question is not repeated for each
        // character. Filling the boxes for another category, or restoring a refused text, clears
        // it again.
        CategoryChangeConfirmed = true;
    }
    return true;
}

// Runs on each keystroke and stores the name at once. A text equal to the node's is ignored;
// otherwise the change must pass MayChangeCategory before any node or string is touched.
void ZADMLScreen::CatName_Change() {
    if (IgnoreTextChanges) {
        CategoryChangeConfirmed = false;
        return;
    }
    if (SelectedCatIndex < 1 || size_t(SelectedCatIndex) >= Categories.size()) return;
    const QString text = CatName->text();
    if (text == treeHost_->NodeText(SelectedNode)) return;
    if (!MayChangeCategory(true)) return;
    for (TreeNodeId node : CategoryNodes(SelectedLanguage, SelectedCatIndex)) treeHost_->SetNodeText(node, text);
    SaveADMLString(Categories[size_t(SelectedCatIndex)].DisplayName, SelectedLanguage, text, SelectedCatADMXIndex);
    // Marks the defining file, the same one the string was just saved to, and not the file the
    // node is shown under.
    ADMLChanged[size_t(SelectedLanguage)][size_t(SelectedCatADMXIndex)].Changed = true;
}

void ZADMLScreen::CatExplain_Change() {
    if (IgnoreTextChanges) {
        CategoryChangeConfirmed = false;
        return;
    }
    if (SelectedCatIndex < 1 || size_t(SelectedCatIndex) >= Categories.size()) return;
    const QString text = CatExplain->toPlainText();
    // No tree node shows the explanation, so the stored string itself is what the new text is
    // compared with.
    if (text == FetchString(Categories[size_t(SelectedCatIndex)].Explain, SelectedLanguage)) return;
    if (!MayChangeCategory(false)) return;
    SaveADMLString(Categories[size_t(SelectedCatIndex)].Explain, SelectedLanguage, text, SelectedCatADMXIndex);
    ADMLChanged[size_t(SelectedLanguage)][size_t(SelectedCatADMXIndex)].Changed = true;
}

// Puts the stored explanation back when the text differs from it, then disables the box. The
// blocker stops the correction from calling this method again.
void ZADMLScreen::Explain_Change() {
    // Policy texts are edited in the policy language editor.
    if (PolicySelected > 0 && size_t(PolicySelected) < PolicyArray.size()) {
        const QString stored = FetchString(PolicyArray[size_t(PolicySelected)].Explain, SelectedLanguage);
        if (Explain->toPlainText() != stored) {
            const QSignalBlocker block(Explain);
            Explain->setPlainText(stored);
        }
    }
    Explain->setEnabled(false);
}

bool ZADMLScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Explain && event->type() == QEvent::FocusOut) Explain->setEnabled(false);
    return QDialog::eventFilter(watched, event);
}

void ZADMLScreen::PolView_ItemClick(QTreeWidgetItem* Item) {
    if (Item == nullptr) return;
    // Set before setCurrentItem, whose currentItemChanged signal would otherwise find a different
    // SelectedPolicy and call this method a second time.
    SelectedPolicy = Item;
    PolicySelected = Item->data(0, Qt::UserRole).toInt();
    PolView->setCurrentItem(Item);
    Item->setSelected(true);
    if (PolicySelected > 0 && size_t(PolicySelected) < PolicyArray.size()) {
        const QSignalBlocker block(Explain);
        Explain->setPlainText(FetchString(PolicyArray[size_t(PolicySelected)].Explain, SelectedLanguage));
    }
    EditPolMenu->setEnabled(true);
    SupportedOnlab->show();
    SupportedOn->setText(FetchString(GetSupportedOnStringIndex(PolicySelected), SelectedLanguage));
    if (PolicySelected > 0 && size_t(PolicySelected) < PolicyArray.size()) {
        const qint32 owner = PolicyArray[size_t(PolicySelected)].OwnerFile;
        // Taken anew for each policy because files can differ in their own language; 0 when the
        // policy has no valid owner file.
        DefaultLanguage = owner > 0 && size_t(owner) < TemplateFiles.size() ? TemplateFiles[size_t(owner)].Language : 0;
    }
}

// Also reached by a double click in the policy list, so it checks the selection itself and does
// not rely on the menu item being disabled.
void ZADMLScreen::EditPol_Click() {
    if (PolicySelected < 1 || size_t(PolicySelected) >= PolicyArray.size()) return;
    ShowADMLEdit(*this);
}

void ZADMLScreen::SaveIt_Click() { ShowSaveADMLFiles(*this); }

// True only when nothing is left unsaved. The changes are checked again after the save window
// because the user may have left it without saving everything.
bool ZADMLScreen::SavedBeforeReload() {
    if (!AnyADMLChanges()) return true;
    if (MsgBox(QStringLiteral("There are some changes to ADML files outstanding. They must be saved before "
                              "proceeding.") +
                   Cr + QStringLiteral("Confirm it is OK to save them?"),
               vbYesNo) != vbYes)
        return false;
    ShowSaveADMLFiles(*this);
    return !AnyADMLChanges();
}

void ZADMLScreen::AddLang_Click() {
    if (!SavedBeforeReload()) return;
    // Cleared first so that afterwards it speaks only for the window about to open; when that
    // window makes no changes, the languages are not reloaded.
    MadeChanges = false;
    ShowADMLAddLang(*this);
    if (MadeChanges) ReloadLanguages();
}

void ZADMLScreen::AddADMLFile_Click() {
    if (!SavedBeforeReload()) return;
    MadeChanges = false;
    ShowADMLAddFile(*this);
    if (MadeChanges) ReloadLanguages();
}

void ZADMLScreen::CloseIt_Click() { close(); }

// Find Next runs the search before the window is shown. The inner block destroys the search window
// before the focus is set, so the explanation box receives it only once the window is gone, and
// only if the box was left enabled.
void ZADMLScreen::FindIt_Click(short Index) {
    PolSearchSource = 2;
    {
        PolSearch search(*this, this);
        if (Index == 1) search.SearchButton_Click(1);
        ShowModal(&search);
    }
    if (Explain->isEnabled()) Explain->setFocus();
}

qint32 ZADMLScreen::SearchNodeCategory(const QString& key) const {
    const CategoryKey k = ParseCategoryKey(key);
    return k.valid ? k.category : 0;
}

// Decides whether a hit belongs to this node. The policy number is used as an index unchecked, so
// the caller must pass a valid one.
bool ZADMLScreen::SearchNodeListsPolicy(const QString& key, qint32 category, qint32 policy) const {
    Q_UNUSED(category);
    // The node lists the policies of the file its key names (second number).
    return PolicyArray[size_t(policy)].OwnerFile == ParseCategoryKey(key).file;
}

// Uses the language in the node's key and not SelectedLanguage, because a search can visit nodes
// other than the selected one.
QString ZADMLScreen::SearchPolicyName(const QString& key, qint32 policy) const {
    return FetchString(PolicyArray[size_t(policy)].DisplayName, ParseCategoryKey(key).language);
}

QString ZADMLScreen::SearchPolicyExplain(const QString& key, qint32 policy) const {
    return FetchString(PolicyArray[size_t(policy)].Explain, ParseCategoryKey(key).language);
}

void ZADMLScreen::AboutIt_Click() {
    AboutFrm about(this);
    ShowModal(&about);
}

void ZADMLScreen::HelpIt_Click() { ShowHelp(HelpContext, false); }

void ZADMLScreen::BuildDeveloperMenu() {
    DeveloperMenu = new QMenu(QStringLiteral("&Developer"), this);
    DeveloperMenu->setObjectName(QStringLiteral("DeveloperMenu"));
    MenuBar->insertMenu(HelpMenu->menuAction(), DeveloperMenu);
    SupportedTexts =
        AddNamedItem(DeveloperMenu, QStringLiteral("SupportedTexts"), QStringLiteral("Supported Text per Language"));
    connect(SupportedTexts, &QAction::triggered, this, [this] {
        ZADMLSupported list(this);
        ShowModal(&list);
    });
}

void ZADMLScreen::Command1_Click() { ADMLEditorCalls.ShowADMLInspector(this); }

// Answers whether the window may close. No closes it and leaves the changes unsaved, Cancel keeps
// it open, and Yes opens the save window, where a true result also keeps it open. The window
// position is stored first, even if the close is then cancelled.
bool ZADMLScreen::Form_Unload() {
    SaveFormPosition(this, QString());
    if (!AnyADMLChanges()) return true;
    const int answer = MsgBox(QStringLiteral("Save Changes?"), vbYesNoCancel);
    if (answer == vbNo) return true;
    if (answer != vbYes) return false;
    CancelFlag = VbTrue;
    return !ShowSaveADMLFiles(*this);
}

// Form_Unload can veto the close, in which case the dialog simply stays open. closing_ lets one
// close through without asking and is reset here so that it does not carry over to the next.
void ZADMLScreen::done(int result) {
    if (!closing_ && !Form_Unload()) return;
    closing_ = false;
    QDialog::done(result);
}

// Runs the window modally and reads its result once it has closed. The flag is only ever raised
// here, never cleared, so the caller must give it a starting value.
void ShowADMLEditor(TemplateTreeHost& editorTree, bool& defaultLanguageChanged) {
    ZADMLScreen screen(editorTree, TheZMainScreen);
    ShowModal(&screen);
    if (screen.OwnLanguageSaved) defaultLanguageChanged = true;
}
