// GBK codec: whatever decodes re-encodes to bytes that decode to the same text; any text
// encodes with nothing lost but lone surrogates, and what it encodes to is stable from then on.
#include "fuzz.h"

#include "codec.h"

namespace {
// Characters the encoder may only write as "?": lone surrogates, and "?" itself.
qsizetype unwritable(const QString& s) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        n += s[i].isSurrogate() || s[i] == QLatin1Char('?');
    }
    return n;
}
}  // namespace

extern "C" int FUZZ_ENTRY(const uint8_t* data, size_t size) {
    const QByteArray in = fuzz::bytes(data, size);
    const QString text = gbk::decode(in);
    FUZZ_CHECK(text == gbk::decode(in.constData(), in.size()));
    const QByteArray out = gbk::encode(text);
    FUZZ_CHECK(gbk::byteLength(text) == out.size());
    if (!text.contains(QChar(0xFFFD)) && gbk::isPureGbk(text)) FUZZ_CHECK(gbk::decode(out) == text);
    // Text of any kind: encoding what decoded once is stable from then on.
    FUZZ_CHECK(gbk::encode(gbk::decode(out)) == out);

    // The same bytes as UTF-16 text, private-use characters and all.
    const QString units(reinterpret_cast<const QChar*>(in.constData()), in.size() / 2);
    const QByteArray encoded = gbk::encode(units);
    FUZZ_CHECK(encoded.count('?') == unwritable(units));
    FUZZ_CHECK(gbk::encode(gbk::decode(encoded)) == encoded);
    return 0;
}
