// The generator on the engine, without widgets. Document texts read "\r" for a paragraph mark,
// "\f" for a next-page section break, "\a" for a table cell's mark and "\t" in the contents
// entries.
#include "app.h"
#include "bidgenerator.h"
#include "canvas.h"
#include "compoundfile.h"
#include "emf_record.h"
#include "fileformats.h"
#include "paginator.h"
#include "source.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextTable>
#include <gtest/gtest.h>

using namespace tenderkit;
using tenderkit::testing::MemorySource;
using tenderkit::testing::Node;

namespace {

// Maps the control characters to visible symbols, so expected texts and failure messages show each
// paragraph mark, break, cell mark and tab.
QString readable(QString t) {
    t.replace(QLatin1Char('\r'), QStringLiteral("⏎")).replace(QLatin1Char('\f'), QStringLiteral("↡"));
    t.replace(QLatin1Char('\a'), QStringLiteral("¤"));
    return t.replace(QLatin1Char('\t'), QStringLiteral("→"));
}

// A one-paragraph RTF section in its own font.
QByteArray rtfSection(const QString& text, const QString& font, double size) {
    // The ".rtf" name passed to toBytes selects the format, just as "bid.txt" later gives plain
    // text.
    wp::Document doc;
    doc.Range().InsertAfter(text);
    doc.Range().Font().SetName(font);
    doc.Range().Font().SetSize(size);
    return doc.toBytes(QStringLiteral("section.rtf"));
}

QStringList tempFiles(const QTemporaryDir& dir) {
    // Each test expects this to be empty after a run, which shows that the generator removed every
    // temporary file it made.
    return QDir(dir.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files);
}

// Bytes from wptest::compoundFile. Sections that begin with them are the ones the later tests
// expect to go through the external converter.
const QByteArray kCompound = wptest::compoundFile();

}  // namespace

TEST(ChapterNumeral, ChineseNumeralsAsTheChapterHeadingsUseThem) {
    // Ten and its multiples drop a leading one (10 gives 十), while 110 keeps it (一百一十). A gap of
    // zeros gives one 零, as in 101, 1005 and 10001.
    const std::pair<int, const char*> cases[] = {
        {1, "第 一 章"},           {10, "第 十 章"},          {11, "第 十一 章"},
        {19, "第 十九 章"},        {20, "第 二十 章"},        {21, "第 二十一 章"},
        {100, "第 一百 章"},       {101, "第 一百零一 章"},   {110, "第 一百一十 章"},
        {1005, "第 一千零五 章"},  {1010, "第 一千零一十 章"}, {10001, "第 一万零一 章"},
        {12345, "第 一万二千三百四十五 章"}, {20000, "第 二万 章"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(ChapterNumeral(n), QString::fromUtf8(text)) << n;
}

TEST(Generator, BuildsTheDocumentFromTheTree) {
    struct Case {
        const char* name;
        bool titleRoot;
        std::vector<Node> nodes;
        std::function<void(TBiaoShuInfo&)> settings;
        const char* text;  // the whole generated text, or nullptr
        std::function<void(wp::Document&, const BidGenerator&)> check;
    };
    // The cover's CRLF becomes a single paragraph mark, as the expected texts with a cover show.
    const QByteArray cover = "封面文字\r\n";
    const std::vector<Node> chapters = {
        {0, "概况", "甲\r\n"}, {1, "子节", "丙\r\n\r\n\r\n"}, {0, "方案", "乙"}};
    const auto noCover = [](wp::Document& doc, const BidGenerator& g) {
        EXPECT_FALSE(g.HasCover());
        EXPECT_TRUE(doc.firstPageNumber());
    };
    const auto withCover = [](wp::Document& doc, const BidGenerator& g) {
        EXPECT_TRUE(g.HasCover());
        EXPECT_FALSE(doc.firstPageNumber());
    };
    const Case cases[] = {
        {"chapters numbered, breaks only before later chapters, trailing blanks removed", false,
         chapters, nullptr,
         "目  录⏎第 一 章 概况→2⏎第 二 章 方案→3⏎↡第 一 章 概况⏎甲⏎丙⏎↡第 二 章 方案⏎乙⏎",
         [&](wp::Document& doc, const BidGenerator& g) {
             // The 标书标题 passed to the constructor becomes the header, and page numbers are
             // centred.
             noCover(doc, g);
             EXPECT_EQ(doc.headerText(), QStringLiteral("标书标题"));
             EXPECT_TRUE(doc.pageNumbers());
             EXPECT_EQ(doc.pageNumberAlignment(), wp::wdAlignPageNumberCenter);
             // Chapter headings: level-1 headings in the chapter font and alignment.
             const wp::Paragraph heading = doc.Paragraphs().Item(5);
             EXPECT_EQ(heading.Range().Text(), QStringLiteral("第 一 章 概况\r"));
             EXPECT_EQ(heading.Style(), wp::wdStyleHeading1);
             EXPECT_EQ(heading.Format().Alignment(), wp::wdAlignParagraphRight);
             EXPECT_EQ(heading.Range().Font().Name(), QStringLiteral("黑体"));
             EXPECT_EQ(heading.Range().Font().Size(), 16);
             EXPECT_NE(heading.Range().Font().Bold(), 0);
             // The paragraph after the heading returns to Normal, so the heading style does not
             // run on into the section text.
             EXPECT_EQ(doc.Paragraphs().Item(6).Style(), wp::wdStyleNormal);
             // The contents heading is centred and normal.
             EXPECT_EQ(doc.Paragraphs().Item(1).Style(), wp::wdStyleNormal);
             EXPECT_EQ(doc.Paragraphs().Item(1).Format().Alignment(), wp::wdAlignParagraphCenter);
         }},
        {"a title root stands for no section; a section never replaces the one before", true,
         {{0, "标书", "不用"}, {1, "概况", "甲"}, {2, "子节", "丙"}, {1, "方案", "乙"}}, nullptr,
         "目  录⏎第 一 章 概况→2⏎第 二 章 方案→3⏎↡第 一 章 概况⏎甲⏎丙⏎↡第 二 章 方案⏎乙⏎", noCover},
        {"a first section named 封面 is the cover", false,
         {{0, "封面", cover}, {0, "概况", "甲"}, {0, "方案", "乙"}}, nullptr,
         "封面文字⏎↡目  录⏎第 一 章 概况→3⏎第 二 章 方案→4⏎↡第 一 章 概况⏎甲⏎↡第 二 章 方案⏎乙⏎",
         withCover},
        {"a cover without contents adds no break and keeps the contents first", false,
         {{0, "封面", ""}, {0, "概况", "甲"}}, nullptr,
         "目  录⏎第 一 章 概况→2⏎↡第 一 章 概况⏎甲⏎", withCover},
        {"a later 封面 is an ordinary chapter", false, {{0, "概况", "甲"}, {0, "封面", cover}},
         nullptr, "目  录⏎第 一 章 概况→2⏎第 二 章 封面→3⏎↡第 一 章 概况⏎甲⏎↡第 二 章 封面⏎封面文字⏎⏎",
         noCover},
        {"no break where a chapter already starts a page; empty chapters keep their heading",
         false, {{0, "概况", "甲\f"}, {0, "方案", ""}, {0, "措施", "乙"}}, nullptr,
         "目  录⏎第 一 章 概况→2⏎第 二 章 方案→3⏎第 三 章 措施→4⏎↡第 一 章 概况⏎甲↡第 二 章 方案⏎↡"
         "第 三 章 措施⏎乙⏎",
         noCover},
        {"variables replaced in order, as whole words in any case", false,
         {{0, "概况", "本{项目}由{单位}承建，Name 与 NAME，Names 不换。"}},
         [](TBiaoShuInfo& s) {
             // "{项目}" is replaced first and brings in "{单位}", which the next variable then
             // replaces. "name" matches Name and NAME but not Names, giving "名 与 名，Names 不换".
             s.AddVariable("{项目}", "", "{单位}办公楼");
             s.AddVariable("{单位}", "", "雁禾公司");
             s.AddVariable("name", "", "名");
         },
         "目  录⏎第 一 章 概况→2⏎↡第 一 章 概况⏎本雁禾公司办公楼由雁禾公司承建，名 与 名，Names 不换。⏎",
         nullptr},
        {"AutoReplace off keeps the names", false, {{0, "概况", "本{项目}工程"}},
         [](TBiaoShuInfo& s) {
             s.AddVariable("{项目}", "", "办公楼");
             s.SetAutoReplace(false);
         },
         "目  录⏎第 一 章 概况→2⏎↡第 一 章 概况⏎本{项目}工程⏎", nullptr},
        {"SetDocFont off: sections keep their own font", false,
         {{0, "概况", rtfSection("正文", "楷体", 12)}}, nullptr, nullptr,
         [](wp::Document& doc, const BidGenerator&) {
             // The section's text is located by its characters, because its offset depends on the
             // contents and headings placed before it.
             const int at = int(doc.Range().Text().indexOf(QStringLiteral("正文")));
             EXPECT_EQ(doc.Range(at, at + 2).Font().Name(), QStringLiteral("楷体"));
             EXPECT_EQ(doc.Range(at, at + 2).Font().Size(), 12);
         }},
        {"SetDocFont on: sections take the document font", false,
         {{0, "概况", rtfSection("正文", "楷体", 12)}},
         [](TBiaoShuInfo& s) {
             s.SetSetDocFont(true);
             s.DocumentFont().SetName(QStringLiteral("仿宋"));
             s.DocumentFont().SetSize(14);
             s.DocumentFont().SetItalic(1);
         },
         nullptr,
         [](wp::Document& doc, const BidGenerator&) {
             const int at = int(doc.Range().Text().indexOf(QStringLiteral("正文")));
             EXPECT_EQ(doc.Range(at, at + 2).Font().Name(), QStringLiteral("仿宋"));
             EXPECT_EQ(doc.Range(at, at + 2).Font().Size(), 14);
             EXPECT_NE(doc.Range(at, at + 2).Font().Italic(), 0);
         }},
        {"custom paper size 41 sends width and height", false, {{0, "概况", "甲"}},
         [](TBiaoShuInfo& s) {
             // The assertions below show that size 41 gives wdPaperCustom, and that with
             // orientation 1 the 500 and 700 come back exchanged: 700 wide and 500 high.
             s.PageSetup().SetPaperSize(41);
             s.PageSetup().SetPageWidth(500);
             s.PageSetup().SetPageHeight(700);
             s.PageSetup().SetOrientation(1);
             s.PageSetup().SetLeftMargin(50);
         },
         nullptr,
         [](wp::Document& doc, const BidGenerator&) {
             EXPECT_EQ(doc.PageSetup().PaperSize(), wp::wdPaperCustom);
             EXPECT_DOUBLE_EQ(doc.PageSetup().PageWidth(), 700);
             EXPECT_DOUBLE_EQ(doc.PageSetup().PageHeight(), 500);
             EXPECT_DOUBLE_EQ(doc.PageSetup().LeftMargin(), 50);
         }},
        // The table follows its heading directly, as in other word processors: no empty
        // paragraph between them in the document, its RTF or its text.
        {"a section starting and ending with a table keeps it right after its heading", false,
         {{0, "设备", "{\\rtf1 \\trowd\\cellx1000\\cellx2000\\pard\\intbl A\\cell\\cell\\row}"},
          {0, "方案", "乙"}},
         nullptr, "目  录⏎第 一 章 设备→2⏎第 二 章 方案→3⏎↡第 一 章 设备⏎A¤¤↡第 二 章 方案⏎乙⏎",
         [](wp::Document& doc, const BidGenerator&) {
             // Exactly one table frame is counted, so the section's table was neither duplicated
             // nor split.
             int tables = 0;
             for (QTextFrame* f : doc.textDocument()->rootFrame()->childFrames())
                 tables += qobject_cast<QTextTable*>(f) != nullptr;
             EXPECT_EQ(tables, 1);
             const QByteArray rtf = doc.toBytes(QStringLiteral("bid.rtf"));
             // lastIndexOf skips the chapter's entry in the contents and finds the heading in the
             // body.
             const qsizetype heading = rtf.lastIndexOf("\\'c9\\'e8\\'b1\\'b8");  // its heading's name
             ASSERT_GT(heading, 0);
             const qsizetype table = rtf.indexOf("\\trowd", heading);
             ASSERT_GT(table, heading);
             // The lookahead keeps \pard and similar words from counting, so exactly one \par, the
             // heading's own, may come between the heading and \trowd.
             static const QRegularExpression par(QStringLiteral("\\\\par(?![a-z])"));
             EXPECT_EQ(QString::fromLatin1(rtf.mid(heading, table - heading)).count(par), 1);
             // In the plain-text export the heading line is followed directly by the cell text "A"
             // and a tab.
             EXPECT_TRUE(wp::decodeText(doc.toBytes(QStringLiteral("bid.txt")))
                             .contains(QStringLiteral("第 一 章 设备\r\nA\t\r\n")));
         }},
        {"A4 ignores width and height", false, {{0, "概况", "甲"}},
         [](TBiaoShuInfo& s) {
             s.PageSetup().SetPageWidth(500);
             s.PageSetup().SetPageHeight(700);
         },
         nullptr,
         [](wp::Document& doc, const BidGenerator&) {
             EXPECT_EQ(doc.PageSetup().PaperSize(), wp::wdPaperA4);
             // 595.3 by 841.9 points is the A4 size, 210 by 297 mm, whatever width and height were
             // set.
             EXPECT_NEAR(doc.PageSetup().PageWidth(), 595.3, 0.1);
             EXPECT_NEAR(doc.PageSetup().PageHeight(), 841.9, 0.1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        MemorySource src(c.nodes, c.titleRoot);
        // Every case gets the same chapter font and alignment, so the heading checks in the first
        // case have known values.
        src.settings().ChapterFont().SetName(QStringLiteral("黑体"));
        src.settings().ChapterFont().SetSize(16);
        src.settings().ChapterFont().SetBold(1);
        src.settings().SetChapterAlignment(wp::wdAlignParagraphRight);
        if (c.settings) c.settings(src.settings());
        BidGenerator g(src, dir.path(), QStringLiteral("标书标题"));
        std::vector<int> progress;
        g.Progress = [&](int at) { progress.push_back(at); };
        wp::Document doc;
        // Leftover text from an earlier run; each expected text also shows that Generate removes
        // it.
        doc.Range().InsertAfter(QStringLiteral("上次的结果"));
        g.Generate(doc);
        if (c.text) {
            EXPECT_EQ(readable(doc.Range().Text()).toStdString(), c.text);
        }
        if (c.check) c.check(doc, g);
        EXPECT_TRUE(doc.Saved());
        // The last report equals the node count. With a title root the first report is 2, because
        // no report is made for the root.
        EXPECT_EQ(progress.back(), int(c.nodes.size()));
        EXPECT_EQ(progress.front(), c.titleRoot ? 2 : 1);
        EXPECT_TRUE(tempFiles(dir).isEmpty()) << tempFiles(dir).join(' ').toStdString();
    }
}

TEST(Generator, AnEmfDrawingInASectionIsADrawingInTheDocumentItsRtfAndItsPages) {
    // A red drawing of 160 x 80 pixels, recorded as EMF and shown at 120 x 60 points.
    TEmfRecorder rec(QSize(160, 80));
    {
        TCanvas canvas(rec);
        canvas.Brush().SetColor(clRed);
        canvas.Pen().SetStyle(psClear);
        // The rectangle reaches past the 160 x 80 canvas on every side, so the fill covers all of
        // it.
        canvas.Rectangle(0, 0, 162, 82);
    }
    const QByteArray emf = rec.Finish();
    // \picwgoal2400 and \pichgoal1200 are in twips, twenty to a point: 2400 / 20 = 120 and 1200 /
    // 20 = 60 points.
    const QByteArray section = "{\\rtf1\\ansi\\ansicpg936 \\'cd\\'bc{\\*\\shppict{\\pict\\picw4233\\pich2117"
                               "\\picwgoal2400\\pichgoal1200\\emfblip\n" + emf.toHex() + "}}\\par}";
    QTemporaryDir dir;
    MemorySource src({{0, "总平面图", section}});
    BidGenerator g(src, dir.path(), QStringLiteral("标书标题"));
    wp::Document doc;
    g.Generate(doc);
    EXPECT_EQ(readable(doc.Range().Text()).toStdString(), "目  录⏎第 一 章 总平面图→2⏎↡第 一 章 总平面图⏎图/⏎");

    const QString rtf = dir.filePath(QStringLiteral("bid.rtf"));
    doc.SaveAs(rtf);
    QFile saved(rtf);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The saved RTF puts \emfblip before the size words and writes the EMF's bytes as hex. Only
    // the first 32 bytes are compared.
    EXPECT_TRUE(saved.readAll().contains("{\\pict\\emfblip\\picw4233\\pich2117\\picwgoal2400\\pichgoal1200\n" +
                                         emf.left(32).toHex()));

    // Its page: 120 x 60 points of red at 2 dots per point.
    wp::Paginator& pages = doc.paginator();
    // The drawing is in the only chapter and nothing follows it, so it is on the last page.
    const int page = pages.pageCount() - 1;
    QImage img(int(pages.bodyWidth() * 2), int(pages.bodyHeight() * 2), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.scale(2, 2);
        pages.paintPage(&p, page);
    }
    int red = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == qRgb(255, 0, 0)) ++red;
    // 120 x 60 points at 2 dots per point gives 240 x 120 red pixels. The allowance of 240 * 4
    // permits about four rows of edge difference.
    EXPECT_NEAR(red, 240 * 120, 240 * 4);

    // Printed, the drawing is an image on the last page of the PDF.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("bid.pdf")));
    doc.PrintOut(printer);
    QFile pdf(dir.filePath(QStringLiteral("bid.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // A PDF image object shows that the drawing reached the printer as an image.
    EXPECT_TRUE(pdf.readAll().contains("/Subtype /Image"));
}

TEST(Generator, UnreadableSectionsAreMarkedAndListedWhileTheRunGoesOn) {
    QTemporaryDir dir;
    // With an unusable PATH and an empty program folder no converter can be found, so the compound
    // section cannot be read.
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    platform::setProgramFolder(dir.path());  // no converter there
    MemorySource src({{0, "概况", "甲"},
                      {1, "旧节", kCompound},
                      {1, "坏节", "{\\rtf1 " + QByteArray(600, '{')},
                      {0, "方案", "乙"}});
    BidGenerator g(src, dir.path(), QStringLiteral("标书标题"));
    wp::Document doc;
    g.Generate(doc);
    // The environment is restored before any ASSERT, because a failing ASSERT ends the test early.
    qputenv("PATH", oldPath);
    platform::setProgramFolder(QString());

    const QString text = doc.Range().Text();
    ASSERT_EQ(g.Unreadable().size(), 2u);
    EXPECT_EQ(g.Unreadable()[0].title, QStringLiteral("旧节"));
    EXPECT_TRUE(g.Unreadable()[0].reason.contains(QStringLiteral("LibreOffice")));
    // The reason must not show the program folder's path.
    EXPECT_FALSE(g.Unreadable()[0].reason.contains(dir.path())) << g.Unreadable()[0].reason.toStdString();
    EXPECT_TRUE(g.Unreadable()[1].reason.contains(QStringLiteral("嵌套过深")));
    const QString first = QStringLiteral("【无法读取的节“旧节”：") + g.Unreadable()[0].reason + QStringLiteral("】");
    const QString second = QStringLiteral("【无法读取的节“坏节”：") + g.Unreadable()[1].reason + QStringLiteral("】");
    // Each in a paragraph of its own, in place, in red.
    EXPECT_TRUE(text.contains(QStringLiteral("甲\r") + first + QStringLiteral("\r") + second + QStringLiteral("\r")))
        << readable(text).toStdString();
    const int at = int(text.indexOf(first));
    EXPECT_EQ(doc.Range(at, at + 1).Font().ColorIndex(), 6);
    // The run goes on after both failures, and the second chapter still ends the document.
    EXPECT_TRUE(text.endsWith(QStringLiteral("第 二 章 方案\r乙\r")));
    const QString message = UnreadableSectionsMessage(g.Unreadable());
    // The single message names both sections.
    EXPECT_TRUE(message.contains(QStringLiteral("“旧节”")) && message.contains(QStringLiteral("“坏节”")));
    EXPECT_TRUE(tempFiles(dir).isEmpty());
}

TEST(Generator, AnEngineErrorEndsTheRunAndLeavesNoTemporaryFile) {
    QTemporaryDir dir;
    MemorySource src({{0, "概况", "甲"}, {0, "方案", "乙"}});
    src.settings().SetSetDocFont(true);
    src.settings().DocumentFont().SetSize(2000);  // the engine refuses this size
    BidGenerator g(src, dir.path(), QStringLiteral("标书标题"));
    wp::Document doc;
    // The engine's error passes out of Generate uncaught, yet the temporary file is still removed
    // as the error unwinds.
    EXPECT_THROW(g.Generate(doc), wp::WordError);
    EXPECT_TRUE(tempFiles(dir).isEmpty());
}

// The generation window's document is generated into again and again: a run keeps nothing of
// the runs before it, neither their undo steps nor the layout kept for their tables, and like
// an opened document the result has nothing to undo while edits to it can be undone.
TEST(Generator, GeneratingIntoTheSameDocumentAgainKeepsNothingOfTheRunBefore) {
    QTemporaryDir dir;
    // Twenty bordered rows, used by two sections, give the paginator two tables to keep.
    QByteArray table = "{\\rtf1\\ansi\\pard\\plain rows\\par";
    for (int r = 0; r < 20; ++r)
        table += "\\trowd\\clbrdrt\\brdrs\\cellx3000\\cellx6000\\pard\\intbl " + QByteArray::number(r) +
                 "\\cell x\\cell\\row";
    table += "\\pard\\plain end\\par}";
    MemorySource src({{0, "概况", "甲"}, {1, "设备", table}, {0, "方案", table}});
    BidGenerator g(src, dir.path(), QStringLiteral("标书标题"));
    wp::Document doc;
    g.Generate(doc);
    const QString text = doc.Range().Text();
    // A generated document starts with no undo steps, like an opened one.
    EXPECT_EQ(doc.textDocument()->availableUndoSteps(), 0);
    EXPECT_EQ(doc.paginator().keptTables(), 2);
    doc.Paragraphs().Last().Range().InsertAfter(QStringLiteral("补"));
    // One edit gives exactly one undo step, so undo still works after generation.
    EXPECT_EQ(doc.textDocument()->availableUndoSteps(), 1);
    // Three more runs must give the same text, no undo steps and still two kept tables, not two
    // more for each run.
    for (int run = 0; run < 3; ++run) g.Generate(doc);
    EXPECT_EQ(doc.Range().Text(), text);
    EXPECT_EQ(doc.textDocument()->availableUndoSteps(), 0);
    EXPECT_EQ(doc.paginator().keptTables(), 2);
}

TEST(Generator, BinarySectionsAreConvertedInOneConverterRun) {
    QTemporaryDir dir;
    // The program folder is the test folder, so the script named soffice written there is the
    // converter that gets run.
    platform::setProgramFolder(dir.path());
    // The stand-in converts every input named on its command line, except one marked bad, and
    // counts its runs.
    const QString stand = QDir(dir.path()).filePath(QStringLiteral("soffice"));
    {
        QFile f(stand);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script appends "run" for each time it starts, takes the folder after --outdir, and
        // for each .doc argument writes an RTF holding its last four bytes, skipping any input
        // that contains "bad".
        f.write("#!/bin/sh\n"
                "echo run >> \"${0%/*}/runs.txt\"\n"
                "out=''; prev=''\n"
                "for a in \"$@\"; do [ \"$prev\" = --outdir ] && out=\"$a\"; prev=\"$a\"; done\n"
                "for a in \"$@\"; do case \"$a\" in *.doc)\n"
                "  base=${a##*/}; base=${base%.doc}\n"
                "  grep -q bad \"$a\" && continue\n"
                "  printf '{\\\\rtf1\\\\ansi converted %s\\\\par}' \"$(tail -c 4 \"$a\")\" > \"$out/$base.rtf\";;\n"
                "esac; done\n");
        f.close();
        // Without the owner's execute permission the script could not be started.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Each section is the compound bytes plus a four-byte tag that comes back in the converted
    // text. 概况 and 方案 carry the same bytes.
    MemorySource src({{0, "概况", kCompound + "AAA1"},
                      {1, "甲节", kCompound + "BBB2"},
                      {1, "坏节", kCompound + "bad3"},
                      {0, "方案", kCompound + "AAA1"}});
    BidGenerator g(src, dir.path(), QStringLiteral("标书标题"));
    wp::Document doc;
    g.Generate(doc);
    platform::setProgramFolder(QString());

    QFile runs(QDir(dir.path()).filePath(QStringLiteral("runs.txt")));
    ASSERT_TRUE(runs.open(QIODevice::ReadOnly));
    // One line means a single converter run handled all four binary sections.
    EXPECT_EQ(runs.readAll(), QByteArray("run\n"));
    const QString text = doc.Range().Text();
    // Converted sections appear in tree order, and the bad one is marked where its text would be.
    EXPECT_TRUE(text.contains(QStringLiteral("第 一 章 概况\rconverted AAA1\rconverted BBB2\r【无法读取的节“坏节”：")))
        << readable(text).toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("第 二 章 方案\rconverted AAA1\r"))) << readable(text).toStdString();
    ASSERT_EQ(g.Unreadable().size(), 1u);
    // The reason for the bad section says that no output was produced.
    EXPECT_TRUE(g.Unreadable()[0].reason.contains(QStringLiteral("没有生成"))) << g.Unreadable()[0].reason.toStdString();
    EXPECT_TRUE(tempFiles(dir).isEmpty());
}

