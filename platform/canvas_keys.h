#pragma once
// The canvas keeps figures it made before, keyed by the exact bits of what decides them.
#include <QPolygonF>
#include <array>
#include <cstddef>
#include <cstdint>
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
    // Keeps the points from the key's second request on.
    void keep(const Key& key, const QPolygonF& p) {
        if (!seenBefore(WordsHash()(key))) return;
        if (kept_.size() >= maxEntries_ || points_ + size_t(p.size()) > maxPoints_) {
            kept_.clear();
            points_ = 0;
        }
        points_ += size_t(p.size());
        kept_.emplace(key, p);
    }

    // keep, for points lying in a longer list: copied out only when they are kept.
    void keep(const Key& key, const QPointF* begin, const QPointF* end) {
        if (!seenBefore(WordsHash()(key))) return;
        if (kept_.size() >= maxEntries_ || points_ + size_t(end - begin) > maxPoints_) {
            kept_.clear();
            points_ = 0;
        }
        points_ += size_t(end - begin);
        kept_.emplace(key, QPolygonF(begin, end));
    }

private:
    std::unordered_map<Key, QPolygonF, WordsHash> kept_;
    size_t points_ = 0;
    size_t maxEntries_, maxPoints_;
};

}  // namespace canvas_impl
