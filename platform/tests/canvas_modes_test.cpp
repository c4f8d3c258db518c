// Pen modes: raster operations on pen and brush, and the direct pixel writes.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <tuple>
#include <vector>

#include "canvas.h"
#include "canvas_test_util.h"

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
    // Outlines are kept at their second request and their pixels at the third.
    for (const TPenMode mode : {pmCopy, pmNotXor}) {
        QImage reused = noiseImage(220, 180), fresh = reused;
        {
            TCanvas cv(&reused);
            scene(cv, mode);
            scene(cv, mode);
            scene(cv, mode);
            cv.SetClipRect(TRect(30, 20, 150, 130));  // kept pixels cut to a smaller box
            scene(cv, mode);
        }
        TCanvas::SetReuseWideOutlines(false);
        {
            TCanvas cv(&fresh);
            scene(cv, mode);
            scene(cv, mode);
            scene(cv, mode);
            cv.SetClipRect(TRect(30, 20, 150, 130));
            scene(cv, mode);
        }
        TCanvas::SetReuseWideOutlines(true);
        EXPECT_EQ(reused, fresh) << int(mode);
    }
}

// A wide outline's pixels kept for one transform, then the same lines under the transform
// with one of its terms changed: each must show as drawn afresh, not as the kept pixels.
TEST(CanvasModes, KeptWideOutlinePixelsFollowEveryTermOfTheTransform) {
    const TPoint roof[] = {{10, 24}, {24, 8}, {38, 24}, {30, 40}};
    auto draw = [&](QImage& img, const TXForm& x, TPoint origin) {
        TCanvas cv(&img);
        cv.SetWindowOrg(origin.X, origin.Y);
        cv.SetWorldTransform(x);
        cv.Pen().SetWidth(3);
        cv.Pen().SetColor(clNavy);
        cv.Brush().SetStyle(bsClear);
        cv.Polygon(roof);
    };
    const TXForm base{1, 0, 0, 1, 20, 20};
    QImage img = whiteImage(120, 120);
    for (int i = 0; i < 3; ++i) draw(img, base, {0, 0});
    const std::tuple<const char*, TXForm, TPoint> changed[] = {
        {"m11", {1.25, 0, 0, 1, 20, 20}, {0, 0}}, {"m12", {1, 0.2, 0, 1, 20, 20}, {0, 0}},
        {"m21", {1, 0, 0.2, 1, 20, 20}, {0, 0}},  {"m22", {1, 0, 0, 1.25, 20, 20}, {0, 0}},
        {"dx", {1, 0, 0, 1, 24, 20}, {0, 0}},     {"dy", {1, 0, 0, 1, 20, 24}, {0, 0}},
        {"window origin", base, {-7, 5}},
    };
    for (const auto& [what, x, origin] : changed) {
        QImage reused = whiteImage(120, 120), fresh = reused;
        draw(reused, x, origin);
        TCanvas::SetReuseWideOutlines(false);
        draw(fresh, x, origin);
        TCanvas::SetReuseWideOutlines(true);
        EXPECT_EQ(reused, fresh) << "other " << what;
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
