/*
 * Behaviour common to every plan shape. Coordinates are stored in map units and converted to
 * screen pixels through the map, with rotation by RotateAngle about GetCenter, the middle of the
 * unrotated GetBounds. Drawing, hit tests and repaint regions all rest on that pivot. Each shape's
 * stream record begins with the fields written here, and edits go through RunPropertyDialog or
 * ApplyMethod, which repaint and mark the map modified.
 */
#include "mapcom.h"

#include <cmath>
#include <numbers>

#include "geometry.h"
#include "planemapmodel.h"
#include "rounding.h"
#include "streamio.h"

namespace layoutpad {

TQmrMapCom::TQmrMapCom(TPlaneMapModel* AMap, std::span<const TPoint> Points) : Map(AMap) {
    // The first press, snapped by ScreenToMapPt to whole hundreds of map units, becomes BasePoint.
    if (!Points.empty()) BasePoint = ScreenToMapPt(Points[0], false);
}

TQmrMapCom::~TQmrMapCom() = default;

TPoint TQmrMapCom::GetCenter() const {
    const TRect r = GetBounds();
    // Summed in 64 bits so two large coordinates cannot overflow before halving.
    return {int((int64_t(r.Left) + r.Right) / 2), int((int64_t(r.Top) + r.Bottom) / 2)};
}

TPoint TQmrMapCom::RotatePoint(TPoint P, float A) const { return RotateAbout(P, GetCenter(), A); }

TPoint TQmrMapCom::MapToScreenPt(TPoint M, bool Rotated) const {
    TPoint p = Map->MapToScreen(M);
    if (Rotated && RotateAngle != 0) p = RotatePoint(p, TenthsToRadians(RotateAngle));
    return p;
}

TPoint TQmrMapCom::ScreenToMapPt(TPoint P, bool Unrotate) const {
    TPoint q = P;
    if (Unrotate && RotateAngle != 0) q = RotatePoint(P, -TenthsToRadians(RotateAngle));
    const TPoint w = Map->ScreenToMap(q);
    // Snaps to the nearest 100 map units: (1249, -1251) becomes (1200, -1300).
    return {static_cast<int>(Round(w.X / 100.0) * 100), static_cast<int>(Round(w.Y / 100.0) * 100)};
}

// The screen difference is converted as if it were a point, so a delta is snapped the same way as
// a position.
TPoint TQmrMapCom::SnapDelta(TPoint From, TPoint To) const { return ScreenToMapPt(To - From, false); }

void TQmrMapCom::SetRotateTransform(TCanvas& canvas) const {
    // An upright shape needs neither its centre nor the angle's sine and cosine.
    if (RotateAngle == 0) {
        canvas.ResetWorldTransform();
        return;
    }
    canvas.SetWorldTransform(RotateTransform(GetCenter(), TenthsToRadians(RotateAngle)));
}

void TQmrMapCom::Draw(TCanvas& canvas, int mode) {
    // Set in every mode, so whatever a subclass draws after this call is rotated with the shape.
    SetRotateTransform(canvas);
    if (mode != dmCreating && mode != dmSelected) return;
    TPen& pen = canvas.Pen();
    pen.SetColor(clBlue);
    pen.SetWidth(1);
    pen.SetStyle(psDot);
    pen.SetMode(pmNotXor);
    canvas.Brush().SetStyle(bsClear);
    const int m = HandleMargin();
    const TRect r = GetBounds().Inflated(m, m);
    canvas.Rectangle(r);
    if (mode == dmSelected) {
        const TPoint c = GetCenter();
        canvas.MoveTo(c.X, c.Y);
        // The centre line reaches 25 pixels past the frame; RegionPolygon and RegionBounds add the
        // same 25 so that repaints cover it.
        canvas.LineTo(ClampToInt(int64_t(r.Right) + 25), c.Y);
    }
}

void TQmrMapCom::EditProperties() { Invalidate(); }

bool TQmrMapCom::RunPropertyDialog(const std::function<bool()>& dialog) {
    // Taken before the dialog, so the old area is repainted even if the edit shrinks the shape;
    // the base EditProperties then invalidates the new area.
    const TRect before = RegionBounds();
    if (!dialog()) return false;
    Map->InvalidateArea(before);
    TQmrMapCom::EditProperties();
    Map->SetModified();
    return true;
}

void TQmrMapCom::ApplyMethod(int, int, TPoint) {
    if (GrabHandles) GrabHandles->SyncCount();
    Invalidate();
    Map->SetModified();
}

void TQmrMapCom::SaveToStream(QIODevice& s) const {
    // LoadFromStream starts at the angle, so the caller must already have read the MapID written
    // first.
    WriteInt32(s, MapID);
    WriteInt32(s, RotateAngle);
    WriteSingle(s, FlexX);
    WriteSingle(s, FlexY);
    WriteMapInt32(s, BasePoint.X);
    WriteMapInt32(s, BasePoint.Y);
}

bool TQmrMapCom::LoadFromStream(QIODevice& s) {
    int32_t angle, x, y;
    float fx, fy;
    if (!ReadInt32(s, angle) || !ReadSingle(s, fx) || !ReadSingle(s, fy) || !ReadMapInt32(s, x) ||
        !ReadMapInt32(s, y))
        return false;
    // Fields change only after all five reads succeed, so a short stream leaves the shape as it
    // was.
    RotateAngle = angle;
    FlexX = fx;
    FlexY = fy;
    BasePoint = {x, y};
    return true;
}

bool TQmrMapCom::SetBasePoint(TPoint M) {
    // A point outside the map range is refused, and BasePoint stays as it was.
    if (!InMapRange(M.X) || !InMapRange(M.Y)) return false;
    BasePoint = M;
    return true;
}

void TQmrMapCom::DoChanged() {
    if (OnChanged) OnChanged(this);
}

void TQmrMapCom::DoMapHint(const QString& S) {
    if (Map->onMapHint) Map->onMapHint(this, S);
}

void TQmrMapCom::SetPen(TPen* pen) {
    StylePen = pen;
    // Recording a style pointer also turns on the matching capability flag.
    Capabilities |= capPen;
}
void TQmrMapCom::SetBrush(TBrush* brush) {
    StyleBrush = brush;
    Capabilities |= capBrush;
}
void TQmrMapCom::SetTextShow(TTextShowSet* t) {
    StyleTextShow = t;
    Capabilities |= capTextShow;
}

void TQmrMapCom::Invalidate() { Map->InvalidateMapCom(this); }

bool TQmrMapCom::PtOnPolyline(TPoint P, std::span<const TPoint> Points, int& SegmentIndex,
                              TPoint& HitPoint) const {
    if (Points.size() < 2) return false;
    // The same 5-pixel rule as the B-spline piece test, applied here to map points taken to
    // rotated screen pixels.
    TPoint A = MapToScreenPt(Points[0], true);
    for (size_t i = 1; i < Points.size(); ++i) {
        const TPoint B = MapToScreenPt(Points[i], true);
        const bool inX = A.X == B.X || (std::min(A.X, B.X) <= P.X && P.X <= std::max(A.X, B.X));
        const bool inY = A.Y == B.Y || (std::min(A.Y, B.Y) <= P.Y && P.Y <= std::max(A.Y, B.Y));
        if (inX && inY) {
            bool hit;
            if (A.X == B.X) {
                hit = std::abs(A.X - P.X) < 5;
            } else if (A.Y == B.Y) {
                hit = std::abs(A.Y - P.Y) < 5;
            } else {
                const float m = float(B.Y - A.Y) / float(B.X - A.X);
                const float c = float(A.Y - A.X * double(m));
                hit = Round(std::fabs(double(m) * P.X - P.Y + c) / std::sqrt(double(m) * m + 1)) < 5;
            }
            if (hit) {
                SegmentIndex = static_cast<int>(i);
                // The press is turned back and snapped to map units. The first segment that
                // matches wins, and SegmentIndex is the index of its end point.
                HitPoint = ScreenToMapPt(P, true);
                return true;
            }
        }
        A = B;
    }
    return false;
}

std::vector<TPoint> TQmrMapCom::RegionPolygon() const {
    TRect r = GetBounds();
    r.Right = ClampToInt(int64_t(r.Right) + 25);
    // The handle margin, 2 extra pixels and the shape's ink overhang widen the box on every side.
    const int g = ClampToInt(int64_t(HandleMargin()) + 2 + InkOverhang());
    r = r.Inflated(g, g);
    std::vector<TPoint> pts{{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
    if (RotateAngle != 0) {
        const float a = TenthsToRadians(RotateAngle);
        // Rotated about the centre, so the polygon matches the shape as drawn.
        for (TPoint& p : pts) p = RotatePoint(p, a);
    }
    return pts;
}

TRect TQmrMapCom::RegionBounds() const {
    // The bounds of RegionPolygon, without building it: every invalidation and every paint's
    // cull asks this of each shape.
    TRect r = GetBounds();
    r.Right = ClampToInt(int64_t(r.Right) + 25);
    const int g = ClampToInt(int64_t(HandleMargin()) + 2 + InkOverhang());
    r = r.Inflated(g, g);
    // An upright shape's corners are the rectangle's own.
    TRect b{std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
            std::max(r.Top, r.Bottom)};
    if (RotateAngle != 0) {
        TPoint pts[4] = {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
        // One sine and cosine for the four corners.
        const TRotation turn(TenthsToRadians(RotateAngle));
        const TPoint c = GetCenter();
        for (TPoint& p : pts) p = turn.About(p, c);
        b = {pts[0].X, pts[0].Y, pts[0].X, pts[0].Y};
        for (TPoint p : pts) {
            b.Left = std::min(b.Left, p.X);
            b.Top = std::min(b.Top, p.Y);
            b.Right = std::max(b.Right, p.X);
            b.Bottom = std::max(b.Bottom, p.Y);
        }
    }
    // Right and bottom are exclusive; one more pixel covers the polygon's last row and column.
    return {b.Left, b.Top, ClampToInt(int64_t(b.Right) + 1), ClampToInt(int64_t(b.Bottom) + 1)};
}

}  // namespace layoutpad
