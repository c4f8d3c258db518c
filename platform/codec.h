#pragma once
// The one place where text crosses a file or stream boundary. Bytes are GBK (code page 936);
// encoding uses GB18030, which gives GBK's bytes for every GBK character and a lossless
// four-byte form for the rest, so nothing typed is ever lost.
//
// iconv decides every byte. Text made only of ASCII and two-byte characters goes through a
// table read once from iconv; anything else goes through iconv itself. Safe on any thread.
#include <QByteArray>
#include <QString>
#include <QStringView>

namespace gbk {
QByteArray encode(const QString& text);
// Appends what encode gives, without a temporary.
void appendEncoded(QStringView text, QByteArray& out);
QString decode(const QByteArray& bytes);
QString decode(const char* data, qsizetype size);
// Byte length of the encoded text (what length prefixes and byte limits count).
qsizetype byteLength(const QString& text);
// True when the text is written in GBK's one- and two-byte forms only and those bytes read
// back as the same text (a private-use stand-in reads back as the character that replaced it,
// a lone surrogate is written "?").
bool isPureGbk(const QString& text);
// True for the byte pairs that code page 936 reads as a private-use stand-in and GB18030 as
// another character (A6 D9, A8 BC, FE 6C, A2 E3 ...): readers of either kind differ on them.
bool isStandInPair(char lead, char trail);

// The same conversions through iconv alone, without the table (what the table must match).
QByteArray encodeWithIconv(QStringView text);
QString decodeWithIconv(const char* data, qsizetype size);
}  // namespace gbk
