#pragma once
// Grab handles of a selected shape: one to move it, one to rotate it and one per shape point.
// They are windowless, like the platform's graphic controls: the canvas paints them over the
// shapes and passes them the mouse while they are visible and enabled.
#include <memory>
#include <vector>

#include "cursors.h"
#include "plancursors.h"
#include "mapcom.h"
#include "types.h"

#include <Qt>

namespace layoutpad {

class TPlaneMap;
class TGrabHandles;

class TGrabHandle {
public:
    enum : int { MoveIndex = -2, RotateIndex = -1 };
    TGrabHandle(TPlaneMap* map, TQmrMapCom* mapCom, TGrabHandles* handles, int index);
    ~TGrabHandle();

    const int Index;
    TPlaneMap* const Map;
    bool Dragging = false;
    TPoint LastPos;
    const int HalfSize;
    TGrabHandles* const Handles;
    TQmrMapCom* const MapCom;
    TCursor Cursor;

    TRect Bounds() const { return bounds_; }
    bool Enabled() const { return enabled_; }
    bool Visible() const { return visible_; }
    void SetEnabled(bool v);
    void SetVisible(bool v);
    // The handle's centre in canvas pixels.
    TPoint GetPosition() const;
    void UpdateBounds();
    void Paint(TCanvas& canvas) const;
    // Mouse input in canvas pixels, passed on by the canvas.
    void MouseDown(Qt::MouseButton button, TPoint P);
    void MouseMove(TPoint P);
    void MouseUp(Qt::MouseButton button, TPoint P);

private:
    void invalidate() const;
    TRect bounds_;
    bool enabled_ = true;
    bool visible_ = false;
    TPoint pressPos_;   // move handle: centre at the press
    TPoint applied_;    // move handle: map units applied so far in this drag
};

class TGrabHandles : public THandleSet {
public:
    TGrabHandles(TPlaneMap* map, TQmrMapCom* mapCom);
    ~TGrabHandles() override;

    TPlaneMap* const Map;
    TQmrMapCom* const MapCom;
    std::vector<std::unique_ptr<TGrabHandle>> Handles;  // move, rotate, then shape handles
    int Count() const { return static_cast<int>(Handles.size()); }

    void Show(bool enable) override;
    void Hide() override;
    bool Visible() const override { return visible_; }
    void Reposition() override;
    void SyncCount() override;

private:
    bool visible_ = false;
};

}  // namespace layoutpad
