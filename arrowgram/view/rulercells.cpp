/*
 * Computes ruler contents as plain data: framed cells for the day, weekday, work-week, year, month
 * and ten-day rows, and the progress ruler's outline with its numbers. Every x comes from RulerX,
 * which maps a work-day count through the scale's display time, so stretched or squeezed zones
 * move the edges. Each cell's left is the previous cell's right, so the cells tile from x0 without
 * gaps. Date rows use one TWorkDayWalker per call and ask it for dates or counts in increasing
 * order only.
 */
#include "rulers.h"

#include <algorithm>
#include <cmath>

#include "rounding.h"

namespace {

// Indexed by dayOfWeek() % 7: Qt numbers Monday 1 to Sunday 7, so Sunday lands on 0 here.
const QString kWeekdays[] = {"日", "一", "二", "三", "四", "五", "六"};

// The ruler's last date is ceil(length) work days from the calendar start; 7.2 days gives the 8th
// work day.
QDate lastDate(const TWorkCalendar& cal, double length) {
    return cal.AddWorkDays(RulerDays(length));
}

QDate monthEnd(QDate d) { return QDate(d.year(), d.month(), d.daysInMonth()); }

}  // namespace

// Display days divided by days per cell, times pixels per cell, truncated. With a display time of
// 15, a SmallDate of 5 and a SmallWidth of 16, the result is x0 + 48.
int RulerX(const TTimeScale& scale, int x0, double count) {
    return x0 + static_cast<int>(Trunc(double(scale.DisplayTime(static_cast<float>(count))) /
                                       scale.SmallDate() * scale.SmallWidth()));
}

// Rounds up, so 7.2 becomes 8 and a length of 0 or -0.5 becomes 0, which leaves the cell rows
// empty.
int RulerDays(double length) { return static_cast<int>(std::ceil(length)); }

std::vector<TRulerCell> DayCells(const TTimeScale& scale, const TWorkCalendar& cal, int x0,
                                 double length, bool weekdays) {
    std::vector<TRulerCell> cells;
    const int days = RulerDays(length);
    if (days <= 0) return cells;
    const int step = scale.SmallDate();
    // One cell per SmallDate days, with the last one ending at the ruler's end. For 23 days with a
    // step of 5 there are 5 cells, ending after 5, 10, 15, 20 and 23 days.
    const int count = (days + step - 1) / step;
    const int w = scale.SmallWidth();
    TWorkDayWalker walk(cal);
    int left = x0;
    for (int i = 1; i <= count; ++i) {
        const int n = i == count ? days : i * step;
        const int right = RulerX(scale, x0, n);
        // A cell squeezed below nine tenths of a cell joins the next one. Below 10 pixels the
        // tenth would be 0 and even full cells would merge, so at least one pixel is allowed.
        if (i != count && (right - left) - w <= -std::max(1, w / 10)) continue;
        // The label is the date reached after n work days, as a day of the month or a weekday
        // name.
        const QDate d = walk.AddWorkDays(n);
        // With w = 16 the tolerance is 1 pixel, so a cell 15 pixels wide or less is skipped and
        // its left edge carries into the next cell.
        const QString text = weekdays ? kWeekdays[d.dayOfWeek() % 7] : QString::number(d.day());
        cells.push_back({left, right, text});
        left = right;
    }
    return cells;
}

std::vector<TRulerCell> WorkWeekCells(const TTimeScale& scale, const TWorkCalendar& cal, int x0,
                                      double length) {
    std::vector<TRulerCell> cells;
    const int days = RulerDays(length);
    const int week = cal.WeekLength();
    int left = x0;
    // Weeks of WeekLength work days, numbered from 1, with the last one clipped to the ruler's
    // end. For 12 days and 5-day weeks the cells end after 5, 10 and 12.
    for (int k = 1; (k - 1) * week < days; ++k) {
        const int right = RulerX(scale, x0, std::min(k * week, days));
        cells.push_back({left, right, QString::number(k)});
        left = right;
    }
    return cells;
}

std::vector<TRulerCell> YearCells(const TTimeScale& scale, const TWorkCalendar& cal, int x0,
                                  double length) {
    std::vector<TRulerCell> cells;
    const QDate last = lastDate(cal, length);
    TWorkDayWalker walk(cal);
    int left = x0;
    // One cell per calendar year from the start's year to the last date's year; each right edge
    // sits at the work-day count reaching 31 December, or the last date in the final year.
    for (int y = cal.StartDate().year(); y <= last.year(); ++y) {
        const QDate end = y == last.year() ? last : QDate(y, 12, 31);
        const int right = RulerX(scale, x0, walk.CountTo(end));
        cells.push_back({left, right, QString::number(y)});
        left = right;
    }
    return cells;
}

std::vector<TRulerCell> MonthCells(const TTimeScale& scale, const TWorkCalendar& cal, int x0,
                                   double length) {
    std::vector<TRulerCell> cells;
    const QDate last = lastDate(cal, length);
    TWorkDayWalker walk(cal);
    int left = x0;
    // Months start on the first of the start's month; the start date's own position is counted by
    // the walker, not by this loop.
    for (QDate m(cal.StartDate().year(), cal.StartDate().month(), 1); m <= last;
         m = m.addMonths(1)) {
        const QDate end = std::min(monthEnd(m), last);
        const int right = RulerX(scale, x0, walk.CountTo(end));
        cells.push_back({left, right, QString("%1.%2").arg(m.year()).arg(m.month())});
        left = right;
    }
    return cells;
}

std::vector<TRulerCell> PeriodCells(const TTimeScale& scale, const TWorkCalendar& cal, int x0,
                                    double length) {
    static const QString names[] = {"上旬", "中旬", "下旬"};
    std::vector<TRulerCell> cells;
    const QDate last = lastDate(cal, length);
    TWorkDayWalker walk(cal);
    int left = x0;
    for (QDate m(cal.StartDate().year(), cal.StartDate().month(), 1); m <= last;
         m = m.addMonths(1)) {
        const QDate limit = std::min(monthEnd(m), last);
        // The ten-day periods end on the 10th, the 20th and the month's last day.
        const int ends[] = {10, 20, m.daysInMonth()};
        for (int p = 0; p < 3; ++p) {
            const QDate end = std::min(QDate(m.year(), m.month(), ends[p]), limit);
            const int right = RulerX(scale, x0, walk.CountTo(end));
            cells.push_back({left, right, names[p]});
            left = right;
            // Stops inside the month once a period reaches the month end or the ruler's last date,
            // so the final month may have fewer than three cells.
            if (end == limit) break;
        }
    }
    return cells;
}

// Walks t forward from day 0 along the top with ticks hanging down. On reaching the length it
// drops to the bottom edge and walks back with ticks pointing up, ending once t falls below 0. The
// whole outline is one polyline, so the turning day appears only once. Ticks are half the height
// at both ends, a third at multiples of the interval or half interval, and a fifth elsewhere. With
// interval 10, day 5 gets a third, day 7 a fifth, and day 10 a third plus the number 10.
TProgressRuler ProgressRuler(const TTimeScale& scale, int x0, int top, double length,
                             int interval, int height) {
    TProgressRuler r;
    const int bottom = top + height;
    const int half = interval / 2;
    int base = top, dir = 1;
    int prevX = 0;
    int recorded = 0;
    for (int t = 0; t >= 0; t += dir) {
        const int x = RulerX(scale, x0, t);
        const int m = t;
        int tick;
        if (t >= length || t <= 0) tick = height / 2;
        else if (m % interval == 0 || (half > 0 && m % half == 0)) tick = height / 3;
        else tick = height / 5;
        r.outline.insert(r.outline.end(), {{x, base}, {x, base + dir * tick}, {x, base}});
        if (dir == 1 && t != 0 && m % interval == 0) {
            ++recorded;
            // A number whose tick falls on the same x as the previous tick is marked hidden, so
            // squeezed days do not stack their labels.
            r.numbers.push_back({{x, top}, recorded * interval, x == prevX});
        }
        if (dir == 1 && t >= length) {
            base = bottom;
            r.outline.push_back({x, bottom});
            dir = -1;
        }
        prevX = x;
    }
    return r;
}

QString RulerTitle(TTableTopStyle row) {
    switch (row) {
        case tsSchedule: return "工程进度";
        case tsYear: return "年";
        case tsMoon: return "月";
        case tsPeriod: return "旬";
        case tsWorkWeek: return "工作周";
        case tsWeek: return "星期";
        case tsDay: return "日";
    }
    // Reached only for a value outside the listed rows, giving an empty title.
    return {};
}

// Counts the whole cells right of the label column plus one, converts them to days, adds the start
// progress minus one, and takes away the truncated offsets. A width of 800, a blank of 64 and
// 16-pixel, 1-day cells with a start of 1 and no offsets give 47 days.
double ScreenRulerLength(const TTimeScale& scale, int controlWidth, int leftLankWidth) {
    double offsets = 0;
    for (const TOffsetEntry& e : scale.OffsetTable()) offsets += Trunc(e.Offset);
    return double((controlWidth - leftLankWidth) / scale.SmallWidth() + 1) * scale.SmallDate() +
           scale.StartJinDu() - 1 - offsets;
}

