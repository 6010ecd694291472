#pragma once
// The template tree of a window: a QTreeWidget behind the model's host
// interface. Each item keeps its key and image number; the window sets the
// icons of its image list (images) and what a node click does.
#include "templatemodel/StringIndex.h"
#include "templatemodel/TemplateTree.h"

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QTreeWidget>

#include <array>
#include <functional>
#include <vector>

class TemplateTreeWidget : public TemplateTreeHost {
public:
    explicit TemplateTreeWidget(QTreeWidget* tree);
    // Empties the tree (when it still exists): a host goes before its tree.
    ~TemplateTreeWidget() override;
    TemplateTreeWidget(const TemplateTreeWidget&) = delete;
    TemplateTreeWidget& operator=(const TemplateTreeWidget&) = delete;

    QTreeWidget* tree() const { return tree_; }
    // Icons by image number (1-based, as the image list numbers them).
    std::vector<QIcon> images;
    std::function<void(TreeNodeId)> onNodeClick;
    std::function<void()> onResetCommands;
    bool viewViaADM = false;

    void Clear() override;
    TreeNodeId AddNode(TreeNodeId parent, const QString& key, const QString& text, int image, int selectedImage,
                       TreeNodeId before = 0) override;
    void RemoveNode(TreeNodeId node) override;
    TreeNodeId FindNode(const QString& key) const override;
    bool IsValid(TreeNodeId node) const override;
    QString NodeKey(TreeNodeId node) const override;
    QString NodeText(TreeNodeId node) const override;
    void SetNodeText(TreeNodeId node, const QString& text) override;
    QString NodeUpperText(TreeNodeId node) const override;
    bool AnyChildSortsAfter(TreeNodeId parent, const QString& upperText) const override;
    int NodeImage(TreeNodeId node) const override;
    void SetNodeImage(TreeNodeId node, int image, int selectedImage) override;
    TreeNodeId Parent(TreeNodeId node) const override;
    TreeNodeId FirstChild(TreeNodeId node) const override;
    TreeNodeId NextSibling(TreeNodeId node) const override;
    void SetExpanded(TreeNodeId node, bool expanded) override;
    std::vector<TreeNodeId> SubtreeNodes(TreeNodeId node) const override;
    void BeginBranch(TreeNodeId node) override;
    void EndBranch(TreeNodeId node) override;
    void ExpectNodes(size_t count) override;
    TreeNodeId AddBranchNode(TreeNodeId parent, const QString& key, const QString& text, int image, int selectedImage,
                             TreeNodeId before = 0) override;
    void SetSelected(TreeNodeId node) override;
    void EnsureVisible(TreeNodeId node) override;
    void NodeClick(TreeNodeId node) override;
    void ResetTreeCommands() override;
    bool IsViewViaADM() const override { return viewViaADM; }

    QTreeWidgetItem* Item(TreeNodeId node) const;
    TreeNodeId IdOf(const QTreeWidgetItem* item) const;

    // The nodes of one category (the number after the kind letter "C",
    // followed by "-" or the end of the key) and the nodes of one base key
    // (BaseADMXKey), in id order, which is the order the nodes were added:
    // the category commands find every node showing a category or a parent
    // without walking the whole tree. Kept as nodes come and go; a node's
    // entries cost no copy of its key.
    const std::vector<TreeNodeId>& NodesOfCategory(qint32 category) const;
    std::vector<TreeNodeId> NodesOfBaseKey(const QString& baseKey) const;

    class NodeItem;

private:
    void Forget(QTreeWidgetItem* item);
    // Takes every item out of the tree and deletes it, without recursion.
    void TakeAllItems();
    // Puts every held branch back: the tree is about to lose nodes.
    void ReattachHeld();
    NodeItem* Node(TreeNodeId node) const;
    // A new node with the next id, known by id and key, in no tree yet.
    NodeItem* MakeNode(const QString& key, const QString& text, int image);

    QPointer<QTreeWidget> tree_;
    TreeNodeId nextId_ = 1;
    // The items by id: ids are handed out in order, so the slot of id n is
    // n - firstId_; a removed node leaves an empty slot. A clear starts
    // the slots again at the next id, so old ids stay unknown.
    TreeNodeId firstId_ = 1;
    std::vector<NodeItem*> slots_;
    StringIndex<TreeNodeId> keys_;  // the first node of each key
    // Per parent walked lately, the position NextSibling handed out last.
    struct SiblingHint {
        const QTreeWidgetItem* parent = nullptr;
        int index = -1;
    };
    mutable std::array<SiblingHint, 4> siblingHints_{};
    mutable size_t nextHint_ = 0;
    // Branches held out of the tree while they are built: each goes back
    // before the sibling that followed it.
    struct HeldBranch {
        QTreeWidgetItem* item = nullptr;
        QTreeWidgetItem* parent = nullptr;
        QTreeWidgetItem* next = nullptr;
    };
    std::vector<HeldBranch> held_;
    // The largest upper-cased text among one parent's children, kept while
    // the children are only added through this host: same count, no text
    // changed and no node removed since.
    struct LargestChild {
        const QTreeWidgetItem* parent = nullptr;
        int count = -1;
        quint64 changes = 0;
        QString text;
    };
    mutable LargestChild largest_;
    quint64 removals_ = 0;
    quint64 Changes() const;

    void IndexNode(TreeNodeId id, const QString& key) const;
    void UnindexNode(TreeNodeId id, const QString& key);
    // The two indexes are built on the first lookup and kept from then on:
    // a load adds thousands of nodes that nothing may ask about.
    void EnsureIndexed() const;
    mutable bool indexed_ = false;
    mutable QHash<qint32, std::vector<TreeNodeId>> byCategory_;
    // By the hash of the base key; a lookup keeps the nodes whose base key
    // is the one asked for.
    mutable QHash<size_t, std::vector<TreeNodeId>> byBaseKey_;
};
