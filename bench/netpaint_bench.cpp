// Paints the visible part of a 10,000-work flow-line network into a 1920 x 1080 backing image
// and prints how long one paint takes, beside a plain baseline: the same figures drawn with
// QPainter's own primitives into an image of the same size.
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app.h"
#include "canvas.h"
#include "flowline_net.h"
#include "netview.h"
#include "native_replay.h"

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}


}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    platform::installFontSubstitutions();
    TQMRNetwork net;
    net.SetColor(clWhite);
    const auto t0 = Clock::now();
    buildFlowLine(net, 500, 10);
    std::printf("network: %d works, %d nodes, scheduled in %.0f ms\n", net.Works().Count(),
                net.Nodes().Count(), msSince(t0));

    // The middle of the network: a node half way down the node order, near the top left.
    const int mid = net.Nodes().Count() / 2;
    const int midDay = int(net.EarlyTimes[size_t(mid)]) - 10;
    const int midLane = net.Nodes().GetItem(mid)->NodeY() - 2;
    TBackingImage backing(QSize(1920, 1080));
    struct View {
        const char* what;
        int smallWidth, startJinDu, topLine;
    } views[] = {
        {"start, 10 px a day", 20, 0, 100},
        {"middle, 10 px a day", 20, midDay, midLane},
        {"middle, 5 px a day", 10, midDay, midLane},
        {"middle, 20 px a day", 40, midDay, midLane},
    };
    for (const View& v : views) {
        net.SetSmallWidth(v.smallWidth);
        net.SetStartJinDu(v.startJinDu);
        net.SetTopLineID(v.topLine);
        // The baseline: what the paint draws, as QPainter's own figures.
        NativeReplay recording(backing.Size(), [&](TCanvas& canvas) {
            const TRect all{0, 0, backing.Size().width(), backing.Size().height()};
            canvas.SetClipRect(all);
            PaintNetworkScreen(canvas, net, all, all.Width(), true);
        });
        QImage plain(backing.Size(), QImage::Format_RGB32);
        RenderNetwork(backing, net);  // fonts and glyph caches warm up
        recording.replay(plain);
        // Paint and baseline take turns, so that a busy machine slows both alike.
        std::vector<double> ms, plainMs;
        for (int i = 0; i < 15; ++i) {
            auto a = Clock::now();
            RenderNetwork(backing, net);
            ms.push_back(msSince(a));
            a = Clock::now();
            recording.replay(plain);
            plainMs.push_back(msSince(a));
        }
        std::sort(ms.begin(), ms.end());
        std::sort(plainMs.begin(), plainMs.end());
        const double median = ms[ms.size() / 2], plainMedian = plainMs[plainMs.size() / 2];
        std::printf("paint 1920x1080, %-20s median %6.1f ms, worst %6.1f ms; plain QPainter %6.1f ms "
                    "(%zu calls), ratio %.2f\n",
                    v.what, median, ms.back(), plainMedian, recording.calls(), median / plainMedian);
        backing.Image().save(QString("netdraw_bench_%1_%2.png").arg(v.smallWidth).arg(v.startJinDu));
        plain.save(QString("netdraw_bench_%1_%2_plain.png").arg(v.smallWidth).arg(v.startJinDu));
    }
    // What the first paint after a change adds: the drawing model of all works, built anew.
    std::vector<double> model;
    for (int i = 0; i < 15; ++i) {
        const auto a = Clock::now();
        const TNetDrawing d = DrawingOf(net);
        model.push_back(msSince(a));
        if (d.works.empty()) return 1;
    }
    std::sort(model.begin(), model.end());
    std::printf("after a change, building the drawing model of all works: median %.2f ms\n",
                model[model.size() / 2]);
    return 0;
}
