// Circles drawn row by row from the circles their outlines lie between: the very pixels of the
// polygon path, for the brush's area and a wide pen's ring.
#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "canvas.h"
#include "canvas_circle.h"
#include "canvas_internal.h"
#include "canvas_scan.h"
#include "canvas_stroke.h"
#include "canvas_test_util.h"

using namespace canvas_impl;

namespace {
using Runs = std::vector<std::array<int, 3>>;

// Pixel runs, a row's runs joined where they touch.
void addRun(Runs& runs, int y, int a, int b) {
    if (!runs.empty() && runs.back()[0] == y && runs.back()[2] + 1 == a)
        runs.back()[2] = b;
    else
        runs.push_back({y, a, b});
}

struct RandomCircle {
    double x0, y0, w, scale;
    QTransform dev;
    int pen;
};

// Circles of every size, at whole and half units, under the plainest transforms and the most
// awkward (stretched one way, turned over, moved by fractions).
RandomCircle randomCircle(std::mt19937& rng) {
    std::uniform_real_distribution<double> pos(-40, 400), size(1, 300), frac(0, 1), stretch(0.2, 3);
    std::uniform_int_distribution<int> width(2, 9), pick(0, 9);
    RandomCircle c;
    c.x0 = std::round(pos(rng)) + (pick(rng) < 3 ? 0.5 : 0), c.y0 = std::round(pos(rng));
    c.w = pick(rng) < 6 ? std::round(size(rng)) : size(rng);
    const double sx = pick(rng) < 3 ? 1 : stretch(rng), sy = pick(rng) < 3 ? sx : stretch(rng);
    c.dev = QTransform(pick(rng) == 0 ? -sx : sx, 0, 0, pick(rng) == 0 ? -sy : sy, pick(rng) < 3 ? 0 : frac(rng) * 300,
                       pick(rng) < 3 ? 0 : frac(rng) * 300);
    c.scale = std::sqrt(sx * sy);
    c.pen = width(rng);
    return c;
}
}  // namespace

// The points made one at a time are roundRectPoints' own; the ring is the scan of gentleLoops'
// loops and the area the scan of the polygon, with rows decided by the circles and (every fourth
// circle) every row from the points near it.
TEST(CanvasCircle, RowsAreThePolygonPathsPixels) {
    std::mt19937 rng(18122026);
    int rings = 0, fills = 0;
    for (int i = 0; i < 3000; ++i) {
        const RandomCircle c = randomCircle(rng);
        const CircleLine line(c.x0, c.y0, c.x0 + c.w, c.y0 + c.w, c.scale);
        if (!line.valid()) continue;
        const QPolygonF points = roundRectPoints(c.x0, c.y0, c.x0 + c.w, c.y0 + c.w, 2 * c.w, 2 * c.w, c.scale);
        ASSERT_EQ(points.size(), line.count()) << i;
        for (qsizetype k = 0; k < points.size(); ++k) ASSERT_EQ(points[k], line.at(k)) << i << " " << k;

        gCircleBoundsOn = i % 4 != 0;
        DeviceOutline ring, fill;
        const bool ringDone = circleRing(line, c.pen, c.dev, ring);
        const bool fillDone = circleFill(line, c.dev, fill.spans);
        gCircleBoundsOn = true;
        if (ringDone) {
            ++rings;
            std::vector<QPolygonF> loops;
            ASSERT_TRUE(gentleLoops(points, c.pen, c.dev, loops)) << i;
            Runs fromLoops, fromRows;
            scanFill(loops, true, QRect(-3000, -3000, 9000, 9000), [&](int y, int a, int b) { addRun(fromLoops, y, a, b); });
            for (const DeviceOutline::Span& sp : ring.spans) addRun(fromRows, sp.y, sp.x0, sp.x1);
            ASSERT_EQ(fromRows, fromLoops) << "ring " << i << " pen " << c.pen << " size " << c.w;
            for (const QPolygonF& l : loops) ASSERT_TRUE(ring.bounds[0].contains(l.boundingRect())) << i;
        }
        if (fillDone) {
            ++fills;
            std::vector<QPolygonF> area(1);
            mapPolygon(c.dev, points, area[0]);
            Runs fromScan, fromRows;
            scanFill(area, false, QRect(-3000, -3000, 9000, 9000), [&](int y, int a, int b) { addRun(fromScan, y, a, b); });
            for (const DeviceOutline::Span& sp : fill.spans) addRun(fromRows, sp.y, sp.x0, sp.x1);
            ASSERT_EQ(fromRows, fromScan) << "fill " << i << " size " << c.w;
        }
    }
    EXPECT_GT(rings, 600);  // thick pens on fine circles, and sample points near an arc, take the loops
    EXPECT_GT(fills, 2500);
}

// Through the canvas: circles in wide pens and none, hatched, solid and hollow, copied and
// not-xored over a busy picture, upright, turned and flattened to a line (which take the polygon
// path), a few off the image's edges: the same picture with the rows on and off.
TEST(CanvasCircle, PicturesAreThePolygonPaths) {
    auto scene = [](TCanvas& c, uint32_t seed) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> pos(-60, 300), size(1, 160), pick(0, 7);
        const TXForm forms[] = {{1, 0, 0, 1, 0, 0},          {1, 0, 0, 1, 0.5, 0.25},  {0.625, 0, 0, 0.5417, 3, 1},
                                {1.9583, 0, 0, 1.5, 7.3, 2}, {-1.2, 0, 0, 0.8, 300, 5}, {1.25, 0.2, -0.1, 0.9, 5, 5},
                                {1.5, 0, 0, 0, 4, 100}};
        const TBrushStyle brushes[] = {bsSolid, bsClear, bsDiagCross, bsHorizontal};
        for (int i = 0; i < 60; ++i) {
            c.SetWorldTransform(forms[pick(rng) % 7]);
            const int p = pick(rng);
            c.Pen().SetStyle(p == 0 ? psClear : p == 1 ? psInsideFrame : psSolid);
            c.Pen().SetWidth(p == 7 ? 1 : 2 + pick(rng));
            c.Pen().SetColor(i % 2 ? clNavy : clRed);
            c.Pen().SetMode(i % 3 == 0 ? pmNotXor : pmCopy);
            c.Brush().SetStyle(brushes[pick(rng) % 4]);
            c.Brush().SetColor(clGreen);
            const int l = pos(rng), t = pos(rng), w = size(rng);
            if (pick(rng) == 0)
                c.RoundRect(l, t, l + w, t + w, 2 * w, 3 * w);
            else
                c.Ellipse(l, t, l + w, t + w);
        }
        c.ResetWorldTransform();
    };
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        QImage rows = noiseImage(320, 260, seed), polygons = rows;
        {
            TCanvas cv(&rows);
            scene(cv, seed);
        }
        gCircleRowsOn = false;
        {
            TCanvas cv(&polygons);
            scene(cv, seed);
        }
        gCircleRowsOn = true;
        ASSERT_EQ(rows, polygons) << "seed " << seed;
    }
}
