// Documents printed to PDF through PrintOut, read back with pdftotext: every line of every page,
// the characters the document holds, tab stops, headers.
#include "paginator.h"
#include "wordproc.h"

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

using wp::Document;

namespace {

// The text of each page of a PDF, as pdftotext extracts it (no normalisation).
QStringList pdfPages(const QString& pdf, const QStringList& options = {}) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), options + QStringList{pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

class Printed : public ::testing::Test {
protected:
    QString print(Document& doc) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf_);
        doc.PrintOut(printer);
        return pdf_;
    }
    QTemporaryDir dir_;
    const QString pdf_ = qEnvironmentVariableIsSet("WP_KEEP_PDF") ? QStringLiteral("/tmp/wp_printout.pdf")
                                                                  : dir_.filePath(QStringLiteral("out.pdf"));
};

}  // namespace

TEST_F(Printed, AParagraphOverFourPagesPrintsEveryWordOnItsPage) {
    Document doc;
    QString text = QStringLiteral("开头\r");
    QStringList words;
    // Latin words: a line breaks only between them, so none is split over two pages.
    for (int i = 1; i <= 1600; ++i) words << QStringLiteral("w%1").arg(i, 4, 10, QLatin1Char('0'));
    text += words.join(QLatin1Char(' ')) + QStringLiteral("\r结尾\r");
    doc.Range().InsertAfter(text);
    wp::Paginator& pages = doc.paginator();
    const int para = doc.textDocument()->findBlockByNumber(1).position();
    ASSERT_EQ(pages.locate(para).page, 0);
    ASSERT_GE(pages.pageCount(), 4);
    const QStringList printed = pdfPages(print(doc));
    ASSERT_EQ(printed.size(), pages.pageCount());
    const QString all = doc.Range().Text();
    for (const QString& w : words) {
        const int page = pages.locate(int(all.indexOf(w))).page;
        for (int p = 0; p < printed.size(); ++p)
            EXPECT_EQ(printed[p].count(QRegularExpression(QStringLiteral("\\b%1\\b").arg(w))), p == page ? 1 : 0) << w.toStdString() << " on page " << p + 1;
    }
    EXPECT_TRUE(printed.last().contains(QStringLiteral("结尾")));
}

TEST_F(Printed, ThePdfTextIsTheDocumentsCharactersNotTheirRadicalTwins) {
    // Each of these shares its glyph with a radical in the CJK fonts (户 with ⼾ in some, 戶 in
    // others); the plain ones around them must stay as they are.
    const QString line = QStringLiteral("一二工程大厦文件目录 页长门 户戶 人入八 见贝车马鱼龙 ⼀⼆⼯");
    Document doc;
    doc.Range().InsertAfter(line + QStringLiteral("\r"));
    doc.Paragraphs().Item(1).Range().Font().SetName(QStringLiteral("黑体"));
    doc.Range().InsertAfter(line + QStringLiteral("\r"));
    const QStringList printed = pdfPages(print(doc));
    ASSERT_EQ(printed.size(), 1);
    const QStringList lines = printed[0].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << printed[0].toStdString();
    // The radicals the document holds on purpose print as drawn: as their ideographs, since
    // the glyph is the same (the price of the mend, and what any reader of the page sees).
    QString expected = line;
    expected.replace(QStringLiteral("⼀⼆⼯"), QStringLiteral("一二工"));
    for (const QString& l : lines) EXPECT_EQ(l.toStdString(), expected.toStdString());
}
