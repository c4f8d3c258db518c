#pragma once
// Pixel helpers of the canvas tests.
#include <QImage>
#include <string>

#include "canvas.h"

inline TColor at(const QImage& img, int x, int y) { return fromQColor(img.pixelColor(x, y)); }

inline QImage whiteImage(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// A busy background, so that raster operations meet every kind of pixel.
inline QImage noiseImage(int w, int h, uint32_t seed = 12345) {
    QImage img(w, h, QImage::Format_RGB32);
    uint32_t s = seed;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            s = s * 1103515245u + 12345u;
            img.setPixel(x, y, 0xFF000000u | (s >> 8));
        }
    return img;
}

// One row (or column) as text: '#' where the pixel is the colour, '.' elsewhere.
inline std::string row(const QImage& img, int y, int x0, int x1, TColor c = clBlack) {
    std::string s;
    for (int x = x0; x <= x1; ++x) s += at(img, x, y) == c ? '#' : '.';
    return s;
}
inline std::string column(const QImage& img, int x, int y0, int y1, TColor c = clBlack) {
    std::string s;
    for (int y = y0; y <= y1; ++y) s += at(img, x, y) == c ? '#' : '.';
    return s;
}

inline int countNot(const QImage& img, TColor c, QRect area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (at(img, x, y) != c) ++n;
    return n;
}
