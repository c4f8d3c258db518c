#pragma once
// Pen modes at the pixel level: the pixels of one figure, each written once, go to a mask or
// straight into a 32-bit image in copy or not-xor mode; other modes go through the painter's
// raster operations.
#include <QImage>
#include <QPainter>
#include <QRect>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics.h"

namespace canvas_impl {

// Pixels of one figure before they are written; each pixel gets one value, so a figure
// touches each pixel once whatever its parts overlap.
enum : uint8_t { kNone, kBrush, kBrushBk, kPen, kPenBk };

struct MaskPx {
    int64_t key;
    uint32_t seq;  // order of the writes, so that the last one to a pixel is found
    uint8_t v;
};

// Buffers of the last figure, kept for the next one (figures come by the thousand).
struct MaskStorage {
    std::vector<uint8_t> cells;
    std::vector<std::pair<int, int>> rows;
    std::vector<MaskPx> sparse;
};

class Mask {
public:
    // Dense for figures with areas; a list of pixels for outlines alone, which would
    // otherwise pay for the whole box.
    Mask(const QRect& box, bool dense, MaskStorage& store)
        : box_(box), dense_(dense), cells_(store.cells), rows_(store.rows), sparse_(store.sparse) {
        sparse_.clear();
        if (dense_) {
            cells_.assign(size_t(box.width()) * size_t(box.height()), kNone);
            rows_.assign(size_t(box.height()), {box.right() + 1, box.left() - 1});
        }
    }
    void set(int x, int y, uint8_t v) {
        if (x < box_.left() || x > box_.right() || y < box_.top() || y > box_.bottom()) return;
        if (!dense_) {
            sparse_.push_back({(int64_t(y) << 32) | uint32_t(x - box_.left()), uint32_t(sparse_.size()), v});
            return;
        }
        cell(x, y) = v;
        touch(y, x, x);
    }
    void setRun(int y, int x0, int x1, uint8_t v) {  // x0..x1 inside the box; dense only
        std::fill(&cell(x0, y), &cell(x1, y) + 1, v);
        touch(y, x0, x1);
    }
    // Runs of equal value in each row: run(y, x0, x1, value) with x1 inclusive.
    template <class Run>
    void forEachRun(Run&& run) {
        if (!dense_) {
            std::sort(sparse_.begin(), sparse_.end(), [](const Px& a, const Px& b) {
                return a.key < b.key || (a.key == b.key && a.seq < b.seq);
            });
            size_t i = 0;
            while (i < sparse_.size()) {
                // The last write to a pixel wins; then extend over following pixels.
                auto lastOf = [&](size_t k) {
                    while (k + 1 < sparse_.size() && sparse_[k + 1].key == sparse_[k].key) ++k;
                    return k;
                };
                size_t k = lastOf(i);
                const uint8_t v = sparse_[k].v;
                const int64_t start = sparse_[k].key;
                int64_t end = start;
                size_t next = k + 1;
                while (next < sparse_.size() && sparse_[next].key == end + 1) {
                    const size_t kk = lastOf(next);
                    if (sparse_[kk].v != v) break;
                    end = sparse_[kk].key;
                    next = kk + 1;
                }
                if (v != kNone)
                    run(int(start >> 32), int(uint32_t(start)) + box_.left(),
                        int(uint32_t(end)) + box_.left(), v);
                i = next;
            }
            return;
        }
        for (int y = box_.top(); y <= box_.bottom(); ++y) {
            const auto [first, last] = rows_[size_t(y - box_.top())];
            const uint8_t* row = &cells_[size_t(y - box_.top()) * size_t(box_.width())] - box_.left();
            int x = first;
            while (x <= last) {
                const uint8_t v = row[x];
                int e = x + 1;
                while (e <= last && row[e] == v) ++e;
                if (v != kNone) run(y, x, e - 1, v);
                x = e;
            }
        }
    }

private:
    using Px = MaskPx;
    uint8_t& cell(int x, int y) {
        return cells_[size_t(y - box_.top()) * size_t(box_.width()) + size_t(x - box_.left())];
    }
    void touch(int y, int x0, int x1) {
        auto& r = rows_[size_t(y - box_.top())];
        r.first = std::min(r.first, x0);
        r.second = std::max(r.second, x1);
    }
    QRect box_;
    bool dense_;
    std::vector<uint8_t>& cells_;
    std::vector<std::pair<int, int>>& rows_;
    std::vector<MaskPx>& sparse_;
};

// n pixels of one value. Long runs (background and large fills) go through the library's
// block fill and copy, which outrun a plain store loop many times.
inline void fillPixels(uint32_t* p, int n, uint32_t v) {
    if (n < 32) {
        for (int i = 0; i < n; ++i) p[i] = v;
        return;
    }
    if ((v & 0xff) * 0x01010101u == v) {
        std::memset(p, int(v & 0xff), size_t(n) * 4);
        return;
    }
    for (int i = 0; i < 16; ++i) p[i] = v;
    for (int done = 16; done < n;) {
        const int k = std::min(done, n - done);
        std::memcpy(p + done, p, size_t(k) * 4);
        done += k;
    }
}

// Pixels of a figure in copy mode on a 32-bit image, written as they come: the last write to
// a pixel wins, as in the mask.
class DirectSink {
public:
    DirectSink(const QRect& box, QImage& img, const uint32_t* px)
        : box_(box), bits_(img.bits()), bpl_(img.bytesPerLine()), px_(px) {}
    void set(int x, int y, uint8_t v) {
        if (x < box_.left() || x > box_.right() || y < box_.top() || y > box_.bottom()) return;
        row(y)[x] = px_[v];
        last_ = {INT_MIN, 0, 0, 0};
    }
    void setRun(int y, int x0, int x1, uint8_t v) {  // x0..x1 inside the box
        // A run just like the one above it (a rectangle's rows) copies that row, unless one
        // byte repeated makes the colour (white, black): a plain fill then need not read.
        const uint32_t c = px_[v];
        if (y == last_.y + 1 && x0 == last_.x0 && x1 == last_.x1 && v == last_.v && x1 - x0 >= 32 &&
            (c & 0xff) * 0x01010101u != c)
            std::memcpy(row(y) + x0, row(y - 1) + x0, size_t(x1 - x0 + 1) * 4);
        else
            fillPixels(row(y) + x0, x1 - x0 + 1, c);
        last_ = {y, x0, x1, v};
    }
    // A hatched run (x0..x1 inside the box): the brush where bit (x & 7) of the row's mask is
    // set, the background elsewhere when opaque.
    void setHatch(int y, int x0, int x1, unsigned rowMask, bool opaque) {
        uint32_t* r = row(y);
        const uint32_t on = px_[kBrush], off = px_[kBrushBk];
        for (int x = x0; x <= x1; ++x) {
            if (rowMask >> (x & 7) & 1u)
                r[x] = on;
            else if (opaque)
                r[x] = off;
        }
        last_ = {INT_MIN, 0, 0, 0};
    }

private:
    uint32_t* row(int y) { return reinterpret_cast<uint32_t*>(bits_ + y * bpl_); }
    QRect box_;
    uchar* bits_;
    qsizetype bpl_;
    const uint32_t* px_;
    struct {
        int y, x0, x1;
        uint8_t v;
    } last_{INT_MIN, 0, 0, 0};
};

// Not-xor pixels of a figure on a 32-bit image, written as they come. Each pixel must end as
// the last value of the figure applied once to the pixel as it was before the figure, so the
// first write to a pixel keeps that old value beside a stamp of the figure and a later write
// starts again from it. The stamps are kept across figures: a new stamp per figure, no clearing.
struct NotXorStore {
    std::vector<uint64_t> cells;  // stamp << 32 | pixel before the figure
    uint32_t stamp = 0;
};

class NotXorSink {
public:
    NotXorSink(const QRect& box, QImage& img, const uint32_t* px, NotXorStore& store)
        : box_(box), bits_(img.bits()), bpl_(img.bytesPerLine()), px_(px), width_(box.width()) {
        const size_t area = size_t(box.width()) * size_t(box.height());
        if (store.cells.size() < area) store.cells.resize(area, 0);
        if (++store.stamp == 0) {
            std::fill(store.cells.begin(), store.cells.end(), 0);
            store.stamp = 1;
        }
        stamp_ = uint64_t(store.stamp) << 32;
        cells_ = store.cells.data();
    }
    void set(int x, int y, uint8_t v) {
        if (x < box_.left() || x > box_.right() || y < box_.top() || y > box_.bottom()) return;
        put(row(y) + x, cellRow(y) + (x - box_.left()), px_[v]);
    }
    void setRun(int y, int x0, int x1, uint8_t v) {  // x0..x1 inside the box
        uint32_t* d = row(y);
        uint64_t* c = cellRow(y) - box_.left();
        const uint32_t src = px_[v];
        for (int x = x0; x <= x1; ++x) put(d + x, c + x, src);
    }

private:
    void put(uint32_t* d, uint64_t* c, uint32_t src) {
        uint32_t before;
        if ((*c & 0xffffffff00000000u) == stamp_) {
            before = uint32_t(*c);
        } else {
            before = *d;
            *c = stamp_ | before;
        }
        *d = ~(src ^ before) | 0xff000000u;
    }
    uint32_t* row(int y) { return reinterpret_cast<uint32_t*>(bits_ + y * bpl_); }
    uint64_t* cellRow(int y) { return cells_ + size_t(y - box_.top()) * size_t(width_); }
    QRect box_;
    uchar* bits_;
    qsizetype bpl_;
    const uint32_t* px_;
    int width_;
    uint64_t stamp_ = 0;
    uint64_t* cells_ = nullptr;
};

// The same for figures of one-pixel lines alone, which touch few pixels of a possibly large
// box: the old values of the pixels written sit in a small hash table instead of a cell per
// pixel of the box, which keeps them in the cache.
struct NotXorTable {
    struct Entry {
        uint64_t key;  // y << 32 | x
        uint32_t stamp;
        uint32_t before;
    };
    std::vector<Entry> entries = std::vector<Entry>(1024, Entry{0, 0, 0});
    uint32_t stamp = 0;
};

class NotXorLineSink {
public:
    NotXorLineSink(const QRect& box, QImage& img, const uint32_t* px, NotXorTable& table)
        : box_(box), bits_(img.bits()), bpl_(img.bytesPerLine()), px_(px), t_(table) {
        if (++t_.stamp == 0) {
            for (auto& e : t_.entries) e.stamp = 0;
            t_.stamp = 1;
        }
    }
    void set(int x, int y, uint8_t v) {
        if (x < box_.left() || x > box_.right() || y < box_.top() || y > box_.bottom()) return;
        // The walk goes on the way it came: fetch the pixel a few steps ahead, so that a steep
        // line does not wait for memory at every row.
        const int ax = x + (x - lastX_) * kAhead, ay = y + (y - lastY_) * kAhead;
        lastX_ = x;
        lastY_ = y;
        if (ax >= box_.left() && ax <= box_.right() && ay >= box_.top() && ay <= box_.bottom())
            __builtin_prefetch(bits_ + ay * bpl_ + ax * 4, 1);
        uint32_t* d = reinterpret_cast<uint32_t*>(bits_ + y * bpl_) + x;
        const uint32_t before = oldValue((uint64_t(uint32_t(y)) << 32) | uint32_t(x), *d);
        *d = ~(px_[v] ^ before) | 0xff000000u;
    }
    void setRun(int y, int x0, int x1, uint8_t v) {
        for (int x = x0; x <= x1; ++x) set(x, y, v);
    }

private:
    // The pixel's value before the figure: the one remembered, or now remembers current.
    uint32_t oldValue(uint64_t key, uint32_t current) {
        for (;;) {
            const size_t mask = t_.entries.size() - 1;
            for (size_t i = hash(key) & mask;; i = (i + 1) & mask) {
                NotXorTable::Entry& e = t_.entries[i];
                if (e.stamp != t_.stamp) {
                    if ((used_ + 1) * 2 > t_.entries.size()) break;  // grow first
                    e = {key, t_.stamp, current};
                    ++used_;
                    return current;
                }
                if (e.key == key) return e.before;
            }
            grow();
        }
    }
    static size_t hash(uint64_t key) { return size_t((key * 0x9E3779B97F4A7C15u) >> 40); }
    void grow() {
        std::vector<NotXorTable::Entry> old(t_.entries.size() * 2, NotXorTable::Entry{0, 0, 0});
        old.swap(t_.entries);
        const size_t mask = t_.entries.size() - 1;
        for (const auto& e : old) {
            if (e.stamp != t_.stamp) continue;
            size_t i = hash(e.key) & mask;
            while (t_.entries[i].stamp == t_.stamp) i = (i + 1) & mask;
            t_.entries[i] = e;
        }
    }
    QRect box_;
    uchar* bits_;
    qsizetype bpl_;
    const uint32_t* px_;
    NotXorTable& t_;
    size_t used_ = 0;
    static constexpr int kAhead = 8;
    int lastX_ = 0, lastY_ = 0;
};

inline QPainter::CompositionMode compositionFor(TPenMode m) {
    switch (m) {
        case pmNot: return QPainter::RasterOp_NotDestination;
        case pmNotCopy: return QPainter::RasterOp_NotSource;
        case pmMergePenNot: return QPainter::RasterOp_SourceOrNotDestination;
        case pmMaskPenNot: return QPainter::RasterOp_SourceAndNotDestination;
        case pmMergeNotPen: return QPainter::RasterOp_NotSourceOrDestination;
        case pmMaskNotPen: return QPainter::RasterOp_NotSourceAndDestination;
        case pmMerge: return QPainter::RasterOp_SourceOrDestination;
        case pmNotMerge: return QPainter::RasterOp_NotSourceAndNotDestination;
        case pmMask: return QPainter::RasterOp_SourceAndDestination;
        case pmNotMask: return QPainter::RasterOp_NotSourceOrNotDestination;
        case pmXor: return QPainter::RasterOp_SourceXorDestination;
        case pmNotXor: return QPainter::RasterOp_NotSourceXorDestination;
        default: return QPainter::CompositionMode_Source;
    }
}

}  // namespace canvas_impl
