/*
 * Drives the plan canvas with simulated hovers, presses, drags and double clicks, then checks the
 * shapes it creates, edits and paints. The ShapesOnCanvas helper clickChain picks a drawing kind
 * with SetDrawMapID, clicks the points, and resets the kind to 0 to leave drawing. The tests then
 * compare plan points with the clicked pixels; here one pixel is 25 plan units, so (100, 100)
 * becomes (2500, 2500). The last test skips the pointer: it creates one shape of each kind through
 * the creation calls, renders the plan and saves it as a PNG.
 */
#include <gtest/gtest.h>

#include "canvas_fixture.h"

#include <QApplication>
#include <QBuffer>
#include <QMouseEvent>
#include <QPainter>

#include "app.h"
#include "boxshapes.h"
#include "bsplines.h"
#include "grabhandles.h"
#include "pictext.h"
#include "planemap.h"
#include "polyshapes.h"
#include "rounding.h"

using namespace layoutpad;

namespace {

using layoutpad::testfixture::testApp;

// Builds on PlanCanvasTest, which gives the map, the pointer helpers (hover, click, doubleClick,
// press, drag, release), the recorded hints and prompts, and the creationsEnded count.
class ShapesOnCanvas : public layoutpad::testfixture::PlanCanvasTest {
protected:
    // Clicks each point, moving the pointer there first, and double-clicks the last.
    TQmrChainShape* clickChain(int id, std::vector<TPoint> pts) {
        map->ClearSelection();  // so that no handle lies under a press
        // The kind stays set until it is reset to 0 below, so every click in between adds to one
        // creation.
        map->SetDrawMapID(id);
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            hover(pts[i]);
            click(pts[i]);
        }
        hover(pts.back());
        doubleClick(pts.back());
        map->SetDrawMapID(0);
        // When the clicks give too few points to keep a shape, back() is the shape made before.
        // The repeated-point case in the first test relies on this.
        return static_cast<TQmrChainShape*>(map->MapComs.back().get());
    }
    // Copies the used points into a vector so whole point lists can be compared in one EXPECT_EQ.
    static std::vector<TPoint> points(const TQmrChainShape* s) {
        return {s->UsedPoints().begin(), s->UsedPoints().end()};
    }
};

}  // namespace

// Each pass clicks the same three pixels with another kind. It checks that the new shape keeps
// exactly three points and three handles, is the only selection, and has ended creation.
TEST_F(ShapesOnCanvas, ClickedChainsOfEachKindKeepTheirPointsSelectedAlone) {
    const std::vector<TPoint> clicked{{100, 100}, {200, 100}, {200, 200}};
    const std::vector<TPoint> expected{{2500, 2500}, {5000, 2500}, {5000, 5000}};
    for (int id : {1, 6, 101, 10}) {
        auto* s = clickChain(id, clicked);
        EXPECT_EQ(s->MapID, id);
        EXPECT_EQ(points(s), expected) << id;  // the double click's repeated point is dropped
        ASSERT_EQ(map->SelectedCount(), 1);
        EXPECT_EQ(map->Selection[0], s);
        EXPECT_EQ(map->CreatingMapCom, nullptr);
        EXPECT_EQ(s->HandleCount(), 3);
    }
    // Four passes, four ended creations and four shapes: nothing is left half-created between
    // kinds.
    EXPECT_EQ(creationsEnded, 4);
    EXPECT_EQ(map->MapComCount(), 4);
    // The hint is reported in millimetres and degrees while a segment is drawn.
    EXPECT_TRUE(hints.contains(QStringLiteral("当前线段长度：200mm, 角度：270 度")));
    // Index 3 is the last shape of the loop, made with kind 10.
    auto* spline = static_cast<TQMRBSplines*>(map->MapComAt(3));
    // CurvePoints holds the sampled curve in pixels rather than plan units; entry 200 lands on the
    // last clicked pixel, (200, 200).
    EXPECT_EQ(spline->CurvePoints[200], TPoint(200, 200));

    // A click on one spot and a double click there give one point: nothing is kept.
    clickChain(1, {{300, 300}, {300, 300}});
    // The creation still ends, raising creationsEnded to 5, but the shape count stays at 4.
    EXPECT_EQ(map->MapComCount(), 4);
    EXPECT_EQ(creationsEnded, 5);
}

// Traces a curve made with three presses. The first control point follows the pointer until the
// second press. The second press fixes both that control point and the end point. The second
// control point then follows the pointer until the third press.
TEST_F(ShapesOnCanvas, BezierFromThreePressesWithTheOutlineFollowingThePointer) {
    map->SetDrawMapID(5);
    hover({100, 100});
    click({100, 100});
    auto* c = static_cast<TQMRCurve*>(map->CreatingMapCom);
    ASSERT_TRUE(c);
    hover({160, 120});
    // The hover at (160, 120) is 160·25 = 4000 by 120·25 = 3000 plan units.
    EXPECT_EQ(c->Points[1], TPoint(4000, 3000));  // the first control point follows
    hover({200, 100});
    click({200, 100});
    hover({240, 180});
    // After the second press, the hover at (240, 180) moves only Points[2], to (6000, 4500).
    EXPECT_EQ(c->Points[2], TPoint(6000, 4500));  // then the second
    hover({160, 200});
    click({160, 200});  // the third press completes the curve at its release
    EXPECT_EQ(map->CreatingMapCom, nullptr);
    ASSERT_EQ(map->SelectedCount(), 1);
    // The points are start (100, 100), then the second press (200, 100) as first control, the
    // third press (160, 200) as second control, and the second press again as the end point.
    EXPECT_EQ(points(c), (std::vector<TPoint>{{2500, 2500}, {5000, 2500}, {4000, 5000}, {5000, 2500}}));
    map->SetDrawMapID(0);
}

TEST_F(ShapesOnCanvas, PointCommandsThroughTheCanvas) {
    auto* line = clickChain(1, {{100, 100}, {200, 100}, {200, 200}});
    map->SetMethodIndex(1);  // INSERT
    // The click at (201, 152) is plan (5025, 3800). The inserted point is (5000, 3800), which lies
    // on the upright segment x = 5000 between the second and third points.
    click({201, 152});
    EXPECT_EQ(points(line), (std::vector<TPoint>{{2500, 2500}, {5000, 2500}, {5000, 3800}, {5000, 5000}}));
    EXPECT_EQ(line->HandleCount(), 4);
    // The grab-handle object counts more entries than the shape's point handles, 6 against 4.
    EXPECT_EQ(static_cast<TGrabHandles*>(line->GrabHandles.get())->Count(), 6);
    map->SetMethodIndex(2);  // DELETE: press a handle
    // Handle 0 sits at the first point, (2500, 2500). Pressing it in delete mode removes that
    // point and shifts the rest down by one.
    const TPoint h = handle(line, 0)->GetPosition();
    click(h);
    EXPECT_EQ(points(line), (std::vector<TPoint>{{5000, 2500}, {5000, 3800}, {5000, 5000}}));
    map->SetMethodIndex(0);  // ADD
    // In add mode a click appends a point: (300, 200) becomes (7500, 5000) as the fourth point.
    click({300, 200});
    EXPECT_EQ(line->Points[3], TPoint(7500, 5000));
    map->SetMethodIndex(-1);

    // Reshaping by a point handle.
    map->Modified = false;
    const TPoint start = handle(line, 3)->GetPosition();
    // Dragging handle 3 to (300, 240) moves that point to (7500, 6000) and must mark the map
    // modified.
    press(start);
    drag({300, 240});
    release({300, 240});
    EXPECT_EQ(line->Points[3], TPoint(7500, 6000));
    EXPECT_TRUE(map->Modified);
}

// While a spline is clicked out, its rubber band is drawn straight onto the backing image. The
// test checks that once the shape ends, nothing of the rubber band remains: the incrementally
// updated image must equal a fresh map that draws only a stored copy of the curve.
TEST_F(ShapesOnCanvas, BSplineRubberBandErasesItselfAsPointsAreAdded) {
    map->RenderPending();
    const QImage before = map->BackingImage().copy();
    map->SetDrawMapID(10);
    hover({100, 300});
    click({100, 300});
    hover({200, 200});
    click({200, 200});
    hover({300, 320});
    // Hovering with points placed must already change the surface.
    EXPECT_NE(map->BackingImage(), before);
    click({300, 320});
    hover({400, 200});
    map->SetDrawMapID(0);  // ends it
    ASSERT_EQ(map->MapComCount(), 1);
    // What stays on the surface is the finished curve alone, as a full repaint draws it.
    map->ClearSelection();
    map->RenderPending();
    const QImage incremental = map->BackingImage().copy();
    map->update();
    // Scale, zoom and size must match the map under test so both draw the curve at the same
    // pixels.
    auto fresh = std::make_unique<TPlaneMap>();
    fresh->SetMapScale(10);
    fresh->SetZoom(40);
    fresh->resize(map->size());
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    map->MapComAt(0)->SaveToStream(buf);
    // Reading starts four bytes into the saved stream; the kind comes from CreateMapCom(10)
    // instead.
    buf.seek(4);
    auto copy = fresh->CreateMapCom(10);
    ASSERT_TRUE(copy->LoadFromStream(buf));
    fresh->AddToQmrMapComs(std::move(copy));
    fresh->RenderPending();
    EXPECT_EQ(incremental, fresh->BackingImage());
}

// Kinds 7 and 8 are each dragged out from (100, 100) to (200, 160), giving the box (2500,
// 2500)–(5000, 4000).
TEST_F(ShapesOnCanvas, TextAndPictureAreDraggedAndTheTextEditOpensNothingYet) {
    int asked = 0;
    // Counts how often a picture file is asked for. It returns an empty name, and the shape is
    // still kept.
    map->ChoosePictureFile = [&] {
        ++asked;
        return QString();
    };
    for (int id : {7, 8}) {
        map->ClearSelection();
        map->SetDrawMapID(id);
        press({100, 100});
        drag({200, 160});
        release({200, 160});
        map->SetDrawMapID(0);
        auto* b = static_cast<TBoxMapCom*>(map->MapComs.back().get());
        EXPECT_EQ(b->MapID, id);
        EXPECT_EQ(b->Box(), TRect(2500, 2500, 5000, 4000));
        ASSERT_EQ(map->SelectedCount(), 1);
    }
    // Only one of the two kinds asks for a picture file, and neither shows a message box.
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(prompts->asked.empty());
    EXPECT_EQ(hints.last(), QStringLiteral("X边长度：200mm, Y边长度：200 mm"));
}

// Builds one plan without pointer events: each shape starts from two copies of its first point,
// tracks the second and adds the rest. It ends with 15 shapes: four boxes, six chains, two texts,
// two pictures and a rotated box. The rendered plan, with three shapes selected, is written to
// SHAPES_PNG.
TEST(ShapesPicture, EveryKindOnOnePlan) {
    testApp();
    platform::setScreenPixelsPerInch(96);
    TPlaneMap map;
    map.SetMapScale(20);
    map.resize(1009, 680);
    auto place = [&](int id, std::vector<TPoint> pts) {
        // CreatePoints seeds the new shape with its first point twice, and is cleared once the
        // shape is made.
        map.CreatePoints = {pts[0], pts[0]};
        TQmrMapCom* m = map.AddToQmrMapComs(map.CreateMapCom(id));
        map.CreatePoints.clear();
        m->TrackPoint(1, pts[1]);
        if (id == 5) {
            // The curve's second press is its end point; the third its second control point.
            m->AddPoint(pts[3]);
            // For a curve the fourth point is added before the third, which is tracked and then
            // added. This matches the press order traced in the Bezier test.
            m->TrackPoint(2, pts[2]);
            m->AddPoint(pts[2]);
        } else {
            for (size_t i = 2; i < pts.size(); ++i) m->AddPoint(pts[i]);
        }
        m->FinishCreate();
        return m;
    };
    // Box shapes along the top.
    place(2, {{30, 30}, {190, 130}});
    place(3, {{220, 30}, {380, 130}});
    place(4, {{410, 30}, {570, 130}});
    place(9, {{600, 30}, {760, 130}});
    // Chains.
    auto* line = static_cast<TQMRLine*>(place(1, {{30, 200}, {250, 200}, {330, 300}}));
    line->SetShowWord(QStringLiteral("电"));
    line->Pen.SetColor(clBlue);
    place(1, {{30, 250}, {200, 320}});
    auto* curve = place(5, {{380, 300}, {420, 170}, {560, 320}, {600, 200}});
    static_cast<TQMRCurve*>(curve)->Pen.SetWidth(2);
    auto* poly = static_cast<TQMRMuliangle*>(place(6, {{640, 180}, {760, 200}, {730, 320}, {650, 290}}));
    poly->Brush.SetColor(0xC0E0FF);
    auto* wall = static_cast<TQMRWeiQiang*>(place(101, {{30, 380}, {250, 380}, {250, 520}, {60, 520}}));
    wall->Pen.SetWidth(2);
    auto* spline = place(10, {{300, 500}, {360, 380}, {440, 470}, {520, 380}, {600, 500}});
    static_cast<TQMRBSplines*>(spline)->Pen.SetColor(0x008000);
    // Text and pictures.
    auto* text = static_cast<TQmrText*>(place(7, {{640, 360}, {900, 460}}));
    text->SetText(QStringLiteral("施工现场总平面布置图\r\n比例 1:20，单位 mm，围墙高 2.5 米。"));
    text->TextShowSet.SetHorzAlign(1);
    text->TextShowSet.SetVertAlign(1);
    text->Brush.SetColor(0xE0FFFF);
    auto* right = static_cast<TQmrText*>(place(7, {{800, 40}, {990, 130}}));
    right->SetText(QStringLiteral("右对齐的说明文字会自动换行显示在框内"));
    right->TextShowSet.SetHorzAlign(2);
    right->SetShowOutRect(false);
    // A 48×48 drawing saved as BMP bytes supplies the bitmap graphic used by both pictures.
    QImage symbol(48, 48, QImage::Format_RGB32);
    symbol.fill(Qt::white);
    {
        QPainter p(&symbol);
        p.setBrush(QColor(0x30, 0x90, 0x30));
        p.drawEllipse(6, 6, 36, 36);
        p.setBrush(QColor(0x80, 0x50, 0x20));
        p.drawRect(21, 30, 6, 16);
    }
    QByteArray bmp;
    QBuffer buf(&bmp);
    buf.open(QIODevice::WriteOnly);
    symbol.save(&buf, "BMP");
    auto graphic = TPlanGraphic::FromBytes(QStringLiteral("TBitmap"), bmp);
    auto* framed = static_cast<TQmrPicture*>(place(8, {{640, 500}, {760, 620}}));
    // The framed picture gets its own clone, while the second picture is built from the same
    // graphic.
    framed->Picture = graphic->Clone();
    const TPoint at[] = {{800, 520}, {800, 520}};
    map.AddToQmrMapComs(std::make_unique<TQmrPicture>(&map, at, graphic.get()));
    map.SelectMapCom(spline, false);
    map.SelectMapCom(curve, false);
    map.SelectMapCom(text, false);
    auto* rotated = place(3, {{860, 180}, {960, 300}});
    rotated->RotateAngle = 300;
    map.RenderPending();
    const QImage img = map.BackingImage();
    EXPECT_TRUE(img.save(QStringLiteral(SHAPES_PNG)));
    EXPECT_EQ(map.MapComCount(), 15);
}
