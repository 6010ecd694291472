#pragma once
// The settings viewer: the analysis edition's main window, and the window a
// GPO subset, the resultant-policy view and a machine summary open. One class
// serves the four screen types; the opener sets ScreenType (and ShowAllGPO)
// before the window loads.
//
// The window chooses the Settings rows it shows, builds the tree Machine/User,
// extension, key path from them (each node's key carries the chains of its
// rows), fills the lists of a clicked node, compares the base data set with
// the alternate one and, in resultant mode, marks the rows a GPO of higher
// precedence sets again.
#include "acquisition/GpoModel.h"
#include "acquisition/ViewerServices.h"
#include "foundation/FormEvents.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Wiring.h"
#include "readers/ViewPreference.h"
#include "rsop/ZZResPolSettings.h"
#include "startup/Navigation.h"
#include "viewer/ViewerRoutines.h"

#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <vector>

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class VarnekFrm;

// ---- Per-window tables ----

// One per Settings row (same index).
struct FormSettingEntry {
    bool Displayit = false;    // shown in this window
    bool Matched = false;      // the compare pass found an equal row in the other data set
    qint32 KeyRecord = 0;      // the row's record in KeyRecords
    short Order = 0;           // resultant mode: precedence of the row's GPO on its side
    qint32 NodeLink = 0;       // the row attached to the same node and data set before it
    bool Overwritten = false;  // a GPO of higher order sets the same value
};

// The rows of one class and upper-cased key path, chained per data set.
struct KeyRecordEntry {
    qint32 Class = 0;
    QString UpperKey;
    std::array<qint32, 2> LastRow{};
    std::array<qint32, 2> FirstRow{};
    bool BaseUnmatched = false;
    bool AltUnmatched = false;
};

// One per GPOs element.
struct GPOPriorityEntry {
    bool Applied = false;
    std::array<std::vector<bool>, 2> ExtApplied;  // [side][extension index]
    std::array<short, 2> Order{};                 // [side]; 0 when not applied
};

// ---- What the resultant-policy windows hand over ----

// The resultant GPO list (RPSGPOs, RPSGPOsShown) and the what-if selection
// are rsop/'s; the window reads them.

// The resultant GPO list that the resultant mode's load builds (from the
// saved what-if selection, rsop's BuildSavedResultantGPOList). A test of the
// window's precedence puts a list of its own making here; the tests' reset
// puts the calculation back.
inline std::function<void()> BuildViewerResultantList = BuildSavedResultantGPOList;

// ---- Globals of the settings viewer ----

// The main window (screen type 0), created by the analysis edition's start.
inline QPointer<VarnekFrm> MainVarnekFrm;
// The second settings viewer, screen type 1; created, not loaded, by the
// main window's initialiser. Its loaded flag is ResultantScreenLoaded.
inline QPointer<VarnekFrm> ResultantViewer;
// The analysis edition's main window has started its first load.
inline bool AnalysisActive = false;

// Node tree of the build in progress: [side][extension index + 1], 0 the side root.
struct ViewTreeNode {
    QString Text;
    QString Upper;  // Text upper-cased: the sibling order
    QString Key;
    int Parent = -1;
    int Image = 1;
    bool IsExtension = false;
    std::vector<int> Children;  // put in sibling order before the items are made
    // A key node's last row of each data set (0 none yet), and whether one
    // of its rows there is unmatched: its key is made from them.
    std::array<qint32, 2> LastRow{};
    std::array<bool, 2> Changed{};
};
// How the build finds a node's child by its text (defined with the build).
struct ViewTreeLookup;

// The main window (screen type 0) is the loads' and archives' Viewer while
// it exists; every settings viewer is the PreferenceSource of the Preference
// Properties window it opens.
class VarnekFrm : public FormEvents<QMainWindow, VarnekFrm>,
                  public NavigationBarOwner,
                  public ViewerServices,
                  public PreferenceSource {
    Q_OBJECT
public:
    explicit VarnekFrm(QWidget* parent = nullptr);
    ~VarnekFrm() override;

    static constexpr int ImageHighlight = 8;
    // The size the window opens with when none is stored (pixels).
    static constexpr int OpeningWidth = 1200;
    static constexpr int OpeningHeight = 760;

    // ---- Public members ----
    short ScreenType = 0;
    bool ShowAllGPO = false;
    bool LoadSample = false;
    QTreeWidgetItem* GlobalNode = nullptr;
    QTreeWidgetItem* FindNode = nullptr;
    QString FoundMatch;
    short Pointer = 0;
    qint32 SelectedPolFrmItemIndex = 0;
    QTreeWidgetItem* PreferenceItem = nullptr;
    short PreferenceViewIndex = 0;
    QString PreferenceType;

    // ---- Controls ----
    QWidget* Client;  // the client area the layout table works on
    QTreeWidget* RegTree;
    std::vector<QTreeWidget*> ListView1;
    std::vector<QTreeWidget*> PreferenceView;
    std::vector<QLabel*> DescriptionText;
    QLabel* BaseValueLab;
    QFrame* Frame2;
    QGroupBox* FindFrame;
    QLineEdit* Text1;
    QPushButton* FindFirst;
    QPushButton* FindNext;
    QCheckBox* SearchSameName;
    QCheckBox* HideMatching;
    QPushButton* ViewPrefbutton;
    QPushButton* ViewViaADM;
    std::vector<QIcon> ImageList1;  // node pictures 1..8, highlighted at +8

    // ---- Menus ----
    QMenu* flotMenu;
    QAction* PrintFlot;
    QMenu* FileSingle;
    QAction *EditPol, *Print2, *PrintThisNode, *UnloadForm;
    QMenu* FileIt;
    QAction *ViewENV, *LoadFullCurrent, *Extract, *LoadBackup, *SaveConfig, *sep2, *AltCurrent, *AltBackup, *sep8,
        *ColData, *CloseIt;
    std::vector<QAction*> SaveFileCmd;
    QAction* SelGroups;
    QAction* ResPol;
    QMenu* ViewSearch;
    QAction *SearchKeys, *SearchNames, *SearchValues, *SearchPreferences;
    QMenu* Viewitall;
    QAction *RestCols, *wiz, *ViewLoaded, *ViewAlt, *ViewBoth, *Sept11;
    QMenu* SetupGen;
    QAction* setupBut;
    QMenu* hhhh;
    // Shown only with the developer option (VarnekFrmDeveloper.cpp).
    QMenu* DeveloperMenu;
    QAction* IntegrityCheck;
    QAction *AboutHelp, *HelpBut;

    // ---- Load ----
    // Load() runs it once; showing the window loads it too.
    void Form_Load();
    void InitialiseMainVarnek();
    void CheckWizard();
    void InitialiseResPolInfo();
    void LoadRPS();
    void InitialiseSingleVarnek();
    void InitialiseMachSummary();

    // ---- Shown rows and tree ----
    void ShowData() override;
    void LoadTreeview();
    int AddNode(ViewTreeLookup& lookup, short side, short ext, const QString& keyPath);
    int InsertAlphabeticalOrder(short side, short ext);
    int AddChild(ViewTreeLookup& lookup, int parent, QStringView text);
    void ResetSelectedGPOS(short dataSet) override;
    void MoveFormArrayEntries(short dataSet) override;
    void DisplaySinglePolicies();
    void DisplayMachinePolicies();
    void DisplayPoliciesForRPS();
    void SpecialDisplayItSetter();
    QString Buildname(const QTreeWidgetItem* node) const;
    QString BuildPreferenceType(const QTreeWidgetItem* node) const;
    void SetVisible(short index, bool visible);

    // ---- Node lists ----
    void RegTree_NodeClick(QTreeWidgetItem* node);
    // Scrolls the tree to the node, or to its ancestor on the deepest level the tree opens.
    void ShowInTree(const QTreeWidgetItem* node);
    void ListView1_ItemClick(short index, QTreeWidgetItem* item);
    void PreferenceView_ItemClick(short index, QTreeWidgetItem* item);

    // ---- Compare ----
    void RebuildMatchRepair(bool OnlyShown);
    void MatchCompare(qint32 row, qint32 record, bool& result) const;
    void CopyDataToAlt();

    // ---- Precedence ----
    void CalcGPOPriorities();
    // The calculated list of the resultant GPO list window: its rows' Tag
    // (the RPSGPOsShown index, as text, in the row's data) and "Order" column
    // (column 5), and the window's extension filter.
    void CalcGPOPriorities2(const QTreeWidget* LinkedTo, short CheckType);
    void CalcPriorities();

    // ---- Find ----
    void Text1_Change();
    void Text1_KeyDown(int KeyCode, int Shift);
    void SearchKeys_Click();
    void SearchNames_Click();
    void SearchValues_Click();
    void SearchPreferences_Click();
    void FindFirst_Click();
    void FindNext_Click();
    void Finder();
    bool SetNextNode();
    bool FoundAParent();
    // The row and cell of the last list match (nullptr when none, or once
    // its list was emptied).
    QTreeWidgetItem* FoundItemRow() const { return FoundItem; }
    short FoundSubItemColumn() const { return FoundSubItem; }

    // ---- Views and layout ----
    void ViewLoaded_Click();
    void ViewAlt_Click();
    void ViewBoth_Click();
    void HideMatching_Click();
    void SearchSameName_Click();
    void ResetSplit(short Percent);
    void SetWidth(short Entry, short Percent);
    void Form_Resize();
    // The splitter between the tree and the lists; X and Y in twips of the
    // client area.
    void Form_MouseDown(int Button, int Shift, double X, double Y);
    void Form_MouseMove(int Button, int Shift, double X, double Y);
    void Form_MouseUp(int Button, int Shift, double X, double Y);
    void ListView1_MouseMove(short Index, int Button, int Shift, double x, double y);
    void PreferenceView_MouseMove(short Index, int Button, int Shift, double x, double y);
    void ListView1_MouseUp(short Index, int Button, int Shift, double x, double y);
    void PreferenceView_MouseUp(short Index, int Button, int Shift, double x, double y);

    // ---- Window lifecycle ----
    // The close query: Cancel set keeps the window. UnloadMode 0 is the
    // close box, 1 a close from code.
    void Form_QueryUnload(bool& Cancel, int UnloadMode);
    // False when the unload is refused: the main window stays while the
    // template editor does.
    bool Form_Unload();
    void ListView1_ColumnClick(short Index, int Column);
    void PreferenceView_ColumnClick(short Index, int Column);

    // ---- Commands whose windows or routines are built with later screens ----
    void PrintFlot_Click();
    void EditPol_Click();
    void Print2_Click();
    void PrintThisNode_Click();
    void UnloadForm_Click();
    void ViewENV_Click();
    void LoadFullCurrent_Click();
    void Extract_Click();
    void LoadBackup_Click();
    void SaveConfig_Click();
    void AltCurrent_Click();
    void AltBackup_Click();
    void ColData_Click();
    void SaveFileCmd_Click(short index);
    void CloseIt_Click();
    void SelGroups_Click();
    void ResPol_Click();
    void RestCols_Click();
    void wiz_Click();
    void setupBut_Click();
    void AboutHelp_Click();
    void HelpBut_Click();
    void ViewPrefbutton_Click();
    void ViewViaADM_Click();
    void ListView1_DblClick(short index);
    // The tree's right button lists the node under the pointer and opens
    // flotMenu there; X and Y in twips of the tree.
    void RegTree_MouseDown(int Button, int Shift, double X, double Y);
    void RegTree_MouseMove(int Button, int Shift, double X, double Y);
    // With Auto Help on, an open help window follows the activated viewer.
    void Form_Activate();
    // Where each data set's administrative templates are read from.
    void SetADMSourceDir();
    // ---- The main window's services to the loads and archives (Viewer) ----
    void EnableFileMenu(bool enabled) override;
    void FormResize() override;
    void SetDescriptionText(short k, const QString& caption) override;
    void SetProgress(const QString& text, bool fit) override;
    void SetBusyPointer(bool busy) override;
    QString SelectedNodePath() override;
    QString CollectFolder() override;
    void ContinueCollect() override;

    // ---- What the Preference Properties window reads ----
    const QTreeWidget* PreferenceList(short index) const override;
    QTreeWidgetItem* SelectedPreferenceRow() const override;
    qint32 SelectedSettingRow() const override;
    ReportSource ReportOrigin() const override;
    void SetReportMarks() const override;

    // ---- Tree printing and the Preference Properties window ----
    // Prints the node and its branch; an empty sheet name is found from the
    // node's level-3 ancestor ("Policies" or the Preferences type).
    void PrintChildNodePolicy(QTreeWidgetItem* node, QString name);
    // Prints the settings listed under one node onto sheet name.
    void PrintNode(QTreeWidgetItem* node, const QString& name);
    void PreferenceView_DblClick(short index);

    // ---- Read by tests and by the later Parts ----
    const std::vector<FormSettingEntry>& FormSettings() const { return formSettings_; }
    std::vector<FormSettingEntry>& FormSettingsRef() { return formSettings_; }
    const std::vector<KeyRecordEntry>& KeyRecords() const { return keyRecords_; }
    const std::vector<qint32>& NextSettingLink() const { return nextSettingLink_; }
    std::vector<GPOPriorityEntry>& GPOPriorities() { return gpoPriorities_; }
    // The node's key and image index (highlighted images are image + 8).
    static QString NodeKey(const QTreeWidgetItem* node);
    static int NodeImage(const QTreeWidgetItem* node);
    // The node whose key is key; nullptr when none.
    QTreeWidgetItem* FindNodeByKey(const QString& key) const;
    // A list row's Settings index.
    static qint32 RowTag(const QTreeWidgetItem* item);

    std::vector<FormLayoutEntry> LayoutTable;
    qint32 FullListHeight = 0;
    std::array<std::vector<qint32>, 2> DefaultColumnWidths;
    short CurrentPointer = 0;
    // The window's mouse pointer: 0 default, 9 size west-east, 11 hourglass.
    short MousePointer = 0;
    bool SplitterDragging = false;
    qint32 SplitterStartX = 0;

protected:
    // Asks before the main window ends the program, and keeps the window:
    // a settings viewer is shown again later.
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void BuildDeveloperMenu();
    void ShowDeveloperMenu();
    void BuildControls();
    void BuildImages();
    void ComparePass();
    void SizeGpoPriorities(bool keep);
    void SetNodeImage(QTreeWidgetItem* node, int image);
    bool ViewShows(short k) const;
    void FillSettingsList(short k, qint32 start);
    void FillPreferenceList(short k, qint32 start);
    void ApplyRowColours(QTreeWidgetItem* item, qint32 row, int columns);
    // The items of every build node, each parent's children in sibling
    // order; the two side roots.
    QList<QTreeWidgetItem*> MaterialiseNodes();
    // The node is one of this window's tree nodes.
    bool IsTreeNode(const QTreeWidgetItem* node) const;
    // PreferenceItem is still a row of the list PreferenceViewIndex.
    bool PreferenceRowSelected() const;
    void SetWindowPointer(short shape);
    void ConnectFindControls();
    void ConnectLayoutControls();
    void ConnectLifecycleControls();
    // A view's ticks in the View menu and the lists it shows: 0 the base
    // data set, 1 the alternate one, 2 both.
    void MarkView(short view);
    // After a view's layout: the comparison commands only for both, then
    // the lists filled and placed again.
    void FinishView(bool both);
    void ClearFindMarks();
    // One search pass over a list from a 1-based row; the matching cell, or -1.
    int SearchList(QTreeWidget* list, bool preferences, short from);
    void ConnectCommands();
    // The load-status window, modal, running the load of LoadSet from SourceFolder.
    void RunLoadingData();
    // After a live load of data set k: when it was cancelled, its
    // description says it is incomplete; true then.
    bool LiveLoadCancelled(short k);

    std::vector<FormSettingEntry> formSettings_;
    std::vector<GPOPriorityEntry> gpoPriorities_;
    std::vector<KeyRecordEntry> keyRecords_;
    std::vector<qint32> nextSettingLink_;
    // The tree being built (NodePol and the nodes), then the real items.
    std::vector<ViewTreeNode> buildNodes_;
    std::array<std::vector<int>, 2> NodePol;
    std::vector<QTreeWidgetItem*> builtItems_;

    // Find state between steps.
    bool SearchTextChanged = false;
    QTreeWidgetItem* FoundItem = nullptr;
    QTreeWidget* FoundList = nullptr;  // the list that holds FoundItem
    short FoundSubItem = 0;
    // A print command has copied the window's marks for the report.
    bool printing_ = false;
    // The node click is making its node the tree's current item.
    bool selectingNode_ = false;
    // A find step walks the tree: the nodes on the way are not scrolled to.
    bool findWalk_ = false;
    // Nodes shown because the tree's current item changed (keys, a press),
    // counted; the count at the last press tells whether that press already
    // showed its node, so the click that follows does not show it again.
    quint64 treeSelections_ = 0;
    quint64 pressSelections_ = 0;
};

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool VarnekFrmResetLinked();
inline const bool VarnekFrmResetAnchor = VarnekFrmResetLinked();
