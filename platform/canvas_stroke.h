#pragma once
// Wide-pen outlines: the stroker's outline of lines drawn with a pen wider than one pixel
// (round ends and joins), kept for figures that repeat.
#include <QPainterPath>
#include <QPoint>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace canvas_impl {

// The outline of a wide pen along lines given in logical coordinates.
QPainterPath strokeOutline(const std::vector<const QPolygonF*>& polys, const std::vector<bool>& closed,
                           int width);

// Reuse of outlines made before (TCanvas::SetReuseWideOutlines).
extern std::atomic<bool> gStrokeCacheOn;

// The outline of the lines, the very one made before for the same lines and width (kept from
// their second request on).
const QPainterPath& cachedStrokeOutline(const std::vector<const QPolygonF*>& polys,
                                        const std::vector<bool>& closed, int width);

// A kept outline on the device: the bounds of its polygons in order, and the pixels the scan
// converter fills (winding rule) for the whole outline, row by row. Cut to any box, the spans
// are what the scan converter gives for that box.
struct DeviceOutline {
    struct Span {
        int y, x0, x1;
    };
    std::vector<QRectF> bounds;
    std::vector<Span> spans;
};

// The outline of the lines for drawing through `dev`: its device pixels where they are kept
// (none when outlines are not reused, the outline is too large to keep or is not kept yet),
// else its polygons on the device, or (under a perspective) the outline in logical
// coordinates. The outline is the stroker's for the lines taken from a whole-number origin
// near their first point, its curves flattened before the shift to the device.
struct WideOutline {
    const DeviceOutline* device;
    const QPainterPath* outline;
    // The outline's polygons on the device (for closed gentle lines made without the
    // stroker, see gentleLoops); when set, the other two are unset.
    const std::vector<QPolygonF>* loops = nullptr;
    // Whole device pixels to move the kept pixels by.
    QPoint shift{0, 0};
};

// Whether closed lines that turn only a little at every corner (ellipses, rounded corners)
// get their outline from gentleLoops instead of the stroker.
extern std::atomic<bool> gGentleLoopsOn;

// The outline the stroker makes for one closed line with round joins and caps, on the device,
// as the polygons its flattening gives, to the pixel: the line offset by half the width on
// either side, each side a loop, joined at the corners as the stroker joins them (through the
// corner, or round an arc of the stroker's own curves), and capped where the stroker does not
// take the line's last point as its first. False (and nothing made) for fewer than three
// corners or a perspective.
bool gentleLoops(const QPolygonF& line, int width, const QTransform& dev, std::vector<QPolygonF>& out);
// Whether a sample point of the scan (whole numbers moved by kEps) lies within reach of the
// segment ab on the device; large reaches and far coordinates count as near.
bool sampleNearSlow(QPointF a, QPointF b, double reach);
inline bool sampleNear(QPointF a, QPointF b, double reach) {
    // Most segments are far shorter than a pixel and lie between sample columns or rows.
    constexpr double kShift = 1.0 / 256;  // the sample point's place inside its pixel (kEps)
    const double x0 = std::min(a.x(), b.x()) - reach - kShift, x1 = std::max(a.x(), b.x()) + reach - kShift;
    if (x1 - x0 < 1 && std::ceil(x0) > x1) return false;
    const double y0 = std::min(a.y(), b.y()) - reach - kShift, y1 = std::max(a.y(), b.y()) + reach - kShift;
    if (y1 - y0 < 1 && std::ceil(y0) > y1) return false;
    return sampleNearSlow(a, b, reach);
}
// How far the transform can stretch a length at most (its square sum's root).
inline double transformStretch(const QTransform& t) {
    return std::sqrt(t.m11() * t.m11() + t.m12() * t.m12() + t.m21() * t.m21() + t.m22() * t.m22());
}
// Whether no sample point lies where the stroker's joins at corner b of a line turning one way
// (so: +1 when the line turns with positive cross products, y down) leave a ring's model (outer
// joins by chords, inner ones through the corner), between the sides from a to b and from b to
// c: the outer arc's curves end a hair off the circle and bend past the chord across a quarter's
// point; the inner arc, where the side it leaves by is no longer than half the pen, ends a hair
// past the arriving side's line (innerArcClear); where a loop's way passes angle 0, or `capped`
// (the start of a line that does not come back), the corner's circle touches the sides' lines.
bool cornerClear(QPointF a, QPointF b, QPointF c, double half, double so, bool capped, const QTransform& dev);
// Whether no sample point lies where the stroker's inner join at corner c leaves the ring's
// model when the side it leaves by is no longer than half the pen: its arc runs from p (the
// arriving side's end, which came along `arrive`) the wrong way round the circle and back to n
// (the leaving side's start, going along `leave`), and the curves' ends may lie a hair past the
// circle, so past the sides' lines. Hair bounds on the device how far the circle's point for the
// end may lie from the curves' end; near a sample point the stroker's own curves decide.
bool innerArcClear(QPointF c, QPointF p, QPointF n, QPointF arrive, QPointF leave, double half,
                   const QTransform& dev, double hair);
// Whether directions a and b (y up) lie in different quarters of the circle, or one lies within a
// hair of an axis.
bool quarterCrossed(double ax, double ay, double bx, double by, double size);
// A value's part above the whole number below it, for values within 2^15 (an int conversion);
// a value the conversion's rounding put on the wrong side of a whole number gets a part outside
// [0, 1), which no margin below calls clear.
inline double wholeBelow(double f) { return double(int(f + 0x1p16)) - 0x1p16; }
// Whether f lies farther than margin from every whole number: then rounding that moves f by less
// than margin cannot change the whole number its ceiling or floor gives.
inline bool clearOfWhole(double f, double margin) {
    const double part = f - wholeBelow(f);
    return (part > margin) & (part < 1 - margin);
}

// A row's crossings with a ring's outlines (gentleLoops' loops of a line that turns one way): the
// outer loop's going down and going up (one each where the row meets the ring), and the
// moved-in sides' extremes each way (the hole lies inside all of them).
struct RingRow {
    double down = 0, up = 0;
    int downs = 0, ups = 0;
    double downMin = 1e300, downMax = -1e300, upMin = 1e300, upMax = -1e300;
    void add(double x, bool goingDown, bool inner) {
        if (!inner) {
            if (goingDown) down = x, ++downs;
            else up = x, ++ups;
        } else if (goingDown) {
            downMin = std::min(downMin, x), downMax = std::max(downMax, x);
        } else {
            upMin = std::min(upMin, x), upMax = std::max(upMax, x);
        }
    }
    // Row y's pixels, the hole left out where the row may cross it; false when the crossings are
    // not a ring's.
    bool addSpans(int y, bool mayCrossHole, std::vector<DeviceOutline::Span>& spans) const;
};

// Row y's pixels from left to right but the hole's from holeL to holeR; false when the hole does
// not lie inside.
bool addRingSpans(std::vector<DeviceOutline::Span>& spans, int y, int left, int right, int holeL, int holeR);

// The pixels of gentleLoops' outline of one closed line that turns one way (an ellipse, a rounded
// rectangle) under an upright transform, found row by row from its sides without building the
// loops; false when the line is of another kind or a value that decides a pixel lies too near a
// whole number to be sure of, and then the loops are built. Off: always the loops, to compare.
extern std::atomic<bool> gGentleRingsOn;
bool gentleRing(const QPolygonF& line, int width, const QTransform& dev, DeviceOutline& out);

// The whole-number origin near the first point that wide outlines take lines from (none, 0, far
// out or under a perspective).
QPointF linesOrigin(QPointF first, const QTransform& dev);

WideOutline wideOutline(const std::vector<const QPolygonF*>& polys, const std::vector<bool>& closed, int width,
                        const QTransform& dev);

}  // namespace canvas_impl
