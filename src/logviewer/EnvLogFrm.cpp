#include "logviewer/EnvLogFrm.h"

#include "foundation/EventLoop.h"
#include "foundation/HelpTopics.h"
#include "foundation/ListColumns.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "foundation/OptionCodes.h"
#include "foundation/PrintMsgBox.h"
#include "foundation/Regedit.h"
#include "logviewer/EnvLogFrmLoad.h"
#include "logviewer/FindText.h"
#include "logviewer/LogLines.h"
#include "logviewer/LogRules.h"
#include "logviewer/LogTree.h"
#include "platform/EndProgram.h"
#include "platform/Env.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "platform/Workers.h"
#include "startup/AboutFrm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

#include <time.h>
#include <unistd.h>

namespace {
const QString kTreeWidthKey = QStringLiteral("\\EnvLogFrm\\Treeview");
const QString kWidthTree = QStringLiteral("WidthTree");
constexpr int kMinTree = 2000, kMaxTree = 8000;  // twips

QString Thousands(double n) {
    QLocale english(QLocale::English);
    return english.toString(qint64(std::nearbyint(n)));
}

const LogTab& TabData(int t) { return LogTabs[size_t(t)]; }

// The first row from `first` whose message holds the search, 0 for none.
// The messages are hundreds of MB that no cache holds: the records and the
// part of each message the search reads first are fetched some rows ahead.
qint32 FindRow(const LogTab& tab, qint32 first, const MessageFinder& finder) {
    constexpr qint32 kRecordsAhead = 64, kTextAhead = 32;
    const qint32 rows = tab.RowCount();
    const LogLine* records = LogLines.data();
    const auto lineOf = [&tab](qint32 r) { return tab.RowLine(r); };
    const auto prefetchText = [&](qint32 r) {
        const LineText text = records[lineOf(r)].Text();
        const qsizetype at = finder.FirstRead(text.size());
        if (at >= 0) __builtin_prefetch(text.At(at));
    };
    for (qint32 r = first; r <= std::min(rows, first + kTextAhead - 1); ++r) prefetchText(r);
    for (qint32 r = first; r <= rows; ++r) {
        if (r + kRecordsAhead <= rows) {
            const char* record = reinterpret_cast<const char*>(records + lineOf(r + kRecordsAhead));
            __builtin_prefetch(record);
            __builtin_prefetch(record + sizeof(LogLine) - 1);
        }
        if (r + kTextAhead <= rows) prefetchText(r + kTextAhead);
        if (finder.In(records[lineOf(r)].Text())) return r;
    }
    return 0;
}

// The width of each text in the font, shaped as a view lays it out. A long
// list is measured on the workers, each stretch with a font of its own (a
// font keeps its shaping data for the thread that uses it); this thread
// only breathes meanwhile.
std::vector<qreal> TextWidths(const QFont& font, const std::vector<QString>& texts,
                              const std::function<void()>& breathe) {
    constexpr size_t kTextsPerStretch = 500;
    std::vector<qreal> widths(texts.size());
    const size_t stretches = (texts.size() + kTextsPerStretch - 1) / kTextsPerStretch;
    const QString description = font.toString();
    const auto measure = [&](size_t k) {
        QFont own;
        own.fromString(description);
        const QFontMetricsF metrics(own);
        const size_t end = std::min(texts.size(), (k + 1) * kTextsPerStretch);
        for (size_t i = k * kTextsPerStretch; i < end; ++i) widths[i] = metrics.horizontalAdvance(texts[i]);
    };
    if (stretches <= 1) {
        if (stretches == 1) measure(0);
        return widths;
    }
    WorkerPool pool(std::min(UsableProcessorCount(), int(stretches)), "text widths");
    WorkerRun how;
    // On a busy machine a thread that works beside the pool's breathes late.
    how.callerWorks = false;
    if (breathe)
        how.breathe = [&breathe] {
            breathe();
            return true;
        };
    pool.Run(stretches, measure, how);
    return widths;
}

// Under OLTRANE_FIRST_SCREEN=<file>: at the window's first full screen (the
// list of the tab shown painted with rows, no dialog over the window) the
// milliseconds since the process started are appended to the file and the
// program ends at once, so a whole-process timing from outside ends there.
class FirstScreenMark : public QObject {
public:
    FirstScreenMark(EnvLogFrm& window, QString file) : QObject(&window), window_(window), file_(std::move(file)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (done_) return false;
        const int t = window_.SSTab1->currentIndex();
        if (t < 0 || t >= EnvLogFrm::HistoryTab) return false;
        QWidget* list = window_.ListView1[size_t(t)]->viewport();
        if (event->type() == QEvent::Hide && watched != &window_ && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            // The display shows again what the window painted under a
            // dialog without a paint: the list is asked for one, so that the
            // rows it shows once the dialog is gone are seen here.
            list->update();
            return false;
        }
        if (event->type() != QEvent::Paint || watched != list || window_.ListModels[size_t(t)]->rowCount() == 0 ||
            QApplication::activeModalWidget() != &window_)
            return false;
        done_ = true;
        // After this paint and the flush of the window's contents to the display.
        QTimer::singleShot(0, this, [this] { Mark(); });
        return false;
    }

private:
    void Mark() {
        QFile out(file_);
        if (out.open(QIODevice::Append | QIODevice::Text))
            out.write(QByteArray::number(SinceProcessStart(), 'f', 0) + "\n");
        out.close();
        EndProgram(0);
    }
    // The kernel's start time of this process (in clock ticks after boot)
    // against the boot clock now.
    static double SinceProcessStart() {
        QFile stat(QStringLiteral("/proc/self/stat"));
        if (!stat.open(QIODevice::ReadOnly)) return -1;
        const QByteArray text = stat.readAll();
        // The fields after the command's name in parentheses, which may hold blanks.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        constexpr int kStartTime = 22 - 3;
        if (fields.size() <= kStartTime) return -1;
        timespec now{};
        ::clock_gettime(CLOCK_BOOTTIME, &now);
        const double started = double(fields[kStartTime].toLongLong()) / double(::sysconf(_SC_CLK_TCK));
        return (double(now.tv_sec) + double(now.tv_nsec) / 1e9 - started) * 1000;
    }
    EnvLogFrm& window_;
    QString file_;
    bool done_ = false;
};
}  // namespace

// ---- The views' models ----

QModelIndex LogTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const LogTab& tab = TabData(tab_);
    if (held_ || column != 0 || tab.Nodes.empty()) return {};
    if (!parent.isValid()) return row == 0 ? createIndex(0, 0, quintptr(0)) : QModelIndex();
    const std::span<const qint32> kids = tab.Children(qint32(parent.internalId()));
    if (row < 0 || size_t(row) >= kids.size()) return {};
    return createIndex(row, 0, quintptr(kids[size_t(row)]));
}

QModelIndex LogTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    const LogTab& tab = TabData(tab_);
    const qint32 p = tab.Nodes[size_t(child.internalId())].Parent;
    if (p < 0) return {};
    return createIndex(tab.RowInParent(p), 0, quintptr(p));
}

int LogTreeModel::rowCount(const QModelIndex& parent) const {
    const LogTab& tab = TabData(tab_);
    if (held_ || tab.Nodes.empty()) return 0;
    if (!parent.isValid()) return 1;
    // (A run's nodes are made when the view asks for one of them, not for their count.)
    return int(tab.ChildCount(qint32(parent.internalId())));
}

QVariant LogTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    return TabData(tab_).NodeText(qint32(index.internalId()));
}

QModelIndex LogTreeModel::NodeIndex(qint32 node) const {
    const LogTab& tab = TabData(tab_);
    if (held_ || node < 0 || size_t(node) >= tab.Nodes.size()) return {};
    return createIndex(tab.RowInParent(node), 0, quintptr(node));
}

void LogTreeModel::NodeChanged(qint32 node) {
    const QModelIndex i = NodeIndex(node);
    Q_EMIT dataChanged(i, i, {Qt::DisplayRole});
}

int LogListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || held_ ? 0 : TabData(tab_).RowCount();
}

QModelIndex LogListModel::index(int row, int column, const QModelIndex& parent) const {
    if (held_ || parent.isValid() || row < 0 || column < 0 || column >= 4 || row >= TabData(tab_).RowCount()) return {};
    return createIndex(row, column);
}

Qt::ItemFlags LogListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

QVariant LogListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const LogTab& tab = TabData(tab_);
    const qint32 row = index.row() + 1;
    const qint32 line = tab.RowLine(row);
    if (size_t(line) >= LogLines.size()) return {};
    const LogLine& l = LogLines[size_t(line)];
    switch (role) {
        case Qt::DisplayRole: return l.Col(index.column());
        case Qt::FontRole:
            if (index.column() == EnvLogFrmPublic::TextCol && tab.RowRules[size_t(row)] != 0) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        case Qt::ToolTipRole: {
            const QString explain = GetExplain(l.Col(EnvLogFrmPublic::TextCol));
            if (explain.isEmpty()) return {};
            return explain.mid(1).replace(u'\r', u'\n');
        }
        default: return {};
    }
}

QVariant LogListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* titles[4] = {"Time", "Time Diff", "Hex", "text"};
    return section >= 0 && section < 4 ? QString::fromLatin1(titles[section]) : QVariant();
}

// ---- The list view ----

LogListView::LogListView(QWidget* parent) : QAbstractItemView(parent), header_(new QHeaderView(Qt::Horizontal, this)) {
    setTabKeyNavigation(false);
    setEditTriggers(DoubleClicked | EditKeyPressed);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerItem);
    header_->setSectionsMovable(true);
    header_->setFirstSectionMovable(false);
    header_->setSectionsClickable(false);
    header_->setHighlightSections(false);
    header_->setStretchLastSection(true);
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Columns moved, sized or hidden move the cells under them.
    const auto relayout = [this] {
        updateGeometries();
        viewport()->update();
    };
    connect(header_, &QHeaderView::sectionResized, this, relayout);
    connect(header_, &QHeaderView::sectionMoved, this, relayout);
    connect(header_, &QHeaderView::geometriesChanged, this, relayout);
    // The height a one-line text takes in the list's font, until the list
    // has a first row to measure.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("Xg");
    rowHeight_ = std::max(1, style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height());
}

void LogListView::setModel(QAbstractItemModel* model) {
    QAbstractItemView::setModel(model);
    header_->setModel(model);
    TakeRowHeight();
    updateGeometries();
}

void LogListView::reset() {
    QAbstractItemView::reset();
    TakeRowHeight();
    updateGeometries();
    viewport()->update();
}

int LogListView::RowCount() const {
    const QAbstractItemModel* m = model();
    return m ? m->rowCount(rootIndex()) : 0;
}

int LogListView::RowsInView() const { return std::max(1, viewport()->height() / rowHeight_); }

void LogListView::TakeRowHeight() {
    const QAbstractItemModel* m = model();
    if (!m || m->rowCount() == 0) return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The columns in view, as a list measures its first row.
    int first = header_->visualIndexAt(0), last = header_->visualIndexAt(viewport()->width());
    if (first < 0) first = 0;
    if (last < 0) last = header_->count() - 1;
    int height = -1;
    for (int v = first; v <= last; ++v) {
        const int c = header_->logicalIndex(v);
        if (header_->isSectionHidden(c)) continue;
        const QModelIndex cell = m->index(0, c);
        if (cell.isValid()) height = std::max(height, itemDelegateForIndex(cell)->sizeHint(option, cell).height());
    }
    if (height <= 0 || height == rowHeight_) return;
    rowHeight_ = height;
    updateGeometries();
    viewport()->update();
}

int LogListView::columnWidth(int column) const { return header_->sectionSize(column); }

void LogListView::setColumnWidth(int column, int width) { header_->resizeSection(column, width); }

bool LogListView::isColumnHidden(int column) const { return header_->isSectionHidden(column); }

void LogListView::setColumnHidden(int column, bool hide) { header_->setSectionHidden(column, hide); }

int LogListView::horizontalOffset() const { return header_->offset(); }

// The first row shown times the rows' height (the scroll bar counts rows).
int LogListView::verticalOffset() const { return verticalScrollBar()->value() * rowHeight_; }

int LogListView::rowAt(int y) const {
    if (y < 0) return -1;
    const qint64 row = qint64(verticalScrollBar()->value()) + y / rowHeight_;
    return row < RowCount() ? int(row) : -1;
}

QRect LogListView::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex() ||
        header_->isSectionHidden(index.column()))
        return {};
    const qint64 top = (qint64(index.row()) - verticalScrollBar()->value()) * rowHeight_;
    // (Far from the rows in view: placed beyond the viewport, never wrapped.)
    const int y = int(std::clamp<qint64>(top, -(qint64(1) << 30), qint64(1) << 30));
    return QRect(header_->sectionViewportPosition(index.column()), y, header_->sectionSize(index.column()), rowHeight_);
}

QModelIndex LogListView::indexAt(const QPoint& point) const {
    const int row = rowAt(point.y());
    const int column = header_->logicalIndexAt(point.x());
    if (row < 0 || column < 0 || !model()) return {};
    return model()->index(row, column, rootIndex());
}

bool LogListView::isIndexHidden(const QModelIndex& index) const { return header_->isSectionHidden(index.column()); }

void LogListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid() || index.model() != model()) return;
    // Right after a reset the scroll bar may still have the old rows' range.
    updateGeometries();
    QScrollBar* rows = verticalScrollBar();
    const int shown = RowsInView(), first = rows->value(), row = index.row();
    int top = first;
    switch (hint) {
        case PositionAtTop: top = row; break;
        case PositionAtBottom: top = row - shown + 1; break;
        case PositionAtCenter: top = row - shown / 2; break;
        case EnsureVisible:
            if (row < first)
                top = row;
            else if (row >= first + shown)
                top = row - shown + 1;
            break;
    }
    rows->setValue(top);
    // Sideways: the cell's column in view, as a table shows it.
    if (header_->isSectionHidden(index.column())) return;
    QScrollBar* sideways = horizontalScrollBar();
    const int left = header_->sectionPosition(index.column()), width = header_->sectionSize(index.column());
    const int viewWidth = viewport()->width(), at = sideways->value();
    if (left < at)
        sideways->setValue(left);
    else if (left + width > at + viewWidth)
        sideways->setValue(std::min(left, left + width - viewWidth));
}

QModelIndex LogListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
    const QAbstractItemModel* m = model();
    const int rows = RowCount();
    if (!m || rows == 0) return {};
    const QModelIndex current = currentIndex();
    // The first or last line, with or without Ctrl.
    if (cursorAction == MoveHome || cursorAction == MoveEnd)
        return m->index(cursorAction == MoveHome ? 0 : rows - 1, current.isValid() ? current.column() : 0, rootIndex());
    // Without a current cell, a key goes to the first line's first column shown.
    if (!current.isValid()) {
        int v = 0;
        while (v + 1 < header_->count() && header_->isSectionHidden(header_->logicalIndex(v))) ++v;
        return m->index(0, std::max(header_->logicalIndex(v), 0), rootIndex());
    }
    const int column = current.column();
    int row = current.row();
    // A page goes to the line a viewport's height above the current line's
    // top, or below its bottom, as a table's does.
    const qint64 top = qint64(row) * rowHeight_, height = viewport()->height();
    switch (cursorAction) {
        case MoveUp:
        case MovePrevious: --row; break;
        case MoveDown:
        case MoveNext: ++row; break;
        case MovePageUp: row = top - height < 0 ? 0 : int((top - height) / rowHeight_); break;
        case MovePageDown: row = int(std::min<qint64>(rows - 1, (top + rowHeight_ - 1 + height) / rowHeight_)); break;
        case MoveHome:
        case MoveEnd: break;
        case MoveLeft:
        case MoveRight: {
            // Whole lines are selected: the arrows show more of them sideways.
            QScrollBar* bar = horizontalScrollBar();
            bar->setValue(bar->value() + (cursorAction == MoveLeft ? -bar->singleStep() : bar->singleStep()));
            return current;
        }
    }
    return m->index(std::clamp(row, 0, rows - 1), column, rootIndex());
}

void LogListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    const QAbstractItemModel* m = model();
    QItemSelectionModel* selection = selectionModel();
    const int rows = RowCount();
    if (!m || !selection || rows == 0 || m->columnCount(rootIndex()) == 0) return;
    const QRect r = rect.normalized();
    // The rows the rectangle touches, whole (the list selects lines).
    const auto rowOf = [&](int y) {
        const qint64 row = qint64(verticalScrollBar()->value()) + (y < 0 ? (y - rowHeight_ + 1) : y) / rowHeight_;
        return int(std::clamp<qint64>(row, 0, rows - 1));
    };
    const int top = rowOf(r.top()), bottom = rowOf(r.bottom());
    int left = 0, right = m->columnCount(rootIndex()) - 1;
    if (selectionBehavior() != SelectRows) {
        left = std::max(0, header_->logicalIndexAt(r.left()));
        right = header_->logicalIndexAt(r.right());
        if (right < 0) right = m->columnCount(rootIndex()) - 1;
        if (left > right) std::swap(left, right);
    }
    selection->select(QItemSelection(m->index(top, left, rootIndex()), m->index(bottom, right, rootIndex())), command);
}

QRegion LogListView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    const int first = verticalScrollBar()->value(), last = first + RowsInView();
    const int width = viewport()->width();
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.parent() != rootIndex()) continue;
        const int top = std::max(range.top(), first), bottom = std::min(range.bottom(), last);
        if (top > bottom) continue;
        region += QRect(0, (top - first) * rowHeight_, width, (bottom - top + 1) * rowHeight_);
    }
    return region;
}

void LogListView::paintEvent(QPaintEvent* event) {
    const QAbstractItemModel* m = model();
    const int rows = RowCount();
    if (!m || rows == 0) return;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.showDecorationSelected = true;
    const QRect area = event->rect();
    const int first = verticalScrollBar()->value();
    const int from = first + std::max(0, area.top()) / rowHeight_;
    const int to = std::min(rows - 1, first + area.bottom() / rowHeight_);
    const QItemSelectionModel* selection = selectionModel();
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const bool enabled = option.state & QStyle::State_Enabled;
    for (int row = from; row <= to; ++row) {
        for (int v = 0; v < header_->count(); ++v) {
            const int c = header_->logicalIndex(v);
            if (header_->isSectionHidden(c)) continue;
            const int x = header_->sectionViewportPosition(c), w = header_->sectionSize(c);
            if (x + w <= area.left() || x > area.right()) continue;
            const QModelIndex index = m->index(row, c, rootIndex());
            QStyleOptionViewItem cell = option;
            cell.rect = QRect(x, (row - first) * rowHeight_, w, rowHeight_);
            if (selection && selection->isSelected(index)) cell.state |= QStyle::State_Selected;
            if (enabled) {
                if (!(m->flags(index) & Qt::ItemIsEnabled)) {
                    cell.state &= ~QStyle::State_Enabled;
                    cell.palette.setCurrentColorGroup(QPalette::Disabled);
                } else {
                    cell.palette.setCurrentColorGroup(QPalette::Normal);
                }
            }
            if (focus && index == current) cell.state |= QStyle::State_HasFocus;
            style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &cell, &painter, this);
            itemDelegateForIndex(index)->paint(&painter, cell, index);
        }
    }
}

void LogListView::updateGeometries() {
    // The column header over the rows, as a table places it.
    const int headerHeight = header_->isHidden() ? 0 : std::max(header_->minimumHeight(), header_->sizeHint().height());
    setViewportMargins(0, headerHeight, 0, 0);
    const QRect rows = viewport()->geometry();
    header_->setGeometry(rows.left(), rows.top() - headerHeight, rows.width(), headerHeight);
    QMetaObject::invokeMethod(header_, "updateGeometries");
    // Sideways by pixels over the columns' width, a step a share of the
    // columns the viewport holds whole from the right, as a table steps;
    // down by whole rows.
    int columnsInView = 0;
    for (int v = header_->count() - 1, width = 0; v >= 0; --v) {
        const int c = header_->logicalIndex(v);
        if (header_->isSectionHidden(c)) continue;
        width += header_->sectionSize(c);
        if (width > rows.width()) break;
        ++columnsInView;
    }
    QScrollBar* sideways = horizontalScrollBar();
    sideways->setSingleStep(std::max(rows.width() / (std::max(columnsInView, 1) + 1), 2));
    sideways->setPageStep(rows.width());
    sideways->setRange(0, std::max(0, header_->length() - rows.width()));
    QScrollBar* down = verticalScrollBar();
    const int shown = std::max(1, std::min(RowsInView(), RowCount()));
    down->setSingleStep(1);
    down->setPageStep(shown);
    down->setRange(0, std::max(0, RowCount() - shown));
    QAbstractItemView::updateGeometries();
}

void LogListView::scrollContentsBy(int dx, int dy) {
    if (dx != 0) header_->setOffset(horizontalScrollBar()->value());
    // dy counts rows; a jump past a screenful repaints the whole of it.
    if (std::abs(dy) > RowsInView())
        viewport()->update();
    else
        viewport()->scroll(dx, dy * rowHeight_);
}

// ---- The window ----

EnvLogFrm::EnvLogFrm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("EnvLogFrm"));
    setWindowTitle(QStringLiteral("User Env Display"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    MenuBar = new QMenuBar(this);
    RouteMenuMnemonics(MenuBar);
    QMenu* file = MenuBar->addMenu(QStringLiteral("&File"));
    Loadit = file->addAction(QStringLiteral("&Load"));
    SetOptions = file->addAction(QStringLiteral("&Set Logging Options"));
    CloseIt = file->addAction(QStringLiteral("&Close"));
    QMenu* view = MenuBar->addMenu(QStringLiteral("&View"));
    ResetCols = view->addAction(QStringLiteral("&Reset Columns"));
    AllRules = view->addAction(QStringLiteral("All &Rules"));
    AllRulesTree = view->addAction(QStringLiteral("All Rules &Tree"));
    RebuildHash = view->addAction(QStringLiteral("Rebuild Hash"));
    QMenu* help = MenuBar->addMenu(QStringLiteral("&Help"));
    HelpIt = help->addAction(QStringLiteral("&Help"));
    Aboutit = help->addAction(QStringLiteral("&About"));

    Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->setMenuBar(MenuBar);
    outer->addWidget(Client, 1);

    constexpr int clientW = 960, clientH = 600;
    Text1 = new QLineEdit(Client);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(8, 8, 260, 26);
    const char* findCaptions[2] = {"Find First", "Find Next"};
    for (int i = 0; i < 2; ++i) {
        FindCmd[size_t(i)] = new QPushButton(QString::fromLatin1(findCaptions[i]), Client);
        SetControlArrayMember(FindCmd[size_t(i)], QStringLiteral("FindCmd"), short(i));
        FindCmd[size_t(i)]->setGeometry(276 + i * 100, 7, 94, 28);
    }
    Command1 = new QPushButton(QStringLiteral("Print selected.."), Client);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(484, 7, 130, 28);
    ShowTimes = new QCheckBox(QStringLiteral("Show Times"), Client);
    ShowTimes->setObjectName(QStringLiteral("ShowTimes"));
    ShowTimes->setGeometry(628, 8, 140, 26);

    SSTab1 = new QTabWidget(Client);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->setGeometry(8, 42, clientW - 16, clientH - 50);
    const char* tabTitles[6] = {"Machine Policy",   "User Policy", "Machine Preferences",
                                "User Preferences", "All Entries", "History"};
    std::array<QWidget*, 6> pages{};
    for (int t = 0; t < 6; ++t) {
        pages[size_t(t)] = new QWidget;
        pages[size_t(t)]->setObjectName(QStringLiteral("SSTab1Page%1").arg(t));
        SSTab1->addTab(pages[size_t(t)], QString::fromLatin1(tabTitles[t]));
    }
    // The page's size at design: the tab control less its tab bar and frame.
    SSTab1->resize(clientW - 16, clientH - 50);
    SSTab1->setCurrentIndex(0);
    const int pageW = clientW - 16 - 6, pageH = clientH - 50 - 36;
    constexpr int treeW = 300;
    for (int t = 0; t < 5; ++t) {
        QWidget* page = pages[size_t(t)];
        int top = 4;
        if (t == 2 || t == 3) {
            PreferenceTypes[size_t(t)] = new QComboBox(page);
            SetControlArrayMember(PreferenceTypes[size_t(t)], QStringLiteral("PreferenceTypes"), short(t));
            PreferenceTypes[size_t(t)]->setGeometry(4, 4, treeW, 26);
            PreferenceTypes[size_t(t)]->addItem(QStringLiteral("ALL"));
            top = 34;
        }
        auto* tree = new QTreeView(page);
        SetControlArrayMember(tree, QStringLiteral("TreeView1"), short(t));
        tree->setHeaderHidden(true);
        tree->setUniformRowHeights(true);
        tree->setGeometry(4, top, treeW, pageH - top - 4);
        TreeModels[size_t(t)] = new LogTreeModel(t, tree);
        tree->setModel(TreeModels[size_t(t)]);
        // A run's node is often wider than the tree: its whole text as tooltip.
        ShowCutCellTips(tree);
        TreeView1[size_t(t)] = tree;

        auto* list = new LogListView(page);
        SetControlArrayMember(list, QStringLiteral("ListView1"), short(t));
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setGeometry(4 + treeW + 8, 4, pageW - treeW - 16, pageH - 8);
        ListModels[size_t(t)] = new LogListModel(t, list);
        list->setModel(ListModels[size_t(t)]);
        const int widths[4] = {160, 70, 80, 900};
        for (int c = 0; c < 4; ++c) list->setColumnWidth(c, widths[c]);
        ShowCutCellTips(list);
        ListView1[size_t(t)] = list;
        page->setMouseTracking(true);
        page->installEventFilter(this);

        connect(tree, &QTreeView::clicked, this,
                [this, t](const QModelIndex& i) { TreeView1_NodeClick(t, qint32(i.internalId())); });
        connect(list, &QAbstractItemView::clicked, this,
                [this, t](const QModelIndex& i) { ListView1_ItemClick(t, i.row() + 1); });
        connect(tree, &QTreeView::doubleClicked, this, [this, t](const QModelIndex& i) {
            TreeView1_NodeClick(t, qint32(i.internalId()));
            TreeView1_DblClick(t);
        });
        connect(list, &QAbstractItemView::doubleClicked, this, [this, t](const QModelIndex& i) {
            ListView1_ItemClick(t, i.row() + 1);
            ListView1_DblClick(t);
        });
        if (PreferenceTypes[size_t(t)])
            connect(PreferenceTypes[size_t(t)], &QComboBox::activated, this, [this, t] { PreferenceTypes_Click(t); });
    }
    QWidget* history = pages[5];
    Label1 = new QLabel(QStringLiteral("Most recent Processing Information for each Account"), history);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(4, 4, 420, 20);
    const int listsH = pageH - 56;
    ListView2 = new QTreeWidget(history);
    ListView2->setObjectName(QStringLiteral("ListView2"));
    SetUpListView(ListView2);
    ListView2->setHeaderLabels({QString(), QString(), QStringLiteral("Account"), QStringLiteral("Location"),
                                QStringLiteral("Site"), QStringLiteral("Line speed"), QStringLiteral("StartTime"),
                                QStringLiteral("End Time"), QStringLiteral("Time (Seconds)")});
    {
        const int widths[9] = {0, 0, 140, 230, 110, 80, 130, 130, 100};
        for (int c = 0; c < 9; ++c) ListView2->setColumnWidth(c, widths[c]);
        ListView2->setColumnHidden(0, true);
        ListView2->setColumnHidden(1, true);
        for (int c = 6; c <= 8; ++c) ListView2->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    ListView2->setGeometry(4, 26, pageW - 8, listsH * 3 / 10);
    Label2 = new QLabel(QStringLiteral("Details For"), history);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(4, 30 + listsH * 3 / 10, 420, 20);
    ListView3 = new QTreeWidget(history);
    ListView3->setObjectName(QStringLiteral("ListView3"));
    SetUpListView(ListView3);
    ListView3->setHeaderLabels({QStringLiteral("Policy"), QStringLiteral("OU Connection"),
                                QStringLiteral("Reject Reason"), QStringLiteral("No Override"),
                                QStringLiteral("Version"), QStringLiteral("LoopBack")});
    {
        const int widths[6] = {250, 220, 190, 90, 70, 90};
        for (int c = 0; c < 6; ++c) ListView3->setColumnWidth(c, widths[c]);
        for (int c = 2; c <= 4; ++c) ListView3->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    connect(ListView2, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* row) { ListView2_ItemClick(row); });
    connect(ListView2->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { ListView2_ColumnClick(section + 1); });
    connect(ListView3->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { ListView3_ColumnClick(section + 1); });
    ListView3->setGeometry(4, 52 + listsH * 3 / 10, pageW - 8, listsH * 7 / 10);

    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(100);

    connect(Loadit, &QAction::triggered, this, &EnvLogFrm::Loadit_Click);
    connect(SetOptions, &QAction::triggered, this, &EnvLogFrm::enable_Click);
    connect(CloseIt, &QAction::triggered, this, &EnvLogFrm::CloseIt_Click);
    connect(ResetCols, &QAction::triggered, this, &EnvLogFrm::ResetCols_Click);
    connect(AllRules, &QAction::triggered, this, &EnvLogFrm::AllRules_Click);
    connect(AllRulesTree, &QAction::triggered, this, &EnvLogFrm::AllRulesTree_Click);
    connect(RebuildHash, &QAction::triggered, this, &EnvLogFrm::RebuildMenu_Click);
    connect(HelpIt, &QAction::triggered, this, &EnvLogFrm::HelpIt_Click);
    connect(Aboutit, &QAction::triggered, this, &EnvLogFrm::Aboutit_Click);
    connect(Timer1, &QTimer::timeout, this, &EnvLogFrm::Timer1_Timer);
    for (int i = 0; i < 2; ++i)
        connect(FindCmd[size_t(i)], &QPushButton::clicked, this, [this, i] { FindCmd_Click(i); });
    connect(Command1, &QPushButton::clicked, this, &EnvLogFrm::Command1_Click);
    connect(ShowTimes, &QCheckBox::clicked, this, &EnvLogFrm::ShowTimes_Click);
    connect(SSTab1, &QTabWidget::currentChanged, this, [this](int) {
        SSTab1_Click(-1);
        ShowNewestRunWhenShown();
    });

    resize(clientW, clientH + MenuBar->sizeHint().height());
    Client->resize(clientW, clientH);
    Form_Load();
}

EnvLogFrm::~EnvLogFrm() {
    // The views go before the tab data they read.
    for (QTreeView* v : TreeView1) v->setModel(nullptr);
    for (LogListView* v : ListView1) v->setModel(nullptr);
}

void EnvLogFrm::Form_Load() {
    TimeCol = 0;
    TimeDiffCol = 1;
    HexCol = 2;
    TextCol = 3;
    for (int c = 1; c <= 4; ++c) DefaultColumnWidths[size_t(c)] = ListView1[2]->columnWidth(c - 1) * TwipsPerPixel;
    if (NoEdit) {
        AllRules->setVisible(false);
        AllRulesTree->setVisible(false);
        RebuildHash->setVisible(false);
    }
    PolicyNameCache.assign(1, PolicyNameEntry());
    DirectoryUnavailable = false;
    for (LogTab& tab : LogTabs) tab = LogTab();

    LayoutTable.clear();
    // The tree pane takes a share of the widening too, so a wide window shows longer node texts.
    for (short t = 0; t < 5; ++t) LayoutTable.push_back(LayoutEntry(QStringLiteral("TreeView1"), t, 0, 0, 30, 100));
    for (short t = 0; t < 5; ++t) LayoutTable.push_back(LayoutEntry(QStringLiteral("ListView1"), t, 0, 30, 70, 100));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("SSTab1"), 0, 0, 0, 100, 100));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("ListView2"), 0, 0, 0, 100, 30));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("ListView3"), 0, 30, 0, 100, 70));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("Label2"), 0, 30, 0, 0, 0));

    const QString stored = GetRegString(HKEY_CURRENT_USER, GetProgramRegRoot() + kTreeWidthKey, kWidthTree, MayExist,
                                        IgnoreAccessDenied, true);
    const int w = int(std::nearbyint(LeadingNumber(stored)));
    treeWidthChosen_ = w > 0;
    if (w > 0) {
        for (int t = 0; t < 4; ++t) {
            QRect tree = TreeView1[size_t(t)]->geometry();
            QRect list = ListView1[size_t(t)]->geometry();
            const int d = w / TwipsPerPixel - tree.width();
            list.setLeft(list.left() + d);
            tree.setWidth(w / TwipsPerPixel);
            TreeView1[size_t(t)]->setGeometry(tree);
            ListView1[size_t(t)]->setGeometry(list);
        }
    }
    CaptureFormLayout(Client, LayoutTable);
    Client->installEventFilter(this);
    RestoreFormPosition(this, QString());
    LoadLogRules();
    SetListViewSort(ListView2, 3, 0);
    SetListViewSort(ListView3, 1, 0);
    if (const QString mark = qEnvironmentVariable("OLTRANE_FIRST_SCREEN"); !mark.isEmpty())
        new FirstScreenMark(*this, mark);
    Timer1->start();
}

void EnvLogFrm::Timer1_Timer() {
    Timer1->stop();
    Loadit_Click();
}

void EnvLogFrm::ResetPreferenceTypes() {
    FillingPreferenceTypes = true;
    for (int t = 2; t <= 3; ++t) {
        PreferenceTypes[size_t(t)]->clear();
        PreferenceTypes[size_t(t)]->addItem(QStringLiteral("ALL"));
        PreferenceTypes[size_t(t)]->setCurrentIndex(0);
    }
    FillingPreferenceTypes = false;
}

void EnvLogFrm::ClearDisplay() {
    for (int t = 0; t < 5; ++t) {
        TreeModels[size_t(t)]->Reset();
        ListModels[size_t(t)]->Reset();
        LogTabs[size_t(t)] = LogTab();
        TreeModels[size_t(t)]->Reset();
        ListModels[size_t(t)]->Reset();
    }
    TabSelectedRow.fill(0);
    TabSelectedNode.fill(0);
}

void EnvLogFrm::Loadit_Click() {
    if (DeferWhileFilling([this] { Loadit_Click(); })) return;
    LoadFromChosenLocation();
}

bool EnvLogFrm::DeferWhileFilling(const std::function<void()>& command) {
    if (!fillingRest_) return false;
    // The command runs once the fill has let go of the lines and rules it
    // reads; the tabs it did not reach are filled after the command.
    stopRest_ = true;
    QTimer::singleShot(0, this, [this, command] {
        command();
        ResumeRestFill();
    });
    return true;
}

QString EnvLogFrm::LoadCaption() const {
    return QStringLiteral("Solvane - ") + (ByFile                  ? Filename
                                           : MachineName.isEmpty() ? Environ(QStringLiteral("COMPUTERNAME"))
                                                                   : MachineName);
}

bool EnvLogFrm::LoadFromChosenLocation() {
    if (!ChooseLogLocation()) return false;
    // The caption the window takes once its first tab shows.
    restCaption_ = LoadCaption();
    DoLoadFile(false);
    restCaption_.clear();
    // A file that could not be shown left the log shown before, and its caption.
    if (keptShownLog_) return true;
    SSTab1_Click(0);
    setWindowTitle(LoadCaption());
    return true;
}

bool EnvLogFrm::DoLoadFile(bool treatAsTrace) {
    // The lines are matched as they are parsed, while each is at hand.
    TabFillShare parsed;
    keptShownLog_ = true;
    const auto emptied = [this] {
        keptShownLog_ = false;
        ResetPreferenceTypes();
        // The lines the views showed are going: the views show nothing
        // while the load repaints the windows, not rows of lines replaced.
        ClearDisplay();
    };
    // The loading dialog stays while the tab to be shown first is filled;
    // the window is usable as soon as that tab shows, and the other tabs
    // are filled while it is.
    const auto fill = [this, &parsed](const LoadBreath& breathe) { FinishFirstTab(&parsed, breathe); };
    if (!::DoLoadFile(treatAsTrace, emptied, &parsed, fill, this)) {
        // The lines they showed are gone, unless the load stopped before
        // it emptied them.
        if (!keptShownLog_) ClearDisplay();
        return false;
    }
    FillRestOfTabs(&parsed);
    return true;
}

int EnvLogFrm::FirstTabToShow(const TabFillShare& share) const {
    // The tab shown, unless it will hold no line: then the first that will.
    const auto holds = [&](int t) {
        if (t == 4) return LogLines.size() > 1;
        return share.LinesMade ? !share.Lines[size_t(t)].empty() : true;
    };
    const int shown = SSTab1->currentIndex();
    if (shown < 0 || shown >= HistoryTab) return shown;
    if (holds(shown)) return shown;
    const bool preferences = !share.LinesMade || !share.Lines[2].empty() || !share.Lines[3].empty();
    for (int t = 0; t < HistoryTab; ++t)
        if ((preferences || (t != 2 && t != 3)) && holds(t)) return t;
    return shown;
}

void EnvLogFrm::FinishFirstTab(TabFillShare* parsed, const LoadBreath& breathe) {
    fillPending_.fill(false);
    const int first = FirstTabToShow(*parsed);
    const qint64 read = qint64(ReadLines.size());
    if (first >= 0 && first < HistoryTab && !(breathe && CancelFlag != VbFalse)) {
        TabCount = 1;
        ProgressBase = 0;
        std::function<bool(qint32)> tabBreath;
        if (breathe) tabBreath = [&breathe, read](qint32 line) { return breathe(read + line * 5, read * 6); };
        const QString caption = windowTitle();
        ProcessTab(first, parsed, tabBreath);
        // A breath between the tab shown and the rest of the load's tail.
        if (tabBreath) tabBreath(qint32(LogLines.size()) - 1);
        setWindowTitle(caption);
        // A Cancel leaves the tabs not filled yet empty.
        if (!(breathe && CancelFlag != VbFalse))
            for (int t = 0; t < HistoryTab; ++t) fillPending_[size_t(t)] = t != first;
    }
    HistoryLoaded = false;
    ListView2->clear();
    ListView3->clear();
    const bool preferences = parsed->LinesMade ? !parsed->Lines[2].empty() || !parsed->Lines[3].empty()
                                               : LogTabs[2].RowCount() + LogTabs[3].RowCount() > 0;
    DebugLog(preferences ? QStringLiteral("Displaying preferences") : QStringLiteral("Hiding preferences"));
    SSTab1->setTabVisible(2, preferences);
    SSTab1->setTabVisible(3, preferences);
    if (first >= 0 && first != SSTab1->currentIndex()) SSTab1->setCurrentIndex(first);
    DebugLog(QStringLiteral("Exiting DoLoadFile"));
}

void EnvLogFrm::FillRestOfTabs(TabFillShare* share) {
    if (std::none_of(fillPending_.begin(), fillPending_.end(), [](bool p) { return p; })) return;
    fillingRest_ = true;
    stopRest_ = false;
    // The window repaints and answers while the tabs are filled: its first
    // screen shows at once. A command that would change what the fill reads
    // waits for it (DeferWhileFilling).
    QElapsedTimer sinceBreath;
    const auto breathe = [this, &sinceBreath](qint32) {
        if (!sinceBreath.isValid() || sinceBreath.elapsed() >= 30) {
            LetEventsRun();
            sinceBreath.start();
        }
        return !stopRest_;
    };
    if (!restCaption_.isEmpty()) setWindowTitle(restCaption_);
    const QString caption = windowTitle();
    quietProgress_ = true;
    breathe(0);
    TabCount = 1;
    ProgressBase = 0;
    // A filled tab's list of lines is not read again: given back before
    // the next tabs' fills take their room.
    const auto releaseFilled = [this, share] {
        if (!share || !share->LinesMade) return;
        for (int t = 0; t < 4; ++t)
            if (!fillPending_[size_t(t)] && !share->LinesGone(t)) share->ReleaseLines(t);
    };
    releaseFilled();
    while (!stopRest_) {
        // The tab the user turned to goes first.
        int t = SSTab1->currentIndex();
        if (t < 0 || t >= HistoryTab || !fillPending_[size_t(t)]) {
            t = -1;
            for (int k = 0; k < HistoryTab && t < 0; ++k)
                if (fillPending_[size_t(k)]) t = k;
        }
        if (t < 0) break;
        ProcessTab(t, share, breathe);
        if (stopRest_) {
            // Cut short: its rows come with the next fill.
            TreeModels[size_t(t)]->Reset();
            ListModels[size_t(t)]->Reset();
            break;
        }
        fillPending_[size_t(t)] = false;
        releaseFilled();
    }
    setWindowTitle(caption);
    quietProgress_ = false;
    fillingRest_ = false;
}

void EnvLogFrm::ResumeRestFill() {
    // A share belongs to one fill: the tabs left are matched afresh.
    if (!fillingRest_) FillRestOfTabs(nullptr);
}

void EnvLogFrm::FinishLoad(TabFillShare* parsed, const LoadBreath& breathe) {
    DebugLog(QStringLiteral("calling Processtext"));
    Processtext(parsed, breathe);
    HistoryLoaded = false;
    ListView2->clear();
    ListView3->clear();
    if (LogTabs[2].RowCount() + LogTabs[3].RowCount() == 0) {
        DebugLog(QStringLiteral("Hiding preferences"));
        SSTab1->setTabVisible(2, false);
        SSTab1->setTabVisible(3, false);
    } else {
        DebugLog(QStringLiteral("Displaying preferences"));
        SSTab1->setTabVisible(2, true);
        SSTab1->setTabVisible(3, true);
    }
    // A log whose lines are all on other tabs (a Preferences trace) opens
    // on the first tab that holds lines, not on an empty one.
    const int shown = SSTab1->currentIndex();
    if (shown >= 0 && shown < HistoryTab && LogTabs[size_t(shown)].RowCount() == 0) {
        for (int t = 0; t < HistoryTab; ++t) {
            if (!SSTab1->isTabVisible(t) || LogTabs[size_t(t)].RowCount() == 0) continue;
            SSTab1->setCurrentIndex(t);
            break;
        }
    }
    DebugLog(QStringLiteral("Exiting DoLoadFile"));
}

void EnvLogFrm::Processtext(TabFillShare* parsed, const LoadBreath& breathe) {
    fillPending_.fill(false);
    const QString caption = windowTitle();
    TabCount = 5;
    const double lines = double(LogLines.size() - 1);
    TabFillShare own;
    TabFillShare& share = parsed ? *parsed : own;
    // With DEBUG on, the five tabs' traces are written as one: the lines of a
    // tab that takes few of them are written while the next tabs are filled.
    std::optional<DebugLogBatch> batch;
    if (!DebugLogFile.isEmpty()) batch.emplace();
    // The parse was the first sixth of the work the breath counts; each tab is one more.
    const qint64 read = qint64(ReadLines.size());
    for (int t = 0; t < 5; ++t) {
        // Cancel in the loading dialog: the tabs not filled yet stay empty.
        if (breathe && CancelFlag != VbFalse) break;
        ProgressBase = lines * t / 5;
        std::function<bool(qint32)> tabBreath;
        if (breathe) tabBreath = [&breathe, read, t](qint32 line) { return breathe(read * (t + 1) + line, read * 6); };
        ProcessTab(t, &share, tabBreath);
    }
    setWindowTitle(caption);
}

void EnvLogFrm::ProcessTab(int t, TabFillShare* share, const std::function<bool(qint32 line)>& breathe) {
    ProcessTabOptions options;
    options.Share = share;
    if (PreferenceTypes[size_t(t)]) {
        options.PreferenceType = PreferenceTypes[size_t(t)]->currentText();
        QComboBox* box = PreferenceTypes[size_t(t)];
        options.ExtensionMet = [box](const QString& ext) {
            if (box->findText(ext, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) box->addItem(ext);
        };
    }
    options.ShowTimes = ShowTimes->isChecked();
    const double total = double(LogLines.size() - 1);
    // The caption alone: the views are not painted while their tab's data is rebuilt.
    options.Progress = [this, total](qint32 i) {
        // (Not while the window is in use: its caption names the log.)
        if (quietProgress_) return;
        setWindowTitle(QStringLiteral("Loaded ") + Thousands(i / TabCount + ProgressBase) + QStringLiteral(" out of ") +
                       Thousands(total));
    };
    options.Breathe = breathe;
    // The views show nothing while the tab is rebuilt: the fill may let
    // them repaint as it goes.
    TreeModels[size_t(t)]->Reset(true);
    ListModels[size_t(t)]->Reset(true);
    ::ProcessTab(t, options);
    // The fill's last stretch and the views' reset are not one stretch
    // without a repaint (the views still show nothing). Not after a fill
    // that stopped (its tab left empty): a command waiting for it runs
    // once it has returned, not inside this breath.
    if (breathe && !LogTabs[size_t(t)].Nodes.empty()) breathe(qint32(LogLines.size()) - 1);
    TreeModels[size_t(t)]->Reset();
    ListModels[size_t(t)]->Reset();
    TreeView1[size_t(t)]->expand(TreeModels[size_t(t)]->NodeIndex(0));
    FitTreeToRuns(t, breathe);
    TabSelectedRow[size_t(t)] = 0;
    TabSelectedNode[size_t(t)] = 0;
    newestRunPending_[size_t(t)] = true;
    ShowNewestRunWhenShown();
}

void EnvLogFrm::FitTreeToRuns(int t, const std::function<bool(qint32 line)>& breathe) {
    if (treeWidthChosen_ || t < 0 || t > 4) return;
    QTreeView* tree = TreeView1[size_t(t)];
    // The runs hang under the root: their texts are the few the tree shows
    // at every opening, and the deeper nodes' texts are whole in their tooltips.
    const std::span<const qint32> runs = LogTabs[size_t(t)].Children(0);
    std::vector<QString> texts;
    texts.reserve(runs.size());
    for (const qint32 run : runs) texts.push_back(LogTabs[size_t(t)].NodeText(run));
    // Only the widest texts are sized as the tree sizes its items (tens of
    // thousands of runs would take it a noticeable while), one of each
    // width: an item's width follows from its text's.
    std::function<void()> breath;
    if (breathe) breath = [&breathe] { breathe(qint32(LogLines.size()) - 1); };
    const std::vector<qreal> widths = TextWidths(tree->font(), texts, breath);
    const qreal widest = widths.empty() ? 0 : *std::max_element(widths.begin(), widths.end());
    std::vector<qreal> sized;
    QStyleOptionViewItem option;
    option.initFrom(tree);
    int needed = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        // Room for where the item's layout rounds otherwise.
        if (widths[r] < widest - 2 || std::find(sized.begin(), sized.end(), widths[r]) != sized.end()) continue;
        sized.push_back(widths[r]);
        const QModelIndex node = TreeModels[size_t(t)]->NodeIndex(runs[r]);
        const int right = tree->visualRect(node).left() + tree->horizontalScrollBar()->value() +
                          tree->itemDelegateForIndex(node)->sizeHint(option, node).width();
        needed = std::max(needed, right);
    }
    if (needed == 0) return;
    // The pane's frame, and room for the vertical scroll bar it will show.
    needed += 2 * tree->frameWidth() + tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree) + 4;
    const qint32 wanted = std::min(qint32(needed) * TwipsPerPixel, qint32(kMaxTree));
    const qint32 d = wanted - qint32(tree->width()) * TwipsPerPixel;
    if (d > 0) ChangeWidths(d, t);
}

void EnvLogFrm::ShowNewestRunWhenShown() {
    const int t = SSTab1->currentIndex();
    // A hidden view would lay out all its rows for nothing, against a size it may not have.
    if (t < 0 || t > 4 || !newestRunPending_[size_t(t)] || !ListView1[size_t(t)]->isVisible()) return;
    newestRunPending_[size_t(t)] = false;
    ShowNewestRun(t);
}

void EnvLogFrm::ShowNewestRun(int t) {
    const LogTab& tab = LogTabs[size_t(t)];
    LogListView* list = ListView1[size_t(t)];
    const std::span<const qint32> runs = tab.Children(0);
    if (runs.empty()) {
        list->scrollToBottom();
        return;
    }
    const qint32 run = runs.back();
    const QModelIndex node = TreeModels[size_t(t)]->NodeIndex(run);
    TreeView1[size_t(t)]->selectionModel()->setCurrentIndex(node, QItemSelectionModel::NoUpdate);
    TreeView1[size_t(t)]->scrollTo(node);
    const qint32 row = tab.Nodes[size_t(run)].TagRow;
    if (row >= 1 && row <= tab.RowCount())
        list->scrollTo(ListModels[size_t(t)]->index(row - 1, 0), QAbstractItemView::PositionAtTop);
}

void EnvLogFrm::CloseIt_Click() { reject(); }

void EnvLogFrm::Aboutit_Click() {
    AboutFrm about(this);
    ShowModal(&about);
}

void EnvLogFrm::HelpIt_Click() { ShowHelp(HelpContextID, false); }

void EnvLogFrm::done(int result) {
    // A fill of the tabs still running ends at its next breath.
    stopRest_ = true;
    fillPending_.fill(false);
    if (!unloaded_) Form_Unload();
    QDialog::done(result);
}

void EnvLogFrm::Form_Unload() {
    unloaded_ = true;
    Timer1->stop();
    SaveFormPosition(this, QString());
    SetRegString(HKEY_CURRENT_USER, GetProgramRegRoot() + kTreeWidthKey, kWidthTree,
                 Str(qint64(TreeView1[0]->width()) * TwipsPerPixel), MayExist);
}

// ---- Tree and list ----

void EnvLogFrm::ListView1_ItemClick(int t, qint32 row) { TabSelectedRow[size_t(t)] = row; }

void EnvLogFrm::TreeView1_NodeClick(int t, qint32 node) {
    TabSelectedNode[size_t(t)] = node;
    const LogTab& tab = LogTabs[size_t(t)];
    const qint32 r = size_t(node) < tab.Nodes.size() ? tab.Nodes[size_t(node)].TagRow : 0;
    LogListView* list = ListView1[size_t(t)];
    list->clearSelection();
    const qint32 rows = tab.RowCount();
    if (r + 10 < rows) list->scrollTo(ListModels[size_t(t)]->index(r + 10 - 1, 0));
    if (r != 0 && r <= rows) {
        const QModelIndex i = ListModels[size_t(t)]->index(r - 1, 0);
        list->scrollTo(i);
        list->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

void EnvLogFrm::FindCmd_Click(int index) {
    const int t = SSTab1->currentIndex();
    if (t < 0 || t >= HistoryTab) return;
    const QString search = Text1->text().toUpper();
    const LogTab& tab = LogTabs[size_t(t)];
    qint32 first = 1;
    if (index == 1 && TabSelectedRow[size_t(t)] >= 1 && TabSelectedRow[size_t(t)] <= tab.RowCount())
        first = TabSelectedRow[size_t(t)] + 1;
    const qint32 found = FindRow(tab, first, MessageFinder(search));
    if (found == 0) {
        MsgBox(QStringLiteral("Text not found"), vbOKOnly);
        return;
    }
    ListView1_ItemClick(t, found);
    const QModelIndex i = ListModels[size_t(t)]->index(found - 1, 0);
    ListView1[size_t(t)]->selectionModel()->setCurrentIndex(
        i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ListView1[size_t(t)]->scrollTo(i);
}

std::vector<qint32> EnvLogFrm::SelectedRows(int t) const {
    std::vector<qint32> rows;
    for (const QModelIndex& i : ListView1[size_t(t)]->selectionModel()->selectedRows()) rows.push_back(i.row() + 1);
    std::sort(rows.begin(), rows.end());
    return rows;
}

void EnvLogFrm::Command1_Click() {
    const int t = SSTab1->currentIndex();
    if (t == HistoryTab) return;
    CaptureListView(ListView1[size_t(t)], ListView1[size_t(t)]->header(), true);
    ShowPrintDialog(QStringLiteral("Result Summary"), false);
}

void EnvLogFrm::ShowTimes_Click() {
    if (DeferWhileFilling([this] { ShowTimes_Click(); })) return;
    for (int t = 0; t <= 2; ++t) {
        // A tab not filled yet takes the tick when it is filled.
        if (fillPending_[size_t(t)]) continue;
        if (LogTabs[size_t(t)].Nodes.empty()) return;  // a tree without nodes ends the command
        LogTabs[size_t(t)].ShowTimesChanged(ShowTimes->isChecked(),
                                            [this, t](qint32 n) { TreeModels[size_t(t)]->NodeChanged(n); });
    }
}

void EnvLogFrm::ResetCols_Click() {
    for (int t = 0; t <= 2; ++t)
        for (int c = 1; c <= 4; ++c)
            ListView1[size_t(t)]->setColumnWidth(c - 1, DefaultColumnWidths[size_t(c)] / TwipsPerPixel);
}

void EnvLogFrm::PreferenceTypes_Click(int t) {
    if (FillingPreferenceTypes) return;
    if (DeferWhileFilling([this, t] { PreferenceTypes_Click(t); })) return;
    fillPending_[size_t(t)] = false;
    ProgressBase = 0;
    TabCount = 1;
    ScopedWaitCursor wait;
    ProcessTab(t);
}

// ---- The splitter between tree and list ----

void EnvLogFrm::ChangeWidths(qint32 d, int tab) {
    const int t = tab < 0 ? SSTab1->currentIndex() : tab;
    if (t < 0 || t > 4) return;
    LayoutTable[size_t(t)].BaseWidth += d;
    LayoutTable[size_t(t + 5)].BaseLeft += d;
    LayoutTable[size_t(t + 5)].BaseWidth -= d;
    ResizeFormControls(Client, LayoutTable);
}

qint32 EnvLogFrm::SplitterWidth(qint32 x) const {
    const int t = SSTab1->currentIndex();
    const qint32 w = LayoutTable[size_t(t)].BaseWidth;
    const qint32 wanted = std::clamp(x - SplitterDragStart + w, qint32(kMinTree), qint32(kMaxTree));
    return wanted - w;
}

void EnvLogFrm::SplitterMouse(int t, QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    QWidget* page = SSTab1->widget(t);
    const qint32 x = qint32(std::lround(mouse->position().x() * TwipsPerPixel));
    switch (event->type()) {
        case QEvent::MouseMove: {
            if (mouse->buttons() == Qt::NoButton) SplitterDragging = false;
            if (SplitterDragging) {
                const qint32 d = SplitterWidth(x);
                if (d != 0) ChangeWidths(d);
                SplitterDragStart += d;
                break;
            }
            const QRect tree = TreeView1[size_t(t)]->geometry();
            const int listLeft = ListView1[size_t(t)]->geometry().left();
            const int px = int(mouse->position().x());
            if (px > tree.right() && px < listLeft)
                page->setCursor(Qt::SplitHCursor);
            else
                page->unsetCursor();
            break;
        }
        case QEvent::MouseButtonPress:
            if (page->cursor().shape() == Qt::SplitHCursor && page->testAttribute(Qt::WA_SetCursor)) {
                SplitterDragging = true;
                treeWidthChosen_ = true;
                SplitterDragStart = x;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (SplitterDragging) {
                ChangeWidths(SplitterWidth(x));
                SplitterDragging = false;
            }
            page->unsetCursor();
            break;
        default: break;
    }
}

bool EnvLogFrm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseMove || type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
        for (int t = 0; t < 5; ++t)
            if (watched == SSTab1->widget(t)) SplitterMouse(t, event);
    } else if (watched == Client && type == QEvent::Resize) {
        ResizeFormControls(Client, LayoutTable);
    } else if (watched == Client && type == QEvent::Paint && !painted_) {
        // The first load waits for the window's first screen, not for the
        // whole of Timer1's interval: it starts once this paint has reached
        // the display (not when the timer was stopped).
        painted_ = true;
        QTimer::singleShot(0, this, [this] {
            if (Timer1->isActive()) Timer1_Timer();
        });
    }
    return QDialog::eventFilter(watched, event);
}

void ShowLogViewerWindow(bool noEdit, const QString& machineName, bool byFile, const QString& filename) {
    if (LogViewerWindow) {
        LogViewerWindow->raise();
        LogViewerWindow->activateWindow();
        return;
    }
    EnvLogFrm::NoEdit = noEdit;
    EnvLogFrm::MachineName = machineName;
    EnvLogFrm::ByFile = byFile;
    EnvLogFrm::Filename = filename;
    EnvLogFrm window(QApplication::activeWindow());
    LogViewerWindow = &window;
    ShowModal(&window);
}
