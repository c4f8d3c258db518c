/*
 * Drives the chain-shaped map components through a headless plan where one pixel is one map unit.
 * It covers creation by simulated presses and mouse moves, the add, insert and delete commands,
 * hit and band tests, byte-exact save and load, and the B-spline's cached curve. Shapes are made
 * through the map's CreateMapCom and AddToQmrMapComs with CreatePoints seeded first. The map's
 * Modified flag is cleared after each setup, so every test can check whether a later step changed
 * anything.
 */
#include <gtest/gtest.h>

#include "shape_fixture.h"

#include <QBuffer>
#include <QStringList>

#include "bsplines.h"
#include "planemapmodel.h"
#include "polyshapes.h"
#include "rounding.h"

using namespace layoutpad;

namespace {

class ChainShapes : public layoutpad::testfixture::UnitScalePlanTest {
protected:
    void SetUp() override {
        UnitScalePlanTest::SetUp();
        // Cleared so a test sees only changes made after setup.
        map->Modified = false;
    }
    // A shape of the given points, as if clicked and finished.
    template <typename T>
    T* make(int id, std::vector<TPoint> pts) {
        map->CreatePoints = {pts[0], pts[0]};
        auto* m = static_cast<T*>(map->AddToQmrMapComs(map->CreateMapCom(id)));
        map->CreatePoints.clear();
        m->TrackPoint(1, pts[1]);
        for (size_t i = 2; i < pts.size(); ++i) m->AddPoint(pts[i]);
        if (auto* b = dynamic_cast<TQMRBSplines*>(m)) b->RecalcCurve();
        map->Modified = false;
        return m;
    }
    // Copies the used points into a vector so they can be compared as a whole.
    static std::vector<TPoint> points(const TQmrChainShape* s) {
        return {s->UsedPoints().begin(), s->UsedPoints().end()};
    }
};

// Removes spaces so records can be written in groups of four bytes.
QByteArray hex(const char* h) { return QByteArray::fromHex(QByteArray(h).replace(' ', "")); }

}  // namespace

TEST_F(ChainShapes, PointsFollowTheMouseAndFinishingDropsRepeats) {
    QStringList hints;
    // Collects every hint text the map sends while points move.
    map->onMapHint = [&](TQmrMapCom*, const QString& s) { hints << s; };
    auto* line = make<TQMRLine>(1, {{100, 100}, {12400, 100}});
    EXPECT_EQ(points(line), (std::vector<TPoint>{{100, 100}, {12400, 100}}));
    line->TrackPoint(1, {100, -12200});  // straight up on the screen
    line->TrackPoint(1, {100, 12400});
    line->TrackPoint(1, {1600, 100});
    line->TrackPoint(1, {2600, 100});
    // Five hints come back: one from make's TrackPoint and one for each move here, even when the
    // text repeats. At the fixture's 254 pixels per inch a pixel is 0.1 mm, so the moves measure
    // 1230, 1230, 1230, 150 and 250 mm. These show as 1200, 200 and 200, whole hundreds, with both
    // halves going to 200. Up the screen reads 90 degrees and down reads 270.
    EXPECT_EQ(hints, (QStringList{QStringLiteral("当前线段长度：1200mm, 角度：0 度"),
                                  QStringLiteral("当前线段长度：1200mm, 角度：90 度"),
                                  QStringLiteral("当前线段长度：1200mm, 角度：270 度"),
                                  QStringLiteral("当前线段长度：200mm, 角度：0 度"),
                                  QStringLiteral("当前线段长度：200mm, 角度：0 度")}));

    struct Case {
        std::vector<TPoint> clicked, kept;
    } cases[] = {
        {{{0, 0}, {0, 0}, {0, 0}}, {{0, 0}}},
        {{{0, 0}, {500, 0}, {500, 0}, {500, 500}}, {{0, 0}, {500, 0}, {500, 500}}},
        {{{0, 0}, {500, 0}, {0, 0}}, {{0, 0}, {500, 0}, {0, 0}}},
    };
    // These are the ids the other tests use for TQMRLine, TQMRMuliangle, TQMRWeiQiang and
    // TQMRBSplines. Each kind drops only consecutive repeats at FinishCreate and succeeds only
    // when at least two points remain, so three presses on one spot leave one point and fail.
    for (int id : {1, 6, 101, 10}) {
        for (const auto& c : cases) {
            auto* s = make<TQmrChainShape>(id, c.clicked);
            EXPECT_EQ(s->FinishCreate(), c.kept.size() >= 2) << id;
            EXPECT_EQ(points(s), c.kept) << id;
        }
    }
}

TEST_F(ChainShapes, BezierPressesGiveControlPointsStartSecondThirdSecond) {
    // Presses at P0, P1, P2 with the mouse resting at each press: P0, P1, P2, P1.
    map->CreatePoints = {{100, 100}, {100, 100}};
    auto* c = static_cast<TQMRCurve*>(map->AddToQmrMapComs(map->CreateMapCom(5)));
    c->TrackPoint(1, {400, 100});
    c->AddPoint({400, 100});
    // The press adds a third point at once, set where the press was.
    EXPECT_EQ(c->PointCount, 3);
    EXPECT_EQ(c->Points[2], TPoint(400, 100));  // the band starts at the press, not at (0, 0)
    c->TrackPoint(2, {400, 300});
    c->AddPoint({400, 300});
    // The curve stops at 4 points, and the fourth is the second press repeated, not the last
    // press.
    EXPECT_EQ(c->MaxPoints(), 4);
    ASSERT_TRUE(c->FinishCreate());
    EXPECT_EQ(points(c), (std::vector<TPoint>{{100, 100}, {400, 100}, {400, 300}, {400, 100}}));

    // A double click at the second press leaves three points; presses on one spot too.
    map->CreatePoints = {{100, 100}, {100, 100}};
    auto* short1 = static_cast<TQMRCurve*>(map->AddToQmrMapComs(map->CreateMapCom(5)));
    short1->TrackPoint(1, {400, 100});
    short1->AddPoint({400, 100});
    // With only three points the curve lacks its fourth, so finishing fails.
    EXPECT_FALSE(short1->FinishCreate());
    map->CreatePoints = {{100, 100}, {100, 100}};
    auto* spot = static_cast<TQMRCurve*>(map->AddToQmrMapComs(map->CreateMapCom(5)));
    // With no mouse move between presses every point sits on the start, so finishing fails.
    spot->AddPoint({100, 100});
    spot->AddPoint({100, 100});
    EXPECT_FALSE(spot->FinishCreate());
}

TEST_F(ChainShapes, PointCommandsAddInsertAndDelete) {
    auto* line = make<TQMRLine>(1, {{0, 0}, {1000, 0}, {1000, 1000}});
    // In these calls method 0 is ADD, 1 INSERT and 2 DELETE; ADD and INSERT are passed 1 and
    // DELETE 2, and INSERT with 2 is ignored. The press 3 pixels off the second segment is stored
    // as (1000, 500) between that segment's ends.
    line->ApplyMethod(1, 1, {1003, 500});  // INSERT near the second segment
    EXPECT_EQ(points(line), (std::vector<TPoint>{{0, 0}, {1000, 0}, {1000, 500}, {1000, 1000}}));
    EXPECT_TRUE(map->Modified);
    map->Modified = false;
    line->ApplyMethod(1, 1, {500, 500});  // away from the line
    line->ApplyMethod(1, 2, {0, 0});      // wrong kind
    EXPECT_EQ(line->PointCount, 4);
    // Neither call changed the count or set Modified.
    EXPECT_FALSE(map->Modified);
    // For DELETE the point's X is the handle index: 0 removes the first point here, and 9 further
    // down is past the last of four handles and does nothing.
    line->ApplyMethod(2, 2, {0, 0});  // DELETE handle 0
    EXPECT_EQ(points(line), (std::vector<TPoint>{{1000, 0}, {1000, 500}, {1000, 1000}}));
    // ADD appends after the last point, making it the fourth of four.
    line->ApplyMethod(0, 1, {2000, 2000});  // ADD
    EXPECT_EQ(line->Points[3], TPoint(2000, 2000));
    EXPECT_EQ(line->HandleCount(), 4);
    line->ApplyMethod(2, 2, {9, 0});  // no such handle
    EXPECT_EQ(line->PointCount, 4);

    // A full chain refuses further points rather than writing past its array.
    auto* poly = make<TQMRMuliangle>(6, {{0, 0}, {100, 0}});
    // The loop fills the chain to 100 points; at that size ADD and INSERT change nothing and leave
    // Modified false.
    for (int i = 2; i < 100; ++i) poly->ApplyMethod(0, 1, {100 * i, 0});
    EXPECT_EQ(poly->PointCount, 100);
    map->Modified = false;
    poly->ApplyMethod(0, 1, {0, 900});
    poly->ApplyMethod(1, 1, {150, 0});
    EXPECT_EQ(poly->PointCount, 100);
    EXPECT_FALSE(map->Modified);

    // The curve has no commands.
    auto* curve = make<TQMRCurve>(5, {{0, 0}, {100, 0}});
    EXPECT_EQ(curve->MethodCount, 0);
    curve->ApplyMethod(0, 1, {500, 500});
    EXPECT_EQ(curve->PointCount, 2);
    // The line offers three commands and the curve none, so ApplyMethod on the curve is ignored.
    EXPECT_EQ(line->MethodCount, 3);
    EXPECT_EQ(line->MethodHint(1), QStringLiteral("插入点"));
    EXPECT_EQ(line->MethodBitmapName(2), QStringLiteral("DELETE"));
}

TEST_F(ChainShapes, HitAndBandTestsFollowTheOpenChain) {
    auto* poly = make<TQMRMuliangle>(6, {{1000, 1000}, {2000, 1000}, {2000, 2000}});
    // A point 4 pixels from the segment hits and one 5 pixels away misses at the default pen.
    EXPECT_TRUE(poly->HitTest({1500, 1004}));
    EXPECT_FALSE(poly->HitTest({1500, 1005}));
    EXPECT_FALSE(poly->HitTest({1500, 1500}));  // on the closing edge
    // The polygon is tested as an open chain: neither its closing edge nor its inside counts.
    EXPECT_FALSE(poly->HitTest({1800, 1300}));  // inside
    EXPECT_FALSE(poly->IntersectsRect({1400, 1450, 1600, 1550}));  // crosses the closing edge only
    EXPECT_TRUE(poly->IntersectsRect({1900, 1400, 2100, 1500}));

    // A band in the first segment's box that crosses only the second segment.
    auto* line = make<TQMRLine>(1, {{0, 0}, {1000, 1000}, {1000, 0}});
    // This band overlaps the first segment's bounding box, yet only the vertical second segment
    // passes through it. The next band sits in the same box but off both segments and does not
    // select, so the test goes by segment, not by box.
    EXPECT_TRUE(line->IntersectsRect({800, 100, 1100, 200}));
    EXPECT_FALSE(line->IntersectsRect({100, 600, 300, 800}));

    auto* wall = make<TQMRWeiQiang>(101, {{0, 3000}, {1000, 3000}});
    // Deleting handle 0 leaves a single point, which has no segment to hit.
    wall->ApplyMethod(2, 2, {0, 0});
    EXPECT_FALSE(wall->HitTest({1000, 3000}));  // one point left: nothing hits

    // Pen widths 1 to 4 and 0 give (w + 1) / 2 in integer division: 1, 1, 2, 2 and 0.
    const int margins[][2] = {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {0, 0}};
    for (auto [w, m] : margins) {
        line->Pen.SetWidth(w);
        EXPECT_EQ(line->HandleMargin(), m) << w;
    }
}

TEST_F(ChainShapes, RecordsAreByteExact) {
    auto* line = make<TQMRLine>(1, {{100, 200}, {300, 400}});
    line->SetShowWord(QStringLiteral("电"));
    line->RotateAngle = 900;
    line->Pen.SetColor(0x0000FF);
    line->Pen.SetWidth(2);
    const QByteArray lineRec = hex(
        "01000000 84030000 0000803f 0000803f 64000000 c8000000"  // head: id, angle, flex, base
        "ff000000 00000000 02000000"                             // pen: red, solid, 2
        "02000000 b5e7"                                          // label "电" in GBK
        "02000000 64000000 c8000000 2c010000 90010000");         // 2 points
    // The expected bytes are the whole SaveToStream output, and the loop below loads each record
    // and saves it again.
    EXPECT_EQ(saved(line), lineRec);

    auto* curve = make<TQMRCurve>(5, {{0, 0}, {100, 0}});
    // The last two points are set directly because make gives only two; the curve's record holds
    // exactly four points and no count.
    curve->Points[2] = {200, 100};
    curve->Points[3] = {300, 0};
    curve->PointCount = 4;
    const QByteArray curveRec = hex(
        "05000000 00000000 0000803f 0000803f 00000000 00000000"
        "00000000 00000000 01000000"
        "00000000 00000000 64000000 00000000 c8000000 64000000 2c010000 00000000");  // no count
    EXPECT_EQ(saved(curve), curveRec);

    // Set before make, so the polygon's brush comes from the map default at creation.
    map->DefaultBrush.SetColor(0x00FF00);
    auto* poly = make<TQMRMuliangle>(6, {{0, 0}, {100, 0}, {100, 100}});
    const QByteArray polyRec = hex(
        "06000000 00000000 0000803f 0000803f 00000000 00000000"
        "00000000 00000000 01000000"
        "00000000 00ff0000"  // brush: solid, green
        "03000000 00000000 00000000 64000000 00000000 64000000 64000000");
    EXPECT_EQ(saved(poly), polyRec);

    auto* wall = make<TQMRWeiQiang>(101, {{0, 0}, {100, 0}});
    wall->SetLineType(0xABCD);
    const QByteArray wallRec = hex(
        "65000000 00000000 0000803f 0000803f 00000000 00000000"
        "00000000 00000000 01000000"
        "cdab"  // line type, 16 bits
        "02000000 00000000 00000000 64000000 00000000");
    EXPECT_EQ(saved(wall), wallRec);

    auto* spline = make<TQMRBSplines>(10, {{0, 0}, {100, 0}});
    const QByteArray splineRec = hex(
        "0a000000 00000000 0000803f 0000803f 00000000 00000000"
        "00000000 00000000 01000000"
        "02000000 00000000 00000000 64000000 00000000");
    EXPECT_EQ(saved(spline), splineRec);

    // Each record is read back by its leading id and saved again; equal bytes show every field
    // survives, including the label and angle checked below.
    for (const QByteArray& rec : {lineRec, curveRec, polyRec, wallRec, splineRec}) {
        auto back = load(rec);
        ASSERT_TRUE(back) << rec.toHex().toStdString();
        EXPECT_EQ(saved(back.get()), rec);
    }
    auto back = load(lineRec);
    EXPECT_EQ(static_cast<TQMRLine*>(back.get())->ShowWord, QStringLiteral("电"));
    EXPECT_EQ(back->RotateAngle, 900);
    // The loaded curve has four handles, matching the fixed four points of its record.
    EXPECT_EQ(load(curveRec)->HandleCount(), 4);
}

TEST_F(ChainShapes, RecordsWithImpossibleCountsOrCutShortAreRefused) {
    const char* bad[] = {
        "01000000 00000000 0000803f 0000803f 00000000 00000000 00000000 00000000 01000000"
        "00000000 65000000",  // 101 points
        "06000000 00000000 0000803f 0000803f 00000000 00000000 00000000 00000000 01000000"
        "00000000 00ff0000 ffffffff",  // negative count
        "65000000 00000000 0000803f 0000803f 00000000 00000000 00000000 00000000 01000000"
        "0000 02000000 00000000",  // cut inside the points
        "05000000 00000000 0000803f 0000803f 00000000 00000000 00000000 00000000 01000000"
        "00000000 00000000 64000000",  // curve cut short
    };
    // Each record is refused rather than read as a short or oversized chain.
    for (const char* h : bad) EXPECT_FALSE(load(hex(h))) << h;
}

TEST_F(ChainShapes, BSplineCurvePassesThroughItsPointsAndFollowsTheView) {
    // Creation caches 201 samples, indices 0 to 200, so with three points the middle one is
    // reached at sample 100.
    auto* s = make<TQMRBSplines>(10, {{1000, 1000}, {2000, 2000}, {3000, 1000}});
    EXPECT_EQ(s->CurvePoints[0], TPoint(1000, 1000));
    EXPECT_EQ(s->CurvePoints[100], TPoint(2000, 2000));
    EXPECT_EQ(s->CurvePoints[200], TPoint(3000, 1000));
    EXPECT_EQ(s->GetBounds(), TRect(1000, 1000, 3000, 2000));  // the curve's box
    EXPECT_TRUE(s->HitTest({2000, 2003}));
    EXPECT_FALSE(s->HitTest({2000, 1500}));
    // A band on the curve's bulge, away from the straight connections, does not select it.
    const TPoint bulge = s->CurvePoints[50];
    // The bulge lies more than 30 units off the chord, clear of both straight connections.
    ASSERT_GT(std::abs((bulge.X - 1000) - (bulge.Y - 1000)), 30);  // off the chord y = x
    EXPECT_TRUE(s->HitTest(bulge));
    // HitTest follows the curve, while the band test uses the straight connections, so a 10-unit
    // box on the bulge misses.
    EXPECT_FALSE(s->IntersectsRect({bulge.X - 5, bulge.Y - 5, bulge.X + 5, bulge.Y + 5}));

    map->SetZoom(50);  // the view tells every shape; the cache follows
    // At zoom 50 the cached samples halve, so the middle point (2000, 2000) sits at (1000, 1000),
    // and hit testing uses that position too.
    EXPECT_EQ(s->CurvePoints[100], TPoint(1000, 1000));
    EXPECT_TRUE(s->HitTest({1000, 1002}));
    // Zoom goes back to 100 so the next shape is made at full scale.
    map->SetZoom(100);

    // Two points: the straight segment, evenly spaced.
    auto* two = make<TQMRBSplines>(10, {{0, 0}, {2000, 0}});
    // 2000 units over 200 samples gives 10 per sample.
    for (int j = 0; j <= 200; j += 25) EXPECT_EQ(two->CurvePoints[size_t(j)], TPoint(10 * j, 0));
}

TEST_F(ChainShapes, BSplineInsertGoesWhereThePressedCurvePieceLies) {
    struct Case {
        int piece, count, index;
    } cases[] = {{60, 3, 1}, {100, 3, 1}, {101, 3, 2}, {1, 3, 1}, {200, 3, 2}, {200, 2, 1}};
    // With n points the 200 pieces split evenly over the n - 1 spans, and the index is the span
    // the piece falls in plus one. For three points, pieces 1 to 100 give 1 and 101 to 200 give 2;
    // for two points every piece gives 1.
    for (const auto& c : cases)
        EXPECT_EQ(TQMRBSplines::InsertIndexForPiece(c.piece, c.count), c.index) << c.piece;

    auto* s = make<TQMRBSplines>(10, {{1000, 1000}, {2000, 2000}, {3000, 1000}});
    const TPoint onCurve = s->CurvePoints[60];
    // Piece 60 gives index 1, so the new point goes before (2000, 2000), which moves to index 2;
    // the new point's coordinates are the pressed sample rounded to the nearest 100.
    s->ApplyMethod(1, 1, onCurve);
    ASSERT_EQ(s->PointCount, 4);
    EXPECT_EQ(s->Points[2], TPoint(2000, 2000));
    EXPECT_EQ(s->Points[1], TPoint(Round(onCurve.X / 100.0) * 100, Round(onCurve.Y / 100.0) * 100));
    // Deleting stops at two points: the curve needs them.
    s->ApplyMethod(2, 2, {0, 0});
    s->ApplyMethod(2, 2, {0, 0});
    // Three deletes from four points leave two, so the last delete is refused.
    s->ApplyMethod(2, 2, {0, 0});
    EXPECT_EQ(s->PointCount, 2);
    EXPECT_TRUE(s->HasCurve());
}
