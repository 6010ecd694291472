#include "foundation/ListColumns.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QHelpEvent>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolTip>
#include <QTreeWidget>

#include <algorithm>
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
    std::map<int, int> design;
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
            if (!text.isEmpty() && sizeHint(option, index).width() > option.rect.width()) {
                QToolTip::showText(event->globalPos(), Qt::convertFromPlainText(TipText(text), Qt::WhiteSpaceNoWrap),
                                   view->viewport(), option.rect);
                return true;
            }
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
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
    for (int c = 0; c < list->columnCount(); ++c) memory->design[c] = list->columnWidth(c);
}

bool ColumnWidthIsUsers(const QTreeWidget* list, int column0) {
    const ColumnMemory* memory = list ? MemoryOf(list, false) : nullptr;
    if (!memory || memory->stored.count(column0)) return true;
    const int width = list->columnWidth(column0);
    const auto fitted = memory->fitted.find(column0);
    if (fitted != memory->fitted.end()) return fitted->second.width != width;
    const auto design = memory->design.find(column0);
    return design == memory->design.end() || design->second != width;
}

void ForgetColumnWidths(QTreeWidget* list) {
    if (ColumnMemory* memory = list ? MemoryOf(list, false) : nullptr) {
        memory->stored.clear();
        memory->fitted.clear();
    }
}

void FitColumnsToContents(QTreeWidget* list) {
    if (!list || list->topLevelItemCount() == 0) return;
    ColumnMemory* memory = MemoryOf(list, true);
    const int widest = std::max(1, int(list->contentsRect().width() * FittedColumnShare));
    QHeaderView* header = list->header();
    for (int c = 0; c < list->columnCount(); ++c) {
        if (memory->stored.count(c) || list->isColumnHidden(c)) continue;
        const QString title = list->headerItem()->text(c);
        const int current = list->columnWidth(c);
        auto known = memory->fitted.find(c);
        const bool sameColumn = known != memory->fitted.end() && known->second.title == title;
        // Moved by hand since it was fitted: the user's width stays.
        if (sameColumn && known->second.width != current) continue;
        // The view's measure of the rows (public where the view is seen as an item view).
        const int rows = static_cast<const QAbstractItemView*>(list)->sizeHintForColumn(c);
        const int contents = std::min(rows + kSlack, widest);
        const int width = std::max(header->sectionSizeHint(c), contents);
        if (width != current) list->setColumnWidth(c, width);
        memory->fitted[c] = {title, list->columnWidth(c)};
    }
}

void ShowCutCellTips(QTreeWidget* list) {
    if (list) list->setItemDelegate(new CutCellTipDelegate(list));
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
