// Bid documents and templates: an accepted file writes, reads and writes again to the same bytes.
#include "fuzz.h"

#include "app.h"
#include "qmrtreedoc.h"

extern "C" int FUZZ_ENTRY(const uint8_t* data, size_t size) {
    fuzz::init();
    std::unique_ptr<TQMRBiaoShu> doc;
    try {
        doc = ReadBiaoShuBytes(fuzz::bytes(data, size), QStringLiteral("fuzz.DBK"));
    } catch (const platform::UserError&) {
        return 0;
    }
    if (!doc) return 0;
    const QByteArray once = WriteBiaoShuBytes(*doc);
    std::unique_ptr<TQMRBiaoShu> back;
    try {
        back = ReadBiaoShuBytes(once, QStringLiteral("fuzz.DBK"));
    } catch (const platform::UserError&) {
        FUZZ_CHECK(!"a written document was refused");
    }
    FUZZ_CHECK(back);
    FUZZ_CHECK(WriteBiaoShuBytes(*back) == once);
    return 0;
}
