#pragma once
// "All Rules Tree": the recognition rules as a tree by level and parent text,
// beside a list of the clicked rule's prefix, suffix and contained text; the
// splitter between them is dragged by the window itself.
#include "foundation/WindowsMngmt.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <vector>

class EnvLogFrm;
class QTreeWidget;
class QTreeWidgetItem;

// The tree being built: nodes in the order they were added (node 0 none).
struct RuleTreeBuild {
    QTreeWidget* Tree = nullptr;
    std::vector<QTreeWidgetItem*> Nodes{nullptr};
    std::vector<int> Tags{0};  // rule index, or minus the level of an anchor
    std::vector<bool> Anchor{false};
};
// The node under which a rule of the level without a found parent goes:
// anchors "Anchor for level  n" are made for the levels above as needed.
int GetLevelAnchor(std::array<int, 16>& LevelLastNode, int level, RuleTreeBuild& tree);

class EnvAllTree : public QDialog {
    Q_OBJECT
public:
    explicit EnvAllTree(EnvLogFrm* owner, QWidget* parent = nullptr);

    static constexpr int MinTreeWidth = 1300, MaxTreeWidth = 8000;  // twips

    QTreeWidget* TreeView1;
    QTreeWidget* ListView1;
    std::vector<FormLayoutEntry> LayoutTable;
    bool SplitterDragging = false;
    qint32 SplitterDragStart = 0;
    std::array<int, 16> LevelLastNode{};

    void Form_Load();
    void LoadTreeview();
    void LoadListview(int rule);
    void TreeView1_NodeClick(QTreeWidgetItem* node);
    void TreeView1_DblClick(QTreeWidgetItem* node);
    void ListView1_ColumnClick(int column);
    // The node's tag: the rule index, or minus the level of an anchor.
    static int NodeTag(const QTreeWidgetItem* node);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    EnvLogFrm* owner_;
};

// The rule tree while it is open (the editor and Delete rebuild it).
inline QPointer<EnvAllTree> OpenRuleTree;
