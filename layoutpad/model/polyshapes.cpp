/*
 * Implements the point-chain shapes (line, Bezier curve, polygon and enclosure wall) over one
 * shared chain base that keeps up to MaxChainPoints map-coordinate points and a live PointCount.
 * Creation runs AddPoint and TrackPoint while the mouse moves, with DrawTracking rubber-banding
 * the newest segment, and ends with FinishCreate, which drops repeated points and accepts or
 * rejects the result. Drawing converts the used points to screen points, and the labelled line and
 * the wall pass them, with a clip box padded by paddedClipBox, to the layout functions so only the
 * visible pieces, labels and ticks are drawn. Each kind writes the base record, then its pen and
 * its own fields, then the chain, and reads them back in the same order. RegisterPolylineShapes
 * ties each kind number to the MapID its constructor stores, so a loaded record rebuilds the same
 * class.
 */
#include "polyshapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry.h"
#include "planemapmodel.h"
#include "polyline_layout.h"
#include "rounding.h"
#include "streamio.h"

namespace layoutpad {

namespace {
// The clip box widened by two device pixels, for the pixels a line sets beside itself.
TRect paddedClipBox(const TCanvas& canvas) {
    // The clip box is in logical units, while the two-pixel pad is wanted in device pixels, so the
    // device transform sets how many logical units that takes.
    const QTransform d = canvas.DeviceTransform();
    // The transform shrinks no length by more than |det| / its Frobenius norm.
    const double norm = std::sqrt(d.m11() * d.m11() + d.m12() * d.m12() + d.m21() * d.m21() +
                                  d.m22() * d.m22());
    // |det| / Frobenius norm is at most the smallest singular value, so 2 / shrink logical units
    // span at least two device pixels. Identity: det 1, norm √2, shrink 0.707, margin ceil(2.83) =
    // 3; a uniform scale of 2: det 4, norm 2√2, shrink 1.414, margin 2.
    const double shrink = norm > 0 ? std::abs(d.m11() * d.m22() - d.m12() * d.m21()) / norm : 0;
    const double margin = std::ceil(2 / std::max(shrink, 1e-8));
    const TRect box = canvas.ClipBox();
    // A singular or near-singular transform would make the margin huge; the cap keeps the int sums
    // below in range.
    const int m = int(std::min(margin, 1e8));
    return TRect(box.Left - m, box.Top - m, box.Right + m, box.Bottom + m);
}
}  // namespace

// ---- the shared chain ----------------------------------------------------------------------

TQmrChainShape::TQmrChainShape(TPlaneMapModel* AMap, std::span<const TPoint> P, int mapID,
                               int methodCount)
    : TQmrMapCom(AMap, P) {
    // Every chain starts with the model's default pen; SetPen hooks the shape's own Pen copy, so
    // later changes to the default do not reach it.
    Pen.Assign(AMap->DefaultPen);
    SetPen(&Pen);
    // A new chain always has two points: the press and the point that follows the mouse. With
    // fewer than two input points the slots keep whatever they held.
    PointCount = 2;
    if (P.size() >= 2) {
        Points[0] = ScreenToMapPt(P[0], false);
        Points[1] = ScreenToMapPt(P[1], false);
    }
    MapID = mapID;
    MethodCount = methodCount;
}

// Clamping keeps the count inside the fixed array; DoChanged fires only on a real change.
void TQmrChainShape::SetPointCount(int v) {
    v = std::clamp(v, 0, MaxChainPoints);
    if (v == PointCount) return;
    PointCount = v;
    DoChanged();
}

std::vector<TPoint> TQmrChainShape::ScreenPoints() const {
    std::vector<TPoint> q;
    q.reserve(size_t(PointCount));
    for (TPoint m : UsedPoints()) q.push_back(MapToScreenPt(m, false));
    return q;
}

TRect TQmrChainShape::GetBounds() const {
    // With no points there is nothing to bound. Otherwise the min and max are taken in map
    // coordinates and only the two corners are converted.
    if (PointCount <= 0) return {0, 0, 0, 0};
    TPoint lo = Points[0], hi = Points[0];
    for (TPoint p : UsedPoints()) {
        lo = {std::min(lo.X, p.X), std::min(lo.Y, p.Y)};
        hi = {std::max(hi.X, p.X), std::max(hi.Y, p.Y)};
    }
    return {Map->MapToScreen(lo), Map->MapToScreen(hi)};
}

bool TQmrChainShape::HitTest(TPoint P) const {
    int seg;
    TPoint hit;
    return PtOnPolyline(P, UsedPoints(), seg, hit);
}

// A segment counts as touching R when its bounding box overlaps R and its infinite line passes
// between opposite corners of R.
bool TQmrChainShape::ChainIntersectsRect(std::span<const TPoint> pts, const TRect& R) const {
    if (pts.size() < 2) return false;
    // R may come in with its corners swapped, as from a drag up or left; the normalised edges
    // serve only the quick box test.
    const int rl = std::min(R.Left, R.Right), rr = std::max(R.Left, R.Right);
    const int rt = std::min(R.Top, R.Bottom), rb = std::max(R.Top, R.Bottom);
    TPoint a = MapToScreenPt(pts[0], true);
    for (size_t i = 1; i < pts.size(); ++i) {
        const TPoint b = MapToScreenPt(pts[i], true);
        const bool apart = std::min(a.X, b.X) > rr || std::max(a.X, b.X) < rl ||
                           std::min(a.Y, b.Y) > rb || std::max(a.Y, b.Y) < rt;
        if (!apart) {
            // A segment that shrinks to one point inside the box touches R.
            if (a == b) return true;
            float ka, kb, kc;
            // A vertical segment takes the form x + c = 0. Any other takes y = ka·x + kc, so f
            // below is zero on the line and has opposite signs on its two sides.
            if (a.X == b.X) {
                ka = 1;
                kb = 0;
                kc = float(-a.X);
            } else {
                ka = float(b.Y - a.Y) / float(b.X - a.X);
                kb = 1;
                kc = float(a.Y - double(ka) * a.X);
            }
            auto f = [&](int x, int y) { return double(ka) * x - double(kb) * y + kc; };
            // If f changes sign along either diagonal, the line crosses the rectangle. For
            // example, a=(0,0), b=(10,10) gives f = x − y; with R (2,0)-(4,8), f(2,0)=2 and
            // f(4,8)=−4, so the product is negative and R is hit.
            if (f(R.Left, R.Top) * f(R.Right, R.Bottom) <= 0 ||
                f(R.Right, R.Top) * f(R.Left, R.Bottom) <= 0)
                return true;
        }
        a = b;
    }
    return false;
}

bool TQmrChainShape::IntersectsRect(const TRect& R) const {
    return ChainIntersectsRect(UsedPoints(), R);
}

TPoint TQmrChainShape::GetHandlePos(int i) const {
    // An index outside the used points gives (0,0) instead of reading stale slots.
    if (i < 0 || i >= PointCount) return {0, 0};
    return MapToScreenPt(Points[size_t(i)], true);
}

void TQmrChainShape::MoveHandle(int i, TPoint P) {
    if (i < 0 || i >= PointCount) return;
    Points[size_t(i)] = ScreenToMapPt(P, true);
    DoChanged();
}

QString TQmrChainShape::MethodBitmapName(int i) const {
    switch (i) {
    case 0: return QStringLiteral("ADD");
    case 1: return QStringLiteral("INSERT");
    case 2: return QStringLiteral("DELETE");
    default: return {};
    }
}

QString TQmrChainShape::MethodHint(int i) const {
    switch (i) {
    case 0: return QStringLiteral("增加点");
    case 1: return QStringLiteral("插入点");
    case 2: return QStringLiteral("删除点");
    default: return {};
    }
}

// Each command returns true only when it changed the chain, and only then does ApplyMethod pass it
// on to the base. Index 0 appends, 1 inserts and 2 deletes. Add and insert respond to kind 1,
// delete to kind 2.
bool TQmrChainShape::RunPointCommand(int index, int kind, TPoint P) {
    if (index == 0 && kind == 1) {
        // The full-array check must come first, because AddPoint itself would ignore the press
        // silently.
        if (PointCount >= MaxChainPoints) return false;  // the array is full: the press is ignored
        AddPoint(P);
        return true;
    }
    if (index == 1 && kind == 1) {
        if (PointCount >= MaxChainPoints) return false;
        int j;
        TPoint h;
        // A press off the chain inserts nothing.
        if (!PtOnPolyline(P, UsedPoints(), j, h)) return false;
        // Points j … PointCount−1 shift up one slot and the hit point takes slot j. The full check
        // above keeps the shifted last point inside the array.
        std::copy_backward(Points.begin() + j, Points.begin() + PointCount,
                           Points.begin() + PointCount + 1);
        Points[size_t(j)] = h;
        ++PointCount;
        return true;
    }
    if (index == 2 && kind == 2) {
        // For a delete, the point index travels in P.X and not as a position.
        const int k = P.X;
        if (k < 0 || k >= PointCount) return false;
        // Later points shift down one slot over k, so the used points stay contiguous.
        std::copy(Points.begin() + k + 1, Points.begin() + PointCount, Points.begin() + k);
        --PointCount;
        return true;
    }
    return false;
}

void TQmrChainShape::ApplyMethod(int index, int kind, TPoint P) {
    if (RunPointCommand(index, kind, P)) TQmrMapCom::ApplyMethod(index, kind, P);
}

void TQmrChainShape::SelectOutlinePen(TCanvas& canvas, int mode) const {
    canvas.Pen().Assign(Pen);
    canvas.Brush().SetStyle(bsClear);
    canvas.Pen().SetMode(pmCopy);
    // NotXor means drawing the same red outline twice restores what lay beneath, so creating and
    // selected outlines can be erased by drawing them again.
    if (mode == dmCreating || mode == dmSelected) {
        canvas.Pen().SetColor(clRed);
        canvas.Pen().SetMode(pmNotXor);
    }
}

void TQmrChainShape::DrawTracking(TCanvas& canvas, int count) {
    // count is the number of points placed so far. Only the segment from point count−2 to count−1
    // is drawn, so a second call with the same count erases it under NotXor.
    if (PointCount < 2 || count < 2 || count > MaxChainPoints) return;
    canvas.Pen().Assign(Pen);
    canvas.Brush().SetStyle(bsClear);
    canvas.Pen().SetMode(pmNotXor);
    canvas.Pen().SetColor(clRed);
    const TPoint a = MapToScreenPt(Points[size_t(count - 2)], false);
    const TPoint b = MapToScreenPt(Points[size_t(count - 1)], false);
    canvas.MoveTo(a.X, a.Y);
    canvas.LineTo(b.X, b.Y);
}

QString TQmrChainShape::SegmentHint(TPoint from, TPoint to) {
    // The length is divided by 1000, rounded, then multiplied by 100. For example, 12345 →
    // Round(12.345) = 12 → 1200.
    const auto len = Round(double(SegmentLength(to, from)) / 1000) * 100;
    const auto deg = Round(double(SegmentAngle(from, to)) * 180 / std::numbers::pi);
    return QStringLiteral("当前线段长度：%1mm, 角度：%2 度").arg(len).arg(deg);
}

void TQmrChainShape::TrackPoint(int index, TPoint P) {
    // Index 0 is refused because the hint measures from point index−1. TrackPoint moves a slot but
    // leaves PointCount unchanged.
    if (index < 1 || index >= MaxChainPoints) return;
    Points[size_t(index)] = ScreenToMapPt(P, false);
    DoMapHint(SegmentHint(Points[size_t(index - 1)], Points[size_t(index)]));
}

void TQmrChainShape::AddPoint(TPoint P) {
    if (PointCount >= MaxChainPoints) return;
    // The count grows first, so the press lands in the new last slot.
    ++PointCount;
    Points[size_t(PointCount - 1)] = ScreenToMapPt(P, true);
}

void TQmrChainShape::OffsetBy(TPoint D) {
    // A move past what a plan can hold leaves the chain where it is.
    for (TPoint p : UsedPoints())
        if (!InMapRange(int64_t(p.X) + D.X) || !InMapRange(int64_t(p.Y) + D.Y)) return;
    // The range check above covers every point before any is moved, so the chain moves whole or
    // not at all.
    for (int i = 0; i < PointCount; ++i) Points[size_t(i)] = Points[size_t(i)] + D;
}

bool TQmrChainShape::FinishCreate() {
    // Only consecutive equal points are dropped, such as a double click stored twice. A chain left
    // with fewer than two points is refused.
    PointCount = RemoveRepeatedPoints({Points.data(), size_t(PointCount)});
    return PointCount >= 2;
}

void TQmrChainShape::WriteChain(QIODevice& s) const {
    // The count and the points are public fields: what lies beyond the reader's ranges is
    // written at their edge.
    const int n = std::clamp(PointCount, 0, MaxChainPoints);
    WriteInt32(s, n);
    for (int i = 0; i < n; ++i) {
        WriteMapInt32(s, Points[size_t(i)].X);
        WriteMapInt32(s, Points[size_t(i)].Y);
    }
}

bool TQmrChainShape::ReadChain(QIODevice& s) {
    int32_t n;
    if (!ReadInt32(s, n)) return false;
    // A count outside the array is a damaged record: nothing may be written past it.
    if (n < 0 || n > MaxChainPoints) return false;
    // Points are read into a scratch array, so a short or damaged record leaves the shape's points
    // and count as they were.
    std::array<TPoint, MaxChainPoints> pts{};
    for (int i = 0; i < n; ++i) {
        int32_t x, y;
        if (!ReadMapInt32(s, x) || !ReadMapInt32(s, y)) return false;
        pts[size_t(i)] = {x, y};
    }
    Points = pts;
    PointCount = n;
    return true;
}

// ---- line ----------------------------------------------------------------------------------

TQMRLine::TQMRLine(TPlaneMapModel* AMap, std::span<const TPoint> P)
    : TQmrChainShape(AMap, P, 1, 3) {}

void TQMRLine::SetShowWord(const QString& s) {
    if (s == ShowWord) return;
    ShowWord = s;
    DoChanged();
}

void TQMRLine::Draw(TCanvas& canvas, int mode) {
    // ShowWord empty means a plain polyline; otherwise the chain is cut into 50-pixel pieces with
    // the word between them.
    if (PointCount < 1) return;
    TQmrMapCom::Draw(canvas, mode);
    const auto q = ScreenPoints();
    SelectOutlinePen(canvas, mode);
    if (ShowWord.isEmpty())
        canvas.Polyline(q);
    else
        DrawLabelledPolyline(canvas, q, ShowWord, 50);
}

void TQMRLine::DrawLabelledPolyline(TCanvas& canvas, std::span<const TPoint> q,
                                    const QString& text, int pieceLength) {
    TFont& font = canvas.Font();
    // The text size is measured with this font, so font, size and colour must be set before
    // TextWidth and TextHeight.
    font.SetName(QStringLiteral("宋体"));
    font.SetSize(10);
    font.SetColor(clBackground);  // the desktop colour, not the pen's: as the plans show it
    canvas.Brush().SetStyle(bsClear);
    const int tw = canvas.TextWidth(text), th = canvas.TextHeight(text);
    // Only pieces and labels whose ink can reach the padded clip box are made; the rest keep their
    // places along the chain.
    const TRect visible = paddedClipBox(canvas);
    const TLabelledLineLayout l =
        LayOutLabelledPolyline(q, tw, th, pieceLength, &visible, canvas.Pen().Width());
    for (const TLineSegment& s : l.Pieces) {
        canvas.MoveTo(s.From.X, s.From.Y);
        canvas.LineTo(s.To.X, s.To.Y);
    }
    for (const TPlacedLabel& t : l.Labels) {
        font.SetEscapement(t.Escapement);
        canvas.TextOut(t.Origin.X, t.Origin.Y, text);
    }
    // The escapement is reset so text drawn later on this canvas is not rotated.
    font.SetEscapement(0);
}

// The record order is base, pen, word, chain; LoadFromStream reads the same fields in the same
// order.
void TQMRLine::SaveToStream(QIODevice& s) const {
    TQmrMapCom::SaveToStream(s);
    WritePen(s, Pen);
    WriteStreamString(s, ShowWord);
    WriteChain(s);
}

bool TQMRLine::LoadFromStream(QIODevice& s) {
    return TQmrMapCom::LoadFromStream(s) && ReadPen(s, Pen) && ReadStreamString(s, ShowWord) &&
           ReadChain(s);
}

// ---- Bezier curve --------------------------------------------------------------------------

TQMRCurve::TQMRCurve(TPlaneMapModel* AMap, std::span<const TPoint> P)
    : TQmrChainShape(AMap, P, 5, 0) {}

void TQMRCurve::Draw(TCanvas& canvas, int mode) {
    // A curve needs its start and end. The dotted control polygon shows in creating and selected
    // modes, and the curve itself only once all four points exist.
    if (PointCount < 2) return;
    TQmrMapCom::Draw(canvas, mode);
    const auto q = ScreenPoints();
    SelectOutlinePen(canvas, mode);
    if (mode == dmCreating || mode == dmSelected) {
        canvas.Pen().SetStyle(psDot);
        canvas.Pen().SetWidth(1);
        canvas.Polyline(q);  // the control polygon
        // The dotted one-pixel setting is undone so the curve is drawn in the shape's own pen.
        canvas.Pen().SetStyle(Pen.Style());
        canvas.Pen().SetWidth(Pen.Width());
    }
    if (q.size() == 4) canvas.PolyBezier(q);
}

// The shape's MethodCount is 0, so the point commands are not run and the call goes straight to
// the base.
void TQMRCurve::ApplyMethod(int index, int kind, TPoint P) {
    TQmrMapCom::ApplyMethod(index, kind, P);
}

void TQMRCurve::DrawTracking(TCanvas& canvas, int count) {
    if (PointCount < 2 || count < 2 || count > MaxChainPoints) return;
    canvas.Pen().Assign(Pen);
    canvas.Brush().SetStyle(bsClear);
    canvas.Pen().SetMode(pmNotXor);
    canvas.Pen().SetColor(clRed);
    canvas.Pen().SetStyle(psDot);
    canvas.Pen().SetWidth(1);
    const TPoint a = MapToScreenPt(Points[size_t(count - 2)], false);
    const TPoint b = MapToScreenPt(Points[size_t(count - 1)], false);
    canvas.MoveTo(a.X, a.Y);
    canvas.LineTo(b.X, b.Y);
}

// The constructor leaves PointCount at 2. The first press raises it to 3 and writes the press into
// slots 3 and 2.
void TQMRCurve::AddPoint(TPoint P) {
    // The press is stored one past the new last point: the second press becomes the end
    // point (slot 3) while slot 2 goes on following the mouse.
    if (PointCount >= MaxChainPoints - 1) return;
    ++PointCount;
    const TPoint m = ScreenToMapPt(P, true);
    Points[size_t(PointCount)] = m;
    // The control point that follows the mouse from now on starts at the press rather than
    // wherever its slot was, so the rubber band never reaches to the map origin.
    if (PointCount == 3) Points[2] = m;
}

// Anything but four distinct consecutive points makes no Bezier and is refused.
bool TQMRCurve::FinishCreate() {
    PointCount = RemoveRepeatedPoints({Points.data(), size_t(PointCount)});
    return PointCount == 4;
}

// A curve's record has no count: exactly four points follow the pen, written as plain int32.
void TQMRCurve::SaveToStream(QIODevice& s) const {
    TQmrMapCom::SaveToStream(s);
    WritePen(s, Pen);
    for (int i = 0; i < 4; ++i) {
        WriteInt32(s, Points[size_t(i)].X);
        WriteInt32(s, Points[size_t(i)].Y);
    }
}

bool TQMRCurve::LoadFromStream(QIODevice& s) {
    if (!TQmrMapCom::LoadFromStream(s) || !ReadPen(s, Pen)) return false;
    for (int i = 0; i < 4; ++i) {
        int32_t x, y;
        if (!ReadInt32(s, x) || !ReadInt32(s, y)) return false;
        Points[size_t(i)] = {x, y};
    }
    // Loading always yields a full four-point curve.
    PointCount = 4;
    return true;
}

// ---- polygon -------------------------------------------------------------------------------

TQMRMuliangle::TQMRMuliangle(TPlaneMapModel* AMap, std::span<const TPoint> P)
    : TQmrChainShape(AMap, P, 6, 3) {
    // A polygon also takes the model's default brush, as its own copy.
    Brush.Assign(AMap->DefaultBrush);
    SetBrush(&Brush);
}

void TQMRMuliangle::Draw(TCanvas& canvas, int mode) {
    if (PointCount < 1) return;
    TQmrMapCom::Draw(canvas, mode);
    const auto q = ScreenPoints();
    canvas.Pen().Assign(Pen);
    canvas.Brush().Assign(Brush);
    // The polygon is not recoloured red like the outline shapes; only the pen mode changes, so a
    // second draw while selected removes it.
    canvas.Pen().SetMode(mode == dmCreating || mode == dmSelected ? pmNotXor : pmCopy);
    canvas.Polygon(q);
}

void TQMRMuliangle::SaveToStream(QIODevice& s) const {
    TQmrMapCom::SaveToStream(s);
    WritePen(s, Pen);
    WriteBrush(s, Brush);
    WriteChain(s);
}

bool TQMRMuliangle::LoadFromStream(QIODevice& s) {
    return TQmrMapCom::LoadFromStream(s) && ReadPen(s, Pen) && ReadBrush(s, Brush) &&
           ReadChain(s);
}

// ---- enclosure wall ------------------------------------------------------------------------

TQMRWeiQiang::TQMRWeiQiang(TPlaneMapModel* AMap, std::span<const TPoint> P)
    : TQmrChainShape(AMap, P, 101, 3) {}

void TQMRWeiQiang::SetLineType(uint16_t v) {
    if (v == LineType) return;
    LineType = v;
    DoChanged();
}

// The wall is the polyline plus a tick every 10 pixels, drawn with the same pen.
void TQMRWeiQiang::Draw(TCanvas& canvas, int mode) {
    if (PointCount < 1) return;
    TQmrMapCom::Draw(canvas, mode);
    const auto q = ScreenPoints();
    SelectOutlinePen(canvas, mode);
    canvas.Polyline(q);
    DrawTicks(canvas, q, 10, kTickLength);
}

void TQMRWeiQiang::DrawTicks(TCanvas& canvas, std::span<const TPoint> q, int spacing, int length) {
    const TRect visible = paddedClipBox(canvas);
    for (const TLineSegment& t : WallTicks(q, spacing, length, canvas.Pen().Width(), &visible)) {
        canvas.MoveTo(t.From.X, t.From.Y);
        canvas.LineTo(t.To.X, t.To.Y);
    }
}

void TQMRWeiQiang::SaveToStream(QIODevice& s) const {
    TQmrMapCom::SaveToStream(s);
    WritePen(s, Pen);
    // The 16-bit line type is written through a signed cast and read back through an unsigned
    // cast, so its bit pattern survives unchanged.
    WriteInt16(s, static_cast<int16_t>(LineType));
    WriteChain(s);
}

bool TQMRWeiQiang::LoadFromStream(QIODevice& s) {
    int16_t lt;
    if (!TQmrMapCom::LoadFromStream(s) || !ReadPen(s, Pen) || !ReadInt16(s, lt)) return false;
    LineType = static_cast<uint16_t>(lt);
    return ReadChain(s);
}

// ---- factory -------------------------------------------------------------------------------

void RegisterPolylineShapes(TPlaneMapModel& map) {
    // Each kind number here matches the MapID the class's constructor passes to the chain base, so
    // a saved record is rebuilt as the same class.
    map.RegisterKind(1, [](TPlaneMapModel* m, std::span<const TPoint> p) {
        return std::make_unique<TQMRLine>(m, p);
    });
    map.RegisterKind(5, [](TPlaneMapModel* m, std::span<const TPoint> p) {
        return std::make_unique<TQMRCurve>(m, p);
    });
    map.RegisterKind(6, [](TPlaneMapModel* m, std::span<const TPoint> p) {
        return std::make_unique<TQMRMuliangle>(m, p);
    });
    map.RegisterKind(101, [](TPlaneMapModel* m, std::span<const TPoint> p) {
        return std::make_unique<TQMRWeiQiang>(m, p);
    });
}

// ---- property dialogs ------------------------------------------------------------------------

void TQMRLine::EditProperties() {
    // Each dialog hook is checked before it is called, so a model without that dialog gives false
    // here.
    RunPropertyDialog([this] { return Map->ShapeDialogs.EditLine && Map->ShapeDialogs.EditLine(*this); });
}

void TQMRCurve::EditProperties() {
    RunPropertyDialog([this] {
        return Map->ShapeDialogs.EditPen &&
               Map->ShapeDialogs.EditPen(Pen, QStringLiteral("编辑曲线属性"));
    });
}

void TQMRMuliangle::EditProperties() {
    RunPropertyDialog([this] {
        return Map->ShapeDialogs.EditPenAndBrush &&
               Map->ShapeDialogs.EditPenAndBrush(Pen, Brush, QStringLiteral("编辑多边形属性"));
    });
}

void TQMRWeiQiang::EditProperties() {
    RunPropertyDialog([this] { return Map->ShapeDialogs.EditPen && Map->ShapeDialogs.EditPen(Pen, QString()); });
}

}  // namespace layoutpad
