/*
 * Tests TPlaneMapModel's conversions between screen pixels and map units, including snapping, as
 * scale, zoom and screen resolution change. It also covers paper and canvas sizes, the ruler unit,
 * and the shape factory. The selection is tested together with the current pen and brush, along
 * with the end of creation, removal, hit testing, and the region bounds of rotated shapes. Screen
 * resolution is a process-wide setting, so PpiGuard sets it for a scope.
 */
#include <gtest/gtest.h>

#include "boxshapes.h"
#include "planemapmodel.h"
#include "rounding.h"

using namespace layoutpad;

namespace {

// Sets the screen resolution for a scope and puts back 96 afterwards, rather than whatever value
// was set before.
struct PpiGuard {
    explicit PpiGuard(int ppi) { platform::setScreenPixelsPerInch(ppi); }
    ~PpiGuard() { platform::setScreenPixelsPerInch(96); }
};

// Creates a shape of a kind through the factory as the mouse would, with the buffer [a, b].
TQmrMapCom* addShape(TPlaneMapModel& map, int id, TPoint a, TPoint b) {
    // Unlike the fixture's make, both corners go into the buffer, so no drag follows.
    map.CreatePoints = {a, b};
    TQmrMapCom* m = map.AddToQmrMapComs(map.CreateMapCom(id));
    map.CreatePoints.clear();
    return m;
}

TEST(PlanConversions, PixelsToMapUnitsAndBackAtSeveralScalesAndZooms) {
    struct Case {
        // Each case gives the scale, the zoom, a pixel offset, the map units it converts to, those
        // units snapped to hundreds, and the pixels 10000 map units span. At 1 : 100 and 100 %, 1
        // pixel is 265 units and snaps to 300, and 10000 units are 38 pixels; at 1 : 1 a pixel is
        // 3 units and snaps to 0.
        int scale, zoom, pixel, mapUnits, snapped, pixelsOf10000;
    } cases[] = {
        {100, 100, 1, 265, 300, 38},     {100, 100, 38, 10054, 10100, 38},
        {100, 100, 517, 136790, 136800, 38},
        {500, 100, 1, 1323, 1300, 8},    {500, 100, 517, 683948, 683900, 8},
        {100, 250, 38, 4022, 4000, 94},  {1, 100, 1, 3, 0, 3780},
        {1, 100, 517, 1368, 1400, 3780},
    };
    for (const Case& c : cases) {
        TPlaneMapModel map;
        ASSERT_TRUE(map.SetMapScale(c.scale));
        ASSERT_TRUE(map.SetZoom(c.zoom));
        EXPECT_EQ(map.ScreenToMap({c.pixel, c.pixel}), TPoint(c.mapUnits, c.mapUnits)) << c.scale << "/" << c.zoom;
        EXPECT_EQ(map.MapToScreen({10000, 0}).X, c.pixelsOf10000);
        // An empty rectangle, used only to reach ScreenToMapPt.
        TQMRRectangle probe(&map, {});
        // y is negated to check that snapping treats negative coordinates the same way.
        EXPECT_EQ(probe.ScreenToMapPt({c.pixel, -c.pixel}, false), TPoint(c.snapped, -c.snapped));
    }
}

// One plan through changes of zoom, scale and screen resolution converts as a plan set up
// afresh with the same values.
TEST(PlanConversions, FollowEveryChangeOfZoomScaleAndResolution) {
    struct Step {
        int ppi, scale, zoom;
    } steps[] = {{96, 100, 100}, {96, 100, 250}, {96, 500, 250}, {120, 500, 250}, {120, 500, 100},
                 {96, 100, 100}, {254, 1, 100}, {96, 1, 100}};
    // One model goes through every step, while a fresh one is built at each step to compare
    // against.
    TPlaneMapModel map;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.ppi << " ppi, 1 : " << s.scale << ", " << s.zoom << " %");
        // The guard is made before both models are set up, so the fresh model sees the step's
        // resolution. Steps that change only the resolution check that the kept model follows it
        // too.
        PpiGuard ppi(s.ppi);
        ASSERT_TRUE(map.SetMapScale(s.scale));
        ASSERT_TRUE(map.SetZoom(s.zoom));
        TPlaneMapModel fresh;
        ASSERT_TRUE(fresh.SetMapScale(s.scale));
        ASSERT_TRUE(fresh.SetZoom(s.zoom));
        EXPECT_EQ(map.PixelsPerMapUnit(), fresh.PixelsPerMapUnit());
        EXPECT_EQ(map.MapToScreen({123457, -98765}), fresh.MapToScreen({123457, -98765}));
        EXPECT_EQ(map.ScreenToMap({517, -38}), fresh.ScreenToMap({517, -38}));
    }
}

TEST(PlanConversions, SnappingRoundsHalvesToEven) {
    PpiGuard ppi(254);  // one pixel per map unit at 1 : 1
    TPlaneMapModel map;
    ASSERT_TRUE(map.SetMapScale(1));
    TQMRRectangle probe(&map, {});
    struct Case {
        int pixel, snapped;
    } cases[] = {{150, 200}, {250, 200}, {149, 100}, {350, 400}, {-150, -200}, {50, 0}};
    for (const Case& c : cases) EXPECT_EQ(probe.ScreenToMapPt({c.pixel, 0}, false).X, c.snapped) << c.pixel;
}

TEST(PlanPaper, CanvasSizeFollowsPaperOrientationMarginsAndZoom) {
    TPlaneMapModel map;  // A4 landscape, 15 mm margins
    EXPECT_EQ(map.CanvasWidth(), 1009);
    EXPECT_EQ(map.CanvasHeight(), 680);
    map.SetZoom(200);
    // At 200 % the height is 1361, not twice the rounded 680, so it is not derived from the size
    // at 100 %.
    EXPECT_EQ(map.CanvasWidth(), 2018);
    EXPECT_EQ(map.CanvasHeight(), 1361);
    map.SetZoom(100);
    // Orientation 0 swaps the width and height.
    map.SetOrientation(0);
    EXPECT_EQ(map.CanvasWidth(), 680);
    EXPECT_EQ(map.CanvasHeight(), 1009);
    map.SetPlanmapSize(3);
    EXPECT_EQ(map.MapWidth(), 297);
    EXPECT_EQ(map.MapHeight(), 420);
    int w = 0, h = 0;
    // Paper index 0 gives 841 by 1189. An unknown index returns false and leaves the outputs as
    // they were.
    EXPECT_TRUE(TPlaneMapModel::GetPaperSize(0, w, h));
    EXPECT_EQ(w, 841);
    EXPECT_EQ(h, 1189);
    EXPECT_FALSE(TPlaneMapModel::GetPaperSize(5, w, h));
    EXPECT_EQ(w, 841);
}

TEST(PlanPaper, ZoomDoesNotModifyThePlanButScaleAndPaperDo) {
    TPlaneMapModel map;
    // Zoom did not mark the plan modified. Scale and margins do, but only when the value actually
    // changes.
    map.SetZoom(150);
    EXPECT_FALSE(map.Modified);
    map.SetMapScale(100);  // unchanged value: nothing
    EXPECT_FALSE(map.Modified);
    map.SetMapScale(200);
    EXPECT_TRUE(map.Modified);
    map.Modified = false;
    map.SetLeftMargin(20);
    EXPECT_TRUE(map.Modified);
}

TEST(PlanPaper, ValuesThatWouldDivideByZeroOrLeaveNoPaperAreRefused) {
    TPlaneMapModel map;
    // Each refused setter returns false and leaves the value and Modified unchanged.
    EXPECT_FALSE(map.SetMapScale(0));
    EXPECT_FALSE(map.SetMapScale(-5));
    EXPECT_EQ(map.MapScale(), 100);
    EXPECT_FALSE(map.SetZoom(0));
    EXPECT_FALSE(map.SetTopMargin(200));  // 210 mm of landscape height minus 15 leaves nothing
    EXPECT_FALSE(map.SetLeftMargin(-1));
    EXPECT_FALSE(map.Modified);
    // A refused paper load also leaves the scale as it was.
    EXPECT_FALSE(map.LoadPaperSettings(4, 297, 210, 1, 0, 15, 15, 15, 15));
    EXPECT_EQ(map.MapScale(), 100);
}

TEST(PlanRuler, UnitFollowsScaleAndZoom) {
    TPlaneMapModel map;
    map.UpdateRulerUnit();
    EXPECT_EQ(map.ShowUnit, QStringLiteral("米"));
    EXPECT_EQ(map.UnitValue, 1);
    // 96 / 2.54 is the number of pixels in one centimetre at 96 ppi.
    EXPECT_NEAR(map.UnitPixel, 96 / 2.54, 1e-3);
    map.SetMapScale(1);
    // At 1 : 1 and 1150 % the ruler steps down to a smaller unit, and one ruler unit spans 10 map
    // units.
    map.SetZoom(1150);
    map.UpdateRulerUnit();
    EXPECT_EQ(map.ShowUnit, QStringLiteral("0.1mm"));
    EXPECT_EQ(map.UnitValue, 10);
    EXPECT_FLOAT_EQ(map.UnitPixel, 10 * map.PixelsPerMapUnit());
    map.SetZoom(100);
    map.UpdateRulerUnit();  // 1 : 1 - one centimetre of screen is one centimetre
    EXPECT_EQ(map.ShowUnit, QStringLiteral("厘米"));
    EXPECT_EQ(map.UnitValue, 1);
}

TEST(PlanFactory, CreatesRegisteredKindsAndNothingElse) {
    TPlaneMapModel map;
    // Ids 2, 3, 4 and 9 are registered; creating one marks the plan modified, and so does any
    // change to the new shape.
    for (int id : {2, 3, 4, 9}) {
        map.Modified = false;
        auto m = map.CreateMapCom(id);
        ASSERT_TRUE(m) << id;
        EXPECT_EQ(m->MapID, id);
        EXPECT_TRUE(map.Modified);
        map.Modified = false;
        m->DoChanged();  // the factory wires shape changes to the plan
        EXPECT_TRUE(map.Modified);
    }
    map.Modified = false;
    // Unregistered ids give null without touching Modified.
    for (int id : {0, 11, 99, 1000}) EXPECT_FALSE(map.CreateMapCom(id)) << id;
    EXPECT_FALSE(map.Modified);
}

TEST(PlanSelection, CurrentStylesFollowTheSelectionsCommonStyle) {
    TPlaneMapModel map;
    auto* a = addShape(map, 3, {10, 10}, {60, 60});
    auto* arc = addShape(map, 9, {100, 10}, {160, 60});
    std::vector<TPen*> pens;
    std::vector<TBrush*> brushes;
    int selectEvents = 0;
    // Every change of the current pen or brush is recorded here in order, so the sequences below
    // check each intermediate report.
    map.onCurPenChanged = [&](TPen* p) { pens.push_back(p); };
    map.onCurBrushChanged = [&](TBrush* b) { brushes.push_back(b); };
    map.onSelectChanged = [&](const TSelectMapComs&) { ++selectEvents; };
    map.SelectMapCom(a, true);
    EXPECT_EQ(map.CurrentPen(), a->StylePen);
    EXPECT_EQ(map.CurrentBrush(), a->StyleBrush);
    map.SelectMapCom(arc, false);  // the arc has no brush: the brush falls back to the default
    EXPECT_EQ(map.CurrentPen(), a->StylePen);
    EXPECT_EQ(map.CurrentBrush(), &map.DefaultBrush);
    // Only the pen is common to the capabilities of both selected shapes.
    EXPECT_EQ(map.Selection.CommonCapabilities(), capPen);
    map.ClearSelection();
    EXPECT_EQ(map.CurrentPen(), &map.DefaultPen);
    EXPECT_EQ(pens, (std::vector<TPen*>{a->StylePen, &map.DefaultPen}));
    // Clearing removes the arc first, so the rectangle's brush is current for a moment.
    EXPECT_EQ(brushes, (std::vector<TBrush*>{a->StyleBrush, &map.DefaultBrush, a->StyleBrush,
                                             &map.DefaultBrush}));
    EXPECT_GT(selectEvents, 0);
    EXPECT_EQ(map.Selection.CommonCapabilities(), 0);
}

// A rectangle whose two corners coincide is removed at the end of creation, yet OnAddMapAfter
// still runs. A dragged shape stays and becomes the only selected one.
TEST(PlanCreation, AnInvalidShapeIsDeletedAndTheEndIsStillReported) {
    TPlaneMapModel map;
    int ended = 0;
    map.OnAddMapAfter = [&] { ++ended; };
    map.CreatePoints = {{50, 50}, {50, 50}};
    map.CreatingMapCom = map.AddToQmrMapComs(map.CreateMapCom(3));
    map.EndDrawMap();
    EXPECT_EQ(map.MapComCount(), 0);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(map.CreateCount(), 0);

    map.CreatePoints = {{50, 50}, {50, 50}};
    auto* m = map.AddToQmrMapComs(map.CreateMapCom(2));
    map.CreatingMapCom = m;
    m->TrackPoint(1, {120, 90});
    map.EndDrawMap();
    ASSERT_EQ(map.MapComCount(), 1);
    EXPECT_EQ(map.SelectedCount(), 1);
    EXPECT_EQ(map.Selection[0], m);
    EXPECT_EQ(ended, 2);
}

// Removing the shape being created ends its creation first: the creating pointer and mouse state
// are reset and the end is reported once, so a later EndDrawMap finds nothing to do.
TEST(PlanCreation, RemovingTheShapeBeingCreatedEndsItsCreationFirst) {
    TPlaneMapModel map;
    int ended = 0;
    map.OnAddMapAfter = [&] { ++ended; };
    map.CreatePoints = {{50, 50}, {50, 50}};
    auto* m = map.AddToQmrMapComs(map.CreateMapCom(3));
    map.CreatingMapCom = m;
    map.MouseState = msCreating;
    map.RemoveMapCom(m, false);
    EXPECT_EQ(map.CreatingMapCom, nullptr);
    EXPECT_EQ(map.CreateCount(), 0);
    EXPECT_EQ(map.MouseState, msIdle);
    EXPECT_EQ(map.MapComCount(), 0);
    EXPECT_EQ(ended, 1);
    map.EndDrawMap();  // nothing left to finish
    EXPECT_EQ(ended, 1);
}

TEST(PlanSelection, RemoveUnselectsOrDeletesAndHitTestsPreferTheLowerShape) {
    TPlaneMapModel map;
    auto* a = addShape(map, 3, {0, 0}, {400, 400});
    auto* b = addShape(map, 3, {0, 0}, {800, 800});
    // Both share the top-left corner; the earlier one in the list wins.
    const TPoint corner = map.MapToScreen({0, 0});
    EXPECT_EQ(map.HitMapCom({corner.X + 1, corner.Y + 1}), a);
    map.SelectMapCom(a, true);
    map.SelectMapCom(b, false);
    // With true, the shape is only unselected and stays in the plan. With false, it is deleted,
    // which also drops it from the selection.
    map.RemoveMapCom(a, true);
    EXPECT_EQ(map.MapComCount(), 2);
    EXPECT_EQ(map.SelectedCount(), 1);
    map.RemoveMapCom(b, false);
    EXPECT_EQ(map.MapComCount(), 1);
    EXPECT_EQ(map.SelectedCount(), 0);
}
// The selection is a list that can hold a shape twice. Delete(0) removes only the first entry,
// leaving a's second entry at index 1 until Remove takes it.
TEST(PlanSelection, AShapeListedTwiceStaysSelectedUntilBothEntriesGo) {
    TPlaneMapModel map;
    TQmrMapCom* a = addShape(map, 3, {10, 10}, {60, 40});
    TQmrMapCom* b = addShape(map, 2, {80, 10}, {120, 40});
    EXPECT_FALSE(map.Selection.Contains(nullptr));
    map.Selection.Add(a);
    map.Selection.Add(b);
    map.Selection.Add(a);
    map.Selection.Delete(0);
    EXPECT_TRUE(map.Selection.Contains(a));
    EXPECT_EQ(map.Selection.IndexOf(a), 1);
    EXPECT_TRUE(map.Selection.Remove(a));
    EXPECT_FALSE(map.Selection.Contains(a));
    EXPECT_TRUE(map.Selection.Contains(b));
    map.Selection.Clear();
    EXPECT_FALSE(map.Selection.Contains(b));
}

// RegionBounds must equal the bounds of RegionPolygon, with the right and bottom edges one past
// the furthest points. This is checked for a rectangle and a three-point polyline at every angle
// tried, including a negative one.
TEST(PlanRegion, BoundsCoverTheRegionPolygonAtEveryAngle) {
    TPlaneMapModel map;
    TQmrMapCom* box = addShape(map, 3, {100, 100}, {181, 157});
    // The polyline is built point by point: two more points are added, then FinishCreate ends it.
    TQmrMapCom* line = addShape(map, 1, {300, 200}, {300, 200});
    line->AddPoint({340, 270});
    line->AddPoint({290, 310});
    line->FinishCreate();
    for (TQmrMapCom* m : {box, line}) {
        for (int angle : {0, 1, 300, 450, 900, 1350, 1800, 2999, 3599, -450}) {
            m->RotateAngle = angle;
            const auto pts = m->RegionPolygon();
            TRect r{pts[0].X, pts[0].Y, pts[0].X, pts[0].Y};
            for (TPoint p : pts) {
                r.Left = std::min(r.Left, p.X);
                r.Top = std::min(r.Top, p.Y);
                r.Right = std::max(r.Right, p.X);
                r.Bottom = std::max(r.Bottom, p.Y);
            }
            EXPECT_EQ(m->RegionBounds(), TRect(r.Left, r.Top, r.Right + 1, r.Bottom + 1))
                << m->MapID << " at " << angle;
        }
    }
}

}  // namespace
