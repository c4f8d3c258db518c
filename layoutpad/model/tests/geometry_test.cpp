#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>

#include "geometry.h"

using namespace layoutpad;

namespace {
constexpr float kPi = std::numbers::pi_v<float>;

TEST(PointAngle, MeasuresClockwiseOnTheScreenInTenthsOfADegree) {
    struct Case {
        TPoint p;
        int expected;
    } cases[] = {
        {{10, 0}, 0},       {{0, 10}, 900},     {{-10, 0}, 1800},  {{0, -10}, 2700},
        {{10, 10}, 450},    {{-10, 10}, 1350},  {{-10, -10}, 2250}, {{10, -10}, 3150},
        // Just above the positive x axis rounds up to 3600 rather than wrapping to 0.
        {{100000, -1}, 3600},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointAngle({0, 0}, c.p, -5), c.expected) << c.p.X << "," << c.p.Y;
}

TEST(PointAngle, ReturnsTheOldAngleWhenThePointIsTheCentre) {
    EXPECT_EQ(PointAngle({7, 8}, {7, 8}, 1234), 1234);
}

TEST(SegmentAngle, MeasuresCounterClockwiseInRadians) {
    EXPECT_FLOAT_EQ(SegmentAngle({0, 0}, {0, 10}), 3 * kPi / 2);
    EXPECT_FLOAT_EQ(SegmentAngle({0, 0}, {0, -10}), kPi / 2);
    EXPECT_FLOAT_EQ(SegmentAngle({5, 5}, {5, 5}), 0);
    EXPECT_FLOAT_EQ(SegmentAngle({0, 0}, {10, 0}), 0);
    EXPECT_FLOAT_EQ(SegmentAngle({0, 0}, {-10, 0}), kPi);
    EXPECT_FLOAT_EQ(SegmentLength({0, 0}, {3, 4}), 5);
}

// Points far apart on the screen (a wall zoomed far in): the differences pass the int range
// and must neither wrap around nor overflow.
TEST(SegmentAngle, PointsAcrossTheWholeIntRangeKeepTheirDirection) {
    struct Case {
        TPoint a, b;
        float radians;  // counter-clockwise
        int tenths;     // clockwise on the screen
    } cases[] = {
        {{INT_MIN, 0}, {INT_MAX, 0}, 0, 0},
        {{INT_MAX, 0}, {INT_MIN, 0}, kPi, 1800},
        {{0, INT_MIN}, {0, INT_MAX}, 3 * kPi / 2, 900},
        {{INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}, kPi / 4, 3150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.X << "," << c.a.Y << " -> " << c.b.X << "," << c.b.Y);
        EXPECT_NEAR(SegmentAngle(c.a, c.b), c.radians, 1e-6);
        EXPECT_EQ(PointAngle(c.a, c.b), c.tenths);
        EXPECT_NEAR(SegmentLength(c.a, c.b), std::hypot(double(c.b.X) - c.a.X, double(c.b.Y) - c.a.Y), 1e3);
    }
}

TEST(Rotation, PositiveAnglesTurnClockwiseOnTheScreen) {
    EXPECT_EQ(RotateAbout({20, 10}, {10, 10}, kPi / 2), TPoint(10, 20));
    EXPECT_EQ(RotateAbout({20, 10}, {10, 10}, -kPi / 2), TPoint(10, 0));
    // The device transform maps points the same way as RotateAbout.
    const TXForm x = RotateTransform({10, 10}, kPi / 2);
    EXPECT_NEAR(20 * x.eM11 + 10 * x.eM21 + x.eDx, 10, 1e-4);
    EXPECT_NEAR(20 * x.eM12 + 10 * x.eM22 + x.eDy, 20, 1e-4);
    EXPECT_TRUE(RotateTransform({10, 10}, 0).isIdentity());
}

// Points of an accepted plan may lie anywhere in the 32-bit range: differences and results are
// computed without wrapping around, and a result beyond the range stops at its edge.
TEST(Rotation, PointsAcrossTheWholeRangeDoNotWrapAround) {
    EXPECT_EQ(RotateAbout({INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}, 0), TPoint(INT_MAX, INT_MIN));
    EXPECT_EQ(RotateAbout({INT_MAX, 0}, {INT_MIN, 0}, kPi / 2), TPoint(INT_MIN, INT_MAX));
}

TEST(Rectangles, SizesAndInflationStopAtTheEdgeOfTheRange) {
    EXPECT_EQ(TRect(INT_MIN + 3, -2, INT_MAX - 1, INT_MAX).Width(), INT_MAX);
    EXPECT_EQ(TRect(0, INT_MAX, 0, INT_MIN).Height(), INT_MIN);
    EXPECT_EQ(TRect(-5, -5, 5, 7).Width(), 10);
    EXPECT_EQ(TRect(0, 0, 10, 10).Inflated(INT_MAX, INT_MAX), TRect(-INT_MAX, -INT_MAX, INT_MAX, INT_MAX));
    EXPECT_EQ(TRect(INT_MIN + 5, 0, INT_MAX - 5, 10).Inflated(10, -20), TRect(INT_MIN, 20, INT_MAX, -10));
}
}  // namespace
