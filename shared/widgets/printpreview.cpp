/*
 * Cuts a screen-scale picture into a grid of printer pages and shows one page at a time on a paper
 * sheet inside a scroll area. CalcPages converts the printer's print rectangle into screen pixels
 * and sets the grid; it must run again whenever the picture or the paper changes. MakePageBitmap
 * copies one grid cell onto a white bitmap. PaperPaint draws that bitmap on the sheet at the
 * current zoom, and Print draws the same bitmaps stretched to the printer's print rectangle. A
 * resize, a zoom state or a margin change refits the zoom and recentres the sheet through
 * resizeHandling and CenterPaper.
 */
#include "printpreview.h"

#include <QFrame>
#include <QPrinter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <vector>

#include "app.h"
#include "canvas.h"
#include "pdftext.h"
#include "printer.h"
#include "rounding.h"

namespace {
const int kScrollMargin = 8;  // kept between the sheet and the scrolled area's edge
const char* const kPrintTitle = "打印图形";
const char* const kCannotStart = "不能初始化打印机！";
const char* const kNoPrintArea = "页边距太大，纸张上没有可以打印的地方！";
// The page shrunk to a smaller sheet the way the platform's default stretch mode does it: the
// pixels that fall together are ANDed, so thin dark lines on white survive at low zooms.
QImage shrinkKeepingLines(const QImage& src, int dw, int dh) {
    // Both images are taken as 32-bit pixels, which holds for PageBitmap (Format_RGB32).
    const int sw = src.width(), sh = src.height();
    QImage out(dw, dh, QImage::Format_RGB32);
    std::vector<uint32_t> row(static_cast<size_t>(sw));
    // Maps destination index i to the source range [a, b). For example, shrinking 10 rows to 4
    // gives [0,2), [2,5), [5,7) and [7,10). The range always holds at least one pixel, even when
    // that axis is enlarged.
    auto span = [](int i, int from, int to) {
        const int a = static_cast<int>(int64_t(i) * from / to);
        const int b = static_cast<int>(int64_t(i + 1) * from / to);
        return std::pair{a, std::max(b, a + 1)};
    };
    for (int y = 0; y < dh; ++y) {
        const auto [y0, y1] = span(y, sh, dh);
        // The row starts all ones (white), so ANDing can only darken it; any dark source pixel in
        // the band wins.
        std::fill(row.begin(), row.end(), 0xFFFFFFFFu);
        for (int sy = y0; sy < std::min(y1, sh); ++sy) {
            const auto* line = reinterpret_cast<const uint32_t*>(src.constScanLine(sy));
            for (int x = 0; x < sw; ++x) row[x] &= line[x];
        }
        auto* o = reinterpret_cast<uint32_t*>(out.scanLine(y));
        for (int x = 0; x < dw; ++x) {
            const auto [x0, x1] = span(x, sw, dw);
            uint32_t v = 0xFFFFFFFFu;
            for (int sx = x0; sx < std::min(x1, sw); ++sx) v &= row[sx];
            o[x] = v;
        }
    }
    return out;
}

}  // namespace

// The content widget is not resized by the scroll area; CenterPaper sizes it so that it can
// outgrow the viewport and scroll.
TQMRPrintPreview::TQMRPrintPreview(QWidget* parent) : QScrollArea(parent) {
    resize(185, 81);
    content_ = new QWidget;
    content_->setAutoFillBackground(true);
    setWidget(content_);
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PrintPaper = new TQMRPrintPaper(content_);
    PrintPaper->OnPaint = [this](TCanvas& c) { PaperPaint(c); };
    PrintPaper->OnZoomChanged = [this] { DoZoomChanged(); };
    // This must follow the creation of PrintPaper, because SetColor repaints it.
    SetColor(clBtnShadow);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
}

TQMRPrintPreview::~TQMRPrintPreview() = default;

void TQMRPrintPreview::SetBorderStyle(TBorderStyle v) {
    borderStyle_ = v;
    setFrameStyle(v == bsSingle ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
}

void TQMRPrintPreview::SetColor(TColor v) {
    color_ = v;
    // The sheet inherits it for the corners outside paper and shadow.
    QPalette pal = content_->palette();
    pal.setColor(QPalette::Window, toQColor(v));
    content_->setPalette(pal);
    viewport()->setPalette(pal);
    PrintPaper->update();
}

void TQMRPrintPreview::SetPicture(const QImage& picture) {
    picture_ = picture;
    PictureWidth = picture_.width();
    PictureHeight = picture_.height();
    CalcPages();
}

void TQMRPrintPreview::SetMinMargin(int v) {
    // For example, -3 becomes 0; the value is used twice in resizeHandling, once per side.
    v = std::clamp(v, 0, 65535);
    if (v == minMargin_) return;
    minMargin_ = v;
    resizeHandling();
}

void TQMRPrintPreview::SetZoomState(TZoomState s) {
    if (s == zoomState_) return;
    zoomState_ = s;
    resizeHandling();
}

int TQMRPrintPreview::Zoom() const { return PrintPaper->Zoom(); }

void TQMRPrintPreview::SetZoom(int v) {
    if (v == PrintPaper->Zoom()) return;
    // An explicit zoom leaves any fit state, so later resizes keep this zoom.
    zoomState_ = zsZoomOther;
    PrintPaper->SetZoom(v);
    resizeHandling();
}

void TQMRPrintPreview::SetPageIndex(int k) {
    // k is used as given; the frame's commands keep it within 0..PageCount-1, and drawing clamps
    // it.
    if (k == PageIndex) return;
    PageIndex = k;
    PrintPaper->update();
    DoPaperChanged();
}

TPoint TQMRPrintPreview::PagePos(int k) const {
    // Pages run row by row. With Cols 3, page 5 is column 2 of row 1, at (2*PageWidth,
    // PageHeight).
    return {(k % Cols) * PageWidth, (k / Cols) * PageHeight};
}

void TQMRPrintPreview::CalcPages() {
    const TRect r = PrintPaper->GetPrintRect();
    const TQMRPaper& p = PrintPaper->Paper();
    const int ppi = platform::screenPixelsPerInch();
    // Printer pixels are scaled to screen pixels. For example, 4800 px at 600 dpi on a 96 ppi
    // screen gives 768.
    PageWidth = std::max(0, MulDiv(r.Width(), ppi, p.LogPixelsX));
    PageHeight = std::max(0, MulDiv(r.Height(), ppi, p.LogPixelsY));
    if (PageWidth == 0 || PageHeight == 0) {
        // Margins that leave nothing to print divide nothing: one empty page.
        PageWidth = PageHeight = 0;
        Cols = Rows = 1;
    } else {
        // The count is rounded up, so a partial cell is a page. A picture 2000 px wide with 768 px
        // pages gives 3 columns.
        Cols = std::max(1, PictureWidth / PageWidth + (PictureWidth % PageWidth ? 1 : 0));
        Rows = std::max(1, PictureHeight / PageHeight + (PictureHeight % PageHeight ? 1 : 0));
    }
    PageCount = Rows * Cols;
    PageIndex = 0;
    DoInitializeParameter();
    PrintPaper->update();
}

void TQMRPrintPreview::MakePageBitmap(int k) {
    k = std::clamp(k, 0, PageCount - 1);
    if (PageWidth <= 0 || PageHeight <= 0) {
        PageBitmap = QImage();
        return;
    }
    // The bitmap is reallocated only when the page size changes.
    if (PageBitmap.size() != QSize(PageWidth, PageHeight))
        PageBitmap = QImage(PageWidth, PageHeight, QImage::Format_RGB32);
    // The white fill blanks the parts of the last row or column that lie past the picture.
    PageBitmap.fill(Qt::white);
    const TPoint pos = PagePos(k);
    TCanvas c(&PageBitmap);
    // Drawing the picture at minus the cell's origin brings that cell to the bitmap's corner.
    c.Draw(-pos.X, -pos.Y, picture_);
}

void TQMRPrintPreview::PaperPaint(TCanvas& canvas) {
    const TPoint p = PagePos(PageIndex);
    MakePageBitmap(PageIndex);
    const TRect v = PrintPaper->GetValidRect();
    // Shrinking on either axis uses the AND shrink, so thin lines do not vanish; otherwise a plain
    // stretch is used.
    if (!PageBitmap.isNull() && v.Width() > 0 && v.Height() > 0 &&
        (v.Width() < PageBitmap.width() || v.Height() < PageBitmap.height()))
        canvas.Draw(v.Left, v.Top, shrinkKeepingLines(PageBitmap, v.Width(), v.Height()));
    else
        canvas.StretchDraw(v, PageBitmap);
    // The picture's outline as seen from this page: its edges on this page show dotted.
    const int z = PrintPaper->Zoom();
    const TRect o = TRect(0, 0, PictureWidth, PictureHeight).Offset(v.Left - p.X, v.Top - p.Y);
    // The clear brush keeps the page visible inside the dotted outline.
    canvas.Brush().SetStyle(bsClear);
    canvas.Pen().SetStyle(psDot);
    canvas.Pen().SetWidth(1);
    canvas.Rectangle(MulDiv(o.Left, z, 100), MulDiv(o.Top, z, 100), MulDiv(o.Right, z, 100),
                     MulDiv(o.Bottom, z, 100));
}

void TQMRPrintPreview::PrinterSetupChanged() {
    // The paper metrics must be refreshed first, because CalcPages reads the print rectangle and
    // resolution from them.
    PrintPaper->RefreshFromPrinter();
    CalcPages();
    resizeHandling();
}

void TQMRPrintPreview::Print(int first, int last) {
    const TRect r = PrintPaper->GetPrintRect();
    // This check runs before the job starts, so a sheet without a print area never opens a print
    // job.
    if (PageWidth <= 0 || PageHeight <= 0 || r.IsEmpty())
        throw platform::UserError(QString::fromUtf8(kNoPrintArea));
    platform::TPrinter& printer = platform::printer();
    QPrinter& device = printer.Device();
    device.setDocName(QString::fromUtf8(kPrintTitle));
    // The destructor clears the title on every exit from Print, including throws.
    struct ResetTitle {
        QPrinter& device;
        ~ResetTitle() { device.setDocName(QString()); }
    } resetTitle{device};
    const TQMRPaper& metrics = PrintPaper->Paper();
    {
        TCanvas canvas(&device);
        if (!canvas.Painter().isActive())
            throw platform::UserError(QString::fromUtf8(kCannotStart));
        // The device starts at the sheet's corner; the print rectangle at the printable area's.
        canvas.SetWindowOrg(-metrics.PhysicalOffsetX, -metrics.PhysicalOffsetY);
        // For example, Print(1, 3) draws k = 0, 1, 2 and starts a new page after 0 and 1 only, so
        // no blank sheet follows.
        for (int k = first - 1; k <= last - 1; ++k) {
            MakePageBitmap(k);
            canvas.StretchDraw(r, PageBitmap);
            if (k < last - 1 && !device.newPage())
                throw platform::UserError(QString::fromUtf8(kCannotStart));
        }
    }
    // The job ends with the canvas; a PDF it wrote gets its text put right.
    if (!platform::MendPrintedPdf(device))
        throw platform::UserError(QStringLiteral("无法写入打印文件“%1”。").arg(device.outputFileName()));
}

void TQMRPrintPreview::DoInitializeParameter() {
    if (OnInitializeParameter) OnInitializeParameter();
}
void TQMRPrintPreview::DoPaperChanged() {
    if (OnPaperChenged) OnPaperChenged();
}
void TQMRPrintPreview::DoZoomChanged() {
    if (OnZoomChanged) OnZoomChanged();
}

void TQMRPrintPreview::resizeEvent(QResizeEvent* event) {
    // The base class runs first, so the viewport has its new size before the sheet is refitted.
    QScrollArea::resizeEvent(event);
    resizeHandling();
}

void TQMRPrintPreview::resizeHandling() {
    // A fit state refits to the widget less 8 and both margins. For example, 600×400 with margin 8
    // gives 576×376. zsZoomOther keeps the zoom.
    if (zoomState_ != zsZoomOther)
        PrintPaper->ZoomToSpace(zoomState_, width() - 8 - 2 * minMargin_,
                                height() - 8 - 2 * minMargin_);
    CenterPaper();
}

void TQMRPrintPreview::CenterPaper() {
    // Scrolling back to the origin first makes the move below land in content coordinates.
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    const int m = kScrollMargin;
    const int sw = PrintPaper->width(), sh = PrintPaper->height();
    // The client area without scroll bars, less a bar where the sheet overflows the other way.
    QSize client = maximumViewportSize();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const bool wide = sw + 2 * m > client.width(), tall = sh + 2 * m > client.height();
    // A horizontal bar takes height and a vertical bar takes width from the other direction.
    if (wide) client.rheight() -= bar;
    if (tall) client.rwidth() -= bar;
    // A sheet that fits is centred; otherwise it keeps the margin. With a client width of 500, a
    // 300 px sheet sits at 100, while a 600 px sheet sits at 8 and the content grows to 616, which
    // scrolls.
    const int left = client.width() >= sw + 2 * m ? (client.width() - sw) / 2 : m;
    const int top = client.height() >= sh + 2 * m ? (client.height() - sh) / 2 : m;
    content_->resize(std::max(client.width(), left + sw + m), std::max(client.height(), top + sh + m));
    PrintPaper->move(left, top);
}
