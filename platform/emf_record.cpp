/*
 * Builds an enhanced metafile in memory, one record per drawing call. A Record collects a record's
 * fields as little-endian bytes with a zero size slot. add writes the final size into that slot,
 * appends the bytes to body_ and counts the record. Finish appends the end record and puts in
 * front a header built from those totals. Before writing, each drawing method calls the sync
 * helpers, which compare the canvas's pen, brush, font, modes, colours, transform and window
 * origin with what earlier records set, and write only what changed; once Finish has run, add
 * drops every further record.
 */
#include "emf_record.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "canvas.h"
#include "colors.h"
#include "emf_constants.h"

using namespace emf;

namespace {
// The reference screen: 1920 x 1440 pixels on 508 x 381 mm is exactly 96 pixels per inch.
constexpr int kDevW = 1920, kDevH = 1440, kMmW = 508, kMmH = 381;

// Rounds a * b / c to the nearest integer, halves away from zero, for a positive c: 100 * 2540 /
// 96 is 2645.8 and gives 2646, while -7 * 1 / 2 gives -4.
int64_t mulDivRound(int64_t a, int64_t b, int64_t c) {
    const int64_t p = a * b;
    return p >= 0 ? (p + c / 2) / c : -((-p + c / 2) / c);
}

// Pen modes in the platform's order as binary raster operations.
constexpr uint32_t kRop2[] = {1, 16, 11, 6, 13, 4, 14, 5, 12, 3, 15, 2, 9, 8, 7, 10};
}  // namespace

// One record: type, size (filled in by add) and the payload.
class TEmfRecorder::Record {
public:
    // The size slot stays zero until add fills it from the finished byte count.
    explicit Record(uint32_t type) { u32(type).u32(0); }
    Record& u32(uint32_t v) {
        char b[4];
        // Least significant byte first, the order in which the metafile format stores every
        // integer.
        for (int i = 0; i < 4; ++i) b[i] = char(v >> (8 * i));
        bytes.append(b, 4);
        return *this;
    }
    Record& i32(int32_t v) { return u32(uint32_t(v)); }
    Record& u16(uint16_t v) {
        bytes.append(char(v & 0xFF)).append(char(v >> 8));
        return *this;
    }
    // Copies the float's bit pattern unchanged, so the record holds an IEEE single.
    Record& f32(float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return u32(u);
    }
    Record& rect(const TRect& r) { return i32(r.Left).i32(r.Top).i32(r.Right).i32(r.Bottom); }
    Record& pt(TPoint p) { return i32(p.X).i32(p.Y); }
    Record& pad() {
        while (bytes.size() % 4) bytes.append('\0');
        return *this;
    }
    QByteArray bytes;
};

// expandedTo raises a zero or negative width or height to 1, so the header's bounds w - 1 and h -
// 1 never fall below 0.
TEmfRecorder::TEmfRecorder(QSize size) : size_(size.expandedTo(QSize(1, 1))) {
    // Text is placed by the top-left of its cell, as the canvas places it.
    add(Record(SETTEXTALIGN).u32(0));
}

void TEmfRecorder::add(const Record& r) {
    // After Finish every record is dropped, so the body stays exactly what the header describes.
    if (finished_) return;
    QByteArray b = r.bytes;
    const uint32_t n = uint32_t(b.size());
    // Patches bytes 4 to 7, the slot Record's constructor left, with the record's whole length,
    // type and size fields included.
    for (int i = 0; i < 4; ++i) b[4 + i] = char(n >> (8 * i));
    body_ += b;
    ++records_;
}

QByteArray TEmfRecorder::Finish() {
    // The end record is added only once, so a second Finish returns the same bytes.
    if (!finished_) {
        // EMR_EOF: no palette entries.
        add(Record(EOF_).u32(0).u32(16).u32(20));
        finished_ = true;
    }
    const int w = size_.width(), h = size_.height();
    Record head(HEADER);
    head.rect(TRect(0, 0, w - 1, h - 1));
    // The frame is in hundredths of a millimetre at 96 pixels per inch: a width of 100 pixels
    // becomes 2646.
    head.rect(TRect(0, 0, int(mulDivRound(w, 2540, 96)), int(mulDivRound(h, 2540, 96))));
    head.u32(kSignature).u32(0x10000);
    // 108 is exactly the number of bytes the fields below write, type and size included.
    const uint32_t headSize = 108;
    // records_ + 1 counts the header itself as a record.
    head.u32(headSize + uint32_t(body_.size())).u32(records_ + 1);
    head.u16(7).u16(0);                // handles: the stock slot and six of ours
    head.u32(0).u32(0).u32(0);         // no description, no palette
    head.i32(kDevW).i32(kDevH).i32(kMmW).i32(kMmH);
    head.u32(0).u32(0).u32(0);         // no pixel format, no OpenGL
    head.i32(kMmW * 1000).i32(kMmH * 1000);
    QByteArray out = head.bytes;
    // The header never goes through add, so its size slot is patched here instead.
    for (int i = 0; i < 4; ++i) out[4 + i] = char(headSize >> (8 * i));
    return out + body_;
}

// ---- state ---------------------------------------------------------------------------------

void TEmfRecorder::selectObject(uint32_t handle) { add(Record(SELECTOBJECT).u32(handle)); }
void TEmfRecorder::deleteObject(uint32_t handle) {
    if (handle) add(Record(DELETEOBJECT).u32(handle));
}

// Each kind of object alternates between two handles: the new one is created and selected
// before the old one is deleted.
void TEmfRecorder::syncPen(const TPen& pen) {
    const PenState s{int(pen.Style()), pen.Width(), ColorToRGB(pen.Color())};
    // pen_ starts with style -1, which no pen has, so the first call always creates a pen.
    if (s.style == pen_.style && s.width == pen_.width && s.color == pen_.color) return;
    // Pens take handles 1 and 2 in turn, and the old one is deleted only after the new one is
    // selected; on the first call penHandle_ is 0 and deleteObject writes nothing.
    const uint32_t h = penHandle_ == 1 ? 2 : 1;
    add(Record(CREATEPEN).u32(h).u32(uint32_t(s.style)).i32(s.width).i32(0).u32(s.color));
    selectObject(h);
    deleteObject(penHandle_);
    penHandle_ = h;
    pen_ = s;
}

void TEmfRecorder::syncBrush(const TBrush& brush) {
    const BrushState s{int(brush.Style()), ColorToRGB(brush.Color())};
    if (s.style == brush_.style && s.color == brush_.color) return;
    // Style 0 is solid, 1 clear and 2 hatched; the hatch index counts from bsHorizontal, so
    // bsVertical gives 1 and bsDiagCross gives 5.
    const uint32_t h = brushHandle_ == 3 ? 4 : 3;
    uint32_t style = 0, hatch = 0;
    if (brush.Style() == bsClear) style = 1;
    else if (brush.Style() != bsSolid) style = 2, hatch = uint32_t(brush.Style() - bsHorizontal);
    add(Record(CREATEBRUSHINDIRECT).u32(h).u32(style).u32(s.color).u32(hatch));
    selectObject(h);
    deleteObject(brushHandle_);
    brushHandle_ = h;
    brush_ = s;
}

void TEmfRecorder::syncFont(const TFont& font) {
    const FontState s{font.Name(), font.Height(), font.Escapement(), int(font.Style()),
                      int(font.Charset()), int(font.Pitch())};
    if (s.name == font_.name && s.height == font_.height && s.escapement == font_.escapement &&
        s.style == font_.style && s.charset == font_.charset && s.pitch == font_.pitch)
        return;
    const uint32_t h = fontHandle_ == 5 ? 6 : 5;
    Record r(EXTCREATEFONTINDIRECTW);
    // The font's one escapement fills both the escapement and the orientation field.
    r.u32(h).i32(s.height).i32(0).i32(s.escapement).i32(s.escapement);
    // Only the bold and normal weights are ever recorded.
    r.i32((s.style & fsBold) ? 700 : 400);
    r.bytes.append(char((s.style & fsItalic) ? 1 : 0))
        .append(char((s.style & fsUnderline) ? 1 : 0))
        .append(char((s.style & fsStrikeOut) ? 1 : 0))
        .append(char(s.charset))
        .append(char(0))
        .append(char(0))
        .append(char(0))
        .append(char(s.pitch == fpFixed ? 1 : s.pitch == fpVariable ? 2 : 0));
    // At most 31 characters are kept, so each face name in the 32-unit field ends with at least
    // one zero.
    const QString face = s.name.left(31);
    for (int i = 0; i < 32; ++i) r.u16(i < face.size() ? face[i].unicode() : 0);
    add(r);
    selectObject(h);
    deleteObject(fontHandle_);
    fontHandle_ = h;
    font_ = s;
}

void TEmfRecorder::syncPlacement(TCanvas& c) {
    const TXForm x = c.WorldTransform();
    const double v[6] = {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy};
    // Compares exactly with the last transform written; xf_ keeps doubles even though the record
    // stores floats, so an unchanged canvas transform is never written again.
    if (!std::equal(v, v + 6, xf_)) {
        Record r(SETWORLDTRANSFORM);
        for (double d : v) r.f32(float(d));
        add(r);
        std::copy(v, v + 6, xf_);
    }
    if (c.WindowOrg() != windowOrg_) {
        windowOrg_ = c.WindowOrg();
        add(Record(SETWINDOWORGEX).pt(windowOrg_));
    }
}

void TEmfRecorder::syncCommon(TCanvas& c, bool pen, bool brush) {
    syncPlacement(c);
    if (pen) {
        syncPen(c.Pen());
        // The pen mode indexes kRop2 directly. rop2_, bkMode_ and bkColor_ start at values the
        // recorder writes no record for, so a canvas already at them gets none.
        const uint32_t rop = kRop2[c.Pen().Mode()];
        if (int(rop) != rop2_) {
            rop2_ = int(rop);
            add(Record(SETROP2).u32(rop));
        }
    }
    if (brush) syncBrush(c.Brush());
    const int mode = c.BkMode();
    if (mode != bkMode_) {
        bkMode_ = mode;
        add(Record(SETBKMODE).u32(uint32_t(mode)));
    }
    const uint32_t bk = ColorToRGB(c.BkColor());
    if (bk != bkColor_) {
        bkColor_ = bk;
        add(Record(SETBKCOLOR).u32(bk));
    }
}

// ---- figures -------------------------------------------------------------------------------

namespace {
TRect boundsOf(std::span<const TPoint> pts) {
    // No points give an empty rectangle at the origin.
    if (pts.empty()) return TRect(0, 0, 0, 0);
    TRect b(pts[0].X, pts[0].Y, pts[0].X, pts[0].Y);
    for (const TPoint& p : pts) {
        b.Left = std::min(b.Left, p.X);
        b.Top = std::min(b.Top, p.Y);
        b.Right = std::max(b.Right, p.X);
        b.Bottom = std::max(b.Bottom, p.Y);
    }
    return b;
}
}  // namespace

void TEmfRecorder::LineTo(TCanvas& c, TPoint from, TPoint to) {
    syncCommon(c, true, false);
    // MOVETOEX is written only when the start differs from where the last LineTo ended, so a
    // connected run of lines records no moves between its segments.
    if (from != position_) add(Record(MOVETOEX).pt(from));
    add(Record(LINETO).pt(to));
    position_ = to;
}

void TEmfRecorder::PolyPoints(TCanvas& c, Poly kind, std::span<const TPoint> pts) {
    // Only polygons fill, so the brush is synced for Gon alone.
    syncCommon(c, true, kind == Poly::Gon);
    Record r(kind == Poly::Line ? POLYLINE : kind == Poly::Gon ? POLYGON : POLYBEZIER);
    r.rect(boundsOf(pts)).u32(uint32_t(pts.size()));
    for (const TPoint& p : pts) r.pt(p);
    add(r);
}

void TEmfRecorder::PolyPolygon(TCanvas& c, std::span<const std::vector<TPoint>> polys) {
    syncCommon(c, true, true);
    Record r(POLYPOLYGON);
    std::vector<TPoint> all;
    for (const auto& p : polys) all.insert(all.end(), p.begin(), p.end());
    // Layout is bounds, polygon count, total point count, each polygon's count, then every point:
    // two triangles give 2, 6, then 3, 3, then six points.
    r.rect(boundsOf(all)).u32(uint32_t(polys.size())).u32(uint32_t(all.size()));
    for (const auto& p : polys) r.u32(uint32_t(p.size()));
    for (const TPoint& p : all) r.pt(p);
    add(r);
}

void TEmfRecorder::BoxFigure(TCanvas& c, Box kind, const TRect& box) {
    syncCommon(c, true, true);
    add(Record(kind == Box::Rect ? RECTANGLE : ELLIPSE).rect(box));
}

void TEmfRecorder::RoundRect(TCanvas& c, const TRect& box, int cornerW, int cornerH) {
    syncCommon(c, true, true);
    add(Record(ROUNDRECT).rect(box).i32(cornerW).i32(cornerH));
}

void TEmfRecorder::ArcFigure(TCanvas& c, Arcs kind, const TRect& box, TPoint p3, TPoint p4) {
    syncCommon(c, true, kind != Arcs::Arc);
    add(Record(kind == Arcs::Arc ? ARC : kind == Arcs::Pie ? PIE : CHORD).rect(box).pt(p3).pt(p4));
}

void TEmfRecorder::FillRect(TCanvas& c, const TRect& r) {
    // A filled rectangle has no outline, so only the brush is synced.
    syncCommon(c, false, true);
    const TRect n = r.Normalized();
    // A pattern copy without a source bitmap, as the platform records a filled rectangle.
    Record rec(BITBLT);
    // The bounds are inclusive while the destination is origin plus extent: (10, 20, 30, 40) gives
    // bounds 10, 20, 29, 39 and a 20 x 20 extent.
    rec.rect(TRect(n.Left, n.Top, n.Right - 1, n.Bottom - 1));
    rec.i32(n.Left).i32(n.Top).i32(n.Width()).i32(n.Height()).u32(PATCOPY);
    rec.i32(0).i32(0);                                   // source origin
    for (double d : {1.0, 0.0, 0.0, 1.0, 0.0, 0.0}) rec.f32(float(d));  // source transform
    rec.u32(0).u32(0);                                   // background colour, usage
    rec.u32(0).u32(0).u32(0).u32(0);                     // no bitmap
    add(rec);
}

void TEmfRecorder::FrameRect(TCanvas& c, const TRect& r) {
    syncCommon(c, false, true);
    const TRect n = r.Normalized();
    Record rec(FRAMERGN);
    rec.rect(TRect(n.Left, n.Top, n.Right - 1, n.Bottom - 1));
    // 48 is the region data size, a 32-byte region header plus one 16-byte rectangle; the two 1s
    // are the frame's width and height.
    rec.u32(48).u32(brushHandle_ ? brushHandle_ : kStock | WHITE_BRUSH).i32(1).i32(1);
    rec.u32(32).u32(1).u32(1).u32(16).rect(n).rect(n);  // one-rectangle region
    add(rec);
}

void TEmfRecorder::SetPixel(TCanvas& c, TPoint p, TColor color) {
    syncPlacement(c);
    // The colour comes from the argument, not the pen, so only the placement needs syncing.
    add(Record(SETPIXELV).pt(p).u32(ColorToRGB(color)));
}

// ---- text ----------------------------------------------------------------------------------

void TEmfRecorder::Text(TCanvas& c, QPoint at, const QString& text, const QRect* clip,
                        bool opaqueRect) {
    syncCommon(c, false, false);
    syncFont(c.Font());
    // The text colour is tracked apart from FontState, since syncFont compares no colour.
    const uint32_t colour = ColorToRGB(c.Font().Color());
    if (colour != textColor_) {
        textColor_ = colour;
        add(Record(SETTEXTCOLOR).u32(colour));
    }
    const QFontMetricsF fm(toQFont(c.Font()));
    const int n = int(text.size());
    const int width = c.TextWidth(text);
    Record r(EXTTEXTOUTW);
    r.rect(TRect(at.x(), at.y(), at.x() + width, at.y() + c.TextHeight(text)));
    r.u32(2).f32(0).f32(0);  // advanced graphics mode, no page scaling
    // 76 bytes come before the string: 8 of type and size, 16 of bounds, 12 of mode and scales,
    // and 40 of the text's fixed fields written below.
    const uint32_t offString = 8 + 16 + 12 + 40;
    // UTF-16 units padded to a multiple of 4: three characters take 6 bytes and are written as 8.
    const uint32_t stringBytes = uint32_t((n * 2 + 3) / 4 * 4);
    uint32_t options = 0;
    if (clip) options |= ETO_CLIPPED;
    // Opaque filling needs the clip rectangle, so without a clip it is not requested.
    if (clip && opaqueRect) options |= ETO_OPAQUE;
    r.i32(at.x()).i32(at.y()).u32(uint32_t(n)).u32(offString).u32(options);
    // QRect's right and bottom are inclusive, so 1 is added to each; with no clip the empty
    // rectangle (0, 0, -1, -1) is written.
    r.rect(clip ? TRect(clip->left(), clip->top(), clip->right() + 1, clip->bottom() + 1)
                : TRect(0, 0, -1, -1));
    // The advances start right after the padded string, which pad keeps at that length.
    r.u32(offString + stringBytes);
    for (QChar ch : text) r.u16(ch.unicode());
    r.pad();
    // Advances of each character, rounded so that they add up to the run's width.
    double x = 0;
    int placed = 0;
    // Each advance is the difference of rounded running totals, so rounding errors do not pile up:
    // advances of 5.4, 5.4, 5.4 give 5, 6, 5, adding up to 16.
    for (int i = 0; i < n; ++i) {
        x += fm.horizontalAdvance(text[i]);
        const int next = int(std::lround(x));
        r.i32(next - placed);
        placed = next;
    }
    add(r);
}

// ---- pictures and clipping ---------------------------------------------------------------------

void TEmfRecorder::Image(TCanvas& c, const TRect& dest, const QImage& image, const QRect& source) {
    syncPlacement(c);
    // RGB32 stores four bytes for every pixel, which the 32-bit bitmap header and the row copy
    // below rely on.
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    const int w = img.width(), h = img.height();
    Record r(STRETCHDIBITS);
    const TRect n = dest;
    r.rect(TRect(std::min(n.Left, n.Right), std::min(n.Top, n.Bottom), std::max(n.Left, n.Right),
                 std::max(n.Top, n.Bottom)));
    r.i32(n.Left).i32(n.Top);
    // Source rectangle, bottom-up rows: y counts from the bitmap's bottom edge.
    r.i32(source.x()).i32(h - source.y() - source.height()).i32(source.width()).i32(source.height());
    // The fixed fields take 80 bytes and the 40-byte bitmap header follows them, so the pixels
    // start at 120.
    const uint32_t offBmi = 80, bmiSize = 40, bits = uint32_t(w) * uint32_t(h) * 4;
    r.u32(offBmi).u32(bmiSize).u32(offBmi + bmiSize).u32(bits);
    r.u32(0).u32(SRCCOPY).i32(n.Width()).i32(n.Height());
    r.u32(40).i32(w).i32(h).u16(1).u16(32).u32(0).u32(bits).i32(3780).i32(3780).u32(0).u32(0);
    QByteArray pixels;
    pixels.reserve(int(bits));
    // Rows are copied from the last to the first, w * 4 bytes each with no padding.
    for (int y = h - 1; y >= 0; --y)
        pixels.append(reinterpret_cast<const char*>(img.constScanLine(y)), w * 4);
    r.bytes += pixels;
    add(r);
}

void TEmfRecorder::SetDeviceClip(const QRect* rc) {
    Record r(EXTSELECTCLIPRGN);
    if (!rc) {
        // A zero region size with copy mode removes the clip.
        r.u32(0).u32(RGN_COPY);
    } else {
        // The rectangle is in device pixels, so no transform or window origin is synced; QRect's
        // inclusive edges get 1 added.
        const TRect t(rc->left(), rc->top(), rc->right() + 1, rc->bottom() + 1);
        r.u32(48).u32(RGN_COPY).u32(32).u32(1).u32(1).u32(16).rect(t).rect(t);
    }
    add(r);
}

void TEmfRecorder::IntersectClip(TCanvas& c, const TRect& logical) {
    syncPlacement(c);
    add(Record(INTERSECTCLIPRECT).rect(logical.Normalized()));
}
