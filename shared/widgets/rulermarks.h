#pragma once
// Tick marks and labels of the plan rulers, computed from the scale values of the plan canvas
// beside them; headless, so the ruler's geometry can be checked without drawing.
#include <QString>
#include <functional>
#include <vector>

#include "types.h"

// What a ruler needs to know of the canvas beside it, along the ruler's direction.
struct TRulerScale {
    int canvasOffset = 0;  // canvas left (top) minus ruler left (top), in pixels
    int canvasLength = 0;  // canvas width (height) in pixels
    float UnitPixel = 1;   // pixels per grid step; positive
    int UnitValue = 1;     // value of one grid step in ShowUnit
    QString ShowUnit;      // "米", "厘米", "mm" or "0.1mm"
};

struct TRulerLabel {
    TPoint at;      // TextOut position
    QString text;
};

// One ruler's drawing: the white strip along the canvas, the labels, and one polyline that
// is the baseline with the ticks rising from it.
struct TRulerMarks {
    TRect strip;  // Rectangle() extents
    std::vector<TRulerLabel> labels;
    std::vector<TPoint> line;
};

using TTextWidth = std::function<int(const QString&)>;

// Ruler above the canvas, `thickness` pixels high; labels read left to right.
TRulerMarks horizontalRulerMarks(int thickness, const TRulerScale& scale, const TTextWidth& textWidth);
// Ruler left of the canvas, `thickness` pixels wide; labels read upwards (font turned 90°).
TRulerMarks verticalRulerMarks(int thickness, const TRulerScale& scale, const TTextWidth& textWidth);
