// The document model through the automation members, without widgets.
#include "codec.h"
#include "testfiles.h"
#include "wordproc.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

using wp::Document;

namespace {
using wptest::writeFile;
}  // namespace

// Paragraph items are numbered from 1, and the final paragraph mark is always counted, so an empty
// document reads as "\r" with End 1.
TEST(WordModel, NewDocumentAndAppendedParagraphs) {
    Document doc;
    EXPECT_EQ(doc.Range().Text(), QStringLiteral("\r"));
    EXPECT_EQ(doc.Paragraphs().Count(), 1);
    EXPECT_EQ(doc.Range().End(), 1);
    // Text inserted after the whole range lands in front of the final mark, which stays last; the
    // single "\r" inside splits "a\rb\r" into two paragraphs, not three.
    doc.Range().InsertAfter(QStringLiteral("a\rb"));
    EXPECT_EQ(doc.Range().Text(), QStringLiteral("a\rb\r"));
    EXPECT_EQ(doc.Paragraphs().Count(), 2);
    EXPECT_EQ(doc.Paragraphs().Item(1).Range().Text(), QStringLiteral("a\r"));
    EXPECT_EQ(doc.Paragraphs().Last().Range().Text(), QStringLiteral("b\r"));
    // With two paragraphs, index 3 is past the end and raises WordError.
    EXPECT_THROW(doc.Paragraphs().Item(3), wp::WordError);
}

TEST(WordModel, FinalMarkSurvivesDeleteAndEmptyText) {
    Document doc;
    doc.Range().InsertAfter(QStringLiteral("标题\r正文"));
    doc.Paragraphs().Item(1).SetStyle(wp::wdStyleHeading1);
    doc.Paragraphs().Item(1).Format().SetAlignment(wp::wdAlignParagraphCenter);
    // Delete covers the final mark as well, but the document keeps one mark, so the text falls
    // back to "\r".
    doc.Range().Delete();
    EXPECT_EQ(doc.Range().Text(), QStringLiteral("\r"));

    doc.Range().InsertAfter(QStringLiteral("标题\r"));
    doc.Paragraphs().Item(1).SetStyle(wp::wdStyleHeading1);
    doc.Paragraphs().Item(1).Format().SetAlignment(wp::wdAlignParagraphCenter);
    // Setting empty text keeps the last mark too. Here the survivor also drops the heading style
    // and centering that the first paragraph had, so it reads as Normal and left-aligned.
    doc.Range().SetText(QString());
    EXPECT_EQ(doc.Range().Text(), QStringLiteral("\r"));
    EXPECT_EQ(doc.Paragraphs().Count(), 1);
    EXPECT_EQ(doc.Paragraphs().Item(1).Style(), wp::wdStyleNormal);
    EXPECT_EQ(doc.Paragraphs().Item(1).Format().Alignment(), wp::wdAlignParagraphLeft);
}

TEST(WordModel, DeletingAnEmptyParagraphKeepsTheNextOnesFormat) {
    Document doc;
    doc.Range().InsertAfter(QStringLiteral("正文\r\r"));
    doc.Paragraphs().Last().Format().SetAlignment(wp::wdAlignParagraphRight);
    ASSERT_EQ(doc.Paragraphs().Count(), 3);
    // "正文\r\r" plus the final mark gives three paragraphs: "正文\r", "\r" and the right-aligned
    // "\r". Removing the empty middle one must leave the last paragraph right-aligned, not take on
    // the deleted paragraph's format.
    doc.Paragraphs().Item(2).Range().Delete();
    EXPECT_EQ(doc.Range().Text(), QStringLiteral("正文\r\r"));
    EXPECT_EQ(doc.Paragraphs().Last().Format().Alignment(), wp::wdAlignParagraphRight);
}

TEST(WordModel, FontOfAnEmptyLastParagraphCarriesIntoAppendedText) {
    Document doc;
    doc.Range().InsertAfter(QStringLiteral("前文\r"));
    // The last paragraph is empty, so this range holds only its mark. The setters below are
    // expected to reach text inserted later into that paragraph.
    wp::Font f = doc.Paragraphs().Last().Range().Font();
    f.SetName(QStringLiteral("黑体"));
    f.SetSize(16);
    f.SetBold(1);
    f.SetColorIndex(6);
    f.SetUnderline(1);
    f.SetEmboss(1);
    doc.Paragraphs().Last().Range().InsertAfter(QStringLiteral("第 一 章"));
    // "前文" takes positions 0 and 1 and its mark takes 2, so position 3 is the first inserted
    // character.
    wp::Font heading = doc.Range(3, 4).Font();
    EXPECT_EQ(heading.Name(), QStringLiteral("黑体"));
    EXPECT_DOUBLE_EQ(heading.Size(), 16);
    EXPECT_NE(heading.Bold(), 0);
    EXPECT_EQ(heading.ColorIndex(), 6);
    EXPECT_EQ(heading.Underline(), 1);
    EXPECT_NE(heading.Emboss(), 0);
    // The text before keeps its own format.
    EXPECT_EQ(doc.Range(0, 1).Font().Bold(), 0);
    EXPECT_EQ(doc.Range(0, 1).Font().ColorIndex(), 0);
}

TEST(WordModel, HeadingStyleKeepsDirectAlignmentAndTheNextParagraphIsNormal) {
    Document doc;
    wp::Paragraph last = doc.Paragraphs().Last();
    last.Format().SetAlignment(wp::wdAlignParagraphCenter);
    // `last` was taken while the document had one paragraph and keeps referring to that paragraph
    // after text is inserted.
    last.Range().InsertAfter(QStringLiteral("第 一 章 概述"));
    last.SetStyle(wp::wdStyleHeading1);
    EXPECT_EQ(last.Style(), wp::wdStyleHeading1);
    // Splitting after the heading starts a new paragraph that must not inherit Heading 1 or the
    // centering set directly on the heading.
    doc.Paragraphs().Last().Range().InsertAfter(QStringLiteral("\r"));
    EXPECT_EQ(doc.Paragraphs().Item(1).Style(), wp::wdStyleHeading1);
    EXPECT_EQ(doc.Paragraphs().Item(1).Format().Alignment(), wp::wdAlignParagraphCenter);
    EXPECT_EQ(doc.Paragraphs().Last().Style(), wp::wdStyleNormal);
    EXPECT_EQ(doc.Paragraphs().Last().Format().Alignment(), wp::wdAlignParagraphLeft);
    // Style codes are plain ints. -4 is accepted and read back unchanged, while -11 is rejected
    // with WordError.
    doc.Paragraphs().Item(1).SetStyle(-4);
    EXPECT_EQ(doc.Paragraphs().Item(1).Style(), -4);
    EXPECT_THROW(doc.Paragraphs().Item(1).SetStyle(-11), wp::WordError);
}

TEST(WordModel, RangesAreLive) {
    Document doc;
    doc.Range().InsertAfter(QStringLiteral("一\r二\r三"));
    // The text reads "一\r二\r三\r", so the second paragraph covers positions 2 to 4.
    wp::Range second = doc.Paragraphs().Item(2).Range();
    wp::Range atStart = doc.Range(0, 0);
    // Inserting three characters at 0 moves `second` to 5..7, and it still reads "二\r". The
    // collapsed range at the insertion point stays at 0..0 instead of growing over the new text.
    doc.Range(0, 0).InsertAfter(QStringLiteral("前言\r"));
    EXPECT_EQ(second.Text(), QStringLiteral("二\r"));
    EXPECT_EQ(atStart.Start(), 0);
    EXPECT_EQ(atStart.End(), 0);
    second.InsertAfter(QStringLiteral("追加"));  // after its mark: the next paragraph
    EXPECT_EQ(doc.Range().Text(), QStringLiteral("前言\r一\r二\r追加三\r"));
    // InsertAfter widens the range over what it inserted, so `second` now runs past its own mark
    // into the next paragraph.
    EXPECT_EQ(second.Text(), QStringLiteral("二\r追加"));
}

// The expected text omits the final mark; the test appends "\r" before comparing.
struct ReplaceCase {
    const char* text;
    const char* find;
    const char* replacement;
    const char* expected;
};

// "ABC" matches "abc" without regard to case. "abcd" and "xabc" are not whole words and stay. The
// period after the last "abc" ends a word, while "_" does not, so "ab_" is kept. Adjacent
// placeholders are both replaced, and an empty replacement deletes the match.
TEST(WordModel, FindReplacesWholeWordsIgnoringCase) {
    const ReplaceCase cases[] = {
        {"本{项目}工程", "{项目}", "某大厦", "本某大厦工程"},
        {"ABC abcd xabc abc.", "abc", "Z", "Z abcd xabc Z."},
        {"a_b ab_ ab", "ab", "X", "a_b ab_ X"},
        {"{日期}{日期}", "{日期}", "今天", "今天今天"},
        {"无此变量", "{项目}", "x", "无此变量"},
        {"工程名称：{项目}", "{项目}", "", "工程名称："},
    };
    for (const ReplaceCase& c : cases) {
        // A fresh document per case keeps one replacement from leaking into the next case.
        Document doc;
        doc.Range().InsertAfter(QString::fromUtf8(c.text));
        doc.Range().Find().Execute(QString::fromUtf8(c.find), false, true, false, false, false,
                                   true, QString::fromUtf8(c.replacement), wp::wdReplaceAll);
        EXPECT_EQ(doc.Range().Text(), QString::fromUtf8(c.expected) + QLatin1Char('\r')) << c.text;
    }
}

TEST(WordModel, ReplacementTakesTheFormatOfTheMatch) {
    Document doc;
    doc.Range().InsertAfter(QStringLiteral("甲{项目}乙"));
    // Positions 1..5 are the four characters of "{项目}" after "甲".
    doc.Range(1, 5).Font().SetBold(1);
    EXPECT_TRUE(doc.Range().Find().Execute(QStringLiteral("{项目}"), false, true, false, false,
                                           false, true, QStringLiteral("大楼"), wp::wdReplaceAll));
    EXPECT_EQ(doc.Range().Text(), QStringLiteral("甲大楼乙\r"));
    // "大楼" replaces the bold match at 1..3 and stays bold; "乙" moves back to 3 and keeps its plain
    // format.
    EXPECT_NE(doc.Range(1, 3).Font().Bold(), 0);
    EXPECT_EQ(doc.Range(3, 4).Font().Bold(), 0);
}

TEST(WordModel, SectionBreaksReadAsFormFeedAndStartAPage) {
    Document doc;
    doc.Range().InsertAfter(QStringLiteral("前言\r"));
    // The break goes into the empty last paragraph, which then ends in the break. The text
    // therefore reads \f at position 3, and a new final paragraph starts at 4 on the next page.
    doc.Paragraphs().Last().Range().InsertBreak(wp::wdSectionBreakNextPage);
    EXPECT_EQ(doc.Range().Text(), QStringLiteral("前言\r\f\r"));
    EXPECT_EQ(doc.Sections().Count(), 2);
    wp::Range after = doc.Paragraphs().Last().Range();
    // Position 4 is the top of page 2, so both line and column are 1.
    EXPECT_EQ(after.Information(wp::wdFirstCharacterLineNumber), 1);
    EXPECT_EQ(after.Information(wp::wdFirstCharacterColumnNumber), 1);
    after.InsertAfter(QStringLiteral("第二节"));
    // `after` still starts at 4, so +2 is the third inserted character: column 3, since columns
    // count from 1.
    EXPECT_EQ(doc.Range(after.Start() + 2, after.Start() + 2)
                  .Information(wp::wdFirstCharacterColumnNumber), 3);
    // The paragraph before the break is on line 2 of page 1.
    EXPECT_EQ(doc.Paragraphs().Item(2).Range().Information(wp::wdFirstCharacterLineNumber), 2);
    // Splitting the paragraph that holds the break keeps the break on the last part.
    doc.Range(3, 3).InsertAfter(QStringLiteral("x\ry"));
    // Inserting at 3, just before the \f, splits the break's paragraph into "x\r" and "y\f". The
    // section count stays 2.
    EXPECT_EQ(doc.Range().Text(), QStringLiteral("前言\rx\ry\f第二节\r"));
    EXPECT_EQ(doc.Sections().Count(), 2);
}

TEST(WordModel, SavedUndoAndSaveAs) {
    QTemporaryDir dir;
    Document doc;
    EXPECT_TRUE(doc.Saved());
    doc.Range().InsertAfter(QStringLiteral("内容"));
    EXPECT_FALSE(doc.Saved());
    // Edits go through the QTextDocument's undo stack, which UndoClear empties.
    EXPECT_TRUE(doc.textDocument()->isUndoAvailable());
    doc.UndoClear();
    EXPECT_FALSE(doc.textDocument()->isUndoAvailable());
    doc.SetSaved(true);
    EXPECT_TRUE(doc.Saved());
    doc.Range().InsertAfter(QStringLiteral("再改"));
    const QString name = dir.filePath(QStringLiteral("节.doc"));
    // The "再改" edit leaves the document unsaved; a successful SaveAs marks it saved again.
    doc.SaveAs(name);
    EXPECT_TRUE(doc.Saved());
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A ".doc" name is still written as RTF with code page 936.
    EXPECT_TRUE(f.readAll().startsWith("{\\rtf1\\ansi\\ansicpg936"));
    // A name that can't be written is an error and leaves Saved as it was.
    doc.Range().InsertAfter(QStringLiteral("x"));
    EXPECT_THROW(doc.SaveAs(dir.filePath(QStringLiteral("无此目录/a.rtf"))), wp::WordError);
    // Saved stays false from the "x" edit because the failed write changed nothing.
    EXPECT_FALSE(doc.Saved());
}

TEST(WordModel, PlainTextReadAndWritten) {
    QTemporaryDir dir;
    struct TextCase {
        const char* name;
        QByteArray bytes;
    };
    // The UTF-16 bytes are 10 code units of two bytes each: "第一行\r\n" is five units, and it
    // appears twice, so the terminating null is left out. The GBK and UTF-8 files have no
    // byte-order mark, while the bom and utf16 cases start with one.
    const TextCase cases[] = {
        {"gbk.txt", gbk::encode(QStringLiteral("第一行\r\n第二行\r\n"))},
        {"utf8.txt", QByteArray("第一行\n第二行\n")},
        {"bom.txt", QByteArray("\xEF\xBB\xBF") + QByteArray("第一行\r第二行\r")},
        {"utf16.txt", QByteArray("\xFF\xFE", 2) +
                          QByteArray(reinterpret_cast<const char*>(u"第一行\r\n第二行\r\n"), 10 * 2)},
    };
    for (const TextCase& c : cases) {
        Document doc;
        doc.Range().InsertFile(writeFile(dir, QString::fromLatin1(c.name), c.bytes));
        // CRLF, LF and CR endings all become paragraph marks. The file's trailing line end gives
        // one mark and the document's final mark another, hence "\r\r".
        EXPECT_EQ(doc.Range().Text(), QStringLiteral("第一行\r第二行\r\r")) << c.name;
    }
    Document doc;
    doc.Range().InsertAfter(QStringLiteral("甲\r乙"));
    const QString out = dir.filePath(QStringLiteral("out.TXT"));
    // The upper-case ".TXT" still selects plain text, written in GBK. Every paragraph mark, the
    // final one included, becomes CRLF.
    doc.SaveAs(out);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), gbk::encode(QStringLiteral("甲\r\n乙\r\n")));
}

TEST(WordModel, InsertFileSniffsContentAndRefusesBinaryDocuments) {
    QTemporaryDir dir;
    Document doc;
    doc.Range().InsertAfter(QStringLiteral("原有内容"));
    doc.SetSaved(true);
    const QString compound = writeFile(dir, QStringLiteral("旧格式.rtf"),
                                       QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) +
                                           QByteArray(504, '\0'));
    const QString zip = writeFile(dir, QStringLiteral("新格式.doc"), QByteArray("PK\x03\x04", 4) + "rest");
    // Bytes that are no text: whatever the name says, they are not inserted as garbled text.
    QByteArray noise(10240, Qt::Uninitialized);
    QRandomGenerator random(41);
    // The fixed seed makes the noise bytes the same on every run.
    for (char& c : noise) c = char(random.bounded(256));
    noise[0] = '\x13';  // no mark of any kind
    const QString binary = writeFile(dir, QStringLiteral("随机.rtf"), noise);
    const QString nul = writeFile(dir, QStringLiteral("空字符.txt"), QByteArray("abc\0def", 7));
    const QString badGbk = writeFile(dir, QStringLiteral("坏字节.txt"),
                                     gbk::encode(QStringLiteral("正文")) + "\xFF" + gbk::encode(QStringLiteral("结束")));
    const QString badUtf8 = writeFile(dir, QStringLiteral("坏编码.txt"), QByteArray("\xEF\xBB\xBF" "ab\xC3\x28"));
    const QString nulUtf16 = writeFile(dir, QStringLiteral("宽字符.txt"), QByteArray("\xFF\xFE" "a\0\0\0b\0", 8));
    // Each rejected file must throw WordError naming the path and leave both the text and the
    // Saved flag untouched.
    for (const QString& name : {compound, zip, binary, nul, badGbk, badUtf8, nulUtf16}) {
        try {
            doc.Paragraphs().Last().Range().InsertFile(name);
            // This is reached only when InsertFile accepted the file instead of throwing.
            ADD_FAILURE() << "accepted " << name.toStdString();
        } catch (const wp::WordError& e) {
            EXPECT_TRUE(e.message().contains(name)) << e.message().toStdString();
        }
        EXPECT_EQ(doc.Range().Text(), QStringLiteral("原有内容\r"));
        EXPECT_TRUE(doc.Saved());
    }
    EXPECT_THROW(doc.Range().InsertFile(dir.filePath(QStringLiteral("没有.doc"))), wp::WordError);
    // The replacement character is text when its own GB18030 sequence stands for it.
    const QString replacement = writeFile(dir, QStringLiteral("替换符.txt"),
                                          gbk::encode(QStringLiteral("甲\uFFFD乙")));
    Document text;
    text.Range().InsertFile(replacement);
    EXPECT_EQ(text.Range().Text(), QStringLiteral("甲\uFFFD乙\r"));

    // A section's container header is skipped before sniffing.
    const QString bdoc = writeFile(dir, QStringLiteral("节.tmp"),
                                   QByteArray("BDOC\x01\0\0\0\0\0\0\0", 12) +
                                       "{\\rtf1\\ansi\\ansicpg936 {\\b \\'d6\\'d0}\\'ce\\'c4\\par}");
    Document target;
    target.Range().InsertAfter(QStringLiteral("标题\r"));
    wp::Paragraph last = target.Paragraphs().Last();
    last.Range().InsertFile(bdoc);
    // The 12-byte header is skipped and the RTF after it is read. Its trailing \par adds no empty
    // paragraph, so two marks remain.
    EXPECT_EQ(target.Range().Text(), QStringLiteral("标题\r中文\r"));
    EXPECT_EQ(last.Range().Text(), QStringLiteral("中文"));
    // "标题\r" takes positions 0..2, so 3 is the first inserted character, bold from the RTF's
    // group, and 4 is the plain one after it.
    EXPECT_NE(target.Range(3, 4).Font().Bold(), 0);
    EXPECT_EQ(target.Range(4, 5).Font().Bold(), 0);
}

TEST(WordModel, PageSetupCodesAndOrientation) {
    Document doc;
    wp::PageSetup ps = doc.PageSetup();
    ps.SetPaperSize(9);  // A5
    EXPECT_EQ(ps.PaperSize(), 9);
    EXPECT_NEAR(ps.PageWidth(), 419.5, 0.1);
    // An unknown paper code reads back as custom.
    ps.SetPaperSize(99);
    EXPECT_EQ(ps.PaperSize(), wp::wdPaperCustom);
    ps.SetPageWidth(500);
    ps.SetPageHeight(700);
    // Turning the page to landscape swaps the 500 by 700 size to 700 by 500.
    ps.SetOrientation(wp::wdOrientLandscape);
    EXPECT_DOUBLE_EQ(ps.PageWidth(), 700);
    EXPECT_DOUBLE_EQ(ps.PageHeight(), 500);
    EXPECT_THROW(ps.SetOrientation(3), wp::WordError);
    // Page-setup changes count as edits, so the document is no longer saved.
    EXPECT_FALSE(doc.Saved());
}
