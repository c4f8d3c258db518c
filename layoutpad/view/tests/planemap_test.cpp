/*
 * Drives a TPlaneMap through real Qt mouse events to check each editing gesture. The gestures
 * covered are creating shapes with one or several clicks, click, shift-click and band selection,
 * dragging a selection, reshaping through grab handles, and running a shape command. Other tests
 * check the backing surface: not-xor feedback that erases itself, handles filled straight into the
 * image matching the canvas drawing, and zoom. Two tests run without the fixture: a TPlaneMapModel
 * part repaint compared pixel by pixel with a whole repaint, and a sample picture saved to
 * PLANMAP_PNG.
 */
#include <gtest/gtest.h>

#include "canvas_fixture.h"

#include <QApplication>
#include <QMouseEvent>

#include "app.h"
#include "boxshapes.h"
#include "pictext.h"
#include "planemap.h"
#include "rounding.h"

using namespace layoutpad;

namespace {

using layoutpad::testfixture::testApp;

// Adds helpers for making a box shape with one gesture and for dragging its grab handles.
class Canvas : public layoutpad::testfixture::PlanCanvasTest {
protected:
    // The press must reach MouseDown rather than a handle, since mousePressEvent first gives it to
    // any enabled handle under the point. Choosing tool 0 afterwards ends a creation the release
    // left open, because SetDrawMapID calls EndDrawMap while CreateCount() is above zero. The
    // result is the newest shape in MapComs.
    TBoxMapCom* create(int id, TPoint a, TPoint b) {
        map->SetDrawMapID(id);
        map->ClearSelection();  // so that no handle lies under the press
        press(a);
        drag(b);
        release(b);
        map->SetDrawMapID(0);
        return static_cast<TBoxMapCom*>(map->MapComs.back().get());
    }
    static TRect corners(const TBoxMapCom* m) { return m->Box(); }
    // Handles[index + 2]: the first two entries of a set are reached with -2 and -1, and -1 is the
    // handle the rotate test turns the shape with.
    TGrabHandle* handle(TQmrMapCom* m, int index) {
        return static_cast<TGrabHandles*>(m->GrabHandles.get())->Handles[size_t(index + 2)].get();
    }
    // The press lands on the handle's own position, so the canvas captures the handle there and
    // every move and the release go to it. An empty path releases where it pressed.
    void dragHandle(TQmrMapCom* m, int index, std::initializer_list<TPoint> path) {
        const TPoint start = handle(m, index)->GetPosition();
        press(start);
        TPoint last = start;
        for (TPoint p : path) drag(last = p);
        release(last);
    }

};

// With 25 map units a pixel, (100, 80) gives (2500, 2000) and (200, 160) gives (5000, 4000). The
// box and base point are the same for every kind.
TEST_F(Canvas, PressDragAndReleaseCreatesEachBoxShapeSelectedAlone) {
    EXPECT_EQ(map->width(), 1068);
    EXPECT_EQ(map->height(), 720);
    for (int id : {2, 3, 4, 9}) {
        auto* m = create(id, {100, 80}, {200, 160});
        EXPECT_EQ(m->MapID, id);
        EXPECT_EQ(corners(m), TRect(2500, 2000, 5000, 4000)) << id;
        EXPECT_EQ(m->BasePoint, TPoint(2500, 2000));
        ASSERT_EQ(map->SelectedCount(), 1);
        EXPECT_EQ(map->Selection[0], m);
        EXPECT_EQ(map->MouseState, msIdle);
        EXPECT_EQ(map->CreatingMapCom, nullptr);
        EXPECT_FALSE(map->CursorConfined());
    }
    EXPECT_EQ(map->MapComCount(), 4);
    EXPECT_EQ(creationsEnded, 4);
    EXPECT_TRUE(map->Modified);
    EXPECT_EQ(hints.last(), QStringLiteral("X轴长度：200mm, Y轴长度：200 mm"));  // 2500 units: 2.5 rounds to 2
}

// The press puts the point in the buffer twice, which meets a two-point kind's maximum. The
// release therefore calls EndDrawMap and OnAddMapAfter fires, though the zero-size box is dropped.
TEST_F(Canvas, AClickWithATwoPointToolCreatesNothingButStillEndsTheCreation) {
    map->SetDrawMapID(3);
    click({100, 80});
    EXPECT_EQ(map->MapComCount(), 0);
    EXPECT_EQ(creationsEnded, 1);
    EXPECT_EQ(map->CreateCount(), 0);
}

TEST_F(Canvas, CreationOutlineFollowsThePointerWithTheButtonUp) {
    // A kind taking several clicks, like the polylines: the last point follows the pointer.
    struct FourPoints : TQMRRectangle {
        using TQMRRectangle::TQMRRectangle;
        // Above the two points a press-and-release gives, so the creation stays open between
        // clicks.
        int MaxPoints() const override { return 4; }
        std::vector<TPoint> tracked;
        void TrackPoint(int i, TPoint P) override {
            tracked.push_back(P);
            TQMRRectangle::TrackPoint(i, P);
        }
    };
    map->RegisterKind(77, [](TPlaneMapModel* m, std::span<const TPoint> p) {
        return std::make_unique<FourPoints>(m, p);
    });
    map->SetDrawMapID(77);
    click({100, 100});  // the buffer starts as [P, P]
    auto* m = static_cast<FourPoints*>(map->CreatingMapCom);
    ASSERT_TRUE(m);
    // A move with no button reaches MouseMove, which tracks point CreateCount() - 1, here point 1.
    hover({140, 120});
    ASSERT_FALSE(m->tracked.empty());
    EXPECT_EQ(m->tracked.back(), TPoint(140, 120));
    click({140, 120});
    hover({160, 160});
    EXPECT_EQ(m->tracked.back(), TPoint(160, 160));
    EXPECT_EQ(map->CreatingMapCom, m);
    // Presses without their releases pile up points: one past the shape's maximum is refused.
    map->MouseDown(Qt::LeftButton, Qt::NoModifier, 160, 160);
    // Two clicks left three points, and this press makes four. That is equal to MaxPoints, not
    // above it, so AddPoint takes it.
    EXPECT_EQ(map->CreateCount(), 4);
    // A fifth point is over the maximum: the warning goes through the scripted prompts and the
    // creation stays open.
    map->MouseDown(Qt::LeftButton, Qt::NoModifier, 200, 200);
    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_EQ(prompts->asked[0].text, QStringLiteral("线段太多"));
    EXPECT_EQ(map->MouseState, msIdle);
    EXPECT_EQ(map->CreatingMapCom, m);
    // Choosing the select tool ends the creation as a double click would.
    map->SetDrawMapID(0);
    EXPECT_EQ(map->CreatingMapCom, nullptr);
    EXPECT_EQ(map->SelectedCount(), 1);
    EXPECT_EQ(creationsEnded, 1);
}

TEST_F(Canvas, ADoubleClickEndsACreation) {
    struct ManyClicks : TQMRRectangle {
        using TQMRRectangle::TQMRRectangle;
        int MaxPoints() const override { return 10; }
    };
    map->RegisterKind(78, [](TPlaneMapModel* m, std::span<const TPoint> p) {
        return std::make_unique<ManyClicks>(m, p);
    });
    map->SetDrawMapID(78);
    click({100, 100});
    hover({160, 140});
    click({160, 140});
    // mouseDoubleClickEvent ends the creation through DblClick. It then passes the press on as a
    // second press, which MouseDown ignores, so no new creation starts.
    send(QEvent::MouseButtonDblClick, {160, 140}, Qt::LeftButton, Qt::LeftButton);
    release({160, 140});
    EXPECT_EQ(map->CreatingMapCom, nullptr);
    EXPECT_EQ(creationsEnded, 1);
    ASSERT_EQ(map->MapComCount(), 1);
    // Pixels (100, 100) and (160, 140) scale to (2500, 2500) and (4000, 3500).
    EXPECT_EQ(corners(static_cast<TBoxMapCom*>(map->MapComAt(0))), TRect(2500, 2500, 4000, 3500));
}

// CreateMapCom yields nothing for this kind. The press clears the points at once, so the drag and
// release find nothing to create and Modified stays false.
TEST_F(Canvas, AMissingLegendKindCreatesNothingAndLeavesTheCanvasIdle) {
    map->SetDrawMapID(1005);
    press({100, 100});
    EXPECT_EQ(map->MouseState, msIdle);
    EXPECT_EQ(map->CreateCount(), 0);
    drag({150, 150});
    release({150, 150});
    EXPECT_EQ(map->MapComCount(), 0);
    EXPECT_FALSE(map->Modified);
}

// a and b share a corner, so (101, 130) lies on both left edges, and (300, 250) lies only on b's
// right edge.
TEST_F(Canvas, ClickShiftClickAndEmptyClicksSelect) {
    auto* a = create(3, {100, 100}, {200, 200});
    auto* b = create(3, {100, 100}, {300, 300});  // shares a's upper-left corner
    auto* c = create(2, {400, 100}, {500, 200});
    map->ClearSelection();
    click({101, 130});  // on both left edges: the earlier shape wins
    EXPECT_EQ(map->Selection.Items(), (std::vector<TQmrMapCom*>{a}));
    // Shift on a shape toggles it: Remove fails for c, so c is added.
    click({400, 150}, Qt::ShiftModifier);
    EXPECT_EQ(map->Selection.Items(), (std::vector<TQmrMapCom*>{a, c}));
    click({101, 130}, Qt::ShiftModifier);
    EXPECT_EQ(map->Selection.Items(), (std::vector<TQmrMapCom*>{c}));
    click({700, 500}, Qt::ShiftModifier);  // nothing there: no change
    EXPECT_EQ(map->Selection.Items(), (std::vector<TQmrMapCom*>{c}));
    click({300, 250});
    EXPECT_EQ(map->Selection.Items(), (std::vector<TQmrMapCom*>{b}));
    // A plain click on empty canvas clears the selection and starts a band. Releasing at the press
    // point selects what lies in a zero-size rectangle, which is nothing.
    click({700, 500});
    EXPECT_TRUE(map->Selection.Empty());
}

TEST_F(Canvas, BandSelectionWorksInBothDirections) {
    auto* a = create(3, {100, 100}, {200, 200});
    create(2, {400, 100}, {500, 200});
    auto* c = create(9, {100, 300}, {200, 400});
    // MouseUp orders the corners with min and max, so a band dragged up and left selects the same
    // shapes.
    for (auto [from, to] : {std::pair{TPoint{80, 80}, TPoint{240, 420}},
                            std::pair{TPoint{240, 420}, TPoint{80, 80}}}) {
        // The press from the second pass meets a and c still selected. Their handles are disabled,
        // so HandleAt passes over them and the press starts a band.
        press(from);
        EXPECT_EQ(map->MouseState, msBandSelecting);
        drag({(from.X + to.X) / 2, (from.Y + to.Y) / 2});
        drag(to);
        release(to);
        EXPECT_EQ(map->Selection.Items(), (std::vector<TQmrMapCom*>{a, c}));
        // Two selected: every handle is shown disabled and takes no mouse input.
        EXPECT_TRUE(a->GrabHandles->Visible());
        EXPECT_FALSE(handle(a, -2)->Enabled());
        EXPECT_EQ(map->HandleAt(handle(a, 0)->GetPosition()), nullptr);
    }
}

TEST_F(Canvas, DraggingMovesTheSelectionByTheSnappedTotalDisplacement) {
    auto* a = create(3, {100, 100}, {200, 200});
    auto* b = create(2, {300, 100}, {400, 200});
    map->SelectMapCom(a, false);
    map->Modified = false;
    press({100, 150});  // a is selected: the whole selection moves
    // The snap is 4 pixels (100 units). Each move offsets by the snapped total less what is
    // already applied, so 12 pixels apply exactly 300 units in three steps.
    for (int x = 101; x <= 112; ++x) drag({x, 150});  // one pixel (25 units) at a time
    EXPECT_FALSE(a->GrabHandles->Visible());
    release({112, 150});
    // a moves from 2500 to 2800 and from 5000 to 5300. b was added to the selection and moves by
    // the same 300.
    EXPECT_EQ(corners(a), TRect(2800, 2500, 5300, 5000));
    EXPECT_EQ(corners(b), TRect(7800, 2500, 10300, 5000));
    EXPECT_TRUE(map->Modified);
    EXPECT_TRUE(a->GrabHandles->Visible());
    // Pressing an unselected shape selects it alone before moving it.
    auto* c = create(9, {100, 400}, {200, 500});
    map->SelectMapCom(a, true);
    map->SelectMapCom(b, false);
    map->Modified = false;
    // c is not in the selection, so the press selects it alone. No move applied anything, so the
    // release leaves Modified unset.
    press({100, 450});
    release({100, 450});
    EXPECT_EQ(map->Selection.Items(), (std::vector<TQmrMapCom*>{c}));
    EXPECT_FALSE(map->Modified);  // pressed and released without moving
}

TEST_F(Canvas, TheRotateHandleTurnsTheShapeTowardsThePointer) {
    auto* r = create(3, {100, 100}, {300, 200});
    const TPoint c = r->GetCenter();
    EXPECT_EQ(c, TPoint(200, 150));
    const int half = handle(r, -1)->HalfSize;  // 7 at 254 pixels per inch
    // The rotate handle sits past the right edge, beyond the 100-pixel half width by its half size
    // plus 25.
    EXPECT_EQ(handle(r, -1)->GetPosition(), TPoint(300 + half + 25, 150));
    map->Modified = false;
    // (200, 210) is straight below the centre, so the shape ends turned by 900. The handle then
    // sits below the centre by the 100-pixel half width plus half size plus 25.
    dragHandle(r, -1, {{c.X + 10, c.Y + 40}, {c.X, c.Y + 60}});
    EXPECT_EQ(r->RotateAngle, 900);
    EXPECT_TRUE(map->Modified);
    EXPECT_EQ(handle(r, -1)->GetPosition(), TPoint(200, 150 + 100 + half + 25));
    EXPECT_TRUE(r->GrabHandles->Visible());
}

TEST_F(Canvas, EachShapeHandleReshapesTheRectangle) {
    struct Case {
        int handle;
        TPoint to;
        TRect expected;
    } cases[] = {
        {0, {80, 60}, {2000, 1500, 5000, 4000}},   {1, {150, 60}, {2500, 1500, 5000, 4000}},
        {2, {240, 60}, {2500, 1500, 6000, 4000}},  {3, {240, 120}, {2500, 2500, 6000, 4000}},
        {4, {240, 180}, {2500, 2500, 6000, 4500}}, {5, {150, 180}, {2500, 2500, 5000, 4500}},
        {6, {80, 180}, {2000, 2500, 5000, 4500}},  {7, {80, 120}, {2000, 2500, 5000, 4000}},
    };
    // Handles run round the box from the upper left: 0 corner, 1 top middle, 2 corner, 3 right
    // middle, and so on to 7 left middle. For the box 2500..5000 by 2500..4000 the middles are
    // 3750 and 3250.
    for (const Case& k : cases) {
        auto* r = create(3, {100, 100}, {200, 160});
        map->Modified = false;
        // Drop the handle where its centre would sit (pushed out by the margin of 1).
        const int m = r->HandleMargin();
        // push is how far each handle is drawn out from the box point it moves. Adding it to the
        // target makes that point land on the target, for example (80, 60) × 25 = (2000, 1500) for
        // handle 0.
        const TPoint push = r->GetHandlePos(k.handle) - r->MapToScreenPt(
            {k.handle == 1 || k.handle == 5 ? 3750 : (k.handle >= 2 && k.handle <= 4 ? 5000 : 2500),
             k.handle == 3 || k.handle == 7 ? 3250 : (k.handle >= 4 && k.handle <= 6 ? 4000 : 2500)}, true);
        EXPECT_LE(std::abs(push.X) + std::abs(push.Y), 2 * m);
        dragHandle(r, k.handle, {k.to + push});
        EXPECT_EQ(corners(r), k.expected) << k.handle;
        EXPECT_TRUE(map->Modified);
        map->RemoveMapCom(r, false);
    }
}

TEST_F(Canvas, SpecialHandlesOfTheRoundedRectangleAndTheArc) {
    // Created from the lower right, so the first corner is (7500, 6500) and the second is (2500,
    // 2500).
    auto* rr = static_cast<TQMRRoundRectRangle*>(create(4, {300, 260}, {100, 100}));
    dragHandle(rr, 0, {{79, 59}});  // the upper left, though the first corner is the lower right
    // (79, 59) scales to (1975, 1475) and snaps to (2000, 1500).
    EXPECT_EQ(corners(rr), TRect(7500, 6500, 2000, 1500));
    dragHandle(rr, 8, {{40, 40}});
    EXPECT_EQ(rr->CornerWidth, 0);
    map->RemoveMapCom(rr, false);
    auto* arc = static_cast<TQmrArc*>(create(9, {100, 100}, {300, 200}));
    // Angles go from the centre: straight above reads 2700 and straight to the right reads 0.
    dragHandle(arc, 9, {{200, 60}});  // straight above the centre (200, 150)
    EXPECT_EQ(arc->EndAngle, 2700);
    dragHandle(arc, 8, {{300, 150}});
    EXPECT_EQ(arc->StartAngle, 0);
}

TEST_F(Canvas, ReleasingAHandleWithoutMovingStillMarksThePlanModified) {
    auto* r = create(2, {100, 100}, {200, 200});
    map->Modified = false;
    // The handle takes a press and a release with no move. The box is unchanged, yet the release
    // alone sets Modified.
    dragHandle(r, 4, {});
    EXPECT_TRUE(map->Modified);
    EXPECT_EQ(corners(r), TRect(2500, 2500, 5000, 5000));
}

TEST_F(Canvas, HandlesAreSixPixelsSquareAtNinetySixPixelsPerInch) {
    platform::setScreenPixelsPerInch(96);
    TPlaneMap plain;
    // The points are set up as a first press leaves them, and point 1 is then tracked to the far
    // corner, with no mouse events involved.
    plain.CreatePoints = {{100, 100}, {100, 100}};
    auto* m = plain.AddToQmrMapComs(plain.CreateMapCom(3));
    m->TrackPoint(1, {300, 200});
    plain.SelectMapCom(m, true);
    auto* set = static_cast<TGrabHandles*>(m->GrabHandles.get());
    // Ten handles for this kind: the two reached by negative indices and the eight around the box.
    ASSERT_EQ(set->Count(), 10);
    const TRect b = set->Handles[0]->Bounds();
    EXPECT_EQ(b.Width(), 6);
    EXPECT_EQ(b.Height(), 6);
    const TPoint c = set->Handles[0]->GetPosition();
    EXPECT_EQ(b, TRect(c.X - 3, c.Y - 3, c.X + 3, c.Y + 3));
}

TEST_F(Canvas, AnActiveCommandTakesPressesWithoutHitTesting) {
    auto* a = create(3, {100, 100}, {200, 200});
    create(3, {300, 100}, {400, 200});
    map->SelectMapCom(a, true);
    map->SetMethodIndex(0);
    // With a command active, MouseDown goes to the command state before any hit test. The click on
    // the other shape therefore leaves the selection as it was, and the release applies the
    // command to a.
    click({300, 150});
    EXPECT_EQ(map->Selection.Items(), (std::vector<TQmrMapCom*>{a}));
    // Clears the command, since MouseDown takes every press while MethodIndex is 0 or above.
    map->SetMethodIndex(-1);
}

TEST_F(Canvas, NotXorFeedbackErasesItselfFromTheSurface) {
    create(2, {100, 100}, {200, 200});
    map->ClearSelection();
    map->RenderPending();
    const QImage before = map->BackingImage().copy();
    // The press draws a zero-size band, and each drag erases the band and draws it again in
    // not-xor. The release erases the last band, leaving the surface as it was rendered.
    press({50, 300});
    drag({120, 340});
    EXPECT_NE(map->BackingImage(), before);  // the band is on show
    drag({400, 500});
    release({400, 500});
    EXPECT_EQ(map->BackingImage(), before);
}

TEST_F(Canvas, UnselectingRedrawsTheShapeAtOnceInItsPlainLook) {
    auto* e = create(2, {100, 100}, {300, 220});
    static_cast<TQmrEllipse*>(e)->Brush.SetColor(0xC0FFC0);
    map->ShowGrabHandles(false);
    map->InvalidateAll();
    map->RenderPending();
    const QImage selectedLook = map->BackingImage().copy();
    // The shape stays in the plan, as the count below shows. What was drawn at once must equal a
    // full render afterwards.
    map->RemoveMapCom(e, true);  // drawn at once: the selected look erased, the plain one drawn
    const QImage immediate = map->BackingImage().copy();
    EXPECT_NE(immediate, selectedLook);
    map->InvalidateAll();
    map->RenderPending();
    EXPECT_EQ(immediate, map->BackingImage());
    EXPECT_EQ(map->MapComCount(), 1);
}

TEST_F(Canvas, ZoomRepositionsHandlesAndTheCanvas) {
    auto* r = create(3, {100, 100}, {200, 200});
    const TPoint before = handle(r, 4)->GetPosition();
    // Doubling the zoom doubles the canvas from 1068 to 2136. A handle's position doubles about an
    // offset of 1, so X becomes 2X - 1.
    map->SetZoom(80);
    EXPECT_EQ(map->width(), 2136);
    EXPECT_EQ(handle(r, 4)->GetPosition(), TPoint((before.X - 1) * 2 + 1, (before.Y - 1) * 2 + 1));
}

TEST_F(Canvas, HandlesFilledOnTheSurfaceMatchTheCanvasDrawing) {
    // Enabled and disabled sets, a rotated shape, and handles cut by the clip and by the
    // surface's edges.
    auto* a = create(3, {100, 100}, {200, 200});
    auto* b = create(2, {300, 120}, {420, 260});
    auto* c = create(4, {0, 0}, {80, 60});
    // d reaches the canvas's lower right corner, so its handles are cut by the surface's edges.
    // The widget is never shown, so the surface is the whole canvas.
    auto* d = create(9, {980, 640}, {1068, 720});
    b->RotateAngle = 450;
    map->SelectMapComs(std::vector<TQmrMapCom*>{a, b, c, d});
    static_cast<TGrabHandles*>(a->GrabHandles.get())->Show(true);
    handle(c, 2)->SetVisible(false);
    map->RenderPending();
    const TRect surface = map->BackingRect();
    // The shapes as a paint leaves them before the handles go on.
    QImage base(surface.Width(), surface.Height(), QImage::Format_RGB32);
    base.fill(Qt::white);
    {
        TCanvas cv(&base);
        cv.SetWindowOrg(surface.Left, surface.Top);
        map->PaintPlan(cv, surface);
    }
    // The clips are the whole surface, a part cutting through a's handles, a 3-pixel strip along
    // the left edge across c's, and the corner holding d.
    const TRect clips[] = {surface, {95, 95, 160, 203}, {0, 0, 3, 720}, {1000, 600, 1068, 720}};
    for (const TRect& clip : clips) {
        QImage direct = base.copy(), drawn = base.copy();
        map->PaintHandles(direct, surface, clip);
        {
            TCanvas cv(&drawn);
            cv.SetWindowOrg(surface.Left, surface.Top);
            cv.SetClipRect(clip.Intersected(surface).Offset(-surface.Left, -surface.Top));
            map->PaintHandlesOnCanvas(cv, clip);
        }
        EXPECT_EQ(direct, drawn) << clip.Left << "," << clip.Top << "," << clip.Right << "," << clip.Bottom;
    }
    // The surface the paint left is the shapes with the handles over them.
    QImage whole = base.copy();
    map->PaintHandles(whole, surface, surface);
    EXPECT_NE(whole, base);
    // RenderPending paints the plan and then fills the handles over it, with no band drawn. Its
    // result must therefore equal the base with every handle filled in.
    EXPECT_EQ(whole, map->BackingImage());
}

// A repaint of a part of the view (what an invalidated area gets) draws there exactly what a
// whole repaint draws, and nothing around it: shapes crossing the part's edges, upright and
// turned, outlined and filled, are neither left out nor drawn past it.
TEST(CanvasRepaint, APartDrawsWhatTheWholeDrawsThereAndNothingElse) {
    testApp();
    platform::setScreenPixelsPerInch(96);
    TPlaneMapModel map;
    struct Shape {
        int kind;
        TPoint a, b;
        int angle;
        bool filled;
    };
    // Among the shapes are a box one pixel tall and one one pixel wide, two turned ones, and
    // filled ones, all crossing the parts' edges.
    const Shape shapes[] = {
        {3, {60, 60}, {240, 150}, 0, false},    {3, {180, 120}, {360, 260}, 0, true},
        {7, {40, 180}, {160, 280}, 0, false},   {3, {250, 40}, {330, 110}, 300, false},
        {2, {90, 200}, {230, 290}, 0, true},    {4, {270, 180}, {390, 240}, 0, false},
        {9, {20, 20}, {140, 120}, 0, false},    {3, {120, 95}, {300, 96}, 0, false},
        {3, {110, 70}, {111, 240}, 0, false},   {2, {150, 100}, {260, 210}, 450, false},
    };
    for (const Shape& s : shapes) {
        map.CreatePoints = {s.a, s.a};
        TQmrMapCom* m = map.AddToQmrMapComs(map.CreateMapCom(s.kind));
        ASSERT_NE(m, nullptr);
        m->TrackPoint(1, s.b);
        m->RotateAngle = s.angle;
        if (s.filled) {
            m->StyleBrush->SetStyle(bsSolid);
            m->StyleBrush->SetColor(0x40C0F0);
        }
        if (auto* text = dynamic_cast<TQmrText*>(m)) text->SetText(QStringLiteral("材料堆场 办公室"));
    }
    map.CreatePoints.clear();
    const TRect all(0, 0, 400, 300);
    // Like RenderPending, but the image lies at the canvas origin, so no window origin is set. The
    // marker colour left outside the part shows any pixel drawn past it.
    auto paint = [&](const TRect& part) {
        QImage img(all.Width(), all.Height(), QImage::Format_RGB32);
        img.fill(0xff3366cc);
        TCanvas c(&img);
        c.SetClipRect(part);
        c.Brush().SetStyle(bsSolid);
        c.Brush().SetColor(clWhite);
        c.FillRect(part);
        map.PaintPlan(c, part);
        return img;
    };
    const QImage whole = paint(all);
    // The parts include a strip one pixel wide and one a pixel tall, lying along the thin shapes.
    const TRect parts[] = {{100, 80, 300, 220}, {115, 97, 116, 239}, {0, 100, 400, 101}, {200, 0, 260, 300}};
    for (const TRect& part : parts) {
        SCOPED_TRACE(testing::Message() << part.Left << "," << part.Top << "," << part.Right << "," << part.Bottom);
        const QImage drawn = paint(part);
        // wrong counts pixels inside the part that differ from the whole paint, and outside counts
        // pixels beyond the part that lost the marker colour.
        int wrong = 0, outside = 0;
        for (int y = 0; y < all.Height(); ++y)
            for (int x = 0; x < all.Width(); ++x) {
                if (part.Contains({x, y}))
                    wrong += drawn.pixel(x, y) != whole.pixel(x, y);
                else
                    outside += drawn.pixel(x, y) != 0xff3366cc;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(outside, 0);
    }
}

TEST(CanvasPicture, EachBoxShapePlainSelectedAndRotated) {
    testApp();
    platform::setScreenPixelsPerInch(96);
    TPlaneMap map;
    map.SetMapScale(20);  // 1 : 20, so a pixel is about 13 map units
    const int ids[] = {2, 3, 4, 9};
    std::vector<TQmrMapCom*> selected;
    // Each column holds one kind, with rows plain, selected and turned by 300.
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 3; ++row) {
            const TPoint a{40 + col * 240, 40 + row * 210};
            map.CreatePoints = {a, a};
            auto* m = map.AddToQmrMapComs(map.CreateMapCom(ids[col]));
            m->TrackPoint(1, {a.X + 160, a.Y + 110});
            if (auto* e = dynamic_cast<TQmrEllipse*>(m)) e->Brush.Assign([] { TBrush b; b.SetColor(0xC0FFC0); return b; }());
            if (auto* r = dynamic_cast<TQMRRectangle*>(m)) {
                r->Pen.SetWidth(2);
                r->Brush.SetColor(0xFFE0C0);
            }
            if (row == 1) selected.push_back(m);
            if (row == 2) m->RotateAngle = 300;
        }
    }
    map.CreatePoints.clear();
    // The false argument adds each shape to the selection, so the whole middle row is selected
    // together.
    for (auto* m : selected) map.SelectMapCom(m, false);
    map.RenderPending();
    const QImage img = map.BackingImage();
    EXPECT_TRUE(img.save(QStringLiteral(PLANMAP_PNG)));
    // The widget is never shown, so the surface is the whole canvas at 96 pixels per inch and 1 :
    // 20.
    EXPECT_EQ(img.size(), QSize(1009, 680));
}
}  // namespace
