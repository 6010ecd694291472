// The template editor window's hand-over of a policy to the policy editor
// and the refresh after it, the repaint and pruning of tree branches, the
// wizard entries and Manage ADML.
#include "admx/ADMLLanguages.h"
#include "admx/ADMXCatalogue.h"
#include "admx/ADMXLoad.h"
#include "admx/ADMXTree.h"
#include "editor/EditorHooks.h"
#include "editor/ZMainScreen.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "policyeditor/Wiz1.h"
#include "policyeditor/ZFullEdit.h"
#include "templatemodel/PolicyState.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TemplateTree.h"
#include "templatemodel/TreeImages.h"
#include "writers/SaveADMX.h"

#include <QApplication>
#include <QHash>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

void ZMainScreen::EditPol_Click() {
    CancelFlag = VbTrue;
    DebugLog(QStringLiteral("Editing a Policy"));
    if (!DisableMessage && GetPolicySetState(PolicySelected, PolicySetFromNode(*TreeHost, SelectedNode)) != 0) {
        const QString twoCr = Cr + Cr;
        if (MsgBox(QStringLiteral("This policy is already configured. Changing any of the Registry Key names could "
                                  "create orphan entries in the policy.") +
                       twoCr +
                       QStringLiteral("If you wish to change the Registry Key names, first unconfigure the policy via "
                                      "the Microsoft MMC") +
                       twoCr + QStringLiteral("Do you wish to continue with the edit?"),
                   vbOKCancel + vbQuestion, ProgramTitle) == vbCancel)
            return;
    }
    const QString nodeKey = TreeHost->NodeKey(SelectedNode);
    if (WizardActive) {
        // The wizard's steps drive the editor hidden; it lives until the
        // step ends the edit or the next edit replaces it.
        delete WizardPolicyEditor;
        WizardPolicyEditor = new ZFullEdit(PolicySelected, nodeKey, this, this);
        CancelFlag = 0;
        return;
    }
    EditCallerName = QStringLiteral("ZMainScreen");
    const bool saved = OpenEditPolicy(PolicySelected, nodeKey, this);
    EditCallerName.clear();
    if (saved) FinishOffEdit();
}

void ZMainScreen::FinishOffEdit() {
    ManagedKeys.assign(1, ManagedKey());
    ManagedKeyPaths.assign(1, ManagedKey());
    const int row = SelectedPolicyItem ? PolView->indexOfTopLevelItem(SelectedPolicyItem) + 1 : 0;
    const qint32 policy = PolicySelected;
    CalcPolicyStateForNode(*TreeHost, SelectedNode, policy, GetNodeCategoryPath(TreeHost->NodeKey(SelectedNode)));
    tree_NodeClick(SelectedNode);
    const qint32 file =
        ADMXEditing ? (policy > 0 && size_t(policy) < PolicyArray.size() ? PolicyArray[size_t(policy)].OwnerFile : 0)
                    : SelectedADMXIndex;
    if (file > 0 && size_t(file) < TemplateFiles.size()) TemplateFiles[size_t(file)].Changed = true;
    ResetImageBranch(SelectedClass);
    if (row >= 1 && row <= PolView->topLevelItemCount()) PolView_ItemClick(PolView->topLevelItem(row - 1));
}

void ZMainScreen::ResetImageBranch(short nodeClass) {
    if (nodeClass != 1) RefreshSubtreeImages(*TreeHost, TreeHost->FindNode(QStringLiteral("M")));
    if (nodeClass != 0) RefreshSubtreeImages(*TreeHost, TreeHost->FindNode(QStringLiteral("U")));
}

void ZMainScreen::ClearOutEmptyNodes() {
    // Every node in tree order, then from the last to the first.
    std::vector<TreeNodeId> order;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) order.push_back(TreeHost->IdOf(*it));
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if (!TreeHost->IsValid(*it)) continue;
        const int image = TreeHost->NodeImage(*it);
        if (image == ImageCategoryHolding || image == ImageFileHolding || image == ImageCategory || image == ImageFile)
            TreeHost->RemoveNode(*it);
    }
}

void ZMainScreen::TempWiz_Click() {
    // The wizard works on a tree of its own file: a loaded tree (a whole
    // store can take long to read again) goes only when the user agrees.
    // Changed files bring the save prompt first; without them the clear
    // would go unannounced.
    bool loaded = false, unsaved = false;
    for (const QString& root : {QStringLiteral("M"), QStringLiteral("U")})
        if (const TreeNodeId n = TreeHost->FindNode(root); n && TreeHost->FirstChild(n)) loaded = true;
    for (size_t i = 1; i < TemplateFiles.size(); ++i)
        unsaved =
            unsaved || (TemplateFiles[i].Changed && (!TemplateFiles[i].IsADMX || TemplateFiles[i].ExplicitMark == 2));
    if (loaded && !unsaved && !ViewViaADMMode &&
        MsgBox(QStringLiteral("The Template Wizard starts with an empty tree: the loaded templates are "
                              "removed from the tree (changes can be saved first).") +
                   Cr + Cr + QStringLiteral("Do you wish to continue?"),
               vbYesNo + vbQuestion, ProgramTitle) != vbYes) {
        CancelFlag = VbTrue;
        return;
    }
    ClearIt_Click();
    if (CancelFlag) return;
    WizardActive = true;
    {
        Wiz1 wizard(this);
        ShowModal(&wizard);
    }
    WizardActive = false;
    // The hidden editor of an edit the wizard did not end goes with it.
    delete WizardPolicyEditor;
}

bool ZMainScreen::SaveChangedADMXBeforeADML(std::vector<RememberedADMX>& files, std::vector<qint32>& saved,
                                            bool& declined) {
    declined = false;
    bool asked = false;
    for (size_t i = 1; i < TemplateFiles.size(); ++i) {
        TemplateFileEntry& f = TemplateFiles[i];
        if (!f.IsADMX || f.Source != 2) continue;
        if (f.LoadMark > 0) files.push_back({f.Name, f.ExplicitMark == 2});
        if (!f.Changed) continue;
        if (!asked) {
            asked = true;
            if (MsgBox(QStringLiteral("There are some changes to ADMX files outstanding. They must be saved before "
                                      "proceeding.") +
                           Cr + Cr + QStringLiteral("Confirm it is OK to save them?"),
                       vbYesNo, ProgramTitle) != vbYes) {
                declined = true;
                return false;
            }
        }
        ADMLMode = 1;
        SaveFileIndex = qint32(i);
        SaveLanguageIndex = 0;
        ResetWrittenFlags();
        // Nothing is detached before every file is saved: a file detached
        // early could not be found by the save of a file that uses it.
        if (!SaveADMX(*TreeHost)) {
            if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
            return false;
        }
        TemplateFiles[i].Changed = false;
        saved.push_back(qint32(i));
    }
    for (qint32 i : saved) UnloadTemplateFile(i);
    return true;
}

namespace {
// The files given and every loaded local ADMX file that uses one of them,
// directly or through another.
std::vector<qint32> WithTheirUsers(std::vector<qint32> files) {
    std::vector<bool> taken(TemplateFiles.size(), false);
    for (const qint32 i : files)
        if (i > 0 && size_t(i) < taken.size()) taken[size_t(i)] = true;
    for (size_t next = 0; next < files.size(); ++next) {
        for (size_t i = 1; i < TemplateFiles.size(); ++i) {
            const TemplateFileEntry& f = TemplateFiles[i];
            if (taken[i] || !f.IsADMX || f.Source != 2 || f.LoadMark == 0) continue;
            for (size_t u = 1; u < f.Using.size() && !taken[i]; ++u) taken[i] = f.Using[u].FileIndex == files[next];
            if (taken[i]) files.push_back(qint32(i));
        }
    }
    return files;
}
}  // namespace

void ZMainScreen::ReloadLocalADMX(const std::vector<RememberedADMX>& files, const std::vector<qint32>& detached) {
    // detached: the files read again when the user keeps the tree.
    ClearIt_Click();
    const bool cleared = !CancelFlag;
    QHash<QString, bool> remembered;  // upper-cased name: it was shown
    for (const RememberedADMX& r : files) remembered[r.Name.toUpper()] = remembered.value(r.Name.toUpper()) || r.Shown;
    // A file read again gets records of its own: a file that uses it and
    // stayed would keep its categories and policies under the old ones, which
    // no branch built from then on shows. It is read again with it (every
    // changed file is saved by now, so nothing is lost).
    const std::vector<qint32> only = cleared ? detached : WithTheirUsers(detached);
    if (!cleared) {
        // The user kept the tree: only those files' branches go, to be read
        // again beside the others.
        for (qint32 i : only) {
            for (const QString& side : {QStringLiteral("MF-A"), QStringLiteral("UF-A")})
                if (const TreeNodeId n = TreeHost->FindNode(side + QString::number(i))) TreeHost->RemoveNode(n);
            TemplateFiles[size_t(i)].ExplicitMark = 0;
        }
    }
    ADMXEditing = true;
    LoadADMXCatalogue(TreeHost.get(), 2);
    for (size_t i = 1; i < TemplateFiles.size(); ++i) {
        TemplateFileEntry& f = TemplateFiles[i];
        if (!f.IsADMX || f.Source != 2) continue;
        const auto at = remembered.constFind(f.Name.toUpper());
        if (at == remembered.constEnd()) continue;
        if (!cleared && std::find(only.begin(), only.end(), qint32(i)) == only.end()) continue;
        // Read again from the files as saved.
        if (f.LoadMark != 0) UnloadTemplateFile(qint32(i));
        TemplateFiles[i].LoadMark = 1;
        if (at.value()) TemplateFiles[i].ExplicitMark = 1;
    }
    LoadMarkedADMXFiles(*TreeHost, QString(), false);
}

void ZMainScreen::ManAdml_Click() {
    std::vector<RememberedADMX> files;
    std::vector<qint32> saved;
    bool declined = false;
    if (!SaveChangedADMXBeforeADML(files, saved, declined)) return;
    if (!saved.empty()) ReloadLocalADMX(files, saved);
    DefaultLanguageChanged = false;
    EditorCalls.ShowADMLEditor(*TreeHost, DefaultLanguageChanged);
    if (!DefaultLanguageChanged) return;
    // Every loaded local file is read again with its new texts.
    std::vector<qint32> loaded;
    for (size_t i = 1; i < TemplateFiles.size(); ++i)
        if (TemplateFiles[i].IsADMX && TemplateFiles[i].Source == 2 && TemplateFiles[i].LoadMark > 0)
            loaded.push_back(qint32(i));
    ReloadLocalADMX(files, loaded);
}
