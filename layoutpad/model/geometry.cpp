/*
 * Angle and rotation arithmetic in screen coordinates, with y pointing down. One arcsine-based
 * direction finder feeds both the tenths-of-degree angle and the radian angle. Rotations are done
 * either point by point or as a device transform.
 */
#include "geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "rounding.h"

namespace layoutpad {

namespace {
// Clockwise screen angle of (dx, dy) by the arcsine route; (0, 0) is excluded by callers.
double clockwiseAngle(double dx, double dy) {
    constexpr double pi = std::numbers::pi;
    if (dx == 0) return dy > 0 ? pi / 2 : 3 * pi / 2;
    const double b = std::asin(dy / std::sqrt(dx * dx + dy * dy));
    // asin gives -pi/2..pi/2, which covers only the right half, so a left-pointing vector is
    // reflected: dx = -1, dy = 0 gives b = 0 and so pi.
    if (dx < 0) return pi - b;
    return b < 0 ? b + 2 * pi : b;
}
}  // namespace

int PointAngle(TPoint C, TPoint P, int Old) {
    const double dx = double(P.X) - C.X, dy = double(P.Y) - C.Y;
    if (dx == 0 && dy == 0) return Old;
    // Example: P straight below C (dx = 0, dy > 0) is pi / 2, so 900 tenths.
    int r = static_cast<int>(Round(clockwiseAngle(dx, dy) / std::numbers::pi * 1800));
    if (r > 3600) r -= 3600;
    return r;
}

float SegmentAngle(TPoint A, TPoint B) {
    if (A == B) return 0;
    const float twoPi = static_cast<float>(2 * std::numbers::pi);
    const float a = static_cast<float>(clockwiseAngle(double(B.X) - A.X, double(B.Y) - A.Y));
    // Turns the clockwise screen angle into a counter-clockwise one; a = 0 gives 2 pi, which is
    // wrapped to 0.
    float r = twoPi - a;
    if (r >= twoPi) r -= twoPi;
    return r;
}

float SegmentLength(TPoint A, TPoint B) {
    const double dx = double(B.X) - A.X, dy = double(B.Y) - A.Y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

void SwapInt(int& a, int& b) { std::swap(a, b); }

TPoint RotateAbout(TPoint P, TPoint C, float A) { return TRotation(A).About(P, C); }

TRotation::TRotation(float A) : c_(std::cos(double(A))), s_(std::sin(double(A))) {}

TPoint TRotation::About(TPoint P, TPoint C) const {
    const double dx = double(P.X) - C.X, dy = double(P.Y) - C.Y;
    // Clamped before the cast so a far-off result cannot overflow int.
    auto toInt = [](double v) { return static_cast<int>(Round(std::clamp(v, double(INT32_MIN), double(INT32_MAX)))); };
    return {toInt(C.X + dx * c_ - dy * s_), toInt(C.Y + dx * s_ + dy * c_)};
}

TXForm RotateTransform(TPoint C, float A) {
    if (A == 0) return TXForm{};
    // The device keeps its transform in single precision.
    const float c = static_cast<float>(std::cos(double(A)));
    const float s = static_cast<float>(std::sin(double(A)));
    TXForm x;
    x.eM11 = c;
    x.eM12 = s;
    x.eM21 = -s;
    x.eM22 = c;
    // These offsets map C onto itself, so the transform turns geometry about C rather than about
    // the origin.
    x.eDx = static_cast<float>(C.X - (C.X * double(c) - C.Y * double(s)));
    x.eDy = static_cast<float>(C.Y - (C.X * double(s) + C.Y * double(c)));
    return x;
}

}  // namespace layoutpad
