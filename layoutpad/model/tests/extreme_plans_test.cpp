#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <climits>
#include <cmath>
#include <functional>
#include <random>

#include "canvas.h"
#include "emf_record.h"
#include "planemapmodel.h"
#include "polyline_layout.h"
#include "polyshapes.h"
#include "streamio.h"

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

// The views the culling tests paint a 160 x 120 device through.
struct CullView {
    const char* what;
    TXForm xf;
    bool clip;
};
const double kR30 = 30 * std::acos(-1.0) / 180;
const CullView kCullViews[] = {
    {"upright", {}, false},
    {"turned 30 degrees", {std::cos(kR30), std::sin(kR30), -std::sin(kR30), std::cos(kR30), 40, -30}, false},
    {"shrunk to a third", {1.0 / 3, 0, 0, 1.0 / 3, 10, 5}, false},
    {"clipped", {}, true},
};

// Paints `draw` on a fresh 160 x 120 image through the view, with the pen the tests use.
QImage paintedThrough(const CullView& view, int width, TPenMode mode, const std::function<void(TCanvas&, QImage&)>& draw) {
    QImage img(160, 120, QImage::Format_RGB32);
    img.fill(0xff3366cc);
    TCanvas canvas(&img);
    canvas.SetWorldTransform(view.xf);
    if (view.clip) canvas.SetClipRect(TRect(30, 20, 110, 90));
    canvas.Pen().SetColor(0x0000c0ff);
    canvas.Pen().SetWidth(width);
    canvas.Pen().SetMode(mode);
    draw(canvas, img);
    return img;
}

int differingPixels(const QImage& a, const QImage& b) {
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) != b.pixel(x, y);
    return differing;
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

// A wall's ticks are drawn only where their ink can reach the device, and the pixels are those of
// every tick drawn: in not-xor mode a tick drawn twice or left out would show.
TEST(ExtremePlans, WallTicksOutOfViewAreLeftOutWithTheSamePixels) {
    app();
    std::mt19937 rng(38);
    auto coord = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int widths[] = {0, 1, 2, 3, 8, 25, 50, 300, 4096, 5000, INT_MAX, -7, INT_MIN};
    int drawn = 0, all = 0;
    for (int i = 0; i < 160; ++i) {
        // Walls of two to four points around and across a 160 x 120 view, many running just
        // outside its edges.
        std::vector<TPoint> q;
        const int n = coord(2, 4);
        for (int k = 0; k < n; ++k) {
            if (i % 2)
                q.push_back({coord(-400, 560), coord(-400, 520)});
            else {
                const int edge = coord(0, 3), off = coord(-80, 80);
                q.push_back(edge == 0 ? TPoint{off, coord(-300, 420)}
                            : edge == 1 ? TPoint{160 + off, coord(-300, 420)}
                            : edge == 2 ? TPoint{coord(-300, 460), off}
                                        : TPoint{coord(-300, 460), 120 + off});
            }
        }
        const int width = widths[i % std::size(widths)];
        const CullView& view = kCullViews[(i / 2) % std::size(kCullViews)];
        for (const TPenMode mode : {pmCopy, pmNotXor}) {
            SCOPED_TRACE(testing::Message() << "wall " << i << " " << view.what << " width " << width
                                            << (mode == pmCopy ? " copy" : " not-xor"));
            auto paint = [&](bool culled) {
                return paintedThrough(view, width, mode, [&](TCanvas& canvas, QImage&) {
                    if (culled) {
                        TQMRWeiQiang::DrawTicks(canvas, q, 10, 5);
                        return;
                    }
                    for (const TLineSegment& t : WallTicks(q, 10, 5, width)) {
                        canvas.MoveTo(t.From.X, t.From.Y);
                        canvas.LineTo(t.To.X, t.To.Y);
                    }
                });
            };
            const QImage whole = paint(false), culled = paint(true);
            ASSERT_EQ(differingPixels(whole, culled), 0);
            const TRect box(-10, -10, 170, 130);
            drawn += int(WallTicks(q, 10, 5, width, &box).size());
            all += int(WallTicks(q, 10, 5, width).size());
        }
    }
    EXPECT_LT(drawn, all);  // the walls reach well past the view
}

// A wall across most of the screen range with the widest pen: the ticks made are those near
// the view, not the millions along the wall, whatever its turn.
TEST(ExtremePlans, AHugeWallWithAHugePenMakesOnlyTheTicksNearTheView) {
    app();
    const double r30 = 30 * std::acos(-1.0) / 180;
    const TXForm turns[] = {{}, {std::cos(r30), std::sin(r30), -std::sin(r30), std::cos(r30), 400, 300}};
    for (const int width : {kMaxPenWidth, INT_MAX})
        for (const TXForm& xf : turns) {
            SCOPED_TRACE(testing::Message() << "width " << width << " turned " << (xf.eM12 != 0));
            QImage img(800, 600, QImage::Format_RGB32);
            TCanvas canvas(&img);
            canvas.SetWorldTransform(xf);
            const std::vector<TPoint> q{{-800000000, 290}, {800000000, 310}};
            const TRect box = canvas.ClipBox();
            const size_t made = WallTicks(q, 10, 5, width, &box).size();
            // At most the view's diagonal and the pen's reach on both sides, a tick every 10
            // pixels.
            const double diagonal = std::hypot(box.Right - box.Left, box.Bottom - box.Top);
            EXPECT_GT(made, 50u);
            EXPECT_LE(double(made), (diagonal + kMaxPenWidth + 6) / 10 + 2);
        }
    // Painted as a plan: four pixels a map unit put the wall's ends near the screen range's edge.
    TPlaneMapModel map;
    map.SetMapScale(1);
    map.SetZoom(1060);
    map.CreatePoints = {{-800000000, 290}, {800000000, 310}};
    TQmrMapCom* wall = map.AddToQmrMapComs(map.CreateMapCom(101));
    ASSERT_NE(wall, nullptr);
    wall->StylePen->SetWidth(kMaxPenWidth);
    EXPECT_GT(inkedPixels(map), 400000);
}

// A labelled line's pieces and labels are made only where their ink can reach the device, and
// the pixels are those of the whole layout drawn: in not-xor mode a piece or label drawn twice
// or left out would show.
TEST(ExtremePlans, LabelledLinePiecesOutOfViewAreLeftOutWithTheSamePixels) {
    app();
    std::mt19937 rng(41);
    auto coord = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int widths[] = {1, 3, 25, 300};
    const QString word = QStringLiteral("门口");
    int made = 0, all = 0;
    for (int i = 0; i < 120; ++i) {
        // Chains of two to five points around and across a 160 x 120 view.
        std::vector<TPoint> q;
        const int n = coord(2, 5);
        for (int k = 0; k < n; ++k) q.push_back({coord(-500, 660), coord(-500, 620)});
        const int width = widths[i % std::size(widths)];
        const CullView& view = kCullViews[(i / 2) % std::size(kCullViews)];
        for (const TPenMode mode : {pmCopy, pmNotXor}) {
            SCOPED_TRACE(testing::Message() << "chain " << i << " " << view.what << " width " << width
                                            << (mode == pmCopy ? " copy" : " not-xor"));
            int tw = 0, th = 0;
            auto paint = [&](bool culled) {
                return paintedThrough(view, width, mode, [&](TCanvas& canvas, QImage& img) {
                    TQMRLine::DrawLabelledPolyline(canvas, q, word, 50);
                    if (culled) return;
                    // The same again from the whole layout, over a fresh image.
                    img.fill(0xff3366cc);
                    tw = canvas.TextWidth(word), th = canvas.TextHeight(word);
                    const TLabelledLineLayout l = LayOutLabelledPolyline(q, tw, th, 50);
                    for (const TLineSegment& s : l.Pieces) {
                        canvas.MoveTo(s.From.X, s.From.Y);
                        canvas.LineTo(s.To.X, s.To.Y);
                    }
                    for (const TPlacedLabel& t : l.Labels) {
                        canvas.Font().SetEscapement(t.Escapement);
                        canvas.TextOut(t.Origin.X, t.Origin.Y, word);
                    }
                });
            };
            const QImage culled = paint(true), whole = paint(false);
            ASSERT_EQ(differingPixels(whole, culled), 0);
            const TRect box(-10, -10, 170, 130);
            const TLabelledLineLayout some = LayOutLabelledPolyline(q, tw, th, 50, &box, width);
            const TLabelledLineLayout every = LayOutLabelledPolyline(q, tw, th, 50);
            made += int(some.Pieces.size() + some.Labels.size());
            all += int(every.Pieces.size() + every.Labels.size());
        }
    }
    EXPECT_LT(made, all);  // the chains reach well past the view
}

// Long lines with labels, walls and their zooms, painted in an 800 x 600 view: what the shapes
// draw (recorded as metafile records) is what the view shows, not their length off screen.
TEST(ExtremePlans, LongFiguresRecordOnlyWhatTheViewShows) {
    app();
    auto recorded = [](TPlaneMapModel& map) {
        TEmfRecorder recorder(QSize(800, 600));
        {
            TCanvas canvas(recorder);
            canvas.SetClipRect(TRect(0, 0, 800, 600));
            map.PaintPlan(canvas, TRect(0, 0, 800, 600));
        }
        return recorder.Finish().size();
    };
    struct Case { const char* what; int kind; std::vector<TPoint> pts; QString word; int zoom; };
    const std::vector<Case> cases{
        {"labelled line across 8 M pixels", 1, {{-4000000, 300}, {4000000, 300}}, QStringLiteral("门"), 100},
        {"the same at zoom 400", 1, {{-4000000, 100}, {4000000, 100}}, QStringLiteral("门"), 400},
        {"labelled line running away from the view", 1, {{400, 300}, {5000000, 4000000}}, QStringLiteral("道路"), 100},
        {"labelled zigzag crossing the view", 1,
         {{-3000000, 100}, {3000000, 200}, {-3000000, 300}, {3000000, 400}, {-3000000, 500}},
         QStringLiteral("围墙"), 100},
        {"wall across 8 M pixels at zoom 400", 101, {{-4000000, 100}, {4000000, 100}}, QString(), 400},
    };
    TPlaneMapModel empty;
    empty.SetMapScale(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPlaneMapModel map;
        map.SetMapScale(1);
        map.CreatePoints = c.pts;
        TQmrMapCom* m = map.AddToQmrMapComs(map.CreateMapCom(c.kind));
        ASSERT_NE(m, nullptr);
        if (c.kind == 1) static_cast<TQMRLine*>(m)->SetShowWord(c.word);
        if (auto* chain = dynamic_cast<TQmrChainShape*>(m); chain && c.pts.size() > 2) {
            chain->SetPointCount(int(c.pts.size()));
            for (int k = 0; k < int(c.pts.size()); ++k) chain->MoveHandle(k, c.pts[size_t(k)]);
        }
        map.SetZoom(c.zoom);
        empty.SetZoom(c.zoom);
        // About 25 pieces and labels a crossing; a few hundred bytes each at most.
        EXPECT_LT(recorded(map) - recorded(empty), 60000);
    }
}

}  // namespace
