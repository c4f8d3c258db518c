/*
 * Pins down the pure geometry helpers for chains of points. LayOutLabelledPolyline splits a chain
 * into drawn pieces and sets labels in the gaps between them. WallTicks sets short marks at a
 * fixed spacing on one side of the chain. RemoveRepeatedPoints compacts a point list. All three
 * measure distance along the whole chain, so most cases check how that distance carries past each
 * vertex, and one case feeds coordinates at the ends of the int range with a view rectangle.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <vector>

#include "polyline_layout.h"

using namespace layoutpad;

namespace {
using Segs = std::vector<TLineSegment>;
// Wraps a brace list in a vector so chains can be written inline in each call.
std::vector<TPoint> pts(std::initializer_list<TPoint> l) { return {l}; }
}  // namespace

// Label 20 x 12 pixels, pieces of 50: the cases that pin the carry along the chain.
TEST(LabelledLine, StraightLineAlternatesPiecesAndLabel) {
    // Worked: 50 of line, then the label's 20 from 50 to 70, then 50 more to 120; a second label
    // would run from 120 to 140, past the end, so there is none.
    const auto l = LayOutLabelledPolyline(pts({{0, 0}, {120, 0}}), 20, 12, 50);
    EXPECT_EQ(l.Pieces, (Segs{{{0, 0}, {50, 0}}, {{70, 0}, {120, 0}}}));
    ASSERT_EQ(l.Labels.size(), 1u);
    EXPECT_EQ(l.Labels[0], (TPlacedLabel{{50, -6}, 0}));  // half a text height above the line
}

TEST(LabelledLine, ALabelThatWouldNotEndBeforeTheChainIsLeftOut) {
    // The first label would span 50 to 70 on a 60-long chain, so it is dropped and the chain is
    // drawn whole as one piece rather than split at 50.
    const auto l = LayOutLabelledPolyline(pts({{0, 0}, {60, 0}}), 20, 12, 50);
    EXPECT_EQ(l.Pieces, (Segs{{{0, 0}, {60, 0}}}));
    EXPECT_TRUE(l.Labels.empty());
}

TEST(LabelledLine, APieceCutByAVertexContinuesOnTheNextSegment) {
    // 40 pixels right, then 100 down.
    const auto l = LayOutLabelledPolyline(pts({{0, 0}, {40, 0}, {40, 100}}), 20, 12, 50);
    // Worked: the first 50 splits into 40 along x and 10 down, and the label fills 10 to 30 down.
    // The remaining 70 would put a label at 80 to 100, which ends at the chain's end and not
    // before it, so the last piece runs to 100 unbroken.
    EXPECT_EQ(l.Pieces,
              (Segs{{{0, 0}, {40, 0}}, {{40, 0}, {40, 10}}, {{40, 30}, {40, 100}}}));
    ASSERT_EQ(l.Labels.size(), 1u);
    // The origin moves 6 to the right, the side above the text when running down the screen; 2700
    // is the angle expected for downward travel, against 0 for travel to the right.
    EXPECT_EQ(l.Labels[0], (TPlacedLabel{{46, 10}, 2700}));
}

TEST(LabelledLine, ALabelRunningPastAVertexPushesTheNextPieceOn) {
    // Worked: the label spans 50 to 70 across the vertex at 60. The next piece starts at chain
    // distance 70, which is 10 down the second segment, and ends at 120 (y 60). The second label
    // takes 120 to 140, and the last 20 stay a piece because no further label fits.
    const auto l = LayOutLabelledPolyline(pts({{0, 0}, {60, 0}, {60, 100}}), 20, 12, 50);
    EXPECT_EQ(l.Pieces, (Segs{{{0, 0}, {50, 0}},
                              {{60, 10}, {60, 60}},
                              {{60, 80}, {60, 100}}}));
    ASSERT_EQ(l.Labels.size(), 2u);
    EXPECT_EQ(l.Labels[0], (TPlacedLabel{{50, -6}, 0}));  // straight on along the first segment
    EXPECT_EQ(l.Labels[1], (TPlacedLabel{{66, 60}, 2700}));
}

TEST(LabelledLine, RepeatedPointsAndSinglePointsDrawNothingExtra) {
    // Fewer than two distinct points make no segment.
    EXPECT_TRUE(LayOutLabelledPolyline(pts({{5, 5}}), 20, 12, 50).Pieces.empty());
    // The zero-length first segment adds no distance and no piece.
    const auto l = LayOutLabelledPolyline(pts({{0, 0}, {0, 0}, {30, 0}}), 20, 12, 50);
    EXPECT_EQ(l.Pieces, (Segs{{{0, 0}, {30, 0}}}));
}

// Chains from the edge of the int range: the pieces and ticks made near a view in the middle
// stand there, their distance from the chain's start (past the int range) not overflowing.
TEST(LabelledLine, ChainsAcrossTheWholeIntRangeLayOutNearTheView) {
    const TRect view(0, 0, 200, 150);
    const std::vector<std::vector<TPoint>> chains{
        {{INT_MIN, 75}, {INT_MAX, 75}},
        {{INT_MIN, 20}, {150, 20}, {150, 130}},
        {{INT_MIN + 7, 100}, {INT_MAX - 3, 100}},
    };
    // Accepts anything within 200 pixels of the view on each side.
    auto near = [&](TPoint p) {
        return p.X > view.Left - 200 && p.X < view.Right + 200 && p.Y > view.Top - 200 && p.Y < view.Bottom + 200;
    };
    for (const auto& q : chains) {
        SCOPED_TRACE(testing::Message() << q[0].X << "," << q[0].Y << " -> " << q[1].X << "," << q[1].Y);
        // The chains are billions of pixels long, yet at most 20 pieces come back, so nothing is
        // emitted for their far parts; at least 3 pieces and 10 ticks show that output near the
        // view is still there.
        const auto l = LayOutLabelledPolyline(q, 20, 12, 50, &view, 1);
        EXPECT_GE(l.Pieces.size(), 3u);
        EXPECT_LE(l.Pieces.size(), 20u);
        for (const TLineSegment& s : l.Pieces) EXPECT_TRUE(near(s.From) && near(s.To));
        for (const TPlacedLabel& t : l.Labels) EXPECT_TRUE(near(t.Origin));
        const auto ticks = WallTicks(q, 10, 5, 1, &view);
        EXPECT_GE(ticks.size(), 10u);
        for (const TLineSegment& s : ticks) EXPECT_TRUE(near(s.From) && near(s.To));
    }
}

TEST(WallTicks, TicksStandEverySpacingOnTheLeftOfTravel) {
    // Each case gives the chain, the pen width and the ticks expected with spacing 10 and the
    // argument 5.
    struct Case {
        std::vector<TPoint> q;
        int penWidth;
        Segs ticks;
    } cases[] = {
        {{{0, 0}, {35, 0}}, 1, {{{10, 0}, {10, -6}}, {{20, 0}, {20, -6}}, {{30, 0}, {30, -6}}}},
        {{{0, 0}, {30, 0}}, 1, {{{10, 0}, {10, -6}}, {{20, 0}, {20, -6}}}},
        {{{0, 0}, {30, 0}}, 3, {{{10, 0}, {10, -8}}, {{20, 0}, {20, -8}}}},
        // Running down the screen the left side is to the right.
        {{{0, 0}, {15, 0}, {15, 15}}, 1, {{{10, 0}, {10, -6}}, {{15, 5}, {21, 5}}}},
        // Running left the ticks point down.
        {{{30, 0}, {0, 0}}, 1, {{{20, 0}, {20, 6}}, {{10, 0}, {10, 6}}}},
        {{{0, 0}}, 1, {}},
    };
    // Ticks fall at 10, 20, 30 along the chain and only before its end, so a 30-long chain gets
    // two and a 35-long one three. Expected lengths are 6 at pen 1 and 8 at pen 3. On the corner
    // chain the tick at 20 lands 5 down the second segment.
    for (const auto& c : cases) EXPECT_EQ(WallTicks(c.q, 10, 5, c.penWidth), c.ticks);
}

TEST(RepeatedPoints, OnlyConsecutiveRepeatsAreDropped) {
    const TPoint a{0, 0}, b{100, 0}, c{100, 100};
    struct Case {
        std::vector<TPoint> in, out;
    } cases[] = {
        {{a, b, b, c}, {a, b, c}},
        {{a, b, a}, {a, b, a}},
        {{a, a, a}, {a}},
        {{}, {}},
    };
    for (auto& cs : cases) {
        // Compacts in place and returns the kept count; entries past it are not compared. a, b, a
        // stays because its repeat is not adjacent, and empty input gives 0.
        const int n = RemoveRepeatedPoints(cs.in);
        EXPECT_EQ(std::vector<TPoint>(cs.in.begin(), cs.in.begin() + n), cs.out);
    }
}
