#include "templatemodel/TemplateTreeWidget.h"

namespace {
constexpr int KeyRole = Qt::UserRole;
constexpr int ImageRole = Qt::UserRole + 1;
constexpr int IdRole = Qt::UserRole + 2;
}  // namespace

TemplateTreeWidget::TemplateTreeWidget(QTreeWidget* tree) : tree_(tree) {}

void TemplateTreeWidget::Clear() {
    tree_->clear();
    items_.clear();
    keys_.clear();
}

TreeNodeId TemplateTreeWidget::AddNode(TreeNodeId parent, const QString& key, const QString& text, int image,
                                       int selectedImage, TreeNodeId before) {
    Q_UNUSED(selectedImage);
    QTreeWidgetItem* parentItem = parent ? Item(parent) : nullptr;
    if (parent && !parentItem) return 0;
    auto* item = new QTreeWidgetItem;
    const TreeNodeId id = nextId_++;
    item->setText(0, text);
    item->setData(0, KeyRole, key);
    item->setData(0, ImageRole, image);
    item->setData(0, IdRole, id);
    if (image > 0 && size_t(image) < images.size()) item->setIcon(0, images[size_t(image)]);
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
    items_.emplace(id, item);
    if (!key.isEmpty()) keys_.emplace(key, id);
    return id;
}

void TemplateTreeWidget::Forget(QTreeWidgetItem* item) {
    // Iteratively: a branch may be nested as deep as its file.
    std::vector<QTreeWidgetItem*> pending{item};
    while (!pending.empty()) {
        QTreeWidgetItem* i = pending.back();
        pending.pop_back();
        const TreeNodeId id = i->data(0, IdRole).toLongLong();
        items_.erase(id);
        const auto k = keys_.find(i->data(0, KeyRole).toString());
        if (k != keys_.end() && k->second == id) keys_.erase(k);
        for (int c = 0; c < i->childCount(); ++c) pending.push_back(i->child(c));
    }
}

void TemplateTreeWidget::RemoveNode(TreeNodeId node) {
    QTreeWidgetItem* item = Item(node);
    if (!item) return;
    Forget(item);
    delete item;
}

TreeNodeId TemplateTreeWidget::FindNode(const QString& key) const {
    const auto k = keys_.find(key);
    return k == keys_.end() ? 0 : k->second;
}

QTreeWidgetItem* TemplateTreeWidget::Item(TreeNodeId node) const {
    const auto i = items_.find(node);
    return i == items_.end() ? nullptr : i->second;
}

TreeNodeId TemplateTreeWidget::IdOf(const QTreeWidgetItem* item) const {
    return item ? item->data(0, IdRole).toLongLong() : 0;
}

bool TemplateTreeWidget::IsValid(TreeNodeId node) const { return Item(node) != nullptr; }

QString TemplateTreeWidget::NodeKey(TreeNodeId node) const {
    const QTreeWidgetItem* i = Item(node);
    return i ? i->data(0, KeyRole).toString() : QString();
}

QString TemplateTreeWidget::NodeText(TreeNodeId node) const {
    const QTreeWidgetItem* i = Item(node);
    return i ? i->text(0) : QString();
}

void TemplateTreeWidget::SetNodeText(TreeNodeId node, const QString& text) {
    if (QTreeWidgetItem* i = Item(node)) i->setText(0, text);
}

int TemplateTreeWidget::NodeImage(TreeNodeId node) const {
    const QTreeWidgetItem* i = Item(node);
    return i ? i->data(0, ImageRole).toInt() : 0;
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
    return at + 1 < tree_->topLevelItemCount() ? IdOf(tree_->topLevelItem(at + 1)) : 0;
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
    QTreeWidgetItem* item = Item(node);
    if (!item) return;
    item->setData(0, ImageRole, image);
    item->setIcon(0, image > 0 && size_t(image) < images.size() ? images[size_t(image)] : QIcon());
}
