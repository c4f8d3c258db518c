#include "planemap.h"

#include <QFileDialog>
#include <QMouseEvent>
#include <QPainter>

#include "app.h"
#include "colors.h"
#include "rounding.h"

namespace layoutpad {

namespace {
// A canvas that is not on screen still keeps a surface, but never a huge one.
constexpr int kMaxHiddenSurface = 4096;
}  // namespace

TPlaneMap::TPlaneMap(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);  // a creation outline follows the pointer with the button up
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setCanvasCursor(crHandPoint);
    resize(CanvasWidth(), CanvasHeight());
    // The open-picture dialog, owned by the canvas's window, with the platform's defaults.
    ChoosePictureFile = [this] {
        return QFileDialog::getOpenFileName(
            window(), QString(), QString(),
            QStringLiteral("所有图片 (*.jpg *.jpeg *.bmp *.ico *.emf *.wmf);;JPEG 图像 (*.jpg *.jpeg);;"
                           "位图 (*.bmp);;图标 (*.ico);;图元文件 (*.emf *.wmf)"));
    };
}

TPlaneMap::~TPlaneMap() {
    tearingDown_ = true;
    captured_ = nullptr;
    FreeAllShapes();
}

// ---- surface ---------------------------------------------------------------------------------

void TPlaneMap::ensureBacking() {
    QRect vis = isVisible() ? visibleRegion().boundingRect() : QRect();
    if (vis.isEmpty()) vis = rect().intersected(QRect(0, 0, kMaxHiddenSurface, kMaxHiddenSurface));
    const TRect target{vis.left(), vis.top(), vis.left() + vis.width(), vis.top() + vis.height()};
    if (target == backingRect_ && !backing_.isNull()) return;
    backingRect_ = target;
    backing_ = QImage(std::max(1, target.Width()), std::max(1, target.Height()), QImage::Format_RGB32);
    backing_.fill(Qt::white);
    dirty_ = target;
}

void TPlaneMap::RenderPending() {
    ensureBacking();
    const TRect r = dirty_.Intersected(backingRect_);
    dirty_ = {};
    if (r.IsEmpty()) return;
    {
        TCanvas c(&backing_);
        c.SetWindowOrg(backingRect_.Left, backingRect_.Top);
        c.SetClipRect(r.Offset(-backingRect_.Left, -backingRect_.Top));
        c.Brush().SetStyle(bsSolid);
        c.Brush().SetColor(clWhite);
        c.FillRect(r);
        PaintPlan(c, r);
        // A band being dragged is part of what the surface shows: the part re-rendered under
        // it gets it again, or the not-xor erase at the release would draw it back there.
        if (MouseState == msBandSelecting) paintBand(c);
    }
    PaintHandles(backing_, backingRect_, r);
}

void TPlaneMap::PaintHandles(QImage& surface, const TRect& surfaceRect, const TRect& clip) const {
    // A selected plan can show hundreds of thousands of handles: each is a solid square
    // copied over the shapes, so its pixels are set here directly rather than through a
    // figure per handle. PaintHandlesOnCanvas is the same drawing through the canvas.
    const QRgb enabled = toQColor(clHighlight).rgb(), disabled = toQColor(clBtnFace).rgb();
    const TRect area = clip.Intersected(surfaceRect);
    for (TQmrMapCom* m : Selection) {
        auto* set = static_cast<TGrabHandles*>(m->GrabHandles.get());
        if (!set || !set->Visible()) continue;
        for (auto& h : set->Handles) {
            if (!h->Visible()) continue;
            const TRect b = h->Bounds().Intersected(area);
            if (b.IsEmpty()) continue;
            const QRgb colour = h->Enabled() ? enabled : disabled;
            for (int y = b.Top; y < b.Bottom; ++y) {
                auto* line = reinterpret_cast<QRgb*>(surface.scanLine(y - surfaceRect.Top));
                std::fill(line + (b.Left - surfaceRect.Left), line + (b.Right - surfaceRect.Left), colour);
            }
        }
    }
}

void TPlaneMap::PaintHandlesOnCanvas(TCanvas& c, const TRect& clip) const {
    for (TQmrMapCom* m : Selection) {
        auto* set = static_cast<TGrabHandles*>(m->GrabHandles.get());
        if (!set || !set->Visible()) continue;
        for (auto& h : set->Handles)
            if (h->Bounds().Intersects(clip)) h->Paint(c);
    }
}

void TPlaneMap::paintEvent(QPaintEvent* e) {
    RenderPending();
    QPainter p(this);
    const QRect area = e->rect();
    const QRect src = area.translated(-backingRect_.Left, -backingRect_.Top);
    p.fillRect(area, Qt::white);
    p.drawImage(area.topLeft(), backing_, src);
}

void TPlaneMap::InvalidateRect(const TRect& r) {
    const TRect clipped = r.Intersected({0, 0, width(), height()});
    if (clipped.IsEmpty()) return;
    const TRect before = dirty_;
    dirty_ = dirty_.United(clipped);
    if (dirty_ != before) update(QRect(dirty_.Left, dirty_.Top, dirty_.Width(), dirty_.Height()));
}

void TPlaneMap::InvalidateAll() {
    dirty_ = {0, 0, width(), height()};
    update();
}

void TPlaneMap::CanvasResized() {
    resize(CanvasWidth(), CanvasHeight());
    InvalidateAll();
}

void TPlaneMap::DrawImmediately(const std::function<void(TCanvas&)>& draw) {
    ensureBacking();
    {
        TCanvas c(&backing_);
        c.SetWindowOrg(backingRect_.Left, backingRect_.Top);
        draw(c);
    }
    update();
}

void TPlaneMap::DoAddMapAfter() {
    // A creation's outline is drawn not-xor step by step and can't be drawn again in one go;
    // it can reach beyond the finished shape (a wall's ticks), a dropped shape may leave no
    // extent to repaint, and a render under the outline spoils its erasing: all is rendered anew.
    InvalidateAll();
    TPlaneMapModel::DoAddMapAfter();
}

std::unique_ptr<THandleSet> TPlaneMap::CreateHandleSet(TQmrMapCom* m) {
    return std::make_unique<TGrabHandles>(this, m);
}

// ---- cursors and tools -----------------------------------------------------------------------

void TPlaneMap::setCanvasCursor(TCursor c) {
    cursor_ = c;
    setCursor(PlanCursor(c));
}

void TPlaneMap::SetDrawMapID(int mapID) {
    DrawMapID = mapID;
    if (mapID != 0) {
        setCanvasCursor(crDrawMap);
        MethodIndex = -1;
    } else if (MethodIndex == -1) {
        setCanvasCursor(crHandPoint);
    }
    if (CreateCount() > 0) EndDrawMap();
}

void TPlaneMap::SetMethodIndex(int index) {
    MethodIndex = index;
    if (index != -1 && SelectedCount() == 1) {
        setCanvasCursor(Selection[0]->MethodCursor(index));
        DrawMapID = 0;
    }
}

TGrabHandle* TPlaneMap::HandleAt(TPoint P) const {
    // The last handle created lies on top.
    for (auto it = Selection.Items().rbegin(); it != Selection.Items().rend(); ++it) {
        auto* set = static_cast<TGrabHandles*>((*it)->GrabHandles.get());
        if (!set || !set->Visible()) continue;
        for (auto h = set->Handles.rbegin(); h != set->Handles.rend(); ++h)
            if ((*h)->Visible() && (*h)->Enabled() && (*h)->Bounds().Contains(P)) return h->get();
    }
    return nullptr;
}

void TPlaneMap::HandleFreed(const TGrabHandle* h) {
    if (!h || h != captured_) return;
    captured_ = nullptr;
    MouseState = msIdle;
    ConfineCursor(false);
}

void TPlaneMap::updateHoverCursor(TPoint P) {
    const TGrabHandle* h = HandleAt(P);
    setCursor(PlanCursor(h ? h->Cursor : cursor_));
}

// ---- gestures --------------------------------------------------------------------------------

void TPlaneMap::paintBand(TCanvas& c) const {
    const TPoint a = DragStart, b = DragCurrent;
    c.Pen().SetColor(clBlack);
    c.Pen().SetWidth(1);
    c.Pen().SetStyle(psDot);
    c.Pen().SetMode(pmNotXor);
    c.Brush().SetStyle(bsClear);
    c.Rectangle(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y));
}

void TPlaneMap::drawBand() {
    DrawImmediately([this](TCanvas& c) { paintBand(c); });
}

void TPlaneMap::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y,
                          bool secondPressOfDoubleClick) {
    MouseState = msIdle;
    if (MethodIndex >= 0) {
        MouseState = msMethod;
        return;
    }
    if (button != Qt::LeftButton || secondPressOfDoubleClick) return;
    ConfineCursor(true);
    const TPoint P{x, y};
    if (DrawMapID != 0) {
        MouseState = msCreating;
        CreatePoints.push_back(P);
        if (CreateCount() == 1) {
            ClearSelection();
            CreatePoints.push_back(P);
            auto shape = CreateMapCom(DrawMapID);
            if (!shape) {
                // A kind that cannot be made (a legend gone from the library): stay idle.
                CreatePoints.clear();
                MouseState = msIdle;
                ConfineCursor(false);
                return;
            }
            CreatingMapCom = AddToQmrMapComs(std::move(shape));
        } else if (CreateCount() > CreatingMapCom->MaxPoints()) {
            ConfineCursor(false);
            MouseState = msIdle;
            platform::MessageBox(QStringLiteral("线段太多"), platform::MB_OK | platform::MB_ICONWARNING, this);
            return;
        } else {
            CreatingMapCom->AddPoint(P);
            Modified = true;  // the plan may have been saved since the creation began
        }
        TQmrMapCom* m = CreatingMapCom;
        const int count = CreateCount();
        DrawImmediately([m, count](TCanvas& c) { m->DrawTracking(c, count); });
        return;
    }
    DragStart = DragCurrent = P;
    moveApplied_ = {};
    TQmrMapCom* hit = HitMapCom(P);
    const bool withShift = shift & Qt::ShiftModifier;
    if (hit && withShift) {
        if (!Selection.Remove(hit)) Selection.Add(hit);
        ShowGrabHandles(true);
        return;
    }
    if (hit) {
        if (!Selection.Contains(hit)) SelectMapCom(hit, true);
        ShowGrabHandles(false);
        MouseState = msMoving;
        return;
    }
    if (withShift) return;
    ClearSelection();
    MouseState = msBandSelecting;
    drawBand();
}

void TPlaneMap::MouseMove(Qt::KeyboardModifiers shift, int x, int y) {
    const TPoint P{x, y};
    if (CreatingMapCom && CreateCount() > 0) {
        // The outline follows the pointer during the whole creation, button up or down.
        TQmrMapCom* m = CreatingMapCom;
        const int count = CreateCount();
        if (count > m->MaxPoints()) return;
        DrawImmediately([m, count, P](TCanvas& c) {
            m->DrawTracking(c, count);
            c.ResetWorldTransform();
            m->TrackPoint(count - 1, P);
            m->DrawTracking(c, count);
        });
        Modified = true;
    } else if (MouseState == msBandSelecting) {
        drawBand();
        DragCurrent = P;
        drawBand();
    } else if (MouseState == msMoving) {
        DragCurrent = P;
        if (!Selection.Empty()) {
            // The snapped total displacement since the press, less what is already applied.
            const TPoint total = Selection[0]->SnapDelta(DragStart, DragCurrent);
            OffsetSelected(total - moveApplied_);
            moveApplied_ = total;
        }
    }
    if (onMouseMove) onMouseMove(shift, x, y);
}

void TPlaneMap::MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
    ConfineCursor(false);
    switch (MouseState) {
        case msCreating:
            if (DrawMapID > 0 && CreatingMapCom && CreateCount() >= CreatingMapCom->MaxPoints())
                EndDrawMap();
            break;
        case msBandSelecting: {
            drawBand();
            const TRect R{std::min(DragStart.X, DragCurrent.X), std::min(DragStart.Y, DragCurrent.Y),
                          std::max(DragStart.X, DragCurrent.X), std::max(DragStart.Y, DragCurrent.Y)};
            const auto inside = MapComsInRect(R);
            SelectMapComs(inside);
            break;
        }
        case msMoving:
            ShowGrabHandles(true);
            if (moveApplied_ != TPoint{}) Modified = true;
            break;
        case msMethod:
            if (!Selection.Empty()) {
                // A command can shrink or move the shape: where it was is painted anew too.
                InvalidateArea(Selection[0]->RegionBounds());
                Selection[0]->ApplyMethod(MethodIndex, 1, {x, y});
            }
            break;
        case msIdle:
            break;
    }
    MouseState = msIdle;
}

void TPlaneMap::DblClick() {
    if (DrawMapID > 0) EndDrawMap();
}

// ---- Qt events -------------------------------------------------------------------------------

TPoint TPlaneMap::eventPoint(const QMouseEvent* e) const {
    const QPoint p = e->position().toPoint();
    if (!confined_) return {p.x(), p.y()};
    return {std::clamp(p.x(), 0, std::max(0, width() - 1)), std::clamp(p.y(), 0, std::max(0, height() - 1))};
}

void TPlaneMap::mousePressEvent(QMouseEvent* e) {
    // A gesture runs from its press until every button is up: another button pressed meanwhile
    // would drop it half done (a band left drawn, a drag never marked as a change).
    if (e->buttons() & ~e->button()) return;
    const TPoint P = eventPoint(e);
    if (!captured_) captured_ = HandleAt(P);
    if (captured_) {
        captured_->MouseDown(e->button(), P);
        return;
    }
    MouseDown(e->button(), e->modifiers(), P.X, P.Y);
}

void TPlaneMap::mouseMoveEvent(QMouseEvent* e) {
    const TPoint P = eventPoint(e);
    if (captured_) {
        captured_->MouseMove(P);
        return;
    }
    if (e->buttons() == Qt::NoButton) updateHoverCursor(P);
    MouseMove(e->modifiers(), P.X, P.Y);
}

void TPlaneMap::mouseReleaseEvent(QMouseEvent* e) {
    if (e->buttons() != Qt::NoButton) return;  // the gesture ends with its last button
    const TPoint P = eventPoint(e);
    if (captured_) {
        TGrabHandle* h = captured_;
        captured_ = nullptr;
        h->MouseUp(e->button(), P);
        return;
    }
    MouseUp(e->button(), e->modifiers(), P.X, P.Y);
}

void TPlaneMap::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->buttons() & ~e->button()) return;  // as a press: not during another gesture
    const TPoint P = eventPoint(e);
    DblClick();
    MouseDown(e->button(), e->modifiers(), P.X, P.Y, true);
}

}  // namespace layoutpad
