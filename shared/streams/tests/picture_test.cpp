/*
 * Tests pictures inside a stored legend library. Each graphic class is written and read back byte
 * for byte, an empty picture writes no entry, and an unknown class is skipped whole. Oversized
 * size fields throw, and huge bitmap headers decode to nothing. Metafile emptiness and
 * recognition, Assign and LoadFromFile are checked too.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QImageWriter>

#include "fixtures.h"

using namespace streams;
using namespace fixtures;

namespace {

// Encodes a solid w x h image with Qt's writer. The expectation fails if the format cannot be
// written, and the default 5 x 3 is the size the decoding checks expect.
QByteArray encodeImage(const char* format, int w = 5, int h = 3) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(10, 200, 30));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(img.save(&buffer, format)) << format;
    return out;
}

// Only the root class is registered; the legend items are created through the collection.
ClassRegistry legendClasses() {
    ClassRegistry r;
    r.RegisterClass<TLegendFiles>();
    return r;
}

// A minimal enhanced-metafile header record: type 1, size 88, " EMF" at offset 40.
QByteArray emfBits() {
    // Little-endian fields: byte 0 sets record type 1 and byte 4 sets size 88, matching the
    // 88-byte buffer.
    QByteArray h(88, '\0');
    h[0] = 1;
    h[4] = 88;
    h.replace(40, 4, " EMF");
    return h;
}

}  // namespace

TEST(Pictures, EachGraphicClassWritesBackTheBytesItWasLoadedFrom) {
    struct Case { std::unique_ptr<TGraphic> graphic; bool decodes; };
    std::vector<Case> cases;
    cases.push_back({TBitmap::FromFile(encodeImage("BMP")), true});
    cases.push_back({TIcon::FromFile(encodeImage("ICO")), true});
    cases.push_back({TJPEGImage::FromFile(encodeImage("JPG")), true});
    cases.push_back({TMetafile::FromFile(emfBits()), false});
    for (Case& c : cases) {
        TLegendFiles lib;
        TLegendItem* item = lib.Legends.Add();
        const QByteArray className = c.graphic->ClassName();
        const QByteArray data = c.graphic->Data();
        item->Picture.SetGraphic(std::move(c.graphic));
        // A second item after the picture shows that the reader resumes at the right place once
        // the picture entry ends.
        lib.Legends.Add()->MapHint = "after";  // the rest of the stream still reads

        const QByteArray written = WriteComponent(lib);
        const QByteArray entry = QByteArray("\x0CPicture.Data\x0A") +
                                 QByteArray::fromRawData("\0\0\0\0", 4) + char(className.size()) + className + data;
        const qsizetype at = written.indexOf("\x0CPicture.Data");
        ASSERT_GE(at, 0) << className.constData();
        // at points to the name's length byte. Skipping 14 bytes (length byte, 12 name bytes, type
        // byte) and 4 size bytes reaches the picture's content, which is compared with
        // entry.mid(18), past the placeholder size.
        EXPECT_EQ(written.mid(at + 14 + 4, 1 + className.size() + data.size()), entry.mid(18)) << className.constData();

        const auto back = ReadComponentAs<TLegendFiles>(written, legendClasses());
        ASSERT_EQ(back->Legends.Count(), 2);
        const TGraphic* g = back->Legends.Items(0)->Picture.Graphic();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->ClassName(), className);
        EXPECT_EQ(g->Data(), data);
        EXPECT_EQ(WriteComponent(*back), written);
        EXPECT_EQ(back->Legends.Items(1)->MapHint, "after");
        if (c.decodes) {
            EXPECT_EQ(g->Width(), 5) << className.constData();
            EXPECT_EQ(g->Height(), 3) << className.constData();
        } else {
            EXPECT_TRUE(g->Image().isNull());
        }
    }
}

TEST(Pictures, AnEmptyPictureWritesNoEntryAndAnUnknownGraphicClassReloadsEmpty) {
    TLegendFiles lib;
    lib.Legends.Add();
    EXPECT_FALSE(WriteComponent(lib).contains("Picture.Data"));

    // "TPngImage" is no graphic class here: its entry is consumed whole.
    const QByteArray stream = StreamBuilder()
                                  .header("TLegendFiles")
                                  .str("Legends").raw(hex("0E01"))
                                  .str("Picture.Data").raw(hex("0A 0D000000")).str("TPngImage").raw("\x01\x02\x03")
                                  .str("MapHint").byte(6).str("kept").byte(0)
                                  .byte(0).byte(0).byte(0).b;
    // The entry size 0D000000 is 13: the length byte, nine name bytes and three data bytes. All of
    // it is consumed, so MapHint after it still reads as "kept".
    const auto back = ReadComponentAs<TLegendFiles>(stream, legendClasses());
    ASSERT_EQ(back->Legends.Count(), 1);
    EXPECT_EQ(back->Legends.Items(0)->Picture.Graphic(), nullptr);
    EXPECT_EQ(back->Legends.Items(0)->MapHint, "kept");
}

TEST(Pictures, MetafilesOfFourBytesOrLessAreEmptyAndEnhancedOnesAreRecognised) {
    TPicture p;
    // 14 bytes: the length byte, nine name bytes, and a size field of 4 that holds no bits.
    p.LoadData(QByteArray("\x09TMetafile\x04\x00\x00\x00", 14));
    ASSERT_NE(p.Graphic(), nullptr);
    EXPECT_TRUE(p.Graphic()->Empty());
    auto emf = TMetafile::FromFile(emfBits());
    EXPECT_TRUE(emf->Enhanced());
    // 88 bytes of bits plus the four-byte size field.
    EXPECT_EQ(int32_t(uint8_t(emf->Data()[0])), 92);  // the size counts itself
    // 44 bytes pass Enhanced's length test, but the file's first four bytes are not record type 1.
    auto wmf = TMetafile::FromFile(QByteArray("\xD7\xCD\xC6\x9A", 4) + QByteArray(40, '\0'));
    EXPECT_FALSE(wmf->Enhanced());
}

TEST(Pictures, SizesBeyondTheEntryAndHugeImagesAreRefusedSafely) {
    // A bitmap whose size field claims more than the entry holds.
    const QByteArray stream = StreamBuilder()
                                  .header("TLegendFiles")
                                  .str("Legends").raw(hex("0E01"))
                                  .str("Picture.Data").raw(hex("0A 0C000000")).str("TBitmap").raw(hex("FFFFFF00"))
                                  .byte(0).byte(0).byte(0).byte(0).b;
    // The entry size 0C is 12: the length byte, seven name bytes and four size bytes. FFFFFF00
    // reads as 16777215 with nothing after it, so readSized throws, and each reading level adds
    // its context to the message.
    try {
        ReadComponentAs<TLegendFiles>(stream, legendClasses());
        ADD_FAILURE();
    } catch (const EReadError& e) {
        EXPECT_EQ(e.message(), "Error reading TLegendFiles.Legends: Error reading TPicture.Data: Stream read error");
    }
    // A BMP header announcing 60000 x 60000 pixels decodes to nothing instead of allocating.
    QByteArray bmp = encodeImage("BMP", 1, 1);
    // Offsets 18 and 22 of a BMP file hold the info header's width and height. Even at one byte
    // per pixel, 60000 x 60000 is 3.6 billion bytes, far past the 128 MB limit, so the image stays
    // null.
    const int32_t huge = 60000;
    memcpy(bmp.data() + 18, &huge, 4);
    memcpy(bmp.data() + 22, &huge, 4);
    EXPECT_TRUE(TBitmap::FromFile(bmp)->Image().isNull());
}

TEST(Pictures, AssignCopiesTheGraphicAndLoadFromFilePicksTheClassByExtension) {
    TPicture a;
    a.SetGraphic(TBitmap::FromFile(encodeImage("BMP")));
    TPicture b;
    int changes = 0;
    b.OnChange = [&] { ++changes; };
    // Assign replaces b's empty graphic with a clone, so OnChange fires exactly once.
    b.Assign(a);
    EXPECT_EQ(changes, 1);
    ASSERT_NE(b.Graphic(), nullptr);
    EXPECT_EQ(b.Graphic()->Data(), a.Graphic()->Data());
    EXPECT_NE(b.Graphic(), a.Graphic());

    const QString dir = QDir::tempPath() + "/streams_picture_test";
    QDir().mkpath(dir);
    QFile f(dir + "/p.JPG");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(encodeImage("JPG"));
    f.close();
    // The upper-case suffix is lower-cased before it is compared, so the file loads as a JPEG.
    b.LoadFromFile(f.fileName());
    EXPECT_EQ(b.Graphic()->ClassName(), "TJPEGImage");
    EXPECT_EQ(b.Graphic()->Width(), 5);
    try {
        // No file needs to exist, because the extension is rejected before any open is tried.
        b.LoadFromFile(dir + "/p.png");
        ADD_FAILURE();
    } catch (const EStreamError& e) {
        EXPECT_EQ(e.message(), "Unknown picture file extension (.png)");
    }
}
