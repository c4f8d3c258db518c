/*
 * Models a tower crane symbol built from one base point and eight bounded parameters. Each setter,
 * OffsetBy and LoadFromStream rerun CalcGeometry, which fills the fifteen GeometryPoints in map
 * units. Draw recomputes them before painting, and bounds, handles and hit tests all read them.
 * Angles are in tenths of a degree. The stream writes and reads the eight parameters in one fixed
 * order.
 */
#include "tower_crane.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "geometry.h"
#include "planemapmodel.h"
#include "rounding.h"
#include "streamio.h"

namespace layoutpad {

TQmrTaDiao::TQmrTaDiao(TPlaneMapModel* AMap, std::span<const TPoint> Points)
    : TQmrMapCom(AMap, Points) {
    Pen.Assign(AMap->DefaultPen);
    SetPen(&Pen);
    // Kind 100, the same number RegisterTowerCrane registers the factory under.
    MapID = 100;
    CalcGeometry();
}

TPoint TQmrTaDiao::RotateAboutBase(TPoint P, float theta) const {
    const double c = std::cos(theta), s = std::sin(theta);
    const double dx = P.X - BasePoint.X, dy = P.Y - BasePoint.Y;
    return {static_cast<int>(Round(BasePoint.X + dx * c - dy * s)),
            static_cast<int>(Round(BasePoint.Y + dx * s + dy * c))};
}

void TQmrTaDiao::CalcGeometry() {
    const int bx = BasePoint.X, by = BasePoint.Y;
    const int R = jibLength_, C = counterweightOffset_, W = baseWidth_, H = baseDepth_,
              S = counterweightSize_;
    auto& p = GeometryPoints;
    // The base rectangle is centred on the base point and never rotated; W = 60000 puts its
    // corners at bx ± 30000.
    p[0] = {bx - W / 2, by - H / 2};
    p[1] = {bx + W / 2, by - H / 2};
    p[2] = {bx + W / 2, by + H / 2};
    p[3] = {bx - W / 2, by + H / 2};
    // The counterweight square of side S is centred C behind the base point, and P8/P9 sit on its
    // side facing the base at ±S/4: with C = 80000 and S = 30000 that is bx − 65000, by ± 7500,
    // before rotation.
    p[4] = {bx - C - S / 2, by - S / 2};
    p[5] = {bx - C + S / 2, by - S / 2};
    p[6] = {bx - C + S / 2, by + S / 2};
    p[7] = {bx - C - S / 2, by + S / 2};
    p[8] = {bx - C + S / 2, by + S / 4};
    p[9] = {bx - C + S / 2, by - S / 4};
    p[10] = {bx + R, by};
    // Tenths of a degree to radians: the default 3150 is 315°.
    const float theta = static_cast<float>(jibAngle_ * M_PI / 1800);
    for (int k = 4; k <= 10; ++k) p[k] = RotateAboutBase(p[k], theta);
    p[11] = {bx - R, by - R};
    p[12] = {bx + R, by + R};
    // The arc ends lie at the jib angle minus the counter-clockwise limit and plus the clockwise
    // one. With the defaults, 3150 − 450 = 2700 (270°) and 3150 + 450 = 3600 (360°), so P13 ≈ (bx,
    // by − R) and P14 ≈ (bx + R, by).
    const double f1 = (jibAngle_ - swingCcw_) * M_PI / 1800, f2 = (jibAngle_ + swingCw_) * M_PI / 1800;
    p[13] = {static_cast<int>(Round(bx + R * std::cos(f1))), static_cast<int>(Round(by + R * std::sin(f1)))};
    p[14] = {static_cast<int>(Round(bx + R * std::cos(f2))), static_cast<int>(Round(by + R * std::sin(f2)))};
}

TRect TQmrTaDiao::GetBounds() const {
    const TPoint a = MapToScreenPt(GeometryPoints[11], false), b = MapToScreenPt(GeometryPoints[12], false);
    return {a.X, a.Y, b.X, b.Y};
}

int TQmrTaDiao::InkOverhang() const {
    // The frame holds the swing circle; the base and a counterweight behind a short jib may
    // lie beyond it, and a wide pen's ink reaches half its width past every line.
    const TRect b = GetBounds();
    int64_t out = 0;
    for (size_t k = 0; k <= 10; ++k) {
        const TPoint q = MapToScreenPt(GeometryPoints[k], false);
        // The differences are 64-bit so a point far outside the frame cannot overflow; out starts
        // at 0, so points inside the frame add nothing.
        out = std::max({out, int64_t(b.Left) - q.X, int64_t(q.X) - b.Right, int64_t(b.Top) - q.Y,
                        int64_t(q.Y) - b.Bottom});
    }
    return ClampToInt(out + std::abs(int64_t(Pen.Width())) / 2 + 1);
}

bool TQmrTaDiao::HitTest(TPoint P) const {
    // Hit tests run on the map-unit points; the swing arc is not part of the hit area.
    auto chain = [this](std::initializer_list<int> idx) {
        std::vector<TPoint> pts;
        for (int k : idx) pts.push_back(GeometryPoints[static_cast<size_t>(k)]);
        return pts;
    };
    int seg;
    TPoint hit;
    const auto c1 = chain({0, 1, 3, 0, 2, 3, 1, 2});
    if (PtOnPolyline(P, c1, seg, hit)) return true;
    const auto c2 = chain({4, 5, 6, 7, 4, 8, 10, 9});
    return PtOnPolyline(P, c2, seg, hit);
}

bool TQmrTaDiao::IntersectsRect(const TRect& R) const {
    const TRect b = GetBounds();
    // Overlap with the swing circle's square; the strict comparisons mean rectangles that only
    // touch at an edge do not intersect.
    return std::max(R.Left, b.Left) < std::min(R.Right, b.Right) &&
           std::max(R.Top, b.Top) < std::min(R.Bottom, b.Bottom);
}

void TQmrTaDiao::Draw(TCanvas& canvas, int mode) {
    TQmrMapCom::Draw(canvas, mode);
    canvas.Pen().Assign(Pen);
    canvas.Pen().SetMode(pmCopy);
    canvas.Brush().SetStyle(bsClear);
    CalcGeometry();
    std::array<TPoint, 15> q;
    for (size_t k = 0; k < q.size(); ++k) q[k] = MapToScreenPt(GeometryPoints[k], false);
    const TPoint base[] = {q[0], q[1], q[3], q[0], q[2], q[3], q[1], q[2]};
    canvas.Polyline(base);
    const TPoint weight[] = {q[4], q[5], q[6], q[7], q[4]};
    canvas.Polyline(weight);
    const TPoint jib[] = {q[8], q[10], q[9]};
    canvas.Polyline(jib);
    // From the clockwise end, counter-clockwise on the screen, to the counter-clockwise end.
    canvas.Arc(q[11].X, q[11].Y, q[12].X, q[12].Y, q[14].X, q[14].Y, q[13].X, q[13].Y);
}

TPoint TQmrTaDiao::GetHandlePos(int I) const {
    // Handle 0 is the jib tip, 1 the counter-clockwise arc end, and any other index the clockwise
    // end.
    const int k = I == 0 ? 10 : I == 1 ? 13 : 14;
    return MapToScreenPt(GeometryPoints[static_cast<size_t>(k)], true);
}

void TQmrTaDiao::MoveHandle(int I, TPoint P) {
    const TPoint M = ScreenToMapPt(P, true);
    const TPoint B = BasePoint;
    if (I == 0) {
        const double dx = double(M.X) - B.X, dy = double(M.Y) - B.Y;
        // A jib longer than a plan can hold stays as it was, in length and direction.
        const double length = std::sqrt(dx * dx + dy * dy);
        // If SetJibLength refuses the value, the angle is left unchanged too.
        if (length <= kMaxParameter && SetJibLength(static_cast<int>(Round(length))))
            SetJibAngle(PointAngle(B, M, jibAngle_));
    } else if (I == 1) {
        // The limits are stored relative to the jib: counter-clockwise is the jib angle minus the
        // handle's angle, clockwise the reverse.
        SetSwingCcw(jibAngle_ - PointAngle(B, M, jibAngle_ - swingCcw_));
    } else if (I == 2) {
        SetSwingCw(PointAngle(B, M, jibAngle_ + swingCw_) - jibAngle_);
    }
    CalcGeometry();
    // The jib length is divided by 10000 and rounded, so the default 300000 reads 30.
    DoMapHint(QStringLiteral("塔吊臂长度：%1m").arg(Round(jibLength_ / 10000.0)));
}

bool TQmrTaDiao::setParameter(int& field, int64_t v) {
    if (v < -kMaxParameter || v > kMaxParameter) return false;
    field = static_cast<int>(v);
    CalcGeometry();
    return true;
}

void TQmrTaDiao::OffsetBy(TPoint D) {
    // A move past what a plan can hold leaves the crane where it is.
    const int64_t x = int64_t(BasePoint.X) + D.X, y = int64_t(BasePoint.Y) + D.Y;
    if (!InMapRange(x) || !InMapRange(y)) return;
    BasePoint = {static_cast<int>(x), static_cast<int>(y)};
    CalcGeometry();
}

// The values are written in the order LoadFromStream reads them into v[0..7]; changing either
// order means changing the other.
void TQmrTaDiao::SaveToStream(QIODevice& s) const {
    TQmrMapCom::SaveToStream(s);
    WritePen(s, Pen);
    for (int v : {jibLength_, counterweightOffset_, jibAngle_, baseWidth_, baseDepth_, counterweightSize_,
                  swingCcw_, swingCw_})
        WriteInt32(s, v);
}

bool TQmrTaDiao::LoadFromStream(QIODevice& s) {
    if (!TQmrMapCom::LoadFromStream(s) || !ReadPen(s, Pen)) return false;
    // Lengths and angles are bounded so that the crane's geometry stays within 32 bits.
    int32_t v[8];
    // All eight are read and checked before any is assigned, so a failure leaves every parameter
    // unchanged, though the pen has already been read.
    for (int32_t& x : v)
        if (!ReadMapInt32(s, x) || x < -kMaxParameter || x > kMaxParameter) return false;
    jibLength_ = v[0];
    counterweightOffset_ = v[1];
    jibAngle_ = v[2];
    baseWidth_ = v[3];
    baseDepth_ = v[4];
    counterweightSize_ = v[5];
    swingCcw_ = v[6];
    swingCw_ = v[7];
    // Hit tests and handles need the geometry before the first paint.
    CalcGeometry();
    return true;
}

void RegisterTowerCrane(TPlaneMapModel& map) {
    map.RegisterKind(100, [](TPlaneMapModel* m, std::span<const TPoint> p) {
        return std::make_unique<TQmrTaDiao>(m, p);
    });
}

}  // namespace layoutpad
