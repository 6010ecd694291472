#pragma once
// The lists of the developer inspectors: rows of cell texts built from the
// in-memory models, and the table model the windows show them through. A
// whole PolicyDefinitions folder gives tens of thousands of rows per list,
// so the cells are one flat vector and the view asks only for what it
// shows; a sorted list orders an index of its rows, never the cells.
#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <vector>

// One list: its column captions, which columns are right-aligned and its
// cells row by row.
struct InspectorRows {
    QString Caption;
    QStringList Headers;
    std::vector<char> RightAligned;
    std::vector<QString> Cells;

    int ColumnCount() const { return int(Headers.size()); }
    qint32 RowCount() const { return Headers.isEmpty() ? 0 : qint32(Cells.size() / size_t(Headers.size())); }
    // A new row of empty cells.
    void AddRow() { Cells.resize(Cells.size() + size_t(Headers.size())); }
    // Sets a cell of the last row, columns counted from 1; a column beyond
    // the list's last is dropped.
    void Set(int column, const QString& text) {
        if (column < 1 || column > Headers.size() || Cells.empty()) return;
        Cells[Cells.size() - size_t(Headers.size()) + size_t(column - 1)] = text;
    }
    QString Cell(qint32 row, int column0) const {
        return Cells[size_t(row) * size_t(Headers.size()) + size_t(column0)];
    }
};

// A list of Columns empty headers.
InspectorRows EmptyInspectorRows(int columns);
// A list with these headers, all left-aligned, without rows.
InspectorRows InspectorRowsWith(const QStringList& headers);

// The text of a whole number as the inspectors show it: plain decimal, no
// leading blank.
inline QString NumberCell(qint64 n) { return QString::number(n); }
inline QString FlagCell(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

class InspectorTable : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit InspectorTable(QObject* parent = nullptr);

    // Replaces the list's columns and rows; the sort state stays.
    void SetRows(InspectorRows rows);
    // No rows; the columns stay.
    void Clear();

    // Sorted by the text of column key (0 the row text), ascending; ties keep
    // the order the rows were added in.
    void SetSortKey(int key);
    // Rows in the order they were added.
    void StopSort();
    bool Sorted() const { return sorted_; }
    int SortKey() const { return sortKey_; }

    // The text of a cell at a row as the list shows it.
    QString Text(int row, int column0) const;
    const InspectorRows& Rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    qint32 SourceRow(int row) const;

    InspectorRows rows_;
    bool sorted_ = false;
    int sortKey_ = 0;
    // The rows in sort order, made when first needed after a change.
    mutable std::vector<qint32> order_;
    mutable bool orderValid_ = false;
};
