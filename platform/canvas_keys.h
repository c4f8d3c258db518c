#pragma once
// The canvas keeps figures it made before, keyed by the exact bits of what decides them.
#include <QPolygonF>
#include <array>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <unordered_map>
#include <vector>

namespace canvas_impl {

struct WordsHash {
    template <class Words>
    size_t operator()(const Words& k) const {
        uint64_t h = std::size(k);
        for (uint64_t v : k) h = (h ^ v) * 0x9E3779B97F4A7C15u;
        return size_t(h ^ (h >> 29));
    }
};

// Most figures of a first paint are asked for once (every shape at its own place), and keeping
// them all would cost the first paint more than computing them: a store keeps a figure only
// when it is asked for again. The first request leaves just a fingerprint of its key's hash in
// a small table that every store shares, where a later fingerprint may push an earlier one out
// (that figure is then kept a request later). A fingerprint met twice by chance only keeps a
// figure early.
class SeenBefore {
public:
    // Whether the hash was noted before; notes it.
    bool operator()(size_t hash) {
        if (slots_.empty()) slots_.assign(kSlots, 0);
        // The keys' hashes vary little in their low bits (a transform's doubles have empty
        // low bits): every bit is mixed into every other before a slot is chosen.
        uint64_t h = uint64_t(hash);
        h = (h ^ (h >> 33)) * 0xFF51AFD7ED558CCDu;
        h = (h ^ (h >> 33)) * 0xC4CEB9FE1A85EC53u;
        h ^= h >> 33;
        const uint32_t print = uint32_t(h >> 32) | 1;  // 0 marks an empty slot
        uint32_t& slot = slots_[h & (kSlots - 1)];
        if (slot == print) return true;
        slot = print;
        return false;
    }

private:
    static constexpr size_t kSlots = size_t(1) << 14;
    std::vector<uint32_t> slots_;
};

// The table the canvas's stores share.
inline bool seenBefore(size_t hash) {
    static thread_local SeenBefore seen;
    return seen(hash);
}

// Whether a point coordinate s, made as a sum of one term that moves by exactly the whole
// number d and another that does not, moves by exactly d itself: so it does when s and s + d
// lie inside one binade of the same sign whose spacing is at most half a unit. The sum then
// rounds among the same steps (d an even number of them, so ties go alike), and s + d is
// such a step.
inline bool movesExactly(double s, double d) {
    if (d == 0) return true;
    const double t = s + d;
    if (!(std::isfinite(s) && std::isfinite(t)) || s == 0 || t == 0 || (s < 0) != (t < 0)) return false;
    int es, et;
    const double ms = std::frexp(s, &es), mt = std::frexp(t, &et);
    // A power of two is the edge of a binade: the exact sum may lie in the one below.
    return es == et && es <= 52 && std::abs(ms) != 0.5 && std::abs(mt) != 0.5;
}

// Whether every coordinate of the box lies on a grid of 1/1024 within a reach where sums and
// halves of a few of them (the centres and corners of figures) are exact.
inline bool onFineGrid(std::initializer_list<double> vs) {
    for (const double v : vs) {
        const double s = v * 1024;
        if (!(std::abs(v) < 0x1p32 && s == std::floor(s))) return false;
    }
    return true;
}

// Point lists kept by such keys, within a few megabytes; past its limits the store starts again.
// A list kept at one origin may be asked for at another (see take).
template <size_t N>
class KeptPolygons {
public:
    using Key = std::array<uint64_t, N>;
    KeptPolygons(size_t maxEntries, size_t maxPoints) : maxEntries_(maxEntries), maxPoints_(maxPoints) {}
    const QPolygonF* find(const Key& key) const {
        const auto it = kept_.find(key);
        return it == kept_.end() ? nullptr : &it->second.points;
    }
    // The points kept for the key, moved from where they were kept to `origin` (whole
    // numbers), appended to out; false (out as it was) unless every point moves exactly
    // (movesExactly). Kept points asked for at their own origin are appended as they are.
    bool take(const Key& key, QPointF origin, QPolygonF& out) const {
        const auto it = kept_.find(key);
        if (it == kept_.end()) return false;
        const QPolygonF& q = it->second.points;
        const double dx = origin.x() - it->second.origin.x(), dy = origin.y() - it->second.origin.y();
        if (dx == 0 && dy == 0) {
            if (out.isEmpty())
                out = q;  // the very points kept
            else
                out << q;
            return true;
        }
        for (const QPointF& p : q)
            if (!movesExactly(p.x(), dx) || !movesExactly(p.y(), dy)) return false;
        const qsizetype start = out.size();
        out.resize(start + q.size());
        QPointF* to = out.data() + start;
        for (const QPointF& p : q) *to++ = QPointF(p.x() + dx, p.y() + dy);
        return true;
    }
    // Keeps the points from the key's second request on.
    void keep(const Key& key, const QPolygonF& p, QPointF origin = {}) {
        if (!seenBefore(WordsHash()(key))) return;
        if (kept_.size() >= maxEntries_ || points_ + size_t(p.size()) > maxPoints_) {
            kept_.clear();
            points_ = 0;
        }
        points_ += size_t(p.size());
        kept_.emplace(key, Kept{p, origin});
    }

    // keep, for points lying in a longer list: copied out only when they are kept.
    void keep(const Key& key, const QPointF* begin, const QPointF* end, QPointF origin = {}) {
        if (!seenBefore(WordsHash()(key))) return;
        if (kept_.size() >= maxEntries_ || points_ + size_t(end - begin) > maxPoints_) {
            kept_.clear();
            points_ = 0;
        }
        points_ += size_t(end - begin);
        kept_.emplace(key, Kept{QPolygonF(begin, end), origin});
    }

private:
    struct Kept {
        QPolygonF points;
        QPointF origin;
    };
    std::unordered_map<Key, Kept, WordsHash> kept_;
    size_t points_ = 0;
    size_t maxEntries_, maxPoints_;
};

}  // namespace canvas_impl
