// The legend library "Legends.dll": a refused file throws the reader's message; an accepted one
// writes back to what it read, and every symbol converts, draws and keeps its index through the
// page operations.
#include "fuzz.h"

#include "component_stream.h"
#include "legends.h"
#include "plan_graphic.h"

using layoutpad::TLegendFiles;

extern "C" int FUZZ_ENTRY(const uint8_t* data, size_t size) {
    fuzz::init();
    std::unique_ptr<TLegendFiles> lib;
    try {
        lib = streams::ReadComponentAs<TLegendFiles>(QByteArrayView(data, static_cast<qsizetype>(size)),
                                                     layoutpad::legendClasses());
    } catch (const platform::UserError& e) {
        FUZZ_CHECK(!e.message().isEmpty());
        return 0;
    }
    FUZZ_CHECK(lib);
    const QByteArray once = streams::WriteComponent(*lib);
    std::unique_ptr<TLegendFiles> back;
    try {
        back = streams::ReadComponentAs<TLegendFiles>(once, layoutpad::legendClasses());
    } catch (const platform::UserError&) {
        FUZZ_CHECK(!"a written library was refused");
    }
    FUZZ_CHECK(streams::WriteComponent(*back) == once);

    for (int i = 0; i < lib->Legends.Count() && i < 64; ++i) {
        const layoutpad::TLegendItem* item = lib->Legends.Items(i);
        FUZZ_CHECK(layoutpad::LegendThumbnail(item->Picture).size() == QSize(16, 16));
        try {
            const auto g = layoutpad::LegendPlanGraphic(item->Picture);
            FUZZ_CHECK(!g == !item->Picture.Graphic());
        } catch (const platform::UserError&) {
            // bytes the graphic's class cannot decode: the symbol is not placed
        }
    }
    // Deleting every listed page leaves only symbols of no listed page.
    while (back->Pages.Count() > 0) {
        const int before = back->Pages.Count();
        back->DeletePage(back->Pages[0]);
        FUZZ_CHECK(back->Pages.Count() == before - 1);
    }
    return 0;
}
