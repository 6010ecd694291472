#include "templatemodel/TemplateTreeWidget.h"

#include <QSignalBlocker>

#include <algorithm>
#include <memory>

namespace {
constexpr int KeyRole = Qt::UserRole;
constexpr int ImageRole = Qt::UserRole + 1;
constexpr int IdRole = Qt::UserRole + 2;
// The item type of the nodes this host makes.
constexpr int NodeItemType = QTreeWidgetItem::UserType + 29;

// Deletes items already taken out of their tree, with all they hold.
// QTreeWidgetItem's destructor deletes its children by recursion, one stack
// frame per level, so a branch nested as deep as its file would overflow the
// stack: every item is first emptied of its children, the deepest first, and
// each is deleted when it holds none.
void DeleteDetached(QList<QTreeWidgetItem*> items) {
    const qsizetype given = items.size();
    // Breadth first: an item's children stand after it in the list.
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QTreeWidgetItem* item = items[i];
        for (int c = 0; c < item->childCount(); ++c) items.append(item->child(c));
    }
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        // Its children were emptied before it, as they stand later in the
        // list. Deleted first to last, each leaves its parent's list from
        // the front, which costs nothing to find or close up; taking them
        // out first would walk each one's subtree twice and allocate.
        QTreeWidgetItem* item = items[i];
        while (item->childCount() > 0) delete item->child(0);
    }
    for (qsizetype i = 0; i < given; ++i) delete items[i];
}
}  // namespace

// A node keeps its id, key and image number in members: every walk of the
// tree asks for them, and an item's role data would hand each out through a
// variant. The roles still answer from the members.
class TemplateTreeWidget::NodeItem : public QTreeWidgetItem {
public:
    NodeItem(TreeNodeId id, const QString& key, int image, const QString& text)
        : QTreeWidgetItem(NodeItemType), Id(id), Key(key), Image(image), Display(text) {
        // The text lives in a member too: the item's own column data is
        // shared with one blank item's, so a new node allocates nothing for
        // it (a load makes one node per category and class).
        QTreeWidgetItem::operator=(OneColumn());
    }

    // From the host's pool of nodes (below).
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);

    QVariant data(int column, int role) const override {
        if (column == 0) {
            if (role == Qt::DisplayRole || role == Qt::EditRole) return Display;
            if (role == KeyRole) return Key;
            if (role == ImageRole) return Image;
            if (role == IdRole) return Id;
            // The icon comes from the host's image list when the view asks:
            // a load that sets thousands of images stores none of them.
            if (role == Qt::DecorationRole && Icons) {
                if (Image > 0 && size_t(Image) < Icons->size()) return (*Icons)[size_t(Image)];
                return QVariant();
            }
        }
        return QTreeWidgetItem::data(column, role);
    }
    void setData(int column, int role, const QVariant& value) override {
        if (column == 0 && role == KeyRole) {
            Key = value.toString();
        } else if (column == 0 && role == ImageRole) {
            Image = value.toInt();
        } else if (column != 0 || role != IdRole) {
            if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole)) {
                Upper = QString();
                if (parent() || treeWidget()) ++TextChanges;
                // As the item's own text: the view hears only of a change.
                if (Display == value) return;
                Display = value;
                emitDataChanged();
                return;
            }
            QTreeWidgetItem::setData(column, role, value);
        }
    }
    const QString& UpperText() const {
        if (Upper.isNull()) Upper = text(0).toUpper();
        return Upper;
    }

    // The view shows the new image.
    void ImageChanged() { emitDataChanged(); }
    // A new text the view need not hear of (the node is off screen): no
    // change signal, so no model index is made for it.
    void SetTextUnheard(const QString& text) {
        Upper = QString();
        if (parent() || treeWidget()) ++TextChanges;
        Display = text;
    }

    const TreeNodeId Id;
    QString Key;
    int Image;
    const std::vector<QIcon>* Icons = nullptr;

    // Texts changed on nodes in a tree (not a new node's first text).
    static inline quint64 TextChanges = 0;

private:
    // The column data every node starts from: one column, no text.
    static const QTreeWidgetItem& OneColumn() {
        static const QTreeWidgetItem blank(QStringList{QString()});
        return blank;
    }

    QVariant Display;       // column 0's text
    mutable QString Upper;  // made on first use, dropped when the text changes
};

namespace {
// The nodes' storage, a block of them at a time: a load makes a node per
// category and class, each of which would be an allocation of its own. A
// node given back is the next one taken; once every node is back the blocks
// go back too, so a cleared tree holds no memory. The pool itself stays for
// the program's life, so a tree deleted as the program ends still finds it.
class NodePool {
public:
    static NodePool& Shared() {
        static NodePool* pool = new NodePool;
        return *pool;
    }
    void* Take() {
        ++live_;
        if (free_) {
            Free* f = free_;
            free_ = f->next;
            return f;
        }
        if (blocks_.empty() || used_ == kPerBlock) {
            blocks_.push_back(std::unique_ptr<Slot[]>(new Slot[kPerBlock]));  // left uninitialised
            used_ = 0;
        }
        return &blocks_.back()[used_++];
    }
    void Give(void* p) {
        if (--live_ == 0) {
            blocks_.clear();
            free_ = nullptr;
            used_ = 0;
            return;
        }
        Free* f = static_cast<Free*>(p);
        f->next = free_;
        free_ = f;
    }

private:
    struct alignas(TemplateTreeWidget::NodeItem) Slot {
        unsigned char bytes[sizeof(TemplateTreeWidget::NodeItem)];
    };
    struct Free {
        Free* next;
    };
    static_assert(sizeof(Slot) >= sizeof(Free));
    static constexpr size_t kPerBlock = 512;
    std::vector<std::unique_ptr<Slot[]>> blocks_;
    size_t used_ = 0;
    size_t live_ = 0;
    Free* free_ = nullptr;
};
}  // namespace

void* TemplateTreeWidget::NodeItem::operator new(size_t size) {
    // A class made from this one would not fit a slot.
    return size == sizeof(NodeItem) ? NodePool::Shared().Take() : ::operator new(size);
}

void TemplateTreeWidget::NodeItem::operator delete(void* p, size_t size) {
    if (size == sizeof(NodeItem))
        NodePool::Shared().Give(p);
    else
        ::operator delete(p);
}

TemplateTreeWidget::TemplateTreeWidget(QTreeWidget* tree) : tree_(tree) {}

TemplateTreeWidget::~TemplateTreeWidget() {
    // The tree's own destructor would delete the items by recursion.
    if (tree_) TakeAllItems();
}

void TemplateTreeWidget::TakeAllItems() {
    ReattachHeld();
    DeleteDetached(tree_->invisibleRootItem()->takeChildren());
}

void TemplateTreeWidget::Clear() {
    ++removals_;
    TakeAllItems();
    tree_->clear();
    slots_.clear();
    firstId_ = nextId_;
    keys_.Clear();
    byCategory_.clear();
    byBaseKey_.clear();
}

TreeNodeId TemplateTreeWidget::AddNode(TreeNodeId parent, const QString& key, const QString& text, int image,
                                       int selectedImage, TreeNodeId before) {
    Q_UNUSED(selectedImage);
    QTreeWidgetItem* parentItem = parent ? Item(parent) : nullptr;
    if (parent && !parentItem) return 0;
    // The largest child text kept for this parent takes the new one in.
    const bool keepLargest = parentItem && largest_.parent == parentItem &&
                             largest_.count == parentItem->childCount() && largest_.changes == Changes();
    NodeItem* item = MakeNode(key, text, image);
    QTreeWidgetItem* beforeItem = before ? Item(before) : nullptr;
    if (parentItem) {
        const int at = beforeItem && beforeItem->parent() == parentItem ? parentItem->indexOfChild(beforeItem) : -1;
        if (at >= 0)
            parentItem->insertChild(at, item);
        else
            parentItem->addChild(item);
    } else {
        const int at = beforeItem && !beforeItem->parent() ? tree_->indexOfTopLevelItem(beforeItem) : -1;
        if (at >= 0)
            tree_->insertTopLevelItem(at, item);
        else
            tree_->addTopLevelItem(item);
    }
    if (keepLargest) {
        if (item->UpperText() > largest_.text) largest_.text = item->UpperText();
        largest_.count = parentItem->childCount();
        largest_.changes = Changes();
    }
    return item->Id;
}

TemplateTreeWidget::NodeItem* TemplateTreeWidget::MakeNode(const QString& key, const QString& text, int image) {
    const TreeNodeId id = nextId_++;
    auto* item = new NodeItem(id, key, image, text);
    if (!images.empty()) item->Icons = &images;
    // Ids run on from the last: the slot is nearly always the next one.
    const size_t slot = size_t(id - firstId_);
    if (slot == slots_.size())
        slots_.push_back(item);
    else {
        slots_.resize(slot + 1, nullptr);
        slots_[slot] = item;
    }
    if (!key.isEmpty()) keys_.Add(key, id);
    if (indexed_) IndexNode(id, key);
    return item;
}

TreeNodeId TemplateTreeWidget::AddBranchNode(TreeNodeId parent, const QString& key, const QString& text, int image,
                                             int selectedImage, TreeNodeId before) {
    // Held from the start, as BeginBranch would hold it once added: the
    // view hears of the node once, when its branch is whole.
    QTreeWidgetItem* parentItem = parent ? Item(parent) : nullptr;
    if (!parentItem) return TemplateTreeHost::AddBranchNode(parent, key, text, image, selectedImage, before);
    QTreeWidgetItem* beforeItem = before ? Item(before) : nullptr;
    NodeItem* item = MakeNode(key, text, image);
    held_.push_back({item, parentItem, beforeItem && beforeItem->parent() == parentItem ? beforeItem : nullptr});
    return item->Id;
}

void TemplateTreeWidget::Forget(QTreeWidgetItem* item) {
    // Iteratively: a branch may be nested as deep as its file.
    std::vector<QTreeWidgetItem*> pending{item};
    while (!pending.empty()) {
        QTreeWidgetItem* i = pending.back();
        pending.pop_back();
        const TreeNodeId id = IdOf(i);
        if (id >= firstId_ && id - firstId_ < qint64(slots_.size())) slots_[size_t(id - firstId_)] = nullptr;
        const QString key = i->data(0, KeyRole).toString();
        if (const TreeNodeId* first = keys_.Find(key); first && *first == id) keys_.Remove(key);
        if (indexed_) UnindexNode(id, key);
        for (int c = 0; c < i->childCount(); ++c) pending.push_back(i->child(c));
    }
}

void TemplateTreeWidget::RemoveNode(TreeNodeId node) {
    QTreeWidgetItem* item = Item(node);
    if (!item) return;
    ReattachHeld();
    ++removals_;
    Forget(item);
    if (QTreeWidgetItem* parent = item->parent())
        parent->takeChild(parent->indexOfChild(item));
    else
        tree_->takeTopLevelItem(tree_->indexOfTopLevelItem(item));
    DeleteDetached({item});
}

TreeNodeId TemplateTreeWidget::FindNode(const QString& key) const { return keys_.ValueOf(key, 0); }

TemplateTreeWidget::NodeItem* TemplateTreeWidget::Node(TreeNodeId node) const {
    return node >= firstId_ && node - firstId_ < qint64(slots_.size()) ? slots_[size_t(node - firstId_)] : nullptr;
}

QTreeWidgetItem* TemplateTreeWidget::Item(TreeNodeId node) const { return Node(node); }

TreeNodeId TemplateTreeWidget::IdOf(const QTreeWidgetItem* item) const {
    if (!item) return 0;
    if (item->type() == NodeItemType) return static_cast<const NodeItem*>(item)->Id;
    return item->data(0, IdRole).toLongLong();
}

bool TemplateTreeWidget::IsValid(TreeNodeId node) const { return Item(node) != nullptr; }

QString TemplateTreeWidget::NodeKey(TreeNodeId node) const {
    const NodeItem* i = Node(node);
    return i ? i->Key : QString();
}

QString TemplateTreeWidget::NodeText(TreeNodeId node) const {
    const QTreeWidgetItem* i = Item(node);
    return i ? i->text(0) : QString();
}

void TemplateTreeWidget::SetNodeText(TreeNodeId node, const QString& text) {
    QTreeWidgetItem* i = Item(node);
    if (!i) return;
    // A node inside a collapsed branch is not on screen: the view reads its
    // text when the branch opens, so it need not hear of the change now (a
    // rename gives many such nodes a text per keystroke).
    bool hidden = false;
    for (const QTreeWidgetItem* p = i->parent(); p && !hidden; p = p->parent()) hidden = !p->isExpanded();
    if (hidden && tree_) {
        if (i->type() == NodeItemType) {
            static_cast<NodeItem*>(i)->SetTextUnheard(text);
            return;
        }
        const QSignalBlocker quiet(tree_->model());
        i->setText(0, text);
        return;
    }
    i->setText(0, text);
}

QString TemplateTreeWidget::NodeUpperText(TreeNodeId node) const {
    const NodeItem* i = Node(node);
    return i ? i->UpperText() : QString();
}

quint64 TemplateTreeWidget::Changes() const { return NodeItem::TextChanges + removals_; }

bool TemplateTreeWidget::AnyChildSortsAfter(TreeNodeId parent, const QString& upperText) const {
    const QTreeWidgetItem* p = Item(parent);
    if (!p) return false;
    if (largest_.parent != p || largest_.count != p->childCount() || largest_.changes != Changes()) {
        largest_ = {p, p->childCount(), Changes(), QString()};
        for (int i = 0; i < p->childCount(); ++i) {
            const QTreeWidgetItem* c = p->child(i);
            const QString upper =
                c->type() == NodeItemType ? static_cast<const NodeItem*>(c)->UpperText() : c->text(0).toUpper();
            if (i == 0 || upper > largest_.text) largest_.text = upper;
        }
    }
    return p->childCount() > 0 && largest_.text > upperText;
}

int TemplateTreeWidget::NodeImage(TreeNodeId node) const {
    const NodeItem* i = Node(node);
    return i ? i->Image : 0;
}

TreeNodeId TemplateTreeWidget::Parent(TreeNodeId node) const {
    const QTreeWidgetItem* i = Item(node);
    return i ? IdOf(i->parent()) : 0;
}

TreeNodeId TemplateTreeWidget::FirstChild(TreeNodeId node) const {
    const QTreeWidgetItem* i = Item(node);
    return i && i->childCount() > 0 ? IdOf(i->child(0)) : 0;
}

TreeNodeId TemplateTreeWidget::NextSibling(TreeNodeId node) const {
    const QTreeWidgetItem* i = Item(node);
    if (!i) return 0;
    if (const QTreeWidgetItem* p = i->parent()) {
        // A walk along the children asks for the one after the child it got
        // last: the position remembered saves a search of the parent's list.
        // Walks of a few parents side by side each keep their own.
        SiblingHint* hint = nullptr;
        for (SiblingHint& h : siblingHints_)
            if (h.parent == p) hint = &h;
        if (!hint) {
            hint = &siblingHints_[nextHint_];
            nextHint_ = (nextHint_ + 1) % siblingHints_.size();
            *hint = {p, -1};
        }
        const int at = hint->index >= 0 && hint->index < p->childCount() && p->child(hint->index) == i
                           ? hint->index
                           : p->indexOfChild(const_cast<QTreeWidgetItem*>(i));
        hint->index = at + 1;
        return at + 1 < p->childCount() ? IdOf(p->child(at + 1)) : 0;
    }
    const int at = tree_->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(i));
    if (at < 0) return 0;  // a branch held out of the tree
    return at + 1 < tree_->topLevelItemCount() ? IdOf(tree_->topLevelItem(at + 1)) : 0;
}

std::vector<TreeNodeId> TemplateTreeWidget::SubtreeNodes(TreeNodeId node) const {
    // Straight through the items' child lists. A child with no id (an item
    // another hand put in) ends its parent's list, as it ends a walk by
    // NextSibling.
    std::vector<TreeNodeId> out;
    std::vector<std::pair<const QTreeWidgetItem*, TreeNodeId>> pending;
    if (const QTreeWidgetItem* item = Item(node)) pending.push_back({item, node});
    while (!pending.empty()) {
        const auto [i, id] = pending.back();
        pending.pop_back();
        out.push_back(id);
        const size_t at = pending.size();
        for (int c = 0, n = i->childCount(); c < n; ++c) {
            const QTreeWidgetItem* child = i->child(c);
            const TreeNodeId childId = IdOf(child);
            if (!childId) break;
            pending.push_back({child, childId});
        }
        std::reverse(pending.begin() + qsizetype(at), pending.end());
    }
    return out;
}

void TemplateTreeWidget::BeginBranch(TreeNodeId node) {
    // Only a childless node below another: a branch already shown would
    // lose its expanded nodes when taken out.
    QTreeWidgetItem* item = Item(node);
    QTreeWidgetItem* parent = item ? item->parent() : nullptr;
    if (!parent || item->childCount() > 0) return;
    const int at = parent->indexOfChild(item);
    held_.push_back({item, parent, at + 1 < parent->childCount() ? parent->child(at + 1) : nullptr});
    parent->takeChild(at);
}

void TemplateTreeWidget::EndBranch(TreeNodeId node) {
    const QTreeWidgetItem* item = Item(node);
    for (size_t h = 0; h < held_.size(); ++h) {
        if (held_[h].item != item) continue;
        const HeldBranch b = held_[h];
        held_.erase(held_.begin() + qsizetype(h));
        const int at = b.next ? b.parent->indexOfChild(b.next) : -1;
        // A branch held from its start was never counted among the
        // parent's children: the largest text kept takes it in now.
        const bool keepLargest = largest_.parent == b.parent && largest_.count == b.parent->childCount() &&
                                 largest_.changes == Changes() && b.item->type() == NodeItemType;
        // As a list of one: a single child's insertion also reserves the
        // column data of every item of the branch, one allocation each.
        b.parent->insertChildren(at >= 0 ? at : b.parent->childCount(), {b.item});
        if (keepLargest) {
            const QString& upper = static_cast<const NodeItem*>(b.item)->UpperText();
            if (largest_.count == 0 || upper > largest_.text) largest_.text = upper;
            largest_.count = b.parent->childCount();
        }
        return;
    }
}

void TemplateTreeWidget::ExpectNodes(size_t count) {
    // Grown by doubling, the key index would copy its entries and spread
    // its slots again several times in one load.
    keys_.Reserve(keys_.Size() + count);
    slots_.reserve(slots_.size() + count);
}

void TemplateTreeWidget::ReattachHeld() {
    // Last held first, so each goes back where it stood.
    while (!held_.empty()) EndBranch(IdOf(held_.back().item));
}

void TemplateTreeWidget::SetExpanded(TreeNodeId node, bool expanded) {
    if (QTreeWidgetItem* i = Item(node)) i->setExpanded(expanded);
}

void TemplateTreeWidget::SetSelected(TreeNodeId node) {
    if (QTreeWidgetItem* i = Item(node)) tree_->setCurrentItem(i);
}

void TemplateTreeWidget::EnsureVisible(TreeNodeId node) {
    if (QTreeWidgetItem* i = Item(node)) tree_->scrollToItem(i);
}

void TemplateTreeWidget::NodeClick(TreeNodeId node) {
    if (onNodeClick) onNodeClick(node);
}

void TemplateTreeWidget::ResetTreeCommands() {
    if (onResetCommands) onResetCommands();
}

void TemplateTreeWidget::SetNodeImage(TreeNodeId node, int image, int selectedImage) {
    Q_UNUSED(selectedImage);
    NodeItem* item = Node(node);
    if (!item) return;
    // The number changes without a signal; the view is told only when the
    // icon it shows changes.
    if (item->Image == image) return;
    item->Image = image;
    if (!item->Icons || !(item->parent() || item->treeWidget())) return;
    // A node inside a collapsed branch is not on screen: the view reads its
    // icon when the branch opens (a paste or a load sets many such images).
    for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent())
        if (!p->isExpanded()) return;
    item->ImageChanged();
}

namespace {
// The base key of a node key as a view of it: without the class letter and
// from "-P" on.
QStringView BaseKeyView(QStringView key) {
    if (key.isEmpty()) return {};
    QStringView rest = key.mid(1);
    const qsizetype p = rest.indexOf(QLatin1String("-P"));
    return p >= 0 ? rest.left(p) : rest;
}
}  // namespace

void TemplateTreeWidget::EnsureIndexed() const {
    if (indexed_) return;
    // The slots hold the live nodes in id order, as the lists keep them.
    for (const NodeItem* item : slots_)
        if (item) IndexNode(item->Id, item->Key);
    indexed_ = true;
}

void TemplateTreeWidget::IndexNode(TreeNodeId id, const QString& key) const {
    // Ids grow, so each list stays in id order by appending.
    if (key.isEmpty()) return;
    if (const qint32 c = CategoryNumberOfKey(key); c >= 0) byCategory_[c].push_back(id);
    byBaseKey_[qHash(BaseKeyView(key))].push_back(id);
}

void TemplateTreeWidget::UnindexNode(TreeNodeId id, const QString& key) {
    auto drop = [id](auto& index, auto at) {
        if (at == index.end()) return;
        std::vector<TreeNodeId>& list = *at;
        const auto it = std::lower_bound(list.begin(), list.end(), id);
        if (it != list.end() && *it == id) list.erase(it);
        if (list.empty()) index.erase(at);
    };
    if (key.isEmpty()) return;
    if (const qint32 c = CategoryNumberOfKey(key); c >= 0) drop(byCategory_, byCategory_.find(c));
    drop(byBaseKey_, byBaseKey_.find(qHash(BaseKeyView(key))));
}

const std::vector<TreeNodeId>& TemplateTreeWidget::NodesOfCategory(qint32 category) const {
    static const std::vector<TreeNodeId> none;
    EnsureIndexed();
    const auto it = byCategory_.constFind(category);
    return it == byCategory_.constEnd() ? none : *it;
}

std::vector<TreeNodeId> TemplateTreeWidget::NodesOfBaseKey(const QString& baseKey) const {
    std::vector<TreeNodeId> out;
    EnsureIndexed();
    const auto it = byBaseKey_.constFind(qHash(QStringView(baseKey)));
    if (it == byBaseKey_.constEnd()) return out;
    for (const TreeNodeId id : *it)
        if (const NodeItem* item = Node(id); item && BaseKeyView(item->Key) == QStringView(baseKey)) out.push_back(id);
    return out;
}
