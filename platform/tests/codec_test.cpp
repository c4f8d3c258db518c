#include <gtest/gtest.h>

#include <QStringList>
#include <cstdlib>
#include <thread>
#include <vector>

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

// Code page 936 gives private-use stand-ins to some pairs that GB18030 now reads as standard
// characters; a stand-in is written as its pair, which reads back as that character, so a text
// holding one does not count as pure GBK.
TEST(Codec, PrivateUseStandInsOfGbkAreasAreWrittenAsTheirPair) {
    const struct {
        char32_t standIn;
        const char* pair;
        char32_t reads;
    } cases[] = {
        {0xE78D, "a6d9", 0xFE10},   // vertical comma, first of the A6 row
        {0xE796, "a6f3", 0xFE19},   // last of the A6 row
        {0xE816, "fe51", 0x20087},  // compatibility area, an extension B ideograph
        {0xE864, "fea0", 0x9FBB},   // last of the compatibility area
        {0xE7C7, "a8bc", 0x1E3F},   // m with acute, which iconv writes in four bytes
        {0xE7C8, "a8bf", 0x01F9},
        {0xE7E8, "a98a", 0x2FF0},   // ideographic description characters
        {0xE815, "fe50", 0x2E81},   // compatibility area, a CJK radical
        {0xE85B, "fe97", 0x4CA2},   // compatibility area, an extension A ideograph
    };
    for (const auto& c : cases) {
        const QString standIn = QString::fromUcs4(&c.standIn, 1);
        const QString reads = QString::fromUcs4(&c.reads, 1);
        SCOPED_TRACE(c.pair);
        EXPECT_EQ(gbk::encode(standIn).toHex(), QByteArray(c.pair));
        // Beside a character only iconv converts, the whole text goes through iconv.
        EXPECT_EQ(gbk::encode(QString::fromUcs4(U"\U00020000") + standIn).toHex().right(4), QByteArray(c.pair));
        EXPECT_FALSE(gbk::isPureGbk(standIn));
        const QByteArray pair = QByteArray::fromHex(c.pair);
        EXPECT_TRUE(gbk::isStandInPair(pair[0], pair[1]));
        EXPECT_EQ(gbk::decode(QByteArray::fromHex(c.pair)), reads);
        EXPECT_EQ(gbk::encode(reads).toHex(), QByteArray(c.pair));
    }
    // No private-use character is lost as "?", and every one that code page 936 gives a pair
    // (U+E000 to U+E864) is written as a pair, never in GB18030's four bytes.
    for (char16_t u = 0xE000; u <= 0xF8FF; ++u) {
        const QByteArray b = gbk::encode(QString(QChar(u)));
        ASSERT_NE(b, QByteArray("?")) << std::hex << int(u);
        if (u <= 0xE864) {
            ASSERT_EQ(b.size(), 2) << std::hex << int(u);
        }
    }
    // A2 E3 is code page 936's stand-in U+E76C, not a second euro sign.
    EXPECT_EQ(gbk::decode(QByteArray::fromHex("a2e3")), QString(QChar(0xE76C)));
    EXPECT_EQ(gbk::decode(QByteArray::fromHex("81308130a2e3")), QStringLiteral("\u0080") + QChar(0xE76C));
    EXPECT_EQ(gbk::encode(QString(QChar(0xE76C))).toHex(), "a2e3");
    EXPECT_EQ(gbk::encode(QString(QChar(0x20AC))).toHex(), "80");
    // A lone surrogate is written "?": not pure GBK either.
    EXPECT_FALSE(gbk::isPureGbk(QStringLiteral("a") + QChar(0xD800)));
}

// The encoder and the decoder agree on every pair: what a pair reads as is written back as
// that pair.
TEST(Codec, EveryPairIsWrittenBackAsTheCharacterItReadsAs) {
    int pairs = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            const char pair[2] = {char(lead), char(trail)};
            const QString text = gbk::decode(pair, 2);
            if (text.contains(QChar(0xFFFD))) continue;
            ++pairs;
            ASSERT_EQ(gbk::encode(text).toHex(), QByteArray(pair, 2).toHex()) << "U+" << std::hex << text.toUcs4().value(0);
            ASSERT_TRUE(gbk::isPureGbk(text)) << std::hex << lead << " " << trail;
        }
    }
    EXPECT_GT(pairs, 23000);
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

TEST(Codec, TableGivesIconvsBytesForEveryCodeUnitAndBytePair) {
    for (int u = 0; u <= 0xFFFF; ++u) {
        const QString one{QChar(char16_t(u))};
        ASSERT_EQ(gbk::encode(one).toHex(), gbk::encodeWithIconv(one).toHex()) << "U+" << std::hex << u;
    }
    for (int b = 0; b < 256; ++b) {
        const char one = char(b);
        ASSERT_EQ(gbk::decode(&one, 1), gbk::decodeWithIconv(&one, 1)) << "byte " << b;
        for (int t = 0; t < 256; ++t) {
            const char pair[2] = {char(b), char(t)};
            ASSERT_EQ(gbk::decode(pair, 2), gbk::decodeWithIconv(pair, 2)) << "bytes " << b << " " << t;
        }
    }
}

// Strings where the table serves part of the text and iconv or a replacement the rest.
QStringList mixedTexts() {
    return {QStringLiteral("工作1 场地布置"),
            QStringLiteral("€10 宋体") + QString::fromUcs4(U"\U00020000") + QStringLiteral("é"),
            QStringLiteral("a") + QChar(0xD800) + QStringLiteral("宋"),  // lone surrogate
            QStringLiteral("中") + QChar(0xE5E5) + QStringLiteral("文"),
            QString(300, QChar(0x5B8B)) + QChar(0x00B7)};
}

TEST(Codec, MixedTextMatchesIconvBothWays) {
    for (const QString& text : mixedTexts()) {
        const QByteArray bytes = gbk::encode(text);
        EXPECT_EQ(bytes.toHex(), gbk::encodeWithIconv(text).toHex()) << text.toStdString();
        EXPECT_EQ(gbk::decode(bytes), gbk::decodeWithIconv(bytes.constData(), bytes.size()));
        QByteArray appended("x");
        gbk::appendEncoded(text, appended);
        EXPECT_EQ(appended, "x" + bytes);
    }
    // Bytes iconv refuses or cuts short, among table characters.
    const QByteArray bad = QByteArray::fromHex("cbce80ff41cbcecb");
    EXPECT_EQ(gbk::decode(bad), gbk::decodeWithIconv(bad.constData(), bad.size()));
}

// Destructors that run at exit, after the threads' converters are closed, still convert (both
// through the table and through iconv); a fault ends the test program abnormally.
struct ConvertsAtExit {
    ~ConvertsAtExit() {
        const QString text = QStringLiteral("宋") + QString::fromUcs4(U"\U00020000");
        if (gbk::decode(gbk::encode(text)) != text) std::abort();
    }
};

TEST(Codec, ThreadsConvertAtTheSameTimeAndAgree) {
    static ConvertsAtExit atExit;  // constructed before this thread's converters

    QStringList texts = mixedTexts();
    std::vector<QByteArray> expected;
    for (const QString& t : texts) expected.push_back(gbk::encodeWithIconv(t));
    std::vector<int> faults(4, 0);
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k) {
        threads.emplace_back([&, k] {
            for (int round = 0; round < 2000; ++round) {
                const auto i = size_t((round + k) % texts.size());
                const QByteArray b = gbk::encode(texts[qsizetype(i)]);
                if (b != expected[i] || gbk::decode(b) != gbk::decodeWithIconv(b.constData(), b.size()))
                    ++faults[size_t(k)];
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(faults, std::vector<int>(4, 0));
}
}  // namespace
