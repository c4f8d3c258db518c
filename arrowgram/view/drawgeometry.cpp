/*
 * Pure geometry behind the drawing routines: point lists, hit and crossing tests on horizontal or
 * vertical segments, and the vertices of wavy lines, arrowheads, jump arcs and aligned text.
 * Nothing here touches a canvas; the drawing routines pass these results on to the canvas calls.
 */
#include <cstdlib>
#include <utility>

#include "drawtool.h"

void AppendPoint(TPointList& list, TPoint p) { list.push_back(p); }

void OffsetPoints(TPointList& list, int dx, int dy) {
    for (TPoint& p : list) p = {p.X + dx, p.Y + dy};
}

void OrderPoints(TPoint& p1, TPoint& p2) {
    // A pair is kept only when it is already ordered on both axes, so an axis-parallel segment
    // ends up with its smaller coordinate first.
    if (!(p2.X >= p1.X && p2.Y >= p1.Y)) std::swap(p1, p2);
}

bool PointOnSegment(TPoint p, TPoint a, TPoint b, int tolerance) {
    OrderPoints(a, b);
    // Any segment that is not vertical is tested as horizontal, against a's row.
    if (a.X == b.X) return a.Y <= p.Y && p.Y <= b.Y && std::abs(p.X - a.X) < tolerance;
    return a.X <= p.X && p.X <= b.X && std::abs(p.Y - a.Y) < tolerance;
}

namespace {

// Collinear overlap along one axis: lo/hi of ab and cd; make(v) turns a coordinate on the
// line back into a point.
template <typename Make>
bool overlapOnLine(int a, int b, int c, int d, TPointList& result, Make make) {
    // ab starts before cd. The part a..c stays uncovered, plus d..b when cd ends inside ab. For
    // example, ab 0..10 and cd 4..6 give the pieces 0..4 and 6..10.
    if (a < c) {
        if (b < c) return false;
        if (b == c) {
            result.push_back(make(b));
            return true;
        }
        result.push_back(make(a));
        result.push_back(make(c));
        if (d < b) {
            result.push_back(make(d));
            result.push_back(make(b));
        }
        return true;
    }
    // Same start: ab is fully covered when cd reaches its end, which returns true with no points;
    // otherwise only d..b remains.
    if (a == c) {
        if (d >= b) return true;
        result.push_back(make(d));
        result.push_back(make(b));
        return true;
    }
    // cd starts first, so ab is disjoint from it, touches it at one point, is covered by it, or
    // keeps the tail d..b.
    if (d < a) return false;
    if (d == a) {
        result.push_back(make(a));
        return true;
    }
    if (d >= b) return true;
    result.push_back(make(d));
    result.push_back(make(b));
    return true;
}

}  // namespace

bool CrossSegments(TPoint a, TPoint b, TPoint c, TPoint d, TPointList& result) {
    result.clear();
    OrderPoints(a, b);
    OrderPoints(c, d);
    const bool abHorizontal = a.Y == b.Y;
    const bool cdHorizontal = c.Y == d.Y;
    // One horizontal and one vertical: the crossing must lie inside both ranges with ends
    // included, so an end touching the other line counts.
    if (abHorizontal && !cdHorizontal) {
        if (a.X <= c.X && c.X <= b.X && c.Y <= a.Y && a.Y <= d.Y) {
            result.push_back({c.X, a.Y});
            return true;
        }
        return false;
    }
    if (!abHorizontal && cdHorizontal) {
        if (c.X <= a.X && a.X <= d.X && a.Y <= c.Y && c.Y <= b.Y) {
            result.push_back({a.X, c.Y});
            return true;
        }
        return false;
    }
    // Two horizontal segments can overlap only on the same row.
    if (abHorizontal) {
        if (a.Y != c.Y) return false;
        const int y = a.Y;
        return overlapOnLine(a.X, b.X, c.X, d.X, result, [y](int v) { return TPoint{v, y}; });
    }
    if (a.X != c.X) return false;
    const int x = a.X;
    return overlapOnLine(a.Y, b.Y, c.Y, d.Y, result, [x](int v) { return TPoint{x, v}; });
}

TPointList WaveVertices(TPoint p1, TPoint p2) {
    const TPoint s = p1.X < p2.X ? p1 : p2;
    const TPoint e = p1.X < p2.X ? p2 : p1;
    TPointList v{s};
    // Interior vertices every 5 pixels, strictly before the right end, alternate between p1.Y + 1
    // for odd k and p1.Y - 1 for even k. For example, x 0 to 12 gives vertices at x 5 (y + 1) and
    // x 10 (y - 1).
    for (int k = 1; s.X + 5 * k < e.X; ++k) v.push_back({s.X + 5 * k, p1.Y + (k % 2 ? 1 : -1)});
    v.push_back(e);
    return v;
}

TColor WaveColor(TPoint p1, TPoint p2) { return p1.X < p2.X ? TColor(0x008000) : TColor(255); }

// h is the half width and w the length. For example, direction 0, centre (100, 50), r 10, w 8, h 4
// gives the tip (89, 50) and the base corners (82, 46) and (82, 54).
std::array<TPoint, 3> ArrowHeadPoints(TPoint c, int direction, int h, int w, int r) {
    const int x = c.X, y = c.Y;
    switch (direction) {
        case 0: return {{{x - r - w, y - h}, {x - r - 1, y}, {x - r - w, y + h}}};
        case 1: return {{{x + r + w, y - h}, {x + r + 1, y}, {x + r + w, y + h}}};
        case 2: return {{{x - h, y - r - w}, {x, y - r - 1}, {x + h, y - r - w}}};
        default: return {{{x - h, y + r + w}, {x, y + r + 1}, {x + h, y + r + w}}};
    }
}

TArcGeometry JumpArcGeometry(TPoint c, bool vertical, int r) {
    const int x = c.X, y = c.Y;
    if (vertical) return {{x - r + 2, y - r, x + r + 2, y + r}, {x, y + r}, {x, y - r}};
    return {{x - r, y - r - 1, x + r, y + r - 1}, {x + r, y + 1}, {x - r, y + 1}};
}

TPoint AlignedTextOrigin(const TRect& rc, int w, int h, int hAlign, int vAlign) {
    int x = rc.Left;
    // Centring uses integer halving: rc 0..100 with w 30 gives x 35.
    if (hAlign == 1) x = rc.Right - w;
    else if (hAlign == 2) x = (rc.Left + rc.Right - w) / 2;
    int y = rc.Top;
    if (vAlign == 0) y = rc.Bottom - h;
    else if (vAlign == 1) y = (rc.Top + rc.Bottom - h) / 2;
    return {x, y};
}
