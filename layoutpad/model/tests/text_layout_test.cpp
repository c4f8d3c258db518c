#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <climits>

#include "canvas.h"
#include "text_layout.h"

using namespace layoutpad;

namespace {
// A monospaced stand-in for the screen: Latin characters 8 pixels, others 16, lines 16 high.
// Lines break at CR LF or LF (a closing break adds no line, as the platform's layout does)
// and wrap at spaces.
class FakeMeasurer : public TTextMeasurer {
public:
    static int width(const QString& s) {
        int w = 0;
        for (QChar c : s) w += c.unicode() < 0x80 ? 8 : 16;
        return w;
    }
    int TextWidth(const QString& s) override { return width(s); }
    int TextHeight(const QString&) override { return 16; }
    void CalcRect(const QString& text, TRect& rc, unsigned format) override {
        lastFormat = format;
        QString s = text;
        s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (s.endsWith(QLatin1Char('\n'))) s.chop(1);
        int lines = 0, widest = 0;
        for (const QString& para : s.split(QLatin1Char('\n'))) {
            QString line;
            for (const QString& word : para.split(QLatin1Char(' '))) {
                const QString tryLine = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
                if (!line.isEmpty() && width(tryLine) > rc.Width()) {
                    widest = std::max(widest, width(line));
                    ++lines;
                    line = word;
                } else {
                    line = tryLine;
                }
            }
            widest = std::max(widest, width(line));
            ++lines;
        }
        rc.Right = rc.Left + widest;
        rc.Bottom = rc.Top + 16 * lines;
    }
    unsigned lastFormat = 0;
};

const TRect kBox{0, 0, 200, 100};  // framed with a 1-pixel pen: inner (1, 1, 199, 99)
}  // namespace

TEST(TextLayout, AlignmentAndLineBreakCases) {
    struct Case {
        const char* name;
        QString text;
        int horz, vert;
        TRect expected;
    } cases[] = {
        {"empty text measures one 字", "", 0, 0, {1, 1, 17, 17}},
        {"left top", "abcd", 0, 0, {1, 1, 33, 17}},
        {"centred", "abcd", 1, 0, {84, 1, 116, 17}},
        {"right spans the inner width", "abcd", 2, 0, {1, 1, 199, 17}},
        {"middle", "ab cd", 0, 1, {1, 42, 41, 58}},
        {"bottom", "ab cd", 0, 2, {1, 83, 41, 99}},
        {"word break", "aaaaaaaaaaaaaaaaaaaa bbbbbbbbbbbbbbbbbbbb", 0, 0, {1, 1, 161, 33}},
        {"closing CR LF adds a line", "ab\r\n", 0, 0, {1, 1, 17, 33}},
        {"closing LF alone adds none", "ab\n", 0, 0, {1, 1, 17, 17}},
        {"overflow is clipped to the box", "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng", 0, 0, {1, 1, 9, 99}},
    };
    for (const auto& c : cases) {
        FakeMeasurer m;
        EXPECT_EQ(LayOutTextRect(kBox, true, 1, c.text, c.horz, c.vert, m), c.expected) << c.name;
    }
}

TEST(TextLayout, OverflowingCentredTextMovesUpByHalfTheOverflowBeforeTheClip) {
    // Inner box 1 .. 49 high, text of 5 lines (80): centred it starts 16 above the box and is
    // clipped; bottom-aligned it would start 32 above.
    FakeMeasurer m;
    const TRect box{0, 0, 100, 50};
    const QString text = QStringLiteral("a\r\nb\r\nc\r\nd\r\ne");
    EXPECT_EQ(LayOutTextRect(box, true, 1, text, 0, 1, m), (TRect{1, 1, 9, 49}));
    EXPECT_EQ(LayOutTextRect(box, false, 1, QStringLiteral("abc"), 0, 1, m), (TRect{0, 17, 24, 33}));
}

// A box across the whole int range (a damaged plan's) lays out without overflow: its text
// stays centred, and the box is cut at half the range each way, beyond any view.
TEST(TextLayout, ABoxAcrossTheWholeRangeIsCutAtHalfTheRange) {
    FakeMeasurer m;
    const TRect box{INT_MIN + 10, 0, INT_MAX - 10, 100};
    EXPECT_EQ(LayOutTextRect(box, false, 1, QStringLiteral("abcd"), 1, 0, m), (TRect{-16, 0, 16, 16}));
    EXPECT_EQ(LayOutTextRect(box, true, INT_MIN, QStringLiteral("abcd"), 2, 0, m),
              (TRect{-INT_MAX / 2, -INT_MAX / 2, INT_MAX / 2, -INT_MAX / 2 + 16}));
}

TEST(TextLayout, ABoxNarrowerThanALetterIsWidenedForMeasuring) {
    FakeMeasurer m;
    // Inner width 2: measured at the width of "A" and then clipped back to the box.
    EXPECT_EQ(LayOutTextRect({10, 10, 14, 60}, true, 1, QStringLiteral("x"), 0, 0, m),
              (TRect{11, 11, 13, 27}));
    EXPECT_EQ(m.lastFormat, unsigned(DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL));
    EXPECT_EQ(TextBoxFormat(1), unsigned(DT_WORDBREAK | DT_EDITCONTROL | DT_CENTER));
    EXPECT_EQ(TextBoxFormat(2), unsigned(DT_WORDBREAK | DT_EDITCONTROL | DT_RIGHT));
    EXPECT_EQ(TextBoxFormat(7), unsigned(DT_WORDBREAK | DT_EDITCONTROL));
}

TEST(TextLayout, FontSizesAtAZoomRoundTheirOwnWays) {
    EXPECT_EQ(MeasuringFontSize(11, 150), 17);  // 16.5, halves away from zero
    EXPECT_EQ(PaintingFontSize(11, 150), 16);   // 16.5, halves to even
    EXPECT_EQ(MeasuringFontSize(9, 150), 14);
    EXPECT_EQ(PaintingFontSize(9, 150), 14);
    EXPECT_EQ(MeasuringFontSize(12, 100), 12);
}
