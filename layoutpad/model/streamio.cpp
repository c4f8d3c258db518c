/*
 * Reads and writes the fixed-width little-endian fields of plan records, and the pen, brush,
 * string and text-style sub-records built from them. Every reader stops at the first short read or
 * refused value and returns false. Any setters called before that point have already changed the
 * target. Writers clamp map values, pen widths and font sizes into the ranges their readers
 * accept, so a written record reads back.
 */
#include "streamio.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

#include "codec.h"
#include "textshowset.h"

namespace layoutpad {

namespace {
// Bytes are written little-endian whatever the host byte order.
template <typename T>
void writeLE(QIODevice& s, T v) {
    char b[sizeof(T)];
    qToLittleEndian(v, b);
    s.write(b, sizeof(T));
}
template <typename T>
bool readLE(QIODevice& s, T& v) {
    char b[sizeof(T)];
    // A short read returns false and leaves v unchanged.
    if (s.read(b, sizeof(T)) != qint64(sizeof(T))) return false;
    v = qFromLittleEndian<T>(b);
    return true;
}
}  // namespace

void WriteInt32(QIODevice& s, int32_t v) { writeLE(s, v); }
void WriteInt16(QIODevice& s, int16_t v) { writeLE(s, v); }
void WriteSingle(QIODevice& s, float v) {
    // The float's bit pattern is copied into a 32-bit integer, so the value is stored without any
    // numeric conversion.
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    writeLE(s, bits);
}
bool ReadInt32(QIODevice& s, int32_t& v) { return readLE(s, v); }
bool ReadInt16(QIODevice& s, int16_t& v) { return readLE(s, v); }
// v is assigned before the range check, so a refused value is still left in it.
bool ReadMapInt32(QIODevice& s, int32_t& v) { return readLE(s, v) && InMapRange(v); }
void WriteMapInt32(QIODevice& s, int64_t v) {
    // Taking int64 lets callers pass sums of map values; for example, 600000000 is written as
    // 536870912, which is 1 << 29.
    writeLE(s, static_cast<int32_t>(std::clamp<int64_t>(v, -kMaxMapValue, kMaxMapValue)));
}
bool ReadSingle(QIODevice& s, float& v) {
    uint32_t bits;
    if (!readLE(s, bits)) return false;
    std::memcpy(&v, &bits, 4);
    return true;
}

void WritePen(QIODevice& s, const TPen& pen) {
    WriteInt32(s, pen.Color());
    WriteInt32(s, pen.Style());
    WriteInt32(s, std::clamp(pen.Width(), -kMaxPenWidth, kMaxPenWidth));
}

bool ReadPen(QIODevice& s, TPen& pen) {
    int32_t color, style, width;
    if (!ReadInt32(s, color)) return false;
    // The colour is set before the style is read, so a record that fails later still changes the
    // pen's colour.
    pen.SetColor(color);
    if (!ReadInt32(s, style)) return false;
    // The style comes from the low byte; an ordinal past the last style is refused.
    const int st = style & 0xFF;
    if (st > psInsideFrame) return false;
    pen.SetStyle(static_cast<TPenStyle>(st));
    if (!ReadInt32(s, width) || !InPenWidthRange(width)) return false;
    pen.SetWidth(width);
    return true;
}

void WriteBrush(QIODevice& s, const TBrush& brush) {
    WriteInt32(s, brush.Style());
    WriteInt32(s, brush.Color());
}

bool ReadBrush(QIODevice& s, TBrush& brush) {
    int32_t style, color;
    if (!ReadInt32(s, style)) return false;
    // Both fields are checked and read before anything is set, so a refused brush stays as it was.
    const int st = style & 0xFF;
    if (st > bsDiagCross) return false;
    if (!ReadInt32(s, color)) return false;
    // Colour first: on the platform a colour makes a clear brush solid, the style then wins.
    brush.SetColor(color);
    brush.SetStyle(static_cast<TBrushStyle>(st));
    return true;
}

void WriteStreamString(QIODevice& s, const QString& text) {
    // The length counts the encoded GBK bytes, not characters; an empty string writes 0 and no
    // bytes.
    const QByteArray bytes = gbk::encode(text);
    WriteInt32(s, static_cast<int32_t>(bytes.size()));
    s.write(bytes);
}

bool ReadStreamString(QIODevice& s, QString& text) {
    int32_t n;
    if (!ReadInt32(s, n)) return false;
    if (n <= 0) {
        text.clear();
        return true;
    }
    // A length past the end of the data is a damaged record, not an allocation request.
    if (!s.isSequential() && n > s.bytesAvailable()) return false;
    // This size check catches a short read on a sequential device; text then keeps its old value.
    const QByteArray bytes = s.read(n);
    if (bytes.size() != n) return false;
    text = gbk::decode(bytes);
    return true;
}

void WriteTextShow(QIODevice& s, const TTextShowSet& t) {
    WriteStreamString(s, t.Font.Name());
    WriteInt32(s, std::clamp(t.Font.Size(), -kMaxFontSize, kMaxFontSize));
    // Each style flag takes a whole int32 holding 0 or 1.
    WriteInt32(s, (t.Font.Style() & fsBold) ? 1 : 0);
    WriteInt32(s, (t.Font.Style() & fsItalic) ? 1 : 0);
    WriteInt32(s, (t.Font.Style() & fsUnderline) ? 1 : 0);
    WriteInt32(s, t.Font.Color());
    WriteInt16(s, t.HorzAlign());
    WriteInt16(s, t.VertAlign());
}

bool ReadTextShow(QIODevice& s, TTextShowSet& t) {
    QString name;
    if (!ReadStreamString(s, name)) return false;
    // The name is set before the size is checked, so a refused size leaves the new name in place.
    t.Font.SetName(name);
    int32_t size, bold, italic, underline, color;
    if (!ReadInt32(s, size) || !InFontSizeRange(size)) return false;
    t.Font.SetSize(size);
    auto styleBit = [&](int32_t stored, TFontStyle bit) {
        const TFontStyles st = t.Font.Style();
        // Only a stored 1 sets the bit; any other value, 2 or -1 alike, clears it.
        t.Font.SetStyle(stored == 1 ? TFontStyles(st | bit) : TFontStyles(st & ~bit));
    };
    if (!ReadInt32(s, bold)) return false;
    styleBit(bold, fsBold);
    if (!ReadInt32(s, italic)) return false;
    styleBit(italic, fsItalic);
    if (!ReadInt32(s, underline)) return false;
    styleBit(underline, fsUnderline);
    if (!ReadInt32(s, color)) return false;
    t.Font.SetColor(color);
    int16_t h, v;
    if (!ReadInt16(s, h)) return false;
    t.SetHorzAlign(h);
    if (!ReadInt16(s, v)) return false;
    t.SetVertAlign(v);
    return true;
}

}  // namespace layoutpad
