/*
 * Tests the sub-record that stores a plan graphic: a length-prefixed class name, a 4-byte
 * little-endian size and the raw bytes, handled by ReadGraphic and WriteGraphic. It checks byte
 * exactness for each known class, the one-zero-byte form for no graphic, refusal of damaged
 * records, and the keeping of unknown classes as opaque bytes. It also checks class errors for
 * undecodable bytes, and that a kept decoded part follows each request.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QtEndian>
#include <tuple>

#include "app.h"
#include "canvas.h"
#include "plan_graphic.h"

using namespace layoutpad;

namespace {
// A 3 by 2 red image encoded in the given format; the width of 3 is checked after decoding.
QByteArray encodedImage(const char* format) {
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return bytes;
}

// Builds a sub-record by hand: one length byte, the name, the size as a little-endian 32-bit
// integer, then the bytes. The size is passed separately so damaged records can state one that
// does not match the bytes; the single length byte limits names to 255 bytes.
QByteArray subRecord(const QByteArray& name, qint32 size, const QByteArray& bytes) {
    QByteArray r;
    r.append(char(name.size())).append(name);
    char s[4];
    qToLittleEndian(size, s);
    r.append(s, 4).append(bytes);
    return r;
}

// Runs WriteGraphic into an in-memory buffer; a null graphic is allowed.
QByteArray written(const TPlanGraphic* g) {
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    WriteGraphic(buf, g);
    return out;
}

// Reads one sub-record; false for a damaged one.
bool readBack(QByteArray data, std::unique_ptr<TPlanGraphic>& g, qint64* consumed = nullptr) {
    QBuffer buf(&data);
    buf.open(QIODevice::ReadOnly);
    const bool ok = ReadGraphic(buf, g);
    // The position after reading shows where the reader stopped, so tests can check that it leaves
    // the following data unread.
    if (consumed) *consumed = buf.pos();
    return ok;
}
}  // namespace

TEST(GraphicRecord, EachClassKeepsItsBytesExactly) {
    // Eighteen bytes that are not drawn, so the metafile keeps them without a decoded image.
    const QByteArray emf = QByteArray("\x01\x00\x00\x00 not drawn yet", 18);
    struct Case {
        const char* cls;
        QByteArray bytes;
        bool decodes;
    } cases[] = {
        {"TBitmap", encodedImage("BMP"), true},
        {"TJPEGImage", encodedImage("JPEG"), true},
        {"TIcon", encodedImage("ICO"), true},
        {"TMetafile", emf, false},
    };
    for (const auto& c : cases) {
        auto g = TPlanGraphic::FromBytes(QString::fromLatin1(c.cls), c.bytes);
        const QByteArray rec = written(g.get());
        // The written record must equal the hand-built one exactly.
        EXPECT_EQ(rec, subRecord(c.cls, qint32(c.bytes.size()), c.bytes)) << c.cls;
        qint64 consumed = 0;
        std::unique_ptr<TPlanGraphic> back;
        // Trailing data shows that the reader stops at the end of the sub-record.
        ASSERT_TRUE(readBack(rec + "trailing", back, &consumed)) << c.cls;
        ASSERT_TRUE(back) << c.cls;
        EXPECT_EQ(consumed, rec.size()) << c.cls;
        EXPECT_EQ(back->ClassName(), QLatin1String(c.cls));
        EXPECT_EQ(back->Bytes(), c.bytes) << c.cls;
        EXPECT_EQ(back->Image().isNull(), !c.decodes) << c.cls;
        if (c.decodes) {
            EXPECT_EQ(back->Width(), 3) << c.cls;
        }
    }
}

TEST(GraphicRecord, NoGraphicIsOneZeroByte) {
    EXPECT_EQ(written(nullptr), QByteArray(1, '\0'));
    qint64 consumed = 0;
    // g starts out holding a graphic, so the test shows that a zero byte resets it to none.
    std::unique_ptr<TPlanGraphic> g = TPlanGraphic::FromBytes("TMetafile", "x");
    EXPECT_TRUE(readBack(QByteArray(1, '\0') + "rest", g, &consumed));
    EXPECT_FALSE(g);
    EXPECT_EQ(consumed, 1);
}

TEST(GraphicRecord, DamagedRecordsAreRefused) {
    const QByteArray bmp = encodedImage("BMP");
    const std::pair<const char*, QByteArray> damaged[] = {
        {"name longer than 63", subRecord(QByteArray(64, 'T'), 0, {})},
        {"negative size", subRecord("TBitmap", -1, {})},
        {"size past the end", subRecord("TBitmap", bmp.size() + 1, bmp)},
        {"cut in the name", QByteArray("\x07TBit", 5)},
        {"nothing at all", QByteArray()},
    };
    for (const auto& [name, data] : damaged) {
        std::unique_ptr<TPlanGraphic> g;
        EXPECT_FALSE(readBack(data, g)) << name;
        // A refused record leaves g empty.
        EXPECT_FALSE(g) << name;
    }
}

// Names are compared exactly: a class in the wrong case is one the reader does not know. The
// record goes on after its bytes, which are written back as they were; nothing is drawn.
TEST(GraphicRecord, AClassItDoesNotKnowKeepsItsBytesAndDrawsNothing) {
    const QByteArray bmp = encodedImage("BMP");
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"TPngImage", "abcd"},
        {"TBITMAP", bmp},
        {QByteArray("\xcd\xbc\xcf\xf1\xff", 5), "x"},  // GBK, then a byte GBK has no use for
        {"TGIFImage", {}},
    };
    for (const auto& [name, bytes] : cases) {
        const QByteArray rec = subRecord(name, qint32(bytes.size()), bytes);
        qint64 consumed = 0;
        std::unique_ptr<TPlanGraphic> g;
        ASSERT_TRUE(readBack(rec + "next record", g, &consumed)) << name.toHex().toStdString();
        ASSERT_TRUE(g) << name.toHex().toStdString();
        EXPECT_EQ(consumed, rec.size()) << name.toHex().toStdString();
        EXPECT_EQ(g->Bytes(), bytes);
        EXPECT_EQ(written(g.get()), rec) << name.toHex().toStdString();
        // A clone writes the same record, keeping both the unknown name and its bytes.
        EXPECT_EQ(written(g->Clone().get()), rec) << name.toHex().toStdString();
        EXPECT_TRUE(g->Image().isNull());
        EXPECT_EQ(g->Size(), QSize(0, 0));
        QImage device(20, 20, QImage::Format_RGB32);
        device.fill(Qt::white);
        {
            TCanvas canvas(&device);
            g->Draw(canvas, TRect(0, 0, 20, 20));
        }
        QImage white(20, 20, QImage::Format_RGB32);
        white.fill(Qt::white);
        EXPECT_EQ(device, white) << name.toHex().toStdString();
    }
}

// Known classes whose bytes do not decode raise a UserError with a message for the class, instead
// of returning false as a damaged record does.
TEST(GraphicRecord, BytesTheirClassCannotReadRaiseItsError) {
    const std::pair<const char*, const char*> cases[] = {
        {"TBitmap", "Bitmap image is not valid"},
        {"TIcon", "Icon image is not valid"},
        {"TJPEGImage", "JPEG image is not valid"},
    };
    for (const auto& [cls, message] : cases) {
        std::unique_ptr<TPlanGraphic> g;
        try {
            readBack(subRecord(cls, 4, "abcd"), g);
            // Reached only if readBack returns without throwing.
            ADD_FAILURE() << cls << " was accepted";
        } catch (const platform::UserError& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(message)) << cls;
        }
    }
}

// A part kept from the last paint, then parts with one of source and size changed: each must
// be the part a graphic that kept nothing decodes, never the kept one.
TEST(GraphicRecord, AKeptPartFollowsItsSourceAndSize) {
    QImage img(16, 12, QImage::Format_RGB32);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) img.setPixel(x, y, qRgb(x * 16, y * 20, (x * y) % 256));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    // Each call makes a new graphic, so its part is decoded with nothing kept.
    auto fresh = [&](const QRect& s, const QSize& z) {
        return TPlanGraphic::FromBytes(QStringLiteral("TBitmap"), bytes)->Part(s, z);
    };
    const auto kept = TPlanGraphic::FromBytes(QStringLiteral("TBitmap"), bytes);
    const QRect source(2, 3, 8, 6);
    const QSize size(8, 6);
    const QImage base = fresh(source, size);
    // The source rectangle is in image pixels: the part's first pixel is the image's pixel (2, 3).
    ASSERT_EQ(base.pixel(0, 0), img.pixel(2, 3));
    // Asking twice checks that the kept part comes back unchanged.
    for (int i = 0; i < 2; ++i) ASSERT_EQ(kept->Part(source, size), base);
    const std::tuple<const char*, QRect, QSize> changed[] = {
        {"left", QRect(3, 3, 8, 6), size},   {"top", QRect(2, 4, 8, 6), size},
        {"width", QRect(2, 3, 9, 6), size},  {"height", QRect(2, 3, 8, 7), size},
        {"scaled width", source, QSize(16, 6)}, {"scaled height", source, QSize(8, 12)},
    };
    for (const auto& [what, s, z] : changed) {
        ASSERT_NE(fresh(s, z), base) << what;
        EXPECT_EQ(kept->Part(s, z), fresh(s, z)) << "other " << what;
        // Returning to the base request after each change catches a kept part that follows only
        // the first or only the last request.
        ASSERT_EQ(kept->Part(source, size), base);  // the base kept again
    }
}
