// Prints a generated bid document of 500 sections (one chapter per five sections, each section
// about three pages, one of its paragraphs long enough to run over a page) to a PDF through the
// engine's PrintOut. Prints the page count, the best time of three prints and the time per page,
// the time of the PDF text mend on the unmended output of the same pages (first run and best
// of three), as a share of the print, and the peak memory of the whole run and of printing alone.
#include "procstatus.h"
#include "app.h"
#include "bestof.h"
#include "bidgenerator.h"
#include "bidsource.h"
#include "paginator.h"
#include "pdftext.h"
#include "wordproc.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <cstdio>

namespace {

QByteArray sectionBytes(int n) {
    wp::Document doc;
    QString text;
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("第%1节 本工程{项目}施工组织设计依据招标文件及国家现行规范编制，内容包括施工部署、"
                               "进度计划、质量保证措施与安全文明施工措施，编制单位{单位}。\r")
                    .arg(n);
    QString along;
    for (int i = 0; i < 30; ++i)
        along += QStringLiteral("混凝土浇筑前应检查模板、钢筋及预埋件，浇筑时分层振捣密实，终凝后及时养护。");
    doc.Range().InsertAfter(text + along + QStringLiteral("\r"));
    doc.Range(0, 10).Font().SetBold(1);
    return doc.toBytes(QStringLiteral("section.rtf"));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    platform::initApplication(app, QStringLiteral("雁禾文卷汇编系统"));
    // A folder given on the command line keeps the RTF and the PDF for a look.
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    const QDir dir(folder);
    const BenchBid src(500, sectionBytes);
    wp::Document doc;
    tenderkit::BidGenerator generator(src, folder, QStringLiteral("雁禾文卷汇编系统"));
    generator.Generate(doc);
    const int pages = doc.paginator().pageCount();
    doc.SaveAs(dir.filePath(QStringLiteral("bid.rtf")));
    const QString pdf = dir.filePath(QStringLiteral("bid.pdf"));
    const long runPeak = statusKb("VmHWM:");
    resetPeak();
    const long beforePrint = statusKb("VmRSS:");
    const double ms = bestOf(3, [&] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        doc.PrintOut(printer);
    });
    const long printPeak = statusKb("VmHWM:");
    // The part of it that puts the PDF's text right, timed on the printer's own output: the
    // same pages painted on Qt's PDF printer with nothing mended.
    const QString rawPdf = dir.filePath(QStringLiteral("bid-unmended.pdf"));
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(rawPdf);
        const wp::PageSetupData ps = doc.pageSetup();
        printer.setPageLayout(QPageLayout(QPageSize(QSizeF(ps.width, ps.height), QPageSize::Point, QString(),
                                                    QPageSize::ExactMatch),
                                          QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        printer.setFullPage(true);
        QPainter p(&printer);
        p.scale(printer.resolution() / 72.0, printer.resolution() / 72.0);
        for (int page = 0; page < pages; ++page) {
            if (page > 0) printer.newPage();
            p.save();
            p.translate(ps.left, ps.bodyTop(false));
            doc.paginator().paintPage(&p, page);
            p.restore();
        }
    }
    QFile file(rawPdf);
    file.open(QIODevice::ReadOnly);
    const QByteArray raw = file.readAll();
    QByteArray mended;
    QElapsedTimer cold;
    cold.start();
    mended = platform::MendPdfText(raw);
    const double first = cold.nsecsElapsed() / 1e6;
    const double mend = bestOf(3, [&] { mended = platform::MendPdfText(raw); });
    std::printf("sections  pages  print ms  ms/page  pdf MB  mend ms (first, best)  mend/print  tables mended"
                "  peak MB  while printing\n");
    std::printf("%8d %6d %9.0f %8.2f %7.1f %10.1f %8.1f %11.3f %8s %13.1f %6.1f (+%.1f)\n", 500, pages, ms,
                ms / pages, QFileInfo(pdf).size() / 1e6, first, mend, mend / ms,
                mended.size() > raw.size() ? "yes" : "no", runPeak / 1024.0, printPeak / 1024.0,
                (printPeak - beforePrint) / 1024.0);
    return 0;
}
