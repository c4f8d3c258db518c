#include <gtest/gtest.h>

#include "netgeometry.h"

namespace {

TPointList pts(std::initializer_list<TPoint> l) { return TPointList(l); }

// A work between two node points with the given times (days); defaults: solid, no lag.
TWorkShape work(TPoint a, TPoint b, float es, float ef, float lag = 0) {
    TWorkShape w;
    w.start = a;
    w.end = b;
    w.earlyStart = es;
    w.earlyFinish = ef;
    w.lag = lag;
    return w;
}

TEST(WorkPolyline, BendsDetoursAndNodeClearance) {
    struct Case {
        const char* what;
        TWorkShape w;
        TPointList want;
    };
    TWorkShape straight = work({0, 80}, {100, 80}, 0, 10);
    TWorkShape down = work({0, 80}, {100, 160}, 0, 10);
    TWorkShape across = down;
    across.horizontalLine = false;
    TWorkShape dummy = down;
    dummy.dummy = true;
    TWorkShape detour = straight;
    detour.offset = 2;
    TWorkShape detourToEnd = down;  // the detour lands on the end lane: plain bend
    detourToEnd.offset = 2;
    TWorkShape upright = work({0, 80}, {0, 160}, 0, 0);
    TWorkShape open;
    open.start = {5, 5};
    const Case cases[] = {
        {"straight", straight, {{0, 80}, {100, 80}}},
        {"vertical first", down, {{4, 80}, {4, 160}, {100, 160}}},
        {"horizontal first", across, {{0, 80}, {96, 80}, {96, 160}}},
        {"dummy through the middle", dummy, {{4, 80}, {4, 120}, {96, 120}, {96, 160}}},
        {"detour two lanes down", detour, {{4, 80}, {4, 160}, {96, 160}, {96, 80}}},
        {"detour ending on the end lane", detourToEnd, {{4, 80}, {4, 160}, {100, 160}}},
        {"single vertical", upright, {{0, 80}, {0, 160}}},
        {"no end node", open, {{5, 5}}},
    };
    for (const Case& c : cases) EXPECT_EQ(BuildWorkPolyline(c.w, 40, 4), c.want) << c.what;
}

TEST(TrimWorkLine, PullsBackToTheCircleAndTheArrowBase) {
    struct Case {
        TPointList in, want;
    } cases[] = {
        {{{0, 80}, {100, 80}}, {{10, 80}, {80, 80}}},
        {{{100, 80}, {0, 80}}, {{90, 80}, {20, 80}}},
        {{{4, 80}, {4, 160}, {100, 160}}, {{4, 90}, {4, 160}, {80, 160}}},
        {{{0, 80}, {96, 80}, {96, 160}}, {{10, 80}, {96, 80}, {96, 140}}},
        {{{0, 160}, {96, 160}, {96, 80}}, {{10, 160}, {96, 160}, {96, 100}}},
        // Never back beyond the previous point.
        {{{0, 80}, {50, 80}, {50, 90}}, {{10, 80}, {50, 80}, {50, 80}}},
        {{{5, 5}}, {{5, 5}}},
    };
    for (const Case& c : cases) {
        TPointList p = c.in;
        TrimWorkLine(p, 10, 10);
        EXPECT_EQ(p, c.want);
    }
}

TEST(ArrowDirection, FollowsTheLastSegment) {
    EXPECT_EQ(ArrowDirection(pts({{0, 0}, {5, 0}})), 0);
    EXPECT_EQ(ArrowDirection(pts({{5, 0}, {0, 0}})), 1);
    EXPECT_EQ(ArrowDirection(pts({{0, 0}, {5, 0}, {5, 9}})), 2);
    EXPECT_EQ(ArrowDirection(pts({{0, 9}, {5, 9}, {5, 0}})), 3);
}

TEST(ClassifySegments, LagIsDottedDurationSolidFloatWavy) {
    TTimeScale s;
    // Node at day 0, D 3, S 2, end node at day 8, same lane.
    TWorkShape w = work({0, 80}, {80, 80}, 2, 5, 2);
    TPointList p = BuildWorkPolyline(w, 40, 4);
    TrimWorkLine(p, 10, 10);
    TWorkPieces out;
    ClassifySegments(w, p, s, false, out);
    EXPECT_EQ(out.dotted, pts({{10, 80}, {20, 80}}));
    EXPECT_EQ(out.solid, pts({{20, 80}, {50, 80}}));
    EXPECT_EQ(out.wavy, pts({{50, 80}, {60, 80}}));
    EXPECT_TRUE(LineReachesEnd(out, p.back()));
}

TEST(ClassifySegments, PiecesOfWorksWithBendsOverlapsAndDummies) {
    TTimeScale s;
    TWorkPieces out;
    // Vertical first, then free float after day 5 (x 50) up to the end node at day 10.
    TWorkShape bend = work({0, 80}, {100, 160}, 0, 5);
    ClassifySegments(bend, pts({{4, 90}, {4, 160}, {80, 160}}), s, false, out);
    EXPECT_EQ(out.solid, pts({{4, 90}, {4, 160}, {4, 160}, {50, 160}}));
    EXPECT_EQ(out.wavy, pts({{50, 160}, {80, 160}}));
    EXPECT_TRUE(out.dotted.empty());
    // Horizontal first: once past the finish the horizontal is float; the leg down stays solid.
    TWorkShape late = work({0, 80}, {100, 160}, 0, 5);
    late.horizontalLine = false;
    ClassifySegments(late, pts({{10, 80}, {96, 80}, {96, 140}}), s, false, out);
    EXPECT_EQ(out.solid, pts({{10, 80}, {50, 80}, {96, 80}, {96, 140}}));
    EXPECT_EQ(out.wavy, pts({{50, 80}, {96, 80}}));
    // An overlap (P) finishes early: the finish lies before the line's start, all float.
    TWorkShape overlap = work({0, 80}, {100, 80}, -2, 0);
    ClassifySegments(overlap, pts({{10, 80}, {80, 80}}), s, false, out);
    EXPECT_TRUE(out.solid.empty());
    EXPECT_EQ(out.wavy, pts({{10, 80}, {80, 80}}));
    // A dummy is dotted throughout.
    TWorkShape dummy = work({0, 80}, {100, 160}, 0, 0);
    dummy.dummy = true;
    ClassifySegments(dummy, pts({{4, 90}, {4, 120}, {96, 120}, {96, 140}}), s, false, out);
    EXPECT_EQ(out.dotted.size(), 6u);
    EXPECT_TRUE(out.solid.empty() && out.wavy.empty());
}

TEST(ClassifySegments, StretchZonesAreDottedAndCrossingModeKeepsOnlyTheSolidPart) {
    TTimeScale s;
    s.SetOffsetTable({{10, 2}});
    s.UpdateZones();  // (99, 119)
    TWorkPieces out;
    // Day 0 to day 20 (shown at 22, x 220), D 20: the zone inside it is dotted.
    TWorkShape through = work({0, 80}, {220, 80}, 0, 20);
    ClassifySegments(through, pts({{10, 80}, {200, 80}}), s, false, out);
    EXPECT_EQ(out.solid, pts({{10, 80}, {99, 80}, {119, 80}, {200, 80}}));
    EXPECT_EQ(out.dotted, pts({{99, 80}, {119, 80}}));
    // Ending in the zone: the zone part is dotted and reaches the end.
    TWorkShape into = work({0, 80}, {120, 80}, 0, 10);
    ClassifySegments(into, pts({{10, 80}, {100, 80}}), s, false, out);
    EXPECT_EQ(out.solid, pts({{10, 80}, {99, 80}}));
    EXPECT_EQ(out.dotted, pts({{99, 80}, {100, 80}}));
    EXPECT_TRUE(LineReachesEnd(out, {100, 80}));
    // Crossing mode ignores zones and float.
    TWorkShape floating = work({0, 80}, {220, 80}, 0, 5);
    ClassifySegments(floating, pts({{10, 80}, {200, 80}}), s, true, out);
    EXPECT_EQ(out.solid, pts({{10, 80}, {50, 80}}));
    EXPECT_TRUE(out.wavy.empty());
}

TEST(CutCrossings, GapsAndBridgesWhereALaterLineCrossesAnEarlierOne) {
    const TPointList keyWork = pts({{50, 0}, {50, 100}});
    TPointList solid = pts({{0, 50}, {100, 50}});
    auto bridges = CutCrossings(solid, {&keyWork});
    EXPECT_EQ(solid, pts({{0, 50}, {45, 50}, {55, 50}, {100, 50}}));
    ASSERT_EQ(bridges.size(), 1u);
    EXPECT_EQ(bridges[0].at, TPoint(50, 50));
    EXPECT_FALSE(bridges[0].vertical);

    // Two crossings on one vertical line running upwards: each cut goes on with the piece
    // before the crossing, and the split-off tail is tested in its turn.
    const TPointList rows = pts({{0, 20}, {100, 20}, {0, 60}, {100, 60}});
    solid = pts({{30, 90}, {30, 0}});
    bridges = CutCrossings(solid, {&rows});
    EXPECT_EQ(solid, pts({{30, 90}, {30, 65}, {30, 15}, {30, 0}, {30, 55}, {30, 25}}));
    ASSERT_EQ(bridges.size(), 2u);
    EXPECT_TRUE(bridges[0].vertical && bridges[1].vertical);
    EXPECT_EQ(bridges[0].at, TPoint(30, 20));
    EXPECT_EQ(bridges[1].at, TPoint(30, 60));
}

TEST(CutCrossings, CoveredPartsVanishAndTouchesChangeNothing) {
    const TPointList earlier = pts({{0, 50}, {60, 50}});
    TPointList solid = pts({{20, 50}, {40, 50}});
    EXPECT_TRUE(CutCrossings(solid, {&earlier}).empty());
    EXPECT_TRUE(solid.empty());

    solid = pts({{40, 50}, {100, 50}});
    CutCrossings(solid, {&earlier});
    EXPECT_EQ(solid, pts({{60, 50}, {100, 50}}));

    const TPointList middle = pts({{30, 50}, {40, 50}});
    solid = pts({{0, 50}, {100, 50}});
    CutCrossings(solid, {&middle});
    EXPECT_EQ(solid, pts({{0, 50}, {30, 50}, {40, 50}, {100, 50}}));

    // A line starting on another line, or ending on it, is no crossing.
    const TPointList post = pts({{50, 0}, {50, 50}});
    solid = pts({{0, 50}, {100, 50}});
    EXPECT_TRUE(CutCrossings(solid, {&post}).empty());
    EXPECT_EQ(solid, pts({{0, 50}, {100, 50}}));
}

// A piece shorter than the gap crossing a line: the tail after the gap would run back over the
// crossing and, between two close lines, be cut back into the piece again and again (a drawing
// whose pieces grew without end until memory ran out).
TEST(CutCrossings, APieceShorterThanTheGapEnds) {
    const TPointList lines = pts({{0, 520}, {0, 348}, {4, 306}, {4, 488}});
    TPointList solid = pts({{-1, 424}, {1, 424}});
    const auto bridges = CutCrossings(solid, {&lines});
    EXPECT_EQ(solid, pts({{-1, 424}, {-5, 424}}));
    ASSERT_EQ(bridges.size(), 1u);
    EXPECT_EQ(bridges[0].at, TPoint(0, 424));

    // A tail shorter than its piece is still cut as before, even where it runs back.
    const TPointList post = pts({{8, 0}, {8, 100}});
    solid = pts({{0, 50}, {10, 50}});
    CutCrossings(solid, {&post});
    EXPECT_EQ(solid, pts({{0, 50}, {3, 50}, {13, 50}, {10, 50}}));
}

TEST(LineReachesEnd, ArrowOnlyWhereSomethingStillReachesTheNode) {
    TWorkPieces p;
    p.solid = pts({{0, 0}, {40, 0}});
    EXPECT_FALSE(LineReachesEnd(p, {50, 0}));
    p.solid = pts({{30, 0}, {50, 0}, {0, 0}, {25, 0}});  // reaching piece listed first
    EXPECT_TRUE(LineReachesEnd(p, {50, 0}));
    p.solid.clear();
    EXPECT_FALSE(LineReachesEnd(p, {50, 0}));  // wholly covered
    p.dotted = pts({{0, 0}, {10, 0}});
    p.wavy = pts({{20, 0}, {30, 0}});
    EXPECT_TRUE(LineReachesEnd(p, {50, 0}));
}

TEST(Boxes, OverlapOfLineBoxesAndTheBoxOfAShortList) {
    EXPECT_EQ(PointsBox(pts({{5, 5}})), TRect(-1, -1, -1, -1));
    EXPECT_EQ(PointsBox(pts({{10, 80}, {96, 80}, {96, 140}})), TRect(10, 80, 96, 140));
    EXPECT_TRUE(BoxesOverlap({0, 50, 100, 50}, {50, 0, 50, 100}));    // plus sign
    EXPECT_TRUE(BoxesOverlap({20, 50, 40, 50}, {0, 50, 60, 50}));     // on the same row
    EXPECT_TRUE(BoxesOverlap({0, 0, 100, 100}, {50, 50, 150, 150}));  // corner inside
    EXPECT_FALSE(BoxesOverlap({0, 0, 10, 10}, {20, 0, 30, 10}));
}

TEST(CaptionRect, OnTheFirstHorizontalSegmentBetweenTheNodes) {
    EXPECT_EQ(CaptionRect(pts({{0, 80}, {100, 80}}), 10, 3), TRect(10, 80, 90, 80));
    EXPECT_EQ(CaptionRect(pts({{4, 80}, {4, 160}, {100, 160}}), 10, 3), TRect(7, 160, 90, 160));
    EXPECT_EQ(CaptionRect(pts({{0, 80}, {96, 80}, {96, 160}}), 10, 3), TRect(10, 80, 93, 80));
    EXPECT_FALSE(CaptionRect(pts({{0, 80}, {0, 160}}), 10, 3).has_value());
}

}  // namespace
