#pragma once
// The scan converter: areas filled by the pixels whose top-left corner lies inside, and
// one-pixel lines walked pixel by pixel, both cut to a box of the device.
#include <QPolygonF>
#include <QRect>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "canvas_internal.h"

namespace canvas_impl {

// Areas are filled by walking each edge over the rows it crosses (off: through a table of
// active edges, to compare). A wide pen's outline has thousands of edges shorter than a pixel,
// most of which cross no row at all.
extern std::atomic<bool> gEdgeWalkFill;

// The least whole number not below v, held within int as the fill's columns are.
inline int ceilToInt(double v) {
    const double c = std::clamp(v, double(INT_MIN / 2), double(INT_MAX / 2));
    const int i = int(c);
    return double(i) < c ? i + 1 : i;
}

// The spans of one row from its crossings (x, direction), sorted here. Crossings at the same x
// bound no pixel between them, so their order among themselves does not matter.
template <class Span>
void rowSpans(std::vector<std::pair<double, int>>& xs, bool winding, const QRect& box, int y, Span&& span) {
    const size_t n = xs.size();
    if (n <= 24) {
        for (size_t i = 1; i < n; ++i) {
            const std::pair<double, int> e = xs[i];
            size_t j = i;
            for (; j > 0 && e.first < xs[j - 1].first; --j) xs[j] = xs[j - 1];
            xs[j] = e;
        }
    } else {
        std::sort(xs.begin(), xs.end());
    }
    int wind = 0;
    for (size_t i = 0; i + 1 < n; ++i) {
        wind = winding ? wind + xs[i].second : (wind ^ 1);
        if (wind == 0) continue;
        const int x0 = std::max(box.left(), ceilToInt(xs[i].first - kEps));
        const int x1 = std::min(box.right(), ceilToInt(xs[i + 1].first - kEps) - 1);
        if (x0 <= x1) span(y, x0, x1);
    }
}

// The active-edge fill: every edge waits in a table by its first row and is looked at in every
// row it spans.
template <class Span, class Watch>
void scanFillByTable(const std::vector<QPolygonF>& polys, bool winding, const QRect& box, Span&& span,
                     Watch&& watch) {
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
    // Coordinates far outside the device stay within int once clamped to the box's reach; a
    // corner that is not a number gives the least int (as the processor's conversion does).
    auto toInt = [](double v) {
        if (v != v) return INT_MIN;
        return int(std::clamp(v, double(INT_MIN / 2), double(INT_MAX / 2)));
    };
    double ymin = 1e300, ymax = -1e300;
    for (const QPolygonF& p : polys) {
        const int n = int(p.size());
        for (int i = 0; i < n; ++i) {
            QPointF a = p[i], b = p[(i + 1) % n];
            if (a.y() == b.y()) {
                watch(a.y() - kEps, 0.0, 1.0);
                continue;
            }
            int dir = 1;
            if (a.y() > b.y()) {
                std::swap(a, b);
                dir = -1;
            }
            watch(a.y() - kEps, 0.0, 1.0);
            watch(b.y() - kEps, 0.0, 1.0);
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
            if (sy >= e.y0) {
                xs.emplace_back(e.x0 + (sy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir);
                watch(xs.back().first - kEps, e.x1 - e.x0, e.y1 - e.y0);
            }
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

// The same spans in the same order, each edge walked once over the rows it crosses: its
// crossings are noted by row, and each row's are sorted and filled as the table does.
template <class Span, class Watch>
void scanFillByEdges(const std::vector<QPolygonF>& polys, bool winding, const QRect& box, Span&& span,
                     Watch&& watch) {
    struct Cross {
        int row, dir;
        double x;
    };
    static thread_local std::vector<Cross> found, byRow;
    static thread_local std::vector<int> counts;
    static thread_local std::vector<std::pair<double, int>> xs;
    found.clear();
    const int top = box.top(), bottom = box.bottom();
    // The first row whose sample y + kEps is not above each corner (the very comparison the
    // table makes), found once per corner: an edge from a down to b crosses rows [R(a), R(b)).
    // Corners far outside the box count as just outside it; a corner that is not a number
    // crosses no row.
    constexpr int kNoRow = INT_MIN;
    auto firstRow = [&](double y) {
        if (!(y == y)) return kNoRow;
        const double c = std::clamp(y, top - 2.0, bottom + 2.0);
        int r = int(c - kEps);
        if (double(r) < c - kEps) ++r;  // ceil, for values within int
        if (double(r - 1) + kEps >= c) --r;
        else if (double(r) + kEps < c) ++r;
        return r;
    };
    static thread_local std::vector<int> firstRows;
    int rowMin = INT_MAX, rowMax = INT_MIN;
    for (const QPolygonF& p : polys) {
        const qsizetype n = p.size();
        const QPointF* pts = p.constData();
        firstRows.resize(size_t(n));
        for (qsizetype i = 0; i < n; ++i) {
            watch(pts[i].y() - kEps, 0.0, 1.0);
            firstRows[size_t(i)] = firstRow(pts[i].y());
        }
        for (qsizetype i = 0; i < n; ++i) {
            const qsizetype j = i + 1 == n ? 0 : i + 1;
            const int ri = firstRows[size_t(i)], rj = firstRows[size_t(j)];
            if (ri == rj || ri == kNoRow || rj == kNoRow) continue;
            QPointF a = pts[i], b = pts[j];
            int dir = 1, r0 = ri, r1 = rj - 1;
            if (ri > rj) {
                std::swap(a, b);
                dir = -1;
                r0 = rj;
                r1 = ri - 1;
            }
            r0 = std::max(r0, top);
            r1 = std::min(r1, bottom);
            if (r0 > r1) continue;
            const double run = b.x() - a.x(), rise = b.y() - a.y();
            for (int y = r0; y <= r1; ++y) {
                const double x = a.x() + (double(y) + kEps - a.y()) * run / rise;
                watch(x - kEps, run, rise);
                found.push_back({y, dir, x});
            }
            rowMin = std::min(rowMin, r0);
            rowMax = std::max(rowMax, r1);
        }
    }
    if (found.empty()) return;
    const size_t rows = size_t(rowMax - rowMin + 1);
    counts.assign(rows + 1, 0);
    for (const Cross& c : found) ++counts[size_t(c.row - rowMin) + 1];
    for (size_t r = 0; r < rows; ++r) counts[r + 1] += counts[r];
    byRow.resize(found.size());
    for (const Cross& c : found) byRow[size_t(counts[size_t(c.row - rowMin)]++)] = c;
    // counts[r] is now the end of row r's crossings.
    size_t at = 0;
    for (size_t r = 0; r < rows; ++r) {
        const size_t end = size_t(counts[r]);
        if (end - at >= 2) {
            xs.clear();
            for (size_t k = at; k < end; ++k) xs.emplace_back(byRow[k].x, byRow[k].dir);
            rowSpans(xs, winding, box, rowMin + int(r), span);
        }
        at = end;
    }
}

// Calls span(y, x0, x1) (x1 inclusive) for the pixels whose top-left corner (nudged by kEps)
// lies inside the polygons.
// watch(v, dx, dy) hears of every value whose whole-number side decides a pixel (an edge's end
// rows, a crossing's column along an edge of that run and rise; 0 and 1 for rows).
template <class Span, class Watch>
void scanFillWatched(const std::vector<QPolygonF>& polys, bool winding, const QRect& box, Span&& span,
                     Watch&& watch) {
    if (gEdgeWalkFill)
        scanFillByEdges(polys, winding, box, span, watch);
    else
        scanFillByTable(polys, winding, box, span, watch);
}

template <class Span>
void scanFill(const std::vector<QPolygonF>& polys, bool winding, const QRect& box, Span&& span) {
    scanFillWatched(polys, winding, box, span, [](double, double, double) {});
}

// A device point far outside any device: lines are walked only where they cross the box.
struct FarPoint {
    int64_t x, y;
    bool operator==(const FarPoint&) const = default;
};

// Rounds half up and keeps absurd values (a damaged file, a huge zoom) far but finite.
inline FarPoint farPoint(QPointF d) {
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
    const int64_t den64 = 2 * std::max<int64_t>(major, 1), inc = 2 * minor;
    // Coordinates stay within 2^60, so den <= 2^62 and rem + 2 minor < 2^63: 64 bits suffice
    // for the walk. The start needs 128 bits only for far steps: a line starting inside the
    // box (k0 = 0, num0 = major < den) needs no division at all.
    int64_t m, rem;
    if (k0 == 0) {
        m = 0;
        rem = major;
    } else if (major < (int64_t(1) << 30) && k0 < (int64_t(1) << 30)) {
        const int64_t num0 = major + 2 * k0 * minor;
        m = num0 / den64;
        rem = num0 % den64;
    } else {
        const Wide den = den64;
        const Wide num0 = Wide(major) + 2 * Wide(k0) * minor;
        m = int64_t(num0 / den);
        rem = int64_t(num0 % den);
    }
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

}  // namespace canvas_impl
