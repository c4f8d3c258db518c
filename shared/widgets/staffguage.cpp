/*
 * Turns ruler marks into drawing and hosts the ruler panel. Each Paint*Ruler function measures
 * label widths with the canvas's current font at zero escapement and builds the marks with the
 * rulermarks functions. paintMarks then fills the white strip, writes the labels turned by the
 * given escapement and draws the black tick polyline last, so it lies over the text cells.
 * TQStaffGuage fills itself with its colour, loads its font and hands the canvas to OnPaint.
 */
#include "staffguage.h"

#include <QPaintEvent>

#include "canvas.h"

namespace {
void paintMarks(TCanvas& c, const TRulerMarks& m, int escapement) {
    c.Brush().SetColor(clWhite);
    c.Brush().SetStyle(bsSolid);
    c.Pen().SetColor(clWhite);
    c.Pen().SetStyle(psSolid);
    c.Pen().SetMode(pmCopy);
    c.Pen().SetWidth(1);
    c.Rectangle(m.strip);
    // Set only after the marks are built, so every width was measured unrotated.
    c.Font().SetEscapement(escapement);
    // Labels stand on the white strip; drawn opaque, the taller cells of the CJK fonts here
    // would cover the ruler's edge below the baseline with white patches.
    c.SetBkMode(bkTransparent);
    for (const TRulerLabel& l : m.labels) c.TextOut(l.at.X, l.at.Y, l.text);
    c.Pen().SetColor(clBlack);
    c.Polyline(m.line);
}
}  // namespace

void PaintHorizontalRuler(TCanvas& c, int thickness, const TRulerScale& scale) {
    c.Font().SetEscapement(0);
    const TRulerMarks m = horizontalRulerMarks(thickness, scale, [&c](const QString& t) { return c.TextWidth(t); });
    paintMarks(c, m, 0);
}

void PaintVerticalRuler(TCanvas& c, int thickness, const TRulerScale& scale) {
    c.Font().SetEscapement(0);
    const TRulerMarks m = verticalRulerMarks(thickness, scale, [&c](const QString& t) { return c.TextWidth(t); });
    paintMarks(c, m, 900);
}

TQStaffGuage::TQStaffGuage(QWidget* parent) : QWidget(parent) {}

void TQStaffGuage::SetColor(TColor c) {
    if (c == color_) return;
    color_ = c;
    update();
}

void TQStaffGuage::DoPaint(TCanvas& canvas) {
    if (OnPaint) OnPaint(this, canvas);
}

void TQStaffGuage::paintEvent(QPaintEvent*) {
    TCanvas canvas(this);
    canvas.Brush().SetColor(color_);
    canvas.Brush().SetStyle(bsSolid);
    canvas.FillRect({0, 0, width(), height()});
    canvas.Font().Assign(font_);
    DoPaint(canvas);
}
