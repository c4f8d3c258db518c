#include <gtest/gtest.h>

#include "codec.h"

namespace {
struct CodecCase {
    const char* name;
    QString text;
    QByteArray bytes;
};

TEST(Codec, EncodesAndDecodesTheTableExactly) {
    const CodecCase cases[] = {
        {"ascii", QStringLiteral("Plan 1.5"), QByteArray("Plan 1.5")},
        {"songti", QStringLiteral("宋体"), QByteArray::fromHex("cbcecce5")},
        {"euro is one byte", QString(QChar(0x20AC)), QByteArray::fromHex("80")},
        {"full-width colon", QStringLiteral("：") , QByteArray::fromHex("a3ba")},
        {"mixed", QStringLiteral("A€宋"), QByteArray::fromHex("4180cbce")},
        {"empty", QString(), QByteArray()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gbk::encode(c.text).toHex(), c.bytes.toHex()) << c.name;
        EXPECT_EQ(gbk::decode(c.bytes), c.text) << c.name;
    }
}

TEST(Codec, CharactersOutsideGbkSurviveARoundTrip) {
    // U+20000 (a CJK extension B ideograph) and U+00E9 have no two-byte GBK form.
    const QString text = QStringLiteral("a") + QString::fromUcs4(U"\U00020000") +
                         QStringLiteral("é宋");
    const QByteArray b = gbk::encode(text);
    EXPECT_EQ(gbk::decode(b), text);
    EXPECT_FALSE(gbk::isPureGbk(text));
    EXPECT_TRUE(gbk::isPureGbk(QStringLiteral("雁禾场地布置系统 V1.5")));
}

TEST(Codec, ByteLengthCountsEncodedBytes) {
    EXPECT_EQ(gbk::byteLength(QStringLiteral("宋体ab")), 6);
}

TEST(Codec, InvalidBytesDecodeToReplacementAndTheRestSurvives) {
    const QByteArray b = QByteArray("a") + char(0xFF) + QByteArray::fromHex("cbce") + "z";
    const QString s = gbk::decode(b);
    EXPECT_EQ(s, QStringLiteral("a") + QChar(0xFFFD) + QStringLiteral("宋z"));
    // A lead byte cut off at the end does not swallow or crash.
    EXPECT_EQ(gbk::decode(QByteArray::fromHex("41cb")).left(1), QStringLiteral("A"));
}
}  // namespace
