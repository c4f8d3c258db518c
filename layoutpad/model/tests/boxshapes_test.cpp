/*
 * Tests the ellipse, rectangle, rounded rectangle and arc as the plan model creates them from a
 * kind id and a two-point drag. The tests cover size hints, entered versus normalised corners,
 * handle positions, cursors and moves, outline hit tests, rotation, moving, pen margins and the
 * saved record layout. Every shape is made through the make helper, so each one starts with the
 * same creation sequence.
 */
#include <gtest/gtest.h>

#include "shape_fixture.h"

#include <QBuffer>

#include "boxshapes.h"
#include "planemapmodel.h"
#include "rounding.h"

using namespace layoutpad;

namespace {

class BoxShapes : public layoutpad::testfixture::UnitScalePlanTest {
protected:
    template <typename T>
    T* make(int id, TPoint a, TPoint b) {
        // Seeding the start point twice and then tracking point 1 acts like a drag from a to b.
        // Clearing CreatePoints afterwards keeps the next shape from starting with leftover
        // points.
        map->CreatePoints = {a, a};
        auto* m = static_cast<T*>(map->AddToQmrMapComs(map->CreateMapCom(id)));
        m->TrackPoint(1, b);
        map->CreatePoints.clear();
        return m;
    }
};

TEST_F(BoxShapes, SizeHintsShowMillimetresToTheNearestHundredHalvesToEven) {
    QStringList hints;
    map->onMapHint = [&](TQmrMapCom*, const QString& s) { hints << s; };
    // The expected hints show a tenth of the map length in millimetres, rounded to a hundred with
    // halves going to even. So 1250 gives 125 and then 100, 2500 gives 250 and then 200, and 3500
    // gives 350 and then 400.
    make<TQmrEllipse>(2, {0, 0}, {12000, 5000});
    make<TQMRRectangle>(3, {0, 0}, {1250, 2500});
    make<TQMRRoundRectRangle>(4, {3500, 0}, {0, 100});
    make<TQmrArc>(9, {0, 0}, {100, 100});
    EXPECT_EQ(hints, (QStringList{QStringLiteral("X轴长度：1200mm, Y轴长度：500 mm"),
                                  QStringLiteral("X边长度：100mm, Y边长度：200 mm"),
                                  QStringLiteral("X边长度：400mm, Y边长度：0 mm"),
                                  QStringLiteral("X轴长度：0mm, Y轴长度：0 mm")}));
}

TEST_F(BoxShapes, CreationKeepsCornersAsEnteredAndRejectsAPlainClick) {
    auto* r = make<TQMRRectangle>(3, {900, 800}, {200, 100});
    // Box keeps the first entered corner, 900, as Left even though 200 is smaller; only GetBounds
    // is normalised.
    EXPECT_EQ(r->Box().Left, 900);
    EXPECT_EQ(r->Box().Bottom, 100);
    EXPECT_EQ(r->GetBounds(), TRect(200, 100, 900, 800));
    EXPECT_TRUE(r->FinishCreate());
    auto* click = make<TQMRRectangle>(3, {500, 500}, {510, 490});  // snaps to the same corner
    EXPECT_FALSE(click->FinishCreate());
    // A box of zero width but non-zero height still finishes; only the snapped single point is
    // refused.
    auto* flat = make<TQmrEllipse>(2, {500, 500}, {500, 900});
    EXPECT_TRUE(flat->FinishCreate());
    auto* round = make<TQMRRoundRectRangle>(4, {0, 0}, {800, 400});
    // The default corner size is a quarter of each side: 800 / 4 = 200 and 400 / 4 = 100.
    EXPECT_EQ(round->CornerWidth, 200);
    EXPECT_EQ(round->CornerHeight, 100);
}

TEST_F(BoxShapes, HandlesSitOnCornersAsEnteredExceptOnTheRoundedRectangle) {
    auto* e = make<TQmrEllipse>(2, {900, 800}, {200, 100});  // drawn from the lower right
    const int m = e->HandleMargin();
    // Default pen margin 1 is half the width rounded up.
    EXPECT_EQ(m, 1);
    EXPECT_EQ(e->GetHandlePos(0), TPoint(900 - m, 800 - m));  // pushed into the box
    EXPECT_EQ(e->GetHandlePos(3), TPoint(200 + m, 450));
    // On the rounded rectangle the corner handles follow the normalised box and are pushed outward
    // by the margin.
    auto* rr = make<TQMRRoundRectRangle>(4, {900, 800}, {200, 100});
    EXPECT_EQ(rr->GetHandlePos(0), TPoint(200 - m, 100 - m));
    EXPECT_EQ(rr->GetHandlePos(4), TPoint(900 + m, 800 + m));
    // The corner-size handle sits a quarter of the corner width in from the upper left, and the
    // default corner here is 700 / 4 = 175.
    EXPECT_EQ(rr->GetHandlePos(8), TPoint(200 + 175 / 4, 100 + 175 / 4));
    EXPECT_EQ(e->GetHandleCursor(0), crSizeNWSE);
    EXPECT_EQ(e->GetHandleCursor(5), crSizeNS);
    EXPECT_EQ(e->GetHandleCursor(6), crSizeNESW);
    EXPECT_EQ(e->GetHandleCursor(7), crSizeWE);
    EXPECT_EQ(rr->GetHandleCursor(8), crSizeAll);
}

TEST_F(BoxShapes, EachHandleMovesItsCornerOrEdge) {
    struct Case {
        int handle;
        TPoint to;        // where the handle is dropped (before the push is undone)
        TRect expected;   // BoxX1, BoxY1, BoxX2, BoxY2
    } cases[] = {
        {0, {99, 99}, {100, 100, 800, 600}},   {1, {500, 99}, {200, 100, 800, 600}},
        {2, {901, 99}, {200, 100, 900, 600}},  {3, {901, 400}, {200, 200, 900, 600}},
        {4, {901, 701}, {200, 200, 900, 700}}, {5, {500, 701}, {200, 200, 800, 700}},
        {6, {99, 701}, {100, 200, 800, 700}},  {7, {99, 400}, {100, 200, 800, 600}},
    };
    for (const Case& c : cases) {
        auto* r = make<TQMRRectangle>(3, {200, 200}, {800, 600});
        // Modified is cleared before each move to show that MoveHandle sets it.
        map->Modified = false;
        r->MoveHandle(c.handle, c.to);
        EXPECT_EQ(r->Box(), c.expected) << c.handle;
        EXPECT_TRUE(map->Modified);
    }
}

TEST_F(BoxShapes, RoundedRectangleHandlesMoveTheCornerTheySitOnWhicheverWayItWasDrawn) {
    auto* rr = make<TQMRRoundRectRangle>(4, {800, 600}, {200, 200});
    rr->MoveHandle(0, {99, 99});  // upper-left handle: the second corner holds the upper left
    EXPECT_EQ(rr->Box(), TRect(800, 600, 100, 100));
    // Outward handles are pushed out by the margin, so dropping at 1001, 801 gives the corner
    // 1000, 800.
    rr->MoveHandle(4, {1001, 801});
    EXPECT_EQ(rr->Box(), TRect(1000, 800, 100, 100));
    // During one drag a side dragged across the other keeps following the pointer.
    rr->BeginHandleDrag(0);
    // Handle 0 drags the second corner's x, which holds the upper left, past the other side, and
    // it still follows the pointer to 1300. The opposite side stays at 1000.
    rr->MoveHandle(0, {1199, 99});
    rr->MoveHandle(0, {1299, 99});
    rr->EndHandleDrag();
    EXPECT_EQ(rr->Box().Right, 1300);
    EXPECT_EQ(rr->Box().Left, 1000);
}

TEST_F(BoxShapes, CornerSizeHandleIsClampedToTheBox) {
    auto* rr = make<TQMRRoundRectRangle>(4, {200, 200}, {800, 600});
    // The corner size is four times the handle's offset from the upper left, clamped between 0 and
    // the box size of 600 by 400. A drop 100 units in gives 400.
    rr->MoveHandle(8, {100, 100});
    EXPECT_EQ(rr->CornerWidth, 0);
    EXPECT_EQ(rr->CornerHeight, 0);
    rr->MoveHandle(8, {2000, 2000});
    EXPECT_EQ(rr->CornerWidth, 600);
    EXPECT_EQ(rr->CornerHeight, 400);
    rr->MoveHandle(8, {300, 300});
    EXPECT_EQ(rr->CornerWidth, 400);
}

TEST_F(BoxShapes, OutlineHitsWithinThreePixelsAndNeverInside) {
    auto* r = make<TQMRRectangle>(3, {200, 200}, {800, 600});
    r->Brush.SetStyle(bsSolid);
    // Top edge y = 200: 202 is within three units and hits, 203 does not; the solid interior never
    // hits.
    EXPECT_TRUE(r->HitTest({500, 202}));
    EXPECT_FALSE(r->HitTest({500, 203}));
    EXPECT_TRUE(r->HitTest({198, 400}));
    EXPECT_FALSE(r->HitTest({500, 400}));
    EXPECT_FALSE(r->HitTest({190, 400}));
    // Rotated a quarter turn about its centre (500, 400) the long edges stand upright.
    r->RotateAngle = 900;
    EXPECT_TRUE(r->HitTest({300, 400}));
    EXPECT_FALSE(r->HitTest({500, 202}));
}

TEST_F(BoxShapes, EllipseHitsOnlyTheRing) {
    auto* e = make<TQmrEllipse>(2, {0, 0}, {1000, 600});
    e->Brush.SetStyle(bsSolid);
    EXPECT_TRUE(e->HitTest({1000, 300}));
    EXPECT_TRUE(e->HitTest({500, 0}));
    EXPECT_FALSE(e->HitTest({500, 300}));
    EXPECT_FALSE(e->HitTest({1050, 300}));
    e->Pen.SetWidth(0);  // margin 0: only the 0.95 .. 1.05 band
    EXPECT_EQ(e->HandleMargin(), 0);
    EXPECT_TRUE(e->HitTest({1000, 300}));
    // The normalised radius at 1030 is 530 / 500 = 1.06, past 1.05. At margin 1 a point at 1050
    // (1.1) also missed.
    EXPECT_FALSE(e->HitTest({1030, 300}));
}

TEST_F(BoxShapes, NewArcIsTheLowerLeftHalf) {
    auto* a = make<TQmrArc>(9, {0, 0}, {1000, 600});
    // Angles are in tenths of a degree, with 900 pointing to larger y.
    EXPECT_EQ(a->AnglePoint(0), TPoint(1000, 300));
    EXPECT_EQ(a->AnglePoint(900), TPoint(500, 600));
    EXPECT_EQ(a->AnglePoint(1800), TPoint(0, 300));
    EXPECT_EQ(a->AnglePoint(2700), TPoint(500, 0));
    // The new arc covers the half from 900 to 1800, so points below and to the left hit, while
    // points above and to the right miss.
    EXPECT_TRUE(a->HitTest({500, 600}));   // straight below the centre
    EXPECT_FALSE(a->HitTest({500, 0}));    // straight above
    EXPECT_TRUE(a->HitTest({0, 300}));
    EXPECT_FALSE(a->HitTest({1000, 300}));
    a->EndAngle = a->StartAngle;
    // With equal start and end angles the whole ring hits.
    EXPECT_TRUE(a->HitTest({500, 0}));
    EXPECT_TRUE(a->HitTest({1000, 300}));
}

TEST_F(BoxShapes, ArcAngleHandlesFollowTheRayThroughThePointerWhenRotated) {
    auto* a = make<TQmrArc>(9, {0, 0}, {1000, 600});
    a->RotateAngle = 900;  // centre (500, 300)
    a->MoveHandle(8, {500, 500});  // below the centre on screen: unrotated, to the right
    EXPECT_EQ(a->StartAngle, 0);
    // Ring point (1000, 300) at angle 0, turned a quarter about (500, 300), lands at (500, 800).
    EXPECT_EQ(a->GetHandlePos(8), TPoint(500, 800));
    a->MoveHandle(9, {500, 300});  // the centre itself keeps the old angle
    EXPECT_EQ(a->EndAngle, 450);
}

TEST_F(BoxShapes, ZeroHeightArcDrawsAndHitsWithoutDividingZeroByZero) {
    auto* a = make<TQmrArc>(9, {0, 300}, {1000, 300});
    for (int angle : {0, 450, 900, 1800, 2700}) {
        const TPoint p = a->AnglePoint(angle);
        EXPECT_GE(p.X, 0);
        EXPECT_LE(p.X, 1000);
        EXPECT_EQ(p.Y, 300);
    }
    EXPECT_EQ(a->AnglePoint(1800), TPoint(0, 300));
    // With zero height the ring test must not divide by zero; the centre of the flat arc misses at
    // both pen margins.
    EXPECT_FALSE(a->HitTest({500, 300}));
    a->Pen.SetWidth(0);
    EXPECT_FALSE(a->HitTest({500, 300}));
    auto* dot = make<TQmrArc>(9, {300, 300}, {300, 300});
    EXPECT_EQ(dot->AnglePoint(450), TPoint(300, 300));
}

TEST_F(BoxShapes, MovingSnapsTheDisplacementAndKeepsCornerSizeAndAngles) {
    auto* rr = make<TQMRRoundRectRangle>(4, {200, 200}, {800, 600});
    // The displacement (149, 51) moves the box by (100, 100), so each component is rounded to a
    // hundred.
    rr->MoveBy({0, 0}, {149, 51});
    EXPECT_EQ(rr->Box(), TRect(300, 300, 900, 700));
    EXPECT_EQ(rr->CornerWidth, 150);
    // The moved box ends at 900, 700, so a rectangle starting at 850 overlaps it and one starting
    // at 950 does not.
    EXPECT_TRUE(rr->IntersectsRect({850, 650, 1000, 1000}));
    EXPECT_FALSE(rr->IntersectsRect({950, 650, 1000, 1000}));
}

TEST_F(BoxShapes, PenMarginIsHalfTheWidthRoundedUp) {
    // Width 7 gives 4: half the width, rounded up.
    const int widths[][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {7, 4}};
    for (auto [w, m] : widths) {
        TPen p;
        p.SetWidth(w);
        EXPECT_EQ(PenMargin(p), m) << w;
    }
}

TEST_F(BoxShapes, RecordsKeepCornersAsEnteredAndHaveTheirLayouts) {
    auto* r = make<TQMRRectangle>(3, {900, 800}, {200, 100});
    r->RotateAngle = 300;
    r->FlexX = 1.5f;
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    r->SaveToStream(b);
    // The layout is head, base point, pen, brush and corners in the order entered, as the inline
    // labels mark.
    EXPECT_EQ(b.data().toHex(), QByteArray("03000000" "2c010000" "0000c03f" "0000803f"  // head
                                           "84030000" "20030000"                         // base point
                                           "00000000" "00000000" "01000000"              // pen
                                           "01000000" "ffffff00"                         // brush
                                           "84030000" "20030000" "c8000000" "64000000")); // corners
    struct Case {
        int id;
    } kinds[] = {{2}, {3}, {4}, {9}};
    for (auto [id] : kinds) {
        auto* src = make<TBoxMapCom>(id, {900, 800}, {200, 100});
        src->RotateAngle = 123;
        QBuffer buf;
        buf.open(QIODevice::ReadWrite);
        src->SaveToStream(buf);
        // Skipping the first four bytes leaves exactly the part LoadFromStream reads, because the
        // shape itself comes from CreateMapCom.
        buf.seek(4);
        auto copy = map->CreateMapCom(id);
        ASSERT_TRUE(copy->LoadFromStream(buf)) << id;
        // atEnd shows the loader reads exactly what the saver wrote.
        EXPECT_TRUE(buf.atEnd()) << id;
        auto* c = static_cast<TBoxMapCom*>(copy.get());
        EXPECT_EQ(c->Box(), TRect(900, 800, 200, 100)) << id;
        EXPECT_EQ(c->RotateAngle, 123);
        // The base point is the first entered corner.
        EXPECT_EQ(c->BasePoint, TPoint(900, 800));
        // A record cut short is refused.
        QBuffer cut;
        // Dropping the last two bytes cuts the final corner field short.
        cut.setData(buf.data().left(buf.data().size() - 2));
        cut.open(QIODevice::ReadOnly);
        cut.seek(4);
        EXPECT_FALSE(map->CreateMapCom(id)->LoadFromStream(cut)) << id;
    }
}
}  // namespace
