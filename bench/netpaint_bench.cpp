// Paints the visible part of a 10,000-work flow-line network into a 1920 x 1080 backing image
// and prints how long one paint takes, beside a plain baseline: the same figures drawn with
// QPainter's own primitives into an image of the same size. Each view reports its first paint
// after load (a fresh process), its first paint after an edit and its warm repaint, each beside
// the baseline's own first and warm replay.
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app.h"
#include "canvas.h"
#include "first_paint.h"
#include "flowline_net.h"
#include "native_replay.h"
#include "netview.h"

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

struct View {
    const char* what;
    int smallWidth, startJinDu, topLine;
};

// The views of the network: its start, and its middle at three scales.
std::vector<View> viewsOf(const TQMRNetwork& net) {
    // The middle of the network: a node half way down the node order, near the top left.
    const int mid = net.Nodes().Count() / 2;
    const int midDay = int(net.EarlyTimes[size_t(mid)]) - 10;
    const int midLane = net.Nodes().GetItem(mid)->NodeY() - 2;
    return {
        {"start, 10 px a day", 20, 0, 100},
        {"middle, 10 px a day", 20, midDay, midLane},
        {"middle, 5 px a day", 10, midDay, midLane},
        {"middle, 20 px a day", 40, midDay, midLane},
    };
}

void show(TQMRNetwork& net, const View& v) {
    net.SetSmallWidth(v.smallWidth);
    net.SetStartJinDu(v.startJinDu);
    net.SetTopLineID(v.topLine);
}

// What the paint draws, as QPainter's own figures.
NativeReplay nativeOf(const TQMRNetwork& net, QSize size) {
    return NativeReplay(size, [&](TCanvas& canvas) {
        const TRect all{0, 0, size.width(), size.height()};
        canvas.SetClipRect(all);
        PaintNetworkScreen(canvas, net, all, all.Width(), true);
    });
}

// An edit a planner makes: a longer work early in the network moves the works after it.
void edit(TQMRNetwork& net, int round) {
    TWorkItem* w = net.Works().GetItem(round % 7);
    w->SetContinueTime(w->ContinueTime() + 1);
    net.Recompute();
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    platform::installFontSubstitutions();
    const auto first = firstpaint::request(argc, argv);
    TQMRNetwork net;
    net.SetColor(clWhite);
    const auto t0 = Clock::now();
    buildFlowLine(net, 500, 10);
    const double scheduled = msSince(t0);
    const std::vector<View> views = viewsOf(net);
    const QSize size(1920, 1080);
    if (first) {
        show(net, views[size_t(first->scene)]);
        // Both sides start from the same state: the view recorded, nothing painted. (The
        // recording took the drawing model, which ours then finds; building it is timed below.)
        const NativeReplay recording = nativeOf(net, size);
        QImage plain(size, QImage::Format_RGB32);
        if (first->side == firstpaint::Side::Native) return firstpaint::answer([&] { recording.replay(plain); });
        TBackingImage backing(size);
        return firstpaint::answer([&] { RenderNetwork(backing, net); });
    }
    std::printf("network: %d works, %d nodes, scheduled in %.0f ms\n", net.Works().Count(), net.Nodes().Count(),
                scheduled);

    TBackingImage backing(size);
    for (size_t vi = 0; vi < views.size(); ++vi) {
        const View& v = views[vi];
        const firstpaint::Cold cold = firstpaint::measureBoth(int(vi));
        show(net, v);
        const NativeReplay recording = nativeOf(net, size);
        QImage plain(size, QImage::Format_RGB32);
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
        char title[160];
        std::snprintf(title, sizeof title, "paint 1920x1080, %s (%zu calls); warm: medians, ours worst %.1f ms",
                      v.what, recording.calls(), ms.back());
        firstpaint::report(title, cold, median, plainMedian);
        backing.Image().save(QString("netdraw_bench_%1_%2.png").arg(v.smallWidth).arg(v.startJinDu));
        plain.save(QString("netdraw_bench_%1_%2_plain.png").arg(v.smallWidth).arg(v.startJinDu));
        // The first paint after an edit, beside the first replay of the edited figures; the
        // best of a few edits.
        double afterEdit = 1e18, plainAfterEdit = 1e18;
        for (int round = 0; round < 5; ++round) {
            edit(net, round);
            auto a = Clock::now();
            RenderNetwork(backing, net);
            afterEdit = std::min(afterEdit, msSince(a));
            // Recorded after our paint: the recording takes the drawing model anew itself.
            const NativeReplay edited = nativeOf(net, size);
            a = Clock::now();
            edited.replay(plain);
            plainAfterEdit = std::min(plainAfterEdit, msSince(a));
        }
        std::printf("  after an edit %6.2f ms, native first %8.2f ms, ratio %.2f (target <= 1.3)\n", afterEdit,
                    plainAfterEdit, afterEdit / plainAfterEdit);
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
