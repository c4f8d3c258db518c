#pragma once
// Interpolating uniform cubic B-spline: the added points are turned into control points so
// that the curve passes through every one of them. Arithmetic is single precision, as the
// stored curves of existing plans were computed that way.
#include <array>

namespace layoutpad {

struct TSplinePoint {
    float X = 0;
    float Y = 0;
    float Z = 0;
};

class TBSpline {
public:
    static constexpr int MaxCount = 100;

    int Count() const { return count_; }
    // Index 1 .. Count: the points; 0 and Count + 1: the phantom ends.
    const TSplinePoint& SplinePoint(int i) const { return points_[i]; }

    // Ignored once MaxCount points are held.
    void AddPoint(const TSplinePoint& p);
    void UpdateEndPoints();
    // Replaces the data points by control points; with fewer than 3 points nothing changes.
    void SolveControlPoints();
    // The curve at 0 <= t <= 1; needs Count >= 2.
    TSplinePoint Evaluate(float t) const;

private:
    int count_ = 0;
    std::array<TSplinePoint, MaxCount + 2> points_{};
};

}  // namespace layoutpad
