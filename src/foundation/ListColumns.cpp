#include "foundation/ListColumns.h"

#include "foundation/WindowsMngmt.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QHelpEvent>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolTip>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace {
// Room beyond the measured contents, so a fitted cell is not cut by a
// rounding of the style's margins.
constexpr int kSlack = 6;

// What the list remembers of its columns, as a child object of the list.
class ColumnMemory : public QObject {
public:
    explicit ColumnMemory(QTreeWidget* list) : QObject(list) { setObjectName(QStringLiteral("ColumnMemory")); }
    struct Fitted {
        QString title;
        int width = 0;
    };
    std::set<int> stored;
    std::map<int, Fitted> fitted;
    // Each fitted column's measure of its rows and title, uncapped: the
    // width it gets back, up to its share, when the list widens again.
    std::map<int, int> natural;
    bool allInSight = false;  // the last fit kept every column in sight
    std::map<int, int> design;
    // The free width given to the last column beyond its own, and that column.
    int stretchColumn = -1;
    int stretch = 0;
    // The list's main text column, which takes the free width when it
    // shows; -1: the last column.
    int mainColumn = -1;
    bool stretching = false;  // the width change is the stretch's own
    bool watched = false;
};

ColumnMemory* MemoryOf(const QTreeWidget* list, bool create) {
    auto* memory = list->findChild<ColumnMemory*>(QStringLiteral("ColumnMemory"), Qt::FindDirectChildrenOnly);
    if (!memory && create) memory = new ColumnMemory(const_cast<QTreeWidget*>(list));
    return memory;
}

// Shows the whole text of a cell that its column cuts.
class CutCellTipDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event && view && event->type() == QEvent::ToolTip && index.isValid()) {
            const QString text = index.data(Qt::DisplayRole).toString();
            // A cell's own tooltip says more than its text: it stays.
            if (!text.isEmpty() && index.data(Qt::ToolTipRole).toString().isEmpty() &&
                sizeHint(option, index).width() > option.rect.width()) {
                QToolTip::showText(event->globalPos(), Qt::convertFromPlainText(TipText(text), Qt::WhiteSpaceNoWrap),
                                   view->viewport(), option.rect);
                return true;
            }
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
};

// The last column that shows.
int LastShownColumn(const QTreeWidget* list) {
    const QHeaderView* header = list->header();
    for (int v = header->count() - 1; v >= 0; --v) {
        const int c = header->logicalIndex(v);
        if (!list->isColumnHidden(c) && list->columnWidth(c) > 0) return c;
    }
    return -1;
}

// Gives the list's free width to its last column, or takes back what an
// earlier stretch gave it when the list narrows; a width the user gave the
// column is its own from then on.
void StretchIntoFreeWidth(QTreeWidget* list, ColumnMemory* memory) {
    const int main = memory->mainColumn;
    const int last = main >= 0 && main < list->columnCount() && !list->isColumnHidden(main) &&
                             list->columnWidth(main) - (memory->stretchColumn == main ? memory->stretch : 0) > 0
                         ? main
                         : LastShownColumn(list);
    if (memory->stretchColumn != last) {
        if (memory->stretchColumn >= 0 && memory->stretchColumn < list->columnCount() && memory->stretch > 0) {
            memory->stretching = true;
            list->setColumnWidth(memory->stretchColumn, list->columnWidth(memory->stretchColumn) - memory->stretch);
            memory->stretching = false;
        }
        memory->stretchColumn = last;
        memory->stretch = 0;
    }
    if (last < 0) return;
    int total = 0;
    for (int c = 0; c < list->columnCount(); ++c)
        if (!list->isColumnHidden(c)) total += list->columnWidth(c);
    const int own = list->columnWidth(last) - memory->stretch;
    const int free = list->viewport()->width() - (total - memory->stretch);
    const int stretch = std::max(0, free);
    if (stretch == memory->stretch) return;
    memory->stretching = true;
    list->setColumnWidth(last, own + stretch);
    memory->stretching = false;
    memory->stretch = stretch;
}

void RefitToWidth(QTreeWidget* list, ColumnMemory* memory);

// Watches the list's width and the user's column changes for the stretch.
class StretchWatch : public QObject {
public:
    StretchWatch(QTreeWidget* list, ColumnMemory* memory) : QObject(memory), list_(list), memory_(memory) {
        list->viewport()->installEventFilter(this);
        connect(list->header(), &QHeaderView::sectionResized, this, [this](int column, int, int) {
            if (memory_->stretching || column != memory_->stretchColumn) return;
            memory_->stretch = 0;  // the user's width now
        });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) RefitToWidth(list_, memory_);
        return false;
    }

private:
    QTreeWidget* list_;
    ColumnMemory* memory_;
};

// Shows the whole title of a header section that its width cuts. A title
// with a tooltip of its own keeps that one.
class CutHeaderTipFilter : public QObject {
public:
    explicit CutHeaderTipFilter(QHeaderView* header) : QObject(header), header_(header) {
        setObjectName(QStringLiteral("CutHeaderTips"));
        header->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::ToolTip) return false;
        const auto* help = static_cast<QHelpEvent*>(event);
        const QAbstractItemModel* model = header_->model();
        const Qt::Orientation orientation = header_->orientation();
        const int pos = orientation == Qt::Horizontal ? help->pos().x() : help->pos().y();
        const int section = header_->logicalIndexAt(pos);
        if (!model || section < 0) return false;
        if (!model->headerData(section, orientation, Qt::ToolTipRole).toString().isEmpty()) return false;
        const QString text = model->headerData(section, orientation, Qt::DisplayRole).toString();
        if (text.isEmpty() || !HeaderCutsTitle(header_, section)) return false;
        const int start = header_->sectionViewportPosition(section);
        const QRect rect = orientation == Qt::Horizontal
                               ? QRect(start, 0, header_->sectionSize(section), header_->viewport()->height())
                               : QRect(0, start, header_->viewport()->width(), header_->sectionSize(section));
        QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(TipText(text), Qt::WhiteSpaceNoWrap),
                           header_->viewport(), rect);
        return true;
    }

private:
    QHeaderView* header_;
};

bool IsLineBreakAfter(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('|') || c == QLatin1Char('>') || c == QLatin1Char(',') ||
           c == QLatin1Char(';') || c == QLatin1Char('\\') || c == QLatin1Char('/');
}
}  // namespace

void MarkStoredColumnWidth(QTreeWidget* list, int column0) {
    if (list) MemoryOf(list, true)->stored.insert(column0);
}

bool HasStoredColumnWidth(const QTreeWidget* list, int column0) {
    const ColumnMemory* memory = list ? MemoryOf(list, false) : nullptr;
    return memory && memory->stored.count(column0) != 0;
}

void NoteDesignColumnWidths(QTreeWidget* list) {
    if (!list) return;
    ColumnMemory* memory = MemoryOf(list, true);
    for (int c = 0; c < list->columnCount(); ++c) memory->design[c] = ColumnOwnWidth(list, c);
}

bool ColumnWidthIsUsers(const QTreeWidget* list, int column0) {
    const ColumnMemory* memory = list ? MemoryOf(list, false) : nullptr;
    if (!memory || memory->stored.count(column0)) return true;
    const int width = ColumnOwnWidth(list, column0);
    const auto fitted = memory->fitted.find(column0);
    if (fitted != memory->fitted.end()) return fitted->second.width != width;
    const auto design = memory->design.find(column0);
    return design == memory->design.end() || design->second != width;
}

int ColumnOwnWidth(const QTreeWidget* list, int column0) {
    if (!list) return 0;
    const ColumnMemory* memory = MemoryOf(list, false);
    const int width = list->columnWidth(column0);
    return memory && memory->stretchColumn == column0 ? width - memory->stretch : width;
}

void UseFreeWidth(QTreeWidget* list) {
    if (!list) return;
    ColumnMemory* memory = MemoryOf(list, true);
    if (!memory->watched) {
        memory->watched = true;
        new StretchWatch(list, memory);
        ShowCutHeaderTips(list->header());
    }
    StretchIntoFreeWidth(list, memory);
}

void ForgetColumnWidths(QTreeWidget* list) {
    if (ColumnMemory* memory = list ? MemoryOf(list, false) : nullptr) {
        memory->stored.clear();
        memory->fitted.clear();
    }
}

namespace {
// Takes back the free width lent to the last column: fits work on the
// columns' own widths.
void TakeBackStretch(QTreeWidget* list, ColumnMemory* memory) {
    if (memory->stretchColumn >= 0 && memory->stretchColumn < list->columnCount() && memory->stretch > 0) {
        memory->stretching = true;
        list->setColumnWidth(memory->stretchColumn, list->columnWidth(memory->stretchColumn) - memory->stretch);
        memory->stretching = false;
        memory->stretch = 0;
    }
}

// Sizes the given columns to their measure, capped at their share of the
// list's present width, then, for a list that keeps every column in sight,
// lets the widest give up width until all are in sight (none below its
// title: a cut cell shows its tip). Notes the widths as fitted ones.
void SizeFittedColumns(QTreeWidget* list, ColumnMemory* memory, const std::vector<int>& columns) {
    QHeaderView* header = list->header();
    const int widest = std::max(1, int(list->contentsRect().width() * FittedColumnShare));
    memory->stretching = true;
    for (int c : columns) {
        const int width = std::max(header->sectionSizeHint(c), std::min(memory->natural[c], widest));
        if (width != list->columnWidth(c)) list->setColumnWidth(c, width);
    }
    int total = 0;
    for (int c = 0; c < list->columnCount(); ++c)
        if (!list->isColumnHidden(c)) total += list->columnWidth(c);
    const int room = list->viewport()->width();
    if (memory->allInSight && total > room && room > 0 && !columns.empty()) {
        int others = total;
        std::vector<std::pair<int, int>> widthAndFloor;
        for (int c : columns) {
            others -= list->columnWidth(c);
            widthAndFloor.emplace_back(list->columnWidth(c),
                                       std::min(list->columnWidth(c), header->sectionSizeHint(c)));
        }
        const int available = room - others;
        auto capped = [&](int cap) {
            int sum = 0;
            for (const auto& [w, floor] : widthAndFloor) sum += std::max(floor, std::min(w, cap));
            return sum;
        };
        int low = 0, high = 0;
        for (const auto& [w, floor] : widthAndFloor) high = std::max(high, w);
        // The largest cap whose columns fit.
        while (low < high) {
            const int mid = (low + high + 1) / 2;
            if (capped(mid) <= available)
                low = mid;
            else
                high = mid - 1;
        }
        for (size_t i = 0; i < columns.size(); ++i) {
            const auto& [w, floor] = widthAndFloor[i];
            const int width = std::max(floor, std::min(w, low));
            if (width != w) list->setColumnWidth(columns[i], width);
        }
    }
    // Width the columns leave free goes first to those the share held below
    // their measure (a long name beside a short source), in their order;
    // only what is left over stretches the last column.
    int used = 0;
    for (int c = 0; c < list->columnCount(); ++c)
        if (!list->isColumnHidden(c)) used += list->columnWidth(c);
    for (int c : columns) {
        const int free = room - used;
        if (free <= 0) break;
        const int wanted = memory->natural[c] - list->columnWidth(c);
        if (wanted <= 0) continue;
        const int given = std::min(wanted, free);
        list->setColumnWidth(c, list->columnWidth(c) + given);
        used += given;
    }
    memory->stretching = false;
    for (int c : columns) memory->fitted[c] = {list->headerItem()->text(c), list->columnWidth(c)};
}

// The list's width changed: the fitted columns the user left alone are
// sized again for it (a wider list shows more of a column the fit had to
// cut), then the free width goes to the last column.
void RefitToWidth(QTreeWidget* list, ColumnMemory* memory) {
    std::vector<int> columns;
    for (const auto& [c, fitted] : memory->fitted) {
        const int own = ColumnOwnWidth(list, c);
        if (c < list->columnCount() && !memory->stored.count(c) && !list->isColumnHidden(c) &&
            memory->natural.count(c) && fitted.title == list->headerItem()->text(c) && fitted.width == own)
            columns.push_back(c);
    }
    if (!columns.empty()) {
        TakeBackStretch(list, memory);
        SizeFittedColumns(list, memory, columns);
    }
    StretchIntoFreeWidth(list, memory);
}
}  // namespace

namespace {
// The fit of FitColumnsToContents with each column's measure of its rows
// taken from measure.
void FitColumnsByMeasure(QTreeWidget* list, bool allInSight, const std::function<int(int)>& measure) {
    if (!list || list->topLevelItemCount() == 0) return;
    ColumnMemory* memory = MemoryOf(list, true);
    TakeBackStretch(list, memory);
    QHeaderView* header = list->header();
    std::vector<int> fittedNow;
    for (int c = 0; c < list->columnCount(); ++c) {
        if (memory->stored.count(c) || list->isColumnHidden(c)) continue;
        const QString title = list->headerItem()->text(c);
        const int current = list->columnWidth(c);
        auto known = memory->fitted.find(c);
        const bool sameColumn = known != memory->fitted.end() && known->second.title == title;
        // Moved by hand since it was fitted: the user's width stays.
        if (sameColumn && known->second.width != current) continue;
        memory->natural[c] = std::max(header->sectionSizeHint(c), measure(c));
        fittedNow.push_back(c);
    }
    memory->allInSight = allInSight;
    SizeFittedColumns(list, memory, fittedNow);
    UseFreeWidth(list);
}
}  // namespace

void FitColumnsToContents(QTreeWidget* list, bool allInSight) {
    // The view's measure of the rows (public where the view is seen as an item view).
    FitColumnsByMeasure(list, allInSight, [list](int c) {
        return static_cast<const QAbstractItemView*>(list)->sizeHintForColumn(c) + kSlack;
    });
}

void FitColumnsToWidths(QTreeWidget* list, std::span<const int> widths, bool allInSight) {
    FitColumnsByMeasure(list, allInSight,
                        [widths](int c) { return size_t(c) < widths.size() ? widths[size_t(c)] : 0; });
}

bool HeaderCutsTitle(const QHeaderView* header, int section) {
    if (!header || section < 0 || section >= header->count() || header->isSectionHidden(section)) return false;
    // The header's own measure of the title, with its margins and the room
    // of a sort arrow.
    return header->sectionSizeHint(section) > header->sectionSize(section);
}

void ShowCutHeaderTips(QHeaderView* header) {
    if (header && !header->findChild<QObject*>(QStringLiteral("CutHeaderTips"), Qt::FindDirectChildrenOnly))
        new CutHeaderTipFilter(header);
}

void ShowCutCellTips(QAbstractItemView* view) {
    if (view) view->setItemDelegate(new CutCellTipDelegate(view));
}

void UseFreeWidthIn(QTreeWidget* list, int column0) {
    if (!list) return;
    MemoryOf(list, true)->mainColumn = column0;
    UseFreeWidth(list);
}

QString TipText(const QString& text) {
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (pos < n) {
        if (lines.size() == TipMaxLines) {
            lines << QStringLiteral("... (%1 more characters)").arg(n - pos);
            break;
        }
        qsizetype end = text.indexOf(QLatin1Char('\n'), pos);
        if (end < 0) end = n;
        if (end - pos <= TipLineLength) {
            QString line = text.mid(pos, end - pos);
            if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
            lines << line;
            pos = end + 1;
            continue;
        }
        // A long line breaks after the last blank or separator in its second
        // half, else at the length itself (never inside a surrogate pair).
        qsizetype cut = pos + TipLineLength;
        for (qsizetype i = cut; i > pos + TipLineLength / 2; --i)
            if (IsLineBreakAfter(text[i - 1])) {
                cut = i;
                break;
            }
        if (text[cut - 1].isHighSurrogate()) --cut;
        lines << text.mid(pos, cut - pos);
        pos = cut;
    }
    return lines.join(QLatin1Char('\n'));
}

void SetDesignedColumns(QTreeWidget* list, std::span<const DesignedColumn> columns) {
    QStringList headers;
    for (const DesignedColumn& c : columns) headers << QString::fromLatin1(c.header);
    list->setHeaderLabels(headers);
    for (int c = 0; c < int(columns.size()); ++c) {
        list->setColumnWidth(c, TwipsToPixels(columns[size_t(c)].twips));
        if (columns[size_t(c)].right) list->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
}
