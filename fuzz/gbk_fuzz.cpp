// GBK codec: whatever decodes re-encodes to bytes that decode to the same text.
#include "fuzz.h"

#include "codec.h"

namespace {
// The private-use area, where GB18030 and CP936 tables disagree on a few code points.
bool comparable(const QString& s) {
    for (QChar c : s)
        if (c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF) return false;
    return true;
}
}  // namespace

extern "C" int FUZZ_ENTRY(const uint8_t* data, size_t size) {
    const QByteArray in = fuzz::bytes(data, size);
    const QString text = gbk::decode(in);
    FUZZ_CHECK(text == gbk::decode(in.constData(), in.size()));
    if (!comparable(text)) return 0;
    const QByteArray out = gbk::encode(text);
    FUZZ_CHECK(gbk::byteLength(text) == out.size());
    if (!text.contains(QChar(0xFFFD)) && gbk::isPureGbk(text)) FUZZ_CHECK(gbk::decode(out) == text);
    // Text of any kind: encoding what decoded once is stable from then on.
    const QString again = gbk::decode(out);
    FUZZ_CHECK(gbk::encode(again) == out || !comparable(again));
    return 0;
}
