/*
 * Puts ruler rows on a canvas. DrawRulerRow draws the optional title cell, then either the
 * progress ruler as one polyline plus its numbers, or the framed cells of a calendar row, skipping
 * what lies outside the row's visible span. It restores the brush style and pen it changes, but
 * leaves the ruler font set. DrawScreenRulers stacks the progress row at y = 0 and each chosen row
 * one row height lower, all starting from the x of time 0.
 */
#include "rulers.h"

#include <cstdint>
#include <span>

#include "canvas.h"

namespace {

// The outline runs from day 0 along the top and back along the bottom, so far along the time
// scale most of it lies left of the screen. Its ends left of the visible columns are left out:
// every point cut off, and the end point kept, lie at least two pixels left of them, so no
// pixel that shows changes.
std::span<const TPoint> visibleStretch(const TPointList& outline, int visibleLeft) {
    // 64-bit arithmetic keeps the default visibleLeft of INT32_MIN from overflowing when 2 is
    // subtracted.
    const int64_t limit = int64_t(visibleLeft) - 2;
    // The front is trimmed only while a point and its successor both lie left of the limit. The
    // back always keeps at least two points, so some line is still drawn.
    size_t first = 0, last = outline.size();
    while (first + 1 < last && outline[first].X < limit && outline[first + 1].X < limit) ++first;
    while (last > first + 2 && outline[last - 1].X < limit && outline[last - 2].X < limit) --last;
    return std::span<const TPoint>(outline).subspan(first, last - first);
}

}  // namespace

void DrawRulerRow(TCanvas& canvas, const TRulerRow& row, const TTimeScale& scale,
                  const TWorkCalendar& cal, const TRulerStyle& style) {
    canvas.Font().Assign(style.font);
    const TBrushStyle brushStyle = canvas.Brush().Style();
    canvas.Brush().SetStyle(bsClear);
    const int h = style.scheduleHeight;
    int x0 = row.x0;
    if (row.labelColumn) {
        // Measured with the ruler font from the same text as the widest title, so every row's
        // label column has the same width.
        const int w = canvas.TextWidth("工程进度");
        DrawFramedText(canvas, {x0, row.top, x0 + w, row.top + h}, RulerTitle(row.row), 2, 1,
                       style.lineColor);
        x0 += w;
    }
    if (row.row == tsSchedule) {
        const TProgressRuler r =
            ProgressRuler(scale, x0, row.top, row.length, style.scheduleInterval, h);
        // The pen is saved and restored around the outline, so its settings do not reach the
        // numbers or the caller.
        TPen kept;
        kept.Assign(canvas.Pen());
        canvas.Pen().SetColor(style.lineColor);
        canvas.Pen().SetWidth(1);
        canvas.Pen().SetStyle(psSolid);
        canvas.Pen().SetMode(pmCopy);
        canvas.Polyline(visibleStretch(r.outline, row.visibleLeft));
        canvas.Pen().Assign(kept);
        for (const TProgressNumber& n : r.numbers) {
            // Numbers up to 100 pixels outside the span are still drawn, because centred text can
            // reach into view.
            if (n.hidden || n.at.X < int64_t(row.visibleLeft) - 100 ||
                n.at.X > int64_t(row.visibleRight) + 100)
                continue;
            DrawCenteredText(canvas, {n.at.X, row.top + h / 2}, QString::number(n.value));
        }
    } else {
        std::vector<TRulerCell> cells;
        switch (row.row) {
            case tsYear: cells = YearCells(scale, cal, x0, row.length); break;
            case tsMoon: cells = MonthCells(scale, cal, x0, row.length); break;
            case tsPeriod: cells = PeriodCells(scale, cal, x0, row.length); break;
            case tsWorkWeek: cells = WorkWeekCells(scale, cal, x0, row.length); break;
            case tsWeek: cells = DayCells(scale, cal, x0, row.length, true); break;
            default: cells = DayCells(scale, cal, x0, row.length, false); break;
        }
        for (const TRulerCell& c : cells) {
            // A cell is skipped only when it lies wholly outside the span; touching the edge is
            // enough to draw it.
            if (c.right < row.visibleLeft || c.left > row.visibleRight) continue;
            DrawFramedText(canvas, {c.left, row.top, c.right, row.top + h}, c.text, 2, 1,
                           style.lineColor);
        }
    }
    canvas.Brush().SetStyle(brushStyle);
}

void DrawScreenRulers(TCanvas& canvas, const TTimeScale& scale, const TWorkCalendar& cal,
                      const TRulerStyle& style, TTableTopStyles rows, int controlWidth,
                      int leftLankWidth) {
    TRulerRow row;
    // Day counts in every row are measured from the x where time 0 falls.
    row.x0 = scale.TimeToX(0);
    row.length = ScreenRulerLength(scale, controlWidth, leftLankWidth);
    // The visible span is the full control width, whatever part of the control is being repainted.
    row.visibleLeft = 0;
    row.visibleRight = controlWidth;
    row.top = 0;
    row.row = tsSchedule;
    DrawRulerRow(canvas, row, scale, cal, style);
    for (TTableTopStyle r : {tsYear, tsMoon, tsPeriod, tsWorkWeek, tsWeek, tsDay}) {
        // A row that is not chosen leaves no gap: the next chosen row moves up into its place.
        if (!(rows & styleBit(r))) continue;
        row.top += style.scheduleHeight;
        row.row = r;
        DrawRulerRow(canvas, row, scale, cal, style);
    }
}
