#pragma once
// The on-screen sheet of paper that the print preview shows a printer page on: the current
// printer's metrics (TQMRPaper), a sheet with margins, border, shadow, zoom and corner marks
// whose client painting goes to an event (TQMRPaperControl), and a sheet that takes its size,
// orientation and unprintable edges from the current printer (TQMRPrintPaper). Paper lengths
// and margins are integers of 0.1 mm; screen lengths are pixels at the screen resolution.
#include <QWidget>
#include <functional>
#include <memory>

#include "colors.h"
#include "graphics.h"
#include "printer.h"
#include "types.h"

class TCanvas;

// How the preview sizes its sheet: not at all, to the width, to the height, or whole.
enum TZoomState { zsZoomOther, zsZoomToWidth, zsZoomToHeight, zsZoomToFit };

using platform::poLandscape;
using platform::poPortrait;
using platform::TPrinterOrientation;

// The current printer's device values, read on creation and on request.
class TQMRPaper {
public:
    TQMRPaper();
    virtual ~TQMRPaper() = default;

    int ScreenPrintWidth = 0;   // printable width in screen pixels at 100 %
    int LogPixelsX = 0;
    int PhysicalWidth = 0;
    int LogPixelsY = 0;
    int HorzSize = 0;           // printable width, mm
    int PhysicalHeight = 0;
    int VertSize = 0;           // printable height, mm
    int ScreenPrintHeight = 0;
    int PhysicalOffsetY = 0;
    int PhysicalOffsetX = 0;
    // Printable area in dots and the orientation, as the printer reports them.
    int PageWidth = 0;
    int PageHeight = 0;
    TPrinterOrientation Orientation = poPortrait;

    TNotifyEvent OnChange;

    void ReadPrinterMetrics();

protected:
    virtual void DoChange();
};

class TQMRPaperControl : public QWidget {
    Q_OBJECT
public:
    explicit TQMRPaperControl(QWidget* parent = nullptr);

    int PaperSize() const { return paperSize_; }
    int PaperWidth() const { return paperWidth_; }
    int PaperHeight() const { return paperHeight_; }
    TPrinterOrientation Orientation() const { return orientation_; }
    int LeftMargin() const { return leftMargin_; }
    int TopMargin() const { return topMargin_; }
    int RightMargin() const { return rightMargin_; }
    int BottomMargin() const { return bottomMargin_; }
    int LeftMarginNot() const { return leftMarginNot_; }
    int TopMarginNot() const { return topMarginNot_; }
    int RightMarginNot() const { return rightMarginNot_; }
    int BottomMarginNot() const { return bottomMarginNot_; }
    TColor PaperColor() const { return paperColor_; }
    TColor BorderColor() const { return borderColor_; }
    int BorderSize() const { return borderSize_; }
    TColor ShadowColor() const { return shadowColor_; }
    int ShadowSize() const { return shadowSize_; }
    bool ShowMapRect() const { return showMapRect_; }
    int Zoom() const { return zoom_; }
    bool Displaceed() const { return displaced_; }
    bool PaintValidRect() const { return paintValidRect_; }

    // Setters clamp first and do nothing when the value is unchanged.
    void SetPaperSize(int v);
    void SetPaperWidth(int v);
    void SetPaperHeight(int v);
    void SetOrientation(TPrinterOrientation v);
    void SetLeftMargin(int v);
    void SetTopMargin(int v);
    void SetRightMargin(int v);
    void SetBottomMargin(int v);
    void SetLeftMarginNot(int v);
    void SetTopMarginNot(int v);
    void SetRightMarginNot(int v);
    void SetBottomMarginNot(int v);
    void SetPaperColor(TColor v);
    void SetBorderColor(TColor v);
    void SetBorderSize(int v);
    void SetShadowColor(TColor v);
    void SetShadowSize(int v);
    void SetShowMapRect(bool v);
    void SetZoom(int v);
    void SetDisplaceed(bool v);
    void SetPaintValidRect(bool v);

    // Control pixels; with Displaceed both rectangles are moved so the valid one starts at 0.
    TPoint GetMapOrigin() const;
    virtual TRect GetPaperRect() const;
    virtual TRect GetValidRect() const;

    void UpdateBounds();
    // Sets Zoom so that the sheet fits a space of width a and height b (pixels).
    void ZoomToSpace(TZoomState kind, int a, int b);

    // Fired at the end of every paint with the canvas the sheet was painted on: origin at the
    // top-left inside the margins when Displaceed, clipped to that area when PaintValidRect.
    std::function<void(TCanvas& canvas)> OnPaint;
    TNotifyEvent OnPaperSizeChanged;
    TNotifyEvent OnZoomChanged;
    TNotifyEvent OnOrientationChanged;
    TNotifyEvent OnMarginChanged;

    // Renders the part `area` (control pixels) of the sheet as paint does, for paint and tests.
    // The image shares the control's drawing surface: copy it to keep it past the next paint.
    QImage Render(const QRect& area);

protected:
    virtual void DoPaperSizeChanged();
    virtual void DoZoomChanged();
    virtual void DoOrientationChanged();
    virtual void DoMarginChanged();
    void paintEvent(QPaintEvent* event) override;

    // Direct stores for a sheet that reads its printer: no clamp, no event.
    int paperSize_ = 4;
    int paperWidth_ = 2100;
    int paperHeight_ = 2970;
    TPrinterOrientation orientation_ = poLandscape;
    int leftMargin_ = 150, topMargin_ = 150, rightMargin_ = 150, bottomMargin_ = 150;
    int leftMarginNot_ = 0, topMarginNot_ = 0, rightMarginNot_ = 0, bottomMarginNot_ = 0;

private:
    void setUserMargin(int& field, int v);
    void setMarginNot(int& field, int v);
    QImage surface_;
    TColor paperColor_ = clWhite;
    TColor borderColor_ = clBlack;
    int borderSize_ = 1;
    TColor shadowColor_ = clBlack;
    int shadowSize_ = 3;
    bool showMapRect_ = true;
    int zoom_ = 50;
    bool displaced_ = true;
    bool paintValidRect_ = true;
};

class TQMRPrintPaper : public TQMRPaperControl {
    Q_OBJECT
public:
    explicit TQMRPrintPaper(QWidget* parent = nullptr);
    ~TQMRPrintPaper() override;

    const TQMRPaper& Paper() const { return *paper_; }
    // Paper size, orientation and unprintable edges from the printer's metrics.
    virtual void LoadFromPrinter();
    // The part of the printer page that prints, in dots of the printable area.
    virtual TRect GetPrintRect() const;
    // Reads the printer again (after a printer setup), ending in LoadFromPrinter.
    void RefreshFromPrinter();

private:
    std::unique_ptr<TQMRPaper> paper_;
};
