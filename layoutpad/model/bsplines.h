#pragma once
// The B-spline shape: a smooth curve through every clicked point. The curve is cached as 201
// unrotated pixels, rebuilt whenever the points or the view change, so painting and hit tests
// never evaluate the spline.
#include <array>

#include "polyshapes.h"

namespace layoutpad {

class TQMRBSplines : public TQmrChainShape {
public:
    static constexpr int CurveSteps = 200;
    void EditProperties() override;

    TQMRBSplines(TPlaneMapModel* AMap, std::span<const TPoint> P);
    std::array<TPoint, CurveSteps + 1> CurvePoints{};

    void RecalcCurve();
    // Fewer than two points have no curve: nothing is drawn and nothing hits.
    bool HasCurve() const { return hasCurve_; }

    void ViewChanged() override { RecalcCurve(); }
    TRect GetBounds() const override;
    bool HitTest(TPoint P) const override;
    void Draw(TCanvas& canvas, int mode) override;
    void ApplyMethod(int index, int kind, TPoint P) override;
    void DrawTracking(TCanvas& canvas, int count) override;
    void TrackPoint(int index, TPoint P) override;
    void AddPoint(TPoint P) override;
    void MoveHandle(int i, TPoint P) override;
    void OffsetBy(TPoint D) override;
    bool FinishCreate() override;
    void SaveToStream(QIODevice& s) const override;
    bool LoadFromStream(QIODevice& s) override;

    // The curve piece (1 .. 200, its end index) within 5 pixels of P, on the curve as drawn
    // (rotated with the shape); 0 when none.
    int CurvePieceAt(TPoint P) const;
    // Where a point pressed on curve piece j goes among the clicked points.
    static int InsertIndexForPiece(int j, int pointCount);

private:
    void drawCurve(TCanvas& canvas);
    bool hasCurve_ = false;
};

void RegisterBSplines(TPlaneMapModel& map);

}  // namespace layoutpad
