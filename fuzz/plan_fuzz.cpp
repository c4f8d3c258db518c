// The plan file: a refused file leaves the open plan as it was; an accepted one paints at
// several zooms, renders for printing (or refuses a paper too big for that, with a message),
// and saves, loads and saves again to the same bytes.
#include "fuzz.h"

#include <QBuffer>
#include <QImage>

#include "app.h"
#include "canvas.h"
#include "planemapmodel.h"

using layoutpad::TPlaneMapModel;

namespace {
QByteArray saved(const TPlaneMapModel& map) {
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    map.SaveToStream(b);
    return b.data();
}
}  // namespace

extern "C" int FUZZ_ENTRY(const uint8_t* data, size_t size) {
    fuzz::init();
    const QString input = fuzz::scratchFile(fuzz::bytes(data, size), ".qpm");
    TPlaneMapModel map;
    const QByteArray fresh = saved(map);
    bool loaded = false;
    try {
        loaded = map.LoadFromFile(input);
    } catch (const platform::UserError& e) {
        // A refusal with a message, which the program shows (a picture it can't decode).
        FUZZ_CHECK(!e.message().isEmpty());
    }
    if (!loaded) {
        FUZZ_CHECK(saved(map) == fresh);
        return 0;
    }
    // A view's corner and its middle, as the canvas paints them, at a few zooms.
    const int zoom = map.Zoom();
    for (const int z : {100, 1000, 10, 400}) {
        map.SetZoom(z);
        for (const TPoint at : {TPoint{0, 0}, TPoint{map.CanvasWidth() / 2, map.CanvasHeight() / 2}}) {
            QImage img(160, 120, QImage::Format_RGB32);
            img.fill(Qt::white);
            TCanvas canvas(&img);
            canvas.SetWindowOrg(at.X, at.Y);
            canvas.SetClipRect(TRect(0, 0, img.width(), img.height()));
            map.PaintPlan(canvas, TRect(at.X, at.Y, at.X + img.width(), at.Y + img.height()));
        }
    }
    map.SetZoom(zoom);
    const QSize print = map.renderSize();
    const int64_t printPixels = int64_t(print.width()) * print.height();
    if (printPixels <= (int64_t(1) << 24)) {
        FUZZ_CHECK(map.CreateBitmap().size() == print);
    } else if (printPixels > TPlaneMapModel::kMaxPrintPixels) {
        bool refused = false;
        try {
            map.CreateBitmap();
        } catch (const platform::UserError& e) {
            refused = !e.message().isEmpty();
        }
        FUZZ_CHECK(refused);
    }
    const QByteArray once = saved(map);
    const QString copy = fuzz::scratchFile(once, "-saved.qpm");
    TPlaneMapModel back;
    FUZZ_CHECK(back.LoadFromFile(copy));
    FUZZ_CHECK(saved(back) == once);
    return 0;
}
