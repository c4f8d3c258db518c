// Text: cells, escapement, opaque cells and DrawText.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>
#include <cmath>
#include <random>
#include <vector>

#include "canvas.h"
#include "canvas_internal.h"
#include "canvas_test_util.h"

// ---- Text ----------------------------------------------------------------------------------

namespace {
// The bounding box of the pixels that differ from white.
QRect inkBox(const QImage& img) {
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (at(img, x, y) != clWhite) box |= QRect(x, y, 1, 1);
    return box;
}
}  // namespace

TEST(CanvasText, EscapementTurnsTextCounterClockwiseAboutItsReferencePoint) {
    struct Case {
        int escapement;
        QRect expected;  // where the ink of "字字字" (36 x ~17 px) must lie
    };
    const TPoint ref(60, 60);
    const Case cases[] = {
        {0, QRect(60, 60, 40, 20)},     // to the right, below the point
        {900, QRect(60, 20, 20, 40)},   // upwards, right of the point
        {1800, QRect(20, 40, 40, 20)},  // to the left, above
        {2700, QRect(40, 60, 20, 40)},  // downwards, left of the point
    };
    for (const Case& c : cases) {
        QImage img = whiteImage(120, 120);
        {
            TCanvas cv(&img);
            cv.Brush().SetStyle(bsClear);
            cv.Font().SetEscapement(c.escapement);
            cv.TextOut(ref.X, ref.Y, QStringLiteral("字字字"));
        }
        const QRect ink = inkBox(img);
        ASSERT_FALSE(ink.isNull()) << c.escapement;
        EXPECT_TRUE(c.expected.contains(ink)) << c.escapement << ": ink at " << ink.x() << ","
                                              << ink.y() << " " << ink.width() << "x"
                                              << ink.height();
        const bool upright = c.escapement % 1800 == 0;
        EXPECT_GT(upright ? ink.width() : ink.height(), 30) << c.escapement;
    }
}

TEST(CanvasText, OpaqueCellOnlyWithASolidBrush) {
    QImage img = whiteImage(60, 40);
    {
        TCanvas cv(&img);
        cv.Brush().SetColor(clYellow);
        cv.TextOut(0, 0, QStringLiteral("字"));
        EXPECT_EQ(cv.PenPos(), TPoint(cv.TextWidth(QStringLiteral("字")), 0));
        cv.Brush().SetStyle(bsClear);
        cv.TextOut(30, 0, QStringLiteral("字"));
    }
    EXPECT_EQ(at(img, 0, 0), clYellow);
    EXPECT_EQ(at(img, 30, 0), clWhite);
    EXPECT_GT(countNot(img, clWhite, QRect(30, 0, 14, 17)), 10);
}

TEST(CanvasText, FontHeightIsThePixelHeightOfTheCharacters) {
    QImage img = whiteImage(60, 40);
    TCanvas cv(&img);
    // "宋体" cells are exactly the character height, as the programs' layouts assume.
    cv.Font().SetHeight(-12);
    EXPECT_EQ(cv.TextWidth(QStringLiteral("字字")), 24);  // CJK characters are one em wide
    EXPECT_EQ(cv.TextHeight(QStringLiteral("字")), 12);
    cv.Font().SetHeight(-24);
    EXPECT_EQ(cv.TextWidth(QStringLiteral("字")), 24);
    EXPECT_EQ(cv.TextHeight(QStringLiteral("字")), 24);
    cv.Font().SetHeight(30);  // a positive height is the cell height
    EXPECT_EQ(cv.TextHeight(QStringLiteral("字")), 30);
    // The glyph fills its cell: ink from the top rows to the bottom rows, none below.
    cv.Font().SetHeight(-24);
    cv.Brush().SetStyle(bsClear);
    cv.TextOut(5, 5, QStringLiteral("国"));
    const QRect ink = [&] {
        QRect box;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (at(img, x, y) != clWhite) box |= QRect(x, y, 1, 1);
        return box;
    }();
    EXPECT_GE(ink.top(), 5);
    EXPECT_LE(ink.top(), 8);
    EXPECT_LE(ink.bottom(), 5 + 24);
    EXPECT_GE(ink.bottom(), 5 + 24 - 4);
}

TEST(CanvasText, DrawTextCalculatesTheRectangle) {
    QImage img = whiteImage(200, 200);
    TCanvas cv(&img);
    cv.Font().SetHeight(-12);
    const int lh = cv.TextHeight(QStringLiteral("A"));
    struct Case {
        const char* name;
        QString text;
        int width;
        unsigned format;
        int right, lines;
    };
    const unsigned wrap = DT_CALCRECT | DT_WORDBREAK;
    const Case cases[] = {
        {"one line", QStringLiteral("字字"), 100, DT_CALCRECT, 24, 1},
        {"CJK breaks between characters", QStringLiteral("一二三四五六"), 30, wrap, 24, 3},
        {"no word break keeps one line", QStringLiteral("一二三四五六"), 30, DT_CALCRECT, 72, 1},
        {"line breaks", QStringLiteral("字\r\n字字\n字"), 100, wrap, 24, 3},
        {"final break adds no line", QStringLiteral("字字\r\n"), 100, wrap, 24, 1},
        {"empty line between", QStringLiteral("字\r\n\r\n字"), 100, wrap, 12, 3},
        {"single line ignores breaks", QStringLiteral("字\r\n字"), 100, DT_CALCRECT | DT_SINGLELINE, 24, 1},
        {"prefix", QStringLiteral("&字&&"), 100, DT_CALCRECT, -1, 1},
        {"empty text is one empty line", QString(), 100, wrap, 0, 1},
    };
    for (const Case& c : cases) {
        TRect rc(10, 20, 10 + c.width, 30);
        const int h = cv.DrawText(c.text, rc, c.format);
        if (c.right >= 0) {
            EXPECT_EQ(rc.Right, 10 + c.right) << c.name;
        }
        EXPECT_EQ(rc.Left, 10) << c.name;
        EXPECT_EQ(rc.Top, 20) << c.name;
        EXPECT_EQ(rc.Bottom, 20 + c.lines * lh) << c.name;
        EXPECT_EQ(h, c.lines * lh) << c.name;
    }
    // Words break at spaces; a word wider than the rectangle stays whole unless the text is
    // laid out like an edit control, which breaks it between characters.
    const QString words = QStringLiteral("ab cd ef");
    const int wordW = cv.TextWidth(QStringLiteral("ab cd"));
    TRect rc(0, 0, wordW, 0);
    cv.DrawText(words, rc, wrap);
    EXPECT_EQ(rc.Bottom, 2 * lh);
    const QString longWord = QStringLiteral("abcdefghijklmnop");
    const int narrow = cv.TextWidth(QStringLiteral("abcde"));
    rc = TRect(0, 0, narrow, 0);
    cv.DrawText(longWord, rc, wrap);
    EXPECT_EQ(rc.Bottom, lh);
    EXPECT_EQ(rc.Right, cv.TextWidth(longWord));
    rc = TRect(0, 0, narrow, 0);
    cv.DrawText(longWord, rc, wrap | DT_EDITCONTROL);
    EXPECT_GE(rc.Bottom, 4 * lh);
    EXPECT_LE(rc.Right, narrow);
}

// A huge cell height and a long text are measured a few dozen times a line, not once per
// pixel of height or once per word: a plan zoomed far in must still paint at once. Qt draws
// no font above 65,535 pixels, so that is the largest cell.
TEST(CanvasText, HugeFontsAndLongLinesCostFewMeasurements) {
    QImage img = whiteImage(40, 40);
    struct Case {
        const char* name;
        int height;  // positive: the cell height
        QString text;
        int width;   // of the box the text is laid out in
        int cell;
        int lines;
    };
    const QString cjk = QString(3000, QChar(0x5b57));
    QString words;
    for (int i = 0; i < 1500; ++i) words += QStringLiteral("word ");
    const QString oneWord = QString(3000, QLatin1Char('x'));
    const Case cases[] = {
        {"cell of 46 M pixels", 46000000, QStringLiteral("字"), 100000000, 65535, 1},
        {"cell of 3,000 pixels", 3000, QStringLiteral("A"), 10000, 3000, 1},
        {"characters of 70,000 pixels", -70000, QStringLiteral("字"), 100000000, 65535, 1},
        {"3,000 characters that fit on one line", -12, cjk, 100000, 12, 1},
        {"the same with a cell of 40 M pixels", 40000000, cjk, 2000000000, 65535, 1},
        {"3,000 characters on three lines", -12, cjk, 12 * 1000, 12, 3},
        {"1,500 words on five lines", -12, words, 12 * 1000, 12, 5},
        {"one word of 3,000 letters broken between them", -12, oneWord, 12 * 1000, 12, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCanvas cv(&img);
        cv.Font().SetHeight(c.height);
        const uint64_t before = canvas_impl::gTextMeasures;
        EXPECT_EQ(cv.TextHeight(c.text), c.cell);
        TRect rc(0, 0, c.width, 10);
        cv.DrawText(c.text, rc, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL);
        EXPECT_EQ(rc.Bottom, c.lines * c.cell);
        EXPECT_LE(rc.Right, c.width);
        EXPECT_LE(canvas_impl::gTextMeasures - before, 120u);
    }
}

// Word wrap finds its breaks by measuring a few runs; the lines are those of trying every word
// in turn: whole words while they fit, a first word too wide for the box broken between its
// characters (edit-control handling) or kept whole.
TEST(CanvasText, WordWrapBreaksWhereTryingEveryWordWould) {
    QImage img = whiteImage(40, 40);
    TCanvas cv(&img);
    cv.Font().SetHeight(-12);
    const int lh = cv.TextHeight(QStringLiteral("A"));
    auto isCjk = [](QChar c) { return c.unicode() >= 0x2E80; };
    // The lines of t (one paragraph) tried word by word, as (start, end) pairs.
    auto everyWord = [&](const QString& t, int maxW, bool edit) {
        auto w = [&](int a, int b) { return cv.TextWidth(t.mid(a, b - a)); };
        std::vector<std::pair<int, int>> lines;
        const int pe = int(t.size());
        int start = 0;
        while (true) {
            int i = start, lastFit = -1;
            while (i < pe) {
                int e = i;
                if (t[e] == u' ') {
                    while (e < pe && t[e] == u' ') ++e;
                } else if (isCjk(t[e])) {
                    ++e;
                } else {
                    while (e < pe && t[e] != u' ' && !isCjk(t[e])) ++e;
                }
                if (t[i] != u' ' && w(start, e) > maxW) break;
                if (t[i] != u' ') lastFit = e;
                i = e;
            }
            if (i >= pe) {
                int end = pe;
                while (end > start && t[end - 1] == u' ') --end;
                lines.emplace_back(start, end);
                break;
            }
            int end = lastFit;
            if (end < 0) {
                int e = i;
                while (e < pe && t[e] != u' ' && !isCjk(t[e])) ++e;
                if (e == i) e = i + 1;
                if (edit) {
                    int k = start + 1;
                    while (k < e && w(start, k + 1) <= maxW) ++k;
                    e = k;
                }
                end = e;
            }
            lines.emplace_back(start, end);
            start = end;
            while (start < pe && t[start] == u' ') ++start;
            if (start >= pe) break;
        }
        int widest = 0;
        for (auto [a, b] : lines) widest = std::max(widest, w(a, b));
        return std::pair<int, int>(int(lines.size()), widest);
    };
    std::mt19937 rng(7);
    const QString pieces[] = {QStringLiteral("ab"), QStringLiteral("字"), QStringLiteral(" "),
                              QStringLiteral("   "), QStringLiteral("xxxxxxxxxxxxxxxx"), QStringLiteral("i"),
                              QStringLiteral("门口"), QStringLiteral("W")};
    for (int n = 0; n < 300; ++n) {
        QString t;
        const int count = std::uniform_int_distribution<int>(1, 40)(rng);
        for (int k = 0; k < count; ++k) t += pieces[std::uniform_int_distribution<int>(0, 7)(rng)];
        const int maxW = std::uniform_int_distribution<int>(4, 160)(rng);
        for (const bool edit : {false, true}) {
            SCOPED_TRACE(testing::Message() << "\"" << t.toStdString() << "\" in " << maxW << (edit ? " edit" : ""));
            TRect rc(10, 20, 10 + maxW, 30);
            cv.DrawText(t, rc, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | (edit ? DT_EDITCONTROL : 0u));
            const auto [lines, widest] = everyWord(t, maxW, edit);
            ASSERT_EQ(rc.Bottom - 20, lines * lh);
            ASSERT_EQ(rc.Right - 10, widest);
        }
    }
}

TEST(CanvasText, DrawTextAlignsAndClips) {
    struct Case {
        unsigned format;
        QRect inkWithin;
    };
    // Rectangle (20, 20)-(120, 80); the text "字字" is 24 pixels wide.
    const Case cases[] = {
        {DT_LEFT, QRect(20, 20, 26, 20)},
        {DT_CENTER, QRect(57, 20, 26, 20)},
        {DT_RIGHT, QRect(95, 20, 26, 20)},
        {DT_SINGLELINE | DT_VCENTER, QRect(20, 40, 26, 22)},
        {DT_SINGLELINE | DT_BOTTOM | DT_RIGHT, QRect(95, 60, 26, 21)},
    };
    for (const Case& c : cases) {
        QImage img = whiteImage(140, 100);
        {
            TCanvas cv(&img);
            cv.Brush().SetStyle(bsClear);
            cv.Font().SetHeight(-12);
            TRect rc(20, 20, 120, 80);
            cv.DrawText(QStringLiteral("字字"), rc, c.format);
        }
        const QRect ink = inkBox(img);
        EXPECT_TRUE(c.inkWithin.contains(ink))
            << c.format << ": " << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    }
    // Clipped to the rectangle unless DT_NOCLIP.
    for (bool noclip : {false, true}) {
        QImage img = whiteImage(140, 100);
        {
            TCanvas cv(&img);
            cv.Brush().SetStyle(bsClear);
            TRect rc(20, 20, 30, 80);
            cv.DrawText(QStringLiteral("字字字"), rc, noclip ? unsigned(DT_NOCLIP) : 0u);
        }
        EXPECT_EQ(inkBox(img).right() >= 30, noclip);
    }
}

TEST(CanvasText, KeptLayoutsDrawAsFreshOnes) {
    // Seeded captions (CJK, words, prefixes, tabs, breaks) in every format that decides a
    // layout and several widths, each drawn twice (the second from the kept layout), beside
    // the same drawn with a layout made at every call; the rectangles too.
    const QString pieces[] = {QStringLiteral("基础"), QStringLiteral("施工 "), QStringLiteral("pour concrete "),
                              QStringLiteral("&A"),   QStringLiteral("&&"),    QStringLiteral("\t"),
                              QStringLiteral("\r\n"), QStringLiteral("钢筋绑扎"), QStringLiteral("  ")};
    const unsigned formats[] = {DT_WORDBREAK, DT_WORDBREAK | DT_EDITCONTROL, DT_SINGLELINE | DT_CENTER,
                                DT_WORDBREAK | DT_NOPREFIX, DT_EXPANDTABS, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX};
    auto scene = [&](TCanvas& c, std::vector<TRect>& rects) {
        uint32_t s = 7;
        auto next = [&](uint32_t n) {
            s = s * 1103515245u + 12345u;
            return (s >> 16) % n;
        };
        c.Brush().SetStyle(bsClear);
        c.Font().SetHeight(-12);
        for (int i = 0; i < 120; ++i) {
            QString text;
            for (uint32_t k = 0, n = 1 + next(6); k < n; ++k) text += pieces[next(9)];
            const unsigned format = formats[next(6)];
            const int w = 12 + int(next(5)) * 17;
            for (int twice = 0; twice < 2; ++twice) {
                TRect calc(0, 0, w, 0);
                c.DrawText(text, calc, format | DT_CALCRECT);
                rects.push_back(calc);
                TRect box((i % 6) * 100, (i / 6) * 40, (i % 6) * 100 + w, (i / 6) * 40 + 38);
                c.DrawText(text, box, format);
            }
        }
    };
    QImage kept = whiteImage(600, 800), fresh = kept;
    std::vector<TRect> keptRects, freshRects;
    {
        TCanvas cv(&kept);
        scene(cv, keptRects);
    }
    canvas_impl::gKeepTextLayouts = false;
    {
        TCanvas cv(&fresh);
        scene(cv, freshRects);
    }
    canvas_impl::gKeepTextLayouts = true;
    EXPECT_EQ(kept, fresh);
    ASSERT_EQ(keptRects.size(), freshRects.size());
    for (size_t i = 0; i < keptRects.size(); ++i) {
        EXPECT_EQ(keptRects[i].Right, freshRects[i].Right) << i;
        EXPECT_EQ(keptRects[i].Bottom, freshRects[i].Bottom) << i;
    }
}

// A layout kept, then the same caption with one thing that decides its layout changed: each
// must lay out and measure as made afresh, never as the kept one.
TEST(CanvasText, KeptLayoutsFollowEveryFieldOfTheirKey) {
    struct Caption {
        QString text;
        unsigned format;
        int width, height;
    };
    // A word wider than the box, a prefix, a tab and CJK words to break.
    const QString text = QStringLiteral("abcdefghijkl &x\t工程 进度计划");
    const Caption base{text, DT_WORDBREAK | DT_EXPANDTABS, 44, -12};
    const std::pair<const char*, Caption> changed[] = {
        {"text", {QStringLiteral("abcdefghijkl &x\t工程 进度计戈"), base.format, 44, -12}},
        {"width", {text, base.format, 60, -12}},
        {"font", {text, base.format, 44, -16}},
        {"word break", {text, DT_EXPANDTABS, 44, -12}},
        {"single line", {text, base.format | DT_SINGLELINE, 44, -12}},
        {"tabs", {text, DT_WORDBREAK, 44, -12}},
        {"prefix", {text, base.format | DT_NOPREFIX, 44, -12}},
        {"edit control", {text, base.format | DT_EDITCONTROL, 44, -12}},
    };
    // The caption drawn, and its calculated rectangle written into the image's first row.
    auto draw = [](const Caption& c) {
        QImage img = whiteImage(200, 120);
        TCanvas cv(&img);
        cv.Font().SetHeight(c.height);
        cv.Brush().SetStyle(bsClear);
        TRect calc(0, 0, c.width, 0);
        cv.DrawText(c.text, calc, c.format | DT_CALCRECT);
        TRect box(10, 10, 10 + c.width, 110);
        cv.DrawText(c.text, box, c.format);
        img.setPixel(0, 0, uint32_t(calc.Right));
        img.setPixel(1, 0, uint32_t(calc.Bottom));
        return img;
    };
    auto fresh = [&](const Caption& c) {
        canvas_impl::gKeepTextLayouts = false;
        const QImage img = draw(c);
        canvas_impl::gKeepTextLayouts = true;
        return img;
    };
    for (int i = 0; i < 2; ++i) ASSERT_EQ(draw(base), fresh(base));
    for (const auto& [what, c] : changed) {
        ASSERT_NE(fresh(c), fresh(base)) << what;
        EXPECT_EQ(draw(c), fresh(c)) << "other " << what;
    }
}

TEST(CanvasText, EachTextIsInItsOwnFontWhateverCameBefore) {
    // Texts in changing fonts, some through DrawText (which saves and restores the painter)
    // and some after a caller set a font on the painter, all on one canvas; beside each text
    // drawn by a canvas of its own.
    struct Item {
        int height;
        bool bold;
        int call;  // 0 TextOut, 1 DrawText, 2 TextRect, 3 TextOut after Painter().setFont
    };
    std::vector<Item> items;
    uint32_t s = 11;
    auto next = [&](uint32_t n) {
        s = s * 1103515245u + 12345u;
        return (s >> 16) % n;
    };
    for (int i = 0; i < 40; ++i) items.push_back({-10 - int(next(3)) * 4, next(2) == 0, int(next(4))});
    auto draw = [](TCanvas& c, const Item& it, int i) {
        const int x = (i % 5) * 60, y = (i / 5) * 30;
        c.Font().SetHeight(it.height);
        c.Font().SetStyle(it.bold ? TFontStyles(fsBold) : TFontStyles());
        c.Brush().SetStyle(bsClear);
        const QString text = QStringLiteral("工%1").arg(i);
        if (it.call == 1) {
            TRect rc(x, y, x + 58, y + 28);
            c.DrawText(text, rc, DT_SINGLELINE);
        } else if (it.call == 2) {
            c.TextRect(TRect(x, y, x + 58, y + 28), x, y, text);
        } else {
            if (it.call == 3) c.Painter().setFont(QFont(QStringLiteral("serif"), 30));
            c.TextOut(x, y, text);
        }
    };
    QImage shared = whiteImage(300, 240), alone = shared;
    {
        TCanvas cv(&shared);
        for (size_t i = 0; i < items.size(); ++i) draw(cv, items[i], int(i));
    }
    for (size_t i = 0; i < items.size(); ++i) {
        TCanvas cv(&alone);
        draw(cv, items[i], int(i));
    }
    EXPECT_EQ(shared, alone);
}

TEST(CanvasText, ChineseFontNamesDrawInASimplifiedChineseFaceOfTheirKind) {
    // Song, Fangsong and Kai are serif faces; Hei and YaHei sans. Word writes the English names.
    const std::pair<const char*, const char*> cases[] = {
        {"宋体", "Noto Serif CJK SC"},      {"SimSun", "Noto Serif CJK SC"},    {"新宋体", "Noto Serif CJK SC"},
        {"NSimSun", "Noto Serif CJK SC"},   {"仿宋", "Noto Serif CJK SC"},      {"FangSong", "Noto Serif CJK SC"},
        {"仿宋_GB2312", "Noto Serif CJK SC"}, {"楷体", "Noto Serif CJK SC"},    {"KaiTi", "Noto Serif CJK SC"},
        {"楷体_GB2312", "Noto Serif CJK SC"}, {"黑体", "Noto Sans CJK SC"},     {"SimHei", "Noto Sans CJK SC"},
        {"微软雅黑", "Noto Sans CJK SC"},   {"Microsoft YaHei", "Noto Sans CJK SC"},
    };
    for (const auto& [name, face] : cases) {
        TFont f;
        f.SetName(QString::fromUtf8(name));
        EXPECT_EQ(QFontInfo(toQFont(f)).family().toStdString(), face) << name;
    }
}
