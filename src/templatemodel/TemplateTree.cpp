#include "templatemodel/TemplateTree.h"

#include "foundation/OKMsgfile.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "templatemodel/ADMParser.h"
#include "templatemodel/PolicyState.h"
#include "templatemodel/TemplateModel.h"

#include <vector>

namespace {
const bool kRegistered =
    KeepStartValues(MachineFileParent, UserFileParent, BranchPolicies, BranchCopyNodes, BranchFoundNodes);

qint32 NumberAt(const QString& text, qsizetype from) {
    const double n = LeadingNumber(text.mid(from));
    return n >= -2147483648.0 && n <= 2147483647.0 ? qint32(n) : 0;
}

// The number after the first marker; text keeps what stands before it.
qint32 TakeMarked(QString& text, const QString& marker) {
    const qsizetype at = text.indexOf(marker);
    if (at < 0) return 0;
    const qint32 n = NumberAt(text, at + marker.size());
    text.truncate(at);
    return n;
}

bool IsCategoryKey(const QString& key) { return key.size() > 1 && key.at(1).toUpper() == QLatin1Char('C'); }
}  // namespace

DecodedNodeKey DecodeNodeKey(const QString& key) {
    DecodedNodeKey d;
    QString k = key.toUpper();
    if (k.isEmpty()) return d;
    const QChar classLetter = k.at(0);
    k.remove(0, 1);
    d.policySet = TakeMarked(k, QStringLiteral("-P"));
    d.file = TakeMarked(k, QStringLiteral("-A"));
    const qsizetype c = k.indexOf(QLatin1Char('C'));
    if (c >= 0) d.category = NumberAt(k, c + 1);
    if (classLetter == QLatin1Char('M')) {
        d.nodeClass = 0;
    } else if (classLetter == QLatin1Char('U')) {
        d.nodeClass = 1;
    } else {
        DebugLog(QStringLiteral("Invalid Category key:") + key);
        return d;
    }
    if (k.isEmpty()) {
        d.nodeType = NodeClassRoot;
    } else {
        switch (k.at(0).unicode()) {
            case 'X': d.nodeType = NodeADMXGroup; break;
            case 'F': d.nodeType = NodeTemplateFile; break;
            case 'A': d.nodeType = NodeADMGroup; break;
            case 'P': d.nodeType = NodePolicySet; break;
            case 'S': d.nodeType = NodeSuperseded; break;
            case 'C': d.nodeType = k.mid(1).contains(QLatin1Char('-')) ? NodeCategoryWithSuffix : NodeCategory; break;
            default: DebugLog(QStringLiteral("Invalid Category key:") + key); return d;
        }
    }
    d.isADMX = d.file >= 0 && size_t(d.file) < TemplateFiles.size() && TemplateFiles[size_t(d.file)].IsADMX;
    return d;
}

qint32 GetNodeCategoryIndex(const QString& key) { return IsCategoryKey(key) ? NumberAt(key, 2) : 0; }

qint32 GetNodeKeySuffix(const QString& key) {
    if (!IsCategoryKey(key)) return 0;
    const qsizetype dash = key.lastIndexOf(QLatin1Char('-'));
    return dash < 0 ? 0 : NumberAt(key, dash + 1);
}

QString GetCategoryKey(qint32 category) {
    // Parents form a chain; a damaged chain (a loop) ends after every record was seen once.
    for (size_t steps = 0; category > 0 && size_t(category) < Categories.size() && steps < Categories.size(); ++steps) {
        const CategoryEntry& c = Categories[size_t(category)];
        if (!c.Key.isEmpty()) return c.Key;
        category = c.Parent;
    }
    return QString();
}

QString GetNodeCategoryPath(const QString& key) { return GetCategoryKey(GetNodeCategoryIndex(key)); }

bool IsNodeValid(const TemplateTreeHost& host, TreeNodeId node) { return node != 0 && host.IsValid(node); }

TreeNodeId FindSortedChildPosition(const TemplateTreeHost& host, TreeNodeId parent, const QString& text) {
    TreeNodeId child = host.FirstChild(parent);
    if (child == 0) return -1;
    for (; child != 0; child = host.NextSibling(child))
        if (host.NodeText(child).compare(text, Qt::CaseInsensitive) > 0) return child;
    return -2;
}

void ResetTemplateTree(TemplateTreeHost& host) {
    // The View-via-ADM twin shares the settings the editor window computes with.
    if (!host.IsViewViaADM()) EmptyActiveSettings();
    host.Clear();
    host.ADMXNodesAdded = false;
    MachineFileParent = host.AddNode(0, QStringLiteral("M"), QStringLiteral("Machine"), 1, 1);
    UserFileParent = host.AddNode(0, QStringLiteral("U"), QStringLiteral("User"), 2, 2);
    ADMTokenIndex = 0;
    host.ResetTreeCommands();
}

namespace {
// True when the node's category lists the policy for the node's own file.
bool NodeHoldsPolicy(const TemplateTreeHost& tree, TreeNodeId node, qint32 policy) {
    const QString key = tree.NodeKey(node);
    const qint32 category = GetNodeCategoryIndex(key);
    if (category <= 0 || size_t(category) >= Categories.size()) return false;
    const qint32 file = DecodeNodeKey(key).file;
    const short cls = key.startsWith(QLatin1Char('U'), Qt::CaseInsensitive) ? 1 : 0;
    size_t steps = 0;
    for (qint32 p = Categories[size_t(category)].FirstPolicy[size_t(cls)];
         p > 0 && size_t(p) < PolicyArray.size() && steps < PolicyArray.size();
         p = PolicyArray[size_t(p)].NextPolicy, ++steps)
        if (p == policy && PolicyArray[size_t(p)].OwnerFile == file) return true;
    return false;
}

TreeNodeId FindPolicyNode(const TemplateTreeHost& tree, TreeNodeId root, qint32 policy) {
    // Depth first, children in order, without recursion.
    std::vector<TreeNodeId> pending{root};
    while (!pending.empty()) {
        const TreeNodeId node = pending.back();
        pending.pop_back();
        if (!IsNodeValid(tree, node)) continue;
        if (NodeHoldsPolicy(tree, node, policy)) return node;
        std::vector<TreeNodeId> children;
        for (TreeNodeId c = tree.FirstChild(node); c != 0; c = tree.NextSibling(c)) children.push_back(c);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return 0;
}
}  // namespace

void CopyPolicyBranches(int slot, const TemplateTreeHost& source, TemplateTreeHost& target, QString& nameLabel) {
    const size_t s = size_t(slot & 1);
    const qint32 policy = BranchPolicies[s];
    nameLabel = policy > 0 && size_t(policy) < PolicyArray.size()
                    ? TemplateText(PolicyArray[size_t(policy)].DisplayName)
                    : QString();
    target.Clear();
    BranchCopyNodes[s] = 0;
    TreeNodeId found = 0;
    for (const char* root : {"M", "U"}) {
        found = FindPolicyNode(source, source.FindNode(QString::fromLatin1(root)), policy);
        if (found != 0) break;
    }
    if (found == 0) return;
    BranchFoundNodes[s] = found;
    std::vector<TreeNodeId> chain;
    for (TreeNodeId n = found; n != 0; n = source.Parent(n)) chain.push_back(n);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        BranchCopyNodes[s] = target.AddNode(BranchCopyNodes[s], QString(), source.NodeText(*it), source.NodeImage(*it),
                                            source.NodeImage(*it));
    target.EnsureVisible(BranchCopyNodes[s]);
}

bool TemplateTreeResetLinked() { return kRegistered; }
