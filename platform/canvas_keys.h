#pragma once
// The canvas keeps figures it made before, keyed by the exact bits of what decides them.
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace canvas_impl {

struct WordsHash {
    template <class Words>
    size_t operator()(const Words& k) const {
        uint64_t h = std::size(k);
        for (uint64_t v : k) h = (h ^ v) * 0x9E3779B97F4A7C15u;
        return size_t(h ^ (h >> 29));
    }
};

}  // namespace canvas_impl
