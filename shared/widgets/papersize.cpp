/*
 * Provides the fixed paper table used by the preview sheet and a lookup from exact 0.1 mm
 * dimensions to a table index. It also provides integer unit conversion that goes through pixels
 * at a given resolution.
 */
#include "papersize.h"

#include "rounding.h"

const std::array<TPaperSizeRow, 9>& PaperSizes() {
    // Each row holds a number, a caption, and a portrait width and height in 0.1 mm; the last row
    // is the custom entry.
    static const std::array<TPaperSizeRow, 9> rows{{
        {256, QStringLiteral("A0 841 x 1189 mm"), 8410, 11890},
        {256, QStringLiteral("A1 594 x 841 mm"), 5940, 8410},
        {66, QStringLiteral("A2 420 x 594 mm"), 4200, 5940},
        {8, QStringLiteral("A3 297 x 420 mm"), 2970, 4200},
        {9, QStringLiteral("A4 210 x 297 mm"), 2100, 2970},
        {11, QStringLiteral("A5 148 x 210 mm"), 1480, 2100},
        {12, QStringLiteral("B4 (JIS) 250 x 354"), 2500, 3540},
        {13, QStringLiteral("B5 (JIS) 182 x 257 mm"), 1820, 2570},
        {256, QStringLiteral("自定义大小"), 2100, 2970},
    }};
    return rows;
}

int FindPaperSize(int width, int height) {
    const auto& rows = PaperSizes();
    // Only exact matches in portrait order count, so 2970 x 2100 returns kCustomPaperSize.
    for (int i = 0; i < kCustomPaperSize; ++i)
        if (rows[i].width == width && rows[i].height == height) return i;
    return kCustomPaperSize;
}

namespace {
int unitsPerInch(int unit) {
    switch (unit) {
        case luTenthMillimetre: return 254;
        case luHundredthMillimetre: return 2540;
        case luTenthInch: return 10;
        case luHundredthInch: return 100;
        case luTwips: return 1440;
        // Pixels have no fixed count per inch; 0 tells ConvertUnits to take the value as pixels.
        default: return 0;  // pixels
    }
}
}  // namespace

int ConvertUnits(int value, int resolution, int from, int to) {
    const int fromPerInch = unitsPerInch(from);
    // The value goes to pixels at the resolution and then to the target unit. For example, 254
    // tenths of a millimetre at 300 dpi gives 300 pixels, which is 100 hundredths of an inch.
    const int pixels = fromPerInch ? MulDiv(value, resolution, fromPerInch) : value;
    const int toPerInch = unitsPerInch(to);
    return toPerInch ? MulDiv(pixels, toPerInch, resolution) : pixels;
}
