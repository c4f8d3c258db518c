/*
 * Smooth-curve shape over the clicked chain points. RecalcCurve solves a spline through the points
 * in unrotated pixels and samples it into CurvePoints. Bounds, drawing, hit tests and point
 * insertion all read that cache, so each method here that changes the points, moves them, loads
 * them or follows a view change calls RecalcCurve before the cache is read again. Rotation comes
 * after: the canvas transform applies it when drawing, and the hit test rotates the cached pixels
 * about the centre.
 */
#include "bsplines.h"

#include <algorithm>
#include <cmath>

#include "geometry.h"
#include "planemapmodel.h"
#include "rounding.h"
#include "splines.h"
#include "streamio.h"

namespace layoutpad {

TQMRBSplines::TQMRBSplines(TPlaneMapModel* AMap, std::span<const TPoint> P)
    : TQmrChainShape(AMap, P, 10, 3) {}

void TQMRBSplines::RecalcCurve() {
    // With one point every sample is that point's pixel, so GetBounds gives a box of zero size
    // there; with none they are all (0, 0).
    hasCurve_ = PointCount >= 2;
    if (!hasCurve_) {
        CurvePoints.fill(PointCount == 1 ? MapToScreenPt(Points[0], false) : TPoint{});
        return;
    }
    TBSpline s;
    for (TPoint m : UsedPoints()) {
        const TPoint q = MapToScreenPt(m, false);
        s.AddPoint({float(q.X), float(q.Y), 0});
    }
    s.SolveControlPoints();
    // CurveSteps + 1 samples at parameter j / CurveSteps: j = 100 evaluates at 0.5, and j = 200 at
    // the far end.
    for (int j = 0; j <= CurveSteps; ++j) {
        const TSplinePoint p = s.Evaluate(static_cast<float>(double(j) / CurveSteps));
        CurvePoints[size_t(j)] = {static_cast<int>(Round(p.X)), static_cast<int>(Round(p.Y))};
    }
}

TRect TQMRBSplines::GetBounds() const {
    // The cache is unrotated, so this is the box before rotation, the one GetCenter and so the
    // rotation pivot rest on.
    if (PointCount <= 0) return {0, 0, 0, 0};
    TRect r{CurvePoints[0], CurvePoints[0]};
    for (TPoint p : CurvePoints) {
        r.Left = std::min(r.Left, p.X);
        r.Top = std::min(r.Top, p.Y);
        r.Right = std::max(r.Right, p.X);
        r.Bottom = std::max(r.Bottom, p.Y);
    }
    return r;
}

int TQMRBSplines::CurvePieceAt(TPoint P) const {
    if (!hasCurve_) return 0;
    // The polyline rule of the plan (5 pixels, end points' box inclusive) on the drawn pixels.
    const float angle = TenthsToRadians(RotateAngle);
    const TPoint c = GetCenter();
    auto screen = [&](TPoint p) { return RotateAngle != 0 ? RotateAbout(p, c, angle) : p; };
    TPoint a = screen(CurvePoints[0]);
    for (int i = 1; i <= CurveSteps; ++i) {
        const TPoint b = screen(CurvePoints[size_t(i)]);
        // An axis on which the piece does not move sets no range, so a vertical piece is hit
        // anywhere within 5 pixels across while P lies within its vertical span.
        const bool inX = a.X == b.X || (std::min(a.X, b.X) <= P.X && P.X <= std::max(a.X, b.X));
        const bool inY = a.Y == b.Y || (std::min(a.Y, b.Y) <= P.Y && P.Y <= std::max(a.Y, b.Y));
        // A piece of zero length is a point: only a press within 5 pixels of it counts.
        if (a == b) {
            if (std::abs(a.X - P.X) < 5 && std::abs(a.Y - P.Y) < 5) return i;
        } else if (inX && inY) {
            bool hit;
            if (a.X == b.X) {
                hit = std::abs(a.X - P.X) < 5;
            } else if (a.Y == b.Y) {
                hit = std::abs(a.Y - P.Y) < 5;
            } else {
                // Distance from P to the line y = m x + k, rounded: a = (0, 0) and b = (10, 10)
                // give m = 1 and k = 0, and P = (5, 0) lies 5 / sqrt 2 ≈ 3.5 away, rounded to 4, a
                // hit.
                const float m = float(b.Y - a.Y) / float(b.X - a.X);
                const float k = float(a.Y - a.X * double(m));
                hit = Round(std::fabs(double(m) * P.X - P.Y + k) / std::sqrt(double(m) * m + 1)) < 5;
            }
            if (hit) return i;
        }
        a = b;
    }
    return 0;
}

bool TQMRBSplines::HitTest(TPoint P) const { return CurvePieceAt(P) > 0; }

// Example: with three points and j = 150 the test needs (i - 1) * 200 >= 300, first met at i = 3,
// so the new point goes in at index 2.
int TQMRBSplines::InsertIndexForPiece(int j, int pointCount) {
    // The first clicked point whose parameter position (i - 1) / (n - 1) is at or beyond j / 200.
    for (int i = 1; i <= pointCount; ++i)
        if (int64_t(i - 1) * CurveSteps >= int64_t(j) * (pointCount - 1)) return i - 1;
    // Reached only for j above CurveSteps; for any j up to 200, i = pointCount always passes the
    // test.
    return pointCount;
}

void TQMRBSplines::drawCurve(TCanvas& canvas) {
    if (hasCurve_) canvas.Polyline(CurvePoints);
}

void TQMRBSplines::Draw(TCanvas& canvas, int mode) {
    if (PointCount < 1) return;
    TQmrMapCom::Draw(canvas, mode);
    SelectOutlinePen(canvas, mode);
    drawCurve(canvas);
}

void TQMRBSplines::DrawTracking(TCanvas& canvas, int) {
    if (PointCount < 2) return;
    canvas.Pen().Assign(Pen);
    canvas.Brush().SetStyle(bsClear);
    // Not-xor drawing: painting the same curve twice restores the surface, which is how AddPoint
    // and FinishCreate erase it.
    canvas.Pen().SetMode(pmNotXor);
    canvas.Pen().SetColor(clRed);
    drawCurve(canvas);
}

void TQMRBSplines::TrackPoint(int index, TPoint P) {
    if (index < 1 || index >= MaxChainPoints) return;
    // Taken without undoing rotation, unlike MoveHandle; the previous clicked point supplies the
    // length hint.
    Points[size_t(index)] = ScreenToMapPt(P, false);
    RecalcCurve();
    DoMapHint(SegmentHint(Points[size_t(index - 1)], Points[size_t(index)]));
}

void TQMRBSplines::AddPoint(TPoint P) {
    // While creating, the curve the canvas drew last is erased before it changes; the canvas
    // draws the new one after the press.
    if (Map->CreatingMapCom == this)
        Map->DrawOnSurface([this](TCanvas& c) { DrawTracking(c, PointCount - 1); });
    TQmrChainShape::AddPoint(P);
    RecalcCurve();
}

void TQMRBSplines::MoveHandle(int i, TPoint P) {
    if (i < 0 || i >= PointCount) return;
    // Handles sit on the rotated shape, so the press is turned back before it is converted.
    Points[size_t(i)] = ScreenToMapPt(P, true);
    RecalcCurve();
    DoChanged();
}

void TQMRBSplines::OffsetBy(TPoint D) {
    // The cache is in pixels, so moved points need a rebuilt curve.
    TQmrChainShape::OffsetBy(D);
    RecalcCurve();
}

bool TQMRBSplines::FinishCreate() {
    // The creation curve is still on the surface. Dropping the repeated end point of a double
    // click reshapes the curve, and the repaint covers only the new one: erase it first.
    Map->DrawOnSurface([this](TCanvas& c) { DrawTracking(c, PointCount); });
    const bool ok = TQmrChainShape::FinishCreate();
    RecalcCurve();
    return ok;
}

void TQMRBSplines::ApplyMethod(int index, int kind, TPoint P) {
    switch (index) {
    case 0:
        // Kind 1 carries a screen point. Each branch returns without a rebuild, redraw or modified
        // mark when its conditions fail.
        if (kind != 1 || PointCount >= MaxChainPoints) return;
        TQmrChainShape::AddPoint(P);
        break;
    case 1: {
        if (kind != 1 || PointCount >= MaxChainPoints || PointCount < 2) return;
        const int j = CurvePieceAt(P);
        if (j == 0) return;
        const int at = InsertIndexForPiece(j, PointCount);
        // Shifts the points from index at onwards up by one, into the slot the MaxChainPoints
        // check keeps free.
        std::copy_backward(Points.begin() + at, Points.begin() + PointCount,
                           Points.begin() + PointCount + 1);
        Points[size_t(at)] = ScreenToMapPt(P, true);
        ++PointCount;
        break;
    }
    case 2: {
        // Kept at two points at least: the curve needs them.
        if (kind != 2 || PointCount <= 2 || P.X < 0 || P.X >= PointCount) return;
        std::copy(Points.begin() + P.X + 1, Points.begin() + PointCount, Points.begin() + P.X);
        --PointCount;
        break;
    }
    default:
        break;
    }
    // The curve is rebuilt before the base call syncs the handle count and invalidates the shape.
    RecalcCurve();
    TQmrMapCom::ApplyMethod(index, kind, P);
}

void TQMRBSplines::SaveToStream(QIODevice& s) const {
    TQmrMapCom::SaveToStream(s);
    WritePen(s, Pen);
    WriteChain(s);
}

bool TQMRBSplines::LoadFromStream(QIODevice& s) {
    const bool ok = TQmrMapCom::LoadFromStream(s) && ReadPen(s, Pen) && ReadChain(s);
    // Runs even after a failed read, so the cache matches whatever points were read.
    RecalcCurve();
    return ok;
}

void RegisterBSplines(TPlaneMapModel& map) {
    map.RegisterKind(10, [](TPlaneMapModel* m, std::span<const TPoint> p) {
        return std::make_unique<TQMRBSplines>(m, p);
    });
}

void TQMRBSplines::EditProperties() {
    // With no pen editor installed the dialog counts as cancelled: nothing is repainted or marked
    // modified.
    RunPropertyDialog([this] { return Map->ShapeDialogs.EditPen && Map->ShapeDialogs.EditPen(Pen, QString()); });
}

}  // namespace layoutpad
