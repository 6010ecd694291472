// The template editor window's audits: the managed keys of both branches,
// of a node's branch or of the selected policy, shown in "Keys Created".
#include "editor/ViewRegKeysFrm.h"
#include "editor/ZMainScreen.h"
#include "foundation/OKMsgfile.h"
#include "platform/Ui.h"
#include "templatemodel/PolicyState.h"
#include "templatemodel/TreeImages.h"

#include <QAction>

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
