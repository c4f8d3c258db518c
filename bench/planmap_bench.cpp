// A plan of 10,000 mixed box shapes on a 1920 x 1080 view: full repaint, click hit test and
// band selection of half the plan. The repaint is set beside a plain baseline: the same
// figures drawn with QPainter's own primitives into an image of the view's size.
// Run with QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <algorithm>
#include <cstdio>
#include <random>

#include "bestof.h"
#include "boxshapes.h"
#include "first_paint.h"
#include "planemap.h"
#include "plan_replay.h"

using namespace layoutpad;


int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto first = firstpaint::request(argc, argv);
    QScrollArea area;
    area.setFrameShape(QFrame::NoFrame);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* map = new TPlaneMap;
    map->SetZoom(200);  // A4 landscape at 200 %: 2018 x 1361, more than the view
    area.setWidget(map);
    area.resize(1920, 1080);
    area.show();
    QApplication::processEvents();

    // Shapes spread over the whole plan (map units at 1 : 100), a tenth of them rotated.
    std::mt19937 rng(7);
    const int w = map->CanvasWidth(), h = map->CanvasHeight();
    std::uniform_int_distribution<int> x(0, w - 60), y(0, h - 60), size(8, 60), kind(0, 3), turn(0, 9);
    const int kinds[] = {2, 3, 4, 9};
    for (int i = 0; i < 10000; ++i) {
        const TPoint a{x(rng), y(rng)};
        map->CreatePoints = {a, a};
        auto* m = map->AddToQmrMapComs(map->CreateMapCom(kinds[kind(rng)]));
        m->TrackPoint(1, {a.X + size(rng), a.Y + size(rng)});
        if (turn(rng) == 0) m->RotateAngle = 300;
    }
    map->CreatePoints.clear();
    const TRect surface = map->BackingRect();
    QImage plainImage(surface.Width(), surface.Height(), QImage::Format_RGB32);
    plainImage.fill(Qt::white);
    if (first) {
        // Both sides start from the same state: the scene recorded, nothing painted.
        const NativeReplay recording = nativeOfPlan(*map, surface);
        if (first->side == firstpaint::Side::Native)
            return firstpaint::answer([&] { recording.replay(plainImage); });
        return firstpaint::answer([&] {
            map->InvalidateAll();
            map->RenderPending();
        });
    }
    const firstpaint::Cold cold = firstpaint::measureBoth(0);

    map->InvalidateAll();
    map->RenderPending();
    // The baseline: what the repaint draws, as QPainter's own figures.
    const NativeReplay recording = nativeOfPlan(*map, surface);
    recording.replay(plainImage);
    // Repaint and baseline take turns, so that a busy machine slows both alike.
    double repaint = 1e18, plainRepaint = 1e18;
    for (int i = 0; i < 7; ++i) {
        repaint = std::min(repaint, bestOf(1, [&] {
                               map->InvalidateAll();
                               map->RenderPending();
                           }));
        plainRepaint = std::min(plainRepaint, bestOf(1, [&] { recording.replay(plainImage); }));
    }

    // A click where no shape is: the whole list is tested.
    TPoint empty{-50, -50};
    const double missClick = bestOf(20, [&] { (void)map->HitMapCom(empty); });
    TPoint onLast = map->MapComs.back()->GetHandlePos(0);
    const double hitClick = bestOf(20, [&] { (void)map->HitMapCom(onLast); });
    const double mouseClick = bestOf(5, [&] {
        map->MouseDown(Qt::LeftButton, Qt::NoModifier, w - 2, h - 2);
        map->MouseUp(Qt::LeftButton, Qt::NoModifier, w - 2, h - 2);
    });

    // The band gesture from an empty selection: press, drag over the left half, release.
    size_t selected = 0;
    double band = 1e18, unselect = 1e18;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        map->MouseDown(Qt::LeftButton, Qt::NoModifier, 0, 0);
        map->MouseMove(Qt::NoModifier, w / 2, h);
        map->MouseUp(Qt::LeftButton, Qt::NoModifier, w / 2, h);
        band = std::min(band, t.nsecsElapsed() / 1e6);
        selected = map->Selection.Count();
        map->RenderPending();
        t.restart();
        map->ClearSelection();
        unselect = std::min(unselect, t.nsecsElapsed() / 1e6);
        map->RenderPending();
    }
    map->MouseDown(Qt::LeftButton, Qt::NoModifier, 0, 0);
    map->MouseMove(Qt::NoModifier, w / 2, h);
    map->MouseUp(Qt::LeftButton, Qt::NoModifier, w / 2, h);
    const double bandRepaint = bestOf(3, [&] {
        map->InvalidateAll();
        map->RenderPending();
    });

    std::printf("plan: %d shapes, canvas %d x %d, surface %d x %d\n", map->MapComCount(), w, h,
                surface.Width(), surface.Height());
    std::printf("full repaint of the view:       %8.2f ms  (target < 50)\n", repaint);
    std::printf("  plain QPainter, same figures: %8.2f ms  (%zu calls), ratio %.2f (target <= 1.2)\n",
                plainRepaint, recording.calls(), repaint / plainRepaint);
    firstpaint::report("paint of the view", cold, repaint, plainRepaint);
    std::printf("click hit test, nothing hit:    %8.3f ms  (target < 1)\n", missClick);
    std::printf("click hit test, last shape:     %8.3f ms\n", hitClick);
    std::printf("click on empty canvas (gesture):%8.3f ms\n", mouseClick);
    std::printf("band selection of half the plan:%8.2f ms  (target < 10), %zu selected\n", band, selected);
    std::printf("clearing that selection:        %8.2f ms\n", unselect);
    std::printf("repaint with that selection:    %8.2f ms\n", bandRepaint);
    return 0;
}
