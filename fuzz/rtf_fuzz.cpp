// The RTF reader: input is refused with a message or goes into a document whole, and what it
// accepts saves, opens and saves again to the same bytes.
#include "fuzz.h"

#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QTextImageFormat>

#include "docpicture.h"
#include "fileformats.h"
#include "wordproc.h"

extern "C" int FUZZ_ENTRY(const uint8_t* data, size_t size) {
    fuzz::init();
    wp::FileContent content;
    try {
        content = wp::readRtf(fuzz::bytes(data, size), QStringLiteral("fuzz.rtf"));
    } catch (const platform::UserError&) {
        return 0;
    }
    // Every picture kept is drawn, framed when it can't be.
    QImage canvas(24, 16, QImage::Format_RGB32);
    QPainter painter(&canvas);
    for (const wp::Para& p : content.body.paras)
        for (const wp::Run& r : p.runs)
            if (r.format.isImageFormat()) wp::drawPicture(painter, QRectF(1, 1, 22, 14), r.format.toImageFormat());
    painter.end();
    QTextDocument doc;
    wp::insertFragment(&doc, 0, content.body);
    FUZZ_CHECK(wp::documentLength(&doc) >= 1);

    // Only what opens as RTF: other bytes would open as text, or start the converter.
    const QByteArray input = fuzz::bytes(data, size);
    if (wp::sniff(input, nullptr) != wp::FileKind::Rtf) return 0;
    wp::Document opened;
    opened.Open(fuzz::scratchFile(input, ".rtf"));
    const QByteArray first = wp::writeRtf(opened);
    wp::Document again;
    again.Open(fuzz::scratchFile(first, ".rtf"));
    FUZZ_CHECK(wp::writeRtf(again) == first);
    return 0;
}
