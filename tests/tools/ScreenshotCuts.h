#pragma once
// What a screenshot tool checks in a picture: the list cells and column
// headers that their column shows cut (drawn shortened, with an ellipsis).
// Only what the picture shows counts: rows and columns past the list's
// visible part are reached by its scroll bars. A header cut with a tooltip
// that names it whole still counts: the picture shows it cut.
#include "ScreenshotUi.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTreeView>
#include <QWidget>

namespace screenshot {

// Room the style keeps round a cell's or a header's text.
constexpr int kCellMargins = 2 * 4;

inline QString ListName(const QTreeView* list) {
    const QVariant index = list->property("ControlIndex");
    return list->objectName() + (index.isValid() ? QStringLiteral("(%1)").arg(index.toInt()) : QString());
}

// The cut cells and headers of one list, each reported on stderr.
inline int CutInList(const QTreeView* list) {
    if (!list->isVisible() || !list->model()) return 0;
    const QAbstractItemModel* model = list->model();
    const QHeaderView* header = list->header();
    const int right = list->viewport()->width();
    int cut = 0;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (list->isColumnHidden(c) || list->columnWidth(c) == 0) continue;
        const int left = header->sectionViewportPosition(c);
        if (left >= right) continue;
        const int width = list->columnWidth(c);
        if (!list->isHeaderHidden()) {
            const QString title = model->headerData(c, Qt::Horizontal).toString();
            const int margins = 2 * list->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 2;
            if (!title.isEmpty() && header->fontMetrics().horizontalAdvance(title) + margins > width) {
                Err() << "cut header: " << ListName(list) << " column " << c + 1 << ": " << title << Qt::endl;
                ++cut;
            }
        }
        for (QModelIndex row = list->indexAt(QPoint(1, 1)); row.isValid(); row = list->indexBelow(row)) {
            const QRect rect = list->visualRect(row.siblingAtColumn(c));
            if (rect.top() >= list->viewport()->height()) break;
            const QModelIndex cell = row.siblingAtColumn(c);
            const QString text = cell.data(Qt::DisplayRole).toString();
            if (text.isEmpty()) continue;
            const QVariant font = cell.data(Qt::FontRole);
            const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : list->font());
            // A tree column starts its text after the branch indentation.
            const int room = rect.width();
            if (metrics.horizontalAdvance(text) + kCellMargins <= room) continue;
            Err() << "cut: " << ListName(list) << " column " << model->headerData(c, Qt::Horizontal).toString() << ": "
                  << text << Qt::endl;
            ++cut;
        }
    }
    return cut;
}

// The cut cells and headers of every list-form tree (a list view: no root
// decoration) shown in a window.
inline int CutInWindow(const QWidget* window) {
    int cut = 0;
    for (const QTreeView* list : window->findChildren<QTreeView*>())
        if (!list->rootIsDecorated() && list->isVisible()) cut += CutInList(list);
    return cut;
}

}  // namespace screenshot
