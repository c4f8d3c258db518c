// Pen colour of every shape of a 10,000-shape plan changed through the style bar, in the real
// main window at 1920 x 1080, timed until the canvas has repainted. The baseline does the same
// change straight on the shapes and repaints the whole view once.
// Run with QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QElapsedTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <random>
#include <ctime>

#include "app.h"
#include "dialogservices.h"
#include "mainwindow.h"
#include "planemap.h"
#include "stylebars.h"

using namespace layoutpad;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    platform::installFontSubstitutions();
    TMainForm window;
    window.resize(1920, 1080);
    window.show();
    QApplication::processEvents();
    TPlaneMap* map = window.Plan;
    map->SetZoom(200);
    window.CenterPlan();
    QApplication::processEvents();

    // Mixed shapes over the whole plan: lines, ellipses, rectangles, rounded rectangles, arcs
    // and text boxes, a tenth of them rotated.
    std::mt19937 rng(11);
    const int w = map->CanvasWidth(), h = map->CanvasHeight();
    std::uniform_int_distribution<int> x(0, w - 60), y(0, h - 60), size(8, 60), kind(0, 5), turn(0, 9);
    const int kinds[] = {1, 2, 3, 4, 9, 7};
    for (int i = 0; i < 10000; ++i) {
        const TPoint a{x(rng), y(rng)};
        map->CreatePoints = {a, a};
        auto* m = map->AddToQmrMapComs(map->CreateMapCom(kinds[kind(rng)]));
        m->TrackPoint(1, {a.X + size(rng), a.Y + size(rng)});
        if (turn(rng) == 0) m->RotateAngle = 300;
    }
    map->CreatePoints.clear();
    map->SelectAll();
    QApplication::processEvents();

    TColor next = 0x000010;
    TDialogServices s;
    s.ChooseColor = [&next](TColor& c, QWidget*) {
        c = next;
        return true;
    };
    setDialogServices(s);

    auto best = [](int runs, auto f) {
        double b = 1e18;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            f();
            b = std::min(b, t.nsecsElapsed() / 1e6);
        }
        return b;
    };
    // Processor time of this thread: what the work costs when the machine is shared.
    auto cpuBest = [](int runs, auto f) {
        double b = 1e18;
        for (int i = 0; i < runs; ++i) {
            timespec a{}, z{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
            f();
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &z);
            b = std::min(b, (z.tv_sec - a.tv_sec) * 1e3 + (z.tv_nsec - a.tv_nsec) / 1e6);
        }
        return b;
    };
    const double viaBarCpu = cpuBest(5, [&] {
        next += 0x10;
        window.StyleBars->tbn_PenColor->click();
        map->repaint();
    });
    const double baselineCpu = cpuBest(5, [&] {
        next += 0x10;
        for (TQmrMapCom* m : map->Selection) m->StylePen->SetColor(next);
        map->InvalidateAll();
        map->repaint();
    });
    const double viaBar = best(5, [&] {
        next += 0x10;
        window.StyleBars->tbn_PenColor->click();
        map->repaint();
    });
    const double barOnly = best(5, [&] {
        next += 0x10;
        window.StyleBars->tbn_PenColor->click();
    });
    const double repaintOnly = best(5, [&] {
        map->InvalidateAll();
        map->repaint();
    });
    const double baseline = best(5, [&] {
        next += 0x10;
        for (TQmrMapCom* m : map->Selection) m->StylePen->SetColor(next);
        map->InvalidateAll();
        map->repaint();
    });
    std::printf("shapes %d, selected %d, view %dx%d\n", map->MapComCount(), map->SelectedCount(),
                map->BackingRect().Width(), map->BackingRect().Height());
    std::printf("pen colour via the bar, until repainted: %.1f ms (target < 100 ms)\n", viaBar);
    std::printf("baseline (set every pen, repaint once):   %.1f ms\n", baseline);
    std::printf("ratio bar / baseline: %.2f\n", viaBar / baseline);
    std::printf("thread processor time: bar %.1f ms, baseline %.1f ms\n", viaBarCpu, baselineCpu);
    std::printf("of which: the bar's change alone %.1f ms, a full repaint alone %.1f ms\n", barOnly,
                repaintOnly);
    return 0;
}
