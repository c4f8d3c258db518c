// The RTF reader: input is refused with a message or goes into a document whole.
#include "fuzz.h"

#include <QTextDocument>

#include "fileformats.h"

extern "C" int FUZZ_ENTRY(const uint8_t* data, size_t size) {
    fuzz::init();
    wp::FileContent content;
    try {
        content = wp::readRtf(fuzz::bytes(data, size), QStringLiteral("fuzz.rtf"));
    } catch (const platform::UserError&) {
        return 0;
    }
    QTextDocument doc;
    wp::insertFragment(&doc, 0, content.body);
    FUZZ_CHECK(wp::documentLength(&doc) >= 1);
    return 0;
}
