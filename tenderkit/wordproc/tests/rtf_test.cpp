// RTF written by the engine and read back, RTF as other word processors write it, and input
// the reader must refuse without harm.
#include "fileformats.h"
#include "testfiles.h"
#include "textops.h"
#include "wordproc.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <gtest/gtest.h>

using wp::Document;

namespace {
using wptest::writeFile;

// Saves as RTF and opens the file in a fresh document.
std::unique_ptr<Document> roundTrip(Document& doc, const QTemporaryDir& dir) {
    // Every call writes the same file name in the given directory, so each round trip overwrites
    // the previous file; the returned document is opened from that file by a fresh Document.
    const QString name = dir.filePath(QStringLiteral("round.rtf"));
    doc.SaveAs(name);
    auto back = std::make_unique<Document>();
    back->Open(name);
    return back;
}
}  // namespace

TEST(Rtf, TextAndCharacterFormatsSurviveARoundTrip) {
    QTemporaryDir dir;
    Document doc;
    // GBK text, a euro sign, and characters outside GBK (Hangul, a supplementary ideograph).
    const QString text = QStringLiteral("标书正文 ABC {x}\\ €한𠀀😀\t末");
    // "\r" ends the first paragraph, so paragraph 2 is "第二段\v换行"; the text also holds braces and a
    // backslash, which the writer must escape.
    doc.Range().InsertAfter(text + QStringLiteral("\r第二段\v换行"));
    // Range(0, 4) spans only the four ideographs before the space, so every attribute set on this
    // Font must come back on exactly that span.
    wp::Font f = doc.Range(0, 4).Font();
    f.SetName(QStringLiteral("黑体"));
    f.SetSize(16);
    f.SetBold(1);
    f.SetItalic(1);
    f.SetUnderline(3);
    f.SetStrikeThrough(1);
    f.SetDoubleStrikeThrough(1);
    f.SetColorIndex(6);
    f.SetEmboss(1);
    f.SetEngrave(1);
    doc.Paragraphs().Item(2).Format().SetAlignment(wp::wdAlignParagraphRight);

    // The saved file is read into a new Document, so nothing below can come from the original's
    // in-memory state.
    auto back = roundTrip(doc, dir);
    EXPECT_EQ(back->Range().Text(), doc.Range().Text());
    wp::Font g = back->Range(0, 4).Font();
    EXPECT_EQ(g.Name(), QStringLiteral("黑体"));
    EXPECT_DOUBLE_EQ(g.Size(), 16);
    EXPECT_NE(g.Bold(), 0);
    EXPECT_NE(g.Italic(), 0);
    EXPECT_EQ(g.Underline(), 3);
    EXPECT_NE(g.StrikeThrough(), 0);
    EXPECT_NE(g.DoubleStrikeThrough(), 0);
    EXPECT_EQ(g.ColorIndex(), 6);
    EXPECT_NE(g.Emboss(), 0);
    EXPECT_NE(g.Engrave(), 0);
    // Offset 5 is the "A" after the space at offset 4, outside the formatted span, so it must read
    // back with defaults and not inherit the run before it.
    wp::Font plain = back->Range(5, 6).Font();
    EXPECT_EQ(plain.Bold(), 0);
    EXPECT_EQ(plain.ColorIndex(), 0);
    EXPECT_DOUBLE_EQ(plain.Size(), wp::kDefaultFontSize);
    EXPECT_EQ(back->Paragraphs().Item(2).Format().Alignment(), wp::wdAlignParagraphRight);
    // A freshly opened document counts as unmodified.
    EXPECT_TRUE(back->Saved());
}

// A supplementary character may have a two-byte GBK code as well as none; what follows it is
// written by itself whichever it has.
TEST(Rtf, SupplementaryCharactersAndWhatFollowsThemSurviveARoundTrip) {
    QTemporaryDir dir;
    const struct {
        const char* what;
        char32_t c;
    } cases[] = {
        {"two-byte code FE 6C", 0x215D7},
        {"two-byte code FE 51", 0x20087},
        {"four-byte code only", 0x20000},
        {"emoji", 0x1F600},
    };
    // Each case builds a new document, and roundTrip overwrites round.rtf each time.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // U+E78D, a private-use stand-in, has the GBK pair of U+FE10.
        const QString text = QString::fromUcs4(&c.c, 1) + QStringLiteral("Àx宋\uE78D\uFE10\uE000") +
                             QString::fromUcs4(U"\U0001F601") + QString::fromUcs4(&c.c, 1) + QStringLiteral("末");
        Document doc;
        doc.Range().InsertAfter(text);
        auto back = roundTrip(doc, dir);
        // The document read back ends with a paragraph mark, hence the appended "\r".
        EXPECT_EQ(back->Range().Text(), text + QStringLiteral("\r"));
        // Pairs other GBK readers take for another character (or none) are written as Unicode.
        const QByteArray rtf = wp::writeRtf(doc);
        EXPECT_FALSE(rtf.contains("\\'a6\\'d9") || rtf.contains("\\'fe\\'6c") || rtf.contains("\\'fe\\'51"));
        EXPECT_TRUE(rtf.contains("\\'cb\\'ce"));  // 宋
    }
}

// Font names keep what a font table can hold: tabs, line separators, characters outside GBK.
TEST(Rtf, FontNamesSurviveARoundTrip) {
    QTemporaryDir dir;
    const QString names[] = {
        QStringLiteral("宋\t体"), QStringLiteral("A\tB\t\tC"), QStringLiteral("Font") + QChar(QChar::LineSeparator) + QStringLiteral("2"),
        QStringLiteral("华文") + QString::fromUcs4(U"\U000215D7") + QStringLiteral("Ä"),
    };
    // Each name is set on the two characters "字体" and must read back unchanged, tabs and line
    // separator included.
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        Document doc;
        doc.Range().InsertAfter(QStringLiteral("字体"));
        doc.Range(0, 2).Font().SetName(name);
        auto back = roundTrip(doc, dir);
        EXPECT_EQ(back->Range(0, 2).Font().Name(), name);
        // Once read, the name saves to the same bytes again.
        EXPECT_EQ(wp::writeRtf(*roundTrip(*back, dir)), wp::writeRtf(*back));
    }
}

TEST(Rtf, HeadingsSectionsHeaderAndPageSetupSurviveARoundTrip) {
    QTemporaryDir dir;
    Document doc;
    wp::PageSetup ps = doc.PageSetup();
    ps.SetPaperSize(wp::wdPaperCustom);
    ps.SetPageWidth(500);
    ps.SetPageHeight(700);
    ps.SetTopMargin(60);
    ps.SetBottomMargin(50);
    ps.SetLeftMargin(80.5);
    ps.SetRightMargin(70);
    // Four paragraphs and an empty fifth; the section break below goes into that empty last
    // paragraph.
    doc.Range().InsertAfter(QStringLiteral("第 一 章\r一节\r小节\r正文\r"));
    // Style -2 is written as the style named "heading 1" with \s1, as the byte check below shows.
    doc.Paragraphs().Item(1).SetStyle(-2);
    doc.Paragraphs().Item(2).SetStyle(-3);
    doc.Paragraphs().Item(3).SetStyle(-4);
    doc.Paragraphs().Last().Range().InsertBreak(wp::wdSectionBreakNextPage);
    doc.Paragraphs().Last().Range().InsertAfter(QStringLiteral("第 二 章"));
    doc.Sections().Item(1).Headers().Item(1).Range().SetText(QStringLiteral("雁禾标书"));
    // Passing false keeps the number off the first page; it reads back as firstPageNumber() false
    // and is written as \titlepg.
    doc.Sections().Item(1).Footers().Item(1).PageNumbers().Add(1, false);

    auto back = roundTrip(doc, dir);
    // The section break shows in the text as "\f" before the second section's text.
    EXPECT_EQ(back->Range().Text(), QStringLiteral("第 一 章\r一节\r小节\r正文\r\f第 二 章\r"));
    EXPECT_EQ(back->Paragraphs().Item(1).Style(), -2);
    EXPECT_EQ(back->Paragraphs().Item(2).Style(), -3);
    EXPECT_EQ(back->Paragraphs().Item(3).Style(), -4);
    EXPECT_EQ(back->Paragraphs().Item(4).Style(), -1);
    // The header text was set only on section 1, and headerText() returns it after the read.
    EXPECT_EQ(back->Sections().Count(), 2);
    EXPECT_EQ(back->headerText(), QStringLiteral("雁禾标书"));
    EXPECT_TRUE(back->pageNumbers());
    EXPECT_FALSE(back->firstPageNumber());
    const wp::PageSetupData& p = back->pageSetup();
    EXPECT_EQ(p.paperSize, wp::wdPaperCustom);
    EXPECT_DOUBLE_EQ(p.width, 500);
    EXPECT_DOUBLE_EQ(p.height, 700);
    EXPECT_DOUBLE_EQ(p.top, 60);
    EXPECT_DOUBLE_EQ(p.bottom, 50);
    EXPECT_DOUBLE_EQ(p.left, 80.5);
    EXPECT_DOUBLE_EQ(p.right, 70);

    // Twips in the file, and the first-page flag as \titlepg.
    const QByteArray bytes = wp::writeRtf(doc);
    // Points times 20 give twips: 500 → 10000, 700 → 14000, 80.5 → 1610, 70 → 1400, 60 → 1200, 50
    // → 1000.
    EXPECT_TRUE(bytes.contains("\\paperw10000\\paperh14000\\margl1610\\margr1400\\margt1200\\margb1000"));
    EXPECT_TRUE(bytes.contains("\\titlepg"));
    EXPECT_TRUE(bytes.contains("\\sect\\sectd\\sbkpage"));
    EXPECT_TRUE(bytes.contains("{\\s1\\outlinelevel0\\sbasedon0\\snext0 heading 1;}"));

    // With the number on the first page there is no \titlepg; A4 reads back as its code.
    Document second;
    // This document keeps its default paper, and the next check expects it to read back as
    // wdPaperA4.
    second.Sections().Item(1).Footers().Item(1).PageNumbers().Add(1, true);
    auto again = roundTrip(second, dir);
    EXPECT_TRUE(again->firstPageNumber());
    EXPECT_TRUE(again->pageNumbers());
    EXPECT_EQ(again->pageSetup().paperSize, wp::wdPaperA4);
    EXPECT_FALSE(wp::writeRtf(second).contains("\\titlepg"));
}

TEST(Rtf, ContentsTableIsAFieldThatReadsBackAsContents) {
    QTemporaryDir dir;
    Document doc;
    doc.Range().InsertAfter(QStringLiteral("\r第 一 章\r"));
    doc.Paragraphs().Item(2).SetStyle(-2);
    // The contents table goes at offset 0, before the empty first paragraph.
    wp::TableOfFigures toc = doc.TablesOfFigures().Add(doc.Range(0, 0), QStringLiteral("目  录"),
                                                       true, true, 1, 3, false);
    toc.UpdatePageNumbers();
    // The entry is the heading's text, a tab and page 1 from UpdatePageNumbers; the heading itself
    // now is paragraph 3.
    EXPECT_EQ(doc.Range().Text(), QStringLiteral("第 一 章\t1\r\r第 一 章\r\r"));
    const QByteArray bytes = wp::writeRtf(doc);
    // Both C++ and RTF escape the backslash, so the file holds TOC \\o "1-3", levels 1 to 3.
    EXPECT_TRUE(bytes.contains("{\\field{\\*\\fldinst { TOC \\\\o \"1-3\""));
    auto back = roundTrip(doc, dir);
    EXPECT_EQ(back->Range().Text(), doc.Range().Text());
    // The first block carries kTocLevel after reading, so the field's result comes back as
    // contents entries, not plain paragraphs.
    EXPECT_TRUE(back->textDocument()->begin().blockFormat().hasProperty(wp::kTocLevel));
    EXPECT_EQ(back->Paragraphs().Item(3).Style(), -2);
}

TEST(Rtf, PicturesSurviveARoundTrip) {
    QTemporaryDir dir;
    QImage img(8, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    // The PNG is hex-encoded in a \shppict group, with a \nonshppict metafile as the alternative;
    // the goal sizes are 120 and 60 twips.
    const QByteArray rtf = "{\\rtf1\\ansi{\\*\\shppict{\\pict\\pngblip\\picw8\\pich4\\picwgoal120"
                           "\\pichgoal60 " + png.toHex() + "}}{\\nonshppict{\\pict\\wmetafile8 0102}}"
                           "\\par}";
    Document doc;
    doc.Range().InsertFile(writeFile(dir, QStringLiteral("pic.rtf"), rtf));
    // The picture shows in Text() as one "/", so only one of the two alternatives was inserted.
    EXPECT_EQ(doc.Range().Text(), QStringLiteral("/\r"));
    auto back = roundTrip(doc, dir);
    const QTextFragment frag = back->textDocument()->begin().begin().fragment();
    ASSERT_TRUE(frag.charFormat().isImageFormat());
    const QTextImageFormat f = frag.charFormat().toImageFormat();
    // Goal sizes are in twips: 120 / 20 = 6 points wide and 60 / 20 = 3 points high.
    EXPECT_DOUBLE_EQ(f.width(), 6);
    EXPECT_DOUBLE_EQ(f.height(), 3);
    // The PNG bytes come back exactly as embedded, through a save and a second read.
    EXPECT_EQ(f.property(wp::kImageData).toByteArray(), png);
}

TEST(Rtf, ReadsWhatOtherWordProcessorsWrite) {
    // GBK with an ASCII trail byte, \u with its fallback, styles by name, a table, skipped
    // destinations and a header of a later section that is not taken.
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}"
        "{\\f1\\froman\\fcharset0 Times New Roman;}}"
        "{\\colortbl;\\red255\\green0\\blue0;}"
        "{\\stylesheet{\\s0 Normal;}{\\s2\\sbasedon0 heading 2;}{\\s5 \\'b1\\'ea\\'cc\\'e2 3;}}"
        "{\\*\\generator Other;}{\\info{\\title x}}"
        "{\\header \\pard\\plain \\'d2\\'b3\\'c3\\'bc\\par}"
        "\\pard\\plain\\s2 \\f0\\'b1\\'ea\\'cc\\'e2\\par"
        "\\pard\\plain\\s5 3.1\\par"
        "\\pard\\plain\\uc1\\u20013?\\u25991\\'3f\\cf1 red\\par"
        "\\pard\\plain \\'81@\\par"
        "\\trowd\\cellx1000\\cellx2000\\pard\\intbl A\\cell B\\cell\\row"
        "\\pard\\plain end\\sect\\sectd{\\header ignored\\par}last\\par}";
    Document doc;
    QTemporaryDir dir;
    // Open replaces the document with the file, unlike InsertFile.
    doc.Open(writeFile(dir, QStringLiteral("other.rtf"), rtf));
    EXPECT_EQ(doc.Range().Text(),
              QStringLiteral("标题\r3.1\r中文red\r丂\rA\aB\aend\flast\r"));
    // Styles are matched by name: "heading 2" reads as -3, and \s5, whose name ends in 3, reads as
    // -4.
    EXPECT_EQ(doc.Paragraphs().Item(1).Style(), -3);
    EXPECT_EQ(doc.Paragraphs().Item(2).Style(), -4);
    // Offsets 0–1 are the first heading, 2 its mark, 3–5 "3.1", 6 a mark, 7–8 the two ideographs,
    // so 9 is the "r" of "red". Color table entry 1, pure red, reads as color index 6.
    EXPECT_EQ(doc.Range(9, 10).Font().ColorIndex(), 6);
    // Only the first section's header is kept; the later section's "ignored" header is not taken.
    EXPECT_EQ(doc.headerText(), QStringLiteral("页眉"));
}

TEST(Rtf, AListLabelOfOnlyBlanksIsNoText) {
    // Outline-numbered headings as LibreOffice writes them carry an empty label and its tab.
    const struct {
        const char* body;
        const char* text;
    } cases[] = {
        {"\\pard\\plain\\s1{\\listtext\\pard\\plain \\tab}\\'be\\'c9\\par", "旧\r"},
        {"\\pard\\plain\\s1{\\listtext\\pard\\plain 1.\\tab}\\'be\\'c9\\par", "1.\t旧\r"},
        {"\\pard\\plain{\\pntext\\pard\\plain \\tab  }x\\par", "x\r"},
        {"\\pard\\plain a{\\listtext \\tab}b\\par", "ab\r"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        Document doc;
        // Every case names a "heading 1" style, so a list label on a heading paragraph is tested
        // against a real style.
        doc.Open(writeFile(dir, QStringLiteral("list.rtf"),
                           QByteArray("{\\rtf1\\ansi\\ansicpg936{\\stylesheet{\\s1 heading 1;}}") + c.body + "}"));
        // A label of only blanks and a tab is dropped, while one with "1." stays with its tab; a
        // label group in mid-paragraph is dropped too.
        EXPECT_EQ(doc.Range().Text(), QString::fromUtf8(c.text)) << c.body;
    }
}

TEST(Rtf, HostileInputIsRefusedOrIgnoredWithoutHarm) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray bytes;
        bool refused;
    };
    const Case cases[] = {
        {"nested.rtf", "{\\rtf1 " + QByteArray(10000, '{') + "x" + QByteArray(10000, '}') + "}", true},
        {"bin.rtf", "{\\rtf1 {\\pict\\pngblip\\bin100000 abc}}", true},
        {"binneg.rtf", "{\\rtf1 \\bin-5 abc}", true},
        {"unicode.rtf", "{\\rtf1 a\\u99999999?b\\u-70000?c\\u55296?d}", false},
        {"truncated.rtf", "{\\rtf1 {\\b abc\\'", false},
        {"overlong.rtf", "{\\rtf1 \\" + QByteArray(5000, 'x') + "123456789012345678 ok}", false},
        {"extra.rtf", "{\\rtf1 ok}}}}", false},
    };
    for (const Case& c : cases) {
        Document doc;
        doc.Range().InsertAfter(QStringLiteral("原文"));
        const QString name = writeFile(dir, QString::fromLatin1(c.name), c.bytes);
        // A refused file must throw a WordError whose message names the file. The document's text
        // must stay exactly as before the attempt.
        if (c.refused) {
            try {
                doc.Range().InsertFile(name);
                ADD_FAILURE() << c.name;
            } catch (const wp::WordError& e) {
                EXPECT_TRUE(e.message().contains(name)) << c.name;
            }
            EXPECT_EQ(doc.Range().Text(), QStringLiteral("原文\r")) << c.name;
        } else {
            EXPECT_NO_THROW(doc.Range(0, 0).InsertFile(name)) << c.name;
        }
    }
    Document doc;
    doc.Range().InsertFile(writeFile(dir, QStringLiteral("u.rtf"), "{\\rtf1 a\\u99999999?b\\u-70000?c\\u55296?d}"));
    EXPECT_EQ(doc.Range().Text(), QStringLiteral("abcd\r"));
}

TEST(Rtf, ASectionStoredAndOpenedAgainIsTheSame) {
    // The section editor's cycle: save as the word processor's file, empty, insert it again.
    QTemporaryDir dir;
    Document doc;
    // The alignment is set on the only, empty paragraph before any text exists; it must carry over
    // to the first paragraph once text is inserted.
    doc.Paragraphs().Last().Format().SetAlignment(wp::wdAlignParagraphCenter);
    doc.Range().InsertAfter(QStringLiteral("小节标题\r正文一\r\r正文二"));
    doc.Paragraphs().Item(1).SetStyle(-3);
    doc.Paragraphs().Last().Format().SetAlignment(wp::wdAlignParagraphRight);
    // Offsets 0–3 are the title, 4 its mark, so 5–8 is "正文一" and nothing else is italic.
    doc.Range(5, 8).Font().SetItalic(1);
    const QString temp = dir.filePath(QStringLiteral("Temp.Doc"));
    doc.SaveAs(temp);

    Document section;
    section.Range().InsertAfter(QStringLiteral("上一节"));
    // Clearing twice, then dropping undo history and marking saved, leaves an empty, unmodified
    // document for InsertFile to fill.
    section.Range().SetText(QString());
    section.Range().SetText(QString());
    section.UndoClear();
    section.SetSaved(true);
    // Inserting into the emptied document must bring back the paragraphs, style, alignment and
    // italic span of the saved one.
    section.Range().InsertFile(temp);
    section.UndoClear();
    section.SetSaved(true);
    EXPECT_EQ(section.Range().Text(), doc.Range().Text());
    EXPECT_EQ(section.Paragraphs().Count(), 4);
    EXPECT_EQ(section.Paragraphs().Item(1).Style(), -3);
    EXPECT_EQ(section.Paragraphs().Item(1).Format().Alignment(), wp::wdAlignParagraphCenter);
    EXPECT_EQ(section.Paragraphs().Last().Format().Alignment(), wp::wdAlignParagraphRight);
    EXPECT_NE(section.Range(5, 6).Font().Italic(), 0);
    // Offset 4 is the title's paragraph mark, outside the italic span, so italic must not spread
    // back onto it.
    EXPECT_EQ(section.Range(4, 5).Font().Italic(), 0);
    EXPECT_TRUE(section.Saved());
    // After UndoClear the insert must leave no undo step on the underlying QTextDocument.
    EXPECT_FALSE(section.textDocument()->isUndoAvailable());
}

namespace {
// The fixture supplies open() and reopen(), used below to read RTF bytes and read a document back
// again.
class SavedTwice : public wptest::RtfFiles {};
}  // namespace

TEST_F(SavedTwice, APictureKeptFromOtherReadersSavesToTheSameBytesAgain) {
    // A Windows metafile that sets no window extent: header and end record only.
    const QByteArray bareWmf = "0100090000030c0000000000030000000000" "030000000000";
    // Bytes no reader here draws: written where other readers don't look.
    const QByteArray undrawable = "{\\pict\\macpict\\picw40\\pich20\\picwgoal400\\pichgoal200 00110102ff}";
    struct Case {
        const char* name;
        QByteArray rtf;
        bool entry;  // the first paragraph stays a contents entry
    };
    // Each case pairs RTF with whether the first paragraph must stay a contents entry after the
    // document is reopened.
    const Case cases[] = {
        {"metafile without an extent", "{\\rtf1{\\pict\\wmetafile8 " + bareWmf + "}\\par}", false},
        {"metafile without an extent, sized", "{\\rtf1{\\pict\\wmetafile8\\picwgoal600\\pichgoal300 " +
                                                  bareWmf + "}\\par}", false},
        {"contents entry of a picture only",
         "{\\rtf1{\\stylesheet{\\s10 toc 1;}}{\\field{\\*\\fldinst TOC \\\\o \"1-3\"}{\\fldrslt "
         "\\pard\\s10\\li420\\tqr\\tx8306 " + undrawable + "\\par}}\\par}",
         true},
        {"contents entry starting with a picture",
         "{\\rtf1{\\stylesheet{\\s10 toc 1;}}{\\field{\\*\\fldinst TOC \\\\o \"1-3\"}{\\fldrslt "
         "\\pard\\s10\\li420 " + undrawable + "{\\f0 Chapter 1\\tab 1}\\par}}\\par}",
         true},
        {"table cell in the contents' result",
         "{\\rtf1{\\stylesheet{\\s10 toc 1;}}{\\field{\\*\\fldinst TOC \\\\o \"1-3\"}{\\fldrslt "
         "\\trowd\\cellx4000\\pard\\plain\\s10\\intbl " + undrawable + "{\\f0 A}\\cell\\row\n"
         "\\pard\\s10 B\\par}}\\par}",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = open(c.rtf);
        auto back = reopen(*doc);
        // A picture no reader here draws must still keep its place in the text through the reopen.
        EXPECT_EQ(back->Range().Text(), doc->Range().Text());
        const QTextBlockFormat first = back->textDocument()->begin().blockFormat();
        // A contents entry that is only a picture or starts with one stays an entry; a paragraph
        // inside a table cell of the field result does not.
        EXPECT_EQ(first.hasProperty(wp::kTocLevel), c.entry);
        if (c.entry) {
            // \li420 is 420 twips, which is 420 / 20 = 21 points of left margin.
            EXPECT_DOUBLE_EQ(first.leftMargin(), 21);
        }
    }
}
