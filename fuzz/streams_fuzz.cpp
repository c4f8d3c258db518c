// The generic component reader, with a class that has every kind of published property.
#include "fuzz.h"

#include "component_stream.h"
#include "fixtures.h"

extern "C" int FUZZ_ENTRY(const uint8_t* data, size_t size) {
    static const streams::ClassRegistry classes = [] {
        streams::ClassRegistry c;
        c.RegisterClass<fixtures::TSample>();
        return c;
    }();
    std::unique_ptr<streams::TComponent> root;
    try {
        root = streams::ReadComponent(QByteArrayView(data, static_cast<qsizetype>(size)), classes);
    } catch (const platform::UserError&) {
        return 0;
    }
    if (!root) return 0;
    // What was accepted writes, reads back and writes again to the same bytes.
    const QByteArray once = streams::WriteComponent(*root);
    std::unique_ptr<streams::TComponent> back;
    try {
        back = streams::ReadComponent(once, classes);
    } catch (const platform::UserError&) {
        FUZZ_CHECK(!"a written stream was refused");
    }
    FUZZ_CHECK(back);
    FUZZ_CHECK(streams::WriteComponent(*back) == once);
    return 0;
}
