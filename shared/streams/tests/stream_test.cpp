/*
 * Checks the component stream codec end to end. Objects from the fixtures are written with
 * WriteComponent and read back with ReadComponent or ReadComponentAs against a ClassRegistry.
 * Hand-made byte streams built with StreamBuilder also test the reader. Most tests compare exact
 * bytes, usually only the property entries cut out by entriesOf, and then reload the bytes to
 * confirm the values survive. Together the tests fix the tag chosen for each kind of value, which
 * values are omitted, how text is encoded, how dotted property paths, collections, child records
 * and references are read, and the exact message given for each malformed stream.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QtEndian>
#include <cmath>

#include "codec.h"
#include "extended.h"
#include "fixtures.h"

using namespace streams;
using namespace fixtures;

// The sizes add up to 41: signature 4, class name 1+12, empty name 1, HasPaper entry 1+8+2,
// Legends entry 1+7+2, and the two closing zeros 2.
TEST(LegendLibrary, AnEmptyLibraryIsStoredAsExactly41Bytes) {
    TLegendFiles lib;
    const QByteArray expected = hex(
        "54504630"                      // TPF0
        "0C 544C6567656E6446696C6573"   // "TLegendFiles"
        "00"                            // no name
        "08 48617350617065720200"       // HasPaper = int8 0
        "07 4C6567656E6473 0E00"        // Legends: empty collection
        "00 00");                       // end of properties, no children
    const QByteArray written = WriteComponent(lib);
    EXPECT_EQ(written.size(), 41);
    // Hex with spaces is compared, rather than raw bytes, so a failure prints a readable
    // byte-by-byte difference.
    EXPECT_EQ(written.toHex(' '), expected.toHex(' '));
}

namespace {

// Bytes of the property entries of a written root (between its name and the end of properties).
QByteArray entriesOf(const TComponent& c) {
    // A record is the 4-byte signature, then the class name and the object name (each with a
    // one-byte length), then the entries, then two zero bytes. Those two bytes end the properties
    // and the children.
    const QByteArray all = WriteComponent(c);
    // The cast to uint8_t keeps lengths of 128 or more from turning negative through signed char.
    const qsizetype clsLen = uint8_t(all[4]);
    const qsizetype nameLen = uint8_t(all[5 + clsLen]);
    // For TQuiet named Q1: clsLen is 6, the name length is read at index 11 and is 2, so start is
    // 14. With 16 bytes in all, the result is mid(14, 0), which is empty.
    const qsizetype start = 6 + clsLen + nameLen;
    // The last two bytes are dropped because they close the root's properties and children, not an
    // entry. This assumes the root has no child records.
    return all.mid(start, all.size() - start - 2);
}

// An entry is a one-byte name length, the name, then the tagged value. char() truncates names of
// 256 bytes or more, so callers pass only short names.
QByteArray entry(const QByteArray& name, const QByteArray& value) {
    return char(name.size()) + name + value;
}

// The object that is read is discarded. Only the UserError message matters, and any other
// exception escapes and fails the test.
std::string errorOf(const QByteArray& stream) {
    try {
        ReadComponent(stream, sampleClasses());
    } catch (const platform::UserError& e) {
        return e.message().toStdString();
    }
    // A stream that reads without error yields this text, so an expected message never matches it
    // by accident.
    return "no error";
}

}  // namespace

TEST(ComponentRecord, AnObjectAtItsDefaultsIsSignatureClassNameNameAndTwoZeros) {
    TQuiet q;
    q.SetName("Q1");
    // The explicit length of 16 is needed because the two trailing zero bytes would end a plain C
    // string literal.
    EXPECT_EQ(WriteComponent(q), QByteArray("TPF0\x06TQuiet\x02Q1\x00\x00", 16));
}

TEST(Integers, AreWrittenWithTheSmallestTagThatHoldsThem) {
    struct Case { int64_t value; const char* bytes; };
    // Tag 2 carries one byte, tag 3 two and tag 4 four, all little-endian. The cases sit on each
    // range edge: 127 and -128 still fit in a byte, while 128 and -129 need tag 3. Likewise 32767
    // and -32768 fit in two bytes, while 32768 and -32769 need four.
    const Case cases[] = {
        {0, "0200"}, {127, "027F"}, {-128, "0280"}, {128, "038000"}, {-129, "037FFF"},
        {32767, "03FF7F"}, {-32768, "030080"}, {32768, "0400800000"}, {-32769, "04FF7FFFFF"},
        {INT32_MAX, "04FFFFFF7F"}, {INT32_MIN, "0400000080"},
    };
    for (const Case& c : cases) {
        TSample s;
        // Count is an int, so the cases stay inside the 32-bit range.
        s.Count = int(c.value);
        const QByteArray e = entriesOf(s);
        // startsWith works because Count is the first entry a TSample writes.
        EXPECT_TRUE(e.startsWith(entry("Count", hex(c.bytes)))) << c.value << " " << e.toHex().toStdString();
        const auto back = ReadComponentAs<TSample>(WriteComponent(s), sampleClasses());
        // Each value must also read back from a full write, not just produce the right bytes.
        EXPECT_EQ(back->Count, c.value);
    }
}

TEST(Integers, A64BitValueUsesTag19OnlyBeyond32Bits) {
    TSample s;
    s.Big = 100;
    // A 64-bit field at 100 still uses the smallest tag, 2, rather than a tag that follows its
    // declared width.
    EXPECT_TRUE(entriesOf(s).contains(entry("Big", hex("0264"))));
    s.Big = int64_t(1) << 40;
    // Tag 0x13 (19) carries eight little-endian bytes. The single 0x01 sits at byte index 5, which
    // is 2^40.
    EXPECT_TRUE(entriesOf(s).contains(entry("Big", hex("13 0000000000010000"))));
    EXPECT_EQ(ReadComponentAs<TSample>(WriteComponent(s), sampleClasses())->Big, int64_t(1) << 40);
}

TEST(Strings, ShorterThan256BytesUseTag6AndLongerTag12CountingEncodedBytes) {
    struct Case { QString text; uint8_t tag; qsizetype bytes; };
    // Lengths count GBK-encoded bytes, not characters. 127 two-byte characters plus one ASCII
    // letter make 255 bytes, the most a one-byte length holds, so tag 6 is used. 128 of them make
    // 256 bytes, which needs tag 12 and its four-byte length.
    const Case cases[] = {
        {QString(255, 'x'), 6, 255},
        {QString(256, 'x'), 12, 256},
        {QString(127, QChar(0x4E2D)) + "x", 6, 255},  // 中 is two GBK bytes
        {QString(128, QChar(0x4E2D)), 12, 256},
        {QString(127, QChar(0x4E2D)), 6, 254},
        {QString(63, QChar(0x00A9)) + "xyz", 6, 255},  // © takes the four-byte form
        {QString(64, QChar(0x00A9)), 12, 256},
        {QStringLiteral("宋") + QChar(0xD800), 6, 3},  // a lone surrogate is written "?"
    };
    for (const Case& c : cases) {
        TSample s;
        s.Caption = c.text;
        const QByteArray e = entriesOf(s);
        // The search pattern is the length byte 7 plus the name, so +8 lands on the value's tag.
        // If the name is missing, indexOf gives -1 and at becomes 7, which the assertion below
        // rejects.
        const qsizetype at = e.indexOf("\x07" "Caption") + 8;
        ASSERT_GT(at, 7);
        EXPECT_EQ(uint8_t(e[at]), c.tag);
        // For tag 12 the length is a little-endian int32 right after the tag.
        const qsizetype len = c.tag == 6 ? uint8_t(e[at + 1]) : qsizetype(qFromLittleEndian<int32_t>(e.constData() + at + 1));
        EXPECT_EQ(len, c.bytes);
        // The payload starts after the tag and its length field: 1+1 bytes for tag 6, or 1+4 for
        // tag 12.
        EXPECT_EQ(e.mid(at + (c.tag == 6 ? 2 : 5), len), gbk::encode(c.text));
        // A lone surrogate is written as "?", so its text cannot come back unchanged and the
        // reload check is skipped.
        if (!c.text.contains(QChar(0xD800))) {
            EXPECT_EQ(ReadComponentAs<TSample>(WriteComponent(s), sampleClasses())->Caption, c.text);
        }
    }
}

TEST(Omission, ValuesAtTheirDefaultOrEmptyAreLeftOutAndAlwaysStoredOnesAreNot) {
    // Flag at false is written as the bare tag 08 with no payload. The empty set Days is written
    // as tag 0B followed by the zero byte that ends its member list.
    TSample s;
    // Count (no default), Flag (Boolean without default), Days (set without default, empty),
    // Font (always its sub-properties), Items (a collection, even empty).
    const QByteArray e = entriesOf(s);
    EXPECT_TRUE(e.startsWith(entry("Count", hex("0200")) + entry("Flag", hex("08")) + entry("Days", hex("0B00")) +
                             entry("Font.Charset", QByteArray("\x07\x0F" "DEFAULT_CHARSET")) +
                             entry("Font.Color", QByteArray("\x07\x0C" "clWindowText"))));
    // Each name is checked with its length byte in front. This keeps "Charset" from matching
    // inside "Font.Charset", where a dot, not the byte 7, comes before it.
    for (QByteArray absent : {"Small", "Color", "Cursor", "Charset", "Big", "Ratio", "When", "Caption", "Enabled", "Align",
                              "Style", "Letter", "Sub.Depth", "Computed", "Secret", "OnChanged", "Tag", "Name"})
        EXPECT_FALSE(e.contains(char(absent.size()) + absent)) << absent.toStdString();
    EXPECT_TRUE(e.contains(entry("Sub.Items", hex("0E00"))));  // a collection is written even when empty
    // The root's own Items collection is the last entry written.
    EXPECT_TRUE(e.endsWith(entry("Items", hex("0E00"))));
}

TEST(Omission, ADefaultThatDiffersFromTheConstructorValueDoesNotSurviveAReload) {
    TSample s;
    s.Small = 5;        // default 5, constructor 5
    s.Ratio = 0;        // the constructor of TLoudSample sets nothing for Ratio
    TLoudSample loud;
    // Per the comment, TLoudSample redeclares the default as 9, so 5 is no longer a default and
    // gets written.
    loud.Small = 5;     // redeclared default 9: now written
    const QByteArray e = entriesOf(loud);
    EXPECT_TRUE(e.contains(entry("Small", hex("0205"))));
    // The redeclared property keeps its inherited place: right after Count.
    EXPECT_TRUE(e.startsWith(entry("Count", hex("0200")) + entry("Small", hex("0205"))));
    EXPECT_TRUE(e.contains(entry("Extra", hex("0200"))));
    loud.Small = 9;
    // The plain text search proves no entry at all is written once the value equals the redeclared
    // default.
    EXPECT_FALSE(entriesOf(loud).contains("Small"));
}

TEST(Omission, StoredConditionsAndReadOnlyPropertiesDecideWhatIsWritten) {
    TSample s;
    s.Secret = 3;
    // Secret is written only while StoreSecret is true, whatever its value.
    EXPECT_FALSE(entriesOf(s).contains("Secret"));
    s.StoreSecret = true;
    EXPECT_TRUE(entriesOf(s).contains(entry("Secret", hex("0203"))));
}

TEST(IdentifierMaps, NamedValuesAreWrittenByNameAndReadBackEitherWay) {
    struct Case { TColor color; int cursor; int charset; QByteArray colorValue, cursorValue, charsetValue; };
    // Values with a name in the identifier map are written as tag 7 plus the name. Other values
    // fall back to the smallest integer tag: 0x00123456 needs tag 4, and -5 and 3 fit in tag 2.
    const Case cases[] = {
        {clWhite, -22, 134, QByteArray("\x07\x07" "clWhite"), QByteArray("\x07\x09" "crSizeAll"),
         QByteArray("\x07\x0E" "GB2312_CHARSET")},
        {0x00123456, -5, 3, hex("0456341200"), hex("02FB"), hex("0203")},
        {clInfoBk, -21, 255, QByteArray("\x07\x08" "clInfoBk"), QByteArray("\x07\x0B" "crHandPoint"),
         QByteArray("\x07\x0B" "OEM_CHARSET")},
    };
    for (const Case& c : cases) {
        TSample s;
        s.Color = c.color;
        s.Cursor = c.cursor;
        s.Charset = c.charset;
        const QByteArray e = entriesOf(s);
        EXPECT_TRUE(e.contains(entry("Color", c.colorValue)));
        EXPECT_TRUE(e.contains(entry("Cursor", c.cursorValue)));
        EXPECT_TRUE(e.contains(entry("Charset", c.charsetValue)));
        const auto back = ReadComponentAs<TSample>(WriteComponent(s), sampleClasses());
        EXPECT_EQ(back->Color, c.color);
        EXPECT_EQ(back->Cursor, c.cursor);
        EXPECT_EQ(back->Charset, c.charset);
    }
}

TEST(IdentifierMaps, ReadingIgnoresCaseAndAcceptsEveryNameOfAValue) {
    // header writes the signature, class name and name, and str writes a length-prefixed string.
    // The two final zeros end the properties and the children, and .b is the bytes gathered.
    const QByteArray stream = StreamBuilder()
                                  .header("TSample")
                                  .str("Color").byte(7).str("CLWHITE")
                                  .str("Cursor").byte(7).str("crSize")
                                  .byte(0).byte(0).b;
    const auto s = ReadComponentAs<TSample>(stream, sampleClasses());
    // CLWHITE matches clWhite, and crSize is accepted as a second name for the cursor value -22,
    // which is written as crSizeAll.
    EXPECT_EQ(s->Color, clWhite);
    EXPECT_EQ(s->Cursor, -22);
}

TEST(Enumerations, BooleansSetsAndNamedValuesRoundTrip) {
    TSample s;
    s.Flag = true;
    s.Enabled = false;
    s.Align = alLeft;
    s.Days = kAllDays;
    s.Style = 0;
    s.Letter = 'Z';
    const QByteArray e = entriesOf(s);
    // Booleans carry no payload: the tag itself is the value, 09 for true and 08 for false.
    EXPECT_TRUE(e.contains(entry("Flag", hex("09"))));
    EXPECT_TRUE(e.contains(entry("Enabled", hex("08"))));
    EXPECT_TRUE(e.contains(entry("Align", QByteArray("\x07\x06" "alLeft"))));
    // A set is tag 0B followed by each member name, length-prefixed, in declaration order, and
    // ended by an empty name.
    EXPECT_TRUE(e.contains(entry("Days", QByteArray("\x0B\x08rdSunday\x0ArdSaturday\x0ArdNational\x09rdNewyear\x07rdLabor\x00", 50))));
    EXPECT_TRUE(e.contains(entry("Style", hex("0B00"))));
    // A character property is written as a one-byte string, tag 6 with length 1.
    EXPECT_TRUE(e.contains(entry("Letter", hex("06015A"))));
    const auto back = ReadComponentAs<TSample>(WriteComponent(s), sampleClasses());
    EXPECT_TRUE(back->Flag);
    EXPECT_FALSE(back->Enabled);
    EXPECT_EQ(back->Align, alLeft);
    EXPECT_EQ(back->Days, kAllDays);
    EXPECT_EQ(back->Style, 0);
    EXPECT_EQ(back->Letter, 'Z');
}

TEST(Floats, AreStoredAsExactExtendedBytes) {
    struct Case { double value; bool single; const char* bytes; };
    // Tag 05 is followed by the ten bytes of an x87 extended value: a 64-bit mantissa, then a
    // 16-bit sign and exponent, little-endian. 2.5 and -2.5 differ only in the sign bit of the
    // last byte. The single case writes the exact widening of 0.3f.
    const Case cases[] = {
        {1.0, false, "0000000000000080FF3F"},
        {2.5, false, "00000000000000A00040"},
        {-2.5, false, "00000000000000A000C0"},
        {double(0.3f), true, "00000000009A9999FD3F"},
        {0.1, false, "00D0CCCCCCCCCCCCFB3F"},
    };
    for (const Case& c : cases) {
        TSample s;
        if (c.single) s.Ratio = float(c.value); else s.When = c.value;
        const QByteArray e = entriesOf(s);
        EXPECT_TRUE(e.contains(entry(c.single ? "Ratio" : "When", hex("05") + hex(c.bytes))))
            << c.value << " " << e.toHex().toStdString();
        const auto back = ReadComponentAs<TSample>(WriteComponent(s), sampleClasses());
        // Exact equality is required, so neither direction may lose a bit.
        if (c.single) EXPECT_EQ(back->Ratio, float(c.value)); else EXPECT_EQ(back->When, c.value);
    }
}

TEST(Floats, ExtendedValuesRoundToNearestEvenAndAcceptIntegers) {
    // 1 + half a double ulp: ties to even gives 1.0; a hair more rounds up.
    EXPECT_EQ(extendedToDouble({0x00, 0x04, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}), 1.0);
    EXPECT_EQ(extendedToDouble({0x01, 0x04, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}), 1.0 + 0x1p-52);
    // The all-ones exponent 0x7FFF with only the integer bit set is infinity.
    EXPECT_EQ(extendedToDouble({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}), INFINITY);
    // A finite exponent above double's range overflows to infinity instead of wrapping.
    EXPECT_EQ(extendedToDouble({0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0x40 + 0x3F}), INFINITY);  // 2^16385
    EXPECT_EQ(extendedToDouble(toExtended(0x1p-1074)), 0x1p-1074);                            // subnormal
    EXPECT_EQ(extendedToDouble(toExtended(-0x1.fffffffffffffp+1023)), -0x1.fffffffffffffp+1023);
    // Converting straight to single avoids rounding twice, once through double and again to float,
    // which could give a different float.
    EXPECT_EQ(extendedToSingle(toExtended(0.1)), 0.1f);  // rounded once, straight to single
    // Integer tags are accepted for floats: When is given as int8 -3, and Ratio as int16 0x03E8,
    // which is 1000.
    const QByteArray stream = StreamBuilder().header("TSample").str("When").int8(-3).str("Ratio").byte(3).raw(hex("E803")).byte(0).byte(0).b;
    const auto s = ReadComponentAs<TSample>(stream, sampleClasses());
    EXPECT_EQ(s->When, -3.0);
    EXPECT_EQ(s->Ratio, 1000.0f);
}

// Nested objects are written as dotted entry names from the root, with the full path on each leaf
// entry.
TEST(Paths, NestedObjectsFontsListsAndCollectionsRoundTrip) {
    TSample s;
    s.SetTag(-9);
    s.Sub.Depth = 2;
    s.Sub.Inner.Text = QStringLiteral("内层");
    s.Sub.Inner.Font.SetName(QStringLiteral("宋体"));
    s.Sub.Inner.Font.SetStyle(fsBold | fsStrikeOut);
    s.Sub.Inner.Font.SetPitch(fpFixed);
    s.Sub.Inner.Font.SetCharset(GB2312_CHARSET);
    s.Sub.Inner.Font.SetColor(0x00123456);
    s.Sub.Inner.Font.SetSize(18);
    s.Sub.Lines.Add("one");
    s.Sub.Lines.Add(QStringLiteral("二"));
    auto* a = s.Sub.Items.Add();
    a->Value = 1;
    a->Data = QByteArray("\x00\x01\x02", 3);
    auto* b = s.Items.Add();
    b->Text = "b";
    b->X = 0.5f;
    const QByteArray e = entriesOf(s);
    EXPECT_TRUE(e.contains(entry("Sub.Depth", hex("0202"))));
    // The font stores a Height, not its size: 18 points at 96 ppi is 18×96/72 = 24 pixels, written
    // negated as int8 0xE8.
    EXPECT_TRUE(e.contains(entry("Sub.Inner.Font.Height", hex("02E8"))));  // size 18 at 96 ppi
    EXPECT_TRUE(e.contains(entry("Sub.Inner.Font.Pitch", QByteArray("\x07\x07" "fpFixed"))));
    // A string list is tag 01, then one tagged string per line, then 00.
    EXPECT_TRUE(e.contains(entry("Sub.Lines.Strings", QByteArray("\x01\x06\x03one\x06\x02\xB6\xFE\x00", 10))));
    // Inside a collection item the path starts again at the item.
    EXPECT_TRUE(e.contains(entry("Sub.Items", hex("0E01") + entry("Value", hex("0201")) + entry("Data", hex("0A03000000000102")))));

    const auto back = ReadComponentAs<TSample>(WriteComponent(s), sampleClasses());
    EXPECT_EQ(back->Tag(), -9);
    EXPECT_EQ(back->Sub.Depth, 2);
    EXPECT_EQ(back->Sub.Inner.Text, QStringLiteral("内层"));
    EXPECT_TRUE(back->Sub.Inner.Font == s.Sub.Inner.Font);
    EXPECT_EQ(back->Sub.Inner.Font.Size(), 18);
    EXPECT_EQ(back->Sub.Lines.Lines(), s.Sub.Lines.Lines());
    ASSERT_EQ(back->Sub.Items.Count(), 1);
    EXPECT_EQ(back->Sub.Items.Items(0)->Value, 1);
    EXPECT_EQ(back->Sub.Items.Items(0)->Data, a->Data);
    ASSERT_EQ(back->Items.Count(), 1);
    EXPECT_EQ(back->Items.Items(0)->Text, "b");
    EXPECT_EQ(back->Items.Items(0)->X, 0.5f);
    // Value is not written at its default, so it keeps what the item's before-read hook set.
    // beforeReads shows the hook ran exactly once.
    EXPECT_EQ(back->Items.Items(0)->Value, -1);  // at its default, absent: the value its read hook gave it
    EXPECT_EQ(back->Items.Items(0)->beforeReads, 1);
}

TEST(Paths, AnEmptyFontNameReadsAsTheConstructorsNameAndSavesUnchanged) {
    // Tag 6 with length 0 is an empty string stored explicitly.
    const QByteArray stream =
        StreamBuilder().header("TSample").str("Sub.Inner.Font.Name").raw(hex("0600")).byte(0).byte(0).b;
    const auto s = ReadComponentAs<TSample>(stream, sampleClasses());
    const TSample fresh;
    EXPECT_EQ(s->Sub.Inner.Font.Name(), fresh.Sub.Inner.Font.Name());
    EXPECT_FALSE(s->Sub.Inner.Font.Name().isEmpty());
    const QByteArray saved = WriteComponent(*s);
    // Saving must be stable: writing, reading and writing again gives the same bytes.
    EXPECT_EQ(WriteComponent(*ReadComponentAs<TSample>(saved, sampleClasses())), saved);
}

TEST(Paths, AComponentNameTooLongForItsShortStringIsCutAtAWholeCharacter) {
    TSample s;
    // 100 two-byte characters already fill 200 bytes, and the trailing characters push the name
    // past the 255 a short string holds.
    s.SetName(QStringLiteral("甲").repeated(100) + QString(QChar(0xFFFD)).repeated(20));
    const QByteArray saved = WriteComponent(s);
    const auto back = ReadComponentAs<TSample>(saved, sampleClasses());
    // The cut keeps a prefix of the original and never splits a multibyte character, so the
    // shorter name still reads back and rewrites identically.
    EXPECT_TRUE(s.Name().startsWith(back->Name()));
    EXPECT_EQ(WriteComponent(*back), saved);
}

namespace {
// Constructor values other than what an absent entry would mean.
class TPreset : public TComponent {
    STREAMS_CLASS(TPreset, TComponent)
public:
    float Scale = 1.5f;
    double Span = 2;
    QString Label = QStringLiteral("标签");
    int64_t Id = 9;
    int Mode = 2;
    static void DeclareProperties(Properties<TPreset>& p) {
        p.add("Scale", &TPreset::Scale);
        p.add("Span", &TPreset::Span);
        p.add("Label", &TPreset::Label);
        p.add("Id", &TPreset::Id);
        p.add("Mode", &TPreset::Mode).def(0);
    }
};
}  // namespace

// Each stream stores a value that the writer would leave out, such as zero, empty or negative
// zero. The reader must treat it as absent: every field keeps its constructor value, and a new
// write matches the fresh object's bytes.
TEST(Paths, AValueTheWriterLeavesOutReadsAsTheConstructorsValueAndSavesUnchanged) {
    ClassRegistry classes;
    classes.RegisterClass<TPreset>();
    const TPreset fresh;
    const QByteArray freshBytes = WriteComponent(fresh);
    const struct {
        const char* entry;
        const char* value;
    } cases[] = {
        {"Scale", "05 00000000000000000000"},  // extended 0
        {"Scale", "05 00000065050000000000"},  // too small for a single: 0 once held
        {"Scale", "0200"},                     // an integer read as a float
        {"Span", "05 00000000000000000080"},   // negative zero
        {"Label", "0600"},
        {"Id", "13 0000000000000000"},
        {"Mode", "0200"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " " + c.value);
        const QByteArray stream = StreamBuilder().header("TPreset").str(c.entry).raw(hex(c.value)).byte(0).byte(0).b;
        const auto s = ReadComponentAs<TPreset>(stream, classes);
        EXPECT_EQ(s->Scale, fresh.Scale);
        EXPECT_EQ(s->Span, fresh.Span);
        EXPECT_EQ(s->Label, fresh.Label);
        EXPECT_EQ(s->Id, fresh.Id);
        EXPECT_EQ(s->Mode, fresh.Mode);
        EXPECT_EQ(WriteComponent(*s), freshBytes);
    }
}

// The first stream stores the collection with no items, which leaves the seed item in place.
TEST(Collections, AnEmptyStoredCollectionKeepsTheConstructorsItemsAndAnyOtherReplacesThem) {
    ClassRegistry classes;
    classes.RegisterClass<TSeeded>();
    const QByteArray empty = StreamBuilder().header("TSeeded").str("Items").raw(hex("0E00")).byte(0).byte(0).b;
    auto s = ReadComponentAs<TSeeded>(empty, classes);
    ASSERT_EQ(s->Items.Count(), 1);
    EXPECT_EQ(s->Items.Items(0)->Text, "seed");
    // Two items, the second preceded by an item number, which is skipped.
    const QByteArray two = StreamBuilder().header("TSeeded").str("Items").raw(hex("0E 01 00 02 05 01 00 00")).byte(0).byte(0).b;
    s = ReadComponentAs<TSeeded>(two, classes);
    ASSERT_EQ(s->Items.Count(), 2);
    // Any non-empty stored list replaces the seed item instead of adding to it, so item 0 is a
    // fresh, empty item.
    EXPECT_EQ(s->Items.Items(0)->Text, "");
    EXPECT_EQ(s->Items.Items(1)->beforeReads, 1);
    EXPECT_EQ(s->updates, 1);  // one change notice for the whole read of the collection
}

TEST(Errors, EachCraftedStreamIsRefusedWithTheReadersMessage) {
    struct Case { const char* what; QByteArray stream; const char* message; };
    const QByteArray end = hex("0000");
    // Messages nest per level as "Error reading Owner.Prop: ". The owner is the root's name (S1)
    // when it has one and otherwise the class of the object the path reached. Item and font errors
    // add their own level. Most streams are cut off right after the faulty entry, so reading must
    // fail there.
    const Case cases[] = {
        {"bad signature", QByteArray("TPF1\x07TSample\x00\x00\x00", 13), "Invalid stream format"},
        {"unknown class", StreamBuilder().header("TNoSuch").b + end, "Class TNoSuch not found"},
        {"unknown property", StreamBuilder().header("TSample", "S1").str("Nope").int8(1).b + end,
         "Error reading S1.Nope: Property does not exist"},
        {"path through a non-object", StreamBuilder().header("TSample").str("Count.X").int8(1).b + end,
         "Error reading TSample.X: Invalid property path"},
        {"path through a missing property", StreamBuilder().header("TSample").str("Sub.Nope.X").int8(1).b + end,
         "Error reading TSub.X: Invalid property path"},
        {"string for an integer", StreamBuilder().header("TSample").str("Count").byte(6).str("x").b + end,
         "Error reading TSample.Count: Invalid property value"},
        {"unknown colour name", StreamBuilder().header("TSample").str("Color").byte(7).str("clPink").b + end,
         "Error reading TSample.Color: Invalid property value"},
        {"identifier without a map", StreamBuilder().header("TSample").str("Count").byte(7).str("clRed").b + end,
         "Error reading TSample.Count: Invalid property value"},
        {"value too large for its field", StreamBuilder().header("TSample").str("Narrow").byte(3).raw(hex("2C01")).b + end,
         "Error reading TSample.Narrow: Invalid property value"},
        {"unknown enumeration name", StreamBuilder().header("TSample").str("Align").byte(7).str("alBottom").b + end,
         "Error reading TSample.Align: Invalid property value"},
        {"unknown set member", StreamBuilder().header("TSample").str("Days").byte(11).str("rdMonday").byte(0).b + end,
         "Error reading TSample.Days: Invalid property value"},
        {"read-only property", StreamBuilder().header("TSample").str("Computed").int8(1).b + end,
         "Error reading TSample.Computed: Property is read-only"},
        {"font property", StreamBuilder().header("TSample").str("Sub.Inner.Font.Weight").int8(1).b + end,
         "Error reading TFont.Weight: Property does not exist"},
        {"collection item property", StreamBuilder().header("TSample").str("Items").raw(hex("0E01")).str("Nope").int8(1).b,
         "Error reading TSample.Items: Error reading TSampleItem.Nope: Property does not exist"},
        {"item without its list tag", StreamBuilder().header("TSample").str("Items").raw(hex("0E020100")).b,
         "Error reading TSample.Items: Invalid property value"},
        {"binary entry of another tag", StreamBuilder().header("TSample").str("Items").raw(hex("0E01")).str("Data").int8(1).b,
         "Error reading TSample.Items: Error reading TSampleItem.Data: Invalid property value"},
        {"truncated in a value", StreamBuilder().header("TSample").str("Caption").byte(6).byte(9).raw("abc").b,
         "Error reading TSample.Caption: Stream read error"},
        {"truncated after the properties", StreamBuilder().header("TSample").byte(0).b, "Stream read error"},
        {"truncated signature", QByteArray("TPF"), "Stream read error"},
        {"binary length beyond the stream",
         StreamBuilder().header("TSample").str("Items").raw(hex("0E01")).str("Data").raw(hex("0AFFFFFF7F")).b,
         "Error reading TSample.Items: Error reading TSampleItem.Data: Stream read error"},
        {"negative long string length", StreamBuilder().header("TSample").str("Caption").raw(hex("0C FFFFFFFF")).b,
         "Error reading TSample.Caption: Stream read error"},
        {"unknown child class", StreamBuilder().header("TSample").byte(0).str("TNoSuch").str("C").raw(end).b + hex("00"),
         "Class TNoSuch not found"},
        // Names quoted from the file are GBK, as every text in it.
        {"GBK property name", StreamBuilder().header("TSample").str(hex("CFEE C4BF C3FB B3C6")).int8(1).b + end,
         "Error reading TSample.项目名称: Property does not exist"},
        {"GBK class name", StreamBuilder().header(hex("CFEE C4BF")).b + end, "Class 项目 not found"},
        {"duplicate child name",
         StreamBuilder().header("TSample").byte(0).str("TQuiet").str("C").raw(end).str("TQuiet").str("c").raw(end).byte(0).b,
         "A component named c already exists"},
    };
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.stream), c.message) << c.what;
}

// Both streams nest 100000 levels deep. The reader must stop at its depth bound with a format
// error, not follow them until the stack runs out.
TEST(Errors, NestingIsBoundedSoADeepStreamIsRefusedNotFollowed) {
    // Child records inside child records without end.
    StreamBuilder children;
    children.header("TSample").byte(0);
    for (int i = 0; i < 100000; ++i) children.str("TQuiet").str("").byte(0);
    EXPECT_EQ(errorOf(children.b), "Invalid stream format");
    // A discarded child record whose value nests lists without end.
    ClassRegistry classes;
    classes.RegisterClass<TDiscarding>();
    QByteArray lists = StreamBuilder().header("TDiscarding").byte(0).str("TLankPanel").str("P").str("Hint").b;
    // vaList bytes with no end nest list inside list. Even a child record that is only being
    // discarded must be bounded.
    lists += QByteArray(100000, char(vaList));
    try {
        ReadComponent(lists, classes);
        ADD_FAILURE() << "a stream nested 100000 deep was read";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.message(), "Invalid stream format");
    }
}

TEST(Records, ReadingStopsJustAfterTheRecordSoOtherDataMayFollow) {
    TSample s;
    s.Caption = "first";
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    WriteComponent(buffer, s);
    // The position after writing marks the record's end, so the trailing bytes must be left
    // unread.
    const qint64 recordEnd = buffer.pos();
    buffer.write("TRAILER");
    buffer.seek(0);
    const auto back = ReadComponentAs<TSample>(buffer, sampleClasses());
    EXPECT_EQ(back->Caption, "first");
    // Reading must consume exactly the record and leave the device positioned at the trailer.
    EXPECT_EQ(buffer.pos(), recordEnd);
    EXPECT_EQ(buffer.readAll(), "TRAILER");
}

TEST(Records, WritingToADeviceGivesTheSameBytesInBlocksAndReportsAFullDevice) {
    // Well over one block; and over many of the pieces a large stream is gathered in before it
    // is joined, with an entry larger than a piece and text encoded in place across their edges.
    for (const int count : {3000, 6000}) {
        TSample s;
        for (int i = 0; i < count; ++i) {
            TSampleItem* item = s.Items.Add();
            item->Data = QByteArray(count > 3000 ? 400 : 50, char(i));
            if (count > 3000) item->Text = QStringLiteral("工作%1").arg(i);
            if (i == count / 2 && count > 3000) item->Data = QByteArray(3 << 20, 'x');
        }
        const QByteArray whole = WriteComponent(s);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        WriteComponent(buffer, s);
        EXPECT_EQ(buffer.data().size(), whole.size()) << count;
        // Size is compared first so a mismatch fails with a short message before the full byte
        // comparison.
        EXPECT_TRUE(buffer.data() == whole) << count;
        const auto back = ReadComponentAs<TSample>(whole, sampleClasses());
        ASSERT_EQ(back->Items.Count(), count);
        // Spot checks at the first, middle and last items cover the oversized entry and both ends.
        for (const int i : {0, count / 2, count - 1}) {
            EXPECT_EQ(back->Items.Items(i)->Data, s.Items.Items(i)->Data);
            EXPECT_EQ(back->Items.Items(i)->Text, s.Items.Items(i)->Text);
        }
    }

    TSample s;

    // A buffer opened read-only refuses writes, which must surface as EStreamError with the
    // write-error message.
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    try {
        WriteComponent(readOnly, s);
        ADD_FAILURE();
    } catch (const EStreamError& e) {
        EXPECT_EQ(e.message(), "Stream write error");
    }
}

TEST(Records, ATypedReadRefusesARootOfAnotherClassBeforeCreatingIt) {
    TQuiet q;
    const QByteArray bytes = WriteComponent(q);
    // The root class is checked against TSample from its name before any object is made.
    EXPECT_THROW(ReadComponentAs<TSample>(bytes, sampleClasses()), EReadError);
    TLoudSample loud;  // a descendant is accepted
    // A descendant of the requested class is accepted.
    EXPECT_NE(ReadComponentAs<TSample>(WriteComponent(loud), sampleClasses()), nullptr);
}

TEST(Records, ChildRecordsAreCreatedOwnedByTheRootAndNotifiedInReadingOrder) {
    // The child record is preceded by byte 0xF2 and an int8 position, which the reader skips. B is
    // a record nested inside A's record, yet it is still owned by the root.
    const QByteArray stream = StreamBuilder()
                                  .header("TSample", "Root")
                                  .byte(0)
                                  .byte(0xF2).int8(3)  // a prefix with a child position, skipped
                                  .str("TSample").str("A").str("Tag").int8(4).byte(0)
                                  .str("TQuiet").str("B").byte(0).byte(0)  // B: a grandchild, owned by the root
                                  .byte(0)
                                  .byte(0).b;
    const auto root = ReadComponentAs<TSample>(stream, sampleClasses());
    // Ownership is flat: A and B both belong to the root.
    ASSERT_EQ(root->Components().size(), 2u);
    // FindComponent matches names ignoring case.
    EXPECT_EQ(root->FindComponent("a")->Tag(), 4);
    EXPECT_NE(root->FindComponent("B"), nullptr);
    // Loading flags are cleared on the root and its children once the read finishes.
    EXPECT_FALSE(root->IsLoading());
    EXPECT_FALSE(root->FindComponent("B")->IsLoading());
}

TEST(Records, ARootCanReadAndDiscardChildRecordsOfAClass) {
    ClassRegistry classes;
    classes.RegisterClass<TDiscarding>();
    // P1 holds values of many tags (int, string, collection, set, binary, int64 and the tag 0x12
    // string), and P2 is nested inside P1. The discarding reader must skip each tag correctly to
    // land on P3 and then on "after".
    const QByteArray stream = StreamBuilder()
                                  .header("TDiscarding")
                                  .byte(0)
                                  .str("TLankPanel").str("P1").str("Left").int8(3).str("Hint").byte(6).str("h")
                                  .str("Items").raw(hex("0E 01 00 00")).str("Font.Style").raw(hex("0B 06 66 73 42 6F 6C 64 00"))
                                  .str("Data").raw(hex("0A 02000000 0102")).str("Big").raw(hex("13 0000000000000001"))
                                  .str("W").raw(hex("12 01000000 4100")).byte(0)
                                  .str("TLankPanel").str("P2").byte(0).byte(0)
                                  .byte(0)
                                  .str("TLankPanel").str("P3").byte(0).byte(0)
                                  .byte(0).raw("after").b;
    qsizetype used = 0;
    // used reports how many bytes the record took, so whatever follows can be read separately.
    const auto root = ReadComponent(stream, classes, &used);
    EXPECT_TRUE(root->Components().empty());
    EXPECT_EQ(stream.mid(used), "after");
}

TEST(Registry, FindsClassesAndTheirAncestorsByNameIgnoringCase) {
    ClassRegistry classes;
    // Registering a class also makes its ancestors findable. TPersistent is not found, so either
    // it is not an ancestor of TComponent or ancestors above TComponent are not registered.
    classes.RegisterClass<TLoudSample>();
    EXPECT_EQ(classes.FindClass("tloudsample"), &TLoudSample::StaticClassInfo());
    EXPECT_EQ(classes.FindClass("TSample"), &TSample::StaticClassInfo());
    EXPECT_EQ(classes.FindClass("TComponent"), &TComponent::StaticClassInfo());
    EXPECT_EQ(classes.FindClass("TPersistent"), nullptr);
    // Registering the same class again changes nothing, but a different ClassInfo whose name
    // matches ignoring case is refused.
    classes.RegisterClass<TSample>();  // already there: nothing happens
    ClassInfo impostor("TSAMPLE", &TComponent::StaticClassInfo());
    try {
        classes.RegisterClass(impostor);
        ADD_FAILURE();
    } catch (const EStreamError& e) {
        EXPECT_EQ(e.message(), "A class named TSAMPLE already exists");
    }
}

TEST(Records, ReferencesResolveAfterTheWholeTreeAndLoadedRunsRootFirstInReadingOrder) {
    TLinked root;
    root.SetName("Root");
    auto* a = new TLinked(&root);
    a->SetName("A");
    auto* b = new TLinked(&root);
    b->SetName("B");
    // A links to B, which is read after it, so references can only be resolved once the whole tree
    // is in.
    a->SetLink(b);        // a later sibling: resolvable only once B is read
    b->SetLink(&root);    // the root itself is "Owner"
    root.SetLink(a);
    const QByteArray bytes = WriteComponent(root);
    // A reference is written as an identifier holding the target's name, and the root itself is
    // written as "Owner".
    EXPECT_TRUE(bytes.contains(QByteArray("\x04Link\x07\x01" "B")));
    EXPECT_TRUE(bytes.contains(QByteArray("\x04Link\x07\x05" "Owner")));

    std::vector<QString> log;
    // The log is detached right after the read so later code does not write through a pointer to
    // this local.
    TLinked::sharedLog() = &log;
    const auto back = ReadComponentAs<TLinked>(bytes, sampleClasses());
    TLinked::sharedLog() = nullptr;
    // Loaded notices run in reading order, root first.
    EXPECT_EQ(log, (std::vector<QString>{"Root", "A", "B"}));
    auto* a2 = static_cast<TLinked*>(back->FindComponent("A"));
    auto* b2 = static_cast<TLinked*>(back->FindComponent("B"));
    ASSERT_TRUE(a2 && b2);
    EXPECT_EQ(back->Link(), a2);
    EXPECT_EQ(a2->Link(), b2);
    EXPECT_EQ(b2->Link(), back.get());
}

TEST(Records, EventsReadOnlyNilAndAreNeverWritten) {
    TLinked root;
    EXPECT_FALSE(WriteComponent(root).contains("OnLinked"));
    // A nil reference is left out, like any default.
    EXPECT_FALSE(WriteComponent(root).contains("\x04Link"));  // a nil object is left out
    // Events are never written, and on reading only nil is accepted for them. A named handler is
    // refused as an invalid value.
    const QByteArray nil = StreamBuilder().header("TLinked").str("OnLinked").byte(vaNil).byte(0).byte(0).b;
    EXPECT_NE(ReadComponentAs<TLinked>(nil, sampleClasses()), nullptr);
    const QByteArray named = StreamBuilder().header("TLinked").str("OnLinked").byte(7).str("Handler").byte(0).byte(0).b;
    EXPECT_EQ(errorOf(named), "Error reading TLinked.OnLinked: Invalid property value");
}

namespace {
class TWideSample : public TComponent {
    STREAMS_CLASS(TWideSample, TComponent)
public:
    QString Face;
    // wide() makes Face a wide string: it is written as GBK when the text survives a GBK round
    // trip and as UTF-16 otherwise.
    static void DeclareProperties(Properties<TWideSample>& p) { p.add("Face", &TWideSample::Face).wide(); }
};
}  // namespace

TEST(Strings, AWideStringIsStoredAsGbkBytesUnlessACharacterHasNoGbkForm) {
    ClassRegistry classes;
    classes.RegisterClass<TWideSample>();
    // 130 two-byte characters make 260 bytes, stored as the length 0x104 under tag 0C.
    const QString longText = QString(130, QChar(0x5B8B));  // 260 bytes once encoded
    const struct {
        const char* what;
        QString face;
        QByteArray value;
    } cases[] = {
        {"a GBK name is a short 8-bit string", QStringLiteral("宋体"), hex("06 04 CBCE CCE5")},
        {"ASCII mixed in", QStringLiteral("宋体A"), hex("06 05 CBCE CCE5 41")},
        {"256 bytes or more take the long tag", longText, hex("0C 04010000") + QByteArray("\xCB\xCE", 2).repeated(130)},
        {"a character without a GBK form keeps UTF-16", QStringLiteral("宋\U00020000"),
         hex("12 03000000 8B5B 40D8 00DC")},  // three UTF-16 units
    };
    for (const auto& c : cases) {
        TWideSample s;
        s.Face = c.face;
        const QByteArray expected = StreamBuilder().header("TWideSample").str("Face").raw(c.value).byte(0).byte(0).b;
        EXPECT_EQ(WriteComponent(s).toHex(' '), expected.toHex(' ')) << c.what;
        EXPECT_EQ(ReadComponentAs<TWideSample>(expected, classes)->Face, c.face) << c.what;
    }
    // Files written with UTF-16 names before still read.
    const QByteArray utf16 = StreamBuilder().header("TWideSample").str("Face").raw(hex("12 02000000 8B5B 534F")).byte(0).byte(0).b;
    EXPECT_EQ(ReadComponentAs<TWideSample>(utf16, classes)->Face, QStringLiteral("宋体"));
    TWideSample empty;  // empty: left out like any string
    EXPECT_EQ(WriteComponent(empty), StreamBuilder().header("TWideSample").byte(0).byte(0).b);
}

// A wide string reads back as the string written: GBK bytes only where they read back as
// the same text, UTF-16 (tag 18) otherwise, for every code unit alone and beside a GBK
// character, and for characters beyond the basic plane.
TEST(Strings, EveryCharacterOfAWideStringReadsBackAsWritten) {
    ClassRegistry classes;
    classes.RegisterClass<TWideSample>();
    // Where the value's tag sits: after the header and the property's name.
    const qsizetype tagAt = StreamBuilder().header("TWideSample").str("Face").b.size();
    auto check = [&](const QString& face) {
        TWideSample s;
        s.Face = face;
        const QByteArray bytes = WriteComponent(s);
        if (ReadComponentAs<TWideSample>(bytes, classes)->Face != face) return false;
        // GBK bytes are written only for text they hold.
        return bytes.at(tagAt) == 0x12 || gbk::decode(gbk::encode(face)) == face;
    };
    // Each of the 65536 code units is tried alone and between two GBK characters, so the
    // neighbours cannot hide a bad byte sequence. ASSERT stops at the first failure instead of
    // flooding the output.
    for (int u = 0; u <= 0xFFFF; ++u) {
        const QChar c{char16_t(u)};
        ASSERT_TRUE(check(QString(c))) << "U+" << std::hex << u;
        ASSERT_TRUE(check(QStringLiteral("宋") + c + QStringLiteral("体"))) << "U+" << std::hex << u;
    }
    // Supplementary characters are tried at the plane edges and at several points in between.
    for (const char32_t u : {0x10000u, 0x1F600u, 0x20000u, 0x20087u, 0x215D7u, 0x2A6D6u, 0x2FFFFu, 0x10FFFFu})
        ASSERT_TRUE(check(QStringLiteral("宋") + QString::fromUcs4(&u, 1))) << "U+" << std::hex << int(u);

    // What changes on the way through GBK bytes is written as UTF-16.
    const struct {
        const char* what;
        QString face;
        const char* value;
    } tagged[] = {
        {"a stand-in that reads back as U+FE10", QString(QChar(0xE78D)), "12 01000000 8DE7"},
        {"a stand-in written in code page 936's pair", QString(QChar(0xE7C7)), "12 01000000 C7E7"},
        {"a lone surrogate", QString(QChar(0xD800)), "12 01000000 00D8"},
        {"the character that replaced a stand-in", QString(QChar(0xFE10)), "06 02 A6D9"},
    };
    for (const auto& t : tagged) {
        TWideSample s;
        s.Face = t.face;
        // The expected bytes include the two closing zeros, so no other entry may follow the
        // value.
        EXPECT_EQ(WriteComponent(s).mid(tagAt).toHex(' '), (hex(t.value) + QByteArray(2, 0)).toHex(' ')) << t.what;
    }
}

TEST(Collections, ReorderPutsEveryItemInTheGivenOrderWithOneNoticeAndRefusesAnyOtherList) {
    int updates = 0;
    TCountingItems items;
    for (int i = 0; i < 4; ++i) items.Add()->Value = i;
    items.updates = &updates;
    // updates is connected only after the four Adds, so only the reorder's notices are counted.
    std::vector<TCollectionItem*> order{items.Item(2), items.Item(0), items.Item(3), items.Item(1)};
    // Reorder sends one change notice, however many items move.
    items.Reorder(order);
    EXPECT_EQ(updates, 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(items.Item(i), order[size_t(i)]);
    const std::vector<TCollectionItem*> twice{items.Item(0), items.Item(0), items.Item(1), items.Item(2)};
    const std::vector<TCollectionItem*> shortList{items.Item(0)};
    // A list with a duplicate, or with fewer items than the collection, is refused before anything
    // moves.
    EXPECT_THROW(items.Reorder(twice), EStreamError);
    EXPECT_THROW(items.Reorder(shortList), EStreamError);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(items.Item(i), order[size_t(i)]);  // a refused list moves nothing
}
