#pragma once
// The tower crane: a parametric symbol placed with one click at its mast (the base point):
// base rectangle with diagonals, counterweight square, jib triangle and the swing arc.
#include <array>

#include "mapcom.h"
#include "streamio.h"

namespace layoutpad {

class TQmrTaDiao : public TQmrMapCom {
public:
    TQmrTaDiao(TPlaneMapModel* AMap, std::span<const TPoint> Points);

    TPen Pen;
    // P0..P3 base, P4..P7 counterweight, P8/P9 jib root, P10 jib tip, P11/P12 the swing
    // circle's square, P13/P14 the swing arc's ends (map units).
    std::array<TPoint, 15> GeometryPoints{};

    // The eight parameters. Each lies within +-kMaxParameter, as the plan reader requires
    // (the geometry then stays within 32 bits); a setter refuses (false) any other value and
    // keeps the old one.
    static constexpr int kMaxParameter = kMaxMapValue / 4;
    int JibLength() const { return jibLength_; }
    int CounterweightOffset() const { return counterweightOffset_; }
    int JibAngle() const { return jibAngle_; }
    int BaseWidth() const { return baseWidth_; }
    int BaseDepth() const { return baseDepth_; }
    int CounterweightSize() const { return counterweightSize_; }
    int SwingCcw() const { return swingCcw_; }
    int SwingCw() const { return swingCw_; }
    bool SetJibLength(int v) { return setParameter(jibLength_, v); }
    bool SetCounterweightOffset(int v) { return setParameter(counterweightOffset_, v); }
    bool SetJibAngle(int v) { return setParameter(jibAngle_, v); }
    bool SetBaseWidth(int v) { return setParameter(baseWidth_, v); }
    bool SetBaseDepth(int v) { return setParameter(baseDepth_, v); }
    bool SetCounterweightSize(int v) { return setParameter(counterweightSize_, v); }
    bool SetSwingCcw(int v) { return setParameter(swingCcw_, v); }
    bool SetSwingCw(int v) { return setParameter(swingCw_, v); }

    void CalcGeometry();

    TRect GetBounds() const override;
    bool HitTest(TPoint P) const override;
    bool IntersectsRect(const TRect& R) const override;
    void Draw(TCanvas& canvas, int mode) override;
    bool HasPropertyDialog() const override { return false; }  // styled through the bars only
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
    int InkOverhang() const override;

private:
    TPoint RotateAboutBase(TPoint P, float theta) const;
    bool setParameter(int& field, int64_t v);
    int jibLength_ = 300000;
    int counterweightOffset_ = 80000;
    int jibAngle_ = 3150;
    int baseWidth_ = 60000;
    int baseDepth_ = 40000;
    int counterweightSize_ = 30000;
    int swingCcw_ = 450;
    int swingCw_ = 450;
};

void RegisterTowerCrane(TPlaneMapModel& map);

}  // namespace layoutpad
