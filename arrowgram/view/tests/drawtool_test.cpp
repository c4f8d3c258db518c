/*
 * Draws each drawtool.h primitive onto a small white image through a TCanvas and checks sample
 * pixels, then that the pen and brush read the same after the call as before. Surface ties the
 * image and canvas together; the canvas is made after the fill and pixels are read back through
 * it.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "canvas.h"
#include "drawtool.h"

namespace {

// A white image with a canvas on it, as the network draws on its backing image.
struct Surface {
    QImage image{60, 40, QImage::Format_RGB32};
    // Declared after image, so the canvas is destroyed before the image it draws on.
    std::unique_ptr<TCanvas> canvas;
    Surface() {
        image.fill(Qt::white);
        canvas = std::make_unique<TCanvas>(&image);
    }
    TColor at(int x, int y) const { return canvas->Pixel(x, y); }
};

TEST(DrawTool, WavyLineIsGreenLeftToRightAndRestoresThePen) {
    Surface s;
    s.canvas->Pen().SetColor(clBlue);
    s.canvas->Pen().SetWidth(3);
    DrawWaveLine(*s.canvas, {0, 20}, {12, 20});
    // These are the wave vertices at x 5 (one below row 20) and x 10 (one above).
    EXPECT_EQ(s.at(5, 21), 0x008000);
    EXPECT_EQ(s.at(10, 19), 0x008000);
    EXPECT_EQ(s.canvas->Pen().Color(), clBlue);
    EXPECT_EQ(s.canvas->Pen().Width(), 3);
    DrawWaveLine(*s.canvas, {40, 30}, {28, 30});
    // Built from the left end at x 28, the second vertex falls at x 33, one below row 30.
    EXPECT_EQ(s.at(33, 31), 255);
}

TEST(DrawTool, ThickDottedLineBlanksABandInTheBrushColour) {
    Surface s;
    s.image.fill(Qt::black);
    s.canvas->Brush().SetColor(clYellow);
    s.canvas->Pen().SetColor(clRed);
    s.canvas->Pen().SetWidth(3);
    DrawDotLine(*s.canvas, {5, 20}, {50, 20});
    // Above and below the dotted pixels the band shows the brush colour.
    EXPECT_EQ(s.at(20, 19), clYellow);
    EXPECT_EQ(s.at(20, 21), clYellow);
    int red = 0, yellow = 0;
    // Tallies row 20 between x 10 and 39 into red dots and brush-coloured gaps; both must occur.
    for (int x = 10; x < 40; ++x) (s.at(x, 20) == clRed ? red : yellow) += 1;
    EXPECT_GT(red, 5);
    EXPECT_GT(yellow, 5);
    EXPECT_EQ(s.canvas->Pen().Width(), 3);
    EXPECT_EQ(s.canvas->Pen().Style(), psSolid);
}

TEST(DrawTool, ArrowHeadIsFilledInThePenColourAndTheBrushComesBack) {
    Surface s;
    s.canvas->Brush().SetColor(clYellow);
    s.canvas->Pen().SetColor(clBlue);
    DrawArrowHead(*s.canvas, {40, 20}, 0, 5, 10, 10);  // tip at x 29, base at x 20
    EXPECT_EQ(s.at(24, 20), clBlue);
    EXPECT_EQ(s.at(24, 14), clWhite);
    EXPECT_EQ(s.at(31, 20), clWhite);
    EXPECT_EQ(s.canvas->Brush().Color(), clYellow);
}

TEST(DrawTool, JumpArcBulgesRightOfAVerticalLine) {
    Surface s;
    s.canvas->Pen().SetColor(clBlack);
    DrawJumpArc(*s.canvas, {20, 20}, true, 5);
    int right = 0, left = 0;
    for (int y = 14; y <= 26; ++y)
        for (int x = 10; x <= 30; ++x)
            if (s.at(x, y) == clBlack) (x < 20 ? left : right) += 1;
    EXPECT_GT(right, 5);
    EXPECT_EQ(left, 0);
}

TEST(DrawTool, FramedTextDrawsItsFrameUnlessTheColourIsMinusOne) {
    Surface s;
    s.canvas->Brush().SetStyle(bsClear);
    // Empty text leaves only the frame to ink.
    DrawFramedText(*s.canvas, {5, 5, 40, 25}, "", 2, 1, clRed);
    EXPECT_EQ(s.at(5, 5), clRed);
    EXPECT_EQ(s.at(40, 25), clRed);  // widened by one pixel right and down
    EXPECT_EQ(s.canvas->Brush().Style(), bsClear);
    Surface t;
    // A fresh white surface, so white at (5, 5) shows no frame was drawn for colour -1.
    DrawFramedText(*t.canvas, {5, 5, 40, 25}, "", 2, 1, TColor(-1));
    EXPECT_EQ(t.at(5, 5), clWhite);
}

}  // namespace
