#pragma once
// A report-style list of the inspectors over an InspectorTable: a member of
// a control array, no built-in sorting (the windows' column clicks sort).
#include <QString>

class InspectorTable;
class QTreeView;
class QWidget;

QTreeView* MakeInspectorView(QWidget* parent, const QString& arrayName, short index, InspectorTable* table);
// Widens every column narrower than its caption, and with cells narrower
// than the cells in sight too (costly: for the short lists only).
void FitColumnsToHeaders(QTreeView* view, bool cells = false, int widest = 0);
// The column headers as the list shows them.
QStringList InspectorHeaders(const QTreeView* view);
