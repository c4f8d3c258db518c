#include "canvas.h"

#include "emf_record.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cstring>
#include <cmath>
#include <numbers>
#include <vector>

struct TCanvas::TextFont {
    QString name;
    int height;
    TFontStyles style;
    TFontPitch pitch;
    QFont font;
    QFontMetricsF metrics;
    TextCell cell;
    std::shared_ptr<QHash<QString, double>> widths;  // advances measured in this font
};

// Geometry of one drawing call in logical coordinates: areas the brush fills (alternate rule)
// and lines the pen draws.
struct TCanvas::Figure {
    struct Line {
        QPolygonF pts;
        bool closed = false;
        bool skipLast = false;  // leave out the pixel of the last point (LineTo, Polyline)
        std::vector<QPoint> pixels;  // one-pixel pen on an image: these device pixels, in order
    };
    struct Span {
        int y, x0, x1;
    };
    std::vector<QPolygonF> fill;
    std::vector<Line> lines;
    std::vector<Span> devFill;  // on an image: these device pixels instead of `fill`
};

struct TCanvas::Ink {
    TPenStyle penStyle;
    int penWidth;
    TColor penColor;
    TPenMode mode;
    TBrushStyle brushStyle;
    TColor brushColor;
    bool opaque;
    TColor bkColor;
};

namespace {

constexpr double kEps = 1.0 / 256;  // sample point just inside the top-left of a pixel

int roundHalfUp(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// Wider pens than any screen or sheet can show are drawn at this width.
constexpr int kMaxPenWidth = 4096;

// One-pixel pen patterns, pixels on/off alternately starting "on".
std::span<const int> stylePattern(TPenStyle s) {
    static constexpr int dash[] = {6, 2};
    static constexpr int dot[] = {1, 1};
    static constexpr int dashDot[] = {3, 2, 1, 2};
    static constexpr int dashDotDot[] = {3, 1, 1, 1, 1, 1};
    switch (s) {
        case psDash: return dash;
        case psDot: return dot;
        case psDashDot: return dashDot;
        case psDashDotDot: return dashDotDot;
        default: return {};
    }
}

bool hatchOn(TBrushStyle s, int x, int y) {
    const bool h = (y & 7) == 0, v = (x & 7) == 0, f = ((x - y) & 7) == 0, b = ((x + y) & 7) == 7;
    switch (s) {
        case bsHorizontal: return h;
        case bsVertical: return v;
        case bsFDiagonal: return f;
        case bsBDiagonal: return b;
        case bsCross: return h || v;
        case bsDiagCross: return f || b;
        default: return true;
    }
}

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
void fillPixels(uint32_t* p, int n, uint32_t v) {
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
        // A run just like the one above it (a rectangle's rows) copies that row.
        if (y == last_.y + 1 && x0 == last_.x0 && x1 == last_.x1 && v == last_.v && x1 - x0 >= 32)
            std::memcpy(row(y) + x0, row(y - 1) + x0, size_t(x1 - x0 + 1) * 4);
        else
            fillPixels(row(y) + x0, x1 - x0 + 1, px_[v]);
        last_ = {y, x0, x1, v};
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

// Calls span(y, x0, x1) (x1 inclusive) for the pixels whose top-left corner (nudged by kEps)
// lies inside the polygons.
template <class Span>
void scanFill(const std::vector<QPolygonF>& polys, bool winding, const QRect& box, Span&& span) {
    struct Edge {
        double x0, y0, x1, y1;
        int dir;
        int row;  // the row where the edge starts (a row early, the exact test below decides)
    };
    // Kept between figures: a wide pen's outline has thousands of edges.
    static thread_local std::vector<Edge> edges, sorted;
    static thread_local std::vector<int> counts;
    static thread_local std::vector<std::pair<double, int>> xs;
    edges.clear();
    // Coordinates far outside the device stay within int once clamped to the box's reach.
    auto toInt = [](double v) { return int(std::clamp(v, double(INT_MIN / 2), double(INT_MAX / 2))); };
    double ymin = 1e300, ymax = -1e300;
    for (const QPolygonF& p : polys) {
        const int n = int(p.size());
        for (int i = 0; i < n; ++i) {
            QPointF a = p[i], b = p[(i + 1) % n];
            if (a.y() == b.y()) continue;
            int dir = 1;
            if (a.y() > b.y()) {
                std::swap(a, b);
                dir = -1;
            }
            edges.push_back({a.x(), a.y(), b.x(), b.y(), dir, toInt(std::ceil(a.y() - kEps) - 1)});
            ymin = std::min(ymin, a.y());
            ymax = std::max(ymax, b.y());
        }
    }
    if (edges.empty()) return;
    const int yFirst = std::max(box.top(), toInt(std::ceil(ymin - kEps)));
    const int yLast = std::min(box.bottom(), toInt(std::ceil(ymax - kEps)) - 1);
    if (yFirst > yLast) return;
    // Edges by the row where they start, so a row looks only at the edges that can cross it.
    // The crossings are sorted whole, so the order the edges come in does not matter: edges
    // starting above the first row count as starting on it, and a counting sort does.
    const int rows = yLast - yFirst + 1;
    counts.assign(size_t(rows) + 1, 0);
    for (const Edge& e : edges)
        if (e.row <= yLast) ++counts[size_t(std::max(e.row, yFirst) - yFirst) + 1];
    for (int r = 0; r < rows; ++r) counts[size_t(r) + 1] += counts[size_t(r)];
    sorted.resize(size_t(counts[size_t(rows)]));
    for (const Edge& e : edges)
        if (e.row <= yLast) sorted[size_t(counts[size_t(std::max(e.row, yFirst) - yFirst)]++)] = e;
    std::vector<const Edge*> active;
    size_t next = 0;
    for (int y = yFirst; y <= yLast; ++y) {
        const double sy = y + kEps;
        while (next < sorted.size() && sorted[next].row <= y) active.push_back(&sorted[next++]);
        xs.clear();
        for (size_t i = 0; i < active.size();) {
            const Edge& e = *active[i];
            if (!(sy < e.y1)) {  // ended above this row: gone for good
                active[i] = active.back();
                active.pop_back();
                continue;
            }
            if (sy >= e.y0)
                xs.emplace_back(e.x0 + (sy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir);
            ++i;
        }
        std::sort(xs.begin(), xs.end());
        int wind = 0;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            wind = winding ? wind + xs[i].second : (wind ^ 1);
            if (wind == 0) continue;
            const int x0 = std::max(box.left(), toInt(std::ceil(xs[i].first - kEps)));
            const int x1 = std::min(box.right(), toInt(std::ceil(xs[i + 1].first - kEps)) - 1);
            if (x0 <= x1) span(y, x0, x1);
        }
    }
}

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

// A device point far outside any device: lines are walked only where they cross the box.
struct FarPoint {
    int64_t x, y;
    bool operator==(const FarPoint&) const = default;
};

// Rounds half up and keeps absurd values (a damaged file, a huge zoom) far but finite.
FarPoint farPoint(QPointF d) {
    constexpr double kFar = 0x1p60;
    return {int64_t(std::floor(std::clamp(d.x(), -kFar, kFar) + 0.5)),
            int64_t(std::floor(std::clamp(d.y(), -kFar, kFar) + 0.5))};
}

__extension__ using Wide = __int128;

// Bresenham from a to b: plot(x, y) for each pixel inside box, b's pixel only when
// includeLast; skip(n) hears of the n pixels passed over outside the box, so dash patterns
// keep their phase. Step k of the walk is reached in closed form, so a line millions of
// pixels long costs only what crosses the box. The pixels are those of the classic walk
// (err = dx - dy, e2 = 2 err): along the major axis every step moves, and the minor axis has
// moved floor((major + 2 k minor) / (2 major)) times after k steps.
template <class Plot, class Skip>
void lineDDA(FarPoint a, FarPoint b, bool includeLast, const QRect& box, Plot&& plot, Skip&& skip) {
    const int64_t dx = b.x > a.x ? b.x - a.x : a.x - b.x, dy = b.y > a.y ? b.y - a.y : a.y - b.y;
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    const bool xMajor = dx >= dy;
    const int64_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    const int64_t last = includeLast ? major : major - 1;  // steps 0..last are drawn
    if (last < 0) return;
    // Steps whose major coordinate lies inside the box.
    const int64_t start = xMajor ? a.x : a.y, sgn = xMajor ? sx : sy;
    const int64_t lo = xMajor ? box.left() : box.top(), hi = xMajor ? box.right() : box.bottom();
    int64_t k0 = sgn > 0 ? lo - start : start - hi, k1 = sgn > 0 ? hi - start : start - lo;
    k0 = std::max<int64_t>(k0, 0);
    k1 = std::min(k1, last);
    if (k0 > k1) {
        skip(last + 1);
        return;
    }
    skip(k0);
    // m and the remainder at k0 in closed form, then one step at a time: each step adds
    // 2 minor <= 2 major to the remainder, so m moves by at most one.
    const Wide den = 2 * Wide(std::max<int64_t>(major, 1));
    const Wide num0 = Wide(major) + 2 * Wide(k0) * minor;
    int64_t m = int64_t(num0 / den);
    // Coordinates stay within 2^60, so den <= 2^62 and rem + 2 minor < 2^63: 64 bits suffice.
    int64_t rem = int64_t(num0 % den);
    const int64_t den64 = int64_t(den), inc = 2 * minor;
    for (int64_t k = k0; k <= k1; ++k) {
        const int64_t x = xMajor ? a.x + sx * k : a.x + sx * m;
        const int64_t y = xMajor ? a.y + sy * m : a.y + sy * k;
        if (y >= box.top() && y <= box.bottom() && x >= box.left() && x <= box.right())
            plot(int(x), int(y));
        else
            skip(1);
        rem += inc;
        if (rem >= den64) {
            rem -= den64;
            ++m;
        }
    }
    skip(last - k1);
}

QPainter::CompositionMode compositionFor(TPenMode m) {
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

// Points of the ellipse inscribed in (x0, y0)-(x1, y1) from parametric angle a0 over sweep
// (counter-clockwise on the screen), enough of them for pixel accuracy at the given scale.
QPolygonF ellipsePoints(double x0, double y0, double x1, double y1, double a0, double sweep,
                        double scale, bool closed) {
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, rx = std::abs(x1 - x0) / 2,
                 ry = std::abs(y1 - y0) / 2;
    const double full = 2 * std::numbers::pi * std::max(rx, ry) * scale;
    const double wanted = std::ceil(full * std::abs(sweep) / (2 * std::numbers::pi) / 0.5);
    int n = std::isfinite(wanted) ? int(std::clamp(wanted, closed ? 8.0 : 2.0, 8192.0)) : 8192;
    if (closed) n = (n + 3) / 4 * 4;  // the four extremes are vertices
    QPolygonF p;
    p.reserve(n + 1);
    for (int i = 0; i < (closed ? n : n + 1); ++i) {
        const double a = a0 + sweep * i / n;
        p << QPointF(cx + rx * std::cos(a), cy - ry * std::sin(a));
    }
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
    const double pi = std::numbers::pi;
    QPolygonF p;
    auto corner = [&](double cx, double cy, double a0) {
        p << ellipsePoints(cx - rx, cy - ry, cx + rx, cy + ry, a0, pi / 2, scale, false);
    };
    corner(x1 - rx, y0 + ry, 0);       // top right
    corner(x0 + rx, y0 + ry, pi / 2);  // top left
    corner(x0 + rx, y1 - ry, pi);      // bottom left
    corner(x1 - rx, y1 - ry, 1.5 * pi);
    return p;
}

QColor rgb(TColor c) { return toQColor(c); }

bool isCjkFamily(const QFont& f) {
    static QHash<QString, bool> known;  // font database lookups are slow; families do not change
    const QString family = QFontInfo(f).family();
    auto it = known.find(family);
    if (it == known.end())
        it = known.insert(family, QFontDatabase::writingSystems(family).contains(
                                      QFontDatabase::SimplifiedChinese));
    return *it;
}

}  // namespace

TextCell textCell(const QFont& font, const QPaintDevice* device) {
    const QFontMetricsF fm(font, const_cast<QPaintDevice*>(device));
    if (isCjkFamily(font)) {
        const double px = font.pixelSize() > 0 ? font.pixelSize() : fm.height();
        const int ascent = int(std::lround(px * 0.88));
        return {ascent, std::max(1, int(std::lround(px)))};
    }
    return {int(std::lround(fm.ascent())), int(std::lround(fm.ascent() + fm.descent()))};
}

QFont toQFont(const TFont& f) {
    QFont q(f.Name());
    q.setKerning(false);
    q.setStyleStrategy(QFont::PreferDefault);
    if (f.Pitch() == fpFixed) {
        q.setFixedPitch(true);
        q.setStyleHint(QFont::Monospace);
    }
    q.setBold(f.Style() & fsBold);
    q.setItalic(f.Style() & fsItalic);
    q.setUnderline(f.Style() & fsUnderline);
    q.setStrikeOut(f.Style() & fsStrikeOut);
    int px = 12;
    if (f.Height() < 0) {
        px = -f.Height();
    } else if (f.Height() > 0) {
        // A positive height is the cell height: the largest size whose cell fits.
        const int h = f.Height();
        auto cell = [&](int size) {
            QFont probe = q;
            probe.setPixelSize(size);
            return textCell(probe, nullptr).height;
        };
        px = std::max(1, h * 100 / std::max(1, cell(100)));
        while (px > 1 && cell(px) > h) --px;
        while (cell(px + 1) <= h) ++px;
    }
    q.setPixelSize(std::max(1, px));
    return q;
}

// ---- TCanvas -------------------------------------------------------------------------------

TCanvas::TCanvas(QPaintDevice* device) : device_(device) { init(); }

TCanvas::TCanvas(TEmfRecorder& recorder)
    : scratch_(std::make_unique<QImage>(1, 1, QImage::Format_RGB32)) {
    device_ = scratch_.get();
    recorder_ = &recorder;
    init();
}

void TCanvas::init() {
    painter_.begin(device_);
    painter_.setRenderHint(QPainter::Antialiasing, false);
    raster_ = painter_.paintEngine() && painter_.paintEngine()->type() == QPaintEngine::Raster;
    // A new brush ends an explicit background setting, as the platform's canvas re-realises
    // its brush and background together.
    brush_.OnChange = [this] {
        bkMode_.reset();
        bkColor_.reset();
    };
}

TCanvas::~TCanvas() {
    if (painter_.isActive()) painter_.end();
}

void TCanvas::SetBkMode(TBkMode m) { bkMode_ = m; }
TBkMode TCanvas::BkMode() const {
    if (bkMode_) return *bkMode_;
    return brush_.Style() == bsSolid ? bkOpaque : bkTransparent;
}
void TCanvas::SetBkColor(TColor c) { bkColor_ = c; }
TColor TCanvas::BkColor() const { return bkColor_ ? *bkColor_ : brush_.Color(); }

QTransform TCanvas::DeviceTransform() const {
    return QTransform(xform_.eM11, xform_.eM12, xform_.eM21, xform_.eM22, xform_.eDx, xform_.eDy) *
           QTransform::fromTranslate(-windowOrg_.X, -windowOrg_.Y);
}

QRect TCanvas::deviceRect() const {
    if (recorder_) return QRect(QPoint(0, 0), recorder_->Size());
    return QRect(0, 0, device_->width(), device_->height());
}

QRect TCanvas::deviceBounds() const {
    QRect r = deviceRect();
    if (clip_) r = r.intersected(*clip_);
    return r;
}

TRect TCanvas::ClipBox() const {
    bool invertible = false;
    const QTransform back = DeviceTransform().inverted(&invertible);
    if (!invertible) return TRect(0, 0, 0, 0);
    const QRectF r = back.mapRect(QRectF(deviceBounds()));
    constexpr double kMax = 1 << 30;
    auto c = [&](double v) { return int(std::clamp(v, -kMax, kMax)); };
    return TRect(c(std::floor(r.left())), c(std::floor(r.top())), c(std::ceil(r.right())),
                 c(std::ceil(r.bottom())));
}

void TCanvas::SetWorldTransform(const TXForm& xf) { xform_ = xf; }
void TCanvas::SetWindowOrg(int x, int y) { windowOrg_ = {x, y}; }

void TCanvas::SetClipRect(const TRect& rc) {
    clip_ = QRect(rc.Left, rc.Top, std::max(0, rc.Width()), std::max(0, rc.Height()));
    if (recorder_) recorder_->SetDeviceClip(&*clip_);
    painter_.resetTransform();
    painter_.setClipRect(*clip_);
}

void TCanvas::IntersectClipRect(const TRect& rc) {
    const TRect n = rc.Normalized();
    const QRect dev = DeviceTransform()
                          .mapRect(QRectF(n.Left, n.Top, n.Width(), n.Height()))
                          .toAlignedRect();
    const QRect base = clip_ ? *clip_ : deviceRect();
    clip_ = base.intersected(dev);
    if (recorder_) recorder_->IntersectClip(*this, rc);
    painter_.resetTransform();
    painter_.setClipRect(*clip_);
}

void TCanvas::ClearClip() {
    clip_.reset();
    if (recorder_) recorder_->SetDeviceClip(nullptr);
    painter_.setClipping(false);
}

QImage* TCanvas::directImage(TPenMode mode) const {
    if (!ownClip_ || (mode != pmCopy && mode != pmNotXor)) return nullptr;
    auto* img = dynamic_cast<QImage*>(device_);
    if (!img) return nullptr;
    const QImage::Format f = img->format();
    if (f == QImage::Format_RGB32) return img;
    // Not-xor on a premultiplied image would have to follow Qt's handling of alpha.
    if (f == QImage::Format_ARGB32_Premultiplied && mode == pmCopy) return img;
    return nullptr;
}

void TCanvas::setPainterMode(TPenMode mode) {
    painter_.setCompositionMode(raster_ ? compositionFor(mode)
                                        : QPainter::CompositionMode_SourceOver);
}

// ---- Figures -------------------------------------------------------------------------------

TCanvas::Ink TCanvas::currentInk() const {
    return {pen_.Style(),   pen_.Width(),    pen_.Color(),           pen_.Mode(),
            brush_.Style(), brush_.Color(), BkMode() == bkOpaque, BkColor()};
}

void TCanvas::SetReuseWideOutlines(bool on) { gStrokeCacheOn = on; }

void TCanvas::drawFigure(const Figure& fig) { drawFigure(fig, currentInk()); }

void TCanvas::drawFigure(const Figure& fig, const Ink& ink) {
    if (ink.mode == pmNop) return;
    if (raster_)
        rasterFigure(fig, ink);
    else
        vectorFigure(fig, ink);
}

void TCanvas::rasterFigure(const Figure& fig, const Ink& ink) {
    const QTransform dev = DeviceTransform();
    const bool withBrush = ink.brushStyle != bsClear && (!fig.fill.empty() || !fig.devFill.empty());
    const bool withPen = ink.penStyle != psClear && !fig.lines.empty();
    const bool wide = ink.penWidth > 1;
    const bool opaque = ink.opaque;

    std::vector<QPolygonF> fillDev, strokeDev;
    // Device points of one-pixel lines, one list per line; the lists are kept for the next
    // figure (figures come by the thousand).
    static thread_local std::vector<std::vector<FarPoint>> thin;
    size_t thinCount = 0;
    QRectF extent;
    if (withBrush && !fig.devFill.empty()) {
        int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
        for (const Figure::Span& sp : fig.devFill) {
            if (sp.x1 < sp.x0) continue;
            x0 = std::min(x0, sp.x0);
            x1 = std::max(x1, sp.x1);
            y0 = std::min(y0, sp.y);
            y1 = std::max(y1, sp.y);
        }
        if (x0 <= x1) extent |= QRectF(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    } else if (withBrush)
        for (const QPolygonF& p : fig.fill) {
            fillDev.push_back(dev.map(p));
            extent |= fillDev.back().boundingRect();
        }
    if (withPen && wide) {
        std::vector<const QPolygonF*> polys;
        std::vector<bool> closed;
        for (const auto& l : fig.lines) {
            polys.push_back(&l.pts);
            closed.push_back(l.closed);
        }
        const int width = std::min(ink.penWidth, kMaxPenWidth);
        for (const QPolygonF& p : cachedStrokeOutline(polys, closed, width).toSubpathPolygons(dev))
            strokeDev.push_back(p);
        for (const QPolygonF& p : strokeDev) extent |= p.boundingRect();
    } else if (withPen) {
        // An upright transform moves points as QTransform::map does, without the call.
        const bool shiftOnly = dev.type() <= QTransform::TxTranslate;
        const double dx = dev.dx(), dy = dev.dy();
        thinCount = fig.lines.size();
        if (thin.size() < thinCount) thin.resize(thinCount);
        double px0 = 1e300, py0 = 1e300, px1 = -1e300, py1 = -1e300;
        for (size_t li = 0; li < thinCount; ++li) {
            const auto& l = fig.lines[li];
            std::vector<FarPoint>& pts = thin[li];
            pts.clear();
            if (!l.pixels.empty()) {
                int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
                for (const QPoint& p : l.pixels) {
                    x0 = std::min(x0, p.x());
                    x1 = std::max(x1, p.x());
                    y0 = std::min(y0, p.y());
                    y1 = std::max(y1, p.y());
                }
                extent |= QRectF(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
            }
            for (const QPointF& p : l.pts) {
                pts.push_back(farPoint(shiftOnly ? QPointF(p.x() + dx, p.y() + dy) : dev.map(p)));
                px0 = std::min(px0, double(pts.back().x));
                px1 = std::max(px1, double(pts.back().x));
                py0 = std::min(py0, double(pts.back().y));
                py1 = std::max(py1, double(pts.back().y));
            }
        }
        if (px0 <= px1) extent |= QRectF(QPointF(px0, py0), QPointF(px1 + 1, py1 + 1));
    }
    if (extent.isEmpty() && thinCount == 0) return;
    // Cut the extent to the device in reals first: a far figure must not overflow an int.
    const QRect bounds = deviceBounds();
    const QRect box = extent.intersected(QRectF(bounds.adjusted(-2, -2, 2, 2)))
                          .toAlignedRect()
                          .adjusted(-1, -1, 1, 1)
                          .intersected(bounds);
    if (box.isEmpty()) return;

    TColor penColor = ink.penColor, brushColor = ink.brushColor;
    TPenMode mode = ink.mode;
    if (mode == pmBlack || mode == pmWhite) {
        penColor = brushColor = mode == pmBlack ? clBlack : clWhite;
        mode = pmCopy;
    }
    const QColor colors[] = {QColor(), rgb(brushColor), rgb(ink.bkColor), rgb(penColor),
                             rgb(ink.bkColor)};
    const uint32_t px[] = {0, colors[1].rgba(), colors[2].rgba(), colors[3].rgba(),
                           colors[4].rgba()};

    // Every pixel of the figure goes to the sink, in drawing order; a later write to a pixel
    // replaces an earlier one.
    auto render = [&](auto& sink) {
        if (withBrush) {
            const TBrushStyle bs = ink.brushStyle;
            auto span = [&](int y, int x0, int x1) {
                if (bs == bsSolid) {
                    sink.setRun(y, x0, x1, kBrush);
                    return;
                }
                // Hatches repeat every 8 pixels: bit (x & 7) of the row's mask is hatchOn(x, y).
                unsigned rowMask = 0;
                for (int i = 0; i < 8; ++i)
                    if (hatchOn(bs, i, y)) rowMask |= 1u << i;
                for (int x = x0; x <= x1; ++x) {
                    if (rowMask >> (x & 7) & 1u)
                        sink.set(x, y, kBrush);
                    else if (opaque)
                        sink.set(x, y, kBrushBk);
                }
            };
            if (!fig.devFill.empty()) {
                for (const Figure::Span& sp : fig.devFill) {
                    const int x0 = std::max(sp.x0, box.left()), x1 = std::min(sp.x1, box.right());
                    if (sp.y >= box.top() && sp.y <= box.bottom() && x0 <= x1) span(sp.y, x0, x1);
                }
            } else {
                scanFill(fillDev, false, box, span);
            }
        }
        if (!strokeDev.empty())
            scanFill(strokeDev, true, box,
                     [&](int y, int x0, int x1) { sink.setRun(y, x0, x1, kPen); });
        if (thinCount > 0) {
            const auto pattern = stylePattern(ink.penStyle);
            // Whether each place of the pattern is a dash; the phase is the step count modulo
            // the period, kept as it goes.
            int period = 0;
            bool dash[16];
            for (size_t i = 0; i < pattern.size(); ++i)
                for (int k = 0; k < pattern[i]; ++k) dash[period++] = i % 2 == 0;
            int phase = 0;
            auto skip = [&](int64_t n) {
                if (period > 0) phase = int((phase + n % period) % period);
            };
            auto plot = [&](int x, int y) {
                bool on = true;
                if (period > 0) {
                    on = dash[phase];
                    if (++phase == period) phase = 0;
                }
                if (on)
                    sink.set(x, y, kPen);
                else if (opaque)
                    sink.set(x, y, kPenBk);
            };
            for (size_t li = 0; li < thinCount; ++li) {
                const auto& pts = thin[li];
                const auto& line = fig.lines[li];
                if (!line.pixels.empty()) {
                    for (const QPoint& p : line.pixels) plot(p.x(), p.y());
                    continue;
                }
                if (pts.empty()) continue;
                const bool allSame =
                    std::all_of(pts.begin(), pts.end(), [&](const FarPoint& p) { return p == pts.front(); });
                if (allSame) {
                    if (line.closed || !line.skipLast) lineDDA(pts.front(), pts.front(), true, box, plot, skip);
                    continue;
                }
                for (size_t i = 0; i + 1 < pts.size(); ++i) lineDDA(pts[i], pts[i + 1], false, box, plot, skip);
                if (line.closed)
                    lineDDA(pts.back(), pts.front(), false, box, plot, skip);
                else if (!line.skipLast)
                    lineDDA(pts.back(), pts.back(), true, box, plot, skip);
            }
        }
    };

    QImage* img = directImage(mode);
    if (img && mode == pmCopy) {
        // Copying keeps the last write to a pixel, as the mask does: straight to the pixels.
        DirectSink sink(box, *img, px);
        render(sink);
        return;
    }
    if (img) {
        // Not-xor straight into the pixels, each pixel as if written once with its last value:
        // what the painter's raster op would leave, without a mask.
        if (!withBrush && strokeDev.empty()) {
            static thread_local NotXorTable table;
            NotXorLineSink sink(box, *img, px, table);
            render(sink);
            return;
        }
        static thread_local NotXorStore notXor;
        NotXorSink sink(box, *img, px, notXor);
        render(sink);
        return;
    }
    static thread_local MaskStorage store;
    Mask mask(box, withBrush || !strokeDev.empty(), store);
    render(mask);
    // Through the painter, one batch of one-row rectangles per colour.
    std::vector<QRect> runs[5];
    mask.forEachRun([&](int y, int x0, int x1, uint8_t v) { runs[v].emplace_back(x0, y, x1 - x0 + 1, 1); });
    painter_.resetTransform();
    painter_.setPen(Qt::NoPen);
    setPainterMode(mode);
    for (int v = 1; v < 5; ++v) {
        if (runs[v].empty()) continue;
        painter_.setBrush(colors[v]);
        painter_.drawRects(runs[v].data(), int(runs[v].size()));
    }
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TCanvas::setPainterTransform(const QTransform& t) {
    if (painter_.transform() != t) painter_.setTransform(t);
}

void TCanvas::vectorFigure(const Figure& fig, const Ink& ink) {
    setPainterTransform(DeviceTransform());
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_.setBackgroundMode(ink.opaque ? Qt::OpaqueMode : Qt::TransparentMode);
    painter_.setBackground(rgb(ink.bkColor));
    if (ink.brushStyle != bsClear && !fig.fill.empty()) {
        static const Qt::BrushStyle qs[] = {Qt::SolidPattern,   Qt::NoBrush,       Qt::HorPattern,
                                            Qt::VerPattern,     Qt::FDiagPattern,  Qt::BDiagPattern,
                                            Qt::CrossPattern,   Qt::DiagCrossPattern};
        painter_.setPen(Qt::NoPen);
        painter_.setBrush(QBrush(rgb(ink.brushColor), qs[ink.brushStyle]));
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        for (const QPolygonF& p : fig.fill) path.addPolygon(p);
        painter_.drawPath(path);
    }
    if (ink.penStyle != psClear && !fig.lines.empty()) {
        static const Qt::PenStyle ps[] = {Qt::SolidLine,      Qt::DashLine,    Qt::DotLine,
                                          Qt::DashDotLine,    Qt::DashDotDotLine, Qt::NoPen,
                                          Qt::SolidLine};
        const bool wide = ink.penWidth > 1;
        QPen pen(rgb(ink.penColor), wide ? ink.penWidth : 0, wide ? Qt::SolidLine : ps[ink.penStyle],
                 Qt::RoundCap, Qt::RoundJoin);
        painter_.setPen(pen);
        painter_.setBrush(Qt::NoBrush);
        for (const auto& l : fig.lines) {
            if (l.closed)
                painter_.drawPolygon(l.pts);
            else
                painter_.drawPolyline(l.pts);
        }
    }
    painter_.setBackgroundMode(Qt::TransparentMode);
}

// ---- Lines ---------------------------------------------------------------------------------

void TCanvas::MoveTo(int x, int y) { penPos_ = {x, y}; }

void TCanvas::LineTo(int x, int y) {
    if (recorder_) {
        recorder_->LineTo(*this, penPos_, {x, y});
        penPos_ = {x, y};
        return;
    }
    Figure f;
    f.lines.push_back({QPolygonF({QPointF(penPos_.X, penPos_.Y), QPointF(x, y)}), false, true});
    drawFigure(f);
    penPos_ = {x, y};
}

void TCanvas::Polyline(std::span<const TPoint> pts) {
    if (pts.size() < 2) return;
    if (recorder_) return recorder_->PolyPoints(*this, TEmfRecorder::Poly::Line, pts);
    Figure f;
    QPolygonF p;
    for (const TPoint& q : pts) p << QPointF(q.X, q.Y);
    f.lines.push_back({p, false, true});
    drawFigure(f);
}

void TCanvas::PolyBezier(std::span<const TPoint> pts) {
    if (pts.size() < 4) return;
    if (recorder_) return recorder_->PolyPoints(*this, TEmfRecorder::Poly::Bezier, pts.first(1 + (pts.size() - 1) / 3 * 3));
    const QTransform dev = DeviceTransform();
    QPolygonF p;
    p << QPointF(pts[0].X, pts[0].Y);
    for (size_t i = 1; i + 2 < pts.size(); i += 3) {
        const QPointF p0(pts[i - 1].X, pts[i - 1].Y), p1(pts[i].X, pts[i].Y),
            p2(pts[i + 1].X, pts[i + 1].Y), p3(pts[i + 2].X, pts[i + 2].Y);
        const QPolygonF ctl = dev.map(QPolygonF({p0, p1, p2, p3}));
        double len = 0;
        for (int k = 0; k < 3; ++k) len += QLineF(ctl[k], ctl[k + 1]).length();
        const int n = int(std::clamp(std::ceil(len / 3), 1.0, 4096.0));
        for (int k = 1; k <= n; ++k) {
            const double t = double(k) / n, u = 1 - t;
            p << p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
        }
    }
    Figure f;
    f.lines.push_back({p, false, true});
    drawFigure(f);
}

void TCanvas::Polygon(std::span<const TPoint> pts) {
    if (pts.size() < 2) return;
    if (recorder_) return recorder_->PolyPoints(*this, TEmfRecorder::Poly::Gon, pts);
    Figure f;
    QPolygonF p;
    for (const TPoint& q : pts) p << QPointF(q.X, q.Y);
    f.fill.push_back(p);
    f.lines.push_back({p, true, false});
    drawFigure(f);
}

void TCanvas::PolyPolygon(std::span<const std::vector<TPoint>> polys) {
    if (recorder_) return recorder_->PolyPolygon(*this, polys);
    Figure f;
    for (const auto& poly : polys) {
        if (poly.size() < 2) continue;
        QPolygonF p;
        for (const TPoint& q : poly) p << QPointF(q.X, q.Y);
        f.fill.push_back(p);
        f.lines.push_back({p, true, false});
    }
    if (!f.lines.empty()) drawFigure(f);
}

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
    f.fill.push_back(p);
    f.lines.push_back({p, true, false});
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
// needs no order).
Ring makeRing(int x0, int y0, int x1, int y1, double rx, double ry, bool angles = true) {
    Ring ring;
    ring.cx = (x0 + x1) / 2.0;
    ring.cy = (y0 + y1) / 2.0;
    ring.A = (x1 - x0) / 2.0 + 0.5;
    ring.B = (y1 - y0) / 2.0 + 0.5;
    rx = std::clamp(rx, 0.0, (x1 - x0) / 2.0);
    ry = std::clamp(ry, 0.0, (y1 - y0) / 2.0);
    for (int y = y0; y <= y1; ++y) {
        const double dy = y - std::clamp(double(y), y0 + ry, y1 - ry);
        const double v = dy / (ry + 0.5);
        if (std::abs(v) >= 1) continue;
        const double half = (rx + 0.5) * std::sqrt(1 - v * v);
        const int a = int(std::floor(x0 + rx - half)) + 1, b = int(std::ceil(x1 - rx + half)) - 1;
        if (a <= b) ring.rows.push_back({y, a, b});
    }
    auto spanAt = [&](size_t i, int y) -> std::pair<int, int> {
        if (i < ring.rows.size() && ring.rows[i].y == y) return {ring.rows[i].x0, ring.rows[i].x1};
        return {1, 0};
    };
    ring.pixels.reserve(size_t(2 * (x1 - x0 + y1 - y0) + 8));
    std::vector<std::pair<size_t, size_t>> rowPixels;  // each row's [first, end) in pixels
    rowPixels.reserve(ring.rows.size());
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
    return ring;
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
    const bool anyOrder = kind == 0 && stylePattern(pen_.Style()).empty();
    const Ring ring = makeRing(n.Left, n.Top, n.Right - 1, n.Bottom - 1, rx, ry, !anyOrder);
    double a0 = 0, sweep = 2 * pi;
    if (kind != 0) {
        a0 = std::atan2(-(p3.y() - ring.cy) / ring.B, (p3.x() - ring.cx) / ring.A);
        const double a1 = std::atan2(-(p4.y() - ring.cy) / ring.B, (p4.x() - ring.cx) / ring.A);
        sweep = std::abs(a1 - a0) <= 1e-12 ? 2 * pi : relAngle(a1, a0);
    }
    Figure::Line line;
    if (anyOrder) {
        line.pixels.reserve(ring.pixels.size());
        for (const auto& e : ring.pixels) line.pixels.push_back(e.second + *shift);
    } else {
        line.pixels = ringPath(ring, a0, sweep, *shift);
    }
    line.closed = kind != 1;
    const bool whole = sweep >= 2 * pi - 1e-12;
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
    // Area for the brush: the whole ring area, or its part inside the sector or chord.
    if (kind != 1) {
        const QPointF c(ring.cx, ring.cy);
        QPointF s0, e0;
        if (!whole && kind == 3) {
            s0 = QPointF(ring.cx + ring.A * std::cos(a0), ring.cy - ring.B * std::sin(a0));
            e0 = QPointF(ring.cx + ring.A * std::cos(a0 + sweep), ring.cy - ring.B * std::sin(a0 + sweep));
        }
        auto keep = [&](int x, int y) {
            if (whole || kind == 0) return true;
            if (kind == 2) {
                if (x == int(std::floor(ring.cx + 0.5)) && y == int(std::floor(ring.cy + 0.5))) return true;
                return relAngle(std::atan2(-(y - ring.cy) / ring.B, (x - ring.cx) / ring.A), a0) <=
                       sweep + 1e-9;
            }
            // Chord: on the arc's side of the line from the arc's end to its start.
            const QPointF d = s0 - e0;
            const double cross = d.x() * (y - e0.y()) - d.y() * (x - e0.x());
            const double mid = a0 + sweep / 2;
            const QPointF m(ring.cx + ring.A * std::cos(mid), ring.cy - ring.B * std::sin(mid));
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

// ---- Text ----------------------------------------------------------------------------------

void TCanvas::textAt(double x, double y, const QString& text, bool opaqueCell) {
    if (recorder_) {
        return recorder_->Text(*this, QPoint(int(std::lround(x)), int(std::lround(y))), text,
                               textClip_, false);
    }
    const TextFont& tf = textFont();
    const QFont& qf = tf.font;
    const TextCell cell = tf.cell;
    // Unrotated text keeps the device transform and moves the text instead: recording
    // devices then store one transform for a run of texts rather than one per text.
    QPointF at(0, 0);
    if (font_.Escapement() != 0) {
        painter_.setTransform(DeviceTransform());
        painter_.translate(x, y);
        painter_.rotate(-font_.Escapement() / 10.0);
    } else {
        setPainterTransform(DeviceTransform());
        at = QPointF(x, y);
    }
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (opaqueCell)
        painter_.fillRect(QRectF(at.x(), at.y(), std::ceil(advance(text)), cell.height),
                          rgb(BkColor()));
    painter_.setFont(qf);
    painter_.setPen(rgb(font_.Color()));
    painter_.setBrush(Qt::NoBrush);
    painter_.drawText(at + QPointF(0, cell.ascent), text);
}

void TCanvas::TextOut(int x, int y, const QString& text) {
    textAt(x, y, text, BkMode() == bkOpaque);
    penPos_ = {x + TextWidth(text), y};
}

void TCanvas::TextRect(const TRect& rc, int x, int y, const QString& text) {
    if (recorder_) {
        const TRect n = rc.Normalized();
        const QRect clip(n.Left, n.Top, n.Width(), n.Height());
        return recorder_->Text(*this, QPoint(x, y), text, &clip, brush_.Style() != bsClear);
    }
    painter_.save();
    painter_.setTransform(DeviceTransform());
    const TRect n = rc.Normalized();
    const QRectF r(n.Left, n.Top, n.Width(), n.Height());
    if (painter_.hasClipping())
        painter_.setClipRect(r, Qt::IntersectClip);
    else
        painter_.setClipRect(r);
    if (brush_.Style() != bsClear) painter_.fillRect(r, rgb(BkColor()));
    textAt(x, y, text, BkMode() == bkOpaque);
    painter_.restore();
}

int TCanvas::TextWidth(const QString& text) { return int(std::ceil(advance(text) - 1e-6)); }

int TCanvas::TextHeight(const QString&) { return textFont().cell.height; }

// The Qt font, metrics and cell of the current font, rebuilt only when a property they
// depend on changed (text comes in many calls with one font).
const TCanvas::TextFont& TCanvas::textFont() {
    if (!textFont_ || textFont_->name != font_.Name() || textFont_->height != font_.Height() ||
        textFont_->style != font_.Style() || textFont_->pitch != font_.Pitch()) {
        const QFont qf = toQFont(font_);
        // Advances depend on the font and the device's resolution alone, and the same
        // captions and numbers come back in every paint: they are kept for the next canvas.
        static thread_local QHash<QString, std::shared_ptr<QHash<QString, double>>> known;
        const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                                .arg(font_.Name())
                                .arg(font_.Height())
                                .arg(int(font_.Style()))
                                .arg(int(font_.Pitch()))
                                .arg(device_->logicalDpiY());
        auto& widths = known[key];
        if (!widths) {
            if (known.size() > 256) {
                known.clear();
                return textFont();
            }
            widths = std::make_shared<QHash<QString, double>>();
        }
        textFont_.reset(new TextFont{font_.Name(), font_.Height(), font_.Style(), font_.Pitch(),
                                     qf, QFontMetricsF(qf, device_), textCell(qf, device_), widths});
    }
    return *textFont_;
}

double TCanvas::advance(const QString& text) {
    const TextFont& tf = textFont();
    QHash<QString, double>& widths = *tf.widths;
    if (auto it = widths.constFind(text); it != widths.constEnd()) return *it;
    if (widths.size() >= 8192) widths.clear();
    const double w = tf.metrics.horizontalAdvance(text);
    widths.insert(text, w);
    return w;
}

namespace {
bool isCjk(QChar c) { return c.unicode() >= 0x2E80; }

struct Layout {
    QString text;                        // after prefix processing
    std::vector<int> underline;          // indices into text
    std::vector<std::pair<int, int>> lines;  // [start, end)
};
}  // namespace

int TCanvas::DrawText(const QString& source, TRect& rc, unsigned format) {
    const TextFont& tf = textFont();
    const QFontMetricsF& fm = tf.metrics;
    auto width = [&](const QString& s) { return advance(s); };
    const int lineH = TextHeight(source);

    Layout lay;
    for (int i = 0; i < source.size(); ++i) {
        const QChar c = source[i];
        if (!(format & DT_NOPREFIX) && c == u'&' && i + 1 < source.size()) {
            ++i;
            if (source[i] != u'&') lay.underline.push_back(int(lay.text.size()));
            lay.text += source[i];
            continue;
        }
        if (c == u'\t' && (format & DT_EXPANDTABS)) {
            const int col = int(lay.text.size() - lay.text.lastIndexOf(u'\n') - 1);
            lay.text += QString(8 - col % 8, u' ');
            continue;
        }
        if (c == u'\r') {
            if (i + 1 < source.size() && source[i + 1] == u'\n') ++i;
            lay.text += u'\n';
            continue;
        }
        lay.text += c;
    }
    const QString& t = lay.text;
    const bool single = format & DT_SINGLELINE;
    const bool wrap = (format & DT_WORDBREAK) && !single;
    const double maxW = rc.Right - rc.Left;

    // Paragraphs; a break at the very end starts no line.
    std::vector<std::pair<int, int>> paras;
    if (single || t.isEmpty()) {
        paras.emplace_back(0, int(t.size()));
    } else {
        int s = 0;
        for (int i = 0; i <= t.size(); ++i)
            if (i == t.size() || t[i] == u'\n') {
                if (i < t.size() || s < i) paras.emplace_back(s, i);
                s = i + 1;
            }
    }
    auto mid = [&](int a, int b) {
        QString s = t.mid(a, b - a);
        if (single) s.remove(u'\n');
        return s;
    };
    for (auto [ps, pe] : paras) {
        if (!wrap) {
            lay.lines.emplace_back(ps, pe);
            continue;
        }
        int start = ps;
        while (true) {
            // Longest run of whole tokens from start that fits.
            int i = start, lastFit = -1;
            while (i < pe) {
                int e = i;
                if (t[e] == u' ') {
                    while (e < pe && t[e] == u' ') ++e;
                } else if (isCjk(t[e])) {
                    ++e;
                } else {
                    while (e < pe && t[e] != u' ' && !isCjk(t[e])) ++e;
                }
                if (t[i] != u' ' && width(mid(start, e)) > maxW) break;
                if (t[i] != u' ') lastFit = e;
                i = e;
            }
            if (i >= pe) {
                int end = pe;
                while (end > start && t[end - 1] == u' ') --end;
                lay.lines.emplace_back(start, end);
                break;
            }
            int end = lastFit;
            if (end < 0) {
                // The first word does not fit on its own.
                int e = i;
                while (e < pe && t[e] != u' ' && !isCjk(t[e])) ++e;
                if (e == i) e = i + 1;
                if (format & DT_EDITCONTROL) {
                    int k = start + 1;
                    while (k < e && width(mid(start, k + 1)) <= maxW) ++k;
                    e = k;
                }
                end = e;
            }
            lay.lines.emplace_back(start, end);
            start = end;
            while (start < pe && t[start] == u' ') ++start;
            if (start >= pe) break;
        }
    }

    double widest = 0;
    for (auto [a, b] : lay.lines) widest = std::max(widest, width(mid(a, b)));
    const int total = lineH * int(lay.lines.size());
    if (format & DT_CALCRECT) {
        rc.Right = rc.Left + int(std::ceil(widest - 1e-6));
        rc.Bottom = rc.Top + total;
        return total;
    }

    int y = rc.Top;
    if (single && (format & DT_VCENTER)) y = rc.Top + (rc.Bottom - rc.Top - lineH) / 2;
    if (single && (format & DT_BOTTOM)) y = rc.Bottom - lineH;
    painter_.save();
    if (!(format & DT_NOCLIP)) {
        painter_.setTransform(DeviceTransform());
        const QRectF r(rc.Left, rc.Top, rc.Right - rc.Left, rc.Bottom - rc.Top);
        if (painter_.hasClipping())
            painter_.setClipRect(r, Qt::IntersectClip);
        else
            painter_.setClipRect(r);
    }
    const bool opaque = BkMode() == bkOpaque;
    const QRect textClip(rc.Left, rc.Top, rc.Right - rc.Left, rc.Bottom - rc.Top);
    if (!(format & DT_NOCLIP)) textClip_ = &textClip;
    for (size_t li = 0; li < lay.lines.size(); ++li, y += lineH) {
        if ((format & DT_EDITCONTROL) && !single && li > 0 && y + lineH > rc.Bottom) break;
        const auto [a, b] = lay.lines[li];
        const QString s = mid(a, b);
        const int w = int(std::ceil(width(s) - 1e-6));
        int x = rc.Left;
        if (format & DT_CENTER) x = rc.Left + (rc.Right - rc.Left - w) / 2;
        else if (format & DT_RIGHT) x = rc.Right - w;
        textAt(x, y, s, opaque);
        for (int u : lay.underline)
            if (u >= a && u < b) {
                const double ux = x + width(t.mid(a, u - a));
                const double uw = width(QString(t[u]));
                const double uy = y + tf.cell.ascent + std::max(1.0, fm.underlinePos());
                painter_.fillRect(QRectF(ux, std::floor(uy), uw, std::max(1.0, std::round(fm.lineWidth()))),
                                  rgb(font_.Color()));
            }
    }
    textClip_ = nullptr;
    painter_.restore();
    if (single && (format & (DT_VCENTER | DT_BOTTOM))) return y - rc.Top + lineH;
    return total;
}

// ---- Pictures and pixels -------------------------------------------------------------------

void TCanvas::Draw(int x, int y, const QImage& image) {
    if (image.isNull()) return;
    if (recorder_)
        return recorder_->Image(*this, TRect(x, y, x + image.width(), y + image.height()), image,
                                image.rect());
    painter_.setTransform(DeviceTransform());
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_.drawImage(QPointF(x, y), image);
}

void TCanvas::StretchDraw(const TRect& rc, const QImage& image) {
    if (image.isNull() || rc.IsEmpty()) return;
    if (recorder_) return recorder_->Image(*this, rc, image, image.rect());
    StretchDraw(QRectF(rc.Left, rc.Top, rc.Width(), rc.Height()), image);
}

void TCanvas::StretchDraw(const QRectF& rc, const QImage& image) {
    if (image.isNull() || rc.isEmpty()) return;
    if (recorder_) {
        const TRect covered(int(std::floor(rc.left())), int(std::floor(rc.top())), int(std::ceil(rc.right())),
                            int(std::ceil(rc.bottom())));
        return recorder_->Image(*this, covered, image, image.rect());
    }
    painter_.setTransform(DeviceTransform());
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter_.drawImage(rc, image);
}

void TCanvas::CopyRect(const TRect& dest, const QImage& source, const TRect& src) {
    if (source.isNull() || dest.IsEmpty() || src.IsEmpty()) return;
    if (recorder_) {
        const QRect s = QRect(src.Left, src.Top, src.Width(), src.Height()).intersected(source.rect());
        if (!s.isEmpty()) recorder_->Image(*this, dest, source, s);
        return;
    }
    painter_.setTransform(DeviceTransform());
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.drawImage(QRectF(dest.Left, dest.Top, dest.Width(), dest.Height()), source,
                       QRectF(src.Left, src.Top, src.Width(), src.Height()));
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

TColor TCanvas::Pixel(int x, int y) const {
    if (recorder_) return clNone;
    const auto* img = dynamic_cast<const QImage*>(device_);
    if (!img) return clNone;
    const QPointF d = DeviceTransform().map(QPointF(x, y));
    const int dx = roundHalfUp(d.x()), dy = roundHalfUp(d.y());
    if (!img->rect().contains(dx, dy)) return clNone;
    return fromQColor(img->pixelColor(dx, dy));
}

void TCanvas::SetPixel(int x, int y, TColor c) {
    if (recorder_) return recorder_->SetPixel(*this, {x, y}, c);
    if (!dynamic_cast<QImage*>(device_)) return;
    const QPointF d = DeviceTransform().map(QPointF(x, y));
    painter_.resetTransform();
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.fillRect(QRect(roundHalfUp(d.x()), roundHalfUp(d.y()), 1, 1), rgb(c));
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// ---- TBackingImage -------------------------------------------------------------------------

bool TBackingImage::Resize(QSize size, TColor fill) {
    size = size.expandedTo(QSize(1, 1));
    if (size == image_.size()) return false;
    QImage next(size, QImage::Format_RGB32);
    next.fill(toQColor(fill));
    if (!image_.isNull()) {
        QPainter p(&next);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, image_);
    }
    image_ = std::move(next);
    return true;
}

std::unique_ptr<TCanvas> TBackingImage::OpenCanvas() {
    if (image_.isNull()) Resize(QSize(1, 1));
    return std::make_unique<TCanvas>(&image_);
}

void TBackingImage::PaintTo(QPainter& painter, const QRect& rect) const {
    painter.drawImage(rect.topLeft(), image_, rect);
}
