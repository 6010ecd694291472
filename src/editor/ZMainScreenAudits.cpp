// The template editor window's audits: the managed keys of both branches,
// of a node's branch or of the selected policy, shown in "Keys Created".
#include "acquisition/GpoModel.h"
#include "editor/AuditAll.h"
#include "editor/ViewRegKeysFrm.h"
#include "editor/ZMainScreen.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "foundation/OptionCodes.h"
#include "platform/Ui.h"
#include "templatemodel/PolicyState.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TreeImages.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>

namespace {
void EmptyManagedKeys() {
    ManagedKeys.assign(1, ManagedKey());
    ManagedKeyPaths.assign(1, ManagedKey());
}
}  // namespace

void ZMainScreen::Showaudit_Click() {
    KeysAuditMode = true;
    EmptyManagedKeys();
    for (const char* root : {"M", "U"})
        if (const TreeNodeId n = TreeHost->FindNode(QString::fromLatin1(root))) CalcSubtreePolicyStates(*TreeHost, n);
    for (const char* root : {"M", "U"})
        if (const TreeNodeId n = TreeHost->FindNode(QString::fromLatin1(root))) RefreshSubtreeImages(*TreeHost, n);
    ViewRegKeysFrm keys(*this, this);
    ShowModal(&keys);
}

void ZMainScreen::AuditNode(const QString& key) {
    // A node gone since the entries were made has nothing to audit.
    if (key.isEmpty() || !TreeHost->FindNode(key)) return;
    KeysAuditMode = true;
    EmptyManagedKeys();
    CalcSubtreePolicyStates(*TreeHost, TreeHost->FindNode(key));
    if (const TreeNodeId n = TreeHost->FindNode(key)) RefreshSubtreeImages(*TreeHost, n);
    ViewRegKeysFrm keys(*this, this);
    ShowModal(&keys);
}

void ZMainScreen::AuditThisNode_Click() {
    if (SelectedNode && TreeHost->IsValid(SelectedNode)) AuditNode(TreeHost->NodeKey(SelectedNode));
}

void ZMainScreen::AuditSubLevel_Click(int Index) {
    if (Index < 0 || size_t(Index) >= AuditSubLevel.size()) return;
    AuditNode(AuditSubLevel[size_t(Index)]->data().toString());
}

void ZMainScreen::SetAuditCommands(TreeNodeId node) {
    if (!node || !TreeHost->IsValid(node)) return;
    const QString key = TreeHost->NodeKey(node);
    if (key == QStringLiteral("M") || key == QStringLiteral("U")) {
        AuditLevelCount = 0;
        return;
    }
    SetAuditCommands(TreeHost->Parent(node));
    if (key.size() >= 2 && key[1] == QLatin1Char('C')) return;
    // The menu has four entries; a deeper path keeps the upper levels.
    if (AuditLevelCount < 0 || size_t(AuditLevelCount) >= AuditSubLevel.size()) return;
    QAction* entry = AuditSubLevel[size_t(AuditLevelCount)];
    entry->setData(key);
    entry->setVisible(true);
    entry->setText(QStringLiteral("Audit ") + TreeHost->NodeText(node));
    ++AuditLevelCount;
}

void ZMainScreen::ViewRegKeys_Click() {
    EmptyManagedKeys();
    DebugLog(QStringLiteral("Viewing registry Keys"));
    CalcPolicyStateForNode(*TreeHost, SelectedNode, PolicySelected,
                           GetNodeCategoryPath(TreeHost->NodeKey(SelectedNode)));
    KeysAuditMode = false;
    ViewRegKeysFrm keys(*this, this);
    ShowModal(&keys);
}

void ZMainScreen::AuditPolicySet(qint32 policySet) {
    const QString set = QString::number(policySet);
    // The set's own nodes: made by its load unless it is shown already.
    bool shown = false;
    CheckIfLoaded(policySet, shown);
    if (!shown) {
        EmptyActiveSettings();
        EditorGPOIndex = policySet;
        LoadADMs(QString(), true, QString());
    }
    LoadedFromGPO = true;
    // Only this set's branches: the templates of sets audited before stay
    // in the tree, and their keys are not this set's.
    KeysAuditMode = true;
    EmptyManagedKeys();
    for (const QString& key : {QStringLiteral("MP-P") + set, QStringLiteral("UP-P") + set})
        if (const TreeNodeId n = TreeHost->FindNode(key)) CalcSubtreePolicyStates(*TreeHost, n);
    for (const QString& key : {QStringLiteral("MP-P") + set, QStringLiteral("UP-P") + set})
        if (const TreeNodeId n = TreeHost->FindNode(key)) RefreshSubtreeImages(*TreeHost, n);
    ViewRegKeysFrm keys(*this, this);
    ShowModal(&keys);
}

void ZMainScreen::AuditAllPolicies_Click() {
    CancelFlag = VbTrue;
    if (!auditAll_) auditAll_ = new AuditAll(this);
    ShowModal(auditAll_);
    if (CancelFlag) {
        // Cancel unloads the dialog: the next run lists every set afresh.
        delete auditAll_.data();
        return;
    }
    AuditAllRunning = true;
    AuditReportFolder = auditAll_->Text1->text();
    AuditManagedReport = auditAll_->managed->isChecked();
    AuditDuplicateReport = auditAll_->Duplicate->isChecked();
    AuditOrphanReport = auditAll_->Orphan->isChecked();
    for (int r = 0; r < auditAll_->ListView1->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* row = auditAll_->ListView1->topLevelItem(r);
        if (row->checkState(0) != Qt::Checked) continue;
        AuditDomain = row->text(0);
        AuditPolicyName = row->text(1);
        AuditPolicySet(row->data(0, Qt::UserRole).toInt());
    }
    AuditAllRunning = false;
    ClearIt_Click();
    MsgBox(QStringLiteral("Audit complete"), vbOKOnly);
}

void ZMainScreen::Command1_Click() {
    // Every node shows its key after its text; a second press changes nothing.
    std::vector<TreeNodeId> nodes;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) nodes.push_back(TreeHost->IdOf(*it));
    std::sort(nodes.begin(), nodes.end());
    for (TreeNodeId n : nodes) {
        const QString text = TreeHost->NodeText(n);
        const qsizetype cut = text.indexOf(QStringLiteral(" - "));
        TreeHost->SetNodeText(n, (cut < 0 ? text : text.left(cut)) + QStringLiteral(" - ") + TreeHost->NodeKey(n));
        TreeHost->EnsureVisible(n);
    }
    for (int r = 0; r < PolView->topLevelItemCount(); ++r) {
        QTreeWidgetItem* row = PolView->topLevelItem(r);
        row->setText(0, QString::number(row->data(0, Qt::UserRole).toInt()) + QStringLiteral(" - ") + row->text(0));
    }
}
