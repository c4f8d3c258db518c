#pragma once
// The box shapes: ellipse, rectangle, rounded rectangle and elliptic arc, each held between
// two corners in map units kept as entered (BoxX1 may exceed BoxX2).
#include "mapcom.h"

namespace layoutpad {

// Corners, handles 0-7, moving, creation and the outline test shared by the box family
// (the picture and text shapes use them too).
class TBoxMapCom : public TQmrMapCom {
public:
    TBoxMapCom(TPlaneMapModel* AMap, std::span<const TPoint> Points);

    // The corners as entered: (BoxX1, BoxY1) and (BoxX2, BoxY2).
    TRect Box() const { return {BoxX1, BoxY1, BoxX2, BoxY2}; }
    // Refuses (false, nothing changes) corners the plan reader would refuse.
    bool SetBox(int64_t x1, int64_t y1, int64_t x2, int64_t y2);
    int Left() const { return std::min(BoxX1, BoxX2); }
    int Top() const { return std::min(BoxY1, BoxY2); }
    int Right() const { return std::max(BoxX1, BoxX2); }
    int Bottom() const { return std::max(BoxY1, BoxY2); }

    TRect GetBounds() const override;
    bool IntersectsRect(const TRect& R) const override;
    int HandleCount() const override { return 8; }
    TPoint GetHandlePos(int I) const override;
    TCursor GetHandleCursor(int I) const override;
    void MoveHandle(int I, TPoint P) override;
    void BeginHandleDrag(int I) override;
    void EndHandleDrag() override;
    void DrawTracking(TCanvas& canvas, int) override { Draw(canvas, dmCreating); }
    void TrackPoint(int Index, TPoint P) override;
    int MaxPoints() const override { return 2; }
    void OffsetBy(TPoint D) override;
    bool FinishCreate() override { return BoxX1 != BoxX2 || BoxY1 != BoxY2; }
    // The four box edges, rotated, with a 3-pixel tolerance.
    bool HitOutline(TPoint P) const;
    // "X轴长度：1200mm, Y轴长度：500 mm" with the kind's labels.
    QString SizeHint() const;

protected:
    int BoxX1 = 0, BoxY1 = 0, BoxX2 = 0, BoxY2 = 0;
    virtual QString HintLabelX() const = 0;
    virtual QString HintLabelY() const = 0;
    // True when handles 0-7 sit on Left, Top, Right, Bottom instead of the corners as entered.
    virtual bool NormalisedHandles() const { return false; }
    void HandleBox(int& x1, int& y1, int& x2, int& y2) const;
    // Half extents and centre, in pixels before rotation.
    void PixelGeometry(double& A, double& B, TPoint& G) const;
    bool RingHit(TPoint P, TPoint& unrotated, TPoint& G) const;
    TRect PixelBox() const;
    bool SaveCorners(QIODevice& s) const;
    bool LoadCorners(QIODevice& s);

private:
    int dragHandle_ = -1;  // handle being dragged, whose fields were bound at its press
    bool x1Low_ = true, y1Low_ = true;
};

// Half the pen width, rounded up: how far a wide outline reaches beyond its box.
inline int PenMargin(const TPen& pen) { return pen.Width() / 2 + (pen.Width() % 2 != 0 ? 1 : 0); }

class TQmrEllipse : public TBoxMapCom {
public:
    TQmrEllipse(TPlaneMapModel* AMap, std::span<const TPoint> Points);
    void EditProperties() override;
    TPen Pen;
    TBrush Brush;
    void SetPenStyle(const TPen& p) { Pen.Assign(p); }
    void SetBrushStyle(const TBrush& b) { Brush.Assign(b); }
    bool HitTest(TPoint P) const override;
    void Draw(TCanvas& canvas, int mode) override;
    int HandleMargin() const override { return PenMargin(Pen); }
    void SaveToStream(QIODevice& s) const override;
    bool LoadFromStream(QIODevice& s) override;

protected:
    QString HintLabelX() const override { return QStringLiteral("X轴长度："); }
    QString HintLabelY() const override { return QStringLiteral("mm, Y轴长度："); }
};

class TQMRRectangle : public TBoxMapCom {
public:
    TQMRRectangle(TPlaneMapModel* AMap, std::span<const TPoint> Points);
    void EditProperties() override;
    TPen Pen;
    TBrush Brush;
    void SetPenStyle(const TPen& p) { Pen.Assign(p); }
    void SetBrushStyle(const TBrush& b) { Brush.Assign(b); }
    bool HitTest(TPoint P) const override { return HitOutline(P); }
    void Draw(TCanvas& canvas, int mode) override;
    int HandleMargin() const override { return PenMargin(Pen); }
    void SaveToStream(QIODevice& s) const override;
    bool LoadFromStream(QIODevice& s) override;

protected:
    QString HintLabelX() const override { return QStringLiteral("X边长度："); }
    QString HintLabelY() const override { return QStringLiteral("mm, Y边长度："); }
};

class TQMRRoundRectRangle : public TQMRRectangle {
public:
    TQMRRoundRectRangle(TPlaneMapModel* AMap, std::span<const TPoint> Points);
    void EditProperties() override;
    int CornerWidth = 10;
    int CornerHeight = 10;
    int HandleCount() const override { return 9; }
    TPoint GetHandlePos(int I) const override;
    TCursor GetHandleCursor(int I) const override;
    void MoveHandle(int I, TPoint P) override;
    void TrackPoint(int Index, TPoint P) override;
    void Draw(TCanvas& canvas, int mode) override;
    void SaveToStream(QIODevice& s) const override;
    bool LoadFromStream(QIODevice& s) override;

protected:
    bool NormalisedHandles() const override;
};

class TQmrArc : public TBoxMapCom {
public:
    TQmrArc(TPlaneMapModel* AMap, std::span<const TPoint> Points);
    void EditProperties() override;
    TPen Pen;
    int StartAngle = 2250;  // tenths of a degree, clockwise from +x; drawn counter-clockwise
    int EndAngle = 450;
    void SetPenStyle(const TPen& p) { Pen.Assign(p); }
    // Where the ray from the box centre at Angle meets the ellipse, in pixels before rotation.
    TPoint AnglePoint(int Angle) const;
    bool HitTest(TPoint P) const override;
    void Draw(TCanvas& canvas, int mode) override;
    int HandleMargin() const override { return PenMargin(Pen); }
    int HandleCount() const override { return 10; }
    TPoint GetHandlePos(int I) const override;
    TCursor GetHandleCursor(int I) const override;
    void MoveHandle(int I, TPoint P) override;
    void SaveToStream(QIODevice& s) const override;
    bool LoadFromStream(QIODevice& s) override;

protected:
    QString HintLabelX() const override { return QStringLiteral("X轴长度："); }
    QString HintLabelY() const override { return QStringLiteral("mm, Y轴长度："); }
};

void RegisterBoxShapes(TPlaneMapModel& map);

}  // namespace layoutpad
