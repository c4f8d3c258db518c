// Documents printed to PDF through PrintOut, read back with pdftotext: every line of every page,
// the characters the document holds, tab stops, headers.
#include "app.h"
#include "paginator.h"
#include "testfiles.h"
#include "textops.h"
#include "wordeditor.h"
#include "wordproc.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <gtest/gtest.h>

using wp::Document;
using wptest::ProgramFonts;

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

// The fonts a PDF uses, as pdffonts lists them ("ABCDEF+NotoSerifCJKsc-Regular").
QStringList pdfFonts(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdffonts"), {pdf});
    p.waitForFinished(60000);
    QStringList names;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 2; i < lines.size(); ++i) names << lines[i].section(QLatin1Char(' '), 0, 0);
    return names;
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
    // The RTF inserted into the document as a file.
    void insert(Document& doc, const QByteArray& rtf) {
        doc.Range().InsertFile(wptest::writeFile(dir_, QStringLiteral("in.rtf"), rtf));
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
    for (int i = 1; i <= 2000; ++i) words << QStringLiteral("w%1").arg(i, 4, 10, QLatin1Char('0'));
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

TEST_F(Printed, LatinTextInASongFontKeepsItsDigitsAndBlanksInThePdfText) {
    // 宋体 draws in a CJK serif face whose digits among Latin letters are glyphs its cmap
    // doesn't reach; the header and page number print in it too.
    const ProgramFonts fonts;
    Document doc;
    doc.Open(QStringLiteral(WP_FIXTURES "/pdf-text-latin-digits.rtf"));
    doc.Sections().Item(1).Headers().Item(1).Range().SetText(QStringLiteral("雁禾文卷汇编系统V3.0"));
    const QStringList printed = pdfPages(print(doc));
    ASSERT_EQ(printed.size(), 1);
    const QStringList lines = printed[0].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList expected = {QStringLiteral("雁禾文卷汇编系统V3.0"), QStringLiteral("GB 50300-2013"),
                                  QStringLiteral("C30 HRB400 N038 m3 A4"), QStringLiteral("采用 C30 混凝土 HRB400 钢筋")};
    for (const QString& line : expected)
        EXPECT_TRUE(lines.contains(line)) << line.toStdString() << " in\n" << printed[0].toStdString();
    for (const QString& font : pdfFonts(pdf_)) EXPECT_TRUE(font.contains(QStringLiteral("NotoSerifCJKsc"))) << font.toStdString();
}

TEST_F(Printed, ChineseFontNamesInEitherLanguagePrintInASimplifiedChineseFaceOfTheirKind) {
    const ProgramFonts fonts;
    Document doc;
    // 宋体, SimSun, 仿宋 and 楷体: all serif.
    doc.Open(QStringLiteral(WP_FIXTURES "/font-simsun-english-name.rtf"));
    EXPECT_EQ(doc.Paragraphs().Item(2).Range().Font().Name(), QStringLiteral("SimSun"));  // the name stays
    const QString pdf = print(doc);
    const QStringList printed = pdfFonts(pdf);
    ASSERT_FALSE(printed.isEmpty());
    for (const QString& font : printed) EXPECT_TRUE(font.contains(QStringLiteral("NotoSerifCJKsc"))) << font.toStdString();
    // 黑体 and 微软雅黑 (and their English names): sans.
    Document sans;
    sans.Range().InsertAfter(QStringLiteral("黑体\rSimHei\r微软雅黑\rMicrosoft YaHei\r"));
    for (int i = 1; i <= 4; ++i) {
        wp::Range r = sans.Paragraphs().Item(i).Range();
        r.Font().SetName(r.Text().trimmed());
    }
    for (const QString& font : pdfFonts(print(sans))) EXPECT_TRUE(font.contains(QStringLiteral("NotoSansCJKsc"))) << font.toStdString();
}

TEST_F(Printed, APictureAddsNoCharacterToThePdfText) {
    // A drawing between the words (an empty frame here) is no text; the 〇 the document holds is.
    Document doc;
    insert(doc, "{\\rtf1\\ansi\\ansicpg936 \\'b6\\'fe\\'a9\\'96\\'b6\\'fe\\'c1\\'f9\\'c4\\'ea"
                "{\\pict\\emfblip\\picwgoal600\\pichgoal600 00}\\'cd\\'bc\\par}");
    ASSERT_EQ(doc.Range().Text().size(), 8);
    const QStringList printed = pdfPages(print(doc));
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(QString(printed[0]).remove(QRegularExpression(QStringLiteral("\\s"))).toStdString(), "二〇二六年图");
}

namespace {
// The words of each page with their boxes, from pdftotext's bounding-box output.
struct Word {
    QString text;
    double xMin, yMin, xMax, yMax;
};
std::vector<std::vector<Word>> pdfWords(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::vector<std::vector<Word>> pages;
    for (const QString& page : html.split(QStringLiteral("<page")).mid(1)) {
        pages.emplace_back();
        for (auto it = word.globalMatch(page); it.hasNext();) {
            const auto m = it.next();
            pages.back().push_back(Word{m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
                                        m.captured(3).toDouble(), m.captured(4).toDouble()});
        }
    }
    return pages;
}
}  // namespace

TEST_F(Printed, ContentsNumbersEndAtTheTextsRightEdgeAndDefaultTabsAreTwoCharacters) {
    Document doc;
    // The exact A4 width, as the bid documents have it: a text width off the layout's grid.
    wp::PageSetupData a4 = doc.pageSetup();
    a4.width = 595.2756;
    doc.setPageSetup(a4);
    doc.Range().InsertAfter(QStringLiteral("封面\r"));
    doc.Paragraphs().Last().Range().InsertBreak(wp::wdSectionBreakNextPage);
    const int contentsAt = doc.Range().End() - 1;
    const QStringList numerals = {QStringLiteral("一"), QStringLiteral("四十一"), QStringLiteral("五十一")};
    for (int chapter = 1; chapter <= 3; ++chapter) {
        wp::Paragraph p = doc.Paragraphs().Last();
        if (chapter > 1) {
            p.Range().InsertBreak(wp::wdSectionBreakNextPage);
            p = doc.Paragraphs().Last();
        }
        p.Range().InsertAfter(QStringLiteral("第 %1 章 施工方案%2").arg(numerals[chapter - 1]).arg(chapter * 10 + 1));
        p.SetStyle(wp::wdStyleHeading1);
        doc.Paragraphs().Last().Range().InsertAfter(QStringLiteral("\r甲\t乙\r"));
        doc.Paragraphs().Last().SetStyle(wp::wdStyleNormal);
        if (chapter == 2) {
            // An indented entry: its stop is still at the text's right edge.
            doc.Paragraphs().Last().Range().InsertAfter(QStringLiteral("1.1 编制依据\r"));
            doc.Paragraphs().Item(doc.Paragraphs().Count() - 1).SetStyle(wp::wdStyleHeading1 - 1);
            doc.Paragraphs().Last().SetStyle(wp::wdStyleNormal);
        }
    }
    wp::Range contents = doc.Range(contentsAt, contentsAt);
    contents.InsertBreak(wp::wdSectionBreakNextPage);
    contents.SetRange(contentsAt, contentsAt);
    contents.Paragraphs().Last().SetStyle(wp::wdStyleNormal);
    doc.TablesOfFigures().Add(contents, QStringLiteral("目录"), true, true, 1, 3, false).UpdatePageNumbers();
    // Each entry is one line, its number at the right edge.
    wp::Paginator& paginator = doc.paginator();
    int entries = 0;
    for (QTextBlock b = doc.textDocument()->begin(); b.isValid(); b = b.next()) {
        if (!b.blockFormat().hasProperty(wp::kTocLevel)) continue;
        ++entries;
        EXPECT_EQ(paginator.locate(b.position() + b.length() - 2).line, paginator.locate(b.position()).line)
            << b.text().toStdString();
    }
    EXPECT_EQ(entries, 4);
    const wp::PageSetupData& ps = doc.pageSetup();
    const auto pages = pdfWords(print(doc));
    ASSERT_GE(pages.size(), 5u);
    // Page 2 lists the chapters; each number's right edge is the text's right edge.
    int numbers = 0;
    for (const Word& w : pages[1]) {
        if (!QRegularExpression(QStringLiteral("^\\d$")).match(w.text).hasMatch()) continue;
        ++numbers;
        EXPECT_NEAR(w.xMax, ps.width - ps.right, 1.5) << w.text.toStdString();
    }
    EXPECT_EQ(numbers, 4);
    // "甲\t乙": the default stops stand two characters of the body font (21 points) apart.
    for (size_t page = 2; page < pages.size(); ++page)
        for (const Word& w : pages[page])
            if (w.text == QStringLiteral("乙")) {
                EXPECT_NEAR(w.xMin, ps.left + 21, 1.0) << page;
            }
}

TEST_F(Printed, AListLabelsTabReachesTheStopAtItsHangingIndent) {
    // As LibreOffice writes a numbered paragraph: the label hangs 18 points left of the text,
    // whose stop is at the indent; the same with the indent from the left margin alone.
    Document doc;
    insert(doc, "{\\rtf1\\ansi \\pard\\li720\\fi-360\\tx720 1.\\tab one\\par"
                "\\pard\\li720\\tx2160 a\\tab two\\par}");
    const auto pages = pdfWords(print(doc));
    ASSERT_EQ(pages.size(), 1u);
    const double left = doc.pageSetup().left;
    int found = 0;
    for (const Word& w : pages[0]) {
        const double at = w.text == QStringLiteral("one") ? 36 : w.text == QStringLiteral("two") ? 108 : -1;
        if (at < 0) continue;
        ++found;
        EXPECT_NEAR(w.xMin, left + at, 1.0) << w.text.toStdString();
    }
    EXPECT_EQ(found, 2);
}

TEST_F(Printed, TheBodyStartsBelowAHeaderTallerThanItsMargin) {
    Document doc;
    wp::PageSetupData ps = doc.pageSetup();
    ps.top = 36;               // \margt720
    ps.headerDistance = 42.55;  // \headery851
    doc.setPageSetup(ps);
    doc.Sections().Item(1).Headers().Item(1).Range().SetText(QStringLiteral("雁禾页眉"));
    QString text;
    for (int i = 1; i <= 120; ++i) text += QStringLiteral("正文%1\r").arg(i);
    doc.Range().InsertAfter(text);
    const auto pages = pdfWords(print(doc));
    ASSERT_EQ(int(pages.size()), doc.paginator().pageCount());
    ASSERT_GE(pages.size(), 2u);
    for (size_t page = 0; page < pages.size(); ++page) {
        double headerBottom = -1, bodyTop = 1e9, bodyBottom = 0;
        for (const Word& w : pages[page]) {
            if (w.text == QStringLiteral("雁禾页眉")) headerBottom = w.yMax;
            else if (w.text.startsWith(QStringLiteral("正文"))) {
                bodyTop = std::min(bodyTop, w.yMin);
                bodyBottom = std::max(bodyBottom, w.yMax);
            }
        }
        ASSERT_GT(headerBottom, 0) << page;
        // Below the header and its rule (16 points under the header's top) ...
        EXPECT_GT(bodyTop, ps.headerDistance + 16) << page;
        EXPECT_GT(bodyTop, headerBottom) << page;
        // ... and still above the bottom margin: the body is shorter by what the header took.
        EXPECT_LT(bodyBottom, ps.height - ps.bottom + 1) << page;
    }
}

TEST(RightEdgeStop, TextAlignedToItStaysOnItsLineWhateverItsLastGlyph) {
    // An italic last glyph reaches past its advance; the line still holds it.
    Document doc;
    const double width = doc.pageSetup().width - doc.pageSetup().left - doc.pageSetup().right;
    QTextCursor c(doc.textDocument());
    QTextBlockFormat bf;
    bf.setTabPositions({QTextOption::Tab(width, QTextOption::RightTab)});
    for (const char* family : {"宋体", "DejaVu Serif", "Noto Sans CJK SC"}) {
        for (const bool italic : {false, true}) {
            QTextCharFormat cf;
            cf.setFontFamilies(QStringList{QString::fromUtf8(family)});
            cf.setFontPointSize(10.5);
            cf.setFontItalic(italic);
            for (const char* number : {"4", "17", "524", "9f"}) {
                c.insertBlock(bf, cf);
                c.insertText(QStringLiteral("第 四十一 章 施工方案41\t") + QString::fromUtf8(number), cf);
            }
        }
    }
    wp::Paginator& pages = doc.paginator();
    for (QTextBlock b = doc.textDocument()->begin().next(); b.isValid(); b = b.next())
        EXPECT_EQ(pages.locate(b.position() + b.length() - 2).line, pages.locate(b.position()).line)
            << b.charFormat().fontFamilies().toStringList().join(QString()).toStdString() << " "
            << b.text().toStdString() << (b.charFormat().fontItalic() ? " italic" : "");
}

namespace {
// Where a page's text items start and its pictures lie, as the paginator paints them.
class Recorder : public QPaintDevice {
public:
    struct Engine : QPaintEngine {
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        // Positions come in the painter's coordinates; recorded in the page's.
        void updateState(const QPaintEngineState& state) override {
            if (state.state() & DirtyTransform) transform = state.transform();
        }
        void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override {
            pictures.push_back(transform.mapRect(r));
        }
        void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
            pictures.push_back(transform.mapRect(r));
        }
        void drawTextItem(const QPointF& p, const QTextItem& item) override {
            texts.emplace_back(item.text(), transform.map(p).x());
        }
        QTransform transform;
        Type type() const override { return User; }
        std::vector<QRectF> pictures;
        std::vector<std::pair<QString, double>> texts;
    };
    QPaintEngine* paintEngine() const override { return &engine_; }
    Engine& engine() { return engine_; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth: case PdmHeight: return 2000;
        case PdmWidthMM: case PdmHeightMM: return 2000 * 254 / 720;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 72;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    mutable Engine engine_;
};
}  // namespace

TEST_F(Printed, TextAfterAnInlinePictureStartsAtThePicturesRightEdge) {
    // A picture is as wide on its line as it is drawn, from a few points to nearly the text
    // width, after Chinese text in a Chinese font as after Latin text in a Latin one (whose
    // stand-in ideograph comes from a fallback face): in the page's layout, printed, and on the
    // screen.
    ProgramFonts fonts;
    QImage green(8, 4, QImage::Format_RGB32);
    green.fill(Qt::green);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        green.save(&buffer, "PNG");
    }
    struct Kind {
        const char* font;  // RTF, its entry in the font table
        const char* word;  // RTF, on either side of the picture
        QString text;
    };
    const Kind kinds[] = {
        {"\\fcharset134 \\'cb\\'ce\\'cc\\'e5", "\\'d6\\'d0\\'ce\\'c4", QStringLiteral("中文")},
        {"\\froman\\fcharset0 Times New Roman", "Ab", QStringLiteral("Ab")},
        {"\\fswiss\\fcharset0 Arial", "Ab", QStringLiteral("Ab")},
        {"\\fcharset0 Cambria", "Ab", QStringLiteral("Ab")},
    };
    for (const Kind& kind : kinds)
        for (const double width : {2.0, 5.0, 12.0, 60.0, 150.0, 226.0, 250.0, 280.0, 340.0, 450.0}) {
            SCOPED_TRACE(testing::Message() << kind.text.toStdString() << ' ' << kind.font << ' ' << width);
            const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0" + QByteArray(kind.font) +
                                   ";}}\\f0\\fs22 " + kind.word + "{\\pict\\pngblip\\picwgoal" +
                                   QByteArray::number(qRound(width * 20)) + "\\pichgoal200 " + png.toHex() + "}" +
                                   kind.word + "\\par}";
            Document doc;
            wp::PageSetupData page = doc.pageSetup();
            page.left = page.right = 40;  // room for the widest picture beside its text
            doc.setPageSetup(page);
            insert(doc, rtf);

            Recorder rec;
            {
                QPainter p(&rec);
                p.setRenderHint(QPainter::SmoothPixmapTransform);  // pictures off the pixel grid
                doc.paginator().paintPage(&p, 0);
            }
            const Recorder::Engine& drawn = rec.engine();
            // The transparent stand-in comes as an image too, before the picture drawn over it.
            ASSERT_FALSE(drawn.pictures.empty());
            const QRectF pict = drawn.pictures.back();
            EXPECT_NEAR(pict.width(), width, 0.05);
            double after = -1;
            for (const auto& [text, x] : drawn.texts)
                if (text == kind.text && x > pict.left()) after = x;
            EXPECT_NEAR(after, pict.right(), 0.5);

            // Printed, the text after the picture is as far from the text before it.
            const auto words = pdfWords(print(doc));
            ASSERT_EQ(words.size(), 1u);
            std::vector<Word> found;
            for (const Word& w : words[0])
                if (w.text == kind.text) found.push_back(w);
            ASSERT_EQ(found.size(), 2u);
            EXPECT_NEAR(found[1].xMin - found[0].xMax, width, 0.5);

            // The editor lays the line out at the screen's resolution.
            wp::WordContainer box;
            box.resize(900, 400);
            box.CreateObject();
            box.OleObject()->setPageSetup(page);
            box.OleObject()->Range().InsertFile(wptest::writeFile(dir_, QStringLiteral("shown.rtf"), rtf));
            box.DoVerb();
            QTextEdit* edit = box.editor()->textEdit();
            const QTextBlock block = edit->document()->firstBlock();
            edit->document()->documentLayout()->blockBoundingRect(block);  // lays it out
            ASSERT_GE(block.layout()->lineCount(), 1);
            const QTextLine line = block.layout()->lineAt(0);
            const int at = kind.text.size();
            EXPECT_NEAR((line.cursorToX(at + 1) - line.cursorToX(at)) * 72 / edit->logicalDpiX(), width, 0.5);
        }
}

TEST_F(Printed, HalfPointSizesAreLaidOutAndPrintedAtTheirOwnSize) {
    // 五号 (10.5 points) in 宋体, as bid documents are set, then 六号, 小六 and 七号.
    ProgramFonts fonts;
    Document doc;
    const QString sentence = QStringLiteral("本工程施工组织设计依据招标文件编制。");  // 18 ideographs
    QString text;
    for (int i = 0; i < 120; ++i) text += sentence + QLatin1Char('\r');
    doc.Range().InsertAfter(text);
    const double smaller[] = {7.5, 6.5, 5.5};
    for (const double size : smaller) {
        wp::Paragraph last = doc.Paragraphs().Last();
        last.Range().Font().SetSize(size);
        last.Range().InsertAfter(sentence + QLatin1Char('\r'));
    }
    // LibreOffice prints 46 of these lines on an A4 page with the default margins, 15.1 points
    // apart; a font rounded to 11 points gives 43.
    wp::Paginator& pages = doc.paginator();
    int onFirst = 0;
    for (QTextBlock b = doc.textDocument()->begin(); b.isValid() && pages.locate(b.position()).page == 0; b = b.next())
        ++onFirst;
    EXPECT_NEAR(onFirst, 46, 1);

    // An ideograph is an em wide: the printed line is 18 times its size.
    const auto words = pdfWords(print(doc));
    ASSERT_FALSE(words.empty());
    ASSERT_GE(words[0].size(), 2u);
    EXPECT_NEAR(words[0][0].xMax - words[0][0].xMin, 18 * 10.5, 0.1);
    EXPECT_NEAR(words[0][1].yMin - words[0][0].yMin, 15.1, 0.1);
    std::vector<double> widths;
    for (const Word& w : words.back())
        if (w.text == sentence) widths.push_back(w.xMax - w.xMin);
    ASSERT_GE(widths.size(), std::size(smaller));
    for (size_t k = 0; k < std::size(smaller); ++k)
        EXPECT_NEAR(widths[widths.size() - std::size(smaller) + k], 18 * smaller[k], 0.1) << smaller[k];
}
