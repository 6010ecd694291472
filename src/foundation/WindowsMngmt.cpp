#include "foundation/WindowsMngmt.h"

#include "foundation/ButtonRow.h"
#include "foundation/ListColumns.h"
#include "foundation/Regedit.h"
#include "foundation/RegeditOK.h"
#include "platform/Help.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "platform/Win32Errors.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcutEvent>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <cmath>

namespace {
int ToPixels(double twips) { return static_cast<int>(std::lround(twips / TwipsPerPixel)); }

QString WindowName(const QWidget* window) {
    QString name = window->objectName();
    return name.isEmpty() ? QString::fromLatin1(window->metaObject()->className()) : name;
}

QString WindowKey(const QWidget* window, const QString& key) {
    return key.isEmpty() ? GetProgramRegRoot() + QLatin1Char('\\') + WindowName(window) : key;
}

// Missing keys and values, and denied access, read as empty without a message.
double ReadNumber(const QString& keyPath, const QString& valueName) {
    return LeadingNumber(GetRegString(HKEY_CURRENT_USER, keyPath, valueName, MayExist, IgnoreAccessDenied, false));
}

// A window's layout table may be declared on the window or on the client
// widget that holds its controls (a main window's central widget, below the
// menu and tool bars): the minimum size is the whole window's, the growth
// that moves the controls is that of the client area.
QWidget* OuterWindow(QWidget* window) { return window->window(); }

QWidget* ClientArea(QWidget* window) {
    if (auto* main = qobject_cast<QMainWindow*>(window))
        if (main->centralWidget()) return main->centralWidget();
    return window;
}

// The available area of the display a point (a stored window corner, a
// window's centre) lies on, so a window on a display left of or above the
// main one stays there; a point on no display (one that has been removed)
// comes back onto the main one.
QRect StoredWindowArea(const QPoint& corner) {
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().contains(corner)) return screen->availableGeometry();
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->availableGeometry() : QRect();
}

// Platforms without a window manager (offscreen, minimal) draw no frame.
bool HasWindowManager() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// The frame a window is given before the window manager has drawn it: a
// title bar and thin borders.
QMargins AssumedFrameMargins(const QWidget* window) {
    if (window->isWindow() && !(window->windowFlags() & Qt::FramelessWindowHint) && HasWindowManager())
        return {4, 30, 4, 4};
    return {};
}

// The frame round a window's client area; before the window is first shown
// Qt does not know it yet, so a title bar and thin borders are assumed.
QMargins FrameMargins(const QWidget* window) {
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    if (window->isVisible() && outer != inner)
        return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                outer.bottom() - inner.bottom()};
    return AssumedFrameMargins(window);
}

bool IsNormalState(const QWidget* window) {
    return !(window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

// Whether the window manager has put its frame round the shown window, so
// its true size is known.
bool FrameSettled(const QWidget* window) {
    return window->isVisible() && window->frameGeometry() != window->geometry();
}

// The window that owns a window: the one it was opened over, else the
// active window, else none (the screen).
QWidget* OwnerOf(QWidget* window) {
    if (QWidget* parent = window->parentWidget()) return parent->window();
    QWidget* active = QApplication::activeWindow();
    return active && active != window && active->isVisible() ? active : nullptr;
}

// Moves the window so its frame's rectangle goes from where it is by the
// offset; pos() and move() agree on what they place, whatever the platform.
void MoveFrameBy(QWidget* window, const QPoint& offset) {
    if (!offset.isNull()) window->move(window->pos() + offset);
}

// Makes the window, frame and all, lie wholly on the available part of the
// screen its centre is on: smaller where it is larger than that (never
// below its minimum), moved in where it reaches past an edge. The frame is
// the real one once the window manager has drawn it, else the assumed one.
void PullOntoScreen(QWidget* window, bool realFrame) {
    if (!IsNormalState(window)) return;
    const QMargins frame = realFrame ? FrameMargins(window) : AssumedFrameMargins(window);
    const QRect area = StoredWindowArea(QRect(window->pos(), window->size()).center());
    if (area.isEmpty()) return;
    const int width =
        std::max(window->minimumWidth(), std::min(window->width(), area.width() - frame.left() - frame.right()));
    const int height =
        std::max(window->minimumHeight(), std::min(window->height(), area.height() - frame.top() - frame.bottom()));
    if (width != window->width() || height != window->height()) window->resize(width, height);
    // A window whose layout table keeps it larger than the screen stays as
    // large: its corner then goes to the area's corner. Where it lies is
    // the drawn frame's place once the window manager has drawn it, else
    // the frame corner move() takes (as a stored place gives it) and the
    // assumed frame round the size.
    const QRect outer =
        realFrame
            ? window->frameGeometry()
            : QRect(window->pos(), window->size() + QSize(frame.left() + frame.right(), frame.top() + frame.bottom()));
    QPoint offset;
    if (outer.right() > area.right()) offset.rx() = area.right() - outer.right();
    if (outer.left() + offset.x() < area.left()) offset.rx() = area.left() - outer.left();
    if (outer.bottom() > area.bottom()) offset.ry() = area.bottom() - outer.bottom();
    if (outer.top() + offset.y() < area.top()) offset.ry() = area.top() - outer.top();
    MoveFrameBy(window, offset);
}

// Centres the window, frame and all, on its owner, or on the screen.
void CentreOnOwner(QWidget* window) {
    const QMargins frame = AssumedFrameMargins(window);
    const QRect outer(window->pos(),
                      window->size() + QSize(frame.left() + frame.right(), frame.top() + frame.bottom()));
    QPoint centre;
    if (const QWidget* owner = OwnerOf(window)) {
        centre = owner->frameGeometry().center();
    } else {
        const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        if (!screen) return;
        centre = screen->availableGeometry().center();
    }
    MoveFrameBy(window, centre - outer.center());
}

// Places a window as it is first shown: one without a stored place centred
// on its owner (or the screen), every one pulled wholly onto the screen;
// and once more when the window manager's frame round it is known, which
// on a desktop comes only after the window is shown.
class FirstShowPlacement : public QObject {
public:
    FirstShowPlacement(QWidget* window, bool centre) : QObject(window), centre_(centre) {
        setObjectName(QStringLiteral("FirstShowPlacement"));
        window->installEventFilter(this);
    }
    void SetCentre(bool centre) { centre_ = centre; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = static_cast<QWidget*>(watched);
        const QEvent::Type type = event->type();
        if (placing_) return false;  // the moves and resizes of the placing itself
        if (type == QEvent::Show && !shown_) {
            shown_ = true;
            // Without a window manager no frame is to come: placed once.
            const bool last = !HasWindowManager();
            if (last) window->removeEventFilter(this);
            placing_ = true;
            if (centre_ && IsNormalState(window)) CentreOnOwner(window);
            PullOntoScreen(window, false);
            placing_ = false;
            if (last) deleteLater();
        } else if (shown_ && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) &&
                   FrameSettled(window)) {
            window->removeEventFilter(this);
            PullOntoScreen(window, true);
            deleteLater();
        }
        return false;
    }

private:
    bool centre_ = false;
    bool shown_ = false;
    bool placing_ = false;
};

void PlaceOnFirstShow(QWidget* window, bool centre) {
    if (auto* placement =
            window->findChild<FirstShowPlacement*>(QStringLiteral("FirstShowPlacement"), Qt::FindDirectChildrenOnly)) {
        placement->SetCentre(centre);
        return;
    }
    if (window->isVisible()) {
        if (centre) CentreOnOwner(window);
        PullOntoScreen(window, FrameSettled(window));
        return;
    }
    new FirstShowPlacement(window, centre);
}
}  // namespace

// ---- Window geometry and layout tables ----
//
// A window's stored size is its size inside the frame and its position that
// of the frame's corner: Qt sets both exactly before the window is shown, when
// the frame is not yet known, so a window reopens at the very size it had.

QRect TwipsRect(int left, int top, int width, int height) {
    return {left / TwipsPerPixel, top / TwipsPerPixel, width / TwipsPerPixel, height / TwipsPerPixel};
}

QLabel* MakeWrappedLabel(QWidget* parent, const char* name, const QString& text, const QRect& at) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(at);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

ScopedWaitCursor::ScopedWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }

void ScopedWaitCursor::Restore() {
    if (on_) QGuiApplication::restoreOverrideCursor();
    on_ = false;
}

QPushButton* MakeCommandButton(QWidget* parent, const QString& name, const QString& text, const QRect& at) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(at);
    button->setAutoDefault(false);
    return button;
}

QLabel* MakeNamedLabel(QWidget* parent, const QString& name, const QString& text, const QRect& at) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(at);
    return label;
}

QPushButton* MakeNamedButton(QWidget* parent, const QString& name, const QString& text, const QRect& at) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(at);
    return button;
}

QLabel* MakeNamedLabel(QWidget* parent, const QString& name, short index, const QString& text, const QRect& at) {
    QLabel* label = MakeNamedLabel(parent, name, text, at);
    if (index >= 0) SetControlArrayMember(label, name, index);
    return label;
}

QPushButton* MakeNamedButton(QWidget* parent, const QString& name, short index, const QString& text, const QRect& at) {
    QPushButton* button = MakeNamedButton(parent, name, text, at);
    if (index >= 0) SetControlArrayMember(button, name, index);
    return button;
}

namespace {
// Takes the bar's Alt-letter shortcuts before the bar does: the bar grabs
// one for every entry, hidden ones too, and a hidden entry that comes first
// swallows the key.
class MenuMnemonicRouter : public QObject {
public:
    explicit MenuMnemonicRouter(QMenuBar* bar) : QObject(bar), bar_(bar) {
        setObjectName(QStringLiteral("MenuMnemonicRouter"));
        bar->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Shortcut) return false;
        const QKeySequence key = static_cast<QShortcutEvent*>(event)->key();
        std::vector<QAction*> takers;
        bool ofAnEntry = false;
        for (QAction* a : bar_->actions()) {
            if (a->isSeparator() || QKeySequence::mnemonic(a->text()) != key) continue;
            ofAnEntry = true;
            if (a->isVisible() && a->isEnabled()) takers.push_back(a);
        }
        if (!ofAnEntry) return false;
        if (takers.empty()) return true;
        // Entries sharing the letter take it in turn, as the bar's own
        // handling of a shared key does.
        size_t next = 0;
        for (size_t i = 0; i < takers.size(); ++i)
            if (takers[i] == last_) next = (i + 1) % takers.size();
        QAction* taker = takers[next];
        last_ = taker;
        if (taker->menu())
            bar_->setActiveAction(taker);
        else
            taker->trigger();
        return true;
    }

private:
    QMenuBar* bar_;
    QPointer<QAction> last_;
};
}  // namespace

void RouteMenuMnemonics(QMenuBar* bar) {
    if (!bar || bar->findChild<MenuMnemonicRouter*>(QStringLiteral("MenuMnemonicRouter"), Qt::FindDirectChildrenOnly))
        return;
    new MenuMnemonicRouter(bar);
}

QMenu* AddNamedMenu(QMenuBar* bar, const QString& name, const QString& text) {
    QMenu* menu = bar->addMenu(text);
    menu->setObjectName(name);
    return menu;
}

QAction* AddNamedItem(QMenu* menu, const QString& name, const QString& text) {
    QAction* item = menu->addAction(text);
    item->setObjectName(name);
    return item;
}

QAction* AddNamedSeparator(QMenu* menu, const QString& name) {
    QAction* separator = menu->addSeparator();
    separator->setObjectName(name);
    return separator;
}

int CaptionWidth(const QPushButton* button, int minimum) {
    if (!button) return minimum;
    // The caption, the style's margins round it and its focus frame.
    QString caption = button->text();
    caption.remove(QLatin1Char('&'));
    return std::max(minimum, button->fontMetrics().horizontalAdvance(caption) + 14);
}

int PlaceButtonsInRow(const std::vector<QPushButton*>& buttons, int left, int gap, int minimum) {
    int x = left;
    for (QPushButton* b : buttons) {
        if (!b) continue;
        const int width = CaptionWidth(b, minimum);
        b->setGeometry(x, b->y(), width, b->height());
        x += width + gap;
    }
    return x - gap;
}

void SetControlArrayMember(QWidget* control, const QString& arrayName, short index) {
    control->setObjectName(arrayName);
    control->setProperty(ControlIndexProperty, int(index));
}

void CaptureFormLayout(QWidget* window, std::vector<FormLayoutEntry>& layout) {
    if (!window || layout.empty()) return;
    const QWidget* outer = OuterWindow(window);
    if (layout[0].MinFormHeight == 0) layout[0].MinFormHeight = outer->height() * TwipsPerPixel;
    if (layout[0].MinFormWidth == 0) layout[0].MinFormWidth = outer->width() * TwipsPerPixel;
    std::vector<QString> names;
    names.reserve(layout.size());
    for (FormLayoutEntry& e : layout) {
        e.ControlSlot = -1;
        e.Control = nullptr;
        names.push_back(e.ControlName.toUpper());
    }
    const QWidget* client = ClientArea(window);
    const int clientWidth = client->width();
    const int clientHeight = client->height();
    const QList<QWidget*> controls = window->findChildren<QWidget*>();
    for (int slot = 0; slot < controls.size(); ++slot) {
        QWidget* control = controls[slot];
        if (control->objectName().isEmpty()) continue;
        const QString name = control->objectName().toUpper();
        const QVariant index = control->property(ControlIndexProperty);
        for (size_t i = 0; i < layout.size(); ++i) {
            FormLayoutEntry& e = layout[i];
            if (names[i].isEmpty() || names[i] != name) continue;
            if (index.isValid() && index.toInt() != e.ControlIndex) continue;
            const QRect g = control->geometry();
            e.BaseHeight = g.height() * TwipsPerPixel;
            e.BaseWidth = g.width() * TwipsPerPixel;
            e.BaseLeft = g.x() * TwipsPerPixel;
            if (e.BaseLeft < ParkedLeftLimit) e.BaseLeft += ParkedOffset;
            e.BaseTop = g.y() * TwipsPerPixel;
            e.BaseClientWidth = clientWidth;
            e.BaseClientHeight = clientHeight;
            e.ControlSlot = static_cast<short>(slot);
            e.Control = control;
        }
    }
    for (FormLayoutEntry& e : layout) {
        if (e.ControlName.isEmpty() || e.ControlSlot != -1) continue;
        MsgBox(QStringLiteral("Form Object ") + e.ControlName + QStringLiteral(" does not exist"), vbOKOnly);
        e.ControlName.clear();
    }
}

void RestoreFormPosition(QWidget* window, const QString& key) {
    if (!window) return;
    const QString path = WindowKey(window, key);
    double width = ReadNumber(path, QStringLiteral("FormWidth"));
    // Nothing stored: the designed size stays, and the window opens in the
    // middle of its owner or of the screen. A size that is not positive
    // cannot be a window's, so it counts as nothing stored.
    double height = width > 0 ? ReadNumber(path, QStringLiteral("FormHeight")) : 0;
    if (width <= 0 || height <= 0) {
        PlaceOnFirstShow(window, true);
        return;
    }
    // A stored place is checked again as the window shows, when its frame
    // and any size its load gave it since are known.
    PlaceOnFirstShow(window, false);
    double top = ReadNumber(path, QStringLiteral("FormTop"));
    double left = ReadNumber(path, QStringLiteral("FormLeft"));
    const QRect area = StoredWindowArea(QPoint(ToPixels(left), ToPixels(top)));
    if (area.isEmpty()) return;
    // The part of the screen that windows may use (task bars and panels left
    // out), in twips; the stored size is inside the frame, so the frame's
    // room is kept as well.
    const QMargins frame = FrameMargins(window);
    const double areaLeft = double(area.left()) * TwipsPerPixel;
    const double areaTop = double(area.top()) * TwipsPerPixel;
    const double areaWidth = double(area.width() - frame.left() - frame.right()) * TwipsPerPixel;
    const double areaHeight = double(area.height() - frame.top() - frame.bottom()) * TwipsPerPixel;
    if (width > areaWidth) width = areaWidth;
    if (height > areaHeight) height = areaHeight;
    // A window never comes back smaller than it may be shown.
    width = std::max(width, double(window->minimumWidth()) * TwipsPerPixel);
    height = std::max(height, double(window->minimumHeight()) * TwipsPerPixel);
    if (top + height > areaTop + areaHeight) top = areaTop + areaHeight - height;
    if (top < areaTop) top = areaTop;
    if (left + width > areaLeft + areaWidth) left = areaLeft + areaWidth - width;
    if (left < areaLeft) left = areaLeft;
    window->resize(ToPixels(width), ToPixels(height));
    window->move(ToPixels(left), ToPixels(top));
}

void ResizeFormControls(QWidget* window, std::vector<FormLayoutEntry>& layout) {
    if (!window || layout.empty()) return;
    QWidget* outer = OuterWindow(window);
    if (IsNormalState(outer)) {
        // Snap back to the minimum size; the resize comes back here for the layout.
        const FormLayoutEntry& first = layout[0];
        if (outer->height() * TwipsPerPixel < first.MinFormHeight) {
            outer->resize(outer->width(), (first.MinFormHeight + TwipsPerPixel - 1) / TwipsPerPixel);
            return;
        }
        if (outer->width() * TwipsPerPixel < first.MinFormWidth) {
            outer->resize((first.MinFormWidth + TwipsPerPixel - 1) / TwipsPerPixel, outer->height());
            return;
        }
    }
    const QWidget* client = ClientArea(window);
    const int clientWidth = client->width();
    const int clientHeight = client->height();
    for (const FormLayoutEntry& e : layout) {
        if (e.ControlName.isEmpty() || !e.Control) continue;
        QWidget* control = e.Control.data();
        const double dW = clientWidth - e.BaseClientWidth;
        const double dH = clientHeight - e.BaseClientHeight;
        const QRect g = control->geometry();
        int x = g.x(), y = g.y(), w = g.width(), h = g.height();
        const double left = e.BaseLeft + dW * TwipsPerPixel * e.LeftShare / 100;
        const double top = e.BaseTop + dH * TwipsPerPixel * e.TopShare / 100;
        const double width = e.BaseWidth + dW * TwipsPerPixel * e.WidthShare / 100;
        const double height = e.BaseHeight + dH * TwipsPerPixel * e.HeightShare / 100;
        if (left >= 0) x = ToPixels(g.x() * TwipsPerPixel < ParkedLeftLimit ? left - ParkedOffset : left);
        if (top > 0) y = ToPixels(top);
        if (width > 0) w = ToPixels(width);
        if (height > 0) h = ToPixels(height);
        // A control with a fixed size keeps it: Qt holds it within its limits.
        if (QRect(x, y, w, h) != g) control->setGeometry(x, y, w, h);
    }
}

void SaveFormPosition(QWidget* window, const QString& key) {
    if (!window) return;
    // A maximised or minimised window stores its normal geometry.
    QRect g = IsNormalState(window) ? window->geometry() : window->normalGeometry();
    if (g.isEmpty()) g = window->geometry();
    const QPoint frameOffset = window->geometry().topLeft() - window->frameGeometry().topLeft();
    const QPoint corner = g.topLeft() - frameOffset;
    const QString path = WindowKey(window, key);
    const std::array<std::pair<QString, QString>, 4> values{{
        {QStringLiteral("FormWidth"), Str(g.width() * TwipsPerPixel)},
        {QStringLiteral("FormHeight"), Str(g.height() * TwipsPerPixel)},
        {QStringLiteral("FormTop"), Str(corner.y() * TwipsPerPixel)},
        {QStringLiteral("FormLeft"), Str(corner.x() * TwipsPerPixel)},
    }};
    // Every write rewrites and syncs the whole hive file, so a value that is
    // already stored as it would be written is left alone: a window closed
    // where it opened writes nothing.
    std::array<QByteArray, 4> stored;
    HKEY handle = 0;
    if (OpenRegKeyQuiet(HKEY_CURRENT_USER, path, KEY_QUERY_VALUE, handle)) {
        for (size_t i = 0; i < values.size(); ++i) {
            quint32 type = 0;
            QByteArray data;
            if (RegQueryValueEx(handle, values[i].first, &type, &data) == ERROR_SUCCESS && type == REG_SZ)
                stored[i] = data;
        }
        RegCloseKey(handle);
    }
    for (size_t i = 0; i < values.size(); ++i)
        if (stored[i].isEmpty() || stored[i] != RegStringData(values[i].second))
            SetRegString(HKEY_CURRENT_USER, path, values[i].first, values[i].second, MayExist);
}

// ---- List views ----

namespace {
const char* const kSortStateProperty = "ListViewSortState";

class SortState : public QObject {
public:
    using QObject::QObject;
    ListViewSortState state;
    bool resortPending = false;
    bool sorting = false;
};

QString ListKey(const QWidget* window, const QString& listName, const QString& key) {
    return key.isEmpty() ? WindowKey(window, QString()) + QLatin1Char('\\') + listName : key;
}

// Sorts the rows by the upper-cased text of the key column, keeping the order
// of equal rows, the selection and the current row.
void SortRows(QTreeWidget* list, SortState* st) {
    const int count = list->topLevelItemCount();
    const int key = st->state.SortKey;
    const bool descending = st->state.SortOrder != 0;
    if (count < 2 || key < 0 || key >= list->columnCount()) return;
    std::vector<std::pair<QString, QTreeWidgetItem*>> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        rows.emplace_back(item->text(key).toUpper(), item);
    }
    auto less = [descending](const auto& a, const auto& b) {
        return descending ? b.first < a.first : a.first < b.first;
    };
    if (std::is_sorted(rows.begin(), rows.end(), less)) return;
    std::stable_sort(rows.begin(), rows.end(), less);

    st->sorting = true;
    QTreeWidgetItem* current = list->currentItem();
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    const bool blocked = list->blockSignals(true);
    list->invisibleRootItem()->takeChildren();
    QList<QTreeWidgetItem*> ordered;
    ordered.reserve(count);
    for (auto& row : rows) ordered.append(row.second);
    list->addTopLevelItems(ordered);
    if (current) list->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* item : selected) item->setSelected(true);
    list->blockSignals(blocked);
    st->sorting = false;
}

SortState* StateOf(QTreeWidget* list) {
    const QVariant v = list->property(kSortStateProperty);
    if (v.isValid()) return static_cast<SortState*>(v.value<QObject*>());
    auto* st = new SortState(list);
    list->setProperty(kSortStateProperty, QVariant::fromValue<QObject*>(st));
    // A sorted list sorts the rows added to it, once the filling code is done.
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, st,
                     [list, st](const QModelIndex& parent, int, int) {
                         if (parent.isValid() || !st->state.Sorted || st->sorting || st->resortPending) return;
                         st->resortPending = true;
                         QTimer::singleShot(0, st, [list, st] {
                             st->resortPending = false;
                             if (st->state.Sorted) SortRows(list, st);
                         });
                     });
    return st;
}

Qt::Alignment AlignmentFromCode(int alignment) {
    switch (alignment) {
        case 1: return Qt::AlignRight | Qt::AlignVCenter;
        case 2: return Qt::AlignHCenter | Qt::AlignVCenter;
        default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

void MarkColumn(QTreeWidget* list, int column, int order) {
    SetHeaderSortImage(list, column - 1, order != 0 ? 1 : 2, true, 0, ColumnAlignment(list, column - 1));
    StateOf(list)->state.SortOrder = order != 0 ? 1 : 0;
}
}  // namespace

void SetUpListView(QTreeWidget* list) {
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSortingEnabled(false);
    QHeaderView* header = list->header();
    header->setSectionsClickable(true);
    header->setSectionsMovable(true);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The user may collapse a column completely; it comes back collapsed.
    header->setMinimumSectionSize(0);
    StateOf(list);
    UseFreeWidth(list);
    ShowCutCellTips(list);
}

void RestoreListViewColumns(QWidget* window, const QString& listName, QTreeWidget* list,
                            std::vector<qint32>& designWidths, const QString& key) {
    if (!window || !list) return;
    const QString path = ListKey(window, listName, key);
    QHeaderView* header = list->header();
    const int count = list->columnCount();
    if (designWidths.size() < size_t(count) + 1) designWidths.resize(size_t(count) + 1, 0);
    std::vector<int> positions(size_t(count) + 1, 0);
    NoteDesignColumnWidths(list);
    for (int i = 1; i <= count; ++i) {
        const int current = ColumnOwnWidth(list, i - 1) * TwipsPerPixel;
        designWidths[i] = current;
        const double width = ReadNumber(path, QStringLiteral("Width ") + QString::number(i));
        if (width >= 1 && width <= 6000 && current != 0) {
            header->resizeSection(i - 1, ToPixels(width));
            MarkStoredColumnWidth(list, i - 1);
        }
        positions[i] = static_cast<int>(ReadNumber(path, QStringLiteral("Position ") + QString::number(i)));
    }
    for (int p = 1; p <= count; ++p) {
        for (int i = 1; i <= count; ++i) {
            if (positions[i] != p) continue;
            header->moveSection(header->visualIndex(i - 1), p - 1);
            break;
        }
    }
}

void SaveListViewColumns(QWidget* window, const QString& listName, QTreeWidget* list, const QString& key) {
    if (!window || !list) return;
    const QString path = ListKey(window, listName, key);
    QHeaderView* header = list->header();
    for (int i = 1; i <= list->columnCount(); ++i) {
        // Only the user's widths: a fitted or designed one stored would stop
        // the column from being fitted in the next run.
        const int width = ColumnOwnWidth(list, i - 1) * TwipsPerPixel;
        if (ColumnWidthIsUsers(list, i - 1))
            SetRegString(HKEY_CURRENT_USER, path, QStringLiteral("Width ") + QString::number(i),
                         width == 0 ? QStringLiteral("1") : Str(width), MayExist);
        SetRegString(HKEY_CURRENT_USER, path, QStringLiteral("Position ") + QString::number(i),
                     Str(header->visualIndex(i - 1) + 1), MayExist);
    }
}

void SortListViewByColumn(QTreeWidget* list, int column, short keyOffset) {
    if (!list) return;
    const int count = list->columnCount();
    if (column < 1 || column > count) return;
    int key = column - 1 + keyOffset;
    // A key column the list does not have: the clicked column's own text.
    if (key < 0 || key >= count) key = column - 1;
    SortState* st = StateOf(list);
    // Only a list that is already sorted by this key reverses; the first click
    // on any column sorts it ascending.
    const bool sameColumn = st->state.Sorted && st->state.SortKey == key;
    st->state.Sorted = true;
    int order = 0;
    if (sameColumn) {
        order = st->state.SortOrder != 0 ? 0 : 1;
    } else {
        for (int c = 0; c < count; ++c) SetHeaderSortImage(list, c, 0, false, 0, ColumnAlignment(list, c));
    }
    MarkColumn(list, column, order);
    st->state.SortKey = key;
    SortRows(list, st);
}

void SetListViewSort(QTreeWidget* list, int column, int order) {
    if (!list || column < 1 || column > list->columnCount()) return;
    SortState* st = StateOf(list);
    SetHeaderSortImage(list, column - 1, order != 0 ? 1 : 2, true, 0, ColumnAlignment(list, column - 1));
    st->state.Sorted = true;
    st->state.SortOrder = order != 0 ? 1 : 0;
    st->state.SortKey = column - 1;
    SortRows(list, st);
}

void StopListViewSort(QTreeWidget* list) {
    if (!list) return;
    SortState* st = StateOf(list);
    st->state.Sorted = false;
    for (int c = 0; c < list->columnCount(); ++c) SetHeaderSortImage(list, c, 0, false, 0, ColumnAlignment(list, c));
}

void MarkSortColumn(QTreeWidget* list, int column, int order) {
    if (!list || column < 1 || column > list->columnCount()) return;
    MarkColumn(list, column, order);
    // A sorted list follows its new order at once.
    SortState* st = StateOf(list);
    if (st->state.Sorted) SortRows(list, st);
}

void SetHeaderSortImage(QTreeWidget* list, int column0, int image, bool show, int flags, int alignment) {
    Q_UNUSED(flags);
    if (!list || column0 < 0 || column0 >= list->columnCount()) return;
    list->headerItem()->setTextAlignment(column0, AlignmentFromCode(alignment));
    QHeaderView* header = list->header();
    if (show && (image == 1 || image == 2)) {
        header->setSortIndicator(column0, image == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
        header->setSortIndicatorShown(true);
    } else if (header->sortIndicatorSection() == column0) {
        header->setSortIndicatorShown(false);
    }
}

ListViewSortState GetListViewSort(QTreeWidget* list) {
    const QVariant v = list ? list->property(kSortStateProperty) : QVariant();
    if (!v.isValid()) return {};
    return static_cast<SortState*>(v.value<QObject*>())->state;
}

int ColumnAlignment(QTreeWidget* list, int column0) {
    if (!list || column0 < 0 || column0 >= list->columnCount()) return 0;
    const int align = list->headerItem()->data(column0, Qt::TextAlignmentRole).toInt();
    if (align & Qt::AlignRight) return 1;
    if (align & Qt::AlignHCenter) return 2;
    return 0;
}
