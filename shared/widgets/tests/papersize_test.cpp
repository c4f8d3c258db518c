/*
 * Checks the paper table, the exact-match lookup into it and the unit conversion. Table rows are
 * portrait, in tenths of a millimetre, with the custom row at index 8; FindPaperSize also returns
 * 8 for any size it does not find.
 */
#include <gtest/gtest.h>

#include "papersize.h"

namespace {

TEST(PaperTable, HoldsTheStandardSizesInPortraitTenthsOfAMillimetre) {
    const auto& rows = PaperSizes();
    EXPECT_EQ(rows[0].name, "A0 841 x 1189 mm");
    EXPECT_EQ(rows[4].name, "A4 210 x 297 mm");
    EXPECT_EQ(rows[4].code, 9);
    EXPECT_EQ(rows[6].name, "B4 (JIS) 250 x 354");
    EXPECT_EQ(rows[8].name, "自定义大小");
    for (const TPaperSizeRow& r : rows) EXPECT_LT(r.width, r.height) << r.name.toStdString();
}

TEST(PaperTable, FindPaperSizeMatchesExactPortraitSizesOnly) {
    struct Case {
        int width, height, index;
    };
    const Case cases[] = {
        {8410, 11890, 0}, {5940, 8410, 1}, {4200, 5940, 2}, {2970, 4200, 3}, {2100, 2970, 4},
        {1480, 2100, 5},  {2500, 3540, 6}, {1820, 2570, 7},
        {2101, 2970, 8},  // one tenth of a millimetre off: custom
        {2970, 2100, 8},  // landscape order is not a match
        {0, 0, 8},
    };
    for (const Case& c : cases) EXPECT_EQ(FindPaperSize(c.width, c.height), c.index) << c.width << "x" << c.height;
}

TEST(PaperTable, ConvertUnitsGoesThroughWholePixelsRoundingHalvesAwayFromZero) {
    struct Case {
        int value, resolution, from, to, expected;
    };
    // Each value goes to whole pixels at the given resolution and then on to the target unit. 2100
    // tenths of a millimetre are 793.7 pixels, giving 794; going back, 794 pixels are 2100.9
    // tenths, giving 2101. 100 hundredths of an inch and 1440 twips are both one inch, 96 pixels,
    // so 254.
    const Case cases[] = {
        {2100, 96, luTenthMillimetre, luPixels, 794},     // 793.7
        {2970, 96, luTenthMillimetre, luPixels, 1123},    // 1122.52
        {794, 96, luPixels, luTenthMillimetre, 2101},     // the pixel step loses precision
        {24, 96, luPixels, luTenthInch, 3},               // 2.5
        {-24, 96, luPixels, luTenthInch, -3},
        {100, 96, luHundredthInch, luTenthMillimetre, 254},
        {1440, 96, luTwips, luTenthMillimetre, 254},
        {2540, 600, luHundredthMillimetre, luPixels, 600},
        {1, 96, luTenthMillimetre, luTenthMillimetre, 0},  // 0.378 pixel is no pixel
        {4960, 600, luPixels, luTenthMillimetre, 2100},    // A4 width in 600-dpi printer dots
        {123, 96, 9, luPixels, 123},                       // an unknown unit counts as pixels
        {50, 96, luPixels, 7, 50},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvertUnits(c.value, c.resolution, c.from, c.to), c.expected)
            << c.value << " from " << c.from << " to " << c.to;
}

}  // namespace
