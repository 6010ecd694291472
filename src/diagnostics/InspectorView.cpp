/*
 * Sets up a tree view as a flat list over an InspectorTable and sizes its columns, leaving the
 * sorting to whoever handles the header clicks.
 */
#include "diagnostics/InspectorView.h"

#include "diagnostics/InspectorTable.h"
#include "foundation/WindowsMngmt.h"

#include <QHeaderView>
#include <QTreeView>

#include <algorithm>

QTreeView* MakeInspectorView(QWidget* parent, const QString& arrayName, short index, InspectorTable* table) {
    auto* view = new QTreeView(parent);
    if (index >= 0)
        SetControlArrayMember(view, arrayName, index);
    else
        view->setObjectName(arrayName);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);  // tens of thousands of rows
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setAlternatingRowColors(false);
    view->setSortingEnabled(false);
    view->setModel(table);
    // Must follow setSortingEnabled(false), which also turns clicking off; without it the header
    // sends no click signal to sort by.
    view->header()->setSectionsClickable(true);
    view->header()->setSectionsMovable(true);
    view->header()->setSortIndicatorShown(false);
    view->header()->setStretchLastSection(false);
    return view;
}

void FitColumnsToHeaders(QTreeView* view, bool cells, int widest) {
    QHeaderView* header = view->header();
    for (int c = 0; c < header->count(); ++c) {
        int fit = cells ? static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(c) : 0;
        // A column of long texts stops at the widest size; its tooltips show the rest.
        if (widest > 0) fit = std::min(fit, widest);
        // The caption wins over the limit: a caption needing 120 with cells of 400 and widest 100
        // gives 120. Columns only grow, so one already wider keeps its width.
        const int wanted = std::max(header->sectionSizeHint(c), fit);
        if (header->sectionSize(c) < wanted) header->resizeSection(c, wanted);
    }
}

QStringList InspectorHeaders(const QTreeView* view) {
    QStringList out;
    const QAbstractItemModel* m = view->model();
    // Model order, not the order the columns were dragged into; a view without a model gives an
    // empty list.
    for (int c = 0; m && c < m->columnCount(); ++c) out << m->headerData(c, Qt::Horizontal).toString();
    return out;
}
