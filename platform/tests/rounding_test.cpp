/*
 * Checks the rounding helpers: Round goes to the nearest integer with ties to even, Trunc chops
 * toward zero, MulDiv rounds halves away from zero and answers -1 for a zero divisor or an
 * out-of-range result, and font heights follow the screen resolution set through
 * platform::setScreenPixelsPerInch.
 */
#include <gtest/gtest.h>

#include "rounding.h"

namespace {
TEST(Rounding, RoundIsNearestWithTiesToEven) {
    const std::pair<double, int64_t> cases[] = {{0.5, 0},  {1.5, 2},   {2.5, 2},  {-0.5, 0},
                                               {-1.5, -2}, {-2.5, -2}, {2.4, 2},  {2.6, 3},
                                               {-2.6, -3}, {1e9 + 0.5, 1000000000}};
    for (auto [v, r] : cases) EXPECT_EQ(Round(v), r) << v;
}

TEST(Rounding, TruncChopsTowardZero) {
    EXPECT_EQ(Trunc(2.9), 2);
    EXPECT_EQ(Trunc(-2.9), -2);
    EXPECT_EQ(-7 / 2, -3);  // integer div chops too
}

TEST(Rounding, MulDivRoundsHalvesAwayFromZero) {
    struct C { int a, b, c, r; };
    // Worked cases: 10*72/96 is 7.5 and gives 8; 7*1/-2 is -3.5 and gives -4; a zero divisor gives
    // -1.
    const C cases[] = {{1, 1, 2, 1},   {-1, 1, 2, -1}, {3, 1, 2, 2},  {5, 1, 4, 1},
                       {9, 96, 72, 12}, {10, 72, 96, 8}, {7, 1, -2, -4}, {1, 1, 0, -1},
                       {2000000000, 3, 4, 1500000000},
                       // A result past 32 bits is the platform's -1, never a wrapped value.
                       {-1610612736, 96, 72, -1}, {2000000000, 2, 1, -1}};
    for (const auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.r) << c.a << " " << c.b << " " << c.c;
}

TEST(Rounding, FontHeightFollowsTheInjectedResolution) {
    // At 96 pixels per inch, 9 points is 9*96/72 = 12 pixels, returned negative; at 120 it is
    // 9*120/72 = 15.
    EXPECT_EQ(platform::fontHeightFromSize(9), -12);
    EXPECT_EQ(platform::fontSizeFromHeight(-12), 9);
    EXPECT_EQ(platform::fontHeightFromSize(12), -16);
    platform::setScreenPixelsPerInch(120);
    EXPECT_EQ(platform::fontHeightFromSize(9), -15);
    // Puts the resolution back so later tests see 96 again.
    platform::setScreenPixelsPerInch(96);
}
}  // namespace
