// Wide-pen outlines: a kept outline is the very one the stroker makes for the same lines.
#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>
#include <random>
#include <set>
#include <vector>

#include "canvas.h"
#include "canvas_internal.h"
#include "canvas_keys.h"
#include "canvas_scan.h"
#include "canvas_stroke.h"
#include "canvas_test_util.h"

using namespace canvas_impl;

TEST(CanvasStroke, KeptOutlinesAreTheStrokersOwnForTheSameLinesAndWidth) {
    const QPolygonF open({QPointF(0, 0), QPointF(40, 5), QPointF(40, 30)});
    const QPolygonF box({QPointF(2, 2), QPointF(20, 2), QPointF(20, 12), QPointF(2, 12)});
    struct Case {
        std::vector<const QPolygonF*> polys;
        std::vector<bool> closed;
        int width;
    };
    const Case cases[] = {
        {{&open}, {false}, 3}, {{&open}, {false}, 8}, {{&open}, {true}, 3}, {{&box, &open}, {true, false}, 5},
    };
    // Each asked for three times (kept at the second): every answer equals a fresh outline.
    for (int pass = 0; pass < 3; ++pass)
        for (int shift = 0; shift < 12; ++shift)
            for (const Case& c : cases) {
                std::vector<QPolygonF> moved;
                for (const QPolygonF* p : c.polys) moved.push_back(p->translated(shift, 0));
                std::vector<const QPolygonF*> polys;
                for (const QPolygonF& p : moved) polys.push_back(&p);
                EXPECT_EQ(cachedStrokeOutline(polys, c.closed, c.width), strokeOutline(polys, c.closed, c.width))
                    << pass << " " << shift << " " << c.width;
            }
    // More lines than the store holds, so that it starts again: still the stroker's own.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < 17000; i += pass ? 997 : 1) {
            const QPolygonF seg({QPointF(i, 0), QPointF(i + 30, 7)});
            const std::vector<const QPolygonF*> one{&seg};
            if (pass == 0) {
                cachedStrokeOutline(one, {false}, 3);
                cachedStrokeOutline(one, {false}, 3);
                continue;
            }
            EXPECT_EQ(cachedStrokeOutline(one, {false}, 3), strokeOutline(one, {false}, 3)) << i;
        }
    // Different widths and closings of the same points are different outlines.
    const std::vector<const QPolygonF*> polys{&open};
    for (int i = 0; i < 3; ++i) cachedStrokeOutline(polys, {false}, 3);
    const QPainterPath thin = cachedStrokeOutline(polys, {false}, 3);
    EXPECT_NE(thin, cachedStrokeOutline(polys, {false}, 4));
    EXPECT_NE(thin, cachedStrokeOutline(polys, {true}, 3));
}

// Lines kept, then the same lines with one thing that decides their outline changed: each must
// get the stroker's own outline, never the kept one.
TEST(CanvasStroke, KeptOutlinesFollowEveryFieldOfTheirKey) {
    struct Lines {
        std::vector<QPolygonF> polys;
        std::vector<bool> closed;
        int width;
        std::vector<const QPolygonF*> refs() const {
            std::vector<const QPolygonF*> r;
            for (const QPolygonF& p : polys) r.push_back(&p);
            return r;
        }
    };
    // Where the lines part: without the point counts, the same words in the same order.
    const QPointF a(3, 4), b(40, 9), c(0, 7), d(10, 36);
    const Lines base{{QPolygonF({a, b, c}), QPolygonF({d, a})}, {false, false}, 3};
    const std::pair<const char*, Lines> changed[] = {
        {"width", {base.polys, base.closed, 5}},
        {"closing", {base.polys, {true, false}, 3}},
        {"where the lines part", {{QPolygonF({a, b}), QPolygonF({QPointF(7, 0), d, a})}, {false, false}, 3}},
        {"an x", {{QPolygonF({a, QPointF(41, 9), c}), QPolygonF({d, a})}, {false, false}, 3}},
        {"a y", {{QPolygonF({a, b, c}), QPolygonF({QPointF(10, 37), a})}, {false, false}, 3}},
    };
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(cachedStrokeOutline(base.refs(), base.closed, base.width),
                  strokeOutline(base.refs(), base.closed, base.width));
    for (const auto& [what, l] : changed) {
        const QPainterPath fresh = strokeOutline(l.refs(), l.closed, l.width);
        ASSERT_NE(fresh, strokeOutline(base.refs(), base.closed, base.width)) << what;
        EXPECT_EQ(cachedStrokeOutline(l.refs(), l.closed, l.width), fresh) << "other " << what;
    }
}

// The first request of a figure only notes its key; the note must last until the next paint
// asks again. Symbols at their places on a plan differ only in their transform's shift, whose
// doubles have empty low bits: all their notes must stay apart.
TEST(CanvasStroke, NotesOfKeysThatDifferOnlyInHighBitsStayApart) {
    SeenBefore seen;
    std::vector<size_t> hashes;
    for (int i = 0; i < 500; ++i) {
        const std::array<uint64_t, 10> key{7,
                                           std::bit_cast<uint64_t>(1.0), 0, 0, 0,
                                           std::bit_cast<uint64_t>(1.0), 0,
                                           std::bit_cast<uint64_t>(20.0 + (i % 25) * 76),
                                           std::bit_cast<uint64_t>(20.0 + (i / 25) * 52),
                                           std::bit_cast<uint64_t>(1.0)};
        hashes.push_back(WordsHash()(key));
    }
    for (size_t h : hashes) EXPECT_FALSE(seen(h));
    int again = 0;
    for (size_t h : hashes) again += seen(h);
    EXPECT_GE(again, 490);
}

// Closed lines that turn a little at every corner get their wide outline without the stroker,
// and a symbol placed again at a whole-pixel shift gets its pixels moved: both must give the
// stroker's own pixels. Ellipses and rounded rectangles round and thin (thinner than the pen,
// where the inner side folds), small and large, at whole and fractional shifts, scaled,
// stretched and sheared, each placed several times; pies and rectangles, which the stroker
// still draws, among them.
TEST(CanvasStroke, GentleOutlinesAndMovedPixelsAreTheStrokersOwn) {
    auto scene = [](TCanvas& c, uint32_t seed) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> pos(-20, 150), size(1, 90), width(2, 9), pick(0, 5);
        // Neighbours that give the same points (the same scale) but must not share pixels: they
        // differ in the fraction of their shift, or in how they stretch.
        const TXForm forms[] = {{1, 0, 0, 1, 0, 0},     {1, 0, 0, 1, 0.5, 0.25},     {2, 0, 0, 2, 3, 1},
                                {1.25, 0, 0, 0.8, 7, 2}, {0.8, 0, 0, 1.25, 7, 2},     {1, 0.25, -0.2, 1, 9, -4},
                                {1.3, 0, 0, 0.7, 0.4, 0.6}};
        for (int i = 0; i < 40; ++i) {
            const int form = pick(rng);
            c.Pen().SetWidth(width(rng));
            c.Pen().SetColor(i % 2 ? clNavy : clRed);
            c.Pen().SetMode(i % 3 == 0 ? pmNotXor : pmCopy);
            c.Brush().SetStyle(i % 4 == 0 ? bsSolid : bsClear);
            const int l = pos(rng), t = pos(rng), w = size(rng), h = i % 5 == 0 ? 1 + pick(rng) : size(rng);
            const int kind = pick(rng);
            // The same figure at a few places, whole pixels apart on the device, and under the
            // next transform.
            for (int k = 0; k < 4; ++k) {
                TXForm x = forms[form + k / 2];
                x.eDx += 37 * k;
                x.eDy += 11 * k;
                c.SetWorldTransform(x);
                if (kind <= 2)
                    c.Ellipse(l, t, l + w, t + h);
                else if (kind == 3)
                    c.RoundRect(l, t, l + w, t + h, w / 2, h / 3);
                else if (kind == 4)
                    c.Pie(l, t, l + w, t + h, l, t, l + w, t + h);
                else
                    c.Rectangle(l, t, l + w, t + h);
            }
        }
        c.ResetWorldTransform();
    };
    // Forty scenes, and five where a pen's join once differed from the stroker's by a pixel.
    std::vector<uint32_t> seeds{238, 479, 1149, 1306, 1855};
    for (uint32_t seed = 1; seed <= 40; ++seed) seeds.push_back(seed);
    for (const uint32_t seed : seeds) {
        QImage gentle = noiseImage(260, 220, seed), stroked = gentle;
        {
            TCanvas cv(&gentle);
            scene(cv, seed);
            scene(cv, seed);  // the second time from the kept pixels
        }
        gGentleLoopsOn = false;
        TCanvas::SetReuseWideOutlines(false);
        {
            TCanvas cv(&stroked);
            scene(cv, seed);
            scene(cv, seed);
        }
        TCanvas::SetReuseWideOutlines(true);
        gGentleLoopsOn = true;
        ASSERT_EQ(gentle, stroked) << "seed " << seed;
    }
}

// The pixels a 2-unit pen's outline of these lines covers on the device, whichever form the
// outline came in.
static std::set<std::pair<int, int>> outlinePixels(const std::vector<const QPolygonF*>& polys,
                                                   const std::vector<bool>& closed, const QTransform& dev) {
    std::set<std::pair<int, int>> out;
    const WideOutline wo = wideOutline(polys, closed, 2, dev);
    if (wo.device) {
        for (const DeviceOutline::Span& sp : wo.device->spans)
            for (int x = sp.x0; x <= sp.x1; ++x) out.insert({x + wo.shift.x(), sp.y + wo.shift.y()});
        return out;
    }
    std::vector<QPolygonF> loops;
    if (wo.loops)
        loops = *wo.loops;
    else
        for (const QPolygonF& p : wo.outline->toSubpathPolygons(dev)) loops.push_back(p);
    scanFill(loops, true, QRect(-1000, -1000, 3000, 3000), [&](int y, int x0, int x1) {
        for (int x = x0; x <= x1; ++x) out.insert({x, y});
    });
    return out;
}

// A side of the outline a hair right of a column's sample point at the figure's own origin,
// where the hair is lost in the rounding at its place on the device: pixels moved from the
// origin would leave out a column that the outline at its place takes in.
TEST(CanvasStroke, PixelsAreNotMovedWhereRoundingAtTheirPlaceDecides) {
    const double hair = std::ldexp(1.0, -47), pi = std::numbers::pi;
    // A closed line with upright sides at x = 1 + hair and 41 + hair and half circles between.
    QPolygonF line;
    for (int i = 0; i <= 200; ++i)
        line << QPointF(21 + hair + 20 * std::cos(pi * i / 200), 10 - 20 * std::sin(pi * i / 200));
    for (int i = 0; i <= 200; ++i)
        line << QPointF(21 + hair - 20 * std::cos(pi * i / 200), 30 + 20 * std::sin(pi * i / 200));
    const std::vector<const QPolygonF*> polys{&line};
    const std::vector<bool> closed{true};
    auto pixels = [&](const QTransform& dev) { return outlinePixels(polys, closed, dev); };
    for (const QTransform& dev : {QTransform::fromTranslate(199 + 1.0 / 256, 0), QTransform::fromTranslate(0, 199),
                                 QTransform::fromTranslate(199.5, 3)}) {
        const auto moved = pixels(dev);
        gStrokeCacheOn = false;
        const auto placed = pixels(dev);
        gGentleLoopsOn = false;
        const auto stroked = pixels(dev);
        gStrokeCacheOn = true;
        gGentleLoopsOn = true;
        EXPECT_EQ(moved, placed) << dev.dx() << " " << dev.dy();
        EXPECT_EQ(moved, stroked) << dev.dx() << " " << dev.dy();
    }
}

// Figures filled by walking their edges are the pixels the table of active edges gives:
// ellipses, arcs, chords and pies of even and odd sizes down to a pixel or two, in pens one to
// six pixels wide, upright and under the scalings a metafile symbol gets, hatched and solid.
TEST(CanvasStroke, EdgeWalkedFiguresAreTheTablesPixels) {
    struct Size {
        int w, h;
    };
    const Size sizes[] = {{1, 1}, {2, 2}, {3, 2}, {2, 5}, {4, 4}, {5, 5}, {7, 6}, {12, 12},
                          {13, 9}, {30, 26}, {31, 31}, {44, 44}, {52, 17}, {80, 61}};
    const TXForm forms[] = {{1, 0, 0, 1, 0, 0}, {1, 0, 0, 1, 0.5, 0.25}, {0.625, 0, 0, 0.5417, 3, 1},
                            {1.9583, 0, 0, 1.5, 7.3, 2}, {1.25, 0.2, -0.1, 0.9, 5, 5}};
    auto scene = [&](TCanvas& c, int form) {
        c.SetWorldTransform(forms[form]);
        int i = 0;
        for (const Size& s : sizes)
            for (int width = 1; width <= 6; ++width, ++i) {
                c.Pen().SetWidth(width);
                c.Pen().SetColor(i % 2 ? clNavy : clRed);
                c.Pen().SetMode(i % 7 == 0 ? pmNotXor : pmCopy);
                c.Brush().SetStyle(i % 3 == 0 ? bsSolid : i % 3 == 1 ? bsDiagCross : bsClear);
                c.Brush().SetColor(clGreen);
                const int l = 4 + (i * 37) % 150, t = 3 + (i * 23) % 110;
                const int r = l + s.w, b = t + s.h;
                switch (i % 4) {
                    case 0: c.Ellipse(l, t, r, b); break;
                    case 1: c.Arc(l, t, r, b, r, t, l, b); break;
                    case 2: c.Chord(l, t, r, b, l, t, r, t + s.h / 3); break;
                    default: c.Pie(l, t, r, b, r, b, l + s.w / 2, t); break;
                }
            }
        c.ResetWorldTransform();
    };
    for (int form = 0; form < int(std::size(forms)); ++form) {
        QImage walked = noiseImage(240, 200, uint32_t(form + 1)), table = walked;
        {
            TCanvas cv(&walked);
            scene(cv, form);
            scene(cv, form);  // again, from what was kept
        }
        gEdgeWalkFill = false;
        {
            TCanvas cv(&table);
            scene(cv, form);
            scene(cv, form);
        }
        gEdgeWalkFill = true;
        ASSERT_EQ(walked, table) << "transform " << form;
    }
}

// A plan moved by whole units (a later work a day over, a symbol placed again, a scrolled view):
// thick lines, polylines, ellipses, arcs, pies and rounded boxes, each drawn at several places
// whole units apart, upright and under transforms with fractional shifts, scales and shears. The
// kept figures moved to their new places must give the very pixels of figures built there.
TEST(CanvasStroke, FiguresMovedByWholeUnitsAreThoseBuiltAtTheirPlace) {
    const TXForm forms[] = {{1, 0, 0, 1, 0, 0},        {1, 0, 0, 1, 0.5, 0.25},   {2, 0, 0, 2, 3.75, 1},
                            {1.25, 0, 0, 0.8, 7.5, 2},  {1, 0.25, -0.2, 1, 9, -4}, {0.5, 0, 0, 0.5, 0.125, 0.375},
                            {1, 0, 0, 1, 1.0 / 256, 0}};
    auto scene = [&](TCanvas& c, int formIndex) {
        c.SetWorldTransform(forms[formIndex]);
        for (int width : {1, 2, 3, 5, 8}) {
            c.Pen().SetWidth(width);
            for (int k = 0; k < 5; ++k) {
                // Each figure again a whole number of units over, right and down.
                const int x = 4 + 23 * k + width, y = 3 + 7 * k + 2 * width;
                c.Pen().SetColor(k % 2 ? clNavy : clRed);
                c.Brush().SetStyle(width == 3 ? bsSolid : bsClear);
                c.MoveTo(x, y);
                c.LineTo(x + 19, y + 6);
                const TPoint zigzag[] = {{x, y + 30}, {x + 9, y + 22}, {x + 15, y + 41}, {x + 21, y + 25}};
                c.Polyline(zigzag);
                c.Ellipse(x, y + 45, x + 17, y + 58);
                c.Arc(x, y + 62, x + 20, y + 80, x + 20, y + 62, x, y + 80);
                c.Pie(x, y + 84, x + 16, y + 99, x, y + 84, x + 16, y + 99);
                c.RoundRect(x, y + 102, x + 18, y + 115, 8, 6);
            }
        }
        c.ResetWorldTransform();
    };
    for (int form = 0; form < int(std::size(forms)); ++form) {
        QImage kept = noiseImage(300, 280, 70 + form), built = kept;
        {
            TCanvas cv(&kept);
            for (int pass = 0; pass < 3; ++pass) scene(cv, form);
        }
        TCanvas::SetReuseWideOutlines(false);
        gEllipseCacheOn = false;
        {
            TCanvas cv(&built);
            for (int pass = 0; pass < 3; ++pass) scene(cv, form);
        }
        TCanvas::SetReuseWideOutlines(true);
        gEllipseCacheOn = true;
        ASSERT_EQ(kept, built) << "transform " << form;
    }
}

// Open wide lines whose outline lies a hair from a row's sample point at their origin, where
// the hair is lost in the rounding at their place: pixels moved from the origin would take in
// a row (or leave out a column) that the outline at its place does not. The stroker's
// outlines, each asked for at several places whole units apart.
TEST(CanvasStroke, OpenLinesAreNotMovedWhereRoundingAtTheirPlaceDecides) {
    const double hair = std::ldexp(1.0, -47), grid = 1.0 / 256;
    struct Case {
        QPolygonF line;
        QTransform dev;
    };
    const Case cases[] = {
        {QPolygonF({QPointF(3, 10 + grid + hair), QPointF(43, 10 + grid + hair)}), QTransform::fromTranslate(0, 199)},
        {QPolygonF({QPointF(5 + grid + hair, 2), QPointF(5 + grid + hair, 30), QPointF(20, 40)}),
         QTransform::fromTranslate(300, 0)},
        {QPolygonF({QPointF(1, 1 + grid + hair), QPointF(30, 1 + grid + hair), QPointF(30, 20)}),
         QTransform::fromTranslate(40, 199)},
    };
    const std::vector<bool> closed{false};
    auto pixels = [&](const QPolygonF& line, const QTransform& dev) {
        return outlinePixels({&line}, closed, dev);
    };

    // Asked for near the device origin, where the hair survives, and at the place where it is
    // lost, in turns: kept from the second request on, found from the third.
    for (const Case& c : cases)
        for (int k = 0; k < 6; ++k) {
            const QTransform dev = k % 2 ? c.dev : QTransform();
            const auto moved = pixels(c.line, dev);
            gStrokeCacheOn = false;
            const auto placed = pixels(c.line, dev);
            gStrokeCacheOn = true;
            EXPECT_EQ(moved, placed) << k << " " << dev.dx() << " " << dev.dy();
        }
}

// A closed line that turns one way gets its pixels straight from its sides: the very pixels the
// scan of its loops gives, for ellipses and rounded rectangles (and circles, the commonest) of
// every size in pens two to nine pixels wide, upright, moved by fractions and stretched as
// symbols are; and most such lines are taken that way.
TEST(CanvasStroke, RingsFromTheirSidesAreTheLoopsPixels) {
    std::mt19937 rng(20261218);
    std::uniform_real_distribution<double> pos(-40, 400), size(0.5, 260), frac(0, 1), stretch(0.3, 3);
    std::uniform_int_distribution<int> width(2, 9), pick(0, 9);
    int taken = 0, asked = 0;
    for (int i = 0; i < 4000; ++i) {
        const double x0 = std::round(pos(rng)) + (pick(rng) < 3 ? 0.5 : 0), y0 = std::round(pos(rng));
        const double w = pick(rng) < 5 ? std::round(size(rng)) : size(rng);
        const double h = pick(rng) < 4 ? w : (pick(rng) < 5 ? std::round(size(rng)) : size(rng));
        const double sx = pick(rng) < 3 ? 1 : stretch(rng), sy = pick(rng) < 3 ? sx : stretch(rng);
        const QTransform dev(pick(rng) == 0 ? -sx : sx, 0, 0, sy, pick(rng) < 3 ? 0 : frac(rng) * 300,
                             pick(rng) < 3 ? 0 : frac(rng) * 300);
        const double scale = std::max(sx, sy);
        const QPolygonF line = pick(rng) < 7 ? roundRectPoints(x0, y0, x0 + w, y0 + h, 2 * w, 2 * h, scale)
                                             : roundRectPoints(x0, y0, x0 + w, y0 + h, w / 3, h / 2, scale);
        const int pen = width(rng);
        DeviceOutline ring;
        ++asked;
        if (!gentleRing(line, pen, dev, ring)) continue;
        ++taken;
        std::vector<QPolygonF> loops;
        ASSERT_TRUE(gentleLoops(line, pen, dev, loops)) << i;
        // Both as pixel runs, a row's runs joined where they touch.
        std::vector<std::array<int, 3>> fromLoops, fromSides;
        auto add = [](std::vector<std::array<int, 3>>& runs, int y, int a, int b) {
            if (!runs.empty() && runs.back()[0] == y && runs.back()[2] + 1 == a)
                runs.back()[2] = b;
            else
                runs.push_back({y, a, b});
        };
        scanFill(loops, true, QRect(-3000, -3000, 9000, 9000), [&](int y, int a, int b) { add(fromLoops, y, a, b); });
        for (const DeviceOutline::Span& sp : ring.spans) add(fromSides, sp.y, sp.x0, sp.x1);
        ASSERT_EQ(fromSides, fromLoops) << "line " << i << " pen " << pen << " size " << w << " x " << h;
        for (const QPolygonF& l : loops) ASSERT_TRUE(ring.bounds[0].adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(l.boundingRect())) << i;
    }
    // Sample points near an arc's hair and lines short beside thick pens take the loops.
    EXPECT_GT(taken, asked / 5) << taken << " of " << asked;
}

// Rounded rectangles whose level side's moved-in line lies a hair above a row's sample line while
// the corners' last sides run on past it a hair below: the row crosses sides on both sides but
// not the hole, and is filled whole.
TEST(CanvasStroke, RingsAreNotHollowBelowALevelSide) {
    struct Case {
        QTransform dev;
        double x0, y0, w, h;
        int pen;
    };
    const Case cases[] = {
        {QTransform(0.57377337040917609, 0, 0, 0.57377337040917609, 199.5408567012125, 75.396228174580415), 233, 226,
         156, 156, 2},
        {QTransform(-1, 0, 0, 0.91827918972817102, 98.231312476137759, 0), 39.5, 375, 201, 124.17421381356942, 3},
    };
    for (const Case& c : cases) {
        const double scale = std::max(std::abs(c.dev.m11()), std::abs(c.dev.m22()));
        const QPolygonF line = roundRectPoints(c.x0, c.y0, c.x0 + c.w, c.y0 + c.h, c.w / 3, c.h / 2, scale);
        DeviceOutline ring;
        ASSERT_TRUE(gentleRing(line, c.pen, c.dev, ring)) << c.x0;
        std::vector<QPolygonF> loops;
        ASSERT_TRUE(gentleLoops(line, c.pen, c.dev, loops));
        std::set<std::pair<int, int>> fromLoops, fromSides;
        scanFill(loops, true, QRect(-3000, -3000, 9000, 9000), [&](int y, int a, int b) {
            for (int x = a; x <= b; ++x) fromLoops.insert({x, y});
        });
        for (const DeviceOutline::Span& sp : ring.spans)
            for (int x = sp.x0; x <= sp.x1; ++x) fromSides.insert({x, sp.y});
        EXPECT_EQ(fromSides, fromLoops) << c.x0;
    }
}

// Thick pens on fine ellipses and rounded rectangles, stretched and sheared: the loops made
// without the stroker fill the pixels of the stroker's own outline. The stroker's round joins end
// their arcs a hair off the circle, take arcs (turning the wrong way) on the inner side where a
// side is shorter than half the pen, and go round the corner where the way passes angle 0; about
// one figure in three hundred here shows it in a pixel. A line whose last point the stroker does
// not take as its first is capped (one in six here).
TEST(CanvasStroke, LoopsFillTheStrokersPixelsForThickPens) {
    std::mt19937 rng(97);
    std::uniform_real_distribution<double> pos(-40, 200), size(2, 150), frac(0, 1), stretch(0.3, 2.5), shear(-0.3, 0.3);
    std::uniform_int_distribution<int> width(2, 9), pick(0, 9);
    using Runs = std::vector<std::array<int, 3>>;
    auto scan = [](const std::vector<QPolygonF>& loops) {
        Runs runs;
        scanFill(loops, true, QRect(-2000, -2000, 6000, 6000), [&](int y, int a, int b) {
            if (!runs.empty() && runs.back()[0] == y && runs.back()[2] + 1 == a)
                runs.back()[2] = b;
            else
                runs.push_back({y, a, b});
        });
        return runs;
    };
    int capped = 0;
    for (int i = 0; i < 2500; ++i) {
        const double x0 = std::round(pos(rng)), y0 = std::round(pos(rng)), w = std::round(size(rng));
        const double h = pick(rng) < 4 ? w : std::round(size(rng));
        const double sx = stretch(rng), sy = pick(rng) < 3 ? sx : stretch(rng);
        const bool sheared = i % 2 == 1;
        const QTransform placed(sx, sheared ? shear(rng) : 0, sheared ? shear(rng) : 0, sy, frac(rng) * 100,
                                frac(rng) * 100);
        const double scale = std::sqrt(std::abs(placed.determinant()));
        const QPolygonF drawn = pick(rng) < 7 ? roundRectPoints(x0, y0, x0 + w, y0 + h, 2 * w, 2 * h, scale)
                                              : roundRectPoints(x0, y0, x0 + w, y0 + h, w / 3, h / 2, scale);
        const int pen = width(rng);
        // Taken from the whole-number origin near the first point, as the canvas takes them: the
        // last point then often lies a hair off the first and the stroker caps the line there.
        const QPointF o = linesOrigin(drawn.front(), placed);
        QPolygonF line = drawn;
        for (QPointF& p : line) p -= o;
        const QTransform dev = QTransform::fromTranslate(o.x(), o.y()) * placed;
        std::vector<QPolygonF> loops;
        ASSERT_TRUE(gentleLoops(line, pen, dev, loops)) << i;
        const QTransform linear(dev.m11(), dev.m12(), dev.m21(), dev.m22(), 0, 0);
        std::vector<QPolygonF> stroked;
        const std::vector<const QPolygonF*> polys{&line};
        for (QPolygonF& p : strokeOutline(polys, {true}, pen).toSubpathPolygons(linear)) {
            for (QPointF& v : p) v = QPointF(v.x() + dev.dx(), v.y() + dev.dy());
            stroked.push_back(p);
        }
        ASSERT_EQ(scan(loops), scan(stroked)) << "figure " << i << " pen " << pen;
        if (loops.size() == 1) ++capped;
    }
    EXPECT_GT(capped, 200);
}
