/*
 * Checks the colour-name table in both directions, the conversion between BGR-packed TColor values
 * and QColor, and the starting state of TFont, TBrush and TPen, including that a font's OnChange
 * fires only when a setter changes a value.
 */
#include <gtest/gtest.h>

#include "colors.h"
#include "graphics.h"

namespace {
TEST(Colors, NamesMapBothWaysAndFirstMatchWins) {
    EXPECT_EQ(colorNames().size(), 42u);
    EXPECT_EQ(colorFromName("clblue"), clBlue);
    EXPECT_EQ(nameFromColor(0xC0C0C0), QString("clSilver"));
    EXPECT_EQ(nameFromColor(static_cast<TColor>(0x80000008u)), QString("clWindowText"));
    EXPECT_EQ(nameFromColor(clNone), QString("clNone"));
    EXPECT_FALSE(nameFromColor(0x123456).has_value());
    EXPECT_FALSE(colorFromName("clMoneyGreen").has_value());
}

TEST(Colors, BgrValuesBecomeQtColours) {
    EXPECT_EQ(toQColor(clRed), QColor(255, 0, 0));
    // TColor keeps red in the low byte and blue in the third: 0x00336699 gives red 0x99, green
    // 0x66, blue 0x33.
    EXPECT_EQ(toQColor(0x00336699), QColor(0x99, 0x66, 0x33));
    EXPECT_EQ(fromQColor(QColor(0x99, 0x66, 0x33)), 0x00336699);
    EXPECT_EQ(toQColor(clWindowText), QColor(0, 0, 0));
}

TEST(GraphicsObjects, StartAsThePlatformsAndNotifyOnlyOnChange) {
    TFont f;
    EXPECT_EQ(f.Name(), QStringLiteral("宋体"));
    EXPECT_EQ(f.Height(), -12);
    EXPECT_EQ(f.Size(), 9);
    EXPECT_EQ(f.Color(), clWindowText);
    EXPECT_EQ(f.Charset(), DEFAULT_CHARSET);
    int fired = 0;
    f.OnChange = [&] { ++fired; };
    f.SetSize(9);
    EXPECT_EQ(fired, 0);
    f.SetSize(12);
    // Size and Height move together: size 12 gives height -16, as size 9 gave -12.
    EXPECT_EQ(f.Height(), -16);
    EXPECT_EQ(fired, 1);

    TBrush b;
    b.SetStyle(bsClear);
    b.SetColor(clRed);  // a colour makes a clear brush solid
    EXPECT_EQ(b.Style(), bsSolid);

    TPen p;
    EXPECT_EQ(p.Color(), clBlack);
    EXPECT_EQ(p.Width(), 1);
    EXPECT_EQ(p.Mode(), pmCopy);
}
}  // namespace
