/*
 * Draws an arrow network into a backing image and turns mouse gestures into edits of it, chosen by
 * the current draw state: adding, deleting, resizing, splitting and moving works and nodes,
 * flow-line building, and three drag handles on a selected work in the time-edit state. Each hit
 * test and geometry question builds a Snapshot (drawing, time scale and painter) from the model
 * and works in network coordinates, which origin_ shifts to control coordinates. Edits run inside
 * update brackets and end in NetworkChanged, which recomputes times, re-sorts, marks the picture
 * dirty and calls OnWorkChanged. The picture is re-rendered lazily by ensureRendered on paint or
 * Picture(), which also re-measures origin_, redraws a shown rubber line and re-places the
 * handles. The gesture state lives in editing_, mouseMode_, startNode_, editWork_, rubberPoints_
 * and rubberShown_, and press, move and release read and reset it in turn.
 */
#include "netcontrol.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "app.h"
#include "cursors.h"
#include "hintform.h"
#include "netpaint.h"
#include "netview.h"

namespace {

// One name per draw state, indexed by the state's value in DrawStateName, so the order of the
// entries follows the order of TNetDrawState.
const char* const kStateNames[kDrawStateCount] = {
    "绘制简单工作", "绘制复杂工作", "移动工作或节点", "删除工作", "查看详细资料",
    "选择工作或节点", "编辑工作时间", "分解工作", "编辑工作的开始节点", "编辑工作的结束节点",
    "流水施工", "交换工作"};

const QString kLoopMessage = QStringLiteral("该工作有逻辑错误，不能增加！");

// Half days of a pixel distance on the time scale: (SmallDate * n * 2) div SmallWidth, as days.
float PixelsToDays(const TQMRNetworkAddDraw& net, int n) {
    // The pixel product is divided as integers before halving, so results come in half-day steps
    // truncated toward zero: SmallDate 1, SmallWidth 20, n 30 gives 60 / 20 = 3, so 1.5 days; n 25
    // gives 50 / 20 = 2, so 1.0 day. A zero SmallWidth is treated as 1.
    return float((net.SmallDate() * n * 2) / std::max(1, net.SmallWidth())) * 0.5f;
}

QString DateText(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// Brackets that always close, also when an edit is refused half way.
class NodesBracket {
public:
    // BeginUpdate runs on construction and EndUpdate on destruction, so a thrown UserError still
    // ends the update; two brackets in one scope end in the reverse of their declaration order.
    explicit NodesBracket(TNodes& n) : n_(n) { n_.BeginUpdate(); }
    ~NodesBracket() { n_.EndUpdate(); }
private:
    TNodes& n_;
};
class WorksBracket {
public:
    explicit WorksBracket(TWorks& w) : w_(w) { w_.BeginUpdate(); }
    ~WorksBracket() { w_.EndUpdate(); }
private:
    TWorks& w_;
};

}  // namespace

QString DrawStateName(TNetDrawState s) {
    // A state value at or past kDrawStateCount yields an empty name.
    return int(s) < kDrawStateCount ? QString::fromUtf8(kStateNames[s]) : QString();
}

// ---- Drag handles ---------------------------------------------------------------------------

TLankPanel::TLankPanel(Kind kind, TNetworkControl* owner)
    : QWidget(owner), kind_(kind), owner_(owner) {
    // A small red square, hidden until PlaceHandles shows it; the bend handle gets a
    // vertical-resize cursor, the two end handles a move cursor.
    setFixedSize(8, 8);
    setCursor(toQCursor(kind == BendHandle ? crSizeNS : crSizeAll));
    hide();
}

void TLankPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), toQColor(0xFF0000));
}

void TLankPanel::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    dragging_ = true;
    // grabOffset_ keeps the pressed spot under the cursor during the drag; startCorner_ is the
    // top-left before the drag and reaches HandleDropped as the old corner.
    grabOffset_ = e->position().toPoint();
    startCorner_ = pos();
}

void TLankPanel::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_) return;
    // The cursor point is mapped into the control and the grab offset taken off, so the handle's
    // corner follows the mouse.
    move(mapToParent(e->position().toPoint()) - grabOffset_);
}

void TLankPanel::mouseReleaseEvent(QMouseEvent* e) {
    if (!dragging_ || e->button() != Qt::LeftButton) return;
    dragging_ = false;
    // The last move puts the handle at the release point before the owner reads its position in
    // HandleDropped.
    move(mapToParent(e->position().toPoint()) - grabOffset_);
    owner_->HandleDropped(this, startCorner_);
}

// ---- The control ----------------------------------------------------------------------------

struct TNetworkControl::Snapshot {
    // drawing and scale are declared before painter and so are built first; the painter is built
    // from them.
    TNetDrawing drawing;
    TTimeScale scale;
    TNetworkPainter painter;
    explicit Snapshot(const TQMRNetwork& net)
        : drawing(DrawingOf(net)), scale(TimeScaleOf(net)), painter(drawing, scale) {}
};

TNetworkControl::TNetworkControl(std::unique_ptr<TQMRNetwork> network, QWidget* parent)
    : QWidget(parent), net_(std::move(network)) {
    // A null network is replaced by an empty one, so net_ is never null afterwards.
    if (!net_) net_ = std::make_unique<TQMRNetwork>();
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    // The index of each handle is its Kind value, which is how handles_[TLankPanel::StartHandle]
    // and the others find them.
    for (int k = 0; k < 3; ++k) handles_[k] = new TLankPanel(TLankPanel::Kind(k), this);
    net_->SetHost(this);
    // origin_ is measured here so that hit tests that come before the first paint already have it.
    measureOrigin();
}

TNetworkControl::~TNetworkControl() {
    // The mouse grab is released before the control goes, and the model's link back to the control
    // is cleared.
    releaseCapture();
    net_->SetHost(nullptr);
}

std::unique_ptr<TNetworkControl::Snapshot> TNetworkControl::snapshot() const {
    return std::make_unique<Snapshot>(*net_);
}

void TNetworkControl::measureOrigin() {
    // Only the origin of the measured layout is needed, so a 1 by 1 image serves as the canvas.
    TBackingImage probe(QSize(1, 1));
    auto canvas = probe.OpenCanvas();
    origin_ = MeasureNetwork(*canvas, *net_).origin();
}

// ---- Painting -------------------------------------------------------------------------------

void TNetworkControl::Invalidate() {
    // Rendering is deferred: the flag makes the next paint or Picture() call render again.
    dirty_ = true;
    update();
}

void TNetworkControl::ensureRendered() {
    QSize size = this->size();
    // An empty control still gets a 1 by 1 image; when Resize reports a change, the picture is
    // rendered again.
    if (size.isEmpty()) size = QSize(1, 1);
    if (backing_.Resize(size)) dirty_ = true;
    if (!dirty_) return;
    dirty_ = false;
    // origin_ is re-measured before rendering, since the layout may have moved since the last
    // render.
    measureOrigin();
    RenderNetwork(backing_, *net_);
    // Rendering replaces the pixels under the rubber line, so the flag is cleared and the line
    // drawn once more, which sets the flag back and keeps the not-xor state in step.
    if (rubberShown_) {
        rubberShown_ = false;
        drawRubberLine();
    }
    // Handle positions depend on the fresh drawing and origin, so in the time-edit state they are
    // placed after each render.
    if (drawState_ == nsEditTime) placeSelectedHandles(*snapshot());
}

// Renders first if the picture is dirty; the returned image belongs to the backing store and is
// replaced by the next render.
const QImage& TNetworkControl::Picture() {
    ensureRendered();
    return backing_.Image();
}

void TNetworkControl::paintEvent(QPaintEvent* e) {
    ensureRendered();
    QPainter p(this);
    // Only the exposed rectangle is copied from the backing image.
    backing_.PaintTo(p, e->rect());
}

void TNetworkControl::resizeEvent(QResizeEvent*) { Invalidate(); }

// Pen width 1, colour 255, not-xor (mask-pen-not on a black control): drawing the same line
// again erases it.
void TNetworkControl::drawRubberLine() {
    if (rubberPoints_.size() < 2) return;
    TPointList pts;
    const TPoint a = rubberPoints_.front(), b = rubberPoints_.back();
    // Style 0 goes vertical then horizontal: a (0,0) and b (40,20) give (0,0), (0,20), (40,20);
    // style 1 goes horizontal first, through (40,0). The corner is skipped when the two points
    // already share that coordinate.
    if (bendStyle_ == 0) {
        pts.push_back(a);
        if (a.Y != b.Y) pts.push_back({a.X, b.Y});
        pts.push_back(b);
    } else if (bendStyle_ == 1) {
        pts.push_back(a);
        if (a.X != b.X) pts.push_back({b.X, a.Y});
        pts.push_back(b);
    } else {
        // Any other style draws the last two points as a straight segment.
        pts.assign(rubberPoints_.end() - 2, rubberPoints_.end());
    }
    // Rubber points are kept in network coordinates and shifted by origin_ into the image.
    for (TPoint& p : pts) p = p + origin_;
    auto canvas = backing_.OpenCanvas();
    canvas->Pen().SetWidth(1);
    canvas->Pen().SetColor(255);
    canvas->Pen().SetMode(net_->Color() != 0 ? pmNotXor : pmMaskPenNot);
    canvas->Polyline(pts);
    // Each call toggles the flag, because drawing the same polyline a second time restores the
    // pixels.
    rubberShown_ = !rubberShown_;
    update();
}

// ---- State ----------------------------------------------------------------------------------

void TNetworkControl::SetDrawState(TNetDrawState s) {
    // Setting the current state again does nothing, so ResetEditing and OnDrawStateChanged run
    // only on a change.
    if (s == drawState_) return;
    drawState_ = s;
    ResetEditing();
}

void TNetworkControl::ResetEditing() {
    // The view state gets the hand cursor. The selection, the start node and the edited work are
    // dropped.
    setCursor(toQCursor(drawState_ == nsView ? crHandPoint : crDefault));
    net_->SelectItems(nullptr, nullptr, false);
    startNode_ = nullptr;
    editWork_ = nullptr;
    // The line is erased before its points are cleared; once cleared, drawRubberLine returns early
    // and the pixels would stay.
    if (rubberShown_) drawRubberLine();
    rubberPoints_.clear();
    ClearHandles();
    releaseCapture();
    if (OnDrawStateChanged) OnDrawStateChanged(this);
}

void TNetworkControl::SetEditing(bool b) {
    editing_ = b;
    // Same order as in ResetEditing: erase while the points still exist, then clear them.
    if (rubberShown_) drawRubberLine();
    rubberPoints_.clear();
}

void TNetworkControl::CancelEditing() {
    SetEditing(false);
    releaseCapture();
    Invalidate();
    closeHint();
}

void TNetworkControl::NetworkChanged(TWorkItem* work) {
    // The model is recomputed in a fixed sequence, early times, node order, late times, work
    // order, offset zones, before the repaint and the OnWorkChanged call.
    net_->ComputeEarlyTimes();
    net_->SortNodes();
    net_->ComputeLateTimes();
    net_->SortWorks();
    net_->UpdateOffsetZones();
    Invalidate();
    if (OnWorkChanged) OnWorkChanged(this, work);
}

void TNetworkControl::capture() {
    // captured_ makes capture and release idempotent, so grabMouse and releaseMouse are each
    // called once per gesture.
    if (captured_) return;
    captured_ = true;
    grabMouse();
}

void TNetworkControl::releaseCapture() {
    if (!captured_) return;
    captured_ = false;
    releaseMouse();
}

void TNetworkControl::ClearHandles() {
    for (TLankPanel* h : handles_)
        if (h) h->hide();
}

// ---- Geometry -------------------------------------------------------------------------------

TPoint TNetworkControl::NodePoint(const TNodeItem* node) const {
    // A null node gives (0,0). The point is in network coordinates; callers add origin_ for
    // control coordinates.
    if (!node) return {0, 0};
    return snapshot()->painter.NodePoint(node->Index());
}

int TNetworkControl::YToLane(int y) const {
    // TopLinePosition 40, SmallLineSpace 30, TopLineID 0: y 100 gives 60 / 30 = 2, so lane 2.
    // Integer division truncates toward zero, so y 20 also gives lane 0.
    return (y - net_->TopLinePosition()) / std::max(1, net_->SmallLineSpace()) + net_->TopLineID();
}

int TNetworkControl::LaneToY(int lane) const { return TimeScaleOf(*net_).LaneToY(lane); }

TNodeItem* TNetworkControl::NodeAt(int x, int y) const {
    const auto s = snapshot();
    // A node is hit inside a square of half side Radii around its centre, strict on the border;
    // the lowest index hit wins.
    const int r = net_->Nodes().Radii();
    for (int i = 0; i < net_->Nodes().Count(); ++i) {
        const TPoint c = s->painter.NodePoint(i) + origin_;
        if (std::abs(x - c.X) < r && std::abs(y - c.Y) < r) return net_->Nodes()[i];
    }
    return nullptr;
}

TWorkItem* TNetworkControl::WorkAt(int x, int y) const {
    const auto s = snapshot();
    // The control point is turned into network coordinates to match the painter's polylines.
    const TPoint p{x - origin_.X, y - origin_.Y};
    for (int i = 0; i < net_->Works().Count(); ++i) {
        // Works without both end nodes in the drawing have no line and cannot be hit; the others
        // are hit within 5 pixels of any segment.
        if (s->drawing.works[size_t(i)].next < 0 || s->drawing.works[size_t(i)].prior < 0) continue;
        const TPointList pts = s->painter.TrimmedPolyline(i);
        for (size_t k = 1; k < pts.size(); ++k)
            if (PointOnSegment(p, pts[k - 1], pts[k], 5)) return net_->Works()[i];
    }
    return nullptr;
}

// Pixels per half day is at least 1 here whatever the settings, so snapping never divides by 0.
int TNetworkControl::SnapX(int x) const {
    // h is pixels per half day, at least 1: SmallWidth 20 and SmallDate 1 give 10. x snaps to the
    // nearest step counted from the start node: s 100 with x less origin 117 gives 100 + 10 * (22
    // / 10) = 120. The result is in network coordinates.
    const int h = std::max(1, net_->SmallWidth() / (2 * std::max(1, net_->SmallDate())));
    const int s = startNode_ ? NodePoint(startNode_).X : 0;
    return s + h * ((x - origin_.X - s + h / 2) / h);
}

// The point is raised by 5 pixels, turned into a lane, and the Y of that lane returned.
int TNetworkControl::SnapY(int y) const { return LaneToY(YToLane(y - 5)); }

// The result is the pixel length from the start node to x, less the parts of it that lie in
// stretch zones, in days: sx 100, x 160 and one zone 120 to 140 leave 40 pixels. No start node, or
// x at or left of it, gives 0.
float TNetworkControl::RubberTimeAt(int x) const {
    if (!startNode_) return 0;
    const int sx = NodePoint(startNode_).X;
    if (x <= sx) return 0;
    int length = x - sx;
    const TTimeScale scale = TimeScaleOf(*net_);
    for (const TStretchZone& z : scale.StretchZones()) {
        const int l = std::max(sx, z.x0), r = std::min(x, z.x1);
        if (r > l) length -= r - l;
    }
    // Zones can overlap where a node's negative offset pulls later times back: what they take
    // twice must not make a work last less than nothing.
    return PixelsToDays(*net_, std::max(0, length));
}

// Right of the start node, the days from the start of the stretch zone holding x, or 0 outside all
// zones; at or left of it, the days of x - sx, zero or negative. AddWork uses it as the offset of
// a new end node.
float TNetworkControl::ZoneOffsetAt(int x) const {
    if (!startNode_) return 0;
    const int sx = NodePoint(startNode_).X;
    int n = 0;
    if (sx < x) {
        const TTimeScale scale = TimeScaleOf(*net_);
        for (const TStretchZone& z : scale.StretchZones())
            if (z.x0 <= x && x < z.x1) {
                n = x - z.x0;
                break;
            }
    } else {
        n = x - sx;
    }
    return PixelsToDays(*net_, n);
}

TRect TNetworkControl::WorkRect(const TWorkItem* work) const {
    // The work must not be null.
    return snapshot()->painter.GetWorkRect(work->Index());
}

// ---- Hint -----------------------------------------------------------------------------------

void TNetworkControl::showHint(QPoint client) {
    if (!hint_) return;
    // The hint opens 20 pixels below the given control point, in screen coordinates.
    hint_->move(mapToGlobal(client + QPoint(0, 20)));
    hint_->show();
}

void TNetworkControl::updateHint(float start, float duration, const TNodeItem* node) {
    if (!hint_) return;
    const TWorkCalendar cal = CalendarOf(*net_);
    // Both day numbers round up: start 2.5 and duration 3 give days 3 and ceil(5.5) = 6. The node
    // is numbered from 1, with 0 for none.
    const int a = int(std::ceil(start)), b = int(std::ceil(double(start) + duration));
    hint_->ShowValues(node ? node->Index() + 1 : 0, duration, DateText(cal.AddWorkDays(a)),
                      DateText(cal.AddWorkDays(b)));
}

void TNetworkControl::closeHint() {
    if (hint_) hint_->hide();
}

// ---- Mouse ----------------------------------------------------------------------------------

void TNetworkControl::mousePressEvent(QMouseEvent* e) {
    // A press with the right button held ends any gesture.
    if (e->buttons() & Qt::RightButton) {
        CancelEditing();
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    // The detour offset restarts on every left press, also on a press that the double-click flag
    // then swallows.
    newWorkOffset_ = 0;
    if (skipNextPress_) {
        skipNextPress_ = false;
        return;
    }
    // Renders first so that origin_ and the snapshot used by the hit tests match what is on
    // screen.
    ensureRendered();
    const QPoint pos = e->position().toPoint();
    downPoint_ = pos;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    switch (drawState_) {
    // mouseMode_ 1 draws a new work from the pressed node, 2 drags the selection after a work was
    // hit (Shift adds to the selection), 3 draws a selection rectangle from an empty spot.
    case nsSimpleWork:
        if (TNodeItem* node = NodeAt(pos.x(), pos.y())) {
            startNode_ = node;
            net_->SelectItems(nullptr, nullptr, false);
            SetEditing(true);
            rubberPoints_ = {NodePoint(node)};
            showHint(pos);
            mouseMode_ = 1;
            capture();
        } else {
            if (TWorkItem* work = WorkAt(pos.x(), pos.y())) {
                net_->SelectItems(nullptr, work, shift);
                mouseMode_ = 2;
            } else {
                mouseMode_ = 3;
                net_->SelectItems(nullptr, nullptr, false);
            }
            SetEditing(true);
        }
        break;
    case nsDelete:
    case nsView:
        SetEditing(true);
        break;
    // The duration at the press is kept so each move resizes relative to it; editing starts when a
    // work or a node is hit.
    case nsEditTime: {
        editWork_ = WorkAt(pos.x(), pos.y());
        TNodeItem* node = NodeAt(pos.x(), pos.y());
        net_->SelectItems(node, editWork_, false);
        if (editWork_) {
            editWorkTime_ = editWork_->ContinueTime();
            showHint(pos);
        }
        SetEditing(editWork_ || node);
        break;
    }
    case nsDecompose:
        editWork_ = WorkAt(pos.x(), pos.y());
        net_->SelectItems(nullptr, editWork_, false);
        SetEditing(editWork_ != nullptr);
        break;
    // Needs a node or work under the cursor and an AskGlideParameters callback that fills layers
    // and matrix and returns true; a refusal from the model ends the gesture with its reason.
    case nsGlide: {
        TNodeItem* node = NodeAt(pos.x(), pos.y());
        TWorkItem* work = WorkAt(pos.x(), pos.y());
        int layers = 0;
        std::vector<QStringList> matrix;
        if (!(node || work) || !AskGlideParameters || !AskGlideParameters(layers, matrix)) break;
        QString reason;
        if (net_->BuildFlowNetwork(node, work, layers, matrix, &reason))
            NetworkChanged(nullptr);
        else
            refuseEdit(QStringLiteral("不能生成流水施工网络：") + reason + QStringLiteral("。"));
        break;
    }
    default:
        break;
    }
}

void TNetworkControl::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    if (editing_ && (e->buttons() & Qt::LeftButton)) {
        // Both coordinates are snapped, and the rubber time is taken from the snapped x.
        const int x = SnapX(pos.x()), y = SnapY(pos.y());
        rubberTime_ = RubberTimeAt(x);
        if (drawState_ == nsSimpleWork && mouseMode_ == 3) {
            // Each work is selected exactly when its rectangle lies inside the one from the
            // snapped press point to the snapped current point; the same test clears the works
            // outside it.
            const int bl = SnapX(downPoint_.x()), bt = SnapY(downPoint_.y());
            const auto s = snapshot();
            for (int i = 0; i < net_->Works().Count(); ++i) {
                TWorkItem* w = net_->Works()[i];
                const TRect r = s->painter.GetWorkRect(i);
                w->SetSelected(r.Left >= bl && r.Top >= bt && r.Bottom <= y && r.Right <= x);
            }
        } else if (drawState_ == nsSimpleWork && mouseMode_ == 1 && startNode_) {
            // Renders first so an invalid picture does not wipe the line after it is drawn, then
            // erases the old line before the points change.
            ensureRendered();
            if (rubberShown_) drawRubberLine();
            if (rubberPoints_.size() >= 2) {
                rubberPoints_.back() = {x, y};
                // The detour is taken in lanes from the start node's lane: with 2 held, g 1 keeps
                // 2, g 3 gives 3 and g -1 gives -1.
                const int g = YToLane(y) - startNode_->NodeY();
                // Back on the start lane (g 0) has no sign: the detour reached stays.
                const bool opposite = (g < 0 && newWorkOffset_ > 0) || (g > 0 && newWorkOffset_ < 0);
                if (newWorkOffset_ == 0 || opposite || std::abs(g) > std::abs(newWorkOffset_))
                    newWorkOffset_ = g;
            } else {
                // The first move picks the bend: a mostly horizontal move gives style 1,
                // horizontal first, otherwise style 0.
                bendStyle_ = std::abs(pos.y() - downPoint_.y()) < std::abs(pos.x() - downPoint_.x())
                                 ? 1 : 0;
                rubberPoints_.push_back({x, y});
            }
            // Back on the start point the line collapses to one point and draws nothing, so the
            // next move picks a new bend style.
            if (rubberPoints_.back() == rubberPoints_.front()) {
                rubberPoints_.resize(1);
                bendStyle_ = 2;
                newWorkOffset_ = 0;
            }
            drawRubberLine();
            // The hint shows the start node's early time and the rubber duration.
            updateHint(net_->GetNodeEarlyTime(startNode_), rubberTime_, startNode_);
        } else if (drawState_ == nsEditTime && editWork_) {
            // The duration changes on every move; times are recomputed only on release.
            ResizeWork(editWork_, {downPoint_.x(), downPoint_.y()}, editWorkTime_,
                       {pos.x(), pos.y()});
            const TNodeItem* start = net_->Nodes().FindNode(editWork_->PriorNode());
            updateHint(net_->GetEarlyStartTime(editWork_), editWork_->ContinueTime(), start);
        }
    }
    if (OnNetMouseMove) OnNetMouseMove(this);
}

void TNetworkControl::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    if (editing_ && e->button() == Qt::LeftButton) {
        const bool shift = e->modifiers() & Qt::ShiftModifier;
        switch (drawState_) {
        case nsSimpleWork:
            if (mouseMode_ == 1) {
                if (rubberPoints_.size() >= 2) {
                    // A work that ends on another lane than it starts drops the detour offset;
                    // only same-lane works keep it.
                    if (rubberPoints_[0].Y != rubberPoints_[1].Y) newWorkOffset_ = 0;
                    AddWork(rubberPoints_[1]);
                }
                // The gesture ends here also when nothing was added, so a later move with
                // the button held (after a swallowed press) draws no rubber line.
                SetEditing(false);
                closeHint();
            } else if (mouseMode_ == 2) {
                // Selected rows move by whole lanes, and the times are recomputed afterwards.
                MoveSelectionRows({downPoint_.x(), downPoint_.y()}, {pos.x(), pos.y()});
                NetworkChanged(nullptr);
            }
            break;
        case nsDelete:
            // Deletion happens on release and asks first in DeleteWork.
            if (TWorkItem* w = WorkAt(pos.x(), pos.y())) DeleteWork(w);
            break;
        case nsView: {
            TNodeItem* node = NodeAt(pos.x(), pos.y());
            TWorkItem* work = WorkAt(pos.x(), pos.y());
            net_->SelectItems(node, work, shift);
            // Either the work or the node may be null when passed to the editor callback.
            if (ShowEditor) ShowEditor(work, node);
            break;
        }
        case nsEditTime:
            closeHint();
            // The duration was already set while dragging; only the recompute is left.
            if (editWork_) NetworkChanged(editWork_);
            if (net_->Nodes().GetSelectedNode()) {
                MoveSelectedNode({downPoint_.x(), downPoint_.y()}, {pos.x(), pos.y()});
                NetworkChanged(nullptr);
            }
            break;
        case nsDecompose:
            // The release point is the split point; editWork_ is cleared afterwards whatever the
            // outcome.
            DecomposeWork(editWork_, {pos.x(), pos.y()});
            editWork_ = nullptr;
            break;
        default:
            break;
        }
    }
    // A gesture never keeps the mouse past the release of its button.
    if (!(e->buttons() & Qt::LeftButton)) releaseCapture();
    QWidget::mouseReleaseEvent(e);
}

void TNetworkControl::mouseDoubleClickEvent(QMouseEvent*) {
    // The press that follows a double click is ignored.
    skipNextPress_ = true;
    closeHint();
}

// ---- Edits ----------------------------------------------------------------------------------

void TNetworkControl::AddWork(TPoint end) {
    if (!startNode_) return;
    // end is in network coordinates and NodeAt takes control coordinates, hence origin_. Ending on
    // the start node adds nothing.
    TNodeItem* node = NodeAt(end.X + origin_.X, end.Y + origin_.Y);
    if (node == startNode_) return;
    // A path in the model between the two nodes would make the new work close a loop, so it is
    // refused.
    if (node && !net_->NoPathBetween(startNode_->NewID(), node->NewID())) {
        SetEditing(false);
        releaseCapture();
        platform::MessageBox(kLoopMessage, platform::MB_OK | platform::MB_ICONWARNING, this);
        Invalidate();
        return;
    }
    TWorkItem* work = nullptr;
    // A network whose node IDs have run out refuses the new node before anything changes.
    try {
        NodesBracket nodes(net_->Nodes());
        if (!node)
            node = net_->InsertNode(startNode_->Index() + 1, YToLane(end.Y), ZoneOffsetAt(end.X));
        WorksBracket works(net_->Works());
        work = net_->Works().Add();
        work->SetPriorNode(startNode_->NewID());
        work->SetNextNode(node->NewID());
        work->SetContinueTime(rubberTime_);
        // Style 0 gives a horizontal-line work; styles 1 and 2 do not.
        work->SetHorizontalLine(bendStyle_ == 0);
        work->SetOffset(newWorkOffset_);
        // Works end their bracket first here so that nodes close first below.
    } catch (const platform::UserError& e) {
        // The model's message is shown and nothing is recomputed.
        refuseEdit(e.message());
        return;
    }
    SetEditing(false);
    releaseCapture();
    NetworkChanged(work);
}

// Ends the gesture before the box: a modal box must not open while the mouse is held.
void TNetworkControl::refuseEdit(const QString& message) {
    SetEditing(false);
    releaseCapture();
    platform::MessageBox(message, platform::MB_OK | platform::MB_ICONWARNING, this);
    Invalidate();
}

void TNetworkControl::DeleteWork(TWorkItem* work) {
    if (!work) return;
    const QString question = QStringLiteral("你真的要删除工作\"") + work->Caption() +
                             QStringLiteral("\"吗?");
    if (platform::MessageBox(question, platform::MB_OKCANCEL | platform::MB_ICONWARNING, this) !=
        platform::IDOK)
        return;
    TNodeItem* e = net_->Nodes().FindNode(work->NextNode());
    // When the work is the only one ending at its end node, that node goes too: for A to B
    // deleted, with B to C and B to D, the works to C and D then start at A and B is removed.
    const bool dropEnd = e && net_->CountWorksEndingAt(e->NewID()) == 1;
    {
        WorksBracket works(net_->Works());
        NodesBracket nodes(net_->Nodes());
        if (dropEnd) {
            std::vector<TWorkItem*> outs;
            for (int i = 0; i < net_->Works().Count(); ++i)
                if (net_->Works()[i]->PriorNode() == e->NewID()) outs.push_back(net_->Works()[i]);
            for (TWorkItem* w : outs) w->SetPriorNode(work->PriorNode());
        }
        // Pointers to the deleted work and node are cleared so later gestures do not use them.
        if (editWork_ == work) editWork_ = nullptr;
        net_->Works().Delete(work->Index());
        if (dropEnd) {
            if (startNode_ == e) startNode_ = nullptr;
            net_->Nodes().Delete(e->Index());
        }
    }
    // Handles may sit on the deleted work, so all are hidden.
    ClearHandles();
    NetworkChanged(nullptr);
}

void TNetworkControl::DecomposeWork(TWorkItem* work, TPoint point) {
    SetEditing(false);
    if (!work) return;
    TNodeItem* p = net_->Nodes().FindNode(work->PriorNode());
    TNodeItem* q = net_->Nodes().FindNode(work->NextNode());
    if (!p || !q) return;
    const float d0 = work->ContinueTime();
    // The split point is clamped to the work: a split never lengthens it.
    const float d = std::clamp(PixelsToDays(*net_, point.X - NodePoint(p).X - origin_.X), 0.0f, d0);
    TWorkItem* second = nullptr;
    // The new node comes first: when node IDs have run out nothing has changed yet.
    try {
        NodesBracket nodes(net_->Nodes());
        WorksBracket works(net_->Works());
        // The middle node is inserted right after the start node, on the lane under the point,
        // with no offset.
        TNodeItem* mid = net_->InsertNode(p->Index() + 1, YToLane(point.Y), 0);
        work->SetContinueTime(d);
        work->SetNextNode(mid->NewID());
        // A first part of zero length gives the middle node an offset of 3.0; a second part not
        // above zero is set to 0 and gives the end node that offset.
        if (work->ContinueTime() == 0) mid->SetOffset(3.0);
        second = net_->Works().Add();
        second->SetPriorNode(mid->NewID());
        second->SetNextNode(q->NewID());
        second->SetContinueTime(d0 - d);
        if (!(second->ContinueTime() > 0)) {
            second->SetContinueTime(0);
            q->SetOffset(3.0);
        }
        // The second part takes the original's line style.
        second->SetHorizontalLine(work->HorizontalLine());
    } catch (const platform::UserError& e) {
        refuseEdit(e.message());
        return;
    }
    NetworkChanged(second);
}

void TNetworkControl::ResizeWork(TWorkItem* work, TPoint press, float d0, TPoint current) {
    if (!work) return;
    // d0 4 and a 40 pixel drag at 20 pixels per day give 6; a result at or below zero leaves the
    // duration as it was.
    const float d = d0 + PixelsToDays(*net_, current.X - press.X);
    if (d > 0) work->SetContinueTime(d);
}

void TNetworkControl::MoveSelectionRows(TPoint press, TPoint release) {
    // Only whole lanes count, truncated: a 45 pixel drag with 30 pixel lanes moves one lane. The
    // selected nodes move, then the nodes of each selected work.
    const int r = (release.Y - press.Y) / std::max(1, net_->SmallLineSpace());
    if (r == 0) return;
    NodesBracket nodes(net_->Nodes());
    net_->Nodes().ShiftSelectedNodes(r);
    for (int id : net_->Works().GetSelectedNodeIDs())
        if (TNodeItem* n = net_->Nodes().FindNode(id)) n->SetNodeY(n->NodeY() + r);
}

void TNetworkControl::MoveSelectedNode(TPoint press, TPoint release) {
    TNodeItem* node = net_->Nodes().GetSelectedNode();
    if (!node) return;
    // A drag of at least one lane only changes the node's lane; a shorter vertical drag adds the
    // horizontal distance in days to its offset.
    const int r = (release.Y - press.Y) / std::max(1, net_->SmallLineSpace());
    if (r != 0)
        node->SetNodeY(node->NodeY() + r);
    else
        node->SetOffset(node->Offset() + PixelsToDays(*net_, release.X - press.X));
}

// There are only three handles, so with several selected works the last one's handles remain.
void TNetworkControl::placeSelectedHandles(const Snapshot& s) {
    ClearHandles();
    for (int i = 0; i < net_->Works().Count(); ++i) {
        const TNetDrawWork& w = s.drawing.works[size_t(i)];
        if (!w.selected || w.prior < 0 || w.next < 0) continue;
        PlaceHandles(s.painter.WorkPolyline(i), net_->Works()[i]);
    }
}

void TNetworkControl::PlaceHandles(const TPointList& points, const TWorkItem* work) {
    if (drawState_ != nsEditTime || points.size() < 2) return;
    // Points move from network to control coordinates, and 2 pixels up and left.
    const TPoint shift = origin_ - TPoint{2, 2};
    const TPoint a = points.front(), b = points.back();
    handles_[TLankPanel::StartHandle]->move(a.X + shift.X, a.Y + shift.Y);
    handles_[TLankPanel::StartHandle]->show();
    handles_[TLankPanel::EndHandle]->move(b.X + shift.X, b.Y + shift.Y);
    handles_[TLankPanel::EndHandle]->show();
    TLankPanel* bend = handles_[TLankPanel::BendHandle];
    // A dummy work drawn as a straight line gets no bend handle.
    if (work->IsDummyWork() && points.size() == 2) {
        bend->hide();
        return;
    }
    int y;
    // Same-lane or four-point lines put the bend at the start lane plus the work's offset in lanes
    // (a.Y 100, offset -1, 30 pixel lanes give 70); otherwise at the end point's Y for
    // horizontal-line works and the start point's Y for the rest. X is the midpoint.
    if (b.Y == a.Y || points.size() == 4)
        y = a.Y + work->Offset() * net_->SmallLineSpace();
    else
        y = work->HorizontalLine() ? b.Y : a.Y;
    bend->move((a.X + b.X) / 2 + shift.X, y + shift.Y);
    bend->show();
}

// Whether the works' links, with the given works re-linked (prior, next) and one work left
// out, still run forward: no work from a node to itself and no loop.
bool TNetworkControl::linksAcyclic(
    const std::vector<std::pair<TWorkItem*, std::pair<int, int>>>& changes,
    const TWorkItem* removed) const {
    // Adjacency from node ID to the IDs its works lead to, with the listed works' links overriding
    // their own; a link with a 0 end is left out.
    std::unordered_map<int, std::vector<int>> out;
    for (int i = 0; i < net_->Works().Count(); ++i) {
        TWorkItem* w = net_->Works()[i];
        if (w == removed) continue;
        std::pair<int, int> link{w->PriorNode(), w->NextNode()};
        for (const auto& c : changes)
            if (c.first == w) link = c.second;
        if (link.first == 0 || link.second == 0) continue;
        if (link.first == link.second) return false;
        out[link.first].push_back(link.second);
    }
    // Iterative depth-first search: each stack entry holds a node and the index of its next
    // outgoing link. Meeting a node still on the path closes a loop: with A to B and B to A, A
    // pushes B and B's link back to A finds state 1.
    std::unordered_map<int, int> state;  // 1 on the path, 2 done
    std::vector<std::pair<int, size_t>> stack;
    for (const auto& [root, unused] : out) {
        (void)unused;
        if (state[root]) continue;
        stack.push_back({root, 0});
        state[root] = 1;
        while (!stack.empty()) {
            auto& [id, k] = stack.back();
            auto it = out.find(id);
            if (it == out.end() || k >= it->second.size()) {
                state[id] = 2;
                stack.pop_back();
                continue;
            }
            // k is advanced before any push_back, since a push can reallocate the stack and
            // invalidate the id and k references.
            const int next = it->second[k++];
            if (state[next] == 1) return false;
            if (state[next] == 0) {
                state[next] = 1;
                stack.push_back({next, 0});
            }
        }
    }
    return true;
}

void TNetworkControl::HandleDropped(TLankPanel* handle, QPoint oldCorner) {
    releaseCapture();
    TWorkItem* w = net_->Works().GetSelectedWork();
    const QPoint c = handle->pos();
    if (!w) return;
    TNodeItem* start = net_->Nodes().FindNode(w->PriorNode());
    TNodeItem* end = net_->Nodes().FindNode(w->NextNode());
    switch (handle->HandleKind()) {
    case TLankPanel::BendHandle: {
        if (!start || !end) return;
        // Lanes are counted from the start node. A drop on the start lane with ends on different
        // lanes bends vertically first; a drop on the end lane gives a horizontal line with no
        // offset: start lane 2, end lane 4, dropped on lane 4 gives offset 0 and horizontal. Lane
        // 5 gives offset 3 with the style unchanged.
        int offset = YToLane(c.y()) - start->NodeY();
        bool horizontal = w->HorizontalLine();
        if (offset == 0 && end->NodeY() != start->NodeY()) {
            horizontal = false;
        } else if (end->NodeY() == start->NodeY() + offset) {
            horizontal = true;
            offset = 0;
        }
        w->SetOffset(offset);
        w->SetHorizontalLine(horizontal);
        net_->Modified = true;
        NetworkChanged(nullptr);
        break;
    }
    case TLankPanel::StartHandle: {
        TNodeItem* n = NodeAt(c.x(), c.y());
        if (!n) {
            // Invalidate re-renders, and in the time-edit state the render places the handle back
            // on the work.
            Invalidate();
            return;
        }
        // The model refuses a work from a node to itself or one that closes a loop.
        platform::runGuarded([&] { w->SetPriorNode(n->NewID()); }, this);
        // The recompute runs whether or not the model took the new start node.
        NetworkChanged(nullptr);
        break;
    }
    case TLankPanel::EndHandle: {
        if (!end) return;
        TNodeItem* n = NodeAt(c.x(), c.y());
        if (n) {
            // Dropped on its own end node: nothing changes and the handles are placed again.
            if (n == end) {
                Invalidate();
                return;
            }
            std::vector<std::pair<TWorkItem*, std::pair<int, int>>> changes;
            // When the work is the only one ending at the old end node and works leave that node,
            // those works move with it to the new node.
            const bool moveOuts =
                net_->CountWorksEndingAt(end->NewID()) == 1 && net_->CountWorksStartingAt(end->NewID()) >= 1;
            if (moveOuts)
                for (int i = 0; i < net_->Works().Count(); ++i) {
                    TWorkItem* o = net_->Works()[i];
                    if (o->PriorNode() == end->NewID()) changes.push_back({o, {n->NewID(), o->NextNode()}});
                }
            changes.push_back({w, {w->PriorNode(), n->NewID()}});
            // The whole set of new links is checked together before any is applied.
            if (!linksAcyclic(changes, nullptr)) {
                platform::MessageBox(kLoopMessage, platform::MB_OK | platform::MB_ICONWARNING, this);
                Invalidate();
                return;
            }
            // Checked as a whole above: the links are set without the per-link check, which
            // would refuse the passing states between.
            {
                NodesBracket nodes(net_->Nodes());
                WorksBracket works(net_->Works());
                net_->SetLoading(true);
                for (const auto& ch : changes) {
                    ch.first->SetPriorNode(ch.second.first);
                    ch.first->SetNextNode(ch.second.second);
                }
                net_->SetLoading(false);
                // The old end node is removed only when no work touches it any more.
                if (net_->CountWorksEndingAt(end->NewID()) == 0 &&
                    net_->CountWorksStartingAt(end->NewID()) == 0)
                    net_->Nodes().Delete(end->Index());
                net_->Modified = true;
            }
        } else {
            NodesBracket nodes(net_->Nodes());
            WorksBracket works(net_->Works());
            // Dropped on empty space: the end node moves to the lane under the handle, and the
            // horizontal drag from the old corner changes the duration.
            end->SetNodeY(YToLane(c.y()));
            ResizeWork(w, {oldCorner.x(), oldCorner.y()}, w->ContinueTime(), {c.x(), c.y()});
        }
        NetworkChanged(nullptr);
        break;
    }
    }
}
