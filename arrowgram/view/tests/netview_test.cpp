#include <gtest/gtest.h>

#include <QImage>
#include <functional>

#include "canvas.h"
#include "netfixtures.h"
#include "netview.h"

namespace {

using namespace netfixtures;

int countColour(const QImage& img, TColor c) {
    const QRgb want = qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == want;
    return n;
}

TEST(NetworkScreen, MetricsComeFromTheRulerFont) {
    TQMRNetwork net;
    QImage img(10, 10, QImage::Format_RGB32);
    TCanvas canvas(&img);
    const TNetMetrics m = MeasureNetwork(canvas, net);
    EXPECT_EQ(m.labelWidth, 48);  // four characters of a 12-pixel font
    EXPECT_EQ(m.rulerHeight, canvas.TextHeight("工程进度") * 3 / 2);
    EXPECT_EQ(m.leftLankWidth, 60);
    EXPECT_EQ(m.origin(), TPoint(48, m.rulerHeight));
}

TEST(NetworkScreen, EndDateCountsWorkDaysFromTheStart) {
    TQMRNetwork net;
    sevenWorks(net);
    EXPECT_FLOAT_EQ(net.GetProjectDuration(), 15);
    // From Monday 22 December 2003, Sundays off: the 15th work day is 7 January 2004.
    EXPECT_EQ(GetEndDate(net), QDate(2004, 1, 7));
}

TEST(NetworkScreen, SevenWorkNetworkOnItsCalendar) {
    TQMRNetwork net;
    sevenWorks(net);
    net.SetSmallWidth(40);
    net.SetTopStyle(styleBit(tsSchedule) | styleBit(tsYear) | styleBit(tsMoon) | styleBit(tsWeek) |
                    styleBit(tsDay));
    TBackingImage backing(QSize(860, 420));
    RenderNetwork(backing, net);
    const QImage& img = backing.Image();
    img.save(NETDRAW_PNG_DIR "/netdraw_seven_works.png");
    EXPECT_GT(countColour(img, 255), 400);       // key works, key nodes, the end flag
    EXPECT_GT(countColour(img, 0x008000), 300);  // free float, rulers, numbers
    EXPECT_GT(countColour(img, 0xFF0000), 150);  // other works
}

TEST(NetworkScreen, FlowLineNetworkOfAFewDozenWorks) {
    TQMRNetwork net;
    flowLine(net, 6, {"支模板", "绑钢筋", "浇混凝土", "养护"});
    EXPECT_EQ(net.Works().Count(), 44);
    net.SetSmallWidth(40);
    TBackingImage backing(QSize(1180, 600));
    RenderNetwork(backing, net);
    backing.Image().save(NETDRAW_PNG_DIR "/netdraw_flow_line.png");
    EXPECT_GT(countColour(backing.Image(), 255), 400);
}

TEST(NetworkScreen, ChangingDaysPerCellMovesTheStretchZonesAtOnce) {
    TQMRNetwork net;
    sevenWorks(net);
    const TTimeScale before = TimeScaleOf(net);
    ASSERT_EQ(before.StretchZones().size(), 1u);
    EXPECT_EQ(before.StretchZones()[0].x0, 99);
    net.SetSmallDate(1);
    const TTimeScale after = TimeScaleOf(net);
    ASSERT_EQ(after.StretchZones().size(), 1u);
    EXPECT_EQ(after.StretchZones()[0].x0, 199);
    EXPECT_EQ(after.StretchZones()[0].x1, 239);
}

TEST(NetworkScreen, ASelectedWorkRedrawnAloneTurnsCyanOnTheScreen) {
    TQMRNetwork net;
    sevenWorks(net);
    TBackingImage backing(QSize(400, 300));
    RenderNetwork(backing, net);
    EXPECT_EQ(countColour(backing.Image(), kSelectedColor), 0);
    net.Works().GetItem(1)->SetSelected(true);
    net.Nodes().GetItem(2)->SetSelected(true);
    {
        std::unique_ptr<TCanvas> canvas = backing.OpenCanvas();
        DrawOneWork(*canvas, net, 1);
        DrawOneNode(*canvas, net, 2);
    }
    EXPECT_GT(countColour(backing.Image(), kSelectedColor), 80);
}

TEST(NetworkScreen, RepaintingADirtyPartLeavesTheRestAlone) {
    TQMRNetwork net;
    sevenWorks(net);
    TBackingImage backing(QSize(400, 300));
    RenderNetwork(backing, net);
    const QImage whole = backing.Image().copy();
    backing.Image().fill(qRgb(1, 2, 3));
    RenderNetwork(backing, net, {100, 50, 200, 150});
    EXPECT_EQ(backing.Image().copy(100, 50, 100, 100), whole.copy(100, 50, 100, 100));
    EXPECT_EQ(backing.Image().pixel(10, 10), qRgb(1, 2, 3));
}

// Scrolled along the time scale, the progress ruler's outline left of the screen is left out:
// what shows must be what the whole outline draws.
TEST(NetworkScreen, AScrolledProgressRulerShowsWhatTheWholeOutlineDraws) {
    const struct {
        int smallWidth, startDay;
    } views[] = {{40, 1}, {40, 37}, {8, 300}, {3, 1000}};
    for (const auto& v : views) {
        SCOPED_TRACE(v.startDay);
        TQMRNetwork net;
        sevenWorks(net);
        net.SetSmallWidth(v.smallWidth);
        net.SetStartJinDu(v.startDay);
        const TTimeScale scale = TimeScaleOf(net);
        const TRulerStyle style = RulerStyleOf(net);
        const TNetMetrics m = [&] {
            QImage probe(10, 10, QImage::Format_RGB32);
            TCanvas c(&probe);
            return MeasureNetwork(c, net);
        }();
        auto draw = [&](int visibleLeft) {
            QImage img(600, 40, QImage::Format_RGB32);
            img.fill(Qt::white);
            TCanvas canvas(&img);
            TRulerRow row;
            row.x0 = scale.TimeToX(0);
            row.length = ScreenRulerLength(scale, img.width(), m.leftLankWidth);
            row.visibleLeft = visibleLeft;
            row.visibleRight = img.width();
            DrawRulerRow(canvas, row, scale, CalendarOf(net), style);
            return img;
        };
        const QImage whole = draw(INT32_MIN), shown = draw(0);
        EXPECT_GT(countColour(shown, style.lineColor), 100);
        EXPECT_EQ(shown, whole);
    }
}

// The screen keeps the drawing model between paints: a paint after each kind of edit must show
// what a paint of a model taken afresh shows.
TEST(NetworkScreen, APaintAfterAnEditMatchesAFreshPaint) {
    const std::pair<const char*, std::function<void(TQMRNetwork&)>> edits[] = {
        {"caption", [](TQMRNetwork& n) { n.Works().GetItem(4)->SetCaption("基础垫层"); }},
        // A name of as many characters as the old one: the kept model may not take it for the same.
        {"caption of the same length", [](TQMRNetwork& n) { n.Works().GetItem(4)->SetCaption("承台"); }},
        {"duration", [](TQMRNetwork& n) { n.Works().GetItem(1)->SetContinueTime(7); }},
        {"lag", [](TQMRNetwork& n) { n.Works().GetItem(0)->SetDiapause(2); }},
        {"selection",
         [](TQMRNetwork& n) { n.SelectItems(n.Nodes().GetItem(3), n.Works().GetItem(6), false); }},
        {"lane", [](TQMRNetwork& n) { n.Nodes().GetItem(2)->SetNodeY(105); }},
        {"detour", [](TQMRNetwork& n) { n.Works().GetItem(4)->SetOffset(1); }},
        {"number", [](TQMRNetwork& n) { n.Nodes().GetItem(5)->SetNumber(9); }},
        {"own font",
         [](TQMRNetwork& n) {
             TFont f;
             f.Assign(n.Works().Font());
             f.SetSize(14);
             n.Works().GetItem(6)->SetFont(f);
             n.Works().GetItem(6)->SetParentFont(false);
         }},
        {"works' font unannounced", [](TQMRNetwork& n) { n.Works().Font().SetSize(12); }},
        {"deleted work", [](TQMRNetwork& n) { n.Works().Delete(2); }},
        // A change of links alone: the works into and out of node 5 lose their end.
        {"node id", [](TQMRNetwork& n) { n.Nodes().GetItem(4)->SetNewID(9); }},
    };
    for (const auto& [what, edit] : edits) {
        SCOPED_TRACE(what);
        TQMRNetwork net;
        sevenWorks(net);
        net.SetSmallWidth(40);
        TBackingImage backing(QSize(860, 420));
        RenderNetwork(backing, net);
        const QImage before = backing.Image().copy();
        edit(net);
        RenderNetwork(backing, net);
        const QImage kept = backing.Image().copy();
        EXPECT_NE(kept, before);
        // A file read starts the network afresh: the model is taken anew.
        net.SetLoading(true);
        net.SetLoading(false);
        RenderNetwork(backing, net);
        EXPECT_EQ(kept, backing.Image());
    }
}

// Two networks built by the same steps have the same edit counts: painting one after the other
// must not show the first one's drawing model.
TEST(NetworkScreen, APaintOfAnotherNetworkTakesItsOwnModel) {
    TQMRNetwork first, second;
    sevenWorks(first);
    sevenWorks(second);
    first.Works().GetItem(4)->SetCaption("基础垫层");
    second.Works().GetItem(4)->SetCaption("基础承台");
    first.Nodes().GetItem(2)->SetNodeY(105);
    second.Nodes().GetItem(3)->SetNodeY(105);
    TBackingImage backing(QSize(860, 420));
    RenderNetwork(backing, first);
    const QImage firstImage = backing.Image().copy();
    RenderNetwork(backing, second);
    const QImage secondImage = backing.Image().copy();
    // A file read starts the network afresh: the model is taken anew.
    second.SetLoading(true);
    second.SetLoading(false);
    RenderNetwork(backing, second);
    ASSERT_NE(firstImage, backing.Image());
    EXPECT_EQ(secondImage, backing.Image());
}

}  // namespace
