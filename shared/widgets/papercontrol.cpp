/*
 * Implements the preview sheet. TQMRPaper copies the printer's metrics and then fires OnChange.
 * TQMRPaperControl keeps paper size and margins in 0.1 mm, turns them into control pixels through
 * px and the zoom, sizes itself in UpdateBounds and paints through Render. TQMRPrintPaper hooks
 * OnChange to LoadFromPrinter, so every later metrics read reloads size, orientation and
 * unprintable margins. Size, zoom, border and shadow changes resize the widget, while colour,
 * margin and flag changes only repaint.
 */
#include "papercontrol.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "canvas.h"
#include "papersize.h"
#include "rounding.h"

namespace {
// 0.1 mm to screen pixels at 100 %.
int px(int tenthMm) {
    // At 96 pixels per inch an A4 width of 2100 gives 2100 * 96 / 254 = 793.7 before MulDiv rounds
    // it.
    return ConvertUnits(tenthMm, platform::screenPixelsPerInch(), luTenthMillimetre, luPixels);
}
}  // namespace

// ---- TQMRPaper -----------------------------------------------------------------------------

TQMRPaper::TQMRPaper() { ReadPrinterMetrics(); }

void TQMRPaper::ReadPrinterMetrics() {
    const platform::TPrinterMetrics m = platform::printer().Metrics();
    PhysicalWidth = m.PhysicalWidth;
    PhysicalHeight = m.PhysicalHeight;
    HorzSize = m.HorzSize;
    VertSize = m.VertSize;
    PhysicalOffsetX = m.PhysicalOffsetX;
    PhysicalOffsetY = m.PhysicalOffsetY;
    LogPixelsX = m.LogPixelsX;
    LogPixelsY = m.LogPixelsY;
    PageWidth = m.PageWidth;
    PageHeight = m.PageHeight;
    Orientation = m.Orientation;
    const int ppi = platform::screenPixelsPerInch();
    // HorzSize and VertSize are whole millimetres, so multiplying by 10 gives 0.1 mm before the
    // conversion.
    ScreenPrintWidth = ConvertUnits(HorzSize * 10, ppi, luTenthMillimetre, luPixels);
    ScreenPrintHeight = ConvertUnits(VertSize * 10, ppi, luTenthMillimetre, luPixels);
    // Fires only after every field is set; in TQMRPrintPaper this runs LoadFromPrinter.
    DoChange();
}

void TQMRPaper::DoChange() {
    if (OnChange) OnChange();
}

// ---- TQMRPaperControl ----------------------------------------------------------------------

TQMRPaperControl::TQMRPaperControl(QWidget* parent) : QWidget(parent) {
    // Render fills every exposed pixel before drawing, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Sizes the widget from the default A4 landscape sheet at 50 % before any setter runs.
    UpdateBounds();
}

void TQMRPaperControl::SetPaperSize(int v) {
    if (v == paperSize_) return;
    paperSize_ = v;
    // Only a table index copies width and height; kCustomPaperSize or an out-of-range value keeps
    // the current dimensions, and the change event still fires.
    if (v >= 0 && v < kCustomPaperSize) {
        paperWidth_ = PaperSizes()[v].width;
        paperHeight_ = PaperSizes()[v].height;
        UpdateBounds();
    }
    DoPaperSizeChanged();
}

void TQMRPaperControl::SetPaperWidth(int v) {
    // The range 1000 to 50000 is 100 mm to 5 m. Any explicit width marks the size as custom, even
    // when it matches a table row.
    v = std::clamp(v, 1000, 50000);
    if (v == paperWidth_) return;
    paperWidth_ = v;
    SetPaperSize(kCustomPaperSize);
    // SetPaperSize does not resize for the custom index, so the resize happens here.
    UpdateBounds();
}

void TQMRPaperControl::SetPaperHeight(int v) {
    v = std::clamp(v, 1000, 50000);
    if (v == paperHeight_) return;
    paperHeight_ = v;
    SetPaperSize(kCustomPaperSize);
    UpdateBounds();
}

void TQMRPaperControl::SetOrientation(TPrinterOrientation v) {
    if (v == orientation_) return;
    orientation_ = v;
    // The event fires before the resize, so a handler still sees the old widget size.
    DoOrientationChanged();
    UpdateBounds();
}

// User margins run from 0 to 500 (0 to 50 mm) and fire OnMarginChanged; the unprintable margins
// below only repaint.
void TQMRPaperControl::setUserMargin(int& field, int v) {
    v = std::clamp(v, 0, 500);
    if (v == field) return;
    field = v;
    DoMarginChanged();
    update();
}

void TQMRPaperControl::setMarginNot(int& field, int v) {
    v = std::clamp(v, 0, 500);
    if (v == field) return;
    field = v;
    update();
}

void TQMRPaperControl::SetLeftMargin(int v) { setUserMargin(leftMargin_, v); }
void TQMRPaperControl::SetTopMargin(int v) { setUserMargin(topMargin_, v); }
void TQMRPaperControl::SetRightMargin(int v) { setUserMargin(rightMargin_, v); }
void TQMRPaperControl::SetBottomMargin(int v) { setUserMargin(bottomMargin_, v); }
void TQMRPaperControl::SetLeftMarginNot(int v) { setMarginNot(leftMarginNot_, v); }
void TQMRPaperControl::SetTopMarginNot(int v) { setMarginNot(topMarginNot_, v); }
void TQMRPaperControl::SetRightMarginNot(int v) { setMarginNot(rightMarginNot_, v); }
void TQMRPaperControl::SetBottomMarginNot(int v) { setMarginNot(bottomMarginNot_, v); }

namespace {
template <typename T>
bool store(T& field, T v) {
    // Reports whether the field changed, so the setters repaint or resize only on a real change.
    if (field == v) return false;
    field = v;
    return true;
}
}  // namespace

void TQMRPaperControl::SetPaperColor(TColor v) {
    if (store(paperColor_, v)) update();
}
void TQMRPaperControl::SetBorderColor(TColor v) {
    if (store(borderColor_, v)) update();
}
void TQMRPaperControl::SetShadowColor(TColor v) {
    if (store(shadowColor_, v)) update();
}
void TQMRPaperControl::SetShowMapRect(bool v) {
    if (store(showMapRect_, v)) update();
}
void TQMRPaperControl::SetPaintValidRect(bool v) {
    if (store(paintValidRect_, v)) update();
}
void TQMRPaperControl::SetDisplaceed(bool v) {
    if (store(displaced_, v)) update();
}
void TQMRPaperControl::SetBorderSize(int v) {
    // Border and shadow sizes add to the widget size, so changing them resizes the widget instead
    // of only repainting.
    if (store(borderSize_, std::clamp(v, 0, 10))) UpdateBounds();
}
void TQMRPaperControl::SetShadowSize(int v) {
    if (store(shadowSize_, std::clamp(v, 0, 10))) UpdateBounds();
}

void TQMRPaperControl::SetZoom(int v) {
    // Zoom is a percentage from 10 to 500. Resizing before OnZoomChanged lets handlers read the
    // new size.
    if (!store(zoom_, std::clamp(v, 10, 500))) return;
    UpdateBounds();
    DoZoomChanged();
}

TPoint TQMRPaperControl::GetMapOrigin() const {
    // Each side's user and unprintable margins are added, converted to pixels, scaled by zoom and
    // offset by the border. For example, 150 + 0 is about 57 pixels, about half that at 50 %, then
    // plus 1 for the border.
    return {MulDiv(px(leftMargin_ + leftMarginNot_), zoom_, 100) + borderSize_,
            MulDiv(px(topMargin_ + topMarginNot_), zoom_, 100) + borderSize_};
}

TRect TQMRPaperControl::GetPaperRect() const {
    // The sheet lies inside the border and leaves the shadow strip on the right and bottom.
    const TRect r(borderSize_, borderSize_, width() - borderSize_ - shadowSize_,
                  height() - borderSize_ - shadowSize_);
    if (!displaced_) return r;
    const TPoint o = GetMapOrigin();
    // Shifted so the map origin lands on 0,0; the paper's left and top become negative by the
    // margin.
    return r.Offset(-o.X, -o.Y);
}

TRect TQMRPaperControl::GetValidRect() const {
    const TPoint o = GetMapOrigin();
    const TRect r(o.X, o.Y,
                  width() - borderSize_ - shadowSize_ -
                      MulDiv(px(rightMargin_ + rightMarginNot_), zoom_, 100),
                  height() - borderSize_ - shadowSize_ -
                      MulDiv(px(bottomMargin_ + bottomMarginNot_), zoom_, 100));
    return displaced_ ? r.Offset(-o.X, -o.Y) : r;
}

void TQMRPaperControl::UpdateBounds() {
    // A4 at 96 ppi is about 794 x 1123 pixels, about 397 x 561 at 50 %, and landscape swaps the
    // two.
    int w = MulDiv(px(paperWidth_), zoom_, 100);
    int h = MulDiv(px(paperHeight_), zoom_, 100);
    if (orientation_ == poLandscape) std::swap(w, h);
    // The border is on both sides and the shadow on one, so 1 and 3 add 5 pixels each way.
    resize(w + 2 * borderSize_ + shadowSize_, h + 2 * borderSize_ + shadowSize_);
}

void TQMRPaperControl::ZoomToSpace(TZoomState kind, int a, int b) {
    // These are the sizes at 100 %; a and b are divided by them to get the scale factor.
    int W = px(paperWidth_), H = px(paperHeight_);
    if (orientation_ == poLandscape) std::swap(W, H);
    const double w1 = W + 2 * borderSize_ + shadowSize_;
    const double h1 = H + 2 * borderSize_ + shadowSize_;
    // The factor is a single-precision value, compared and truncated as one.
    float e = zoom_ / 100.0f;
    switch (kind) {
    case zsZoomOther: break;
    case zsZoomToWidth:
        e = ToSingle(a / w1);
        // A sheet fitted to the width that is still taller than b will need a vertical scroll bar,
        // so 16 pixels are given up for it. For example, w1 = 799 and a = 800 give e = 1.001; if
        // h1 = 1128 then h1 * e = 1129, which exceeds b = 600, so e = 784 / 799 = 0.981 and the
        // zoom becomes 98.
        if (b < ToSingle(h1 * e)) e = ToSingle((a - 16) / w1);  // room for the vertical bar
        break;
    case zsZoomToHeight:
        e = ToSingle(b / h1);
        if (a < ToSingle(w1 * e)) e = ToSingle((b - 16) / h1);
        break;
    case zsZoomToFit: {
        const float ew = ToSingle(a / w1), eh = ToSingle(b / h1);
        // Fit takes the smaller factor so the whole sheet fits both ways, with no scroll bar
        // allowance.
        e = ew < eh ? ew : eh;
        break;
    }
    }
    // Truncation turns 0.981 into 98, and SetZoom then clamps the result to 10 to 500.
    SetZoom(static_cast<int>(Trunc(static_cast<double>(e) * 100)));
}

void TQMRPaperControl::DoPaperSizeChanged() {
    if (OnPaperSizeChanged) OnPaperSizeChanged();
}
void TQMRPaperControl::DoZoomChanged() {
    if (OnZoomChanged) OnZoomChanged();
}
void TQMRPaperControl::DoOrientationChanged() {
    if (OnOrientationChanged) OnOrientationChanged();
}
void TQMRPaperControl::DoMarginChanged() {
    if (OnMarginChanged) OnMarginChanged();
}

QImage TQMRPaperControl::Render(const QRect& area) {
    // Paints reuse one surface: a fresh image per paint costs a page fault per 4 KB.
    // Sized for the whole window at once, since no exposed part of the sheet can be larger.
    const QSize size = area.size().expandedTo(QSize(1, 1));
    // The surface only grows: it is replaced when too small, at least at the window size, and
    // never shrunk.
    if (surface_.width() < size.width() || surface_.height() < size.height())
        surface_ = QImage(size.expandedTo(surface_.size()).expandedTo(window()->size()),
                          QImage::Format_RGB32);
    // The image wraps the surface's memory with its row stride, so no pixels are allocated per
    // paint.
    QImage image(surface_.bits(), size.width(), size.height(), surface_.bytesPerLine(),
                 QImage::Format_RGB32);
    // The window colour covers everything outside the sheet, which the opaque paint attribute
    // relies on.
    image.fill(palette().color(QPalette::Window));
    const TPoint o = GetMapOrigin();
    const TRect valid = GetValidRect();
    const TRect paper = GetPaperRect();
    const int bs = borderSize_, ss = shadowSize_;
    // Only the exposed part is rendered: the sheet of a large paper at a high zoom is big.
    TCanvas c(&image);
    c.ClearClip();
    const TPoint shift = displaced_ ? o : TPoint();
    // The rectangles are in displaced coordinates. Adding the origin back gives control pixels,
    // and subtracting the area's top-left turns those into image pixels.
    c.SetWindowOrg(area.left() - shift.X, area.top() - shift.Y);
    c.Pen().SetMode(pmCopy);
    if (bs > 0) {
        c.Pen().SetWidth(bs);
        c.Pen().SetStyle(psInsideFrame);
        c.Pen().SetColor(borderColor_);
        c.Brush().SetStyle(bsClear);
        // The inside-frame pen keeps the bs-wide line within the paper grown by bs, so the border
        // lies just outside the sheet.
        c.Rectangle(paper.Left - bs, paper.Top - bs, paper.Right + bs, paper.Bottom + bs);
    }
    if (ss > 0) {
        c.Brush().SetColor(shadowColor_);
        c.Brush().SetStyle(bsSolid);
        // Two strips offset by ss make the drop shadow. One runs down the right from ss below the
        // top, and one runs along the bottom from ss right of the left edge.
        c.FillRect({paper.Right + bs, paper.Top + ss - bs, paper.Right + bs + ss,
                    paper.Bottom + bs + ss});
        c.FillRect({paper.Left + ss - bs, paper.Bottom + bs, paper.Right + bs + ss,
                    paper.Bottom + bs + ss});
    }
    c.Brush().SetColor(paperColor_);
    c.Brush().SetStyle(bsSolid);
    c.FillRect(paper);
    if (showMapRect_) {
        c.Pen().SetColor(clBtnFace);
        c.Pen().SetStyle(psSolid);
        c.Pen().SetWidth(1);
        // Each arm is two thirds of the zoomed left margin (zoom / 150). Each corner draws an L of
        // two arms reaching outward from the valid rectangle.
        const int n = MulDiv(px(leftMargin_ + leftMarginNot_), zoom_, 150);
        const int L = valid.Left, T = valid.Top, R = valid.Right, B = valid.Bottom;
        const TPoint corners[4][3] = {{{L - n, T}, {L, T}, {L, T - n}},
                                      {{R + n, T}, {R, T}, {R, T - n}},
                                      {{L - n, B}, {L, B}, {L, B + n}},
                                      {{R + n, B}, {R, B}, {R, B + n}}};
        for (const auto& arm : corners) c.Polyline(arm);
    }
    if (paintValidRect_) {
        const TPoint w = c.WindowOrg();
        // The clip is in image coordinates, so the valid rectangle is moved back by the window
        // origin.
        c.SetClipRect(valid.Offset(-w.X, -w.Y));
    }
    // The handler draws last, over the sheet, with the origin and clip set above.
    if (OnPaint) OnPaint(c);
    return image;
}

void TQMRPaperControl::paintEvent(QPaintEvent* event) {
    const QRect area = event->rect();
    // The rendered image borrows surface_, so it is drawn at once, before another paint can reuse
    // that memory.
    QPainter(this).drawImage(area.topLeft(), Render(area));
}

// ---- TQMRPrintPaper ------------------------------------------------------------------------

TQMRPrintPaper::TQMRPrintPaper(QWidget* parent) : TQMRPaperControl(parent) {
    // A printer sheet starts with no user margins; its unprintable margins come from the printer.
    leftMargin_ = topMargin_ = rightMargin_ = bottomMargin_ = 0;
    paper_ = std::make_unique<TQMRPaper>();
    // The hook is set after the paper's constructor has already read the metrics, so that first
    // read fires nothing and LoadFromPrinter is called explicitly next. Later reads through
    // RefreshFromPrinter reload automatically.
    paper_->OnChange = [this] { LoadFromPrinter(); };
    LoadFromPrinter();
}

TQMRPrintPaper::~TQMRPrintPaper() = default;

void TQMRPrintPaper::LoadFromPrinter() {
    const TQMRPaper& p = *paper_;
    // Vertical lengths use the vertical resolution, so non-square printers measure right.
    int w = ConvertUnits(p.PhysicalWidth, p.LogPixelsX, luPixels, luTenthMillimetre);
    int h = ConvertUnits(p.PhysicalHeight, p.LogPixelsY, luPixels, luTenthMillimetre);
    const bool landscape = p.Orientation == poLandscape;
    // Table rows are in portrait order, so landscape dimensions are swapped to match them.
    if (landscape) std::swap(w, h);
    // A table match copies that row's size; for a custom size the measured values are stored
    // directly, with no clamp or event.
    SetPaperSize(FindPaperSize(w, h));
    if (paperSize_ == kCustomPaperSize) {
        paperWidth_ = w;
        paperHeight_ = h;
    }
    // Stored directly, so OnOrientationChanged does not fire during a load.
    orientation_ = p.Orientation;
    // Back to the physical orientation, so subtracting the printable size leaves the unprintable
    // total on each axis.
    if (landscape) std::swap(w, h);
    w -= p.HorzSize * 10;
    h -= p.VertSize * 10;
    leftMarginNot_ = ConvertUnits(p.PhysicalOffsetX, p.LogPixelsX, luPixels, luTenthMillimetre);
    // The right edge is the unprintable total minus the left offset, floored at 0. For example,
    // 2100 wide with HorzSize 203 and a left offset of 30 gives 70 - 30 = 40.
    rightMarginNot_ = std::max(0, w - leftMarginNot_);
    topMarginNot_ = ConvertUnits(p.PhysicalOffsetY, p.LogPixelsY, luPixels, luTenthMillimetre);
    bottomMarginNot_ = std::max(0, h - topMarginNot_);
    // The direct stores above skipped both resizing and repainting, so both are done here.
    UpdateBounds();
    update();
}

TRect TQMRPrintPaper::GetPrintRect() const {
    const TQMRPaper& p = *paper_;
    // Margins in 0.1 mm become printer dots per axis and are taken off the printable area, which
    // is also in dots.
    return {ConvertUnits(leftMargin_, p.LogPixelsX, luTenthMillimetre, luPixels),
            ConvertUnits(topMargin_, p.LogPixelsY, luTenthMillimetre, luPixels),
            p.PageWidth - ConvertUnits(rightMargin_, p.LogPixelsX, luTenthMillimetre, luPixels),
            p.PageHeight -
                ConvertUnits(bottomMargin_, p.LogPixelsY, luTenthMillimetre, luPixels)};
}

void TQMRPrintPaper::RefreshFromPrinter() { paper_->ReadPrinterMetrics(); }
