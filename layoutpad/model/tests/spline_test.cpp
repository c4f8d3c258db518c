/*
 * Checks the interpolating cubic B-spline. Points are added, SolveControlPoints finds control
 * points so the curve passes through each one, and Evaluate maps t from 0 to 1 onto the whole
 * curve. SplinePoint indexes control points with a phantom at 0 and another after the last. An
 * independent dense solve in double is the reference for a small point set; other cases cover two
 * points, collinear points, coinciding points and the hundred-point limit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "splines.h"

using namespace layoutpad;

namespace {
TBSpline splineThrough(const std::vector<std::pair<float, float>>& pts) {
    TBSpline s;
    // Each point is added with a third coordinate of 0, and the spline is solved once after all
    // are in.
    for (auto [x, y] : pts) s.AddPoint({x, y, 0});
    s.SolveControlPoints();
    return s;
}

// Independent reference: dense solve in double, then the cubic B-spline basis.
std::pair<double, double> reference(const std::vector<std::pair<double, double>>& d, double t) {
    const int n = static_cast<int>(d.size());
    // Each row holds n coefficients, then the x and y right-hand sides in columns n and n + 1.
    std::vector<std::vector<double>> m(n, std::vector<double>(n + 2, 0.0));
    for (int i = 0; i < n; ++i) {
        // End rows pin the control point to the data point. Inner rows say the curve at a data
        // point is 1/6, 2/3 and 1/6 of three neighbouring control points.
        if (i == 0 || i == n - 1) {
            m[i][i] = 1;
        } else {
            m[i][i - 1] = 1.0 / 6;
            m[i][i] = 2.0 / 3;
            m[i][i + 1] = 1.0 / 6;
        }
        m[i][n] = d[i].first;
        m[i][n + 1] = d[i].second;
    }
    // Forward elimination without pivoting, then back substitution, stores control point r at r +
    // 1 to leave room for the front phantom.
    for (int c = 0; c < n; ++c)
        for (int r = c + 1; r < n; ++r) {
            const double f = m[r][c] / m[c][c];
            for (int k = c; k < n + 2; ++k) m[r][k] -= f * m[c][k];
        }
    std::vector<double> cx(n + 2), cy(n + 2);
    for (int r = n - 1; r >= 0; --r) {
        double sx = m[r][n], sy = m[r][n + 1];
        for (int k = r + 1; k < n; ++k) {
            sx -= m[r][k] * cx[k + 1];
            sy -= m[r][k] * cy[k + 1];
        }
        cx[r + 1] = sx / m[r][r];
        cy[r + 1] = sy / m[r][r];
    }
    // The phantoms extend the line through the end control points: c0 = 2 c1 - c2, and likewise
    // after the end.
    cx[0] = 2 * cx[1] - cx[2];
    cy[0] = 2 * cy[1] - cy[2];
    cx[n + 1] = 2 * cx[n] - cx[n - 1];
    cy[n + 1] = 2 * cy[n] - cy[n - 1];
    // u runs from 0 to n - 1, one unit per span. The basis centred at j - 1 weighs 2/3 at distance
    // 0, 1/6 at distance 1 and 0 from 2 on, so at u = i the sum repeats the inner row and gives
    // back the data point.
    const double u = (n - 1) * t;
    double x = 0, y = 0;
    for (int j = 0; j <= n + 1; ++j) {
        const double dd = std::fabs(u - (j - 1));
        const double w = dd < 1 ? 2.0 / 3 - dd * dd + dd * dd * dd / 2
                                : (dd < 2 ? (2 - dd) * (2 - dd) * (2 - dd) / 6 : 0);
        x += w * cx[j];
        y += w * cy[j];
    }
    return {x, y};
}
}  // namespace

TEST(Splines, TwoPointsGiveTheStraightSegmentEvenlySpaced) {
    // Sampled at 201 values of t, the curve from (0, 0) to (200, 100) must give x = j and y = j /
    // 2.
    TBSpline s = splineThrough({{0, 0}, {200, 100}});
    for (int j = 0; j <= 200; ++j) {
        const TSplinePoint p = s.Evaluate(static_cast<float>(j / 200.0));
        EXPECT_NEAR(p.X, j, 1e-3) << j;
        EXPECT_NEAR(p.Y, j / 2.0, 1e-3) << j;
    }
}

TEST(Splines, CurvePassesThroughEveryAddedPoint) {
    TBSpline s = splineThrough({{0, 0}, {100, 100}, {200, 0}});
    // The middle control point is lifted so the curve reaches the data point.
    EXPECT_FLOAT_EQ(s.SplinePoint(2).X, 100);
    EXPECT_FLOAT_EQ(s.SplinePoint(2).Y, 150);
    EXPECT_FLOAT_EQ(s.SplinePoint(0).Y, -150);  // phantoms mirror the control points
    for (auto [t, x, y] : {std::tuple{0.0f, 0.0, 0.0}, {0.5f, 100.0, 100.0}, {1.0f, 200.0, 0.0}}) {
        const TSplinePoint p = s.Evaluate(t);
        EXPECT_NEAR(p.X, x, 1e-3) << t;
        EXPECT_NEAR(p.Y, y, 1e-3) << t;
    }
}

TEST(Splines, SpacedCollinearPointsGiveAStraightCurve) {
    // Evenly spaced collinear points also move linearly in t: x = y = 150 t.
    TBSpline s = splineThrough({{0, 0}, {50, 50}, {100, 100}, {150, 150}});
    for (int j = 0; j <= 200; ++j) {
        const TSplinePoint p = s.Evaluate(static_cast<float>(j / 200.0));
        EXPECT_NEAR(p.X, p.Y, 1e-3) << j;
        EXPECT_NEAR(p.X, 150.0 * j / 200, 1e-3) << j;
    }
}

TEST(Splines, ValuesForASmallPointSetMatchAnIndependentSolve) {
    const std::vector<std::pair<double, double>> pts{
        {10, 300}, {120, 40}, {260, 210}, {330, 60}, {480, 190}};
    TBSpline s;
    for (auto [x, y] : pts) s.AddPoint({float(x), float(y), 0});
    s.SolveControlPoints();
    // Every seventh of the 201 samples is compared; the 2e-3 tolerance leaves room for float
    // against double.
    for (int j = 0; j <= 200; j += 7) {
        const float t = static_cast<float>(j / 200.0);
        const TSplinePoint p = s.Evaluate(t);
        const auto [x, y] = reference(pts, t);
        EXPECT_NEAR(p.X, x, 2e-3) << j;
        EXPECT_NEAR(p.Y, y, 2e-3) << j;
    }
    // The i-th point is reached at t = (i - 1) / (Count - 1).
    for (int i = 0; i < 5; ++i) {
        const TSplinePoint p = s.Evaluate(static_cast<float>(i / 4.0));
        EXPECT_NEAR(p.X, pts[i].first, 2e-3);
        EXPECT_NEAR(p.Y, pts[i].second, 2e-3);
    }
}

TEST(Splines, ThreeCoincidingPointsStayFixedAsControlPoints) {
    // The three (100, 0) points are SplinePoint rows 3 to 5. With all three at 100 the middle row
    // holds exactly, and the middle data point, fourth of seven, is reached at t = 3 / 6 = 0.5.
    TBSpline s = splineThrough({{0, 0}, {50, 80}, {100, 0}, {100, 0}, {100, 0}, {150, 80}, {200, 0}});
    for (int i = 3; i <= 5; ++i) {
        EXPECT_FLOAT_EQ(s.SplinePoint(i).X, 100) << i;
        EXPECT_FLOAT_EQ(s.SplinePoint(i).Y, 0) << i;
    }
    const TSplinePoint mid = s.Evaluate(0.5f);
    EXPECT_NEAR(mid.X, 100, 1e-3);
    EXPECT_NEAR(mid.Y, 0, 1e-3);
    const TSplinePoint second = s.Evaluate(static_cast<float>(1.0 / 6));  // row 2 still holds
    EXPECT_NEAR(second.X, 50, 1e-2);
    EXPECT_NEAR(second.Y, 80, 1e-2);
}

TEST(Splines, PointsBeyondAHundredAreIgnored) {
    TBSpline s;
    for (int i = 0; i < 105; ++i) s.AddPoint({float(i), 0, 0});
    // Only the first 100 points are kept. SplinePoint(100) is the last kept point at x = 99, and
    // 101 is one step further at 100, all without a call to SolveControlPoints.
    EXPECT_EQ(s.Count(), 100);
    EXPECT_FLOAT_EQ(s.SplinePoint(100).X, 99);
    EXPECT_FLOAT_EQ(s.SplinePoint(101).X, 100);  // phantom
}
