// Find in the settings viewer: one step walks the tree depth-first from the
// node last searched, testing each node's text, then the rows of the base
// list, then those of the alternate list, as they are shown; it stops at the
// first match, marks it bold and keeps its place for the next step.
#include "viewer/VarnekFrm.h"

#include "platform/Ui.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QFont>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {
constexpr int kEnterKey = 13;

void SetBold(QTreeWidgetItem* item, int column, bool bold) {
    if (!item || column < 0 || column >= item->columnCount()) return;
    QFont f = item->font(column);
    f.setBold(bold);
    item->setFont(column, f);
}

}  // namespace

void VarnekFrm::ConnectFindControls() {
    connect(Text1, &QLineEdit::textChanged, this, [this] { Text1_Change(); });
    connect(Text1, &QLineEdit::returnPressed, this, [this] { Text1_KeyDown(kEnterKey, 0); });
    // The row of the last match goes with its list: a refill of the list
    // (every node click) must not leave a pointer to a deleted row.
    for (QTreeWidget* list : {ListView1[0], ListView1[1], PreferenceView[0], PreferenceView[1]}) {
        QAbstractItemModel* model = list->model();
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this, list] {
            if (FoundList == list) FoundItem = nullptr, FoundList = nullptr;
        });
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this, list](const QModelIndex& parent, int first, int last) {
                    if (FoundList != list || !FoundItem || parent.isValid()) return;
                    const int row = list->indexOfTopLevelItem(FoundItem);
                    if (row >= first && row <= last) FoundItem = nullptr, FoundList = nullptr;
                });
    }
}

// The menu items are checkable, so a click on one turns its mark over by
// itself; these turn it over for callers in code.
void VarnekFrm::SearchKeys_Click() { SearchKeys->toggle(); }
void VarnekFrm::SearchNames_Click() { SearchNames->toggle(); }
void VarnekFrm::SearchValues_Click() { SearchValues->toggle(); }
void VarnekFrm::SearchPreferences_Click() { SearchPreferences->toggle(); }

void VarnekFrm::Text1_Change() { SearchTextChanged = true; }

void VarnekFrm::Text1_KeyDown(int KeyCode, int Shift) {
    if (KeyCode != kEnterKey) return;
    if (SearchTextChanged)
        FindFirst_Click();
    else
        FindNext_Click();
}

void VarnekFrm::FindFirst_Click() {
    // The node of the last match loses its mark before the search moves away.
    if (FindNode) SetBold(FindNode, 0, false);
    FindNode = FindNodeByKey(QStringLiteral("B0"));
    RegTree_NodeClick(FindNode);
    FoundMatch.clear();
    Finder();
    SearchTextChanged = false;
}

void VarnekFrm::FindNext_Click() {
    // Before any node has been current there is no place to go on from:
    // start from the top as Find First does.
    if (!FindNode) {
        FindFirst_Click();
        return;
    }
    Finder();
}

void VarnekFrm::ClearFindMarks() {
    if (FindNode) SetBold(FindNode, 0, false);
    QTreeWidget* named = nullptr;
    if (FoundMatch == QStringLiteral("NAME0"))
        named = ListView1[0];
    else if (FoundMatch == QStringLiteral("PREF0"))
        named = PreferenceView[0];
    else if (FoundMatch == QStringLiteral("NAME1"))
        named = ListView1[1];
    else if (FoundMatch == QStringLiteral("PREF1"))
        named = PreferenceView[1];
    if (named && Pointer >= 1 && Pointer <= named->topLevelItemCount())
        SetBold(named->topLevelItem(Pointer - 1), 0, false);
    if (FoundItem) {
        FoundItem->setSelected(false);
        SetBold(FoundItem, 0, false);
        SetBold(FoundItem, FoundSubItem, false);
    }
}

int VarnekFrm::SearchList(QTreeWidget* list, bool preferences, short from) {
    const QString wanted = Text1->text().toUpper();
    auto matches = [&wanted](const QString& candidate) {
        return !candidate.isEmpty() && candidate.toUpper().contains(wanted);
    };
    const int count = list->topLevelItemCount();
    for (Pointer = from; Pointer <= count; ++Pointer) {
        const QTreeWidgetItem* row = list->topLevelItem(Pointer - 1);
        if (preferences) {
            if (!SearchPreferences->isChecked()) continue;
            // The first column, the source GPO, is never searched.
            for (int c = 1; c <= list->columnCount() - 1; ++c)
                if (matches(row->text(c))) return c;
        } else {
            if (SearchNames->isChecked() && matches(row->text(0))) return 0;
            if (SearchValues->isChecked() && matches(row->text(2))) return 2;
        }
    }
    return -1;
}

void VarnekFrm::Finder() {
    ScopedWaitCursor busy;
    if (!FindNode) {
        // Nothing searched yet in this tree: begin at the Machine root.
        FindNode = FindNodeByKey(QStringLiteral("B0"));
        if (FindNode) RegTree_NodeClick(FindNode);
        FoundMatch.clear();
    }
    QTreeWidgetItem* const startNode = FindNode;
    ClearFindMarks();

    // What matched: the node's text, or a row of list k at a cell.
    enum class Kind { None, Node, Name, Value, Preference } kind = Kind::None;
    short listIndex = 0;
    QTreeWidget* matchList = nullptr;
    int cell = -1;

    for (;;) {
        if (FoundMatch == QStringLiteral("KEY")) {
            FoundMatch.clear();
        } else if (FoundMatch.isEmpty() && SearchKeys->isChecked() && FindNode) {
            const QString text = FindNode->text(0);
            if (!text.isEmpty() && text.toUpper().contains(Text1->text().toUpper())) {
                kind = Kind::Node;
                break;
            }
        }
        for (short k = 0; k <= 1 && kind == Kind::None; ++k) {
            if (k == 0 && (FoundMatch == QStringLiteral("NAME1") || FoundMatch == QStringLiteral("PREF1"))) continue;
            short from = 1;
            if (!FoundMatch.isEmpty()) {
                from = short(Pointer + 1);
                FoundMatch.clear();
            }
            QTreeWidget* list = nullptr;
            bool preferences = false;
            if (!ListView1[size_t(k)]->isHidden())
                list = ListView1[size_t(k)];
            else if (!PreferenceView[size_t(k)]->isHidden())
                list = PreferenceView[size_t(k)], preferences = true;
            if (!list) continue;
            cell = SearchList(list, preferences, from);
            if (cell < 0) continue;
            kind = preferences ? Kind::Preference : (cell == 0 ? Kind::Name : Kind::Value);
            listIndex = k;
            matchList = list;
        }
        if (kind != Kind::None) break;
        if (!SetNextNode()) break;
        findWalk_ = true;
        RegTree_NodeClick(FindNode);
        findWalk_ = false;
    }

    if (kind == Kind::None) {
        if (startNode) {
            ShowInTree(startNode);
            RegTree_NodeClick(startNode);
        }
        busy.Restore();
        MsgBox(QStringLiteral("No Match"), vbOKOnly);
        return;
    }

    busy.Restore();
    ShowInTree(FindNode);
    SetBold(FindNode, 0, true);
    if (kind == Kind::Node) {
        FoundMatch = QStringLiteral("KEY");
        return;
    }
    QTreeWidgetItem* row = matchList->topLevelItem(Pointer - 1);
    FoundItem = row;
    FoundList = matchList;
    FoundSubItem = short(cell);
    SetBold(row, cell, true);
    FoundMatch = kind == Kind::Preference ? (listIndex == 0 ? QStringLiteral("PREF0") : QStringLiteral("PREF1"))
                                          : (listIndex == 0 ? QStringLiteral("NAME0") : QStringLiteral("NAME1"));
    // The found row becomes the selected one and is brought into view, with
    // the matching cell's column.
    matchList->setCurrentItem(row, cell);
    row->setSelected(true);
    matchList->scrollToItem(row, QAbstractItemView::EnsureVisible);
}

bool VarnekFrm::SetNextNode() {
    if (FindNode && FindNode->childCount() > 0) {
        FindNode = FindNode->child(0);
        return true;
    }
    for (;;) {
        if (FindNode) {
            QTreeWidgetItem* parent = FindNode->parent();
            const int at = parent ? parent->indexOfChild(FindNode) : RegTree->indexOfTopLevelItem(FindNode);
            QTreeWidgetItem* sibling = parent ? parent->child(at + 1) : RegTree->topLevelItem(at + 1);
            if (at >= 0 && sibling) {
                FindNode = sibling;
                return true;
            }
        }
        if (!FoundAParent()) return false;
    }
}

bool VarnekFrm::FoundAParent() {
    if (!FindNode) return false;
    FindNode = FindNode->parent();
    return true;
}
