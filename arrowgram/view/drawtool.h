#pragma once
// Small drawing routines from which the network picture is made. Every line of a network is
// horizontal or vertical, so the segment geometry assumes axis-parallel segments. The pure
// geometry is separate from the canvas calls so it can be checked without pixels; each canvas
// routine restores the pen and brush settings it changes.
#include <QString>
#include <array>
#include <vector>

#include "colors.h"
#include "types.h"

class TCanvas;

using TPointList = std::vector<TPoint>;

// --- geometry -------------------------------------------------------------------------------

void AppendPoint(TPointList& list, TPoint p);
void OffsetPoints(TPointList& list, int dx, int dy);
// Exchanges the two unless p2 lies right of and below (or on) p1.
void OrderPoints(TPoint& p1, TPoint& p2);
// Hit test of an axis-parallel segment: range inclusive, distance strictly below tolerance.
bool PointOnSegment(TPoint p, TPoint a, TPoint b, int tolerance);
// Crossing or overlap of ab with cd. Read the outcome by the size of result: empty (with true)
// means ab is covered, one point a crossing or touch, two or four points the uncovered pieces.
bool CrossSegments(TPoint a, TPoint b, TPoint c, TPoint d, TPointList& result);

// The zigzag of a wavy line: 5 pixels a step, 1 pixel either side of p1's row, always built
// from the left end. Green when p1 is left of p2, otherwise red.
TPointList WaveVertices(TPoint p1, TPoint p2);
TColor WaveColor(TPoint p1, TPoint p2);

// Arrowhead triangle whose tip stands radius + 1 before the node centre; direction 0 right,
// 1 left, 2 down, 3 up (how the last segment runs).
std::array<TPoint, 3> ArrowHeadPoints(TPoint centre, int direction, int halfWidth, int length,
                                      int radius);

// The half circle bridging a crossing: ellipse box and the two radial points of the arc,
// drawn counter-clockwise from start to end.
struct TArcGeometry {
    TRect box;
    TPoint start;
    TPoint end;
};
TArcGeometry JumpArcGeometry(TPoint centre, bool vertical, int radius);

// Top-left corner of a text of the given size in rc. Horizontal 0 left, 1 right, 2 centre;
// vertical 0 bottom, 1 centre, 2 top; other codes left / top.
TPoint AlignedTextOrigin(const TRect& rc, int textWidth, int textHeight, int hAlign, int vAlign);

// --- drawing --------------------------------------------------------------------------------

void DrawSolidLine(TCanvas& canvas, TPoint p1, TPoint p2);
void DrawDotLine(TCanvas& canvas, TPoint p1, TPoint p2);
void DrawWaveLine(TCanvas& canvas, TPoint p1, TPoint p2);
void DrawJumpArc(TCanvas& canvas, TPoint centre, bool vertical, int radius);
void DrawArrowHead(TCanvas& canvas, TPoint centre, int direction, int halfWidth, int length,
                   int radius);
// Frame colour -1 draws no frame.
void DrawFramedText(TCanvas& canvas, const TRect& rc, const QString& text, int hAlign,
                    int vAlign, TColor frameColor);
void DrawAlignedText(TCanvas& canvas, const TRect& rc, const QString& text, int hAlign,
                     int vAlign);
void DrawCenteredText(TCanvas& canvas, TPoint p, const QString& text);
