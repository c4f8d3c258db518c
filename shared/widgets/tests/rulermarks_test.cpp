#include <gtest/gtest.h>

#include <QStringList>

#include "rulermarks.h"

namespace {

// Six pixels a character keeps label positions easy to check.
int fakeWidth(const QString& text) { return 6 * static_cast<int>(text.size()); }

std::vector<int> longTicksX(const TRulerMarks& m) {
    std::vector<int> xs;
    for (size_t i = 0; i + 1 < m.line.size(); i += 6) xs.push_back(m.line[i].X);
    return xs;
}

QStringList labelTexts(const TRulerMarks& m) {
    QStringList out;
    for (const TRulerLabel& l : m.labels) out << l.text;
    return out;
}

// The scale values the canvas computes for a plan scale and zoom (one centimetre of screen
// rounded to a whole step), and where the ruler puts its long ticks over a 400-pixel canvas.
struct ScaleCase {
    const char* name;
    float unitPixel;
    int unitValue;
    const char* unit;
    std::vector<int> ticks;
};

TEST(RulerMarks, LongTicksAndLabelsFollowTheCanvasScaleAndZoom) {
    const std::vector<ScaleCase> cases = {
        {"1:100 at 100%", 37.7952766418457f, 1, "米", {0, 38, 76, 113, 151, 189, 227, 265, 302, 340, 378}},
        {"1:200 at 25%", 37.7952766418457f, 8, "米", {0, 38, 76, 113, 151, 189, 227, 265, 302, 340, 378}},
        {"1:500 at 150%", 34.0157470703125f, 3, "米", {0, 34, 68, 102, 136, 170, 204, 238, 272, 306, 340, 374}},
        {"1:50 at 100%", 37.7952766418457f, 50, "厘米", {0, 38, 76, 113, 151, 189, 227, 265, 302, 340, 378}},
        {"1:1 at 400%", 30.236221313476562f, 2, "mm", {0, 30, 60, 91, 121, 151, 181, 212, 242, 272, 302, 333, 363, 393}},
        {"1:1 at 1150%", 43.46456527709961f, 10, "0.1mm", {0, 43, 87, 130, 174, 217, 261, 304, 348, 391}},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TRulerScale scale{0, 400, c.unitPixel, c.unitValue, QString::fromUtf8(c.unit)};
        const TRulerMarks h = horizontalRulerMarks(17, scale, fakeWidth);
        EXPECT_EQ(longTicksX(h), c.ticks);
        const QStringList texts = labelTexts(h);
        ASSERT_EQ(texts.size(), static_cast<qsizetype>(c.ticks.size()));
        // The zero tick carries the unit, never "0".
        EXPECT_EQ(texts.first(), QString::fromUtf8(c.unit));
        for (qsizetype i = 1; i < texts.size(); ++i)
            EXPECT_EQ(texts[i], QString::number(i * c.unitValue));
        // The vertical ruler places its ticks at the same distances down the canvas.
        const TRulerMarks v = verticalRulerMarks(17, scale, fakeWidth);
        std::vector<int> ys;
        for (size_t i = 0; i + 1 < v.line.size(); i += 6) ys.push_back(v.line[i].Y);
        EXPECT_EQ(ys, c.ticks);
    }
}

TEST(RulerMarks, HorizontalRulerOfACanvasTenAndAFewStepsWide) {
    const TRulerScale scale{0, 104, 10.0f, 5, QStringLiteral("mm")};
    const TRulerMarks m = horizontalRulerMarks(17, scale, fakeWidth);
    EXPECT_EQ(m.strip, TRect(0, 0, 104, 16));
    // Baseline 15, long ticks up to 11, short ticks up to 13; the short tick at 10.5 steps
    // lies beyond the edge and is dropped, and the baseline runs on to the edge.
    const std::vector<TPoint> head{{0, 15}, {0, 11}, {0, 15}, {5, 15}, {5, 13}, {5, 15}, {10, 15}};
    EXPECT_EQ(std::vector<TPoint>(m.line.begin(), m.line.begin() + 7), head);
    const std::vector<TPoint> tail{{95, 13}, {95, 15}, {100, 15}, {100, 11}, {100, 15}, {104, 15}};
    EXPECT_EQ(std::vector<TPoint>(m.line.end() - 6, m.line.end()), tail);
    EXPECT_EQ(m.line.size(), 11u * 6 - 3 + 1);
    int longTicks = 0, shortTicks = 0;
    for (const TPoint& p : m.line) {
        longTicks += p.Y == 11;
        shortTicks += p.Y == 13;
    }
    EXPECT_EQ(longTicks, 11);
    EXPECT_EQ(shortTicks, 10);
    // Unit text beside the zero tick, numbers centred on theirs; "5" and "10" would touch
    // the unit text and are left out.
    ASSERT_EQ(m.labels.size(), 9u);
    EXPECT_EQ(m.labels[0].at, TPoint(2, 0));
    EXPECT_EQ(m.labels[1].text, "15");
    EXPECT_EQ(m.labels[1].at, TPoint(30 - 6, 0));
    EXPECT_EQ(m.labels[8].text, "50");
    EXPECT_EQ(m.labels[8].at, TPoint(100 - 6, 0));
}

TEST(RulerMarks, ACanvasExactlyTenStepsWideEndsOnItsLastLongTick) {
    const TRulerMarks m = horizontalRulerMarks(17, {0, 100, 10.0f, 1, QStringLiteral("米")}, fakeWidth);
    EXPECT_EQ(m.line.size(), 11u * 6 - 3);
    EXPECT_EQ(m.line.back(), TPoint(100, 15));
    const TRulerMarks v = verticalRulerMarks(17, {0, 100, 10.0f, 1, QStringLiteral("米")}, fakeWidth);
    EXPECT_EQ(v.line.size(), 11u * 6 - 3);
    EXPECT_EQ(v.line.back(), TPoint(16, 100));
}

TEST(RulerMarks, ZeroTickFollowsACanvasScrolledPartlyOutOfView) {
    // The canvas starts 25 pixels left of the ruler (scrolled) and 30 below the ruler's top.
    const TRulerMarks h = horizontalRulerMarks(17, {-25, 104, 10.0f, 1, QStringLiteral("米")}, fakeWidth);
    EXPECT_EQ(h.strip, TRect(-25, 0, 79, 16));
    EXPECT_EQ(longTicksX(h).front(), -25);
    EXPECT_EQ(h.labels[0].at, TPoint(-23, 0));
    EXPECT_EQ(h.line.back(), TPoint(79, 15));

    const TRulerMarks v = verticalRulerMarks(17, {30, 104, 10.0f, 1, QStringLiteral("米")}, fakeWidth);
    EXPECT_EQ(v.strip, TRect(0, 30, 17, 134));
    // Baseline at 16, long ticks out to 11, short ones to 13.
    const std::vector<TPoint> head{{16, 30}, {11, 30}, {16, 30}, {16, 35}, {13, 35}, {16, 35}};
    EXPECT_EQ(std::vector<TPoint>(v.line.begin(), v.line.begin() + 6), head);
    EXPECT_EQ(v.line.back(), TPoint(16, 134));
    // Labels read upwards from the ruler's outer edge: the unit ends at the zero tick,
    // numbers are centred on theirs ("1" would touch the unit and is left out).
    ASSERT_EQ(v.labels.size(), 10u);
    EXPECT_EQ(v.labels[0].at, TPoint(0, 30 + 6));
    EXPECT_EQ(v.labels[1].text, "2");
    EXPECT_EQ(v.labels[1].at, TPoint(0, 50 + 3));
    EXPECT_EQ(v.labels[9].at, TPoint(0, 130 + 6));
}

// The unit text never runs into the first number: a number closer than a few pixels to it
// is left out, in both rulers; with room it stays.
TEST(RulerMarks, TheUnitTextKeepsClearOfTheFirstNumber) {
    // Chinese characters twice as wide as digits, as in the fonts here.
    const TTextWidth width = [](const QString& t) {
        int w = 0;
        for (QChar c : t) w += c.unicode() > 0x7f ? 12 : 6;
        return w;
    };
    // The unit stands 2 pixels off the zero tick across, at the tick upwards.
    struct Case { float unitPixel; const char* firstAcross; const char* firstUp; };
    for (Case c : {Case{34.015747f, "80", "40"}, Case{30.0f, "80", "80"}, Case{46.0f, "40", "40"}}) {
        const TRulerScale scale{0, 400, c.unitPixel, 40, QStringLiteral("厘米")};
        const TRulerMarks h = horizontalRulerMarks(17, scale, width);
        const TRulerMarks v = verticalRulerMarks(17, scale, width);
        for (const TRulerMarks* m : {&h, &v}) {
            ASSERT_GE(m->labels.size(), 2u);
            EXPECT_EQ(m->labels[0].text, QStringLiteral("厘米"));
            EXPECT_EQ(m->labels[1].text, QString::fromLatin1(m == &h ? c.firstAcross : c.firstUp))
                << c.unitPixel;
        }
        EXPECT_GE(h.labels[1].at.X, h.labels[0].at.X + 24 + 4);
        EXPECT_GE(v.labels[1].at.Y - width(v.labels[1].text), v.labels[0].at.Y + 4);
    }
}

TEST(RulerMarks, OtherThicknessesMoveBaselineAndTicks) {
    const TRulerMarks h = horizontalRulerMarks(24, {0, 10, 10.0f, 1, QStringLiteral("米")}, fakeWidth);
    // H = 24: baseline 22, long ticks to 15, short ticks to 19.
    EXPECT_EQ(h.line[1], TPoint(0, 15));
    EXPECT_EQ(h.line[4], TPoint(5, 19));
    EXPECT_EQ(h.line[0], TPoint(0, 22));
}

}  // namespace
