#pragma once
// The tower crane: a parametric symbol placed with one click at its mast (the base point):
// base rectangle with diagonals, counterweight square, jib triangle and the swing arc.
#include <array>

#include "mapcom.h"

namespace layoutpad {

class TQmrTaDiao : public TQmrMapCom {
public:
    TQmrTaDiao(TPlaneMapModel* AMap, std::span<const TPoint> Points);

    TPen Pen;
    // P0..P3 base, P4..P7 counterweight, P8/P9 jib root, P10 jib tip, P11/P12 the swing
    // circle's square, P13/P14 the swing arc's ends (map units).
    std::array<TPoint, 15> GeometryPoints{};
    int JibLength = 300000;
    int CounterweightOffset = 80000;
    int JibAngle = 3150;
    int BaseWidth = 60000;
    int BaseDepth = 40000;
    int CounterweightSize = 30000;
    int SwingCcw = 450;
    int SwingCw = 450;

    void CalcGeometry();

    TRect GetBounds() const override;
    bool HitTest(TPoint P) const override;
    bool IntersectsRect(const TRect& R) const override;
    void Draw(TCanvas& canvas, int mode) override;
    int HandleCount() const override { return 3; }
    TPoint GetHandlePos(int I) const override;
    TCursor GetHandleCursor(int) const override { return crSizeAll; }
    void MoveHandle(int I, TPoint P) override;
    void DrawTracking(TCanvas& canvas, int) override { Draw(canvas, dmCreating); }
    void TrackPoint(int, TPoint) override {}
    int MaxPoints() const override { return 1; }
    void OffsetBy(TPoint D) override;
    bool FinishCreate() override { return true; }
    void SaveToStream(QIODevice& s) const override;
    bool LoadFromStream(QIODevice& s) override;
    int HandleMargin() const override { return 1; }

private:
    TPoint RotateAboutBase(TPoint P, float theta) const;
};

void RegisterTowerCrane(TPlaneMapModel& map);

}  // namespace layoutpad
