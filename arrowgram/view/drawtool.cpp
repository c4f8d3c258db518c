/*
 * Canvas drawing routines for the network picture. Each one sets the pen or brush for one kind of
 * mark, takes its shape from the geometry routines, draws it, and then resets the settings it
 * changed. Routines that change many settings copy the whole pen, or the pen and brush through
 * PenBrushKeeper; the others save and put back only the values they touch.
 */
#include "drawtool.h"

#include <utility>

#include "canvas.h"

namespace {

// Keeps the pen's and brush's settings and puts them back when the routine ends.
class PenBrushKeeper {
public:
    // The copies are taken at construction, so the destructor undoes every pen and brush change
    // made later in the scope, even on an early return.
    explicit PenBrushKeeper(TCanvas& c) : canvas_(c) {
        pen_.Assign(c.Pen());
        brush_.Assign(c.Brush());
    }
    ~PenBrushKeeper() {
        canvas_.Pen().Assign(pen_);
        canvas_.Brush().Assign(brush_);
    }
    PenBrushKeeper(const PenBrushKeeper&) = delete;
    PenBrushKeeper& operator=(const PenBrushKeeper&) = delete;

private:
    TCanvas& canvas_;
    TPen pen_;
    TBrush brush_;
};

void line(TCanvas& c, TPoint a, TPoint b) {
    c.MoveTo(a.X, a.Y);
    c.LineTo(b.X, b.Y);
}

void thinPen(TCanvas& c, TPenStyle style) {
    // pmCopy and width 1 make the marks draw as plain thin lines whatever mode and width the
    // caller left.
    c.Pen().SetMode(pmCopy);
    c.Pen().SetStyle(style);
    c.Pen().SetWidth(1);
}

}  // namespace

void DrawSolidLine(TCanvas& canvas, TPoint p1, TPoint p2) {
    const TPenStyle style = canvas.Pen().Style();
    canvas.Pen().SetStyle(psSolid);
    // The swap happens only when p1 is at or beyond p2 on both axes, so an axis-parallel line is
    // drawn from its lower coordinate.
    if (p1.X >= p2.X && p1.Y >= p2.Y) std::swap(p1, p2);
    line(canvas, p1, p2);
    canvas.Pen().SetStyle(style);
}

void DrawDotLine(TCanvas& canvas, TPoint p1, TPoint p2) {
    TPen kept;
    kept.Assign(canvas.Pen());
    if (kept.Width() != 1) {
        // Blank out what a thick line below would show, so the dots read on their own.
        canvas.Pen().SetStyle(psSolid);
        // The brush colour is used as the background for the blanking pass.
        canvas.Pen().SetColor(canvas.Brush().Color());
        line(canvas, p1, p2);
    }
    canvas.Pen().SetColor(kept.Color());
    thinPen(canvas, psDot);
    line(canvas, p1, p2);
    // Assigning the whole copy back also resets the style, mode and width that thinPen changed.
    canvas.Pen().Assign(kept);
}

void DrawWaveLine(TCanvas& canvas, TPoint p1, TPoint p2) {
    TPen kept;
    kept.Assign(canvas.Pen());
    const TPointList v = WaveVertices(p1, p2);
    thinPen(canvas, psSolid);
    // The colour depends only on whether p1 lies left of p2, not on the caller's pen.
    canvas.Pen().SetColor(WaveColor(p1, p2));
    canvas.Polyline(v);
    canvas.Pen().SetWidth(kept.Width());
    canvas.Pen().SetColor(kept.Color());
    canvas.Pen().SetStyle(kept.Style());
}

void DrawJumpArc(TCanvas& canvas, TPoint centre, bool vertical, int radius) {
    // Width and style are saved because thinPen changes them.
    const int width = canvas.Pen().Width();
    const TPenStyle style = canvas.Pen().Style();
    thinPen(canvas, psSolid);
    const TArcGeometry g = JumpArcGeometry(centre, vertical, radius);
    canvas.Arc(g.box.Left, g.box.Top, g.box.Right, g.box.Bottom, g.start.X, g.start.Y, g.end.X,
               g.end.Y);
    canvas.Pen().SetWidth(width);
    canvas.Pen().SetStyle(style);
}

void DrawArrowHead(TCanvas& canvas, TPoint centre, int direction, int halfWidth, int length,
                   int radius) {
    // The brush is changed as well as the pen, so both are kept; the triangle is filled in the
    // pen's own colour.
    PenBrushKeeper keep(canvas);
    thinPen(canvas, psSolid);
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(canvas.Pen().Color());
    const auto pts = ArrowHeadPoints(centre, direction, halfWidth, length, radius);
    canvas.Polygon(pts);
}

void DrawAlignedText(TCanvas& canvas, const TRect& rc, const QString& text, int hAlign,
                     int vAlign) {
    const TBrushStyle style = canvas.Brush().Style();
    // A clear brush lets the background show around the glyphs; the caller's brush style is put
    // back afterwards.
    canvas.Brush().SetStyle(bsClear);
    const TPoint o = AlignedTextOrigin(rc, canvas.TextWidth(text), canvas.TextHeight(text),
                                       hAlign, vAlign);
    canvas.TextRect(rc, o.X, o.Y, text);
    canvas.Brush().SetStyle(style);
}

void DrawFramedText(TCanvas& canvas, const TRect& rc, const QString& text, int hAlign,
                    int vAlign, TColor frameColor) {
    const TPoint o = AlignedTextOrigin(rc, canvas.TextWidth(text), canvas.TextHeight(text),
                                       hAlign, vAlign);
    canvas.TextRect(rc, o.X, o.Y, text);
    // The text is drawn before this check, so a colour of -1 still prints it and only skips the
    // frame.
    if (frameColor == TColor(-1)) return;
    // Colouring a clear brush would make it solid; keep the caller's style as well.
    PenBrushKeeper keep(canvas);
    canvas.Brush().SetColor(frameColor);
    // Right and bottom are widened by one so the frame also encloses rc's far edges.
    canvas.FrameRect({rc.Left, rc.Top, rc.Right + 1, rc.Bottom + 1});
}

void DrawCenteredText(TCanvas& canvas, TPoint p, const QString& text) {
    const TBrushStyle style = canvas.Brush().Style();
    canvas.Brush().SetStyle(bsClear);
    const int w = canvas.TextWidth(text);
    const int h = canvas.TextHeight(text);
    // Going back half the text size from p centres the text on p, with one extra pixel to the
    // right.
    canvas.TextOut(p.X - w / 2 + 1, p.Y - h / 2, text);
    canvas.Brush().SetStyle(style);
}
