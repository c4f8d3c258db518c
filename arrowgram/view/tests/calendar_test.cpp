/*
 * Tests TWorkCalendar: which days each rest kind removes, how adding work days treats the start
 * date and rest days, counting work days between dates, end dates for fractional durations, and
 * the work-week length under each weekend setting.
 */
#include <gtest/gtest.h>

#include "calendar.h"

namespace {

// Saturday and Sunday both as rest days.
constexpr TRecessDates kWeekend = recessBit(rdSunday) | recessBit(rdSaturday);

// Each case uses a calendar starting 2003-01-01 with a single rest kind. The cases set labour rest
// on 1–3 May, national rest on 1–3 October, and new-year rest reaching 2 January but not the 3rd.
// With no rest kinds every day is a work day.
TEST(WorkCalendar, RestDaysOfEachKind) {
    struct Case {
        TRecessDates rest;
        QDate day;
        bool work;
    } cases[] = {
        {recessBit(rdSunday), {2003, 5, 4}, false},     // a Sunday
        {recessBit(rdSunday), {2003, 5, 3}, true},      // a Saturday
        {recessBit(rdSaturday), {2003, 5, 3}, false},
        {recessBit(rdLabor), {2003, 5, 1}, false},
        {recessBit(rdLabor), {2003, 5, 3}, false},
        {recessBit(rdLabor), {2003, 5, 4}, true},
        {recessBit(rdLabor), {2003, 4, 30}, true},
        {recessBit(rdNewyear), {2004, 1, 2}, false},
        {recessBit(rdNewyear), {2004, 1, 3}, true},
        {recessBit(rdNational), {2003, 10, 1}, false},
        {recessBit(rdNational), {2003, 10, 3}, false},
        {recessBit(rdNational), {2003, 10, 4}, true},
        {0, {2003, 10, 1}, true},
        {0, {2003, 5, 4}, true},
        {kAllRecessDates, {2003, 12, 31}, true},  // a Wednesday
    };
    for (const Case& c : cases) {
        TWorkCalendar cal({2003, 1, 1}, c.rest);
        EXPECT_EQ(cal.IsWorkDay(c.day), c.work) << c.day.toString(Qt::ISODate).toStdString();
    }
}

// From a Saturday with weekends off, zero or negative counts return the start itself. One work day
// lands on Monday the 12th, and six land on Monday the 19th after the five days of the 12th–16th.
TEST(WorkCalendar, AddingWorkDaysSkipsRestDaysAndCountsTheStart) {
    const QDate saturday{2003, 5, 10};
    TWorkCalendar cal(saturday, kWeekend);
    EXPECT_EQ(cal.AddWorkDays(0), saturday);
    EXPECT_EQ(cal.AddWorkDays(-3), saturday);
    EXPECT_EQ(cal.AddWorkDays(1), QDate(2003, 5, 12));
    EXPECT_EQ(cal.AddWorkDays(6), QDate(2003, 5, 19));
    // A work day start is itself the first work day.
    EXPECT_EQ(cal.AddWorkDays(1, QDate(2003, 5, 12)), QDate(2003, 5, 12));
    // Across the labour days and a weekend: 30 April (Wed), then 5 May (Mon; 1-3 rest, 4 Sun).
    TWorkCalendar holidays({2003, 4, 30}, kAllRecessDates);
    EXPECT_EQ(holidays.AddWorkDays(2), QDate(2003, 5, 5));
    EXPECT_EQ(holidays.CountWorkDays({2003, 4, 30}, {2003, 5, 5}), 2);
}

// A reversed range counts 0, and the 10th–23rd holds the ten weekdays of two weeks. An end date of
// 7.5 days equals eight work days added, so a fractional duration rounds up. The loop checks that
// counting undoes adding for 1 to 39 days.
TEST(WorkCalendar, CountsAndEndDates) {
    TWorkCalendar cal({2003, 5, 10}, kWeekend);
    EXPECT_EQ(cal.CountWorkDays({2003, 5, 12}, {2003, 5, 11}), 0);
    EXPECT_EQ(cal.CountWorkDays({2003, 5, 10}, {2003, 5, 11}), 0);
    EXPECT_EQ(cal.CountWorkDays({2003, 5, 10}, {2003, 5, 23}), 10);
    EXPECT_EQ(cal.CountWorkDays({2003, 5, 12}, {2003, 5, 12}), 1);
    EXPECT_EQ(cal.EndDate(0), QDate(2003, 5, 10));
    EXPECT_EQ(cal.EndDate(7.5), cal.AddWorkDays(8));
    EXPECT_EQ(cal.EndDate(7.5), QDate(2003, 5, 21));
    // Counting back what was added gives the count again.
    for (int n = 1; n < 40; ++n) EXPECT_EQ(cal.CountWorkDays(cal.StartDate(), cal.AddWorkDays(n)), n);
}

// Each rested weekend day shortens the week by one, and all rest kinds together give 5, so they
// include both weekend days.
TEST(WorkCalendar, WeekLengthLeavesOutRestedWeekendDays) {
    EXPECT_EQ(TWorkCalendar({2003, 1, 1}, 0).WeekLength(), 7);
    EXPECT_EQ(TWorkCalendar({2003, 1, 1}, recessBit(rdSaturday)).WeekLength(), 6);
    EXPECT_EQ(TWorkCalendar({2003, 1, 1}, kAllRecessDates).WeekLength(), 5);
}

}  // namespace
