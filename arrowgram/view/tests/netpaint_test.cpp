#include <gtest/gtest.h>

#include <QImage>

#include "canvas.h"
#include "netpaint.h"
#include "rulers.h"

namespace {

TNetDrawWork work(int prior, int next, float d, const char* caption, float lag = 0,
                  float overlap = 0, bool horizontalLine = true, bool key = false) {
    TNetDrawWork w;
    w.prior = prior;
    w.next = next;
    w.duration = d;
    w.caption = QString::fromUtf8(caption);
    w.lag = lag;
    w.overlap = overlap;
    w.horizontalLine = horizontalLine;
    w.key = key;
    return w;
}

// Seven works of a foundation job, scheduled by hand: key chain 挖土-基础-回填土, a lag, an
// overlap, a dummy, free float, a node offset of two days and a line that crosses another.
TNetDrawing sevenWorks() {
    TNetDrawing d;
    d.nodes = {{101, 0, 0, 1}, {103, 3, 7, 2},  {101, 4, 4, 3},
               {107, 7.5f, 15, 4}, {101, 10, 10, 5}, {101, 15, 15, 6}};
    d.works = {
        work(0, 2, 4, "挖土", 0, 0, true, true),
        work(0, 1, 3, "支模板"),
        work(1, 4, 2, "钢筋", 1, 0, false),
        work(2, 3, 4.5f, "预埋件", 0, 1),
        work(2, 4, 6, "基础", 0, 0, true, true),
        work(3, 5, 0, ""),
        work(4, 5, 5, "回填土", 0, 0, true, true),
    };
    return d;
}

QImage paperImage(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

int countColour(const QImage& img, TColor c, QRect area = {}) {
    if (area.isNull()) area = img.rect();
    int n = 0;
    const QRgb want = qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += img.pixel(x, y) == want;
    return n;
}

void paint(QImage& img, const TNetDrawing& net, const TTimeScale& scale, bool own = false) {
    TCanvas canvas(&img);
    canvas.Brush().SetColor(clWhite);
    TRulerStyle ruler;
    ruler.font.SetName("宋体");
    ruler.font.SetSize(9);
    ruler.font.SetColor(0xFF0000);
    TWorkCalendar cal({2003, 12, 22}, recessBit(rdSunday));
    canvas.Font().Assign(ruler.font);
    const int label = canvas.TextWidth("工程进度");
    DrawScreenRulers(canvas, scale, cal, ruler,
                     styleBit(tsYear) | styleBit(tsMoon) | styleBit(tsDay) | styleBit(tsWeek),
                     img.width(), label);
    canvas.Brush().SetColor(clWhite);
    TNetworkPainter painter(net, scale);
    // Lane 100 at y 80, below the five ruler rows.
    painter.DrawWorks(canvas, {label, 40}, own);
    painter.DrawNodes(canvas, {label, 40}, own);
}

TEST(NetworkPainting, SevenWorkNetwork) {
    const TNetDrawing net = sevenWorks();
    TTimeScale scale;
    scale.SetOffsetTable({{10, 2}});
    scale.UpdateZones();
    QImage img = paperImage(640, 420);
    paint(img, net, scale);
    img.save(NETDRAW_PNG_DIR "/netdraw_seven_works_small.png");
    // The label column is 48 pixels wide in a 12-pixel font; day 0 stands there.
    // The end node's red flag, up right of node 6 at day 15 + 2 (x 48 + 170, lane 101 y 120).
    EXPECT_GT(countColour(img, 255, QRect(240, 102, 16, 16)), 30);
    // Key works are red and three pixels wide: 挖土 on lane 101 just after its start node.
    EXPECT_EQ(countColour(img, 255, QRect(60, 119, 6, 3)), 18);
    // Free float of 钢筋 is a green wave on lane 103 (y 200) from day 6 to its end node.
    EXPECT_GT(countColour(img, 0x008000, QRect(113, 199, 40, 3)), 20);

    // The same network at 20 pixels a day, to look at.
    scale.SetSmallWidth(40);
    scale.UpdateZones();
    QImage wide = paperImage(900, 440);
    paint(wide, net, scale);
    wide.save(NETDRAW_PNG_DIR "/netdraw_seven_works_painter.png");
}

// A normal work along lane 101 (listed first) from day 0 to `length`, and a key work straight
// down through it at `day`, drawn 10 pixels a day on a white ground.
QImage keyWorkCrossing(float length, float day) {
    TNetDrawing net;
    net.nodes = {{101, 0, 0, 1}, {101, length, length, 2}, {99, day, day, 3}, {103, day, day, 4}};
    net.works = {work(0, 1, length, ""), work(2, 3, 0.5f, "", 0, 0, true, true)};
    TTimeScale scale;
    QImage img = paperImage(int(10 * length) + 40, 200);
    TCanvas canvas(&img);
    canvas.Brush().SetColor(clWhite);
    TNetworkPainter(net, scale).DrawWorks(canvas, {0, 20}, false);
    return img;
}

TEST(NetworkPainting, KeyWorksAreDrawnFirstAndLaterWorksBridgeThem) {
    const QImage img = keyWorkCrossing(10, 5);
    // The crossing is at (50, 100): the key line runs through it unbroken (only the bridge
    // above passes over it).
    EXPECT_EQ(countColour(img, 255, QRect(49, 99, 3, 12)), 36);
    // The normal line stops 5 pixels either side and a half circle bridges the gap above.
    EXPECT_EQ(countColour(img, 0xFF0000, QRect(20, 100, 20, 1)), 20);
    EXPECT_EQ(countColour(img, 0xFF0000, QRect(46, 100, 3, 1)), 0);
    EXPECT_EQ(countColour(img, 0xFF0000, QRect(60, 100, 15, 1)), 15);
    EXPECT_GT(countColour(img, 0xFF0000, QRect(44, 93, 13, 6)), 4);
}

// A painter measures a caption font once and keeps the sizes while the font stays: a work in a
// large font of its own, drawn after one in the works' font, is laid out as if drawn alone.
TEST(NetworkPainting, AWorkInItsOwnFontAfterAnotherIsCaptionedAsWhenAlone) {
    TFont large;
    large.SetName("宋体");
    large.SetSize(28);
    TNetDrawWork big = work(2, 3, 10, "大字");
    big.font = &large;
    TNetDrawing both;
    both.nodes = {{101, 0, 0, 1}, {101, 10, 10, 2}, {107, 0, 0, 3}, {107, 10, 10, 4}};
    both.works = {work(0, 1, 10, "小字"), big};
    TNetDrawing alone = both;
    alone.works.erase(alone.works.begin());
    TTimeScale scale;
    QImage withOther = paperImage(320, 420), byItself = paperImage(320, 420);
    paint(withOther, both, scale);
    paint(byItself, alone, scale);
    // Lane 107 and the caption above it, well below lane 101.
    const QRect lane107(0, 240, 320, 180);
    EXPECT_GT(countColour(byItself, 0x008000, lane107), 0);
    EXPECT_EQ(withOther.copy(lane107), byItself.copy(lane107));
}

// Drawn works are found by the cells of a grid that their boxes cover: a crossing is bridged
// wherever it lies along a line that spans many cells, not only near the line's start.
TEST(NetworkPainting, ALongLineIsBridgedOverAKeyWorkAnywhereAlongIt) {
    for (int day : {5, 20, 35}) {
        SCOPED_TRACE(day);
        const QImage img = keyWorkCrossing(40, float(day));
        const int x = 10 * day;  // the crossing, on lane 101 at y 100
        EXPECT_EQ(countColour(img, 255, QRect(x - 1, 99, 3, 12)), 36);
        EXPECT_EQ(countColour(img, 0xFF0000, QRect(x - 4, 100, 3, 1)), 0);
        EXPECT_GT(countColour(img, 0xFF0000, QRect(x - 6, 93, 13, 6)), 4);
    }
}

TEST(NetworkPainting, SelectionIsCyanOnlyOnTheControlsOwnCanvas) {
    TNetDrawing net = sevenWorks();
    net.works[1].selected = true;
    net.nodes[1].selected = true;
    TTimeScale scale;
    QImage screen = paperImage(640, 360), page = paperImage(640, 360);
    paint(screen, net, scale, true);
    paint(page, net, scale, false);
    EXPECT_GT(countColour(screen, kSelectedColor), 40);
    EXPECT_EQ(countColour(page, kSelectedColor), 0);
}

TEST(NetworkPainting, PaintLimitedToAWindowMatchesTheFullPaintThere) {
    // Works far outside the window are skipped before their lines are built; whatever the
    // window, the pixels inside it must be those of the full paint.
    TNetDrawing net = sevenWorks();
    net.works[1].offset = -3;  // a line three lanes above its nodes
    net.works[3].offset = 2;
    net.works[0].offset = 5;  // and one five lanes below
    net.nodes.push_back({101, 15.5f, 15.5f, 7});  // a first leg shorter than the circle
    net.works.push_back(work(5, 6, 0.5f, "短"));
    net.works.push_back(work(6, 3, 0, ""));  // a dummy running back up and left
    TTimeScale scale;
    scale.SetOffsetTable({{10, 2}});
    scale.UpdateZones();
    const TPoint origin{48, 40};
    for (const QSize window : {QSize(13, 11), QSize(60, 40)})
        for (int y = 0; y < 420; y += window.height() - 3)
            for (int x = 0; x < 640; x += window.width() - 5) {
                const TRect clip{x, y, x + window.width(), y + window.height()};
                QImage full = paperImage(640, 420), part = paperImage(640, 420);
                for (QImage* img : {&full, &part}) {
                    TCanvas canvas(img);
                    canvas.SetClipRect(clip);
                    canvas.Brush().SetColor(clWhite);
                    const TRect* visible = img == &part ? &clip : nullptr;
                    TNetworkPainter painter(net, scale);
                    painter.DrawWorks(canvas, origin, false, visible);
                    painter.DrawNodes(canvas, origin, false, visible);
                }
                ASSERT_EQ(full, part) << "window at " << x << "," << y;
            }
}

}  // namespace
