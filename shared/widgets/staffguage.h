#pragma once
// The plan rulers: a plain panel whose painting is handed to its owner, and the drawing of
// the tick marks and labels the owner puts on it.
#include <QWidget>
#include <functional>

#include "colors.h"
#include "graphics.h"
#include "rulermarks.h"

class TCanvas;

// Draw the marks with the canvas's current font; widths are measured unrotated with it.
void PaintHorizontalRuler(TCanvas& canvas, int thickness, const TRulerScale& scale);
void PaintVerticalRuler(TCanvas& canvas, int thickness, const TRulerScale& scale);

// A borderless panel that paints its colour and then lets its owner draw.
class TQStaffGuage : public QWidget {
    Q_OBJECT
public:
    explicit TQStaffGuage(QWidget* parent = nullptr);

    TColor Color() const { return color_; }
    void SetColor(TColor c);
    TFont& Font() { return font_; }

    std::function<void(TQStaffGuage* sender, TCanvas& canvas)> OnPaint;

protected:
    virtual void DoPaint(TCanvas& canvas);
    void paintEvent(QPaintEvent* event) override;

private:
    TColor color_ = clBtnFace;
    TFont font_;
};
