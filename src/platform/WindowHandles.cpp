/*
 * Gives widgets numeric window handles on first request and finds either one from the other
 * through two hashes that must change together. Numbers count up from 1, leaving 0 for no window.
 */
#include "platform/WindowHandles.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace {
struct WindowTable {
    QHash<quint32, QPointer<QWidget>> widgets;
    QHash<QWidget*, quint32> handles;
    quint32 next = 0;
};
WindowTable& Windows() {
    static WindowTable table;
    return table;
}
}  // namespace

quint32 WindowHandleOf(QWidget* widget) {
    if (!widget) return 0;
    if (const quint32 known = KnownWindowHandle(widget)) return known;
    auto& t = Windows();
    const quint32 h = ++t.next;
    t.handles.insert(widget, h);
    t.widgets.insert(h, widget);
    // Without this, a new widget created at the same address would inherit the old handle.
    QObject::connect(widget, &QObject::destroyed, [widget, h] {
        auto& w = Windows();
        w.handles.remove(widget);
        w.widgets.remove(h);
    });
    return h;
}

quint32 KnownWindowHandle(QWidget* widget) { return Windows().handles.value(widget, 0); }

QWidget* WidgetOfWindow(quint32 window) {
    if (window == 0) return nullptr;
    auto& t = Windows();
    auto it = t.widgets.constFind(window);
    return it == t.widgets.constEnd() ? nullptr : it->data();
}
