// The scan converter on its own: filled areas and one-pixel lines against plain definitions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <set>
#include <tuple>

#include "canvas_scan.h"

using namespace canvas_impl;

namespace {

// Whether the point lies inside the polygons: alternate rule by crossings, or non-zero winding.
bool inside(const std::vector<QPolygonF>& polys, bool winding, double x, double y) {
    int crossings = 0, wind = 0;
    for (const QPolygonF& p : polys)
        for (qsizetype i = 0; i < p.size(); ++i) {
            const QPointF a = p[i], b = p[(i + 1) % p.size()];
            if ((a.y() <= y) == (b.y() <= y)) continue;
            const double cx = a.x() + (y - a.y()) * (b.x() - a.x()) / (b.y() - a.y());
            if (cx < x) {
                ++crossings;
                wind += b.y() > a.y() ? 1 : -1;
            }
        }
    return winding ? wind != 0 : crossings % 2 != 0;
}

}  // namespace

// A pixel is filled exactly when its top-left corner, nudged inside, lies in the figure;
// spans stay in the box, whatever the figure's size.
TEST(CanvasScan, FillCoversThePixelsWhoseCornersLieInside) {
    std::mt19937 rng(140);
    std::uniform_real_distribution<double> near(-8, 40), far(-1e7, 1e7);
    const QRect box(0, 0, 32, 24);
    for (int round = 0; round < 300; ++round) {
        std::vector<QPolygonF> polys(1 + rng() % 2);
        for (QPolygonF& p : polys)
            for (int k = 0, n = 3 + int(rng() % 5); k < n; ++k)
                p << (rng() % 6 == 0 ? QPointF(far(rng), far(rng)) : QPointF(near(rng), near(rng)));
        const bool winding = rng() % 2;
        std::set<std::pair<int, int>> got;
        scanFill(polys, winding, box, [&](int y, int x0, int x1) {
            ASSERT_TRUE(box.contains(x0, y) && box.contains(x1, y) && x0 <= x1);
            for (int x = x0; x <= x1; ++x) EXPECT_TRUE(got.insert({x, y}).second) << "pixel twice";
        });
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                EXPECT_EQ(got.count({x, y}) != 0, inside(polys, winding, x + kEps, y + kEps))
                    << round << " at " << x << "," << y;
    }
}

// Lines are the classic walk (err = dx - dy), reached in closed form: the pixels inside the box
// are those of stepping the whole line, and plotted and skipped pixels add up to its length.
TEST(CanvasScan, LinesWalkTheClassicPixelsAndCountThoseOutside) {
    std::mt19937 rng(141);
    std::uniform_int_distribution<int> near(-20, 60), far(-3000, 3000);
    const QRect box(0, 0, 40, 30);
    for (int round = 0; round < 2000; ++round) {
        auto pick = [&] { return rng() % 3 == 0 ? FarPoint{far(rng), far(rng)} : FarPoint{near(rng), near(rng)}; };
        const FarPoint a = pick(), b = pick();
        const bool includeLast = rng() % 2;
        std::vector<std::pair<int, int>> expected;
        int64_t total = 0;
        {
            int64_t x = a.x, y = a.y;
            const int64_t dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
            const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
            int64_t err = dx + dy;
            for (;;) {
                const bool last = x == b.x && y == b.y;
                if (last && !includeLast) break;
                ++total;
                if (box.contains(int(x), int(y))) expected.push_back({int(x), int(y)});
                if (last) break;
                const int64_t e2 = 2 * err;
                if (e2 >= dy) {
                    err += dy;
                    x += sx;
                }
                if (e2 <= dx) {
                    err += dx;
                    y += sy;
                }
            }
        }
        std::vector<std::pair<int, int>> got;
        int64_t counted = 0;
        lineDDA(a, b, includeLast, box, [&](int x, int y) {
            got.push_back({x, y});
            ++counted;
        }, [&](int64_t n) { counted += n; });
        EXPECT_EQ(got, expected) << round;
        EXPECT_EQ(counted, total) << round;
    }
}

// Lines from far outside (steps beyond what 64-bit products hold) keep the closed form:
// after k steps along the major axis the minor axis has moved floor((major + 2 k minor) /
// (2 major)) times.
TEST(CanvasScan, FarLinesCrossTheBoxWhereTheClosedFormSays) {
    std::mt19937_64 rng(77);
    const QRect box(0, 0, 40, 30);
    for (int round = 0; round < 400; ++round) {
        const int64_t reach = int64_t(1) << (20 + round % 40);
        std::uniform_int_distribution<int64_t> far(-reach, reach), near(3, 26);
        // Through a point of the box, from far away on one side to far away on the other.
        const int64_t px = near(rng), py = near(rng), dx = far(rng) | 1, dy = far(rng) / 3;
        const FarPoint a{px - dx, py - dy}, b{px + dx / 2, py + dy / 2};
        const bool xMajor = std::abs(b.x - a.x) >= std::abs(b.y - a.y);
        const int64_t major = xMajor ? std::abs(b.x - a.x) : std::abs(b.y - a.y);
        const int64_t minor = xMajor ? std::abs(b.y - a.y) : std::abs(b.x - a.x);
        int64_t counted = 0;
        int plotted = 0;
        lineDDA(a, b, true, box, [&](int x, int y) {
            ++counted;
            ++plotted;
            const int64_t k = xMajor ? std::abs(x - a.x) : std::abs(y - a.y);
            const Wide m = (Wide(major) + 2 * Wide(k) * minor) / (2 * Wide(major));
            const int64_t expectMinor = (xMajor ? a.y : a.x) + ((xMajor ? b.y > a.y : b.x > a.x) ? 1 : -1) * int64_t(m);
            EXPECT_EQ(xMajor ? y : x, expectMinor) << round;
        }, [&](int64_t n) { counted += n; });
        EXPECT_EQ(counted, major + 1) << round;
        EXPECT_GT(plotted, 0) << round;  // the line goes through (px, py)
    }
}

// Walking each edge gives the table's spans in the table's order, and hears of the same
// decisive values: outlines of wide pens (thousands of short edges), figures reaching far
// outside the box, corners on the sample rows, and points that are not numbers.
TEST(CanvasScan, EdgeWalkGivesTheTablesSpansInOrder) {
    std::mt19937 rng(142);
    std::uniform_real_distribution<double> near(-8, 40), far(-1e9, 1e9), unit(0, 1);
    auto run = [](const std::vector<QPolygonF>& polys, bool winding, const QRect& box, bool walk) {
        std::vector<std::tuple<int, int, int>> spans;
        std::vector<std::tuple<double, double, double>> heard;
        gEdgeWalkFill = walk;
        scanFillWatched(
            polys, winding, box, [&](int y, int x0, int x1) { spans.emplace_back(y, x0, x1); },
            [&](double v, double dx, double dy) { heard.emplace_back(v == v ? v : 1e308, dx, dy); });
        gEdgeWalkFill = true;
        std::sort(heard.begin(), heard.end());
        heard.erase(std::unique(heard.begin(), heard.end()), heard.end());
        return std::pair(spans, heard);
    };
    for (int round = 0; round < 600; ++round) {
        std::vector<QPolygonF> polys(1 + rng() % 3);
        const int kind = round % 4;
        for (QPolygonF& p : polys) {
            const int n = kind == 0 ? 3 + int(rng() % 6) : 40 + int(rng() % 400);
            const double cx = near(rng), cy = near(rng), r = 1 + unit(rng) * 30, step = 0.25 * (1 + rng() % 4);
            for (int k = 0; k < n; ++k) {
                if (kind == 0) {
                    p << (rng() % 6 == 0 ? QPointF(far(rng), far(rng)) : QPointF(near(rng), near(rng)));
                } else if (kind == 1) {  // a ring's zigzag, as a wide pen's inner side
                    const double a = 2 * std::numbers::pi * k / n, rr = r + (k % 3 == 2 ? 1.5 : 0);
                    p << QPointF(cx + rr * std::cos(a), cy - rr * std::sin(a));
                } else if (kind == 2) {  // corners on whole rows and on the rows' sample points
                    p << QPointF(std::round(near(rng) / step) * step, std::round(near(rng)) + (k % 2) * kEps);
                } else {
                    const double a = 2 * std::numbers::pi * k / n;
                    p << QPointF(cx + r * 1e6 * std::cos(a), cy + r * std::sin(a));
                }
            }
            if (round % 37 == 0) p[qsizetype(rng() % p.size())].setY(std::nan(""));
        }
        const bool winding = rng() % 2;
        const QRect box = round % 5 == 0 ? QRect(3, 2, 17, 0) : QRect(int(rng() % 5), -int(rng() % 5), 32, 24);
        EXPECT_EQ(run(polys, winding, box, true), run(polys, winding, box, false)) << round;
    }
}
