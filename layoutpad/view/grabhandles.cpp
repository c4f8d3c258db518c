/*
 * Manages the handles of one selected shape: TGrabHandles owns a move handle (index -2), a rotate
 * handle (index -1) and one handle per shape point (index 0 and up). Show places and paints them,
 * and Reposition and SyncCount keep them in step with the shape. A left press on a handle hides
 * the whole set and confines the cursor, moves drive the shape, and the release restores the map
 * state and shows the set again. Every change in bounds, visibility or enabled state invalidates
 * the handle's square, so the map repaints it.
 */
#include "grabhandles.h"

#include <QCursor>

#include "geometry.h"
#include "planemap.h"
#include "rounding.h"

namespace layoutpad {

// The move and rotate handles use fixed cursors; point handles ask the shape for the cursor of
// their index.
TGrabHandle::TGrabHandle(TPlaneMap* map, TQmrMapCom* mapCom, TGrabHandles* handles, int index)
    : Index(index),
      Map(map),
      HalfSize(platform::screenPixelsPerInch() / 32),
      Handles(handles),
      MapCom(mapCom),
      Cursor(index == MoveIndex ? crSizeAll
             : index == RotateIndex ? crRevolver
                                    : mapCom->GetHandleCursor(index)) {
    // Bounds are placed when the set is shown.
}

// The map is told the handle is gone, and a visible square is repainted away.
TGrabHandle::~TGrabHandle() {
    Map->HandleFreed(this);
    if (visible_) invalidate();
}

void TGrabHandle::invalidate() const { Map->InvalidateHandle(bounds_); }

void TGrabHandle::SetEnabled(bool v) {
    if (v == enabled_) return;
    enabled_ = v;
    if (visible_) invalidate();
}

void TGrabHandle::SetVisible(bool v) {
    if (v == visible_) return;
    visible_ = v;
    invalidate();
}

TPoint TGrabHandle::GetPosition() const {
    if (Index >= 0) return MapCom->GetHandlePos(Index);
    const TPoint c = MapCom->GetCenter();
    if (Index == MoveIndex) return c;
    const TRect r = MapCom->GetBounds();
    // The rotate handle sits HalfSize+25 pixels right of the shape's bounds at centre height,
    // turned with the shape's angle (kept in tenths, converted to radians).
    return MapCom->RotatePoint({r.Right + HalfSize + 25, c.Y}, TenthsToRadians(MapCom->RotateAngle));
}

void TGrabHandle::UpdateBounds() {
    const TPoint p = GetPosition();
    const TRect r{p.X - HalfSize, p.Y - HalfSize, p.X + HalfSize, p.Y + HalfSize};
    // Identical bounds skip repainting; otherwise the old and the new square are both invalidated.
    if (r == bounds_) return;
    if (visible_) invalidate();
    bounds_ = r;
    if (visible_) invalidate();
}

void TGrabHandle::Paint(TCanvas& canvas) const {
    if (!Handles->Visible() || !visible_) return;
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(enabled_ ? clHighlight : clBtnFace);
    canvas.FillRect(bounds_);
}

void TGrabHandle::MouseDown(Qt::MouseButton button, TPoint) {
    // Only a left press with no method chosen (MethodIndex == -1) starts a drag.
    if (button != Qt::LeftButton || Map->MethodIndex != -1) return;
    Map->MouseState = msMoving;
    Dragging = true;
    LastPos = GetPosition();
    pressPos_ = LastPos;
    // Clearing the applied offset makes move-handle displacement count from this press only.
    applied_ = {};
    // The drag starts exactly at the handle's centre.
    QCursor::setPos(Map->mapToGlobal(QPoint(LastPos.X, LastPos.Y)));
    if (Index >= 0) MapCom->BeginHandleDrag(Index);
    // The whole set stays hidden during the drag; MouseUp shows it again.
    Handles->Hide();
    Map->ConfineCursor(true);
}

void TGrabHandle::MouseMove(TPoint P) {
    if (!Dragging) return;
    Map->InvalidateMapCom(MapCom);
    if (Index >= 0) {
        MapCom->MoveHandle(Index, P);
    } else if (Index == MoveIndex) {
        // The snapped total displacement since the press, less what is already applied.
        const TPoint total = MapCom->SnapDelta(pressPos_, P);
        // Only the increase is applied. If snapped totals go (10,0) then (20,0), the second move
        // offsets the selection by (10,0).
        Map->OffsetSelected(total - applied_);
        applied_ = total;
    } else {
        // The current angle is passed to PointAngle along with the centre and the mouse point.
        MapCom->RotateAngle = PointAngle(MapCom->GetCenter(), P, MapCom->RotateAngle);
    }
    Map->InvalidateMapCom(MapCom);
    LastPos = GetPosition();
}

void TGrabHandle::MouseUp(Qt::MouseButton, TPoint) {
    if (Dragging) {
        Map->MouseState = msIdle;
        Map->Modified = true;
        Dragging = false;
        if (Index >= 0) MapCom->EndHandleDrag();
        Map->ConfineCursor(false);
        Handles->Show(true);
    } else if (Map->MethodIndex >= 0 && Index >= 0 && !Map->Selection.Empty()) {
        Map->InvalidateArea(Map->Selection[0]->RegionBounds());
        Map->Selection[0]->ApplyMethod(Map->MethodIndex, 2, {Index, 0});
    }
}

// ---- TGrabHandles ----------------------------------------------------------------------------

TGrabHandles::TGrabHandles(TPlaneMap* map, TQmrMapCom* mapCom) : Map(map), MapCom(mapCom) {
    // Two extra handles; i-2 gives -2 and -1 to the move and rotate handles.
    const int n = mapCom->HandleCount() + 2;
    for (int i = 0; i < n; ++i) Handles.push_back(std::make_unique<TGrabHandle>(map, mapCom, this, i - 2));
}

TGrabHandles::~TGrabHandles() = default;

void TGrabHandles::Hide() {
    visible_ = false;
    for (auto& h : Handles) h->SetVisible(false);
}

void TGrabHandles::Show(bool enable) {
    visible_ = true;
    for (auto& h : Handles) {
        h->UpdateBounds();
        h->SetEnabled(enable);  // the drawing surface always rotates, so rotate is like the rest
        h->SetVisible(true);
    }
}

void TGrabHandles::Reposition() {
    if (!visible_) return;
    for (auto& h : Handles) h->UpdateBounds();
}

void TGrabHandles::SyncCount() {
    const int n = MapCom->HandleCount() + 2;
    while (Count() > n) Handles.pop_back();
    while (Count() < n) {
        Handles.push_back(std::make_unique<TGrabHandle>(Map, MapCom, this, Count() - 2));
        if (visible_) {
            // A new handle copies the enabled state of the move handle so that it matches the
            // shown set.
            Handles.back()->SetEnabled(Handles.front()->Enabled());
            Handles.back()->SetVisible(true);
        }
    }
    Reposition();
}

}  // namespace layoutpad
