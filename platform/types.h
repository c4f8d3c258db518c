#pragma once
// Windows-style point and rectangle: Right and Bottom lie just outside the rectangle,
// as GDI and every stored geometry of the suite expect.
#include <algorithm>
#include <cstdint>

// Geometry computed in 64 bits comes back to int saturated, never wrapped around.
constexpr int ClampToInt(int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

struct TPoint {
    int X = 0;
    int Y = 0;
    constexpr TPoint() = default;
    constexpr TPoint(int x, int y) : X(x), Y(y) {}
    friend constexpr bool operator==(TPoint, TPoint) = default;
    constexpr TPoint operator+(TPoint o) const { return {X + o.X, Y + o.Y}; }
    constexpr TPoint operator-(TPoint o) const { return {X - o.X, Y - o.Y}; }
};

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    constexpr TRect() = default;
    constexpr TRect(int l, int t, int r, int b) : Left(l), Top(t), Right(r), Bottom(b) {}
    constexpr TRect(TPoint tl, TPoint br) : Left(tl.X), Top(tl.Y), Right(br.X), Bottom(br.Y) {}
    friend constexpr bool operator==(const TRect&, const TRect&) = default;

    // Saturated: a rectangle may reach across the whole range.
    constexpr int Width() const { return ClampToInt(int64_t(Right) - Left); }
    constexpr int Height() const { return ClampToInt(int64_t(Bottom) - Top); }
    constexpr TPoint TopLeft() const { return {Left, Top}; }
    constexpr TPoint BottomRight() const { return {Right, Bottom}; }
    constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    // PtInRect: left and top inclusive, right and bottom exclusive.
    constexpr bool Contains(TPoint p) const {
        return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom;
    }
    constexpr TRect Normalized() const {
        return {std::min(Left, Right), std::min(Top, Bottom), std::max(Left, Right),
                std::max(Top, Bottom)};
    }
    constexpr TRect Inflated(int dx, int dy) const {
        return {ClampToInt(int64_t(Left) - dx), ClampToInt(int64_t(Top) - dy),
                ClampToInt(int64_t(Right) + dx), ClampToInt(int64_t(Bottom) + dy)};
    }
    constexpr TRect Offset(int dx, int dy) const {
        return {Left + dx, Top + dy, Right + dx, Bottom + dy};
    }
    // IntersectRect semantics: empty rectangles never intersect.
    constexpr bool Intersects(const TRect& o) const {
        return !IsEmpty() && !o.IsEmpty() && Left < o.Right && o.Left < Right && Top < o.Bottom &&
               o.Top < Bottom;
    }
    constexpr TRect Intersected(const TRect& o) const {
        if (!Intersects(o)) return {};
        return {std::max(Left, o.Left), std::max(Top, o.Top), std::min(Right, o.Right),
                std::min(Bottom, o.Bottom)};
    }
    // UnionRect semantics: an empty operand is ignored.
    constexpr TRect United(const TRect& o) const {
        if (IsEmpty()) return o;
        if (o.IsEmpty()) return *this;
        return {std::min(Left, o.Left), std::min(Top, o.Top), std::max(Right, o.Right),
                std::max(Bottom, o.Bottom)};
    }
};
