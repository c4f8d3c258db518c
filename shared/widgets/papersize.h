#pragma once
// The table of standard paper sizes and the converter between pixels and physical lengths that
// the print preview stands on. Paper lengths are integers of 0.1 mm, portrait.
#include <QString>
#include <array>
#include <cstdint>

struct TPaperSizeRow {
    uint16_t code;    // the printer's paper code
    QString name;     // as the paper list shows it
    int32_t width;    // 0.1 mm
    int32_t height;   // 0.1 mm
};

// Rows 0..7 are standard sizes; row 8 is the custom size, which is never matched.
inline constexpr int kCustomPaperSize = 8;
const std::array<TPaperSizeRow, 9>& PaperSizes();

// Index of the first standard row with exactly this width and height (portrait), else 8.
int FindPaperSize(int width, int height);

// Length units of ConvertUnits: pixels and five physical units (units per inch in brackets).
enum TLengthUnit : int {
    luPixels = 0,
    luTenthMillimetre = 1,      // 254
    luHundredthMillimetre = 2,  // 2540
    luTenthInch = 3,            // 10
    luHundredthInch = 4,        // 100
    luTwips = 5,                // 1440
};

// Converts through whole pixels at `resolution` dots per inch, each step rounding halves away
// from zero; an unknown unit counts as pixels.
int ConvertUnits(int value, int resolution, int from, int to);
