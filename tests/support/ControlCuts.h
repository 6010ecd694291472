#pragma once
// What a window shows cut at the size it opens with: a visible, named
// control that leaves its parent, a caption wider than its control, a
// wrapped label taller than its room.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QStringList>
#include <QWidget>

namespace controlcuts {

// The controls that are cut or whose caption does not fit.
inline QStringList Cut(QWidget* window) {
    QStringList cut;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || !w->parentWidget() || w->objectName().isEmpty()) continue;
        const QRect inside = w->parentWidget()->rect();
        if (!inside.contains(w->geometry()))
            cut << w->objectName() + " outside its parent " + w->parentWidget()->objectName();
        QString text;
        int room = w->width();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            text = b->text();
            // Radio buttons and check boxes spend their indicator's width.
            if (qobject_cast<QRadioButton*>(w) || qobject_cast<QCheckBox*>(w))
                room -= 22;
            else
                room -= 8;
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->wordWrap()) {
                const int needed = l->heightForWidth(l->width());
                if (needed > l->height()) cut << w->objectName() + " wraps below its height";
                continue;
            }
            text = l->text();
        }
        if (!text.isEmpty() && w->fontMetrics().horizontalAdvance(text) > room)
            cut << w->objectName() + " \"" + text + "\"";
    }
    return cut;
}

}  // namespace controlcuts
