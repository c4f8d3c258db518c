#pragma once
// TQMRPrintPreview: takes a whole drawing as one picture at screen scale, cuts it into printer
// pages, shows one page at a time on a printer sheet inside a scrolling area, zooms the sheet
// and prints any range of pages on the current printer.
#include <QImage>
#include <QScrollArea>

#include "papercontrol.h"

enum TShowStyle { ssSingle, ssDouble, ssAll };
enum TBorderStyle { bsNone, bsSingle };

class TQMRPrintPreview : public QScrollArea {
    Q_OBJECT
public:
    explicit TQMRPrintPreview(QWidget* parent = nullptr);
    ~TQMRPrintPreview() override;

    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle v);
    TColor Color() const { return color_; }
    void SetColor(TColor v);
    const QImage& Picture() const { return picture_; }
    // Takes the picture (shared, not copied) and recomputes the page grid.
    void SetPicture(const QImage& picture);
    int MinMargin() const { return minMargin_; }
    void SetMinMargin(int v);
    TShowStyle ShowStyle() const { return showStyle_; }
    void SetShowStyle(TShowStyle v) { showStyle_ = v; }
    TZoomState ZoomState() const { return zoomState_; }
    void SetZoomState(TZoomState s);
    int Zoom() const;
    void SetZoom(int v);

    TNotifyEvent OnInitializeParameter;  // the page grid was recomputed, page 0 current
    TNotifyEvent OnPaperChenged;         // the current page changed
    TNotifyEvent OnZoomChanged;

    TQMRPrintPaper* PrintPaper;
    QImage PageBitmap;
    int PictureWidth = 100, PictureHeight = 100;
    int PageWidth = 500, PageHeight = 500;  // printable area of one page, screen pixels
    int Cols = 1, Rows = 1;
    int PageCount = 1;
    int PageIndex = 0;

    void SetPageIndex(int k);
    TPoint PagePos(int k) const;
    void CalcPages();
    void MakePageBitmap(int k);
    void CenterPaper();
    // After the user changed the printer or its settings.
    void PrinterSetupChanged();
    // Pages first..last (1-based, inclusive) as one job on the current printer.
    void Print(int first, int last);

protected:
    virtual void DoInitializeParameter();
    virtual void DoPaperChanged();
    virtual void DoZoomChanged();
    void resizeEvent(QResizeEvent* event) override;

private:
    void PaperPaint(TCanvas& canvas);
    void resizeHandling();
    QWidget* content_;
    TBorderStyle borderStyle_ = bsSingle;
    TColor color_ = clBtnShadow;
    QImage picture_;
    int minMargin_ = 8;
    TShowStyle showStyle_ = ssAll;
    TZoomState zoomState_ = zsZoomToFit;
};
