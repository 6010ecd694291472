#pragma once
// The template tree as the model sees it: a host window's tree reached by
// node ids, keys, texts and images (so the model needs no widget), and the
// node keys from which any window recovers what a node stands for:
//   class letter M|U, kind letter P|X|F|C|A|S, after C the Categories index,
//   "-A" + TemplateFiles index (or a folder position), "-P" + policy set.
#include <QString>

#include <algorithm>
#include <array>
#include <vector>

// A node of a host tree; 0 is no node. Ids are never reused by a host.
using TreeNodeId = qint64;

class TemplateTreeHost {
public:
    virtual ~TemplateTreeHost() = default;
    // Removes every node.
    virtual void Clear() = 0;
    // Adds a node as the last child of parent (0: a root), or before the
    // child `before` when that is one of parent's children; returns its id.
    virtual TreeNodeId AddNode(TreeNodeId parent, const QString& key, const QString& text, int image, int selectedImage,
                               TreeNodeId before = 0) = 0;
    virtual void RemoveNode(TreeNodeId node) = 0;
    // 0 when no node has the key (keys compared as written).
    virtual TreeNodeId FindNode(const QString& key) const = 0;
    virtual bool IsValid(TreeNodeId node) const = 0;
    virtual QString NodeKey(TreeNodeId node) const = 0;
    virtual QString NodeText(TreeNodeId node) const = 0;
    // A host that shows no captions may ignore it.
    virtual void SetNodeText(TreeNodeId node, const QString& text) {
        Q_UNUSED(node);
        Q_UNUSED(text);
    }
    // The text upper-cased, for walks that compare many nodes' texts; a
    // host may keep it between calls.
    virtual QString NodeUpperText(TreeNodeId node) const { return NodeText(node).toUpper(); }
    // Whether a child's upper-cased text sorts after upperText; a host may
    // answer from what it keeps of the children added last.
    virtual bool AnyChildSortsAfter(TreeNodeId parent, const QString& upperText) const {
        for (TreeNodeId c = FirstChild(parent); c; c = NextSibling(c))
            if (NodeUpperText(c) > upperText) return true;
        return false;
    }
    virtual int NodeImage(TreeNodeId node) const = 0;
    virtual void SetNodeImage(TreeNodeId node, int image, int selectedImage) = 0;
    virtual TreeNodeId Parent(TreeNodeId node) const = 0;
    virtual TreeNodeId FirstChild(TreeNodeId node) const = 0;
    virtual TreeNodeId NextSibling(TreeNodeId node) const = 0;
    virtual void SetExpanded(TreeNodeId node, bool expanded) = 0;
    // The node and every node below it as FirstChild and NextSibling reach
    // them, each parent before its children; a host may list them without
    // a walk through the ids.
    virtual std::vector<TreeNodeId> SubtreeNodes(TreeNodeId node) const {
        std::vector<TreeNodeId> out, pending;
        if (node) pending.push_back(node);
        while (!pending.empty()) {
            const TreeNodeId n = pending.back();
            pending.pop_back();
            out.push_back(n);
            const size_t at = pending.size();
            for (TreeNodeId c = FirstChild(n); c; c = NextSibling(c)) pending.push_back(c);
            std::reverse(pending.begin() + qsizetype(at), pending.end());
        }
        return out;
    }
    // Between the two calls only nodes below node are added, and the view
    // may take them all at once when the branch ends: a host may hold the
    // branch out of its tree meanwhile (Parent of node is then 0).
    virtual void BeginBranch(TreeNodeId node) { Q_UNUSED(node); }
    virtual void EndBranch(TreeNodeId node) { Q_UNUSED(node); }
    // About count more nodes are coming: a host may size its indexes once.
    virtual void ExpectNodes(size_t count) { Q_UNUSED(count); }
    // AddNode below parent, then BeginBranch on the new node: a host that
    // holds branches out of its tree may keep it out from the start.
    virtual TreeNodeId AddBranchNode(TreeNodeId parent, const QString& key, const QString& text, int image,
                                     int selectedImage, TreeNodeId before = 0) {
        const TreeNodeId node = AddNode(parent, key, text, image, selectedImage, before);
        BeginBranch(node);
        return node;
    }
    virtual void SetSelected(TreeNodeId node) = 0;
    virtual void EnsureVisible(TreeNodeId node) = 0;

    // The window's side: its tree_NodeClick, the commands a tree reset
    // resets (Paste, PastePol disabled; the policy-set menus unticked), and
    // whether it is the read-only View-via-ADM twin.
    virtual void NodeClick(TreeNodeId node) = 0;
    virtual void ResetTreeCommands() {}
    virtual bool IsViewViaADM() const { return false; }
    // The window's caption; a window shows it in its title bar.
    virtual void SetCaption(const QString& caption) { Caption = caption; }
    QString Caption;
    // True once the "MX" and "UX" group nodes exist.
    bool ADMXNodesAdded = false;
};

// What DecodeNodeKey finds in a key.
enum TemplateNodeType : qint32 {
    NodeClassRoot = 1,
    NodePolicySet = 2,
    NodeADMXGroup = 3,
    NodeTemplateFile = 4,
    NodeCategoryWithSuffix = 5,
    NodeADMGroup = 6,
    NodeCategory = 7,
    NodeSuperseded = 8,
    NodeInvalid = 99,
};

// The nodes under which the next template file's branches are added.
inline TreeNodeId MachineFileParent = 0;
inline TreeNodeId UserFileParent = 0;
// The two policies whose branches CopyPolicyBranches shows, the last node
// copied per slot and the template-tree node each was found in.
inline std::array<qint32, 2> BranchPolicies{};
inline std::array<TreeNodeId, 2> BranchCopyNodes{};
inline std::array<TreeNodeId, 2> BranchFoundNodes{};

struct DecodedNodeKey {
    qint32 category = 0;
    qint32 policySet = 0;
    qint32 file = 0;
    bool isADMX = false;
    short nodeClass = 0;
    qint32 nodeType = NodeInvalid;
};
DecodedNodeKey DecodeNodeKey(const QString& key);
qint32 GetNodeCategoryIndex(const QString& key);
qint32 GetNodeKeySuffix(const QString& key);
// A key without its class letter and its "-P" part: the nodes of one
// category or file under both roots and every policy set share it.
QString BaseADMXKey(const QString& key);
// The number after the kind letter "C" of a category key, when "-" or the
// key's end follows it; -1 for any other key.
qint32 CategoryNumberOfKey(QStringView key);
// The category's own key, else the nearest ancestor's, else "".
QString GetCategoryKey(qint32 category);
QString GetNodeCategoryPath(const QString& key);
bool IsNodeValid(const TemplateTreeHost& host, TreeNodeId node);
// The child before which a node of this text goes; -1 for a childless
// parent, -2 when it goes last.
TreeNodeId FindSortedChildPosition(const TemplateTreeHost& host, TreeNodeId parent, const QString& text);
// Empties the tree and adds the roots "M" Machine and "U" User.
void ResetTemplateTree(TemplateTreeHost& host);
// Shows the branch of BranchPolicies[slot] (found in source) in target, root
// down, with texts and images and no keys; the policy's name goes to nameLabel.
void CopyPolicyBranches(int slot, const TemplateTreeHost& source, TemplateTreeHost& target, QString& nameLabel);

bool TemplateTreeResetLinked();
inline const bool TemplateTreeResetAnchor = TemplateTreeResetLinked();
