/*
 * Checks the time scale against hand-worked numbers: the default 20 pixels per 2-day cell,
 * 40-pixel lanes from lane 100 at y 40, offset tables that stretch or squeeze display time, the
 * bar chart's shift, stretch zones and the scale setters.
 */
#include <gtest/gtest.h>

#include "timescale.h"

namespace {

TEST(TimeScale, TimesAndLanesWithTheDefaults) {
    TTimeScale s;
    EXPECT_EQ(s.TimeToX(5), 50);
    EXPECT_EQ(s.TimeToX(5.3f), 53);
    EXPECT_EQ(s.TimeToX(0), 0);
    EXPECT_EQ(s.LaneToY(100), 40);
    EXPECT_EQ(s.LaneToY(101), 80);
    EXPECT_EQ(s.LaneToY(99), 0);
    s.SetStartJinDu(4);
    // Start day 4 moves every x left by 4 / 2 * 20 = 40 pixels, so day 3 lands at -10.
    EXPECT_EQ(s.TimeToX(3), -10);
    EXPECT_EQ(s.TimeToX(3.95f), 0);  // truncated toward zero
}

TEST(TimeScale, PositiveOffsetInsertsBlankDaysBeforeItsNode) {
    TTimeScale s;
    s.SetOffsetTable({{10, 2}});
    struct Case {
        float t, shown;
    } cases[] = {{9, 9}, {10, 12}, {11, 13}, {0, 0}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(s.DisplayTime(c.t), c.shown) << c.t;
    EXPECT_EQ(s.XOfTime(10), 120);
    s.UpdateZones();
    ASSERT_EQ(s.StretchZones().size(), 1u);
    // The zone starts at day 9.9999 (x 99.999, truncated to 99) and spans the 2 inserted days, 20
    // pixels.
    EXPECT_EQ(s.StretchZones()[0].x0, 99);
    EXPECT_EQ(s.StretchZones()[0].x1, 119);
}

TEST(TimeScale, NegativeOffsetSqueezesTheDaysBeforeItsNode) {
    TTimeScale s;
    s.SetOffsetTable({{10, -4}});
    struct Case {
        float t, shown;
    } cases[] = {{10, 7}, {8, 6.5f}, {6, 6}, {5, 5}, {14, 11}, {20, 17}};
    // The 4 days from 6 to 10 shrink to one: day 8 is 2 days in and shows as 6 + 2/4 = 6.5, and
    // day 10 onward loses 3.
    for (const Case& c : cases) EXPECT_FLOAT_EQ(s.DisplayTime(c.t), c.shown) << c.t;
    s.UpdateZones();
    EXPECT_TRUE(s.StretchZones().empty());
}

TEST(TimeScale, OffsetsAddUpInTableOrder) {
    TTimeScale s;
    s.SetOffsetTable({{4, 2}, {10, -4}, {12, 1}});
    EXPECT_FLOAT_EQ(s.DisplayTime(3), 3);
    EXPECT_FLOAT_EQ(s.DisplayTime(5), 7);
    // Day 8 gets node 4's whole +2, then loses 2 - 2/4 for lying 2 days inside node 10's squeezed
    // range.
    EXPECT_FLOAT_EQ(s.DisplayTime(8), 8 + 2 - 1.5f);
    EXPECT_FLOAT_EQ(s.DisplayTime(12), 12 + 2 - 3 + 1);
    // The bar chart shifts by whole offsets and stops at the first later entry.
    EXPECT_FLOAT_EQ(s.ShiftedTime(8), 10);
    EXPECT_FLOAT_EQ(s.ShiftedTime(12), 11);
    s.UpdateZones();
    ASSERT_EQ(s.StretchZones().size(), 2u);
    // Node 4's zone sits at day 3.9999, x 39; node 10's negative offset adds none.
    EXPECT_EQ(s.StretchZones()[0].x0, 39);
    EXPECT_EQ(s.StretchZones()[0].x1, 59);
}

TEST(TimeScale, ScalesBelowOneAreRefused) {
    TTimeScale s;
    EXPECT_FALSE(s.SetSmallWidth(0));
    EXPECT_FALSE(s.SetSmallDate(-1));
    EXPECT_FALSE(s.SetSmallLineSpace(0));
    EXPECT_EQ(s.SmallWidth(), 20);
    EXPECT_EQ(s.SmallDate(), 2);
    EXPECT_EQ(s.SmallLineSpace(), 40);
    EXPECT_TRUE(s.SetSmallWidth(1));
    EXPECT_FALSE(s.SetSmallWidth(1));  // unchanged
}

TEST(TimeScale, SmallMoveMakesAnEvenWholeNumberOfPixelsPerDay) {
    struct Case {
        int width, date, k;
    } cases[] = {{20, 2, 10}, {21, 2, 12}, {15, 5, 4}, {3, 5, 2}, {18, 3, 6}};
    for (const Case& c : cases) {
        TTimeScale s;
        s.SetSmallWidth(c.width);
        s.SetSmallDate(c.date);
        // Pixels per day round up, then to even: 21 / 2 gives 11, then 12 and width 24; 3 / 5
        // gives 1, then 2.
        EXPECT_EQ(s.SmallMove(), c.k);
        EXPECT_EQ(s.SmallWidth(), c.date * c.k);
    }
}

}  // namespace
