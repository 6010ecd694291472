#pragma once
// "ADML Entries": the multilingual ADML editor. Every language folder of the
// local PolicyDefinitions folder under the roots Machine and User, its ADML
// files and their categories; a category's policies in that language, their
// explain and supportedOn texts; the category texts edited per language.
//
// The dialogs opened from it read its public members and the model through
// admleditor/ADMLEditorModel.h; after changing the disk they set MadeChanges,
// and the window then runs ReloadLanguages(). The save dialog is reached
// through ShowSaveADMLFiles (ZSaveADMLFiles.h); Add Language and Add ADML
// File through ShowADMLAddLang and ShowADMLAddFile below, which the dialogs
// define (each shows its dialog modally over the screen).
#include "admleditor/ADMLEditorModel.h"
#include "editor/PolSearch.h"
#include "foundation/FormEvents.h"
#include "foundation/WindowsMngmt.h"
#include "templatemodel/TemplateTreeWidget.h"

#include <QDialog>
#include <QHash>

#include <memory>
#include <utility>
#include <vector>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

class ZADMLScreen;
void ShowADMLAddLang(ZADMLScreen& screen);
// The editor on the template editor's tree, modal over the main template
// editor; defaultLanguageChanged is set when the program's own language was saved.
void ShowADMLEditor(TemplateTreeHost& editorTree, bool& defaultLanguageChanged);
void ShowADMLAddFile(ZADMLScreen& screen);

class ZADMLScreen : public DialogHelpOnShowEvents<ZADMLScreen>, public PolSearchHost {
    Q_OBJECT
public:
    // editorTree: the template editor's tree, which the ADML writer walks.
    explicit ZADMLScreen(TemplateTreeHost& editorTree, QWidget* parent = nullptr);
    ~ZADMLScreen() override;

    static constexpr int HelpContext = 1040;

    QMenuBar* MenuBar;
    QMenu* FileMenu;
    QAction* SaveIt;
    QAction* AddLang;
    QAction* AddADMLFile_;  // "Add ADML &File"
    QAction* CloseIt;
    QMenu* EditPolMenu;
    QAction* EditPol;
    QMenu* FindMenu;
    std::vector<QAction*> FindIt;  // 0 "&Find...", 1 "Find &Next"
    QMenu* HelpMenu;
    QAction* AboutIt;
    QAction* HelpIt;
    // Shown only with the developer option.
    QMenu* DeveloperMenu;
    QAction* SupportedTexts;

    QTreeWidget* tree;
    QTreeWidget* PolView;
    QGroupBox* CatFrame;
    QLabel* CatNameLab;
    QLineEdit* CatName;
    QLabel* CatExplainLab;
    QPlainTextEdit* CatExplain;
    // Why a category text cannot be typed here, when it cannot.
    QLabel* CatHint;
    QLabel* ExplainLab;
    QPlainTextEdit* Explain;
    QLabel* SupportedOnlab;
    QLabel* SupportedOn;
    QGroupBox* Frame1;
    QPushButton* Command1;  // "Debug"
    QTimer* Timer1;

    // The hand-over to the editor's other windows.
    qint32 SelectedLanguage = 0;
    qint32 DefaultLanguage = 0;
    qint32 SelectedADMXIndex = 0;
    TreeNodeId SelectedNode = 0;
    qint32 SelectedCatIndex = 0;
    qint32 SelectedCatADMXIndex = 0;
    QTreeWidgetItem* SelectedPolicy = nullptr;
    qint32 PolicySelected = 0;
    bool MadeChanges = false;
    QString ExplainStore;
    // Set by the save dialog when it wrote a template file's own-culture ADML
    // file: the template editor then reads its templates again.
    bool OwnLanguageSaved = false;

    TemplateTreeWidget& TreeHost() { return *treeHost_; }
    TemplateTreeHost& EditorTree() { return editorTree_; }
    // What the last load found.
    const ADMLLoadResult& LastLoad() const { return lastLoad_; }

    // The load: model, reconciliation, report, tree.
    void Timer1_Timer();
    // The load again, after a dialog changed the disk.
    void ReloadLanguages() { Timer1_Timer(); }
    TreeNodeId AddADMLFile(TreeNodeId ParentNode, const QString& ClassLetter, qint32 Class, qint32 Language,
                           qint32 FileIndex);
    TreeNodeId AddCategoryToDisplay(const QString& ClassLetter, qint32 Language, qint32 CategoryIndex, qint32 Class,
                                    qint32 FileIndex);

    static QString FetchString(qint32 StringIndex, qint32 Language) { return ::FetchString(StringIndex, Language); }
    static void SaveADMLString(qint32& StringIndex, qint32 Language, const QString& Text, qint32 ownerFile = 0) {
        ::SaveADMLString(StringIndex, Language, Text, ownerFile);
    }

    void tree_NodeClick(TreeNodeId Node);
    void PolView_ItemClick(QTreeWidgetItem* Item);
    void EditPol_Click();
    void SetNodeImages();
    void SetSingleNodeImages(TreeNodeId Node);

    void SaveIt_Click();
    void AddLang_Click();
    void AddADMLFile_Click();
    void CloseIt_Click();
    // Find... (0) and Find Next (1): the policy search on this window.
    void FindIt_Click(short Index);

    // What the policy search reads of this window: names and explanations
    // in the language of the node's key, policies of the key's file.
    TemplateTreeHost& SearchTree() override { return *treeHost_; }
    TreeNodeId SearchSelectedNode() const override { return SelectedNode; }
    qint32 SearchPolicySelected() const override { return PolicySelected; }
    void SearchNodeClick(TreeNodeId node) override { tree_NodeClick(node); }
    void SearchPolicyClick(QTreeWidgetItem* row) override { PolView_ItemClick(row); }
    QTreeWidget* SearchPolicyList() override { return PolView; }
    QPlainTextEdit* SearchExplain() override { return Explain; }
    void SetSearchExplainStore(const QString& text) override { ExplainStore = text; }
    qint32 SearchNodeCategory(const QString& key) const override;
    bool SearchNodeListsPolicy(const QString& key, qint32 category, qint32 policy) const override;
    QString SearchPolicyName(const QString& key, qint32 policy) const override;
    QString SearchPolicyExplain(const QString& key, qint32 policy) const override;
    void PrepareSearch() override { BuildAllLanguages(); }
    void AboutIt_Click();
    void HelpIt_Click();
    void Command1_Click();
    void CatName_Change();
    void CatExplain_Change();
    void Explain_Change();

    void Form_Load();
    void Form_Resize();
    // The closing question; false keeps the window open.
    bool Form_Unload();

    // Makes the files and categories of the language nodes not opened yet
    // (the search walks the whole tree).
    void BuildAllLanguages();

    // The category nodes of a category in a language, under every file and class.
    std::vector<TreeNodeId> CategoryNodes(qint32 language, qint32 category) const;
    // Whether a node is drawn red.
    bool NodeIsRed(TreeNodeId node) const;

    std::vector<FormLayoutEntry> FormLayout;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    void done(int result) override;

private:
    // The Developer menu: the supported text per language.
    void BuildDeveloperMenu();
    void BuildTree();
    void BuildLanguage(TreeNodeId language);
    void ShowCategoryTexts(qint32 category);
    // Before a command that reloads: unsaved pairs saved first, or the command dropped.
    bool SavedBeforeReload();
    // Where the category texts of the selected node may not be typed, why.
    QString CategoryEditRefusal(bool nameBox) const;
    void RestoreCategoryText(bool nameBox);
    // The refusal or the other file's question of a typed category text; false puts the text back.
    bool MayChangeCategory(bool nameBox);
    void MarkRed(TreeNodeId node);
    void SetCategoryImages(TreeNodeId node, int cls, qint32 file, qint32 category);
    TreeNodeId AddSortedChild(TreeNodeId parent, const QString& key, const QString& text, int image, int selectedImage);

    TemplateTreeHost& editorTree_;
    std::unique_ptr<TemplateTreeWidget> treeHost_;
    ADMLLoadResult lastLoad_;
    TreeNodeId machineRoot_ = 0, userRoot_ = 0;
    TreeNodeId currentFileNode_ = 0;
    bool IgnoreTextChanges = false;
    bool CategoryChangeConfirmed = false;
    bool closing_ = false;
    // Per class, built once per load.
    std::array<ADMLClassIndex, 2> classIndex_;
    ADMLRedMarks redMarks_;
    std::pair<int, qint32> redFor_{-1, 0};  // the class and language redMarks_ hold
    // The category nodes of the file node being built, by category.
    QHash<qint32, TreeNodeId> fileCategoryNodes_;
    // "Failed to successfully add node" was shown since the tree was built:
    // a parent chain that loops fails at every level, in every language.
    bool addNodeFailureTold_ = false;
    // Every category node by (language, category), for renames.
    QHash<quint64, std::vector<TreeNodeId>> categoryNodes_;
    // Every category node with its class, file and category, in the order made.
    struct ShownCategory {
        TreeNodeId node;
        int cls;
        qint32 file, category;
    };
    std::vector<ShownCategory> shownCategories_;
    // Language nodes whose branch is not made yet: class and language.
    QHash<TreeNodeId, std::pair<int, qint32>> pendingLanguages_;
    bool loading_ = false;
    // Each parent's children: upper-cased texts in order and their ids, so a
    // child is placed by binary search.
    struct SortedChildren {
        std::vector<QString> upper;
        std::vector<TreeNodeId> ids;
    };
    QHash<TreeNodeId, SortedChildren> children_;
    std::vector<TreeNodeId> redNodes_;
    QHash<TreeNodeId, bool> red_;
};
