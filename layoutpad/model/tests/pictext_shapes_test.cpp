/*
 * Tests the picture and text shapes of a plan. A picture takes its size from a symbol graphic or
 * from a dragged box, and asks for its file once when first made. It writes a record that reads
 * back to the same bytes, even for a graphic class it cannot draw, and it draws from a decoded
 * part that must match a full decode. A text box writes an exact record, hits only on its text and
 * edges, and keeps a measured layout that must follow each of its inputs. Shapes come from the
 * plan's factory through make, records go through the fixture's saved and load, and a global
 * environment creates the GUI application before any test.
 */
#include <gtest/gtest.h>

#include "shape_fixture.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include "app.h"
#include "canvas.h"
#include "emf_record.h"
#include "pictext.h"
#include "planemapmodel.h"
#include "rounding.h"
#include "text_layout.h"

using namespace layoutpad;

namespace {

// Adds two helpers to the unit-scale plan fixture: one creates shapes as the mouse would, the
// other gives encoded bitmap bytes.
class PictureAndText : public layoutpad::testfixture::UnitScalePlanTest {
protected:
    template <typename T>
    T* make(int id, TPoint a, TPoint b) {
        map->CreatePoints = {a, a};
        auto* m = static_cast<T*>(map->AddToQmrMapComs(map->CreateMapCom(id)));
        map->CreatePoints.clear();
        m->TrackPoint(1, b);
        return m;
    }
    // A solid blue w by h image saved as BMP in memory, giving graphic bytes whose decoded size is
    // known.
    static QByteArray bmpBytes(int w, int h) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "BMP");
        return bytes;
    }
};

// Spaces are stripped so records can be written in the readable groups used below; fromHex then
// reads two digits per byte.
QByteArray hex(const char* h) { return QByteArray::fromHex(QByteArray(h).replace(' ', "")); }

// Text is measured with real fonts, which need the application object.
class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // The count and names are static because QGuiApplication keeps references to argc and argv
        // for as long as it lives.
        static int argc = 1;
        static char name[] = "pictext_shapes_test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QGuiApplication>(argc, argv);
    }
    // Destroys the application once all tests have run.
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QGuiApplication> app_;
};
// Registering at namespace scope happens during static initialisation, before the tests run.
// Google Test takes ownership of the environment, and kGui exists only to force the call.
const auto* const kGui = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace

// A picture built from a symbol takes the symbol's bytes and needs only its placing point; here
// the 150 by 260 bitmap yields a box 200 by 300 map units from (1000, 1000). One made by the
// factory needs two corners, shows its frame and holds no graphic yet.
TEST_F(PictureAndText, ALegendSymbolTakesItsNaturalSizeAndNeedsOneClick) {
    auto symbol = TPlanGraphic::FromBytes(QStringLiteral("TBitmap"), bmpBytes(150, 260));
    const TPoint at[] = {{1000, 1000}, {1000, 1000}};
    TQmrPicture p(map.get(), at, symbol.get());
    EXPECT_EQ(p.MapID, 8);
    EXPECT_EQ(p.MaxPoints(), 1);
    EXPECT_FALSE(p.ShowOutRect);
    EXPECT_EQ(p.Picture->Bytes(), symbol->Bytes());  // a copy of the symbol's graphic
    EXPECT_EQ(p.Box(), TRect(1000, 1000, 1200, 1300));
    EXPECT_TRUE(p.FinishCreate());

    // So small at this scale that both corners snap together: the canvas deletes it again.
    auto tiny = TPlanGraphic::FromBytes(QStringLiteral("TBitmap"), bmpBytes(32, 32));
    TQmrPicture small(map.get(), at, tiny.get());
    EXPECT_FALSE(small.FinishCreate());

    // Made through the factory with two corners, the shape is a drawn frame rather than a symbol.
    auto* drawn = make<TQmrPicture>(8, {0, 0}, {500, 500});
    EXPECT_EQ(drawn->MaxPoints(), 2);
    EXPECT_TRUE(drawn->ShowOutRect);
    EXPECT_FALSE(drawn->Picture);
}

// AfterCreate asks for a file only while the picture has no graphic: a cancelled choice leaves it
// empty, a readable file fills it, and an unreadable one raises an error.
TEST_F(PictureAndText, ANewPictureAsksForItsFile) {
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("树.bmp"));
    const QByteArray bytes = bmpBytes(4, 3);
    {
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A .jpg name over bytes that are not JPEG makes the load fail, which AfterCreate raises as a
    // UserError while Picture stays empty.
    const QString bad = dir.filePath(QStringLiteral("坏.jpg"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a jpeg");
    }
    QString answer;
    int asked = 0;
    // Replaces the file dialog, counting each call and returning answer as it stands at the time;
    // answer starts empty, so the first shape is left without a graphic.
    map->ChoosePictureFile = [&] {
        ++asked;
        return answer;
    };
    auto* cancelled = make<TQmrPicture>(8, {0, 0}, {500, 500});
    cancelled->AfterCreate();
    EXPECT_FALSE(cancelled->Picture);

    answer = good;
    auto* p = make<TQmrPicture>(8, {0, 0}, {500, 500});
    p->AfterCreate();
    ASSERT_TRUE(p->Picture);
    EXPECT_EQ(p->Picture->ClassName(), QStringLiteral("TBitmap"));
    EXPECT_EQ(p->Picture->Bytes(), bytes);
    p->AfterCreate();  // holds a graphic: asks nothing more
    // Two asks: one for the cancelled shape and one for p. The second AfterCreate on p finds a
    // graphic and does not ask.
    EXPECT_EQ(asked, 2);

    answer = bad;
    auto* broken = make<TQmrPicture>(8, {0, 0}, {500, 500});
    EXPECT_THROW(broken->AfterCreate(), platform::UserError);
    EXPECT_FALSE(broken->Picture);
}

TEST_F(PictureAndText, PictureRecordNormalisesCornersAndKeepsGraphicBytes) {
    auto* p = make<TQmrPicture>(8, {900, 800}, {100, 200});  // drawn from the lower right
    p->Picture = TPlanGraphic::FromBytes(QStringLiteral("TMetafile"), "EMF");
    p->Stretch = false;
    // The 24-byte head ends with the base point, followed by a 12-byte pen, 16 bytes of corners
    // and two 2-byte flags. The graphic sub-record comes last: name length, name, a 4-byte size
    // and the bytes. The base point stays where drawing began, while the corners are stored
    // sorted.
    const QByteArray rec = hex(
        "08000000 00000000 0000803f 0000803f 84030000 20030000"  // head, base point (900, 800)
        "00000000 00000000 01000000"                             // pen
        "64000000 c8000000 84030000 20030000"                    // corners, upper left first
        "0100 0000"                                              // ShowOutRect, Stretch
        "09 544d6574616669 6c65 03000000 454d46");               // "TMetafile", 3 bytes
    EXPECT_EQ(saved(p), rec);
    EXPECT_EQ(p->Box().Left, 100);  // the shape itself was put in order
    EXPECT_EQ(p->GetHandlePos(0), TPoint(100 - 1, 200 - 1));

    auto back = load(rec);
    ASSERT_TRUE(back);
    EXPECT_EQ(saved(back.get()), rec);
    auto* bp = static_cast<TQmrPicture*>(back.get());
    EXPECT_FALSE(bp->Stretch);
    EXPECT_EQ(bp->Picture->ClassName(), QStringLiteral("TMetafile"));

    QByteArray flag2 = rec;
    // Offset 52 lies past the 24-byte head, the 12-byte pen and the 16 bytes of corners, so it is
    // the first byte of the ShowOutRect flag.
    flag2[24 + 12 + 16] = 2;  // only a stored 1 is true
    EXPECT_FALSE(static_cast<TQmrPicture*>(load(flag2).get())->ShowOutRect);

    // A graphic class the reader does not know: the picture keeps it, draws nothing, and the
    // record is written back as it was read.
    QByteArray unknown = rec;
    // Both names have nine letters, so the length byte and every offset stay valid after the swap.
    unknown.replace("TMetafile", "TPngImage");
    auto kept = load(unknown);
    ASSERT_TRUE(kept);
    EXPECT_EQ(saved(kept.get()), unknown);
    // The last 17 bytes are the graphic sub-record: one length byte, nine name letters, four size
    // bytes and three data bytes. A lone zero byte in their place means no graphic.
    QByteArray empty = rec.left(rec.size() - 17) + QByteArray(1, '\0');
    auto none = load(empty);
    ASSERT_TRUE(none);
    EXPECT_FALSE(static_cast<TQmrPicture*>(none.get())->Picture);
}

TEST_F(PictureAndText, TextRecordIsByteExact) {
    // Because it is set on the plan's default before creation, the new text takes this alignment;
    // it shows in the record's text settings and comes back on load.
    map->DefaultTextShow.SetHorzAlign(2);
    auto* t = make<TQmrText>(7, {900, 800}, {100, 200});
    EXPECT_EQ(t->MapType, mtText);
    EXPECT_EQ(t->Capabilities, capPen | capBrush | capTextShow);
    t->SetText(QStringLiteral("围墙\r\n"));
    // Besides the picture's fields, a text record carries a brush and its text settings before the
    // corners. It ends with its text as a 4-byte length then its bytes; the 6 here covers the two
    // characters and the CR LF.
    const QByteArray rec = hex(
        "07000000 00000000 0000803f 0000803f 84030000 20030000"
        "00000000 00000000 01000000"  // pen
        "01000000 ffffff00"           // brush: clear, white
        "04000000 cbcecce5 0c000000 00000000 00000000 00000000 00000000 0200 0000"  // 宋体 12
        "64000000 c8000000 84030000 20030000"  // corners in order
        "01000000"                             // ShowOutRect
        "06000000 cea7c7bd0d0a");              // text
    EXPECT_EQ(saved(t), rec);
    auto back = load(rec);
    ASSERT_TRUE(back);
    EXPECT_EQ(saved(back.get()), rec);
    auto* bt = static_cast<TQmrText*>(back.get());
    EXPECT_EQ(bt->Text, QStringLiteral("围墙\r\n"));
    EXPECT_EQ(bt->TextShowSet.HorzAlign(), 2);
}

// A text box is hit inside its text rectangle and on its outline, but not in the rest of its
// inside.
TEST_F(PictureAndText, TextBoxHitsInsideItsTextAndOnItsEdges) {
    auto* t = make<TQmrText>(7, {1000, 1000}, {2000, 1600});
    // Empty: a rectangle one "字" in size at the upper left, inside the 1-pixel frame.
    const TRect r = t->CalcTextRect();
    EXPECT_EQ(r.Left, 1001);
    EXPECT_EQ(r.Top, 1001);
    EXPECT_GT(r.Width(), 5);
    EXPECT_TRUE(t->HitTest({1003, 1003}));
    EXPECT_FALSE(t->HitTest({1500, 1300}));  // the box's inside beyond the text
    EXPECT_TRUE(t->HitTest({1500, 1601}));   // its edge
    t->TextShowSet.SetHorzAlign(2);          // right: spans the inner width
    EXPECT_TRUE(t->HitTest({1500, 1003}));
    t->SetShowOutRect(false);
    EXPECT_TRUE(t->HitTest({1000, 1300}));  // edges hit without a frame
}

namespace {
// Deriving from TQmrPicture lets PixelBox be named through this class, which passes the
// protected-access check. The member pointer still has TQmrPicture's type, so it applies to any
// picture.
struct BoxOf : TQmrPicture {
    static TRect pixels(const TQmrPicture& p) { return (p.*(&BoxOf::PixelBox))(); }
};
}  // namespace

// Draw decodes only the part the device shows, yet must give the same pixels as stretching the
// whole picture into its pixel box.
TEST_F(PictureAndText, APictureDecodesOnlyWhatTheDeviceShowsAndDrawsTheSamePixels) {
    // A lossless picture with detail in every pixel, so any shift or seam would show.
    QImage pattern(120, 80, QImage::Format_RGB32);
    for (int y = 0; y < pattern.height(); ++y)
        for (int x = 0; x < pattern.width(); ++x) pattern.setPixel(x, y, qRgb(x * 2, y * 3, (x * y) & 0xFF));
    QByteArray bmp;
    QBuffer buf(&bmp);
    buf.open(QIODevice::WriteOnly);
    pattern.save(&buf, "BMP");

    auto* p = make<TQmrPicture>(8, {0, 0}, {100, 100});
    p->ShowOutRect = false;
    p->Picture = TPlanGraphic::FromBytes(QStringLiteral("TBitmap"), bmp);
    EXPECT_EQ(p->Picture->Size(), pattern.size());
    struct Case {
        const char* what;
        TPoint far;        // the box's second corner, map units
        QSize device;
        bool samePixels;  // else the part is decoded smaller and smoothed
    } const cases[] = {
        {"wholly shown, enlarged", {1500, 1000}, {400, 300}, true},
        {"enlarged past the device", {6000, 4000}, {300, 200}, true},
        {"reduced past the device", {600, 400}, {50, 30}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Keeps the top-left corner and moves the far one, so each case sets the box's size.
        p->SetBox(p->Box().Left, p->Box().Top, c.far.X, c.far.Y);
        const auto render = [&](bool whole) {
            QImage img(c.device, QImage::Format_RGB32);
            img.fill(Qt::white);
            TCanvas canvas(&img);
            // A non-zero window origin makes the drawn part's position depend on the origin as
            // well as on the box.
            canvas.SetWindowOrg(3, 2);
            if (whole) canvas.StretchDraw(BoxOf::pixels(*p), pattern);  // as a full decode drew it
            else p->Draw(canvas, dmPlain);
            return img;
        };
        // render(false) is the shape's own drawing; render(true) is the reference.
        const QImage drawn = render(false), expected = render(true);
        // Enlarged parts must match pixel for pixel. A reduced part is smoothed differently, so
        // only the mean green difference per pixel is bounded, below 8 of 255.
        if (c.samePixels) {
            EXPECT_EQ(drawn, expected);
        } else {
            double diff = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x)
                    diff += std::abs(qGreen(drawn.pixel(x, y)) - qGreen(expected.pixel(x, y)));
            EXPECT_LT(diff / (drawn.width() * drawn.height()), 8.0);
        }
    }
}

namespace {
// A recorded metafile of w x h pixels: a red box over its whole area.
QByteArray redMetafile(int w, int h) {
    // Records a metafile whose only drawing is a borderless red rectangle over its whole area.
    TEmfRecorder rec(QSize(w, h));
    {
        TCanvas c(rec);
        c.Brush().SetColor(clRed);
        c.Pen().SetStyle(psClear);
        c.Rectangle(0, 0, w + 1, h + 1);
    }
    return rec.Finish();
}
}  // namespace

// A metafile symbol sizes its box just as a bitmap of the same pixel size does, and a tiny
// metafile is stretched to fill the whole box it is drawn into.
TEST_F(PictureAndText, AMetafileSymbolTakesItsNaturalSizeAndDrawsStretchedIntoItsBox) {
    auto symbol = TPlanGraphic::FromBytes(QStringLiteral("TMetafile"), redMetafile(150, 260));
    EXPECT_EQ(QSize(symbol->Width(), symbol->Height()), QSize(150, 260));
    const TPoint at[] = {{1000, 1000}, {1000, 1000}};
    TQmrPicture p(map.get(), at, symbol.get());
    EXPECT_EQ(p.MaxPoints(), 1);
    EXPECT_EQ(p.Box(), TRect(1000, 1000, 1200, 1300));

    auto* drawn = make<TQmrPicture>(8, {100, 100}, {500, 400});
    drawn->Picture = TPlanGraphic::FromBytes(QStringLiteral("TMetafile"), redMetafile(5, 5));
    QImage img(600, 500, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        TCanvas canvas(&img);
        drawn->Draw(canvas, dmPlain);
    }
    const TRect box = drawn->GetBounds();
    // The image is sampled at GetBounds coordinates. Red just inside two opposite corners and
    // white just outside show the 5 by 5 metafile filling the box without spilling out.
    EXPECT_EQ(img.pixelColor(box.Left + 2, box.Top + 2), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(box.Right - 3, box.Bottom - 3), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(box.Right + 2, box.Bottom + 2), QColor(Qt::white));
}

// FromFile must decode or play what it reads and raises UserError otherwise, while FromBytes keeps
// unreadable bytes unchanged with a width of 0.
TEST_F(PictureAndText, AChosenMetafileMustPlayButAStoredOneIsKeptAsItIs) {
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("图例.emf")), bad = dir.filePath(QStringLiteral("坏.wmf"));
    for (const auto& [name, bytes] : {std::pair{good, redMetafile(20, 10)}, std::pair{bad, QByteArray("junk")}}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    auto g = TPlanGraphic::FromFile(good);
    EXPECT_EQ(g->ClassName(), QStringLiteral("TMetafile"));
    EXPECT_EQ(QSize(g->Width(), g->Height()), QSize(20, 10));
    EXPECT_THROW(TPlanGraphic::FromFile(bad), platform::UserError);
    auto kept = TPlanGraphic::FromBytes(QStringLiteral("TMetafile"), "junk");
    EXPECT_EQ(kept->Bytes(), QByteArray("junk"));
    EXPECT_EQ(kept->Width(), 0);
}

namespace {
TEST_F(PictureAndText, KeptTextLayoutFollowsEveryInputItIsMeasuredFrom) {
    auto* t = make<TQmrText>(7, {1000, 1000}, {1400, 1300});
    t->SetText(QStringLiteral("施工现场平面布置图 site plan"));
    // Each step changes one input of the layout; the kept result must match a fresh one.
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"first", [] {}},
        {"text", [&] { t->SetText(QStringLiteral("材料堆场\r\n钢筋加工棚")); }},
        {"font size", [&] { t->TextShowSet.Font.SetSize(20); }},
        {"font name", [&] { t->TextShowSet.Font.SetName(QStringLiteral("黑体")); }},
        {"bold", [&] { t->TextShowSet.Font.SetStyle(fsBold); }},
        {"centre", [&] { t->TextShowSet.SetHorzAlign(1); }},
        {"bottom", [&] { t->TextShowSet.SetVertAlign(2); }},
        {"pen width", [&] { t->Pen.SetWidth(9); }},
        {"no frame", [&] { t->SetShowOutRect(false); }},
        {"narrower box", [&] { t->TrackPoint(1, {1150, 1300}); }},
        {"moved", [&] { t->OffsetBy({300, -200}); }},
        {"zoom", [&] { map->SetZoom(250); }},
        {"scale", [&] { map->SetMapScale(2); }},
        {"screen", [&] { platform::setScreenPixelsPerInch(96); }},
        {"empty text", [&] { t->SetText(QString()); }},
    };
    // The steps run in order and build on one another. Asking twice catches a kept result that is
    // right when first computed but wrong once it is stored.
    for (const auto& [name, change] : steps) {
        change();
        const TRect fresh = t->CalcTextRectUncached();
        EXPECT_EQ(t->CalcTextRect(), fresh) << name;
        EXPECT_EQ(t->CalcTextRect(), fresh) << name << ", asked again";
    }
}

}  // namespace
