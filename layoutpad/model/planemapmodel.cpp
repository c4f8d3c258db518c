/*
 * Keeps the selection list and the plan's paper, scale, zoom and shape list, and turns changes to
 * them into repaint requests and events. TSelectMapComs counts, on each shape and per capability
 * bit, how often it is selected, so membership and the styles shared by the whole selection are
 * answered without a scan. Each add and delete reports through OnNotify, which the model routes to
 * SelectionChanged to show or hide handles and refresh the current pen, brush and text settings.
 * Paper setters validate with printableOk before storing and then call CanvasResized, while scale
 * and zoom feed the cached PixelsPerMapUnit used by every conversion. The owning MapComs vector
 * gives drawing order to painting and hit tests, and the protected virtual hooks do nothing until
 * the widget overrides them.
 */
#include "planemapmodel.h"

#include <algorithm>
#include <cmath>

#include "rounding.h"
#include "streamio.h"

namespace layoutpad {

// ---- TSelectMapComs ----------------------------------------------------------------------

int TSelectMapComs::IndexOf(const TQmrMapCom* m) const {
    // The reference count answers membership in constant time, so the linear search runs only for
    // a shape that is listed.
    if (!Contains(m)) return -1;
    auto it = std::find(items_.begin(), items_.end(), m);
    return static_cast<int>(it - items_.begin());
}

void TSelectMapComs::count(TQmrMapCom* m, int d) {
    // Keeps two counts in step: SelectionRefs on the shape, which Contains reads, and capCount_[b]
    // for each of the three low capability bits the shape has; Add passes +1 and Delete -1.
    m->SelectionRefs += d;
    for (int b = 0; b < 3; ++b)
        if (m->Capabilities & (1 << b)) capCount_[b] += d;
}

void TSelectMapComs::notify(TQmrMapCom* m, bool added) {
    if (!OnNotify) return;
    // A failing reaction must not leave the list half updated.
    try {
        OnNotify(m, added);
    } catch (...) {
    }
}

void TSelectMapComs::Add(TQmrMapCom* m) {
    // There is no duplicate check here: callers test Contains first, since a second entry would
    // raise SelectionRefs to 2 and one Remove would leave the shape listed.
    items_.push_back(m);
    count(m, +1);
    notify(m, true);
}

void TSelectMapComs::Delete(int index) {
    TQmrMapCom* m = items_[static_cast<size_t>(index)];
    // The entry is erased before the handler runs, so a handler reading the selection already sees
    // it gone; index must lie within 0..Count()-1.
    items_.erase(items_.begin() + index);
    count(m, -1);
    notify(m, false);
}

bool TSelectMapComs::Remove(TQmrMapCom* m) {
    const int i = IndexOf(m);
    // An unselected shape is not an error: false is returned and nothing is notified.
    if (i < 0) return false;
    Delete(i);
    return true;
}

void TSelectMapComs::Clear() {
    while (!items_.empty()) Delete(Count() - 1);
}

uint8_t TSelectMapComs::CommonCapabilities() const {
    // A bit survives only when its count equals the number of entries: with two shapes selected,
    // one holding bits 0 and 1 and the other only bit 0, the counts are 2, 1, 0 and the result is
    // bit 0. An empty selection yields 0 rather than every bit.
    if (items_.empty()) return 0;
    uint8_t c = 0;
    for (int b = 0; b < 3; ++b)
        if (capCount_[b] == Count()) c |= uint8_t(1 << b);
    return c;
}

TPen* TSelectMapComs::CommonPen() const {
    // The pen returned is the first selected shape's own pen, not a shared copy; nullptr unless
    // every selected shape has a pen.
    return (CommonCapabilities() & capPen) ? items_.front()->StylePen : nullptr;
}
TBrush* TSelectMapComs::CommonBrush() const {
    return (CommonCapabilities() & capBrush) ? items_.front()->StyleBrush : nullptr;
}
TTextShowSet* TSelectMapComs::CommonTextShow() const {
    return (CommonCapabilities() & capTextShow) ? items_.front()->StyleTextShow : nullptr;
}

// ---- TPlaneMapModel -------------------------------------------------------------------------

TPlaneMapModel::TPlaneMapModel()
    : currentPen_(&DefaultPen), currentBrush_(&DefaultBrush), currentTextShow_(&DefaultTextShow) {
    // The default brush starts white with a clear style.
    DefaultBrush.SetColor(clWhite);
    DefaultBrush.SetStyle(bsClear);
    Selection.OnNotify = [this](TQmrMapCom* m, bool added) {
        // Handles are made on the first add only and stay on the shape, so selecting it again
        // reuses them.
        if (added && !m->GrabHandles) m->GrabHandles = CreateHandleSet(m);
        SelectionChanged(m, added);
    };
    RegisterBuiltInKinds(*this);
}

TPlaneMapModel::~TPlaneMapModel() { FreeAllShapes(); }

void TPlaneMapModel::FreeAllShapes() {
    // The handler is cleared first so that emptying the selection during tear-down does not reach
    // SelectionChanged and the widget hooks it calls.
    Selection.OnNotify = nullptr;
    Selection.Clear();
    // The creation pointer and the selection point into MapComs, so both are emptied before the
    // shapes are destroyed.
    CreatingMapCom = nullptr;
    CreatePoints.clear();
    MapComs.clear();
}

// ---- paper, scale and conversions -----------------------------------------------------------

bool TPlaneMapModel::GetPaperSize(int index, int& width, int& height) {
    // Portrait sheet sides in mm for indexes 0 to 4; any other index returns false and leaves
    // width and height untouched.
    static constexpr int sizes[5][2] = {{841, 1189}, {594, 841}, {420, 594}, {297, 420}, {210, 297}};
    if (index < 0 || index > 4) return false;
    width = sizes[index][0];
    height = sizes[index][1];
    return true;
}

bool TPlaneMapModel::printableOk(int w, int h, int orientation, int l, int t, int r, int b) const {
    // Paper beyond 100 m would overflow the canvas size at the larger zooms.
    constexpr int kMaxPaper = 100000;
    // Negative margins and sides over 100000 mm are refused; zero or negative sides fail the area
    // test below.
    if (l < 0 || t < 0 || r < 0 || b < 0 || w > kMaxPaper || h > kMaxPaper) return false;
    // The printable extent is measured in 64 bits so summed margins cannot overflow, and landscape
    // swaps the sides. Example: 210 x 297 in landscape with 15 mm margins leaves 297 - 30 = 267
    // across and 210 - 30 = 180 down, both positive.
    const int64_t across = orientation ? h : w, down = orientation ? w : h;
    return across - l - r > 0 && down - t - b > 0;
}

bool TPlaneMapModel::SetPlanmapSize(int v) {
    if (v == planmapSize_) return true;
    int w = mapWidth_, h = mapHeight_;
    // For an index outside 0-4 GetPaperSize leaves w and h at the current sides, so only the
    // stored index changes.
    GetPaperSize(v, w, h);
    // The new sheet is tried with the current orientation and margins; on refusal nothing changes.
    if (!printableOk(w, h, orientation_, leftMargin_, topMargin_, rightMargin_, bottomMargin_))
        return false;
    planmapSize_ = v;
    mapWidth_ = w;
    mapHeight_ = h;
    CanvasResized();
    Modified = true;
    return true;
}

bool TPlaneMapModel::SetMapHeight(int v) {
    if (v == mapHeight_) return true;
    // Every side and margin setter follows this pattern: an unchanged value succeeds without work,
    // the candidate is checked against all other current settings, and only an accepted value is
    // stored, marked modified and followed by CanvasResized.
    if (!printableOk(mapWidth_, v, orientation_, leftMargin_, topMargin_, rightMargin_, bottomMargin_))
        return false;
    mapHeight_ = v;
    Modified = true;
    CanvasResized();
    return true;
}

bool TPlaneMapModel::SetMapWidth(int v) {
    if (v == mapWidth_) return true;
    if (!printableOk(v, mapHeight_, orientation_, leftMargin_, topMargin_, rightMargin_, bottomMargin_))
        return false;
    mapWidth_ = v;
    Modified = true;
    CanvasResized();
    return true;
}

bool TPlaneMapModel::SetOrientation(int v) {
    // Any non-zero value means landscape, so 2 and 1 give the same setting.
    v = v ? 1 : 0;
    if (v == orientation_) return true;
    if (!printableOk(mapWidth_, mapHeight_, v, leftMargin_, topMargin_, rightMargin_, bottomMargin_))
        return false;
    orientation_ = v;
    Modified = true;
    CanvasResized();
    return true;
}

bool TPlaneMapModel::SetLeftMargin(int v) {
    if (v == leftMargin_) return true;
    if (!printableOk(mapWidth_, mapHeight_, orientation_, v, topMargin_, rightMargin_, bottomMargin_))
        return false;
    leftMargin_ = v;
    Modified = true;
    CanvasResized();
    return true;
}

bool TPlaneMapModel::SetRightMargin(int v) {
    if (v == rightMargin_) return true;
    if (!printableOk(mapWidth_, mapHeight_, orientation_, leftMargin_, topMargin_, v, bottomMargin_))
        return false;
    rightMargin_ = v;
    Modified = true;
    CanvasResized();
    return true;
}

bool TPlaneMapModel::SetTopMargin(int v) {
    if (v == topMargin_) return true;
    if (!printableOk(mapWidth_, mapHeight_, orientation_, leftMargin_, v, rightMargin_, bottomMargin_))
        return false;
    topMargin_ = v;
    Modified = true;
    CanvasResized();
    return true;
}

bool TPlaneMapModel::SetBottomMargin(int v) {
    if (v == bottomMargin_) return true;
    if (!printableOk(mapWidth_, mapHeight_, orientation_, leftMargin_, topMargin_, rightMargin_, v))
        return false;
    bottomMargin_ = v;
    Modified = true;
    CanvasResized();
    return true;
}

void TPlaneMapModel::ViewChangedAll() {
    for (auto& m : MapComs) {
        m->ViewChanged();
        if (m->GrabHandles && m->GrabHandles->Visible()) m->GrabHandles->Reposition();
    }
}

bool TPlaneMapModel::SetMapScale(int v) {
    if (v == mapScale_) return true;
    if (v < 1) return false;  // the scale divides every conversion
    mapScale_ = v;
    Modified = true;
    // Scale leaves the canvas size alone, since CanvasWidth and CanvasHeight do not read it, so
    // only the shapes' view and a repaint follow.
    ViewChangedAll();
    InvalidateAll();
    return true;
}

bool TPlaneMapModel::SetZoom(int v) {
    if (v == zoom_) return true;
    if (v < 1) return false;
    // Zoom changes the canvas size and every shape's pixels but does not set Modified.
    zoom_ = v;
    CanvasResized();
    ViewChangedAll();
    InvalidateAll();
    return true;
}

void TPlaneMapModel::SetShowGrid(bool v) {
    if (v == showGrid_) return;
    showGrid_ = v;
    // Grid visibility marks the plan modified; the grid colour below does not.
    Modified = true;
    InvalidateAll();
}

void TPlaneMapModel::SetGridColor(TColor v) {
    if (v == gridColor_) return;
    gridColor_ = v;
    InvalidateAll();
}

bool TPlaneMapModel::LoadPaperSettings(int planmapSize, int mapHeight, int mapWidth,
                                       int orientation, int mapScale, int left, int top,
                                       int right, int bottom) {
    // All values are checked together, as a file holds them, so no intermediate combination is
    // tested; on refusal nothing is stored.
    orientation = orientation ? 1 : 0;
    if (mapScale < 1 || !printableOk(mapWidth, mapHeight, orientation, left, top, right, bottom))
        return false;
    planmapSize_ = planmapSize;
    mapHeight_ = mapHeight;
    mapWidth_ = mapWidth;
    orientation_ = orientation;
    mapScale_ = mapScale;
    leftMargin_ = left;
    topMargin_ = top;
    rightMargin_ = right;
    bottomMargin_ = bottom;
    CanvasResized();
    ViewChangedAll();
    InvalidateAll();
    return true;
}

int TPlaneMapModel::CanvasWidth() const {
    // Printable mm across the displayed sheet, then mm to pixels at the screen density and zoom:
    // 267 mm at 96 pixels per inch and zoom 150 gives 1009.13 x 1.5 = 1513.7, rounded to 1514.
    const int w = (orientation_ ? mapHeight_ : mapWidth_) - leftMargin_ - rightMargin_;
    return static_cast<int>(Round(platform::screenPixelsPerInch() * w / 25.4 * zoom_ / 100));
}

int TPlaneMapModel::CanvasHeight() const {
    const int h = (orientation_ ? mapWidth_ : mapHeight_) - topMargin_ - bottomMargin_;
    return static_cast<int>(Round(platform::screenPixelsPerInch() * h / 25.4 * zoom_ / 100));
}

TPoint TPlaneMapModel::ScreenToMap(TPoint P) const {
    const double k = PixelsPerMapUnit();
    // At a large scale a pixel lies beyond what a plan holds: it is taken at the edge.
    auto map = [k](double v) {
        return static_cast<int>(Round(std::clamp<double>(v / k, -kMaxMapValue, kMaxMapValue)));
    };
    // The origin is subtracted before dividing by k, matching MapToScreen, so OriginX and OriginY
    // are the pixel position of map point 0,0.
    return {map(double(P.X) - OriginX), map(double(P.Y) - OriginY)};
}

void TPlaneMapModel::UpdateRulerUnit() {
    // k is pixels per map unit and a pixels per mm, so d is the number of map units that 10 mm of
    // screen covers.
    const float k = PixelsPerMapUnit();
    const float a = static_cast<float>(platform::screenPixelsPerInch() / 25.4);
    int64_t d = Round(double(a) * 10 / double(k));
    int64_t v = 1;
    // Splits d into its leading digit and a power of ten: 3333 becomes d = 3, v = 1000.
    while (d >= 10) {
        d /= 10;
        v *= 10;
    }
    // When d rounds to 0, f and UnitPixel become 0, and PaintPlan then draws no grid.
    const int64_t e = d * v;
    // Rounds up to a multiple of 5; only single-digit values change, as any larger e is a multiple
    // of 10: 3 becomes 5, 7 becomes 10.
    const int64_t f = (e % 5 == 0) ? e : (e / 5 + 1) * 5;
    // At 96 pixels per inch, scale 100 and zoom 300, k is about 0.01134, d = 3333, f = 3000, and
    // the ruler step is about 34 pixels, shown as 30 with the centimetre label.
    UnitPixel = static_cast<float>(f * double(k));
    // The divisors treat 10 map units as 1 mm; the label follows the power of ten, and each
    // division is exact because f is a multiple of v.
    if (v >= 10000) {
        ShowUnit = QStringLiteral("米");
        UnitValue = static_cast<int>(f / 10000);
    } else if (v >= 100) {
        ShowUnit = QStringLiteral("厘米");
        UnitValue = static_cast<int>(f / 100);
    } else if (v >= 10) {
        ShowUnit = QStringLiteral("mm");
        UnitValue = static_cast<int>(f / 10);
    } else {
        ShowUnit = QStringLiteral("0.1mm");
        UnitValue = static_cast<int>(f);
    }
}

// ---- shapes and selection ---------------------------------------------------------------------

int TPlaneMapModel::IndexOfMapCom(const TQmrMapCom* m) const {
    for (size_t i = 0; i < MapComs.size(); ++i)
        if (MapComs[i].get() == m) return static_cast<int>(i);
    return -1;
}

// A later registration for the same MapID replaces the earlier factory.
void TPlaneMapModel::RegisterKind(int mapID, TMapComFactory f) { kinds_[mapID] = std::move(f); }

bool TPlaneMapModel::IsKnownKind(int mapID) const { return kinds_.count(mapID) != 0; }

std::unique_ptr<TQmrMapCom> TPlaneMapModel::CreateMapCom(int mapID) {
    std::unique_ptr<TQmrMapCom> m;
    // A registered kind wins over the legend factory; a MapID below 1000 with no registered kind,
    // or a factory returning nullptr, yields nullptr without setting Modified.
    if (auto it = kinds_.find(mapID); it != kinds_.end()) {
        m = it->second(this, CreatePoints);
    } else if (mapID >= 1000 && LegendFactory) {
        m = LegendFactory(this, mapID, CreatePoints);
    }
    if (!m) return nullptr;
    // Any later change the shape reports through OnChanged marks the plan modified.
    m->OnChanged = [this](TQmrMapCom*) { SetModified(); };
    Modified = true;
    // The shape is returned unlisted; AddToQmrMapComs puts it in the owning list.
    return m;
}

TQmrMapCom* TPlaneMapModel::AddToQmrMapComs(std::unique_ptr<TQmrMapCom> m) {
    // Appended last, so it is drawn on top; the returned pointer stays valid while the list owns
    // the shape, since moving a unique_ptr does not move the object it holds.
    MapComs.push_back(std::move(m));
    return MapComs.back().get();
}

void TPlaneMapModel::SelectMapCom(TQmrMapCom* m, bool clear) {
    // With clear set the selection is emptied first, so a null m leaves it empty.
    if (clear) ClearSelection();
    if (!m) return;
    if (!m->GrabHandles) m->GrabHandles = CreateHandleSet(m);
    // Listed once: removing a shape takes one entry, and a second would outlive the shape.
    if (!Selection.Contains(m)) Selection.Add(m);
    DoSelectChanged();
    // Shows every selected shape's handles, in single-shape form only when m is now the sole
    // selection.
    ShowGrabHandles(true);
}

void TPlaneMapModel::SelectMapComs(std::span<TQmrMapCom* const> shapes) {
    // Each shape's handles are shown once, by the final ShowGrabHandles.
    batchSelecting_ = true;
    for (TQmrMapCom* m : shapes) {
        if (Selection.Contains(m)) continue;  // a band can take in a shape selected meanwhile
        if (!m->GrabHandles) m->GrabHandles = CreateHandleSet(m);
        Selection.Add(m);
        DoSelectChanged();
    }
    batchSelecting_ = false;
    ShowGrabHandles(true);
}

void TPlaneMapModel::ClearSelection() {
    Selection.Clear();
    DoSelectChanged();
}

void TPlaneMapModel::RemoveMapCom(TQmrMapCom* m, bool onlyUnselect) {
    if (!m) return;
    if (Selection.Contains(m)) {
        Selection.Remove(m);
        if (onlyUnselect) {
            if (m->GrabHandles) m->GrabHandles->Hide();
            // The selected look is drawn not-xor: drawing it again erases it.
            DrawImmediately([m](TCanvas& c) {
                m->Draw(c, dmSelected);
                c.ResetWorldTransform();
                m->Draw(c, dmPlain);
                c.ResetWorldTransform();
            });
        }
        DoSelectChanged();
    }
    // A shape not in the list is left alone. The creation is abandoned before the erase so
    // CreatingMapCom does not dangle, and the extent is invalidated while the shape can still
    // report it; after the erase m is destroyed.
    if (onlyUnselect) return;
    const int i = IndexOfMapCom(m);
    if (i < 0) return;
    if (m == CreatingMapCom) AbandonCreation();
    InvalidateMapCom(m);
    MapComs.erase(MapComs.begin() + i);
}

void TPlaneMapModel::DeleteMapCom(TQmrMapCom* m) {
    if (!m) return;
    // The creation is abandoned first, even when m turns out not to be in the list.
    if (m == CreatingMapCom) AbandonCreation();
    // A shape still selected would leave a dangling selection entry.
    if (Selection.Contains(m)) {
        Selection.Remove(m);
        DoSelectChanged();
    }
    // Invalidated before the erase, while RegionBounds can still be read.
    InvalidateMapCom(m);
    const int i = IndexOfMapCom(m);
    if (i >= 0) MapComs.erase(MapComs.begin() + i);
}

void TPlaneMapModel::MoveSelected(TPoint From, TPoint To) {
    for (TQmrMapCom* m : Selection) {
        // The old extent is invalidated before the move and the new one after, so both the vacated
        // and the covered area repaint.
        InvalidateMapCom(m);
        m->MoveBy(From, To);
        InvalidateMapCom(m);
    }
}

void TPlaneMapModel::OffsetSelected(TPoint D) {
    if (D == TPoint{}) return;
    for (TQmrMapCom* m : Selection) {
        InvalidateMapCom(m);
        m->OffsetBy(D);
        InvalidateMapCom(m);
    }
}

void TPlaneMapModel::ShowGrabHandles(bool show) {
    // single is passed to every shape's Show, so handles take their single-shape form only when
    // exactly one shape is selected.
    const bool single = Selection.Count() == 1;
    for (TQmrMapCom* m : Selection) {
        if (!m->GrabHandles) continue;
        if (show) {
            // Showing again re-places and re-enables every handle; hiding first would only
            // repaint the same spots twice.
            m->GrabHandles->Show(single);
        } else {
            m->GrabHandles->Hide();
        }
    }
}

void TPlaneMapModel::InvalidateMapCom(TQmrMapCom* m) {
    if (m) InvalidateRect(m->RegionBounds());
}

void TPlaneMapModel::SelectionChanged(TQmrMapCom* item, bool added) {
    // When the widget reports tear-down the notification is ignored entirely.
    if (TearingDown()) return;
    InvalidateMapCom(item);
    // During a batch select the per-shape show is skipped, but a removed shape's handles are
    // hidden even then.
    if (item->GrabHandles && !(added && batchSelecting_)) {
        if (added)
            item->GrabHandles->Show(true);
        else
            item->GrabHandles->Hide();
    }
    // The current pen is the common pen, or the default pen when the selection has none; the event
    // fires only when the pointer changes, so selecting a second shape with a pen keeps the first
    // shape's pen and fires nothing.
    TPen* p = Selection.CommonPen();
    if (!p) p = &DefaultPen;
    if (p != currentPen_) {
        currentPen_ = p;
        DoCurPenChanged(p);
    }
    TBrush* b = Selection.CommonBrush();
    if (!b) b = &DefaultBrush;
    if (b != currentBrush_) {
        currentBrush_ = b;
        DoCurBrushChanged(b);
    }
    TTextShowSet* t = Selection.CommonTextShow();
    if (!t) t = &DefaultTextShow;
    if (t != currentTextShow_) {
        currentTextShow_ = t;
        DoCurTextShowChanged(t);
    }
    // Runs once per notification, so clearing three selected shapes fires the selection event
    // three times.
    DoSelectChanged();
}

void TPlaneMapModel::DoSelectChanged() {
    if (onSelectChanged) onSelectChanged(Selection);
}
void TPlaneMapModel::DoCurPenChanged(TPen* p) {
    if (onCurPenChanged) onCurPenChanged(p);
}
void TPlaneMapModel::DoCurBrushChanged(TBrush* b) {
    if (onCurBrushChanged) onCurBrushChanged(b);
}
void TPlaneMapModel::DoCurTextShowChanged(TTextShowSet* t) {
    if (onCurTextShowChanged) onCurTextShowChanged(t);
}
void TPlaneMapModel::DoAddMapAfter() {
    if (OnAddMapAfter) OnAddMapAfter();
}

// ---- creation --------------------------------------------------------------------------------

void TPlaneMapModel::EndDrawMap() {
    // The buffer is emptied even when no shape is being created.
    CreatePoints.clear();
    TQmrMapCom* m = CreatingMapCom;
    if (!m) return;
    // Cleared before DeleteMapCom so it does not treat m as the shape in creation and call
    // AbandonCreation, which would fire DoAddMapAfter a second time.
    CreatingMapCom = nullptr;
    // Kept or dropped, the shape is not what a save during its creation wrote.
    Modified = true;
    // A shape FinishCreate accepts becomes the only selection before AfterCreate runs; otherwise
    // it is removed from the list and destroyed.
    if (m->FinishCreate()) {
        SelectMapCom(m, true);
        m->AfterCreate();
    } else {
        DeleteMapCom(m);
    }
    // Fires whether the shape was kept or dropped.
    DoAddMapAfter();
}

void TPlaneMapModel::AbandonCreation() {
    // Only the creation state is reset; the shape itself stays in the list.
    if (!CreatingMapCom) return;
    CreatingMapCom = nullptr;
    CreatePoints.clear();
    // Only the creating state returns to idle; any other mouse state is kept.
    if (MouseState == msCreating) MouseState = msIdle;
    DoAddMapAfter();
}

// ---- painting and hit tests ------------------------------------------------------------------

void TPlaneMapModel::PaintPlan(TCanvas& canvas, const TRect& clip) {
    // Refreshed first so the grid below uses the unit for the present scale and zoom.
    UpdateRulerUnit();
    const int w = CanvasWidth(), h = CanvasHeight();
    canvas.ResetWorldTransform();
    TPen& pen = canvas.Pen();
    pen.SetColor(clBtnFace);
    pen.SetStyle(psDot);
    pen.SetMode(pmCopy);
    pen.SetWidth(1);
    // With UnitPixel 0 no grid line is drawn.
    if (UnitPixel > 0) {
        const double u = UnitPixel;
        const int nx = static_cast<int>(Trunc(w / u)), ny = static_cast<int>(Trunc(h / u));
        // Lines start at index 1, so none lies on the edge at 0. Example: u = 37.8 with clip 100
        // to 300 gives firstX = 2; 76 is skipped, 113, 151, 189, 227 and 265 are drawn, and 302
        // ends the loop.
        const int firstX = std::max(1, static_cast<int>(std::floor(clip.Left / u)));
        for (int i = firstX; i <= nx; ++i) {
            const int x = static_cast<int>(Round(i * u));
            if (x >= clip.Right) break;
            if (x < clip.Left) continue;
            canvas.MoveTo(x, 0);
            // Each line spans the whole canvas height, not only the clip.
            canvas.LineTo(x, h);
        }
        const int firstY = std::max(1, static_cast<int>(std::floor(clip.Top / u)));
        for (int i = firstY; i <= ny; ++i) {
            const int y = static_cast<int>(Round(i * u));
            if (y >= clip.Bottom) break;
            if (y < clip.Top) continue;
            canvas.MoveTo(0, y);
            canvas.LineTo(w, y);
        }
    }
    // Most shapes of a large plan lie outside the clip: the cull touches each of them once,
    // and the shapes a few places ahead are fetched meanwhile.
    constexpr size_t kAhead = 6;
    const size_t n = MapComs.size();
    for (size_t i = 0; i < n; ++i) {
        // __builtin_prefetch is only a hint to GCC and Clang: it loads four 64-byte lines at the
        // start of the shape six places ahead and changes no result.
        if (i + kAhead < n) {
            const auto* ahead = reinterpret_cast<const char*>(MapComs[i + kAhead].get());
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
            __builtin_prefetch(ahead + 128);
            __builtin_prefetch(ahead + 192);
        }
        TQmrMapCom* m = MapComs[i].get();
        if (!m->RegionBounds().Intersects(clip)) continue;
        // Selected shapes are painted in their selected look.
        m->Draw(canvas, Selection.Contains(m) ? dmSelected : dmPlain);
        canvas.ResetWorldTransform();
    }
}

TQmrMapCom* TPlaneMapModel::HitMapCom(TPoint P) const {
    // Returns the first hit in list order, which is the earliest drawn.
    for (auto& m : MapComs)
        if (m->HitTest(P)) return m.get();
    return nullptr;
}

std::vector<TQmrMapCom*> TPlaneMapModel::MapComsInRect(const TRect& R) const {
    std::vector<TQmrMapCom*> out;
    // IntersectsRect decides for each shape; the result keeps list order and may be empty.
    for (auto& m : MapComs)
        if (m->IntersectsRect(R)) out.push_back(m.get());
    return out;
}

}  // namespace layoutpad
