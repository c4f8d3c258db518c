/*
 * Shapes defined by a two-corner box on a plan: an ellipse, a rectangle, a rounded rectangle and
 * an arc, all built on TBoxMapCom. The base keeps the corners in map units as they were drawn
 * (BoxX1/BoxY1 and BoxX2/BoxY2, not ordered), converts them to screen pixels for painting and hit
 * tests, and lays out eight resize handles around them; the rounded rectangle adds handle 8 for
 * its corner size, the arc handles 8 and 9 for its angles. A handle drag is BeginHandleDrag, then
 * MoveHandle calls, then EndHandleDrag, which fixes which field each dragged side writes. Each
 * shape's record is the base record, its pen (and brush), the four corners and its own extras,
 * read back in the same order, and RegisterBoxShapes ties each kind number to its constructor.
 */
#include "boxshapes.h"

#include <cmath>

#include "geometry.h"
#include "planemapmodel.h"
#include "rounding.h"
#include "streamio.h"

namespace layoutpad {

namespace {
// Handle layout: which corner coordinate (0 first, 1 middle, 2 second) and the outward push.
struct HandleSpec {
    int xs, ys, px, py;
};
// Handles go clockwise from the first corner: 0 at (x1, y1), 1 the middle of the y1 side, 2 at
// (x2, y1), and on round to 7, the middle of the x1 side; corner handles push out diagonally, side
// handles straight out.
constexpr HandleSpec kHandles[8] = {{0, 0, -1, -1}, {1, 0, 0, -1}, {2, 0, 1, -1}, {2, 1, 1, 0},
                                    {2, 2, 1, 1},   {1, 2, 0, 1},  {0, 2, -1, 1}, {0, 1, -1, 0}};

// Selector 0 gives a, 2 gives b, anything else the midpoint rounded toward zero, e.g. pick(1, 10,
// 15) is 12.
int pick(int sel, int a, int b) { return sel == 0 ? a : sel == 2 ? b : (a + b) / 2; }
}  // namespace

// ---- TBoxMapCom ------------------------------------------------------------------------------

TBoxMapCom::TBoxMapCom(TPlaneMapModel* AMap, std::span<const TPoint> Points)
    : TQmrMapCom(AMap, Points) {
    // With no points the box keeps its default corners; with one point both corners sit on it, a
    // box of no size.
    if (Points.empty()) return;
    const TPoint a = ScreenToMapPt(Points[0], false);
    const TPoint b = ScreenToMapPt(Points.size() > 1 ? Points[1] : Points[0], false);
    SetBox(a.X, a.Y, b.X, b.Y);
}

// Takes 64-bit values so sums such as OffsetBy's are checked before narrowing; if any coordinate
// is out of the map range nothing is stored and false is returned.
bool TBoxMapCom::SetBox(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    if (!InMapRange(x1) || !InMapRange(y1) || !InMapRange(x2) || !InMapRange(y2)) return false;
    BoxX1 = static_cast<int>(x1);
    BoxY1 = static_cast<int>(y1);
    BoxX2 = static_cast<int>(x2);
    BoxY2 = static_cast<int>(y2);
    return true;
}

TRect TBoxMapCom::PixelBox() const {
    // Unrotated corners: the plan's conversion alone (every paint asks this of each box).
    return {Map->MapToScreen({Left(), Top()}), Map->MapToScreen({Right(), Bottom()})};
}

// Bounds and the rectangle test both use the unrotated pixel box.
TRect TBoxMapCom::GetBounds() const { return PixelBox(); }

bool TBoxMapCom::IntersectsRect(const TRect& R) const { return R.Intersects(PixelBox()); }

void TBoxMapCom::HandleBox(int& x1, int& y1, int& x2, int& y2) const {
    // Normalised handles sit on Left/Top/Right/Bottom; otherwise on the raw fields, so handle 0
    // follows (BoxX1, BoxY1) even when that corner is the lower right.
    if (NormalisedHandles()) {
        x1 = Left();
        y1 = Top();
        x2 = Right();
        y2 = Bottom();
        return;
    }
    x1 = BoxX1;
    y1 = BoxY1;
    x2 = BoxX2;
    y2 = BoxY2;
}

TPoint TBoxMapCom::GetHandlePos(int I) const {
    // Indices outside 0 to 7 give (0, 0).
    if (I < 0 || I > 7) return {0, 0};
    int x1, y1, x2, y2;
    HandleBox(x1, y1, x2, y2);
    const HandleSpec& h = kHandles[I];
    const int m = HandleMargin();
    // The picked map point is converted with the true flag, then pushed out by the margin in
    // pixels: with margin 3, handle 2 converted to (100, 50) lands at (103, 47).
    const TPoint p = MapToScreenPt({pick(h.xs, x1, x2), pick(h.ys, y1, y2)}, true);
    return {p.X + h.px * m, p.Y + h.py * m};
}

TCursor TBoxMapCom::GetHandleCursor(int I) const {
    // Opposite handles share a cursor; any other index gets crSizeAll.
    switch (I) {
        case 0: case 4: return crSizeNWSE;
        case 1: case 5: return crSizeNS;
        case 2: case 6: return crSizeNESW;
        case 3: case 7: return crSizeWE;
        default: return crSizeAll;
    }
}

void TBoxMapCom::MoveHandle(int I, TPoint P) {
    if (I < 0 || I > 7) return;
    const HandleSpec& h = kHandles[I];
    const int m = HandleMargin();
    // The margin push is taken off before converting back, undoing GetHandlePos, so a handle
    // grabbed where it is drawn does not jump.
    const TPoint q = ScreenToMapPt({P.X - h.px * m, P.Y - h.py * m}, true);
    // Handles placed on the normalised box move the side they sit on, whichever field holds it.
    const bool norm = NormalisedHandles();
    // The field is bound when a drag starts, so a side dragged across the other keeps following.
    if (dragHandle_ != I) {
        // Without a BeginHandleDrag for this handle, the ordering is taken afresh on every call.
        x1Low_ = BoxX1 <= BoxX2;
        y1Low_ = BoxY1 <= BoxY2;
    }
    auto field = [&](int sel, int& f1, int& f2, bool firstLow) -> int* {
        // Selector 1 is the middle of a side: that coordinate is left alone, so handle 1 moves
        // only Y and handle 3 only X.
        if (sel == 1) return nullptr;
        if (!norm) return sel == 0 ? &f1 : &f2;
        // Normalised, selector 0 means the low side and writes whichever field was low when bound:
        // BoxX1 = 500, BoxX2 = 100 gives x1Low_ false, so handle 0 writes BoxX2.
        return (sel == 0) == firstLow ? &f1 : &f2;
    };
    // Edits copies, so SetBox accepts or rejects all four together.
    int x1 = BoxX1, y1 = BoxY1, x2 = BoxX2, y2 = BoxY2;
    auto setX = [&](int sel) {
        if (int* f = field(sel, x1, x2, x1Low_)) *f = q.X;
    };
    auto setY = [&](int sel) {
        if (int* f = field(sel, y1, y2, y1Low_)) *f = q.Y;
    };
    setX(h.xs);
    setY(h.ys);
    // DoChanged runs only when the new corners are in the map range; otherwise the box stays as it
    // was.
    if (SetBox(x1, y1, x2, y2)) DoChanged();
}

void TBoxMapCom::BeginHandleDrag(int I) {
    // Binds the orientation for this drag; MoveHandle keeps it until EndHandleDrag resets
    // dragHandle_ to -1 or another handle is moved.
    x1Low_ = BoxX1 <= BoxX2;
    y1Low_ = BoxY1 <= BoxY2;
    dragHandle_ = I;
}

void TBoxMapCom::EndHandleDrag() { dragHandle_ = -1; }

QString TBoxMapCom::SizeHint() const {
    // Each side is divided by 1000, rounded, then multiplied by 100: a side of 25400 shows as
    // 2500.
    const int64_t dx = Round(std::abs(BoxX2 - BoxX1) / 1000.0) * 100;
    const int64_t dy = Round(std::abs(BoxY2 - BoxY1) / 1000.0) * 100;
    return HintLabelX() + QString::number(dx) + HintLabelY() + QString::number(dy) +
           QStringLiteral(" mm");
}

void TBoxMapCom::TrackPoint(int, TPoint P) {
    // The first corner stays put and the second follows the pointer; an out-of-range point leaves
    // the box as it was, but the hint is still shown.
    const TPoint q = ScreenToMapPt(P, false);
    SetBox(BoxX1, BoxY1, q.X, q.Y);
    DoMapHint(SizeHint());
}

void TBoxMapCom::OffsetBy(TPoint D) {
    // A move past what a plan can hold leaves the box where it is.
    SetBox(int64_t(BoxX1) + D.X, int64_t(BoxY1) + D.Y, int64_t(BoxX2) + D.X, int64_t(BoxY2) + D.Y);
}

bool TBoxMapCom::HitOutline(TPoint P) const {
    // Corners are converted with the true flag, in Left/Top, Right/Top, Right/Bottom, Left/Bottom
    // order, so the test follows the outline as drawn.
    const TPoint c[5] = {MapToScreenPt({Left(), Top()}, true), MapToScreenPt({Right(), Top()}, true),
                         MapToScreenPt({Right(), Bottom()}, true),
                         MapToScreenPt({Left(), Bottom()}, true), {}};
    // Repeating the first corner closes the outline into four edges.
    TPoint pts[5] = {c[0], c[1], c[2], c[3], c[0]};
    for (int i = 0; i < 4; ++i) {
        const TPoint a = pts[i], b = pts[i + 1];
        const bool vertical = a.X == b.X, horizontal = a.Y == b.Y;
        // A point outside an edge's span is skipped, except across a vertical or horizontal edge's
        // own line, so hits stop at each edge's ends.
        if (!vertical && (P.X < std::min(a.X, b.X) || P.X > std::max(a.X, b.X))) continue;
        if (!horizontal && (P.Y < std::min(a.Y, b.Y) || P.Y > std::max(a.Y, b.Y))) continue;
        bool hit;
        if (vertical) {
            // Vertical and horizontal edges compare one coordinate: up to 2 pixels away is a hit.
            hit = std::abs(a.X - P.X) < 3;
        } else if (horizontal) {
            hit = std::abs(a.Y - P.Y) < 3;
        } else {
            // Other edges use the distance to the line y = s·x + t: for edge (0,0)-(10,10), s is 1
            // and t is 0, and P = (5, 7) is |5 − 7| / √2 ≈ 1.41 away, which rounds to 1 and hits.
            const float s = float(b.Y - a.Y) / float(b.X - a.X);
            const float t = float(a.Y - a.X * double(s));
            hit = Round(std::fabs(double(s) * P.X - P.Y + t) / std::sqrt(double(s) * s + 1)) < 3;
        }
        if (hit) return true;
    }
    return false;
}

void TBoxMapCom::PixelGeometry(double& A, double& B, TPoint& G) const {
    // Half width and height in map units, by integer division, converted as a point with the false
    // flag; G is the box centre on screen.
    const int a = (Right() - Left()) / 2, b = (Bottom() - Top()) / 2;
    const TPoint ab = MapToScreenPt({a, b}, false);
    A = ab.X;
    B = ab.Y;
    G = MapToScreenPt({(Left() + Right()) / 2, (Top() + Bottom()) / 2}, false);
}

bool TBoxMapCom::RingHit(TPoint P, TPoint& p, TPoint& G) const {
    double A, B;
    PixelGeometry(A, B, G);
    // The pointer is turned back by RotateAngle, so the ring is tested in the box's unrotated
    // frame; p and G are handed back for callers that need the pointer's angle.
    p = RotatePoint(P, -TenthsToRadians(RotateAngle));
    const int m = HandleMargin();
    // A degenerate ring (half extent equal to the margin) is never hit rather than divided by.
    if (A - m == 0 || B - m == 0) return false;
    const double dx = p.X - G.X, dy = p.Y - G.Y;
    // A hit lies on or outside the ellipse shrunk by the margin and inside the one grown by it,
    // each with 5% slack: with A = B = 50 and margin 3, a point 50 away scores 1.13 and 0.89 and
    // hits, one 45 away scores 0.92 and misses.
    const double inner = dx * dx / ((A - m) * (A - m)) + dy * dy / ((B - m) * (B - m));
    if (inner < 0.95) return false;
    const double outer = dx * dx / ((A + m) * (A + m)) + dy * dy / ((B + m) * (B + m));
    return outer <= 1.05;
}

bool TBoxMapCom::SaveCorners(QIODevice& s) const {
    // Raw fields in X1, Y1, X2, Y2 order, so the box's drawing direction survives a save;
    // LoadCorners reads the same order.
    WriteMapInt32(s, BoxX1);
    WriteMapInt32(s, BoxY1);
    WriteMapInt32(s, BoxX2);
    WriteMapInt32(s, BoxY2);
    return true;
}

bool TBoxMapCom::LoadCorners(QIODevice& s) {
    // Read into a buffer first, so a short stream leaves the fields untouched.
    int32_t v[4];
    for (int32_t& x : v)
        if (!ReadMapInt32(s, x)) return false;
    BoxX1 = v[0];
    BoxY1 = v[1];
    BoxX2 = v[2];
    BoxY2 = v[3];
    return true;
}

// ---- drawing helpers -------------------------------------------------------------------------

namespace {
void applyLook(TCanvas& c, const TPen& pen, const TBrush* brush, int mode) {
    c.Pen().Assign(pen);
    // A null brush clears the fill, for outlines such as the arc.
    if (brush)
        c.Brush().Assign(*brush);
    else
        c.Brush().SetStyle(bsClear);
    if (mode == dmPlain) {
        c.Pen().SetMode(pmCopy);
    } else {
        // Any mode but dmPlain draws red in not-xor mode, where drawing the same shape twice
        // restores the pixels under it.
        c.Pen().SetColor(clRed);
        c.Pen().SetMode(pmNotXor);
    }
}
}  // namespace

// ---- TQmrEllipse -----------------------------------------------------------------------------

TQmrEllipse::TQmrEllipse(TPlaneMapModel* AMap, std::span<const TPoint> Points)
    : TBoxMapCom(AMap, Points) {
    // Copies the map's default pen and brush into the shape's own members and registers their
    // addresses; MapID 2 matches the kind RegisterBoxShapes gives this class.
    Pen.Assign(AMap->DefaultPen);
    SetPen(&Pen);
    Brush.Assign(AMap->DefaultBrush);
    SetBrush(&Brush);
    MapID = 2;
}

bool TQmrEllipse::HitTest(TPoint P) const {
    TPoint p, G;
    // Only the ring around the outline hits; the inside of the ellipse does not.
    return RingHit(P, p, G);
}

void TQmrEllipse::Draw(TCanvas& canvas, int mode) {
    TQmrMapCom::Draw(canvas, mode);
    // The base draw runs first, then the shape's own look replaces the canvas pen and brush.
    applyLook(canvas, Pen, &Brush, mode);
    const TRect r = PixelBox();
    canvas.Ellipse(r.Left, r.Top, r.Right, r.Bottom);
}

void TQmrEllipse::SaveToStream(QIODevice& s) const {
    // Record order is base, pen, brush, corners; LoadFromStream reads that order and stops at the
    // first failed read.
    TQmrMapCom::SaveToStream(s);
    WritePen(s, Pen);
    WriteBrush(s, Brush);
    SaveCorners(s);
}

bool TQmrEllipse::LoadFromStream(QIODevice& s) {
    return TQmrMapCom::LoadFromStream(s) && ReadPen(s, Pen) && ReadBrush(s, Brush) && LoadCorners(s);
}

// ---- TQMRRectangle ---------------------------------------------------------------------------

TQMRRectangle::TQMRRectangle(TPlaneMapModel* AMap, std::span<const TPoint> Points)
    : TBoxMapCom(AMap, Points) {
    Pen.Assign(AMap->DefaultPen);
    SetPen(&Pen);
    Brush.Assign(AMap->DefaultBrush);
    SetBrush(&Brush);
    MapID = 3;
}

void TQMRRectangle::Draw(TCanvas& canvas, int mode) {
    TQmrMapCom::Draw(canvas, mode);
    applyLook(canvas, Pen, &Brush, mode);
    canvas.Rectangle(PixelBox());
}

// Same record layout as the ellipse's.
void TQMRRectangle::SaveToStream(QIODevice& s) const {
    TQmrMapCom::SaveToStream(s);
    WritePen(s, Pen);
    WriteBrush(s, Brush);
    SaveCorners(s);
}

bool TQMRRectangle::LoadFromStream(QIODevice& s) {
    return TQmrMapCom::LoadFromStream(s) && ReadPen(s, Pen) && ReadBrush(s, Brush) && LoadCorners(s);
}

// ---- TQMRRoundRectRangle ---------------------------------------------------------------------

TQMRRoundRectRangle::TQMRRoundRectRangle(TPlaneMapModel* AMap, std::span<const TPoint> Points)
    : TQMRRectangle(AMap, Points) {
    // Keeps the rectangle's pen, brush and record, adding its own kind number and a corner size.
    MapID = 4;
}

// The rounded corners belong to the ordered box, so handles sit on its sides rather than on the
// raw fields.
bool TQMRRoundRectRangle::NormalisedHandles() const { return true; }

TPoint TQMRRoundRectRangle::GetHandlePos(int I) const {
    // Handle 8 sits a quarter of the corner size in from the top left: a 400 by 200 corner on a
    // box at (0, 0) puts it at map (100, 50).
    if (I == 8) return MapToScreenPt({Left() + CornerWidth / 4, Top() + CornerHeight / 4}, true);
    return TBoxMapCom::GetHandlePos(I);
}

TCursor TQMRRoundRectRangle::GetHandleCursor(int I) const {
    return I == 8 ? crSizeAll : TBoxMapCom::GetHandleCursor(I);
}

void TQMRRoundRectRangle::MoveHandle(int I, TPoint P) {
    if (I != 8) {
        TBoxMapCom::MoveHandle(I, P);
        return;
    }
    const TPoint q = ScreenToMapPt(P, true);
    // Within the box, and within what the plan reader takes.
    auto corner = [](int64_t v, int64_t side) {
        // Clamped from 0 up to the side, and never above kMaxMapValue.
        return static_cast<int>(std::clamp<int64_t>(v, 0, std::min<int64_t>(side, kMaxMapValue)));
    };
    // Inverse of handle 8's placement: with Left 0 and Right 1000, q.X = 100 gives 400 and q.X =
    // 300 gives 1200, clamped to 1000.
    CornerWidth = corner(4 * (int64_t(q.X) - Left()), int64_t(Right()) - Left());
    CornerHeight = corner(4 * (int64_t(q.Y) - Top()), int64_t(Bottom()) - Top());
    DoChanged();
}

void TQMRRoundRectRangle::TrackPoint(int Index, TPoint P) {
    const TPoint q = ScreenToMapPt(P, false);
    SetBox(BoxX1, BoxY1, q.X, q.Y);
    // Each step resets the corners to a quarter of the box: a 2000 by 800 box gets 500 by 200; if
    // SetBox refused the point, the old box sets them.
    CornerWidth = static_cast<int>(std::abs(int64_t(BoxX1) - BoxX2) / 4);
    CornerHeight = static_cast<int>(std::abs(int64_t(BoxY1) - BoxY2) / 4);
    (void)Index;
    DoMapHint(SizeHint());
}

void TQMRRoundRectRangle::Draw(TCanvas& canvas, int mode) {
    TQmrMapCom::Draw(canvas, mode);
    applyLook(canvas, Pen, &Brush, mode);
    const TRect r = PixelBox();
    // The corner size, in map units, is converted as a point with the false flag and passed as
    // RoundRect's corner ellipse width and height.
    const TPoint corner = MapToScreenPt({CornerWidth, CornerHeight}, false);
    canvas.RoundRect(r.Left, r.Top, r.Right, r.Bottom, corner.X, corner.Y);
}

void TQMRRoundRectRangle::SaveToStream(QIODevice& s) const {
    TQMRRectangle::SaveToStream(s);
    // Appended after the rectangle record, so the rectangle reader's order must not change.
    WriteMapInt32(s, CornerWidth);
    WriteMapInt32(s, CornerHeight);
}

bool TQMRRoundRectRangle::LoadFromStream(QIODevice& s) {
    int32_t w, h;
    // Read into locals, so on any failure the corner size stays as it was.
    if (!TQMRRectangle::LoadFromStream(s) || !ReadMapInt32(s, w) || !ReadMapInt32(s, h)) return false;
    CornerWidth = w;
    CornerHeight = h;
    return true;
}

// ---- TQmrArc ---------------------------------------------------------------------------------

TQmrArc::TQmrArc(TPlaneMapModel* AMap, std::span<const TPoint> Points) : TBoxMapCom(AMap, Points) {
    // An outline only: the arc keeps no brush and is drawn with none.
    Pen.Assign(AMap->DefaultPen);
    SetPen(&Pen);
    MapID = 9;
}

TPoint TQmrArc::AnglePoint(int Angle) const {
    double A, B;
    TPoint G;
    PixelGeometry(A, B, G);
    // Angles are in tenths of a degree: 900 is 90°.
    const double th = Angle * 3.14159265358979323846 / 1800;
    const double c = std::cos(th), s = std::sin(th);
    // The ray from the centre at that angle meets the ellipse at radius A·B / D: with A = 100, B =
    // 50 and angle 900, D is 100 and the point is (G.X, G.Y + 50).
    const double D = std::sqrt(B * B * c * c + A * A * s * s);
    // A flat ellipse has no ray intersection to divide out: take its parametric point instead.
    if (A == 0 || B == 0 || D == 0)
        return {G.X + static_cast<int>(Round(A * c)), G.Y + static_cast<int>(Round(B * s))};
    return {G.X + static_cast<int>(Round(A * B * c / D)), G.Y + static_cast<int>(Round(A * B * s / D))};
}

bool TQmrArc::HitTest(TPoint P) const {
    TPoint p, G;
    if (!RingHit(P, p, G)) return false;
    // u is p's angle round G; hits are kept to the span from EndAngle to StartAngle.
    const int u = PointAngle(G, p, 0);
    const int S = StartAngle, E = EndAngle;
    // Equal angles count the whole ring.
    if (S == E) return true;
    // When EndAngle is below StartAngle the span lies between them; otherwise it wraps: S = 300, E
    // = 3000 hits at u ≥ 3000 or u ≤ 300.
    if (E < S) return E <= u && u <= S;
    return u >= E || u <= S;
}

void TQmrArc::Draw(TCanvas& canvas, int mode) {
    TQmrMapCom::Draw(canvas, mode);
    applyLook(canvas, Pen, nullptr, mode);
    const TRect r = PixelBox();
    // Arc's start and end rays pass through the points on the ellipse at the two angles.
    const TPoint a = AnglePoint(StartAngle), b = AnglePoint(EndAngle);
    canvas.Arc(r.Left, r.Top, r.Right, r.Bottom, a.X, a.Y, b.X, b.Y);
}

TPoint TQmrArc::GetHandlePos(int I) const {
    // Handles 8 and 9 sit on the arc's ends, found unrotated and then turned by RotateAngle.
    if (I == 8 || I == 9)
        return RotatePoint(AnglePoint(I == 8 ? StartAngle : EndAngle), TenthsToRadians(RotateAngle));
    return TBoxMapCom::GetHandlePos(I);
}

TCursor TQmrArc::GetHandleCursor(int I) const {
    // Every index from 8 up gets the move cursor.
    return I >= 8 ? crSizeAll : TBoxMapCom::GetHandleCursor(I);
}

void TQmrArc::MoveHandle(int I, TPoint P) {
    if (I != 8 && I != 9) {
        TBoxMapCom::MoveHandle(I, P);
        return;
    }
    // The pointer is turned back so the angle is measured in the unrotated frame; the current
    // angle is PointAngle's third argument.
    const TPoint p = RotatePoint(P, -TenthsToRadians(RotateAngle));
    int& angle = I == 8 ? StartAngle : EndAngle;
    angle = PointAngle(GetCenter(), p, angle);
    DoChanged();
}

void TQmrArc::SaveToStream(QIODevice& s) const {
    TQmrMapCom::SaveToStream(s);
    WritePen(s, Pen);
    SaveCorners(s);
    // Angles follow the corners, written with WriteInt32 rather than the map-value writer.
    WriteInt32(s, StartAngle);
    WriteInt32(s, EndAngle);
}

bool TQmrArc::LoadFromStream(QIODevice& s) {
    int32_t a, b;
    if (!TQmrMapCom::LoadFromStream(s) || !ReadPen(s, Pen) || !LoadCorners(s) || !ReadInt32(s, a) ||
        !ReadInt32(s, b))
        return false;
    StartAngle = a;
    EndAngle = b;
    return true;
}

void RegisterBoxShapes(TPlaneMapModel& map) {
    // Each kind number matches the MapID its class's constructor sets.
    map.RegisterKind(2, [](TPlaneMapModel* m, std::span<const TPoint> p) {
        return std::make_unique<TQmrEllipse>(m, p);
    });
    map.RegisterKind(3, [](TPlaneMapModel* m, std::span<const TPoint> p) {
        return std::make_unique<TQMRRectangle>(m, p);
    });
    map.RegisterKind(4, [](TPlaneMapModel* m, std::span<const TPoint> p) {
        return std::make_unique<TQMRRoundRectRangle>(m, p);
    });
    map.RegisterKind(9, [](TPlaneMapModel* m, std::span<const TPoint> p) {
        return std::make_unique<TQmrArc>(m, p);
    });
}

// ---- property dialogs ------------------------------------------------------------------------

namespace {
bool editPenAndBrush(TPlaneMapModel* map, TPen& pen, TBrush& brush, const char* caption) {
    // With no EditPenAndBrush callback installed, no dialog runs and false is returned.
    return map->ShapeDialogs.EditPenAndBrush &&
           map->ShapeDialogs.EditPenAndBrush(pen, brush, QString::fromUtf8(caption));
}
}  // namespace

void TQmrEllipse::EditProperties() {
    RunPropertyDialog([this] { return editPenAndBrush(Map, Pen, Brush, "编辑椭圆属性"); });
}

void TQMRRectangle::EditProperties() {
    RunPropertyDialog([this] { return editPenAndBrush(Map, Pen, Brush, "编辑矩形属性"); });
}

void TQMRRoundRectRangle::EditProperties() {
    RunPropertyDialog([this] { return editPenAndBrush(Map, Pen, Brush, "编辑圆角矩形属性"); });
}

void TQmrArc::EditProperties() {
    RunPropertyDialog([this] {
        // The arc edits only its pen, through EditPen, with the same rule when no callback is
        // installed.
        return Map->ShapeDialogs.EditPen && Map->ShapeDialogs.EditPen(Pen, QStringLiteral("编辑圆弧属性"));
    });
}

}  // namespace layoutpad
