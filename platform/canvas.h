#pragma once
// TCanvas: a drawing surface with Windows GDI semantics on top of QPainter. Every shape,
// network, ruler and printed page draws through it, on a screen backing image, a bitmap,
// a printer or a test image alike. Coordinates are device pixels (logical units = pixels,
// shifted by the window origin and mapped by the world transform). Antialiasing is off.
#include <QImage>
#include <QPainter>
#include <QString>
#include <memory>
#include <span>

#include "graphics.h"
#include "types.h"

class QPaintDevice;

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

class TCanvas {
public:
    // Draws on any paint device (image, printer, picture). The device must outlive the canvas.
    explicit TCanvas(QPaintDevice* device);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // The current objects; drawing calls use their state at the time of the call.
    TPen& Pen() { return pen_; }
    TBrush& Brush() { return brush_; }
    TFont& Font() { return font_; }

    // Background mode for text cells, styled pen gaps and hatch gaps; a solid brush behind
    // text is "opaque" in the brush colour (the platform's TextOut with a solid brush).
    void SetBkMode(TBkMode m) { bkMode_ = m; }
    TBkMode BkMode() const { return bkMode_; }
    void SetBkColor(TColor c) { bkColor_ = c; }

    // Lines: LineTo leaves out its end pixel; Polyline leaves out the last point's pixel.
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    TPoint PenPos() const { return penPos_; }
    void Polyline(std::span<const TPoint> pts);
    void PolyBezier(std::span<const TPoint> pts);  // 1 + 3n points
    void Polygon(std::span<const TPoint> pts);     // alternate fill with the brush, outlined

    // Closed figures with GDI extents: the outline covers (l, t) .. (r - 1, b - 1); a pen of
    // style psInsideFrame keeps a wide outline inside the box.
    void Rectangle(int l, int t, int r, int b);
    void Rectangle(const TRect& rc) { Rectangle(rc.Left, rc.Top, rc.Right, rc.Bottom); }
    void Ellipse(int l, int t, int r, int b);
    void RoundRect(int l, int t, int r, int b, int cornerW, int cornerH);
    // Elliptic arc of the box from the radial through (x3, y3) counter-clockwise to the radial
    // through (x4, y4); equal radials draw the whole ellipse.
    void Arc(int l, int t, int r, int b, int x3, int y3, int x4, int y4);
    void Pie(int l, int t, int r, int b, int x3, int y3, int x4, int y4);
    void Chord(int l, int t, int r, int b, int x3, int y3, int x4, int y4);
    void FillRect(const TRect& rc);   // brush only, no outline, right/bottom exclusive
    void FrameRect(const TRect& rc);  // one-pixel frame in the brush colour

    // Text. Escapement of the current font rotates the text counter-clockwise about (x, y).
    void TextOut(int x, int y, const QString& text);
    void TextRect(const TRect& rc, int x, int y, const QString& text);  // clipped to rc
    int TextWidth(const QString& text);
    int TextHeight(const QString& text);
    // The platform's DrawText: returns the text height; with DT_CALCRECT only rc is updated.
    int DrawText(const QString& text, TRect& rc, unsigned format);

    // Pictures.
    void Draw(int x, int y, const QImage& image);
    void StretchDraw(const TRect& rc, const QImage& image);

    // Pixels (image devices only; elsewhere reads give clNone and writes do nothing).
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

    QPaintDevice* Device() const { return device_; }
    QPainter& Painter() { return painter_; }  // for callers that must draw what GDI cannot

private:
    void applyPen(bool forOutline);
    void applyBrush();
    void applyFont();
    void applyTransform();
    QPaintDevice* device_;
    QPainter painter_;
    TPen pen_;
    TBrush brush_;
    TFont font_;
    TBkMode bkMode_ = bkOpaque;
    TColor bkColor_ = clWhite;
    TPoint penPos_;
    TXForm xform_;
    TPoint windowOrg_;
};
