#pragma once
// What a screenshot tool checks in a picture: the list cells and column
// headers that their column shows cut (drawn shortened, with an ellipsis).
// Only what the picture shows counts: rows and columns past the list's
// visible part are reached by its scroll bars. A cell is cut as the style
// draws it: its text wider than the text rect the style gives the cell, less
// the style's text margins. A cut cell whose tooltip shows its whole text
// does not count: the user reads it there. A header cut with a tooltip that
// names it whole still counts: the picture shows it cut.
#include "ScreenshotUi.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QTreeView>
#include <QWidget>

namespace screenshot {

// The delegate's own filling of a cell's style option (protected in Qt).
class CellOptionFiller : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::initStyleOption;
};

// The style option the view draws the cell with.
inline QStyleOptionViewItem CellOption(const QAbstractItemView* list, const QModelIndex& cell, const QRect& rect) {
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.widget = list;
    option.rect = rect;
    option.font = list->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.textElideMode = list->textElideMode();
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.decorationAlignment = Qt::AlignCenter;
    option.decorationPosition = QStyleOptionViewItem::Left;
    const int icon = list->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, list);
    option.decorationSize = list->iconSize().isValid() ? list->iconSize() : QSize(icon, icon);
    CellOptionFiller().initStyleOption(&option, cell);
    return option;
}

// Whether the style draws the cell's text shortened: the text against the
// style's text rect, less the margins it keeps on either side.
inline bool StyleCutsCell(const QAbstractItemView* list, const QStyleOptionViewItem& option) {
    const QStyle* style = list->style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &option, list);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    return option.fontMetrics.horizontalAdvance(option.text) > textRect.width() - 2 * margin;
}

// Whether the tooltip the cell shows where the mouse rests holds its whole text.
inline bool TipShowsWhole(const QAbstractItemView* list, const QModelIndex& cell, const QStyleOptionViewItem& option) {
    // Line breaks and blanks aside (the view draws a line break as a line
    // separator, a tip breaks long lines).
    auto bare = [](QString text) {
        static const QRegularExpression space(QStringLiteral("\\s"), QRegularExpression::UseUnicodePropertiesOption);
        text.remove(space);
        return text;
    };
    const QString whole = bare(option.text);
    const QString own = cell.data(Qt::ToolTipRole).toString();
    if (!own.isEmpty()) return bare(QTextDocumentFragment::fromHtml(own).toPlainText()).contains(whole);
    QAbstractItemDelegate* delegate = list->itemDelegateForIndex(cell);
    if (!delegate) return false;
    const QPoint at = option.rect.center();
    QWidget* viewport = list->viewport();
    // A tip already up stays a while after it is hidden: a placeholder tells
    // whether the cell put up one of its own.
    const QString none = QStringLiteral("(no tip)");
    QToolTip::showText(viewport->mapToGlobal(at), none, viewport);
    QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    delegate->helpEvent(&help, const_cast<QAbstractItemView*>(list), option, cell);
    const QString shown = QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText();
    QToolTip::hideText();
    return shown != none && bare(shown).contains(whole);
}

inline QString ListName(const QAbstractItemView* list) {
    const QVariant index = list->property("ControlIndex");
    return list->objectName() + (index.isValid() ? QStringLiteral("(%1)").arg(index.toInt()) : QString());
}

// The cut cells and headers of one list, each reported on stderr: its
// header, and the row below a row (a tree's next row shown, a table's next).
template <typename List, typename Below>
int CutInList(const List* list, const QHeaderView* header, Below below) {
    if (!list->isVisible() || !list->model()) return 0;
    const QAbstractItemModel* model = list->model();
    const int right = list->viewport()->width();
    int cut = 0;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (list->isColumnHidden(c) || list->columnWidth(c) == 0) continue;
        const int left = header->sectionViewportPosition(c);
        if (left >= right) continue;
        const int width = list->columnWidth(c);
        if (!header->isHidden()) {
            const QString title = model->headerData(c, Qt::Horizontal).toString();
            const int margins = 2 * list->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 2;
            if (!title.isEmpty() && header->fontMetrics().horizontalAdvance(title) + margins > width) {
                Err() << "cut header: " << ListName(list) << " column " << c + 1 << ": " << title << Qt::endl;
                ++cut;
            }
        }
        for (QModelIndex row = list->indexAt(QPoint(1, 1)); row.isValid(); row = below(row)) {
            const QRect rect = list->visualRect(row.siblingAtColumn(c));
            if (rect.top() >= list->viewport()->height()) break;
            const QModelIndex cell = row.siblingAtColumn(c);
            const QString text = cell.data(Qt::DisplayRole).toString();
            if (text.isEmpty()) continue;
            // A tree column's rect starts after the branch indentation.
            const QStyleOptionViewItem option = CellOption(list, cell, rect);
            if (!StyleCutsCell(list, option) || TipShowsWhole(list, cell, option)) continue;
            Err() << "cut: " << ListName(list) << " column " << model->headerData(c, Qt::Horizontal).toString() << ": "
                  << text << Qt::endl;
            ++cut;
        }
    }
    return cut;
}

inline int CutInList(const QTreeView* list) {
    return CutInList(list, list->header(), [list](const QModelIndex& row) { return list->indexBelow(row); });
}

inline int CutInList(const QTableView* list) {
    return CutInList(list, list->horizontalHeader(),
                     [](const QModelIndex& row) { return row.siblingAtRow(row.row() + 1); });
}

// The cut cells and headers of every list shown in a window: list-form
// trees (no root decoration) and tables.
inline int CutInWindow(const QWidget* window) {
    int cut = 0;
    for (const QTreeView* list : window->findChildren<QTreeView*>())
        if (!list->rootIsDecorated() && list->isVisible()) cut += CutInList(list);
    for (const QTableView* list : window->findChildren<QTableView*>())
        if (list->isVisible()) cut += CutInList(list);
    return cut;
}

}  // namespace screenshot
