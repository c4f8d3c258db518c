/*
 * Turns a round join or cap into cubic curves the way Qt's stroker does. arcCurves lays out the
 * four quarter curves of the ellipse in a box and picks the quarters an arc crosses. It maps the
 * arc's start and end angles within a quarter to curve parameters with arcParameter, and cuts the
 * end quarters with onInterval, which splits by splitLeft. roundJoinCurves passes it a circle of
 * radius offset around the corner, while roundCapCurves builds its two quarter curves directly
 * from the sides. Each curve is written as three points, its start being the previous curve's end.
 */
#include "canvas_arcjoin.h"

#include <QRectF>
#include <cmath>
#include <numbers>

// Exported by Qt's GUI library (no public header): the start and end of an arc on its Bezier
// ellipse.
void qt_find_ellipse_coords(const QRectF& r, qreal angle, qreal length, QPointF* startPoint, QPointF* endPoint);

namespace canvas_impl {

namespace {
// The handle length, as a fraction of the half width or height, of every quarter curve below and
// of the cap's handles.
constexpr double kKappa = 0.5522847498;

// The parameter of a quarter circle's curve at an angle (degrees, 0..90): two Newton steps
// each on its x and y, averaged.
double arcParameter(double angle) {
    // The ends are returned exactly, so a cut at a quarter's end meets the curve's own end point.
    if (qFuzzyIsNull(angle)) return 0;
    if (qFuzzyCompare(angle, 90.0)) return 1;
    const double radians = angle * (std::numbers::pi / 180);
    const double c = std::cos(radians), s = std::sin(radians);
    constexpr double K = kKappa;
    double tc = angle / 90;
    // Two Newton steps on x(t) = cos(angle), starting from the linear guess; for example, 45
    // degrees starts at t = 0.5.
    tc -= ((((2 - 3 * K) * tc + 3 * (K - 1)) * tc) * tc + 1 - c) / (((6 - 9 * K) * tc + 6 * (K - 1)) * tc);
    tc -= ((((2 - 3 * K) * tc + 3 * (K - 1)) * tc) * tc + 1 - c) / (((6 - 9 * K) * tc + 6 * (K - 1)) * tc);
    double ts = tc;
    // Two Newton steps on y(t) = sin(angle), starting from where the x steps ended.
    ts -= ((((3 * K - 2) * ts - 6 * K + 3) * ts + 3 * K) * ts - s) / (((9 * K - 6) * ts + 12 * K - 6) * ts + 3 * K);
    ts -= ((((3 * K - 2) * ts - 6 * K + 3) * ts + 3 * K) * ts - s) / (((9 * K - 6) * ts + 12 * K - 6) * ts + 3 * K);
    return 0.5 * (tc + ts);
}

// Cuts the curve at t: `left` gets the part before, the curve keeps the part after.
void splitLeft(Cubic& b, double t, Cubic* left) {
    left->x1 = b.x1;
    left->y1 = b.y1;
    left->x2 = b.x1 + t * (b.x2 - b.x1);
    left->y2 = b.y1 + t * (b.y2 - b.y1);
    left->x3 = b.x2 + t * (b.x3 - b.x2);
    left->y3 = b.y2 + t * (b.y3 - b.y2);
    b.x3 = b.x3 + t * (b.x4 - b.x3);
    b.y3 = b.y3 + t * (b.y4 - b.y3);
    b.x2 = left->x3 + t * (b.x3 - left->x3);
    b.y2 = left->y3 + t * (b.y3 - left->y3);
    // This step must come after the one setting b.x2, which still needs the first-level value held
    // in left->x3.
    left->x3 = left->x2 + t * (left->x3 - left->x2);
    left->y3 = left->y2 + t * (left->y3 - left->y2);
    left->x4 = b.x1 = left->x3 + t * (b.x2 - left->x3);
    left->y4 = b.y1 = left->y3 + t * (b.y2 - left->y3);
}

// Cuts at t0 and keeps the right part, then rescales t1 into that part; for example, t0 = 0.25 and
// t1 = 0.75 give a second cut at 0.5 / 0.75 ≈ 0.667, and the left piece is returned.
Cubic onInterval(const Cubic& c, double t0, double t1) {
    if (t0 == 0 && t1 == 1) return c;
    Cubic b = c, r;
    splitLeft(b, t0, &r);
    splitLeft(b, (t1 - t0) / (1 - t0), &r);
    return r;
}

Cubic cubic(QPointF a, QPointF b, QPointF c, QPointF d) { return {a.x(), a.y(), b.x(), b.y(), c.x(), c.y(), d.x(), d.y()}; }

// The curves of an arc of the ellipse in rect from startAngle by sweepLength (degrees).
int arcCurves(const QRectF& rect, double startAngle, double sweepLength, QPointF* curves) {
    int n = 0;
    if (rect.isNull()) return 0;
    const double x = rect.x(), y = rect.y(), w = rect.width(), w2 = rect.width() / 2, w2k = w2 * kKappa;
    const double h = rect.height(), h2 = rect.height() / 2, h2k = h2 * kKappa;
    // Four quarters sharing end points: 0..3 run from the right to the bottom, then on to the
    // left, the top and back to the right (point 12 is point 0).
    const QPointF points[13] = {QPointF(x + w, y + h2),
                                QPointF(x + w, y + h2 + h2k),  QPointF(x + w2 + w2k, y + h), QPointF(x + w2, y + h),
                                QPointF(x + w2 - w2k, y + h),  QPointF(x, y + h2 + h2k),     QPointF(x, y + h2),
                                QPointF(x, y + h2 - h2k),      QPointF(x + w2 - w2k, y),     QPointF(x + w2, y),
                                QPointF(x + w2 + w2k, y),      QPointF(x + w, y + h2 - h2k), QPointF(x + w, y + h2)};
    if (sweepLength > 360)
        sweepLength = 360;
    else if (sweepLength < -360)
        sweepLength = -360;
    if (startAngle == 0.0) {
        if (sweepLength == 360.0) {
            // A full positive sweep is every quarter reversed, twelve points, with the start point
            // left to the caller.
            for (int i = 11; i >= 0; --i) curves[n++] = points[i];
            return n;
        }
        if (sweepLength == -360.0) {
            for (int i = 1; i <= 12; ++i) curves[n++] = points[i];
            return n;
        }
    }
    // Quarter i covers angles 90 i to 90 (i + 1). For example, start 30 and sweep -60 give
    // segments 0 and -1, startT 1/3 and endT 2/3, which flip to 2/3 and 1/3 for the negative
    // direction.
    int startSegment = int(std::floor(startAngle / 90)), endSegment = int(std::floor((startAngle + sweepLength) / 90));
    double startT = (startAngle - startSegment * 90) / 90, endT = (startAngle + sweepLength - endSegment * 90) / 90;
    const int delta = sweepLength > 0 ? 1 : -1;
    if (delta < 0) {
        startT = 1 - startT;
        endT = 1 - endT;
    }
    // A start at a quarter's far end begins on the next quarter instead, and an end at a quarter's
    // start stops on the previous one.
    if (qFuzzyIsNull(startT - 1.0)) {
        startT = 0;
        startSegment += delta;
    }
    if (qFuzzyIsNull(endT)) {
        endT = 1;
        endSegment -= delta;
    }
    startT = arcParameter(startT * 90);
    endT = arcParameter(endT * 90);
    const bool splitAtStart = !qFuzzyIsNull(startT), splitAtEnd = !qFuzzyIsNull(endT - 1.0);
    const int end = endSegment + delta;
    // No curve is left once the start has been moved past the end, or when both cuts fall together
    // in one quarter.
    if (startSegment == end) return 0;
    if (startSegment == endSegment && qFuzzyCompare(startT, endT)) return 0;
    QPointF startPoint, endPoint;
    qt_find_ellipse_coords(rect, startAngle, sweepLength, &startPoint, &endPoint);
    for (int i = startSegment; i != end; i += delta) {
        // Maps any segment, negative ones included, to its quarter's first point: segment 0 gives
        // 9, segment -1 gives 0.
        const int j = 3 * (3 - ((i % 4) + 4) % 4);
        Cubic b = delta > 0 ? cubic(points[j + 3], points[j + 2], points[j + 1], points[j])
                            : cubic(points[j], points[j + 1], points[j + 2], points[j + 3]);
        if (i == startSegment) {
            if (i == endSegment && splitAtEnd)
                b = onInterval(b, startT, endT);
            else if (splitAtStart)
                b = onInterval(b, startT, 1);
        } else if (i == endSegment && splitAtEnd) {
            b = onInterval(b, 0, endT);
        }
        curves[n++] = QPointF(b.x2, b.y2);
        curves[n++] = QPointF(b.x3, b.y3);
        curves[n++] = QPointF(b.x4, b.y4);
    }
    // The arc ends on the point Qt computes, not on the cut curve's own end.
    curves[n - 1] = endPoint;
    return n;
}
}  // namespace

int roundJoinCurves(QPointF focal, double offset, const QLineF& prev, const QLineF& next, QPointF* curves) {
    const QLineF xAxis(0, 0, 1, 0);
    const double l1 = xAxis.angleTo(prev), l2 = xAxis.angleTo(next);
    const QRectF box(focal.x() - offset, focal.y() - offset, offset * 2, offset * 2);
    // The arc starts a quarter turn from prev's angle and turns back by the angle between the
    // sides; for example, angles 0 and 90 give start 90 and sweep -90.
    return arcCurves(box, l1 + 90, -std::abs(l2 - l1), curves);
}

void roundCapCurves(QPointF focal, double offset, const QLineF& prev, const QLineF& next, QPointF* curves) {
    QLineF l1 = prev;
    // The first handle runs back along prev when both sides point the same way, otherwise forward
    // from prev's end, since prev is moved by its own length.
    if (QPointF::dotProduct(QPointF(prev.dx(), prev.dy()), QPointF(next.dx(), next.dy())) > 0)
        l1 = QLineF(prev.p2(), prev.p1());
    else
        l1.translate(l1.dx(), l1.dy());
    l1.setLength(kKappa * offset);
    QLineF l2(focal, prev.p2());
    // Moving the focal-to-end segment sideways by its own length puts its start on the cap's tip.
    l2.translate(-l2.dy(), l2.dx());
    l2.setLength(kKappa * offset);
    curves[0] = l1.p2(), curves[1] = l2.p2(), curves[2] = l2.p1();
    // Reversed about the tip, it gives the second curve's first handle.
    l2 = QLineF(l2.x1(), l2.y1(), l2.x1() - l2.dx(), l2.y1() - l2.dy());
    // Moved to next's start, the first handle becomes the last, with the same direction and
    // length.
    l1.translate(next.x1() - l1.x1(), next.y1() - l1.y1());
    curves[3] = l2.p2(), curves[4] = l1.p2(), curves[5] = l1.p1();
}

}  // namespace canvas_impl
