// Wide-pen outlines: a kept outline is the very one the stroker makes for the same lines.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <vector>

#include "canvas_keys.h"
#include "canvas_stroke.h"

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
