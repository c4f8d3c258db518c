#include <gtest/gtest.h>

#include <QImage>

#include "canvas.h"
#include "netview.h"

namespace {

struct WorkSpec {
    int from, to;
    double d;
    const char* caption;
    double lag = 0, overlap = 0;
    bool horizontalLine = true;
};

// Builds the network inside one update bracket per collection, so it is scheduled once, and
// lays out its offsets as an edit would.
void build(TQMRNetwork& net, const std::vector<std::pair<int, double>>& nodes,
           const std::vector<WorkSpec>& works) {
    net.Nodes().BeginUpdate();
    net.Works().BeginUpdate();
    net.Nodes().GetItem(0)->SetNodeY(nodes[0].first);
    for (size_t i = 1; i < nodes.size(); ++i) net.AddNode(nodes[i].first, nodes[i].second);
    for (const WorkSpec& s : works) {
        TWorkItem* w = net.Works().Add();
        w->SetPriorNode(s.from);
        w->SetNextNode(s.to);
        w->SetContinueTime(s.d);
        w->SetCaption(QString::fromUtf8(s.caption));
        w->SetDiapause(s.lag);
        w->SetParallelTime(s.overlap);
        w->SetHorizontalLine(s.horizontalLine);
    }
    net.Works().EndUpdate();
    net.Nodes().EndUpdate();
    net.Recompute();
    net.UpdateOffsetZones();
}

void onPaper(TQMRNetwork& net) {
    net.SetColor(clWhite);
    net.SetStartDate(QDate(1899, 12, 30).daysTo(QDate(2003, 12, 22)));
    net.SetRecessDate(recessBit(rdSunday));
}

// Seven works of a foundation job: key chain 挖土-基础-回填土, a lag, an overlap, a dummy,
// free float, a node offset of two days and a line that crosses another.
void sevenWorks(TQMRNetwork& net) {
    onPaper(net);
    build(net, {{101, 0}, {101, 0}, {103, 0}, {101, 2}, {107, 0}, {101, 0}},
          {
              {1, 2, 4, "挖土"},
              {1, 3, 3, "支模板"},
              {3, 4, 2, "钢筋", 1, 0, false},
              {2, 5, 4.5, "预埋件", 0, 1},
              {2, 4, 6, "基础"},
              {5, 6, 0, ""},
              {4, 6, 5, "回填土"},
          });
}

// A flow line: each section's processes in a row on its own lane, each crew moving down to
// the next section when it is free (dummies).
void flowLine(TQMRNetwork& net, int sections, const std::vector<QString>& processes) {
    onPaper(net);
    const int p = int(processes.size());
    std::vector<std::pair<int, double>> nodes;
    auto id = [p](int g, int j) { return 1 + g * (p + 1) + j; };
    for (int g = 0; g < sections; ++g)
        for (int j = 0; j <= p; ++j) nodes.push_back({101 + 2 * g, 0});
    std::vector<QByteArray> names;
    for (const QString& s : processes) names.push_back(s.toUtf8());
    std::vector<WorkSpec> works;
    for (int g = 0; g < sections; ++g)
        for (int j = 0; j < p; ++j) {
            works.push_back({id(g, j), id(g, j + 1), double(2 + (j * 5 + g * 3) % 4),
                             names[size_t(j)].constData()});
            if (g > 0) works.push_back({id(g - 1, j + 1), id(g, j), 0, ""});
        }
    build(net, nodes, works);
}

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

}  // namespace
