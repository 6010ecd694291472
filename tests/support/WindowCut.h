#pragma once
// A window at the size it opens with: the visible controls that lie outside
// their parent or whose caption does not fit. With OLTRANE_SHOTS set, a
// window is also written there as a PNG picture.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QString>
#include <QStringList>
#include <QWidget>

// The controls that are cut or whose caption does not fit.
inline QStringList CutControls(QWidget* window) {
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

inline void ShootWindow(QWidget* window, const QString& name) {
    const QString folder = qEnvironmentVariable("OLTRANE_SHOTS");
    if (folder.isEmpty()) return;
    window->grab().save(folder + "/" + name + ".png");
}
