#pragma once
// The task wizard opened through the program's wiring, and its tree driven
// by its controls.
#include "../viewer/OpenVarnek.h"
#include "TestWorld.h"
#include "app/Wiring.h"
#include "startup/StartupHooks.h"
#include "startup/TaskTopics.h"
#include "wizard/Wizard.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace wiztest {

inline Wizard* OpenWizard() {
    InstallWizardWiring();
    StartupCalls.ShowTaskWizard();
    return TheWizard.data();
}

inline QTreeWidgetItem* NodeOfRow(Wizard* w, int row) {
    std::vector<QTreeWidgetItem*> stack{w->TreeView1->topLevelItem(0)};
    while (!stack.empty()) {
        QTreeWidgetItem* n = stack.back();
        stack.pop_back();
        if (n->data(0, Qt::UserRole).toInt() == row) return n;
        for (int c = 0; c < n->childCount(); ++c) stack.push_back(n->child(c));
    }
    return nullptr;
}

// Clicks the row's node as the user does: its heading opened, then the node.
inline void Choose(Wizard* w, int row) {
    QTreeWidgetItem* node = NodeOfRow(w, row);
    ASSERT_TRUE(node) << row;
    if (node->parent()) node->parent()->setExpanded(true);
    w->TreeView1->scrollToItem(node);
    const QRect r = w->TreeView1->visualItemRect(node);
    QTest::mouseClick(w->TreeView1->viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_EQ(WizardTopic, row);
}

inline int RowWithAction(const QString& key) {
    for (size_t r = 1; r < TaskTopics.size(); ++r)
        if (TaskTopics[r].ActionKey == key) return int(r);
    return -1;
}

// Chooses the first row with that action key and presses "Do It For me".
inline void DoIt(Wizard* w, const QString& key) {
    const int row = RowWithAction(key);
    ASSERT_GT(row, 0) << key.toStdString();
    Choose(w, row);
    ASSERT_TRUE(w->DoIt->isEnabled());
    QTest::mouseClick(w->DoIt, Qt::LeftButton);
}

}  // namespace wiztest
