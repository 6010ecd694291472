/*
 * Paints the 16 by 16 pixel tree icons in code. Each function clears a fresh pixmap to
 * transparent, since a new QPixmap holds undefined pixels, then paints back to front, later shapes
 * covering earlier ones. No state is shared, and each call builds a new icon.
 */
#include "templatemodel/TreeIcons.h"

#include <QPainter>
#include <QPixmap>

QIcon FolderIcon(const QColor& fill) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Outline and tab are shades of the one colour passed in: darker(180) divides its brightness
    // by 1.8, darker(115) by 1.15.
    p.setPen(fill.darker(180));
    p.setBrush(fill.darker(115));
    p.drawRect(1, 3, 6, 3);
    p.setBrush(fill);
    p.drawRect(1, 5, 14, 9);
    return QIcon(pm);
}

QIcon PageIcon(const QColor& band) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    p.drawRect(3, 1, 10, 14);
    // Stays inside the outline, which runs along x 3 and 13 and y 1: the band takes x 4 to 12 and
    // y 2 to 5.
    p.fillRect(4, 2, 9, 4, band);
    for (int y = 8; y <= 12; y += 2) p.drawLine(5, y, 11, y);
    return QIcon(pm);
}

QIcon MachineIcon() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(40, 40, 40));
    p.setBrush(QColor(70, 130, 200));
    p.drawRect(1, 2, 14, 9);
    p.setBrush(QColor(120, 120, 120));
    p.drawRect(5, 12, 6, 2);
    return QIcon(pm);
}

QIcon UserIcon() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(40, 40, 40));
    p.setBrush(QColor(230, 180, 120));
    p.drawEllipse(5, 1, 6, 6);
    p.setBrush(QColor(70, 130, 200));
    p.drawRoundedRect(2, 8, 12, 7, 3, 3);
    return QIcon(pm);
}

QIcon PolicySetIcon(bool configured) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(configured ? QColor(80, 180, 80) : QColor(200, 200, 200));
    p.drawRect(2, 2, 12, 12);
    p.setPen(Qt::black);
    p.drawText(QRect(2, 2, 12, 12), Qt::AlignCenter, QStringLiteral("P"));
    return QIcon(pm);
}
