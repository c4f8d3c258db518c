// Tables: read from RTF as LibreOffice and Word write them, kept in the model, written back as
// tables, exported as text, found and replaced in, inserted into other documents.
#include "fileformats.h"
#include "paginator.h"
#include "testfiles.h"
#include "textops.h"
#include "wordproc.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <tuple>

using wp::Document;

namespace {
const QByteArray kHead =
    "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
    "{\\f1\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\n";

// LibreOffice's form: padding words instead of \trgaph, every border on every cell, a header
// row whose first cell spans two columns (one wider cell), a vertical merge, a minimum height.
const QByteArray kLibreOffice = kHead +
    "\\pard\\plain before\\par"
    "\\trowd\\trql\\trleft0\\trhdr\\trrh400\\trpaddl108\\trpaddr108\\trpaddfl3\\trpaddfr3"
    "\\clbrdrt\\brdrs\\brdrw10\\brdrcf1\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
    "\\clbrdrr\\brdrs\\brdrw10\\cellx4000"
    "\\clbrdrt\\brdrs\\brdrw20\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
    "\\clbrdrr\\brdrs\\brdrw10\\cellx6000"
    "\\pard\\plain\\intbl\\qc{\\f1\\b \\'d0\\'f2\\'ba\\'c5}\\cell"
    "\\pard\\plain\\intbl{\\f1 \\'c3\\'fb\\'b3\\'c6}\\cell\\row"
    "\\trowd\\trql\\trleft0\\trpaddl108\\trpaddr108"
    "\\clvmgf\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrnone\\cellx2000"
    "\\clbrdrl\\brdrs\\brdrw10\\cellx4000\\cellx6000"
    "\\pard\\plain\\intbl 1\\cell\\pard\\plain\\intbl{\\f1 \\'cd\\'da\\'bb\\'fa}\\cell"
    "\\pard\\plain\\intbl{\\f1 \\'cc\\'a8}\\par\\pard\\plain\\intbl 2\\cell\\row"
    "\\trowd\\trql\\trleft0\\trpaddl0\\trpaddr0"  // newer: the padding per cell
    "\\clvmrg\\clbrdrl\\brdrs\\brdrw10\\clpadfl3\\clpadl57\\cellx2000\\clpadfr3\\clpadr57\\cellx4000\\cellx6000"
    "\\pard\\plain\\intbl\\cell\\pard\\plain\\intbl{\\f1 \\'b5\\'f5\\'b3\\'b5}\\cell"
    "\\pard\\plain\\intbl{\\f1 \\'cc\\'a8}\\cell\\row"
    "\\pard\\plain after\\par}";

// Word's form: the row definition again in a group before \row, \trgaph with a negative
// \trleft, the old horizontal merge (\clmgf, \clmrg), and a nested table in the last cell.
const QByteArray kWord = kHead +
    "\\trowd \\irow0\\irowband0\\trgaph108\\trleft-108\\trbrdrt\\brdrs\\brdrw10 "
    "\\clvertalt\\clbrdrt\\brdrs\\brdrw10 \\clbrdrb\\brdrs\\brdrw10 \\clmgf\\cellx2000"
    "\\clbrdrt\\brdrs\\brdrw10 \\clmrg\\cellx4000\\clbrdrt\\brdrs\\brdrw10 \\cellx6000"
    "\\pard\\plain \\ltrpar\\ql\\intbl {\\f1 \\'ba\\'cf}{\\cell }{\\cell }"
    "\\pard\\plain\\intbl\\itap2 n1\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}"
    "\\pard\\plain\\intbl\\itap1 x\\cell"
    "{\\trowd \\irow0\\trgaph108\\trleft-108\\clbrdrt\\brdrs\\brdrw10 \\clmgf\\cellx2000"
    "\\clbrdrt\\brdrs\\brdrw10 \\clmrg\\cellx4000\\clbrdrt\\brdrs\\brdrw10 \\cellx6000\\row }"
    "\\pard\\plain\\itap0 tail\\par}";

class Tables : public wptest::RtfFiles {};
using wptest::rtfText;

QList<QTextTable*> tablesOf(const Document& doc) {
    QList<QTextTable*> out;
    for (QTextFrame* f : doc.textDocument()->rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(f)) out << t;
    return out;
}

QString cellText(const QTextTable* t, int row, int col) {
    const QTextTableCell c = t->cellAt(row, col);
    QTextCursor cur = c.firstCursorPosition();
    cur.setPosition(c.lastPosition(), QTextCursor::KeepAnchor);
    return cur.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('|'));
}

std::array<double, 4> borders(const QTextTable* t, int row, int col) {
    const QTextTableCellFormat f = t->cellAt(row, col).format().toTableCellFormat();
    return {f.topBorder(), f.leftBorder(), f.bottomBorder(), f.rightBorder()};
}
}  // namespace

TEST_F(Tables, LibreOfficeTableKeepsCellsMergesBordersAndHeaderThroughOurRtf) {
    auto doc = open(kLibreOffice);
    auto back = reopen(*doc);
    for (Document* d : {doc.get(), back.get()}) {
        const auto tables = tablesOf(*d);
        ASSERT_EQ(tables.size(), 1);
        const QTextTable* t = tables[0];
        ASSERT_EQ(t->rows(), 3);
        ASSERT_EQ(t->columns(), 3);  // edges 2000, 4000, 6000
        const auto widths = t->format().columnWidthConstraints();
        ASSERT_EQ(widths.size(), 3);
        for (const QTextLength& w : widths) EXPECT_DOUBLE_EQ(w.rawValue(), 2000 / 15.0);  // pixels
        EXPECT_EQ(t->format().headerRowCount(), 1);
        // Header: one cell over two columns, then one.
        EXPECT_EQ(t->cellAt(0, 0).columnSpan(), 2);
        EXPECT_EQ(cellText(t, 0, 0), QStringLiteral("序号"));
        EXPECT_EQ(cellText(t, 0, 2), QStringLiteral("名称"));
        EXPECT_DOUBLE_EQ(t->cellAt(0, 0).format().doubleProperty(wp::kRowHeight), 400 / 15.0);
        EXPECT_EQ(borders(t, 0, 2), (std::array<double, 4>{20 / 15.0, 10 / 15.0, 10 / 15.0, 10 / 15.0}));
        // The first column's cell spans rows 2 and 3; its bottom border is off.
        EXPECT_EQ(t->cellAt(1, 0).rowSpan(), 2);
        EXPECT_EQ(t->cellAt(2, 0).row(), 1);
        EXPECT_EQ(borders(t, 1, 0), (std::array<double, 4>{0, 10 / 15.0, 0, 0}));
        EXPECT_EQ(cellText(t, 1, 2), QStringLiteral("台|2"));
        EXPECT_EQ(cellText(t, 2, 1), QStringLiteral("吊车"));
        EXPECT_DOUBLE_EQ(t->cellAt(2, 1).format().toTableCellFormat().leftPadding(), 57 / 15.0);
        // Formats inside cells.
        QTextCursor c(d->textDocument());
        c.setPosition(t->cellAt(0, 0).firstPosition() + 1);
        EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
        EXPECT_EQ(c.blockFormat().alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        EXPECT_EQ(c.charFormat().fontFamilies().toStringList().value(0), QStringLiteral("宋体"));
        // Positions: each cell's mark counts one and reads as the word processor's cell mark.
        EXPECT_EQ(d->Range().Text(),
                  QStringLiteral("before\r序号\a名称\a1\a挖机\a台\r2\a吊车\a台\aafter\r"));
    }
    // The table is written as a table.
    const QByteArray rtf = wp::writeRtf(*doc);
    EXPECT_EQ(rtf.count("\\trowd"), 3);
    EXPECT_EQ(rtf.count("\\row"), 3);
    EXPECT_EQ(rtf.count("\\trhdr"), 1);
    EXPECT_EQ(rtf.count("\\clvmgf"), 1);
    EXPECT_EQ(rtf.count("\\clvmrg"), 1);
    EXPECT_TRUE(rtf.contains("\\trrh400"));
    EXPECT_TRUE(rtf.contains("\\clbrdrt\\brdrs\\brdrw20"));
}

TEST_F(Tables, WordTableWithOldMergesAndANestedTableKeepsEveryText) {
    auto doc = open(kWord);
    auto back = reopen(*doc);
    for (Document* d : {doc.get(), back.get()}) {
        const auto tables = tablesOf(*d);
        ASSERT_EQ(tables.size(), 1);
        const QTextTable* t = tables[0];
        ASSERT_EQ(t->rows(), 1);
        ASSERT_EQ(t->columns(), 2);  // the merged pair is one cell
        EXPECT_DOUBLE_EQ(t->format().doubleProperty(wp::kTableLeft), -108 / 15.0);
        EXPECT_DOUBLE_EQ(t->format().columnWidthConstraints().value(0).rawValue(), 4108 / 15.0);
        EXPECT_DOUBLE_EQ(t->cellAt(0, 0).format().toTableCellFormat().leftPadding(), 108 / 15.0);
        EXPECT_EQ(cellText(t, 0, 0), QStringLiteral("合"));
        // The nested table flattens into the outer cell, tab-separated, in reading order.
        EXPECT_EQ(cellText(t, 0, 1), QStringLiteral("n1|x"));
        EXPECT_EQ(d->Range().Text(), QStringLiteral("\r合\an1\rx\atail\r"));
    }
}

TEST_F(Tables, BadTableInputIsReadAsWellAsItCanAndKeepsEveryWord) {
    struct Case {
        const char* name;
        QByteArray body;
        const char* text;  // the whole text read
        int columns;
    };
    QByteArray manyEdges = "\\trowd";
    for (int i = 1; i <= 300; ++i) manyEdges += "\\cellx" + QByteArray::number(i * 7);
    manyEdges += "\\pard\\intbl";
    for (int i = 1; i <= 300; ++i) manyEdges += i == 300 ? " z\\cell" : "\\cell";
    manyEdges += "\\row";
    const Case cases[] = {
        {"no cellx", "\\pard\\intbl a\\cell b\\cell\\row", "\ra\ab\aend\r", 2},
        {"more cells than widths", "\\trowd\\cellx1000\\pard\\intbl a\\cell b\\cell c\\cell\\cell\\row",
         "\ra\ab\ac\aend\r", 3},
        {"edges out of order", "\\trowd\\cellx3000\\cellx1000\\cellx-50\\pard\\intbl a\\cell b\\cell c\\cell\\row",
         "\ra\rb\rc\aend\r", 1},
        {"huge edge", "\\trowd\\cellx99999999\\pard\\intbl a\\cell\\row", "\ra\aend\r", 1},
        {"merge with nothing above", "\\trowd\\clvmrg\\cellx1000\\clmrg\\cellx2000\\pard\\intbl a\\cell b\\cell\\row",
         "\ra\rb\aend\r", 1},
        {"row never ended", "\\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\par", "\ra\ab\aend\r", 2},
        {"many edges", manyEdges, "", -1},
    };
    for (const Case& c : cases) {
        auto doc = open(kHead + c.body + "\\pard\\plain end\\par}");
        const QString text = doc->Range().Text();
        if (c.columns < 0) {
            EXPECT_TRUE(text.contains(QStringLiteral("z\a"))) << c.name;
            EXPECT_LE(tablesOf(*doc).value(0)->columns(), wp::kMaxTableColumns) << c.name;
            continue;
        }
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.name;
        ASSERT_EQ(tablesOf(*doc).size(), 1) << c.name;
        EXPECT_EQ(tablesOf(*doc)[0]->columns(), c.columns) << c.name;
        EXPECT_EQ(reopen(*doc)->Range().Text(), text) << c.name;
    }
}

TEST_F(Tables, TextExportSeparatesCellsByTabsAndRowsByParagraphs) {
    auto doc = open(kLibreOffice);
    const QString name = dir_.filePath(QStringLiteral("out.txt"));
    doc->SaveAs(name);
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(wp::decodeText(f.readAll()),
              QStringLiteral("before\r\n序号\t名称\r\n1\t挖机\t台\r\n2\r\n\t吊车\t台\r\nafter\r\n"));
}

// A row's last column merged down from above: the row ends with its last cell of its own, in
// the text, the text export and the RTF, however the cells are looked up.
TEST_F(Tables, ARowWhoseLastColumnIsMergedDownEndsWithItsLastOwnCell) {
    const QByteArray rtf = kHead +
        "\\trowd\\cellx4000\\clvmgf\\cellx6000"
        "\\pard\\plain\\intbl A\\cell\\pard\\plain\\intbl C\\cell\\row"
        "\\trowd\\cellx2000\\cellx4000\\clvmrg\\cellx6000"
        "\\pard\\plain\\intbl D\\cell\\pard\\plain\\intbl E\\cell\\pard\\plain\\intbl\\cell\\row"
        "\\trowd\\cellx2000\\cellx4000\\cellx6000"
        "\\pard\\plain\\intbl F\\cell\\pard\\plain\\intbl G\\cell\\pard\\plain\\intbl H\\cell\\row"
        "\\pard\\plain after\\par}";
    auto doc = open(rtf);
    auto back = reopen(*doc);
    for (Document* d : {doc.get(), back.get()}) {
        const auto tables = tablesOf(*d);
        ASSERT_EQ(tables.size(), 1);
        EXPECT_EQ(tables[0]->cellAt(0, 0).columnSpan(), 2);
        EXPECT_EQ(tables[0]->cellAt(0, 2).rowSpan(), 2);
        EXPECT_EQ(d->Range().Text(), QStringLiteral("\rA\aC\aD\aE\aF\aG\aH\aafter\r"));
        EXPECT_EQ(wp::writeText(d->textDocument()), QByteArray("\r\nA\tC\r\nD\tE\r\nF\tG\tH\r\nafter\r\n"));
        const QByteArray out = wp::writeRtf(*d);
        EXPECT_EQ(out.count("\\trowd"), 3);
        EXPECT_EQ(out.count("\\clvmgf"), 1);
        EXPECT_EQ(out.count("\\clvmrg"), 1);
    }
}

TEST_F(Tables, VariablesInCellsAreReplacedAndInsertFileCarriesTheTable) {
    const QString section = file(kHead +
        "\\pard\\plain " + rtfText(QStringLiteral("{项目}")) + "\\par"
        "\\trowd\\clbrdrb\\brdrs\\cellx3000\\cellx6000\\pard\\intbl " + rtfText(QStringLiteral("{项目}")) +
        "\\cell " + rtfText(QStringLiteral("{单位}")) + "\\cell\\row"
        "\\pard\\plain x\\par}");
    Document doc;
    doc.Range().InsertAfter(QStringLiteral("标题\r尾\r"));
    wp::Range at = doc.Paragraphs().Item(2).Range();
    at.SetEnd(at.Start());
    at.InsertFile(section);
    // The range spans what came in, the table included.
    // (The file's last mark stays out: its last paragraph joins the one it went into.)
    EXPECT_EQ(at.Text(), QStringLiteral("{项目}\r{项目}\a{单位}\ax"));
    EXPECT_EQ(doc.Range().Text(), QStringLiteral("标题\r{项目}\r{项目}\a{单位}\ax尾\r\r"));
    ASSERT_EQ(tablesOf(doc).size(), 1);
    EXPECT_TRUE(doc.Range().Find().Execute(QStringLiteral("{项目}"), false, true, false, false, false,
                                           true, QStringLiteral("新建办公楼工程"), wp::wdReplaceAll));
    EXPECT_TRUE(doc.Range().Find().Execute(QStringLiteral("{单位}"), false, true, false, false, false,
                                           true, QStringLiteral("某建设公司"), wp::wdReplaceAll));
    EXPECT_EQ(doc.Range().Text(),
              QStringLiteral("标题\r新建办公楼工程\r新建办公楼工程\a某建设公司\ax尾\r\r"));
    const QTextTable* t = tablesOf(doc)[0];
    EXPECT_EQ(cellText(t, 0, 1), QStringLiteral("某建设公司"));
    EXPECT_DOUBLE_EQ(t->cellAt(0, 0).format().toTableCellFormat().bottomBorder(), 10 / 15.0);
    // A match never reaches over a cell's edge.
    EXPECT_FALSE(doc.Range().Find().Execute(QStringLiteral("工程\a某"), false, false, false, false,
                                            false, true, QString(), wp::wdReplaceAll));
    // Putting "" into the whole range leaves one empty paragraph and no table.
    doc.Range().SetText(QString());
    EXPECT_EQ(doc.Range().Text(), QStringLiteral("\r"));
    EXPECT_TRUE(tablesOf(doc).isEmpty());
}

// The paginator keeps each table's placement to move it when text before it changes; a
// document used again and again (the generation window's) must not keep those of tables gone.
TEST_F(Tables, ThePaginatorKeepsPlacementsOnlyOfTablesStillInTheDocument) {
    QByteArray rows;
    for (int r = 0; r < 30; ++r)
        rows += "\\trowd\\clbrdrt\\brdrs\\cellx3000\\cellx6000\\pard\\intbl r" + QByteArray::number(r) +
                "\\cell c\\cell\\row";
    const QString section = file(kHead + "\\pard\\plain text\\par" + rows + "\\pard\\plain end\\par}");
    const QString single = file(kHead + rows + "\\pard\\plain\\par}");
    // Three sections the generator's way: each file into the last paragraph, the pages looked at.
    auto generate = [&](Document& doc) {
        doc.Range().SetText(QString());
        for (int k = 0; k < 3; ++k) {
            doc.Paragraphs().Last().Range().InsertAfter(QStringLiteral("第%1节\r").arg(k + 1));
            doc.Paragraphs().Last().Range().InsertFile(section);
            doc.Paragraphs().Last().Range().Information(wp::wdFirstCharacterLineNumber);
        }
    };
    const std::vector<std::tuple<const char*, std::function<void(Document&)>, qsizetype>> cases = {
        {"generated again and again",
         [&](Document& doc) {
             for (int round = 0; round < 20; ++round) {
                 generate(doc);
                 doc.paginator().pageCount();
             }
         },
         3},
        {"the middle table deleted",
         [&](Document& doc) {
             const QTextTable* t = tablesOf(doc)[1];
             doc.Range(t->firstPosition() - 1, t->lastPosition() + 1).Delete();
         },
         2},
        {"another document opened", [&](Document& doc) { doc.Open(single); }, 1},
        {"all text removed", [&](Document& doc) { doc.Range().SetText(QString()); }, 0},
    };
    for (const auto& [name, action, kept] : cases) {
        Document doc;
        generate(doc);
        doc.paginator().pageCount();
        ASSERT_EQ(doc.paginator().keptTables(), 3) << name;
        ASSERT_EQ(tablesOf(doc).size(), 3) << name;
        action(doc);
        ASSERT_EQ(tablesOf(doc).size(), kept) << name;
        EXPECT_GE(doc.paginator().pageCount(), 1) << name;
        EXPECT_EQ(doc.paginator().keptTables(), kept) << name;
    }
}

// Sections with tables appended one by one in the generator's order: the edit block the engine
// keeps open between the calls changes nothing the text, the pages or the RTF show, against
// the same document closed after every call; an edit before the tables closes it on the way.
TEST_F(Tables, ABidBuiltSectionBySectionReadsLaysOutAndWritesAsIfEveryCallWereSettled) {
    auto tableRows = [](int rows, bool header) {
        QByteArray out;
        for (int r = 0; r < rows; ++r) {
            out += "\\trowd\\trgaph108";
            if (header && r == 0) out += "\\trhdr";
            out += "\\clbrdrb\\brdrs\\brdrw10\\cellx3000";
            out += r % 5 == 1 ? "\\clvmgf\\cellx6000" : r % 5 == 0 ? "\\cellx6000" : "\\clvmrg\\cellx6000";
            out += "\\pard\\plain\\intbl " + rtfText(QStringLiteral("第%1行{项目}").arg(r)) + "\\cell";
            out += "\\pard\\plain\\intbl " + rtfText(QStringLiteral("合并")) + "\\cell\\row\n";
        }
        return out;
    };
    const QByteArray prose = "\\pard\\plain " + rtfText(QStringLiteral("本工程{项目}施工组织设计。")) + "\\par\n";
    const QString sections[3] = {
        file(kHead + prose + tableRows(40, true) + "\\pard\\plain\\par}"),
        file(kHead + tableRows(3, false) + "\\pard\\plain " + rtfText(QStringLiteral("表后{项目}")) + "\\par}"),
        file(kHead + prose + prose + "\\pard\\plain\\par}"),
    };
    auto build = [&](bool settleEach, std::vector<int>& info) {
        auto doc = std::make_unique<Document>();
        // After every call: where the document's end lies, as the pages have it then.
        auto step = [&] {
            if (settleEach) doc->settle();
            const wp::Paginator::Location end = doc->paginator().locate(doc->heldDocument()->characterCount() - 1);
            info.insert(info.end(), {end.page, end.line, int(end.y * 100)});
        };
        for (int i = 0; i < 7; ++i) {
            if (i > 0) {
                wp::Range last = doc->Paragraphs().Last().Range();
                const int line = last.Information(wp::wdFirstCharacterLineNumber);
                const int column = last.Information(wp::wdFirstCharacterColumnNumber);
                info.insert(info.end(), {line, column, doc->paginator().pageCount()});
                if (!(line == 1 && column == 1)) last.InsertBreak(wp::wdSectionBreakNextPage);
                step();
            }
            wp::Paragraph heading = doc->Paragraphs().Last();
            heading.Range().Font().SetSize(16);
            step();
            heading.Format().SetAlignment(1);
            step();
            heading.Range().InsertAfter(QStringLiteral("第 %1 章").arg(i + 1));
            step();
            heading.SetStyle(-2);
            step();
            info.push_back(heading.Range().Text().size());
            doc->Paragraphs().Last().Range().InsertAfter(QStringLiteral("\r"));
            step();
            doc->Paragraphs().Last().Range().InsertFile(sections[i % 3]);
            step();
            if (i % 3 == 1) {
                // Edits to the paragraph after the table, with one after it whose place shows them.
                doc->Paragraphs().Last().Range().InsertAfter(QStringLiteral("\r"));
                step();
                const int at = doc->Paragraphs().Item(doc->Paragraphs().Count() - 1).Range().Start();
                doc->Range(at, at).InsertAfter(QString(60, QChar(0x5B57)));
                step();
                doc->Range(at, at + 1).Font().SetSize(30);
                step();
                doc->Range(at, at).InsertBreak(wp::wdSectionBreakNextPage);
                step();
            }
            if (i == 1 && !settleEach) {
                // Qt's frame tree is rebuilt later, once.
                EXPECT_LT(doc->heldDocument()->rootFrame()->childFrames().size(), 3);
            }
            if (i == 4) {
                doc->Range(0, 0).InsertAfter(QStringLiteral("前言\r"));
                step();
            }
        }
        doc->Range().Find().Execute(QStringLiteral("{项目}"), false, true, false, false, false, true,
                                    QStringLiteral("某大厦"), wp::wdReplaceAll);
        return doc;
    };
    std::vector<int> heldInfo, settledInfo;
    auto held = build(false, heldInfo);
    auto settled = build(true, settledInfo);
    EXPECT_EQ(heldInfo, settledInfo);
    EXPECT_EQ(tablesOf(*held).size(), 5);
    EXPECT_EQ(held->Range().Text(), settled->Range().Text());
    EXPECT_EQ(wp::writeRtf(*held), wp::writeRtf(*settled));
    ASSERT_EQ(held->paginator().pageCount(), settled->paginator().pageCount());
    EXPECT_GT(held->paginator().pageCount(), 7);
    for (int pos = 0; pos < held->textDocument()->characterCount(); pos += 3) {
        const wp::Paginator::Location a = held->paginator().locate(pos), b = settled->paginator().locate(pos);
        EXPECT_EQ(std::tie(a.page, a.line, a.column, a.y), std::tie(b.page, b.line, b.column, b.y)) << pos;
    }
}

namespace {
struct Word {
    int page;
    QRectF box;
    QString text;
};

// Words of a PDF with their boxes in points.
std::vector<Word> pdfWords(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    std::vector<Word> out;
    int page = -1;
    static const QRegularExpression tag(QStringLiteral(
        "<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        out.push_back(Word{page, QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                        QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                           m.captured(5)});
    }
    return out;
}

// Heights (points) of the horizontal rules across [x0, x1] on a page rendered at 144 dpi.
std::vector<double> pdfRules(const QString& pdf, int page, double x0, double x1) {
    const QString base = pdf + QStringLiteral("-page");
    QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("144"),
                                                   QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                                   QStringLiteral("-f"), QString::number(page + 1),
                                                   QStringLiteral("-l"), QString::number(page + 1), pdf, base});
    const QImage img = QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
    std::vector<double> rules;
    const int a = int(x0 * 2) + 4, b = int(x1 * 2) - 4;
    for (int y = 0; y < img.height(); ++y) {
        int dark = 0;
        for (int x = a; x < b; ++x) dark += qGray(img.pixel(x, y)) < 160;
        if (dark > (b - a) * 9 / 10 && (rules.empty() || y / 2.0 - rules.back() > 1)) rules.push_back(y / 2.0);
    }
    return rules;
}
}  // namespace

TEST_F(Tables, AGeneratedBidPrintsEveryCellInsideItsBordersWithTheHeaderOnEachPage) {
    // A section: a header row, forty rows, one of them taller than a page.
    QByteArray rtf = kHead + "\\pard\\plain " + rtfText(QStringLiteral("设备表")) + "\\par";
    const char* widths[] = {"\\cellx1500", "\\cellx5000", "\\cellx8000"};
    auto row = [&](const QStringList& cells, bool header) {
        rtf += "\\trowd\\trgaph108\\trleft-108";
        if (header) rtf += "\\trhdr";
        for (const char* w : widths)
            rtf += QByteArray("\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
                              "\\clbrdrr\\brdrs\\brdrw10") + w;
        for (const QString& c : cells) rtf += "\\pard\\plain\\intbl " + rtfText(c) + "\\cell";
        rtf += "\\row\n";
    };
    row({QStringLiteral("NO"), QStringLiteral("NAME"), QStringLiteral("QTY")}, true);
    for (int r = 1; r <= 40; ++r) {
        QString name = QStringLiteral("R%1C2 {项目}").arg(r);
        if (r == 20)
            for (int k = 0; k < 400; ++k) name += QStringLiteral(" L%1").arg(k);
        row({QStringLiteral("R%1C1").arg(r), name, QStringLiteral("R%1C3").arg(r)}, false);
    }
    rtf += "\\pard\\plain end\\par}";
    const QString section = file(rtf);

    // Generated the way the bid is: a heading, the section inserted after it, variables.
    Document doc;
    doc.Range().InsertAfter(QStringLiteral("第一章 机械设备\r"));
    doc.Paragraphs().Item(1).SetStyle(wp::wdStyleHeading1);
    doc.Paragraphs().Last().Range().InsertFile(section);
    doc.Range().Find().Execute(QStringLiteral("{项目}"), false, true, false, false, false, true,
                               QStringLiteral("XM"), wp::wdReplaceAll);
    const QByteArray out = wp::writeRtf(doc);
    EXPECT_EQ(out.count("\\trowd"), 41);
    EXPECT_EQ(out.count("\\trhdr"), 1);

    const QString pdf = dir_.filePath(QStringLiteral("bid.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    doc.PrintOut(printer);
    const std::vector<Word> words = pdfWords(pdf);
    const wp::PageSetupData& ps = doc.pageSetup();
    // Column edges on the page: the margin, \trleft, the \cellx values.
    const double edges[] = {ps.left - 5.4, ps.left + 75 - 5.4, ps.left + 250 - 5.4, ps.left + 400 - 5.4};
    std::map<int, std::vector<double>> rules;
    std::map<int, int> headersOnPage;
    int cellWords = 0;
    static const QRegularExpression cellWord(QStringLiteral("^(R\\d+C(\\d)|L\\d+|XM|NO|NAME|QTY)$"));
    for (const Word& w : words) {
        const auto m = cellWord.match(w.text);
        if (!m.hasMatch()) continue;
        ++cellWords;
        if (w.text == QLatin1String("NAME")) ++headersOnPage[w.page];
        int col = 1;
        if (w.text.startsWith(QLatin1Char('R'))) col = m.captured(2).toInt() - 1;
        else if (w.text == QLatin1String("NO")) col = 0;
        else if (w.text == QLatin1String("QTY")) col = 2;
        EXPECT_GT(w.box.left(), edges[col]) << w.text.toStdString();
        EXPECT_LT(w.box.right(), edges[col + 1]) << w.text.toStdString();
        if (!rules.count(w.page)) rules[w.page] = pdfRules(pdf, w.page, edges[0], edges[3]);
        const std::vector<double>& r = rules[w.page];
        // A rule above and one below, none through the word.
        const auto below = std::lower_bound(r.begin(), r.end(), w.box.bottom() - 1);
        ASSERT_NE(below, r.begin()) << w.text.toStdString() << " page " << w.page;
        ASSERT_NE(below, r.end()) << w.text.toStdString() << " page " << w.page;
        EXPECT_LE(*std::prev(below), w.box.top() + 1) << w.text.toStdString();
    }
    // The tall row runs over at least one page; every page shows the header row once, and
    // every other cell word is printed once.
    const int pages = words.empty() ? 0 : words.back().page + 1;
    ASSERT_GE(pages, 3);
    EXPECT_EQ(cellWords, 3 * pages + 40 * 3 + 40 + 400);
    for (int page = 0; page < pages; ++page) EXPECT_EQ(headersOnPage[page], 1) << page;
}

TEST_F(Tables, ARowTallerThanAPageBreaksFromWhereItStarts) {
    // After a header row or a line of text, a row no page could hold starts at once: moving
    // it on would leave the page blank below them.
    for (const bool header : {true, false}) {
        QByteArray rtf = kHead + "\\pard\\plain before\\par";
        if (header) rtf += "\\trowd\\trhdr\\cellx2000\\cellx8000\\pard\\intbl H1\\cell H2\\cell\\row";
        rtf += "\\trowd\\cellx2000\\cellx8000\\pard\\intbl left\\cell";
        for (int i = 1; i <= 1500; ++i) rtf += " w" + QByteArray::number(i);
        rtf += "\\cell\\row\\pard\\plain after\\par}";
        auto doc = open(rtf);
        wp::Paginator& pages = doc->paginator();
        const QString text = doc->Range().Text();
        ASSERT_GE(pages.pageCount(), 3);
        EXPECT_EQ(pages.locate(int(text.indexOf(QStringLiteral("left")))).page, 0) << header;
        EXPECT_EQ(pages.locate(int(text.indexOf(QStringLiteral("w1 ")))).page, 0) << header;
    }
}

TEST_F(Tables, EditsOverATablesEdgeKeepItsCellsAndAFileGoingIntoACellIsFlattened) {
    const QByteArray rtf = kHead +
        "\\pard\\plain before\\par\\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\row"
        "\\trowd\\cellx1000\\cellx2000\\pard\\intbl c\\cell\\cell\\row\\pard\\plain after\\par}";
    auto doc = open(rtf);
    ASSERT_EQ(doc->Range().Text(), QStringLiteral("before\ra\ab\ac\a\aafter\r"));
    // The empty last cell reads as a cell mark, not a blank paragraph; deleting it changes nothing.
    wp::Paragraphs ps = doc->Paragraphs();
    wp::Range lastCell = ps.Item(ps.Count() - 1).Range();
    EXPECT_EQ(lastCell.Text(), QStringLiteral("\a"));
    lastCell.Delete();
    EXPECT_EQ(doc->Range().Text(), QStringLiteral("before\ra\ab\ac\a\aafter\r"));
    // From inside a paragraph into a cell: the text goes, the cells stay.
    doc->Range(3, 11).Delete();
    EXPECT_EQ(doc->Range().Text(), QStringLiteral("bef\r\a\ac\a\aafter\r"));
    ASSERT_EQ(tablesOf(*doc).size(), 1);
    EXPECT_EQ(tablesOf(*doc)[0]->rows(), 2);
    // A file with a table inserted into a cell comes in as tab-separated lines.
    const QString section = file(kHead + "\\pard\\plain x\\par\\trowd\\cellx1000\\cellx2000\\pard\\intbl 1\\cell 2\\cell\\row"
                                          "\\pard\\plain y\\par}");
    wp::Range cell = doc->Range(4, 4);
    cell.InsertFile(section);
    EXPECT_EQ(doc->Range().Text(), QStringLiteral("bef\rx\r1\t2\ry\a\ac\a\aafter\r"));
    EXPECT_EQ(tablesOf(*doc).size(), 1);
    EXPECT_EQ(reopen(*doc)->Range().Text(), doc->Range().Text());
    // A range holding the whole table takes it away.
    doc->Range(2, doc->Range().End() - 3).Delete();
    EXPECT_EQ(doc->Range().Text(), QStringLiteral("beer\r"));
    EXPECT_TRUE(tablesOf(*doc).isEmpty());
}

// Qt keeps an empty paragraph before a table that starts a document. Written, the table comes
// first, as LibreOffice and Word write such a document; an empty paragraph the file itself
// has there is kept. Neither grows on its way through our RTF.
TEST_F(Tables, ATableStartingADocumentIsWrittenFirstAndReadsBackWithoutGrowing) {
    const QByteArray table = "\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell\\pard\\intbl b\\cell\\row";
    static const QRegularExpression par(QStringLiteral("\\\\par(?![a-z])"));
    struct Case {
        const char* name;
        QByteArray body;
        QString text;
        int parsBefore;  // paragraph ends written before the table
    };
    const Case cases[] = {
        {"a table first", table + "\\pard\\plain x\\par}", QStringLiteral("\ra\ab\ax\r"), 0},
        {"a table only", table + "}", QStringLiteral("\ra\ab\a\r"), 0},
        {"the file's own empty paragraph first", "\\pard\\plain\\par" + table + "\\pard\\plain x\\par}",
         QStringLiteral("\ra\ab\ax\r"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = open(kHead + c.body);
        EXPECT_EQ(doc->Range().Text(), c.text);
        const QByteArray out = wp::writeRtf(*doc);
        ASSERT_GT(out.indexOf("\\trowd"), 0);
        EXPECT_EQ(QString::fromLatin1(out.left(out.indexOf("\\trowd"))).count(par), c.parsBefore);
        auto back = reopen(*doc);
        EXPECT_EQ(back->Range().Text(), c.text);
        EXPECT_EQ(tablesOf(*back).size(), 1);
    }
}

// A file starting with a table inserted where a paragraph has just ended (the generator puts a
// section after its heading so) follows that paragraph with no empty paragraph between them:
// in the text, the RTF, the pages and the print. Only where nothing precedes it, or inside a
// paragraph, does a paragraph stand before the table.
TEST_F(Tables, AFileStartingWithATableFollowsTheParagraphBeforeTheInsertionPoint) {
    const QString section = file(kHead +
        "\\trowd\\clbrdrt\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\cellx3000\\cellx6000"
        "\\pard\\intbl CELLA\\cell\\pard\\intbl CELLB\\cell\\row\\pard\\plain x\\par}");
    struct Case {
        const char* name;
        QString before;
        int at;
        QString after;
        bool follows;  // the table follows the paragraph before: no paragraph of Qt's comes in
    };
    const Case cases[] = {
        {"an empty last paragraph after a heading", QStringLiteral("HEAD\r"), 5,
         QStringLiteral("HEAD\rCELLA\aCELLB\ax\r"), true},
        {"the start of a paragraph", QStringLiteral("HEAD\rtail"), 5, QStringLiteral("HEAD\rCELLA\aCELLB\axtail\r"),
         true},
        {"the document's start", QStringLiteral("tail"), 0, QStringLiteral("\rCELLA\aCELLB\axtail\r"), false},
        {"inside a paragraph", QStringLiteral("HEAD"), 2, QStringLiteral("HE\rCELLA\aCELLB\axAD\r"), false},
        // The break stays the mark of its own paragraph.
        {"after a section break", QStringLiteral("HEAD\f"), 5, QStringLiteral("HEAD\f\rCELLA\aCELLB\ax\r"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        doc.Range().InsertAfter(c.before);
        const QString original = doc.Range().Text();
        wp::Range at = doc.Range(c.at, c.at);
        at.InsertFile(section);
        EXPECT_EQ(doc.Range().Text(), c.after);
        // The range spans what came in.
        EXPECT_EQ(at.Text(), (c.follows ? QString() : QStringLiteral("\r")) + QStringLiteral("CELLA\aCELLB\ax"));
        EXPECT_EQ(reopen(doc)->Range().Text(), c.after);
        // One step undoes it all.
        doc.textDocument()->undo();
        EXPECT_EQ(doc.Range().Text(), original);
    }

    // Heading and table as the generator builds them: in the RTF only the heading's mark
    // stands between them, and the pages and the print put the table on the next line, where
    // a section's first paragraph would be.
    const QString prose = file(kHead + "\\pard\\plain CELLA\\par}");
    auto bid = [&](const QString& name) {
        auto doc = std::make_unique<Document>();
        doc->Range().InsertAfter(QStringLiteral("HEAD\r"));
        doc->Paragraphs().Item(1).SetStyle(wp::wdStyleHeading1);
        doc->Paragraphs().Last().Range().InsertFile(name);
        return doc;
    };
    auto headToCell = [&](Document& doc) {
        const QString pdf = dir_.filePath(QStringLiteral("p%1.pdf").arg(++count_));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        doc.PrintOut(printer);
        double head = -1, cell = -1;
        for (const Word& w : pdfWords(pdf)) {
            if (w.text == QLatin1String("HEAD")) head = w.box.top();
            if (w.text == QLatin1String("CELLA")) cell = w.box.top();
        }
        EXPECT_GE(head, 0);
        EXPECT_GE(cell, 0);
        return cell - head;
    };
    auto withTable = bid(section);
    auto withProse = bid(prose);
    static const QRegularExpression par(QStringLiteral("\\\\par(?![a-z])"));
    const QByteArray out = wp::writeRtf(*withTable);
    const qsizetype head = out.indexOf("HEAD");
    ASSERT_GT(head, 0);
    EXPECT_EQ(QString::fromLatin1(out.mid(head, out.indexOf("\\trowd") - head)).count(par), 1);
    EXPECT_EQ(withTable->paginator().locate(5).line, withProse->paginator().locate(5).line);
    EXPECT_NEAR(headToCell(*withTable), headToCell(*withProse), 2);
}

TEST_F(Tables, AnEditedTableIsPlacedAgainWhenAPageBeforeItMovesIt) {
    // Laid out, then a cell or its format changed, then a page put before the table: the table
    // is placed anew, exactly as in a document read with those changes already made.
    QByteArray rtf = kHead + "\\pard\\plain before\\par";
    for (int r = 0; r < 3; ++r)
        rtf += "\\trowd\\clbrdrt\\brdrs\\cellx3000\\clbrdrt\\brdrs\\cellx8000\\pard\\intbl a" +
               QByteArray::number(r) + "\\cell b\\cell\\row";
    rtf += "\\pard\\plain after\\par}";
    const std::vector<std::function<void(QTextTable*)>> edits = {
        [](QTextTable* t) {
            QTextCursor c = t->cellAt(1, 0).firstCursorPosition();
            c.insertText(QString(300, QLatin1Char('w')).replace(QStringLiteral("ww"), QStringLiteral("w ")));
        },
        [](QTextTable* t) { t->cellAt(2, 1).firstCursorPosition().insertText(QStringLiteral("x\ny\nz")); },
        [](QTextTable* t) { t->insertRows(1, 2); },
        [](QTextTable* t) {
            // Only the format: a narrower column wraps its text onto more lines.
            t->cellAt(0, 0).firstCursorPosition().insertText(QString(80, QLatin1Char('v')).replace(
                QStringLiteral("vv"), QStringLiteral("v ")));
            QTextTableFormat f = t->format();
            QList<QTextLength> widths = f.columnWidthConstraints();
            widths[0] = QTextLength(QTextLength::FixedLength, widths[0].rawValue() / 3);
            f.setColumnWidthConstraints(widths);
            t->setFormat(f);
        },
    };
    for (size_t k = 0; k < edits.size(); ++k) {
        auto doc = open(rtf);
        wp::Paginator& pages = doc->paginator();
        ASSERT_EQ(pages.pageCount(), 1);
        edits[k](tablesOf(*doc).front());
        pages.pageCount();
        // A new first page: the table starts as high on the next one.
        QTextCursor cursor(doc->textDocument());
        cursor.insertText(QStringLiteral("one more page\n"));
        QTextBlockFormat f = cursor.blockFormat();
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        cursor.setBlockFormat(f);
        const QByteArray bytes = doc->toBytes(QStringLiteral("a.rtf"));
        auto fresh = open(bytes);
        const int n = doc->textDocument()->characterCount();
        ASSERT_EQ(n, fresh->textDocument()->characterCount()) << k;
        ASSERT_EQ(pages.locate(n - 1).page, 1) << k;
        for (int pos = 0; pos < n; ++pos) {
            const wp::Paginator::Location a = pages.locate(pos), b = fresh->paginator().locate(pos);
            ASSERT_EQ(std::tie(a.page, a.line, a.column, a.y), std::tie(b.page, b.line, b.column, b.y))
                << "edit " << k << " at " << pos;
        }
    }
}

namespace {
// Every position's place and every page's picture of two documents' layouts, compared.
void expectSamePages(Document& doc, Document& fresh, const char* what) {
    wp::Paginator& a = doc.paginator();
    wp::Paginator& b = fresh.paginator();
    const int n = doc.textDocument()->characterCount();
    ASSERT_EQ(n, fresh.textDocument()->characterCount()) << what;
    ASSERT_EQ(a.pageCount(), b.pageCount()) << what;
    for (int pos = 0; pos < n; ++pos) {
        const wp::Paginator::Location x = a.locate(pos), y = b.locate(pos);
        ASSERT_EQ(std::tie(x.page, x.line, x.column, x.y), std::tie(y.page, y.line, y.column, y.y))
            << what << " at " << pos;
    }
    for (int page = 0; page < a.pageCount(); ++page) {
        auto picture = [&](wp::Paginator& p) {
            QImage image(int(p.bodyWidth()) + 72, int(p.bodyHeight()) + 2, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.translate(36, 0);
            p.paintPage(&painter, page);
            return image;
        };
        ASSERT_TRUE(picture(a) == picture(b)) << what << " page " << page;
    }
}
}  // namespace

// A table placed once is moved, not placed again, when only the text before it changes: its
// lines, borders and repeated header rows then come out as if the document were laid out anew.
// Text edited after a table is placed again from right below its last row. The edited model
// holds what its saved copy reads back as.
TEST_F(Tables, TablesMovedByAnEditBeforeThemLayOutAsInAFreshDocument) {
    QByteArray rtf = kHead + "\\pard\\plain first\\par";
    auto table = [](int rows, const QByteArray& name) {
        QByteArray out;
        for (int r = 0; r < rows; ++r) {
            out += "\\trowd\\trgaph108";
            if (r == 0) out += "\\trhdr";
            out += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw30\\cellx2000"
                   "\\clbrdrl\\brdrs\\brdrw20\\clbrdrr\\brdrs\\brdrw10\\cellx8000";
            out += "\\pard\\intbl " + name + QByteArray::number(r) + "\\cell";
            out += r % 7 == 3 ? "two\\par lines\\cell\\row" : "cell\\cell\\row";
        }
        return out;
    };
    rtf += table(90, "a") + "\\pard\\plain between\\par" + table(20, "b") + "\\pard\\plain last\\par}";
    const std::vector<std::pair<const char*, std::function<void(Document&)>>> edits = {
        {"a page put before them",
         [](Document& doc) { doc.Range(0, 0).InsertBreak(wp::wdSectionBreakNextPage); }},
        {"a word changed before them", [](Document& doc) { doc.Range(0, 5).SetText(QStringLiteral("FIRST")); }},
        {"a paragraph added before them",
         [](Document& doc) { doc.Range(0, 0).InsertAfter(QStringLiteral("new\r")); }},
        // Placement resumes right below a table here.
        {"paragraphs added between them",
         [](Document& doc) {
             const int at = tablesOf(doc).front()->lastPosition() + 1;
             doc.Range(at, at).InsertAfter(QStringLiteral("more\rtext\r"));
         }},
        {"the paragraph between them emptied",
         [](Document& doc) {
             const int at = tablesOf(doc).front()->lastPosition() + 1;
             doc.Range(at, doc.textDocument()->findBlock(at).next().position()).Delete();
         }},
        {"a paragraph added after them",
         [](Document& doc) {
             const int at = tablesOf(doc).back()->lastPosition() + 1;
             doc.Range(at, at).InsertAfter(QStringLiteral("more\r"));
         }},
        {"the first cell's text made to wrap",
         [](Document& doc) {
             const int at = tablesOf(doc).front()->firstPosition();
             doc.Range(at, at).InsertAfter(QString(60, QLatin1Char('w')).replace(QStringLiteral("ww"),
                                                                                 QStringLiteral("w ")));
         }},
    };
    for (const auto& [what, edit] : edits) {
        auto doc = open(rtf);
        ASSERT_GE(doc->paginator().pageCount(), 3) << what;
        for (int round = 0; round < 2; ++round) {
            edit(*doc);
            doc->paginator().pageCount();
        }
        EXPECT_EQ(doc->paginator().keptTables(), 2) << what;
        auto fresh = open(wp::writeRtf(*doc));
        for (QTextBlock a = doc->textDocument()->begin(), b = fresh->textDocument()->begin();
             a.isValid() && b.isValid(); a = a.next(), b = b.next())
            EXPECT_EQ(a.blockFormat(), b.blockFormat()) << what << " at " << a.position();
        expectSamePages(*doc, *fresh, what);
    }
}

// Replace-all re-lays out the paragraphs it changed, here and there in a table's cells and the
// text around it, and leaves the others' lines as they were.
TEST_F(Tables, AReplaceAllLaysOutEveryParagraphItChanged) {
    QByteArray rtf = kHead + "\\pard\\plain XV first\\par";
    for (int r = 0; r < 40; ++r)
        rtf += "\\trowd\\clbrdrt\\brdrs\\cellx2000\\clbrdrt\\brdrs\\cellx5000\\cellx8000\\pard\\intbl " +
               QByteArray(r % 3 == 0 ? "XV" : "k") + "\\cell same\\cell " + (r % 5 == 1 ? "XV y" : "z") +
               "\\cell\\row";
    rtf += "\\pard\\plain middle\\par\\pard\\plain XV\\par}";
    auto doc = open(rtf);
    ASSERT_GE(doc->paginator().pageCount(), 1);
    // Long enough to wrap in a cell, so the rows grow and the pages move.
    const QString longer = QString(60, QLatin1Char('w')).replace(QStringLiteral("ww"), QStringLiteral("w "));
    EXPECT_TRUE(doc->Range().Find().Execute(QStringLiteral("XV"), false, true, false, false, false, true,
                                            longer, wp::wdReplaceAll));
    ASSERT_GE(doc->paginator().pageCount(), 2);
    auto fresh = open(wp::writeRtf(*doc));
    expectSamePages(*doc, *fresh, "replaced");
}
