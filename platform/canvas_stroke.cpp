#include "canvas_stroke.h"

#include <QPainterPathStroker>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <unordered_map>

#include "canvas_arcjoin.h"
#include "canvas_keys.h"
#include "canvas_scan.h"

namespace canvas_impl {

// The outline of a wide pen along lines given in logical coordinates.
QPainterPath strokeOutline(const std::vector<const QPolygonF*>& polys, const std::vector<bool>& closed,
                           int width) {
    QPainterPath path;
    for (size_t i = 0; i < polys.size(); ++i) {
        path.addPolygon(*polys[i]);
        if (closed[i]) path.closeSubpath();
    }
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

std::atomic<bool> gGentleLoopsOn{true};

namespace {
// The corners of a closed line as the stroker walks them, forward or backward: the path's
// points (a last one that nearly meets the first snapped to it, else the first added again),
// each kept unless it is fuzzily the last one kept. False for fewer than two corners; `closed`
// says whether the walk comes back to where it began as the stroker tests it (else it takes the
// line as open and caps it).
bool strokerWalk(const QPolygonF& line, bool backward, std::vector<QPointF>& v, bool& closed) {
    v.clear();
    closed = false;
    const qsizetype n = line.size();
    if (n < 2) return false;
    const QPointF first = line.front(), last = line.back();
    bool addFirst = false, snap = false;
    if (last.x() != first.x() || last.y() != first.y()) {
        if (qFuzzyCompare(first.x(), last.x()) && qFuzzyCompare(first.y(), last.y()))
            snap = true;
        else
            addFirst = true;
    }
    const qsizetype count = n + (addFirst ? 1 : 0);
    auto at = [&](qsizetype i) { return i == n || (i == n - 1 && snap) ? first : line[i]; };
    for (qsizetype k = 0; k < count; ++k) {
        const QPointF p = at(backward ? count - 1 - k : k);
        if (v.empty() || p != v.back()) v.push_back(p);
    }
    closed = v.size() >= 3 && qFuzzyCompare(v.front().x(), v.back().x()) && qFuzzyCompare(v.front().y(), v.back().y());
    return v.size() >= 2;
}
}  // namespace

bool sampleNearSlow(QPointF a, QPointF b, double reach) {
    const double x0 = std::min(a.x(), b.x()) - reach - kEps, x1 = std::max(a.x(), b.x()) + reach - kEps;
    const double y0 = std::min(a.y(), b.y()) - reach - kEps, y1 = std::max(a.y(), b.y()) + reach - kEps;
    if (!(x0 > -1e9 && x1 < 1e9 && y0 > -1e9 && y1 < 1e9)) return true;
    const double i0 = std::ceil(x0), i1 = std::floor(x1), j0 = std::ceil(y0), j1 = std::floor(y1);
    if (i0 > i1 || j0 > j1) return false;
    if ((i1 - i0 + 1) * (j1 - j0 + 1) > 64) return true;
    const double dx = b.x() - a.x(), dy = b.y() - a.y(), len2 = dx * dx + dy * dy;
    for (double j = j0; j <= j1; ++j) {
        for (double i = i0; i <= i1; ++i) {
            const double px = i + kEps - a.x(), py = j + kEps - a.y();
            const double t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0.0;
            const double ex = px - t * dx, ey = py - t * dy;
            if (ex * ex + ey * ey <= reach * reach) return true;
        }
    }
    return false;
}

namespace {
// One side's loop of the outline, built as the stroker emits it into a path (a point fuzzily on
// the last one is dropped, as the path does) and as the path's polygons then hold it on the
// device. A round join's arc is made of the stroker's own curves where a sample point lies near
// it; elsewhere its flattening is known without them: the end points only, on the circle around
// the corner, and the points there stand in for the curves' ends.
class LoopMaker {
public:
    LoopMaker(const QTransform& dev, double half, QPolygonF& loop)
        : type_(dev.type()), m11_(dev.m11()), m12_(dev.m12()), m21_(dev.m21()), m22_(dev.m22()),
          tx_(dev.dx()), ty_(dev.dy()), half_(half), loop_(loop) {
        stretch_ = transformStretch(dev);
        // The curves' end lies within 5.2e-4 of the radius from the true circle's point.
        reach_ = 1e-3 * half * stretch_ + 1e-9;
        loop_.clear();
    }
    void moveTo(QPointF p) {
        back2_ = back1_;
        back1_ = p;
        last_ = p;
        loop_.append(map(p));
    }
    void lineTo(QPointF p) {
        back2_ = back1_;
        back1_ = p;
        if (p == last_) return;
        last_ = p;
        loop_.append(map(p));
    }
    // The round join around `focal` from the side just drawn to `next`.
    void join(QPointF focal, const QLineF& next) {
        if (qFuzzyCompare(back1_.x(), next.x1()) && qFuzzyCompare(back1_.y(), next.y1())) return;
        const QLineF prev(back2_, back1_);
        if (throughCorner(prev, next)) {
            lineTo(focal);
            lineTo(next.p1());
            return;
        }
        if (!arcFromCircle(prev, focal, next)) {
            QPointF curves[15];
            const int n = roundJoinCurves(focal, half_, prev, next, curves);
            for (int i = 0; i < n; i += 3) cubicTo(curves[i], curves[i + 1], curves[i + 2]);
        }
        lineTo(next.p1());
    }

    // The round cap the stroker puts at `focal` (where a line that does not come back ends)
    // from the side just drawn round to `next`: two curves of a half circle.
    void cap(QPointF focal, const QLineF& next) {
        if (qFuzzyCompare(back1_.x(), next.x1()) && qFuzzyCompare(back1_.y(), next.y1())) return;
        QPointF curves[6];
        roundCapCurves(focal, half_, QLineF(back2_, back1_), next, curves);
        cubicTo(curves[0], curves[1], curves[2]);
        cubicTo(curves[3], curves[4], curves[5]);
    }

private:
    QPointF map(QPointF p) const {
        switch (type_) {
            case QTransform::TxNone: return p;
            case QTransform::TxTranslate: return QPointF(p.x() + tx_, p.y() + ty_);
            case QTransform::TxScale: return QPointF(m11_ * p.x() + tx_, m22_ * p.y() + ty_);
            default: return QPointF(m11_ * p.x() + m21_ * p.y() + tx_, m12_ * p.x() + m22_ * p.y() + ty_);
        }
    }
    // The transform without its shift: curves are flattened there and then shifted.
    QPointF linear(QPointF p) const {
        switch (type_) {
            case QTransform::TxNone:
            case QTransform::TxTranslate: return p;
            case QTransform::TxScale: return QPointF(m11_ * p.x(), m22_ * p.y());
            default: return QPointF(m11_ * p.x() + m21_ * p.y(), m12_ * p.x() + m22_ * p.y());
        }
    }
    void cubicTo(QPointF c1, QPointF c2, QPointF e) {
        back2_ = c2;
        back1_ = e;
        if (last_ == c1 && c1 == c2 && c2 == e) return;
        const QPointF a = linear(last_), b = linear(c1), d = linear(c2), f = linear(e);
        flattenCubic(Cubic{a.x(), a.y(), b.x(), b.y(), d.x(), d.y(), f.x(), f.y()},
                     [&](QPointF q) { loop_.append(QPointF(q.x() + tx_, q.y() + ty_)); });
        last_ = e;
    }
    // The stroker goes through the corner when the next side is longer than half the pen and
    // the sides cross or the short cut from prev's end to next's start turns back from prev by
    // more than 90.01 degrees (QLineF::angleTo, counter-clockwise with y up). Clear cases are
    // decided from the vectors, the rest by the stroker's own calls.
    bool throughCorner(const QLineF& prev, const QLineF& next) const {
        const double len2 = next.dx() * next.dx() + next.dy() * next.dy(), h2 = half_ * half_;
        if (!(len2 > h2 * (1 + 1e-9) || (len2 >= h2 * (1 - 1e-9) && next.length() > half_))) return false;
        const QPointF s = next.p1() - prev.p2(), p = prev.p2() - prev.p1();
        const double dot = QPointF::dotProduct(s, p), cross = s.y() * p.x() - s.x() * p.y();
        const double scale = (std::abs(s.x()) + std::abs(s.y())) * (std::abs(p.x()) + std::abs(p.y()));
        constexpr double kTan = 1.7453292702e-4;  // tan(0.01 degrees)
        bool turnsBack;
        if (dot > 1e-9 * scale && cross > 1e-9 * scale)
            turnsBack = false;  // within (0, 90)
        else if (cross < -1e-9 * scale)
            turnsBack = true;  // within (180, 360)
        else if (cross > 1e-9 * scale && -dot > kTan * (1 + 1e-6) * cross)
            turnsBack = true;
        else if (cross > 1e-9 * scale && -dot < kTan * (1 - 1e-6) * cross)
            turnsBack = false;
        else
            turnsBack = QLineF(prev.p2(), next.p1()).angleTo(prev) > 90.01;
        if (turnsBack) return true;
        QPointF isect;
        return prev.intersects(next, &isect) == QLineF::BoundedIntersection;
    }
    // The join's flattened arc from the circle around the corner, for an arc turning by less
    // than a right angle, not across the direction of angle 0 (there it goes nearly all the
    // way round) and flat on the device; the points stand within reach of the curves' ends, so
    // they give the same pixels unless a sample point lies that near. False: not decided here.
    bool arcFromCircle(const QLineF& prev, QPointF focal, const QLineF& next) {
        const double pdx = prev.dx(), pdy = prev.dy(), ndx = next.dx(), ndy = next.dy();
        const double pl = std::sqrt(pdx * pdx + pdy * pdy), nl = std::sqrt(ndx * ndx + ndy * ndy);
        const double dot = pdx * ndx + pdy * ndy, cross = pdx * ndy - pdy * ndx;
        if (!(dot > 0 && std::abs(cross) > 1e-9 * pl * nl)) return false;
        // Directions near angle 0, or on either side of it (the arc then sweeps the long way).
        if ((pdx > 0 && std::abs(pdy) <= 1e-9 * pl) || (ndx > 0 && std::abs(ndy) <= 1e-9 * nl)) return false;
        if (pdx > 0 && ndx > 0 && (pdy < 0) != (ndy < 0)) return false;
        const double sine = std::abs(cross) / (pl * nl);
        if (!(half_ * stretch_ * (std::numbers::pi / 2) * sine <= 0.15)) return false;
        // The arc starts on prev's normal and sweeps clockwise (y up) by the turn: it ends on
        // next's normal when the line turns that way, else on its mirror image across prev's.
        const double ax = pdy / pl, ay = -pdx / pl, bx = ndy / nl, by = -ndx / nl;
        QPointF end;
        if (cross > 0) {
            end = next.p1();
        } else {
            const double ab = ax * bx + ay * by;
            end = QPointF(focal.x() + half_ * (2 * ab * ax - bx), focal.y() + half_ * (2 * ab * ay - by));
        }
        auto quadrant = [&](double x, double yDown, int& q) {
            const double y = -yDown;
            if (std::abs(x) <= 1e-9 || std::abs(y) <= 1e-9) return false;
            q = x > 0 ? (y > 0 ? 0 : 3) : (y > 0 ? 1 : 2);
            return true;
        };
        int q0, q1;
        const double ex = (end.x() - focal.x()) / half_, ey = (end.y() - focal.y()) / half_;
        if (!quadrant(ax, ay, q0) || !quadrant(ex, ey, q1)) return false;
        const bool crosses = q0 != q1;
        if (crosses && q1 != (q0 + 3) % 4) return false;
        // The quarter's point where the arc crosses into the next quarter.
        static constexpr double kQx[4] = {1, 0, -1, 0}, kQy[4] = {0, -1, 0, 1};
        const QPointF quarter(focal.x() + half_ * kQx[q0], focal.y() + half_ * kQy[q0]);
        const QPointF p0 = map(back1_), pq = map(quarter), pe = map(end), pn = map(next.p1());
        if (crosses ? sampleNear(p0, pq, reach_) || sampleNear(pq, pe, reach_) : sampleNear(p0, pe, reach_))
            return false;
        if (cross < 0 && sampleNear(pe, pn, reach_)) return false;
        if (crosses) loop_.append(pq);
        loop_.append(pe);
        back2_ = back1_;
        back1_ = end;
        last_ = end;
        return true;
    }

    QTransform::TransformationType type_;
    double m11_, m12_, m21_, m22_, tx_, ty_, half_, stretch_, reach_;
    QPolygonF& loop_;
    QPointF back1_, back2_, last_;
};
}  // namespace

bool gentleLoops(const QPolygonF& line, int width, const QTransform& dev, std::vector<QPolygonF>& out) {
    if (dev.type() > QTransform::TxShear || line.size() < 2) return false;
    static thread_local std::vector<QPointF> walks[2];
    bool closed[2];
    for (int dir = 0; dir < 2; ++dir)
        if (!strokerWalk(line, dir == 1, walks[dir], closed[dir]) || walks[dir].size() < 3) return false;
    const double half = width / 2.0;
    // Built in buffers kept from figure to figure (the copy handed out shares one and is let go
    // before the next figure, so it keeps its room).
    static thread_local QPolygonF buffers[2];
    // The side from corner a to b moved by its normal of length half, in the very steps of
    // QLineF's normalVector, setLength and translate.
    auto sideOf = [half](QPointF a, QPointF b) {
        const double dx = b.x() - a.x(), dy = b.y() - a.y();
        double nx = a.x() + dy, ny = a.y() + -dx;
        const double len = std::hypot(nx - a.x(), ny - a.y());
        if (len > 0) {
            const double ux = (nx - a.x()) / len, uy = (ny - a.y()) / len;
            nx = a.x() + half * ux;
            ny = a.y() + half * uy;
        }
        const double ox = nx - a.x(), oy = ny - a.y();
        return QLineF(QPointF(a.x() + ox, a.y() + oy), QPointF(b.x() + ox, b.y() + oy));
    };
    // One side of the line: its first side starts a loop (or, capped, goes on from the last),
    // the others join on.
    auto walk = [&](LoopMaker& maker, const std::vector<QPointF>& v, bool capFirst, QLineF& firstSide) {
        for (size_t k = 0; k + 1 < v.size(); ++k) {
            const QLineF side = sideOf(v[k], v[k + 1]);
            if (k == 0) {
                if (capFirst)
                    maker.cap(v[0], side);
                else
                    maker.moveTo(side.p1());
                firstSide = side;
            } else {
                maker.join(v[k], side);
            }
            maker.lineTo(side.p2());
        }
    };
    // The stroker's two sides: forward, then backward. A side that does not come back to where
    // it began (its last point a hair off the first, as the stroker tests it) is not joined
    // round: the backward side then goes on from the forward one's end round a cap, and when it
    // does not come back either, a cap at the start ends the loop.
    LoopMaker forward(dev, half, buffers[0]);
    QLineF firstForward, firstBackward;
    walk(forward, walks[0], false, firstForward);
    auto backward = [&](LoopMaker& maker, bool capFirst) {
        walk(maker, walks[1], capFirst, firstBackward);
        if (closed[1])
            maker.join(walks[1].back(), firstBackward);
        else
            maker.cap(line.front(), firstForward);
    };
    if (closed[0]) {
        forward.join(walks[0].back(), firstForward);
        out.push_back(buffers[0]);
        LoopMaker second(dev, half, buffers[1]);
        backward(second, false);
        out.push_back(buffers[1]);
        return true;
    }
    backward(forward, true);
    out.push_back(buffers[0]);
    return true;
}

bool RingRow::addSpans(int y, bool mayCrossHole, std::vector<DeviceOutline::Span>& spans) const {
    if (downs == 0 && ups == 0) return true;
    if (downs != 1 || ups != 1) return false;
    const bool leftDown = down < up;
    const int left = ceilToInt((leftDown ? down : up) - kEps), right = ceilToInt((leftDown ? up : down) - kEps) - 1;
    int holeL = INT_MAX, holeR = INT_MIN;
    if (mayCrossHole && downMin <= downMax && upMin <= upMax) {
        holeL = ceilToInt((leftDown ? downMax : upMax) - kEps);
        holeR = ceilToInt((leftDown ? upMin : downMin) - kEps) - 1;
    }
    return addRingSpans(spans, y, left, right, holeL, holeR);
}

bool addRingSpans(std::vector<DeviceOutline::Span>& spans, int y, int left, int right, int holeL, int holeR) {
    if (holeL <= holeR) {
        if (holeL < left || holeR > right) return false;
        if (left <= holeL - 1) spans.push_back({y, left, holeL - 1});
        if (holeR + 1 <= right) spans.push_back({y, holeR + 1, right});
    } else if (left <= right) {
        spans.push_back({y, left, right});
    }
    return true;
}

std::atomic<bool> gGentleRingsOn{true};

bool quarterCrossed(double ax, double ay, double bx, double by, double size) {
    const double e = 1e-9 * size;
    if (std::abs(ax) <= e || std::abs(ay) <= e || std::abs(bx) <= e || std::abs(by) <= e) return true;
    return (ax > 0) != (bx > 0) || (ay > 0) != (by > 0);
}

bool innerArcClear(QPointF c, QPointF p, QPointF n, QPointF arrive, QPointF leave, double half,
                   const QTransform& dev, double hair) {
    const double m11 = dev.m11(), m12 = dev.m12(), m21 = dev.m21(), m22 = dev.m22(), dx = dev.dx(), dy = dev.dy();
    auto map = [&](QPointF q) { return QPointF(m11 * q.x() + m21 * q.y() + dx, m12 * q.x() + m22 * q.y() + dy); };
    const QPointF u = (p - c) / half, w = (n - c) / half;
    const double uw = QPointF::dotProduct(u, w);
    const QPointF pa = map(p), pn = map(n), pm = map(c + (2 * uw * u - w) * half);
    if (!sampleNear(pa, pm, hair) && !sampleNear(pm, pn, hair)) return true;
    // Near a sample point: the stroker's own curves' ends, and how far past the circle they lie.
    QPointF curves[15];
    const int count = roundJoinCurves(c, half, QLineF(p - arrive, p), QLineF(n, n + leave), curves);
    const double stretch = transformStretch(dev);
    double past = 0;
    for (int i = 2; i < count; i += 3) past = std::max(past, std::hypot(curves[i].x() - c.x(), curves[i].y() - c.y()) - half);
    const double reach = past * stretch + 1e-9;
    QPointF from = pa;
    for (int i = 2; i < count; i += 3) {
        const QPointF to = map(curves[i]);
        if (sampleNear(from, to, reach)) return false;
        from = to;
    }
    return !sampleNear(from, pn, reach);
}

bool cornerClear(QPointF a, QPointF b, QPointF c, double half, double so, bool capped, const QTransform& dev) {
    const double stretch = transformStretch(dev);
    const double hair = 1e-3 * half * stretch + 1e-9;
    const QPointF pv = b - a, nv = c - b;
    const double pl = std::sqrt(pv.x() * pv.x() + pv.y() * pv.y()), nl = std::sqrt(nv.x() * nv.x() + nv.y() * nv.y());
    const QPointF pd = pv / pl, nd = nv / nl;
    // The sides' outer normals of length half.
    const QPointF po(so * pd.y() * half, -so * pd.x() * half), no(so * nd.y() * half, -so * nd.x() * half);
    // The outer arc leaves its chord by more than a hair only where it cuts across a quarter's
    // point: by its bend, h (1 - cos(t/2)) <= h t^2 / 8 with t <= pi/2 sin t.
    const double t = std::numbers::pi / 2 * std::abs(pd.x() * nd.y() - pd.y() * nd.x());
    const bool bends = capped || quarterCrossed(po.x(), -po.y(), no.x(), -no.y(), half);
    if (sampleNear(dev.map(b + po), dev.map(b + no), (bends ? half * t * t / 8 * stretch : 0) + hair)) return false;
    // The inner loop runs the other way round: it arrives along the next side, backward, and
    // leaves along the one before. Its join runs through the corner when the side it leaves by is
    // longer than half the pen, else its arc turns the wrong way.
    const double leaving = so > 0 ? pl : nl;
    const bool innerArc = !(leaving > half * (1 + 1e-6));
    if (innerArc) {
        if (!(leaving < half * (1 - 1e-6))) return false;
        const QPointF arriveOff = so > 0 ? no : po, leaveOff = so > 0 ? po : no;
        const QPointF arrive = so > 0 ? -nv : pv, leave = so > 0 ? -pv : nv;
        if (!innerArcClear(b, b - arriveOff, b - leaveOff, arrive, leave, half, dev, hair)) return false;
    }
    // Where a loop's way passes the direction of angle 0 its arc goes nearly all the way round
    // the corner, inside the ring but for a hair where the circle touches the four lines of the
    // sides beside it; a cap at the start of a line that does not come back does the same.
    auto nearZero = [](QPointF in, QPointF out) {
        return (in.x() > 0 && std::abs(in.y()) <= 1e-6) || (out.x() > 0 && std::abs(out.y()) <= 1e-6) ||
               (in.x() > 0 && out.x() > 0 && (in.y() < 0) != (out.y() < 0));
    };
    const bool zero = so > 0 ? nearZero(pd, nd) || (innerArc && nearZero(-nd, -pd))
                             : nearZero(-nd, -pd) || (innerArc && nearZero(pd, nd));
    if (!zero && !capped) return true;
    for (const QPointF& dir : {pd, nd}) {
        const QPointF o(so * dir.y() * half, -so * dir.x() * half), along = dir * (0.05 * half);
        for (const QPointF& at : {b + o, b - o})
            if (sampleNear(dev.map(at - along), dev.map(at + along), hair)) return false;
    }
    return true;
}

bool gentleRing(const QPolygonF& line, int width, const QTransform& dev, DeviceOutline& out) {
    const QTransform::TransformationType type = dev.type();
    if (type > QTransform::TxScale || line.size() < 3) return false;
    static thread_local std::vector<QPointF> v;
    // The same corners both ways round (else the loops are built).
    // The same corners both ways round (but the start, which may lie a hair off when the line
    // does not come back as the stroker tests it), else the loops are built.
    static thread_local std::vector<QPointF> back;
    bool closedForward, closedBackward;
    if (!strokerWalk(line, false, v, closedForward) || !strokerWalk(line, true, back, closedBackward) ||
        back.size() != v.size() || v.size() < 4 || !(back[0] == v.back()))
        return false;
    for (size_t k = 1; k < v.size(); ++k)
        if (std::bit_cast<std::array<uint64_t, 2>>(back[k]) != std::bit_cast<std::array<uint64_t, 2>>(v[v.size() - 1 - k]))
            return false;
    const bool open = !closedForward || !closedBackward;
    const size_t m = v.size() - 1;  // sides; the last corner is the first again
    if (m < 3) return false;
    const double half = width / 2.0, pi = std::numbers::pi;
    const double sx = type >= QTransform::TxScale ? dev.m11() : 1.0, sy = type >= QTransform::TxScale ? dev.m22() : 1.0;
    const double tx = dev.dx(), ty = dev.dy();
    const double stretch = transformStretch(dev);
    constexpr double kFlatReach = 0.1, kUlp = 0x1p-52;

    // The sides, each moved out by half the width along its normal (the first loop's side).
    struct Side {
        double dx, dy, len, ox, oy;
    };
    static thread_local std::vector<Side> sides;
    sides.resize(m);
    double big = 0, shortest = 1e300;
    for (size_t k = 0; k < m; ++k) {
        const double dx = v[k + 1].x() - v[k].x(), dy = v[k + 1].y() - v[k].y();
        const double len = std::sqrt(dx * dx + dy * dy);
        const double along = half / len;
        sides[k] = {dx, dy, len, dy * along, -dx * along};
        big = std::max(big, std::max(std::abs(v[k].x()), std::abs(v[k].y())));
        shortest = std::min(shortest, len);
    }
    big += half;
    const double scaleMax = std::max(std::abs(sx), std::abs(sy));
    const double devBig = scaleMax * big + std::abs(tx) + std::abs(ty);
    if (!(devBig < 0x1p15) || !(shortest > 1e-6 * big)) return false;
    // How far a corner here may lie from the one the stroking steps place (each has a few
    // roundings of its coordinates and of the normal's direction), on the device.
    const double logical = 16 * kUlp * big * (1 + half / shortest);
    const double ey = 4 * (scaleMax * logical + 8 * kUlp * devBig);

    // Every join turns the same way (a convex line), by less than 60 degrees and clearly more
    // than the roundings of its corners, and its arc is flat enough that the loops' steps take
    // its chord. Then on the outer side the short cut between the sides' ends runs forward
    // (h sin t along the side, h (1 - cos t) to its outer side), the ends lie clearly apart and the
    // sides do not cross (their lines meet h tan(t/2) past them): the join is that chord. On the
    // inner side the join is the corner or the chord; either lies in the ring.
    const double flat = kFlatReach * (1 - 1e-6) / (half * (pi / 2) * stretch);
    const double rounding = 64 * kUlp * big;
    int turn = 0;
    for (size_t k = 0; k < m; ++k) {
        const Side& p = sides[k == 0 ? m - 1 : k - 1];
        const Side& n = sides[k];
        const double lens = p.len * n.len;
        const double cross = p.dx * n.dy - p.dy * n.dx, dot = p.dx * n.dx + p.dy * n.dy;
        const double size = std::abs(cross);
        const int t = cross > 0 ? 1 : -1;
        if (turn != t && turn != 0) return false;
        turn = t;
        // sin t = size / lens, between 1e-5 and the flat reach, and cos t above 1/2.
        if (!(size > 1e-5 * lens && size <= flat * lens && dot > 0.5 * lens)) return false;
        // h (1 - cos t) ~ h sin^2 t / 2 and h sin t clear of the roundings, and the qFuzzyCompare.
        if (!(half * size * size > 4 * rounding * lens * lens && half * size * 1e11 > big * lens &&
              half * size > 1e-6 * std::max(p.len, n.len) * lens))
            return false;
    }
    // With the line turning one way, the side moved by +normal lies outside for a positive turn.
    const double so = turn;

    // The pixels: between the outer loop (the moved-out sides joined by chords, a convex polygon)
    // and the hole inside every moved-in side. The inner loop's spikes to the corners lie in the
    // ring and change no pixel. Every value that decides a pixel must lie clearly away from a
    // whole number (by more than the corners' error can move it), else the loops are scanned.
    // The corners on the device: the outer loop's first (two a side), then the moved-in sides'.
    static thread_local std::vector<double> xs, ys;
    static thread_local std::vector<int> rowsOf;
    xs.resize(4 * m);
    ys.resize(4 * m);
    rowsOf.resize(4 * m);
    double* X = xs.data();
    double* Y = ys.data();
    int* R = rowsOf.data();
    for (size_t k = 0; k < m; ++k) {
        const double ox = so * sides[k].ox, oy = so * sides[k].oy;
        const double ax = v[k].x(), ay = v[k].y(), bx = v[k + 1].x(), by = v[k + 1].y();
        X[2 * k] = sx * (ax + ox) + tx, Y[2 * k] = sy * (ay + oy) + ty;
        X[2 * k + 1] = sx * (bx + ox) + tx, Y[2 * k + 1] = sy * (by + oy) + ty;
        X[2 * m + 2 * k] = sx * (ax - ox) + tx, Y[2 * m + 2 * k] = sy * (ay - oy) + ty;
        X[2 * m + 2 * k + 1] = sx * (bx - ox) + tx, Y[2 * m + 2 * k + 1] = sy * (by - oy) + ty;
    }
    // A corner's row: the first whose sample line is not above it, when the corner lies clear of
    // every sample line (coordinates stay within 2^15).
    bool ok = true;
    int top = INT_MAX, last = INT_MIN;
    for (size_t i = 0; i < 4 * m; ++i) {
        const double f = Y[i] - kEps;
        ok &= clearOfWhole(f, ey);
        R[i] = int(wholeBelow(f)) + 1;
    }
    if (!ok) return false;
    // The stroker's joins leave the model (chords outside, corners inside) only near their arcs.
    for (size_t k = 0; k < m; ++k)
        if (!cornerClear(v[k == 0 ? m - 1 : k - 1], v[k], v[k + 1], half, so, open && k == 0, dev)) return false;
    double x0 = 1e300, x1 = -1e300;
    for (size_t i = 0; i < 2 * m; ++i) {
        top = std::min(top, R[i]), last = std::max(last, R[i]);
        x0 = std::min(x0, X[i]), x1 = std::max(x1, X[i]);
    }
    // Rows top..bottom have a sample line inside the outer loop.
    const int bottom = last - 1;
    // The stroker's arcs reach a hair past the corners.
    out.bounds.assign(1, QRectF(QPointF(x0 - 1, top - 1), QPointF(x1 + 1, last + 1)));
    out.spans.clear();
    if (bottom - top > 8192) return false;
    if (bottom < top) return true;
    static thread_local std::vector<RingRow> rows;
    rows.assign(size_t(bottom - top + 1), RingRow());
    const double roundoff = 8 * kUlp * devBig;
    // One edge: its crossings with the rows' sample lines (the scan's own sums but for rounding).
    auto edge = [&](size_t p, size_t q, bool in) {
        if (R[p] == R[q]) return;
        const bool down = R[p] < R[q];
        const size_t a = down ? p : q, b = down ? q : p;
        const double slope = (X[b] - X[a]) / (Y[b] - Y[a]);
        const double margin = (ey + roundoff) * (3 + 4 * std::abs(slope));
        for (int y = R[a]; y < R[b]; ++y) {
            const double x = X[a] + (double(y) + kEps - Y[a]) * slope;
            ok &= clearOfWhole(x - kEps, margin);
            rows[size_t(y - top)].add(x, down, in);
        }
    };
    for (size_t j = 0; j < 2 * m; ++j) edge(j, j + 1 == 2 * m ? 0 : j + 1, false);
    for (size_t k = 0; k < m; ++k) edge(2 * m + 2 * k, 2 * m + 2 * k + 1, true);
    if (!ok) return false;
    // How far the hole reaches up and down: its corners are where consecutive moved-in sides meet,
    // as long as every side keeps a part of its own between them (else the loops are scanned).
    // Above and below, a row may still cross the ends of sides on both sides (where a side runs on
    // past a level one, say) without crossing the hole.
    double holeTop = 1e300, holeBottom = -1e300, along = 0;
    for (size_t k = 0; k <= m; ++k) {
        const size_t prev = 2 * m + 2 * ((k + m - 1) % m), next = 2 * m + 2 * (k % m);
        const double px = X[prev], py = Y[prev], dpx = X[prev + 1] - px, dpy = Y[prev + 1] - py;
        const double qx = X[next], qy = Y[next], dqx = X[next + 1] - qx, dqy = Y[next + 1] - qy;
        const double den = dpx * dqy - dpy * dqx;
        const double s = ((qx - px) * dqy - (qy - py) * dqx) / den;  // along the side before
        const double u = ((qx - px) * dpy - (qy - py) * dpx) / den;  // along the side after
        if (!std::isfinite(s) || !std::isfinite(u)) return false;
        if (k > 0 && !(s - along > 1e-6)) return false;  // side k - 1 from its start to its end
        along = u;
        const double meet = py + s * dpy;
        holeTop = std::min(holeTop, meet), holeBottom = std::max(holeBottom, meet);
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const int y = top + int(i);
        const double sample = double(y) + kEps;
        if (std::abs(sample - holeTop) < 1e-6 || std::abs(sample - holeBottom) < 1e-6) return false;
        if (!rows[i].addSpans(y, sample > holeTop && sample < holeBottom, out.spans)) return false;
    }
    return true;
}

namespace {
// Within this reach of the device origin a coordinate's rounding stays far below the margins
// the moved pixels ask for.
constexpr double kMoveReach = 1 << 14;

// A symbol placed again and again differs only in where it is: its outline is scanned once
// with the whole pixels of its place taken off the transform, and placed by moving those
// pixels. That is exact only where no point's rounding at the new place can move a pixel:
// every value that decides a pixel must lie well away from a whole number, else the outline
// is scanned at its place. The pixels are kept by `key` (what decides the outline) and the
// transform without its whole pixels; an outline found unsafe to move is noted as such.
template <class MakeLoops>
std::optional<WideOutline> movedOutline(std::vector<uint64_t>& key, const QTransform& dev,
                                        std::vector<QPolygonF>& loops, MakeLoops&& makeLoops) {
    constexpr double kSide = 2048;
    if (dev.type() > QTransform::TxShear) return std::nullopt;  // a perspective is no shift
    const double kx = std::floor(dev.dx()), ky = std::floor(dev.dy());
    if (!(std::abs(kx) < kMoveReach && std::abs(ky) < kMoveReach)) return std::nullopt;
    const QTransform local(dev.m11(), dev.m12(), dev.m21(), dev.m22(), dev.dx() - kx, dev.dy() - ky);
    struct Moved {
        DeviceOutline out;
        bool movable;
    };
    static thread_local std::unordered_map<std::vector<uint64_t>, Moved, WordsHash> kept;
    static thread_local size_t keptSpans = 0;
    for (const double t : {local.m11(), local.m12(), local.m21(), local.m22(), local.dx(), local.dy()})
        key.push_back(std::bit_cast<uint64_t>(t));
    const QPoint shift{int(kx), int(ky)};
    if (auto it = kept.find(key); it != kept.end()) {
        if (!it->second.movable) return std::nullopt;
        return WideOutline{&it->second.out, nullptr, nullptr, shift};
    }
    // Most figures of a first paint come once: a figure is scanned here and kept only when
    // it was asked for before; the others are scanned at their place.
    if (!seenBefore(WordsHash()(key))) return std::nullopt;
    if (!makeLoops(local)) return std::nullopt;
    Moved m{{}, true};
    QRectF all;
    for (const QPolygonF& p : loops) {
        m.out.bounds.push_back(p.boundingRect());
        all |= m.out.bounds.back();
    }
    if (!(all.left() > -kSide && all.right() < kSide && all.top() > -kSide && all.bottom() < kSide))
        return std::nullopt;
    scanFillWatched(
        loops, true, all.toAlignedRect().adjusted(-2, -2, 2, 2),
        [&](int y, int x0, int x1) { m.out.spans.push_back({y, x0, x1}); },
        [&](double v, double dx, double dy) {
            if (!(std::abs(v - std::nearbyint(v)) * dy > 1e-9 * (dy + std::abs(dx)))) m.movable = false;
        });
    if (!m.movable) m.out = {};
    constexpr size_t kMaxEntries = 4096, kMaxSpans = size_t(1) << 21;
    if (kept.size() >= kMaxEntries || keptSpans + m.out.spans.size() > kMaxSpans) {
        kept.clear();
        keptSpans = 0;
    }
    keptSpans += m.out.spans.size();
    Moved& e = kept.emplace(key, std::move(m)).first->second;
    if (!e.movable) return std::nullopt;
    return WideOutline{&e.out, nullptr, nullptr, shift};
}

// The lines taken from a whole-number logical origin (their first point's, rounded down), so
// that a figure moved by whole logical units is the very same lines; `place` puts the origin
// back on the way to the device. Lines far out or under a perspective keep the origin 0.
struct Relative {
    std::vector<QPolygonF> polys;
    std::vector<const QPolygonF*> refs;
    QPointF origin;
    QTransform place;
};

}  // namespace

QPointF linesOrigin(QPointF first, const QTransform& dev) {
    if (dev.type() > QTransform::TxShear) return QPointF(0, 0);
    const double x = std::floor(first.x()), y = std::floor(first.y());
    // Putting the origin back rounds by a hair of its size on the device: kept small.
    const double stretch = std::abs(dev.m11()) + std::abs(dev.m12()) + std::abs(dev.m21()) + std::abs(dev.m22());
    const double far = std::abs(x) + std::abs(y);
    if (far < kMoveReach && far * stretch < kMoveReach) return QPointF(x, y);
    return QPointF(0, 0);
}

namespace {
const Relative& relativeLines(const std::vector<const QPolygonF*>& polys, const QTransform& dev) {
    static thread_local Relative r;
    r.refs.clear();
    const QPointF o = !polys.empty() && !polys[0]->isEmpty() ? linesOrigin(polys[0]->first(), dev) : QPointF(0, 0);
    const double ox = o.x(), oy = o.y();
    r.origin = o;
    if (ox == 0 && oy == 0) {
        r.refs = polys;
        r.place = dev;
        return r;
    }
    if (r.polys.size() < polys.size()) r.polys.resize(polys.size());
    for (size_t i = 0; i < polys.size(); ++i) {
        const QPolygonF& from = *polys[i];
        QPolygonF& to = r.polys[i];
        to.resize(from.size());
        for (qsizetype k = 0; k < from.size(); ++k) to[k] = QPointF(from[k].x() - ox, from[k].y() - oy);
        r.refs.push_back(&to);
    }
    r.place = QTransform::fromTranslate(ox, oy) * dev;
    return r;
}
}  // namespace

// Symbols and repeated shapes stroke the same lines again and again (only their transform
// differs), so the last outlines are kept, keyed by the bits of every point: the same input
// gets the very outline the stroker made for it.
std::atomic<bool> gStrokeCacheOn{true};

namespace {
struct KeptOutline {
    QPainterPath outline;
    uint64_t id = 0;  // never the same for two outlines made
};

// The kept outline of the lines, made now when they are asked for again; none when outlines
// are not reused or not (yet) kept.
// Every line of a repaint comes again in the next one, so the outlines are kept by the
// thousand (within a few megabytes), not only the last few.
const KeptOutline* keptOutline(const std::vector<const QPolygonF*>& polys, const std::vector<bool>& closed,
                               int width) {
    static thread_local std::unordered_map<std::vector<uint64_t>, KeptOutline, WordsHash> cache;
    static thread_local size_t keptWords = 0;
    static thread_local uint64_t made = 0;
    static thread_local std::vector<uint64_t> key;
    constexpr size_t kMaxKey = 1 << 16, kMaxEntries = 1 << 14, kMaxWords = size_t(1) << 21;
    if (!gStrokeCacheOn) return nullptr;
    key.clear();
    key.push_back(uint64_t(uint32_t(width)));
    for (size_t i = 0; i < polys.size() && key.size() <= kMaxKey; ++i) {
        key.push_back(uint64_t(polys[i]->size()) << 1 | (closed[i] ? 1u : 0u));
        for (const QPointF& p : *polys[i]) {
            key.push_back(std::bit_cast<uint64_t>(p.x()));
            key.push_back(std::bit_cast<uint64_t>(p.y()));
        }
    }
    if (key.size() > kMaxKey) return nullptr;
    if (auto it = cache.find(key); it != cache.end()) return &it->second;
    if (!seenBefore(WordsHash()(key))) return nullptr;
    KeptOutline e;
    e.outline = strokeOutline(polys, closed, width);
    e.id = ++made;
    // The outline's elements count about like the key's words.
    const size_t words = key.size() + size_t(e.outline.elementCount()) * 3;
    if (cache.size() >= kMaxEntries || keptWords + words > kMaxWords) {
        cache.clear();
        keptWords = 0;
    }
    keptWords += words;
    return &cache.emplace(key, std::move(e)).first->second;
}
}  // namespace

const QPainterPath& cachedStrokeOutline(const std::vector<const QPolygonF*>& polys,
                                        const std::vector<bool>& closed, int width) {
    static thread_local QPainterPath uncached;
    if (const KeptOutline* e = keptOutline(polys, closed, width)) return e->outline;
    uncached = strokeOutline(polys, closed, width);
    return uncached;
}

// Symbols repeat at the same places in every repaint, and a moved plan puts them a whole
// number of units over: flattening the outline on the device and scan-filling its thousands
// of short edges costs far more than the pixels, so the spans are kept (from their second
// request on) by the lines taken from their origin and the transform, and moved by whole
// pixels where that is exact (movedOutline); else by the outline and the exact transform.
// The outline is the stroker's of the lines from their origin, put back there.
WideOutline wideOutline(const std::vector<const QPolygonF*>& polys, const std::vector<bool>& closed, int width,
                        const QTransform& dev) {
    const Relative& rel = relativeLines(polys, dev);
    const std::vector<const QPolygonF*>& lines = rel.refs;
    static thread_local std::vector<QPolygonF> loops;
    static thread_local std::vector<uint64_t> key;
    constexpr size_t kMaxKey = 1 << 16;
    if (gGentleLoopsOn && std::all_of(closed.begin(), closed.end(), [](bool c) { return c; })) {
        auto makeLoops = [&](const QTransform& t) {
            loops.clear();
            bool all = true;
            for (size_t i = 0; i < lines.size() && all; ++i) all = gentleLoops(*lines[i], width, t, loops);
            return all;
        };
        if (gStrokeCacheOn) {
            key.clear();
            key.push_back(uint64_t(uint32_t(width)));
            for (size_t i = 0; i < lines.size() && key.size() <= kMaxKey; ++i) {
                key.push_back(uint64_t(lines[i]->size()));
                for (const QPointF& p : *lines[i]) {
                    key.push_back(std::bit_cast<uint64_t>(p.x()));
                    key.push_back(std::bit_cast<uint64_t>(p.y()));
                }
            }
            if (key.size() <= kMaxKey)
                if (const auto moved = movedOutline(key, rel.place, loops, makeLoops)) return *moved;
        }
        // A ring seen for the first time: its pixels straight from its sides.
        if (gGentleRingsOn && lines.size() == 1) {
            static thread_local DeviceOutline ring;
            if (gentleRing(*lines[0], width, rel.place, ring)) return {&ring, nullptr};
        }
        if (makeLoops(rel.place)) return {nullptr, nullptr, &loops};
    }
    const KeptOutline* kept = keptOutline(lines, closed, width);
    static thread_local QPainterPath uncached;
    if (!kept) uncached = strokeOutline(lines, closed, width);
    const QPainterPath& outline = kept ? kept->outline : uncached;
    const QTransform& place = rel.place;
    if (place.type() > QTransform::TxShear) {
        // A perspective: the outline at its place, flattened on the device (origin 0 here).
        if (!kept) return {nullptr, &outline};
    } else {
        // The outline's curves are flattened without the shift, so that where a figure lies
        // decides none of its points but by rounding, then shifted: for polygons these are
        // the very sums of the transform's own mapping.
        auto placeOutline = [&](const QTransform& t) {
            loops.clear();
            const QTransform linear(t.m11(), t.m12(), t.m21(), t.m22(), 0, 0);
            const double dx = t.dx(), dy = t.dy();
            for (QPolygonF& p : outline.toSubpathPolygons(linear)) {
                for (QPointF& v : p) v = QPointF(v.x() + dx, v.y() + dy);
                loops.push_back(std::move(p));
            }
            return true;
        };
        if (kept) {
            key.clear();
            key.push_back(kept->id);
            if (const auto moved = movedOutline(key, place, loops, placeOutline)) return *moved;
        }
        placeOutline(place);
        if (!kept) return {nullptr, nullptr, &loops};
    }
    // Kept by the outline and the exact transform, where the pixels cannot be moved.
    using Key = std::array<uint64_t, 12>;
    static thread_local std::unordered_map<Key, DeviceOutline, WordsHash> kept_;
    static thread_local size_t keptSpans = 0;
    const Key exact{kept->id,
                    std::bit_cast<uint64_t>(rel.origin.x()), std::bit_cast<uint64_t>(rel.origin.y()),
                    std::bit_cast<uint64_t>(dev.m11()), std::bit_cast<uint64_t>(dev.m12()),
                    std::bit_cast<uint64_t>(dev.m13()), std::bit_cast<uint64_t>(dev.m21()),
                    std::bit_cast<uint64_t>(dev.m22()), std::bit_cast<uint64_t>(dev.m23()),
                    std::bit_cast<uint64_t>(dev.m31()), std::bit_cast<uint64_t>(dev.m32()),
                    std::bit_cast<uint64_t>(dev.m33())};
    const bool flat = place.type() <= QTransform::TxShear;  // loops hold the placed polygons
    auto unkept = [&]() -> WideOutline {
        if (flat) return {nullptr, nullptr, &loops};
        return {nullptr, &outline};
    };
    if (auto it = kept_.find(exact); it != kept_.end()) return {&it->second, nullptr};
    if (!seenBefore(WordsHash()(exact))) return unkept();
    if (!flat) {
        loops.clear();
        for (const QPolygonF& p : outline.toSubpathPolygons(dev)) loops.push_back(p);
    }
    DeviceOutline out;
    QRectF all;
    for (const QPolygonF& p : loops) {
        out.bounds.push_back(p.boundingRect());
        all |= out.bounds.back();
    }
    // Only outlines of a modest size on the device are kept, so that the scan converter meets
    // no coordinate it would have to clamp.
    constexpr double kReach = 1 << 20, kSide = 2048;
    if (!(all.left() > -kReach && all.right() < kReach && all.top() > -kReach && all.bottom() < kReach &&
          all.width() <= kSide && all.height() <= kSide))
        return unkept();
    scanFill(loops, true, all.toAlignedRect().adjusted(-2, -2, 2, 2),
             [&](int y, int x0, int x1) { out.spans.push_back({y, x0, x1}); });
    constexpr size_t kMaxEntries = 4096, kMaxSpans = size_t(1) << 21;
    if (kept_.size() >= kMaxEntries || keptSpans + out.spans.size() > kMaxSpans) {
        kept_.clear();
        keptSpans = 0;
    }
    keptSpans += out.spans.size();
    return {&kept_.emplace(exact, std::move(out)).first->second, nullptr};
}

}  // namespace canvas_impl
