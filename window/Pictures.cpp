/*
 * Draws the program's pictures in code rather than loading image files. The application icon is
 * three stacked green sheets, each with two light lines marking cells, drawn at several sizes.
 * MoveArrow draws a 32-pixel green arrow pointing up, or the same arrow mirrored to point down.
 */
#include "window/Pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace tessaly {

namespace {
QPixmap StackedSheets(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawing is done on a 64-unit grid scaled to the pixmap. For example, a size of 16 gives a
    // scale of 0.25, so the sheet at (8, 6) lands at (2, 1.5).
    p.scale(size / 64.0, size / 64.0);
    const QColor colours[] = {QColor(0x2e, 0x7d, 0x32), QColor(0x43, 0xa0, 0x47),
                              QColor(0x81, 0xc7, 0x84)};
    for (int i = 0; i < 3; ++i) {
        // The sheets are 16 high and 18 apart, with tops at 6, 24 and 42, so the last one ends at
        // 58, inside the 64 grid.
        const QRectF sheet(8, 6 + i * 18, 48, 16);
        p.setPen(QPen(QColor(0x1b, 0x5e, 0x20), 2));
        p.setBrush(colours[i]);
        p.drawRoundedRect(sheet, 3, 3);
        p.setPen(QPen(QColor(255, 255, 255, 170), 1.5));
        p.drawLine(QPointF(sheet.left() + 16, sheet.top() + 2),
                   QPointF(sheet.left() + 16, sheet.bottom() - 2));
        p.drawLine(QPointF(sheet.left() + 32, sheet.top() + 2),
                   QPointF(sheet.left() + 32, sheet.bottom() - 2));
    }
    return pixmap;
}
}  // namespace

QIcon ApplicationIcon() {
    QIcon icon;
    // One pixmap per size lets QIcon choose the nearest size for each use.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(StackedSheets(size));
    return icon;
}

QPixmap MoveArrow(bool up) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // This flips y to 32 - y, so the tip at y = 3 ends up at y = 29.
    if (!up) p.setTransform(QTransform(1, 0, 0, -1, 0, 32));
    QPainterPath arrow;
    arrow.moveTo(16, 3);
    arrow.lineTo(29, 17);
    arrow.lineTo(21, 17);
    arrow.lineTo(21, 29);
    arrow.lineTo(11, 29);
    arrow.lineTo(11, 17);
    arrow.lineTo(3, 17);
    arrow.closeSubpath();
    p.setPen(QPen(QColor(0x1b, 0x5e, 0x20), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0x43, 0xa0, 0x47));
    p.drawPath(arrow);
    return pixmap;
}

}  // namespace tessaly
