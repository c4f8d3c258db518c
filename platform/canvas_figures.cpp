// Closed figures: rectangles, ellipses, rounded rectangles, arcs, pies and chords, and the
// rectangle fills and frames.
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <numbers>
#include <optional>
#include <unordered_map>
#include <vector>

#include "canvas_circle.h"
#include "canvas_internal.h"
#include "canvas_keys.h"
#include "canvas_scan.h"
#include "emf_record.h"

using namespace canvas_impl;

namespace canvas_impl {

std::atomic<bool> gEllipseCacheOn{true};
std::atomic<bool> gFastSweeps{true};
std::atomic<bool> gDirectBoxFills{true};

namespace {
// Ellipse points kept by their shape (half extents, angles and count), wherever they lie: every
// point is its centre plus a term the shape alone decides, cx + rx cos a and cy - ry sin a.
// The terms are what the trigonometry costs; the points last made from them are kept with
// their centre, so the same ellipse at the same place gets the very points again, and at
// another place the terms added to its centre, the very sums made there afresh.
class KeptEllipses {
public:
    using Key = std::array<uint64_t, 5>;
    struct Kept {
        QPolygonF terms;   // (rx cos a, ry sin a) of each point
        QPolygonF points;  // those made last, around centre
        std::array<uint64_t, 2> centre;
    };
    Kept* find(const Key& key) {
        const auto it = kept_.find(key);
        return it == kept_.end() ? nullptr : &it->second;
    }
    // Room for the shape from its second request on; none before.
    Kept* keep(const Key& key, size_t points) {
        if (!seenBefore(WordsHash()(key))) return nullptr;
        if (kept_.size() >= kMaxEntries || points_ + 2 * points > kMaxPoints) {
            kept_.clear();
            points_ = 0;
        }
        points_ += 2 * points;
        return &kept_[key];
    }

private:
    static constexpr size_t kMaxEntries = 1 << 14, kMaxPoints = size_t(1) << 20;
    std::unordered_map<Key, Kept, WordsHash> kept_;
    size_t points_ = 0;
};

// The points of an ellipse around (cx, cy) from their terms, appended to out. The fresh
// points and the kept ones are made here alike.
void placeEllipse(QPolygonF& out, double cx, double cy, const QPointF* terms, qsizetype n) {
    const qsizetype start = out.size();
    out.resize(start + n);
    QPointF* to = out.data() + start;
    for (qsizetype i = 0; i < n; ++i) to[i] = QPointF(cx + terms[i].x(), cy - terms[i].y());
}

// ellipsePoints, appended to out: figures come by the thousand, and a list of their points
// made for each would cost an allocation apiece.
// A list that holds these points alone may be kept itself (share); a list kept for reuse must not
// be, or it would be copied when it is next cleared.
void appendEllipsePoints(QPolygonF& out, double x0, double y0, double x1, double y1, double a0, double sweep,
                         double scale, bool closed, bool share) {
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, rx = std::abs(x1 - x0) / 2,
                 ry = std::abs(y1 - y0) / 2;
    const double full = 2 * std::numbers::pi * std::max(rx, ry) * scale;
    const double wanted = std::ceil(full * std::abs(sweep) / (2 * std::numbers::pi) / 0.5);
    int n = std::isfinite(wanted) ? int(std::clamp(wanted, closed ? 8.0 : 2.0, 8192.0)) : 8192;
    if (closed) n = (n + 3) / 4 * 4;  // the four extremes are vertices
    const qsizetype count = closed ? n : n + 1;
    // Symbols and repeated shapes ask for the same ellipses again and again, at their places
    // and a whole plan moved over: they are kept by their shape (KeptEllipses).
    static thread_local KeptEllipses kept;
    const KeptEllipses::Key key{std::bit_cast<uint64_t>(rx), std::bit_cast<uint64_t>(ry),
                                std::bit_cast<uint64_t>(a0), std::bit_cast<uint64_t>(sweep),
                                uint64_t(uint32_t(n)) << 1 | (closed ? 1u : 0u)};
    const std::array<uint64_t, 2> centre{std::bit_cast<uint64_t>(cx), std::bit_cast<uint64_t>(cy)};
    const bool keep = gEllipseCacheOn;
    const qsizetype start = out.size();
    KeptEllipses::Kept* k = keep ? kept.find(key) : nullptr;
    if (k && k->centre == centre) {
        if (out.isEmpty())
            out = k->points;  // the very points kept
        else
            out << k->points;
        return;
    }
    if (!k) {
        static thread_local QPolygonF terms;
        terms.resize(count);
        QPointF* t = terms.data();
        for (qsizetype i = 0; i < count; ++i) {
            const double a = a0 + sweep * double(i) / n;
            t[i] = QPointF(rx * std::cos(a), ry * std::sin(a));
        }
        placeEllipse(out, cx, cy, t, count);
        if (keep) k = kept.keep(key, size_t(count));
        if (!k) return;
        k->terms = QPolygonF(t, t + count);
    } else {
        placeEllipse(out, cx, cy, k->terms.constData(), count);
    }
    k->centre = centre;
    if (share && start == 0)
        k->points = out;
    else
        k->points = QPolygonF(out.constData() + start, out.constData() + out.size());
}
}  // namespace

// Points of the ellipse inscribed in (x0, y0)-(x1, y1) from parametric angle a0 over sweep
// (counter-clockwise on the screen), enough of them for pixel accuracy at the given scale.
QPolygonF ellipsePoints(double x0, double y0, double x1, double y1, double a0, double sweep,
                        double scale, bool closed) {
    QPolygonF p;
    appendEllipsePoints(p, x0, y0, x1, y1, a0, sweep, scale, closed, true);
    return p;
}

// Parametric angle of the point where the ray from the box centre through (x, y) meets the
// ellipse (y up, counter-clockwise).
double radialAngle(double x0, double y0, double x1, double y1, int x, int y) {
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const double rx = std::max(std::abs(x1 - x0) / 2, 1e-9), ry = std::max(std::abs(y1 - y0) / 2, 1e-9);
    return std::atan2(-(y - cy) / ry, (x - cx) / rx);
}

QPolygonF roundRectPoints(double x0, double y0, double x1, double y1, double cw, double ch,
                          double scale) {
    const double rx = std::min(std::abs(cw), x1 - x0) / 2, ry = std::min(std::abs(ch), y1 - y0) / 2;
    if (rx <= 0 || ry <= 0)
        return QPolygonF({QPointF(x0, y0), QPointF(x1, y0), QPointF(x1, y1), QPointF(x0, y1)});
    // Turned rounded rectangles come again at every repaint: the joined corners are kept too.
    static thread_local KeptPolygons<7> kept(1 << 13, size_t(1) << 19);
    const KeptPolygons<7>::Key key{std::bit_cast<uint64_t>(x0), std::bit_cast<uint64_t>(y0),
                                   std::bit_cast<uint64_t>(x1), std::bit_cast<uint64_t>(y1),
                                   std::bit_cast<uint64_t>(cw), std::bit_cast<uint64_t>(ch),
                                   std::bit_cast<uint64_t>(scale)};
    const bool keep = gEllipseCacheOn;
    if (keep)
        if (const QPolygonF* q = kept.find(key)) return *q;
    const double pi = std::numbers::pi;
    // Built in a list kept from figure to figure: the copy handed out is let go before the
    // next figure, so the list keeps its room.
    static thread_local QPolygonF joined;
    QPolygonF& p = joined;
    p.clear();
    auto corner = [&](double cx, double cy, double a0) {
        appendEllipsePoints(p, cx - rx, cy - ry, cx + rx, cy + ry, a0, pi / 2, scale, false, false);
    };
    corner(x1 - rx, y0 + ry, 0);       // top right
    corner(x0 + rx, y0 + ry, pi / 2);  // top left
    corner(x0 + rx, y1 - ry, pi);      // bottom left
    corner(x1 - rx, y1 - ry, 1.5 * pi);
    if (keep) kept.keep(key, p.constData(), p.constData() + p.size());
    return p;
}

}  // namespace canvas_impl

// ---- Closed figures ------------------------------------------------------------------------

namespace {
// The centre line of a box figure's outline: (l, t)-(r-1, b-1), or inside the box by half
// the pen's width for a wide inside-frame pen.
QRectF outlineBox(const TPen& pen, int l, int t, int r, int b) {
    const TRect n = TRect(l, t, r, b).Normalized();
    if (pen.Style() == psInsideFrame && pen.Width() > 1) {
        const double h = pen.Width() / 2.0;
        return QRectF(QPointF(n.Left + h, n.Top + h), QPointF(n.Right - h, n.Bottom - h));
    }
    return QRectF(QPointF(n.Left, n.Top), QPointF(n.Right - 1, n.Bottom - 1));
}

double transformScale(const QTransform& t) {
    return std::sqrt(std::max(std::abs(t.determinant()), 1e-12));
}
}  // namespace

void TCanvas::Rectangle(int l, int t, int r, int b) {
    if (recorder_) return recorder_->BoxFigure(*this, TEmfRecorder::Box::Rect, TRect(l, t, r, b));
    const QRectF g = outlineBox(pen_, l, t, r, b);
    Figure f;
    const QPolygonF p({g.topLeft(), g.topRight(), g.bottomRight(), g.bottomLeft()});
    f.lines.push_back({p, true, false});
    // Upright on an image: the rows the scan converter would fill between the two upright
    // edges, without it (each row's crossings are the edges' own x).
    const QTransform dev = DeviceTransform();
    constexpr double kReach = 1 << 30;
    const QPointF d0 = dev.map(g.topLeft()), d1 = dev.map(g.bottomRight());
    const double xl = std::min(d0.x(), d1.x()), xr = std::max(d0.x(), d1.x()), yt = std::min(d0.y(), d1.y()),
                 yb = std::max(d0.y(), d1.y());
    if (raster_ && gDirectBoxFills && dev.type() <= QTransform::TxTranslate && xl > -kReach && xr < kReach &&
        yt > -kReach && yb < kReach) {
        if (brush_.Style() != bsClear) {
            const QRect bounds = deviceBounds();
            const int y0 = std::max(bounds.top(), int(std::ceil(yt - kEps))),
                      y1 = std::min(bounds.bottom(), int(std::ceil(yb - kEps)) - 1);
            const int x0 = std::max(bounds.left(), int(std::ceil(xl - kEps))),
                      x1 = std::min(bounds.right(), int(std::ceil(xr - kEps)) - 1);
            if (x0 <= x1)
                for (int y = y0; y <= y1; ++y) f.devFill.push_back({y, x0, x1});
        }
    } else {
        f.fill.push_back(p);
    }
    drawFigure(f);
}

namespace {
// A one-pixel outline of an ellipse or rounded rectangle on the pixel grid, for upright
// figures on images: the pixels whose centres lie within half a pixel outside the centre line
// form the area, its pixels with a side neighbour outside form the ring. This gives round,
// symmetric small circles, which a polygon does not.
struct Ring {
    double cx, cy, A, B;                     // centre and half extents (+ half a pixel)
    std::vector<TCanvas::Figure::Span> rows;  // the area, one span per row
    std::vector<std::pair<double, QPoint>> pixels;  // ring pixels with their angle
};

constexpr int kRingLimit = 16384;

// Without `angles` the ring pixels stay in row order with angle 0 (a whole solid outline
// needs no order). The ring's storage is reused: rings come by the thousand.
void makeRing(Ring& ring, int x0, int y0, int x1, int y1, double rx, double ry, bool angles = true) {
    ring.rows.clear();
    ring.pixels.clear();
    ring.cx = (x0 + x1) / 2.0;
    ring.cy = (y0 + y1) / 2.0;
    ring.A = (x1 - x0) / 2.0 + 0.5;
    ring.B = (y1 - y0) / 2.0 + 0.5;
    rx = std::clamp(rx, 0.0, (x1 - x0) / 2.0);
    ry = std::clamp(ry, 0.0, (y1 - y0) / 2.0);
    // A row below the middle mirrors one above it: where its distance from the middle comes
    // out exactly opposite, its half width is that row's to the bit, without a second root.
    struct RowHalf {
        double dy, half;
        bool none;
    };
    static thread_local std::vector<RowHalf> halves;
    if (y1 >= y0) halves.resize(size_t(y1 - y0) + 1);
    for (int y = y0; y <= y1; ++y) {
        const double dy = y - std::clamp(double(y), y0 + ry, y1 - ry);
        const size_t i = size_t(y - y0), mirror = size_t(y1 - y0) - i;
        double half;
        if (mirror < i && halves[mirror].dy == -dy) {
            if (halves[mirror].none) continue;
            half = halves[mirror].half;
        } else {
            const double v = dy / (ry + 0.5);
            halves[i] = {dy, 0, true};
            if (std::abs(v) >= 1) continue;
            half = (rx + 0.5) * std::sqrt(1 - v * v);
            halves[i] = {dy, half, false};
        }
        const int a = int(std::floor(x0 + rx - half)) + 1, b = int(std::ceil(x1 - rx + half)) - 1;
        if (a <= b) ring.rows.push_back({y, a, b});
    }
    auto spanAt = [&](size_t i, int y) -> std::pair<int, int> {
        if (i < ring.rows.size() && ring.rows[i].y == y) return {ring.rows[i].x0, ring.rows[i].x1};
        return {1, 0};
    };
    ring.pixels.reserve(size_t(2 * (x1 - x0 + y1 - y0) + 8));
    static thread_local std::vector<std::pair<size_t, size_t>> rowPixels;  // each row's [first, end) in pixels
    rowPixels.clear();
    for (size_t i = 0; i < ring.rows.size(); ++i) {
        const auto [y, a, b] = ring.rows[i];
        const auto up = i > 0 ? spanAt(i - 1, y - 1) : std::pair{1, 0};
        const auto down = spanAt(i + 1, y + 1);
        int inner0 = std::max({a + 1, up.first, down.first});
        int inner1 = std::min({b - 1, up.second, down.second});
        if (up.first > up.second || down.first > down.second) inner0 = b + 1, inner1 = b;
        const size_t first = ring.pixels.size();
        auto add = [&, y = y](int x) { ring.pixels.emplace_back(0.0, QPoint(x, y)); };
        if (inner0 > inner1) {
            for (int x = a; x <= b; ++x) add(x);
        } else {
            for (int x = a; x < inner0; ++x) add(x);
            for (int x = inner1 + 1; x <= b; ++x) add(x);
        }
        rowPixels.emplace_back(first, ring.pixels.size());
        if (!angles) continue;
        // A row below the centre mirrors one above it: the same pixels have the negated
        // angle (atan2 is odd in its first argument), so it is computed once per pair.
        const size_t mirror = ring.rows.size() - 1 - i;
        bool mirrored = mirror < i && ring.rows[mirror].y == y0 + y1 - y &&
                        rowPixels[mirror].second - rowPixels[mirror].first == ring.pixels.size() - first;
        for (size_t k = first; mirrored && k < ring.pixels.size(); ++k)
            mirrored = ring.pixels[k].second.x() ==
                       ring.pixels[rowPixels[mirror].first + (k - first)].second.x();
        const double u = -(y - ring.cy) / ring.B;
        for (size_t k = first; k < ring.pixels.size(); ++k)
            ring.pixels[k].first =
                mirrored ? -ring.pixels[rowPixels[mirror].first + (k - first)].first
                         : std::atan2(u, (ring.pixels[k].second.x() - ring.cx) / ring.A);
    }
}

double relAngle(double a, double from) {
    constexpr double kTurn = 2 * std::numbers::pi;
    double r = a - from;
    // Within one turn the remainder is r itself: fmod only for what lies outside.
    if (!(std::abs(r) < kTurn)) r = std::fmod(r, kTurn);
    if (r < 0) r += kTurn;
    return r;
}

// Ring pixels from angle a0 over sweep, in drawing order, moved by shift. Equal angles keep
// row order.
std::vector<QPoint> ringPath(const Ring& ring, double a0, double sweep, QPoint shift) {
    struct Sel {
        double r;
        uint32_t i;
        bool operator<(const Sel& o) const { return r < o.r || (r == o.r && i < o.i); }
    };
    static thread_local std::vector<Sel> sel;
    sel.clear();
    for (size_t i = 0; i < ring.pixels.size(); ++i) {
        const double r = relAngle(ring.pixels[i].first, a0);
        if (r <= sweep + 1e-9) sel.push_back({r, uint32_t(i)});
    }
    std::sort(sel.begin(), sel.end());
    std::vector<QPoint> out;
    out.reserve(sel.size());
    for (const Sel& e : sel) out.push_back(ring.pixels[e.i].second + shift);
    return out;
}

// A number that grows with the angle of (x, y) (y up) counter-clockwise from the x axis,
// over [0, 4): the cheap stand-in for atan2 when only the order of angles matters.
double pseudoAngle(double x, double y) {
    if (y >= 0) return x >= 0 ? (x + y == 0 ? 0 : y / (x + y)) : 1 + -x / (y - x);
    return x < 0 ? 2 + -y / (-x - y) : 3 + x / (x - y);
}

// Which pixels of a ring lie in the sweep from a0 and in what order, exactly as comparing the
// atan2 angles relative to a0 decides (ringPath, the pie's fill), but with atan2 asked only
// where the answer is close: near the radials, and between pixels of nearly one direction.
// A pixel's direction scaled by A B is exact in doubles, and the pseudo-angle of it is off by
// far less than kNear, which is far less than any angle atan2 and the slack of 1e-9 can move.
class Sweep {
public:
    // whole: every pixel lies in the sweep. start, end: points on the radials.
    Sweep(const Ring& ring, double a0, double sweep, bool whole, QPointF start, QPointF end)
        : ring_(ring), a0_(a0), sweep_(sweep), whole_(whole) {
        p0_ = pseudoAngle((start.x() - ring.cx) * ring.B, -(start.y() - ring.cy) * ring.A);
        qs_ = wrap(pseudoAngle((end.x() - ring.cx) * ring.B, -(end.y() - ring.cy) * ring.A) - p0_);
    }
    // The angle of the pixel from a0 the way the exact rule computes it.
    double exact(int x, int y) const {
        return relAngle(std::atan2(-(y - ring_.cy) / ring_.B, (x - ring_.cx) / ring_.A), a0_);
    }
    // Whether the pixel lies in the sweep; key orders the pixels as their exact angles do,
    // except between keys closer than kClose. False with degenerate set for the centre pixel.
    bool in(int x, int y, double& key, bool& degenerate) const {
        const double X = (x - ring_.cx) * ring_.B, Y = -(y - ring_.cy) * ring_.A;
        degenerate = X == 0 && Y == 0;
        if (degenerate) return false;
        const double q = wrap(pseudoAngle(X, Y) - p0_);
        key = q;
        if (q < kNear || q > 4 - kNear) {
            const double r = exact(x, y);
            // Just after the start or just before it (the very end of the turn).
            if (r < std::numbers::pi) key = q < 2 ? q : q - 4;
            else key = q > 2 ? q : q + 4;
            return r <= sweep_ + 1e-9;
        }
        if (whole_) return true;
        if (std::abs(q - qs_) < kNear) return exact(x, y) <= sweep_ + 1e-9;
        return q < qs_;
    }
    static constexpr double kNear = 1e-6, kClose = 1e-9;

private:
    static double wrap(double q) { return q < 0 ? q + 4 : q; }
    const Ring& ring_;
    double a0_, sweep_;
    bool whole_;
    double p0_, qs_;
};

// ringPath by the sweep: the same pixels in the same order. None when the centre is a ring
// pixel (a tiny ring), which has no direction.
std::optional<std::vector<QPoint>> sweepPath(const Ring& ring, const Sweep& sw, QPoint shift, bool ordered) {
    struct Sel {
        double key, r;
        uint32_t i;
    };
    static thread_local std::vector<Sel> sel;
    sel.clear();
    for (size_t i = 0; i < ring.pixels.size(); ++i) {
        const QPoint p = ring.pixels[i].second;
        double key;
        bool degenerate;
        if (sw.in(p.x(), p.y(), key, degenerate)) sel.push_back({key, 0, uint32_t(i)});
        if (degenerate) return std::nullopt;
    }
    if (ordered) {
        std::sort(sel.begin(), sel.end(),
                  [](const Sel& a, const Sel& b) { return a.key < b.key || (a.key == b.key && a.i < b.i); });
        // Runs of nearly equal keys are put in the order of their exact angles.
        for (size_t a = 0; a < sel.size();) {
            size_t b = a + 1;
            while (b < sel.size() && sel[b].key - sel[b - 1].key < Sweep::kClose) ++b;
            if (b - a > 1) {
                for (size_t k = a; k < b; ++k) {
                    const QPoint p = ring.pixels[sel[k].i].second;
                    sel[k].r = sw.exact(p.x(), p.y());
                }
                std::sort(sel.begin() + ptrdiff_t(a), sel.begin() + ptrdiff_t(b),
                          [](const Sel& u, const Sel& v) { return u.r < v.r || (u.r == v.r && u.i < v.i); });
            }
            a = b;
        }
    }
    std::vector<QPoint> out;
    out.reserve(sel.size());
    for (const Sel& e : sel) out.push_back(ring.pixels[e.i].second + shift);
    return out;
}

void appendLine(std::vector<QPoint>& out, QPoint a, QPoint b) {
    // Ring figures are small (kRingLimit): every pixel of the chord is kept.
    const QRect all(QPoint(-kRingLimit * 4, -kRingLimit * 4), QPoint(kRingLimit * 4, kRingLimit * 4));
    lineDDA({a.x(), a.y()}, {b.x(), b.y()}, false, all.translated(a), [&](int x, int y) { out.emplace_back(x, y); },
            [](int64_t) {});
}
}  // namespace

std::optional<QPoint> TCanvas::pixelShift() const {
    if (!raster_ || pen_.Style() == psClear || pen_.Width() > 1) return std::nullopt;
    const QTransform t = DeviceTransform();
    if (t.type() > QTransform::TxTranslate) return std::nullopt;
    if (t.dx() != std::round(t.dx()) || t.dy() != std::round(t.dy())) return std::nullopt;
    return QPoint(int(t.dx()), int(t.dy()));
}

void TCanvas::ringFigure(int l, int t, int r, int b, double rx, double ry, int kind, QPoint p3,
                         QPoint p4) {
    const TRect n = TRect(l, t, r, b).Normalized();
    const std::optional<QPoint> shift = pixelShift();
    const double pi = std::numbers::pi;
    const QRectF g = outlineBox(pen_, l, t, r, b);
    // Images get a vertex every half pixel. Vector devices (printers, recordings) scale the
    // outline smoothly themselves, so a vertex every two device pixels is plenty and keeps a
    // recorded page of many nodes small.
    const double scale = transformScale(DeviceTransform()) / (raster_ ? 1.0 : 4.0);
    Figure f;
    if (!shift || n.Width() > kRingLimit || n.Height() > kRingLimit || n.IsEmpty()) {
        // A circle in a wide pen (or none) on an image, upright: its pixels row by row, without
        // its points.
        const double w = g.right() - g.left();
        const bool penless = pen_.Style() == psClear;
        const QTransform dev = DeviceTransform();
        if (kind == 0 && raster_ && gCircleRowsOn && (penless || pen_.Width() > 1) && w > 0 &&
            w == g.bottom() - g.top() && std::min(std::abs(2 * rx), w) == w && std::min(std::abs(2 * ry), w) == w &&
            dev.type() <= QTransform::TxScale) {
            const CircleLine line(g.left(), g.top(), g.right(), g.bottom(), scale);
            static thread_local DeviceOutline ring;
            bool ok = line.valid();
            if (ok && brush_.Style() != bsClear) ok = circleFill(line, dev, f.devFill);
            if (ok && !penless) {
                ok = circleRing(line, std::min(pen_.Width(), kMaxPenWidth), dev, ring);
                f.devStroke = &ring;
            }
            if (ok) return drawFigure(f);
            f = Figure();
        }
        // Polygons, for transformed figures, wide pens and other devices.
        QPolygonF p;
        if (kind == 0) {
            p = roundRectPoints(g.left(), g.top(), g.right(), g.bottom(), 2 * rx, 2 * ry, scale);
        } else {
            const double a0 = radialAngle(g.left(), g.top(), g.right(), g.bottom(), p3.x(), p3.y());
            const double a1 = radialAngle(g.left(), g.top(), g.right(), g.bottom(), p4.x(), p4.y());
            const double sweep = std::abs(a1 - a0) <= 1e-12 ? 2 * pi : relAngle(a1, a0);
            p = ellipsePoints(g.left(), g.top(), g.right(), g.bottom(), a0, sweep, scale, false);
            if (kind == 2) p << g.center();
        }
        if (kind != 1) f.fill.push_back(p);
        f.lines.push_back({p, kind != 1, false, {}});
        drawFigure(f);
        return;
    }
    // Every pixel lies in the box (moved by the shift): nothing to do when it is not seen.
    if (!QRect(n.Left + shift->x(), n.Top + shift->y(), n.Width(), n.Height())
             .adjusted(-1, -1, 1, 1)
             .intersects(deviceBounds()))
        return;
    // A whole outline in a solid pen: its pixels need no drawing order.
    const bool solid = stylePattern(pen_.Style()).empty();
    const bool anyOrder = kind == 0 && solid;
    const bool fast = gFastSweeps;
    static thread_local Ring ring;
    makeRing(ring, n.Left, n.Top, n.Right - 1, n.Bottom - 1, rx, ry, !anyOrder && !fast);
    double a0 = 0, sweep = 2 * pi;
    if (kind != 0) {
        a0 = std::atan2(-(p3.y() - ring.cy) / ring.B, (p3.x() - ring.cx) / ring.A);
        const double a1 = std::atan2(-(p4.y() - ring.cy) / ring.B, (p4.x() - ring.cx) / ring.A);
        sweep = std::abs(a1 - a0) <= 1e-12 ? 2 * pi : relAngle(a1, a0);
    }
    const bool whole = sweep >= 2 * pi - 1e-12;
    // A whole ellipse starts at angle 0, on the right.
    const QPointF from = kind == 0 ? QPointF(ring.cx + 1, ring.cy) : QPointF(p3), to = kind == 0 ? from : QPointF(p4);
    const Sweep sw(ring, a0, sweep, whole, from, to);
    Figure::Line line;
    if (anyOrder) {
        line.pixels.reserve(ring.pixels.size());
        for (const auto& e : ring.pixels) line.pixels.push_back(e.second + *shift);
    } else {
        // An arc in a solid pen is the same pixels in any order; pies and chords close from
        // its ends.
        std::optional<std::vector<QPoint>> path;
        if (fast) path = sweepPath(ring, sw, *shift, !solid || kind != 1);
        if (!path) {
            if (fast) makeRing(ring, n.Left, n.Top, n.Right - 1, n.Bottom - 1, rx, ry, true);
            path = ringPath(ring, a0, sweep, *shift);
        }
        line.pixels = std::move(*path);
    }
    line.closed = kind != 1;
    const QPoint centre(int(std::floor(ring.cx + 0.5)) + shift->x(),
                        int(std::floor(ring.cy + 0.5)) + shift->y());
    if (!whole && !line.pixels.empty() && (kind == 2 || kind == 3)) {
        const QPoint s0 = line.pixels.front(), e0 = line.pixels.back();
        if (kind == 2) {
            appendLine(line.pixels, e0, centre);
            appendLine(line.pixels, centre, s0);
        } else {
            appendLine(line.pixels, e0, s0);
        }
    }
    // Area for the brush: the whole ring area, or its part inside the sector or chord. A
    // hollow brush fills nothing, so none is made.
    if (kind != 1 && brush_.Style() != bsClear) {
        f.devFill.reserve(ring.rows.size());
        const QPointF c(ring.cx, ring.cy);
        QPointF s0, e0, m;
        if (!whole && kind == 3) {
            s0 = QPointF(ring.cx + ring.A * std::cos(a0), ring.cy - ring.B * std::sin(a0));
            e0 = QPointF(ring.cx + ring.A * std::cos(a0 + sweep), ring.cy - ring.B * std::sin(a0 + sweep));
            const double mid = a0 + sweep / 2;
            m = QPointF(ring.cx + ring.A * std::cos(mid), ring.cy - ring.B * std::sin(mid));
        }
        auto keep = [&](int x, int y) {
            if (whole || kind == 0) return true;
            if (kind == 2) {
                if (x == int(std::floor(ring.cx + 0.5)) && y == int(std::floor(ring.cy + 0.5))) return true;
                if (fast) {
                    double key;
                    bool degenerate;
                    const bool in = sw.in(x, y, key, degenerate);
                    if (!degenerate) return in;
                }
                return relAngle(std::atan2(-(y - ring.cy) / ring.B, (x - ring.cx) / ring.A), a0) <=
                       sweep + 1e-9;
            }
            // Chord: on the arc's side of the line from the arc's end to its start.
            const QPointF d = s0 - e0;
            const double cross = d.x() * (y - e0.y()) - d.y() * (x - e0.x());
            const double side = d.x() * (m.y() - e0.y()) - d.y() * (m.x() - e0.x());
            return cross * side >= 0;
        };
        for (const Figure::Span& sp : ring.rows) {
            if (whole || kind == 0) {
                f.devFill.push_back({sp.y + shift->y(), sp.x0 + shift->x(), sp.x1 + shift->x()});
                continue;
            }
            int runStart = INT_MIN;
            for (int x = sp.x0; x <= sp.x1 + 1; ++x) {
                const bool in = x <= sp.x1 && keep(x, sp.y);
                if (in && runStart == INT_MIN) runStart = x;
                if (!in && runStart != INT_MIN) {
                    f.devFill.push_back({sp.y + shift->y(), runStart + shift->x(), x - 1 + shift->x()});
                    runStart = INT_MIN;
                }
            }
        }
    }
    f.lines.push_back(std::move(line));
    drawFigure(f);
}

void TCanvas::Ellipse(int l, int t, int r, int b) {
    if (recorder_) return recorder_->BoxFigure(*this, TEmfRecorder::Box::Ellipse, TRect(l, t, r, b));
    const TRect n = TRect(l, t, r, b).Normalized();
    ringFigure(l, t, r, b, n.Width(), n.Height(), 0, {}, {});
}

void TCanvas::RoundRect(int l, int t, int r, int b, int cornerW, int cornerH) {
    if (recorder_) return recorder_->RoundRect(*this, TRect(l, t, r, b), cornerW, cornerH);
    ringFigure(l, t, r, b, std::abs(cornerW) / 2.0, std::abs(cornerH) / 2.0, 0, {}, {});
}

void TCanvas::Arc(int l, int t, int r, int b, int x3, int y3, int x4, int y4) {
    if (recorder_)
        return recorder_->ArcFigure(*this, TEmfRecorder::Arcs::Arc, TRect(l, t, r, b), {x3, y3}, {x4, y4});
    ringFigure(l, t, r, b, 1e9, 1e9, 1, {x3, y3}, {x4, y4});
}

void TCanvas::Pie(int l, int t, int r, int b, int x3, int y3, int x4, int y4) {
    if (recorder_)
        return recorder_->ArcFigure(*this, TEmfRecorder::Arcs::Pie, TRect(l, t, r, b), {x3, y3}, {x4, y4});
    ringFigure(l, t, r, b, 1e9, 1e9, 2, {x3, y3}, {x4, y4});
}

void TCanvas::Chord(int l, int t, int r, int b, int x3, int y3, int x4, int y4) {
    if (recorder_)
        return recorder_->ArcFigure(*this, TEmfRecorder::Arcs::Chord, TRect(l, t, r, b), {x3, y3}, {x4, y4});
    ringFigure(l, t, r, b, 1e9, 1e9, 3, {x3, y3}, {x4, y4});
}

void TCanvas::FillRect(const TRect& rc) {
    const TRect n = rc.Normalized();
    if (n.IsEmpty()) return;
    if (recorder_) return recorder_->FillRect(*this, n);
    Figure f;
    f.fill.push_back(QPolygonF(QRectF(n.Left, n.Top, n.Width(), n.Height())));
    Ink ink = currentInk();
    ink.penStyle = psClear;
    ink.mode = pmCopy;
    drawFigure(f, ink);
}

void TCanvas::FrameRect(const TRect& rc) {
    const TRect n = rc.Normalized();
    if (n.IsEmpty()) return;
    if (recorder_) return recorder_->FrameRect(*this, n);
    Figure f;
    const QPolygonF p({QPointF(n.Left, n.Top), QPointF(n.Right - 1, n.Top),
                       QPointF(n.Right - 1, n.Bottom - 1), QPointF(n.Left, n.Bottom - 1)});
    f.lines.push_back({p, true, false});
    Ink ink = currentInk();
    ink.penStyle = psSolid;
    ink.penWidth = 1;
    ink.penColor = brush_.Color();
    ink.mode = pmCopy;
    ink.brushStyle = bsClear;
    drawFigure(f, ink);
}
