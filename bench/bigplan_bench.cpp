// A big plan by hand: 20,000 mixed shapes on a 1920 x 1080 view, driven the way the mouse
// drives the canvas. Opening the file, a full repaint, select all, and the steps of dragging
// the whole selection, each until the surface is up to date; beside them the same figures
// drawn with plain QPainter and the plain read of the file's bytes. The first paint after
// opening (a fresh process) and the warm repaint are each set beside the native replay's own.
// Times are the GUI thread's CPU time (everything here runs on it), so that a machine shared
// with other work still gives comparable figures. Run with QT_QPA_PLATFORM=offscreen.
#include <time.h>

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QScrollArea>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <random>

#include "app.h"
#include "boxshapes.h"
#include "first_paint.h"
#include "plan_replay.h"
#include "pictext.h"
#include "planemap.h"
#include "polyshapes.h"

using namespace layoutpad;

namespace {

constexpr int kShapes = 20000;

// The calling thread's CPU time since start() or restart().
class CpuTimer {
public:
    void start() { begin_ = now(); }
    void restart() { begin_ = now(); }
    double ms() const { return (now() - begin_) / 1e6; }

private:
    static double now() {
        timespec ts;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return ts.tv_sec * 1e9 + ts.tv_nsec;
    }
    double begin_ = 0;
};

double msSince(const CpuTimer& t) { return t.ms(); }

// The canvas as the main window holds it: inside a scroll box the size of the view.
struct View {
    QScrollArea area;
    TPlaneMap* map;
    View(int paper, int zoom) : map(new TPlaneMap) {
        area.setFrameShape(QFrame::NoFrame);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        map->SetPlanmapSize(paper);
        map->SetZoom(zoom);
        area.setWidget(map);
        area.resize(1920, 1080);
        area.show();
        QApplication::processEvents();
    }
};

// Rectangles, ellipses, rounded rectangles, arcs, lines, polygons and text boxes spread over
// the whole plan, some filled, a tenth of them rotated.
void buildPlan(TPlaneMap& map) {
    std::mt19937 rng(11);
    const int w = map.CanvasWidth(), h = map.CanvasHeight();
    std::uniform_int_distribution<int> x(0, w - 60), y(0, h - 60), size(8, 60), pick(0, 99), turn(0, 9),
        colour(0, 0xffffff), step(-30, 30);
    const QString words[] = {QStringLiteral("塔吊"), QStringLiteral("材料堆场"), QStringLiteral("办公室"),
                             QStringLiteral("钢筋加工棚")};
    for (int i = 0; i < kShapes; ++i) {
        const TPoint a{x(rng), y(rng)};
        const TPoint b{a.X + size(rng), a.Y + size(rng)};
        const int p = pick(rng);
        const int kind = p < 30 ? 3 : p < 45 ? 2 : p < 55 ? 4 : p < 60 ? 9 : p < 80 ? 1 : p < 90 ? 6 : 7;
        map.CreatePoints = {a, a};
        TQmrMapCom* m = map.AddToQmrMapComs(map.CreateMapCom(kind));
        if (auto* chain = dynamic_cast<TQmrChainShape*>(m)) {
            const int n = 2 + i % 4;
            TPoint q = a;
            for (int k = 1; k < n; ++k) {
                q = {std::clamp(q.X + step(rng), 0, w), std::clamp(q.Y + step(rng), 0, h)};
                chain->AddPoint(q);
            }
            chain->FinishCreate();
        } else {
            m->TrackPoint(1, b);
        }
        if (p % 3 == 0 && m->StyleBrush && kind != 7) {
            m->StyleBrush->SetStyle(bsSolid);
            m->StyleBrush->SetColor(static_cast<TColor>(colour(rng)));
        }
        if (auto* text = dynamic_cast<TQmrText*>(m)) text->SetText(words[i % 4]);
        if (turn(rng) == 0) m->RotateAngle = 300;
    }
    map.CreatePoints.clear();
}

// The same figures through QPainter, no antialiasing: the plainest way to draw them.
void plainPaint(TPlaneMap& map, QImage& image) {
    image.fill(Qt::white);
    QPainter p(&image);
    const TRect view = map.BackingRect();
    p.translate(-view.Left, -view.Top);
    const double k = map.PixelsPerMapUnit();
    auto px = [&](TPoint m) { return QPoint(int(m.X * k), int(m.Y * k)); };
    QPen gridPen(QColor(240, 240, 240), 0, Qt::DotLine);
    p.setPen(gridPen);
    for (int gx = 0; gx < map.CanvasWidth(); gx += 38) p.drawLine(gx, 0, gx, map.CanvasHeight());
    for (int gy = 0; gy < map.CanvasHeight(); gy += 38) p.drawLine(0, gy, map.CanvasWidth(), gy);
    const QRect clip(view.Left, view.Top, view.Width(), view.Height());
    std::vector<QPoint> pts;
    for (auto& owned : map.MapComs) {
        TQmrMapCom* m = owned.get();
        const TRect b = m->GetBounds();
        const QRect r(b.Left, b.Top, b.Width(), b.Height());
        if (!r.adjusted(-40, -40, 40, 40).intersects(clip)) continue;
        p.save();
        if (m->RotateAngle != 0) {
            const QPoint c = r.center();
            p.translate(c);
            p.rotate(m->RotateAngle / 10.0);
            p.translate(-c);
        }
        p.setPen(m->StylePen ? QPen(QColor::fromRgb(m->StylePen->Color()), 0) : QPen(Qt::black, 0));
        if (m->StyleBrush && m->StyleBrush->Style() == bsSolid)
            p.setBrush(QColor::fromRgb(m->StyleBrush->Color()));
        else
            p.setBrush(Qt::NoBrush);
        if (auto* chain = dynamic_cast<TQmrChainShape*>(m)) {
            pts.clear();
            for (TPoint q : chain->UsedPoints()) pts.push_back(px(q));
            if (m->MapID == 6)
                p.drawPolygon(pts.data(), int(pts.size()));
            else
                p.drawPolyline(pts.data(), int(pts.size()));
        } else if (m->MapID == 2) {
            p.drawEllipse(r);
        } else if (m->MapID == 4) {
            p.drawRoundedRect(r, 4, 4);
        } else if (m->MapID == 9) {
            p.drawArc(r, 45 * 16, 180 * 16);
        } else if (auto* text = dynamic_cast<TQmrText*>(m)) {
            p.drawRect(r);
            p.drawText(r, Qt::TextWordWrap, text->Text);
        } else {
            p.drawRect(r);
        }
        p.restore();
    }
}

template <typename F>
double bestOf(int runs, F f) {
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        CpuTimer t;
        t.start();
        f();
        best = std::min(best, msSince(t));
    }
    return best;
}

struct Scene {
    const char* title;
    int paper, zoom;
};
// Every shape within one screenful and a half: about three quarters of them in view; and the
// same number of shapes over a whole A0 sheet at 100 %: the view shows a part of it.
const Scene kScenes[] = {{"Dense: A4 landscape at 200 %", 4, 200}, {"Sheet: A0 landscape at 100 %", 0, 100}};

void saveScene(const QString& file, const Scene& s) {
    View built(s.paper, s.zoom);
    buildPlan(*built.map);
    built.map->SaveToFile(file);
}

// A fresh run's answer: the first paint after opening the file, ours or the native replay's.
int answerFirstPaint(const QString& file, const Scene& s, firstpaint::Side side) {
    saveScene(file, s);
    View v(s.paper, s.zoom);
    v.map->LoadFromFile(file);
    // Both sides start from the same state: the view recorded, nothing painted.
    const NativeReplay native = nativeOfPlan(*v.map, v.map->BackingRect());
    const TRect view = v.map->BackingRect();
    QImage image(view.Width(), view.Height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    if (side == firstpaint::Side::Native) return firstpaint::answer([&] { native.replay(image); });
    return firstpaint::answer([&] { v.map->RenderPending(); });
}

void runScene(const QString& file, int scene) {
    const Scene& s = kScenes[scene];
    const char* title = s.title;
    const int paper = s.paper, zoom = s.zoom;
    const firstpaint::Cold cold = firstpaint::measureBoth(scene);
    saveScene(file, s);

    // Opening: a fresh canvas in the view reads the file and shows it.
    double open = 1e18, read = 1e18, firstPaint = 1e18;
    for (int run = 0; run < 3; ++run) {
        View v(paper, zoom);
        CpuTimer t;
        t.start();
        v.map->LoadFromFile(file);
        const double r = msSince(t);
        v.map->RenderPending();
        const double total = msSince(t);
        if (total < open) {
            open = total;
            read = r;
            firstPaint = total - r;
        }
    }
    const double plainRead = bestOf(5, [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        (void)f.readAll();
    });

    View v(paper, zoom);
    TPlaneMap& map = *v.map;
    map.LoadFromFile(file);
    map.RenderPending();
    const TRect view = map.BackingRect();

    QImage plain(view.Width(), view.Height(), QImage::Format_RGB32);
    const double plainRepaint = bestOf(5, [&] { plainPaint(map, plain); });
    const NativeReplay native = nativeOfPlan(map, map.BackingRect());
    // Repaint and native replay take turns, so that a busy machine slows both alike.
    double repaint = 1e18, nativeRepaint = 1e18;
    for (int i = 0; i < 7; ++i) {
        repaint = std::min(repaint, bestOf(1, [&] {
                               map.InvalidateAll();
                               map.RenderPending();
                           }));
        nativeRepaint = std::min(nativeRepaint, bestOf(1, [&] { native.replay(plain); }));
    }

    // Select all, until the selected look and the handles are on the surface.
    double selectAll = 1e18, selectAllModel = 1e18, clearAll = 1e18;
    for (int run = 0; run < 3; ++run) {
        CpuTimer t;
        t.start();
        map.SelectAll();
        const double model = msSince(t);
        map.RenderPending();
        if (msSince(t) < selectAll) {
            selectAll = msSince(t);
            selectAllModel = model;
        }
        t.restart();
        map.ClearSelection();
        map.RenderPending();
        clearAll = std::min(clearAll, msSince(t));
    }
    map.SelectAll();
    map.RenderPending();
    const double selectedRepaint = bestOf(3, [&] {
        map.InvalidateAll();
        map.RenderPending();
    });

    // Dragging the whole selection: press on a selected shape in the view, then mouse steps of a
    // few pixels, each until the surface shows it, and the release.
    TPoint press{};
    for (auto& m : map.MapComs) {
        const TPoint c = m->GetHandlePos(0);
        if (m->RotateAngle == 0 && c.X > view.Left + 200 && c.Y > view.Top + 200 &&
            c.X < view.Right - 200 && c.Y < view.Bottom - 200 && map.HitMapCom(c) == m.get()) {
            press = c;
            break;
        }
    }
    CpuTimer t;
    t.start();
    map.MouseDown(Qt::LeftButton, Qt::NoModifier, press.X, press.Y);
    map.RenderPending();
    const double dragPress = msSince(t);
    constexpr int kSteps = 20;
    double stepBest = 1e18, stepSum = 0, moveSum = 0;
    for (int i = 1; i <= kSteps; ++i) {
        t.restart();
        map.MouseMove(Qt::NoModifier, press.X + 3 * i, press.Y + 2 * i);
        moveSum += msSince(t);
        map.RenderPending();
        const double s = msSince(t);
        stepBest = std::min(stepBest, s);
        stepSum += s;
    }
    t.restart();
    map.MouseUp(Qt::LeftButton, Qt::NoModifier, press.X + 3 * kSteps, press.Y + 2 * kSteps);
    map.RenderPending();
    const double dragRelease = msSince(t);

    std::printf("\n%s\nplan: %d shapes, canvas %d x %d, view %d x %d, %d selected\n", title, map.MapComCount(),
                map.CanvasWidth(), map.CanvasHeight(), view.Width(), view.Height(), map.SelectedCount());
    std::printf("open (read + first paint):       %8.2f ms  (target < 200)  read %.2f, paint %.2f\n", open,
                read, firstPaint);
    std::printf("  plain read of the file bytes:  %8.2f ms\n", plainRead);
    std::printf("full repaint of the view:        %8.2f ms  (target < 50)\n", repaint);
    std::printf("  plain QPainter, same figures:  %8.2f ms  ratio %.2f\n", plainRepaint, repaint / plainRepaint);
    firstpaint::report("paint of the view after opening, beside the native replay", cold, repaint, nativeRepaint);
    std::printf("select all:                      %8.2f ms  (target < 100)  selecting %.2f, paint %.2f\n",
                selectAll, selectAllModel, selectAll - selectAllModel);
    std::printf("clearing that selection:         %8.2f ms\n", clearAll);
    std::printf("repaint, all selected:           %8.2f ms\n", selectedRepaint);
    std::printf("drag press on the selection:     %8.2f ms\n", dragPress);
    std::printf("drag step (mean of %d):          %8.2f ms  (target < 30), best %.2f, moving %.2f\n", kSteps,
                stepSum / kSteps, stepBest, moveSum / kSteps);
    std::printf("drag release:                    %8.2f ms\n", dragRelease);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    platform::installFontSubstitutions();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.Plm"));
    if (const auto first = firstpaint::request(argc, argv)) return answerFirstPaint(file, kScenes[first->scene], first->side);
    runScene(file, 0);
    runScene(file, 1);
    return 0;
}
