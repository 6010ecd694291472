/*
 * Picks a tree node's image from the policies it holds. SetImages decodes the node's key, walks
 * the category's linked chain of policies and reduces it to 0 (none), 1 (holds some) or 2 (one has
 * a state in the set); ShowCategoryHolds carries that result from the node up through its
 * ancestors. RefreshSubtreeImages repeats this for a whole subtree. Marks only rise on the way up,
 * so returning to a plain image takes the reset that checkSets asks for.
 */
#include "templatemodel/TreeImages.h"

#include "platform/Ui.h"
#include "templatemodel/TemplateModel.h"

#include <vector>

qint32 PolicySetFromNode(const TemplateTreeHost& host, TreeNodeId node) {
    return DecodeNodeKey(host.NodeKey(node)).policySet;
}

qint32 GetPolicySetState(qint32 policy, qint32 setIndex) {
    // The size tests come before the indexing, so a policy with a short or empty States list reads
    // as 0, the same as one without a state.
    if (policy < 1 || size_t(policy) >= PolicyArray.size() || setIndex < 0) return 0;
    const std::vector<qint32>& states = PolicyArray[size_t(policy)].States;
    return size_t(setIndex) < states.size() ? states[size_t(setIndex)] : 0;
}

void SetImages(TemplateTreeHost& host, TreeNodeId node, qint32& setIndex, bool checkSets) {
    if (!IsNodeValid(host, node)) return;
    if (checkSets) {
        switch (host.NodeImage(node)) {
            case 3:
            case 4:
            case 6:
            case 7: host.SetNodeImage(node, ImageCategory, 15); break;
            case 5:
            case 8: host.SetNodeImage(node, ImageFile, 5); break;
            case 10: host.SetNodeImage(node, ImagePolicySet, 9); break;
            default: break;
        }
    }
    const QString key = host.NodeKey(node);
    const DecodedNodeKey d = DecodeNodeKey(key);
    // setIndex is written only past this point: for a node that is not a category the caller's
    // value stays, though the reset above has been done.
    if (d.nodeType != NodeCategory || d.category < 1 || size_t(d.category) >= Categories.size()) return;
    const bool fileIsADMX =
        d.file >= 1 && size_t(d.file) < TemplateFiles.size() && TemplateFiles[size_t(d.file)].IsADMX;
    int found = 0;
    // The policy set PolicySetFromNode gives, without decoding the key again.
    if (checkSets) setIndex = d.policySet;
    size_t steps = 0;
    // The step count ends the walk after PolicyArray.size() policies, should the NextPolicy links
    // form a ring.
    for (qint32 p = Categories[size_t(d.category)].FirstPolicy[size_t(d.nodeClass)];
         p > 0 && size_t(p) < PolicyArray.size() && steps++ < PolicyArray.size();
         p = PolicyArray[size_t(p)].NextPolicy) {
        // Under an ADMX file only the policies that file owns count; for other files the owner
        // does not matter.
        if (PolicyArray[size_t(p)].OwnerFile != d.file && fileIsADMX) continue;
        found = 1;
        if (!checkSets) break;
        if (GetPolicySetState(p, setIndex) != 0) {
            found = 2;
            break;
        }
    }
    ShowCategoryHolds(host, node, found);
}

void ShowCategoryHolds(TemplateTreeHost& host, TreeNodeId node, int found) {
    if (found == 0) return;
    // With found 1 the walk passes plain categories only and ends at the file or the first node
    // already marked. With found 2, images 14, 18 and 9 become 6, 8 and 10, and the walk ends at a
    // root or at a node already configured.
    for (TreeNodeId n = node; n && IsNodeValid(host, n); n = host.Parent(n)) {
        const int image = host.NodeImage(n);
        if (found == 1) {
            if (image == ImageCategory) {
                host.SetNodeImage(n, ImageCategoryHolding, 4);
                continue;
            }
            if (image == ImageFile) host.SetNodeImage(n, ImageFileHolding, 5);
            return;
        }
        switch (image) {
            case ImageCategoryHolding:
            case ImageCategory: host.SetNodeImage(n, ImageCategoryConfigured, 7); break;
            case ImageFileHolding:
            case ImageFile: host.SetNodeImage(n, ImageFileConfigured, 8); break;
            case ImagePolicySet: host.SetNodeImage(n, ImagePolicySetConfigured, 10); break;
            case 1:
            case 2:
            case 6:
            case 8:
            case 10:
            case 11:
            case 12:
            case 16: return;
            default: MsgBox(QStringLiteral("Unexpected node setting in SetImages:") + QString::number(image)); return;
        }
    }
}

void RefreshSubtreeImages(TemplateTreeHost& host, TreeNodeId node) {
    // Parents before their children, through an explicit stack: the walks
    // upward then see the parents' images already reset.
    std::vector<TreeNodeId> pending;
    if (IsNodeValid(host, node)) pending.push_back(node);
    qint32 scratch = 0;
    while (!pending.empty()) {
        const TreeNodeId n = pending.back();
        pending.pop_back();
        SetImages(host, n, scratch, true);
        std::vector<TreeNodeId> children;
        for (TreeNodeId c = host.FirstChild(n); c && IsNodeValid(host, c); c = host.NextSibling(c))
            children.push_back(c);
        // Reversed, so the first child ends on top of the stack and the nodes are handled in tree
        // order.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}
