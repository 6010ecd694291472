#pragma once
// The log viewer window: five log tabs (a tree outlining each processing
// beside the full list of its lines) and the History tab, the find box,
// "Print selected..", "Show Times", and the menus. Shortly after it opens it
// asks where the logs are (or takes the start-up command line's FILE=), reads
// and parses them and fills its tabs from the recognition rules.
#include "logviewer/LogLocation.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QDialog>
#include <QPointer>

#include <array>
#include <functional>
#include <vector>

#include "foundation/WindowsMngmt.h"
#include "logviewer/EnvLogFrmLoad.h"
#include "logviewer/EnvLogHistory.h"
#include "platform/Registry.h"

struct TabFillShare;

class QAction;
class QCheckBox;
class QComboBox;
class QHeaderView;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QTabWidget;
class QTimer;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

// The tree of one log tab, over LogTabs (logviewer/LogTree.h).
class LogTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit LogTreeModel(int tab, QObject* parent = nullptr) : QAbstractItemModel(parent), tab_(tab) {}
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& = QModelIndex()) const override { return 1; }
    QVariant data(const QModelIndex& index, int role) const override;
    // The index of a node of the tab's tree (node 0 is the root).
    QModelIndex NodeIndex(qint32 node) const;
    // held: the view shows nothing while the tab's data is rebuilt (the
    // fill lets the windows repaint as it goes), until the next Reset.
    void Reset(bool held = false) {
        beginResetModel();
        held_ = held;
        endResetModel();
    }
    void NodeChanged(qint32 node);

private:
    int tab_;
    bool held_ = false;
};

// The list of one log tab: a row per line, the columns Time, Time Diff, Hex
// and text; a recognised line's text in bold; the flags explained as tooltip.
class LogListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit LogListModel(int tab, QObject* parent = nullptr) : QAbstractTableModel(parent), tab_(tab) {}
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& = QModelIndex()) const override { return 4; }
    // The base class's answers without its calls back into rowCount and
    // columnCount: a print of the selected lines asks for every row's
    // cells, millions of them.
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // held: as LogTreeModel::Reset.
    void Reset(bool held = false) {
        beginResetModel();
        held_ = held;
        endResetModel();
    }

private:
    int tab_;
    bool held_ = false;
};

// The view of a tab's log list. A tree view lays out every row of its model
// before it scrolls or paints (a million rows of a large log take it a
// quarter of a second), and a table keeps a record per row in its row
// header (tens of megabytes for a large log) even while the header is
// hidden: this view's rows share one height, so it finds any row by
// arithmetic and keeps nothing per row. It keeps the looks and keys of a
// list: no grid or row numbers, headers to the left and not highlighted, the
// last column taking the free width; the vertical scroll goes by whole
// rows; Home and End go to the first and last line, Left and Right scroll
// sideways, Tab leaves the list.
class LogListView : public QAbstractItemView {
    Q_OBJECT
public:
    explicit LogListView(QWidget* parent = nullptr);
    QHeaderView* header() const { return header_; }
    QHeaderView* horizontalHeader() const { return header_; }
    void setModel(QAbstractItemModel* model) override;
    void reset() override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& point) const override;
    // Every row is as tall as the first.
    int rowHeight(int) const { return rowHeight_; }
    int columnWidth(int column) const;
    void setColumnWidth(int column, int width);
    bool isColumnHidden(int column) const;
    void setColumnHidden(int column, bool hide);
    // The row at a height of the viewport, -1 below the last.
    int rowAt(int y) const;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void paintEvent(QPaintEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Every row takes the height of the first, as a list of uniform rows does.
    void TakeRowHeight();
    int RowCount() const;
    // How many whole rows the viewport shows (at least one).
    int RowsInView() const;
    QHeaderView* header_;
    int rowHeight_ = 1;
};

class EnvLogFrm : public QDialog, public EnvLogFrmPublic {
    Q_OBJECT
public:
    explicit EnvLogFrm(QWidget* parent = nullptr);
    ~EnvLogFrm() override;

    static constexpr int HelpContextID = 900;
    static constexpr int HistoryTab = 5;

    QMenuBar* MenuBar;
    QAction* Loadit;
    QAction* SetOptions;
    QAction* CloseIt;
    QAction* ResetCols;
    QAction* AllRules;
    QAction* AllRulesTree;
    QAction* RebuildHash;
    QAction* HelpIt;
    QAction* Aboutit;
    QWidget* Client;
    QTabWidget* SSTab1;
    std::array<QTreeView*, 5> TreeView1{};
    std::array<LogListView*, 5> ListView1{};
    std::array<LogTreeModel*, 5> TreeModels{};
    std::array<LogListModel*, 5> ListModels{};
    std::array<QComboBox*, 5> PreferenceTypes{};  // tabs 2 and 3 only
    QLabel* Label1;
    QLabel* Label2;
    QTreeWidget* ListView2;
    QTreeWidget* ListView3;
    QLineEdit* Text1;
    std::array<QPushButton*, 2> FindCmd{};
    QPushButton* Command1;
    QCheckBox* ShowTimes;
    QTimer* Timer1;

    bool HistoryLoaded = false;
    bool FillingPreferenceTypes = false;
    std::array<qint32, 5> DefaultColumnWidths{};  // 1..4, twips
    std::vector<FormLayoutEntry> LayoutTable;
    double ProgressBase = 0;
    double TabCount = 5;
    // The row last clicked or found per tab (0 = none), and the node last clicked.
    std::array<qint32, 6> TabSelectedRow{};
    std::array<qint32, 6> TabSelectedNode{};
    bool SplitterDragging = false;
    qint32 SplitterDragStart = 0;

    void Form_Load();
    void Form_Unload();
    void Timer1_Timer();
    void Loadit_Click();
    // Asks for the location and loads; false when the dialog was cancelled.
    bool LoadFromChosenLocation();
    // After a rule was deleted: reload from a chosen location, or, when that
    // is cancelled, match the lines shown again, so no tag names a shifted rule.
    void ReloadAfterRuleChange();
    // The load sequence and the filling of the tabs; false when no log was
    // found (the display is then cleared).
    bool DoLoadFile(bool treatAsTrace);
    // The load's tail: tabs filled, History reset, Preferences tabs shown or
    // hidden. parsed: what the parse matched for this fill, if anything.
    // breathe: the loading dialog's (EnvLogFrmLoad.h), while it still shows;
    // its Cancel leaves the tabs not filled yet empty.
    void FinishLoad(TabFillShare* parsed = nullptr, const LoadBreath& breathe = {});
    void Processtext(TabFillShare* parsed = nullptr, const LoadBreath& breathe = {});
    // share: the fill's TabFillShare when all five tabs are filled; breathe:
    // called every thousand lines or so with the line reached.
    void ProcessTab(int tab, TabFillShare* share = nullptr, const std::function<bool(qint32 line)>& breathe = {});
    // A filled tab opens at its newest processing run: the tree's last run
    // in view and current, the list with that run's first line at the top
    // (a list without runs at its end). Done when the tab is first shown.
    void ShowNewestRun(int t);
    void CloseIt_Click();
    void Aboutit_Click();
    void HelpIt_Click();
    // File/"Set Logging Options": the Log Options window for the machine shown.
    void enable_Click();
    // The rule windows and the re-indexing of the View menu.
    void AllRules_Click();
    void AllRulesTree_Click();
    void RebuildMenu_Click();
    // A double-click on a line or node of log tab t opens its rule in the editor.
    void ListView1_DblClick(int t);
    void TreeView1_DblClick(int t);

    void TreeView1_NodeClick(int t, qint32 node);
    void ListView1_ItemClick(int t, qint32 row);
    void FindCmd_Click(int index);
    void Command1_Click();
    void ShowTimes_Click();
    void ResetCols_Click();
    void PreferenceTypes_Click(int t);
    // The split between tree and list of tab tab (-1: the shown one) moved by d twips.
    void ChangeWidths(qint32 d, int tab = -1);
    void SSTab1_Click(int previousTab);

    // The History tab (logviewer/EnvLogHistory.cpp).
    void ListView2_ItemClick(QTreeWidgetItem* row);
    void LoadGPLink(HKEY hive, const QString& accountKey, const QString& listName, bool loopBack,
                    std::vector<AccountGpoRow>& rows);
    void LoadGPList(HKEY hive, const QString& accountKey, const QString& listName, bool loopBack,
                    std::vector<AccountGpoRow>& rows);
    void ListView2_ColumnClick(int column);
    void ListView3_ColumnClick(int column);

    // A command given while the tabs are still being filled after a load:
    // the fill stops at its next breath and the command runs after it, then
    // the fill goes on. True when the command was deferred so.
    bool DeferWhileFilling(const std::function<void()>& command);
    // The tabs a load has not filled yet (they fill while the window is used).
    bool FillPending(int t) const { return t >= 0 && t < 5 && fillPending_[size_t(t)]; }

    // The selected rows of a tab's list (1-based).
    std::vector<qint32> SelectedRows(int t) const;

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ClearDisplay();
    void SplitterMouse(int t, QEvent* event);
    qint32 SplitterWidth(qint32 x) const;
    void ResetPreferenceTypes();
    // The load's tail: the tab shown first is filled while the loading
    // dialog still shows (the tab shown, or the first that will hold lines),
    // the others after it closed.
    int FirstTabToShow(const TabFillShare& share) const;
    void FinishFirstTab(TabFillShare* parsed, const LoadBreath& breathe);
    void FillRestOfTabs(TabFillShare* share);
    void ResumeRestFill();
    std::array<bool, 5> fillPending_{};
    bool fillingRest_ = false, stopRest_ = false, quietProgress_ = false;
    QString restCaption_;
    QString LoadCaption() const;
    bool unloaded_ = false;
    // The last load stopped before it emptied the data shown (a file that
    // cannot be shown): the display and caption stay as they were.
    bool keptShownLog_ = false;
    // Tabs filled since they were last shown: they open at the newest run.
    std::array<bool, 5> newestRunPending_{};
    void ShowNewestRunWhenShown();
    // The tree pane of tab t widened, up to its largest width, so its run
    // nodes show whole; not once the user has chosen the pane's width.
    // breathe: as ProcessTab's, while the runs' texts are measured.
    void FitTreeToRuns(int t, const std::function<bool(qint32 line)>& breathe = {});
    bool treeWidthChosen_ = false;
    bool painted_ = false;
};

// The program's one log viewer window while it is open.
inline QPointer<EnvLogFrm> LogViewerWindow;
// Opens the log viewer modally (the one window, created for this showing):
// the location dialog preselects the machine or the file; noEdit hides the
// rule maintenance.
void ShowLogViewerWindow(bool noEdit, const QString& machineName = QString(), bool byFile = false,
                         const QString& filename = QString());
