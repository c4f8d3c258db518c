/*
 * A QPainter opened on a RecordingDevice asks it for its engine and gets the RecordingEngine the
 * device owns, so every state change and draw call lands in that engine as a closure appended to
 * ops. Nothing is drawn while recording. replay() then runs the closures in call order through a
 * fresh QPainter on the target image. clear() empties the list so one device can record the next
 * drawing, and calls() reports how many closures are held.
 */
#pragma once
// The plain baseline of the drawing benches: a paint device that records the QPainter calls a
// drawing makes on a device without raster operations (pen, brush, transform, clip, then
// polygons, paths, rectangles and text), and replays them through plain QPainter onto an image
// of the same size, antialiasing off. The recording is decoded once, so the replay times
// QPainter's own drawing only.
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <functional>
#include <memory>
#include <vector>

// Passing AllFeatures tells QPainter this engine handles every feature itself, so calls arrive
// here as made instead of being broken down into simpler primitives first.
class RecordingEngine : public QPaintEngine {
public:
    using Op = std::function<void(QPainter&)>;
    // Filled in call order and replayed in the same order, so each state closure runs before the
    // draws that depend on it.
    std::vector<Op> ops;

    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    // Only the flags set in state() are recorded, in the fixed order below. A clip keeps the
    // operation given with it, so replay repeats an intersecting clip as an intersection rather
    // than a replacement.
    void updateState(const QPaintEngineState& s) override {
        const DirtyFlags f = s.state();
        if (f & DirtyPen) add([v = s.pen()](QPainter& p) { p.setPen(v); });
        if (f & DirtyBrush) add([v = s.brush()](QPainter& p) { p.setBrush(v); });
        if (f & DirtyBrushOrigin) add([v = s.brushOrigin()](QPainter& p) { p.setBrushOrigin(v); });
        if (f & DirtyFont) add([v = s.font()](QPainter& p) { p.setFont(v); });
        if (f & DirtyBackground) add([v = s.backgroundBrush()](QPainter& p) { p.setBackground(v); });
        if (f & DirtyBackgroundMode)
            add([v = s.backgroundMode()](QPainter& p) { p.setBackgroundMode(v); });
        if (f & DirtyTransform) add([v = s.transform()](QPainter& p) { p.setTransform(v); });
        if (f & DirtyClipEnabled) add([v = s.isClipEnabled()](QPainter& p) { p.setClipping(v); });
        if (f & DirtyClipRegion)
            add([v = s.clipRegion(), op = s.clipOperation()](QPainter& p) { p.setClipRegion(v, op); });
        if (f & DirtyClipPath)
            add([v = s.clipPath(), op = s.clipOperation()](QPainter& p) { p.setClipPath(v, op); });
        if (f & DirtyCompositionMode)
            add([v = s.compositionMode()](QPainter& p) { p.setCompositionMode(v); });
    }

    void drawPath(const QPainterPath& path) override {
        add([path](QPainter& p) { p.drawPath(path); });
    }
    // The points are copied into the closure because the pointer is only valid during this call.
    // Each PolygonDrawMode picks the QPainter call that matches it; odd-even mode falls through to
    // the default case.
    void drawPolygon(const QPointF* pts, int n, PolygonDrawMode mode) override {
        add([poly = QPolygonF(QList<QPointF>(pts, pts + n)), mode](QPainter& p) {
            switch (mode) {
                case PolylineMode: p.drawPolyline(poly); break;
                case WindingMode: p.drawPolygon(poly, Qt::WindingFill); break;
                case ConvexMode: p.drawConvexPolygon(poly); break;
                default: p.drawPolygon(poly, Qt::OddEvenFill); break;
            }
        });
    }
    void drawPolygon(const QPoint* pts, int n, PolygonDrawMode mode) override {
        add([poly = QPolygon(QList<QPoint>(pts, pts + n)), mode](QPainter& p) {
            switch (mode) {
                case PolylineMode: p.drawPolyline(poly); break;
                case WindingMode: p.drawPolygon(poly, Qt::WindingFill); break;
                case ConvexMode: p.drawConvexPolygon(poly); break;
                default: p.drawPolygon(poly, Qt::OddEvenFill); break;
            }
        });
    }
    // The rectangles are copied into a vector for the same reason, and replay hands back the
    // vector's pointer and count.
    void drawRects(const QRectF* r, int n) override {
        add([v = std::vector<QRectF>(r, r + n)](QPainter& p) { p.drawRects(v.data(), int(v.size())); });
    }
    void drawRects(const QRect* r, int n) override {
        add([v = std::vector<QRect>(r, r + n)](QPainter& p) { p.drawRects(v.data(), int(v.size())); });
    }
    void drawLines(const QLineF* l, int n) override {
        add([v = std::vector<QLineF>(l, l + n)](QPainter& p) { p.drawLines(v.data(), int(v.size())); });
    }
    void drawLines(const QLine* l, int n) override {
        add([v = std::vector<QLine>(l, l + n)](QPainter& p) { p.drawLines(v.data(), int(v.size())); });
    }
    void drawEllipse(const QRectF& r) override { add([r](QPainter& p) { p.drawEllipse(r); }); }
    void drawEllipse(const QRect& r) override { add([r](QPainter& p) { p.drawEllipse(r); }); }
    void drawPoints(const QPointF* pts, int n) override {
        add([v = std::vector<QPointF>(pts, pts + n)](QPainter& p) { p.drawPoints(v.data(), int(v.size())); });
    }
    // Only the position, text and font are kept, not the laid-out glyphs, so replay shapes the
    // text again through drawText. It also sets the font on the painter, which later recorded
    // calls then use.
    void drawTextItem(const QPointF& at, const QTextItem& ti) override {
        add([at, text = ti.text(), font = ti.font()](QPainter& p) {
            p.setFont(font);
            p.drawText(at, text);
        });
    }
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override {
        add([=](QPainter& p) { p.drawPixmap(r, pm, sr); });
    }
    void drawImage(const QRectF& r, const QImage& img, const QRectF& sr,
                   Qt::ImageConversionFlags flags) override {
        add([=](QPainter& p) { p.drawImage(r, img, sr, flags); });
    }

private:
    void add(Op op) { ops.push_back(std::move(op)); }
};

class RecordingDevice : public QPaintDevice {
public:
    // like_ is a 1 x 1 image and is used only for the resolution figures it reports.
    explicit RecordingDevice(QSize size) : size_(size), like_(1, 1, QImage::Format_RGB32) {}
    QPaintEngine* paintEngine() const override { return engine_.get(); }
    // Empties the recording so the device can record the next drawing from scratch.
    void clear() { engine_->ops.clear(); }
    size_t calls() const { return engine_->ops.size(); }
    // Plays the recorded calls onto the image through one QPainter, antialiasing off.
    void replay(QImage& target) const {
        QPainter p(&target);
        p.setRenderHint(QPainter::Antialiasing, false);
        for (const auto& op : engine_->ops) op(p);
    }

protected:
    // Width and height come from the constructor and resolution from like_. Millimetres are
    // derived from them: a width of 960 at 96 dpi gives 960 * 25.4 / 96 = 254.
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth: return size_.width();
            case PdmHeight: return size_.height();
            case PdmWidthMM: return int(size_.width() * 25.4 / like_.logicalDpiX());
            case PdmHeightMM: return int(size_.height() * 25.4 / like_.logicalDpiY());
            case PdmNumColors: return INT_MAX;
            case PdmDepth: return 32;
            case PdmDpiX: return like_.logicalDpiX();
            case PdmDpiY: return like_.logicalDpiY();
            case PdmPhysicalDpiX: return like_.physicalDpiX();
            case PdmPhysicalDpiY: return like_.physicalDpiY();
            case PdmDevicePixelRatio: return 1;
            case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
            default: return 0;
        }
    }

private:
    QSize size_;
    QImage like_;  // the screen image's resolution
    // Created together with the device, so paintEngine() has an engine to return from construction
    // on.
    std::unique_ptr<RecordingEngine> engine_ = std::make_unique<RecordingEngine>();
};
