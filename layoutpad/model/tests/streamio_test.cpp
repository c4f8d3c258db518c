/*
 * Tests the little-endian sub-record readers and writers for pen, brush, text style and
 * length-prefixed strings, plus the change hook of TTextShowSet. Each Write is checked byte for
 * byte against a hex literal. Each Read is checked against records built by hand, including ones a
 * reader must refuse: unknown style ordinals, pen widths past kMaxPenWidth, and string lengths
 * longer than the bytes left.
 */
#include <gtest/gtest.h>

#include <QBuffer>

#include "streamio.h"
#include "textshowset.h"

using namespace layoutpad;

namespace {
QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

TEST(SubRecords, PenAndBrushHaveTheirFixedLayouts) {
    TPen pen;
    pen.SetColor(0x00123456);
    pen.SetStyle(psDashDot);
    pen.SetWidth(3);
    TBrush brush;
    brush.SetColor(clRed);
    brush.SetStyle(bsCross);
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    WritePen(b, pen);
    WriteBrush(b, brush);
    // Colour 0x00123456 goes out low byte first as 56 34 12 00; the brush writes its style before
    // its colour.
    EXPECT_EQ(b.data(), hex("56341200" "03000000" "03000000"   // colour, style, width
                            "06000000" "ff000000"));           // style, colour
    // Rewinds the same buffer so the readers see what was just written, pen then brush in that
    // order.
    b.seek(0);
    TPen p2;
    TBrush b2;
    ASSERT_TRUE(ReadPen(b, p2));
    ASSERT_TRUE(ReadBrush(b, b2));
    EXPECT_EQ(p2, pen);
    EXPECT_EQ(b2, brush);
}

TEST(SubRecords, StylesComeFromTheLowByteAndImpossibleOrdinalsAreRefused) {
    QBuffer b;
    b.setData(hex("00000000" "02ff0000" "01000000"));  // style 0xff02 -> dot
    b.open(QIODevice::ReadOnly);
    TPen pen;
    ASSERT_TRUE(ReadPen(b, pen));
    EXPECT_EQ(pen.Style(), psDot);
    QBuffer bad;
    bad.setData(hex("00000000" "09000000" "01000000"));
    bad.open(QIODevice::ReadOnly);
    EXPECT_FALSE(ReadPen(bad, pen));
}

TEST(SubRecords, PenWidthsBeyondTheWidestDrawnAreRefused) {
    const struct {
        int32_t width;
        bool taken;
    } cases[] = {{1, true},          {kMaxPenWidth, true}, {-kMaxPenWidth, true},
                 {kMaxPenWidth + 1, false}, {-kMaxPenWidth - 1, false}, {INT32_MAX, false},
                 {INT32_MIN, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // The record as another writer may have made it: colour, style, width.
        QBuffer b;
        b.open(QIODevice::ReadWrite);
        WriteInt32(b, clBlack);
        WriteInt32(b, psSolid);
        WriteInt32(b, c.width);
        b.seek(0);
        TPen pen;
        // Widths within kMaxPenWidth either way are taken as they stand, negative ones included;
        // one past either bound, and the int32 extremes, are refused.
        EXPECT_EQ(ReadPen(b, pen), c.taken);
        if (c.taken) {
            EXPECT_EQ(pen.Width(), c.width);
        }
    }
}

TEST(SubRecords, TextStyleIsNameSizeFlagsColourAndAlignments) {
    TTextShowSet t;  // 宋体 12, black
    t.SetHorzAlign(2);
    t.SetVertAlign(1);
    t.Font.SetStyle(fsBold | fsUnderline);
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    WriteTextShow(b, t);
    EXPECT_EQ(b.data(), hex("04000000" "cbcecce5"          // "宋体" in GBK
                            "0c000000"                     // size 12
                            "01000000" "00000000" "01000000"  // bold, italic, underline
                            "00000000"                     // colour
                            "0200" "0100"));               // HorzAlign, VertAlign
    // Worked: 4 bytes of length, 4 of size, 12 for the three flags, 4 for colour and 2 + 2 for the
    // alignments make 28, plus the four name bytes.
    EXPECT_EQ(b.data().size(), 28 + 4);
}

TEST(SubRecords, ReadingATextStyleSwitchesFlagsOffForAnyValueButOne) {
    TTextShowSet t;
    t.Font.SetStyle(fsBold | fsItalic);
    int changes = 0;
    t.OnChange = [&] { ++changes; };
    QBuffer b;
    b.setData(hex("02000000" "4142" "09000000" "02000000" "01000000" "00000000" "ff000000"
                  "0000" "0200"));
    b.open(QIODevice::ReadOnly);
    // The font fields are replaced without firing OnChange. HorzAlign reads 0, the value already
    // there, so only the vertical alignment fires it.
    ASSERT_TRUE(ReadTextShow(b, t));
    EXPECT_EQ(t.Font.Name(), "AB");
    EXPECT_EQ(t.Font.Size(), 9);
    EXPECT_EQ(t.Font.Style(), fsItalic);  // stored 2 switches bold off
    EXPECT_EQ(t.Font.Color(), clRed);
    EXPECT_EQ(t.VertAlign(), 2);
    EXPECT_EQ(changes, 1);  // only the vertical alignment changed
}

TEST(SubRecords, StringsOfNoLengthReadNothingMoreAndOverlongLengthsAreRefused) {
    struct Case {
        const char* bytes;
        bool ok;
        const char* text;
        qint64 posAfter;
    } cases[] = {
        {"00000000" "41", true, "", 4},
        {"f6ffffff" "41", true, "", 4},        // negative length
        {"02000000" "d6d0", true, "中", 6},
        {"ffffff7f" "41", false, "", -1},      // claims 2 GB, one byte left
        {"0300", false, "", -1},               // short length
    };
    // A length of zero or below gives an empty string and leaves the position just past the 4
    // length bytes. A length of 0x7fffffff with one byte left is refused, and so is a length field
    // only 2 bytes long.
    for (const Case& c : cases) {
        QBuffer b;
        b.setData(hex(c.bytes));
        b.open(QIODevice::ReadOnly);
        QString s;
        EXPECT_EQ(ReadStreamString(b, s), c.ok) << c.bytes;
        EXPECT_EQ(s, QString::fromUtf8(c.text)) << c.bytes;
        if (c.ok) {
            EXPECT_EQ(b.pos(), c.posAfter) << c.bytes;
        }
    }
}

TEST(TextShowSet, AlignmentSettersFireOnlyOnChange) {
    TTextShowSet t;
    EXPECT_EQ(t.Font.Name(), QStringLiteral("宋体"));
    EXPECT_EQ(t.Font.Size(), 12);
    EXPECT_EQ(t.Font.Color(), clBlack);
    int changes = 0;
    t.OnChange = [&] { ++changes; };
    // Both alignments already default to 0, so setting 0 fires nothing.
    t.SetHorzAlign(0);
    t.SetVertAlign(0);
    EXPECT_EQ(changes, 0);
    t.SetHorzAlign(1);
    EXPECT_EQ(changes, 1);
    TTextShowSet copy;
    copy.OnChange = [&] { ++changes; };
    copy.Assign(t);
    EXPECT_EQ(copy.HorzAlign(), 1);
    EXPECT_EQ(changes, 1);  // Assign fires nothing
}
}  // namespace
