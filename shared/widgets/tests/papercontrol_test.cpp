/*
 * Checks the paper preview control: its setters clamp values and fire only their own event, and
 * only on change. Its size, map origin and valid rectangle follow zoom, orientation and margins,
 * and ZoomToSpace picks a whole-percent zoom. Painting draws border, shadow and corner marks
 * around an owner-drawn area clipped to the margins. The second fixture installs a scripted
 * printer, so TQMRPrintPaper reads its paper from given device values.
 */
#include <gtest/gtest.h>

#include <string>

#include "canvas.h"
#include "fakeprinter.h"
#include "papercontrol.h"
#include "qtapp.h"

namespace {

class PaperControl : public ::testing::Test {
protected:
    QApplication& app = testApp();  // before any printer is made
};

TEST_F(PaperControl, SettersClampAndFireTheirEventsOnlyOnChange) {
    struct Case {
        const char* what;
        std::function<void(TQMRPaperControl&)> act;
        std::function<int(const TQMRPaperControl&)> read;
        int expected;
        std::string events;  // S paper size, Z zoom, O orientation, M margin
    };
    // The rows show these defaults: width 2100 (A4, table index 4), zoom 50, left margin 150, and
    // an orientation that is not portrait. Width clamps to 1000..50000, zoom to 10..500, and
    // margins to at most 500. Border clamps to at most 10 and shadow to at least 0, so the last
    // row reads 10 * 100 + 0. A height matching no table row makes the size 8, the custom row, and
    // SetPaperSize(3) loads a height of 4200. The Not setters clamp too but fire no event.
    const Case cases[] = {
        {"width below range", [](auto& c) { c.SetPaperWidth(500); }, [](auto& c) { return c.PaperWidth(); }, 1000, "S"},
        {"width above range", [](auto& c) { c.SetPaperWidth(60000); }, [](auto& c) { return c.PaperWidth(); }, 50000, "S"},
        {"height makes it custom", [](auto& c) { c.SetPaperHeight(3000); }, [](auto& c) { return c.PaperSize(); }, 8, "S"},
        {"width then height: one size event", [](auto& c) { c.SetPaperWidth(2000); c.SetPaperHeight(3000); }, [](auto& c) { return c.PaperSize(); }, 8, "S"},
        {"same width: nothing", [](auto& c) { c.SetPaperWidth(2100); }, [](auto& c) { return c.PaperSize(); }, 4, ""},
        {"a table size", [](auto& c) { c.SetPaperSize(3); }, [](auto& c) { return c.PaperHeight(); }, 4200, "S"},
        {"zoom below range", [](auto& c) { c.SetZoom(5); }, [](auto& c) { return c.Zoom(); }, 10, "Z"},
        {"zoom above range", [](auto& c) { c.SetZoom(900); }, [](auto& c) { return c.Zoom(); }, 500, "Z"},
        {"same zoom: nothing", [](auto& c) { c.SetZoom(50); }, [](auto& c) { return c.Zoom(); }, 50, ""},
        {"margin above range", [](auto& c) { c.SetTopMargin(600); }, [](auto& c) { return c.TopMargin(); }, 500, "M"},
        {"same margin: nothing", [](auto& c) { c.SetLeftMargin(150); }, [](auto& c) { return c.LeftMargin(); }, 150, ""},
        {"unprintable edge: no event", [](auto& c) { c.SetRightMarginNot(-3); c.SetBottomMarginNot(700); }, [](auto& c) { return c.BottomMarginNot(); }, 500, ""},
        {"orientation", [](auto& c) { c.SetOrientation(poPortrait); }, [](auto& c) { return int(c.Orientation()); }, int(poPortrait), "O"},
        {"border and shadow clamp", [](auto& c) { c.SetBorderSize(20); c.SetShadowSize(-1); }, [](auto& c) { return c.BorderSize() * 100 + c.ShadowSize(); }, 1000, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TQMRPaperControl c;
        std::string log;
        c.OnPaperSizeChanged = [&] { log += 'S'; };
        c.OnZoomChanged = [&] { log += 'Z'; };
        c.OnOrientationChanged = [&] { log += 'O'; };
        c.OnMarginChanged = [&] { log += 'M'; };
        k.act(c);
        EXPECT_EQ(k.read(c), k.expected);
        EXPECT_EQ(log, k.events);
    }
}

TEST_F(PaperControl, OrientationFiresBeforeTheResizeAndZoomAfterIt) {
    TQMRPaperControl c;
    const QSize before = c.size();
    QSize seenByOrientation, seenByZoom;
    c.OnOrientationChanged = [&] { seenByOrientation = c.size(); };
    c.OnZoomChanged = [&] { seenByZoom = c.size(); };
    c.SetOrientation(poPortrait);
    EXPECT_EQ(seenByOrientation, before);
    // Portrait at zoom 50 is the landscape 567 x 402 seen below, turned.
    EXPECT_EQ(c.size(), QSize(402, 567));
    c.SetZoom(100);
    EXPECT_EQ(seenByZoom, c.size());
    // 794 x 1123 page pixels at 100 %, plus one border pixel on each side and three shadow pixels:
    // 794 + 2 + 3 = 799 and 1123 + 2 + 3 = 1128.
    EXPECT_EQ(c.size(), QSize(799, 1128));
}

TEST_F(PaperControl, SizeOriginAndValidRectFollowZoomOrientationAndMargins) {
    struct Case {
        int zoom;
        TPrinterOrientation orientation;
        QSize size;
        TPoint origin;
        TRect valid;  // not displaced
    };
    // A4 (794 x 1123 pixels at 100 %), margins 15 mm (57 pixels), border 1, shadow 3.
    const Case cases[] = {
        {50, poLandscape, {567, 402}, {30, 30}, {30, 30, 534, 369}},
        {100, poPortrait, {799, 1128}, {58, 58}, {58, 58, 738, 1067}},
        {200, poPortrait, {1593, 2251}, {115, 115}, {115, 115, 1475, 2133}},
    };
    // At 100 %, origin 58 is 1 border pixel plus 57 margin pixels, the valid right edge is 1 + 794
    // − 57 = 738, and the bottom is 1 + 1123 − 57 = 1067. At 50 % the margin is 29 pixels on a 562
    // x 397 page, giving origin 30 and a right edge of 1 + 562 − 29 = 534.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.zoom);
        TQMRPaperControl c;
        c.SetOrientation(k.orientation);
        c.SetZoom(k.zoom);
        EXPECT_EQ(c.size(), k.size);
        EXPECT_EQ(c.GetMapOrigin(), k.origin);
        // By default the valid and paper rectangles come back shifted by the map origin, in the
        // owner's logical coordinates. SetDisplaceed(false) below gives them in widget pixels.
        EXPECT_EQ(c.GetValidRect(), k.valid.Offset(-k.origin.X, -k.origin.Y));
        EXPECT_EQ(c.GetPaperRect(), TRect(1, 1, k.size.width() - 4, k.size.height() - 4)
                                        .Offset(-k.origin.X, -k.origin.Y));
        c.SetDisplaceed(false);
        EXPECT_EQ(c.GetValidRect(), k.valid);
    }
    // Unprintable edges add to the user margins: 21.4 and 25 mm.
    TQMRPaperControl c;
    c.SetZoom(100);
    c.SetLeftMarginNot(64);
    c.SetTopMarginNot(100);
    // 21.4 mm at 96 dpi is about 80.9 pixels and 25 mm about 94.5; with the one border pixel these
    // agree with 82 and 95.
    EXPECT_EQ(c.GetMapOrigin(), TPoint(82, 95));
}

TEST_F(PaperControl, ZoomToSpaceFitsEachWayInSinglePrecision) {
    struct Case {
        const char* what;
        TZoomState kind;
        int a, b;
        int zoom;
    };
    // A4 portrait: 799 x 1128 pixels at 100 % with border and shadow.
    const Case cases[] = {
        {"keep", zsZoomOther, 100, 100, 50},
        {"whole page, height decides", zsZoomToFit, 800, 600, 53},
        {"whole page, width decides", zsZoomToFit, 400, 2000, 50},
        {"width, no vertical bar needed", zsZoomToWidth, 400, 2000, 50},
        {"width, taller than the space: 16 pixels less", zsZoomToWidth, 400, 500, 48},
        {"height, no horizontal bar needed", zsZoomToHeight, 2000, 564, 50},
        {"height, wider than the space: 16 pixels less", zsZoomToHeight, 300, 564, 48},
        {"clamped to 10", zsZoomToFit, 20, 20, 10},
        {"clamped to 500", zsZoomToFit, 9000, 9000, 500},
    };
    // Fit 800 x 600 takes the smaller of 800 / 799 and 600 / 1128 = 0.532, giving 53, cut rather
    // than rounded. Width 400 / 799 = 0.501 gives 50. When the page at that zoom would still
    // overflow the other way, 16 pixels come off for the scroll bar: 384 / 799 = 0.481 and 548 /
    // 1128 = 0.486 both give 48.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TQMRPaperControl c;
        c.SetOrientation(poPortrait);
        c.ZoomToSpace(k.kind, k.a, k.b);
        EXPECT_EQ(c.Zoom(), k.zoom);
    }
    // 140 / 400 = 0.35, which single precision holds as 0.3499999940: 34, not 35.
    TQMRPaperControl c;
    c.SetOrientation(poPortrait);
    // Without border and shadow, the page width alone is the divisor.
    c.SetBorderSize(0);
    c.SetShadowSize(0);
    c.SetPaperWidth(1058);  // 400 pixels
    c.ZoomToSpace(zsZoomToWidth, 140, 5000);
    EXPECT_EQ(c.Zoom(), 34);
}

TEST_F(PaperControl, PaintsBorderShadowMarksAndHandsTheClippedAreaInsideTheMargins) {
    for (const bool clip : {true, false}) {
        SCOPED_TRACE(clip);
        TQMRPaperControl c;
        c.SetOrientation(poPortrait);
        c.SetZoom(100);  // origin (58, 58), arms 38 pixels
        c.SetPaintValidRect(clip);
        QPalette pal = c.palette();
        pal.setColor(QPalette::Window, Qt::darkGray);
        c.setPalette(pal);
        // OnPaint draws in logical coordinates with (0, 0) at the map origin; the fill reaches
        // from far outside the margins to just short of (20, 20).
        c.OnPaint = [](TCanvas& canvas) {
            canvas.Brush().SetColor(clRed);
            canvas.FillRect({-100, -100, 20, 20});  // from outside the margins to (20, 20)
        };
        const QImage img = c.Render(c.rect());
        auto at = [&](int x, int y) { return img.pixel(x, y) & 0xFFFFFF; };
        const uint32_t red = 0xFF0000, white = 0xFFFFFF, black = 0, face = ColorToRGB(clBtnFace);
        EXPECT_EQ(at(0, 500), black);                   // border
        EXPECT_EQ(at(798, 1127), black);                // shadow corner
        EXPECT_EQ(at(798, 2), QColor(Qt::darkGray).rgb() & 0xFFFFFF);  // beside the shadow
        // Logical 0..19 lands on pixels 58..77, so 77 is the last red pixel and 78 is the paper's
        // white.
        EXPECT_EQ(at(58, 58), red);                     // logical (0, 0)
        EXPECT_EQ(at(77, 77), red);
        EXPECT_EQ(at(78, 78), white);
        // With SetPaintValidRect on, owner painting is cut at the valid rectangle, which starts at
        // pixel 58; with it off, painting spreads over the margin.
        EXPECT_EQ(at(57, 57), clip ? white : red);      // outside the valid area
        EXPECT_EQ(at(30, 30), clip ? white : red);
        EXPECT_EQ(at(737, 1066), white);
        // The bottom-right mark: along the bottom edge to the right, down from the corner.
        EXPECT_EQ(at(750, 1067), face);
        EXPECT_EQ(at(738, 1080), face);
        EXPECT_EQ(at(750, 1080), white);
    }
}

// The printer reports dots; the sheet measures paper, orientation and unprintable edges.
class PrintPaper : public PaperControl {
protected:
    // Base members are built first, so the application exists before the scripted printer is
    // installed.
    ScopedPrinter printer;
};

TEST_F(PrintPaper, LoadsSizeOrientationAndEdgesFromThePrinter) {
    struct Case {
        const char* what;
        platform::TPrinterMetrics metrics;
        int paperSize, width, height;
        TPrinterOrientation orientation;
        int leftNot, topNot, rightNot, bottomNot;
        TRect printRect;  // user margins 10, 20, 30 and 40 mm
    };
    // A quarter inch unprintable at 600 dpi: 150 dots, 6.4 mm; 197 x 284 mm print.
    const Case cases[] = {
        {"A4 portrait", printerMetrics(210, 297, 600, 600, 150), 4, 2100, 2970, poPortrait,
         64, 64, 66, 66, {236, 472, 4661 - 709, 6716 - 945}},
        {"A4 landscape", printerMetrics(210, 297, 600, 600, 150, true), 4, 2100, 2970, poLandscape,
         64, 64, 66, 66, {236, 472, 6716 - 709, 4661 - 945}},
        {"0.1 mm wider", printerMetrics(210.1, 297, 600, 600), 8, 2101, 2970, poPortrait,
         0, 0, 1, 0, {236, 472, 4963 - 709, 7016 - 945}},
        {"600 x 1200 dpi", printerMetrics(210, 297, 600, 1200, 0), 4, 2100, 2970, poPortrait,
         0, 0, 0, 0, {236, 945, 4961 - 709, 14031 - 1890}},
    };
    // Edges are in tenths of a millimetre. The 150-dot offset is 6.35 mm, shown as 64, and right
    // and bottom agree with what the 197 x 284 mm print area leaves: 2100 − 64 − 1970 = 66. The
    // print rectangle is in printer dots and holds the user margins alone. At 600 dpi, 10 mm is
    // 236.2 dots, giving 236, and 40 mm is 944.9, so the bottom is the page height less 945. In
    // landscape the paper stays in portrait order while the rectangle swaps.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        printer.printer->FixedMetrics = k.metrics;
        TQMRPrintPaper sheet;
        EXPECT_EQ(sheet.LeftMargin(), 0);
        EXPECT_EQ(sheet.PaperSize(), k.paperSize);
        EXPECT_EQ(sheet.PaperWidth(), k.width);
        EXPECT_EQ(sheet.PaperHeight(), k.height);
        EXPECT_EQ(sheet.Orientation(), k.orientation);
        EXPECT_EQ(sheet.LeftMarginNot(), k.leftNot);
        EXPECT_EQ(sheet.TopMarginNot(), k.topNot);
        EXPECT_EQ(sheet.RightMarginNot(), k.rightNot);
        EXPECT_EQ(sheet.BottomMarginNot(), k.bottomNot);
        EXPECT_EQ(k.orientation == poLandscape, sheet.width() > sheet.height());
        sheet.SetLeftMargin(100);
        sheet.SetTopMargin(200);
        sheet.SetRightMargin(300);
        sheet.SetBottomMargin(400);
        EXPECT_EQ(sheet.GetPrintRect(), k.printRect);
    }
}

TEST_F(PrintPaper, RefreshReadsTheChangedPrinterWithoutTouchingUserMargins) {
    printer.printer->FixedMetrics = printerMetrics(210, 297, 600, 600);
    TQMRPrintPaper sheet;
    sheet.SetLeftMargin(100);
    int sizeEvents = 0;
    sheet.OnPaperSizeChanged = [&] { ++sizeEvents; };
    // A3 landscape at 300 dpi replaces the A4 device; expect one size event, and the user margin
    // set before stays.
    printer.printer->FixedMetrics = printerMetrics(297, 420, 300, 300, 0, true);
    sheet.RefreshFromPrinter();
    EXPECT_EQ(sheet.PaperSize(), 3);
    EXPECT_EQ(sheet.Orientation(), poLandscape);
    EXPECT_EQ(sheet.LeftMargin(), 100);
    EXPECT_EQ(sizeEvents, 1);
    EXPECT_EQ(sheet.Paper().LogPixelsX, 300);
    EXPECT_EQ(sheet.Paper().ScreenPrintWidth, 1587);  // 420 mm at 96 dpi
}

}  // namespace
