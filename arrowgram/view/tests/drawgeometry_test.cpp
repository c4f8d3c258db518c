/*
 * Checks the geometry helpers from drawtool.h against hand-worked coordinates: wave vertices and
 * colour, arrowhead triangles, jump arcs, point ordering, point-on-segment hits, segment crossing
 * and overlap, text alignment and point-list offsets. Each test compares whole results, so any
 * change in a helper's rounding or point order shows up as a mismatch.
 */
#include <gtest/gtest.h>

#include "drawtool.h"

namespace {

// Wraps a brace list as a TPointList so expected vertex lists compare directly with EXPECT_EQ.
TPointList pts(std::initializer_list<TPoint> l) { return TPointList(l); }

TEST(WaveLine, ZigzagsFiveApartOnePixelAroundTheRowAndEndsAtTheEnd) {
    // From x 0 the vertices step 5 pixels, alternating one below then one above row 50 (51 at x 5,
    // 49 at x 10), and the end at x 12 is appended last.
    EXPECT_EQ(WaveVertices({0, 50}, {12, 50}), pts({{0, 50}, {5, 51}, {10, 49}, {12, 50}}));
    EXPECT_EQ(WaveColor({0, 50}, {12, 50}), 0x008000);
    // Built from the left end whatever the order; a right-to-left wave is red.
    EXPECT_EQ(WaveVertices({10, 50}, {0, 50}), pts({{0, 50}, {5, 51}, {10, 50}}));
    EXPECT_EQ(WaveColor({10, 50}, {0, 50}), 255);
    // A vertex exactly on the end is left out; the end closes the line.
    EXPECT_EQ(WaveVertices({0, 0}, {10, 0}), pts({{0, 0}, {5, 1}, {10, 0}}));
}

TEST(ArrowHead, TipStandsOnePixelOutsideTheNodeCircle) {
    struct Case {
        int dir;
        std::array<TPoint, 3> want;
    } cases[] = {
        {0, {{{85, 95}, {89, 100}, {85, 105}}}},
        {1, {{{115, 95}, {111, 100}, {115, 105}}}},
        {2, {{{95, 85}, {100, 89}, {105, 85}}}},
        {3, {{{95, 115}, {100, 111}, {105, 115}}}},
    };
    // For direction 0 the tip is at x 100 - 10 - 1 = 89 and the base at 100 - 10 - 5 = 85, spread
    // 5 up and down; directions 1 to 3 mirror this on the right, top and bottom of the node.
    for (const Case& c : cases)
        EXPECT_EQ(ArrowHeadPoints({100, 100}, c.dir, 5, 5, 10), c.want) << "direction " << c.dir;
    // The network's own sizes: half width 5, length 10, radius 10.
    EXPECT_EQ(ArrowHeadPoints({100, 100}, 0, 5, 10, 10)[0], TPoint(80, 95));
}

TEST(JumpArc, BridgesAreHalfCirclesBesideOrAboveTheCrossing) {
    // The arc's ends lie on the crossed line, 5 either side of the crossing: at y 65 and 55 for a
    // vertical line, at x 55 and 45 on row 61 for a horizontal one.
    const TArcGeometry v = JumpArcGeometry({50, 60}, true, 5);
    EXPECT_EQ(v.box, TRect(47, 55, 57, 65));
    EXPECT_EQ(v.start, TPoint(50, 65));
    EXPECT_EQ(v.end, TPoint(50, 55));
    const TArcGeometry h = JumpArcGeometry({50, 60}, false, 5);
    EXPECT_EQ(h.box, TRect(45, 54, 55, 64));
    EXPECT_EQ(h.start, TPoint(55, 61));
    EXPECT_EQ(h.end, TPoint(45, 61));
}

TEST(OrderPoints, SwapsUnlessTheSecondIsRightAndBelow) {
    struct Case {
        TPoint a, b;
        bool swapped;
    } cases[] = {
        {{0, 0}, {5, 0}, false}, {{5, 0}, {0, 0}, true}, {{0, 0}, {0, 5}, false},
        {{0, 5}, {0, 0}, true},  {{0, 0}, {0, 0}, false}, {{0, 5}, {5, 0}, true},
    };
    // A pair stays as given only when the second point is neither left of nor above the first;
    // equal points stay, and (0, 5) with (5, 0) swaps because the second is higher.
    for (const Case& c : cases) {
        TPoint a = c.a, b = c.b;
        OrderPoints(a, b);
        EXPECT_EQ(a, c.swapped ? c.b : c.a);
        EXPECT_EQ(b, c.swapped ? c.a : c.b);
    }
}

TEST(PointOnSegment, RangeIsInclusiveAndDistanceStrict) {
    // The last argument bounds the distance from the line strictly: 4 pixels off passes with 5,
    // while 5 pixels off fails.
    EXPECT_TRUE(PointOnSegment({5, 4}, {0, 0}, {10, 0}, 5));
    EXPECT_FALSE(PointOnSegment({5, 5}, {0, 0}, {10, 0}, 5));
    EXPECT_TRUE(PointOnSegment({10, -4}, {10, 0}, {0, 0}, 5));  // reversed, end inclusive
    EXPECT_FALSE(PointOnSegment({11, 0}, {0, 0}, {10, 0}, 5));
    EXPECT_TRUE(PointOnSegment({4, 20}, {0, 30}, {0, 10}, 5));
    EXPECT_FALSE(PointOnSegment({0, 31}, {0, 10}, {0, 30}, 5));
}

// For collinear segments the list holds the parts of the first segment left uncovered by the
// second, as ascending start-end pairs (0 to 2 and 5 to 10 when 2 to 5 is covered); a single point
// is a crossing or a touch, and true with an empty list means wholly covered.
TEST(CrossSegments, CrossingsOverlapsAndTouches) {
    struct Case {
        const char* what;
        TPoint a, b, c, d;
        bool result;
        TPointList points;
    } cases[] = {
        {"plus sign", {0, 10}, {20, 10}, {10, 0}, {10, 20}, true, {{10, 10}}},
        {"vertical against horizontal", {10, 0}, {10, 20}, {20, 10}, {0, 10}, true, {{10, 10}}},
        {"vertical end on a horizontal", {10, 0}, {10, 10}, {0, 10}, {20, 10}, true, {{10, 10}}},
        {"miss", {0, 10}, {20, 10}, {30, 0}, {30, 20}, false, {}},
        {"parallel rows", {0, 10}, {20, 10}, {0, 11}, {20, 11}, false, {}},
        {"touching end to end", {0, 5}, {10, 5}, {10, 5}, {20, 5}, true, {{10, 5}}},
        {"inner part covered", {0, 5}, {10, 5}, {2, 5}, {5, 5}, true, {{0, 5}, {2, 5}, {5, 5}, {10, 5}}},
        {"lies inside", {3, 5}, {5, 5}, {0, 5}, {10, 5}, true, {}},
        {"same start, longer", {0, 5}, {10, 5}, {0, 5}, {4, 5}, true, {{4, 5}, {10, 5}}},
        {"same start, covered", {0, 5}, {10, 5}, {0, 5}, {10, 5}, true, {}},
        {"left part covered", {5, 5}, {10, 5}, {0, 5}, {7, 5}, true, {{7, 5}, {10, 5}}},
        {"right part covered", {0, 5}, {10, 5}, {7, 5}, {20, 5}, true, {{0, 5}, {7, 5}}},
        {"touching at its start", {5, 5}, {10, 5}, {0, 5}, {5, 5}, true, {{5, 5}}},
        {"disjoint on a row", {0, 5}, {4, 5}, {6, 5}, {9, 5}, false, {}},
        {"vertical overlap", {3, 0}, {3, 10}, {3, 4}, {3, 20}, true, {{3, 0}, {3, 4}}},
        {"reversed input", {10, 5}, {0, 5}, {5, 5}, {2, 5}, true, {{0, 5}, {2, 5}, {5, 5}, {10, 5}}},
    };
    for (const Case& c : cases) {
        // Seeded with a stray point so each case also shows the list is replaced rather than
        // appended to, coming back empty when there is nothing to report.
        TPointList out{{99, 99}};
        EXPECT_EQ(CrossSegments(c.a, c.b, c.c, c.d, out), c.result) << c.what;
        EXPECT_EQ(out, c.points) << c.what;
    }
}

TEST(TextAlignment, PlacesTheTextBoxByTheAlignmentCodes) {
    const TRect rc{10, 20, 110, 60};  // text 30 x 12
    struct Case {
        int h, v;
        TPoint want;
    } cases[] = {
        {0, 0, {10, 48}}, {1, 1, {80, 34}}, {2, 2, {45, 20}}, {7, 9, {10, 20}},
    };
    // Horizontal code 0 is left, 1 right, 2 centred; vertical 0 is bottom, 1 centred, 2 top; codes
    // 7 and 9 land left and top. Code 2 gives x = 10 + (100 - 30) / 2 = 45, vertical 1 gives y =
    // 20 + (40 - 12) / 2 = 34.
    for (const Case& c : cases) EXPECT_EQ(AlignedTextOrigin(rc, 30, 12, c.h, c.v), c.want);
    // (5 - 10) / 2 is -2.5, which becomes -2 on both axes.
    EXPECT_EQ(AlignedTextOrigin({0, 0, 5, 5}, 10, 10, 2, 1), TPoint(-2, -2));  // div truncates
}

TEST(PointLists, OffsetMovesEveryPoint) {
    TPointList l;
    AppendPoint(l, {1, 2});
    AppendPoint(l, {3, 4});
    // Both coordinates shift by the given amounts, so a negative dy moves points up.
    OffsetPoints(l, 10, -1);
    EXPECT_EQ(l, pts({{11, 1}, {13, 3}}));
}

}  // namespace
