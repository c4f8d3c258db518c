#pragma once
// TCanvas: a drawing surface with Windows GDI semantics on top of QPainter. Every shape,
// network, ruler and printed page draws through it, on a screen backing image, a bitmap,
// a printer or a test image alike. Coordinates are logical units: a logical point p lands on
// device pixel WorldTransform(p) - WindowOrg, rounded to the nearest pixel. Antialiasing is off.
//
// On images (and backing images) the canvas rasterises every figure itself so that the pixel
// rules below hold exactly and each pixel of one figure is written once (so not-xor drawn
// twice restores the image). On devices without raster operations (printers, PDF, pictures)
// it draws the same geometry with QPainter, and every pen mode but pmNop falls back to copy.
//
// Pixel rules:
//  - Pens of width 0 or 1 are one device pixel wide whatever the transform. Styled one-pixel
//    pens step along the line pixel by pixel, starting "on", the pattern running on through
//    every segment of one call: psDot 1 on 1 off, psDash 6 on 2 off, psDashDot 3-2-1-2,
//    psDashDotDot 3-1-1-1-1-1. A pen wider than 1 draws every dashed style solid, with round
//    ends and joins, its width in logical units.
//  - Filling covers the pixels whose top-left corner lies inside the figure (left and top
//    edges in, right and bottom out).
//  - Background: gaps of styled pens and of hatches are painted in the background colour when
//    the mode is opaque and left alone when transparent. As the platform's canvas does, the
//    brush sets both: a solid brush means opaque in the brush colour, any other brush
//    transparent. SetBkMode / SetBkColor override that until the brush next changes.
//  - Hatches are 8x8 patterns aligned to device pixel (0, 0): bsHorizontal y%8==0,
//    bsVertical x%8==0, bsFDiagonal "\" (x-y)%8==0, bsBDiagonal "/" (x+y)%8==7, and the
//    two crosses.
//  - Pen modes apply to the outline and to the brush; text and pictures are always copied.
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "graphics.h"
#include "types.h"

class QPaintDevice;
class TEmfRecorder;

// World transform as GDI's XFORM: x' = x*eM11 + y*eM21 + eDx, y' = x*eM12 + y*eM22 + eDy.
struct TXForm {
    double eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
    bool isIdentity() const {
        return eM11 == 1 && eM12 == 0 && eM21 == 0 && eM22 == 1 && eDx == 0 && eDy == 0;
    }
};

// DrawText format flags (the platform's values).
enum : unsigned {
    DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_TOP = 0x0, DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40,
    DT_NOCLIP = 0x100, DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800, DT_EDITCONTROL = 0x2000,
};

enum TBkMode { bkTransparent = 1, bkOpaque = 2 };

// The Qt font for a platform font: family through Qt's substitutions ("宋体" -> a CJK font,
// see platform::installFontSubstitutions), pixel size from Height (negative: character
// height; positive: cell height), style bits, fixed pitch.
QFont toQFont(const TFont& font);

// The text cell of a font: TextOut puts the cell's top at y and the baseline `ascent` below.
// CJK fonts get the cell of the platform's own CJK faces, exactly the character height
// (baseline at 0.88 of it), not Qt's taller line: a 12-pixel "宋体" line is 12 pixels, as the
// programs' layouts expect. Other fonts use Qt's ascent and descent.
struct TextCell {
    int ascent;
    int height;
};
TextCell textCell(const QFont& font, const QPaintDevice* device = nullptr);

class TCanvas {
public:
    // Draws on any paint device (image, printer, picture). The device must outlive the canvas
    // and must have no other active painter.
    explicit TCanvas(QPaintDevice* device);
    // Records instead of drawing: each drawing call becomes metafile records (emf_record.h).
    // Text is measured at 96 pixels per inch; Pixel reads nothing. The recorder must outlive
    // the canvas.
    explicit TCanvas(TEmfRecorder& recorder);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // The current objects; drawing calls use their state at the time of the call.
    TPen& Pen() { return pen_; }
    TBrush& Brush() { return brush_; }
    TFont& Font() { return font_; }

    // Background mode and colour in effect (see "Background" above).
    void SetBkMode(TBkMode m);
    TBkMode BkMode() const;
    void SetBkColor(TColor c);
    TColor BkColor() const;

    // Lines: LineTo leaves out its end pixel and moves the pen position there; Polyline
    // leaves out the last point's pixel and does not use or move the pen position.
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    TPoint PenPos() const { return penPos_; }
    void Polyline(std::span<const TPoint> pts);
    void PolyBezier(std::span<const TPoint> pts);  // 1 + 3n points; leaves out the end pixel
    void Polygon(std::span<const TPoint> pts);     // alternate fill with the brush, outlined
    // Several polygons filled together (alternate rule across all of them), each outlined.
    void PolyPolygon(std::span<const std::vector<TPoint>> polys);

    // Closed figures with GDI extents: a one-pixel outline covers (l, t) .. (r - 1, b - 1);
    // with psClear the fill alone covers (l, t) .. (r - 2, b - 2); a wide pen is centred on the
    // one-pixel outline, and with psInsideFrame it stays inside (l, t) .. (r - 1, b - 1).
    void Rectangle(int l, int t, int r, int b);
    void Rectangle(const TRect& rc) { Rectangle(rc.Left, rc.Top, rc.Right, rc.Bottom); }
    void Ellipse(int l, int t, int r, int b);
    void Ellipse(const TRect& rc) { Ellipse(rc.Left, rc.Top, rc.Right, rc.Bottom); }
    void RoundRect(int l, int t, int r, int b, int cornerW, int cornerH);
    // Elliptic arc of the box from the radial through (x3, y3) counter-clockwise on the screen
    // to the radial through (x4, y4); equal radials draw the whole ellipse. Pie closes the arc
    // through the centre, Chord with a straight line; both are filled.
    void Arc(int l, int t, int r, int b, int x3, int y3, int x4, int y4);
    void Pie(int l, int t, int r, int b, int x3, int y3, int x4, int y4);
    void Chord(int l, int t, int r, int b, int x3, int y3, int x4, int y4);
    void FillRect(const TRect& rc);   // brush only, copy mode, no outline, right/bottom exclusive
    void FrameRect(const TRect& rc);  // one-pixel frame in the brush colour, copy mode

    // Text. TextOut puts the top-left of the text cell at (x, y); the font's escapement turns
    // the text counter-clockwise about that point. In opaque mode the cell is filled with the
    // background colour first. The pen position moves to the end of the text.
    void TextOut(int x, int y, const QString& text);
    // Text at (x, y) clipped to rc; a brush other than bsClear fills rc first.
    void TextRect(const TRect& rc, int x, int y, const QString& text);
    int TextWidth(const QString& text);
    int TextHeight(const QString& text);  // the font's cell height (see textCell)
    // The platform's DrawText: returns the text height (with DT_VCENTER/DT_BOTTOM on one line:
    // the offset from rc.Top to the bottom of the text); with DT_CALCRECT nothing is drawn and
    // rc's right and bottom become the extent of the laid-out text. Line breaks are CR LF, CR
    // or LF; a break at the very end starts no further line (an empty text is one empty
    // line). DT_WORDBREAK breaks at spaces and between CJK characters; with DT_EDITCONTROL a word wider than the rectangle is broken
    // between characters and a partly visible last line is not drawn. Without DT_NOPREFIX "&x"
    // shows x underlined and "&&" shows "&".
    int DrawText(const QString& text, TRect& rc, unsigned format);

    // Pictures, copied (no pen mode), with the world transform and window origin.
    void Draw(int x, int y, const QImage& image);
    void StretchDraw(const TRect& rc, const QImage& image);
    void StretchDraw(const QRectF& rc, const QImage& image);  // a part of a larger picture
    void CopyRect(const TRect& dest, const QImage& source, const TRect& sourceRect);

    // Pixels in logical coordinates (image devices only; elsewhere reads give clNone and
    // writes do nothing). SetPixel copies whatever the pen mode.
    TColor Pixel(int x, int y) const;
    void SetPixel(int x, int y, TColor c);

    // Transform, window origin and clipping.
    void SetWorldTransform(const TXForm& xf);
    void ResetWorldTransform() { SetWorldTransform(TXForm{}); }
    TXForm WorldTransform() const { return xform_; }
    void SetWindowOrg(int x, int y);  // logical (x, y) maps to device (0, 0)
    TPoint WindowOrg() const { return windowOrg_; }
    void SetClipRect(const TRect& deviceRect);  // in device pixels, like a selected clip region
    void IntersectClipRect(const TRect& logicalRect);
    void ClearClip();
    // The smallest logical rectangle holding everything that can still be drawn (GDI's clip
    // box): the device, or its clip, mapped back through the transform.
    TRect ClipBox() const;
    // The clip in device pixels; none when the whole device is drawable.
    std::optional<QRect> DeviceClip() const { return clip_; }

    QPaintDevice* Device() const { return device_; }
    // For callers that must draw what GDI cannot. Its transform, pen, brush and composition
    // mode are whatever the last canvas call left; set what you need.
    QPainter& Painter() {
        ownClip_ = false;  // its clip may now differ from the canvas's: no direct pixel writes
        painterFont_ = 0;
        return painter_;
    }
    // Logical -> device mapping (world transform, then window origin).
    QTransform DeviceTransform() const;
    // Wide-pen outlines of lines drawn before are reused (on by default; the same lines give
    // the same outline). Off strokes every figure afresh, to compare the two.
    static void SetReuseWideOutlines(bool on);
    // Wide curves are stroked only where they can reach the device (on by default; the same
    // pixels). Off strokes every curve whole, to compare the two.
    static void SetCutWideCurves(bool on);

    struct Figure;  // geometry of one drawing call (canvas.cpp)
    struct Ink;     // pen, brush and background that one drawing call uses

private:
    Ink currentInk() const;
    void drawFigure(const Figure& fig);
    void drawFigure(const Figure& fig, const Ink& ink);
    void rasterFigure(const Figure& fig, const Ink& ink);
    void vectorFigure(const Figure& fig, const Ink& ink);
    // Sets the painter's transform only when it differs (a recording stores every change).
    void setPainterTransform(const QTransform& t);
    void textAt(double x, double y, const QString& text, bool opaqueCell);
    struct TextFont;
    struct TextLayout;
    const TextFont& textFont();
    TextLayout layOut(const QString& source, unsigned format, double maxWidth);
    double advance(const QString& text);  // the font's horizontal advance, remembered
    std::optional<QPoint> pixelShift() const;
    // kind 0 ellipse / rounded rectangle (corner half extents rx, ry), 1 arc, 2 pie, 3 chord.
    void ringFigure(int l, int t, int r, int b, double rx, double ry, int kind, QPoint p3,
                    QPoint p4);
    QRect deviceBounds() const;
    QRect deviceRect() const;  // the whole device (or the recording's size)
    void init();
    void setPainterMode(TPenMode mode);
    // The image to write a figure's pixels to directly in this mode, if the device allows.
    QImage* directImage(TPenMode mode) const;
    QPaintDevice* device_;
    QPainter painter_;
    bool raster_ = false;
    bool ownClip_ = true;  // the painter's clip is the canvas's clip_ (or none)
    TPen pen_;
    TBrush brush_;
    TFont font_;
    std::optional<TBkMode> bkMode_;
    std::optional<TColor> bkColor_;
    TPoint penPos_;
    TXForm xform_;
    TPoint windowOrg_;
    std::optional<QRect> clip_;  // device pixels; none = whole device
    std::unique_ptr<TextFont> textFont_;  // cache of the font's Qt form
    uint64_t textFontMade_ = 0;           // how many times textFont_ was made
    uint64_t painterFont_ = 0;            // the textFontMade_ the painter's font is, 0 unknown
    TEmfRecorder* recorder_ = nullptr;
    std::unique_ptr<QImage> scratch_;     // a recording canvas measures text on it
    const QRect* textClip_ = nullptr;     // DrawText's clip while it records its lines
};

// The persistent window surface of a drawing control: an image the size of the viewport that
// paints render into and immediate drawing (rubber bands in not-xor) goes to, so that the
// paint event only copies it out. Only one canvas may be open on it at a time.
class TBackingImage {
public:
    TBackingImage() = default;
    explicit TBackingImage(QSize size, TColor fill = clWhite) { Resize(size, fill); }

    // New size; the part of the old content that still fits stays at the top-left, the rest
    // is filled. Returns whether the size changed.
    bool Resize(QSize size, TColor fill = clWhite);
    QSize Size() const { return image_.size(); }
    const QImage& Image() const { return image_; }
    QImage& Image() { return image_; }

    // A fresh canvas: identity transform, copy mode, no clip, default pen/brush/font.
    std::unique_ptr<TCanvas> OpenCanvas();
    // Copies the rectangle (device pixels) of the image to the same place of a painter,
    // for a widget's paint event.
    void PaintTo(QPainter& painter, const QRect& rect) const;

private:
    QImage image_;
};
