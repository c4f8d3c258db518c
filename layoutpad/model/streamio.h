#pragma once
// Little-endian integers and the pen, brush, text-style and string sub-records of plan records.
// Readers return false at a short read or an impossible length; what was read before stays.
#include <QIODevice>
#include <QString>
#include <cstdint>

#include "graphics.h"

namespace layoutpad {

class TTextShowSet;

void WriteInt32(QIODevice& s, int32_t v);
void WriteInt16(QIODevice& s, int16_t v);
void WriteSingle(QIODevice& s, float v);
bool ReadInt32(QIODevice& s, int32_t& v);
bool ReadInt16(QIODevice& s, int16_t& v);
bool ReadSingle(QIODevice& s, float& v);
// What the plan reader takes back of each stored value. The model's setters refuse anything
// outside these ranges; the writer clamps public fields, which cannot refuse, into them, so
// every plan it writes reopens.
//
// A plan coordinate or length in map units: refused beyond kMaxMapValue (about 53 km of real
// size), so sums and differences of two of them never overflow.
constexpr int32_t kMaxMapValue = 1 << 29;
constexpr bool InMapRange(int64_t v) { return v >= -kMaxMapValue && v <= kMaxMapValue; }
// Font sizes the platform's font dialog offers at the most, either sign.
constexpr int32_t kMaxFontSize = 1638;
constexpr bool InFontSizeRange(int64_t v) { return v >= -kMaxFontSize && v <= kMaxFontSize; }
// Pen widths the reader takes at the most, either sign: no screen or sheet shows a wider pen,
// and the canvas draws none wider, so what a pen can reach stays within the view's reach.
constexpr int32_t kMaxPenWidth = 4096;
constexpr bool InPenWidthRange(int64_t v) { return v >= -kMaxPenWidth && v <= kMaxPenWidth; }

bool ReadMapInt32(QIODevice& s, int32_t& v);
// Writes a coordinate or length, clamped into what ReadMapInt32 takes.
void WriteMapInt32(QIODevice& s, int64_t v);

// Pen: colour, style, width (12 bytes); a width beyond kMaxPenWidth is refused, and written
// as kMaxPenWidth.
void WritePen(QIODevice& s, const TPen& pen);
bool ReadPen(QIODevice& s, TPen& pen);
// Brush: style, colour (8 bytes).
void WriteBrush(QIODevice& s, const TBrush& brush);
bool ReadBrush(QIODevice& s, TBrush& brush);
// String: byte length, then the GBK bytes; nothing follows a length <= 0.
void WriteStreamString(QIODevice& s, const QString& text);
bool ReadStreamString(QIODevice& s, QString& text);
// Text style: font name, size, bold, italic, underline, colour, HorzAlign (16), VertAlign (16).
// A size beyond kMaxFontSize is refused, and written as kMaxFontSize.
void WriteTextShow(QIODevice& s, const TTextShowSet& t);
bool ReadTextShow(QIODevice& s, TTextShowSet& t);

}  // namespace layoutpad
