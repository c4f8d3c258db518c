// Repainting a 1920 x 1080 view of a plan holding 500 legend symbols that are metafiles, beside
// the same view with the symbols as bitmaps of the same pixel size (the plain way to show a
// picture); then the symbols played into an image beside the plain baseline of their figures
// drawn with QPainter's own primitives. Symbols all of one size and of different sizes, each
// with its first paint (a fresh process) and its warm repaint beside the baseline's own.
// Run with QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QScrollArea>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bestof.h"
#include "emf_record.h"
#include "first_paint.h"
#include "native_replay.h"
#include "pictext.h"
#include "planemap.h"

using namespace layoutpad;

namespace {
// A symbol as a drawing program or the add-to-library command makes one: a few figures with
// hatches, wide pens and a label.
void drawSymbol(TCanvas& c) {
    c.Pen().SetWidth(2);
    c.Pen().SetColor(clNavy);
    c.Brush().SetStyle(bsDiagCross);
    c.Brush().SetColor(clGreen);
    c.Ellipse(2, 2, 46, 46);
    c.Pen().SetWidth(1);
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(clYellow);
    const TPoint roof[] = {{10, 24}, {24, 8}, {38, 24}};
    c.Polygon(roof);
    c.Rectangle(14, 24, 34, 40);
    c.MoveTo(4, 44);
    c.LineTo(44, 44);
    c.Font().SetHeight(-10);
    c.Brush().SetStyle(bsClear);
    c.TextOut(17, 28, QStringLiteral("仓"));
}

// A view of 500 symbols of this graphic, all of the symbol's size or of sizes that differ.
struct SymbolView {
    QScrollArea area;
    TPlaneMap* map;
    SymbolView(const TPlanGraphic& symbol, bool varied) : map(new TPlaneMap) {
        area.setFrameShape(QFrame::NoFrame);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        map->SetZoom(200);
        area.setWidget(map);
        area.resize(1920, 1080);
        area.show();
        QApplication::processEvents();
        for (int i = 0; i < 500; ++i) {
            const TPoint at{20 + (i % 25) * 76, 20 + (i / 25) * 52};
            const TPoint pts[] = {at, at};
            TQmrMapCom* m = map->AddToQmrMapComs(std::make_unique<TQmrPicture>(map, pts, &symbol));
            if (varied) m->TrackPoint(1, {at.X + 30 + i % 23, at.Y + 26 + i % 19});
        }
    }
    std::vector<TRect> boxes() const {
        std::vector<TRect> out;
        for (auto& m : map->MapComs) out.push_back(m->GetBounds());
        return out;
    }
    double repaint() {
        return bestOf(7, [&] {
            map->InvalidateAll();
            map->RenderPending();
        });
    }
};

// The symbols' figures drawn straight into the boxes.
void drawAll(TCanvas& c, const std::vector<TRect>& boxes) {
    for (const TRect& b : boxes) {
        TXForm x;
        x.eM11 = b.Width() / 48.0, x.eM22 = b.Height() / 48.0, x.eDx = b.Left, x.eDy = b.Top;
        c.SetWorldTransform(x);
        drawSymbol(c);
    }
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TEmfRecorder rec(QSize(48, 48));
    {
        TCanvas c(rec);
        drawSymbol(c);
    }
    const QByteArray emf = rec.Finish();
    QImage bitmap(48, 48, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    {
        TCanvas c(&bitmap);
        drawSymbol(c);
    }
    QByteArray bmp;
    QBuffer buf(&bmp);
    buf.open(QIODevice::WriteOnly);
    bitmap.save(&buf, "BMP");
    const auto metaSymbol = TPlanGraphic::FromBytes(QStringLiteral("TMetafile"), emf);
    const auto bitmapSymbol = TPlanGraphic::FromBytes(QStringLiteral("TBitmap"), bmp);

    QImage view(1920, 1080, QImage::Format_RGB32);
    if (const auto first = firstpaint::request(argc, argv)) {
        SymbolView v(*metaSymbol, first->scene == 1);
        // Both sides start from the same state: the symbols recorded, nothing painted.
        const std::vector<TRect> boxes = v.boxes();
        const NativeReplay native(view.size(), [&](TCanvas& c) { drawAll(c, boxes); });
        view.fill(Qt::white);
        if (first->side == firstpaint::Side::Native) return firstpaint::answer([&] { native.replay(view); });
        return firstpaint::answer([&] {
            v.map->InvalidateAll();
            v.map->RenderPending();
        });
    }
    std::printf("symbol: %lld-byte metafile, 48 x 48 pixels\n", static_cast<long long>(emf.size()));
    for (const bool varied : {false, true}) {
        const firstpaint::Cold cold = firstpaint::measureBoth(varied ? 1 : 0);
        SymbolView metaView(*metaSymbol, varied), bitmapView(*bitmapSymbol, varied);
        const std::vector<TRect> boxes = metaView.boxes();
        const NativeReplay native(view.size(), [&](TCanvas& c) { drawAll(c, boxes); });
        double meta = 1e18, plain = 1e18, played = 1e18, direct = 1e18, baseline = 1e18;
        for (int i = 0; i < 3; ++i) {  // taking turns, so that a busy machine slows all alike
            meta = std::min(meta, metaView.repaint());
            plain = std::min(plain, bitmapView.repaint());
            // The player alone, and the same figures drawn straight through the canvas.
            played = std::min(played, bestOf(3, [&] {
                view.fill(Qt::white);
                TCanvas c(&view);
                for (const TRect& b : boxes) metaSymbol->Draw(c, b);
            }));
            direct = std::min(direct, bestOf(3, [&] {
                view.fill(Qt::white);
                TCanvas c(&view);
                drawAll(c, boxes);
            }));
            baseline = std::min(baseline, bestOf(3, [&] {
                view.fill(Qt::white);
                native.replay(view);
            }));
        }
        std::printf("\n%s\n", varied ? "symbols of different sizes" : "symbols all of one size");
        std::printf("repaint of a view of %d metafile symbols: %8.2f ms  (target < 50)\n", metaView.map->MapComCount(),
                    meta);
        std::printf("  same view, %d bitmap symbols:          %8.2f ms, ratio %.2f\n", bitmapView.map->MapComCount(),
                    plain, meta / plain);
        std::printf("the 500 symbols played into an image:     %8.2f ms (first box %d x %d)\n", played,
                    boxes.empty() ? 0 : boxes[0].Width(), boxes.empty() ? 0 : boxes[0].Height());
        std::printf("  their figures drawn straight:           %8.2f ms, ratio %.2f\n", direct, played / direct);
        std::printf("  plain QPainter, same figures:           %8.2f ms (%zu calls), ratio %.2f (target <= 1.5)\n",
                    baseline, native.calls(), played / baseline);
        firstpaint::report("paint of the view of metafile symbols beside the plain figures", cold, meta, baseline);
    }
    return 0;
}
