// Pixel rules of the closed figures.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "canvas.h"
#include "canvas_internal.h"
#include "canvas_test_util.h"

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

TEST(CanvasFigures, KeptEllipseAndRoundedBoxPointsAreThoseComputedAfresh) {
    using namespace canvas_impl;
    // Seeded ellipses, arcs and quarter corners, each asked for three times (kept at the
    // second, found at the third), with large ones among them so that the store fills up and
    // starts again.
    std::mt19937 rng(37);
    std::uniform_real_distribution<double> coord(-500, 500), angle(-7, 7), scale(0.25, 4);
    struct Ask {
        double x0, y0, x1, y1, a0, sweep, scale;
        bool closed;
    };
    std::vector<Ask> asks;
    for (int i = 0; i < 300; ++i) {
        const double x = coord(rng), y = coord(rng);
        const double big = i % 10 == 0 ? 2000 : 0;
        const bool closed = i % 3 == 0;
        asks.push_back({x, y, x + std::abs(coord(rng)) + big, y + std::abs(coord(rng)), closed ? 0 : angle(rng),
                        closed ? 2 * std::numbers::pi : angle(rng), scale(rng), closed});
    }
    for (int pass = 0; pass < 3; ++pass)
        for (const Ask& a : asks) {
            const QPolygonF kept = ellipsePoints(a.x0, a.y0, a.x1, a.y1, a.a0, a.sweep, a.scale, a.closed);
            gEllipseCacheOn = false;
            const QPolygonF fresh = ellipsePoints(a.x0, a.y0, a.x1, a.y1, a.a0, a.sweep, a.scale, a.closed);
            gEllipseCacheOn = true;
            ASSERT_EQ(kept, fresh) << pass << " " << a.x0 << " " << a.y0;
            // The rounded rectangle of the same box, its corners a quarter of it.
            const double cw = (a.x1 - a.x0) / 2, ch = (a.y1 - a.y0) / (a.closed ? 2 : 5);
            const QPolygonF keptBox = roundRectPoints(a.x0, a.y0, a.x1, a.y1, cw, ch, a.scale);
            gEllipseCacheOn = false;
            const QPolygonF freshBox = roundRectPoints(a.x0, a.y0, a.x1, a.y1, cw, ch, a.scale);
            gEllipseCacheOn = true;
            ASSERT_EQ(keptBox, freshBox) << pass << " " << a.x0 << " " << a.y0;
        }
}


// A first paint asks for most figures once: a figure asked for once is not kept (keeping
// thousands of single-use point lists made the first paint of a plan twice as slow); asked
// for again it is, and a third request gets those very points.
TEST(CanvasFigures, EllipsePointsAreKeptFromTheirSecondRequestOn) {
    using namespace canvas_impl;
    const QPolygonF first = ellipsePoints(-31.5, 7.25, 140.5, 88.75, 0.5, 2, 1.5, false);
    const QPolygonF second = ellipsePoints(-31.5, 7.25, 140.5, 88.75, 0.5, 2, 1.5, false);
    const QPolygonF third = ellipsePoints(-31.5, 7.25, 140.5, 88.75, 0.5, 2, 1.5, false);
    EXPECT_EQ(first, third);
    EXPECT_NE(first.constData(), second.constData());
    EXPECT_EQ(second.constData(), third.constData());
}

TEST(CanvasFigures, SweepsWithoutAnArctangentPerPixelMatchTheExactRule) {
    using namespace canvas_impl;
    // Seeded arcs, pies, chords and styled ellipses: tiny to large boxes, flat ones, radials
    // through the centre, on the axes and diagonals, near the box and far away; copy and
    // not-xor, solid and styled pens. Drawn with atan2 for every pixel and without.
    auto scene = [](TCanvas& c, uint32_t seed) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> pos(-20, 200), size(1, 120), pick(0, 9), style(0, 4), far(-100000, 100000);
        for (int i = 0; i < 60; ++i) {
            const int l = pos(rng), t = pos(rng), w = size(rng), h = pick(rng) == 0 ? size(rng) / 8 + 1 : size(rng);
            const int cx2 = 2 * l + w, cy2 = 2 * t + h;  // twice the centre
            auto radial = [&]() -> TPoint {
                switch (pick(rng)) {
                    case 0: return {cx2 / 2, cy2 / 2};
                    case 1: return {far(rng), cy2 / 2};
                    case 2: return {cx2 / 2, far(rng)};
                    case 3: {
                        const int d = far(rng) / 100;
                        return {cx2 / 2 + d, cy2 / 2 + (pick(rng) % 2 ? d : -d)};
                    }
                    case 4: return {far(rng), far(rng)};
                    default: return {pos(rng), pos(rng)};
                }
            };
            const TPoint a = radial(), b = pick(rng) == 0 ? a : radial();
            c.Pen().SetStyle(TPenStyle(style(rng)));
            c.Pen().SetMode(pick(rng) < 3 ? pmNotXor : pmCopy);
            c.Pen().SetColor(i % 2 ? clNavy : clRed);
            c.Brush().SetStyle(pick(rng) < 5 ? bsSolid : bsBDiagonal);
            c.Brush().SetColor(clGreen);
            switch (i % 4) {
                case 0: c.Arc(l, t, l + w, t + h, a.X, a.Y, b.X, b.Y); break;
                case 1: c.Pie(l, t, l + w, t + h, a.X, a.Y, b.X, b.Y); break;
                case 2: c.Chord(l, t, l + w, t + h, a.X, a.Y, b.X, b.Y); break;
                default: c.Ellipse(l, t, l + w, t + h); break;
            }
        }
    };
    // Every small box, where a ring may hold its centre and pixels share a direction.
    auto small = [](TCanvas& c, uint32_t seed) {
        c.Pen().SetStyle(TPenStyle(seed % 5));
        c.Pen().SetMode(seed % 2 ? pmNotXor : pmCopy);
        for (int w = 1; w <= 14; ++w)
            for (int h = 1; h <= 14; ++h) {
                const int l = (w - 1) * 15, t = (h - 1) * 15, cx = l + w / 2, cy = t + h / 2;
                if (seed % 3 == 0) c.Ellipse(l, t, l + w, t + h);
                else if (seed % 3 == 1) c.Arc(l, t, l + w, t + h, cx + 7, cy - int(seed), cx - 3, cy + 5);
                else c.Pie(l, t, l + w, t + h, cx, cy - 9, cx + int(seed) - 20, cy);
            }
    };
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        QImage fast = noiseImage(220, 220), exact = fast;
        {
            TCanvas cv(&fast);
            small(cv, seed);
        }
        gFastSweeps = false;
        {
            TCanvas cv(&exact);
            small(cv, seed);
        }
        gFastSweeps = true;
        ASSERT_EQ(fast, exact) << "small boxes, seed " << seed;
    }
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        QImage fast = noiseImage(220, 220), exact = fast;
        {
            TCanvas cv(&fast);
            scene(cv, seed);
        }
        gFastSweeps = false;
        {
            TCanvas cv(&exact);
            scene(cv, seed);
        }
        gFastSweeps = true;
        ASSERT_EQ(fast, exact) << "seed " << seed;
    }
}

TEST(CanvasFigures, UprightRectangleFillsMatchTheScanConverter) {
    using namespace canvas_impl;
    // Seeded rectangles: empty, reversed, off the image, wide inside-frame pens larger than the
    // box, hatches, copy, not-xor and xor, whole and fractional shifts, a clip.
    auto scene = [](TCanvas& c, uint32_t seed) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> pos(-40, 140), size(-5, 60), pick(0, 7);
        const TPenStyle styles[] = {psSolid, psDot, psClear, psInsideFrame};
        const TBrushStyle brushes[] = {bsSolid, bsClear, bsCross, bsFDiagonal};
        const TPenMode modes[] = {pmCopy, pmNotXor, pmXor, pmCopy};
        for (int i = 0; i < 80; ++i) {
            if (i % 20 == 0) {
                TXForm x;
                x.eDx = pick(rng) * (seed % 2 ? 0.5 : 1.25);
                x.eDy = -pick(rng) * 0.75;
                c.SetWorldTransform(x);
                if (i == 40) c.SetClipRect(TRect(10, 5, 90, 100));
            }
            c.Pen().SetStyle(styles[pick(rng) % 4]);
            c.Pen().SetWidth(pick(rng) < 5 ? 1 : 1 + pick(rng) * 3);
            c.Pen().SetMode(modes[pick(rng) % 4]);
            c.Brush().SetStyle(brushes[pick(rng) % 4]);
            c.Brush().SetColor(i % 2 ? clGreen : clYellow);
            const int l = pos(rng), t = pos(rng);
            c.Rectangle(l, t, l + size(rng), t + size(rng));
        }
    };
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        QImage direct = noiseImage(120, 110), scanned = direct;
        {
            TCanvas cv(&direct);
            scene(cv, seed);
        }
        gDirectBoxFills = false;
        {
            TCanvas cv(&scanned);
            scene(cv, seed);
        }
        gDirectBoxFills = true;
        ASSERT_EQ(direct, scanned) << "seed " << seed;
    }
}

// Ellipses, arcs and rounded boxes asked for again elsewhere (whole units over, or a fraction)
// are made from what was kept of their shape: each must be the very points computed there,
// also where a coordinate crosses a power of two or zero on the way (there the kept points
// moved would round differently).
TEST(CanvasFigures, PointsMovedByWholeUnitsAreThoseComputedAtTheirPlace) {
    using namespace canvas_impl;
    struct Box {
        double x0, y0, x1, y1, a0, sweep, scale;
        bool closed;
    };
    const double pi = std::numbers::pi;
    const Box boxes[] = {
        {10, 20, 90, 60, 0, 2 * pi, 1, true},        {10.5, 20.25, 90.5, 60.75, 0.3, 1.7, 1.5, false},
        {1000, 7, 1047, 31, 0, 2 * pi, 2, true},     {-30.5, -8, 12.5, 9, 1, 4, 1, false},
        {500.125, 250, 530.625, 275.5, 0, pi, 0.5, false}, {3, 3, 4, 5, 0, 2 * pi, 8, true},
    };
    const std::pair<double, double> moves[] = {{0, 0},   {23, 7},   {-17, 0},     {0, 1000},
                                               {1, -1},  {47, 29},  {-600, 3},    {0.375, -0.5}};
    auto fresh = [](auto make) {
        gEllipseCacheOn = false;
        const QPolygonF p = make();
        gEllipseCacheOn = true;
        return p;
    };
    for (int pass = 0; pass < 2; ++pass)
        for (const Box& b : boxes)
            for (const auto& [dx, dy] : moves) {
                const Box m{b.x0 + dx, b.y0 + dy, b.x1 + dx, b.y1 + dy, b.a0, b.sweep, b.scale, b.closed};
                auto ellipse = [&] { return ellipsePoints(m.x0, m.y0, m.x1, m.y1, m.a0, m.sweep, m.scale, m.closed); };
                auto rounded = [&] {
                    return roundRectPoints(m.x0, m.y0, m.x1, m.y1, (m.x1 - m.x0) / 2, (m.y1 - m.y0) / 3, m.scale);
                };
                ASSERT_EQ(ellipse(), fresh(ellipse)) << pass << " " << m.x0 << " " << m.y0;
                ASSERT_EQ(rounded(), fresh(rounded)) << pass << " " << m.x0 << " " << m.y0;
            }
}

// One figure kept, then the same figure with one thing that decides its points changed, at its
// own place or a whole number of units over: each must come out as computed afresh there, never
// as (or from) the kept one.
static void expectEveryKeyFieldDecides(double dx, double dy) {
    using namespace canvas_impl;
    struct Ellipse {
        double x0, y0, x1, y1, a0, sweep, scale;
        bool closed;
        QPolygonF points() const { return ellipsePoints(x0, y0, x1, y1, a0, sweep, scale, closed); }
        Ellipse moved(double x, double y) const { return {x0 + x, y0 + y, x1 + x, y1 + y, a0, sweep, scale, closed}; }
    };
    // The changes of size are small enough to leave the number of points alone.
    const Ellipse base{10.5, 20.25, 90.5, 60.25, 0, 1.5, 1, false};
    const std::pair<const char*, Ellipse> ellipses[] = {
        {"left", {10.625, 20.25, 90.5, 60.25, 0, 1.5, 1, false}},
        {"top", {10.5, 22.25, 90.5, 60.25, 0, 1.5, 1, false}},
        {"right", {10.5, 20.25, 90.375, 60.25, 0, 1.5, 1, false}},
        {"bottom", {10.5, 20.25, 90.5, 62.25, 0, 1.5, 1, false}},
        {"start angle", {10.5, 20.25, 90.5, 60.25, 2, 1.5, 1, false}},
        {"sweep", {10.5, 20.25, 90.5, 60.25, 0, 1.49, 1, false}},
        {"scale", {10.5, 20.25, 90.5, 60.25, 0, 1.5, 3, false}},
        {"closed", {10.5, 20.25, 90.5, 60.25, 0, 1.5, 1, true}},
        {"off the grid", {10.5 + 1.0 / 4096, 20.25, 90.5 + 1.0 / 4096, 60.25, 0, 1.5, 1, false}},
    };
    struct Box {
        double x0, y0, x1, y1, cw, ch, scale;
        QPolygonF points() const { return roundRectPoints(x0, y0, x1, y1, cw, ch, scale); }
        Box moved(double x, double y) const { return {x0 + x, y0 + y, x1 + x, y1 + y, cw, ch, scale}; }
    };
    const Box baseBox{5.5, 8.5, 95.5, 68.5, 30, 20, 1};
    const std::pair<const char*, Box> boxes[] = {
        {"left", {7.5, 8.5, 95.5, 68.5, 30, 20, 1}},      {"top", {5.5, 10.5, 95.5, 68.5, 30, 20, 1}},
        {"right", {5.5, 8.5, 97.5, 68.5, 30, 20, 1}},     {"bottom", {5.5, 8.5, 95.5, 70.5, 30, 20, 1}},
        {"corner width", {5.5, 8.5, 95.5, 68.5, 34, 20, 1}}, {"corner height", {5.5, 8.5, 95.5, 68.5, 30, 24, 1}},
        {"scale", {5.5, 8.5, 95.5, 68.5, 30, 20, 3}},
        {"off the grid", {5.5 + 1.0 / 4096, 8.5, 95.5 + 1.0 / 4096, 68.5, 30, 20, 1}},
    };
    auto fresh = [](auto figure) {
        gEllipseCacheOn = false;
        const QPolygonF p = figure.points();
        gEllipseCacheOn = true;
        return p;
    };
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(base.points(), fresh(base));
        ASSERT_EQ(baseBox.points(), fresh(baseBox));
    }
    // The kept figure itself, at the place asked, is found.
    ASSERT_EQ(base.moved(dx, dy).points(), fresh(base.moved(dx, dy)));
    for (const auto& [what, e] : ellipses) {
        ASSERT_NE(fresh(e.moved(dx, dy)), fresh(base.moved(dx, dy))) << what;
        EXPECT_EQ(e.moved(dx, dy).points(), fresh(e.moved(dx, dy))) << "ellipse, other " << what;
    }
    for (const auto& [what, b] : boxes) {
        ASSERT_NE(fresh(b.moved(dx, dy)), fresh(baseBox.moved(dx, dy))) << what;
        EXPECT_EQ(b.moved(dx, dy).points(), fresh(b.moved(dx, dy))) << "rounded box, other " << what;
    }
}

TEST(CanvasFigures, KeptEllipseAndRoundedBoxPointsFollowEveryFieldOfTheirKey) {
    expectEveryKeyFieldDecides(0, 0);
}

TEST(CanvasFigures, MovedPointsFollowEveryFieldOfTheirKey) {
    expectEveryKeyFieldDecides(31, 12);
}
