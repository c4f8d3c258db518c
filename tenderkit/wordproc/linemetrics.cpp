#include "linemetrics.h"

#include <QHash>
#include <QRawFont>
#include <QtEndian>

#include <algorithm>

namespace wp {

TypoLineMetrics typoLineMetrics(const QFont& font) {
    // Keyed by description, not by QFont: a font kept past the application's end would
    // outlive Qt's font cache.
    static QHash<QString, TypoLineMetrics> cache;
    const QString key = font.key();
    const auto known = cache.constFind(key);
    if (known != cache.cend()) return *known;
    TypoLineMetrics m;
    // The run's own face; glyphs drawn from fallback faces count through Qt's own figures.
    const QRawFont raw = QRawFont::fromFont(font);
    const QByteArray os2 = raw.isValid() ? raw.fontTable("OS/2") : QByteArray();
    if (os2.size() >= 74 && raw.unitsPerEm() > 0) {
        const auto* p = reinterpret_cast<const uchar*>(os2.constData());
        const quint16 selection = qFromBigEndian<quint16>(p + 62);
        const qint16 ascender = qFromBigEndian<qint16>(p + 68);
        const qint16 descender = qFromBigEndian<qint16>(p + 70);
        const qint16 gap = qFromBigEndian<qint16>(p + 72);
        // Fonts whose typographic figures point the wrong way are laid out as Qt does.
        if ((selection & 0x80) && ascender >= 0 && descender <= 0) {
            const double scale = raw.pixelSize() / raw.unitsPerEm();
            m.typographic = true;
            // The line gap goes above the ascender, as LibreOffice lays it.
            m.ascent = (ascender + std::max<qint16>(gap, 0)) * scale;
            m.descent = -descender * scale;
        }
    }
    cache.insert(key, m);
    return m;
}

}  // namespace wp
