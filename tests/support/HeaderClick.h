#pragma once
// A click on a list's column header as the user makes it, and what the list
// shows afterwards: the column the header marks as sorted and whether the
// rows stand in that column's order.
#include <QHeaderView>
#include <QPoint>
#include <QStringList>
#include <QTest>
#include <QTreeWidget>

inline void ClickHeader(QTreeWidget* list, int section) {
    QHeaderView* header = list->header();
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// The rows' texts in one column, top to bottom.
inline QStringList ColumnTexts(const QTreeWidget* list, int column) {
    QStringList out;
    for (int r = 0; r < list->topLevelItemCount(); ++r) out << list->topLevelItem(r)->text(column);
    return out;
}

// True when the rows stand in the order the header's sort mark shows for
// its column (letter case ignored, as the lists sort).
inline bool RowsFollowTheSortMark(const QTreeWidget* list) {
    const QHeaderView* header = list->header();
    if (!header->isSortIndicatorShown()) return false;
    const QStringList texts = ColumnTexts(list, header->sortIndicatorSection());
    const bool descending = header->sortIndicatorOrder() == Qt::DescendingOrder;
    for (qsizetype i = 1; i < texts.size(); ++i) {
        const QString a = texts[i - 1].toUpper(), b = texts[i].toUpper();
        if (descending ? a < b : b < a) return false;
    }
    return true;
}

// Clicks every header from the last to the first, twice each: each click
// must mark its own column and leave the rows in its order, the second
// reversing the first. The failures, one line each.
inline QStringList HeaderSortFaults(QTreeWidget* list) {
    QStringList faults;
    for (int c = list->columnCount() - 1; c >= 0; --c) {
        const QString name = list->headerItem()->text(c);
        Qt::SortOrder first = Qt::AscendingOrder;
        for (int click = 0; click < 2; ++click) {
            ClickHeader(list, c);
            const QHeaderView* header = list->header();
            if (!header->isSortIndicatorShown() || header->sortIndicatorSection() != c) {
                faults << QStringLiteral("\"%1\" marks column %2").arg(name).arg(header->sortIndicatorSection());
                break;
            }
            if (!RowsFollowTheSortMark(list)) faults << QStringLiteral("\"%1\" leaves the rows unsorted").arg(name);
            if (click == 0)
                first = header->sortIndicatorOrder();
            else if (header->sortIndicatorOrder() == first)
                faults << QStringLiteral("\"%1\" clicked again keeps its order").arg(name);
        }
    }
    return faults;
}
