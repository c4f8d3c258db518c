#pragma once
// TPlaneMap: the plan canvas widget. It is as large as the printable area at the current zoom,
// paints the grid, the shapes and the grab handles, and turns mouse input into the editing
// gestures. Drawing goes to a backing image of the visible part that plays the window surface:
// paints re-render what was invalidated, feedback drawn at once (rubber bands in not-xor) goes
// straight into it, and the paint event copies it out.
#include <QImage>
#include <QWidget>
#include <functional>

#include "grabhandles.h"
#include "planemapmodel.h"

namespace layoutpad {

class TPlaneMap : public QWidget, public TPlaneMapModel {
    Q_OBJECT
public:
    explicit TPlaneMap(QWidget* parent = nullptr);
    ~TPlaneMap() override;

    // Tools: a MapID to create shapes of that kind, 0 for the select tool.
    void SetDrawMapID(int mapID);
    // The active command of the single selected shape, -1 for none.
    void SetMethodIndex(int index);
    TCursor CanvasCursor() const { return cursor_; }

    // The gesture handlers, in canvas pixels. The Qt mouse events call them.
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y,
                   bool secondPressOfDoubleClick = false);
    void MouseMove(Qt::KeyboardModifiers shift, int x, int y);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void DblClick();
    std::function<void(Qt::KeyboardModifiers, int, int)> onMouseMove;

    // The visible handle that takes the mouse at P, if any.
    TGrabHandle* HandleAt(TPoint P) const;
    // The handle that has the mouse from its press to the release, if any.
    TGrabHandle* CapturedHandle() const { return captured_; }
    // A handle freed while it has the mouse (its shape deleted with the button down) lets
    // the mouse go: the release must not reach it.
    void HandleFreed(const TGrabHandle* h);
    // Keeps the pointer inside the client area from a press to its release.
    void ConfineCursor(bool on) { confined_ = on; }
    bool CursorConfined() const { return confined_; }

    // The surface: its image, where it lies on the canvas, and re-rendering what is pending.
    const QImage& BackingImage() const { return backing_; }
    TRect BackingRect() const { return backingRect_; }
    void RenderPending();
    // Repaints the whole canvas.
    void InvalidateAll() override;
    void InvalidateHandle(const TRect& r) { InvalidateRect(r); }
    // The visible grab handles that touch Clip (canvas pixels), filled straight into Surface,
    // which lies at SurfaceRect on the canvas; and the same drawing through a canvas.
    void PaintHandles(QImage& surface, const TRect& surfaceRect, const TRect& clip) const;
    void PaintHandlesOnCanvas(TCanvas& c, const TRect& clip) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

    void InvalidateRect(const TRect& r) override;
    void CanvasResized() override;
    void DoAddMapAfter() override;
    std::unique_ptr<THandleSet> CreateHandleSet(TQmrMapCom* m) override;
    void DrawImmediately(const std::function<void(TCanvas&)>& draw) override;
    bool TearingDown() const override { return tearingDown_; }

private:
    void ensureBacking();
    void drawBand();
    void paintBand(TCanvas& c) const;
    void setCanvasCursor(TCursor c);
    void updateHoverCursor(TPoint P);
    TPoint eventPoint(const QMouseEvent* e) const;
    QImage backing_;
    TRect backingRect_;
    TRect dirty_;
    TCursor cursor_ = crHandPoint;
    bool confined_ = false;
    bool tearingDown_ = false;
    TGrabHandle* captured_ = nullptr;
    TPoint moveApplied_;  // map units a selection drag has applied so far
};

}  // namespace layoutpad
