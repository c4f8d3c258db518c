#include "polyline_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry.h"
#include "rounding.h"
#include "streamio.h"

namespace layoutpad {

namespace {
int iround(double v) { return static_cast<int>(Round(v)); }

// The point d pixels from a along direction alpha (y grows downwards on the screen). The step
// may pass the int range on a chain that spans it, the point it reaches does not.
TPoint along(TPoint a, double cosA, double sinA, double d) {
    return {ClampToInt(a.X + Round(cosA * d)), ClampToInt(a.Y - Round(sinA * d))};
}

// The distances along the segment from a in direction alpha at which ink lying between n0
// and n1 pixels to the left of it (widened by reach) can touch the rectangle; empty when none.
struct TAlongRange {
    double From = 1, To = 0;
    bool Empty() const { return From > To; }
};
TAlongRange visibleAlong(const TRect& visible, TPoint a, double c, double sn, double n0,
                         double n1, double reach) {
    // u along the segment, n square to it on the left; the rectangle's extents on both axes.
    const double ux = c, uy = -sn, nx = -sn, ny = -c;
    double lo = 1e300, hi = -1e300, nlo = 1e300, nhi = -1e300;
    for (const double x : {double(visible.Left), double(visible.Right)})
        for (const double y : {double(visible.Top), double(visible.Bottom)}) {
            const double px = x - a.X, py = y - a.Y;
            lo = std::min(lo, px * ux + py * uy);
            hi = std::max(hi, px * ux + py * uy);
            nlo = std::min(nlo, px * nx + py * ny);
            nhi = std::max(nhi, px * nx + py * ny);
        }
    if (std::max(nlo, n0 - reach) > std::min(nhi, n1 + reach)) return {};
    return {lo - reach, hi + reach};
}
}  // namespace

TLabelledLineLayout LayOutLabelledPolyline(std::span<const TPoint> q, int textWidth,
                                           int textHeight, int pieceLength,
                                           const TRect* visible, int penWidth) {
    TLabelledLineLayout out;
    const int h = static_cast<int>(q.size()) - 1;
    const int64_t tw = std::max(0, textWidth), l0 = pieceLength, step = l0 + tw;
    if (h <= 0 || l0 <= 0) return out;
    // How far a piece's or a label's ink reaches past its place on the line: half the pen,
    // the whole label turned either way, and the rounding of both ends.
    const double reach = std::min<double>(std::abs(double(penWidth)), kMaxPenWidth) / 2 +
                         2.0 * (double(tw) + std::abs(double(textHeight))) + 4;
    int64_t carry = 0;
    TPoint a = q[0];
    for (int i = 1; i <= h; ++i) {
        const TPoint b = q[i];
        const double dx = double(b.X) - a.X, dy = double(b.Y) - a.Y;
        if (dx == 0 && dy == 0) continue;
        const int64_t len = int64_t(Round(std::sqrt(dx * dx + dy * dy)));
        const float alpha = SegmentAngle(a, b);
        const double deg = double(Round(alpha / std::numbers::pi * 180));
        const double c = std::cos(double(alpha)), sn = std::sin(double(alpha));
        const int escapement = iround(deg * 10);
        const double perp = double(alpha) + std::numbers::pi / 2;
        const int half = textHeight / 2;
        const TPoint o{a.X + iround(std::cos(perp) * half), a.Y - iround(std::sin(perp) * half)};
        // Label k stands at e(k); the segment ends with the first k whose label would not end
        // before it (on the last segment: before the chain does).
        auto e = [&](int64_t k) { return step * k - tw - carry; };
        auto ends = [&](int64_t k) {
            return len <= e(k) || (i == h ? len <= e(k) + tw : len < e(k) + tw);
        };
        int64_t kEnd = std::max<int64_t>(1, (len + carry) / step);
        while (kEnd > 1 && ends(kEnd - 1)) --kEnd;
        while (!ends(kEnd)) ++kEnd;
        const bool overhang = i != h && len > e(kEnd);  // the last label runs on past b
        int64_t kFirst = 1, kLast = kEnd;
        if (visible) {
            const TAlongRange r = visibleAlong(*visible, a, c, sn, 0, 0, reach);
            if (r.Empty()) {
                kLast = 0;
            } else {
                // Piece k lies between e(k - 1) + tw and e(k), label k from e(k) on.
                const double lo = std::floor((r.From + double(carry)) / double(step));
                const double hi = std::ceil((r.To + double(tw) + double(carry)) / double(step)) + 1;
                kFirst = std::max<int64_t>(kFirst, int64_t(std::clamp(lo, -1e15, 1e15)));
                kLast = std::min<int64_t>(kLast, int64_t(std::clamp(hi, -1e15, 1e15)));
            }
        }
        for (int64_t k = kFirst; k <= kLast; ++k) {
            const TPoint start = k > 1        ? along(a, c, sn, double(e(k - 1) + tw))
                                 : carry >= 0 ? a
                                              : along(a, c, sn, double(-carry));
            if (k == kEnd && !overhang) {
                out.Pieces.push_back({start, b});
                break;
            }
            out.Pieces.push_back({start, along(a, c, sn, double(e(k)))});
            out.Labels.push_back({along(o, c, sn, double(e(k))), escapement});
        }
        carry = overhang ? len - e(kEnd) - tw : len - e(kEnd) + l0;
        a = b;
    }
    return out;
}

std::vector<TLineSegment> WallTicks(std::span<const TPoint> q, int spacing, int length,
                                    int penWidth, const TRect* visible) {
    std::vector<TLineSegment> out;
    const int h = static_cast<int>(q.size()) - 1;
    if (h <= 0 || spacing <= 0) return out;
    int64_t carry = 0;
    TPoint a = q[0];
    // Ticks longer than any view are cut there; a damaged pen width must not overflow.
    constexpr int64_t kMaxTick = 1 << 24;
    const int w = int(std::clamp<int64_t>(int64_t(penWidth) + length, -kMaxTick, kMaxTick));
    // How far a tick's ink reaches past its line: half the pen as the canvas draws it (no
    // plan holds a wider pen than it draws), plus the rounding of both ends.
    const double reach = std::min<double>(std::abs(double(penWidth)), kMaxPenWidth) / 2 + 3;
    for (int i = 1; i <= h; ++i) {
        const TPoint b = q[i];
        const double dx = double(b.X) - a.X, dy = double(b.Y) - a.Y;
        const int64_t len = int64_t(Round(std::sqrt(dx * dx + dy * dy)));
        if (len == 0) continue;
        const float alpha = SegmentAngle(a, b);
        const double c = std::cos(double(alpha)), sn = std::sin(double(alpha));
        const TPoint t{ClampToInt(int64_t(a.X) - iround(sn * w)), ClampToInt(int64_t(a.Y) - iround(c * w))};
        // Tick k stands at e = k * spacing - carry; the first e reaching len ends the segment.
        const int64_t kEnd = std::max<int64_t>(1, (len + carry + spacing - 1) / spacing);
        int64_t kFirst = 1, kLast = kEnd - 1;
        if (visible) {
            // Tick k covers the distances e +- reach along the segment and 0 .. w +- reach
            // square to it: it can touch the rectangle only where both overlap it.
            const TAlongRange r = visibleAlong(*visible, a, c, sn, std::min(0.0, double(w)),
                                               std::max(0.0, double(w)), reach);
            if (r.Empty()) {
                kFirst = 1, kLast = 0;
            } else {
                const double lo = std::ceil((r.From + double(carry)) / spacing);
                const double hi = std::floor((r.To + double(carry)) / spacing);
                kFirst = std::max<int64_t>(kFirst, int64_t(std::clamp(lo, -1e15, 1e15)));
                kLast = std::min<int64_t>(kLast, int64_t(std::clamp(hi, -1e15, 1e15)));
            }
        }
        for (int64_t k = kFirst; k <= kLast; ++k) {
            const double e = double(k * spacing - carry);
            out.push_back({along(a, c, sn, e), along(t, c, sn, e)});
        }
        carry = len - (kEnd * spacing - carry) + spacing;
        a = b;
    }
    return out;
}

int RemoveRepeatedPoints(std::span<TPoint> points) {
    if (points.empty()) return 0;
    int kept = 1;
    for (size_t i = 1; i < points.size(); ++i)
        if (points[i] != points[kept - 1]) points[kept++] = points[i];
    return kept;
}

}  // namespace layoutpad
