// Recording drawings as metafiles and playing metafiles back through the drawing surface.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <functional>
#include <numbers>

#include "app.h"
#include "canvas.h"
#include "emf_play.h"
#include "emf_record.h"

namespace {

QImage noiseImage(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    uint32_t s = 777;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            s = s * 1103515245u + 12345u;
            img.setPixel(x, y, 0xFF000000u | (s >> 8));
        }
    return img;
}

QImage whiteImage(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

int differingPixels(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++n;
    return n;
}

QByteArray record(QSize size, const std::function<void(TCanvas&)>& draw) {
    TEmfRecorder rec(size);
    {
        TCanvas canvas(rec);
        draw(canvas);
    }
    return rec.Finish();
}

QImage stripes() {
    QImage img(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) img.setPixel(x, y, qRgb(40 * x, 50 * y, (x + y) % 2 ? 255 : 0));
    return img;
}

struct DrawCase {
    const char* name;
    std::function<void(TCanvas&)> draw;
    bool noise = false;  // drawn over a busy background (raster operations)
};

const DrawCase kCases[] = {
    {"styled and wide lines",
     [](TCanvas& c) {
         c.Pen().SetStyle(psDash);
         c.MoveTo(3, 5);
         c.LineTo(110, 40);
         c.Pen().SetStyle(psDot);
         c.Pen().SetColor(clRed);
         c.LineTo(20, 90);
         c.Pen().SetStyle(psSolid);
         c.Pen().SetWidth(5);
         c.Pen().SetColor(clBlue);
         const TPoint pts[] = {{10, 10}, {60, 30}, {30, 70}, {100, 90}};
         c.Polyline(pts);
     }},
    {"bezier",
     [](TCanvas& c) {
         const TPoint pts[] = {{5, 90}, {30, 0}, {80, 120}, {115, 10}};
         c.PolyBezier(pts);
     }},
    {"hatched polygons, opaque and transparent",
     [](TCanvas& c) {
         c.Brush().SetColor(clGreen);
         c.Brush().SetStyle(bsDiagCross);
         const TPoint a[] = {{5, 5}, {70, 12}, {40, 80}};
         c.Polygon(a);
         c.Brush().SetStyle(bsHorizontal);
         c.SetBkMode(bkOpaque);
         c.SetBkColor(clYellow);
         const TPoint b[] = {{50, 30}, {118, 40}, {90, 95}, {60, 60}};
         c.Polygon(b);
     }},
    {"box figures",
     [](TCanvas& c) {
         c.Brush().SetColor(clAqua);
         c.Rectangle(4, 4, 40, 30);
         c.Pen().SetWidth(3);
         c.Ellipse(45, 5, 100, 45);
         c.Pen().SetStyle(psInsideFrame);
         c.RoundRect(5, 50, 60, 95, 12, 16);
         c.Pen().SetWidth(0);
         c.Pen().SetStyle(psClear);
         c.Brush().SetStyle(bsBDiagonal);
         c.Rectangle(70, 55, 110, 95);
     }},
    {"arcs, pies and chords",
     [](TCanvas& c) {
         c.Arc(5, 5, 60, 50, 60, 5, 5, 50);
         c.Brush().SetColor(clFuchsia);
         c.Pie(60, 5, 118, 60, 118, 30, 60, 5);
         c.Brush().SetStyle(bsCross);
         c.Chord(10, 55, 90, 98, 10, 98, 90, 55);
         c.Arc(90, 60, 118, 98, 100, 60, 100, 60);  // equal radials: the whole ellipse
     }},
    {"not-xor outlines",
     [](TCanvas& c) {
         c.Pen().SetMode(pmNotXor);
         c.Brush().SetStyle(bsClear);
         c.Rectangle(10, 10, 90, 70);
         c.Pen().SetWidth(4);
         c.Brush().SetStyle(bsSolid);
         c.Brush().SetColor(clBlue);
         c.Ellipse(30, 20, 110, 95);
         c.Pen().SetMode(pmXor);
         c.MoveTo(0, 0);
         c.LineTo(119, 99);
     },
     true},
    {"world transform and window origin",
     [](TCanvas& c) {
         TXForm x;
         const double a = 0.4;
         x.eM11 = std::cos(a), x.eM12 = std::sin(a), x.eM21 = -std::sin(a), x.eM22 = std::cos(a);
         x.eDx = 60, x.eDy = 20;
         c.SetWorldTransform(x);
         c.Brush().SetColor(clLime);
         c.Rectangle(-20, -10, 40, 30);
         c.ResetWorldTransform();
         c.SetWindowOrg(-10, -50);
         c.Ellipse(0, 0, 30, 30);
     }},
    {"clipping",
     [](TCanvas& c) {
         c.SetClipRect(TRect(10, 10, 70, 60));
         c.Brush().SetColor(clRed);
         c.Ellipse(0, 0, 100, 90);
         c.IntersectClipRect(TRect(30, 0, 120, 100));
         c.Brush().SetColor(clBlue);
         c.Rectangle(20, 20, 110, 90);
         c.ClearClip();
         c.SetWindowOrg(-5, -5);
         c.IntersectClipRect(TRect(80, 50, 110, 90));
         c.Brush().SetColor(clGreen);
         c.Ellipse(60, 40, 120, 100);
     }},
    {"text: plain, opaque, rotated, clipped and laid out",
     [](TCanvas& c) {
         c.Font().SetName(QStringLiteral("宋体"));
         c.Font().SetHeight(-14);
         c.Font().SetColor(clMaroon);
         c.Brush().SetStyle(bsClear);
         c.TextOut(3, 3, QStringLiteral("平面图 Ab"));
         c.SetBkMode(bkOpaque);
         c.SetBkColor(clYellow);
         c.TextOut(3, 22, QStringLiteral("opaque 文字"));
         c.Brush().SetStyle(bsClear);
         c.Font().SetEscapement(900);
         c.TextOut(100, 95, QStringLiteral("竖排"));
         c.Font().SetEscapement(0);
         c.Brush().SetColor(clSilver);
         c.TextRect(TRect(5, 40, 45, 55), 2, 38, QStringLiteral("clipped text"));
         c.Brush().SetStyle(bsClear);
         TRect r(5, 60, 80, 100);
         c.DrawText(QStringLiteral("施工现场 word wrap here"), r, DT_WORDBREAK | DT_CENTER);
     }},
    {"pictures, fills, frames and pixels",
     [](TCanvas& c) {
         c.Draw(3, 3, stripes());
         c.StretchDraw(TRect(20, 5, 62, 35), stripes());
         c.CopyRect(TRect(70, 5, 100, 25), stripes(), TRect(1, 1, 4, 4));
         c.Brush().SetColor(clTeal);
         c.FillRect(TRect(5, 40, 40, 70));
         c.Brush().SetColor(clNavy);
         c.FrameRect(TRect(45, 40, 90, 80));
         c.SetPixel(100, 90, clRed);
         c.SetPixel(101, 90, clRed);
     }},
    {"several polygons at once",
     [](TCanvas& c) {
         c.Brush().SetColor(clOlive);
         const std::vector<std::vector<TPoint>> polys = {
             {{5, 5}, {100, 5}, {100, 90}, {5, 90}}, {{30, 30}, {70, 30}, {70, 60}, {30, 60}}};
         c.PolyPolygon(polys);
     }},
};

TEST(MetafileRecording, EveryFigureKindPlaysBackAsDrawnDirectly) {
    const QSize size(120, 100);
    for (const DrawCase& dc : kCases) {
        SCOPED_TRACE(dc.name);
        QImage direct = dc.noise ? noiseImage(120, 100) : whiteImage(120, 100);
        QImage played = direct;
        const QImage background = direct;
        {
            TCanvas canvas(&direct);
            dc.draw(canvas);
        }
        EXPECT_GT(differingPixels(direct, background), 40);  // the case draws something
        const QByteArray emf = record(size, dc.draw);
        {
            TCanvas canvas(&played);
            ASSERT_TRUE(PlayMetafile(canvas, emf, TRect(0, 0, 120, 100)));
        }
        EXPECT_EQ(differingPixels(direct, played), 0);
        played.save(QStringLiteral("/tmp/emf_played_%1.png").arg(&dc - kCases));
    }
}

TEST(MetafileRecording, NaturalSizeReadsBackAsDrawn) {
    for (QSize s : {QSize(1, 1), QSize(32, 32), QSize(37, 291), QSize(1009, 680), QSize(4491, 3178)}) {
        EXPECT_EQ(MetafileNaturalSize(record(s, [](TCanvas&) {})), s);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    platform::installFontSubstitutions();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
