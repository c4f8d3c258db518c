/*
 * Checks the print preview: how a picture is cut into a grid of pages the size of the printable
 * area, and the page index and picture events. It also checks the fit zoom and centring of the
 * sheet and drawing at small zoom. Printing goes through the scripted printer, either to an error
 * for a page with no printable area or to a PDF file read back with pdfinfo and pdftoppm. Every
 * test sets up its printer before the preview is built, since the preview takes its page size from
 * it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>

#include "app.h"
#include "fakeprinter.h"
#include "printpreview.h"
#include "qtapp.h"

namespace {

// A4 portrait at 600 dpi with no unprintable edge: a page is 794 x 1123 screen pixels.
class PrintPreview : public ::testing::Test {
protected:
    void SetUp() override { printer.printer->FixedMetrics = printerMetrics(210, 297, 600, 600); }
    QApplication& app = testApp();  // before any printer is made
    ScopedPrinter printer;
};

QImage solid(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::gray);
    return img;
}

TEST_F(PrintPreview, CutsThePictureIntoAGridOfPages) {
    struct Case {
        int w, h;
        int cols, rows;
    };
    const Case cases[] = {
        {1588, 1123, 2, 1},  // exactly two pages wide
        {1589, 1123, 3, 1},  // one pixel more: a third, nearly white column
        {100, 100, 1, 1},    // smaller than a page
        {794, 1124, 1, 2},
    };
    TQMRPrintPreview preview;
    // Columns and rows are the picture size divided by the page size, rounded up: 1589 / 794 is
    // just over 2, so 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        preview.SetPicture(solid(c.w, c.h));
        EXPECT_EQ(preview.PageWidth, 794);
        EXPECT_EQ(preview.PageHeight, 1123);
        EXPECT_EQ(preview.Cols, c.cols);
        EXPECT_EQ(preview.Rows, c.rows);
        EXPECT_EQ(preview.PageCount, c.cols * c.rows);
    }
    preview.SetPicture(solid(1589, 1124));  // 3 x 2 pages
    // Pages are numbered across each row, then down: with 3 columns, page 2 is column 2 of row 0
    // and page 4 is column 1 of row 1.
    EXPECT_EQ(preview.PagePos(0), TPoint(0, 0));
    EXPECT_EQ(preview.PagePos(2), TPoint(1588, 0));
    EXPECT_EQ(preview.PagePos(4), TPoint(794, 1123));
    // The last column shows the picture's last pixel, then white.
    preview.MakePageBitmap(5);
    // Page 5 starts at (1588, 1123), the picture's last pixel, so only its top-left pixel is gray.
    EXPECT_EQ(preview.PageBitmap.size(), QSize(794, 1123));
    EXPECT_EQ(preview.PageBitmap.pixel(0, 0), QColor(Qt::gray).rgb());
    EXPECT_EQ(preview.PageBitmap.pixel(1, 0), QColor(Qt::white).rgb());
    EXPECT_EQ(preview.PageBitmap.pixel(0, 1), QColor(Qt::white).rgb());
    // An index out of range shows the nearest page.
    preview.MakePageBitmap(99);
    EXPECT_EQ(preview.PageBitmap.pixel(0, 0), QColor(Qt::gray).rgb());
}

TEST_F(PrintPreview, ANewPictureResetsThePageWithoutAPageEvent) {
    TQMRPrintPreview preview;
    std::string log;
    preview.OnInitializeParameter = [&] { log += 'I'; };
    preview.OnPaperChenged = [&] { log += 'P'; };
    preview.SetPicture(solid(3000, 100));
    preview.SetPageIndex(2);
    // Setting the same index again fires no page event.
    preview.SetPageIndex(2);
    EXPECT_EQ(log, "IP");
    preview.SetPicture(solid(3000, 100));
    // The new picture brings the index back to 0 and fires only the initialize event.
    EXPECT_EQ(preview.PageIndex, 0);
    EXPECT_EQ(log, "IPI");
}

TEST_F(PrintPreview, FitsAndCentresTheSheetUntilAZoomIsChosen) {
    TQMRPrintPreview preview;
    preview.SetPicture(solid(100, 100));
    int zoomEvents = 0;
    preview.OnZoomChanged = [&] { ++zoomEvents; };
    preview.show();
    // While the zoom state is fit, each resize recomputes the zoom.
    preview.resize(400, 500);
    const int small = preview.Zoom();
    zoomEvents = 0;
    preview.resize(800, 1000);
    const int large = preview.Zoom();
    EXPECT_GT(large, small);
    EXPECT_EQ(zoomEvents, 1);
    TQMRPrintPaper* sheet = preview.PrintPaper;
    const QSize client = preview.viewport()->size();
    EXPECT_EQ(sheet->x(), (client.width() - sheet->width()) / 2);
    EXPECT_EQ(sheet->y(), (client.height() - sheet->height()) / 2);

    preview.SetZoom(preview.Zoom());  // the present value leaves the fit alone
    EXPECT_EQ(preview.ZoomState(), zsZoomToFit);
    // Any other value leaves fit for a fixed zoom that later resizes keep.
    preview.SetZoom(150);
    EXPECT_EQ(preview.ZoomState(), zsZoomOther);
    EXPECT_EQ(preview.Zoom(), 150);
    preview.resize(500, 600);
    EXPECT_EQ(preview.Zoom(), 150);
    // Larger than the client area: kept 8 pixels from the top-left corner, scrollable.
    EXPECT_EQ(sheet->pos(), QPoint(8, 8));
    EXPECT_GT(preview.verticalScrollBar()->maximum(), 0);

    preview.SetZoomState(zsZoomToWidth);
    EXPECT_LT(preview.Zoom(), 150);
    EXPECT_EQ(preview.ZoomState(), zsZoomToWidth);
}

TEST_F(PrintPreview, ThinLinesSurviveASmallZoomAndThePictureEdgeShowsDotted) {
    // One-pixel lines at odd positions, which plain sampling at 50 % would drop.
    QImage picture(500, 400, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 0; y < 400; ++y) picture.setPixel(101, y, qRgb(0, 0, 0));
    for (int x = 0; x < 500; ++x) picture.setPixel(x, 51, qRgb(0, 0, 0));
    TQMRPrintPreview preview;
    preview.SetPicture(picture);
    preview.SetZoom(50);
    TQMRPrintPaper* sheet = preview.PrintPaper;
    const QImage img = sheet->Render(sheet->rect()).copy();
    const TPoint o = sheet->GetMapOrigin();  // page (0, 0) here; the page is 397 x 562 at 50 %
    // Each line lands on one column or row near half its position, unbroken.
    auto longestRun = [&](bool vertical) {
        int best = 0;
        for (int at = 23; at <= 27; ++at) {
            int run = 0;
            for (int i = 1; i <= 200; ++i) {  // row and column 0 carry the outline
                const QRgb p = vertical ? img.pixel(o.X + 2 * at, o.Y + i) : img.pixel(o.X + i, o.Y + at);
                run += qGray(p) < 128;
            }
            best = std::max(best, run);
        }
        return best;
    };
    EXPECT_EQ(longestRun(true), 200);
    EXPECT_EQ(longestRun(false), 200);
    // The picture ends inside the page: its right edge is a dotted line, its outside white.
    const int edge = o.X + 249;
    int dots = 0;
    for (int y = 100; y < 140; ++y) dots += img.pixel(edge, o.Y + y) != qRgb(255, 255, 255);
    // 20 of the 40 pixels are not white, so the edge is dotted rather than solid.
    EXPECT_EQ(dots, 20);
    EXPECT_EQ(img.pixel(edge + 3, o.Y + 100), qRgb(255, 255, 255));
}

TEST_F(PrintPreview, MarginsThatLeaveNoPrintableAreaGiveOneEmptyPageAndNoPrint) {
    // 100 mm paper with 50 mm left and right margins leaves no printable width.
    printer.printer->FixedMetrics = printerMetrics(100, 100, 600, 600);
    TQMRPrintPreview preview;
    preview.PrintPaper->SetLeftMargin(500);
    preview.PrintPaper->SetRightMargin(500);
    preview.SetPicture(solid(2000, 2000));
    EXPECT_EQ(preview.PageCount, 1);
    preview.resize(300, 300);
    preview.PrintPaper->Render(preview.PrintPaper->rect());  // paints without dividing by zero
    try {
        preview.Print(1, 1);
        FAIL() << "printed with no printable area";
    } catch (const platform::UserError& e) {
        EXPECT_EQ(e.message(), "页边距太大，纸张上没有可以打印的地方！");
    }
}

// Printing to a PDF file: the real device values of an A4 PDF printer at 300 dpi.
class PrintToPdf : public PrintPreview {
protected:
    // The base SetUp is not called, so no FixedMetrics are set. Instead the scripted printer's
    // QPrinter is set up as a PDF device at 300 dpi, A4 portrait, writing into the temporary
    // folder.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QPrinter& d = printer.printer->Device();
        d.setOutputFormat(QPrinter::PdfFormat);
        d.setResolution(300);
        d.setPageSize(QPageSize(QPageSize::A4));
        d.setPageOrientation(QPageLayout::Portrait);
        d.setOutputFileName(dir.filePath("out.pdf"));
    }
    QTemporaryDir dir;
};

TEST_F(PrintToPdf, PrintsTheChosenPagesEachFillingThePrintRectangle) {
    TQMRPrintPreview preview;
    TQMRPrintPaper* sheet = preview.PrintPaper;
    EXPECT_EQ(sheet->PaperSize(), 4);
    sheet->SetLeftMargin(200);
    sheet->SetTopMargin(100);
    sheet->SetRightMargin(150);
    sheet->SetBottomMargin(300);
    const TRect r = sheet->GetPrintRect();
    // At 300 dpi, 20 mm is 236.2 dots and 10 mm is 118.1. 15 mm is 177.2 off the 2480-dot width,
    // giving 2303, and 30 mm is 354.3 off the 3508-dot height, giving 3154.
    EXPECT_EQ(r, TRect(236, 118, 2303, 3154));
    // Four pages, each its own colour: red, green / blue, yellow.
    preview.PrintPaper->RefreshFromPrinter();
    // The print rectangle is 2067 x 3036 dots; at 96 / 300 that is 661.4 x 971.5 screen pixels.
    // Pages are therefore 661 x 972, and this picture holds exactly 2 x 2 of them.
    QImage picture(2 * 661, 2 * 972, QImage::Format_RGB32);
    {
        QPainter p(&picture);
        p.fillRect(0, 0, 661, 972, Qt::red);
        p.fillRect(661, 0, 661, 972, Qt::green);
        p.fillRect(0, 972, 661, 972, Qt::blue);
        p.fillRect(661, 972, 661, 972, Qt::yellow);
    }
    preview.SetPicture(picture);
    ASSERT_EQ(preview.PageWidth, 661);
    ASSERT_EQ(preview.PageHeight, 972);
    ASSERT_EQ(preview.PageCount, 4);
    // Prints pages 2 to 3, counted from 1: the green and blue ones. Afterwards the device's
    // document name is back to empty.
    preview.Print(2, 3);
    EXPECT_EQ(printer.printer->Device().docName(), "");

    QProcess info;
    info.start("pdfinfo", {dir.filePath("out.pdf")});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QRegularExpression("Pages:\\s+2\\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("打印图形"))) << text.toStdString();

    QProcess render;
    // At 60 dpi an A4 page is 496 x 702 pixels.
    render.start("pdftoppm", {"-r", "60", "-png", dir.filePath("out.pdf"), dir.filePath("page")});
    ASSERT_TRUE(render.waitForFinished(30000));
    // The print rectangle at 60 dpi: 47.2, 23.6 to 460.6, 630.8.
    const QColor expected[] = {Qt::green, Qt::blue};
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        const QImage img(dir.filePath(QString("page-%1.png").arg(page + 1)));
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.size(), QSize(496, 702));
        auto is = [&](int x, int y, QColor c) {
            const QColor got = img.pixelColor(x, y);
            return std::abs(got.red() - c.red()) < 40 && std::abs(got.green() - c.green()) < 40 &&
                   std::abs(got.blue() - c.blue()) < 40;
        };
        const QColor c = expected[page];
        // Points about 2 pixels inside each corner of the print rectangle, and one in its middle,
        // must carry the page's colour. Points about 2 to 3 pixels outside it must be white.
        for (QPoint inside : {QPoint(49, 26), QPoint(458, 26), QPoint(49, 628), QPoint(458, 628),
                              QPoint(250, 300)})
            EXPECT_TRUE(is(inside.x(), inside.y(), c)) << inside.x() << "," << inside.y();
        for (QPoint outside : {QPoint(45, 300), QPoint(463, 300), QPoint(250, 21), QPoint(250, 633)})
            EXPECT_TRUE(is(outside.x(), outside.y(), Qt::white)) << outside.x() << "," << outside.y();
    }
    // Only two pages were printed, so there is no third image.
    EXPECT_FALSE(QFile::exists(dir.filePath("page-3.png")));
}

TEST_F(PrintToPdf, AJobThatCannotStartSaysSoAndResetsTheTitle) {
    // The folder does not exist, so the PDF job cannot start.
    printer.printer->Device().setOutputFileName(dir.filePath("no/such/folder/out.pdf"));
    TQMRPrintPreview preview;
    preview.SetPicture(solid(100, 100));
    try {
        preview.Print(1, 1);
        FAIL() << "no error";
    } catch (const platform::UserError& e) {
        EXPECT_EQ(e.message(), "不能初始化打印机！");
    }
    EXPECT_EQ(printer.printer->Device().docName(), "");
}

}  // namespace
