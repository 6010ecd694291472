#pragma once
// "Policy Search": finds a text in the template tree of the template editor
// window (source 1) or of the multilingual ADML editor (source 2). In tree
// order it tests category names and, per policy of a category, its name, the
// registry values it manages (key, value name, value) and its explanation.
// A hit is shown in the searched window itself; Next goes on after the last
// hit, First starts again at the top.
//
// The searched window is reached through PolSearchHost, which both windows
// implement, so this window needs nothing of the ADML editor above it.
#include "templatemodel/TemplateTree.h"

#include <QDialog>

#include <array>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

// What the search needs of the window it searches.
class PolSearchHost {
public:
    virtual ~PolSearchHost() = default;
    // The tree with its roots keyed "M" and "U".
    virtual TemplateTreeHost& SearchTree() = 0;
    virtual TreeNodeId SearchSelectedNode() const = 0;
    virtual qint32 SearchPolicySelected() const = 0;
    // The window's tree_NodeClick and PolView_ItemClick.
    virtual void SearchNodeClick(TreeNodeId node) = 0;
    virtual void SearchPolicyClick(QTreeWidgetItem* row) = 0;
    // The policy list; its rows carry the PolicyArray index in Qt::UserRole.
    virtual QTreeWidget* SearchPolicyList() = 0;
    virtual QPlainTextEdit* SearchExplain() = 0;
    virtual void SetSearchExplainStore(const QString& text) = 0;
    // The category whose policies a node lists; 0 for a node that lists none.
    virtual qint32 SearchNodeCategory(const QString& key) const = 0;
    // Whether the node lists this policy of its category's chain.
    virtual bool SearchNodeListsPolicy(const QString& key, qint32 category, qint32 policy) const = 0;
    // The policy's name and explanation as the node shows them.
    virtual QString SearchPolicyName(const QString& key, qint32 policy) const = 0;
    virtual QString SearchPolicyExplain(const QString& key, qint32 policy) const = 0;
    // The list of the selected policy's registry values (columns "Registry
    // Key", "Name", "Type", "Value"); null where the window has none.
    virtual QTreeWidget* SearchRegistryList() { return nullptr; }
    // Whether "Only search Used Policies" applies (a policy set is shown).
    virtual bool SearchOffersUsedOnly() const { return false; }
    // Called before a walk: a window that makes branches on demand makes them.
    virtual void PrepareSearch() {}
};

// The opener's choice: 1 the template editor window, 2 the ADML editor.
inline short PolSearchSource = 1;
// The template editor's menu entry that opened the window: 0 Find..., 1 Find Next.
inline short PolSearchFindNext = 0;
// Per source (1 and 2 used), for the run of the program: the search text,
// the advanced button's caption at the last close, the key of the last hit's
// node and the policy of that hit. The option buttons and check boxes are
// kept in PolSearchScope and PolSearchFields (runstate/StartupState.h).
inline std::array<QString, 4> SearchSavedText{};
inline std::array<QString, 4> SearchSavedAdvanced{};
inline std::array<QString, 4> SearchResumeKey{};
inline std::array<qint32, 4> SearchCurrentPolicy{};
// What the tests matched: 1 nothing yet, 2 category name, 3 policy name,
// 4 registry entry, 5 explanation. One value for both sources.
inline qint32 MatchedSearchOn = 1;
// The last search run found a hit (the Keys Created window's Find Next).
inline bool SearchFound = false;

class PolSearch : public QDialog {
    Q_OBJECT
public:
    // searched: the window of PolSearchSource.
    explicit PolSearch(PolSearchHost& searched, QWidget* parent = nullptr);
    ~PolSearch() override;

    static constexpr int HelpContext = 720;

    QLabel* Label1;
    QLineEdit* Text1;
    QPushButton* Command1;  // "Browse Registry"
    QCheckBox* UsedOnly;
    std::vector<QPushButton*> SearchButton;  // 0 First, 1 Next
    QPushButton* Cancel;
    QPushButton* ShowAdvanced;
    QPushButton* HelpCmd;
    QLabel* Status;
    QGroupBox* Frame2;
    QRadioButton* MachAndUser;
    QRadioButton* MachOnly;
    QRadioButton* userOnly;
    QGroupBox* Frame1;
    QCheckBox* CatNames;
    QCheckBox* PolNames;
    QCheckBox* RegKeys;
    QCheckBox* ValueName;
    QCheckBox* Value;
    QCheckBox* Explanations;
    QTimer* ContinueSearch;

    // 0 First, 1 Next.
    void SearchButton_Click(int Index);
    void SearchNode(TreeNodeId node);
    void ScanThePolicies(TreeNodeId node);
    void ContinueSearch_Timer();
    void Text1_Change();
    void Command1_Click();
    void ShowAdvanced_Click();
    void HelpCmd_Click();
    void Form_Load();
    void Form_Unload();

    // The node the walk visited last; after a hit, the node of the hit.
    TreeNodeId LastVisited() const { return lastNode_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

public:
    void done(int result) override;

private:
    // The walk from the resume node to the end of the branch of root, as the
    // walk from root would go on once it reached that node.
    void WalkOnFrom(TreeNodeId node, TreeNodeId root);
    bool Contains(const QString& text) const { return text.toUpper().contains(SearchTextUpper); }
    void ShowHit();
    void StoreOptions();

    PolSearchHost& searched_;
    QString SearchTextUpper;
    bool SearchResuming = false;
    TreeNodeId lastNode_ = 0;
    short source_ = 1;
    bool unloaded_ = false;
};

// The template editor window in use: the View-via-ADM window while that
// mode is on, else the shared one (null when neither exists).
class ZMainScreen;
ZMainScreen* TemplateEditorInUse();
