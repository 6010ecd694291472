#pragma once
// "ADM Template Wizard - 2 of 6 - Category Selector": one side (Machine or
// User) of the wizard's file as a copy of the template editor's tree, its
// top categories straight under the side's root. Selecting a category
// selects it in the editor too; typing in Category renames it at once and
// Escape restores the name it had when selected; "Add New Category" makes a
// child of the selected node.
#include "policyeditor/WizStep.h"
#include "templatemodel/TemplateTree.h"

#include <memory>
#include <vector>

class QLineEdit;
class QRadioButton;
class QTreeWidget;
class TemplateTreeWidget;
class Wiz1;

// Copies the side's nodes of the main tree into the wizard's tree: the
// side's root, then, depth first in the main tree's order, every category of
// the side (only those of the ADMX file fileIndex when admx), a file's top
// categories below the root. A node whose parent was not copied is left out
// with its branch.
void CopyWizardSide(const TemplateTreeHost& main, TemplateTreeHost& copy, QChar side, bool admx, qint32 fileIndex);

class Wiz2 : public WizStep {
    Q_OBJECT
public:
    explicit Wiz2(Wiz1& step);
    ~Wiz2() override;

    static constexpr int HelpContext = 820;

    std::vector<QRadioButton*> Option1;  // 0 Machine, 1 User
    QTreeWidget* tree;
    std::unique_ptr<TemplateTreeWidget> TreeHost;
    QLabel* Label1;
    QLineEdit* Category;
    QPushButton* Command1;
    QLabel* Template;
    QPushButton* NextBut;
    QPushButton* PreviousBut;

    void Form_Load();
    void Option1_Click(int Index);
    void tree_NodeClick(TreeNodeId node);
    void Command1_Click();
    void Category_Change();
    void Category_KeyDown(int keyCode);
    void NextBut_Click();
    void PreviousBut_Click();
    TreeNodeId SelectedWizardNode() const { return selected_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Wiz1& step_;
    TreeNodeId selected_ = 0;
    QString textAtSelection_;
    bool writingCategory_ = false;
    bool building_ = false;
};
