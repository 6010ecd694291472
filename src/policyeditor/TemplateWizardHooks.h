#pragma once
// What the template wizard's steps call in the template editor's main window,
// which is built above this layer: its commands, its tree, its policy list,
// its category name box and its "Show Base Policies" lists. app/ installs
// them; the steps use nothing else of the window.
#include "platform/Wiring.h"
#include "templatemodel/TemplateTree.h"

#include <QString>

#include <vector>

// One entry of a "Show Base Policies" list: the GPO's display name and its
// GPOs index as text.
struct WizardBaseEntry {
    QString Caption;
    QString Tag;
    bool Visible = false;
};

struct TemplateWizardHooks {
    // False when the user cancelled the save prompt.
    Hook<bool()> CommitChanges{QStringLiteral("TemplateWizardCalls.CommitChanges"),
                               QStringLiteral("the template editor")};
    Hook<void()> ClearIt_Click{QStringLiteral("TemplateWizardCalls.ClearIt_Click"),
                               QStringLiteral("the template editor")};
    Hook<void()> AddNew_Click{QStringLiteral("TemplateWizardCalls.AddNew_Click"),
                              QStringLiteral("the template editor")};
    Hook<void()> AddFile_Click{QStringLiteral("TemplateWizardCalls.AddFile_Click"),
                               QStringLiteral("the template editor")};
    Hook<void()> AddNewADMX_Click{QStringLiteral("TemplateWizardCalls.AddNewADMX_Click"),
                                  QStringLiteral("the template editor")};
    Hook<void()> LoadADMXBut_Click{QStringLiteral("TemplateWizardCalls.LoadADMXBut_Click"),
                                   QStringLiteral("the template editor")};
    // The window's caption (its title bar).
    Hook<void(const QString&)> SetCaption{QStringLiteral("TemplateWizardCalls.SetCaption"),
                                          QStringLiteral("the template editor")};
    // The window's template tree.
    Hook<TemplateTreeHost*()> Tree{QStringLiteral("TemplateWizardCalls.Tree"), QStringLiteral("the template editor")};
    Hook<void(TreeNodeId)> tree_NodeClick{QStringLiteral("TemplateWizardCalls.tree_NodeClick"),
                                          QStringLiteral("the template editor")};
    // Index 1 is "&Child": a new category below the selected node.
    Hook<void(int)> CreateCat_Click{QStringLiteral("TemplateWizardCalls.CreateCat_Click"),
                                    QStringLiteral("the template editor")};
    // Sets the text of the category name box, which renames the category.
    Hook<void(const QString&)> SetCatName{QStringLiteral("TemplateWizardCalls.SetCatName"),
                                          QStringLiteral("the template editor")};
    // The policy list: its row count, a cell (row from 1, column from 0) and
    // the click on a row.
    Hook<int()> PolViewCount{QStringLiteral("TemplateWizardCalls.PolViewCount"), QStringLiteral("the template editor")};
    Hook<QString(int row, int column)> PolViewText{QStringLiteral("TemplateWizardCalls.PolViewText"),
                                                   QStringLiteral("the template editor")};
    Hook<void(int row)> PolView_ItemClick{QStringLiteral("TemplateWizardCalls.PolView_ItemClick"),
                                          QStringLiteral("the template editor")};
    Hook<void()> CreatePol_Click{QStringLiteral("TemplateWizardCalls.CreatePol_Click"),
                                 QStringLiteral("the template editor")};
    Hook<void()> CutPol_Click{QStringLiteral("TemplateWizardCalls.CutPol_Click"),
                              QStringLiteral("the template editor")};
    Hook<void()> FinishOffEdit{QStringLiteral("TemplateWizardCalls.FinishOffEdit"),
                               QStringLiteral("the template editor")};
    Hook<qint32()> PolicySelected{QStringLiteral("TemplateWizardCalls.PolicySelected"),
                                  QStringLiteral("the template editor")};
    Hook<TreeNodeId()> SelectedNode{QStringLiteral("TemplateWizardCalls.SelectedNode"),
                                    QStringLiteral("the template editor")};
    // The text of the policy row last clicked (empty without one), and
    // setting it.
    Hook<QString()> SelectedPolicyText{QStringLiteral("TemplateWizardCalls.SelectedPolicyText"),
                                       QStringLiteral("the template editor")};
    Hook<void(const QString&)> SetSelectedPolicyText{QStringLiteral("TemplateWizardCalls.SetSelectedPolicyText"),
                                                     QStringLiteral("the template editor")};
    // "Show Base Policies": whether the domain submenu DomBase(k), k 1 to
    // 4, is visible, and its caption (the domain).
    Hook<bool(int k)> DomBaseVisible{QStringLiteral("TemplateWizardCalls.DomBaseVisible"),
                                     QStringLiteral("the template editor")};
    Hook<QString(int k)> DomBaseCaption{QStringLiteral("TemplateWizardCalls.DomBaseCaption"),
                                        QStringLiteral("the template editor")};
    // The GPO entries of a list from its lower to its upper bound: 0 loadbase,
    // 1 to 4 aa1 to aa4.
    Hook<std::vector<WizardBaseEntry>(int list)> BaseEntries{QStringLiteral("TemplateWizardCalls.BaseEntries"),
                                                             QStringLiteral("the template editor")};
};
inline TemplateWizardHooks TemplateWizardCalls;
