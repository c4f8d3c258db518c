#pragma once
// The canvas keeps figures it made before, keyed by the exact bits of what decides them.
#include <QPolygonF>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <unordered_map>

namespace canvas_impl {

struct WordsHash {
    template <class Words>
    size_t operator()(const Words& k) const {
        uint64_t h = std::size(k);
        for (uint64_t v : k) h = (h ^ v) * 0x9E3779B97F4A7C15u;
        return size_t(h ^ (h >> 29));
    }
};

// Point lists kept by such keys, within a few megabytes; past its limits the store starts again.
template <size_t N>
class KeptPolygons {
public:
    using Key = std::array<uint64_t, N>;
    KeptPolygons(size_t maxEntries, size_t maxPoints) : maxEntries_(maxEntries), maxPoints_(maxPoints) {}
    const QPolygonF* find(const Key& key) const {
        const auto it = kept_.find(key);
        return it == kept_.end() ? nullptr : &it->second;
    }
    void keep(const Key& key, const QPolygonF& p) {
        if (kept_.size() >= maxEntries_ || points_ + size_t(p.size()) > maxPoints_) {
            kept_.clear();
            points_ = 0;
        }
        points_ += size_t(p.size());
        kept_.emplace(key, p);
    }

private:
    std::unordered_map<Key, QPolygonF, WordsHash> kept_;
    size_t points_ = 0;
    size_t maxEntries_, maxPoints_;
};

}  // namespace canvas_impl
