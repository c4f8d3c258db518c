#include "polyline_layout.h"

#include <cmath>
#include <numbers>

#include "geometry.h"
#include "rounding.h"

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
            // Distances along the segment whose tick can touch the rectangle.
            const double m = std::abs(double(w)) + 2;
            double t0 = 0, t1 = double(len);
            const double ux = c, uy = -sn;  // unit direction in screen coordinates
            auto clip = [&](double p, double d, double lo, double hi) {
                if (std::abs(d) < 1e-12) {
                    if (p < lo || p > hi) t0 = 1, t1 = 0;
                    return;
                }
                double e0 = (lo - p) / d, e1 = (hi - p) / d;
                if (e0 > e1) std::swap(e0, e1);
                t0 = std::max(t0, e0);
                t1 = std::min(t1, e1);
            };
            clip(a.X, ux, visible->Left - m, visible->Right + m);
            clip(a.Y, uy, visible->Top - m, visible->Bottom + m);
            if (t0 > t1) {
                kFirst = 1, kLast = 0;
            } else {
                kFirst = std::max<int64_t>(kFirst, int64_t(std::floor((t0 - 2 + double(carry)) / spacing)));
                kLast = std::min<int64_t>(kLast, int64_t(std::ceil((t1 + 2 + double(carry)) / spacing)));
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
