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

// The point d pixels from a along direction alpha (y grows downwards on the screen).
TPoint along(TPoint a, double cosA, double sinA, double d) {
    return {a.X + iround(cosA * d), a.Y - iround(sinA * d)};
}
}  // namespace

TLabelledLineLayout LayOutLabelledPolyline(std::span<const TPoint> q, int textWidth,
                                           int textHeight, int pieceLength) {
    TLabelledLineLayout out;
    const int h = static_cast<int>(q.size()) - 1;
    if (h <= 0) return out;
    const int tw = textWidth, l0 = pieceLength;
    int carry = 0;
    TPoint a = q[0];
    for (int i = 1; i <= h; ++i) {
        const TPoint b = q[i];
        const int64_t dx = b.X - a.X, dy = b.Y - a.Y;
        const int64_t s = dx * dx + dy * dy;
        if (s == 0) continue;
        const int len = iround(std::sqrt(double(s)));
        const float alpha = SegmentAngle(a, b);
        const double deg = double(Round(alpha / std::numbers::pi * 180));
        const double c = std::cos(double(alpha)), sn = std::sin(double(alpha));
        TPoint start = carry >= 0 ? a : along(a, c, sn, -carry);
        const int escapement = iround(deg * 10);
        const double perp = double(alpha) + std::numbers::pi / 2;
        const int half = textHeight / 2;
        const TPoint o{a.X + iround(std::cos(perp) * half), a.Y - iround(std::sin(perp) * half)};
        for (int k = 1;; ++k) {
            const int e = (l0 + tw) * k - tw - carry;
            if (len <= e || (i == h && len <= e + tw)) {
                out.Pieces.push_back({start, b});
                carry = len - e + l0;
                break;
            }
            out.Pieces.push_back({start, along(a, c, sn, e)});
            start = along(a, c, sn, e + tw);
            out.Labels.push_back({along(o, c, sn, e), escapement});
            const int r = len - e - tw;
            if (r < 0) {
                carry = r;
                break;
            }
        }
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
        const TPoint t{a.X - iround(sn * w), a.Y - iround(c * w)};
        // Tick k stands at e = k * spacing - carry; the first e reaching len ends the segment.
        const int64_t kEnd = std::max<int64_t>(1, (len + carry + spacing - 1) / spacing);
        int64_t kFirst = 1, kLast = kEnd - 1;
        if (visible) {
            // Tick k covers the distances e +- reach along the segment and 0 .. w +- reach
            // square to it (u along, n to the left): it can touch the rectangle only where both
            // overlap the rectangle's own extents on those two axes.
            const double ux = c, uy = -sn, nx = -sn, ny = -c;
            double u0 = 1e300, u1 = -1e300, n0 = 1e300, n1 = -1e300;
            for (const double x : {double(visible->Left), double(visible->Right)})
                for (const double y : {double(visible->Top), double(visible->Bottom)}) {
                    const double px = x - a.X, py = y - a.Y;
                    u0 = std::min(u0, px * ux + py * uy);
                    u1 = std::max(u1, px * ux + py * uy);
                    n0 = std::min(n0, px * nx + py * ny);
                    n1 = std::max(n1, px * nx + py * ny);
                }
            if (std::max(n0, std::min(0.0, double(w)) - reach) >
                std::min(n1, std::max(0.0, double(w)) + reach)) {
                kFirst = 1, kLast = 0;
            } else {
                const double lo = std::ceil((u0 - reach + double(carry)) / spacing);
                const double hi = std::floor((u1 + reach + double(carry)) / spacing);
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
