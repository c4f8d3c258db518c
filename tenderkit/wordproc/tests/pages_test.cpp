// Pagination, the contents table and printed pages (checked through the PDF's text).
#include "paginator.h"
#include "textops.h"
#include "wordproc.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <tuple>

using wp::Document;

namespace {
// Appends a chapter the way the generator does: heading on the last paragraph, body, and a
// next-page section break unless the document already stands at the top of a page.
void appendChapter(Document& doc, const QString& heading, int bodyParagraphs, bool breakBefore) {
    if (breakBefore) {
        wp::Range last = doc.Paragraphs().Last().Range();
        if (!(last.Information(wp::wdFirstCharacterLineNumber) == 1 &&
              last.Information(wp::wdFirstCharacterColumnNumber) == 1))
            last.InsertBreak(wp::wdSectionBreakNextPage);
    }
    wp::Paragraph p = doc.Paragraphs().Last();
    // Size and alignment go onto the empty paragraph before its text, so the inserted heading
    // takes them on.
    p.Range().Font().SetSize(16);
    p.Format().SetAlignment(wp::wdAlignParagraphCenter);
    p.Range().InsertAfter(heading);
    p.SetStyle(wp::wdStyleHeading1);
    // Ending the heading here makes the body start in a paragraph of its own. Each body paragraph
    // ends in "\r", so an empty final paragraph is left for the next chapter.
    doc.Paragraphs().Last().Range().InsertAfter(QStringLiteral("\r"));
    QString body;
    for (int i = 0; i < bodyParagraphs; ++i)
        body += QStringLiteral("本工程施工组织设计依据招标文件编制，内容包括施工部署、进度计划与质量保证措施。\r");
    doc.Paragraphs().Last().Range().InsertAfter(body);
}

QString pdfPageText(const QString& pdf, int page) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                          QString::number(page), QStringLiteral("-layout"), pdf,
                                          QStringLiteral("-")});
    // If the tool is missing or fails, the output is empty and the page text checks fail instead
    // of crashing.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPageCount(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(30000);
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                       .match(QString::fromUtf8(p.readAllStandardOutput()));
    // -1 means no "Pages:" line was found, for example when pdfinfo could not run.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}
}  // namespace

TEST(Pages, LineAndColumnComeFromThePages) {
    Document doc;
    // 300 copies of one character make a single paragraph long enough to wrap over many lines.
    doc.Range().InsertAfter(QString(300, QChar(0x5B57)) + QStringLiteral("\r"));
    wp::Range para = doc.Paragraphs().Item(1).Range();
    EXPECT_EQ(para.Information(wp::wdFirstCharacterLineNumber), 1);
    // Further into the long paragraph: a later line, a column within it.
    wp::Range inside = doc.Range(200, 200);
    EXPECT_GT(inside.Information(wp::wdFirstCharacterLineNumber), 1);
    EXPECT_GT(inside.Information(wp::wdFirstCharacterColumnNumber), 1);
    // Filling the page: the first paragraph that no longer fits starts page 2 at line 1.
    wp::Paginator& pages = doc.paginator();
    while (pages.pageCount() == 1) doc.Paragraphs().Last().Range().InsertAfter(QStringLiteral("行\r"));
    const QTextBlock first = doc.textDocument()->lastBlock();
    // pageOfBlock counts pages from 0, so 1 is page 2.
    EXPECT_EQ(pages.pageOfBlock(first.blockNumber()), 1);
    EXPECT_EQ(doc.Range(first.position(), first.position()).Information(wp::wdFirstCharacterLineNumber), 1);
    EXPECT_GT(first.previous().blockNumber(), 10);
    // A narrower body gives more lines for the same text.
    const int before = pages.locate(299).line;
    doc.PageSetup().SetLeftMargin(200);
    EXPECT_GT(pages.locate(299).line, before);
}

// Text formats are looked up by their index in the document; a document cleared and filled
// again numbers its new formats from the start, and must lay out as a fresh one does.
TEST(Pages, ADocumentClearedAndFilledAgainLaysOutAsAFreshOne) {
    // The text is written straight into the QTextDocument with explicit point sizes, 40 lines per
    // size, bypassing the automation members.
    auto fill = [](QTextDocument* d, std::initializer_list<double> sizes) {
        QTextCursor c(d);
        for (double size : sizes) {
            QTextCharFormat f;
            f.setFontPointSize(size);
            for (int i = 0; i < 40; ++i) c.insertText(QStringLiteral("本工程施工组织设计依据招标文件编制。\n"), f);
        }
    };
    Document reused, fresh;
    fill(reused.textDocument(), {8});
    ASSERT_EQ(reused.paginator().pageCount(), 1);
    const int small = reused.textDocument()->begin().begin().fragment().charFormatIndex();
    reused.textDocument()->clear();
    // Another format first, so the large text takes the index the small one had.
    fill(reused.textDocument(), {12, 30});
    fill(fresh.textDocument(), {12, 30});
    // Now the same format index names 30-point text, so a measurement kept for that index from the
    // 8-point text would give lines that are too short.
    ASSERT_EQ(reused.textDocument()->lastBlock().previous().begin().fragment().charFormatIndex(), small);
    const int n = fresh.textDocument()->characterCount();
    ASSERT_EQ(reused.textDocument()->characterCount(), n);
    ASSERT_GT(fresh.paginator().pageCount(), 2);
    EXPECT_EQ(reused.paginator().pageCount(), fresh.paginator().pageCount());
    // Stepping by 37 samples positions through the whole document, and the first mismatch stops
    // the test.
    for (int pos = 0; pos < n; pos += 37) {
        const wp::Paginator::Location a = reused.paginator().locate(pos), b = fresh.paginator().locate(pos);
        ASSERT_EQ(std::tie(a.page, a.line, a.y), std::tie(b.page, b.line, b.y)) << pos;
    }
}

TEST(Pages, ContentsNumbersAscendAndACoverPushesTheFirstChapter) {
    Document doc;
    doc.Range().InsertAfter(QStringLiteral("封面 工程名称\r"));
    // `contents` stays collapsed at the document end, where chapter one's heading will be, and
    // marks where the contents table is built later.
    doc.Paragraphs().Last().Range().InsertBreak(wp::wdSectionBreakNextPage);
    wp::Range contents = doc.Range(doc.Range().End(), doc.Range().End());
    // No break is needed for chapter one because the cover's break already starts a new page.
    appendChapter(doc, QStringLiteral("第 一 章 总则"), 5, false);
    appendChapter(doc, QStringLiteral("第 二 章 施工方案"), 60, true);
    appendChapter(doc, QStringLiteral("第 三 章 进度计划"), 90, true);
    appendChapter(doc, QStringLiteral("第 四 章 质量"), 3, true);
    const int start = contents.Start();
    // A second break gives the contents a page of its own: cover, contents, then chapter one on
    // page 3.
    contents.InsertBreak(wp::wdSectionBreakNextPage);
    contents.SetRange(start, start);
    // The paragraph at start came from splitting chapter one's heading, so it is set back to
    // Normal before it takes the contents title.
    contents.Paragraphs().Last().SetStyle(wp::wdStyleNormal);
    contents.Paragraphs().Last().Format().SetAlignment(wp::wdAlignParagraphCenter);
    contents.InsertAfter(QStringLiteral("目  录\r"));
    // Collapsing after the title puts the table below it.
    contents.SetStart(contents.End());
    doc.TablesOfFigures().Add(contents, QStringLiteral("目  录"), true, true, 1, 3, false).UpdatePageNumbers();

    std::vector<int> numbers;
    QStringList titles;
    for (QTextBlock b = doc.textDocument()->begin(); b.isValid(); b = b.next()) {
        // Contents entries carry kTocLevel and read as title, tab, page number.
        if (!b.blockFormat().hasProperty(wp::kTocLevel)) continue;
        const QStringList parts = b.text().split(QLatin1Char('\t'));
        ASSERT_EQ(parts.size(), 2);
        titles << parts[0];
        numbers.push_back(parts[1].toInt());
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("第 一 章 总则"), QStringLiteral("第 二 章 施工方案"),
                                   QStringLiteral("第 三 章 进度计划"), QStringLiteral("第 四 章 质量")}));
    ASSERT_EQ(numbers.size(), 4u);
    EXPECT_EQ(numbers[0], 3);  // cover, contents, then chapter one
    for (size_t i = 1; i < numbers.size(); ++i) EXPECT_GT(numbers[i], numbers[i - 1]);
    EXPECT_GE(numbers[2] - numbers[1], 2);  // sixty paragraphs fill more than a page
    // Each listed page holds its heading.
    wp::Paginator& pages = doc.paginator();
    int k = 0;
    for (QTextBlock b = doc.textDocument()->begin(); b.isValid(); b = b.next()) {
        // Contents entries are skipped so that only the chapter headings are matched, in order,
        // against the listed numbers. pageOfBlock counts from 0, hence the +1.
        if (b.blockFormat().headingLevel() == 1 && !b.blockFormat().hasProperty(wp::kTocLevel)) {
            EXPECT_EQ(pages.pageOfBlock(b.blockNumber()) + 1, numbers[size_t(k++)]);
        }
    }
}

TEST(Pages, PrintedPagesCarryHeaderAndNumbersAsSet) {
    QTemporaryDir dir;
    Document doc;
    doc.Range().InsertAfter(QStringLiteral("封面内容\r"));
    appendChapter(doc, QStringLiteral("第 一 章 总则"), 2, true);
    appendChapter(doc, QStringLiteral("第 二 章 方案"), 2, true);
    doc.Sections().Item(1).Headers().Item(1).Range().SetText(QStringLiteral("雁禾文卷汇编系统"));
    // With false, page 1 gets neither header nor number; the second half of the test repeats this
    // with true.
    doc.Sections().Item(1).Footers().Item(1).PageNumbers().Add(1, false);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // Setting WP_KEEP_PDF writes the PDF to a fixed path so it can be inspected after the run.
    const QString pdf = qEnvironmentVariableIsSet("WP_KEEP_PDF") ? QStringLiteral("/tmp/wp_out.pdf") : dir.filePath(QStringLiteral("out.pdf"));
    printer.setOutputFileName(pdf);
    doc.PrintOut(printer);
    // The cover and two chapters, each after a next-page break, give three pages.
    ASSERT_EQ(pdfPageCount(pdf), 3);
    const QString first = pdfPageText(pdf, 1);
    EXPECT_TRUE(first.contains(QStringLiteral("封面内容")));
    EXPECT_FALSE(first.contains(QStringLiteral("雁禾文卷汇编系统")));
    EXPECT_FALSE(first.contains(QRegularExpression(QStringLiteral("^\\s*1\\s*$"),
                                                   QRegularExpression::MultilineOption)));
    // The header and footer set on section 1 are expected on the later sections' pages too, with
    // each page's number alone on a line.
    for (int page = 2; page <= 3; ++page) {
        const QString text = pdfPageText(pdf, page);
        EXPECT_TRUE(text.contains(QStringLiteral("雁禾文卷汇编系统"))) << page;
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("^\\s*%1\\s*$").arg(page),
                                                     QRegularExpression::MultilineOption)))
            << text.toStdString();
    }
    EXPECT_TRUE(pdfPageText(pdf, 2).contains(QStringLiteral("第 一 章 总则")));
    EXPECT_TRUE(pdfPageText(pdf, 3).contains(QStringLiteral("第 二 章 方案")));

    // With the number on the first page, page 1 has header and number too.
    doc.Sections().Item(1).Footers().Item(1).PageNumbers().Add(1, true);
    // Printing again overwrites the same PDF file.
    doc.PrintOut(printer);
    const QString again = pdfPageText(pdf, 1);
    EXPECT_TRUE(again.contains(QStringLiteral("雁禾文卷汇编系统")));
    EXPECT_TRUE(again.contains(QRegularExpression(QStringLiteral("^\\s*1\\s*$"),
                                                  QRegularExpression::MultilineOption)));
}

TEST(Pages, APictureMakesItsLineAsTallAsItself) {
    QTemporaryDir dir;
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    // Two pictures 400 points tall don't fit one 698-point body.
    const QByteArray pict = "{\\pict\\pngblip\\picwgoal4000\\pichgoal8000 " + png.toHex() + "}";
    const QByteArray rtf = "{\\rtf1\\ansi " + pict + "\\par " + pict + "\\par}";
    const QString name = dir.filePath(QStringLiteral("pic.rtf"));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(rtf);
    f.close();
    Document doc;
    doc.Range().InsertFile(name);
    // Each picture takes one character position, followed by its paragraph mark.
    ASSERT_EQ(doc.Range().Text(), QStringLiteral("/\r/\r"));
    EXPECT_EQ(doc.paginator().pageOfBlock(0), 0);
    EXPECT_EQ(doc.paginator().pageOfBlock(1), 1);
    // Position 2 is the second picture, pushed to the top of page 2.
    EXPECT_EQ(doc.Range(2, 2).Information(wp::wdFirstCharacterLineNumber), 1);
}
