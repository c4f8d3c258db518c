#include <gtest/gtest.h>

#include <QDate>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <cmath>
#include <functional>

#include "canvas.h"
#include "netfixtures.h"
#include "netpages.h"
#include "netview.h"
#include "rounding.h"

namespace {

using namespace netfixtures;

// At 96 pixels per inch and the constructor values: 20 mm margins are 76 pixels, the frame
// 4 pixels, the ruler rows 16; without a caption the inner top is 76 + 2 * 4.
constexpr int kMargin = 76, kLLW = 4, kSH = 16, kInnerTop = kMargin + 2 * kLLW;
constexpr int kDayZeroX = kMargin + kLLW + 48;  // "工程进度" in the 12-pixel ruler font

bool isRed(const QImage& img, int x, int y) { return img.pixel(x, y) == qRgb(255, 0, 0); }
bool isBlack(const QImage& img, int x, int y) { return img.pixel(x, y) == qRgb(0, 0, 0); }
bool isWhite(const QImage& img, int x, int y) { return img.pixel(x, y) == qRgb(255, 255, 255); }

// Bounding box of the pixels in which two renders of the same size differ; empty when equal.
QRect difference(const QImage& a, const QImage& b) {
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) box |= QRect(x, y, 1, 1);
    return box;
}

QImage networkPage(const TQMRNetwork& net, int percent = 100) {
    QImage img;
    DrawNetworkPage(net, img, percent);
    return img;
}

TEST(NetworkPages, MarginsBecomePixelsAndSettersKeepTheirFloors) {
    EXPECT_EQ(LankPixels(20), 76);
    EXPECT_EQ(LankPixels(2), 8);
    EXPECT_EQ(LankPixels(5), 19);

    struct Case {
        const char* name;
        std::function<void(TQMRNetwork&, int)> set;
        std::function<int(const TQMRNetwork&)> get;
        int floor;
    };
    const Case cases[] = {
        {"LeftLank", &TQMRNetwork::SetLeftLank, &TQMRNetwork::LeftLank, 2},
        {"RightLank", &TQMRNetwork::SetRightLank, &TQMRNetwork::RightLank, 2},
        {"TopLank", &TQMRNetwork::SetTopLank, &TQMRNetwork::TopLank, 5},
        {"BottomLank", &TQMRNetwork::SetBottomLank, &TQMRNetwork::BottomLank, 2},
        {"LankLineWidth", &TQMRNetwork::SetLankLineWidth, &TQMRNetwork::LankLineWidth, 2},
        {"ScheduleHeight", &TQMRNetwork::SetScheduleHeight, &TQMRNetwork::ScheduleHeight, 5},
        {"ScheduleInterval", &TQMRNetwork::SetScheduleInterval, &TQMRNetwork::ScheduleInterval, 2},
    };
    for (const Case& c : cases) {
        TQMRNetwork net;
        c.set(net, c.floor - 1);
        EXPECT_EQ(c.get(net), c.floor) << c.name;
        c.set(net, -50);
        EXPECT_EQ(c.get(net), c.floor) << c.name;
        c.set(net, c.floor + 7);
        EXPECT_EQ(c.get(net), c.floor + 7) << c.name;
        EXPECT_FALSE(net.Modified) << c.name;
    }
}

TEST(NetworkPages, EachSettingChangesThePageSizeByItsOwnTerm) {
    TQMRNetwork base;
    sevenWorks(base);
    const int w = BitMapWidth(base), h = BitMapHeight(base);
    const int w1 = hBitMapWidth1(base), h1 = BitMapHeight1(base);

    TQMRNetwork noDuty;
    sevenWorks(noDuty);
    noDuty.SetShowDuty(false);
    EXPECT_EQ(w - BitMapWidth(noDuty), 200);
    EXPECT_EQ(w1 - hBitMapWidth1(noDuty), 200);
    EXPECT_EQ(hBitMapWidth(base) - hBitMapWidth(noDuty), 200);
    EXPECT_EQ(BitMapHeight(noDuty), h);

    // The caption's height is measured in the ruler font whatever the caption says.
    TQMRNetwork titled;
    sevenWorks(titled);
    titled.SetCaption("基础工程网络计划");
    EXPECT_EQ(BitMapHeight(titled), h);
    EXPECT_EQ(BitMapHeight1(titled), h1);

    // The progress ruler is always drawn but counted only when chosen.
    TQMRNetwork noSchedule;
    sevenWorks(noSchedule);
    noSchedule.SetTopStyle(styleBit(tsMoon) | styleBit(tsDay));
    EXPECT_EQ(h - BitMapHeight(noSchedule), kSH);
    EXPECT_EQ(h1 - BitMapHeight1(noSchedule), kSH);

    // Margins: 30 mm is 114 pixels.
    TQMRNetwork wide;
    sevenWorks(wide);
    wide.SetLeftLank(30);
    wide.SetBottomLank(30);
    EXPECT_EQ(BitMapWidth(wide) - w, 114 - 76);
    EXPECT_EQ(BitMapHeight(wide) - h, 114 - 76);
}

TEST(NetworkPages, LanesAndRealWorksSetThePageHeights) {
    // One node on lane 101: the lane term is 2 lanes; lanes 101 to 105 make it 6.
    TQMRNetwork one;
    TQMRNetwork five;
    build(five, {{101, 0}, {105, 0}, {101, 0}}, {{1, 2, 3, "上"}, {2, 3, 4, "下"}});
    EXPECT_EQ(BitMapHeight(five) - BitMapHeight(one), 4 * 40);

    // Ten works of which three are dummies: seven rows of 20 pixels.
    TQMRNetwork ten;
    std::vector<std::pair<int, double>> nodes(11, {101, 0});
    std::vector<WorkSpec> works;
    for (int i = 1; i <= 10; ++i) works.push_back({i, i + 1, i % 3 == 0 ? 0.0 : 2.0, "工序"});
    build(ten, nodes, works);
    EXPECT_EQ(BitMapHeight1(ten) - BitMapHeight1(one), 7 * 20);
    EXPECT_EQ(hBitMapHeight(ten) - hBitMapHeight(one), 10 * 20);
}

TEST(NetworkPage, DayZeroLineRunsBetweenTheTopAndBottomRulerRows) {
    struct Case {
        TTableTopStyles top, bottom;
        int topRowsDrawn, bottomRowsDrawn;
    };
    const Case cases[] = {
        {styleBit(tsSchedule) | styleBit(tsMoon) | styleBit(tsDay),
         styleBit(tsSchedule) | styleBit(tsMoon) | styleBit(tsDay), 3, 3},
        {styleBit(tsSchedule) | styleBit(tsMoon), styleBit(tsSchedule) | styleBit(tsMoon), 2, 2},
        // Without tsSchedule the progress ruler still stands on top.
        {styleBit(tsMoon) | styleBit(tsDay), styleBit(tsSchedule), 3, 1},
    };
    for (const Case& c : cases) {
        TQMRNetwork net;
        sevenWorks(net);
        net.SetTopStyle(c.top);
        net.SetBottomStyle(c.bottom);
        const QImage img = networkPage(net);
        const int yTop = kInnerTop + c.topRowsDrawn * kSH;
        const int yBot = img.height() - kMargin - kLLW - c.bottomRowsDrawn * kSH;
        EXPECT_TRUE(isRed(img, kDayZeroX, yTop + 1)) << c.topRowsDrawn;
        EXPECT_TRUE(isRed(img, kDayZeroX, yBot)) << c.bottomRowsDrawn;
        EXPECT_FALSE(isRed(img, kDayZeroX, yTop - 2));
        EXPECT_FALSE(isRed(img, kDayZeroX, yBot + 2));
        // The arrowheads' bases, 10 pixels in.
        EXPECT_TRUE(isRed(img, kDayZeroX - 4, yTop + 10));
        EXPECT_TRUE(isRed(img, kDayZeroX + 4, yBot - 10));
        // The end line at x(15 days), two blank days of a node offset included.
        EXPECT_EQ(img.pixel(kDayZeroX + 170, (yTop + yBot) / 2), qRgb(0, 0x80, 0));
    }
}

TEST(NetworkPage, FirstLaneIsDrawnTwoLinePositionsBelowTheTopRulers) {
    TQMRNetwork net;
    onPaper(net);
    net.SetTopLineID(103);  // a scrolled screen does not move the page
    net.SetStartJinDu(4);
    build(net, {{101, 0}, {105, 0}, {101, 0}}, {{1, 2, 3, "上"}, {2, 3, 4, "下"}});
    const QImage img = networkPage(net);
    const int yTop = kInnerTop + 3 * kSH;
    // The first node's circle (radius 10, centre 80 below) is the first thing under the
    // day-0 arrowhead in a column just right of the line.
    int first = -1;
    for (int y = yTop + 12; y < yTop + 120 && first < 0; ++y)
        if (!isWhite(img, kDayZeroX + 3, y)) first = y;
    EXPECT_GE(first, yTop + 80 - 11);
    EXPECT_LE(first, yTop + 80 - 8);
}

TEST(NetworkPage, RenderingLeavesTheNetworkAsItWas) {
    struct CountingHost : TNetworkHost {
        int repaints = 0;
        void Invalidate() override { ++repaints; }
        void NodeChanged(TNodeItem*) override { ++repaints; }
        void WorkChanged(TWorkItem*) override { ++repaints; }
    } host;
    TQMRNetwork net;
    sevenWorks(net);
    net.SetTopLineID(103);
    net.SetStartJinDu(4);
    net.Modified = false;
    net.SetHost(&host);
    QImage img;
    DrawNetworkPage(net, img, 100);
    DrawBarChartPage(net, img, 100);
    QPicture pic;
    DrawNetworkMetafile(net, pic, 100);
    net.SetHost(nullptr);
    EXPECT_EQ(net.TopLineID(), 103);
    EXPECT_EQ(net.StartJinDu(), 4);
    EXPECT_FALSE(net.Modified);
    EXPECT_EQ(host.repaints, 0);
}

TEST(NetworkPage, HalfScaleHalvesTheBitmapAndTheDrawing) {
    TQMRNetwork net;
    sevenWorks(net);
    const QImage full = networkPage(net);
    const QImage half = networkPage(net, 50);
    EXPECT_EQ(half.width(), BitMapWidth(net) / 2);
    EXPECT_EQ(half.height(), BitMapHeight(net) / 2);
    const int yMid = (kInnerTop + 3 * kSH + 120) / 2;
    EXPECT_TRUE(isRed(half, kDayZeroX / 2, yMid));
    // The frame's outer edge at 76 + 2 - 2 becomes 38.
    EXPECT_TRUE(isBlack(half, 38, half.height() / 2));
    EXPECT_TRUE(isWhite(half, 35, half.height() / 2));
    EXPECT_EQ(full.size(), QSize(BitMapWidth(net), BitMapHeight(net)));
}

TEST(NetworkPage, TitleMovesTheFrameDownAndIsCentred) {
    TQMRNetwork net;
    sevenWorks(net);
    const QImage plain = networkPage(net);
    // Without a caption the rule sits on the top margin.
    EXPECT_TRUE(isBlack(plain, plain.width() / 2, kMargin));
    EXPECT_TRUE(isWhite(plain, plain.width() / 2, kMargin - 2));

    net.SetCaption("基础");
    const QImage titled = networkPage(net);
    const int h = 24;  // "宋体" 18
    EXPECT_TRUE(isBlack(titled, titled.width() / 2, kMargin + h + h / 2));
    const QRect title = difference(plain, titled);
    QRect caption;
    for (int y = kMargin; y < kMargin + h; ++y)
        for (int x = 0; x < titled.width(); ++x)
            if (!isWhite(titled, x, y)) caption |= QRect(x, y, 1, 1);
    ASSERT_FALSE(caption.isEmpty());
    EXPECT_NEAR(caption.center().x(), titled.width() / 2, 2);
    EXPECT_GE(caption.top(), kMargin);
    EXPECT_GT(title.height(), h);  // the whole page moved down
}

// Title block of the network page: Bx = W - 76 - 4 - 200, B = H - 80, rows of 16 + 4.
struct Block {
    int bx, b;
    explicit Block(const QImage& img) : bx(img.width() - kMargin - kLLW - 200), b(img.height() - kMargin - kLLW) {}
    int rowLine(int i) const { return i == 0 ? b : b - i * 20 - 4; }
    // The text box of a row (1 title ... 5 bottom) and column (1..4; 0 the whole row).
    QRect cell(int row, int col) const {
        const int upper = rowLine(6 - row) + 2, lower = row == 5 ? b - 4 : rowLine(5 - row);
        const int left = col == 0 ? bx + 2 : bx + (col - 1) * 50 + 2;
        const int right = col == 0 ? bx + 198 : bx + col * 50;
        return QRect(QPoint(left, upper), QPoint(right - 1, lower - 1));
    }
};

TEST(NetworkPage, TitleBlockHasItsRulesAndEachNameInItsCell) {
    TQMRNetwork net;
    sevenWorks(net);
    const QImage img = networkPage(net);
    const Block blk(img);
    for (int i = 1; i <= 5; ++i) EXPECT_TRUE(isBlack(img, blk.bx + 25, blk.rowLine(i))) << i;
    EXPECT_TRUE(isBlack(img, blk.bx, (kInnerTop + blk.b) / 2));  // separator from the top
    EXPECT_TRUE(isBlack(img, blk.bx + 50, blk.b - 5));            // columns 1 and 2 reach B
    EXPECT_TRUE(isBlack(img, blk.bx + 100, blk.b - 5));
    EXPECT_TRUE(isBlack(img, blk.bx + 150, blk.rowLine(2)));      // column 3 stops above row 5
    EXPECT_TRUE(isWhite(img, blk.bx + 150, blk.b - 5));

    struct Case {
        void (TQMRNetwork::*set)(const QString&);
        int row, col;
    };
    const Case cases[] = {
        {&TQMRNetwork::SetDutyName, 1, 0},     {&TQMRNetwork::SetDutyEngineer, 2, 2},
        {&TQMRNetwork::SetDutyPlot, 3, 2},     {&TQMRNetwork::SetDutyAuditing, 4, 2},
        {&TQMRNetwork::SetDutyCollate, 5, 2},
    };
    for (const Case& c : cases) {
        TQMRNetwork named;
        sevenWorks(named);
        (named.*c.set)("张工");
        const QRect changed = difference(img, networkPage(named));
        ASSERT_FALSE(changed.isEmpty()) << c.row;
        EXPECT_TRUE(blk.cell(c.row, c.col).contains(changed)) << c.row << "," << c.col;
        EXPECT_NEAR(changed.center().x(), blk.cell(c.row, c.col).center().x(), 2) << c.row;
    }
}

// Every text of the title block shows whole: inside the part of its cell that no rule covers,
// with a clear pixel all round, and not clipped at the edges.
TEST(NetworkPage, TitleBlockTextsShowWholeInTheirCells) {
    TQMRNetwork net;
    sevenWorks(net);
    net.SetStartDate(QDate(1899, 12, 30).daysTo(QDate(2027, 3, 5)));
    net.SetDutyName("第一建筑工程公司第三项目经理部施工技术科");  // wider than the block
    net.SetDutyEngineer("欧阳建国");
    net.SetDutyPlot("李明");
    net.SetDutyAuditing("赵强");
    net.SetDutyCollate("司马光明");
    for (int percent : {100, 200}) {
        const QImage img = networkPage(net, percent);
        const Block blk(networkPage(net));
        // The clear part of a cell at 100 percent: rules are 4 pixels wide, centred on their line.
        auto clearPart = [&](int row, int col) {
            const QRect c = blk.cell(row, col);
            const int right = col >= 1 && col <= 3 ? c.right() - 2 : c.right();
            const int bottom = row == 5 ? c.bottom() : c.bottom() - 2;
            return QRect(QPoint(c.left(), c.top()), QPoint(right, bottom));
        };
        struct Cell {
            int row, col;
        };
        const Cell cells[] = {{1, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {3, 1}, {3, 2}, {3, 3}, {3, 4},
                              {4, 1}, {4, 2}, {4, 3}, {4, 4}, {5, 1}, {5, 2}};
        const double k = percent / 100.0;
        for (const Cell& c : cells) {
            const QRect part = clearPart(c.row, c.col);
            const QRect scaled(QPoint(int(std::ceil(part.left() * k)), int(std::ceil(part.top() * k))),
                               QPoint(int((part.right() + 1) * k) - 1, int((part.bottom() + 1) * k) - 1));
            bool ink = false, edge = false;
            for (int y = scaled.top(); y <= scaled.bottom(); ++y)
                for (int x = scaled.left(); x <= scaled.right(); ++x) {
                    if (isWhite(img, x, y)) continue;
                    ink = true;
                    edge = edge || x == scaled.left() || x == scaled.right() || y == scaled.top() ||
                           y == scaled.bottom();
                }
            EXPECT_TRUE(ink) << percent << "% " << c.row << "," << c.col;
            EXPECT_FALSE(edge) << percent << "% " << c.row << "," << c.col;
        }
    }
}

TEST(NetworkPage, NotesAreWrappedAboveTheTitleBlock) {
    TQMRNetwork net;
    sevenWorks(net);
    const QImage img = networkPage(net);
    const Block blk(img);
    net.SetNetText({"1. 本工程基础采用钢筋混凝土独立基础，土方开挖后应及时验槽。", "2. A&B 两段流水施工。"});
    const QRect changed = difference(img, networkPage(net));
    const QRect notes(QPoint(blk.bx + 8, kInnerTop + 8), QPoint(blk.bx + 196 - 1, blk.rowLine(5) - 2 - 1));
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_TRUE(notes.contains(changed));
    EXPECT_GE(changed.height(), 3 * 12);  // the long line wraps
}

TEST(NetworkPage, WithoutTheTitleBlockThereAreNoNotes) {
    TQMRNetwork net;
    sevenWorks(net);
    net.SetShowDuty(false);
    const QImage plain = networkPage(net);
    net.SetNetText({"说明"});
    net.SetDutyName("第一工程公司");
    EXPECT_TRUE(difference(plain, networkPage(net)).isEmpty());
}

TEST(NetworkMetafile, RecordsThePageAtItsScaleWithoutABackground) {
    TQMRNetwork net;
    sevenWorks(net);
    QPicture pic;
    DrawNetworkMetafile(net, pic, 50);
    EXPECT_EQ(pic.boundingRect(), QRect(0, 0, BitMapWidth(net) / 2, BitMapHeight(net) / 2));
    QImage img(pic.boundingRect().size(), QImage::Format_RGB32);
    img.fill(qRgb(255, 255, 0));
    {
        QPainter p(&img);
        p.drawPicture(0, 0, pic);
    }
    EXPECT_EQ(img.pixel(5, 5), qRgb(255, 255, 0));
    EXPECT_TRUE(isBlack(img, 38, img.height() / 2));
}

// Works of the bar chart: a lagged and an overlapping work after a first one.
void barFixture(TQMRNetwork& net) {
    onPaper(net);
    build(net, {{101, 0}, {101, 0}, {101, 0}, {103, 0}, {101, 0}},
          {{1, 2, 4, "挖土"},
           {2, 3, 3, "垫层", 2},
           {2, 4, 5, "砌砖", 0, 1},
           {3, 5, 0, ""},
           {4, 5, 2, "回填"}});
}

TEST(BarChartPage, BarsRunFromTheStartNodesEarlyTimeForTheDuration) {
    TQMRNetwork net;
    barFixture(net);
    QImage img;
    DrawBarChartPage(net, img, 100);
    EXPECT_EQ(img.size(), QSize(hBitMapWidth1(net), BitMapHeight1(net)));
    img.save(NETDRAW_PNG_DIR "/netpage_bars_small.png");

    // Column edges in the table font: the default face at size 9.
    QImage probe(1, 1, QImage::Format_RGB32);
    TCanvas m(&probe);
    m.Font().SetSize(9);
    const int c4 = m.TextWidth("序 号") + m.TextWidth("工作编号 ") + 2 * m.TextWidth("工作名称") +
                   m.TextWidth("持续天数 ");
    const int x0 = kMargin + c4;
    const int body = kInnerTop + 4 * kSH - 1;  // three top rows and the "工程进度" row
    struct Bar {
        int row;
        double from, to;  // days
    };
    // In the sorted collection order: 砌砖 (overlap 1) and 垫层 (lag 2) both start at day 4
    // and keep their durations; the dummy has no row, so 回填 is the fourth.
    const Bar bars[] = {{0, 0, 4}, {1, 4, 9}, {2, 4, 7}, {3, 8, 10}};
    for (const Bar& b : bars) {
        const int y = body + 20 * b.row + 10;
        const int left = x0 + int(b.from * 10), right = x0 + int(b.to * 10);
        EXPECT_TRUE(isBlack(img, left, y)) << b.row;
        EXPECT_TRUE(isBlack(img, right - 1, y)) << b.row;
        EXPECT_FALSE(isBlack(img, left - 2, y)) << b.row;
        EXPECT_FALSE(isBlack(img, right + 1, y)) << b.row;
        // Backward-diagonal hatching inside.
        int hatch = 0;
        for (int x = left + 1; x < right - 1; ++x) hatch += isBlack(img, x, y);
        EXPECT_GT(hatch, 0) << b.row;
        EXPECT_LT(hatch, right - left - 2) << b.row;
    }
    // No fifth row.
    EXPECT_TRUE(isWhite(img, x0 + 15, body + 20 * 4 + 10));
}

TEST(Pages, SmallAndFlowLineNetworksAsPictures) {
    TQMRNetwork seven;
    sevenWorks(seven);
    seven.SetCaption("基础工程网络计划");
    seven.SetDutyName("第一建筑工程公司");
    seven.SetDutyEngineer("王工");
    seven.SetDutyPlot("李明");
    seven.SetDutyAuditing("赵强");
    seven.SetDutyCollate("陈平");
    seven.SetNetText({"1. 基础采用独立基础。", "2. 回填土分层夯实，每层不超过300mm。"});
    QImage img;
    DrawNetworkPage(seven, img, 100);
    img.save(NETDRAW_PNG_DIR "/netpage_seven_works.png");
    DrawBarChartPage(seven, img, 100);
    img.save(NETDRAW_PNG_DIR "/netpage_seven_works_bars.png");

    TQMRNetwork flow;
    flowLine(flow, 4, {"支模板", "绑钢筋", "浇混凝土"});
    flow.SetCaption("主体结构流水施工网络计划");
    flow.SetBottomStyle(styleBit(tsSchedule) | styleBit(tsMoon));
    DrawNetworkPage(flow, img, 100);
    img.save(NETDRAW_PNG_DIR "/netpage_flow_line.png");
    EXPECT_FALSE(img.isNull());
    DrawBarChartPage(flow, img, 100);
    img.save(NETDRAW_PNG_DIR "/netpage_flow_line_bars.png");
    EXPECT_FALSE(img.isNull());
}

}  // namespace

namespace {

TEST(NetworkPages, OddSettingsStillGiveAPageOrNone) {
    struct Case {
        const char* what;
        std::function<void(TQMRNetwork&)> set;
    };
    // A page too large to hold leaves no image; none of these may crash.
    const Case cases[] = {
        {"an empty network", [](TQMRNetwork&) {}},
        {"a negative title block width", [](TQMRNetwork& n) { sevenWorks(n); n.SetDutyWidth(-5000); }},
        {"huge margins", [](TQMRNetwork& n) { sevenWorks(n); n.SetLeftLank(200000000); }},
    };
    for (const Case& c : cases) {
        TQMRNetwork net;
        c.set(net);
        QImage page, bars;
        DrawNetworkPage(net, page, 100);
        DrawBarChartPage(net, bars, 100);
        if (!page.isNull()) {
            EXPECT_EQ(page.size(), QSize(BitMapWidth(net), BitMapHeight(net))) << c.what;
        }
        QImage zero;
        DrawNetworkPage(net, zero, 0);
        EXPECT_TRUE(zero.isNull()) << c.what;
    }
}

}  // namespace
