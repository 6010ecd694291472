#pragma once
// What the drop-down list editor tests share: a working record built from
// names and (key row, kind, value) cells, its rows as text, and the value
// panel driven as a user types.
#include "../templatemodel/AdmTestSupport.h"

#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "templatemodel/EditDialogHelpers.h"
#include "templatemodel/EditRoutines.h"
#include "templatemodel/EditWorkingSet.h"

#include <QTreeWidget>

namespace droptest {

struct CellValue {
    short Type;
    QString Value;
};

// A working record at index 1: one StringTable entry per name, the keys in
// KeyList 1.., cells[key - 1][selection - 1]; the grid has keyRows rows.
inline DropDownListPart& MakePart(const QStringList& names, const std::vector<DropListKey>& keys,
                                  const std::vector<std::vector<CellValue>>& cells, qint32 defaultItem = 0,
                                  size_t keyRows = 11) {
    ResetWorkingSet();
    WorkDropDownListParts.resize(2);
    DropDownListPart& p = WorkDropDownListParts[1];
    p.Text = QStringLiteral("Choose:");
    p.ItemNames.assign(1, 0);
    for (const QString& n : names) {
        qint32 index = 0;
        SetTemplateString(n, index);
        p.ItemNames.push_back(index);
    }
    p.KeyList.assign(1, DropListKey{});
    for (const DropListKey& k : keys) p.KeyList.push_back(k);
    p.Items.assign(keyRows, std::vector<DropListItem>(size_t(names.size()) + 1));
    for (size_t k = 0; k < cells.size(); ++k)
        for (size_t s = 0; s < cells[k].size(); ++s) p.Items[k + 1][s + 1] = {cells[k][s].Type, cells[k][s].Value};
    p.Default = defaultItem;
    EditPartIndex = 1;
    return p;
}

// Each row as "column|column|...".
inline QStringList Rows(const QTreeWidget* list) {
    QStringList rows;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        QStringList cols;
        for (int c = 0; c < list->columnCount(); ++c) cols << list->topLevelItem(r)->text(c);
        rows << cols.join(QLatin1Char('|'));
    }
    return rows;
}

inline QStringList Texts(const std::vector<qint32>& indexes) {
    QStringList out;
    for (size_t i = 1; i < indexes.size(); ++i) out << TemplateText(indexes[i]);
    return out;
}
}  // namespace droptest
