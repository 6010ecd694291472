#pragma once
// "Quintal", the template editor's main window: the loaded .adm and ADMX
// templates as a tree of Machine and User branches, the policies of the
// selected category with their explain and supportedOn texts and registry
// values, the category fields, and the menus of the template commands. It is
// the main window of the template editor edition and screen 6 of the
// analysis edition; the one shared instance lives in TheZMainScreen.
//
// Every close and every clear goes through CommitChanges, the save prompt.
#include "editor/PolSearch.h"
#include "foundation/FormEvents.h"
#include "foundation/WindowsMngmt.h"
#include "policyeditor/TemplateWizardHooks.h"
#include "startup/Navigation.h"
#include "templatemodel/TemplateTreeWidget.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <memory>
#include <vector>

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class ZMainScreen;
class ZFullEdit;

// The window's tree as the model sees it: a node click is the window's
// tree_NodeClick, a tree reset resets its commands, the caption is its title.
class ZMainScreenTree : public TemplateTreeWidget {
public:
    ZMainScreenTree(QTreeWidget* tree, ZMainScreen& window);
    void SetCaption(const QString& caption) override;
    // The window whose tree this is: the code below the editor that is handed
    // the tree reaches the window's members through it (app/ wiring).
    ZMainScreen& Window() const { return window_; }

private:
    ZMainScreen& window_;
};

class ZMainScreen : public FormEvents<QMainWindow, ZMainScreen>, public NavigationBarOwner, public PolSearchHost {
    Q_OBJECT
public:
    explicit ZMainScreen(QWidget* parent = nullptr);
    ~ZMainScreen() override;

    static constexpr int HelpContext = 1100;

    // ---- Public members other windows set and read ----
    qint32 PolicySelected = 0;
    TreeNodeId SelectedNode = 0;
    qint32 SelectedADMXIndex = 0;
    qint32 SelectedCatIndex = 0;
    qint32 SelectedCatADMXIndex = 0;
    bool ShowActiveOnly = false;
    bool LoadedFromGPO = false;
    bool DisableMessage = false;
    bool ADMNodesAdded = false;
    QString ADMLFileList;
    bool DefaultLanguageChanged = false;
    QString LocalTempstr, LocalCatIndex, Parentkey;
    // The row last clicked in PolView, and its number from 1.
    QTreeWidgetItem* SelectedPolicyItem = nullptr;

    // ---- Controls ----
    QWidget* Client;
    QTreeWidget* tree;
    std::unique_ptr<ZMainScreenTree> TreeHost;
    QTreeWidget* PolView;
    QPlainTextEdit* Explain;
    QLabel* ExplainLab;
    QLabel* SupportedOnlab;
    QLabel* SupportedOn;
    QTreeWidget* ViewKeys;
    QGroupBox* CatFrame;
    QLabel* CatNameLab;
    QLineEdit* CatName;
    QLabel* CatKeyLab;
    QLineEdit* CatKey;
    QLabel* CatExplainLab;
    QLineEdit* CatExplain;
    QPushButton* CatBrowse;
    QFrame* Frame1;
    QPushButton* MoveUp;
    QPushButton* MoveDown;
    QFrame* Frame2;
    QPushButton* Command1;

    // ---- Menus ----
    QMenu* FileGPO;
    QAction* PrintGPO;
    QAction* CloseGPO;
    QMenu* FileIt;
    QAction* ClearIt;
    QAction* ManAdml;
    QMenu* loadA;
    QMenu* loadb;
    QAction* ShowActiveTemp;
    QAction* AddFile;
    QAction* AddNew;
    QAction* LoadADMXBut;
    QAction* AddNewADMX;
    QAction* ConvertADMToADMX;
    std::vector<QAction*> PrintIt;  // 0 Print All, 1 Print Used
    QAction* Save;
    QAction* AuditAllPolicies;
    std::vector<QAction*> MRU;  // 0 hidden; 1.. the recently used files
    QAction* Endit;
    QAction *Sep1, *sep45r, *sep3, *ConvertSep, *sep2, *sep455, *Sep5, *SepMRU, *sep45;
    QMenu* Finder1;
    std::vector<QAction*> FindIt;  // 0 Find..., 1 Find Next
    QMenu* EditIt;
    QMenu* CreateCatMnu;
    std::vector<QAction*> CreateCat;  // 0..4
    QMenu* Paste;
    std::vector<QAction*> PasteCat;  // 0..4
    QAction* CopyCat;
    QAction* DelCat;
    QAction* ADMXProperties;
    QAction* AuditThisNode;
    QMenu* EditPolMenu;
    QAction* CreatePol;
    QAction* PastePol;
    QAction* CutPol;
    QAction* CopyPol;
    QAction* EditPol;
    QAction* ViewRegKeys;
    QMenu* auditTop;
    QAction* Showaudit;
    std::vector<QAction*> AuditSubLevel;  // 0..3
    QMenu* setMain;
    QAction* setupBut;
    QMenu* ViewIt;
    QMenu* wiz;
    QAction* PolWiz;
    QAction* TempWiz;
    QMenu* HelpIt;
    // Shown only with the developer option: the inspectors and test windows.
    QMenu* DeveloperMenu;
    QAction* ModelInspector;
    // By window number: 1 "Products", 2 "Product References", 3 "Policy
    // References", 4 "Products Version 2" (element 0 unused).
    std::vector<QAction*> SupportedOnWindows;
    QAction* RegistryTest;
    QAction* XmlTest;
    QAction* SupportedTexts;
    QAction* About;
    QAction* Helper;
    QMenu* Floater;
    QAction* FloatClear;
    QAction* FloatAddExistingADM;
    QAction* FloatAddExistingADMX;
    QAction* FloatAddNewADM;
    QAction* FloatAddNewADMX;
    QAction* FloatAuditThisNode;
    QAction* FloatUnloadThisPolicy;

    std::vector<FormLayoutEntry> LayoutTable;

    // ---- Start-up, close ----
    // Load() runs Form_Load once; showing the window loads it too.
    void Form_Load();
    void Form_Activate();
    void Form_Resize();
    // False when the close is refused (the save prompt was cancelled).
    bool Form_Unload();
    void DisplayADMXOptions();
    bool CommitChanges();

    // ---- Tree and lists ----
    void tree_NodeClick(TreeNodeId node);
    bool CheckNodeOwnership() const;
    static QString GetBaseADMX_Key(const QString& key);
    void PolView_ItemClick(QTreeWidgetItem* item);
    void PolView_DblClick();
    void PolView_MouseDown(Qt::MouseButton button, const QPoint& at);
    void tree_MouseDown(Qt::MouseButton button, const QPoint& at);
    void LoadList();

    // ---- Files ----
    void AddFile_Click();
    void AddNew_Click();
    void LoadADMXBut_Click();
    void AddNewADMX_Click();
    void ClearIt_Click();
    void CheckIfLoaded(qint32 policySet, bool& loaded) const;
    void ConvertADMToADMX_Click();
    void ADMXProperties_Click();
    void LoadMRUList();
    void AddMRUList(const QString& path);
    void MRU_Click(int index);
    // The .adm open steps that Add Existing ADM File and the recent files share.
    void OpenADMFile(const QString& path);

    // ---- Small commands ----
    void Save_Click();
    // Names in the status line the files a save wrote to paths the user chose.
    void ShowWhereSaved(const QStringList& places);
    void Endit_Click();
    void About_Click();
    void Helper_Click();
    void setupBut_Click();
    void HotPadCmd_Click(short index) override;
    void ViewSub_Click(short index) override;
    void PrintIt_Click(short index);
    void PrintGPO_Click();
    void PolWiz_Click();
    void TempWiz_Click();

    // ---- Editing and refreshing ----
    void EditPol_Click();
    void FinishOffEdit();
    void ResetImageBranch(short nodeClass);
    void ClearOutEmptyNodes();
    void ManAdml_Click();

    // ---- Policy sets ----
    // The Show Base/Alternate Policies entries: the flat lists loadbase and
    // loadAlt (fixed entry 1), the domain group submenus DomBase and DomAlt
    // (1 to 4) with their lists aa and bb (1 to 4, fixed entry 0 each). An
    // entry's data is its policy set's GPOs index as text (its Tag).
    std::vector<QAction*> loadbase, loadAlt;
    std::array<QMenu*, 5> DomBase{}, DomAlt{};
    std::array<std::vector<QAction*>, 5> aa, bb;
    void LoadPoliciesQuick();
    void LoadmenuKeys();
    void LoadAllADMS_For_Policy(QAction* entry, const QString& suffix);
    void loadbase_Click(short index);
    void loadAlt_Click(short index);
    void aa1_Click(short index) { GroupEntry_Click(aa, 1, index); }
    void aa2_Click(short index) { GroupEntry_Click(aa, 2, index); }
    void aa3_Click(short index) { GroupEntry_Click(aa, 3, index); }
    void aa4_Click(short index) { GroupEntry_Click(aa, 4, index); }
    void bb1_Click(short index) { GroupEntry_Click(bb, 1, index); }
    void bb2_Click(short index) { GroupEntry_Click(bb, 2, index); }
    void bb3_Click(short index) { GroupEntry_Click(bb, 3, index); }
    void bb4_Click(short index) { GroupEntry_Click(bb, 4, index); }
    // Loads the templates of the policy set EditorGPOIndex with its registry
    // settings; true when some settings no loaded template describes.
    bool LoadADMs(const QString& folder, bool makeNodes, const QString& suffix);
    // Appends the administrative-template entries of one side's Registry.pol.
    void LoadADMSettings(qint32 policySet, const QString& side);
    void ShowActiveTemp_Click();
    void CloseGPO_Click();
    void FloatUnloadThisPolicy_Click();
    // The task wizard's view of the base lists: 0 loadbase, 1 to 3 aa2 to aa4.
    int BaseListUBound(short list) const;
    QString BaseListCaption(short list, int element) const;
    void BaseList_Click(short list, int element);
    // ---- Category clipboard, creation and paste ----
    // The category branch held for pasting: element 0 its root, then its
    // descendants in pre-order. Other windows reach it directly: the
    // ADM-to-ADMX conversion and the orphan template builder empty it
    // (EmptyCategoryClipboard), fill it (StoreKids, or one element with
    // CatIndex 0 and the new name) and paste it with AddACatNode, having set
    // SelectedNode, SelectedADMXIndex, ADMXEditing and SelectedClass as a
    // node click (tree_NodeClick) sets them; ResetImageBranch repaints after.
    struct CategoryClipboardEntry {
        qint32 CatIndex = 0;  // the stored category; 0 makes a new one
        QString CatText;      // the name the paste gives the category
        QString OldParentKey;
        QString OldKey;  // empty for an element that only carries a name
        QString NewKey;  // the node the last paste made or merged into
    };
    std::vector<CategoryClipboardEntry> CategoryClipboard;
    void EmptyCategoryClipboard();
    // The node's branch into the clipboard: intoLast writes the node into
    // the last element, otherwise one is appended for it.
    void StoreKids(TreeNodeId node, bool intoLast);
    // Pastes the clipboard at SelectedNode: Index is the placement of the
    // Paste/Create Category menus (0 before, 1 child, 2 after, 3 this level,
    // 4 child level); with mergeCheck a same-named category at the target
    // level takes the element's content (after a question, unless merge).
    void AddACatNode(int Index, bool mergeCheck = false, bool merge = false);
    void CopyCat_Click();
    void PasteCat_Click(int Index);
    void CreateCat_Click(int Index);
    void CreatePol_Click();
    // The dialog Add a Category reads the level from Parentkey and answers
    // in LocalCatIndex and LocalTempstr.

    // ---- Policy clipboard ----
    qint32 PolicyClipboard = 0;
    void CopyPol_Click();
    // False when the cut was refused (an archived file) or had no policy.
    bool CutPol_Click();
    void PastePol_Click();
    // A copy of the policy at the end of the category's chain on the side
    // SelectedClass, owned by SelectedADMXIndex; it is the last policy.
    void CopyPolicy(qint32 source, qint32 category);
    // A new string with the same text, owned by ownerFile; index becomes it.
    void CopyString(qint32& index, qint32 ownerFile);
    // Set when a new policy could not be found in its list: that Create
    // Policy does not open the editor.
    bool DontEdit = false;

    // ---- Category fields and deletion ----
    void CatName_Change();
    void CatKey_Change();
    void CatExplain_Change();
    void CatBrowse_Click();
    void DelCat_Click();
    // Detaches the category and every category below it from their files.
    void MarkCategoriesDeleted(qint32 category);
    // The user agreed to change a category another ADMX file defines; lasts
    // until the fields are filled for the next selection.
    bool CategoryChangeConfirmed = false;

    // ---- Policy order ----
    void MoveUp_Click();
    void MoveDown_Click();
    // Exchanges the policies of rows row and row + 1 in their chain.
    void SwapPol(int row);
    // The policy before it in the chain of SelectedCatIndex and SelectedClass.
    qint32 GetPrevious(qint32 policy);
    // Clicks the node again and selects the row (from 1); false when it
    // could not.
    bool ResetPolicy(int row);

    // ---- Search ----
    // Find... (0) and Find Next (1): the policy search on this window.
    void FindIt_Click(short Index);
    // The explanation as the search last showed it selected.
    QString ExplainStore;
    TemplateTreeHost& SearchTree() override { return *TreeHost; }
    TreeNodeId SearchSelectedNode() const override { return SelectedNode; }
    qint32 SearchPolicySelected() const override { return PolicySelected; }
    void SearchNodeClick(TreeNodeId node) override { tree_NodeClick(node); }
    void SearchPolicyClick(QTreeWidgetItem* row) override { PolView_ItemClick(row); }
    QTreeWidget* SearchPolicyList() override { return PolView; }
    QPlainTextEdit* SearchExplain() override {
        ShowPendingSelection();
        return Explain;
    }
    void SetSearchExplainStore(const QString& text) override { ExplainStore = text; }
    qint32 SearchNodeCategory(const QString& key) const override;
    bool SearchNodeListsPolicy(const QString& key, qint32 category, qint32 policy) const override;
    QString SearchPolicyName(const QString& key, qint32 policy) const override;
    QString SearchPolicyExplain(const QString& key, qint32 policy) const override;
    QTreeWidget* SearchRegistryList() override { return ViewKeys; }
    bool SearchOffersUsedOnly() const override;

    // ---- Audits ----
    // Audit All: the managed keys of both class branches.
    void Showaudit_Click();
    void AuditThisNode_Click();
    void FloatAuditThisNode_Click() { AuditThisNode_Click(); }
    // The branch of the node whose key is the entry's data.
    void AuditSubLevel_Click(int Index);
    // The managed keys of the selected policy.
    void ViewRegKeys_Click();
    // The developer's batch audit of the chosen policy sets into report
    // files, and the developer key display (node keys and row tags).
    void AuditAllPolicies_Click();
    void Command1_Click();

protected:
    // The save question may refuse the close.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The Audit menu's sub-level entries for the node's non-category
    // ancestors and itself, from the class root down.
    void SetAuditCommands(TreeNodeId node);
    int AuditLevelCount = 0;
    // Loads the set's templates under its own nodes (or takes those shown)
    // and audits only them.
    void AuditPolicySet(qint32 policySet);
    // Loaded on first use; kept with its ticks after OK, unloaded by Cancel.
    QPointer<class AuditAll> auditAll_;
    // Computes the branch of the node with that key and shows the keys.
    void AuditNode(const QString& key);
    void BuildControls();
    void BuildMenus();
    // The Developer menu and its commands (ZMainScreenDeveloper.cpp).
    void BuildDeveloperMenu();
    void ShowDeveloperMenu();
    void BuildImages();
    void ConnectCommands();
    // After a tree reset: no policy set is shown, nothing waits to be pasted.
    void ResetTreeCommands();
    // The "ADM Files" nodes under both roots, made when missing.
    void EnsureADMGroupNodes(TreeNodeId& machine, TreeNodeId& user, bool storeParents);
    // A loaded local ADMX file as Manage ADML found it.
    struct RememberedADMX {
        QString Name;
        bool Shown = false;
    };
    // Remembers the loaded local ADMX files and saves the changed ones, all
    // of them before any is detached; false (nothing detached) when one
    // failed or the user declined.
    bool SaveChangedADMXBeforeADML(std::vector<RememberedADMX>& files, std::vector<qint32>& saved, bool& declined);
    // Clears the tree and reads the remembered files again, the shown ones
    // with their branches; when the user keeps the tree (the save prompt
    // cancelled), only the files `detached` and the loaded files that use
    // them are taken out and read again.
    void ReloadLocalADMX(const std::vector<RememberedADMX>& files, const std::vector<qint32>& detached);
    // The View-via-ADM window's load: the set's templates, from the kept
    // copies of the "-Used" folder when Ignore ADMX is on and they exist.
    void ViewViaADMLoad();
    // Selects the policy that manages the setting the settings viewer chose.
    void SelectChosenSetting();
    // The first template record the View-via-ADM window loaded: it detaches
    // its own records when it closes.
    size_t ViewViaADMFirstFile = 0;
    // The policy-set menus of one data set: the fixed entries and submenus
    // of the first build, the entries of a build made again from the model.
    void BuildPolicySetMenus();
    void FillPolicySetMenu(short dataSet);
    void GroupEntry_Click(std::array<std::vector<QAction*>, 5>& lists, int group, short index);
    QAction* NewPolicySetEntry(QMenu* menu, const QString& name, short index, QAction* before);
    // The Category and Policy commands and the category fields of a node kind.
    void SetCategoryCommands(bool categoryMenu, bool onACategory);
    void SetGroupCommands(qint32 nodeType, TreeNodeId node);
    void FillPolicyList(const struct DecodedNodeKey& decoded);
    // The refusal of a change in an archived ADMX file; true when refused.
    bool RefuseArchived(const QString& message) const;
    // What a category field handler marks changed: the owner of an ADMX
    // category, the node's file for an .adm one.
    qint32 CategoryFieldFile() const;
    // The category field checks shared by the three boxes; false when the
    // change is refused (the box then shows its source text again).
    bool AcceptCategoryEdit(QLineEdit* box, const QString& source, bool archivedFirst);
    // A chain of a category changed: what is built from the chains goes.
    void ChainsChanged();
    // The chain edit count after this window's last change of a chain: the
    // policy list then reads its one chain rather than rebuilding the
    // index of every chain per edit.
    quint64 chainEditsOfMine_ = 0;
    // The policy-list row number (from 1) of the policy, 0 when not listed.
    int RowOfPolicy(qint32 policy) const;
    // The images a repaint of the whole branch would give, for the nodes a
    // paste added (in the order added) and merged into.
    void RepaintPasted();
    // A new Categories record copied from source for a paste; its index.
    qint32 CopyCategoryRecord(qint32 source, bool isADMX, qint32 target);
    // The same after nodes were removed below these parents: each parent and
    // its ancestors, as far as their images change.
    void RepaintAbove(const std::vector<TreeNodeId>& parents);
    // What a category node's own chain holds: 0 nothing, 1 policies, 2 a
    // configured one in the node's policy set.
    int OwnHoldLevel(TreeNodeId node, const struct DecodedNodeKey& decoded) const;
    std::vector<TreeNodeId> pastedNodes_, mergedNodes_;

    // A command's own selection at its end: the node clicked at once (fields,
    // policy list, commands), while what only the eye needs waits for the
    // event loop, which runs it before the window is painted: the tree's
    // current item and the scroll to it, which lay out every row the
    // command added, the policy list's current row, which lays out its
    // rows, and the explanation, which lays out its text. A later
    // click of its own shows at once and drops what waits.
    void SelectAfterCommand(TreeNodeId node);
    // Shows at once what waits; nothing when nothing does.
    void ShowPendingSelection();
    // The tree's current item, without the signals of a click (the caller
    // runs what a click runs) and without a scroll to it.
    void SetCurrentQuietly(QTreeWidgetItem* item);
    // The explanation box: the text, or emptied (clear).
    void ShowExplain(const QString& text, bool clear);
    bool selectingLater_ = false;
    struct PendingSelection {
        TreeNodeId node = 0;  // to become the tree's current item, in view
        int policyRow = 0;    // the policy list's current row, from 1
        bool explain = false;
        bool clearExplain = false;
        QString explainText;
        bool posted = false;
    } pending_;

    // The supportedOn definition a copy into a file took last, per file and
    // source definition: a pasted branch reuses it without a search.
    QHash<QPair<qint32, qint32>, qint32> supportedCopies_;

    bool unloaded_ = false;
    bool FillingCategoryFields = false;
};

// The number, from 1, of the policy-list row last clicked (the ADML
// editor's list writes it too).
inline qint32 SelectedPolicyRow = 0;

// The shared instance (the template editor edition, screen 6); created on
// request.
inline QPointer<ZMainScreen> TheZMainScreen;
QWidget* ZMainScreenWindow(bool create);
// Unloads the shared instance through its save prompt; afterwards
// ZMainScreenLoaded tells whether it is still loaded (the user cancelled).
void UnloadZMainScreen();

// The read-only second window on one policy set, shown modally (View via
// ADM of the settings viewer); returns when it has closed.
void ShowViewViaADMWindow();
// The main template editor window, created on first use (what the wizards drive).
ZMainScreen* TemplateEditorWindow();
// The same, brought up restored: the template editor edition's start.
void ShowTemplateEditor();
// Appends a line to the ADML file list of the main template editor, if open.
void AppendADMLFileList(const QString& line);
// The template editor window that owns a tree handed to the code below it;
// the main one for any other tree.
ZMainScreen* EditorOfTree(TemplateTreeHost& host);
// What the task wizard reads of the main template editor: the nodes of its
// tree (0 while none is loaded), and the entries of a base list (0 the
// loaded bases, 1 to 4 the group lists).
int TemplateEditorTreeNodeCount();
std::vector<WizardBaseEntry> TemplateEditorBaseEntries(int list);
// What the template wizard's steps read and set of the main template editor
// (created on first use): its tree and caption, the new category's name, the
// policy list by row (from 1; out of range: nothing), the selected policy and
// node, and the DomBase menus 1 to 4.
void TemplateEditorSetCaption(const QString& caption);
TemplateTreeHost* TemplateEditorTree();
void TemplateEditorSetCatName(const QString& text);
int TemplateEditorPolViewCount();
QString TemplateEditorPolViewText(int row, int column);
void TemplateEditorPolViewClick(int row);
qint32 TemplateEditorPolicySelected();
TreeNodeId TemplateEditorSelectedNode();
QString TemplateEditorSelectedPolicyText();
void TemplateEditorSetSelectedPolicyText(const QString& text);
bool TemplateEditorDomBaseVisible(int k);
QString TemplateEditorDomBaseCaption(int k);
// The conversion's pastes, with the clipboard of the editor that owns the
// tree (none: nothing happens).
void EmptyCategoryClipboardOfTree(TemplateTreeHost& host);
void StoreKidsOfTree(TemplateTreeHost& host, TreeNodeId node, bool top);
void AddACatNodeOfTree(TemplateTreeHost& host, short placement, bool checkExisting, bool merge);
void ResetImageBranchOfTree(TemplateTreeHost& host, short classes);

bool ZMainScreenResetLinked();
inline const bool ZMainScreenResetAnchor = ZMainScreenResetLinked();
