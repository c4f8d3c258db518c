// Pixel rules of the drawing surface.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPicture>
#include <QPixmap>
#include <QTemporaryDir>
#include <cmath>
#include <numbers>

#include "app.h"
#include "canvas.h"
#include "canvas_test_util.h"

// ---- Lines ---------------------------------------------------------------------------------

TEST(CanvasLines, LineToAndPolylineLeaveOutTheLastPixel) {
    // Both figures use the default one-pixel solid pen. The final point of each call is never
    // painted, so LineTo from (1, 1) to (6, 1) colours x = 1..5, and the pen ends on the unpainted
    // (6, 1).
    QImage img = whiteImage(20, 20);
    {
        TCanvas cv(&img);
        cv.MoveTo(1, 1);
        cv.LineTo(6, 1);
        EXPECT_EQ(cv.PenPos(), TPoint(6, 1));
        const TPoint pts[] = {{1, 5}, {6, 5}, {6, 10}};
        cv.Polyline(pts);
    }
    EXPECT_EQ(row(img, 1, 0, 7), ".#####..");
    // The polyline's corner (6, 5) is painted because the second segment starts there. Only its
    // last point, (6, 10), is left out, so column 6 holds five pixels from y = 5 to 9.
    EXPECT_EQ(row(img, 5, 0, 7), ".######.");
    EXPECT_EQ(column(img, 6, 4, 11), ".#####..");
}

TEST(CanvasLines, StyledOnePixelPens) {
    struct Case {
        const char* name;
        TPenStyle style;
        const char* pixels;  // x = 0..19 of a line from (0, 0) to (20, 0)
    };
    // Each pattern repeats from the line's first pixel. The dash is six on and two off, and both
    // dash-dot styles have a period of eight. The end point x = 20 lies outside the expected text
    // because it is never painted.
    const Case cases[] = {
        {"dot", psDot, "#.#.#.#.#.#.#.#.#.#."},
        {"dash", psDash, "######..######..####"},
        {"dash dot", psDashDot, "###..#..###..#..###."},
        {"dash dot dot", psDashDotDot, "###.#.#.###.#.#.###."},
    };
    for (const Case& c : cases) {
        QImage img = whiteImage(21, 1);
        {
            TCanvas cv(&img);
            cv.Brush().SetStyle(bsClear);  // transparent gaps
            cv.Pen().SetStyle(c.style);
            cv.MoveTo(0, 0);
            cv.LineTo(20, 0);
        }
        EXPECT_EQ(row(img, 0, 0, 19), c.pixels) << c.name;
    }
}

TEST(CanvasLines, PatternRunsOnAcrossCornersOfOneCall) {
    QImage img = whiteImage(10, 10);
    {
        TCanvas cv(&img);
        cv.Brush().SetStyle(bsClear);
        cv.Pen().SetStyle(psDot);
        const TPoint pts[] = {{0, 0}, {3, 0}, {3, 5}};
        cv.Polyline(pts);
    }
    // Pixels 0..2 on the first segment, then 3..7 continue the count down the second.
    EXPECT_EQ(row(img, 0, 0, 3), "#.#.");
    // The corner (3, 0) is the fourth pixel of the run, so it stays off. A pattern restarted at
    // the corner would paint it and read "#.#.#." down the column instead.
    EXPECT_EQ(column(img, 3, 0, 5), ".#.#..");
}

TEST(CanvasLines, OpaqueGapsTakeTheBrushColour) {
    QImage img = whiteImage(10, 2);
    {
        TCanvas cv(&img);
        cv.Brush().SetColor(clYellow);  // solid brush: opaque in its colour
        cv.Pen().SetStyle(psDot);
        cv.MoveTo(0, 0);
        cv.LineTo(6, 0);
        cv.SetBkMode(bkTransparent);
        cv.MoveTo(0, 1);
        cv.LineTo(6, 1);
    }
    // Row 0 is drawn in the default opaque mode, so the gaps at x = 1, 3 and 5 turn yellow. x = 6
    // is the unpainted end point and stays white, so it reads '.' against yellow here and '#'
    // against white in row 1.
    EXPECT_EQ(row(img, 0, 0, 6, clYellow), ".#.#.#.");
    EXPECT_EQ(row(img, 1, 0, 6, clWhite), ".#.#.##");
}

TEST(CanvasLines, WidePensDrawDashedStylesSolid) {
    for (TPenStyle s : {psDash, psDot, psDashDot, psDashDotDot}) {
        QImage img = whiteImage(40, 20);
        {
            TCanvas cv(&img);
            cv.Pen().SetStyle(s);
            cv.Pen().SetWidth(3);
            cv.MoveTo(5, 10);
            cv.LineTo(35, 10);
        }
        // At width 3 every dashed style becomes a solid stroke over rows 9 to 11, and unlike a
        // one-pixel line the end x = 35 is painted too. Rows 8 and 12, checked away from the ends,
        // show the stroke is exactly three pixels high.
        for (int y : {9, 10, 11}) EXPECT_EQ(row(img, y, 5, 35), std::string(31, '#')) << int(s);
        EXPECT_EQ(row(img, 8, 8, 32), std::string(25, '.')) << int(s);
        EXPECT_EQ(row(img, 12, 8, 32), std::string(25, '.')) << int(s);
    }
}

TEST(CanvasLines, BezierPassesThroughItsEnds) {
    QImage img = whiteImage(40, 40);
    {
        TCanvas cv(&img);
        const TPoint pts[] = {{2, 30}, {10, 0}, {30, 0}, {37, 30}};
        cv.PolyBezier(pts);
    }
    EXPECT_EQ(at(img, 2, 30), clBlack);
    EXPECT_EQ(at(img, 37, 30), clWhite);  // end pixel left out like a polyline
    EXPECT_EQ(at(img, 37, 29), clBlack);
    // B(0.5) = (P0 + 3·P1 + 3·P2 + P3) / 8 = (159/8, 60/8), about (19.9, 7.5), so column 20 holds
    // exactly one ink pixel near the top, at y = 8.
    EXPECT_EQ(column(img, 20, 5, 10), "...#..");  // the top of the curve, at t = 0.5
}

// A wide pen strokes only the part of a curve that can reach the device: a curve millions of
// pixels long, seen through a small image, looks exactly like the whole line of its points
// (from a view that the curve enters, crosses, loops through or only passes near).
TEST(CanvasLines, AWideCurveFarLargerThanTheDeviceLooksLikeItsWholeLine) {
    struct Case {
        std::vector<TPoint> pts;
        int width;
        double scale;
    };
    // F is 2^27 = 134,217,728, so most control points lie that far outside a 160 x 120 view. Each
    // case runs in copy mode and in not-xor mode, whose result depends on the pixel beneath.
    const int F = 1 << 27;
    const Case cases[] = {
        {{{-F, 60}, {80, -F}, {80, F}, {F, 60}}, 5, 1},
        {{{-F, 60}, {80, -F}, {80, F}, {F, 60}}, 40, 1},
        {{{80 - F, 60}, {80 + 2 * F, 60 - F}, {80 - 2 * F, 60 + F}, {80 + F, 60}}, 9, 1},  // crosses back
        {{{10, 10}, {F, 0}, {0, F}, {150, 110}}, 3, 1},  // ends inside, bulges far out
        {{{-1980, 15}, {20, -9000}, {20, 9000}, {2020, 15}}, 12, 4},
        {{{-F, 130}, {-F / 3, 130}, {F / 3, 130}, {F, 130}}, 30, 1},  // only the pen reaches the view
    };
    for (const Case& c : cases) {
        for (TPenMode mode : {pmCopy, pmNotXor}) {
            // Both images start as the same seeded noise, so any pixel where the cut stroke and
            // the whole stroke differ makes the images unequal.
            QImage curve = noiseImage(160, 120), whole = curve;
            TXForm xf;
            xf.eM11 = xf.eM22 = c.scale;
            {
                TCanvas cv(&curve);
                cv.SetWorldTransform(xf);
                cv.Pen().SetWidth(c.width);
                cv.Pen().SetMode(mode);
                cv.PolyBezier(c.pts);
            }
            // SetCutWideCurves is static, so it switches the drawing path for every canvas. It is
            // set back to true straight after the reference image, before the next case or test
            // draws.
            TCanvas::SetCutWideCurves(false);
            {
                TCanvas cv(&whole);
                cv.SetWorldTransform(xf);
                cv.Pen().SetWidth(c.width);
                cv.Pen().SetMode(mode);
                cv.PolyBezier(c.pts);
            }
            TCanvas::SetCutWideCurves(true);
            EXPECT_NE(curve, noiseImage(160, 120)) << c.width;  // the view sees some of it
            EXPECT_EQ(curve, whole) << c.width << " " << int(mode);
        }
    }
}

// ---- Brushes -------------------------------------------------------------------------------

TEST(CanvasBrushes, HatchesAreDeviceAlignedAndTransparent) {
    struct Case {
        TBrushStyle style;
        const char* row0;  // y = 0, x = 0..8
        const char* row1;  // y = 1
    };
    // Hatch lines repeat every 8 pixels from (0, 0). Horizontal rows fall at y = 0 and 8, vertical
    // columns at x = 0 and 8, forward diagonals where x − y is a multiple of 8, and backward ones
    // where x + y ≡ 7 (mod 8). The cross styles combine the pairs. (3, 5) lies on none of these,
    // so it tests a gap.
    const Case cases[] = {
        {bsHorizontal, "#########", "........."},
        {bsVertical, "#.......#", "#.......#"},
        {bsFDiagonal, "#.......#", ".#......."},
        {bsBDiagonal, ".......#.", "......#.."},
        {bsCross, "#########", "#.......#"},
        {bsDiagCross, "#......##", ".#....#.."},
    };
    for (const Case& c : cases) {
        QImage img = whiteImage(16, 16);
        {
            TCanvas cv(&img);
            cv.Pen().SetStyle(psClear);
            cv.Brush().SetColor(clGreen);
            cv.Brush().SetStyle(c.style);
            cv.FillRect(TRect(0, 0, 16, 16));
        }
        EXPECT_EQ(row(img, 0, 0, 8, clGreen), c.row0) << int(c.style);
        EXPECT_EQ(row(img, 1, 0, 8, clGreen), c.row1) << int(c.style);
        // Gaps are left alone (the brush is not solid, so the mode is transparent).
        EXPECT_EQ(at(img, 3, 5), clWhite) << int(c.style);
    }
    // An explicit opaque mode paints the gaps in the background colour.
    QImage img = whiteImage(16, 16);
    {
        TCanvas cv(&img);
        cv.Brush().SetColor(clGreen);
        cv.Brush().SetStyle(bsHorizontal);
        // SetBkMode(bkOpaque) replaces the transparent handling a hatched brush gets. (3, 0) lies
        // on the y = 0 hatch row and stays green, while (3, 5) is a gap.
        cv.SetBkMode(bkOpaque);
        cv.SetBkColor(clYellow);
        cv.FillRect(TRect(0, 0, 16, 16));
    }
    EXPECT_EQ(at(img, 3, 0), clGreen);
    EXPECT_EQ(at(img, 3, 5), clYellow);
}

// ---- Transforms, origin, clip --------------------------------------------------------------

TEST(CanvasTransform, WorldTransformRotatesFigures) {
    QImage img = whiteImage(60, 60);
    {
        TCanvas cv(&img);
        // A quarter turn clockwise on the screen about (30, 30): x' = 30 - (y - 30), y' = x.
        cv.SetWorldTransform({0, 1, -1, 0, 60, 0});
        cv.MoveTo(10, 5);
        cv.LineTo(30, 5);  // becomes a vertical line at x = 55 from y = 10 down
        // Resetting inside the block checks the accessor only; the line already drawn keeps its
        // rotated pixels.
        cv.ResetWorldTransform();
        EXPECT_TRUE(cv.WorldTransform().isIdentity());
    }
    // (10, 5) maps to (55, 10) and (30, 5) maps to (55, 30). Since the end point is not painted,
    // column 55 holds y = 10..29. The total of 20 non-white pixels shows that nothing else was
    // drawn.
    EXPECT_EQ(column(img, 55, 8, 31), ".." + std::string(20, '#') + "..");
    EXPECT_EQ(countNot(img, clWhite, img.rect()), 20);
}

TEST(CanvasTransform, WindowOriginAndClip) {
    QImage img = whiteImage(30, 30);
    {
        TCanvas cv(&img);
        cv.SetWindowOrg(10, 10);
        cv.Brush().SetColor(clRed);
        cv.Pen().SetStyle(psClear);
        cv.FillRect(TRect(10, 10, 14, 14));  // device (0, 0)-(4, 4)
        cv.SetWindowOrg(0, 0);
        // With the origin back at 0, the clip covers device pixels 20..24, because right and
        // bottom edges are exclusive. The full-image fill lands only there.
        cv.SetClipRect(TRect(20, 20, 25, 25));
        cv.FillRect(TRect(0, 0, 30, 30));
        cv.ClearClip();
        // The clip was cleared first, so the intersection below starts from the whole surface.
        // With the origin at −5, logical x maps to device x + 5.
        cv.SetWindowOrg(-5, 0);
        cv.IntersectClipRect(TRect(0, 0, 2, 30));  // device x 5..6
        cv.Brush().SetColor(clBlue);
        cv.FillRect(TRect(-100, 10, 100, 11));
    }
    EXPECT_EQ(row(img, 0, 0, 5, clRed), "####..");
    EXPECT_EQ(row(img, 22, 18, 26, clRed), "..#####..");
    EXPECT_EQ(column(img, 22, 18, 26, clRed), "..#####..");
    // The fill spans logical x −100..100, but row 10 shows blue only at device x = 5 and 6.
    EXPECT_EQ(row(img, 10, 3, 8, clBlue), "..##..");
}

// ---- Pictures and pixels -------------------------------------------------------------------

TEST(CanvasPictures, DrawStretchDrawAndPixels) {
    QImage pic(2, 2, QImage::Format_RGB32);
    pic.setPixelColor(0, 0, toQColor(clRed));
    pic.setPixelColor(1, 0, toQColor(clLime));
    pic.setPixelColor(0, 1, toQColor(clBlue));
    pic.setPixelColor(1, 1, toQColor(clBlack));
    QImage img = whiteImage(20, 20);
    TCanvas cv(&img);
    cv.Draw(1, 1, pic);
    // StretchDraw scales the 2 x 2 image into 10..13, so each source pixel becomes a 2 x 2 block.
    // Red covers x, y = 10..11, blue covers x = 10..11 with y = 12..13, and black covers 12..13 on
    // both axes.
    cv.StretchDraw(TRect(10, 10, 14, 14), pic);
    EXPECT_EQ(cv.Pixel(1, 1), clRed);
    EXPECT_EQ(cv.Pixel(2, 2), clBlack);
    EXPECT_EQ(row(img, 11, 9, 14, clRed), ".##...");
    EXPECT_EQ(row(img, 12, 9, 14, clBlue), ".##...");
    EXPECT_EQ(cv.Pixel(13, 13), clBlack);
    cv.SetWindowOrg(5, 5);
    cv.Pen().SetMode(pmXor);
    // With the origin at (5, 5), logical (5, 5) is device (0, 0). The colour reads back unchanged
    // even though the pen mode is xor, so SetPixel does not combine with the pixel beneath.
    cv.SetPixel(5, 5, clYellow);
    EXPECT_EQ(cv.Pixel(5, 5), clYellow);
    EXPECT_EQ(at(img, 0, 0), clYellow);
    // Logical (100, 100) is device (95, 95), which lies outside the 20 x 20 image, and Pixel
    // reports such a point as clNone.
    EXPECT_EQ(cv.Pixel(100, 100), clNone);
}

TEST(CanvasDevices, BackingImageKeepsItsContentWhenResized) {
    TBackingImage back(QSize(20, 10));
    {
        auto cv = back.OpenCanvas();
        cv->Brush().SetColor(clRed);
        cv->FillRect(TRect(0, 0, 20, 10));
    }
    // Resize reports whether the size changed, so the repeated call with the same size returns
    // false. Where the old and new sizes overlap the pixels are kept, so (19, 4) stays red, and
    // the new column x = 20 comes out white.
    EXPECT_TRUE(back.Resize(QSize(30, 5)));
    EXPECT_FALSE(back.Resize(QSize(30, 5)));
    EXPECT_EQ(at(back.Image(), 19, 4), clRed);
    EXPECT_EQ(at(back.Image(), 20, 4), clWhite);
    // A canvas opened after the first one has closed starts with the identity transform and copy
    // mode.
    auto cv = back.OpenCanvas();
    EXPECT_TRUE(cv->WorldTransform().isIdentity());
    EXPECT_EQ(cv->Pen().Mode(), pmCopy);
}

TEST(CanvasDevices, VectorDevicesGetTheSameDrawing) {
    // A picture records QPainter calls; replayed on an image it shows the figures roughly
    // where the raster rules put them.
    QPicture pic;
    {
        TCanvas cv(&pic);
        cv.Pen().SetMode(pmNotXor);  // no raster operations here: drawn as copy
        cv.Brush().SetColor(clRed);
        cv.Rectangle(10, 10, 30, 30);
        cv.Font().SetEscapement(900);
        cv.TextOut(40, 40, QStringLiteral("字"));
    }
    QImage img = whiteImage(60, 60);
    {
        QPainter p(&img);
        p.drawPicture(0, 0, pic);
    }
    // The rectangle's left edge at x = 10 falls inside the 4 x 4 area checked from (8, 18), so
    // part of that area is not red. (20, 20) lies in the fill.
    EXPECT_EQ(at(img, 20, 20), clRed);
    EXPECT_GT(countNot(img, clRed, QRect(8, 18, 4, 4)), 0);  // the outline
    EXPECT_EQ(at(img, 5, 5), clWhite);

    // A PDF page takes every call without raster operations or pixel access.
    QTemporaryDir dir;
    // QTemporaryDir removes the directory and page.pdf when it goes out of scope at the end of the
    // test.
    const QString file = dir.filePath(QStringLiteral("page.pdf"));
    {
        QPdfWriter pdf(file);
        // cv is declared after pdf, so it is destroyed first, and the file size is read only after
        // both are gone.
        TCanvas cv(&pdf);
        cv.Pen().SetMode(pmNotXor);
        cv.Pen().SetStyle(psDot);
        cv.Brush().SetStyle(bsDiagCross);
        cv.Ellipse(100, 100, 2000, 1500);
        cv.Arc(100, 100, 2000, 1500, 2000, 800, 100, 800);
        TRect rc(100, 1600, 3000, 2000);
        cv.DrawText(QStringLiteral("打印页 printed page"), rc, DT_WORDBREAK);
        // A PDF writer has no pixels to read back, so Pixel answers clNone, as it does outside an
        // image.
        EXPECT_EQ(cv.Pixel(10, 10), clNone);
    }
    // A size above 500 bytes shows the drawing calls reached the page rather than being dropped.
    EXPECT_GT(QFileInfo(file).size(), 500);
}

// A sheet of samples for looking at (build/canvas_samples.png).
TEST(CanvasSamples, RenderSheet) {
    // The only assertion is that the PNG saves; nothing in the sheet is compared.
    QImage img = whiteImage(640, 480);
    {
        TCanvas cv(&img);
        cv.Font().SetHeight(-12);
        // label sets a clear brush and a black font before each caption, so captions stay
        // transparent whatever brush the figures left behind.
        auto label = [&](int x, int y, const QString& s) {
            cv.Brush().SetStyle(bsClear);
            cv.Font().SetColor(clBlack);
            cv.TextOut(x, y, s);
        };
        // Pen styles and widths.
        const TPenStyle styles[] = {psSolid, psDash, psDot, psDashDot, psDashDotDot, psInsideFrame};
        const char* names[] = {"实线", "虚线", "点线", "点划线", "双点划线", "内实线"};
        for (int i = 0; i < 6; ++i) {
            label(10, 10 + i * 20, QString::fromUtf8(names[i]));
            for (int w : {1, 3}) {
                cv.Pen().SetStyle(styles[i]);
                cv.Pen().SetWidth(w);
                cv.Pen().SetColor(clNavy);
                // Width-1 lines run from x = 80 to 180 and drop 6 pixels. Width-3 lines run level
                // from x = 200 to 300.
                cv.MoveTo(80 + (w - 1) * 60, 18 + i * 20);
                cv.LineTo(180 + (w - 1) * 60, 18 + i * 20 + (w == 3 ? 0 : 6));
            }
        }
        // Width and style go back to one-pixel solid, so the swatches and figures that follow are
        // outlined plainly.
        cv.Pen().SetWidth(1);
        cv.Pen().SetStyle(psSolid);
        // Brushes.
        const TBrushStyle brushes[] = {bsSolid, bsHorizontal, bsVertical, bsFDiagonal,
                                       bsBDiagonal, bsCross, bsDiagCross, bsClear};
        for (int i = 0; i < 8; ++i) {
            cv.Pen().SetColor(clBlack);
            cv.Brush().SetColor(clTeal);
            cv.Brush().SetStyle(brushes[i]);
            // Swatches are 32 pixels square and 38 apart: the first starts at x = 320 and the
            // eighth spans 586..618.
            cv.Rectangle(320 + i * 38, 10, 352 + i * 38, 42);
        }
        // Figures.
        cv.Brush().SetColor(0x80C0FF);
        cv.Pen().SetColor(clMaroon);
        cv.Ellipse(320, 60, 400, 110);
        cv.RoundRect(410, 60, 490, 110, 20, 20);
        cv.Pie(500, 60, 560, 110, 600, 85, 530, 0);
        cv.Chord(570, 60, 630, 110, 630, 60, 570, 110);
        cv.Brush().SetStyle(bsClear);
        cv.Pen().SetWidth(3);
        cv.Arc(320, 120, 400, 170, 400, 145, 320, 145);
        cv.Pen().SetWidth(1);
        const TPoint bez[] = {{410, 170}, {430, 110}, {470, 190}, {490, 120}};
        cv.PolyBezier(bez);
        const TPoint star[] = {{560, 120}, {575, 170}, {535, 140}, {585, 140}, {545, 170}};
        cv.Brush().SetColor(clYellow);
        cv.Polygon(star);
        // Not-xor rubber band over a filled figure, and a rotated rectangle.
        cv.Brush().SetColor(clSilver);
        cv.Rectangle(20, 140, 120, 200);
        cv.Pen().SetMode(pmNotXor);
        cv.Pen().SetColor(clRed);
        cv.Pen().SetStyle(psDot);
        cv.Brush().SetStyle(bsClear);
        cv.Rectangle(60, 160, 160, 230);
        cv.Pen().SetMode(pmCopy);
        cv.Pen().SetStyle(psSolid);
        const double a = 30 * std::numbers::pi / 180;
        // With the same entry order as the quarter-turn test, (60, 0) maps to about (272, 170).
        // The rectangle therefore turns 30° anticlockwise on screen about (220, 200).
        cv.SetWorldTransform({std::cos(a), -std::sin(a), std::sin(a), std::cos(a), 220, 200});
        cv.Pen().SetColor(clGreen);
        cv.Brush().SetColor(0xC0FFC0);
        cv.Rectangle(0, 0, 60, 30);
        cv.Font().SetColor(clGreen);
        cv.Brush().SetStyle(bsClear);
        cv.TextOut(0, 32, QStringLiteral("旋转30°"));
        cv.ResetWorldTransform();
        // Rotated text by escapement.
        for (int e : {0, 450, 900, 1350, 1800, 2700}) {
            // Escapement is in tenths of a degree, so each caption ends with e / 10, the angle in
            // degrees.
            cv.Font().SetEscapement(e);
            cv.Font().SetColor(clBlue);
            cv.TextOut(440, 300, QStringLiteral("字符角度") + QString::number(e / 10));
        }
        cv.Font().SetEscapement(0);
        // DrawText layout.
        TRect box(20, 260, 180, 400);
        cv.Pen().SetColor(clGray);
        cv.Brush().SetStyle(bsClear);
        cv.Rectangle(box);
        cv.Font().SetColor(clBlack);
        TRect inner = box.Inflated(-2, -2);
        cv.DrawText(QStringLiteral("施工现场平面布置图：临时道路、材料堆场与办公区的位置 (word wrap) 按比例绘制。\r\n第二段&文字"),
                    inner, DT_WORDBREAK | DT_EDITCONTROL | DT_CENTER);
        TRect one(200, 300, 360, 340);
        cv.Brush().SetColor(clInfoBk);
        cv.Rectangle(one);
        cv.DrawText(QStringLiteral("单行居中 Single"), one, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        cv.Brush().SetColor(clYellow);
        // The yellow solid brush gives this text an opaque cell. The clear brush on the next
        // caption leaves the background showing.
        cv.TextOut(200, 360, QStringLiteral("不透明背景 opaque"));
        cv.Brush().SetStyle(bsClear);
        cv.TextOut(200, 385, QStringLiteral("透明背景 transparent"));
        // Small circles and rounded corners as nodes are drawn (look at the zoomed copy).
        cv.Pen().SetColor(clBlack);
        cv.Brush().SetColor(clWhite);
        int x = 10;
        // The step d + 4 summed over d = 3..16 is 133 + 56 = 189, so x ends at 199. The last
        // rounded rectangle then ends at x = 244, inside the 260-pixel strip copied below.
        for (int d = 3; d <= 16; ++d) {
            cv.Ellipse(x, 430, x + d, 430 + d);
            x += d + 4;
        }
        cv.Pen().SetWidth(2);
        cv.Ellipse(x, 430, x + 15, 445);
        cv.Pen().SetWidth(1);
        cv.RoundRect(x + 20, 430, x + 45, 446, 8, 8);
    }
    // The strip from x = 0..259 and y = 425..449 is enlarged five times to 1300 x 125, so single
    // pixels of the small shapes can be seen.
    img.copy(0, 425, 260, 25)
        .scaled(260 * 5, 25 * 5)
        .save(QStringLiteral(SUITE_BUILD_DIR "/canvas_samples_zoom.png"));
    const QString path = QStringLiteral(SUITE_BUILD_DIR "/canvas_samples.png");
    EXPECT_TRUE(img.save(path));
}

int main(int argc, char** argv) {
    // QGuiApplication must exist before fonts and images are used. It also takes its own options
    // out of argc and argv before Google Test parses the rest.
    QGuiApplication app(argc, argv);
    // Font substitutions are installed once, before any test measures or draws text.
    platform::installFontSubstitutions();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
