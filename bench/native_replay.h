/*
 * Records whatever a drawing callback draws through the canvas into an in-memory metafile, then
 * walks that byte stream once, in the constructor, turning each record into a stored closure on
 * QPainter; replay runs those closures in record order. While decoding it keeps the state that
 * records build up: tables of pens, brushes, fonts and escapements indexed by handle, the world
 * transform and window origin, text colour and current position. Objects, text colour and
 * escapement are captured into closures at decode time, so replay never looks at that state again.
 * Drawing records are added as counted figures, state records as uncounted ops, so calls() counts
 * drawing only.
 */
#pragma once
// The plain baseline of the drawing benches: the scene as a recording canvas writes it (one
// metafile record per drawing call), decoded once into QPainter's own primitives and replayed
// onto an image of the same size, raster engine, antialiasing off: rectangles, ellipses,
// rounded rectangles, arcs, pies and chords, lines, polylines, polygons, Bezier paths, rectangle
// fills and frames, pixels and text, with the same pens (width, style, colour, pen mode),
// brushes (colour, hatch), background, transform, window origin and clip. Pictures are left out.
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <vector>

#include "canvas.h"
#include "emf_constants.h"
#include "emf_record.h"

class NativeReplay {
public:
    // Records what `draw` draws on a canvas of this size and decodes it.
    NativeReplay(QSize size, const std::function<void(TCanvas&)>& draw) : size_(size) {
        TEmfRecorder recorder(size);
        {
            TCanvas c(recorder);
            draw(c);
        }
        decode(recorder.Finish());
    }
    // Counts drawing records only; pen, brush, font, transform and clip changes are not included.
    size_t calls() const { return figures_; }
    // Each call opens a new QPainter on the image, so painter state left by one replay does not
    // carry into the next; it starts with antialiasing off and an opaque background, which is also
    // GDI's default background mode.
    void replay(QImage& image) const {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setBackgroundMode(Qt::OpaqueMode);
        for (const auto& op : ops_) op(p);
    }

private:
    using Op = std::function<void(QPainter&)>;
    // Cursor over one record's payload, which has n bytes. A read past the end yields 0 but still
    // advances the cursor, so a short record decodes its missing fields as zeros instead of
    // reading beyond it: with n = 6, the first u32 is read and the second returns 0, leaving at =
    // 8.
    struct Reader {
        const uchar* d;
        size_t n, at = 0;
        uint32_t u32() {
            const uint32_t v = at + 4 <= n ? qFromLittleEndian<uint32_t>(d + at) : 0;
            at += 4;
            return v;
        }
        int32_t i32() { return int32_t(u32()); }
        float f32() {
            const uint32_t v = u32();
            float f;
            std::memcpy(&f, &v, 4);
            return f;
        }
        // QRect(QPoint, QPoint) treats both corners as inclusive, so a GDI rectangle from 0 to 10
        // becomes a QRect 11 wide; callers shrink the size themselves.
        QRect rect() {  // GDI left, top, right, bottom
            const int l = i32(), t = i32(), r = i32(), b = i32();
            return QRect(QPoint(l, t), QPoint(r, b));
        }
        // x is read in its own statement because the evaluation order of constructor arguments is
        // unspecified, and QPoint(i32(), i32()) could read y first.
        QPoint pt() {
            const int x = i32();
            return QPoint(x, i32());
        }
    };
    // The low byte is red, then green, then blue, so 0x00FF0000 gives pure blue.
    static QColor colour(uint32_t rgb) { return QColor(int(rgb & 0xFF), int(rgb >> 8 & 0xFF), int(rgb >> 16 & 0xFF)); }
    // The five listed binary raster codes map to Qt raster operations; any other code falls back
    // to ordinary source-over drawing.
    static QPainter::CompositionMode mode(uint32_t rop2) {
        switch (rop2) {
            case 6: return QPainter::RasterOp_NotDestination;
            case 7: return QPainter::RasterOp_SourceXorDestination;
            case 10: return QPainter::RasterOp_NotSourceXorDestination;
            case 9: return QPainter::RasterOp_SourceAndDestination;
            case 15: return QPainter::RasterOp_SourceOrDestination;
            default: return QPainter::CompositionMode_SourceOver;
        }
    }
    void add(Op op) { ops_.push_back(std::move(op)); }
    void figure(Op op) {
        ++figures_;
        add(std::move(op));
    }

    // Each record starts with an 8-byte type and size. Handles are masked with & 7 so they always
    // index the 8-entry tables, but selection below uses only handles 1 to 6.
    void decode(const QByteArray& bytes) {
        const auto* d = reinterpret_cast<const uchar*>(bytes.constData());
        const size_t n = size_t(bytes.size());
        std::vector<QPen> pens(8, QPen(Qt::black, 0));
        std::vector<QBrush> brushes(8, QBrush(Qt::white));
        std::vector<QFont> fonts(8);
        std::vector<int> escapements(8, 0);
        QTransform world;
        QPoint origin;
        // Qt applies the left factor first, so a point goes through the world transform and is
        // then shifted by minus the window origin: with an identity world and origin (100, 50),
        // logical (100, 50) lands at (0, 0). Emitted again whenever either part changes.
        auto placement = [&] {
            const QTransform t = world * QTransform::fromTranslate(-origin.x(), -origin.y());
            add([t](QPainter& p) { p.setTransform(t); });
        };
        QColor textColour = Qt::black;
        int escapement = 0;
        QPoint position;
        for (size_t at = 0; at + 8 <= n;) {
            const uint32_t type = qFromLittleEndian<uint32_t>(d + at);
            const uint32_t size = qFromLittleEndian<uint32_t>(d + at + 4);
            // Stops at a size under 8 or one running past the buffer; a zero size would otherwise
            // keep the loop on the same record forever.
            if (size < 8 || at + size > n) break;
            Reader r{d + at + 8, size - 8};
            // The cursor moves to the next record before the switch, so each case may read only
            // part of its payload.
            at += size;
            using namespace emf;
            switch (type) {
                case CREATEPEN: {
                    const uint32_t h = r.u32(), style = r.u32();
                    const int width = r.i32();
                    r.i32();
                    // A width of 0 or 1 becomes Qt's cosmetic one-pixel pen. The field skipped
                    // just before the colour is not used.
                    QPen pen(colour(r.u32()), width <= 1 ? 0 : width);
                    const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                                   Qt::DashDotDotLine, Qt::NoPen, Qt::SolidLine};
                    // Pens wider than one pixel are drawn solid whatever their dash style; style 5
                    // means no pen, and the clamp sends any style above 5 to the table's last
                    // entry, which is solid.
                    pen.setStyle(width > 1 && style < 5 ? Qt::SolidLine : styles[std::min<uint32_t>(style, 6)]);
                    pen.setCapStyle(Qt::RoundCap);
                    pen.setJoinStyle(Qt::RoundJoin);
                    pens[h & 7] = pen;
                    break;
                }
                case CREATEBRUSHINDIRECT: {
                    const uint32_t h = r.u32(), style = r.u32();
                    const QColor c = colour(r.u32());
                    const uint32_t hatch = r.u32();
                    const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                      Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
                    // Style 1 is no brush and style 2 is hatched, with the hatch index clamped to
                    // 5; every other style is a solid brush of the colour.
                    brushes[h & 7] = style == 1 ? QBrush(Qt::NoBrush)
                                     : style == 2 ? QBrush(c, hatches[std::min<uint32_t>(hatch, 5)])
                                                  : QBrush(c);
                    break;
                }
                case EXTCREATEFONTINDIRECTW: {
                    const uint32_t h = r.u32();
                    TFont f;
                    f.SetHeight(r.i32());
                    r.i32();
                    // The escapement is kept per font handle and becomes current only when that
                    // font is selected.
                    escapements[h & 7] = r.i32();
                    r.i32();
                    const int weight = r.i32();
                    const uint32_t flags = r.u32();
                    r.u32();
                    QString face;
                    // The face name is at most 32 UTF-16 units and ends at a zero unit or at the
                    // end of the payload.
                    for (int i = 0; i < 32 && r.at + size_t(i) * 2 + 2 <= r.n; ++i) {
                        const uint16_t ch = qFromLittleEndian<uint16_t>(r.d + r.at + size_t(i) * 2);
                        if (!ch) break;
                        face += QChar(ch);
                    }
                    f.SetName(face);
                    TFontStyles style{};
                    // A weight of 700 or more counts as bold; any nonzero italic byte or underline
                    // byte sets that style.
                    if (weight >= 700) style |= fsBold;
                    if (flags & 0xFF) style |= fsItalic;
                    if (flags >> 8 & 0xFF) style |= fsUnderline;
                    f.SetStyle(style);
                    fonts[h & 7] = toQFont(f);
                    // The font is looked up now, as the canvas did while recording, so that a
                    // first replay pays only what a first paint of ours pays: its glyphs.
                    (void)QFontMetrics(fonts[h & 7]).ascent();
                    break;
                }
                case SELECTOBJECT: {
                    const uint32_t h = r.u32();
                    // Of the stock objects only these four are replayed; any other stock selection
                    // is dropped.
                    if (h & kStock) {
                        const uint32_t s = h & ~kStock;
                        if (s == NULL_BRUSH) add([](QPainter& p) { p.setBrush(Qt::NoBrush); });
                        if (s == WHITE_BRUSH) add([](QPainter& p) { p.setBrush(Qt::white); });
                        if (s == NULL_PEN) add([](QPainter& p) { p.setPen(Qt::NoPen); });
                        if (s == BLACK_PEN) add([](QPainter& p) { p.setPen(QPen(Qt::black, 0)); });
                    } else if (h == 1 || h == 2) {
                        // The pen is copied when the selection is decoded, so a later record that
                        // reuses the handle does not change this selection.
                        add([pen = pens[h]](QPainter& p) { p.setPen(pen); });
                    } else if (h == 3 || h == 4) {
                        add([brush = brushes[h]](QPainter& p) { p.setBrush(brush); });
                    } else if (h == 5 || h == 6) {
                        // Escapement is decode-time state: text records decoded after this
                        // selection capture it.
                        escapement = escapements[h];
                        add([font = fonts[h]](QPainter& p) { p.setFont(font); });
                    }
                    break;
                }
                case SETROP2:
                    add([m = mode(r.u32())](QPainter& p) { p.setCompositionMode(m); });
                    break;
                case SETBKMODE:
                    add([opaque = r.u32() == 2](QPainter& p) {
                        p.setBackgroundMode(opaque ? Qt::OpaqueMode : Qt::TransparentMode);
                    });
                    break;
                case SETBKCOLOR:
                    add([c = colour(r.u32())](QPainter& p) { p.setBackground(c); });
                    break;
                // No op is emitted; text records decoded later capture the colour.
                case SETTEXTCOLOR: textColour = colour(r.u32()); break;
                case SETWORLDTRANSFORM: {
                    const double m11 = r.f32(), m12 = r.f32(), m21 = r.f32(), m22 = r.f32(), dx = r.f32(), dy = r.f32();
                    world = QTransform(m11, m12, m21, m22, dx, dy);
                    placement();
                    break;
                }
                case SETWINDOWORGEX:
                    origin = r.pt();
                    placement();
                    break;
                case EXTSELECTCLIPRGN: {
                    const uint32_t bytesOfRegion = r.u32();
                    r.u32();
                    // A region of zero bytes means the clip is removed.
                    if (bytesOfRegion == 0) {
                        add([](QPainter& p) { p.setClipping(false); });
                        break;
                    }
                    // The region header and its bounds are skipped; only the first rectangle of
                    // the region is used.
                    r.u32(), r.u32(), r.u32(), r.u32();
                    r.rect();
                    const QRect rc = r.rect();
                    // The region's right and bottom edges are exclusive, so the width is right
                    // minus left, with no extra pixel.
                    const QRect device(rc.topLeft(), QSize(rc.right() - rc.left(), rc.bottom() - rc.top()));
                    // A region clip is in device pixels, so the transform is cleared while the
                    // clip is set and then put back.
                    add([device](QPainter& p) {
                        const QTransform t = p.transform();
                        p.resetTransform();
                        p.setClipRect(device);
                        p.setTransform(t);
                    });
                    break;
                }
                case INTERSECTCLIPRECT: {
                    const QRect rc = r.rect();
                    // Unlike the region clip, this rectangle is in logical coordinates under the
                    // current transform and is intersected with the existing clip.
                    add([rc](QPainter& p) {
                        p.setClipRect(QRect(rc.topLeft(), QSize(rc.right() - rc.left(), rc.bottom() - rc.top())),
                                      Qt::IntersectClip);
                    });
                    break;
                }
                case MOVETOEX: position = r.pt(); break;
                case LINETO: {
                    const QPoint to = r.pt();
                    // The start point is fixed when the record is decoded; the line's end becomes
                    // the current position for the next LINETO.
                    figure([a = position, to](QPainter& p) { p.drawLine(a, to); });
                    position = to;
                    break;
                }
                case RECTANGLE:
                case ELLIPSE: {
                    const QRect rc = r.rect();
                    // GDI leaves out the right and bottom edge, while QPainter's outline adds one
                    // pixel to the box, hence the minus 1: GDI (14, 24, 34, 40) becomes a 19 x 15
                    // box whose one-pixel outline covers x 14 to 33 and y 24 to 39, as in GDI.
                    const QRect box(rc.topLeft(), QSize(rc.right() - rc.left() - 1, rc.bottom() - rc.top() - 1));
                    if (type == RECTANGLE) figure([box](QPainter& p) { p.drawRect(box); });
                    else figure([box](QPainter& p) { p.drawEllipse(box); });
                    break;
                }
                case ROUNDRECT: {
                    const QRect rc = r.rect();
                    const int cw = r.i32(), ch = r.i32();
                    const QRect box(rc.topLeft(), QSize(rc.right() - rc.left() - 1, rc.bottom() - rc.top() - 1));
                    // GDI gives the corner ellipse's width and height; Qt wants radii, so both are
                    // halved.
                    figure([box, cw, ch](QPainter& p) { p.drawRoundedRect(box, cw / 2.0, ch / 2.0); });
                    break;
                }
                case ARC:
                case PIE:
                case CHORD: {
                    const QRect rc = r.rect();
                    const QPoint p3 = r.pt(), p4 = r.pt();
                    const QRect box(rc.topLeft(), QSize(rc.right() - rc.left() - 1, rc.bottom() - rc.top() - 1));
                    const QPointF c = QRectF(box).center();
                    // Y is negated because device y grows downward while Qt angles turn
                    // counter-clockwise. Worked example: centre (24, 24), p3 (48, 24) is 0
                    // degrees, p4 (24, 0) is 90, span 90, giving s = 0 and w = 1440 in sixteenths
                    // of a degree. The span is made positive so the arc always runs
                    // counter-clockwise from p3 to p4.
                    auto angle = [&](QPoint q) { return std::atan2(-(q.y() - c.y()), q.x() - c.x()) * 180 / std::numbers::pi; };
                    const double a0 = angle(p3);
                    double span = angle(p4) - a0;
                    while (span <= 0) span += 360;
                    const int s = int(std::lround(a0 * 16)), w = int(std::lround(span * 16));
                    if (type == ARC) figure([box, s, w](QPainter& p) { p.drawArc(box, s, w); });
                    else if (type == PIE) figure([box, s, w](QPainter& p) { p.drawPie(box, s, w); });
                    else figure([box, s, w](QPainter& p) { p.drawChord(box, s, w); });
                    break;
                }
                case POLYLINE:
                case POLYGON:
                case POLYBEZIER: {
                    // The record's bounds are skipped; the point count comes next.
                    r.rect();
                    const uint32_t count = r.u32();
                    QPolygon poly;
                    for (uint32_t i = 0; i < count; ++i) poly << r.pt();
                    if (type == POLYLINE) {
                        figure([poly](QPainter& p) { p.drawPolyline(poly); });
                    } else if (type == POLYGON) {
                        figure([poly](QPainter& p) { p.drawPolygon(poly, Qt::OddEvenFill); });
                    } else {
                        QPainterPath path(poly.value(0));
                        // The first point starts the path and each following group of three adds
                        // one cubic segment; points that do not make a full group are ignored. The
                        // path is stroked, never filled.
                        for (qsizetype i = 1; i + 2 < poly.size(); i += 3) path.cubicTo(poly[i], poly[i + 1], poly[i + 2]);
                        figure([path](QPainter& p) { p.strokePath(path, p.pen()); });
                    }
                    break;
                }
                case POLYPOLYGON: {
                    r.rect();
                    const uint32_t polys = r.u32();
                    // The total point count is skipped; the per-polygon counts come first and then
                    // all the points.
                    r.u32();
                    std::vector<uint32_t> counts;
                    for (uint32_t i = 0; i < polys; ++i) counts.push_back(r.u32());
                    QPainterPath path;
                    path.setFillRule(Qt::OddEvenFill);
                    for (uint32_t c : counts) {
                        QPolygon poly;
                        for (uint32_t i = 0; i < c; ++i) poly << r.pt();
                        path.addPolygon(poly);
                        path.closeSubpath();
                    }
                    figure([path](QPainter& p) { p.drawPath(path); });
                    break;
                }
                case BITBLT: {
                    r.rect();
                    const int x = r.i32(), y = r.i32(), w = r.i32(), h = r.i32();
                    // Only the destination rectangle is used, filled with the painter's current
                    // brush.
                    figure([rc = QRect(x, y, w, h)](QPainter& p) { p.fillRect(rc, p.brush()); });
                    break;
                }
                case FRAMERGN: {
                    const QRect rc = r.rect();
                    // The outline is drawn with a one-pixel pen in the brush's colour, and the pen
                    // and brush are put back afterwards.
                    figure([rc](QPainter& p) {
                        const QPen pen = p.pen();
                        const QBrush brush = p.brush();
                        p.setPen(QPen(brush.color(), 0));
                        p.setBrush(Qt::NoBrush);
                        p.drawRect(QRect(rc.topLeft(), QSize(rc.width() - 1, rc.height() - 1)));
                        p.setPen(pen);
                        p.setBrush(brush);
                    });
                    break;
                }
                case SETPIXELV: {
                    const QPoint at = r.pt();
                    // The pixel is drawn with a temporary one-pixel pen of its own colour; the
                    // current pen is restored.
                    figure([at, c = colour(r.u32())](QPainter& p) {
                        const QPen pen = p.pen();
                        p.setPen(QPen(c, 0));
                        p.drawPoint(at);
                        p.setPen(pen);
                    });
                    break;
                }
                case EXTTEXTOUTW: {
                    // The bounds, graphics mode and two scale factors are skipped.
                    r.rect();
                    r.u32(), r.f32(), r.f32();
                    const QPoint ref = r.pt();
                    const uint32_t chars = r.u32(), offString = r.u32(), options = r.u32();
                    const QRect rc = r.rect();
                    QString text;
                    // The string offset counts from the record's start, so the 8 header bytes are
                    // subtracted; the loop stops at the count or at the end of the payload.
                    for (uint32_t i = 0; i < chars && offString - 8 + i * 2 + 2 <= size - 8; ++i)
                        text += QChar(qFromLittleEndian<uint16_t>(r.d + (offString - 8) + i * 2));
                    const QRect clip(rc.topLeft(), QSize(rc.right() - rc.left(), rc.bottom() - rc.top()));
                    // Captures by value, so the text colour and escapement are those current when
                    // the record was decoded. The reference point is taken as the top of the text,
                    // so the baseline lies one ascent below it.
                    figure([=](QPainter& p) {
                        const QPen pen = p.pen();
                        p.setPen(textColour);
                        if (options & ETO_OPAQUE) p.fillRect(clip, p.background());
                        const QFontMetrics fm(p.font());
                        if (escapement != 0) {
                            p.save();
                            p.translate(ref);
                            // Escapement is in tenths of a degree, counter-clockwise, so 900 turns
                            // the text by -90 degrees in Qt's clockwise rotation.
                            p.rotate(-escapement / 10.0);
                            p.drawText(0, fm.ascent(), text);
                            p.restore();
                        } else if (options & ETO_CLIPPED) {
                            p.save();
                            p.setClipRect(clip, Qt::IntersectClip);
                            p.drawText(ref.x(), ref.y() + fm.ascent(), text);
                            p.restore();
                        } else {
                            p.drawText(ref.x(), ref.y() + fm.ascent(), text);
                        }
                        p.setPen(pen);
                    });
                    break;
                }
                default: break;
            }
        }
    }

    QSize size_;
    // Closures in record order; state ops and figures are interleaved, so their order must be
    // kept.
    std::vector<Op> ops_;
    size_t figures_ = 0;
};
