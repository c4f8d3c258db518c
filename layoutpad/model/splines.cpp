/*
 * Builds and evaluates an interpolating uniform cubic B-spline held in a 1-based point array, with
 * a mirrored phantom point at each end. Each AddPoint refreshes the phantoms. SolveControlPoints
 * then replaces the data points with control points through a tridiagonal solve. Evaluate blends
 * the neighbouring control points with the cubic basis, so it gives a curve through the added
 * points only after the solve has run.
 */
#include "splines.h"

#include <cmath>
#include <vector>

namespace layoutpad {

namespace {
// Every intermediate is stored as a Single, as the original arithmetic did.
inline float f32(double v) { return static_cast<float>(v); }
constexpr float kSixth = 1.0f / 6.0f;       // 0.16666667
constexpr float kTwoThirds = 2.0f / 3.0f;   // 0.6666667
}  // namespace

// Points occupy indices 1 .. count_, which leaves index 0 free for the leading phantom.
void TBSpline::AddPoint(const TSplinePoint& p) {
    if (count_ >= MaxCount) return;
    ++count_;
    points_[count_] = p;
    UpdateEndPoints();
}

void TBSpline::UpdateEndPoints() {
    if (count_ < 2) return;
    auto mirror = [](const TSplinePoint& a, const TSplinePoint& b) {
        return TSplinePoint{f32(2.0 * a.X - b.X), f32(2.0 * a.Y - b.Y), f32(2.0 * a.Z - b.Z)};
    };
    // Each phantom is its second neighbour reflected through the end point: with P1 = (0, 0) and
    // P2 = (10, 0), P0 becomes (-10, 0). With fewer than two points the phantoms keep their old
    // values.
    points_[0] = mirror(points_[1], points_[2]);
    points_[count_ + 1] = mirror(points_[count_], points_[count_ - 1]);
}

void TBSpline::SolveControlPoints() {
    const int n = count_;
    if (n < 3) return;
    // Tridiagonal rows 1 .. n (index 0 unused): sub, diag, sup and the two right-hand sides.
    std::vector<float> sub(n + 2, 0), diag(n + 2, 1), sup(n + 2, 0), rx(n + 2, 0), ry(n + 2, 0);
    for (int i = 1; i <= n; ++i) {
        rx[i] = points_[i].X;
        ry[i] = points_[i].Y;
    }
    // Interior row i makes the curve at knot i equal point i, since the basis weighs three control
    // points 1/6, 2/3, 1/6. Rows 1 and n stay identity, so the end control points equal the end
    // points. For (0,0), (6,0), (12,0): 2/3·c2 + 12/6 = 6, so c2 = 6 and the straight line is
    // kept.
    for (int i = 2; i <= n - 1; ++i) {
        sub[i] = kSixth;
        diag[i] = kTwoThirds;
        sup[i] = kSixth;
    }
    auto near = [](float a, float b) { return std::fabs(a - b) < 1e-5f; };
    for (int i = 2; i <= n - 1; ++i) {
        const TSplinePoint &a = points_[i - 1], &b = points_[i], &c = points_[i + 1];
        // Three nearly coincident neighbours reset their three rows to identity, so those control
        // points stay on the data points.
        if (near(b.X, a.X) && near(b.X, c.X) && near(b.Y, a.Y) && near(b.Y, c.Y)) {
            for (int r = i - 1; r <= i + 1; ++r) {
                sub[r] = 0;
                diag[r] = 1;
                sup[r] = 0;
            }
        }
    }
    for (int i = 1; i <= n; ++i)
        if (std::fabs(diag[i]) < 1e-6f) return;
    // This forward sweep of the Thomas algorithm removes each lower row's sub-diagonal term,
    // updating both right-hand sides together.
    for (int i = 1; i <= n - 1; ++i) {
        const float f = f32(double(sub[i + 1]) / diag[i]);
        diag[i + 1] = f32(diag[i + 1] - double(f) * sup[i]);
        rx[i + 1] = f32(rx[i + 1] - double(f) * rx[i]);
        ry[i + 1] = f32(ry[i + 1] - double(f) * ry[i]);
    }
    std::vector<float> cx(n + 2, 0), cy(n + 2, 0);
    cx[n] = f32(double(rx[n]) / diag[n]);
    cy[n] = f32(double(ry[n]) / diag[n]);
    for (int i = n - 1; i >= 1; --i) {
        const float inv = f32(1.0 / diag[i]);
        cx[i] = f32((rx[i] - double(sup[i]) * cx[i + 1]) * inv);
        cy[i] = f32((ry[i] - double(sup[i]) * cy[i + 1]) * inv);
    }
    // Z is not solved, so every control point gets Z = 0. The phantoms are then mirrored again,
    // this time from the control points.
    for (int i = 1; i <= n; ++i) points_[i] = TSplinePoint{cx[i], cy[i], 0};
    UpdateEndPoints();
}

TSplinePoint TBSpline::Evaluate(float t) const {
    // Point j sits at parameter j - 1, so t = 0 falls on point 1 and t = 1 on point count_. At t =
    // 0 the weights are 1/6, 2/3, 1/6 on points 0, 1, 2, and with P0 = 2P1 - P2 the sum is exactly
    // P1.
    const float u = f32(double(count_ - 1) * t);
    const int k = static_cast<int>(std::trunc(u));
    TSplinePoint r;
    for (int j = k - 2; j <= k + 3; ++j) {
        const float d = f32(std::fabs(double(u) - (j - 1)));
        float w;
        if (d < 1)
            w = f32(2.0 / 3.0 - double(d) * d + double(d) * d * d / 2.0);
        else if (d < 2)
            w = f32((2.0 - d) * (2.0 - d) * (2.0 - d) / 6.0);
        else
            continue;
        if (j < 0 || j > count_ + 1) continue;  // only reachable for t outside 0 .. 1
        const TSplinePoint& p = points_[j];
        r.X = f32(r.X + double(w) * p.X);
        r.Y = f32(r.Y + double(w) * p.Y);
        r.Z = f32(r.Z + double(w) * p.Z);
    }
    return r;
}

}  // namespace layoutpad
