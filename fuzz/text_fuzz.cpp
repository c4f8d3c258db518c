// Opening a file: any bytes are read or refused with a message. What the plain-text reader
// reads, written as text and read again, is the same text wherever it can be written in GBK.
#include "fuzz.h"

#include <QStringDecoder>
#include <QTextDocument>

#include "codec.h"
#include "fileformats.h"

namespace {
// As opening a whole file does, except that binary documents never start the converter.
QString readBack(const QByteArray& bytes, QTextDocument& doc) {
    wp::insertFragment(&doc, 0,
                       wp::readDocumentContent(bytes, QStringLiteral("fuzz.txt"), wp::Conversion::Skip).body);
    return doc.toPlainText();
}
bool utf8Text(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    return !utf8.hasError() && !bytes.contains('\0');
}
bool loneSurrogate(const QString& s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (s[i].isSurrogate()) return true;
    }
    return false;
}
}  // namespace

extern "C" int FUZZ_ENTRY(const uint8_t* data, size_t size) {
    fuzz::init();
    const QByteArray in = fuzz::bytes(data, size);
    qsizetype at = 0;
    const bool plain = wp::sniff(in, &at) == wp::FileKind::Text;
    QTextDocument doc;
    QString text;
    try {
        text = readBack(in, doc);
    } catch (const wp::WordError& e) {
        // Other kinds of file may be refused, with a message, and so may binary bytes; UTF-8
        // text never is.
        FUZZ_CHECK(!e.message().isEmpty());
        FUZZ_CHECK(!plain || !utf8Text(in.mid(at)));
        return 0;
    }
    if (!plain) return 0;
    FUZZ_CHECK(!loneSurrogate(text));
    if (!gbk::isPureGbk(text)) return 0;
    // Save and open again give the same text, and saving that gives the same bytes.
    const QByteArray saved = wp::writeText(&doc);
    QTextDocument again;
    FUZZ_CHECK(readBack(saved, again) == text);
    FUZZ_CHECK(wp::writeText(&again) == saved);
    return 0;
}
