#include "canvas_circle.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "canvas_internal.h"
#include "canvas_scan.h"

namespace canvas_impl {

std::atomic<bool> gCircleRowsOn{true};
std::atomic<bool> gCircleBoundsOn{true};

// roundRectPoints' corners, each made by appendEllipsePoints from its own box.
CircleLine::CircleLine(double x0, double y0, double x1, double y1, double scale) {
    const double pi = std::numbers::pi;
    const double rx = (x1 - x0) / 2, ry = (y1 - y0) / 2;
    if (!(rx > 0) || rx != ry) return;
    const double cxs[4] = {x1 - rx, x0 + rx, x0 + rx, x1 - rx}, cys[4] = {y0 + ry, y0 + ry, y1 - ry, y1 - ry};
    const double a0s[4] = {0, pi / 2, pi, 1.5 * pi};
    for (int k = 0; k < 4; ++k) {
        const double bx0 = cxs[k] - rx, by0 = cys[k] - ry, bx1 = cxs[k] + rx, by1 = cys[k] + ry;
        Quarter& q = q_[k];
        q = {(bx0 + bx1) / 2, (by0 + by1) / 2, std::abs(bx1 - bx0) / 2, std::abs(by1 - by0) / 2, a0s[k]};
        const double full = 2 * pi * std::max(q.rx, q.ry) * scale;
        const double wanted = std::ceil(full * std::abs(pi / 2) / (2 * pi) / 0.5);
        const int n = std::isfinite(wanted) ? int(std::clamp(wanted, 2.0, 8192.0)) : 8192;
        if (k > 0 && n != n_) return;
        n_ = n;
    }
    valid_ = true;
    centre_ = QPointF((x0 + x1) / 2, (y0 + y1) / 2);
    radius_ = rx;
}

QPointF CircleLine::at(qsizetype i) const {
    const Quarter& q = q_[i / (n_ + 1)];
    const double a = q.a0 + std::numbers::pi / 2 * double(i % (n_ + 1)) / n_;
    return QPointF(q.cx + q.rx * std::cos(a), q.cy - q.ry * std::sin(a));
}

namespace {
constexpr double kUlp = 0x1p-52;

// What the rows of one circle share: the transform's parts, the circle on the device, the
// bounds of the circles an outline lies between, and the points near a row.
class Rows {
public:
    Rows(const CircleLine& line, const QTransform& dev)
        : line_(line), n_(line.quarterSides()), sides_(4 * qsizetype(n_)) {
        const QTransform::TransformationType type = dev.type();
        upright_ = type <= QTransform::TxScale;
        scaled_ = type >= QTransform::TxScale;
        sx_ = scaled_ ? dev.m11() : 1.0, sy_ = scaled_ ? dev.m22() : 1.0;
        tx_ = dev.dx(), ty_ = dev.dy(), asx_ = std::abs(sx_), asy_ = std::abs(sy_);
        r_ = line.radius();
        big_ = std::max(std::abs(line.centre().x()), std::abs(line.centre().y())) + r_;
        cx_ = sx_ * line.centre().x() + tx_, cy_ = sy_ * line.centre().y() + ty_;
        step_ = std::numbers::pi / 2 / n_;
    }
    // Upright, and stretching neither way to nothing.
    bool upright() const { return upright_ && asx_ > 0 && asy_ > 0; }
    qsizetype sides() const { return sides_; }
    double step() const { return step_; }
    double radius() const { return r_; }
    double big() const { return big_; }
    double cx() const { return cx_; }
    double cy() const { return cy_; }
    double asx() const { return asx_; }
    double asy() const { return asy_; }

    // The polygon's corner g in turning order (the deduplicated line's), the last one the first.
    QPointF corner(qsizetype g) const {
        g %= sides_;
        if (g < 0) g += sides_;
        return line_.at(g / n_ * (n_ + 1) + g % n_);
    }
    // On the device, mapped as mapPolygon maps (QTransform's own sums).
    QPointF place(QPointF p) const {
        if (!scaled_) return QPointF(p.x() + tx_, p.y() + ty_);
        return QPointF(sx_ * p.x() + tx_, sy_ * p.y() + ty_);
    }

    // A row (its sample line `off` below the centre on the device) against the outline between
    // circles of radii lo and hi: no crossing (state 0), the first pixel at or right of each
    // crossing (1), or not sure (2).
    struct Bounds {
        int state;
        int left, right;
    };
    Bounds bounds(double off, double lo, double hi, double slack) const {
        const double a = std::abs(off);
        if (a > asy_ * hi + slack) return {0, 0, 0};
        if (!(a < asy_ * lo - slack)) return {2, 0, 0};
        const double q = off / asy_, q2 = q * q;
        const double wLo = std::sqrt(lo * lo - q2), wHi = std::sqrt(hi * hi - q2);
        // The root of a small difference: its error grows as the difference shrinks.
        const double err = slack + asx_ * 8 * kUlp * (hi * hi + q2) / (wLo + 1e-300);
        const int l0 = ceilToInt(cx_ - asx_ * wHi - err - kEps), l1 = ceilToInt(cx_ - asx_ * wLo + err - kEps);
        const int r0 = ceilToInt(cx_ + asx_ * wLo - err - kEps), r1 = ceilToInt(cx_ + asx_ * wHi + err - kEps);
        if (l0 != l1 || r0 != r1) return {2, 0, 0};
        return {1, l0, r0};
    }

    // f(g) for every corner g whose row on the device may lie within `reach` of the sample line
    // (and a few more), each once.
    template <class F>
    void nearRow(double sample, double reach, F&& f) const {
        const double u = (cy_ - sample) / (sy_ * r_), w = reach / (asy_ * r_) + 1e-9;
        const double u0 = std::max(-1.0, u - w), u1 = std::min(1.0, u + w);
        if (u0 > u1) return;
        const double pi = std::numbers::pi, t0 = std::asin(u0), t1 = std::asin(u1);
        auto index = [&](double t, bool up) {
            const double g = up ? std::ceil(t / step_) + 2 : std::floor(t / step_) - 2;
            return qsizetype(std::clamp(g, -4.0 * double(sides_), 8.0 * double(sides_)));
        };
        // The right half (angles -pi/2..pi/2) and the left (pi/2..3pi/2), joined where they meet.
        qsizetype a0 = index(t0, false), a1 = index(t1, true), b0 = index(pi - t1, false), b1 = index(pi - t0, true);
        qsizetype ranges[2][2] = {{a0, a1}, {b0, b1}};
        int count = 2;
        const bool top = b0 <= a1 + 1, bottom = a0 + sides_ <= b1 + 1;
        if (top && bottom) {
            ranges[0][0] = 0, ranges[0][1] = sides_ - 1, count = 1;
        } else if (top) {
            ranges[0][0] = a0, ranges[0][1] = b1, count = 1;
        } else if (bottom) {
            ranges[0][0] = b0, ranges[0][1] = a1 + sides_, count = 1;
        }
        for (int k = 0; k < count; ++k) {
            qsizetype lo = ranges[k][0], hi = ranges[k][1];
            if (hi - lo + 1 >= sides_) lo = 0, hi = sides_ - 1;
            for (qsizetype g = lo; g <= hi; ++g) f(((g % sides_) + sides_) % sides_);
        }
    }

private:
    const CircleLine& line_;
    int n_;
    qsizetype sides_;
    bool upright_, scaled_;
    double sx_, sy_, tx_, ty_, asx_, asy_, r_, big_, cx_, cy_, step_;
};

// The scan's first row whose sample line is not above y (firstRow in scanFillByEdges, for rows
// within the box).
int firstRowOf(double c) {
    int r = int(c - kEps);
    if (double(r) < c - kEps) ++r;
    if (double(r - 1) + kEps >= c) --r;
    else if (double(r) + kEps < c) ++r;
    return r;
}
}  // namespace

bool circleFill(const CircleLine& line, const QTransform& dev, std::vector<DeviceOutline::Span>& out) {
    const Rows rows(line, dev);
    if (!line.valid() || !rows.upright() || rows.sides() < 8) return false;
    const double devBig = std::max(rows.asx(), rows.asy()) * rows.big() + std::abs(dev.dx()) + std::abs(dev.dy());
    if (!(devBig < 0x1p15)) return false;
    // The polygon's corners lie on the circle but for their rounding, its sides at least
    // r cos(step/2) from the centre.
    const double r = rows.radius(), dl = 16 * kUlp * rows.big();
    const double lo = r * std::cos(rows.step() / 2) - dl, hi = r + dl;
    const double slack = 4 * std::max(rows.asx(), rows.asy()) * dl + 64 * kUlp * devBig + 1e-10;
    const qsizetype count = line.count(), n = line.quarterSides();
    const double reach = rows.asy() * 2 * r * std::sin(rows.step() / 2) + 1;
    // A row the circles leave in doubt: the crossings of the sides near it, as the scan makes them.
    auto exactRow = [&](int y, int& left, int& right) {
        const double sample = double(y) + kEps;
        double xs[2];
        int found = 0;
        bool ok = true;
        auto edge = [&](QPointF a, QPointF b) {
            int ra = firstRowOf(a.y()), rb = firstRowOf(b.y());
            if (ra == rb) return;
            if (ra > rb) std::swap(a, b), std::swap(ra, rb);
            if (y < ra || y >= rb) return;
            const double run = b.x() - a.x(), rise = b.y() - a.y();
            if (found == 2) ok = false;
            else xs[found++] = a.x() + (double(y) + kEps - a.y()) * run / rise;
        };
        rows.nearRow(sample, reach, [&](qsizetype g) {
            const qsizetype q = g / n, j = g % n;
            const qsizetype i = q * (n + 1) + j;
            edge(rows.place(line.at(i)), rows.place(line.at(i + 1)));
            if (j == n - 1) {  // where the quarters meet, and the closing side
                if (q < 3) edge(rows.place(line.at(i + 1)), rows.place(line.at(i + 2)));
                else edge(rows.place(line.at(count - 1)), rows.place(line.at(0)));
            }
        });
        left = INT_MAX, right = INT_MIN;
        if (!ok || found == 1) return false;
        if (found == 2) {
            const double x0 = std::min(xs[0], xs[1]), x1 = std::max(xs[0], xs[1]);
            left = ceilToInt(x0 - kEps), right = ceilToInt(x1 - kEps) - 1;
        }
        return true;
    };
    const bool byCircles = gCircleBoundsOn;
    const int top = ceilToInt(rows.cy() - rows.asy() * hi - slack - kEps) - 1;
    const int last = ceilToInt(rows.cy() + rows.asy() * hi + slack - kEps) + 1;
    if (last - top > 8192) return false;
    out.clear();
    for (int y = top; y <= last; ++y) {
        const Rows::Bounds b = byCircles ? rows.bounds(double(y) + kEps - rows.cy(), lo, hi, slack) : Rows::Bounds{2, 0, 0};
        if (b.state == 0) continue;
        int left = b.left, right = b.right - 1;
        if (b.state == 2 && !exactRow(y, left, right)) return false;
        if (left <= right) out.push_back({y, left, right});
    }
    return true;
}

bool circleRing(const CircleLine& line, int width, const QTransform& dev, DeviceOutline& out) {
    const Rows rows(line, dev);
    if (!line.valid() || !rows.upright() || rows.sides() < 8) return false;
    const qsizetype count = line.count(), n = line.quarterSides();
    // The quarters meet at the very same points (one corner there for the loops), and the last
    // point closes onto the first as the loops take it, from the lines' origin.
    for (qsizetype q = 0; q < 3; ++q)
        if (line.at(q * (n + 1) + n) != line.at((q + 1) * (n + 1))) return false;
    bool open = false;
    {
        const QPointF first = line.at(0), end = line.at(count - 1), o = linesOrigin(first, dev);
        const QPointF f(first.x() - o.x(), first.y() - o.y()), l(end.x() - o.x(), end.y() - o.y());
        if (l != f) return false;
        // A last point a hair off the first that the stroker does not take as the first: the line
        // does not come back, and is capped round its start.
        open = (l.x() != f.x() || l.y() != f.y()) && !(qFuzzyCompare(l.x(), f.x()) && qFuzzyCompare(l.y(), f.y()));
    }
    const double h = width / 2.0, pi = std::numbers::pi, step = rows.step();
    const double stretch = transformStretch(dev);
    constexpr double kFlatReach = 0.1;
    const double r = rows.radius(), big = rows.big() + h;
    const double asx = rows.asx(), asy = rows.asy(), sMax = std::max(asx, asy);
    const double devBig = sMax * big + std::abs(dev.dx()) + std::abs(dev.dy());
    const double chord = 2 * r * std::sin(step / 2), half = std::cos(step / 2);
    const double sine = std::sin(step), rounding = 64 * kUlp * big;
    // The checks gentleRing makes of every join, for the one turn all joins share, with room for
    // the roundings of the corners; and a hole inside.
    if (!(devBig < 0x1p15) || !(chord > 1e-6 * big) || !(sine > 1e-5) || !(std::cos(step) > 0.5)) return false;
    if (!(h * (pi / 2) * sine * stretch <= kFlatReach * (1 - 1e-4))) return false;
    if (!(h * sine * sine > 8 * rounding && h * sine * 1e11 > 2 * big && h * sine > 2e-6 * chord)) return false;
    if (!(r * half - h > 1e-6 * big)) return false;

    // Errors: a corner here against the stroking steps' (as gentleRing), and the corners against
    // the circle they lie on.
    const double logical = 16 * kUlp * big * (1 + h / chord);
    const double ey = 4 * (sMax * logical + 8 * kUlp * devBig);
    const double roundoff = 8 * kUlp * devBig;
    const double dl = 16 * kUlp * big + logical;
    // The outer loop lies between circles of these radii: its corners at d from the centre, its
    // sides' lines r cos(step/2) + h away and its joins' chords at least d cos(step/2). The hole
    // inside the moved-in sides' lines (r cos(step/2) - h away) reaches its corners at
    // r - h / cos(step/2).
    const double d = std::sqrt(r * r + h * h + 2 * r * h * half);
    // The stroker's arcs end a hair (under 1e-3 h) off their circles, inside or outside.
    const double arcHair = 1e-3 * h;
    const double outerLo = std::min(r * half + h, d * half) - dl - arcHair, outerHi = r + h + dl + arcHair;
    const double holeLo = r * half - h - dl - arcHair, holeHi = r - h / half + dl * (2 + 2 / sine) + arcHair;
    const double slack = 4 * sMax * dl + 64 * kUlp * devBig + 1e-10;

    // A row the circles leave in doubt: the crossings of the sides near it, as gentleRing finds
    // them (the moved-out sides joined by chords, the hole inside the moved-in sides).
    const QPointF d0 = rows.corner(1) - rows.corner(0), d1 = rows.corner(2) - rows.corner(1);
    const double so = d0.x() * d1.y() - d0.y() * d1.x() > 0 ? 1 : -1;
    // How far the zones cornerClear looks at reach beyond a join's four side ends, on the device:
    // the inner arc's turned-back end within 2 h sin(step) of them, the outer arc's bend under
    // h step^2 / 3, the touching lines' 0.05 h, and the hairs.
    const double joinReach = (h * step * (2 + step) + 0.05 * h + 2e-3 * h) * stretch + 1e-6;
    static thread_local std::vector<char> cleared;
    cleared.assign(size_t(rows.sides()), 0);
    // A loop's way passes angle 0 at the top or the bottom, where the second and fourth quarters
    // start (the first starts at the right, where the line does).
    for (qsizetype q = 1; q < 4; q += 2)
        for (qsizetype g = q * n - 1; g <= q * n + 1; ++g)
            if (!cornerClear(rows.corner(g - 1), rows.corner(g), rows.corner(g + 1), h, so, false, dev)) return false;
    if (open && !cornerClear(rows.corner(-1), rows.corner(0), rows.corner(1), h, so, true, dev)) return false;
    const double reach = asy * (h + chord) + 2;
    struct Corner {
        double x, y;
        int row;
    };
    auto exactRow = [&](int y, RingRow& row) -> bool {
        const double sample = double(y) + kEps;
        row = RingRow();
        bool ok = true;
        auto place = [&](QPointF q) {
            const QPointF p = rows.place(q);
            const double f = p.y() - kEps;
            ok &= clearOfWhole(f, ey);
            return Corner{p.x(), p.y(), int(wholeBelow(f)) + 1};
        };
        auto edge = [&](const Corner& e0, const Corner& e1, bool in) {
            if (e0.row == e1.row) return;
            const bool isDown = e0.row < e1.row;
            const Corner& a = isDown ? e0 : e1;
            const Corner& b = isDown ? e1 : e0;
            if (y < a.row || y >= b.row) return;
            const double slope = (b.x - a.x) / (b.y - a.y);
            const double x = a.x + (sample - a.y) * slope;
            ok &= clearOfWhole(x - kEps, (ey + roundoff) * (3 + 4 * std::abs(slope)));
            row.add(x, isDown, in);
        };
        // Side g's corners need corners g..g+2; the last few are kept as the sides come in order.
        qsizetype known[3] = {-1, -1, -1};
        QPointF points[3];
        auto cornerAt = [&](qsizetype g) {
            for (int k = 0; k < 3; ++k)
                if (known[k] == g) return points[k];
            const int k = int(g % 3);
            known[k] = g, points[k] = rows.corner(g);
            return points[k];
        };
        auto offset = [&](QPointF a, QPointF b) {
            const double dx = b.x() - a.x(), dy = b.y() - a.y(), along = h / std::sqrt(dx * dx + dy * dy);
            return QPointF(so * dy * along, -so * dx * along);
        };
        rows.nearRow(sample, reach, [&](qsizetype g) {
            const QPointF a = cornerAt(g), b = cornerAt(g + 1), c = cornerAt(g + 2);
            const QPointF o = offset(a, b), on = offset(b, c);
            const Corner outA = place(a + o), outB = place(b + o), next = place(b + on);
            // The join at b can change this row only where its arcs reach the row's sample line
            // (rows the circles decide are clear of every arc); each join once.
            const size_t j = size_t(((g + 1) % rows.sides() + rows.sides()) % rows.sides());
            if (!cleared[j]) {
                const double in0 = rows.place(b - o).y(), in1 = rows.place(b - on).y();
                const double lo = std::min({outB.y, next.y, in0, in1}) - joinReach;
                const double hi = std::max({outB.y, next.y, in0, in1}) + joinReach;
                if (sample >= lo && sample <= hi) {
                    ok &= cornerClear(a, b, c, h, so, false, dev);
                    cleared[j] = 1;
                }
            }
            edge(outA, outB, false);
            edge(outB, next, false);
            edge(place(a - o), place(b - o), true);
        });
        return ok;
    };

    out.spans.clear();
    const double cx = rows.cx(), cy = rows.cy();
    const int top = ceilToInt(cy - asy * outerHi - slack - kEps) - 1;
    const int last = ceilToInt(cy + asy * outerHi + slack - kEps) + 1;
    out.bounds.assign(1, QRectF(QPointF(cx - asx * outerHi - 2, top - 1), QPointF(cx + asx * outerHi + 2, last + 1)));
    if (last - top > 8192) return false;
    const bool byCircles = gCircleBoundsOn;
    for (int y = top; y <= last; ++y) {
        const double off = double(y) + kEps - cy;
        const Rows::Bounds o = byCircles ? rows.bounds(off, outerLo, outerHi, slack) : Rows::Bounds{2, 0, 0};
        if (o.state == 0) continue;
        const Rows::Bounds hole = o.state == 1 ? rows.bounds(off, holeLo, holeHi, slack) : Rows::Bounds{2, 0, 0};
        if (o.state == 2 || hole.state == 2) {
            RingRow row;
            if (!exactRow(y, row) || !row.addSpans(y, true, out.spans)) return false;
        } else if (!addRingSpans(out.spans, y, o.left, o.right - 1, hole.state == 1 ? hole.left : INT_MAX,
                                 hole.state == 1 ? hole.right - 1 : INT_MIN)) {
            return false;
        }
    }
    return true;
}

}  // namespace canvas_impl
