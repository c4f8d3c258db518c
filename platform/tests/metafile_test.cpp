// Recording drawings as metafiles and playing metafiles back through the drawing surface.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <cstdlib>
#include <functional>
#include <numbers>

#include "app.h"
#include "canvas.h"
#include "canvas_test_util.h"
#include "emf_play.h"
#include "emf_record.h"

namespace {

// Counts pixels whose colours differ, walking only a's width and height, so callers pass two
// images of one size; the result is zero only when every compared pixel matches.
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
        // The canvas lives in this inner block so it is destroyed before Finish runs, and no
        // drawing is still open on the recorder when the bytes are taken.
        TCanvas canvas(rec);
        draw(canvas);
    }
    return rec.Finish();
}

// Builds a 7 x 5 picture where no two pixels share a colour: red grows by 40 per column, green by
// 50 per row, and blue alternates like a checkerboard, so pixel (2, 1) is qRgb(80, 50, 255); a
// misplaced or mis-scaled copy shows up as changed pixels.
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

// Each case is drawn once onto an image directly and once through a recorded metafile, and the two
// must match pixel for pixel, so every pen, brush, font and state change used here has to survive
// recording and playback.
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
         // With the pen cleared, the last rectangle shows only its hatch and no outline.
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
         // Xor and not-xor results depend on the pixels underneath, which is why this case is
         // marked to draw over a background that differs from pixel to pixel.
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
         // A rotation by 0.4 radians plus a shift of (60, 20); only the rectangle is drawn under
         // it.
         x.eM11 = std::cos(a), x.eM12 = std::sin(a), x.eM21 = -std::sin(a), x.eM22 = std::cos(a);
         x.eDx = 60, x.eDy = 20;
         c.SetWorldTransform(x);
         c.Brush().SetColor(clLime);
         c.Rectangle(-20, -10, 40, 30);
         c.ResetWorldTransform();
         // With the transform reset, only the window origin moves the ellipse.
         c.SetWindowOrg(-10, -50);
         c.Ellipse(0, 0, 30, 30);
     }},
    {"clipping",
     [](TCanvas& c) {
         c.SetClipRect(TRect(10, 10, 70, 60));
         c.Brush().SetColor(clRed);
         c.Ellipse(0, 0, 100, 90);
         // Intersecting narrows the clip: (10, 10, 70, 60) with (30, 0, 120, 100) leaves (30, 10,
         // 70, 60), so the blue rectangle shows only there.
         c.IntersectClipRect(TRect(30, 0, 120, 100));
         c.Brush().SetColor(clBlue);
         c.Rectangle(20, 20, 110, 90);
         c.ClearClip();
         // The window origin changes before the last clip rectangle is given, so the recording has
         // to keep the order in which these two take effect.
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
         // The escapement rotates only the next text; it is set back to zero before the following
         // calls.
         c.Font().SetEscapement(900);
         c.TextOut(100, 95, QStringLiteral("竖排"));
         c.Font().SetEscapement(0);
         c.Brush().SetColor(clSilver);
         // The text starts at (2, 38), left of and above the box (5, 40, 45, 55), so the box cuts
         // it on both of those sides.
         c.TextRect(TRect(5, 40, 45, 55), 2, 38, QStringLiteral("clipped text"));
         c.Brush().SetStyle(bsClear);
         TRect r(5, 60, 80, 100);
         c.DrawText(QStringLiteral("施工现场 word wrap here"), r, DT_WORDBREAK | DT_CENTER);
     }},
    {"pictures, fills, frames and pixels",
     [](TCanvas& c) {
         // Draw puts the 7 x 5 stripes down at natural size, StretchDraw scales them to 42 x 30,
         // and CopyRect copies the 3 x 3 source square (1, 1, 4, 4) into a 30 x 20 box.
         c.Draw(3, 3, stripes());
         c.StretchDraw(TRect(20, 5, 62, 35), stripes());
         c.CopyRect(TRect(70, 5, 100, 25), stripes(), TRect(1, 1, 4, 4));
         c.Brush().SetColor(clTeal);
         c.FillRect(TRect(5, 40, 40, 70));
         c.Brush().SetColor(clNavy);
         c.FrameRect(TRect(45, 40, 90, 80));
         // Two neighbouring single pixels; any offset in playback shows as differing pixels.
         c.SetPixel(100, 90, clRed);
         c.SetPixel(101, 90, clRed);
     }},
    {"several polygons at once",
     [](TCanvas& c) {
         // The second square lies wholly inside the first, so the overlap tests how the filled
         // region is handled.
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
        // Noisy cases start from noiseImage with seed 777; the others start white.
        QImage direct = dc.noise ? noiseImage(120, 100, 777) : whiteImage(120, 100);
        // played and background are copies of the untouched image; background is kept to prove
        // that drawing changed something.
        QImage played = direct;
        const QImage background = direct;
        {
            TCanvas canvas(&direct);
            dc.draw(canvas);
        }
        EXPECT_GT(differingPixels(direct, background), 40);  // the case draws something
        const QByteArray emf = record(size, dc.draw);
        if (const char* dir = std::getenv("METAFILE_SEED_DIR")) {  // regenerates the fuzz seeds
            // &dc - kCases is the case's index in the table, so the third case is written as
            // recorded-2.emf.
            QFile f(QStringLiteral("%1/recorded-%2.emf").arg(QString::fromLocal8Bit(dir)).arg(&dc - kCases));
            if (f.open(QIODevice::WriteOnly)) f.write(emf);
        }
        {
            TCanvas canvas(&played);
            // The play rectangle equals the recorded 120 x 100 size, so playback needs no scaling
            // to line up with the direct drawing.
            ASSERT_TRUE(PlayMetafile(canvas, emf, TRect(0, 0, 120, 100)));
        }
        EXPECT_EQ(differingPixels(direct, played), 0);
        // The played image is saved on every run, passed or failed, under the case's index.
        played.save(QStringLiteral("/tmp/emf_played_%1.png").arg(&dc - kCases));
    }
}

// An empty drawing still carries its recorded size, from 1 x 1 up to 4491 x 3178, and
// MetafileNaturalSize must give it back unchanged.
TEST(MetafileRecording, NaturalSizeReadsBackAsDrawn) {
    for (QSize s : {QSize(1, 1), QSize(32, 32), QSize(37, 291), QSize(1009, 680), QSize(4491, 3178)}) {
        EXPECT_EQ(MetafileNaturalSize(record(s, [](TCanvas&) {})), s);
    }
}

// ---- hand-made files ---------------------------------------------------------------------------

// Little-endian words of a record's payload.
struct Words {
    QByteArray b;
    // Writes the lowest byte first, so u32(88) appends 58 00 00 00.
    Words& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.append(char(v >> (8 * i)));
        return *this;
    }
    // Negative values pass through uint32_t as two's complement, so -1 becomes four FF bytes.
    Words& i32s(std::initializer_list<int32_t> vs) {
        for (int32_t v : vs) u32(uint32_t(v));
        return *this;
    }
    // Only the low 16 bits of each value are written, low byte first: 0x5B57 appends 57 5B.
    Words& u16s(std::initializer_list<int> vs) {
        for (int v : vs) b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
        return *this;
    }
    Words& bytes(const QByteArray& x) {
        b += x;
        return *this;
    }
};

// An enhanced metafile of w x h pixels on the 96-per-inch reference screen.
class EmfFile {
public:
    EmfFile(int w, int h) : w_(w), h_(h) {}
    // A record is its type, its total size including these 8 leading bytes, then the payload, so a
    // 16-byte payload gives a size of 24; n_ counts records for the header.
    EmfFile& rec(uint32_t type, const Words& payload = {}) {
        Words r;
        r.u32(type).u32(uint32_t(8 + payload.b.size())).bytes(payload.b);
        body_ += r.b;
        ++n_;
        return *this;
    }
    EmfFile& rec(uint32_t type, std::initializer_list<int32_t> words) { return rec(type, Words().i32s(words)); }
    QByteArray bytes() const {
        Words eof;
        // Five 32-bit words, hence its size field of 20.
        eof.u32(14).u32(20).u32(0).u32(16).u32(20);
        Words h;
        // Bounds are inclusive pixel coordinates, hence w - 1 and h - 1.
        h.u32(1).u32(88).i32s({0, 0, w_ - 1, h_ - 1});
        // The frame is in hundredths of a millimetre, 2540 per inch at 96 pixels per inch: a
        // 40-pixel side becomes lround(1058.33) = 1058.
        h.i32s({0, 0, int(std::lround(w_ * 2540.0 / 96)), int(std::lround(h_ * 2540.0 / 96))});
        // The total size adds header, body and end record, and the record count adds 2 for the
        // header and end record to the n_ counted by rec.
        h.u32(0x464D4520).u32(0x10000).u32(uint32_t(88 + body_.size() + eof.b.size())).u32(n_ + 2);
        // The header fields add up to exactly 88 bytes, the size written in its second word;
        // adding or dropping a field here shifts everything after it.
        h.u16s({16, 0}).u32(0).u32(0).u32(0).i32s({1920, 1440, 508, 381});
        return h.b + body_ + eof.b;
    }

private:
    int w_, h_;
    QByteArray body_;
    uint32_t n_ = 0;
};

// A placeable Windows metafile whose box is (0, 0, w, h) in units of `inch` per inch.
class WmfFile {
public:
    WmfFile(int w, int h, int inch) : w_(w), h_(h), inch_(inch) {}
    // Sizes count 16-bit words: 3 for the 4-byte size and the function number, one per parameter,
    // and the tail rounded up, so rec(0x020B, {0, 0}) is 5 words and a 3-byte tail adds 2.
    WmfFile& rec(int fn, std::initializer_list<int> params, const QByteArray& tail = {}) {
        Words r;
        const qsizetype words = 3 + qsizetype(params.size()) + (tail.size() + 1) / 2;
        r.u32(uint32_t(words)).u16s({fn});
        for (int p : params) r.u16s({p});
        r.bytes(tail);
        // An odd tail gets one zero byte so the record's length matches its rounded-up size and
        // the next record starts on a word boundary.
        if (tail.size() % 2) r.b.append('\0');
        body_ += r.b;
        return *this;
    }
    QByteArray bytes() const {
        Words h;
        h.u32(0x9AC6CDD7).u16s({0, 0, 0, w_, h_, inch_}).u32(0).u16s({0});
        // The file size is in words: 9 for the header, the body's bytes halved, and 3 for the
        // closing record appended below.
        h.u16s({1, 9, 0x300}).u32(uint32_t(9 + body_.size() / 2 + 3)).u16s({8}).u32(64).u16s({0});
        return h.b + body_ + Words().u32(3).u16s({0}).b;
    }

private:
    int w_, h_, inch_;
    QByteArray body_;
};

// A 2 x 2 bitmap, top row red then green, bottom row blue then white: its info header and
// bottom-up 24-bit rows.
QByteArray dibInfo() { return Words().u32(40).i32s({2, 2}).u16s({1, 24}).u32(0).u32(16).i32s({0, 0}).u32(0).u32(0).b; }
// Each row holds two 3-byte pixels in blue, green, red order plus 2 zero bytes, padding it to 8;
// two rows make the 16 bytes that dibInfo gives as the image size.
QByteArray dibBits() {
    return QByteArray::fromHex("ff0000ffffff0000"  // bottom row: blue, white, padding
                               "0000ff00ff000000"); // top row: red, green, padding
}

// An empty rc means the whole image; PlayMetafile's result is not checked, so a file that fails to
// play comes back white.
QImage play(const QByteArray& file, QSize size, TRect rc = TRect()) {
    QImage img = whiteImage(size.width(), size.height());
    TCanvas canvas(&img);
    if (rc.IsEmpty()) rc = TRect(0, 0, size.width(), size.height());
    PlayMetafile(canvas, file, rc);
    return img;
}


// kStock sets the top bit to choose a stock object; selecting a plain 1 picks the object the file
// itself created at index 1.
enum : uint32_t {
    kPolygon16 = 86, kPolyPolygon16 = 91, kRectangle = 43, kSelect = 37, kStock = 0x80000000,
};
constexpr uint32_t kBlackBrush = kStock | 4, kNullPen = kStock | 8;

// Each file is a few records of one kind that drawing programs write; a table of where the
// ink must and must not land.
struct HandMade {
    const char* name;
    QByteArray file;
    // Points with the colour each must have once the file is played at its natural size.
    std::vector<std::pair<TPoint, TColor>> expect;
};

std::vector<HandMade> handMadeFiles() {
    std::vector<HandMade> v;
    // The expectations put the 1001 x 501 logical rectangle over the full width and top half of
    // the 40 x 40 picture: (35, 15) inside, (5, 25) below it.
    v.push_back({"anisotropic mapping",
                 EmfFile(40, 40)
                     .rec(kSelect, {int32_t(kBlackBrush)}).rec(kSelect, {int32_t(kNullPen)})
                     .rec(17, {8}).rec(9, {1000, 1000}).rec(11, {40, 40})
                     .rec(kRectangle, {0, 0, 1001, 501})
                     .bytes(),
                 {{{5, 5}, clBlack}, {{35, 15}, clBlack}, {{5, 25}, clWhite}}});
    // 500 hundredths of a millimetre are 5 mm, about 18.9 pixels at 96 per inch, so (17, 17) is
    // inked and (21, 5) and (5, 21) are not; the negative y reaches down the picture because y
    // grows upward.
    v.push_back({"metric mapping with the y axis up",
                 EmfFile(40, 40)
                     .rec(kSelect, {int32_t(kBlackBrush)}).rec(kSelect, {int32_t(kNullPen)})
                     .rec(17, {3}).rec(10, {0, 0})  // 0.01 mm, origin at the top-left
                     .rec(kRectangle, {0, 0, 500, -500})
                     .bytes(),
                 {{{5, 5}, clBlack}, {{17, 17}, clBlack}, {{21, 5}, clWhite}, {{5, 21}, clWhite}}});
    v.push_back({"world transform",
                 EmfFile(40, 40)
                     .rec(kSelect, {int32_t(kBlackBrush)}).rec(kSelect, {int32_t(kNullPen)})
                     .rec(35, Words().bytes(QByteArray::fromHex("00000040" "00000000" "00000000" "00000040" "00000000" "00000000")))
                     .rec(kRectangle, {0, 0, 11, 11})
                     .bytes(),
                 {{{18, 18}, clBlack}, {{22, 5}, clWhite}}});
    {
        Words pp;
        // Bounds, then 2 polygons with 8 points in all, 4 each, then 16 coordinates: a square from
        // 2 to 38 and one from 10 to 30, both listed turning the same way.
        pp.i32s({0, 0, 40, 40}).u32(2).u32(8).u32(4).u32(4);
        pp.u16s({2, 2, 38, 2, 38, 38, 2, 38, 10, 10, 30, 10, 30, 30, 10, 30});
        // Under the alternate rule the inner square is a hole, so (20, 20) stays white.
        v.push_back({"polypolygon, alternate",
                     EmfFile(40, 40).rec(kSelect, {int32_t(kBlackBrush)}).rec(kPolyPolygon16, pp).bytes(),
                     {{{5, 5}, clBlack}, {{20, 20}, clWhite}}});
        // Under the winding rule the two same-turning squares add up inside the inner one, so (20,
        // 20) is filled too.
        v.push_back({"polypolygon, winding",
                     EmfFile(40, 40).rec(kSelect, {int32_t(kBlackBrush)}).rec(19, {2}).rec(kPolyPolygon16, pp).bytes(),
                     {{{5, 5}, clBlack}, {{20, 20}, clBlack}}});
    }
    // The path runs (2, 2), (38, 2), (38, 38) and closes: a triangle above the diagonal that holds
    // (30, 10) but not (10, 30).
    v.push_back({"filled path",
                 EmfFile(40, 40)
                     .rec(kSelect, {int32_t(kBlackBrush)})
                     .rec(59).rec(27, {2, 2}).rec(54, {38, 2}).rec(54, {38, 38}).rec(61).rec(60)
                     .rec(62, {0, 0, 40, 40})
                     .bytes(),
                 {{{30, 10}, clBlack}, {{10, 30}, clWhite}}});
    {
        Words brush;
        // Object index 1, then offsets from the record start: the bitmap header at 32, after 8
        // leading bytes and six 4-byte fields, 40 long, then the bits at 72 = 32 + 40, 16 long.
        brush.u32(1).u32(0).u32(32).u32(40).u32(72).u32(16).bytes(dibInfo()).bytes(
            QByteArray::fromHex("ff0000ff00000000" "ff0000ff00000000"));  // all blue
        v.push_back({"pattern brush",
                     EmfFile(40, 40)
                         .rec(94, brush).rec(kSelect, {1}).rec(kSelect, {int32_t(kNullPen)})
                         .rec(kRectangle, {0, 0, 41, 41})
                         .bytes(),
                     {{{20, 20}, clBlue}}});
    }
    {
        Words blt;  // StretchDIBits of the 2 x 2 bitmap onto 20 x 20 pixels
        // The bitmap header offset 80 is 8 leading bytes plus the 72 payload bytes before it, and
        // the bits follow at 120 = 80 + 40.
        blt.i32s({0, 0, 19, 19, 0, 0, 0, 0, 2, 2}).u32(80).u32(40).u32(120).u32(16).u32(0).u32(0x00CC0020);
        blt.i32s({20, 20}).bytes(dibInfo()).bytes(dibBits());
        // The 2 x 2 picture stretches to 20 x 20, so each source pixel covers 10 x 10; (25, 25)
        // lies outside.
        v.push_back({"stretched bitmap",
                     EmfFile(40, 40).rec(81, blt).bytes(),
                     {{{3, 3}, clRed}, {{15, 3}, clLime}, {{3, 15}, clBlue}, {{15, 15}, clWhite}, {{25, 25}, clWhite}}});
    }
    {
        Words text;
        // String offset 76 counts from the record start: 8 leading bytes, 16 of bounds, 12 of mode
        // and scales, 8 of reference point, then count, offset, options, a 16-byte rectangle and
        // the spacing offset.
        text.i32s({0, 0, 40, 20}).u32(2).u32(0).u32(0).i32s({2, 2}).u32(2).u32(76).u32(0);
        text.i32s({0, 0, -1, -1}).u32(0).u16s({0x5B57, 0x5B57});  // "字字"
        // Playback must pass over the unknown record and the comment record and still draw what
        // follows them.
        v.push_back({"unknown records and EMF+ comments are skipped",
                     EmfFile(40, 40)
                         .rec(9999, {1, 2, 3})
                         .rec(70, Words().u32(8).u32(0x2B464D45).u32(0x4001))
                         .rec(kSelect, {int32_t(kBlackBrush)}).rec(kSelect, {int32_t(kNullPen)})
                         .rec(kRectangle, {0, 30, 41, 41})
                         .rec(84, text)
                         .bytes(),
                     {{{20, 35}, clBlack}, {{20, 25}, clWhite}}});
    }
    // Inside the saved state a 10 x 10 clip lets the first rectangle ink only (5, 5); after
    // restoring, the second rectangle inks (20, 35).
    v.push_back({"saved state brings the clip back",
                 EmfFile(40, 40)
                     .rec(kSelect, {int32_t(kBlackBrush)}).rec(kSelect, {int32_t(kNullPen)})
                     .rec(33).rec(30, {0, 0, 10, 10}).rec(kRectangle, {0, 0, 41, 20}).rec(34, {-1})
                     .rec(kRectangle, {0, 30, 41, 41})
                     .bytes(),
                 {{{5, 5}, clBlack}, {{20, 5}, clWhite}, {{20, 35}, clBlack}}});
    // Not-xor twice gives the background back: white under black turns black, then black under
    // black turns white again.
    v.push_back({"not-xor drawn twice erases",
                 EmfFile(40, 40)
                     .rec(kSelect, {int32_t(kBlackBrush)}).rec(20, {10})
                     .rec(kRectangle, {5, 5, 30, 30}).rec(kRectangle, {5, 5, 30, 30})
                     .bytes(),
                 {{{5, 5}, clWhite}, {{15, 15}, clWhite}}});
    // Colour words keep red in the low byte, so 0x0000FF is red here and 0xFF0000 is blue in the
    // next file; the hatch inks (8, 3) and leaves (9, 3) white.
    v.push_back({"hatch on a transparent background",
                 EmfFile(40, 40)
                     .rec(39, {1, 2, 0x0000FF, 1}).rec(kSelect, {1}).rec(kSelect, {int32_t(kNullPen)})
                     .rec(18, {1})
                     .rec(kRectangle, {0, 0, 41, 41})
                     .bytes(),
                 {{{8, 3}, clRed}, {{9, 3}, clWhite}}});
    // A 5-wide line along y = 20 reaches rows 18 and 22 but not 25.
    v.push_back({"pen objects: wide and dashed",
                 EmfFile(40, 40)
                     .rec(38, {1, 0, 5, 0, 0xFF0000}).rec(kSelect, {1})
                     .rec(27, {0, 20}).rec(54, {40, 20})
                     .bytes(),
                 {{{20, 18}, clBlue}, {{20, 22}, clBlue}, {{20, 25}, clWhite}}});

    // Windows metafiles: a 1-inch box in thousandths of an inch is 96 pixels.
    v.push_back({"placeable: brush, pen and rectangle",
                 WmfFile(1000, 1000, 1000)
                     .rec(0x020B, {0, 0}).rec(0x020C, {1000, 1000})
                     .rec(0x02FC, {0, 0x00FF, 0x0000, 0}).rec(0x012D, {0})
                     .rec(0x02FA, {5, 0, 0, 0, 0}).rec(0x012D, {1})
                     .rec(0x041B, {500, 500, 0, 0})
                     .bytes(),
                 {{{10, 10}, clRed}, {{40, 40}, clRed}, {{60, 60}, clWhite}}});
    // A brush made and deleted at index 0, then another taking that index, which selecting 0 must
    // pick. The triangle covers (10, 10); the square from 600 to 1000 units, 57.6 to 96 pixels,
    // covers (80, 80); (50, 55) misses both, since 50 + 55 > 96.
    v.push_back({"placeable: polygons after a deleted object's index is reused",
                 WmfFile(1000, 1000, 1000)
                     .rec(0x02FC, {0, 0x00FF, 0x0000, 0}).rec(0x01F0, {0})
                     .rec(0x02FC, {0, 0xFF00, 0x0000, 0}).rec(0x012D, {0})
                     .rec(0x0324, {3, 0, 0, 1000, 0, 0, 1000})
                     .rec(0x0538, {1, 4, 600, 600, 1000, 600, 1000, 1000, 600, 1000})
                     .bytes(),
                 {{{10, 10}, clLime}, {{80, 80}, clLime}, {{50, 55}, clWhite}}});
    // A 500-unit target is 48 pixels, so each source pixel is 24 x 24 and (70, 70) lies beyond the
    // picture.
    v.push_back({"placeable: stretched bitmap",
                 WmfFile(1000, 1000, 1000)
                     .rec(0x0F43, {0x0020, 0x00CC, 0, 2, 2, 0, 0, 500, 500, 0, 0}, dibInfo() + dibBits())
                     .bytes(),
                 {{{10, 10}, clRed}, {{40, 10}, clLime}, {{10, 40}, clBlue}, {{70, 70}, clWhite}}});
    // The ellipse spans 500 to 1000 units, 48 to 96 pixels, so its outline crosses (72, 48) while
    // its middle stays white; the four string bytes come before the two position words.
    v.push_back({"placeable: ellipse and text",
                 WmfFile(1000, 1000, 1000)
                     .rec(0x0418, {1000, 1000, 500, 500})
                     .rec(0x0521, {4}, QByteArray("\xD7\xD6\xD7\xD6", 4) + Words().u16s({100, 100}).b)
                     .bytes(),
                 {{{72, 72}, clWhite}, {{72, 48}, clBlack}}});
    return v;
}

// ASSERT_FALSE on an empty natural size returns from the test, ending the remaining files too.
TEST(MetafilePlayer, HandMadeFilesOfEachRecordKindDrawWhereTheySay) {
    for (const HandMade& h : handMadeFiles()) {
        SCOPED_TRACE(h.name);
        const QSize natural = MetafileNaturalSize(h.file);
        ASSERT_FALSE(natural.isEmpty());
        const QImage img = play(h.file, natural);
        for (const auto& [p, c] : h.expect)
            EXPECT_EQ(at(img, p.X, p.Y), c) << "at " << p.X << ", " << p.Y;
        if (const char* dir = std::getenv("METAFILE_SEED_DIR")) {  // regenerates the fuzz seeds
            // Runs of characters other than lower-case letters, digits and '+' become '-', so
            // "polypolygon, winding" is saved as polypolygon-winding.
            const QString name = QString::fromLatin1(h.name).replace(QRegularExpression(QStringLiteral("[^a-z0-9+]+")), QStringLiteral("-"));
            // D7 CD are the first two bytes of the key WmfFile writes low byte first, so those
            // files get .wmf and the rest .emf.
            QFile f(QStringLiteral("%1/%2.%3").arg(QString::fromLocal8Bit(dir), name, h.file.startsWith("\xD7\xCD") ? "wmf" : "emf"));
            if (f.open(QIODevice::WriteOnly)) f.write(h.file);
        }
    }
}

TEST(MetafilePlayer, NaturalSizeComesFromTheFrameOrTheBoxAndGarbageHasNone) {
    // 1440 units at 1440 per inch is one inch, 96 pixels, and 720 is half that, 48; 254 per inch
    // gives the same.
    EXPECT_EQ(MetafileNaturalSize(WmfFile(1440, 720, 1440).bytes()), QSize(96, 48));
    EXPECT_EQ(MetafileNaturalSize(WmfFile(254, 127, 254).bytes()), QSize(96, 48));
    EXPECT_EQ(MetafileNaturalSize(EmfFile(33, 7).bytes()), QSize(33, 7));
    EXPECT_TRUE(MetafileNaturalSize("").isEmpty());
    EXPECT_TRUE(MetafileNaturalSize("not a metafile at all, just some text").isEmpty());
    EXPECT_TRUE(MetafileNaturalSize(WmfFile(1000, 1000, 0).bytes()).isEmpty());  // no unit
    // Smaller than a pixel, still a picture: it has a size and plays.
    EXPECT_EQ(MetafileNaturalSize(WmfFile(3, 232, 768).bytes()), QSize(1, 29));
    {
        // 3 units at 768 per inch are 0.375 pixels wide, yet the size above is 1 x 29 (232 x 96 /
        // 768 = 29), and such a file still has to play.
        QImage tiny = whiteImage(8, 8);
        TCanvas c(&tiny);
        EXPECT_TRUE(PlayMetafile(c, WmfFile(3, 232, 768).bytes(), TRect(0, 0, 8, 8)));
    }
    QImage img = whiteImage(8, 8);
    TCanvas canvas(&img);
    EXPECT_FALSE(PlayMetafile(canvas, "junk", TRect(0, 0, 8, 8)));
}

// Sets pen colour, brush style, clip and transform, plays every hand-made file over them, then
// checks that none of the files' changes stayed behind.
TEST(MetafilePlayer, TheCanvasIsLeftAsItWas) {
    QImage img = whiteImage(40, 40);
    TCanvas canvas(&img);
    canvas.Pen().SetColor(clGreen);
    canvas.Brush().SetStyle(bsCross);
    canvas.SetClipRect(TRect(0, 0, 30, 30));
    TXForm x;
    x.eDx = 3;
    canvas.SetWorldTransform(x);
    for (const HandMade& h : handMadeFiles()) PlayMetafile(canvas, h.file, TRect(0, 0, 20, 20));
    EXPECT_EQ(canvas.Pen().Color(), clGreen);
    // Pen mode and background mode are never set here, so these expect the canvas's starting
    // values even after files that change them.
    EXPECT_EQ(canvas.Pen().Mode(), pmCopy);
    EXPECT_EQ(canvas.Brush().Style(), bsCross);
    EXPECT_EQ(canvas.BkMode(), bkTransparent);
    EXPECT_EQ(canvas.WorldTransform().eDx, 3);
    EXPECT_EQ(canvas.DeviceClip(), QRect(0, 0, 30, 30));
    EXPECT_EQ(canvas.Font().Escapement(), 0);
}

TEST(MetafilePlayer, TruncatedAndOversizedRecordsStopOrSkipSafely) {
    // Every prefix of every file plays without reading past its end.
    for (const HandMade& h : handMadeFiles())
        for (qsizetype n = 0; n <= h.file.size(); ++n) play(h.file.left(n), QSize(24, 24));

    // A record whose size runs past the end stops the play; what came before stays drawn.
    EmfFile stop(40, 40);
    stop.rec(kSelect, {int32_t(kBlackBrush)}).rec(kRectangle, {0, 0, 41, 10});
    QByteArray cut = stop.bytes();
    Words past;
    past.u32(kRectangle).u32(0x7FFFFFF0).i32s({0, 20, 41, 41});
    // The oversized record goes in before the 20-byte end record; the header's sizes are left as
    // they were.
    cut.insert(cut.size() - 20, past.b);
    QImage img = play(cut, QSize(40, 40));
    // The rectangle before the bad record is drawn; the one inside the bad record is not.
    EXPECT_EQ(at(img, 20, 5), clBlack);
    EXPECT_EQ(at(img, 20, 30), clWhite);

    // Counts, offsets and sizes beyond their record skip that record only.
    const QImage after = play(EmfFile(40, 40)
                                  .rec(kSelect, {int32_t(kBlackBrush)})
                                  .rec(kPolygon16, {0, 0, 40, 40, 0x7FFFFFFF, 1, 2})
                                  .rec(kPolyPolygon16, {0, 0, 40, 40, 2, 3, 0x7FFFFFFF, 5, 1, 2})
                                  .rec(81, {0, 0, 9, 9, 0, 0, 0, 0, 2, 2, 80, 40, 0x7FFFFFF0, 16, 0, 0xCC0020, 9, 9})
                                  .rec(84, {0, 0, 9, 9, 2, 0, 0, 2, 2, 0x40000000, 76, 0, 0, 0, -1, -1, 0})
                                  .rec(82, {1, -2000000000})  // a font cut short
                                  .rec(kRectangle, {0, 30, 41, 41})
                                  .bytes(),
                              QSize(40, 40));
    // Each earlier record carries a count, offset or size beyond its own length; the last
    // rectangle still draws and nothing lands at (20, 20).
    EXPECT_EQ(at(after, 20, 35), clBlack);
    EXPECT_EQ(at(after, 20, 20), clWhite);

    // A bitmap claiming a huge size decodes to nothing.
    Words huge;
    huge.i32s({0, 0, 19, 19, 0, 0, 0, 0, 2, 2}).u32(80).u32(40).u32(120).u32(16).u32(0).u32(0x00CC0020);
    // The header claims 100000 x 100000 pixels while only 16 bytes of bits follow.
    huge.i32s({20, 20}).u32(40).i32s({100000, 100000}).u16s({1, 24}).u32(0).u32(16).i32s({0, 0}).u32(0).u32(0).bytes(dibBits());
    EXPECT_EQ(at(play(EmfFile(40, 40).rec(81, huge).bytes(), QSize(40, 40)), 3, 3), clWhite);
}

}  // namespace

// The application object comes first so images, fonts and text drawing have a GUI application;
// font substitutions are installed before any test draws text.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    platform::installFontSubstitutions();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
