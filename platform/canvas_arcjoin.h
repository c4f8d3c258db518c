#pragma once
// The stroker's round join as Qt builds it: its arc as cubic curves on the circle around the
// corner, and their flattening, in the very sums Qt uses, so that outlines made without the
// stroker are its outlines to the last bit.
#include <QLineF>
#include <QPointF>
#include <cmath>

namespace canvas_impl {

// A cubic curve's four points.
struct Cubic {
    double x1, y1, x2, y2, x3, y3, x4, y4;
};

// The curves of the join between the sides prev and next (the second and third control points
// and the end of each, three points a curve) around the corner `focal` with the pen's half width
// `offset`; returns how many points were written (at most 15).
int roundJoinCurves(QPointF focal, double offset, const QLineF& prev, const QLineF& next, QPointF* curves);

// The two curves of the round cap the stroker puts at `focal` from the end of prev round to
// the start of next (six points, as above).
void roundCapCurves(QPointF focal, double offset, const QLineF& prev, const QLineF& next, QPointF* curves);

// The points the flattening of a curve adds (its end last), as a path's polygons get them.
template <class Add>
void flattenCubic(const Cubic& c, Add&& add) {
    Cubic stack[10];
    int levels[10];
    stack[0] = c;
    levels[0] = 9;
    int top = 0;
    while (top >= 0) {
        Cubic* b = &stack[top];
        const double y4y1 = b->y4 - b->y1, x4x1 = b->x4 - b->x1;
        double l = std::abs(x4x1) + std::abs(y4y1), d;
        if (l > 1.) {
            d = std::abs(x4x1 * (b->y1 - b->y2) - y4y1 * (b->x1 - b->x2)) +
                std::abs(x4x1 * (b->y1 - b->y3) - y4y1 * (b->x1 - b->x3));
        } else {
            d = std::abs(b->x1 - b->x2) + std::abs(b->y1 - b->y2) + std::abs(b->x1 - b->x3) + std::abs(b->y1 - b->y3);
            l = 1.;
        }
        if (d < 0.5 * l || levels[top] == 0) {
            add(QPointF(b->x4, b->y4));
            --top;
        } else {
            // Halved, the second half lower on the stack: each coordinate by the same sums.
            Cubic first, second;
            auto halve = [](double p1, double p2, double p3, double p4, double& f1, double& f2, double& f3, double& f4,
                            double& s1, double& s2, double& s3, double& s4) {
                const double m = (p2 + p3) * .5;
                f2 = (p1 + p2) * .5;
                s3 = (p3 + p4) * .5;
                f1 = p1;
                s4 = p4;
                f3 = (f2 + m) * .5;
                s2 = (s3 + m) * .5;
                f4 = s1 = (f3 + s2) * .5;
            };
            halve(b->x1, b->x2, b->x3, b->x4, first.x1, first.x2, first.x3, first.x4, second.x1, second.x2, second.x3,
                  second.x4);
            halve(b->y1, b->y2, b->y3, b->y4, first.y1, first.y2, first.y3, first.y4, second.y1, second.y2, second.y3,
                  second.y4);
            b[1] = first;
            b[0] = second;
            levels[top + 1] = --levels[top];
            ++top;
        }
    }
}

}  // namespace canvas_impl
