#include <gtest/gtest.h>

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

TEST(Rotation, PositiveAnglesTurnClockwiseOnTheScreen) {
    EXPECT_EQ(RotateAbout({20, 10}, {10, 10}, kPi / 2), TPoint(10, 20));
    EXPECT_EQ(RotateAbout({20, 10}, {10, 10}, -kPi / 2), TPoint(10, 0));
    // The device transform maps points the same way as RotateAbout.
    const TXForm x = RotateTransform({10, 10}, kPi / 2);
    EXPECT_NEAR(20 * x.eM11 + 10 * x.eM21 + x.eDx, 10, 1e-4);
    EXPECT_NEAR(20 * x.eM12 + 10 * x.eM22 + x.eDy, 20, 1e-4);
    EXPECT_TRUE(RotateTransform({10, 10}, 0).isIdentity());
}
}  // namespace
