/*
 * Draws lines, polygons, Bezier curves, images and single pixels for a GDI-style API on a
 * QPaintDevice, or passes each call to a TEmfRecorder when one is given. Logical coordinates go
 * through DeviceTransform, which applies the world transform and then subtracts the window origin.
 * Shapes become a Figure of fill polygons and lines, drawn with an Ink snapshot of pen, brush and
 * background. On raster engines rasterFigure computes the device pixels itself and writes them
 * into a sink: the image pixels directly, a not-xor sink, or a mask replayed through the painter.
 * Other engines get plain QPainter calls. TBackingImage keeps an RGB32 image and opens canvases
 * onto it.
 */
#include "canvas.h"

#include "emf_record.h"

#include <QPaintEngine>
#include <QPainterPath>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <type_traits>
#include <vector>

#include "canvas_internal.h"
#include "canvas_modes.h"
#include "canvas_scan.h"
#include "canvas_stroke.h"

using namespace canvas_impl;

namespace canvas_impl {
std::atomic<bool> gEdgeWalkFill{true};
}  // namespace canvas_impl

// ---- TCanvas -------------------------------------------------------------------------------

TCanvas::TCanvas(QPaintDevice* device) : device_(device) { init(); }

// The 1×1 scratch image only gives the painter a device. Every drawing call checks recorder_
// first, and deviceRect takes its size from the recorder.
TCanvas::TCanvas(TEmfRecorder& recorder)
    : scratch_(std::make_unique<QImage>(1, 1, QImage::Format_RGB32)) {
    device_ = scratch_.get();
    recorder_ = &recorder;
    init();
}

// The painter stays begun for the canvas's whole life. Antialiasing is off so edges land on whole
// pixels. raster_ decides between rasterFigure and vectorFigure, and whether pen modes become
// composition modes.
void TCanvas::init() {
    painter_.begin(device_);
    painter_.setRenderHint(QPainter::Antialiasing, false);
    raster_ = painter_.paintEngine() && painter_.paintEngine()->type() == QPaintEngine::Raster;
    // A new brush ends an explicit background setting, as the platform's canvas re-realises
    // its brush and background together.
    brush_.OnChange = [this] {
        bkMode_.reset();
        bkColor_.reset();
    };
}

TCanvas::~TCanvas() {
    if (painter_.isActive()) painter_.end();
}

void TCanvas::SetBkMode(TBkMode m) { bkMode_ = m; }
// An explicit background mode holds only until the brush changes. Without one, a solid brush means
// opaque and any other style means transparent.
TBkMode TCanvas::BkMode() const {
    if (bkMode_) return *bkMode_;
    return brush_.Style() == bsSolid ? bkOpaque : bkTransparent;
}
void TCanvas::SetBkColor(TColor c) { bkColor_ = c; }
// Without an explicit setting, the background colour is the brush colour.
TColor TCanvas::BkColor() const { return bkColor_ ? *bkColor_ : brush_.Color(); }

// Qt composes left to right, so the world transform applies first and the window origin is then
// subtracted. With an identity transform and origin (100, 50), the point (100, 50) lands on device
// (0, 0).
QTransform TCanvas::DeviceTransform() const {
    return QTransform(xform_.eM11, xform_.eM12, xform_.eM21, xform_.eM22, xform_.eDx, xform_.eDy) *
           QTransform::fromTranslate(-windowOrg_.X, -windowOrg_.Y);
}

QRect TCanvas::deviceRect() const {
    if (recorder_) return QRect(QPoint(0, 0), recorder_->Size());
    return QRect(0, 0, device_->width(), device_->height());
}

QRect TCanvas::deviceBounds() const {
    QRect r = deviceRect();
    if (clip_) r = r.intersected(*clip_);
    return r;
}

// Maps the device area inside the clip back into logical coordinates. Floor and ceil cover partly
// visible pixels, and the clamp to ±2^30 stops a tiny scale from overflowing int. A transform that
// cannot be inverted gives an empty rectangle.
TRect TCanvas::ClipBox() const {
    bool invertible = false;
    const QTransform back = DeviceTransform().inverted(&invertible);
    if (!invertible) return TRect(0, 0, 0, 0);
    const QRectF r = back.mapRect(QRectF(deviceBounds()));
    constexpr double kMax = 1 << 30;
    auto c = [&](double v) { return int(std::clamp(v, -kMax, kMax)); };
    return TRect(c(std::floor(r.left())), c(std::floor(r.top())), c(std::ceil(r.right())),
                 c(std::ceil(r.bottom())));
}

void TCanvas::SetWorldTransform(const TXForm& xf) { xform_ = xf; }
void TCanvas::SetWindowOrg(int x, int y) { windowOrg_ = {x, y}; }

// Unlike IntersectClipRect, the rectangle is taken in device pixels as it is, and a negative width
// or height becomes 0. The painter transform is reset so the clip is set in pixels too.
void TCanvas::SetClipRect(const TRect& rc) {
    clip_ = QRect(rc.Left, rc.Top, std::max(0, rc.Width()), std::max(0, rc.Height()));
    if (recorder_) recorder_->SetDeviceClip(&*clip_);
    painter_.resetTransform();
    painter_.setClipRect(*clip_);
}

// Normalises the rectangle, maps it to the device and takes the whole pixels it touches, so a
// rotated rectangle clips to its covering box. The result narrows the current clip, or the device
// when there is no clip.
void TCanvas::IntersectClipRect(const TRect& rc) {
    const TRect n = rc.Normalized();
    const QRect dev = DeviceTransform()
                          .mapRect(QRectF(n.Left, n.Top, n.Width(), n.Height()))
                          .toAlignedRect();
    const QRect base = clip_ ? *clip_ : deviceRect();
    clip_ = base.intersected(dev);
    if (recorder_) recorder_->IntersectClip(*this, rc);
    painter_.resetTransform();
    painter_.setClipRect(*clip_);
}

void TCanvas::ClearClip() {
    clip_.reset();
    if (recorder_) recorder_->SetDeviceClip(nullptr);
    painter_.setClipping(false);
}

// Gives the image for direct pixel writes only when ownClip_ is set, the mode is copy or not-xor,
// and the device is an RGB32 image (or premultiplied ARGB for copy). Otherwise nullptr sends the
// figure through the mask and the painter.
QImage* TCanvas::directImage(TPenMode mode) const {
    if (!ownClip_ || (mode != pmCopy && mode != pmNotXor)) return nullptr;
    auto* img = dynamic_cast<QImage*>(device_);
    if (!img) return nullptr;
    const QImage::Format f = img->format();
    if (f == QImage::Format_RGB32) return img;
    // Not-xor on a premultiplied image would have to follow Qt's handling of alpha.
    if (f == QImage::Format_ARGB32_Premultiplied && mode == pmCopy) return img;
    return nullptr;
}

// Engines other than raster always get SourceOver, whatever the pen mode.
void TCanvas::setPainterMode(TPenMode mode) {
    painter_.setCompositionMode(raster_ ? compositionFor(mode)
                                        : QPainter::CompositionMode_SourceOver);
}

// ---- Figures -------------------------------------------------------------------------------

TCanvas::Ink TCanvas::currentInk() const {
    return {pen_.Style(),   pen_.Width(),    pen_.Color(),           pen_.Mode(),
            brush_.Style(), brush_.Color(), BkMode() == bkOpaque, BkColor()};
}

// Sets a process-wide switch, so the change reaches every canvas.
void TCanvas::SetReuseWideOutlines(bool on) { gStrokeCacheOn = on; }

namespace {
// Read by PolyBezier; process-wide like the outline cache switch.
std::atomic<bool> gCutWideCurves{true};

// A level or upright segment of a one-pixel solid pen, copied straight into the pixels: the
// very pixels lineDDA walks from a to b (b's only when includeLast), as one run or one column
// without the walk (rectangles and grids are made of them). False: the segment is not one.
template <class Sink>
bool straightSolidSegment(Sink& sink, FarPoint a, FarPoint b, bool includeLast, const QRect& box) {
    if constexpr (!std::is_same_v<Sink, DirectSink>) {
        return false;
    } else {
        if (a == b || (a.x != b.x && a.y != b.y)) return false;
        const bool level = a.y == b.y;
        const int64_t from = level ? a.x : a.y, to = level ? b.x : b.y, across = level ? a.y : a.x;
        // last steps back one pixel toward the start when the end is excluded, for either
        // direction.
        const int64_t step = to > from ? 1 : -1, last = includeLast ? to : to - step;
        int64_t lo = std::min(from, last), hi = std::max(from, last);
        if (level) {
            if (across < box.top() || across > box.bottom()) return true;
            lo = std::max<int64_t>(lo, box.left());
            hi = std::min<int64_t>(hi, box.right());
            if (lo <= hi) sink.setRun(int(across), int(lo), int(hi), kPen);
        } else {
            if (across < box.left() || across > box.right()) return true;
            lo = std::max<int64_t>(lo, box.top());
            hi = std::min<int64_t>(hi, box.bottom());
            for (int64_t y = lo; y <= hi; ++y) sink.set(int(across), int(y), kPen);
        }
        return true;
    }
}
}  // namespace

void TCanvas::SetCutWideCurves(bool on) { gCutWideCurves = on; }

void TCanvas::drawFigure(const Figure& fig) { drawFigure(fig, currentInk()); }

void TCanvas::drawFigure(const Figure& fig, const Ink& ink) {
    // pmNop leaves the device untouched for both paths.
    if (ink.mode == pmNop) return;
    if (raster_)
        rasterFigure(fig, ink);
    else
        vectorFigure(fig, ink);
}

// First collects every device area the figure touches into extent: fill spans or polygons, the
// wide stroke, and thin-line points and pixels. It cuts that to a box on the device and stops if
// the box is empty. It then renders brush, wide stroke and thin lines, in that order, into the
// sink chosen by directImage and the mode.
void TCanvas::rasterFigure(const Figure& fig, const Ink& ink) {
    const QTransform dev = DeviceTransform();
    // A brush needs fill polygons or device spans. A pen needs lines or a ready device stroke.
    const bool withBrush = ink.brushStyle != bsClear && (!fig.fill.empty() || !fig.devFill.empty());
    const bool withPen = ink.penStyle != psClear && (!fig.lines.empty() || fig.devStroke);
    const bool wide = ink.penWidth > 1;
    const bool opaque = ink.opaque;

    // The areas on the device, in buffers kept for the next figure (figures come by the
    // thousand, and an ellipse has hundreds of points).
    static thread_local std::vector<QPolygonF> fillKept;
    size_t fillCount = 0;
    std::vector<QPolygonF> strokeDev;
    const DeviceOutline* keptStroke = nullptr;  // the wide outline's pixels, when kept
    QPoint strokeShift(0, 0);                    // and where they are moved to
    // Device points of one-pixel lines, one list per line; the lists are kept for the next
    // figure (figures come by the thousand).
    static thread_local std::vector<std::vector<FarPoint>> thin;
    size_t thinCount = 0;
    QRectF extent;
    // Device spans are inclusive at both ends; spans with x1 < x0 are empty and skipped.
    if (withBrush && !fig.devFill.empty()) {
        int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
        for (const Figure::Span& sp : fig.devFill) {
            if (sp.x1 < sp.x0) continue;
            x0 = std::min(x0, sp.x0);
            x1 = std::max(x1, sp.x1);
            y0 = std::min(y0, sp.y);
            y1 = std::max(y1, sp.y);
        }
        if (x0 <= x1) extent |= QRectF(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    } else if (withBrush)
        for (const QPolygonF& p : fig.fill) {
            if (fillKept.size() <= fillCount) fillKept.resize(fillCount + 1);
            QPolygonF& d = fillKept[fillCount++];
            extent |= mapPolygon(dev, p, d);
        }
    if (withPen && fig.devStroke) {
        // A ready device stroke is used as it is: no outline is built and no shift applies.
        keptStroke = fig.devStroke;
        for (const QRectF& r : keptStroke->bounds) extent |= r;
    } else if (withPen && wide) {
        std::vector<const QPolygonF*> polys;
        std::vector<bool> closed;
        for (const auto& l : fig.lines) {
            polys.push_back(&l.pts);
            closed.push_back(l.closed);
        }
        // The width is capped at kMaxPenWidth. wideOutline answers in one of three forms: device
        // loops, a kept device outline moved by shift, or a path turned into device polygons.
        const int width = std::min(ink.penWidth, kMaxPenWidth);
        const WideOutline wo = wideOutline(polys, closed, width, dev);
        keptStroke = wo.device;
        if (wo.loops) {
            strokeDev = *wo.loops;
            for (const QPolygonF& p : strokeDev) extent |= p.boundingRect();
        } else if (keptStroke) {
            strokeShift = wo.shift;
            for (const QRectF& r : keptStroke->bounds) extent |= r.translated(strokeShift);
        } else {
            for (const QPolygonF& p : wo.outline->toSubpathPolygons(dev))
                strokeDev.push_back(p);
            for (const QPolygonF& p : strokeDev) extent |= p.boundingRect();
        }
    } else if (withPen) {
        // An upright transform moves points as QTransform::map does, without the call.
        const bool shiftOnly = dev.type() <= QTransform::TxTranslate;
        const double dx = dev.dx(), dy = dev.dy();
        thinCount = fig.lines.size();
        if (thin.size() < thinCount) thin.resize(thinCount);
        double px0 = 1e300, py0 = 1e300, px1 = -1e300, py1 = -1e300;
        for (size_t li = 0; li < thinCount; ++li) {
            const auto& l = fig.lines[li];
            std::vector<FarPoint>& pts = thin[li];
            pts.clear();
            // Listed pixels are already device positions; they are plotted as listed at 932.
            if (!l.pixels.empty()) {
                int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
                for (const QPoint& p : l.pixels) {
                    x0 = std::min(x0, p.x());
                    x1 = std::max(x1, p.x());
                    y0 = std::min(y0, p.y());
                    y1 = std::max(y1, p.y());
                }
                extent |= QRectF(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
            }
            for (const QPointF& p : l.pts) {
                pts.push_back(farPoint(shiftOnly ? QPointF(p.x() + dx, p.y() + dy) : dev.map(p)));
                px0 = std::min(px0, double(pts.back().x));
                px1 = std::max(px1, double(pts.back().x));
                py0 = std::min(py0, double(pts.back().y));
                py1 = std::max(py1, double(pts.back().y));
            }
        }
        // Point coordinates are pixel positions, so the far edge grows by one to include the last
        // pixel.
        if (px0 <= px1) extent |= QRectF(QPointF(px0, py0), QPointF(px1 + 1, py1 + 1));
    }
    const bool stroked = !strokeDev.empty() || (keptStroke && !keptStroke->bounds.empty());
    if (extent.isEmpty() && thinCount == 0) return;
    // Cut the extent to the device in reals first: a far figure must not overflow an int.
    const QRect bounds = deviceBounds();
    // Grows the box one pixel on each side, then cuts it back to the clipped device area.
    const QRect box = extent.intersected(QRectF(bounds.adjusted(-2, -2, 2, 2)))
                          .toAlignedRect()
                          .adjusted(-1, -1, 1, 1)
                          .intersected(bounds);
    if (box.isEmpty()) return;

    TColor penColor = ink.penColor, brushColor = ink.brushColor;
    TPenMode mode = ink.mode;
    // Black and white modes draw both pen and brush in that colour as a plain copy.
    if (mode == pmBlack || mode == pmWhite) {
        penColor = brushColor = mode == pmBlack ? clBlack : clWhite;
        mode = pmCopy;
    }
    // One colour per mask value from 1 to 4: brush, background behind hatches, pen, and background
    // in dash gaps. Index 0 stays empty.
    const QColor colors[] = {QColor(), rgb(brushColor), rgb(ink.bkColor), rgb(penColor),
                             rgb(ink.bkColor)};
    const uint32_t px[] = {0, colors[1].rgba(), colors[2].rgba(), colors[3].rgba(),
                           colors[4].rgba()};

    // Every pixel of the figure goes to the sink, in drawing order; a later write to a pixel
    // replaces an earlier one.
    auto render = [&](auto& sink) {
        if (withBrush) {
            const TBrushStyle bs = ink.brushStyle;
            auto span = [&](int y, int x0, int x1) {
                if (bs == bsSolid) {
                    sink.setRun(y, x0, x1, kBrush);
                    return;
                }
                // Hatches repeat every 8 pixels: bit (x & 7) of the row's mask is hatchOn(x, y).
                unsigned rowMask = 0;
                for (int i = 0; i < 8; ++i)
                    if (hatchOn(bs, i, y)) rowMask |= 1u << i;
                // Sinks that take a whole hatched span get it in one call; others get each pixel.
                // Background pixels are written only when the ink is opaque.
                if constexpr (requires { sink.setHatch(y, x0, x1, rowMask, opaque); }) {
                    sink.setHatch(y, x0, x1, rowMask, opaque);
                } else {
                    for (int x = x0; x <= x1; ++x) {
                        if (rowMask >> (x & 7) & 1u)
                            sink.set(x, y, kBrush);
                        else if (opaque)
                            sink.set(x, y, kBrushBk);
                    }
                }
            };
            if (!fig.devFill.empty()) {
                for (const Figure::Span& sp : fig.devFill) {
                    const int x0 = std::max(sp.x0, box.left()), x1 = std::min(sp.x1, box.right());
                    if (sp.y >= box.top() && sp.y <= box.bottom() && x0 <= x1) span(sp.y, x0, x1);
                }
            } else {
                // Shrinking to fillCount makes scanFill see exactly this figure's polygons.
                fillKept.resize(fillCount);
                scanFill(fillKept, false, box, span);
            }
        }
        if (keptStroke) {
            const int sx = strokeShift.x(), sy = strokeShift.y();
            // Kept outline spans are moved by strokeShift and then cut to the box.
            for (const DeviceOutline::Span& sp : keptStroke->spans) {
                const int y = sp.y + sy;
                const int x0 = std::max(sp.x0 + sx, box.left()), x1 = std::min(sp.x1 + sx, box.right());
                if (y >= box.top() && y <= box.bottom() && x0 <= x1) sink.setRun(y, x0, x1, kPen);
            }
        } else if (!strokeDev.empty()) {
            scanFill(strokeDev, true, box,
                     [&](int y, int x0, int x1) { sink.setRun(y, x0, x1, kPen); });
        }
        if (thinCount > 0) {
            // Pattern lengths alternate dash and gap; a pattern of {3, 2} gives period 5 with
            // places on, on, on, off, off. The lengths must add up to at most 16, the size of
            // dash. A solid pen leaves period at 0.
            const auto pattern = stylePattern(ink.penStyle);
            // Whether each place of the pattern is a dash; the phase is the step count modulo
            // the period, kept as it goes.
            int period = 0;
            bool dash[16];
            for (size_t i = 0; i < pattern.size(); ++i)
                for (int k = 0; k < pattern[i]; ++k) dash[period++] = i % 2 == 0;
            int phase = 0;
            // Moves the phase n steps on without plotting. Taking n modulo the period first keeps
            // the sum in int range for long runs.
            auto skip = [&](int64_t n) {
                if (period > 0) phase = int((phase + n % period) % period);
            };
            // With no period every pixel is pen; in a gap, a pixel is drawn in the background
            // colour only when the ink is opaque.
            auto plot = [&](int x, int y) {
                bool on = true;
                if (period > 0) {
                    on = dash[phase];
                    if (++phase == period) phase = 0;
                }
                if (on)
                    sink.set(x, y, kPen);
                else if (opaque)
                    sink.set(x, y, kPenBk);
            };
            for (size_t li = 0; li < thinCount; ++li) {
                const auto& pts = thin[li];
                const auto& line = fig.lines[li];
                // Listed pixels go through plot, so dashes continue across them in order.
                if (!line.pixels.empty()) {
                    for (const QPoint& p : line.pixels) plot(p.x(), p.y());
                    continue;
                }
                if (pts.empty()) continue;
                // A line that falls on one device pixel draws that pixel once, unless it is open
                // and leaves its last pixel out.
                const bool allSame =
                    std::all_of(pts.begin(), pts.end(), [&](const FarPoint& p) { return p == pts.front(); });
                if (allSame) {
                    if (line.closed || !line.skipLast) lineDDA(pts.front(), pts.front(), true, box, plot, skip);
                    continue;
                }
                // A solid pen's pixels are all alike: their order does not matter.
                auto segment = [&](FarPoint a, FarPoint b, bool includeLast) {
                    if (period > 0 || !straightSolidSegment(sink, a, b, includeLast, box))
                        lineDDA(a, b, includeLast, box, plot, skip);
                };
                // Each segment leaves out its end pixel, so a shared vertex is written once. A
                // closed line returns to its first point; an open line without skipLast adds its
                // final pixel alone.
                for (size_t i = 0; i + 1 < pts.size(); ++i) segment(pts[i], pts[i + 1], false);
                if (line.closed)
                    segment(pts.back(), pts.front(), false);
                else if (!line.skipLast)
                    lineDDA(pts.back(), pts.back(), true, box, plot, skip);
            }
        }
    };

    QImage* img = directImage(mode);
    // With direct copying, each write goes into the image at once, and a later write replaces an
    // earlier one.
    if (img && mode == pmCopy) {
        // Copying keeps the last write to a pixel, as the mask does: straight to the pixels.
        DirectSink sink(box, *img, px);
        render(sink);
        return;
    }
    if (img) {
        // Not-xor straight into the pixels, each pixel as if written once with its last value:
        // what the painter's raster op would leave, without a mask.
        if (!withBrush && !stroked) {
            static thread_local NotXorTable table;
            NotXorLineSink sink(box, *img, px, table);
            render(sink);
            return;
        }
        static thread_local NotXorStore notXor;
        NotXorSink sink(box, *img, px, notXor);
        render(sink);
        return;
    }
    // Otherwise the mask records a value per pixel, and its runs are drawn as one-pixel-high
    // rectangles per colour with the composition mode for the pen mode. SourceOver is restored at
    // the end.
    static thread_local MaskStorage store;
    Mask mask(box, withBrush || stroked, store);
    render(mask);
    // Through the painter, one batch of one-row rectangles per colour.
    std::vector<QRect> runs[5];
    mask.forEachRun([&](int y, int x0, int x1, uint8_t v) { runs[v].emplace_back(x0, y, x1 - x0 + 1, 1); });
    painter_.resetTransform();
    painter_.setPen(Qt::NoPen);
    setPainterMode(mode);
    for (int v = 1; v < 5; ++v) {
        if (runs[v].empty()) continue;
        painter_.setBrush(colors[v]);
        painter_.drawRects(runs[v].data(), int(runs[v].size()));
    }
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TCanvas::setPainterTransform(const QTransform& t) {
    // Sets the transform only when it differs from the current one.
    if (painter_.transform() != t) painter_.setTransform(t);
}

// For engines other than raster: QPainter draws fills with an odd-even rule and lines with a
// matching Qt pen, both through the device transform. The background mode is switched back to
// transparent at the end.
void TCanvas::vectorFigure(const Figure& fig, const Ink& ink) {
    setPainterTransform(DeviceTransform());
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_.setBackgroundMode(ink.opaque ? Qt::OpaqueMode : Qt::TransparentMode);
    painter_.setBackground(rgb(ink.bkColor));
    if (ink.brushStyle != bsClear && !fig.fill.empty()) {
        // Indexed by the brush style value.
        static const Qt::BrushStyle qs[] = {Qt::SolidPattern,   Qt::NoBrush,       Qt::HorPattern,
                                            Qt::VerPattern,     Qt::FDiagPattern,  Qt::BDiagPattern,
                                            Qt::CrossPattern,   Qt::DiagCrossPattern};
        painter_.setPen(Qt::NoPen);
        painter_.setBrush(QBrush(rgb(ink.brushColor), qs[ink.brushStyle]));
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        for (const QPolygonF& p : fig.fill) path.addPolygon(p);
        painter_.drawPath(path);
    }
    if (ink.penStyle != psClear && !fig.lines.empty()) {
        static const Qt::PenStyle ps[] = {Qt::SolidLine,      Qt::DashLine,    Qt::DotLine,
                                          Qt::DashDotLine,    Qt::DashDotDotLine, Qt::NoPen,
                                          Qt::SolidLine};
        const bool wide = ink.penWidth > 1;
        // Wide pens are drawn solid with round caps and joins whatever their style. Thin ones use
        // width 0, Qt's one-pixel pen, with the dash style taken from the table by pen style.
        QPen pen(rgb(ink.penColor), wide ? ink.penWidth : 0, wide ? Qt::SolidLine : ps[ink.penStyle],
                 Qt::RoundCap, Qt::RoundJoin);
        painter_.setPen(pen);
        painter_.setBrush(Qt::NoBrush);
        for (const auto& l : fig.lines) {
            if (l.closed)
                painter_.drawPolygon(l.pts);
            else
                painter_.drawPolyline(l.pts);
        }
    }
    painter_.setBackgroundMode(Qt::TransparentMode);
}

// ---- Lines ---------------------------------------------------------------------------------

void TCanvas::MoveTo(int x, int y) { penPos_ = {x, y}; }

// The line leaves out its last pixel (the third field). In both paths the pen position moves to
// the end point, so a chain of LineTo calls joins up.
void TCanvas::LineTo(int x, int y) {
    if (recorder_) {
        recorder_->LineTo(*this, penPos_, {x, y});
        penPos_ = {x, y};
        return;
    }
    Figure f;
    f.lines.push_back({QPolygonF({QPointF(penPos_.X, penPos_.Y), QPointF(x, y)}), false, true});
    drawFigure(f);
    penPos_ = {x, y};
}

void TCanvas::Polyline(std::span<const TPoint> pts) {
    // Fewer than two points draw nothing, with or without a recorder.
    if (pts.size() < 2) return;
    if (recorder_) return recorder_->PolyPoints(*this, TEmfRecorder::Poly::Line, pts);
    Figure f;
    QPolygonF p;
    for (const TPoint& q : pts) p << QPointF(q.X, q.Y);
    f.lines.push_back({p, false, true});
    drawFigure(f);
}

// Takes groups of three points after the first as cubic segments; points beyond the last whole
// group are ignored. Example: 8 points give 1 + 7 / 3 · 3 = 7 used points, two segments. Each
// segment is split into ceil(length of its device control polygon / 3) steps, clamped to 1–4096,
// so a 30-pixel polygon gives 10 steps.
void TCanvas::PolyBezier(std::span<const TPoint> pts) {
    if (pts.size() < 4) return;
    if (recorder_) return recorder_->PolyPoints(*this, TEmfRecorder::Poly::Bezier, pts.first(1 + (pts.size() - 1) / 3 * 3));
    const QTransform dev = DeviceTransform();
    QPolygonF p;
    p << QPointF(pts[0].X, pts[0].Y);
    for (size_t i = 1; i + 2 < pts.size(); i += 3) {
        const QPointF p0(pts[i - 1].X, pts[i - 1].Y), p1(pts[i].X, pts[i].Y),
            p2(pts[i + 1].X, pts[i + 1].Y), p3(pts[i + 2].X, pts[i + 2].Y);
        const QPolygonF ctl = dev.map(QPolygonF({p0, p1, p2, p3}));
        double len = 0;
        for (int k = 0; k < 3; ++k) len += QLineF(ctl[k], ctl[k + 1]).length();
        const int n = int(std::clamp(std::ceil(len / 3), 1.0, 4096.0));
        for (int k = 1; k <= n; ++k) {
            const double t = double(k) / n, u = 1 - t;
            p << p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
        }
    }
    Figure f;
    // Cutting applies only to raster engines with a visible pen wider than one pixel, and only
    // while the switch is on.
    const bool wide = raster_ && pen_.Width() > 1 && pen_.Style() != psClear && gCutWideCurves;
    if (!wide) {
        f.lines.push_back({p, false, true});
        drawFigure(f);
        return;
    }
    // A wide pen's outline is made along every segment; a curve far larger than the device
    // would be stroked along thousands of segments nobody sees. With round ends and joins the
    // stroke is the union of its segments' strokes, so the runs of segments that reach the
    // device are stroked alone and the pixels stay those of the whole curve.
    const double stretch = transformStretch(dev);
    // A segment can still touch the device when it is within half the scaled pen width, plus a
    // 4-pixel margin, of the clipped device area.
    const double reach = std::min(pen_.Width(), kMaxPenWidth) * stretch / 2 + 4;
    const QRectF near = QRectF(deviceBounds()).adjusted(-reach, -reach, reach, reach);
    const QPolygonF d = dev.map(p);
    QPolygonF run;
    // Neighbouring seen segments join into one run, and an unseen segment closes it. A run keeps
    // logical points because drawFigure maps them again.
    for (qsizetype k = 0; k + 1 < d.size(); ++k) {
        const bool seen = std::max(d[k].x(), d[k + 1].x()) >= near.left() &&
                          std::min(d[k].x(), d[k + 1].x()) <= near.right() &&
                          std::max(d[k].y(), d[k + 1].y()) >= near.top() &&
                          std::min(d[k].y(), d[k + 1].y()) <= near.bottom();
        if (seen) {
            if (run.isEmpty()) run << p[k];
            run << p[k + 1];
        } else if (!run.isEmpty()) {
            f.lines.push_back({run, false, true});
            run.clear();
        }
    }
    if (!run.isEmpty()) f.lines.push_back({run, false, true});
    if (!f.lines.empty()) drawFigure(f);
}

void TCanvas::Polygon(std::span<const TPoint> pts) {
    // Two points are enough; the polygon is both filled and outlined as a closed line with all its
    // pixels.
    if (pts.size() < 2) return;
    if (recorder_) return recorder_->PolyPoints(*this, TEmfRecorder::Poly::Gon, pts);
    Figure f;
    QPolygonF p;
    for (const TPoint& q : pts) p << QPointF(q.X, q.Y);
    f.fill.push_back(p);
    f.lines.push_back({p, true, false});
    drawFigure(f);
}

// Polygons with fewer than two points are skipped. The rest share one figure and fill together, so
// overlaps cancel in the odd-even vector fill. An empty result draws nothing.
void TCanvas::PolyPolygon(std::span<const std::vector<TPoint>> polys) {
    if (recorder_) return recorder_->PolyPolygon(*this, polys);
    Figure f;
    for (const auto& poly : polys) {
        if (poly.size() < 2) continue;
        QPolygonF p;
        for (const TPoint& q : poly) p << QPointF(q.X, q.Y);
        f.fill.push_back(p);
        f.lines.push_back({p, true, false});
    }
    if (!f.lines.empty()) drawFigure(f);
}

// ---- Pictures and pixels -------------------------------------------------------------------

void TCanvas::Draw(int x, int y, const QImage& image) {
    // A null image is ignored. The image is drawn through the device transform, blended over what
    // is there.
    if (image.isNull()) return;
    if (recorder_)
        return recorder_->Image(*this, TRect(x, y, x + image.width(), y + image.height()), image,
                                image.rect());
    painter_.setTransform(DeviceTransform());
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_.drawImage(QPointF(x, y), image);
}

void TCanvas::StretchDraw(const TRect& rc, const QImage& image) {
    // An empty target rectangle or a null image draws nothing.
    if (image.isNull() || rc.IsEmpty()) return;
    if (recorder_) return recorder_->Image(*this, rc, image, image.rect());
    StretchDraw(QRectF(rc.Left, rc.Top, rc.Width(), rc.Height()), image);
}

void TCanvas::StretchDraw(const QRectF& rc, const QImage& image) {
    if (image.isNull() || rc.isEmpty()) return;
    if (recorder_) {
        // The recorder gets the whole pixels the real rectangle covers, found with floor and ceil.
        const TRect covered(int(std::floor(rc.left())), int(std::floor(rc.top())), int(std::ceil(rc.right())),
                            int(std::ceil(rc.bottom())));
        return recorder_->Image(*this, covered, image, image.rect());
    }
    painter_.setTransform(DeviceTransform());
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Smooth scaling is off, so stretched pixels stay hard-edged.
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter_.drawImage(rc, image);
}

void TCanvas::CopyRect(const TRect& dest, const QImage& source, const TRect& src) {
    // The source part is cut to the image before recording, and an empty cut records nothing. On
    // the device, Source mode replaces pixels instead of blending, and SourceOver is restored
    // afterwards.
    if (source.isNull() || dest.IsEmpty() || src.IsEmpty()) return;
    if (recorder_) {
        const QRect s = QRect(src.Left, src.Top, src.Width(), src.Height()).intersected(source.rect());
        if (!s.isEmpty()) recorder_->Image(*this, dest, source, s);
        return;
    }
    painter_.setTransform(DeviceTransform());
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.drawImage(QRectF(dest.Left, dest.Top, dest.Width(), dest.Height()), source,
                       QRectF(src.Left, src.Top, src.Width(), src.Height()));
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Maps the logical point to the device and rounds half up. It gives clNone while recording, on a
// device that is not an image, or outside the image.
TColor TCanvas::Pixel(int x, int y) const {
    if (recorder_) return clNone;
    const auto* img = dynamic_cast<const QImage*>(device_);
    if (!img) return clNone;
    const QPointF d = DeviceTransform().map(QPointF(x, y));
    const int dx = roundHalfUp(d.x()), dy = roundHalfUp(d.y());
    if (!img->rect().contains(dx, dy)) return clNone;
    return fromQColor(img->pixelColor(dx, dy));
}

// Writes exactly one device pixel in Source mode. A device that is not an image is left as it is.
void TCanvas::SetPixel(int x, int y, TColor c) {
    if (recorder_) return recorder_->SetPixel(*this, {x, y}, c);
    if (!dynamic_cast<QImage*>(device_)) return;
    const QPointF d = DeviceTransform().map(QPointF(x, y));
    painter_.resetTransform();
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.fillRect(QRect(roundHalfUp(d.x()), roundHalfUp(d.y()), 1, 1), rgb(c));
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// ---- TBackingImage -------------------------------------------------------------------------

bool TBackingImage::Resize(QSize size, TColor fill) {
    size = size.expandedTo(QSize(1, 1));
    if (size == image_.size()) return false;
    QImage next(size, QImage::Format_RGB32);
    next.fill(toQColor(fill));
    if (!image_.isNull()) {
        QPainter p(&next);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, image_);
    }
    image_ = std::move(next);
    return true;
}

// An empty image is first made 1×1. The canvas paints into this object's image through a pointer,
// so the TBackingImage must outlive it.
std::unique_ptr<TCanvas> TBackingImage::OpenCanvas() {
    if (image_.isNull()) Resize(QSize(1, 1));
    return std::make_unique<TCanvas>(&image_);
}

// Copies only the given part of the image, to the same position on the painter.
void TBackingImage::PaintTo(QPainter& painter, const QRect& rect) const {
    painter.drawImage(rect.topLeft(), image_, rect);
}
