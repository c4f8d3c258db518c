/*
 * Plays enhanced (EMF) and placeable Windows (WMF) metafiles onto a TCanvas, and gives their
 * natural size at 96 pixels per inch. PlayMetafile tries the EMF header first and then the WMF
 * header. It keeps the canvas state in a CanvasState, which puts that state back when the call
 * returns, and walks the records through playEmfRecord or playWmfRecord. Those read each field
 * through Fields, which throws BadRecord on any read outside the record, so the loop drops that
 * one record and carries on. The records drive a Player, which keeps a device-context state
 * (objects, mapping, clip, current position, open path) and pushes it onto the canvas just before
 * each drawing call.
 */
#include "emf_play.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainterPath>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <variant>
#include <vector>

#include "canvas.h"
#include "codec.h"
#include "emf_constants.h"

using namespace emf;

namespace {

// Limits that no sane drawing reaches.
constexpr qint64 kMaxImagePixels = 4LL * 1024 * 1024;
// saveDc ignores saves past this depth, so a file that only saves cannot grow the stack without
// bound.
constexpr int kMaxSavedStates = 1024;
// text() skips any string whose font height times the mapping's larger scale exceeds this.
constexpr double kMaxTextPixels = 4096;

// A field outside its record: the record is skipped.
struct BadRecord {};

// Little-endian fields of one record, every read checked against the record.
class Fields {
public:
    // Holds a view, not a copy: the record bytes must outlive the Fields object.
    explicit Fields(QByteArrayView b) : b_(b) {}
    qsizetype size() const { return b_.size(); }
    // Offsets come from unsigned 32-bit fields, and in qint64 their sum with a length cannot
    // overflow, so one comparison covers every read.
    void need(qint64 at, qint64 n) const {
        if (at < 0 || n < 0 || at + n > b_.size()) throw BadRecord{};
    }
    uint32_t u32(qint64 at) const {
        need(at, 4);
        uint32_t v = 0;
        // Bytes 01 02 03 04 give 0x04030201.
        for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(b_[at + i])) << (8 * i);
        return v;
    }
    // Signed values are coordinates, sizes and counts of a drawing: GDI's own 28-bit range
    // keeps every sum of two of them inside int.
    int32_t i32(qint64 at) const { return std::clamp(int32_t(u32(at)), -(1 << 27), 1 << 27); }
    uint16_t u16(qint64 at) const {
        need(at, 2);
        return uint16_t(uint8_t(b_[at]) | (uint8_t(b_[at + 1]) << 8));
    }
    int16_t i16(qint64 at) const { return int16_t(u16(at)); }
    uint8_t u8(qint64 at) const {
        need(at, 1);
        return uint8_t(b_[at]);
    }
    // NaN or infinity reads as 0, so transforms built from file floats stay finite.
    float f32(qint64 at) const {
        const uint32_t u = u32(at);
        float f;
        std::memcpy(&f, &u, 4);
        return std::isfinite(f) ? f : 0.0f;
    }
    QByteArrayView slice(qint64 at, qint64 n) const {
        need(at, n);
        return b_.sliced(at, n);
    }

private:
    QByteArrayView b_;
};

// Width 0 is passed to the canvas as is; style and colour come straight from the record.
struct PenObj {
    TPenStyle style = psSolid;
    int width = 0;
    uint32_t color = 0;
};
struct BrushObj {
    TBrushStyle style = bsSolid;
    uint32_t color = 0xFFFFFF;
};
// weight 400 is the default; pitch holds only the low two bits of the record's pitch byte.
struct FontObj {
    int height = 0, escapement = 0, weight = 400, charset = DEFAULT_CHARSET, pitch = 0;
    bool italic = false, underline = false, strike = false;
    QString face;
};
using Object = std::variant<std::monostate, PenObj, BrushObj, FontObj>;

// Keeps the low 24 bits (0x00BBGGRR) and drops the top byte.
TColor colorOf(uint32_t colorref) { return TColor(colorref & 0xFFFFFF); }

// The table is indexed by the ROP2 code itself, so entry 0 is never read. Codes 1..16 pick an
// entry and any other code gives pmCopy; for example, 13 (the DcState default) gives pmCopy and 7
// gives pmXor.
TPenMode penModeOf(uint32_t rop2) {
    static const TPenMode modes[] = {pmCopy,        pmBlack,      pmNotMerge,   pmMaskNotPen,
                                     pmNotCopy,     pmMaskPenNot, pmNot,        pmXor,
                                     pmNotMask,     pmMask,       pmNotXor,     pmNop,
                                     pmMergeNotPen, pmCopy,       pmMergePenNot, pmMerge,
                                     pmWhite};
    return rop2 >= 1 && rop2 <= 16 ? modes[rop2] : pmCopy;
}

// An extended pen of the cosmetic type is one pixel wide whatever its width says.
PenObj penOf(uint32_t style, int width, uint32_t color, bool extended = false) {
    PenObj p;
    // Only the low four bits choose the line style; the higher bits matter only for the cosmetic
    // test below.
    const uint32_t s = style & 0xF;
    p.style = s <= 6 ? TPenStyle(s) : s == 8 ? psDot : psSolid;  // user styles draw solid
    // An extended pen counts as cosmetic when bits 16..19 are all zero; a plain pen never does.
    const bool cosmetic = extended && (style & 0x000F0000) == 0;
    // Negative widths become 0, and widths are capped at 2^20.
    p.width = cosmetic ? std::clamp(width, 0, 1) : std::clamp(width, 0, 1 << 20);
    p.color = color;
    return p;
}

// Style 1 is clear and style 2 is hatched, with hatch 0..5 added to bsHorizontal. An unknown
// hatch, and every other style (pattern styles among them), fills solid.
BrushObj brushOf(uint32_t style, uint32_t color, uint32_t hatch) {
    BrushObj b;
    b.color = color;
    if (style == 1) b.style = bsClear;
    else if (style == 2) b.style = hatch <= 5 ? TBrushStyle(bsHorizontal + hatch) : bsSolid;
    else b.style = bsSolid;
    return b;
}

// Stock objects are built fresh on each selection. Indexes 10..17 other than 15 give a default
// FontObj, and any unknown index gives monostate, which select() ignores.
Object stockObject(uint32_t n) {
    switch (n) {
    case WHITE_BRUSH: return BrushObj{bsSolid, 0xFFFFFF};
    case LTGRAY_BRUSH: return BrushObj{bsSolid, 0xC0C0C0};
    case GRAY_BRUSH: return BrushObj{bsSolid, 0x808080};
    case DKGRAY_BRUSH: return BrushObj{bsSolid, 0x404040};
    case BLACK_BRUSH: return BrushObj{bsSolid, 0};
    case NULL_BRUSH: return BrushObj{bsClear, 0};
    case DC_BRUSH: return BrushObj{bsSolid, 0xFFFFFF};
    case WHITE_PEN: return PenObj{psSolid, 0, 0xFFFFFF};
    case BLACK_PEN: case DC_PEN: return PenObj{psSolid, 0, 0};
    case NULL_PEN: return PenObj{psClear, 0, 0};
    default:
        if (n >= 10 && n <= 17 && n != 15) return FontObj{};
        return {};
    }
}

// A device-independent bitmap (header, colours, bits) as an image; null when damaged or
// larger than the bound.
QImage decodeDib(QByteArrayView bmi, QByteArrayView bits) {
    // 12 bytes is the smallest header form, the only one with 16-bit dimensions.
    if (bmi.size() < 12) return {};
    Fields f(bmi);
    const uint32_t headerSize = f.u32(0);
    // The declared header size must fit inside the header block, or the reads below could fall
    // outside it.
    if (headerSize < 12 || headerSize > uint32_t(bmi.size())) return {};
    qint64 w, h;
    int bpp;
    uint32_t compression = 0;
    // A 12-byte header keeps width, height and depth at 4, 6 and 10. Longer headers must reach 40
    // bytes and keep 32-bit width and height at 4 and 8, depth at 14 and compression at 16.
    if (headerSize == 12) {
        w = f.u16(4);
        h = f.i16(6);
        bpp = f.u16(10);
    } else {
        if (headerSize < 40) return {};
        w = f.i32(4);
        h = f.i32(8);
        bpp = f.u16(14);
        compression = f.u32(16);
    }
    // A negative height means rows run top-down, so the absolute value is checked. The area is
    // capped at 4 Mi pixels: 2048 x 2048 passes, while 2049 x 2048 is refused.
    if (w <= 0 || h == 0 || std::abs(h) > kMaxImagePixels || w * std::abs(h) > kMaxImagePixels) return {};
    // Compression values 4 and 5 hold a complete JPEG or PNG file in the bits, so the bitmap
    // header plays no part.
    if (compression == 4 || compression == 5) {  // embedded JPEG or PNG
        QImage img;
        // QBuffer works on a QByteArray, so the view is copied first.
        QByteArray copy = bits.toByteArray();
        QBuffer buf(&copy);
        buf.open(QIODevice::ReadOnly);
        QImageReader reader(&buf, compression == 4 ? "jpeg" : "png");
        // Qt's reader takes this limit in megabytes; a decode that would allocate more fails, and
        // a null image is returned.
        reader.setAllocationLimit(128);
        if (!reader.read(&img)) return {};
        return img;
    }
    // Only the standard bit depths go on to the BMP reader.
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return {};
    // Uncompressed and bit-field rows are padded to 32 bits. For example, w = 3 at 24 bpp gives
    // (72 + 31) / 32 * 4 = 12 bytes per row, and the bits must hold 12 * |h| bytes. Run-length
    // data is left for the reader to check.
    if (compression == 0 || compression == 3) {
        const qint64 stride = ((w * bpp + 31) / 32) * 4;
        if (bits.size() < stride * std::abs(h)) return {};
    }
    // Qt's reader takes the file form: a file header in front of the DIB.
    QByteArray file("BM", 2);
    // The 14-byte file header stores the total in 32 bits, so anything past 2^31 - 1 is refused
    // before it is written.
    const qint64 total = 14 + bmi.size() + bits.size();
    if (total > (1LL << 31) - 1) return {};
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) file.append(char(v >> (8 * i)));
    };
    // File size, a reserved zero, then the offset of the pixel data, which lies just past the file
    // header, the info header and the colour table.
    put32(uint32_t(total));
    put32(0);
    put32(uint32_t(14 + bmi.size()));
    file += bmi.toByteArray();
    file += bits.toByteArray();
    QBuffer buf(&file);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf, "bmp");
    reader.setAllocationLimit(128);
    QImage img;
    if (!reader.read(&img)) return {};
    return img;
}

// The mean colour of a pattern: a pattern brush fills with it.
uint32_t meanColour(const QImage& img) {
    // A missing or damaged pattern fills mid-grey.
    if (img.isNull()) return 0x808080;
    // A smooth scale to one pixel averages the whole pattern; the result is repacked as
    // 0x00BBGGRR.
    const QImage small = img.scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGB32);
    const QRgb c = small.pixel(0, 0);
    return uint32_t(qRed(c)) | (uint32_t(qGreen(c)) << 8) | (uint32_t(qBlue(c)) << 16);
}

// Starts as a fresh device context: a black pen of width 0, a white solid brush, an opaque
// background (bkMode 2), rop2 13, which penModeOf reads as pmCopy, alternate fill and map mode 1,
// where page() scales by 1. SAVEDC and RESTOREDC copy the whole struct.
struct DcState {
    PenObj pen{psSolid, 0, 0};
    BrushObj brush{bsSolid, 0xFFFFFF};
    FontObj font;
    uint32_t textColor = 0, bkColor = 0xFFFFFF;
    int bkMode = 2;
    uint32_t rop2 = 13;
    bool winding = false;
    uint32_t textAlign = 0;
    bool clockwise = false;
    int mapMode = 1;
    QPointF windowOrg, viewportOrg;
    QSizeF windowExt{1, 1}, viewportExt{1, 1};
    QTransform world;
    QPoint position;
    std::optional<QRect> clip;  // canvas device pixels
};

// Plays records of either format through the canvas.
class Player {
public:
    // The canvas's own transform and clip at play time become the outer frame: every transform set
    // later is composed with outer_, and clip replacements stay inside outerClip_.
    Player(TCanvas& canvas, const QTransform& base, double pxPerMmX, double pxPerMmY)
        : c_(canvas), base_(base), pxPerMmX_(pxPerMmX), pxPerMmY_(pxPerMmY) {
        const TXForm o = canvas.WorldTransform();
        outer_ = QTransform(o.eM11, o.eM12, o.eM21, o.eM22, o.eDx, o.eDy);
        outerClip_ = canvas.DeviceClip();
        dc_.clip = outerClip_;
    }

    // dc_ is the live state; saved_ is the SAVEDC stack, and objects_ is the handle table, indexed
    // directly by handle number.
    DcState dc_;
    std::vector<DcState> saved_;
    std::vector<Object> objects_;
    bool wmf_ = false;

    // ---- mapping -------------------------------------------------------------------------
    QTransform page() const {
        // Map modes 2..6 turn fixed units into reference pixels, with y negated so it grows
        // upward: mode 2 counts 0.1 mm, 3 counts 0.01 mm, 4 counts 0.01 inch, 5 counts 0.001 inch
        // and 6 counts 1/1440 inch. Modes 1 and 8 fall to the default or the extent ratio.
        double sx = 1, sy = 1;
        switch (dc_.mapMode) {
        case 2: sx = pxPerMmX_ / 10, sy = -pxPerMmY_ / 10; break;
        case 3: sx = pxPerMmX_ / 100, sy = -pxPerMmY_ / 100; break;
        case 4: sx = pxPerMmX_ * 0.254, sy = -pxPerMmY_ * 0.254; break;
        case 5: sx = pxPerMmX_ * 0.0254, sy = -pxPerMmY_ * 0.0254; break;
        case 6: sx = pxPerMmX_ * 25.4 / 1440, sy = -pxPerMmY_ * 25.4 / 1440; break;
        case 7: case 8: {
            // A zero window extent maps every point onto one point, so nothing drawn under it
            // shows.
            if (dc_.windowExt.width() == 0 || dc_.windowExt.height() == 0) return QTransform(0, 0, 0, 0, 0, 0);
            sx = dc_.viewportExt.width() / dc_.windowExt.width();
            sy = dc_.viewportExt.height() / dc_.windowExt.height();
            // Mode 7 keeps the aspect ratio: both scales take the smaller magnitude and keep their
            // own signs. For example, sx = 2 and sy = -1 become 1 and -1.
            if (dc_.mapMode == 7) {
                const double m = std::min(std::abs(sx), std::abs(sy));
                sx = std::copysign(m, sx);
                sy = std::copysign(m, sy);
            }
            break;
        }
        default: break;
        }
        // Qt composes left to right, so a point first loses the window origin, is then scaled, and
        // then gains the viewport origin.
        return QTransform::fromTranslate(-dc_.windowOrg.x(), -dc_.windowOrg.y()) *
               QTransform::fromScale(sx, sy) *
               QTransform::fromTranslate(dc_.viewportOrg.x(), dc_.viewportOrg.y());
    }
    // World transform first, then the page mapping, then base_, which places the picture's frame
    // on the target rectangle.
    QTransform inner() const { return dc_.world * page() * base_; }
    static TXForm toXForm(const QTransform& t) {
        return {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
    }
    // outer_ comes last, so the whole picture sits inside whatever transform the canvas had before
    // the play.
    void applyTransform(const QTransform& innerT) { c_.SetWorldTransform(toXForm(innerT * outer_)); }

    // ---- state onto the canvas -----------------------------------------------------------
    void applyBrush(const BrushObj& b) {
        c_.Brush().SetColor(colorOf(b.color));
        c_.Brush().SetStyle(b.style);
    }
    // Records can change dc_ at any time between figures, so transform, pen, mode, brush and
    // background are all pushed before each canvas figure.
    void applyInk() {
        applyTransform(inner());
        TPen& p = c_.Pen();
        p.SetStyle(dc_.pen.style);
        p.SetWidth(dc_.pen.width);
        p.SetColor(colorOf(dc_.pen.color));
        p.SetMode(penModeOf(dc_.rop2));
        applyBrush(dc_.brush);
        applyBackground();
    }
    void applyBackground() {
        c_.SetBkMode(dc_.bkMode == 1 ? bkTransparent : bkOpaque);
        c_.SetBkColor(colorOf(dc_.bkColor));
    }
    // QRect's right() and bottom() are inclusive, and TRect's are one past, so QRect(0, 0, 10,
    // 10), with right() = 9, becomes TRect(0, 0, 10, 10).
    void applyClip(const std::optional<QRect>& clip) {
        if (clip) c_.SetClipRect(TRect(clip->left(), clip->top(), clip->right() + 1, clip->bottom() + 1));
        else c_.ClearClip();
    }
    // A rectangle of the metafile device (or WMF box) space in canvas device pixels.
    QRect deviceRectOf(const QRectF& r) const {
        const TPoint o = c_.WindowOrg();
        // Only base_ and outer_ are used, not the world or page transform, because region
        // rectangles are already in device units. The canvas window origin is subtracted to reach
        // its device pixels.
        const QTransform t = base_ * outer_ * QTransform::fromTranslate(-o.X, -o.Y);
        return bounded(t.mapRect(r));
    }
    // Device rectangles stay far inside int, whatever the file's coordinates.
    static QRect bounded(const QRectF& r) {
        // kFar is 2^24; clipping to it keeps toAlignedRect inside int, and an empty result becomes
        // a zero rectangle.
        constexpr double kFar = 1 << 24;
        const QRectF b = r.intersected(QRectF(-kFar, -kFar, 2 * kFar, 2 * kFar));
        return b.isEmpty() ? QRect(0, 0, 0, 0) : b.toAlignedRect();
    }
    // The same mapping for rectangles given in logical units, through the full world, page and
    // base chain.
    QRect logicalToDevice(const QRectF& r) const {
        const TPoint o = c_.WindowOrg();
        const QTransform t = inner() * outer_ * QTransform::fromTranslate(-o.X, -o.Y);
        return bounded(t.mapRect(r));
    }
    // Only rectangles are kept. COPY replaces the clip within the outer clip, and a null rectangle
    // resets it to the outer clip. AND intersects, taking r when there is no clip. OR unites and
    // bounds again by the outer clip, and with no current clip it stays unclipped.
    void setClip(std::optional<QRect> r, uint32_t mode) {
        std::optional<QRect> next = dc_.clip;
        if (mode == RGN_COPY) {
            next = r;
            // An intersection that is empty leaves an empty rectangle, not nullopt, so everything
            // is clipped away.
            if (next && outerClip_) next = next->intersected(*outerClip_);
            if (!next) next = outerClip_;
        } else if (mode == RGN_AND && r) {
            next = next ? next->intersected(*r) : *r;
        } else if (mode == RGN_OR && r) {
            if (next) next = next->united(*r);
            if (next && outerClip_) next = next->intersected(*outerClip_);
        } else {
            return;  // differences and exclusive or need regions the canvas does not have
        }
        dc_.clip = next;
        applyClip(next);
    }

    // ---- figures ---------------------------------------------------------------------------
    bool inPath_ = false;
    QPainterPath path_;

    // Converts integer points to a Qt polygon so Qt's path and polygon operations can work on
    // them.
    static QPolygonF toPoly(const std::vector<TPoint>& pts) {
        QPolygonF p;
        for (const TPoint& q : pts) p << QPointF(q.X, q.Y);
        return p;
    }
    // Coordinates are clamped to ±1e9 before rounding, so lround always fits in int; 2.5 rounds to
    // 3.
    static std::vector<TPoint> fromPoly(const QPolygonF& p) {
        std::vector<TPoint> out;
        out.reserve(p.size());
        for (const QPointF& q : p) out.push_back({int(std::lround(std::clamp(q.x(), -1e9, 1e9))),
                                                  int(std::lround(std::clamp(q.y(), -1e9, 1e9)))});
        return out;
    }

    // Inside a path, each polyline starts a new subpath. The current position is left alone,
    // whether inside a path or not.
    void polyline(const std::vector<TPoint>& pts) {
        if (inPath_) {
            if (pts.empty()) return;
            path_.moveTo(pts[0].X, pts[0].Y);
            for (size_t i = 1; i < pts.size(); ++i) path_.lineTo(pts[i].X, pts[i].Y);
            return;
        }
        applyInk();
        c_.Polyline(pts);
    }
    // Starts from the current position and leaves it on the last point; an empty list changes
    // nothing.
    void polylineTo(const std::vector<TPoint>& pts) {
        if (pts.empty()) return;
        if (inPath_) {
            for (const TPoint& p : pts) path_.lineTo(p.X, p.Y);
        } else {
            std::vector<TPoint> all{{dc_.position.x(), dc_.position.y()}};
            all.insert(all.end(), pts.begin(), pts.end());
            applyInk();
            c_.Polyline(all);
        }
        dc_.position = QPoint(pts.back().X, pts.back().Y);
    }
    // A Bezier run needs a start point plus three points per segment, and extra points are
    // dropped: 6 points resize to 1 + 5 / 3 * 3 = 4. Only the "to" form starts from, and updates,
    // the current position.
    void bezier(const std::vector<TPoint>& pts, bool fromCurrent) {
        std::vector<TPoint> all;
        if (fromCurrent) all.push_back({dc_.position.x(), dc_.position.y()});
        all.insert(all.end(), pts.begin(), pts.end());
        if (all.size() < 4) return;
        all.resize(1 + (all.size() - 1) / 3 * 3);
        if (inPath_) {
            if (!fromCurrent) path_.moveTo(all[0].X, all[0].Y);
            for (size_t i = 1; i + 2 < all.size(); i += 3)
                path_.cubicTo(all[i].X, all[i].Y, all[i + 1].X, all[i + 1].Y, all[i + 2].X, all[i + 2].Y);
        } else {
            applyInk();
            c_.PolyBezier(all);
        }
        if (fromCurrent) dc_.position = QPoint(all.back().X, all.back().Y);
    }
    // Polygons filled by the poly-fill mode, each outlined.
    void polygons(const std::vector<std::vector<TPoint>>& polys) {
        // Each polygon becomes a closed subpath; empty ones are skipped.
        if (inPath_) {
            for (const auto& p : polys) {
                if (p.empty()) continue;
                path_.addPolygon(toPoly(p));
                path_.closeSubpath();
            }
            return;
        }
        applyInk();
        // Alternate fill is drawn by the canvas directly, one polygon or several; winding fill
        // takes the two-pass route below.
        if (polys.size() == 1 && !dc_.winding) return c_.Polygon(polys[0]);
        if (!dc_.winding) return c_.PolyPolygon(polys);
        fillThenOutline(polys, {});
    }
    // Winding fills become non-overlapping polygons; the outlines are drawn on their own.
    void fillThenOutline(const std::vector<std::vector<TPoint>>& closed,
                         const std::vector<std::vector<TPoint>>& open, bool fill = true, bool stroke = true) {
        // simplified() gives a path without overlaps whose even-odd fill matches the winding fill,
        // so PolyPolygon can fill its polygons. The fill pass is skipped when the brush is clear.
        if (fill && c_.Brush().Style() != bsClear) {
            std::vector<std::vector<TPoint>> area;
            if (dc_.winding) {
                QPainterPath p;
                p.setFillRule(Qt::WindingFill);
                for (const auto& q : closed) p.addPolygon(toPoly(q));
                for (const auto& q : open) p.addPolygon(toPoly(q));
                for (const QPolygonF& q : p.simplified().toFillPolygons()) area.push_back(fromPoly(q));
            } else {
                area = closed;
                area.insert(area.end(), open.begin(), open.end());
            }
            // The pen is cleared only for the fill and then restored, so the area is drawn without
            // edges and the separate outline is not drawn twice.
            const TPenStyle style = c_.Pen().Style();
            c_.Pen().SetStyle(psClear);
            c_.PolyPolygon(area);
            c_.Pen().SetStyle(style);
        }
        if (stroke && c_.Pen().Style() != psClear) {
            // The outline pass uses a clear brush so Polygon does not fill again; the brush and
            // background are then taken back from dc_.
            applyBrush(BrushObj{bsClear, 0});
            applyBackground();
            for (const auto& q : closed) c_.Polygon(q);
            for (const auto& q : open) c_.Polyline(q);
            applyBrush(dc_.brush);
            applyBackground();
        }
    }
    // In a path the rectangle is normalised first, and a rounded corner's radius is half the
    // corner ellipse's size: cw = 20 gives radius 10.
    void box(uint32_t kind, TRect r, int cw = 0, int ch = 0) {
        if (inPath_) {
            const QRectF q = QRectF(QPointF(r.Left, r.Top), QPointF(r.Right, r.Bottom)).normalized();
            if (kind == RECTANGLE) path_.addRect(q);
            else if (kind == ELLIPSE) path_.addEllipse(q);
            else path_.addRoundedRect(q, cw / 2.0, ch / 2.0);
            return;
        }
        applyInk();
        if (kind == RECTANGLE) c_.Rectangle(r);
        else if (kind == ELLIPSE) c_.Ellipse(r);
        else c_.RoundRect(r.Left, r.Top, r.Right, r.Bottom, cw, ch);
    }
    // An angle in degrees, counter-clockwise from the +x axis with y flipped: a point right of the
    // centre gives 0 and a point above it gives 90.
    static double radial(const QRectF& b, QPoint p) {
        return std::atan2(-(p.y() - b.center().y()), p.x() - b.center().x()) * 180 / std::numbers::pi;
    }
    void arc(uint32_t kind, TRect r, QPoint p3, QPoint p4) {
        // Swapping the end points under clockwise direction lets the rest of the method always
        // sweep counter-clockwise from p3 to p4.
        if (dc_.clockwise) std::swap(p3, p4);
        if (inPath_ || kind == ARCTO) {
            const QRectF b = QRectF(QPointF(r.Left, r.Top), QPointF(r.Right, r.Bottom)).normalized();
            const double a0 = radial(b, p3);
            // The sweep always lies in (0, 360], so equal end points give a full circle. For
            // example, a0 = 90 and an end at 0 give -90 + 360 = 270.
            double sweep = radial(b, p4) - a0;
            if (sweep <= 0) sweep += 360;
            QPainterPath arcPath;
            arcPath.arcMoveTo(b, a0);
            const QPointF start = arcPath.currentPosition();
            arcPath.arcTo(b, a0, sweep);
            if (inPath_) {
                // ArcTo joins the arc to the path with a line; the other kinds start a new subpath
                // at the arc's start.
                if (kind == ARCTO) path_.lineTo(start);
                else path_.moveTo(start);
                path_.arcTo(b, a0, sweep);
                // A pie closes through the centre, and a chord closes straight across.
                if (kind == PIE) path_.lineTo(b.center());
                if (kind == PIE || kind == CHORD) path_.closeSubpath();
            } else {  // ArcTo outside a path: a line to the arc, then the arc
                // Outside a path, ArcTo draws one polyline from the current position through the
                // flattened arc.
                std::vector<TPoint> line{{dc_.position.x(), dc_.position.y()}};
                for (const QPolygonF& q : arcPath.toSubpathPolygons())
                    for (const TPoint& t : fromPoly(q)) line.push_back(t);
                applyInk();
                c_.Polyline(line);
            }
            // With a clockwise direction the arc was traced from the swapped end point, so its
            // true end is the traced start.
            const QPointF end = dc_.clockwise ? start : arcPath.currentPosition();
            if (kind == ARCTO) dc_.position = QPoint(int(std::lround(end.x())), int(std::lround(end.y())));
            return;
        }
        applyInk();
        if (kind == ARC) c_.Arc(r.Left, r.Top, r.Right, r.Bottom, p3.x(), p3.y(), p4.x(), p4.y());
        else if (kind == PIE) c_.Pie(r.Left, r.Top, r.Right, r.Bottom, p3.x(), p3.y(), p4.x(), p4.y());
        else c_.Chord(r.Left, r.Top, r.Right, r.Bottom, p3.x(), p3.y(), p4.x(), p4.y());
    }
    void moveTo(QPoint p) {
        dc_.position = p;
        if (inPath_) path_.moveTo(p);
    }
    void lineTo(QPoint p) {
        if (inPath_) {
            path_.lineTo(p);
        } else {
            applyInk();
            c_.MoveTo(dc_.position.x(), dc_.position.y());
            c_.LineTo(p.x(), p.y());
        }
        dc_.position = p;
    }
    // Nothing is drawn while the path is still open. The path is split at each moveTo, its
    // subpaths are rebuilt (the k + 2 < i test drops a curve cut short), and then it is flattened.
    // Under a fill every figure counts as closed; otherwise only figures of three or more points
    // that end where they start do.
    void pathOut(bool fill, bool stroke) {
        if (inPath_) return;
        std::vector<std::vector<TPoint>> closed, open;
        // Closed figures return to their start; open ones are drawn as lines.
        for (int i = 0, start = 0; i <= path_.elementCount(); ++i) {
            if (i == path_.elementCount() || (i > start && path_.elementAt(i).isMoveTo())) {
                QPainterPath sub;
                for (int k = start; k < i; ++k) {
                    const auto e = path_.elementAt(k);
                    if (e.isMoveTo()) sub.moveTo(e);
                    else if (e.isLineTo()) sub.lineTo(e);
                    else if (e.isCurveTo() && k + 2 < i) {
                        sub.cubicTo(e, path_.elementAt(k + 1), path_.elementAt(k + 2));
                        k += 2;
                    }
                }
                for (const QPolygonF& q : sub.toSubpathPolygons()) {
                    const bool isClosed = q.size() > 2 && q.isClosed();
                    (isClosed || fill ? closed : open).push_back(fromPoly(q));
                }
                start = i;
            }
        }
        applyInk();
        fillThenOutline(closed, open, fill, stroke);
        // The path is used once: a second output record finds it empty.
        path_ = QPainterPath();
    }
    // Only the path's bounding rectangle, in device pixels, becomes the clip, and the path is
    // consumed.
    void clipPath(uint32_t mode) {
        if (inPath_) return;
        setClip(logicalToDevice(path_.boundingRect()), mode);
        path_ = QPainterPath();
    }

    // Fills use the brush passed in, not the selected one; the selected brush goes back onto the
    // canvas at the next applyInk.
    void fillRect(const TRect& r, const BrushObj& b) {
        if (inPath_) return;
        applyTransform(inner());
        applyBrush(b);
        applyBackground();
        c_.FillRect(r);
    }
    void frameRect(const TRect& r, const BrushObj& b) {
        if (inPath_) return;
        applyTransform(inner());
        applyBrush(b);
        applyBackground();
        c_.FrameRect(r);
    }
    void pixel(QPoint p, uint32_t color) {
        applyTransform(inner());
        c_.SetPixel(p.x(), p.y(), colorOf(color));
    }

    // ---- text ------------------------------------------------------------------------------
    void text(QPoint ref, const QString& s, uint32_t options, std::optional<TRect> rect) {
        if (inPath_) return;
        const QTransform m = inner();
        const FontObj& f = dc_.font;
        TFont& font = c_.Font();
        // An empty face keeps whatever name the canvas font already has.
        if (!f.face.isEmpty()) font.SetName(f.face);
        // Height 0 becomes -12.
        font.SetHeight(f.height != 0 ? f.height : -12);
        TFontStyles st = 0;
        // Weights of 600 and up are bold.
        if (f.weight >= 600) st |= fsBold;
        if (f.italic) st |= fsItalic;
        if (f.underline) st |= fsUnderline;
        if (f.strike) st |= fsStrikeOut;
        font.SetStyle(st);
        font.SetCharset(uint8_t(f.charset));
        font.SetPitch(f.pitch == 1 ? fpFixed : f.pitch == 2 ? fpVariable : fpDefault);
        font.SetColor(colorOf(dc_.textColor));
        // Text is never mirrored: under a flipping mapping it is placed at the mapped point
        // and scaled by the mapping's magnitudes.
        const bool updateCp = (dc_.textAlign & TA_UPDATECP) != 0;
        // TA_UPDATECP draws at the current position and moves it on by the text width afterwards.
        if (updateCp) ref = dc_.position;
        QTransform t = m;
        QPointF at(ref);
        // sx and sy are the lengths a unit step in x and in y covers under the mapping.
        const double sx = std::hypot(m.m11(), m.m12()), sy = std::hypot(m.m21(), m.m22());
        // A mirroring or flipping mapping is replaced by a plain scale at the mapped reference
        // point, so the text draws at the origin of that frame.
        if (m.determinant() <= 0 || m.m11() < 0 || m.m22() < 0) {
            t = QTransform::fromScale(sx, sy) * QTransform::fromTranslate(m.map(at).x(), m.map(at).y());
            at = QPointF(0, 0);
        }
        // For example, height 40 under a scale of 120 gives 4800, over the limit, so nothing is
        // drawn; a zero scale is skipped too.
        if (std::abs(font.Height()) * std::max(sx, sy) > kMaxTextPixels || sx == 0 || sy == 0) return;
        // Escapement is in tenths of a degree, clamped and then reduced below one turn: 4500 gives
        // 900, which is 90 degrees.
        const int esc = std::clamp(f.escapement, -36000, 36000) % 3600;
        font.SetEscapement(esc);
        applyTransform(t);
        const double w = c_.TextWidth(s), h = c_.TextHeight(s);
        const double ascent = textCell(toQFont(font)).ascent;
        double dx = 0, dy = 0;
        // TA_CENTER includes the TA_RIGHT bit, so it is tested as a whole first; baseline
        // alignment rises by the ascent, and bottom alignment by the full height.
        if ((dc_.textAlign & TA_CENTER) == TA_CENTER) dx = -w / 2;
        else if (dc_.textAlign & TA_RIGHT) dx = -w;
        if ((dc_.textAlign & TA_BASELINE) == TA_BASELINE) dy = -ascent;
        else if (dc_.textAlign & TA_BOTTOM) dy = -h;
        // The alignment offset is rotated with the text. At 900 (90 degrees), dx = -w moves y down
        // by w and leaves x to dy alone.
        const double a = esc / 10.0 * std::numbers::pi / 180;
        const int x = int(std::lround(at.x() + dx * std::cos(a) + dy * std::sin(a)));
        const int y = int(std::lround(at.y() - dx * std::sin(a) + dy * std::cos(a)));
        applyBackground();
        std::optional<TRect> box;
        // The box is in m's space, and m * t⁻¹ moves it into t's; when t stayed m, that is the
        // identity.
        if (rect && (options & (ETO_CLIPPED | ETO_OPAQUE))) {
            const QRectF r = (m * t.inverted()).mapRect(
                QRectF(QPointF(rect->Left, rect->Top), QPointF(rect->Right, rect->Bottom)).normalized());
            box = TRect(int(std::lround(r.left())), int(std::lround(r.top())), int(std::lround(r.right())),
                        int(std::lround(r.bottom())));
        }
        // A clipped string draws inside the box, and the background colour fills the box only when
        // ETO_OPAQUE is also set.
        if (box && (options & ETO_CLIPPED)) {
            applyBrush(BrushObj{(options & ETO_OPAQUE) ? bsSolid : bsClear, dc_.bkColor});
            applyBackground();
            c_.TextRect(*box, x, y, s);
        } else {
            // Opaque without clipping fills the box first and then draws the string over it.
            if (box && (options & ETO_OPAQUE)) {
                applyBrush(BrushObj{bsSolid, dc_.bkColor});
                c_.FillRect(*box);
                applyBackground();
            }
            c_.TextOut(x, y, s);
        }
        // Escapement and brush are put back because later records share the canvas font and brush.
        font.SetEscapement(0);
        applyBrush(dc_.brush);
        if (updateCp) dc_.position = ref + QPoint(int(std::lround(w)), 0);
    }

    // ---- pictures --------------------------------------------------------------------------
    void image(const QImage& img, TRect dest, QRect src) {
        if (inPath_ || img.isNull()) return;
        src = src.normalized().intersected(img.rect());
        if (src.isEmpty() || dest.Width() == 0 || dest.Height() == 0) return;
        QImage part = img.copy(src);
        const bool flipX = dest.Width() < 0, flipY = dest.Height() < 0;
        if (flipX || flipY) part = part.mirrored(flipX, flipY);
        applyTransform(inner());
        c_.StretchDraw(dest.Normalized(), part);
    }
    // A blit without a source bitmap.
    void patternBlit(const TRect& dest, uint32_t rop) {
        if (rop == PATCOPY) fillRect(dest, dc_.brush);
        else if (rop == BLACKNESS) fillRect(dest, BrushObj{bsSolid, 0});
        else if (rop == WHITENESS) fillRect(dest, BrushObj{bsSolid, 0xFFFFFF});
    }

    // ---- objects and states ---------------------------------------------------------------
    Object* object(uint32_t index) {
        if (index >= objects_.size()) return nullptr;
        return &objects_[index];
    }
    // dc_ stores copies, so deleting or replacing a selected object later leaves the selection as
    // it was; a monostate slot changes nothing.
    void select(const Object& o) {
        if (auto* p = std::get_if<PenObj>(&o)) dc_.pen = *p;
        else if (auto* b = std::get_if<BrushObj>(&o)) dc_.brush = *b;
        else if (auto* f = std::get_if<FontObj>(&o)) dc_.font = *f;
    }
    void saveDc() {
        if (saved_.size() < kMaxSavedStates) saved_.push_back(dc_);
    }
    // Only negative, relative values are honoured: with three saves, -2 restores saved_[1] and
    // leaves one save. The clip is applied at once; the rest reaches the canvas at the next draw.
    void restoreDc(int rel) {
        if (rel >= 0 || saved_.empty()) return;
        const size_t back = size_t(-int64_t(rel));
        if (back > saved_.size()) return;
        dc_ = saved_[saved_.size() - back];
        saved_.resize(saved_.size() - back);
        applyClip(dc_.clip);
    }

    TCanvas& c_;
    QTransform base_, outer_;
    std::optional<QRect> outerClip_;
    double pxPerMmX_, pxPerMmY_;
};

// ---- enhanced metafiles ------------------------------------------------------------------------

struct EmfHeader {
    // frame is in 0.01 mm, device in reference pixels and millimetres in whole millimetres.
    TRect frame;  // 0.01 mm
    QSize device, millimetres;
    uint32_t handles = 0;
    uint32_t headerSize = 0;
};

// Needs at least 88 bytes, the header record type at 0, the signature at 40 and a header size that
// fits the data. The frame is read at 24..36, the handle count at 56, the device size at 72 and
// the size in millimetres at 80.
std::optional<EmfHeader> emfHeader(QByteArrayView bits) {
    try {
        Fields f(bits);
        if (f.size() < 88 || f.u32(0) != HEADER || f.u32(40) != kSignature) return std::nullopt;
        EmfHeader h;
        h.headerSize = f.u32(4);
        if (h.headerSize < 88 || h.headerSize > uint32_t(bits.size())) return std::nullopt;
        h.frame = TRect(f.i32(24), f.i32(28), f.i32(32), f.i32(36));
        h.handles = f.u16(56);
        h.device = QSize(f.i32(72), f.i32(76));
        h.millimetres = QSize(f.i32(80), f.i32(84));
        // Zero or negative sizes are refused, since playEmf divides by them.
        if (h.device.width() <= 0 || h.device.height() <= 0 || h.millimetres.width() <= 0 ||
            h.millimetres.height() <= 0)
            return std::nullopt;
        return h;
    } catch (const BadRecord&) {
        return std::nullopt;
    }
}

// An inch is 2540 hundredths of a millimetre, so a frame 21000 wide gives 21000 * 96 / 2540 ≈
// 793.7, which rounds to 794 pixels.
QSize emfNaturalSize(const EmfHeader& h) {
    auto px = [](int64_t hundredthsMm) { return int(std::lround(double(hundredthsMm) * 96 / 2540)); };
    const int64_t w = int64_t(h.frame.Right) - h.frame.Left, hh = int64_t(h.frame.Bottom) - h.frame.Top;
    if (w <= 0 || hh <= 0) return {};
    // A picture smaller than a pixel is still one pixel: what has a size plays.
    return QSize(std::max(1, px(w)), std::max(1, px(hh)));
}

// The whole block is checked before reserve, so a huge count fails before any allocation. 16-bit
// points take 4 bytes each, and 32-bit points 8.
std::vector<TPoint> readPoints(const Fields& f, qint64 at, uint32_t n, bool small) {
    f.need(at, qint64(n) * (small ? 4 : 8));
    std::vector<TPoint> pts;
    pts.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        if (small) pts.push_back({f.i16(at + 4 * qint64(i)), f.i16(at + 4 * qint64(i) + 2)});
        else pts.push_back({f.i32(at + 8 * qint64(i)), f.i32(at + 8 * qint64(i) + 4)});
    }
    return pts;
}

// Rectangles of a region (header and rectangles): their bounding rectangle.
std::optional<QRectF> regionBounds(const Fields& f, qint64 at, uint32_t bytes) {
    if (bytes < 32) return std::nullopt;
    const uint32_t n = f.u32(at + 8);
    if (uint64_t(n) * 16 > bytes - 32) throw BadRecord{};
    QRectF b;
    for (uint32_t i = 0; i < n; ++i) {
        const qint64 p = at + 32 + 16 * qint64(i);
        b |= QRectF(QPointF(f.i32(p), f.i32(p + 4)), QPointF(f.i32(p + 8), f.i32(p + 12))).normalized();
    }
    // A region with no rectangles gives an empty rectangle, not nullopt.
    if (n == 0) return QRectF();
    return b;
}

std::vector<TRect> regionRects(const Fields& f, qint64 at, uint32_t bytes) {
    std::vector<TRect> out;
    if (bytes < 32) return out;
    const uint32_t n = f.u32(at + 8);
    if (uint64_t(n) * 16 > bytes - 32) throw BadRecord{};
    for (uint32_t i = 0; i < n; ++i) {
        const qint64 p = at + 32 + 16 * qint64(i);
        out.push_back(TRect(f.i32(p), f.i32(p + 4), f.i32(p + 8), f.i32(p + 12)));
    }
    return out;
}

// A zero-size header means the record carries no bitmap.
QImage dibAt(const Fields& f, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits, uint32_t cbBits) {
    if (cbBmi == 0) return {};
    return decodeDib(f.slice(offBmi, cbBmi), f.slice(offBits, cbBits));
}

// Offsets are from the start of the record, and the type and size take its first 8 bytes.
void playEmfRecord(Player& p, uint32_t type, const Fields& f) {
    auto pt = [&](qint64 at) { return QPoint(f.i32(at), f.i32(at + 4)); };
    auto rect = [&](qint64 at) { return TRect(f.i32(at), f.i32(at + 4), f.i32(at + 8), f.i32(at + 12)); };
    auto size = [&](qint64 at) { return QSizeF(f.i32(at), f.i32(at + 4)); };
    DcState& dc = p.dc_;
    switch (type) {
    case POLYBEZIER: case POLYGON: case POLYLINE: case POLYBEZIERTO: case POLYLINETO:
    case POLYBEZIER16: case POLYGON16: case POLYLINE16: case POLYBEZIERTO16: case POLYLINETO16: {
        const bool small = type >= POLYBEZIER16;
        // Each 16-bit type maps onto its 32-bit counterpart by the same distance, so one dispatch
        // serves both.
        const uint32_t kind = small ? type - POLYBEZIER16 + POLYBEZIER : type;
        // The point count sits at 24, after a 16-byte bounds rectangle, and the points start at
        // 28.
        const auto pts = readPoints(f, 28, f.u32(24), small);
        if (kind == POLYBEZIER) p.bezier(pts, false);
        else if (kind == POLYGON) p.polygons({pts});
        else if (kind == POLYLINE) p.polyline(pts);
        else if (kind == POLYBEZIERTO) p.bezier(pts, true);
        else p.polylineTo(pts);
        break;
    }
    case POLYPOLYLINE: case POLYPOLYGON: case POLYPOLYLINE16: case POLYPOLYGON16: {
        const bool small = type >= POLYPOLYLINE16;
        // The polygon count and the point total come first; per-polygon counts start at 32, and
        // the points follow them.
        const uint32_t n = f.u32(24), total = f.u32(28);
        f.need(32, qint64(n) * 4);
        std::vector<std::vector<TPoint>> polys;
        const auto pts = readPoints(f, 32 + qint64(n) * 4, total, small);
        uint64_t used = 0;
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t k = f.u32(32 + 4 * qint64(i));
            // Per-polygon counts that add up to more than the point total drop the record.
            if (used + k > total) throw BadRecord{};
            polys.emplace_back(pts.begin() + qint64(used), pts.begin() + qint64(used + k));
            used += k;
        }
        if (type == POLYPOLYGON || type == POLYPOLYGON16) p.polygons(polys);
        else for (const auto& q : polys) p.polyline(q);
        break;
    }
    case SETWINDOWEXTEX: dc.windowExt = size(8); break;
    case SETWINDOWORGEX: dc.windowOrg = pt(8); break;
    case SETVIEWPORTEXTEX: dc.viewportExt = size(8); break;
    case SETVIEWPORTORGEX: dc.viewportOrg = pt(8); break;
    // Both extents scale by num/den fractions: xn = 2 and xd = 1 double the width. A zero
    // denominator leaves the extents unchanged.
    case SCALEVIEWPORTEXTEX: case SCALEWINDOWEXTEX: {
        const int xn = f.i32(8), xd = f.i32(12), yn = f.i32(16), yd = f.i32(20);
        if (xd == 0 || yd == 0) break;
        QSizeF& e = type == SCALEWINDOWEXTEX ? dc.windowExt : dc.viewportExt;
        e = QSizeF(e.width() * xn / xd, e.height() * yn / yd);
        break;
    }
    case SETPIXELV: p.pixel(pt(8), f.u32(16)); break;
    case SETMAPMODE: {
        const int m = f.i32(8);
        // Map modes outside 1..8 are ignored.
        if (m >= 1 && m <= 8) dc.mapMode = m;
        break;
    }
    // 1 is transparent; any other value is opaque.
    case SETBKMODE: dc.bkMode = f.i32(8) == 1 ? 1 : 2; break;
    case SETPOLYFILLMODE: dc.winding = f.u32(8) == 2; break;
    case SETROP2: dc.rop2 = f.u32(8); break;
    case SETTEXTALIGN: dc.textAlign = f.u32(8); break;
    case SETTEXTCOLOR: dc.textColor = f.u32(8); break;
    case SETBKCOLOR: dc.bkColor = f.u32(8); break;
    case SETARCDIRECTION: dc.clockwise = f.u32(8) == 2; break;
    case MOVETOEX: p.moveTo(pt(8)); break;
    case LINETO: p.lineTo(pt(8)); break;
    case INTERSECTCLIPRECT: p.setClip(p.logicalToDevice(QRectF(QPointF(f.i32(8), f.i32(12)), QPointF(f.i32(16), f.i32(20))).normalized()), RGN_AND); break;
    case EXTSELECTCLIPRGN: {
        const uint32_t bytes = f.u32(8), mode = f.u32(12);
        // The region's declared length must fit in the record before its rectangles are read.
        f.need(16, bytes);
        const auto b = regionBounds(f, 16, bytes);
        // A region shorter than its header resets the clip only under COPY; other modes ignore it.
        if (!b) {
            if (mode == RGN_COPY) p.setClip(std::nullopt, RGN_COPY);
            break;
        }
        // Region rectangles are in device units, so only base_ and outer_ map them.
        p.setClip(p.deviceRectOf(*b), mode);
        break;
    }
    case SAVEDC: p.saveDc(); break;
    case RESTOREDC: p.restoreDc(f.i32(8)); break;
    case SETWORLDTRANSFORM: case MODIFYWORLDTRANSFORM: {
        // Six floats from offset 8. Mode 1 resets to identity, 2 applies x before the current
        // transform, 3 applies it after, and 4 replaces it; SETWORLDTRANSFORM always acts as 4.
        const QTransform x(f.f32(8), f.f32(12), f.f32(16), f.f32(20), f.f32(24), f.f32(28));
        const uint32_t mode = type == SETWORLDTRANSFORM ? 4 : f.u32(32);
        if (mode == 1) dc.world = QTransform();
        else if (mode == 2) dc.world = x * dc.world;
        else if (mode == 3) dc.world = dc.world * x;
        else if (mode == 4) dc.world = x;
        break;
    }
    case SELECTOBJECT: {
        const uint32_t h = f.u32(8);
        // The kStock bit marks a stock object, built from its index rather than read from the
        // table.
        if (h & kStock) p.select(stockObject(h & ~kStock));
        else if (Object* o = p.object(h)) p.select(*o);
        break;
    }
    case DELETEOBJECT:
        // Deleting empties the slot; a copy already selected into dc_ stays in use.
        if (Object* o = p.object(f.u32(8))) *o = std::monostate{};
        break;
    case CREATEPEN:
        // Handle at 8, style at 12 and width at 16 (the word at 20 is skipped), then the colour at
        // 24.
        if (Object* o = p.object(f.u32(8))) *o = penOf(f.u32(12), f.i32(16), f.u32(24));
        break;
    case EXTCREATEPEN:
        if (Object* o = p.object(f.u32(8))) {
            // Style at 28, width at 32, the brush style at 36 and the colour at 40.
            PenObj pen = penOf(f.u32(28), f.i32(32), f.u32(40), true);
            if (f.u32(36) == 1) pen.style = psClear;  // a null brush draws nothing
            *o = pen;
        }
        break;
    case CREATEBRUSHINDIRECT:
        if (Object* o = p.object(f.u32(8))) *o = brushOf(f.u32(12), f.u32(16), f.u32(20));
        break;
    case CREATEDIBPATTERNBRUSHPT: case CREATEMONOBRUSH:
        if (Object* o = p.object(f.u32(8))) {
            // Pattern brushes fill solid with their pattern's mean colour, and monochrome ones
            // always fill mid-grey.
            uint32_t colour = meanColour(dibAt(f, f.u32(16), f.u32(20), f.u32(24), f.u32(28)));
            if (type == CREATEMONOBRUSH) colour = 0x808080;  // text and background colours mixed
            *o = BrushObj{bsSolid, colour};
        }
        break;
    case EXTCREATEFONTINDIRECTW:
        if (Object* o = p.object(f.u32(8))) {
            FontObj font;
            // Height at 12, escapement at 20 and weight at 28, then the italic, underline,
            // strike-out and charset bytes at 32..35 and pitch at 39. The face is up to 32 UTF-16
            // units from 40, stopping at the first zero.
            font.height = f.i32(12);
            font.escapement = f.i32(20);
            font.weight = f.i32(28);
            font.italic = f.u8(32) != 0;
            font.underline = f.u8(33) != 0;
            font.strike = f.u8(34) != 0;
            font.charset = f.u8(35);
            font.pitch = f.u8(39) & 3;
            QString face;
            for (int i = 0; i < 32; ++i) {
                const uint16_t ch = f.u16(40 + 2 * i);
                if (ch == 0) break;
                face += QChar(ch);
            }
            font.face = face;
            *o = font;
        }
        break;
    case ELLIPSE: p.box(ELLIPSE, rect(8)); break;
    case RECTANGLE: p.box(RECTANGLE, rect(8)); break;
    case ROUNDRECT: p.box(ROUNDRECT, rect(8), f.i32(24), f.i32(28)); break;
    // The bounding rectangle is at 8, and the start and end points at 24 and 32.
    case ARC: case CHORD: case PIE: case ARCTO: p.arc(type, rect(8), pt(24), pt(32)); break;
    case BEGINPATH:
        // BEGINPATH drops any earlier path, drawn or not.
        p.inPath_ = true;
        p.path_ = QPainterPath();
        break;
    // ENDPATH keeps the path for a later fill, stroke or clip record.
    case ENDPATH: p.inPath_ = false; break;
    case ABORTPATH:
        p.inPath_ = false;
        p.path_ = QPainterPath();
        break;
    case CLOSEFIGURE:
        if (p.inPath_) p.path_.closeSubpath();
        break;
    case FILLPATH: p.pathOut(true, false); break;
    case STROKEANDFILLPATH: p.pathOut(true, true); break;
    case STROKEPATH: p.pathOut(false, true); break;
    case SELECTCLIPPATH: p.clipPath(f.u32(8)); break;
    case FILLRGN: case PAINTRGN: case FRAMERGN: {
        const uint32_t bytes = f.u32(24);
        // The region data starts at 28 for PAINTRGN, at 32 for FILLRGN (after the brush handle)
        // and at 40 for FRAMERGN (after the brush and two more words).
        const qint64 at = type == PAINTRGN ? 28 : type == FILLRGN ? 32 : 40;
        f.need(at, bytes);
        BrushObj b = dc.brush;
        if (type != PAINTRGN) {
            const uint32_t h = f.u32(28);
            // The brush comes from the stock set or the table; a handle that does not name a brush
            // leaves the selected one.
            const Object o = (h & kStock) ? stockObject(h & ~kStock) : p.object(h) ? *p.object(h) : Object{};
            if (auto* ob = std::get_if<BrushObj>(&o)) b = *ob;
        }
        for (const TRect& r : regionRects(f, at, bytes)) {
            if (type == FRAMERGN) p.frameRect(r, b);
            else p.fillRect(r, b);
        }
        break;
    }
    case BITBLT: case STRETCHBLT: {
        // The destination is at 24..36 as position and size, the raster operation at 40 and the
        // source origin at 44/48; the bitmap offsets and sizes are at 84..96, and STRETCHBLT's
        // source size is at 100/104.
        const TRect dest(f.i32(24), f.i32(28), f.i32(24) + f.i32(32), f.i32(28) + f.i32(36));
        const uint32_t rop = f.u32(40);
        const uint32_t offBmi = f.u32(84), cbBmi = f.u32(88), offBits = f.u32(92), cbBits = f.u32(96);
        // Without a bitmap, the record is a pattern fill of the destination.
        if (cbBmi == 0) {
            p.patternBlit(dest, rop);
            break;
        }
        const QImage img = dibAt(f, offBmi, cbBmi, offBits, cbBits);
        const int sw = type == STRETCHBLT ? f.i32(100) : dest.Width();
        const int sh = type == STRETCHBLT ? f.i32(104) : dest.Height();
        p.image(img, dest, QRect(f.i32(44), f.i32(48), sw, sh));
        break;
    }
    case STRETCHDIBITS: case SETDIBITSTODEVICE: {
        // The source box is at 32..44 and the bitmap offsets and sizes at 48..60; STRETCHDIBITS
        // adds a destination size at 72/76.
        const int xs = f.i32(32), ys = f.i32(36), cxs = f.i32(40), cys = f.i32(44);
        const QImage img = dibAt(f, f.u32(48), f.u32(52), f.u32(56), f.u32(60));
        if (img.isNull()) break;
        // Source rows count from the bottom of a bottom-up bitmap.
        const bool bottomUp = f.i32(qint64(f.u32(48)) + 8) > 0;
        const int y = bottomUp ? img.height() - ys - cys : ys;
        TRect dest;
        if (type == STRETCHDIBITS) dest = TRect(f.i32(24), f.i32(28), f.i32(24) + f.i32(72), f.i32(28) + f.i32(76));
        else dest = TRect(f.i32(24), f.i32(28), f.i32(24) + cxs, f.i32(28) + cys);
        p.image(img, dest, QRect(xs, y, cxs, cys));
        break;
    }
    case EXTTEXTOUTW: case EXTTEXTOUTA: {
        // The reference point is at 36, then the character count at 44, the string offset at 48,
        // the options at 52 and the box at 56.
        const uint32_t n = f.u32(44), off = f.u32(48), options = f.u32(52);
        QString s;
        if (type == EXTTEXTOUTW) {
            f.need(off, qint64(n) * 2);
            s.reserve(qsizetype(n));
            // Wide text is copied unit by unit, so surrogate pairs pass through intact.
            for (uint32_t i = 0; i < n; ++i) s += QChar(f.u16(off + 2 * qint64(i)));
        } else {
            const QByteArrayView raw = f.slice(off, n);
            // Single-byte text goes through the GBK decoder.
            s = gbk::decode(raw.data(), raw.size());
        }
        p.text(pt(36), s, options, rect(56));
        break;
    }
    default: break;  // comments (EMF+ among them) and records without a drawing meaning here
    }
}

bool playEmf(TCanvas& canvas, QByteArrayView bits, const EmfHeader& h, const TRect& rc) {
    // Reference-device pixels per millimetre on each axis, from the header's device and millimetre
    // sizes.
    const double pxmmX = double(h.device.width()) / h.millimetres.width();
    const double pxmmY = double(h.device.height()) / h.millimetres.height();
    const QSize natural = emfNaturalSize(h);
    if (natural.isEmpty()) return false;
    // The frame in reference-device pixels goes onto rc.
    const double fx = h.frame.Left * pxmmX / 100, fy = h.frame.Top * pxmmY / 100;
    const QTransform base = QTransform::fromTranslate(-std::round(fx), -std::round(fy)) *
                            QTransform::fromScale(double(rc.Width()) / natural.width(),
                                                  double(rc.Height()) / natural.height()) *
                            QTransform::fromTranslate(rc.Left, rc.Top);
    Player p(canvas, base, pxmmX, pxmmY);
    // The table is sized from the header's handle count, capped at 65535; higher handles find
    // nothing.
    p.objects_.resize(std::min<uint32_t>(h.handles, 65535));
    qint64 at = 0;
    // Each record starts with an 8-byte type and size. A size below 8 or past the data ends
    // playback, as does EOF.
    while (at + 8 <= bits.size()) {
        Fields head(bits.sliced(at, 8));
        const uint32_t type = head.u32(0), size = head.u32(4);
        if (size < 8 || size > uint64_t(bits.size() - at)) break;  // a record past the end
        if (type == EOF_) break;
        // The record at offset 0 is the header itself and draws nothing.
        if (at > 0) {
            try {
                // A bad field drops only this record; playback goes on with the next one.
                playEmfRecord(p, type, Fields(bits.sliced(at, size)));
            } catch (const BadRecord&) {
            }
        }
        at += size;
    }
    return true;
}

// ---- Windows metafiles ------------------------------------------------------------------------

struct WmfHeader {
    // box is the picture's extent in file units, with an inclusive right and bottom; recordsAt is
    // where the first record starts.
    QRect box;  // in the file's units
    int unitsPerInch = 0;
    qint64 recordsAt = 0;
    int objects = 0;
};

// A 22-byte placeable header holds the box at 6..12 and units per inch at 14. The 18-byte standard
// header after it must have type 1 or 2 and a size of 9 words, and gives the object count at 32.
std::optional<WmfHeader> wmfHeader(QByteArrayView bits) {
    try {
        Fields f(bits);
        if (f.size() < 22 + 18 || f.u32(0) != kPlaceableKey) return std::nullopt;
        WmfHeader h;
        const int l = f.i16(6), t = f.i16(8), r = f.i16(10), b = f.i16(12);
        h.unitsPerInch = f.u16(14);
        if (h.unitsPerInch == 0 || r == l || b == t) return std::nullopt;
        // Storing right and bottom minus 1 makes width() equal |r - l|: l = 0 and r = 1000 give
        // width 1000.
        h.box = QRect(QPoint(std::min(l, r), std::min(t, b)), QPoint(std::max(l, r) - 1, std::max(t, b) - 1));
        const uint16_t type = f.u16(22), headerWords = f.u16(24);
        if ((type != 1 && type != 2) || headerWords != 9) return std::nullopt;
        h.objects = f.u16(22 + 10);
        h.recordsAt = 22 + 18;
        return h;
    } catch (const BadRecord&) {
        return std::nullopt;
    }
}

// 2880 units at 1440 per inch give 192 pixels; unitsPerInch was checked to be non-zero.
QSize wmfNaturalSize(const WmfHeader& h) {
    auto px = [&](int units) { return int(std::lround(double(units) * 96 / h.unitsPerInch)); };
    // The box is never empty; a picture smaller than a pixel is still one pixel.
    return QSize(std::max(1, px(h.box.width())), std::max(1, px(h.box.height())));
}

// Sizes count 16-bit words; parameter i is at byte 6 + 2i.
void playWmfRecord(Player& p, uint16_t fn, const Fields& f, std::vector<bool>& used) {
    // Parameters start after the size (4) and function (2); most come in reverse order.
    auto w = [&](int i) { return int(f.i16(6 + 2 * qint64(i))); };
    auto u = [&](int i) { return uint32_t(f.u16(6 + 2 * qint64(i))); };
    // A colour takes two words, low word first; rect4 reads bottom, right, top, left in reverse
    // order.
    auto colour = [&](int i) { return u(i) | (u(i + 1) << 16); };
    auto rect4 = [&](int i) { return TRect(w(i + 3), w(i + 2), w(i + 1), w(i)); };
    // The number of parameter words, against which the counts below are checked.
    const qint64 params = (f.size() - 6) / 2;
    DcState& dc = p.dc_;
    // A new object takes the lowest free index of the table.
    auto create = [&](const Object& o) {
        for (size_t i = 0; i < p.objects_.size(); ++i)
            if (!used[i]) {
                used[i] = true;
                p.objects_[i] = o;
                return;
            }
    };
    switch (fn) {
    case W_SETBKCOLOR: dc.bkColor = colour(0); break;
    case W_SETTEXTCOLOR: dc.textColor = colour(0); break;
    case W_SETBKMODE: dc.bkMode = w(0) == 1 ? 1 : 2; break;
    case W_SETROP2: dc.rop2 = u(0); break;
    case W_SETPOLYFILLMODE: dc.winding = w(0) == 2; break;
    case W_SETTEXTALIGN: dc.textAlign = u(0); break;
    case W_SETWINDOWORG: dc.windowOrg = QPointF(w(1), w(0)); break;
    case W_SETWINDOWEXT: dc.windowExt = QSizeF(w(1), w(0)); break;
    case W_OFFSETWINDOWORG: dc.windowOrg += QPointF(w(1), w(0)); break;
    case W_MOVETO: p.moveTo(QPoint(w(1), w(0))); break;
    case W_LINETO: p.lineTo(QPoint(w(1), w(0))); break;
    case W_RECTANGLE: p.box(RECTANGLE, rect4(0)); break;
    case W_ELLIPSE: p.box(ELLIPSE, rect4(0)); break;
    case W_ROUNDRECT: p.box(ROUNDRECT, rect4(2), w(1), w(0)); break;
    case W_ARC: case W_PIE: case W_CHORD:
        p.arc(fn == W_ARC ? ARC : fn == W_PIE ? PIE : CHORD, rect4(4), QPoint(w(3), w(2)), QPoint(w(1), w(0)));
        break;
    case W_SETPIXEL: p.pixel(QPoint(w(3), w(2)), colour(0)); break;
    case W_POLYGON: case W_POLYLINE: {
        const int n = w(0);
        // A polygon needs its count word plus two words per point.
        if (n < 0 || n * 2 + 1 > params) throw BadRecord{};
        std::vector<TPoint> pts;
        for (int i = 0; i < n; ++i) pts.push_back({w(1 + 2 * i), w(2 + 2 * i)});
        if (fn == W_POLYGON) p.polygons({pts});
        else p.polyline(pts);
        break;
    }
    case W_POLYPOLYGON: {
        const int n = w(0);
        // The count word and one word per polygon, then each polygon's points, all checked against
        // the parameters.
        if (n < 0 || n + 1 > params) throw BadRecord{};
        std::vector<std::vector<TPoint>> polys;
        int at = 1 + n;
        for (int i = 0; i < n; ++i) {
            const int k = w(1 + i);
            if (k < 0 || at + 2 * qint64(k) > params) throw BadRecord{};
            std::vector<TPoint> pts;
            for (int j = 0; j < k; ++j) pts.push_back({w(at + 2 * j), w(at + 2 * j + 1)});
            at += 2 * k;
            polys.push_back(std::move(pts));
        }
        p.polygons(polys);
        break;
    }
    case W_TEXTOUT: {
        // Count, then the string padded to whole words, then y and x. For example, n = 5 takes 3
        // words, so y is w(4) and x is w(5).
        const int n = w(0);
        if (n < 0) throw BadRecord{};
        const qint64 words = (n + 1) / 2;
        const QByteArrayView raw = f.slice(8, n);
        p.text(QPoint(w(2 + int(words)), w(1 + int(words))), gbk::decode(raw.data(), raw.size()), 0, std::nullopt);
        break;
    }
    case W_EXTTEXTOUT: {
        // y, x, count and options come first; the string starts at byte 14, or at 22 when a box is
        // present.
        const int n = w(2);
        const uint32_t options = u(3);
        if (n < 0) throw BadRecord{};
        std::optional<TRect> r;
        qint64 at = 14;
        if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
            r = TRect(w(4), w(5), w(6), w(7));
            at += 8;
        }
        const QByteArrayView raw = f.slice(at, n);
        p.text(QPoint(w(1), w(0)), gbk::decode(raw.data(), raw.size()), options, r);
        break;
    }
    case W_SELECTOBJECT:
        // WMF has no stock handles, so the number indexes the table directly.
        if (Object* o = p.object(u(0))) p.select(*o);
        break;
    case W_DELETEOBJECT:
        // Freeing the slot lets the next created object reuse this index.
        if (u(0) < used.size()) {
            used[u(0)] = false;
            p.objects_[u(0)] = std::monostate{};
        }
        break;
    // Style, width (the second width word skipped), then the colour in words 3 and 4.
    case W_CREATEPENINDIRECT: create(penOf(u(0), w(1), colour(3))); break;
    case W_CREATEBRUSHINDIRECT: create(brushOf(u(0), colour(1), u(3))); break;
    case W_CREATEFONTINDIRECT: {
        FontObj font;
        font.height = w(0);
        font.escapement = w(2);
        font.weight = w(4);
        font.italic = f.u8(16) != 0;
        font.underline = f.u8(17) != 0;
        font.strike = f.u8(18) != 0;
        font.charset = f.u8(19);
        font.pitch = f.u8(23) & 3;
        QByteArray face;
        // Up to 32 face bytes from 24, stopping at the first zero, decoded as GBK.
        for (qint64 i = 24; i < std::min<qint64>(f.size(), 24 + 32); ++i) {
            const char ch = char(f.u8(i));
            if (ch == 0) break;
            face += ch;
        }
        font.face = gbk::decode(face);
        create(font);
        break;
    }
    case W_DIBCREATEPATTERNBRUSH: {
        // The brush style and usage words come first, then a packed bitmap whose colour table
        // holds clrUsed entries, or 2^bpp when clrUsed is zero.
        const QByteArrayView dib = f.slice(10, f.size() - 10);
        QImage img;
        if (dib.size() >= 40) {
            Fields d(dib);
            const uint32_t hs = d.u32(0);
            const int bpp = d.u16(14);
            const uint32_t colours = bpp <= 8 ? (d.u32(32) ? d.u32(32) : (1u << bpp)) : 0;
            const qint64 bitsAt = qint64(hs) + qint64(colours) * 4;
            if (hs >= 40 && bitsAt <= dib.size()) img = decodeDib(dib.first(bitsAt), dib.sliced(bitsAt));
        }
        create(BrushObj{bsSolid, meanColour(img)});
        break;
    }
    case W_CREATEPATTERNBRUSH: create(BrushObj{bsSolid, 0x808080}); break;
    // Palettes and regions still take a slot so that later handle numbers line up.
    case W_CREATEPALETTE: case W_CREATEREGION: create(Object{}); break;  // unused, but indexed
    case W_INTERSECTCLIPRECT:
        p.setClip(p.logicalToDevice(QRectF(QPointF(w(3), w(2)), QPointF(w(1), w(0))).normalized()), RGN_AND);
        break;
    case W_SAVEDC: p.saveDc(); break;
    case W_RESTOREDC: p.restoreDc(w(0)); break;
    case W_PATBLT: {
        // The raster operation double word first, then height, width, y and x in reverse order.
        const uint32_t rop = colour(0);
        p.patternBlit(TRect(w(5), w(4), w(5) + w(3), w(4) + w(2)), rop);
        break;
    }
    case W_DIBBITBLT: case W_DIBSTRETCHBLT: case W_STRETCHDIB: case W_SETDIBTODEV: {
        // Parameter layouts: rop, [usage], source box, destination box, then the bitmap.
        int sx = 0, sy = 0, sw = 0, sh = 0;
        TRect dest;
        qint64 dibAt = 0;
        uint32_t rop = SRCCOPY;
        if (fn == W_DIBBITBLT) {
            rop = colour(0);
            // A record with exactly 9 parameter words carries no bitmap.
            if (f.size() == 6 + 2 * 9) {  // no bitmap: a pattern blit
                p.patternBlit(TRect(w(8), w(7), w(8) + w(6), w(7) + w(5)), rop);
                break;
            }
            sy = w(2), sx = w(3), sh = w(4), sw = w(5);
            dest = TRect(w(7), w(6), w(7) + sw, w(6) + sh);
            dibAt = 6 + 2 * 8;
        } else if (fn == W_DIBSTRETCHBLT) {
            rop = colour(0);
            if (f.size() == 6 + 2 * 11) {
                p.patternBlit(TRect(w(10), w(9), w(10) + w(8), w(9) + w(7)), rop);
                break;
            }
            sh = w(2), sw = w(3), sy = w(4), sx = w(5);
            dest = TRect(w(9), w(8), w(9) + w(7), w(8) + w(6));
            dibAt = 6 + 2 * 10;
        } else if (fn == W_STRETCHDIB) {
            rop = colour(0);
            sh = w(3), sw = w(4), sy = w(5), sx = w(6);
            dest = TRect(w(10), w(9), w(10) + w(8), w(9) + w(7));
            dibAt = 6 + 2 * 11;
        } else {
            sy = w(3), sx = w(4), sh = w(5), sw = w(6);
            dest = TRect(w(8), w(7), w(8) + sw, w(7) + sh);
            dibAt = 6 + 2 * 9;
        }
        (void)rop;
        const QByteArrayView dib = f.slice(dibAt, f.size() - dibAt);
        if (dib.size() < 40) break;
        Fields d(dib);
        const uint32_t hs = d.u32(0);
        const int bpp = d.u16(14);
        const int32_t height = d.i32(8);
        // The colour table holds at most 256 entries at 8 bpp or less, 2^bpp when unset, and three
        // masks for bit-field compression at higher depths.
        const uint32_t colours = bpp <= 8 ? (d.u32(32) ? std::min<uint32_t>(d.u32(32), 256) : (1u << bpp)) : (d.u32(16) == 3 ? 3 : 0);
        const qint64 bitsAt = qint64(hs) + qint64(colours) * 4;
        if (hs < 40 || bitsAt > dib.size()) break;
        const QImage img = decodeDib(dib.first(bitsAt), dib.sliced(bitsAt));
        if (img.isNull()) break;
        // For these two record types, a bottom-up bitmap counts source rows from its bottom.
        if (fn != W_DIBBITBLT && fn != W_DIBSTRETCHBLT && height > 0) sy = img.height() - sy - sh;
        p.image(img, dest, QRect(sx, sy, sw, sh));
        break;
    }
    default: break;
    }
}

bool playWmf(TCanvas& canvas, QByteArrayView bits, const WmfHeader& h, const TRect& rc) {
    // Scales the box onto rc; the box's own offset is removed by the window origin below.
    const QTransform base = QTransform::fromScale(double(rc.Width()) / h.box.width(),
                                                  double(rc.Height()) / h.box.height()) *
                            QTransform::fromTranslate(rc.Left, rc.Top);
    Player p(canvas, base, 1, 1);
    p.wmf_ = true;
    // The box maps onto rc; the file's own window settings then take over.
    p.dc_.mapMode = 8;
    p.dc_.windowOrg = h.box.topLeft();
    p.dc_.windowExt = QSizeF(h.box.width(), h.box.height());
    p.dc_.viewportExt = QSizeF(h.box.width(), h.box.height());
    p.objects_.resize(size_t(h.objects));
    // used marks the occupied slots of objects_, one entry per slot.
    std::vector<bool> used(size_t(h.objects), false);
    qint64 at = h.recordsAt;
    while (at + 6 <= bits.size()) {
        Fields head(bits.sliced(at, 6));
        // Record sizes count 16-bit words.
        const uint64_t size = uint64_t(head.u32(0)) * 2;
        const uint16_t fn = head.u16(4);
        if (size < 6 || size > uint64_t(bits.size() - at)) break;
        if (fn == W_EOF) break;
        try {
            playWmfRecord(p, fn, Fields(bits.sliced(at, qsizetype(size))), used);
        } catch (const BadRecord&) {
        }
        at += qint64(size);
    }
    return true;
}

// The canvas's state before a play, put back afterwards.
struct CanvasState {
    explicit CanvasState(TCanvas& c)
        : c_(c), xf(c.WorldTransform()), clip(c.DeviceClip()), bkMode(c.BkMode()),
          bkColor(c.BkColor()), pos(c.PenPos()) {
        pen.Assign(c.Pen());
        brush.Assign(c.Brush());
        font.Assign(c.Font());
        escapement = c.Font().Escapement();
    }
    ~CanvasState() {
        c_.Pen().Assign(pen);
        c_.Brush().Assign(brush);
        // Background mode and colour are set only when they changed.
        if (c_.BkMode() != bkMode) c_.SetBkMode(bkMode);
        if (c_.BkColor() != bkColor) c_.SetBkColor(bkColor);
        c_.Font().Assign(font);
        c_.Font().SetEscapement(escapement);
        c_.SetWorldTransform(xf);
        if (clip) c_.SetClipRect(TRect(clip->left(), clip->top(), clip->right() + 1, clip->bottom() + 1));
        else if (c_.DeviceClip()) c_.ClearClip();
        c_.MoveTo(pos.X, pos.Y);
    }
    TCanvas& c_;
    TXForm xf;
    std::optional<QRect> clip;
    TBkMode bkMode;
    TColor bkColor;
    TPoint pos;
    TPen pen;
    TBrush brush;
    TFont font;
    int escapement;
};

}  // namespace

// EMF is tried first; data that is neither kind gives an empty size.
QSize MetafileNaturalSize(QByteArrayView bits) {
    if (const auto h = emfHeader(bits)) return emfNaturalSize(*h);
    if (const auto h = wmfHeader(bits)) return wmfNaturalSize(*h);
    return {};
}

bool PlayMetafile(TCanvas& canvas, QByteArrayView bits, const TRect& rc) {
    const auto emfH = emfHeader(bits);
    const auto wmfH = emfH ? std::nullopt : wmfHeader(bits);
    if (!emfH && !wmfH) return false;
    // A valid file with a zero-sized target draws nothing and still reports success.
    if (rc.Width() == 0 || rc.Height() == 0) return true;
    // keep restores the canvas when this call returns, whichever player ran.
    CanvasState keep(canvas);
    return emfH ? playEmf(canvas, bits, *emfH, rc) : playWmf(canvas, bits, *wmfH, rc);
}
