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
// Whether the stroker joins the sides prev and next through their corner instead of with an
// arc: where they cross, or where the short cut from prev's end to next's start turns back by
// more than a right angle from prev (its angleTo, counted counter-clockwise with y up).
bool throughCorner(const QLineF& prev, const QLineF& next) {
    const QLineF shortCut(prev.p2(), next.p1());
    const QPointF s = shortCut.p2() - shortCut.p1(), p = prev.p2() - prev.p1();
    // The angle from the short cut to prev lies in [0, 90] exactly when prev is the short cut
    // turned counter-clockwise (y up) by at most a right angle. Near a boundary the angles
    // decide as the stroker computes them.
    const double dot = QPointF::dotProduct(s, p), cross = s.y() * p.x() - s.x() * p.y();
    const double scale = (std::abs(s.x()) + std::abs(s.y())) * (std::abs(p.x()) + std::abs(p.y()));
    bool turnsBack;
    if (std::abs(dot) > 1e-9 * scale && std::abs(cross) > 1e-9 * scale) {
        turnsBack = !(dot > 0 && cross > 0);
    } else {
        const double angle = shortCut.angleTo(prev);
        turnsBack = angle > 90 && !qFuzzyCompare(angle, 90.0);
    }
    if (turnsBack) return true;
    QPointF isect;
    return prev.intersects(next, &isect) == QLineF::BoundedIntersection;
}
}  // namespace

bool gentleLoops(const QPolygonF& line, int width, const QTransform& dev, std::vector<QPolygonF>& out) {
    const QTransform::TransformationType type = dev.type();
    if (type > QTransform::TxShear || line.size() < 2) return false;
    // The corners as the path holds them: repeats dropped (the stroker skips empty lines), a
    // last point that nearly meets the first taken as it, else a closing line.
    static thread_local std::vector<QPointF> v;
    v.clear();
    for (const QPointF& p : line)
        if (v.empty() || p != v.back()) v.push_back(p);
    if (v.size() < 2) return false;
    const QPointF first = v.front();
    if (v.back() != first) {
        if (qFuzzyCompare(v.back().x(), first.x()) && qFuzzyCompare(v.back().y(), first.y()))
            v.back() = first;
        else
            v.push_back(first);
    }
    // After the snap the line may have shrunk to a point going out and back.
    if (v.size() < 3) return false;
    const double half = width / 2.0;
    // How far the device can stretch a logical length: a join's arc of radius half turning
    // by t radians lies within its chord by far less than a pixel when half * t * stretch is
    // small, and its flattening then adds no point inside.
    const double stretch = std::sqrt(dev.m11() * dev.m11() + dev.m12() * dev.m12() + dev.m21() * dev.m21() +
                                     dev.m22() * dev.m22());
    constexpr double kFlatReach = 0.1;
    // Points are moved to the device as QTransform::map moves them, without the call.
    const double m11 = dev.m11(), m12 = dev.m12(), m21 = dev.m21(), m22 = dev.m22(), tx = dev.dx(), ty = dev.dy();
    auto map = [&](QPointF p) {
        switch (type) {
            case QTransform::TxNone: return p;
            case QTransform::TxTranslate: return QPointF(p.x() + tx, p.y() + ty);
            case QTransform::TxScale: return QPointF(m11 * p.x() + tx, m22 * p.y() + ty);
            default: return QPointF(m11 * p.x() + m21 * p.y() + tx, m12 * p.x() + m22 * p.y() + ty);
        }
    };
    static thread_local std::vector<QLineF> sides;
    static thread_local std::vector<QPointF> starts;  // the corner each side starts from
    const size_t base = out.size();
    // One loop along the corners forward, then one backward: the stroker's two sides.
    for (int dir = 0; dir < 2; ++dir) {
        sides.clear();
        starts.clear();
        const size_t n = v.size();
        for (size_t k = 0; k + 1 < n; ++k) {
            const QPointF a = dir == 0 ? v[k] : v[n - 1 - k], b = dir == 0 ? v[k + 1] : v[n - 2 - k];
            if (a == b) continue;
            // The side moved by its normal of length half, in the very steps of QLineF's
            // normalVector, setLength and translate.
            const double dx = b.x() - a.x(), dy = b.y() - a.y();
            double nx = a.x() + dy, ny = a.y() + -dx;
            const double len = std::hypot(nx - a.x(), ny - a.y());
            if (len > 0) {
                const double ux = (nx - a.x()) / len, uy = (ny - a.y()) / len;
                nx = a.x() + half * ux;
                ny = a.y() + half * uy;
            }
            const double ox = nx - a.x(), oy = ny - a.y();
            sides.emplace_back(QPointF(a.x() + ox, a.y() + oy), QPointF(b.x() + ox, b.y() + oy));
            starts.push_back(a);
        }
        if (sides.size() < 2) {
            out.resize(base);
            return false;
        }
        // Built in a buffer kept from figure to figure (the copy handed out shares it and is
        // let go before the next figure, so it keeps its room).
        static thread_local QPolygonF buffers[2];
        QPolygonF& loop = buffers[dir];
        loop.resize(qsizetype(sides.size() * 3 + 1));
        QPointF* at = loop.data();
        *at++ = map(sides[0].p1());
        *at++ = map(sides[0].p2());
        // The corner between side i - 1 and side i (the last joins back to the first).
        for (size_t i = 1; i <= sides.size(); ++i) {
            const QLineF& prev = sides[i - 1];
            const QLineF& next = sides[i % sides.size()];
            if (!(qFuzzyCompare(prev.x2(), next.x1()) && qFuzzyCompare(prev.y2(), next.y1()))) {
                if (throughCorner(prev, next)) {
                    *at++ = map(starts[i % sides.size()]);  // the inner side runs through the corner
                } else {
                    // The arc turns by t <= pi/2 * sin t while the sides meet at less than a
                    // right angle.
                    const QPointF d0 = prev.p2() - prev.p1(), d1 = next.p2() - next.p1();
                    const double lengths = std::sqrt(QPointF::dotProduct(d0, d0) * QPointF::dotProduct(d1, d1));
                    const double sine = std::abs(d0.x() * d1.y() - d0.y() * d1.x()) / lengths;
                    const double turn = std::numbers::pi / 2 * sine;
                    if (!(QPointF::dotProduct(d0, d1) > 0 && half * turn * stretch <= kFlatReach)) {
                        out.resize(base);
                        return false;
                    }
                }
            }
            *at++ = map(next.p1());
            if (i < sides.size()) *at++ = map(next.p2());
        }
        loop.resize(at - loop.data());
        out.push_back(loop);
    }
    return true;
}

namespace {
// A symbol placed again and again differs only in where it is: its outline is scanned once
// with the whole pixels of its shift taken off the transform, and placed by moving those
// pixels. That is exact only where no point's rounding at the new place can move a pixel:
// every value that decides a pixel must lie well away from a whole number, else the outline
// is scanned at its place. The pixels are kept by the exact bits of the lines, the width and
// the transform without its whole pixels.
template <class MakeLoops>
std::optional<WideOutline> movedGentleOutline(const std::vector<const QPolygonF*>& polys, int width,
                                              const QTransform& dev, std::vector<QPolygonF>& loops,
                                              MakeLoops&& makeLoops) {
    // Within this reach a device coordinate's rounding stays far below the margins asked for.
    constexpr double kReach = 1 << 14, kSide = 2048;
    if (dev.type() > QTransform::TxShear) return std::nullopt;  // a perspective is no shift
    const double kx = std::floor(dev.dx()), ky = std::floor(dev.dy());
    if (!(std::abs(kx) < kReach && std::abs(ky) < kReach)) return std::nullopt;
    const QTransform local(dev.m11(), dev.m12(), dev.m21(), dev.m22(), dev.dx() - kx, dev.dy() - ky);
    static thread_local std::unordered_map<std::vector<uint64_t>, DeviceOutline, WordsHash> kept;
    static thread_local size_t keptSpans = 0;
    static thread_local std::vector<uint64_t> key;
    constexpr size_t kMaxKey = 1 << 16;
    key.clear();
    key.push_back(uint64_t(uint32_t(width)));
    for (const double t : {local.m11(), local.m12(), local.m21(), local.m22(), local.dx(), local.dy()})
        key.push_back(std::bit_cast<uint64_t>(t));
    for (size_t i = 0; i < polys.size() && key.size() <= kMaxKey; ++i) {
        key.push_back(uint64_t(polys[i]->size()));
        for (const QPointF& p : *polys[i]) {
            key.push_back(std::bit_cast<uint64_t>(p.x()));
            key.push_back(std::bit_cast<uint64_t>(p.y()));
        }
    }
    if (key.size() > kMaxKey) return std::nullopt;
    const QPoint shift{int(kx), int(ky)};
    if (auto it = kept.find(key); it != kept.end()) return WideOutline{&it->second, nullptr, nullptr, shift};
    // Most figures of a first paint come once: a figure is scanned here and kept only when
    // it was asked for before; the others are scanned at their place.
    if (!seenBefore(WordsHash()(key))) return std::nullopt;
    if (!makeLoops(local)) return std::nullopt;
    DeviceOutline out;
    QRectF all;
    for (const QPolygonF& p : loops) {
        out.bounds.push_back(p.boundingRect());
        all |= out.bounds.back();
    }
    if (!(all.left() > -kSide && all.right() < kSide && all.top() > -kSide && all.bottom() < kSide))
        return std::nullopt;
    bool safe = true;
    scanFillWatched(
        loops, true, all.toAlignedRect().adjusted(-2, -2, 2, 2),
        [&](int y, int x0, int x1) { out.spans.push_back({y, x0, x1}); },
        [&](double v, double dx, double dy) {
            if (!(std::abs(v - std::nearbyint(v)) * dy > 1e-9 * (dy + std::abs(dx)))) safe = false;
        });
    if (!safe) return std::nullopt;
    constexpr size_t kMaxEntries = 4096, kMaxSpans = size_t(1) << 21;
    if (kept.size() >= kMaxEntries || keptSpans + out.spans.size() > kMaxSpans) {
        kept.clear();
        keptSpans = 0;
    }
    keptSpans += out.spans.size();
    return WideOutline{&kept.emplace(key, std::move(out)).first->second, nullptr, nullptr, shift};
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

// Symbols repeat at the same places in every repaint: flattening the outline on the device
// and scan-filling its thousands of short edges costs far more than the pixels, so the spans
// are kept by the outline and the exact transform, again from their second request on.
WideOutline wideOutline(const std::vector<const QPolygonF*>& polys, const std::vector<bool>& closed, int width,
                        const QTransform& dev) {
    if (gGentleLoopsOn && std::all_of(closed.begin(), closed.end(), [](bool c) { return c; })) {
        static thread_local std::vector<QPolygonF> loops;
        auto makeLoops = [&](const QTransform& t) {
            loops.clear();
            bool all = true;
            for (size_t i = 0; i < polys.size() && all; ++i) all = gentleLoops(*polys[i], width, t, loops);
            return all;
        };
        if (gStrokeCacheOn)
            if (const auto moved = movedGentleOutline(polys, width, dev, loops, makeLoops)) return *moved;
        if (makeLoops(dev)) return {nullptr, nullptr, &loops};
    }
    const KeptOutline* kept = keptOutline(polys, closed, width);
    if (!kept) {
        static thread_local QPainterPath uncached;
        uncached = strokeOutline(polys, closed, width);
        return {nullptr, &uncached};
    }
    using Key = std::array<uint64_t, 10>;
    static thread_local std::unordered_map<Key, DeviceOutline, WordsHash> kept_;
    static thread_local size_t keptSpans = 0;
    const Key key{kept->id,
                  std::bit_cast<uint64_t>(dev.m11()), std::bit_cast<uint64_t>(dev.m12()),
                  std::bit_cast<uint64_t>(dev.m13()), std::bit_cast<uint64_t>(dev.m21()),
                  std::bit_cast<uint64_t>(dev.m22()), std::bit_cast<uint64_t>(dev.m23()),
                  std::bit_cast<uint64_t>(dev.m31()), std::bit_cast<uint64_t>(dev.m32()),
                  std::bit_cast<uint64_t>(dev.m33())};
    if (auto it = kept_.find(key); it != kept_.end()) return {&it->second, &kept->outline};
    if (!seenBefore(WordsHash()(key))) return {nullptr, &kept->outline};
    const QList<QPolygonF> polygons = kept->outline.toSubpathPolygons(dev);
    DeviceOutline out;
    QRectF all;
    for (const QPolygonF& p : polygons) {
        out.bounds.push_back(p.boundingRect());
        all |= out.bounds.back();
    }
    // Only outlines of a modest size on the device are kept, so that the scan converter meets
    // no coordinate it would have to clamp.
    constexpr double kReach = 1 << 20, kSide = 2048;
    if (!(all.left() > -kReach && all.right() < kReach && all.top() > -kReach && all.bottom() < kReach &&
          all.width() <= kSide && all.height() <= kSide))
        return {nullptr, &kept->outline};
    static thread_local std::vector<QPolygonF> dev_;
    dev_.assign(polygons.begin(), polygons.end());
    scanFill(dev_, true, all.toAlignedRect().adjusted(-2, -2, 2, 2),
             [&](int y, int x0, int x1) { out.spans.push_back({y, x0, x1}); });
    constexpr size_t kMaxEntries = 4096, kMaxSpans = size_t(1) << 21;
    if (kept_.size() >= kMaxEntries || keptSpans + out.spans.size() > kMaxSpans) {
        kept_.clear();
        keptSpans = 0;
    }
    keptSpans += out.spans.size();
    return {&kept_.emplace(key, std::move(out)).first->second, &kept->outline};
}

}  // namespace canvas_impl
