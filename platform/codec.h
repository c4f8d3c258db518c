#pragma once
// The one place where text crosses a file or stream boundary. Bytes are GBK (code page 936);
// encoding uses GB18030, which gives GBK's bytes for every GBK character and a lossless
// four-byte form for the rest, so nothing typed is ever lost.
#include <QByteArray>
#include <QString>

namespace gbk {
QByteArray encode(const QString& text);
QString decode(const QByteArray& bytes);
QString decode(const char* data, qsizetype size);
// Byte length of the encoded text (what length prefixes and byte limits count).
qsizetype byteLength(const QString& text);
// True when every character of the text has a GBK (two-byte or ASCII) form.
bool isPureGbk(const QString& text);
}  // namespace gbk
