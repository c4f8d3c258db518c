#include "canvas_stroke.h"

#include <QPainterPathStroker>
#include <array>
#include <bit>
#include <cstdint>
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
