/*
 * Checks the ruler builders against hand-worked pixel edges and labels: year, month, ten-day, day,
 * weekday and work-week cells, the progress ruler's outline and numbers, and the screen ruler
 * length. Every cell test uses a default time scale, where a day is 10 pixels and a day cell spans
 * two days, and a calendar that starts on Thursday 25 December 2003. expectCells compares each
 * built cell with the expected one in order.
 */
#include <gtest/gtest.h>

#include "rulers.h"

namespace {

// One expected cell: its left and right pixel edges and its label.
struct Cell {
    int left, right;
    const char* text;
};

// Asserts the counts first so the indexed loop never reads past got; each mismatch names the ruler
// and the cell index.
void expectCells(const std::vector<TRulerCell>& got, std::initializer_list<Cell> want,
                 const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    size_t i = 0;
    for (const Cell& w : want) {
        EXPECT_EQ(got[i].left, w.left) << what << " cell " << i;
        EXPECT_EQ(got[i].right, w.right) << what << " cell " << i;
        EXPECT_EQ(got[i].text, QString(w.text)) << what << " cell " << i;
        ++i;
    }
}

// 25 December 2003 is a Thursday; the project runs into 2004.
const TWorkCalendar kYearEnd({2003, 12, 25}, 0);

TEST(RulerCells, YearMonthAndTenDayCellsAcrossTheNewYear) {
    TTimeScale s;
    // 25 to 31 December is seven days at 10 pixels, so 2003 ends at x 70 and the ten days end at
    // 100.
    expectCells(YearCells(s, kYearEnd, 0, 10), {{0, 70, "2003"}, {70, 100, "2004"}}, "years");
    expectCells(MonthCells(s, kYearEnd, 0, 10), {{0, 70, "2003.12"}, {70, 100, "2004.1"}},
                "months");
    // Periods ending before the start have no width; the last month stops at the last date.
    expectCells(PeriodCells(s, kYearEnd, 0, 10),
                {{0, 0, "上旬"}, {0, 0, "中旬"}, {0, 70, "下旬"}, {70, 100, "上旬"}}, "periods");
    // The x0 given is where day 0 stands.
    expectCells(YearCells(s, kYearEnd, 50, 9.5), {{50, 120, "2003"}, {120, 150, "2004"}},
                "shifted");
}

TEST(RulerCells, DayAndWeekdayCellsOfSmallDateDays) {
    TTimeScale s;
    // Each 20-pixel cell is labelled with the date of its second day, days 1, 3, 5, 7 and 9: 26,
    // 28 and 30 December, then 1 and 3 January.
    expectCells(DayCells(s, kYearEnd, 0, 10, false),
                {{0, 20, "26"}, {20, 40, "28"}, {40, 60, "30"}, {60, 80, "1"}, {80, 100, "3"}},
                "days");
    // The same days as weekdays, starting with Friday 26 December.
    expectCells(DayCells(s, kYearEnd, 0, 10, true),
                {{0, 20, "五"}, {20, 40, "日"}, {40, 60, "二"}, {60, 80, "四"}, {80, 100, "六"}},
                "weekdays");
    // An odd length ends the last cell at the length itself.
    expectCells(DayCells(s, kYearEnd, 0, 9, false),
                {{0, 20, "26"}, {20, 40, "28"}, {40, 60, "30"}, {60, 80, "1"}, {80, 90, "2"}},
                "odd length");
    // Rest days move the dates, not the cells.
    TWorkCalendar weekends({2003, 12, 25}, recessBit(rdSunday) | recessBit(rdSaturday));
    // With weekends off, work day 1 is Friday 26 and work day 3 is Tuesday 30.
    expectCells(DayCells(s, weekends, 0, 4, false), {{0, 20, "26"}, {20, 40, "30"}}, "weekends");
}

TEST(RulerCells, SqueezedDayCellsMergeWithTheNextOne) {
    TTimeScale s;
    s.SetOffsetTable({{10, -4}});  // days 6..10 shown in one
    // Six two-day cells would fit in twelve days; the squeezed one joins its neighbour, leaving
    // four cells, the last 30 pixels wide.
    expectCells(DayCells(s, kYearEnd, 0, 12, false),
                {{0, 20, "26"}, {20, 40, "28"}, {40, 60, "30"}, {60, 90, "5"}}, "merged");
    // 19 of 20 pixels is wide enough, 18 is not.
    s.SetOffsetTable({{2, 0.5f}});
    s.SetSmallWidth(20);
    EXPECT_EQ(DayCells(s, kYearEnd, 0, 4, false).size(), 2u);
    // Narrow scales keep their full cells.
    TTimeScale narrow;
    narrow.SetSmallWidth(6);
    // At 6 pixels a cell nothing merges, so ten days still give five cells.
    EXPECT_EQ(DayCells(narrow, kYearEnd, 0, 10, false).size(), 5u);
}

TEST(RulerCells, WorkWeeksFollowTheRestedWeekendDays) {
    TTimeScale s;
    TWorkCalendar saturdays({2003, 12, 25}, recessBit(rdSaturday));
    // Rested Saturdays make six-day weeks of 60 pixels; 14 days leave 2 days, a 20-pixel third
    // week.
    expectCells(WorkWeekCells(s, saturdays, 0, 14),
                {{0, 60, "1"}, {60, 120, "2"}, {120, 140, "3"}}, "six-day weeks");
    // With no rest days the weeks are seven days, 70 pixels each.
    expectCells(WorkWeekCells(s, kYearEnd, 0, 14), {{0, 70, "1"}, {70, 140, "2"}}, "full weeks");
}

TEST(ProgressRuler, TicksNumbersAndTheClosedOutline) {
    TTimeScale s;
    const TProgressRuler r = ProgressRuler(s, 0, 0, 20, 10, 16);
    // Three points per day mark going forward (days 0 to 20), one closing point, then three per
    // mark on the way back.
    ASSERT_EQ(r.outline.size(), 21u * 3 + 1 + 20u * 3);
    auto forwardTick = [&](int t) { return r.outline[3 * t + 1].Y; };
    // Ticks at both ends reach y 8, ticks at multiples of five y 5, and other days y 3.
    EXPECT_EQ(forwardTick(0), 8);
    EXPECT_EQ(forwardTick(3), 3);
    EXPECT_EQ(forwardTick(5), 5);
    EXPECT_EQ(forwardTick(10), 5);
    EXPECT_EQ(forwardTick(15), 5);
    EXPECT_EQ(forwardTick(20), 8);
    EXPECT_EQ(r.outline[63], TPoint(200, 16));         // the right end closes the row
    EXPECT_EQ(r.outline[65], TPoint(190, 16 - 3));     // standing ticks on the way back
    EXPECT_EQ(r.outline[r.outline.size() - 2], TPoint(0, 8));
    ASSERT_EQ(r.numbers.size(), 2u);
    // Numbers fall every 10 days, the first at x 100 on the row's top.
    EXPECT_EQ(r.numbers[0].at, TPoint(100, 0));
    EXPECT_EQ(r.numbers[0].value, 10);
    EXPECT_EQ(r.numbers[1].value, 20);
}

TEST(ProgressRuler, NumbersOnSqueezedDaysAreHiddenButStillCounted) {
    TTimeScale s;
    s.SetSmallWidth(2);
    s.SetOffsetTable({{10, -8}});
    const TProgressRuler r = ProgressRuler(s, 0, 0, 12, 2, 16);
    ASSERT_GE(r.numbers.size(), 2u);
    EXPECT_FALSE(r.numbers[0].hidden);
    // Day 4 lies in the squeezed stretch, so its number is hidden but keeps its value.
    EXPECT_TRUE(r.numbers[1].hidden);
    EXPECT_EQ(r.numbers[1].value, 4);
}

TEST(ScreenRulers, LengthCoversTheControlFromDayZero) {
    TTimeScale s;
    // 940 pixels remain beside the 60-pixel column: 47 whole cells plus one, two days each, less
    // one, is 95 days.
    EXPECT_DOUBLE_EQ(ScreenRulerLength(s, 1000, 60), (940 / 20 + 1) * 2 - 1);
    s.SetStartJinDu(30);
    s.SetOffsetTable({{10, 2}, {20, -1.5f}});
    // Compared with the first case, the start day adds 30 and one more day comes off.
    EXPECT_DOUBLE_EQ(ScreenRulerLength(s, 1000, 60), (940 / 20 + 1) * 2 + 30 - 1 - 1);
}

}  // namespace
