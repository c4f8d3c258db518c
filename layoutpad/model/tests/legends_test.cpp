// The legend library: its file bytes, its page operations, reading and writing
// "Legends.dll", and the canvas placing a symbol from it.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "app.h"
#include "component_stream.h"
#include "legends.h"
#include "pictext.h"
#include "plan_graphic.h"
#include "planemapmodel.h"
#include "rounding.h"

using namespace layoutpad;

namespace {

// Turns a hex string into bytes after dropping its spaces, so the expected streams below can be
// grouped for reading; "0A 16" and "0A16" give the same two bytes.
QByteArray hex(const char* s) { return QByteArray::fromHex(QByteArray(s).replace(' ', "")); }

// Encodes a w x h image of one colour as BMP file bytes in memory, so symbols can be given picture
// data without touching the disk.
QByteArray bmpFile(int w, int h, QColor c = QColor(200, 30, 30)) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "BMP");
    return out;
}

// Appends a symbol with its name, page and visibility and hands it back, so a caller can go on to
// set its picture; the page list is left alone, which lets a symbol name a page that is not
// listed.
TLegendItem* addSymbol(TLegendFiles& lib, const QString& name, const QString& page, bool visible = true) {
    TLegendItem* item = lib.Legends.Add();
    item->MapHint = name;
    item->ShowPanel = page;
    item->Visible = visible;
    return item;
}

// Symbol names in collection order, so the tests can see which symbols a deletion removed and that
// the rest kept their order.
QStringList names(const TLegendFiles& lib) {
    QStringList out;
    for (int i = 0; i < lib.Legends.Count(); ++i) out << lib.Legends.Items(i)->MapHint;
    return out;
}

// A program folder of its own, with the prompts answered by script.
class LibraryFolderTest : public ::testing::Test {
protected:
    // Points the program folder at the temporary directory, so the library file read and written
    // is the one in it. It also installs scripted prompts: the platform takes ownership, prompts
    // keeps a raw pointer for reading what was asked, and previous holds the service that was
    // replaced.
    void SetUp() override {
        platform::setProgramFolder(folder.path() + "/");
        auto p = std::make_unique<platform::ScriptedPrompts>();
        prompts = p.get();
        previous = platform::setPromptService(std::move(p));
    }
    // Puts the earlier prompt service back, so later tests do not talk to this test's script.
    void TearDown() override { platform::setPromptService(std::move(previous)); }
    QString libraryFile() const { return folder.path() + "/Legends.dll"; }
    // Overwrites the library file with raw bytes; the ASSERT inside this void helper ends only the
    // helper, not the calling test.
    void writeFile(const QByteArray& bytes) {
        QFile f(libraryFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir folder;
    platform::ScriptedPrompts* prompts = nullptr;
    std::unique_ptr<platform::PromptService> previous;
};

}  // namespace

TEST(LegendLibraryBytes, AFreshLibraryIsTheFortyOneByteEmptyLibrary) {
    const TLegendFiles lib;
    const QByteArray bytes = streams::WriteComponent(lib);
    // Changing any property name, or the order in which properties are written, changes this count
    // and the bytes below.
    EXPECT_EQ(bytes.size(), 41);
    EXPECT_EQ(bytes, hex("54504630"                       // "TPF0"
                         "0C 544C6567656E6446696C6573 00"  // class TLegendFiles, no name
                         "08 48617350617065720200"         // HasPaper 0, always written
                         "07 4C6567656E6473 0E00"          // Legends: no items
                         "00 00"));                         // end of properties, no children
}

TEST(LegendLibraryBytes, OnePageWithOneSymbolIsWrittenFieldByField) {
    TLegendFiles lib;
    lib.Pages.Add(QStringLiteral("道路"));
    TLegendItem* item = addSymbol(lib, QStringLiteral("塔吊"), QStringLiteral("道路"));
    // The eight bytes are arbitrary payload; the writer prefixes them with a class name and a size
    // that counts itself: 4 + 8 = 12, and 1 + 9 + 12 = 22 bytes in all.
    item->Picture.SetGraphic(streams::TMetafile::FromFile(hex("0102030405060708")));
    const QByteArray expected = hex(
        "54504630 0C 544C6567656E6446696C6573 00"
        "08 4861735061706572 02 00"                    // HasPaper 0
        "0D 50616765732E537472696E6773"                // Pages.Strings
        "  01 06 04 B5C0C2B7 00"                       //   list: "道路" (GBK), end
        "07 4C6567656E6473 0E"                          // Legends: collection
        "  01"                                          //   item
        "  07 4D617048696E74 06 04 CBFEB5F5"           //   MapHint "塔吊"
        "  09 53686F7750616E656C 06 04 B5C0C2B7"       //   ShowPanel "道路"
        "  07 56697369626C65 09"                        //   Visible True
        "  0C 506963747572652E44617461 0A 16000000"    //   Picture.Data, 22 bytes:
        "     09 544D65746166696C65"                    //     class "TMetafile"
        "     0C000000 0102030405060708"                //     size counting itself, bits
        "  00"                                          //   end of item
        "  00"                                          // end of collection
        "00 00");
    EXPECT_EQ(streams::WriteComponent(lib), expected);

    // Reading through the legend class registry and writing again must give the very same bytes,
    // so a round trip loses and reorders nothing.
    const auto back = streams::ReadComponentAs<TLegendFiles>(expected, legendClasses());
    ASSERT_EQ(back->Legends.Count(), 1);
    EXPECT_EQ(back->Pages.Lines(), QStringList{QStringLiteral("道路")});
    EXPECT_EQ(back->Legends.Items(0)->MapHint, QStringLiteral("塔吊"));
    EXPECT_EQ(streams::WriteComponent(*back), expected);
}

TEST(LegendLibraryBytes, AnInvisibleSymbolWithoutPageOrPictureStoresOnlyItsVisibility) {
    TLegendFiles lib;
    addSymbol(lib, QString(), QString(), false);
    const QByteArray bytes = streams::WriteComponent(lib);
    // Empty name and page and no picture are left out of the stream; only the False visibility is
    // written.
    EXPECT_TRUE(bytes.contains(hex("0E 01 07 56697369626C65 08 00 00")));  // Visible False only
    const auto back = streams::ReadComponentAs<TLegendFiles>(bytes, legendClasses());
    // An absent name reads as the constructor's.
    EXPECT_EQ(back->Legends.Items(0)->MapHint, QStringLiteral("新图例"));
    EXPECT_FALSE(back->Legends.Items(0)->Visible);
}

TEST(LegendPages, DeletingAndRenamingPagesMovesOnlyTheirOwnSymbols) {
    struct Case {
        const char* what;
        std::function<void(TLegendFiles&)> op;
        QStringList pages;
        QStringList symbols;
        QStringList symbolPages;
    };
    // Every case starts from the same library: pages A and B, and symbols a1 on A, b1 on B, a2 on
    // A and x on the unlisted page C.
    const QString A = "A", B = "B";
    const std::vector<Case> cases = {
        {"delete a listed page: its symbols go, last to first",
         [](TLegendFiles& l) { l.DeletePage("A"); }, {"B"}, {"b1", "x"}, {"B", "C"}},
        {"delete an unlisted page name: nothing changes, not even symbols naming it",
         [](TLegendFiles& l) { l.DeletePage("C"); }, {"A", "B"}, {"a1", "b1", "a2", "x"}, {"A", "B", "A", "C"}},
        {"delete matches the list ignoring case but the symbols exactly",
         [](TLegendFiles& l) { l.DeletePage("a"); }, {"B"}, {"a1", "b1", "a2", "x"}, {"A", "B", "A", "C"}},
        {"rename moves the symbols and leaves Pages to the caller",
         [](TLegendFiles& l) { l.RenamePage("A", "D"); }, {"A", "B"}, {"a1", "b1", "a2", "x"}, {"D", "B", "D", "C"}},
        {"delete one symbol by index",
         [](TLegendFiles& l) { l.DeleteLegend(1); }, {"A", "B"}, {"a1", "a2", "x"}, {"A", "A", "C"}},
    };
    // A fresh library for each case, so one case's deletions cannot leak into the next.
    for (const Case& c : cases) {
        TLegendFiles lib;
        lib.Pages.SetLines({A, B});
        addSymbol(lib, "a1", A);
        addSymbol(lib, "b1", B);
        addSymbol(lib, "a2", A);
        addSymbol(lib, "x", "C");
        c.op(lib);
        EXPECT_EQ(lib.Pages.Lines(), c.pages) << c.what;
        EXPECT_EQ(names(lib), c.symbols) << c.what;
        QStringList pages;
        for (int i = 0; i < lib.Legends.Count(); ++i) pages << lib.Legends.Items(i)->ShowPanel;
        EXPECT_EQ(pages, c.symbolPages) << c.what;
    }
    TLegendFiles lib;
    // Deleting by index from an empty library raises a user error rather than failing silently.
    EXPECT_THROW(lib.DeleteLegend(0), platform::UserError);
}

TEST_F(LibraryFolderTest, TheLibraryFileIsReadAndRewrittenAsItWasStored) {
    // Missing: an empty library, silently.
    EXPECT_EQ(ReadLegendLibrary()->Legends.Count(), 0);
    EXPECT_TRUE(prompts->asked.empty());

    TLegendFiles lib;
    // A value nothing reads, used only to show that every stored field survives the round trip.
    lib.HasPaper = 7;  // carried although nothing uses it
    lib.Pages.Add("P");
    addSymbol(lib, QStringLiteral(" 带空格 "), "P")->Picture.SetGraphic(streams::TBitmap::FromFile(bmpFile(4, 4)));
    // The test takes an empty message as success.
    ASSERT_EQ(WriteLegendLibrary(lib, LegendLibraryFileName()), QString());
    QFile f(libraryFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray stored = f.readAll();
    // The file holds exactly the component stream, with no header or wrapper around it.
    EXPECT_EQ(stored, streams::WriteComponent(lib));
    const auto back = ReadLegendLibrary();
    EXPECT_EQ(back->HasPaper, 7);
    // Leading and trailing spaces in a name are kept, not trimmed.
    EXPECT_EQ(back->Legends.Items(0)->MapHint, QStringLiteral(" 带空格 "));
    EXPECT_EQ(streams::WriteComponent(*back), stored);
}

TEST_F(LibraryFolderTest, ADamagedLibraryOrOneOfAnotherClassIsRefusedWithTheReadersMessage) {
    // Each case damages the 41-byte empty library in one way: cut to 30 bytes, its four-byte
    // signature replaced, or naming a class the registry does not know.
    const QByteArray good = streams::WriteComponent(TLegendFiles());
    const struct {
        QByteArray bytes;
        const char* detail;
    } cases[] = {
        {good.left(30), "Stream read error"},
        {"XXXX" + good.mid(4), "Invalid stream format"},
        {hex("54504630 05 544E6F6E65 00 00 00"), "Class TNone not found"},
    };
    for (const auto& c : cases) {
        writeFile(c.bytes);
        // ADD_FAILURE is reached only if reading did not throw, so every damaged file must be
        // refused.
        try {
            ReadLegendLibrary();
            ADD_FAILURE() << c.detail;
        } catch (const platform::UserError& e) {
            // The message carries a fixed prefix and also the reader's own detail, so the user
            // learns which file failed and why.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("图库文件"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.detail))) << e.message().toStdString();
        }
    }
}

TEST_F(LibraryFolderTest, ASymbolIsPlacedAtItsNaturalSizeFromTheLibraryReadAgain) {
    // A process-wide setting, set back to 96 at the end of the test.
    platform::setScreenPixelsPerInch(254);  // one pixel is one map unit at 1 : 1
    TPlaneMapModel map;
    map.SetMapScale(1);
    int gone = 0;
    // The callback counts how often the palette is asked to rebuild.
    InstallLegendFactory(map, [&gone] { ++gone; });
    TLegendFiles lib;
    addSymbol(lib, "hidden", "P", false);
    addSymbol(lib, "big", "P")->Picture.SetGraphic(streams::TBitmap::FromFile(bmpFile(320, 210)));
    ASSERT_EQ(WriteLegendLibrary(lib, LegendLibraryFileName()), QString());

    // Press and release at the same spot, as a single click places a symbol.
    map.CreatePoints = {TPoint{1000, 500}, TPoint{1000, 500}};
    // 1001 yields the "big" symbol, the second in the library, as its 320-pixel picture width
    // confirms.
    auto shape = map.CreateMapCom(1001);
    ASSERT_NE(shape, nullptr);
    auto* pic = dynamic_cast<TQmrPicture*>(shape.get());
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->MapID, 8);
    EXPECT_FALSE(pic->ShowOutRect);
    EXPECT_EQ(pic->MaxPoints(), 1);  // complete at the first release
    EXPECT_EQ(pic->Picture->Width(), 320);
    EXPECT_EQ(pic->Box().Right - pic->Box().Left, 300);  // 320 x 210 pixels, snapped to 100
    EXPECT_EQ(pic->Box().Bottom - pic->Box().Top, 200);

    // Each placing reads the file again: a symbol deleted since makes no shape, says so, and
    // has the palette rebuilt.
    EXPECT_EQ(gone, 0);
    lib.DeleteLegend(1);
    ASSERT_EQ(WriteLegendLibrary(lib, LegendLibraryFileName()), QString());
    // The library now holds only "hidden", so 1001 finds no symbol: no shape, one prompt and one
    // rebuild.
    EXPECT_EQ(map.CreateMapCom(1001), nullptr);
    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_EQ(prompts->asked[0].text,
              QStringLiteral("图库中已没有这个图例（可能已被删除），图例页将按图库重新生成。"));
    EXPECT_EQ(gone, 1);

    // Only the stream signature and one more byte: the read runs out of data.
    writeFile("TPF0\x0C");
    // Kind 1000 also reads the file first; a read error gets its own prompt but no palette
    // rebuild, so gone stays at 1.
    EXPECT_EQ(map.CreateMapCom(1000), nullptr);
    ASSERT_EQ(prompts->asked.size(), 2u);
    EXPECT_TRUE(prompts->asked[1].text.contains(QString::fromUtf8("读取数据出错，数据不完整")));
    EXPECT_EQ(gone, 1);
    platform::setScreenPixelsPerInch(96);
}
