#include "canvas_stroke.h"

#include <QPainterPathStroker>
#include <bit>
#include <cstdint>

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

const QPainterPath& cachedStrokeOutline(const std::vector<const QPolygonF*>& polys,
                                        const std::vector<bool>& closed, int width) {
    struct Entry {
        std::vector<uint64_t> key;
        QPainterPath outline;
    };
    static thread_local std::vector<Entry> cache;
    static thread_local size_t nextSlot = 0;
    static thread_local std::vector<uint64_t> key;
    static thread_local QPainterPath uncached;
    constexpr size_t kEntries = 16, kMaxKey = 1 << 16;
    key.clear();
    key.push_back(uint64_t(uint32_t(width)));
    for (size_t i = 0; i < polys.size() && key.size() <= kMaxKey; ++i) {
        key.push_back(uint64_t(polys[i]->size()) << 1 | (closed[i] ? 1u : 0u));
        for (const QPointF& p : *polys[i]) {
            key.push_back(std::bit_cast<uint64_t>(p.x()));
            key.push_back(std::bit_cast<uint64_t>(p.y()));
        }
    }
    if (!gStrokeCacheOn || key.size() > kMaxKey) {
        uncached = strokeOutline(polys, closed, width);
        return uncached;
    }
    for (const Entry& e : cache)
        if (e.key == key) return e.outline;
    if (cache.size() < kEntries) cache.emplace_back();
    Entry& e = cache[nextSlot];
    nextSlot = (nextSlot + 1) % kEntries;
    e.key = key;
    e.outline = strokeOutline(polys, closed, width);
    return e.outline;
}

}  // namespace canvas_impl
