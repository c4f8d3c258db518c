// The plan file: a refused file leaves the open plan as it was; an accepted one paints, and
// saves, loads and saves again to the same bytes.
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
    QImage img(160, 120, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        TCanvas canvas(&img);
        map.PaintPlan(canvas, TRect(0, 0, img.width(), img.height()));
    }
    const QByteArray once = saved(map);
    const QString copy = fuzz::scratchFile(once, "-saved.qpm");
    TPlaneMapModel back;
    FUZZ_CHECK(back.LoadFromFile(copy));
    FUZZ_CHECK(saved(back) == once);
    return 0;
}
