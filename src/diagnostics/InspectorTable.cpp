/*
 * Serves a flat block of cell texts as a Qt table model whose sort is an index over the rows.
 * Changing the rows or the sort state happens inside a model reset and only marks the order stale;
 * the sort itself runs at the first cell lookup afterwards, in SourceRow, which data() reaches
 * through Text. Code that alters the rows or the key must clear orderValid_, or the old order
 * would index the new rows.
 */
#include "diagnostics/InspectorTable.h"

#include <algorithm>
#include <numeric>

InspectorRows EmptyInspectorRows(int columns) {
    InspectorRows rows;
    for (int c = 0; c < columns; ++c) rows.Headers << QString();
    rows.RightAligned.assign(size_t(columns), 0);
    return rows;
}

InspectorRows InspectorRowsWith(const QStringList& headers) {
    InspectorRows rows;
    rows.Headers = headers;
    rows.RightAligned.assign(size_t(headers.size()), 0);
    return rows;
}

InspectorTable::InspectorTable(QObject* parent) : QAbstractTableModel(parent) {}

void InspectorTable::SetRows(InspectorRows rows) {
    beginResetModel();
    rows_ = std::move(rows);
    // One flag per column whatever the caller filled in, since data() and headerData() index this
    // without a size check.
    rows_.RightAligned.resize(size_t(rows_.ColumnCount()), 0);
    orderValid_ = false;
    endResetModel();
}

void InspectorTable::Clear() {
    beginResetModel();
    rows_.Cells.clear();
    orderValid_ = false;
    endResetModel();
}

void InspectorTable::SetSortKey(int key) {
    beginResetModel();
    sorted_ = true;
    sortKey_ = key;
    orderValid_ = false;
    endResetModel();
}

void InspectorTable::StopSort() {
    if (!sorted_) return;
    beginResetModel();
    sorted_ = false;
    orderValid_ = false;
    endResetModel();
}

// Maps a shown row to its stored row. The texts "b", "A", "a" fold to b, a, a and give the order
// 1, 2, 0, so the first row shown is stored row 1. The caller must have checked the row against
// RowCount.
qint32 InspectorTable::SourceRow(int row) const {
    if (!sorted_) return row;
    if (!orderValid_) {
        // Case-blind like the list views of the system; a key beyond the
        // columns leaves the order as added.
        const qint32 n = rows_.RowCount();
        order_.resize(size_t(n));
        std::iota(order_.begin(), order_.end(), 0);
        if (sortKey_ >= 0 && sortKey_ < rows_.ColumnCount()) {
            // Each key folded once: the comparisons are then plain ones.
            std::vector<QString> keys(static_cast<size_t>(n));
            for (qint32 r = 0; r < n; ++r) keys[size_t(r)] = rows_.Cell(r, sortKey_).toCaseFolded();
            // Stable, so equal keys keep their stored order; keys is indexed by stored row, which
            // is what order_ holds.
            std::stable_sort(order_.begin(), order_.end(),
                             [&keys](qint32 a, qint32 b) { return keys[size_t(a)] < keys[size_t(b)]; });
        }
        orderValid_ = true;
    }
    return order_[size_t(row)];
}

QString InspectorTable::Text(int row, int column0) const {
    if (row < 0 || row >= rows_.RowCount() || column0 < 0 || column0 >= rows_.ColumnCount()) return QString();
    return rows_.Cell(SourceRow(row), column0);
}

// A valid parent is a cell, and cells have no children: the list stays flat in a tree view.
int InspectorTable::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_.RowCount(); }

int InspectorTable::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_.ColumnCount(); }

QVariant InspectorTable::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return Text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignVCenter) |
                                   (rows_.RightAligned[size_t(index.column())] ? Qt::AlignRight : Qt::AlignLeft));
    return {};
}

QVariant InspectorTable::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= rows_.ColumnCount()) return {};
    if (role == Qt::DisplayRole) return rows_.Headers[section];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignVCenter) |
                                   (rows_.RightAligned[size_t(section)] ? Qt::AlignRight : Qt::AlignLeft));
    return {};
}
