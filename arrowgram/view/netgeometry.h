#pragma once
// Geometry of a work line on the time scale: its polyline through the nodes, trimming at the
// node circles, the split into solid, dotted and wavy pieces, and the gaps and bridges where it
// crosses lines drawn before it. Pure functions over small value types, so the drawing, the
// hit tests and the printed pages share them and tests check them without pixels.
#include <optional>
#include <vector>

#include "drawtool.h"
#include "timescale.h"

// What the layout needs of one work: its node points and its times.
struct TWorkShape {
    TPoint start;                // NodePoint of the start node, relative to the origin
    std::optional<TPoint> end;   // NodePoint of the end node; none without an end node
    int offset = 0;              // detour in lanes
    bool horizontalLine = true;  // bend vertically first
    bool dummy = false;          // duration 0
    float lag = 0;               // S
    float earlyStart = 0;        // ET(start) - P + S
    float earlyFinish = 0;       // ET(start) + D - P + S
};

struct TWorkPieces {
    TPointList solid, dotted, wavy;  // two points per piece
};

struct TBridge {
    TPoint at;
    bool vertical = false;  // orientation of the interrupted line
};

// The work's line from its start node to its end node, with the detour or bend, and moved
// clear of the node where it leaves or reaches it vertically.
TPointList BuildWorkPolyline(const TWorkShape& w, int smallLineSpace, int lineOffset);
// The same into a list whose storage is reused.
void BuildWorkPolyline(const TWorkShape& w, int smallLineSpace, int lineOffset, TPointList& pts);
// Pulls the ends back to the node circle and to the arrowhead's base.
void TrimWorkLine(TPointList& pts, int radii, int arrowWidth);
// How the last segment runs: 0 right, 1 left, 2 down, 3 up.
int ArrowDirection(const TPointList& pts);

// Solid for the work's own duration, dotted for its lag and inside stretch zones, wavy for free
// float. Crossing mode gives only the solid pieces another work is cut against.
void ClassifySegments(const TWorkShape& w, const TPointList& pts, const TTimeScale& scale,
                      bool crossingMode, TWorkPieces& out);

// Cuts the current work's solid pieces where they cross or lie on solid pieces drawn before:
// covered parts vanish, crossings get a 10-pixel gap and a bridge.
std::vector<TBridge> CutCrossings(TPointList& solid, const std::vector<const TPointList*>& others);

// Whether the drawn line still reaches the trimmed end (and so carries an arrowhead).
bool LineReachesEnd(const TWorkPieces& pieces, TPoint trimmedEnd);

// Bounding box of a point list (right and bottom inclusive: points, not pixels);
// (-1, -1, -1, -1) for fewer than two points.
TRect PointsBox(const TPointList& pts);
// Boxes of lines: a corner strictly inside the other, or crossed like a plus sign.
bool BoxesOverlap(const TRect& a, const TRect& b);

// The caption's line (top = bottom = its y) on the untrimmed polyline; none when the line is a
// single vertical segment.
std::optional<TRect> CaptionRect(const TPointList& pts, int radii, int keyLineWidth);
