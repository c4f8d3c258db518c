/*
 * Builds custom 32x32 transparent cursors with QPainter for drawing points, zooming and rotating;
 * PlanCursor hands every other cursor to toQCursor.
 */
#include "plancursors.h"

#include <QPainter>
#include <QPixmap>

namespace layoutpad {

namespace {
QPixmap blank() {
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    return p;
}

QCursor drawCursor() {
    // A thin cross with a gap at the hot spot, so the point being placed stays visible.
    QPixmap p = blank();
    QPainter g(&p);
    // Each stroke is drawn first in thick white and then in thin black, so the cursor stays
    // visible on light and dark plans.
    g.setPen(QPen(Qt::white, 3));
    g.drawLine(15, 2, 15, 12);
    g.drawLine(15, 18, 15, 28);
    g.drawLine(2, 15, 12, 15);
    g.drawLine(18, 15, 28, 15);
    g.setPen(QPen(Qt::black, 1));
    g.drawLine(15, 2, 15, 12);
    g.drawLine(15, 18, 15, 28);
    g.drawLine(2, 15, 12, 15);
    g.drawLine(18, 15, 28, 15);
    g.end();
    return QCursor(p, 15, 15);
}

QCursor zoomCursor(bool in) {
    QPixmap p = blank();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(Qt::black, 2));
    g.setBrush(Qt::white);
    g.drawEllipse(QPointF(12, 12), 9, 9);
    g.setPen(QPen(Qt::black, 4));
    g.drawLine(19, 19, 28, 28);
    g.setPen(QPen(Qt::black, 2));
    g.drawLine(8, 12, 16, 12);
    // Only zoom-in gets the vertical bar, making a plus; zoom-out keeps a minus.
    if (in) g.drawLine(12, 8, 12, 16);
    g.end();
    // The hot spot is the lens centre.
    return QCursor(p, 12, 12);
}

QCursor rotateCursor() {
    QPixmap p = blank();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(Qt::white, 4));
    // Angles are in sixteenths of a degree: the arc starts at 60° and spans 300°, leaving a gap
    // where the arrowhead is drawn.
    g.drawArc(QRectF(5, 5, 22, 22), 60 * 16, 300 * 16);
    g.setPen(QPen(Qt::black, 2));
    g.drawArc(QRectF(5, 5, 22, 22), 60 * 16, 300 * 16);
    g.setBrush(Qt::black);
    const QPointF head[3] = {{21, 2}, {27, 9}, {18, 10}};
    g.drawPolygon(head, 3);
    g.end();
    // The hot spot (16,16) is the centre of the arc's 5..27 square.
    return QCursor(p, 16, 16);
}
}  // namespace

QCursor PlanCursor(TCursor c) {
    switch (c) {
        case crDrawMap: return drawCursor();
        case crZoomIn: return zoomCursor(true);
        case crZoomOut: return zoomCursor(false);
        case crRevolver: return rotateCursor();
        default: return toQCursor(c);
    }
}

}  // namespace layoutpad
