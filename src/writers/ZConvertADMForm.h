#pragma once
// "ADM to ADMX Conversion": the .adm files loaded in the template editor, one
// row each. Convert makes a new ADMX file under the chosen file's name and
// copies every top-level category branch of each class into it through the
// editor's category clipboard; the .adm file stays as it is and nothing is
// written until the user saves. The window closes after a conversion, and
// at once when no .adm file is loaded.
#include "foundation/WindowsMngmt.h"
#include "platform/Wiring.h"
#include "templatemodel/TemplateTree.h"

#include <QDialog>

#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;

// The template editor's category clipboard commands, for the editor that owns
// the tree the window was opened with; app/ installs them.
struct ConversionHooks {
    // Empties the clipboard to one element.
    Hook<void(TemplateTreeHost& window)> EmptyCategoryClipboard{
        QStringLiteral("ConversionCalls.EmptyCategoryClipboard"), QStringLiteral("the category clipboard")};
    // The node's branch into the clipboard (top: into its last element).
    Hook<void(TemplateTreeHost& window, TreeNodeId node, bool top)> StoreKids{
        QStringLiteral("ConversionCalls.StoreKids"), QStringLiteral("the category clipboard")};
    // Pastes the clipboard at the editor's selected node; placement 4 pastes
    // as its children.
    Hook<void(TemplateTreeHost& window, short placement, bool checkExisting, bool mergeWithoutAsking)> AddACatNode{
        QStringLiteral("ConversionCalls.AddACatNode"), QStringLiteral("the category paste")};
    // Policy states and node images again: 0 Machine, 1 User, 2 both branches.
    Hook<void(TemplateTreeHost& window, short classes)> ResetImageBranch{
        QStringLiteral("ConversionCalls.ResetImageBranch"), QStringLiteral("the template tree's images")};
};
inline ConversionHooks ConversionCalls;

class ZConvertADMForm : public QDialog {
    Q_OBJECT
public:
    // host: the tree of the template editor window that opened it.
    explicit ZConvertADMForm(TemplateTreeHost& host, QWidget* parent = nullptr);

    static constexpr int HelpContext = 1115;
    // Where a row keeps the key of its file's Machine node.
    static constexpr int TagRole = Qt::UserRole;

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QTreeWidget* ListView1;  // "Directory", "File Name"
    QGroupBox* Frame1;       // "Load"
    QPushButton* ConvertIt;
    QPushButton* CancelIt;
    QPushButton* Helper;
    QTimer* Timer1;

    void Form_Load();
    void Form_Resize();
    void Form_Unload();
    void Form_Activate();
    void Timer1_Timer();
    void ListView1_ColumnClick(int column);
    void ConvertIt_Click();
    void CancelIt_Click();
    void Helper_Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

public:
    void done(int result) override;

private:
    void FillList();

    TemplateTreeHost& host_;
    std::vector<FormLayoutEntry> FormLayout;
    bool activated_ = false;
    bool unloaded_ = false;
};
