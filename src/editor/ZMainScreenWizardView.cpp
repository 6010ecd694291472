// The template editor as the wizards see it: what their steps read and set
// of the main window, by row and by menu number.
#include "editor/ZMainScreen.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

// Tests TheZMainScreen itself, so the count is 0 while there is no window. The iterator goes
// through nodes of every depth, collapsed branches included.
int TemplateEditorTreeNodeCount() {
    if (!TheZMainScreen) return 0;
    int count = 0;
    for (QTreeWidgetItemIterator it(TheZMainScreen->tree); *it; ++it) ++count;
    return count;
}

// List 0 is loadbase, 1 to 4 are the aa lists, and another number gives an empty result. Null
// entries are dropped, so a position in the result is not a menu index: loadbase holding unused,
// A, null, B gives A at 0 and B at 1.
std::vector<WizardBaseEntry> TemplateEditorBaseEntries(int list) {
    std::vector<WizardBaseEntry> out;
    ZMainScreen* e = TemplateEditorWindow();
    if (list < 0 || list > 4) return out;
    // loadbase keeps element 0 unused; the group lists start at 0.
    const std::vector<QAction*>& entries = list == 0 ? e->loadbase : e->aa[size_t(list)];
    for (size_t i = list == 0 ? 1 : 0; i < entries.size(); ++i) {
        const QAction* a = entries[i];
        if (!a) continue;
        out.push_back({a->text(), a->data().toString(), a->isVisible()});
    }
    return out;
}

void TemplateEditorSetCaption(const QString& caption) { TemplateEditorWindow()->TreeHost->SetCaption(caption); }

TemplateTreeHost* TemplateEditorTree() { return TemplateEditorWindow()->TreeHost.get(); }

void TemplateEditorSetCatName(const QString& text) { TemplateEditorWindow()->CatName->setText(text); }

int TemplateEditorPolViewCount() { return TemplateEditorWindow()->PolView->topLevelItemCount(); }

// Rows count from 1 while the widget counts from 0, so row 3 reads item 2. Row 0 or a row past the
// end gives a null string.
QString TemplateEditorPolViewText(int row, int column) {
    const QTreeWidget* list = TemplateEditorWindow()->PolView;
    return row >= 1 && row <= list->topLevelItemCount() ? list->topLevelItem(row - 1)->text(column) : QString();
}

// Calls the window's click handler directly, with the same row numbering as above; a row out of
// range does nothing.
void TemplateEditorPolViewClick(int row) {
    ZMainScreen* e = TemplateEditorWindow();
    if (row >= 1 && row <= e->PolView->topLevelItemCount()) e->PolView_ItemClick(e->PolView->topLevelItem(row - 1));
}

qint32 TemplateEditorPolicySelected() { return TemplateEditorWindow()->PolicySelected; }

TreeNodeId TemplateEditorSelectedNode() { return TemplateEditorWindow()->SelectedNode; }

QString TemplateEditorSelectedPolicyText() {
    const QTreeWidgetItem* item = TemplateEditorWindow()->SelectedPolicyItem;
    return item ? item->text(0) : QString();
}

void TemplateEditorSetSelectedPolicyText(const QString& text) {
    if (QTreeWidgetItem* item = TemplateEditorWindow()->SelectedPolicyItem) item->setText(0, text);
}

namespace {
// Null for a number outside 1 to 4; the two callers below turn that into false or an empty
// caption.
const QMenu* DomBaseMenu(int k) { return k >= 1 && k <= 4 ? TemplateEditorWindow()->DomBase[size_t(k)] : nullptr; }
}  // namespace

bool TemplateEditorDomBaseVisible(int k) {
    const QMenu* m = DomBaseMenu(k);
    // Asks the menu's action, since a QMenu's own isVisible() only tells whether it is popped up.
    return m && m->menuAction()->isVisible();
}

QString TemplateEditorDomBaseCaption(int k) {
    const QMenu* m = DomBaseMenu(k);
    return m ? m->title() : QString();
}
