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

namespace {

TColor at(const QImage& img, int x, int y) { return fromQColor(img.pixelColor(x, y)); }

QImage whiteImage(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// A busy background, so that raster operations meet every kind of pixel.
QImage noiseImage(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    uint32_t s = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            s = s * 1103515245u + 12345u;
            img.setPixel(x, y, 0xFF000000u | (s >> 8));
        }
    return img;
}

// One row (or column) as text: '#' where the pixel is the colour, '.' elsewhere.
std::string row(const QImage& img, int y, int x0, int x1, TColor c = clBlack) {
    std::string s;
    for (int x = x0; x <= x1; ++x) s += at(img, x, y) == c ? '#' : '.';
    return s;
}
std::string column(const QImage& img, int x, int y0, int y1, TColor c = clBlack) {
    std::string s;
    for (int y = y0; y <= y1; ++y) s += at(img, x, y) == c ? '#' : '.';
    return s;
}

int countNot(const QImage& img, TColor c, QRect area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (at(img, x, y) != c) ++n;
    return n;
}

}  // namespace

// ---- Closed figures ------------------------------------------------------------------------

TEST(CanvasFigures, RectangleCoversLeftTopToRightBottomMinusOne) {
    struct Case {
        const char* name;
        TPenStyle style;
        int width;
        const char* rowAt10;  // pixels x = 2..17 of the middle row of Rectangle(5, 5, 15, 15)
    };
    const Case cases[] = {
        {"one pixel", psSolid, 1, "...#........#..."},
        {"width 0", psSolid, 0, "...#........#..."},
        {"wide, centred", psSolid, 3, "..###......###.."},
        {"wide, inside frame", psInsideFrame, 3, "...###....###..."},
        {"clear pen", psClear, 1, "................"},
    };
    for (const Case& c : cases) {
        QImage img = whiteImage(20, 20);
        {
            TCanvas cv(&img);
            cv.Pen().SetStyle(c.style);
            cv.Pen().SetWidth(c.width);
            cv.Brush().SetStyle(bsClear);
            cv.Rectangle(5, 5, 15, 15);
        }
        EXPECT_EQ(row(img, 10, 2, 17), c.rowAt10) << c.name;
    }
    // The top and bottom edges of the one-pixel outline.
    QImage img = whiteImage(20, 20);
    {
        TCanvas cv(&img);
        cv.Brush().SetColor(clRed);
        cv.Rectangle(5, 5, 15, 15);
    }
    EXPECT_EQ(column(img, 10, 2, 17), "...#........#...");
    EXPECT_EQ(row(img, 10, 2, 17, clRed), "....########....");
}

TEST(CanvasFigures, FillWithoutPenIsOnePixelSmaller) {
    QImage img = whiteImage(20, 20);
    {
        TCanvas cv(&img);
        cv.Pen().SetStyle(psClear);
        cv.Brush().SetColor(clRed);
        cv.Rectangle(5, 5, 15, 15);
        cv.Ellipse(0, 16, 4, 20);
    }
    EXPECT_EQ(row(img, 10, 2, 17, clRed), "...#########....");
    EXPECT_EQ(column(img, 10, 2, 17, clRed), "...#########....");
}

TEST(CanvasFigures, FillRectAndFrameRectUseTheBrushAndIgnoreThePenMode) {
    QImage img = whiteImage(20, 20);
    {
        TCanvas cv(&img);
        cv.Pen().SetMode(pmNotXor);
        cv.Brush().SetColor(clBlue);
        cv.FillRect(TRect(2, 2, 6, 6));
        cv.FrameRect(TRect(8, 2, 12, 6));
    }
    EXPECT_EQ(row(img, 2, 0, 13, clBlue), "..####..####..");
    EXPECT_EQ(row(img, 3, 0, 13, clBlue), "..####..#..#..");
    EXPECT_EQ(row(img, 6, 0, 13, clBlue), "..............");
}

TEST(CanvasFigures, EllipseTouchesTheBoxEdges) {
    QImage img = whiteImage(30, 30);
    {
        TCanvas cv(&img);
        cv.Brush().SetStyle(bsClear);
        cv.Ellipse(5, 5, 16, 16);  // centre (10, 10)
    }
    EXPECT_EQ(row(img, 10, 3, 17), "..#.........#..");
    EXPECT_EQ(column(img, 10, 3, 17), "..#.........#..");
    EXPECT_EQ(at(img, 10, 10), clWhite);
    // Nothing outside the box.
    EXPECT_EQ(countNot(img, clWhite, QRect(0, 0, 30, 5)), 0);
    EXPECT_EQ(countNot(img, clWhite, QRect(16, 0, 14, 30)), 0);
}

TEST(CanvasFigures, EllipsesAreSymmetricAndFilledWithoutGaps) {
    for (int w = 2; w <= 40; w += 3)
        for (int h : {w, w / 2 + 2}) {
            QImage img = whiteImage(w + 4, h + 4);
            {
                TCanvas cv(&img);
                cv.Brush().SetColor(clRed);
                cv.Ellipse(2, 2, 2 + w, 2 + h);
            }
            const QString at_ = QStringLiteral("%1x%2").arg(w).arg(h);
            for (int y = 0; y < h + 4; ++y) {
                // Mirror images left-right and top-bottom.
                const std::string blank = row(img, y, 0, w + 3, clWhite);
                EXPECT_EQ(blank, std::string(blank.rbegin(), blank.rend())) << at_.toStdString();
                EXPECT_EQ(row(img, y, 0, w + 3), row(img, h + 3 - y, 0, w + 3)) << at_.toStdString();
                // Each row is one unbroken run of outline and fill inside the box.
                const auto first = blank.find('.'), last = blank.rfind('.');
                if (first == std::string::npos) continue;
                EXPECT_EQ(blank.substr(first, last - first + 1), std::string(last - first + 1, '.'))
                    << at_.toStdString() << " row " << y;
            }
            EXPECT_EQ(row(img, 2 + h / 2, 0, 1, clWhite), "##");
            EXPECT_EQ(at(img, 1 + w, 2 + h / 2), clBlack) << at_.toStdString();
            EXPECT_EQ(at(img, 2 + w, 2 + h / 2), clWhite) << at_.toStdString();
        }
}

TEST(CanvasFigures, ArcRunsCounterClockwiseBetweenRadials) {
    struct Case {
        const char* name;
        TPoint from, to;
        bool right, top, left, bottom;  // extremes of the ellipse drawn
    };
    // Box (0, 0, 21, 21): centre (10, 10), extremes at x = 0 / 20 and y = 0 / 20.
    const Case cases[] = {
        {"right to top: upper right quarter", {30, 10}, {10, -5}, true, true, false, false},
        {"top to right: three quarters", {10, -5}, {30, 10}, true, true, true, true},
        {"left to right: lower half", {-3, 10}, {25, 10}, true, false, true, true},
        {"equal radials: whole ellipse", {20, 20}, {40, 40}, true, true, true, true},
    };
    for (const Case& c : cases) {
        QImage img = whiteImage(21, 21);
        {
            TCanvas cv(&img);
            cv.Arc(0, 0, 21, 21, c.from.X, c.from.Y, c.to.X, c.to.Y);
        }
        EXPECT_EQ(at(img, 20, 10) == clBlack, c.right) << c.name;
        EXPECT_EQ(at(img, 10, 0) == clBlack, c.top) << c.name;
        EXPECT_EQ(at(img, 0, 10) == clBlack, c.left) << c.name;
        EXPECT_EQ(at(img, 10, 20) == clBlack, c.bottom) << c.name;
    }
    // The upper-right quarter leaves the rest of the ellipse blank.
    QImage img = whiteImage(21, 21);
    {
        TCanvas cv(&img);
        cv.Arc(0, 0, 21, 21, 30, 10, 10, -5);
    }
    EXPECT_EQ(countNot(img, clWhite, QRect(0, 0, 9, 21)), 0);
    EXPECT_EQ(countNot(img, clWhite, QRect(0, 12, 21, 9)), 0);
    EXPECT_GT(countNot(img, clWhite, QRect(14, 1, 6, 6)), 2);
}

TEST(CanvasFigures, PieAndChordAreFilled) {
    QImage img = whiteImage(21, 21);
    {
        TCanvas cv(&img);
        cv.Brush().SetColor(clRed);
        cv.Pie(0, 0, 21, 21, 30, 10, 10, -5);  // upper-right quarter
    }
    EXPECT_EQ(at(img, 14, 6), clRed);
    EXPECT_EQ(at(img, 6, 6), clWhite);
    EXPECT_EQ(at(img, 14, 14), clWhite);
}

TEST(CanvasFigures, PolygonFillsAlternately) {
    // A pentagram: its inner pentagon is outside with the alternate rule.
    QImage img = whiteImage(41, 41);
    std::vector<TPoint> star;
    for (int i = 0; i < 5; ++i) {
        const double a = -std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
        star.emplace_back(20 + int(std::lround(19 * std::cos(a))),
                          20 + int(std::lround(19 * std::sin(a))));
    }
    {
        TCanvas cv(&img);
        cv.Pen().SetColor(clBlue);
        cv.Brush().SetColor(clRed);
        cv.Polygon(star);
    }
    EXPECT_EQ(at(img, 20, 21), clWhite);  // centre
    EXPECT_EQ(at(img, 20, 5), clRed);     // top point
    EXPECT_EQ(at(img, star[0].X, star[0].Y), clBlue);
}

// ---- Lines ---------------------------------------------------------------------------------

TEST(CanvasLines, LineToAndPolylineLeaveOutTheLastPixel) {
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
    EXPECT_EQ(row(img, 5, 0, 7), ".######.");
    EXPECT_EQ(column(img, 6, 4, 11), ".#####..");
}

TEST(CanvasLines, StyledOnePixelPens) {
    struct Case {
        const char* name;
        TPenStyle style;
        const char* pixels;  // x = 0..19 of a line from (0, 0) to (20, 0)
    };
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

// ---- Pen modes -----------------------------------------------------------------------------

TEST(CanvasModes, NotXorTwiceRestoresTheImage) {
    struct Case {
        const char* name;
        void (*draw)(TCanvas&);
    };
    const Case cases[] = {
        {"line", [](TCanvas& c) { c.MoveTo(3, 4); c.LineTo(50, 37); }},
        {"dotted polyline",
         [](TCanvas& c) {
             c.Pen().SetStyle(psDot);
             const TPoint p[] = {{1, 1}, {40, 5}, {20, 50}, {20, 50}, {60, 60}};
             c.Polyline(p);
         }},
        {"wide polyline",
         [](TCanvas& c) {
             c.Pen().SetWidth(5);
             const TPoint p[] = {{5, 5}, {50, 10}, {10, 50}};
             c.Polyline(p);
         }},
        {"solid rectangle", [](TCanvas& c) { c.Rectangle(4, 4, 40, 30); }},
        {"hatched rectangle",
         [](TCanvas& c) { c.Brush().SetStyle(bsDiagCross); c.Rectangle(4, 4, 40, 30); }},
        {"solid ellipse", [](TCanvas& c) { c.Ellipse(2, 3, 55, 41); }},
        {"wide ellipse", [](TCanvas& c) { c.Pen().SetWidth(4); c.Ellipse(2, 3, 55, 41); }},
        {"round rect", [](TCanvas& c) { c.RoundRect(2, 2, 50, 40, 12, 10); }},
        {"polygon",
         [](TCanvas& c) {
             const TPoint p[] = {{10, 2}, {60, 30}, {2, 40}, {40, 10}};
             c.Polygon(p);
         }},
        {"pie", [](TCanvas& c) { c.Pie(5, 5, 50, 50, 60, 20, 0, 0); }},
        {"rotated rectangle",
         [](TCanvas& c) {
             const double a = 0.5;
             c.SetWorldTransform({std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 30, 0});
             c.Rectangle(0, 0, 30, 20);
         }},
    };
    for (const Case& c : cases) {
        const QImage original = noiseImage(64, 64);
        QImage img = original;
        {
            TCanvas cv(&img);
            cv.Pen().SetMode(pmNotXor);
            cv.Pen().SetColor(clRed);
            cv.Brush().SetColor(0x336699);
            c.draw(cv);
        }
        EXPECT_NE(img, original) << c.name;
        {
            TCanvas cv(&img);
            cv.Pen().SetMode(pmNotXor);
            cv.Pen().SetColor(clRed);
            cv.Brush().SetColor(0x336699);
            c.draw(cv);
        }
        EXPECT_EQ(img, original) << c.name;
    }
}

TEST(CanvasModes, RasterOperationsOnPenAndBrush) {
    struct Case {
        TPenMode mode;
        TColor pen, dest, expected;
    };
    const Case cases[] = {
        {pmCopy, clRed, clWhite, clRed},
        {pmXor, clRed, clWhite, 0xFFFF00},       // white xor red = aqua
        {pmNotXor, clRed, clWhite, clRed},       // not (red xor white) = red
        {pmNotXor, clBlack, 0x123456, 0xEDCBA9},
        {pmNot, clRed, 0x0000FF, 0xFFFF00},
        {pmMaskPenNot, clRed, clWhite, clBlack},  // pen and not screen
        {pmMaskPenNot, clRed, clBlack, clRed},
        {pmMerge, clRed, clBlue, clFuchsia},
        {pmBlack, clRed, clWhite, clBlack},
        {pmNop, clRed, clWhite, clWhite},
    };
    for (const Case& c : cases) {
        QImage img(10, 10, QImage::Format_RGB32);
        img.fill(toQColor(c.dest));
        {
            TCanvas cv(&img);
            cv.Pen().SetMode(c.mode);
            cv.Pen().SetColor(c.pen);
            cv.Brush().SetColor(c.pen);
            cv.MoveTo(0, 0);
            cv.LineTo(5, 0);
            cv.Rectangle(0, 2, 8, 8);
        }
        EXPECT_EQ(at(img, 2, 0), c.expected) << int(c.mode);
        EXPECT_EQ(at(img, 3, 4), c.expected) << "brush " << int(c.mode);
        EXPECT_EQ(at(img, 9, 9), c.dest) << int(c.mode);
    }
}

// Copy and not-xor on 32-bit images write the pixels directly; a pixmap goes through the
// painter's raster operations. Both must leave the same pixels, clip and alpha included.
TEST(CanvasModes, DirectPixelWritesMatchThePainter) {
    auto scene = [](TCanvas& c, TPenMode mode) {
        c.Pen().SetMode(mode);
        c.Pen().SetColor(clRed);
        c.Brush().SetColor(0x336699);
        c.Rectangle(4, 4, 40, 30);
        c.Ellipse(20, 10, 70, 55);
        c.Pen().SetStyle(psDash);
        c.Brush().SetStyle(bsDiagCross);
        c.RoundRect(-10, 30, 50, 80, 14, 10);
        c.SetBkMode(bkOpaque);
        c.SetBkColor(clYellow);
        c.Pie(30, 30, 79, 79, 90, 40, 0, 0);
        // Gaps and dashes of one call over each other: the later pixel stays.
        const TPoint knot[] = {{2, 2}, {60, 50}, {60, 10}, {2, 58}, {2, 3}};
        c.Polyline(knot);
        c.Pen().SetStyle(psSolid);
        c.Pen().SetWidth(3);
        const TPoint p[] = {{5, 70}, {60, 5}, {75, 75}};
        c.Polyline(p);
        c.Pen().SetWidth(1);
        c.SetClipRect(TRect(10, 12, 58, 61));
        c.Brush().SetStyle(bsSolid);
        c.Brush().SetColor(clLime);
        c.Polygon(p);
        c.Arc(0, 0, 79, 79, 80, 0, 0, 80);
        c.FillRect(TRect(50, 0, 70, 20));
    };
    for (const TPenMode mode : {pmCopy, pmNotXor, pmBlack}) {
        for (const QImage::Format format :
             {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
            QImage direct = noiseImage(80, 80).convertToFormat(format);
            QPixmap viaPainter = QPixmap::fromImage(direct);
            {
                TCanvas cv(&direct);
                scene(cv, mode);
            }
            {
                TCanvas cv(&viaPainter);
                scene(cv, mode);
            }
            const QImage expected = viaPainter.toImage().convertToFormat(format);
            EXPECT_EQ(direct, expected) << int(mode) << " format " << int(format);
        }
    }
}

TEST(CanvasModes, ReusedWideOutlinesMatchFreshOnes) {
    // The same symbol at many places, sizes and turns, in several pen widths, with more
    // distinct figures than outlines are kept; copy and not-xor.
    auto scene = [](TCanvas& c, TPenMode mode) {
        c.Pen().SetMode(mode);
        for (int i = 0; i < 40; ++i) {
            TXForm x;
            const double a = (i % 5) * 0.3, k = 0.5 + (i % 4) * 0.4;
            x.eM11 = k * std::cos(a), x.eM12 = k * std::sin(a), x.eM21 = -k * std::sin(a);
            x.eM22 = k * std::cos(a), x.eDx = 10 + (i % 8) * 23.5, x.eDy = 8 + (i / 8) * 31.25;
            c.SetWorldTransform(x);
            c.Pen().SetWidth(2 + i % 3);
            c.Pen().SetColor(i % 2 ? clNavy : clRed);
            c.Brush().SetStyle(bsDiagCross);
            c.Brush().SetColor(clGreen);
            c.Ellipse(2, 2, 46, 46);
            c.Brush().SetStyle(bsSolid);
            const TPoint roof[] = {{10, 24}, {24, 8 + i % 20}, {38, 24}};
            c.Polygon(roof);
            c.RoundRect(14, 24, 34, 40, 6, 6);
            c.Pie(0, 0, 30, 30, 30, 0, 0, 30);
            c.MoveTo(4, 44);
            c.LineTo(44, 44 - i);
        }
        c.ResetWorldTransform();
    };
    for (const TPenMode mode : {pmCopy, pmNotXor}) {
        QImage reused = noiseImage(220, 180), fresh = reused;
        {
            TCanvas cv(&reused);
            scene(cv, mode);
            scene(cv, mode);
        }
        TCanvas::SetReuseWideOutlines(false);
        {
            TCanvas cv(&fresh);
            scene(cv, mode);
            scene(cv, mode);
        }
        TCanvas::SetReuseWideOutlines(true);
        EXPECT_EQ(reused, fresh) << int(mode);
    }
}

// Not-xor figures whose parts cover a pixel more than once (self-crossing outlines, dashes and
// gaps over each other, a pen over its own brush, a wide pen over itself), one after another
// over the same pixels: each pixel of a figure is inverted once, with the figure's last value
// for it, on the direct path exactly as through the painter.
TEST(CanvasModes, NotXorDirectWritesMatchThePainterWhereFiguresOverlapThemselves) {
    auto scene = [](TCanvas& c, uint32_t seed) {
        auto next = [&](int n) {
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 8) % uint32_t(n));
        };
        auto pt = [&] { return TPoint{next(140) - 20, next(140) - 20}; };
        const TPenStyle styles[] = {psSolid, psDash, psDot, psDashDot, psDashDotDot};
        const TBrushStyle brushes[] = {bsSolid, bsClear, bsDiagCross, bsHorizontal, bsBDiagonal};
        c.Pen().SetMode(pmNotXor);
        for (int i = 0; i < 60; ++i) {
            c.Pen().SetStyle(styles[next(5)]);
            c.Pen().SetWidth(next(4) == 0 ? 1 + next(4) : 1);
            c.Pen().SetColor(TColor(next(0x1000000)));
            c.Brush().SetStyle(brushes[next(5)]);
            c.Brush().SetColor(TColor(next(0x1000000)));
            c.SetBkMode(next(2) ? bkOpaque : bkTransparent);
            c.SetBkColor(TColor(next(0x1000000)));
            if (next(6) == 0)
                c.SetClipRect(TRect(next(50), next(50), 50 + next(60), 50 + next(60)));
            else
                c.ClearClip();
            std::vector<TPoint> pts(size_t(2 + next(7)));
            for (TPoint& p : pts) p = pt();
            if (next(5) == 0) pts.push_back(pts.front());  // back over its start
            const TPoint a = pt(), b = pt();
            switch (next(7)) {
                case 0: case 1: c.Polyline(pts); break;
                case 2: c.Polygon(pts); break;
                case 3: c.Ellipse(a.X, a.Y, b.X, b.Y); break;
                case 4: c.RoundRect(a.X, a.Y, b.X, b.Y, next(30), next(30)); break;
                case 5: c.Arc(a.X, a.Y, b.X, b.Y, pt().X, pt().Y, pt().X, pt().Y); break;
                default: c.Rectangle(a.X, a.Y, b.X, b.Y); break;
            }
        }
        // A closed knot drawn dotted and opaque: dots and gaps land on the same pixels.
        c.ClearClip();
        c.Pen().SetWidth(1);
        c.Pen().SetStyle(psDot);
        c.SetBkMode(bkOpaque);
        const TPoint knot[] = {{0, 0}, {99, 99}, {99, 0}, {0, 99}, {0, 1}, {98, 1}, {1, 98}};
        c.Polyline(knot);
        c.Brush().SetStyle(bsSolid);
        c.Polygon(knot);
    };
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        QImage direct = noiseImage(100, 100);
        QPixmap viaPainter = QPixmap::fromImage(direct);
        {
            TCanvas cv(&direct);
            scene(cv, seed);
        }
        {
            TCanvas cv(&viaPainter);
            scene(cv, seed);
        }
        EXPECT_EQ(direct, viaPainter.toImage().convertToFormat(QImage::Format_RGB32)) << "seed " << seed;
    }
}

// ---- Brushes -------------------------------------------------------------------------------

TEST(CanvasBrushes, HatchesAreDeviceAlignedAndTransparent) {
    struct Case {
        TBrushStyle style;
        const char* row0;  // y = 0, x = 0..8
        const char* row1;  // y = 1
    };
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
        cv.ResetWorldTransform();
        EXPECT_TRUE(cv.WorldTransform().isIdentity());
    }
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
        cv.SetClipRect(TRect(20, 20, 25, 25));
        cv.FillRect(TRect(0, 0, 30, 30));
        cv.ClearClip();
        cv.SetWindowOrg(-5, 0);
        cv.IntersectClipRect(TRect(0, 0, 2, 30));  // device x 5..6
        cv.Brush().SetColor(clBlue);
        cv.FillRect(TRect(-100, 10, 100, 11));
    }
    EXPECT_EQ(row(img, 0, 0, 5, clRed), "####..");
    EXPECT_EQ(row(img, 22, 18, 26, clRed), "..#####..");
    EXPECT_EQ(column(img, 22, 18, 26, clRed), "..#####..");
    EXPECT_EQ(row(img, 10, 3, 8, clBlue), "..##..");
}

// ---- Text ----------------------------------------------------------------------------------

namespace {
// The bounding box of the pixels that differ from white.
QRect inkBox(const QImage& img) {
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (at(img, x, y) != clWhite) box |= QRect(x, y, 1, 1);
    return box;
}
}  // namespace

TEST(CanvasText, EscapementTurnsTextCounterClockwiseAboutItsReferencePoint) {
    struct Case {
        int escapement;
        QRect expected;  // where the ink of "字字字" (36 x ~17 px) must lie
    };
    const TPoint ref(60, 60);
    const Case cases[] = {
        {0, QRect(60, 60, 40, 20)},     // to the right, below the point
        {900, QRect(60, 20, 20, 40)},   // upwards, right of the point
        {1800, QRect(20, 40, 40, 20)},  // to the left, above
        {2700, QRect(40, 60, 20, 40)},  // downwards, left of the point
    };
    for (const Case& c : cases) {
        QImage img = whiteImage(120, 120);
        {
            TCanvas cv(&img);
            cv.Brush().SetStyle(bsClear);
            cv.Font().SetEscapement(c.escapement);
            cv.TextOut(ref.X, ref.Y, QStringLiteral("字字字"));
        }
        const QRect ink = inkBox(img);
        ASSERT_FALSE(ink.isNull()) << c.escapement;
        EXPECT_TRUE(c.expected.contains(ink)) << c.escapement << ": ink at " << ink.x() << ","
                                              << ink.y() << " " << ink.width() << "x"
                                              << ink.height();
        const bool upright = c.escapement % 1800 == 0;
        EXPECT_GT(upright ? ink.width() : ink.height(), 30) << c.escapement;
    }
}

TEST(CanvasText, OpaqueCellOnlyWithASolidBrush) {
    QImage img = whiteImage(60, 40);
    {
        TCanvas cv(&img);
        cv.Brush().SetColor(clYellow);
        cv.TextOut(0, 0, QStringLiteral("字"));
        EXPECT_EQ(cv.PenPos(), TPoint(cv.TextWidth(QStringLiteral("字")), 0));
        cv.Brush().SetStyle(bsClear);
        cv.TextOut(30, 0, QStringLiteral("字"));
    }
    EXPECT_EQ(at(img, 0, 0), clYellow);
    EXPECT_EQ(at(img, 30, 0), clWhite);
    EXPECT_GT(countNot(img, clWhite, QRect(30, 0, 14, 17)), 10);
}

TEST(CanvasText, FontHeightIsThePixelHeightOfTheCharacters) {
    QImage img = whiteImage(60, 40);
    TCanvas cv(&img);
    // "宋体" cells are exactly the character height, as the programs' layouts assume.
    cv.Font().SetHeight(-12);
    EXPECT_EQ(cv.TextWidth(QStringLiteral("字字")), 24);  // CJK characters are one em wide
    EXPECT_EQ(cv.TextHeight(QStringLiteral("字")), 12);
    cv.Font().SetHeight(-24);
    EXPECT_EQ(cv.TextWidth(QStringLiteral("字")), 24);
    EXPECT_EQ(cv.TextHeight(QStringLiteral("字")), 24);
    cv.Font().SetHeight(30);  // a positive height is the cell height
    EXPECT_EQ(cv.TextHeight(QStringLiteral("字")), 30);
    // The glyph fills its cell: ink from the top rows to the bottom rows, none below.
    cv.Font().SetHeight(-24);
    cv.Brush().SetStyle(bsClear);
    cv.TextOut(5, 5, QStringLiteral("国"));
    const QRect ink = [&] {
        QRect box;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (at(img, x, y) != clWhite) box |= QRect(x, y, 1, 1);
        return box;
    }();
    EXPECT_GE(ink.top(), 5);
    EXPECT_LE(ink.top(), 8);
    EXPECT_LE(ink.bottom(), 5 + 24);
    EXPECT_GE(ink.bottom(), 5 + 24 - 4);
}

TEST(CanvasText, DrawTextCalculatesTheRectangle) {
    QImage img = whiteImage(200, 200);
    TCanvas cv(&img);
    cv.Font().SetHeight(-12);
    const int lh = cv.TextHeight(QStringLiteral("A"));
    struct Case {
        const char* name;
        QString text;
        int width;
        unsigned format;
        int right, lines;
    };
    const unsigned wrap = DT_CALCRECT | DT_WORDBREAK;
    const Case cases[] = {
        {"one line", QStringLiteral("字字"), 100, DT_CALCRECT, 24, 1},
        {"CJK breaks between characters", QStringLiteral("一二三四五六"), 30, wrap, 24, 3},
        {"no word break keeps one line", QStringLiteral("一二三四五六"), 30, DT_CALCRECT, 72, 1},
        {"line breaks", QStringLiteral("字\r\n字字\n字"), 100, wrap, 24, 3},
        {"final break adds no line", QStringLiteral("字字\r\n"), 100, wrap, 24, 1},
        {"empty line between", QStringLiteral("字\r\n\r\n字"), 100, wrap, 12, 3},
        {"single line ignores breaks", QStringLiteral("字\r\n字"), 100, DT_CALCRECT | DT_SINGLELINE, 24, 1},
        {"prefix", QStringLiteral("&字&&"), 100, DT_CALCRECT, -1, 1},
        {"empty text is one empty line", QString(), 100, wrap, 0, 1},
    };
    for (const Case& c : cases) {
        TRect rc(10, 20, 10 + c.width, 30);
        const int h = cv.DrawText(c.text, rc, c.format);
        if (c.right >= 0) {
            EXPECT_EQ(rc.Right, 10 + c.right) << c.name;
        }
        EXPECT_EQ(rc.Left, 10) << c.name;
        EXPECT_EQ(rc.Top, 20) << c.name;
        EXPECT_EQ(rc.Bottom, 20 + c.lines * lh) << c.name;
        EXPECT_EQ(h, c.lines * lh) << c.name;
    }
    // Words break at spaces; a word wider than the rectangle stays whole unless the text is
    // laid out like an edit control, which breaks it between characters.
    const QString words = QStringLiteral("ab cd ef");
    const int wordW = cv.TextWidth(QStringLiteral("ab cd"));
    TRect rc(0, 0, wordW, 0);
    cv.DrawText(words, rc, wrap);
    EXPECT_EQ(rc.Bottom, 2 * lh);
    const QString longWord = QStringLiteral("abcdefghijklmnop");
    const int narrow = cv.TextWidth(QStringLiteral("abcde"));
    rc = TRect(0, 0, narrow, 0);
    cv.DrawText(longWord, rc, wrap);
    EXPECT_EQ(rc.Bottom, lh);
    EXPECT_EQ(rc.Right, cv.TextWidth(longWord));
    rc = TRect(0, 0, narrow, 0);
    cv.DrawText(longWord, rc, wrap | DT_EDITCONTROL);
    EXPECT_GE(rc.Bottom, 4 * lh);
    EXPECT_LE(rc.Right, narrow);
}

TEST(CanvasText, DrawTextAlignsAndClips) {
    struct Case {
        unsigned format;
        QRect inkWithin;
    };
    // Rectangle (20, 20)-(120, 80); the text "字字" is 24 pixels wide.
    const Case cases[] = {
        {DT_LEFT, QRect(20, 20, 26, 20)},
        {DT_CENTER, QRect(57, 20, 26, 20)},
        {DT_RIGHT, QRect(95, 20, 26, 20)},
        {DT_SINGLELINE | DT_VCENTER, QRect(20, 40, 26, 22)},
        {DT_SINGLELINE | DT_BOTTOM | DT_RIGHT, QRect(95, 60, 26, 21)},
    };
    for (const Case& c : cases) {
        QImage img = whiteImage(140, 100);
        {
            TCanvas cv(&img);
            cv.Brush().SetStyle(bsClear);
            cv.Font().SetHeight(-12);
            TRect rc(20, 20, 120, 80);
            cv.DrawText(QStringLiteral("字字"), rc, c.format);
        }
        const QRect ink = inkBox(img);
        EXPECT_TRUE(c.inkWithin.contains(ink))
            << c.format << ": " << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    }
    // Clipped to the rectangle unless DT_NOCLIP.
    for (bool noclip : {false, true}) {
        QImage img = whiteImage(140, 100);
        {
            TCanvas cv(&img);
            cv.Brush().SetStyle(bsClear);
            TRect rc(20, 20, 30, 80);
            cv.DrawText(QStringLiteral("字字字"), rc, noclip ? unsigned(DT_NOCLIP) : 0u);
        }
        EXPECT_EQ(inkBox(img).right() >= 30, noclip);
    }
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
    cv.StretchDraw(TRect(10, 10, 14, 14), pic);
    EXPECT_EQ(cv.Pixel(1, 1), clRed);
    EXPECT_EQ(cv.Pixel(2, 2), clBlack);
    EXPECT_EQ(row(img, 11, 9, 14, clRed), ".##...");
    EXPECT_EQ(row(img, 12, 9, 14, clBlue), ".##...");
    EXPECT_EQ(cv.Pixel(13, 13), clBlack);
    cv.SetWindowOrg(5, 5);
    cv.Pen().SetMode(pmXor);
    cv.SetPixel(5, 5, clYellow);
    EXPECT_EQ(cv.Pixel(5, 5), clYellow);
    EXPECT_EQ(at(img, 0, 0), clYellow);
    EXPECT_EQ(cv.Pixel(100, 100), clNone);
}

TEST(CanvasDevices, BackingImageKeepsItsContentWhenResized) {
    TBackingImage back(QSize(20, 10));
    {
        auto cv = back.OpenCanvas();
        cv->Brush().SetColor(clRed);
        cv->FillRect(TRect(0, 0, 20, 10));
    }
    EXPECT_TRUE(back.Resize(QSize(30, 5)));
    EXPECT_FALSE(back.Resize(QSize(30, 5)));
    EXPECT_EQ(at(back.Image(), 19, 4), clRed);
    EXPECT_EQ(at(back.Image(), 20, 4), clWhite);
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
    EXPECT_EQ(at(img, 20, 20), clRed);
    EXPECT_GT(countNot(img, clRed, QRect(8, 18, 4, 4)), 0);  // the outline
    EXPECT_EQ(at(img, 5, 5), clWhite);

    // A PDF page takes every call without raster operations or pixel access.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("page.pdf"));
    {
        QPdfWriter pdf(file);
        TCanvas cv(&pdf);
        cv.Pen().SetMode(pmNotXor);
        cv.Pen().SetStyle(psDot);
        cv.Brush().SetStyle(bsDiagCross);
        cv.Ellipse(100, 100, 2000, 1500);
        cv.Arc(100, 100, 2000, 1500, 2000, 800, 100, 800);
        TRect rc(100, 1600, 3000, 2000);
        cv.DrawText(QStringLiteral("打印页 printed page"), rc, DT_WORDBREAK);
        EXPECT_EQ(cv.Pixel(10, 10), clNone);
    }
    EXPECT_GT(QFileInfo(file).size(), 500);
}

// A sheet of samples for looking at (build/canvas_samples.png).
TEST(CanvasSamples, RenderSheet) {
    QImage img = whiteImage(640, 480);
    {
        TCanvas cv(&img);
        cv.Font().SetHeight(-12);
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
                cv.MoveTo(80 + (w - 1) * 60, 18 + i * 20);
                cv.LineTo(180 + (w - 1) * 60, 18 + i * 20 + (w == 3 ? 0 : 6));
            }
        }
        cv.Pen().SetWidth(1);
        cv.Pen().SetStyle(psSolid);
        // Brushes.
        const TBrushStyle brushes[] = {bsSolid, bsHorizontal, bsVertical, bsFDiagonal,
                                       bsBDiagonal, bsCross, bsDiagCross, bsClear};
        for (int i = 0; i < 8; ++i) {
            cv.Pen().SetColor(clBlack);
            cv.Brush().SetColor(clTeal);
            cv.Brush().SetStyle(brushes[i]);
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
        cv.TextOut(200, 360, QStringLiteral("不透明背景 opaque"));
        cv.Brush().SetStyle(bsClear);
        cv.TextOut(200, 385, QStringLiteral("透明背景 transparent"));
        // Small circles and rounded corners as nodes are drawn (look at the zoomed copy).
        cv.Pen().SetColor(clBlack);
        cv.Brush().SetColor(clWhite);
        int x = 10;
        for (int d = 3; d <= 16; ++d) {
            cv.Ellipse(x, 430, x + d, 430 + d);
            x += d + 4;
        }
        cv.Pen().SetWidth(2);
        cv.Ellipse(x, 430, x + 15, 445);
        cv.Pen().SetWidth(1);
        cv.RoundRect(x + 20, 430, x + 45, 446, 8, 8);
    }
    img.copy(0, 425, 260, 25)
        .scaled(260 * 5, 25 * 5)
        .save(QStringLiteral(SUITE_BUILD_DIR "/canvas_samples_zoom.png"));
    const QString path = QStringLiteral(SUITE_BUILD_DIR "/canvas_samples.png");
    EXPECT_TRUE(img.save(path));
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    platform::installFontSubstitutions();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
