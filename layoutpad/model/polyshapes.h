#pragma once
// The point-chain shapes: the line with its optional label, the Bezier curve of four control
// points, the filled polygon and the site enclosure wall. They share the point array,
// creation point by point, hit and band tests, point handles, moving and the record layout.
#include <array>
#include <cstdlib>

#include "mapcom.h"

namespace layoutpad {

class TPlaneMapModel;

class TQmrChainShape : public TQmrMapCom {
public:
    static constexpr int MaxChainPoints = 100;

    // The count and the pen come before the points: a paint's cull reads them with the first
    // points, near the start of the shape.
    int PointCount = 0;
    TPen Pen;
    std::array<TPoint, MaxChainPoints> Points{};  // map units

    std::span<const TPoint> UsedPoints() const { return {Points.data(), size_t(PointCount)}; }
    // Pixels of the used points, unrotated (the device transform rotates them).
    std::vector<TPoint> ScreenPoints() const;
    void SetPointCount(int v);

    TRect GetBounds() const override;
    bool HitTest(TPoint P) const override;
    bool IntersectsRect(const TRect& R) const override;
    int HandleCount() const override { return PointCount; }
    TPoint GetHandlePos(int i) const override;
    TCursor GetHandleCursor(int) const override { return crSizeAll; }
    void MoveHandle(int i, TPoint P) override;
    QString MethodBitmapName(int i) const override;
    QString MethodHint(int i) const override;
    void ApplyMethod(int index, int kind, TPoint P) override;
    void DrawTracking(TCanvas& canvas, int count) override;
    void TrackPoint(int index, TPoint P) override;
    void AddPoint(TPoint P) override;
    int MaxPoints() const override { return MaxChainPoints; }
    void OffsetBy(TPoint D) override;
    bool FinishCreate() override;
    int HandleMargin() const override { return Pen.Width() / 2 + (Pen.Width() % 2 != 0 ? 1 : 0); }

    // The measurement shown while a point follows the mouse.
    static QString SegmentHint(TPoint from, TPoint to);

protected:
    TQmrChainShape(TPlaneMapModel* AMap, std::span<const TPoint> P, int mapID, int methodCount);
    // Band test of the chain through the given map points.
    bool ChainIntersectsRect(std::span<const TPoint> pts, const TRect& R) const;
    // Canvas pen from the shape's pen, hollow brush; red and not-xor while created or selected.
    void SelectOutlinePen(TCanvas& canvas, int mode) const;
    // The point commands; false when the command changed nothing.
    bool RunPointCommand(int index, int kind, TPoint P);
    void WriteChain(QIODevice& s) const;
    bool ReadChain(QIODevice& s);
};

class TQMRLine : public TQmrChainShape {
public:
    TQMRLine(TPlaneMapModel* AMap, std::span<const TPoint> P);
    void EditProperties() override;
    QString ShowWord;
    void SetShowWord(const QString& s);
    void Draw(TCanvas& canvas, int mode) override;
    void SaveToStream(QIODevice& s) const override;
    bool LoadFromStream(QIODevice& s) override;
    // Pieces of pieceLength pixels alternate with the text along the chain.
    static void DrawLabelledPolyline(TCanvas& canvas, std::span<const TPoint> q,
                                     const QString& text, int pieceLength);
};

class TQMRCurve : public TQmrChainShape {
public:
    TQMRCurve(TPlaneMapModel* AMap, std::span<const TPoint> P);
    void EditProperties() override;
    void Draw(TCanvas& canvas, int mode) override;
    void ApplyMethod(int index, int kind, TPoint P) override;
    void DrawTracking(TCanvas& canvas, int count) override;
    void AddPoint(TPoint P) override;
    int MaxPoints() const override { return 4; }
    bool FinishCreate() override;
    void SaveToStream(QIODevice& s) const override;
    bool LoadFromStream(QIODevice& s) override;
};

class TQMRMuliangle : public TQmrChainShape {
public:
    TQMRMuliangle(TPlaneMapModel* AMap, std::span<const TPoint> P);
    void EditProperties() override;
    TBrush Brush;
    void Draw(TCanvas& canvas, int mode) override;
    void SaveToStream(QIODevice& s) const override;
    bool LoadFromStream(QIODevice& s) override;
};

class TQMRWeiQiang : public TQmrChainShape {
public:
    TQMRWeiQiang(TPlaneMapModel* AMap, std::span<const TPoint> P);
    void EditProperties() override;
    uint16_t LineType = 0;  // stored only
    void SetLineType(uint16_t v);
    void Draw(TCanvas& canvas, int mode) override;
    // The ticks stand a pen's width and their length off the line, with half a pen of ink and
    // a pixel of rounding beyond.
    int InkOverhang() const override { return ClampToInt(std::abs(int64_t(Pen.Width())) + kTickLength + 1); }
    static constexpr int kTickLength = 5;
    void SaveToStream(QIODevice& s) const override;
    bool LoadFromStream(QIODevice& s) override;
    static void DrawTicks(TCanvas& canvas, std::span<const TPoint> q, int spacing, int length);
};

void RegisterPolylineShapes(TPlaneMapModel& map);

}  // namespace layoutpad
