#pragma once
// Text as RTF, for documents the word-processor tests and the table bench build by hand.
#include <QByteArray>
#include <QString>

namespace wptest {

// Text as RTF: every character outside ASCII as \uN, braces escaped.
inline QByteArray rtfText(const QString& text) {
    QByteArray out;
    for (QChar c : text) {
        if (c == QLatin1Char('{') || c == QLatin1Char('}')) out += '\\' + QByteArray(1, char(c.unicode()));
        else if (c.unicode() < 0x80) out += char(c.unicode());
        else out += "\\u" + QByteArray::number(short(c.unicode())) + '?';
    }
    return out;
}

}  // namespace wptest
