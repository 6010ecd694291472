#pragma once
// The services every window shares: geometry kept across runs, controls that
// move and stretch with a resizable window by its layout table, list views that
// keep their column widths and order and sort by a clicked column, and help
// (foundation/HelpTopics.h, which model code may call too).
//
// Geometry is in twips, 15 to the pixel. Control lefts and tops are relative to
// the control's parent widget, the window's client size is its own size (the
// frame left out); outer sizes and positions include the frame.
//
// The program's list view is a QTreeWidget in report form (SetUpListView):
// one row per top-level item, no root decoration, columns 1-based in these
// routines (column i is tree column i - 1).
#include "foundation/HelpTopics.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cmath>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QTreeWidget;

// ---- Window geometry and layout tables ----

struct FormLayoutEntry {
    QString ControlName;     // compared without regard to case; emptied when missing
    short ControlIndex = 0;  // index within a control array (see SetControlArrayMember)
    double TopShare = 0;     // percentages of the client growth
    double LeftShare = 0;
    double WidthShare = 0;
    double HeightShare = 0;
    qint32 BaseTop = 0;  // twips, as captured
    qint32 BaseLeft = 0;
    qint32 BaseWidth = 0;
    qint32 BaseHeight = 0;
    qint32 BaseClientHeight = 0;  // pixels
    qint32 BaseClientWidth = 0;
    short ControlSlot = -1;    // position in the window's list of controls
    qint32 MinFormHeight = 0;  // entry 0 only: smallest outer size (twips)
    qint32 MinFormWidth = 0;
    QPointer<QWidget> Control;  // the matched control
};

// One entry of a layout table: the control and its four shares of the growth.
inline FormLayoutEntry LayoutEntry(const QString& name, short index, double top, double left, double width,
                                   double height) {
    FormLayoutEntry e;
    e.ControlName = name;
    e.ControlIndex = index;
    e.TopShare = top;
    e.LeftShare = left;
    e.WidthShare = width;
    e.HeightShare = height;
    return e;
}

// A control left of this (twips) is parked on a hidden tab, this far from its place.
constexpr qint32 ParkedLeftLimit = -35000;
constexpr qint32 ParkedOffset = 75000;
constexpr int TwipsPerPixel = 15;

// A length of a window's design, in twips, to the nearest pixel.
inline int TwipsToPixels(qint32 twips) { return int(std::lround(double(twips) / TwipsPerPixel)); }

// A place of a window's design, in twips, as pixels (each part truncated).
QRect TwipsRect(int left, int top, int width, int height);
// A label placed at `at` that wraps its text and keeps it to the top left,
// as a designed caption or message text stands.
QLabel* MakeWrappedLabel(QWidget* parent, const char* name, const QString& text, const QRect& at);
// The wait cursor for as long as this lives, whichever way the work ends;
// Restore() ends it sooner.
class ScopedWaitCursor {
public:
    ScopedWaitCursor();
    ~ScopedWaitCursor() { Restore(); }
    ScopedWaitCursor(const ScopedWaitCursor&) = delete;
    ScopedWaitCursor& operator=(const ScopedWaitCursor&) = delete;
    void Restore();

private:
    bool on_ = true;
};

// A command button placed at `at` that Enter does not press unless it has
// the focus: the window's default button stays the only one Enter presses.
QPushButton* MakeCommandButton(QWidget* parent, const QString& name, const QString& text, const QRect& at);
// Controls of a window's design, each with the name tests and layout tables
// find it by: a plain label or button placed at `at`, a menu on the bar, an
// item or separator in a menu.
QLabel* MakeNamedLabel(QWidget* parent, const QString& name, const QString& text, const QRect& at);
QPushButton* MakeNamedButton(QWidget* parent, const QString& name, const QString& text, const QRect& at);
// The same as member index of the control array name; index -1 makes a
// plain control.
QLabel* MakeNamedLabel(QWidget* parent, const QString& name, short index, const QString& text, const QRect& at);
QPushButton* MakeNamedButton(QWidget* parent, const QString& name, short index, const QString& text, const QRect& at);
QMenu* AddNamedMenu(QMenuBar* bar, const QString& name, const QString& text);
// Alt and a letter open the shown entry of the bar whose caption marks that
// letter; a hidden or disabled entry takes no key. Where shown entries share
// a letter, each press opens the next of them in the bar's order. Once per
// bar, from the window that builds it.
void RouteMenuMnemonics(QMenuBar* bar);
QAction* AddNamedItem(QMenu* menu, const QString& name, const QString& text);
QAction* AddNamedSeparator(QMenu* menu, const QString& name);

// Controls of one array share a name; each carries its index in the property
// "ControlIndex". Controls without the property are not members of an array.
inline constexpr const char* ControlIndexProperty = "ControlIndex";
void SetControlArrayMember(QWidget* control, const QString& arrayName, short index);

// The controls of a layout table must be placed by the window itself, not by
// a QLayout, since the table decides their geometry.
void CaptureFormLayout(QWidget* window, std::vector<FormLayoutEntry>& layout);
// Key empty: HKEY_CURRENT_USER\<program key>\<window name> (the window's
// objectName); otherwise the key path under HKEY_CURRENT_USER.
void RestoreFormPosition(QWidget* window, const QString& key);
void ResizeFormControls(QWidget* window, std::vector<FormLayoutEntry>& layout);
void SaveFormPosition(QWidget* window, const QString& key);

// ---- List views ----

// Gives a QTreeWidget the list-view form: no root decoration, whole-row
// selection, clickable and movable column headers, no built-in sorting (the
// routines below sort, by the text of a key column).
void SetUpListView(QTreeWidget* list);

// Key empty: <program key>\<window name>\<list name>. The design widths get
// each column's width (twips) at 1..column count before the stored one is applied.
void RestoreListViewColumns(QWidget* window, const QString& listName, QTreeWidget* list,
                            std::vector<qint32>& designWidths, const QString& key);
void SaveListViewColumns(QWidget* window, const QString& listName, QTreeWidget* list, const QString& key);
// From the list's column-click handler: the key column is column - 1 + keyOffset
// (0-based), the arrow goes on the clicked column.
void SortListViewByColumn(QTreeWidget* list, int column, short keyOffset);
// The initial sort of a list: order 0 ascending, any other value descending.
void SetListViewSort(QTreeWidget* list, int column, int order);
void MarkSortColumn(QTreeWidget* list, int column, int order);
// Automatic sorting off: rows keep the order they are added in.
void StopListViewSort(QTreeWidget* list);
// image (0-based): 1 descending arrow, 2 ascending; alignment 0 left, 1 right,
// 2 centre. Of the flag word only HDF_BITMAP_ON_RIGHT is meaningful (the style
// places the arrow, so it changes nothing here).
constexpr int HDF_BITMAP_ON_RIGHT = 0x1000;
void SetHeaderSortImage(QTreeWidget* list, int column0, int image, bool show, int flags, int alignment);

// The list's own sort state: sorted flag, key column (0-based), order (0
// ascending, 1 descending). While sorted, rows added later are sorted into
// place when control returns to the event loop.
struct ListViewSortState {
    bool Sorted = false;
    int SortKey = 0;
    int SortOrder = 0;
};
ListViewSortState GetListViewSort(QTreeWidget* list);
// Column alignment as the list view numbers it: 0 left, 1 right, 2 centre.
int ColumnAlignment(QTreeWidget* list, int column0);
