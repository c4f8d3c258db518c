// The text of printed PDFs: radical entries of the glyph-to-text tables mapped to ideographs,
// ligatures to their letters.
#include "pdftext.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// A PDF as Qt writes one, reduced to a font, its table and the trailer.
QByteArray smallPdf(const QByteArray& cmap) {
    QByteArray pdf = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n";
    pdf += "2 0 obj\n<< /Type /Font\n/Subtype /Type0\n/BaseFont /NoSuchFontOnThisMachine\n/ToUnicode 3 0 R>>\nendobj\n";
    pdf += "3 0 obj\n<< /Length " + QByteArray::number(cmap.size()) + " >>\nstream\n" + cmap + "\nendstream\nendobj\n";
    const QByteArray xref = QByteArray::number(pdf.size());
    pdf += "xref\n0 4\n0000000000 65535 f \n0000000009 00000 n \n0000000048 00000 n \n0000000140 00000 n \n";
    pdf += "trailer\n<<\n/Size 4 \n/Root 1 0 R\n>>\nstartxref\n" + xref + " \n%%EOF\n";
    return pdf;
}

QString pdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// An incremental update as another program might append one: `object` written again.
QByteArray withUpdate(const QByteArray& pdf, int object, const QByteArray& body) {
    const qsizetype trailer = pdf.lastIndexOf("trailer");
    const qsizetype dictEnd = pdf.indexOf(">>", trailer);
    QByteArray dict = pdf.mid(trailer + 7, dictEnd - trailer - 7).trimmed().mid(2);
    dict = QString::fromLatin1(dict).remove(QRegularExpression(QStringLiteral("/Prev\\s+\\d+"))).toLatin1();
    const QByteArray previous = pdf.mid(pdf.lastIndexOf("startxref") + 9).trimmed().split('\n').first();
    QByteArray out = pdf;
    const qsizetype at = out.size();
    out += QByteArray::number(object) + " 0 obj\n" + body + "\nendobj\n";
    const qsizetype xref = out.size();
    out += "xref\n" + QByteArray::number(object) + " 1\n" + QByteArray::number(at).rightJustified(10, '0') +
           " 00000 n \ntrailer\n<<" + dict + " /Prev " + previous + " >>\nstartxref\n" + QByteArray::number(xref) +
           "\n%%EOF\n";
    return out;
}

// Prints the text in each family: pdftotext reads it wrong from Qt's PDF, and right once mended.
void expectMendedText(const QString& text, std::initializer_list<const char*> families) {
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("text.pdf")));
    for (const char* family : families) {
        {
            QPainter p(&printer);
            QFont font(QString::fromLatin1(family));
            font.setPointSize(12);
            p.setFont(font);
            p.drawText(QPointF(300, 600), text);
        }
        ASSERT_NE(pdfText(printer.outputFileName()), text) << "the fault this mends is gone";
        ASSERT_TRUE(platform::MendPrintedPdf(printer));
        EXPECT_EQ(pdfText(printer.outputFileName()).toStdString(), text.toStdString()) << family;
    }
}

}  // namespace

TEST(PdfText, RadicalAndTabEntriesOfEveryFormAreMappedInAnAppendedUpdate) {
    const QByteArray cmap =
        "begincmap\n2 beginbfrange\n<0000> <0000> <0000>\n<0001> <0003> <2F00>\n<0004> <0005> [<2EDA> <0041> ]\n"
        "endbfrange\n3 beginbfchar\n<0006> <2F06>\n<0007> <5927>\n<0008> <0009>\nendbfchar\nendcmap\n";
    const QByteArray pdf = smallPdf(cmap);
    const QByteArray mended = platform::MendPdfText(pdf);
    // The original bytes stay as they were, the new table follows with a trailer back to them.
    ASSERT_TRUE(mended.startsWith(pdf));
    const QByteArray update = mended.mid(pdf.size());
    EXPECT_TRUE(update.startsWith("3 0 obj\n<< /Length ")) << update.constData();
    EXPECT_TRUE(update.contains("<0001> <0003> [<4E00> <4E28> <4E36> ]")) << update.constData();
    EXPECT_TRUE(update.contains("<0004> <0005> [<9875> <0041> ]"));
    // The tab's entry is the blank it shares its glyph with.
    EXPECT_TRUE(update.contains("<0006> <4E8C>\n<0007> <5927>\n<0008> <0020>"));
    EXPECT_TRUE(update.contains("/Prev " + QByteArray::number(pdf.indexOf("xref\n")) + " >>"));
    const qsizetype object = pdf.size();
    EXPECT_TRUE(update.contains("3 1\n" + QByteArray::number(object).rightJustified(10, '0') + " 00000 n \n"));
    EXPECT_TRUE(update.endsWith("startxref\n" + QByteArray::number(mended.indexOf("xref\n", pdf.size())) +
                                "\n%%EOF\n"));
    // Nothing to mend: the same bytes.
    const QByteArray plain = smallPdf("begincmap\n1 beginbfrange\n<0001> <0003> <4E00>\nendbfrange\nendcmap\n");
    EXPECT_EQ(platform::MendPdfText(plain), plain);
}

TEST(PdfText, APrintedPdfExtractsAsTheTextDrawn) {
    expectMendedText(QStringLiteral("一二工程大厦文件目录 页长门 户戶 见贝车马鱼龙"),
                     {"Noto Sans CJK SC", "Noto Serif CJK TC", "Noto Sans CJK JP"});
}

TEST(PdfText, DigitsAndBlanksOfLatinTextInCjkFontsAreInTheText) {
    // Digits among Latin letters draw with glyphs the fonts' cmaps don't reach, and the blank
    // shares its glyph with the tab.
    expectMendedText(QStringLiteral("GB 50300-2013 C30 HRB400 N038 m3 A4, V3.0"),
                     {"Noto Serif CJK SC", "Noto Sans CJK SC", "Noto Sans CJK JP", "Noto Serif CJK TC"});
}

TEST(PdfText, AMendedPdfMendedAgainStaysReadable) {
    const QString text = QStringLiteral("一页 GB 50300-2013");
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("raw.pdf")));
    {
        QPainter p(&printer);
        QFont font(QStringLiteral("Noto Serif CJK SC"));
        font.setPointSize(12);
        p.setFont(font);
        p.drawText(QPointF(300, 600), text);
    }
    const QByteArray raw = readAll(printer.outputFileName());
    const QByteArray once = platform::MendPdfText(raw);
    ASSERT_NE(once, raw);
    // The newest tables need nothing: the same bytes again.
    EXPECT_TRUE(platform::MendPdfText(once) == once);
    // An update after the mend brings back Qt's own table: that newest copy is mended, and the
    // new trailer follows the newest one.
    const auto table = QRegularExpression(QStringLiteral("/ToUnicode (\\d+) 0 R")).match(QString::fromLatin1(raw));
    ASSERT_TRUE(table.hasMatch());
    const QByteArray head = "\n" + table.captured(1).toLatin1() + " 0 obj\n";
    const qsizetype start = raw.indexOf(head) + head.size();
    const QByteArray updated = withUpdate(once, table.captured(1).toInt(), raw.mid(start, raw.indexOf("endobj", start) - start));
    const QByteArray twice = platform::MendPdfText(updated);
    ASSERT_GT(twice.size(), updated.size());
    EXPECT_TRUE(twice.contains("/Prev " + QByteArray::number(updated.lastIndexOf("\nxref\n") + 1) + " >>"));
    const QString path = dir.filePath(QStringLiteral("twice.pdf"));
    writeAll(path, twice);
    EXPECT_EQ(pdfText(path).toStdString(), text.toStdString());
    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    if (!qpdf.isEmpty()) {
        QProcess check;
        check.start(qpdf, {QStringLiteral("--check"), path});
        ASSERT_TRUE(check.waitForFinished(30000));
        EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString()
                                       << check.readAllStandardError().toStdString();
    }
}

TEST(PdfText, LatinLigaturesExtractAsTheirLetters) {
    expectMendedText(QStringLiteral("first office flow affix"), {"DejaVu Serif", "DejaVu Sans"});
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
