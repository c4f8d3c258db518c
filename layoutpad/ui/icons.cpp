/*
 * Gives an icon a disabled state made from a lightened grey copy of its pixmap, faded to a third
 * of its opacity, while the normal state keeps the original pixmap.
 */
#include "icons.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace layoutpad {

QIcon WithDisabledLook(const QIcon& icon, int size) {
    const QPixmap normal = icon.pixmap(size, size);
    QImage grey = normal.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            // Grey, lightened toward white, at a third of its opacity.
            const int g = 128 + qGray(line[x]) / 2;
            line[x] = qRgba(g, g, g, qAlpha(line[x]) / 3);
        }
    }
    QIcon out;
    out.addPixmap(normal, QIcon::Normal);
    out.addPixmap(QPixmap::fromImage(grey), QIcon::Disabled);
    return out;
}

}  // namespace layoutpad
