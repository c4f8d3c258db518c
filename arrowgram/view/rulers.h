#pragma once
// The calendar rulers over the time scale: the progress ruler (a tick per day, numbers every
// ScheduleInterval days) and the year, month, ten-day, work-week, weekday and day rows. The
// cells are computed by pure functions; the draw functions put them on a canvas, on screen and
// on printed pages alike.
#include <QString>
#include <cstdint>
#include <vector>

#include "calendar.h"
#include "drawtool.h"
#include "graphics.h"
#include "timescale.h"

#include "network.h"  // TTableTopStyle, TTableTopStyles

constexpr TTableTopStyles styleBit(TTableTopStyle s) { return TTableTopStyles(1u << s); }

// The settings every ruler row reads.
struct TRulerStyle {
    int scheduleInterval = 10;  // days between progress numbers
    int scheduleHeight = 16;    // pixels per row
    TColor lineColor = 0x008000;
    TFont font;                 // set by the owner ("宋体" 9, blue on a new network)
};

struct TRulerCell {
    int left = 0;
    int right = 0;
    QString text;
};

// Pixel x of a work-day count: x0 plus the stretched and squeezed days.
int RulerX(const TTimeScale& scale, int x0, double count);
// L rounded up to whole days.
int RulerDays(double length);

std::vector<TRulerCell> DayCells(const TTimeScale& scale, const TWorkCalendar& cal, int x0,
                                 double length, bool weekdays);
std::vector<TRulerCell> WorkWeekCells(const TTimeScale& scale, const TWorkCalendar& cal, int x0,
                                      double length);
std::vector<TRulerCell> YearCells(const TTimeScale& scale, const TWorkCalendar& cal, int x0,
                                  double length);
std::vector<TRulerCell> MonthCells(const TTimeScale& scale, const TWorkCalendar& cal, int x0,
                                   double length);
std::vector<TRulerCell> PeriodCells(const TTimeScale& scale, const TWorkCalendar& cal, int x0,
                                    double length);

struct TProgressNumber {
    TPoint at;  // x of the tick, row top
    int value = 0;
    bool hidden = false;  // squeezed onto the previous tick
};
struct TProgressRuler {
    TPointList outline;  // one polyline: top line with hanging ticks, back along the bottom
    std::vector<TProgressNumber> numbers;
};
TProgressRuler ProgressRuler(const TTimeScale& scale, int x0, int top, double length,
                             int interval, int height);

// Row title in the label column.
QString RulerTitle(TTableTopStyle row);

// Draws one ruler row at y. With the label column the row starts with its title cell at x0
// and the days start after it. Cells wholly outside [visibleLeft, visibleRight) are skipped:
// they would draw nothing.
struct TRulerRow {
    TTableTopStyle row = tsSchedule;
    int x0 = 0;
    bool labelColumn = true;
    int top = 0;
    double length = 0;
    int visibleLeft = INT32_MIN;
    int visibleRight = INT32_MAX;
};
void DrawRulerRow(TCanvas& canvas, const TRulerRow& row, const TTimeScale& scale,
                  const TWorkCalendar& cal, const TRulerStyle& style);

// Ruler length of a screen: the days that fit right of the label column, from day 0.
double ScreenRulerLength(const TTimeScale& scale, int controlWidth, int leftLankWidth);
// The progress row and the chosen rows in their fixed order, from y = 0 down.
void DrawScreenRulers(TCanvas& canvas, const TTimeScale& scale, const TWorkCalendar& cal,
                      const TRulerStyle& style, TTableTopStyles rows, int controlWidth,
                      int leftLankWidth);
