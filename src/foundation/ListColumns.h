#pragma once
// List-view columns that open wide enough for what they hold, and cells that
// show their whole text when the column cuts it.
//
// A column whose width the user left stored (RestoreListViewColumns) keeps
// that width, and so does a column the user resized. Every other column is
// sized to the rows of each fill, from the first on, but never wider than a
// share of the list, so one long value cannot push the other columns out of
// sight; a cell it still cuts shows its whole text, in lines, as the tooltip.
#include <QString>

#include <span>

class QAbstractItemView;
class QHeaderView;
class QTreeWidget;

// The widest a fitted column opens, as a share of the list's inner width.
constexpr double FittedColumnShare = 0.6;
// The tooltip of a cut cell holds lines of at most this many characters and
// at most TipMaxLines of them.
constexpr int TipLineLength = 100;
constexpr int TipMaxLines = 80;

// A list column as its window designs it: the title, the width in twips and
// whether its texts stand to the right.
struct DesignedColumn {
    const char* header;
    int twips;
    bool right = false;
};
// Gives the list its designed columns: the titles, the widths to the nearest
// pixel, and the right-aligned titles.
void SetDesignedColumns(QTreeWidget* list, std::span<const DesignedColumn> columns);

// Column column0 (0-based) has a stored width, which fitting leaves alone.
void MarkStoredColumnWidth(QTreeWidget* list, int column0);
bool HasStoredColumnWidth(const QTreeWidget* list, int column0);

// Called after each fill of the list: each column without a stored width is
// sized to the rows (at least to its title). A column whose width changed
// since it was last fitted under the same title (the user dragged it) is left
// as it is; a column whose title changed (a list whose columns follow its
// contents) is a new column. A fill without rows changes nothing.
// allInSight: when the columns are wider than the list, the widest fitted
// ones give up width until all are in sight (a list of few columns whose
// last one matters, such as the settings lists).
void FitColumnsToContents(QTreeWidget* list, bool allInSight = false);
// As FitColumnsToContents, each column's measure of its rows (widths, by
// column, margins included) taken by the caller: a long list measured its
// own faster way.
void FitColumnsToWidths(QTreeWidget* list, std::span<const int> widths, bool allInSight = false);
// Notes the columns' present widths as the list's designed ones (before any
// stored width is applied).
void NoteDesignColumnWidths(QTreeWidget* list);
// Whether a column's width is the user's, to be stored at close: a stored
// width, or one the user changed. A width fitting gave the column and a
// designed width the user never changed are not, so the next run fits that
// column again. A list this module never saw keeps every width.
bool ColumnWidthIsUsers(const QTreeWidget* list, int column0);

// The list's free width goes to its last column, at once and whenever the
// list's width changes: a wider window shows more of it. The extra width is
// not the column's own: it is never stored, and a narrower list takes it
// back. A width the user gives the column is its own.
void UseFreeWidth(QTreeWidget* list);
// A column's width without the free width the stretch gave it.
int ColumnOwnWidth(const QTreeWidget* list, int column0);

// Forgets stored and fitted widths: the next fill sizes every column afresh.
void ForgetColumnWidths(QTreeWidget* list);

// A cell whose text the column cuts shows the whole text as its tooltip
// (a cell with a tooltip of its own keeps that one). Every list set up by
// SetUpListView has it; a tree or list view of a model of its own is given
// it by its window.
void ShowCutCellTips(QAbstractItemView* view);
// As UseFreeWidth, the free width going to the list's main text column
// (0-based) while it shows, instead of the last.
void UseFreeWidthIn(QTreeWidget* list, int column0);

// A header section whose title its width cuts shows the whole title as its
// tooltip; a section with a tooltip of its own keeps that one. Every list
// set up by SetUpListView or UseFreeWidth has it.
void ShowCutHeaderTips(QHeaderView* header);
// Whether the section's width cuts its title.
bool HeaderCutsTitle(const QHeaderView* header, int section);

// The whole text in lines of at most TipLineLength characters, broken after a
// blank or a separator where one is near the end of a line; the line breaks
// of the text are kept. Past TipMaxLines lines the rest is counted, not shown.
QString TipText(const QString& text);
