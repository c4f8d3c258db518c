// Prints how long typical drawing loads take on a screen-sized backing image, each beside a
// plain baseline: the same figures drawn with QPainter's own primitives into an image of the
// same size (ratio = canvas / baseline). Beside the best of several runs, each case's first run
// in a fresh process, and the baseline's first replay in another.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "app.h"
#include "first_paint.h"
#include "canvas.h"
#include "native_replay.h"

namespace {

// One timed case: setup prepares a freshly opened canvas once, then body is called calls times
// with indices 0 to calls - 1, which it turns into positions through pos.
struct Case {
    const char* name;
    int calls;
    std::function<void(TCanvas&)> setup;  // pen, brush and mode for the case
    std::function<void(TCanvas&, int)> body;
};

// Wall-clock time of work in milliseconds, nanoseconds over 1e6, so 2,500,000 ns gives 2.5.
double msOf(const std::function<void()>& work) {
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // Comes before the child-run check, so a fresh --first run sets its fonts up as the table run
    // does.
    platform::installFontSubstitutions();
    const QSize size(1600, 1000);
    // Scatters figures over the image: i = 41 gives (1517 % 1500, 943 % 900) = (17, 43); x stays
    // below 1500 and y below 900, so a figure reaching 100 right or 37 down ends inside 1600 by
    // 1000.
    auto pos = [](int i) { return TPoint{i * 37 % 1500, i * 23 % 900}; };
    const Case cases[] = {
        {"LineTo 100 px, one pixel", 20000, [](TCanvas&) {},
         [&](TCanvas& c, int i) {
             c.MoveTo(pos(i).X, pos(i).Y);
             c.LineTo(pos(i).X + 100, pos(i).Y + 37);
         }},
        {"LineTo 100 px, dotted", 20000, [](TCanvas& c) { c.Pen().SetStyle(psDot); },
         [&](TCanvas& c, int i) {
             c.MoveTo(pos(i).X, pos(i).Y);
             c.LineTo(pos(i).X + 100, pos(i).Y);
         }},
        {"LineTo 100 px, width 3", 5000, [](TCanvas& c) { c.Pen().SetWidth(3); },
         [&](TCanvas& c, int i) {
             c.MoveTo(pos(i).X, pos(i).Y);
             c.LineTo(pos(i).X + 100, pos(i).Y + 37);
         }},
        {"Rectangle 40x30 filled", 10000, [](TCanvas& c) { c.Brush().SetColor(clYellow); },
         [&](TCanvas& c, int i) { c.Rectangle(pos(i).X, pos(i).Y, pos(i).X + 40, pos(i).Y + 30); }},
        {"Ellipse 30x30 filled", 10000, [](TCanvas& c) { c.Brush().SetColor(clYellow); },
         [&](TCanvas& c, int i) { c.Ellipse(pos(i).X, pos(i).Y, pos(i).X + 30, pos(i).Y + 30); }},
        {"Ellipse 30x30 dashed, clear", 10000,
         [](TCanvas& c) {
             c.Pen().SetStyle(psDash);
             c.Brush().SetStyle(bsClear);
         },
         [&](TCanvas& c, int i) { c.Ellipse(pos(i).X, pos(i).Y, pos(i).X + 30, pos(i).Y + 30); }},
        {"RoundRect 50x30 filled", 10000, [](TCanvas& c) { c.Brush().SetColor(clYellow); },
         [&](TCanvas& c, int i) {
             c.RoundRect(pos(i).X, pos(i).Y, pos(i).X + 50, pos(i).Y + 30, 12, 10);
         }},
        {"Arc 50x40, three quarters", 10000, [](TCanvas&) {},
         [&](TCanvas& c, int i) {
             const TPoint p = pos(i);
             c.Arc(p.X, p.Y, p.X + 50, p.Y + 40, p.X + 50, p.Y + 20, p.X + 25, p.Y + 40);
         }},
        {"Pie 50x40 filled", 10000, [](TCanvas& c) { c.Brush().SetColor(clYellow); },
         [&](TCanvas& c, int i) {
             const TPoint p = pos(i);
             c.Pie(p.X, p.Y, p.X + 50, p.Y + 40, p.X + 50, p.Y + 20, p.X + 25, p.Y + 40);
         }},
        {"Ellipse 40x30 turned 30 degrees", 5000, [](TCanvas& c) { c.Brush().SetColor(clYellow); },
         [&](TCanvas& c, int i) {
             // 0.5236 rad is about 30 degrees; the matrix rotates and moves the origin to pos plus
             // (20, 15), so the figure drawn around the origin turns about its own centre.
             const double a = 0.5236;
             c.SetWorldTransform({std::cos(a), std::sin(a), -std::sin(a), std::cos(a),
                                  double(pos(i).X + 20), double(pos(i).Y + 15)});
             c.Ellipse(-20, -15, 20, 15);
         }},
        {"Rectangle 40x30 turned 30 degrees", 5000, [](TCanvas& c) { c.Brush().SetColor(clYellow); },
         [&](TCanvas& c, int i) {
             const double a = 0.5236;
             c.SetWorldTransform({std::cos(a), std::sin(a), -std::sin(a), std::cos(a),
                                  double(pos(i).X + 20), double(pos(i).Y + 15)});
             c.Rectangle(-20, -15, 20, 15);
         }},
        {"FillRect whole image", 200, [](TCanvas& c) { c.Brush().SetColor(clAqua); },
         [&](TCanvas& c, int) { c.FillRect(TRect(0, 0, 1600, 1000)); }},
        {"Rectangle 1000x800 filled", 200, [](TCanvas& c) { c.Brush().SetColor(clYellow); },
         [&](TCanvas& c, int) { c.Rectangle(10, 10, 1010, 810); }},
        {"TextOut 8 CJK characters", 5000, [](TCanvas& c) { c.Brush().SetStyle(bsClear); },
         [&](TCanvas& c, int i) {
             c.TextOut(pos(i).X, pos(i).Y, QStringLiteral("工程进度计划网络"));
         }},
        {"DrawText word break, 3 lines", 5000, [](TCanvas& c) { c.Brush().SetStyle(bsClear); },
         [&](TCanvas& c, int i) {
             // A 60 by 60 box with word break; i % 50 cycles through 50 captions, so the string
             // differs from call to call.
             TRect r{pos(i).X, pos(i).Y, pos(i).X + 60, pos(i).Y + 60};
             c.DrawText(QStringLiteral("基础工程 土方开挖%1").arg(i % 50), r,
                        DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
         }},
    };
    // Runs the same setup and body on the recording canvas, so the replay draws what the timed
    // canvas draws; recording is never timed.
    auto record = [&](const Case& c) {
        return NativeReplay(size, [&](TCanvas& rc) {
            c.setup(rc);
            for (int i = 0; i < c.calls; ++i) c.body(rc, i);
        });
    };
    // A child run started by measureBoth: it times one cold paint of a single side, prints it
    // through answer and exits without the table.
    if (const auto first = firstpaint::request(argc, argv)) {
        const Case& c = cases[first->scene];
        // Both sides start from the same state: the case recorded, nothing drawn.
        const NativeReplay recording = record(c);
        TBackingImage back(size);
        QImage plain(size, QImage::Format_RGB32);
        plain.fill(Qt::white);
        // The native side replays into plain; the other opens a canvas, sets it up and draws every
        // call, as the warm loop does.
        if (first->side == firstpaint::Side::Native) return firstpaint::answer([&] { recording.replay(plain); });
        return firstpaint::answer([&] {
            auto cv = back.OpenCanvas();
            c.setup(*cv);
            for (int i = 0; i < c.calls; ++i) c.body(*cv, i);
        });
    }
    std::printf("%-32s %6s %10s %10s %6s %10s %10s %6s\n", "", "calls", "canvas ms", "plain ms", "ratio", "1st canvas",
                "1st plain", "ratio");
    for (const Case& c : cases) {
        // Fresh processes of this program give the cold first paints; the index is the pointer
        // difference, so the third case passes 2. A side whose every child run failed stays at
        // 1e18.
        const firstpaint::Cold cold = firstpaint::measureBoth(int(&c - cases));
        TBackingImage back(size);
        const NativeReplay recording = record(c);
        QImage plain(size, QImage::Format_RGB32);
        plain.fill(Qt::white);
        // Canvas and baseline take turns; the best of three of each.
        double canvasMs = 1e18, plainMs = 1e18;
        for (int run = 0; run < 3; ++run) {
            canvasMs = std::min(canvasMs, msOf([&] {
                                    // Opening and setting up the canvas is inside the timed work
                                    // on every run; drawing lands on the same backing image over
                                    // earlier runs' output.
                                    auto cv = back.OpenCanvas();
                                    c.setup(*cv);
                                    for (int i = 0; i < c.calls; ++i) c.body(*cv, i);
                                }));
            // The replay draws into the same plain image each run, so both sides paint over their
            // own previous output.
            plainMs = std::min(plainMs, msOf([&] { recording.replay(plain); }));
        }
        // With CANVAS_BENCH_DUMP set, both images of the case are saved for comparison, e.g.
        // canvas_3.png and canvas_3_plain.png for the fourth case.
        if (qEnvironmentVariableIsSet("CANVAS_BENCH_DUMP")) {
            back.Image().save(QString("canvas_%1.png").arg(&c - cases));
            plain.save(QString("canvas_%1_plain.png").arg(&c - cases));
        }
        std::printf("%-32s %6d %10.2f %10.2f %6.2f %10.2f %10.2f %6.2f\n", c.name, c.calls, canvasMs, plainMs,
                    canvasMs / plainMs, cold.ours, cold.native, cold.ours / cold.native);
    }
    // Not-xor has no plain counterpart in QPainter's copy of the figure: canvas only.
    TBackingImage back(size);
    auto cv = back.OpenCanvas();
    // Not-xor is set once on a canvas kept open over all 2000 draws; the figure is a single run,
    // not a best of several, and has no baseline columns.
    cv->Pen().SetMode(pmNotXor);
    cv->Brush().SetStyle(bsClear);
    const double xorMs = msOf([&] {
        for (int i = 0; i < 2000; ++i) cv->Rectangle(10, 10, 1010, 810);
    });
    std::printf("%-32s %6d %10.2f\n", "Rectangle 1000x800 not-xor", 2000, xorMs);
    return 0;
}
