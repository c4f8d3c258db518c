// Renders the output sheets of a 1,000-work flow-line network of about 500 days at 100 %:
// the network page and the bar chart as bitmaps, the network page as a recorded picture (what
// the thumbnail redraws after every edit). A plain baseline does the same work with bare
// QPainter calls: fill the sheet, draw every work's polyline, every node's circle and number.
#include <sys/resource.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "app.h"
#include "canvas.h"
#include "flowline_net.h"
#include "netpages.h"
#include "netview.h"

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}


// The same work with bare QPainter calls on a device: white sheet, polylines, circles, numbers.
void plainPage(QPaintDevice* device, const TQMRNetwork& net, QSize size, bool fill) {
    const TNetDrawing drawing = DrawingOf(net);
    TTimeScale scale = TimeScaleOf(net);
    scale.SetTopLineID(net.GetMinLane());
    TNetworkPainter geometry(drawing, scale);
    QPainter p(device);
    if (fill) p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    p.setPen(QPen(Qt::black, 4));
    p.drawRect(80, 80, size.width() - 160, size.height() - 160);
    p.setPen(QPen(Qt::blue, 1));
    for (size_t w = 0; w < drawing.works.size(); ++w) {
        const TPointList pts = geometry.WorkPolyline(int(w));
        QPolygon poly;
        for (const TPoint& pt : pts) poly << QPoint(pt.X + 150, pt.Y + 150);
        p.drawPolyline(poly);
    }
    p.setFont(toQFont(TFont()));
    for (size_t n = 0; n < drawing.nodes.size(); ++n) {
        const TPoint c = geometry.NodePoint(int(n));
        p.drawEllipse(QPoint(c.X + 150, c.Y + 150), 10, 10);
        p.drawText(QRect(c.X + 140, c.Y + 140, 20, 20), Qt::AlignCenter, QString::number(drawing.nodes[n].number));
    }
}

struct Timing {
    double median, worst, first;
};
// The first run allocates the page and warms the fonts; the median is of re-renders at the
// same size, as the preview does when it redraws.
Timing time(const std::function<void()>& work, int runs = 7) {
    const auto t0 = Clock::now();
    work();
    const double first = msSince(t0);
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto a = Clock::now();
        work();
        ms.push_back(msSince(a));
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back(), first};
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    platform::installFontSubstitutions();
    TQMRNetwork net;
    buildFlowLine(net, 10, 53, 2);
    net.SetCaption("主体结构流水施工网络计划");
    std::printf("network: %d works, %d nodes, %.1f days\n", net.Works().Count(), net.Nodes().Count(),
                double(net.GetProjectDuration()));

    if (argc > 1 && QByteArray(argv[1]) == "--picture-only") {  // for profiling
        QPicture picture;
        const Timing t = time([&] { DrawNetworkMetafile(net, picture, 100); }, 30);
        std::printf("recorded page: median %.1f ms, %lld bytes\n", t.median, (long long)picture.size());
        return 0;
    }
    const long rssBefore = peakRssKb();
    QImage page;
    const Timing netPage = time([&] { DrawNetworkPage(net, page, 100); });
    const long rssAfterPage = peakRssKb();
    const double pageMb = double(page.sizeInBytes()) / (1024.0 * 1024.0);
    page.save("netpages_bench_network.png");
    const QSize netSize = page.size();

    QImage bars;
    const Timing barPage = time([&] { DrawBarChartPage(net, bars, 100); });
    bars.save("netpages_bench_bars.png");

    QPicture picture;
    const Timing recorded = time([&] { DrawNetworkMetafile(net, picture, 100); });

    QImage plain(netSize, QImage::Format_RGB32);
    const Timing plainBitmap = time([&] { plainPage(&plain, net, netSize, true); });
    QPicture plainPicture;
    const Timing plainRecorded = time([&] {
        plainPicture = QPicture();
        plainPage(&plainPicture, net, netSize, false);
    });

    std::printf("network page %dx%d:   median %6.1f ms, worst %6.1f ms  (plain QPainter %6.1f ms, ratio %.1f)\n",
                netSize.width(), netSize.height(), netPage.median, netPage.worst, plainBitmap.median,
                netPage.median / plainBitmap.median);
    std::printf("bar chart %dx%d:     median %6.1f ms, worst %6.1f ms\n", bars.width(), bars.height(),
                barPage.median, barPage.worst);
    std::printf("first renders (page allocated, fonts cold): network page %.1f ms, bar chart %.1f ms, recorded page %.1f ms\n",
                netPage.first, barPage.first, recorded.first);
    std::printf("recorded page:            median %6.1f ms, worst %6.1f ms  (plain QPainter %6.1f ms, ratio %.1f)\n",
                recorded.median, recorded.worst, plainRecorded.median, recorded.median / plainRecorded.median);
    std::printf("peak memory: page bitmap %.1f MB, peak RSS grew %.1f MB while rendering it\n", pageMb,
                double(rssAfterPage - rssBefore) / 1024.0);
    return 0;
}
