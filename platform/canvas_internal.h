#pragma once
// What the canvas's files share: the geometry and ink of one drawing call, the text font cache,
// and the pixel rules every figure follows. Private to the canvas (canvas*.cpp).
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPolygonF>
#include <atomic>
#include <cmath>
#include <memory>
#include <span>
#include <vector>

#include "canvas.h"
#include "canvas_stroke.h"

// DrawText's lines of one text.
struct TCanvas::TextLayout {
    QString text;                            // after prefix processing
    std::vector<int> underline;              // indices into text
    std::vector<std::pair<int, int>> lines;  // [start, end)
    std::vector<double> widths;              // advance of each line
    double widest = 0;                       // of the widest line
};

namespace canvas_impl {
// What decides a DrawText layout besides the font: the text, the format flags that lay out
// and the width.
struct LayoutKey {
    QString text;
    unsigned format;
    double width;
    bool operator==(const LayoutKey& o) const { return format == o.format && width == o.width && text == o.text; }
};
inline size_t qHash(const LayoutKey& k, size_t seed = 0) { return qHashMulti(seed, k.text, k.format, k.width); }
}  // namespace canvas_impl

namespace canvas_impl {
// DrawText keeps its layouts for the next call (off: lays out every call, to compare).
extern std::atomic<bool> gKeepTextLayouts;
// Texts measured and font sizes tried so far, so that tests can see what text costs.
extern std::atomic<uint64_t> gTextMeasures;
}  // namespace canvas_impl

struct TCanvas::TextFont {
    QString name;
    int height;
    TFontStyles style;
    TFontPitch pitch;
    QFont font;
    QFontMetricsF metrics;
    TextCell cell;
    std::shared_ptr<QHash<QString, double>> widths;  // advances measured in this font
    std::shared_ptr<QHash<canvas_impl::LayoutKey, TextLayout>> layouts;  // DrawText's, kept
};

// Geometry of one drawing call in logical coordinates: areas the brush fills (alternate rule)
// and lines the pen draws.
struct TCanvas::Figure {
    struct Line {
        QPolygonF pts;
        bool closed = false;
        bool skipLast = false;  // leave out the pixel of the last point (LineTo, Polyline)
        std::vector<QPoint> pixels;  // one-pixel pen on an image: these device pixels, in order
    };
    using Span = canvas_impl::DeviceOutline::Span;
    std::vector<QPolygonF> fill;
    std::vector<Line> lines;
    std::vector<Span> devFill;  // on an image: these device pixels instead of `fill`
    // On an image: the pen's pixels instead of `lines` (a wide pen's outline, worked out).
    const canvas_impl::DeviceOutline* devStroke = nullptr;
};

struct TCanvas::Ink {
    TPenStyle penStyle;
    int penWidth;
    TColor penColor;
    TPenMode mode;
    TBrushStyle brushStyle;
    TColor brushColor;
    bool opaque;
    TColor bkColor;
};

namespace canvas_impl {

constexpr double kEps = 1.0 / 256;  // sample point just inside the top-left of a pixel

// QTransform::map of a polygon, into a polygon whose room is kept; returns the bounds of the
// points, as QPolygonF::boundingRect gives them.
inline QRectF mapPolygon(const QTransform& t, const QPolygonF& from, QPolygonF& to) {
    const QTransform::TransformationType type = t.type();
    const double m11 = t.m11(), m12 = t.m12(), m21 = t.m21(), m22 = t.m22(), dx = t.dx(), dy = t.dy();
    const qsizetype n = from.size();
    to.resize(n);
    if (n == 0) return QRectF();
    const QPointF* a = from.constData();
    QPointF* b = to.data();
    if (type > QTransform::TxShear) {
        for (qsizetype i = 0; i < n; ++i) b[i] = t.map(a[i]);
    } else {
        // The very sums and products of QTransform's own mapping.
        for (qsizetype i = 0; i < n; ++i) {
            const double x = a[i].x(), y = a[i].y();
            switch (type) {
                case QTransform::TxNone: b[i] = a[i]; break;
                case QTransform::TxTranslate: b[i] = QPointF(x + dx, y + dy); break;
                case QTransform::TxScale: b[i] = QPointF(m11 * x + dx, m22 * y + dy); break;
                default: b[i] = QPointF(m11 * x + m21 * y + dx, m12 * x + m22 * y + dy); break;
            }
        }
    }
    double x0 = b[0].x(), x1 = x0, y0 = b[0].y(), y1 = y0;
    for (qsizetype i = 1; i < n; ++i) {
        const double x = b[i].x(), y = b[i].y();
        if (x < x0) x0 = x;
        else if (x > x1) x1 = x;
        if (y < y0) y0 = y;
        else if (y > y1) y1 = y;
    }
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

inline int roundHalfUp(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// Wider pens than any screen or sheet can show are drawn at this width.
constexpr int kMaxPenWidth = 4096;

// One-pixel pen patterns, pixels on/off alternately starting "on".
inline std::span<const int> stylePattern(TPenStyle s) {
    static constexpr int dash[] = {6, 2};
    static constexpr int dot[] = {1, 1};
    static constexpr int dashDot[] = {3, 2, 1, 2};
    static constexpr int dashDotDot[] = {3, 1, 1, 1, 1, 1};
    switch (s) {
        case psDash: return dash;
        case psDot: return dot;
        case psDashDot: return dashDot;
        case psDashDotDot: return dashDotDot;
        default: return {};
    }
}

inline bool hatchOn(TBrushStyle s, int x, int y) {
    const bool h = (y & 7) == 0, v = (x & 7) == 0, f = ((x - y) & 7) == 0, b = ((x + y) & 7) == 7;
    switch (s) {
        case bsHorizontal: return h;
        case bsVertical: return v;
        case bsFDiagonal: return f;
        case bsBDiagonal: return b;
        case bsCross: return h || v;
        case bsDiagCross: return f || b;
        default: return true;
    }
}

inline QColor rgb(TColor c) { return toQColor(c); }

// Ellipse and rounded-rectangle geometry (canvas_figures.cpp). Ellipse points asked for
// before come back from a store while gEllipseCacheOn holds (off: computed afresh, to compare).
extern std::atomic<bool> gEllipseCacheOn;
// Arc, pie and chord pixels (and styled ellipse outlines) are chosen and ordered with atan2
// asked only where angles come close; off: atan2 for every pixel, to compare.
extern std::atomic<bool> gFastSweeps;
// Upright rectangles on images are filled row by row without the scan converter (off: through
// it, to compare).
extern std::atomic<bool> gDirectBoxFills;
QPolygonF ellipsePoints(double x0, double y0, double x1, double y1, double a0, double sweep,
                        double scale, bool closed);
double radialAngle(double x0, double y0, double x1, double y1, int x, int y);
QPolygonF roundRectPoints(double x0, double y0, double x1, double y1, double cw, double ch,
                          double scale);

}  // namespace canvas_impl
