#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <climits>

#include "canvas.h"
#include "planemapmodel.h"
#include "polyshapes.h"

using namespace layoutpad;

namespace {

QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "extreme_plans_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* a = new QGuiApplication(argc, argv);
    return *a;
}

// Paints the plan's top-left 800 x 600 pixels the way the view does; returns the inked pixels.
int inkedPixels(TPlaneMapModel& map) {
    QImage img(800, 600, QImage::Format_RGB32);
    img.fill(Qt::white);
    TCanvas canvas(&img);
    map.PaintPlan(canvas, TRect(0, 0, 800, 600));
    int ink = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) ink += img.pixel(x, y) != 0xffffffffu;
    return ink;
}

// Values a plan file may hold: painting them finishes in time proportional to the visible
// pixels, whatever the numbers, and what crosses the view is still drawn.
TEST(ExtremePlans, HugeCoordinatesAndPenWidthsPaintOnlyWhatIsSeen) {
    app();
    TPlaneMapModel empty;
    empty.SetMapScale(1);
    const int grid = inkedPixels(empty);
    struct Case { const char* what; int kind; std::vector<TPoint> pts; int penWidth; TPenStyle style; };
    const std::vector<Case> cases{
        {"line across +-1e9 pixels", 1, {{-1000000000, -1000000000}, {1000000000, 1000000000}}, 1, psSolid},
        {"line to the far corners", 1, {{INT_MIN / 2, 300}, {INT_MAX / 2, 301}}, 1, psSolid},
        {"dashed line across +-1e9 pixels", 1, {{-1000000000, 300}, {1000000000, 300}}, 1, psDash},
        {"wall with pen width -2^31", 101, {{100, 300}, {50000, 300}}, INT_MIN, psSolid},
        {"wall with pen width 2^31-1", 101, {{100, 300}, {50000, 300}}, INT_MAX, psSolid},
        {"wall across +-1e9 pixels", 101, {{-1000000000, 300}, {1000000000, 300}}, 1, psSolid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPlaneMapModel map;
        map.SetMapScale(1);
        map.CreatePoints = c.pts;
        TQmrMapCom* m = map.AddToQmrMapComs(map.CreateMapCom(c.kind));
        ASSERT_NE(m, nullptr);
        ASSERT_NE(m->StylePen, nullptr);
        m->StylePen->SetWidth(c.penWidth);
        m->StylePen->SetStyle(c.style);
        EXPECT_GT(inkedPixels(map), grid + 200);
    }
}

// Shapes of a plan whose stored origin puts them at the edge of the 32-bit screen range: centre
// and region are computed without wrapping around (a wrapped region is culled from painting, a
// wrapped centre turns the shape away).
TEST(ExtremePlans, ShapesAtTheEdgeOfTheRangeKeepTheirCentreAndRegion) {
    app();
    struct Case { const char* what; int kind; int origin; int penWidth; int angle; };
    const Case cases[] = {
        {"line by the bottom-right edge", 1, INT_MAX - 300, 1, 0},
        {"rotated line by the bottom-right edge", 1, INT_MAX - 300, 1, 450},
        {"wall with a huge pen by the bottom-right edge", 101, INT_MAX - 300, INT_MAX, 0},
        {"wall with a huge pen by the top-left edge", 101, INT_MIN + 100, INT_MAX, 0},
        {"rotated wall with a huge pen by the top-left edge", 101, INT_MIN + 100, INT_MAX, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPlaneMapModel map;
        map.SetMapScale(1);
        map.CreatePoints = {{100, 100}, {200, 100}};
        TQmrMapCom* m = map.AddToQmrMapComs(map.CreateMapCom(c.kind));
        ASSERT_NE(m, nullptr);
        m->StylePen->SetWidth(c.penWidth);
        m->SetRotateAngle(c.angle);
        map.OriginX = map.OriginY = c.origin;
        const TRect b = m->GetBounds();
        const TPoint centre = m->GetCenter();
        EXPECT_TRUE(centre.X >= b.Left && centre.X <= b.Right && centre.Y >= b.Top && centre.Y <= b.Bottom)
            << centre.X << "," << centre.Y;
        if (c.angle == 0) {
            const TRect r = m->RegionBounds();
            EXPECT_TRUE(r.Left <= b.Left && r.Top <= b.Top && r.Right >= b.Right && r.Bottom >= b.Bottom)
                << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
        }
        inkedPixels(map);  // under the sanitizers: no overflow on the way
    }
}

// A curve reaching across the whole range whose middle crosses the view: its length in pixels
// is beyond int, and it is still drawn as the curve, not as its far-off chord.
TEST(ExtremePlans, ACurveAcrossTheWholeRangeIsDrawnWhereItCrossesTheView) {
    app();
    auto plan = [](bool withCurve) {
        auto map = std::make_unique<TPlaneMapModel>();
        map->SetMapScale(1);
        // About four pixels a map unit: points a plan may hold reach the screen range's edge.
        map->SetZoom(1060);
        if (withCurve) {
            // The middle point of the curve is (p0 + 3 p1 + 3 p2 + p3) / 8 = (100, 75).
            const int y1 = 166666767;
            const TPoint pts[] = {{-500000000 + 100, -500000000}, {-500000000 + 100, y1},
                                  {500000000 + 100, y1}, {500000000 + 100, -500000000}};
            map->CreatePoints = {pts[0], pts[3]};
            auto* curve = static_cast<TQmrChainShape*>(map->AddToQmrMapComs(map->CreateMapCom(5)));
            curve->SetPointCount(4);
            for (int i = 0; i < 4; ++i) curve->MoveHandle(i, pts[i]);
        }
        return map;
    };
    EXPECT_GT(inkedPixels(*plan(true)), inkedPixels(*plan(false)) + 200);
}

}  // namespace
