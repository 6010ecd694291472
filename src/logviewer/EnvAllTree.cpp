/*
 * Builds a tree out of the flat LogRules list and lets a click show, and a double-click edit, the
 * rule behind a node. LoadTreeview works level by level, so possible parents exist before their
 * children, and GetLevelAnchor fills gaps with placeholder nodes. Each item stores a tag that is a
 * positive rule index or, for a placeholder, zero or a negative level; the click handlers turn it
 * into CurrentRule. The window also moves its own splitter by changing the base sizes in
 * LayoutTable and laying the controls out again.
 */
#include "logviewer/EnvAllTree.h"

#include "logviewer/EnvEditScan.h"
#include "logviewer/LogRules.h"
#include "platform/Ui.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kTagRoleEnvAllTree = Qt::UserRole + 1;

// Appends to Nodes, Tags and Anchor together, so one number indexes all three. Parent 0 means a
// top-level item, which works because slot 0 is a filler; the first real node gets number 1, and 0
// can mean "none" everywhere else.
int AddRuleNode(RuleTreeBuild& tree, int parent, const QString& text, int tag, bool anchor) {
    auto* item = parent == 0 ? new QTreeWidgetItem(tree.Tree) : new QTreeWidgetItem(tree.Nodes[size_t(parent)]);
    item->setText(0, text);
    item->setData(0, kTagRoleEnvAllTree, tag);
    tree.Nodes.push_back(item);
    tree.Tags.push_back(tag);
    tree.Anchor.push_back(anchor);
    return int(tree.Nodes.size()) - 1;
}
}  // namespace

// Adds a placeholder of the given level and returns its number, first making the missing levels
// above it by recursion. With an empty tree and level 2 it adds node 1 (tag 0), node 2 under it
// (tag -1) and node 3 under that (tag -2), and returns 3. Nodes 1 and 2 are entered in
// LevelLastNode for later calls; entering the returned node is left to the caller.
int GetLevelAnchor(std::array<int, 16>& LevelLastNode, int level, RuleTreeBuild& tree) {
    if (level <= 0) return AddRuleNode(tree, 0, QString(), 0, true);
    if (LevelLastNode[size_t(level - 1)] == 0) {
        const int p = GetLevelAnchor(LevelLastNode, level - 1, tree);
        LevelLastNode[size_t(level - 1)] = p;
        tree.Nodes[size_t(p)]->setText(0, QStringLiteral("Anchor for level  ") + QString::number(level));
    }
    return AddRuleNode(tree, LevelLastNode[size_t(level - 1)], QString(), -level, true);
}

EnvAllTree::EnvAllTree(EnvLogFrm* owner, QWidget* parent) : QDialog(parent), owner_(owner) {
    setObjectName(QStringLiteral("EnvAllTree"));
    setWindowTitle(QStringLiteral("All Rules Tree"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    // Without tracking, move events come only while a button is down, and the splitter cursor
    // could not appear on hovering.
    setMouseTracking(true);
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setGeometry(8, 8, 300, 520);
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    SetUpListView(ListView1);
    ListView1->setHeaderLabels({QStringLiteral("Prefix"), QStringLiteral("Suffix"), QStringLiteral("Contains")});
    for (int c = 0; c < 3; ++c) ListView1->setColumnWidth(c, 180);
    ListView1->setGeometry(316, 8, 576, 520);
    // The mouse events of a scroll area go to its viewport, so the filter is set there and not on
    // the tree and the list themselves.
    TreeView1->viewport()->installEventFilter(this);
    ListView1->viewport()->installEventFilter(this);
    TreeView1->viewport()->setMouseTracking(true);
    ListView1->viewport()->setMouseTracking(true);
    resize(900, 536);
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n) { TreeView1_NodeClick(n); });
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* n) { TreeView1_DblClick(n); });
    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { ListView1_ColumnClick(section + 1); });
    OpenRuleTree = this;
    Form_Load();
}

void EnvAllTree::Form_Load() {
    // The order matters: mouseReleaseEvent takes entry 0 as the tree and entry 1 as the list.
    LayoutTable = {LayoutEntry(QStringLiteral("TreeView1"), 0, 0, 0, 25, 100),
                   LayoutEntry(QStringLiteral("ListView1"), 0, 0, 25, 75, 100)};
    CaptureFormLayout(this, LayoutTable);
    RestoreFormPosition(this, QString());
    LoadTreeview();
}

int EnvAllTree::NodeTag(const QTreeWidgetItem* node) { return node ? node->data(0, kTagRoleEnvAllTree).toInt() : 0; }

void EnvAllTree::LoadTreeview() {
    TreeView1->clear();
    // Node numbers of an earlier build mean nothing once clear() has deleted the items, so every
    // level starts again at 0, no node.
    LevelLastNode.fill(0);
    RuleTreeBuild tree;
    tree.Tree = TreeView1;
    QFont bold = TreeView1->font();
    bold.setBold(true);
    // Levels 0 to 15 match the 16 slots of LevelLastNode. The loop ends early once a pass has met
    // no rule of a deeper level.
    for (int level = 0; level <= 15; ++level) {
        bool deeper = false;
        for (size_t i = 1; i < LogRules.size(); ++i) {
            const LogRule& rule = LogRules[i];
            if (rule.Level > level) deeper = true;
            if (rule.Level != level) continue;
            int node = 0;
            if (rule.ParentText.isEmpty()) {
                // A rule without parent text goes under the last node entered for the level above.
                // The node comes back as a placeholder and is turned into the rule's own node
                // below.
                node = GetLevelAnchor(LevelLastNode, level, tree);
                tree.Nodes[size_t(node)]->setFont(0, bold);
            } else {
                int parent = 0;
                // Takes the first node, in order of adding, that is one level up and whose text
                // contains the parent text in any case. For a level 2 rule that is a level 1 rule
                // or a placeholder tagged -1.
                for (size_t n = 1; n < tree.Nodes.size() && parent == 0; ++n) {
                    const int tag = tree.Tags[n];
                    const bool atLevel =
                        tree.Anchor[n] ? tag == -(level - 1)
                                       : LogRules.size() > size_t(tag) && LogRules[size_t(tag)].Level == level - 1;
                    if (atLevel && tree.Nodes[n]->text(0).contains(rule.ParentText, Qt::CaseInsensitive))
                        parent = int(n);
                }
                if (parent == 0) {
                    // No parent was found, so a red placeholder bearing the parent text is made
                    // one level up. Later rules of this level with the same parent text find it in
                    // the search above and share it.
                    parent = GetLevelAnchor(LevelLastNode, level - 1, tree);
                    tree.Nodes[size_t(parent)]->setText(0, rule.ParentText);
                    tree.Nodes[size_t(parent)]->setForeground(0, QColor(255, 0, 0));
                }
                node = AddRuleNode(tree, parent, QString(), int(i), false);
            }
            QTreeWidgetItem* item = tree.Nodes[size_t(node)];
            item->setText(0, rule.Display);
            item->setData(0, kTagRoleEnvAllTree, int(i));
            // Tags and Anchor must change along with the item: the search for the next level reads
            // these arrays, while the click handlers read the item's data after the arrays are
            // gone.
            tree.Tags[size_t(node)] = int(i);
            tree.Anchor[size_t(node)] = false;
            LevelLastNode[size_t(level)] = node;
        }
        if (!deeper) break;
    }
    TreeView1->expandAll();
}

void EnvAllTree::LoadListview(int rule) {
    ListView1->clear();
    // Placeholders have tags of 0 or less and end here, with the list already emptied of the
    // previous rule.
    if (rule <= 0 || size_t(rule) >= LogRules.size()) {
        MsgBox(QStringLiteral("This is a parent and so cannot be editted"), vbOKOnly);
        return;
    }
    const LogRule& r = LogRules[size_t(rule)];
    ListView1->addTopLevelItem(new QTreeWidgetItem({r.ScanPre, r.ScanSuf, r.Contains}));
}

void EnvAllTree::TreeView1_NodeClick(QTreeWidgetItem* node) {
    if (!node) return;
    // For a placeholder this leaves CurrentRule at 0 or below, which RunRuleEditor refuses.
    CurrentRule = NodeTag(node);
    LoadListview(CurrentRule);
}

void EnvAllTree::TreeView1_DblClick(QTreeWidgetItem* node) {
    // An anchor names no rule; its click has said so already.
    if (!node || NodeTag(node) <= 0) return;
    CurrentRule = NodeTag(node);
    EditingNewRule = false;
    EditFromRuleWindow = true;
    // Saving or deleting in the editor rebuilds the tree and deletes its items, so node must not
    // be used after this call.
    RunRuleEditor(owner_, this);
    EditFromRuleWindow = false;
}

void EnvAllTree::ListView1_ColumnClick(int column) {
    SetListViewSort(ListView1, column, GetListViewSort(ListView1).SortOrder);
}

void EnvAllTree::mouseMoveEvent(QMouseEvent* event) {
    const int px = int(event->position().x());
    // Only the gap between the two controls counts as the splitter; during a drag the cursor stays
    // wherever the pointer goes.
    if (SplitterDragging || (px > TreeView1->geometry().right() && px < ListView1->geometry().left()))
        setCursor(Qt::SplitHCursor);
    else
        unsetCursor();
    QDialog::mouseMoveEvent(event);
}

void EnvAllTree::mousePressEvent(QMouseEvent* event) {
    // cursor() alone could report a shape inherited from the parent, so the attribute is tested
    // for a cursor set on this window.
    if (testAttribute(Qt::WA_SetCursor) && cursor().shape() == Qt::SplitHCursor) {
        SplitterDragging = true;
        SplitterDragStart = qint32(std::lround(event->position().x() * TwipsPerPixel));
    }
    QDialog::mousePressEvent(event);
}

void EnvAllTree::mouseReleaseEvent(QMouseEvent* event) {
    if (SplitterDragging) {
        const qint32 x = qint32(std::lround(event->position().x() * TwipsPerPixel));
        const qint32 w = LayoutTable[0].BaseWidth;
        // The limits apply to the resulting width, not to the distance dragged. From a base width
        // of 4500, a drag of +5000 asks for 9500, is held at 8000 and gives d = 3500.
        const qint32 wanted = std::clamp(x - SplitterDragStart + w, qint32(MinTreeWidth), qint32(MaxTreeWidth));
        const qint32 d = wanted - w;
        // The list's left edge moves by d and its width shrinks by d, so its right edge stays
        // where it was.
        LayoutTable[1].BaseLeft += d;
        LayoutTable[1].BaseWidth -= d;
        LayoutTable[0].BaseWidth += d;
        SplitterDragging = false;
        ResizeFormControls(this, LayoutTable);
    }
    unsetCursor();
    QDialog::mouseReleaseEvent(event);
}

bool EnvAllTree::eventFilter(QObject* watched, QEvent* event) {
    // The views inherit the window's cursor, so the split shape is removed once the pointer moves
    // over one of them. The event itself still goes on to the view.
    if (event->type() == QEvent::MouseMove && !SplitterDragging) unsetCursor();
    return QDialog::eventFilter(watched, event);
}

void EnvAllTree::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (!LayoutTable.empty()) ResizeFormControls(this, LayoutTable);
}

void EnvAllTree::done(int result) {
    SaveFormPosition(this, QString());
    QDialog::done(result);
}
