#pragma once
// TQmrMapCom: the base of every plan shape. Geometry is kept in map units (0.1 mm of real
// size, y down) and converted to canvas pixels through the owning plan.
#include <QIODevice>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "canvas.h"
#include "cursors.h"
#include "graphics.h"
#include "types.h"

namespace layoutpad {

class TPlaneMapModel;
class TTextShowSet;

// The grab handle set of a selected shape; the view supplies it (the model only shows,
// hides and repositions it).
class THandleSet {
public:
    virtual ~THandleSet() = default;
    virtual void Show(bool enable) = 0;
    virtual void Hide() = 0;
    virtual bool Visible() const = 0;
    virtual void Reposition() = 0;  // after a zoom or scale change
    virtual void SyncCount() = 0;   // after the shape's HandleCount changed
    void SetVisible(bool v) { v ? Show(true) : Hide(); }
};

enum TMapType : uint8_t { mtNone, mtText, mtPoint };
// Capability bits: which of the style references a shape has registered.
enum : uint8_t { capTextShow = 1, capPen = 2, capBrush = 4 };
// Draw modes.
enum : int { dmPlain = 0, dmCreating = 1, dmSelected = 2 };

class TQmrMapCom {
public:
    // Points are canvas pixels (the factory's creation buffer); empty for a shape that is
    // about to be read from a stream.
    TQmrMapCom(TPlaneMapModel* AMap, std::span<const TPoint> Points);
    virtual ~TQmrMapCom();
    TQmrMapCom(const TQmrMapCom&) = delete;
    TQmrMapCom& operator=(const TQmrMapCom&) = delete;

    float FlexY = 1.0f;
    float FlexX = 1.0f;
    int MethodCount = 0;
    std::function<void(TQmrMapCom*)> OnChanged;
    std::unique_ptr<THandleSet> GrabHandles;
    int MapID = 0;
    int RotateAngle = 0;  // tenths of a degree, clockwise, about GetCenter
    TPoint BasePoint;     // map units
    uint8_t Capabilities = 0;
    TBrush* StyleBrush = nullptr;
    TPen* StylePen = nullptr;
    TTextShowSet* StyleTextShow = nullptr;
    TMapType MapType = mtNone;
    TPlaneMapModel* const Map;
    // How often the selection lists this shape (kept by TSelectMapComs): a paint asks it of
    // every shape, and a field is far cheaper to read than a lookup.
    int SelectionRefs = 0;

    // Virtual operations (pixel arguments are canvas pixels).
    virtual void ViewChanged() {}
    virtual TRect GetBounds() const { return {0, 0, 10, 10}; }
    virtual TPoint GetCenter() const;
    virtual bool HitTest(TPoint) const { return false; }
    virtual bool IntersectsRect(const TRect&) const { return false; }
    virtual void Draw(TCanvas& canvas, int mode);
    virtual void EditProperties();
    // Whether EditProperties opens a dialog; the properties command is off for a shape without.
    virtual bool HasPropertyDialog() const { return true; }
    virtual int HandleCount() const { return 0; }
    virtual TPoint GetHandlePos(int) const { return {0, 0}; }
    virtual TCursor GetHandleCursor(int) const { return crSizeAll; }
    virtual void MoveHandle(int, TPoint) {}
    // A handle drag starts and ends (shapes that must remember what the handle holds).
    virtual void BeginHandleDrag(int) {}
    virtual void EndHandleDrag() {}
    virtual QString MethodBitmapName(int) const { return {}; }
    virtual QString MethodHint(int) const { return {}; }
    // Kind 1: canvas clicked at P; kind 2: handle number P.X clicked. Overrides call the base last.
    virtual void ApplyMethod(int index, int kind, TPoint P);
    virtual TCursor MethodCursor(int) const { return crCross; }
    virtual void DrawTracking(TCanvas&, int) {}
    virtual void TrackPoint(int, TPoint) {}
    virtual void AddPoint(TPoint) {}
    virtual int MaxPoints() const { return 2; }
    // Moves the whole shape by To - From pixels, snapped to 100 map units.
    void MoveBy(TPoint From, TPoint To) { OffsetBy(SnapDelta(From, To)); }
    // Moves every point of the shape by D map units; MoveBy and drags go through it.
    virtual void OffsetBy(TPoint) {}
    virtual bool FinishCreate() { return false; }
    // The record head: MapID, RotateAngle, FlexX, FlexY, BasePoint. Overrides call the base first.
    virtual void SaveToStream(QIODevice& s) const;
    // Reads what follows the MapID; false at a short or damaged record.
    virtual bool LoadFromStream(QIODevice& s);
    virtual void AfterCreate() {}
    virtual int HandleMargin() const { return 2; }
    // Pixels by which the shape's drawing reaches past its bounds inflated by HandleMargin + 2;
    // the repaint region grows by them so that nothing drawn outlives an erase.
    virtual int InkOverhang() const { return 0; }
    virtual void DoChanged();
    virtual void DoMapHint(const QString& S);

    // Helpers.
    TPoint MapToScreenPt(TPoint M, bool Rotated) const;
    TPoint ScreenToMapPt(TPoint P, bool Unrotate) const;
    TPoint RotatePoint(TPoint P, float A) const;
    // The pixel displacement To - From as snapped map units (what MoveBy applies).
    TPoint SnapDelta(TPoint From, TPoint To) const;
    void SetRotateTransform(TCanvas& canvas) const;
    // Refuses (false, nothing changes) a point the plan reader would refuse.
    bool SetBasePoint(TPoint M);
    void SetRotateAngle(int v) { RotateAngle = v; }
    void SetFlexX(float v) { FlexX = v; }
    void SetFlexY(float v) { FlexY = v; }
    void SetPen(TPen* pen);
    void SetBrush(TBrush* brush);
    void SetTextShow(TTextShowSet* t);
    void Invalidate();
    // Runs a property dialog on the shape; OK repaints it over its old and new extent and
    // marks the plan modified. Returns whether OK was pressed.
    bool RunPropertyDialog(const std::function<bool()>& dialog);
    // Polyline hit test with a 5-pixel tolerance; SegmentIndex is the hit segment's end point.
    bool PtOnPolyline(TPoint P, std::span<const TPoint> Points, int& SegmentIndex,
                      TPoint& HitPoint) const;
    // The repaint region's corners (rotated), in pixels; see TPlaneMapModel::InvalidateMapCom.
    std::vector<TPoint> RegionPolygon() const;
    TRect RegionBounds() const;
};

}  // namespace layoutpad
