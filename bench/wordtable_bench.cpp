// Tables in the word-processor engine:
//  1. a section of 2,000 table rows (four bordered cells each): open, lay out, print to PDF;
//  2. a bid of 100, 200 and 500 sections generated through the automation members, each section
//     with a 20-row table, beside the same bid whose sections hold the same rows as paragraphs of
//     tab-separated cells, as the engine kept tables before: the first (cold) run of each and the
//     median of five more, run in turns (ratio, and how it grows); then the peak memory of each
//     at the largest size, each in a process of its own;
//  3. one document generated again and again from the same bid (three sections, the first with a
//     400-row table),
//     as the generation window does: its memory after each hundred rounds.
// Usage: wordtable_bench [rows] [sections[,sections...]] [rounds]
//        wordtable_bench --save folder sections table|flat   (the bid and its PDF kept, to compare)
#include "procstatus.h"
#include "app.h"
#include "bidgenerator.h"
#include "bidsource.h"
#include "paginator.h"
#include "wordproc.h"
#include "../tenderkit/wordproc/tests/rtftext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using wptest::rtfText;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Rows of an equipment list: number, name, quantity, remark; every cell bordered.
QByteArray tableRows(int rows) {
    QByteArray out;
    const QByteArray border = "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
                              "\\clbrdrr\\brdrs\\brdrw10";
    for (int r = 0; r <= rows; ++r) {
        out += "\\trowd\\trgaph108\\trleft-108";
        if (r == 0) out += "\\trhdr";
        for (int edge : {1200, 4600, 6400, 8300}) out += border + "\\cellx" + QByteArray::number(edge);
        const QStringList cells = r == 0
            ? QStringList{QStringLiteral("序号"), QStringLiteral("设备名称"), QStringLiteral("数量"), QStringLiteral("备注")}
            : QStringList{QString::number(r), QStringLiteral("履带式挖掘机 {项目}"), QStringLiteral("%1 台").arg(r % 7 + 1),
                          QStringLiteral("自有")};
        for (const QString& c : cells) out += "\\pard\\plain\\intbl " + rtfText(c) + "\\cell";
        out += "\\row\n";
    }
    return out;
}

// The same rows flattened to paragraphs of tab-separated cells, as the engine kept tables
// before it had them.
QByteArray flatRows(int rows) {
    QByteArray out;
    for (int r = 0; r <= rows; ++r) {
        const QStringList cells = r == 0
            ? QStringList{QStringLiteral("序号"), QStringLiteral("设备名称"), QStringLiteral("数量"), QStringLiteral("备注")}
            : QStringList{QString::number(r), QStringLiteral("履带式挖掘机 {项目}"), QStringLiteral("%1 台").arg(r % 7 + 1),
                          QStringLiteral("自有")};
        out += "\\pard\\plain " + rtfText(cells.join(QLatin1Char('\t'))).replace("\t", "\\tab ") + "\\par\n";
    }
    return out;
}

QString writeSection(const QTemporaryDir& dir, const QString& name, int tableRows_, bool flat) {
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\n";
    // The same prose as the generator bench's section: about three pages.
    for (int i = 0; i < 45; ++i)
        rtf += "\\pard\\plain " +
               rtfText(QStringLiteral("本工程{项目}施工组织设计依据招标文件及国家现行规范编制，内容包括施工部署、"
                                      "进度计划、质量保证措施与安全文明施工措施，编制单位{单位}。")) + "\\par\n";
    if (tableRows_ > 0) rtf += flat ? flatRows(tableRows_) : tableRows(tableRows_);
    rtf += "\\pard\\plain\\par}";
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(rtf) != rtf.size()) return {};
    return path;
}

// The generator's order: headings and section files, variables, contents, header and numbers,
// then the RTF written.
double generate(int sections, const QString& sectionFile, const QString& dir, int* pages,
                wp::Document* keep = nullptr) {
    QElapsedTimer t;
    t.start();
    wp::Document own;
    wp::Document& doc = keep ? *keep : own;
    doc.setUndoRecording(false);  // as the generator runs
    wp::Range contents = doc.Range(0, 0);
    for (int i = 0; i < sections; ++i) {
        if (i > 0) {
            wp::Range last = doc.Paragraphs().Last().Range();
            if (!(last.Information(wp::wdFirstCharacterLineNumber) == 1 &&
                  last.Information(wp::wdFirstCharacterColumnNumber) == 1))
                last.InsertBreak(wp::wdSectionBreakNextPage);
        }
        wp::Paragraph heading = doc.Paragraphs().Last();
        heading.Range().Font().SetSize(16);
        heading.Format().SetAlignment(1);
        heading.Range().InsertAfter(QStringLiteral("第 %1 章 施工机械").arg(i + 1));
        heading.SetStyle(-2);
        doc.Paragraphs().Last().Range().InsertAfter(QStringLiteral("\r"));
        doc.Paragraphs().Last().Range().InsertFile(sectionFile);
    }
    doc.Range().Find().Execute(QStringLiteral("{项目}"), false, true, false, false, false, true,
                               QStringLiteral("某大厦"), wp::wdReplaceAll);
    doc.Range().Find().Execute(QStringLiteral("{单位}"), false, true, false, false, false, true,
                               QStringLiteral("某建设集团"), wp::wdReplaceAll);
    const int start = contents.Start(), end = contents.End();
    contents.InsertBreak(2);
    contents.SetStart(start);
    contents.SetEnd(end);
    contents.InsertAfter(QStringLiteral("目  录\r"));
    contents.SetStart(contents.End());
    doc.TablesOfFigures().Add(contents, QStringLiteral("目  录"), true, true, 1, 3, false).UpdatePageNumbers();
    doc.Sections().Item(1).Headers().Item(1).Range().SetText(QStringLiteral("雁禾文卷汇编系统"));
    doc.Sections().Item(1).Footers().Item(1).PageNumbers().Add(1, true);
    doc.SaveAs(dir + QStringLiteral("/bid.rtf"));
    *pages = doc.paginator().pageCount();
    return t.nsecsElapsed() / 1e6;
}

// One generation in this process; prints its time and the process's peak memory in KB.
int measure(int sections, bool table) {
    QTemporaryDir dir;
    const QString file = writeSection(dir, QStringLiteral("s.rtf"), 20, !table);
    int pages = 0;
    const double ms = generate(sections, file, dir.path(), &pages);
    std::printf("%.0f %ld\n", ms, statusKb("VmHWM:"));
    return 0;
}

// One generation whose bid.rtf, printed bid.pdf and page count stay in `folder`: builds
// compared by their bytes.
int save(const QString& folder, int sections, bool table) {
    QTemporaryDir dir;
    const QString file = writeSection(dir, QStringLiteral("s.rtf"), 20, !table);
    int pages = 0;
    wp::Document doc;
    generate(sections, file, folder, &pages, &doc);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder + QStringLiteral("/bid.pdf"));
    doc.PrintOut(printer);
    std::printf("%d pages\n", pages);
    return 0;
}

double peakMb(int sections, bool table) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--measure"), QString::number(sections), table ? QStringLiteral("table") : QStringLiteral("flat")});
    child.waitForFinished(-1);
    return child.readAllStandardOutput().trimmed().split(' ').value(1).toDouble() / 1024;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    platform::initApplication(app, QStringLiteral("雁禾文卷汇编系统"));
    if (argc == 4 && QByteArray(argv[1]) == "--measure")
        return measure(std::max(1, QByteArray(argv[2]).toInt()), QByteArray(argv[3]) == "table");
    if (argc == 5 && QByteArray(argv[1]) == "--save")
        return save(QString::fromLocal8Bit(argv[2]), std::max(1, QByteArray(argv[3]).toInt()),
                    QByteArray(argv[4]) == "table");
    QTemporaryDir dir;
    const int rows = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 2000;
    std::vector<int> sectionCounts;
    for (const QByteArray& n : QByteArray(argc > 2 ? argv[2] : "100,200,500").split(','))
        sectionCounts.push_back(std::max(1, n.toInt()));

    // 1. One long table.
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\n" +
                     tableRows(rows) + "\\pard\\plain\\par}";
    const QString tableFile = dir.filePath(QStringLiteral("table.rtf"));
    QFile f(tableFile);
    if (!f.open(QIODevice::WriteOnly) || f.write(rtf) != rtf.size()) return 1;
    f.close();
    double open = 0, layout = 0, print = 0;
    int pages = 0;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        wp::Document doc;
        doc.Open(tableFile);
        const double o = t.nsecsElapsed() / 1e6;
        t.restart();
        pages = doc.paginator().pageCount();
        const double l = t.nsecsElapsed() / 1e6;
        t.restart();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("table.pdf")));
        doc.PrintOut(printer);
        const double p = t.nsecsElapsed() / 1e6;
        if (run == 0 || l + p < layout + print) {
            open = o;
            layout = l;
            print = p;
        }
    }
    std::printf("table rows  pages  open ms  layout ms  print ms  layout+print ms\n");
    std::printf("%10d %6d %8.0f %10.0f %9.0f %16.0f\n", rows, pages, open, layout, print, layout + print);

    // 2. The bid with and without a table in each section, in turns.
    const QString plain = writeSection(dir, QStringLiteral("flat.rtf"), 20, true);
    const QString withTable = writeSection(dir, QStringLiteral("table20.rtf"), 20, false);
    std::printf("sections  pages  without ms cold  warm  pages  with tables ms cold  warm  ratio cold  warm\n");
    for (int sections : sectionCounts) {
        int pagesPlain = 0, pagesTable = 0;
        std::vector<double> tPlain, tTable;
        for (int run = 0; run < 6; ++run) {
            tPlain.push_back(generate(sections, plain, dir.path(), &pagesPlain));
            tTable.push_back(generate(sections, withTable, dir.path(), &pagesTable));
        }
        const double coldPlain = tPlain.front(), coldTable = tTable.front();
        tPlain.erase(tPlain.begin());
        tTable.erase(tTable.begin());
        const double warmPlain = median(tPlain), warmTable = median(tTable);
        std::printf("%8d %6d %15.0f %5.0f %6d %19.0f %5.0f %10.2f %5.2f\n", sections, pagesPlain, coldPlain,
                    warmPlain, pagesTable, coldTable, warmTable, coldTable / coldPlain, warmTable / warmPlain);
        std::fflush(stdout);
    }
    const int largest = sectionCounts.back();
    const double memPlain = peakMb(largest, false), memTable = peakMb(largest, true);
    std::printf("peak memory at %d sections: without %.1f MB, with tables %.1f MB, ratio %.2f\n", largest,
                memPlain, memTable, memTable / memPlain);

    // 3. One document generated again and again, as the generation window reuses its own.
    const int rounds = argc > 3 ? std::max(1, QByteArray(argv[3]).toInt()) : 300;
    std::printf("round  memory MB  kept tables\n");
    {
        // The generator's own run through the window's one document.
        BenchBid src(3, [](int n) {
            QTemporaryDir d;
            QFile f(writeSection(d, QStringLiteral("s.rtf"), n == 0 ? 400 : 20, n != 0));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        });
        wp::Document doc;
        tenderkit::BidGenerator generator(src, dir.path(), QStringLiteral("雁禾文卷汇编系统"));
        for (int round = 1; round <= rounds; ++round) {
            generator.Generate(doc);
            if (round == 1 || round % 100 == 0 || round == rounds) {
                std::printf("%5d %10.1f %12lld\n", round, statusKb("VmRSS:") / 1024.0,
                            static_cast<long long>(doc.paginator().keptTables()));
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
