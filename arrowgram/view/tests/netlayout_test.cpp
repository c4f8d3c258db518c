/*
 * Checks TNetworkPainter on a hand-built TNetDrawing with the default TTimeScale: node points,
 * trimmed work rectangles, key-work line style and the time text. Positions follow from day times
 * at 10 pixels a day, with lane 101 at y 80 and lane 103 at 160.
 */
#include <gtest/gtest.h>

#include "netpaint.h"

namespace {

// Nodes at days 0, 5 and 10 on lanes 101, 101 and 103 (defaults: 10 px a day, lane 101 at 80).
TNetDrawing threeNodes() {
    TNetDrawing d;
    d.nodes = {{101, 0, 0, 1}, {101, 5, 5, 2}, {103, 10, 10, 3}};
    return d;
}

TEST(NetworkLayout, NodePointsAndWorkRects) {
    TNetDrawing d = threeNodes();
    TNetDrawWork a;
    a.prior = 0;
    a.next = 1;
    a.duration = 5;
    TNetDrawWork b = a;
    b.prior = 1;
    b.next = 2;
    TNetDrawWork open = a;
    open.next = -1;
    d.works = {a, b, open};
    TTimeScale s;
    TNetworkPainter p(d, s);
    EXPECT_EQ(p.NodePoint(1), TPoint(50, 80));
    EXPECT_EQ(p.NodePoint(2), TPoint(100, 160));
    EXPECT_EQ(p.NodePoint(-1), TPoint(0, 0));
    // Work 0 runs from x 0 to 50; trimming takes 10 off the start and 20 off the end, leaving x 10
    // to 30.
    EXPECT_EQ(p.GetWorkRect(0), TRect(10, 80, 30, 80));
    // Vertical first, moved clear of the node centre, trimmed at both ends.
    EXPECT_EQ(p.GetWorkRect(1), TRect(54, 90, 80, 160));
    // A work with no next node gives the all -1 rectangle.
    EXPECT_EQ(p.GetWorkRect(2), TRect(-1, -1, -1, -1));
}

TEST(NetworkLayout, KeyWorksTakeTheKeyStyle) {
    TNetDrawing d = threeNodes();
    TNetDrawWork w;
    w.prior = 0;
    w.next = 1;
    w.key = true;
    d.works = {w};
    TTimeScale s;
    TNetworkPainter p(d, s);
    EXPECT_EQ(p.WorkLineColor(0), 255);
    EXPECT_EQ(p.WorkLineWidth(0), 3);
    // Editing d after construction changes the answers, so the painter reads the drawing it was
    // given, not a copy.
    d.works[0].key = false;
    EXPECT_EQ(p.WorkLineColor(0), 0xFF0000);
    EXPECT_EQ(p.WorkLineWidth(0), 1);
}

TEST(NetworkLayout, TimeTextsBelowTheLine) {
    struct Case {
        float d, s;
        const char* text;
    } cases[] = {
        {5, 0, "5"}, {2.5f, 0, "2.5"}, {5, 2, "5(2)"}, {5, 0.3f, "5(0.3)"}, {0, 3, "3"},
        {0, 0, "0"},
    };
    for (const Case& c : cases) {
        TNetDrawWork w;
        w.duration = c.d;
        w.lag = c.s;
        // A nonzero lag follows the duration in brackets; with zero duration only the lag shows,
        // and both zero give "0".
        EXPECT_EQ(TNetworkPainter::TimeText(w), QString(c.text));
    }
}

}  // namespace
