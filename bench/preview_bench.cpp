// Previews an A0 plan on A4 pages: page changes and zoom steps (each a full repaint of the
// sheet), printing every page to PDF, and the peak memory against the plan bitmap. Each figure
// stands beside a plain baseline of the same work done directly with QPainter.
#include "procstatus.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

#include "app.h"
#include "mappreview.h"
#include "planemapmodel.h"
#include "printer.h"
#include "printpreview.h"

namespace {

double ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    platform::initApplication(app, QStringLiteral("preview_bench"));
    QTemporaryDir dir;
    QPrinter& device = platform::printer().Device();
    device.setOutputFormat(QPrinter::PdfFormat);
    device.setResolution(600);
    device.setPageSize(QPageSize(QPageSize::A4));
    device.setPageOrientation(QPageLayout::Portrait);

    const long rssBefore = statusKb("VmRSS:");
    // The A0 plan rendered as the main window hands it over, with a few thousand strokes on it.
    layoutpad::TPlaneMapModel plan;
    plan.SetPlanmapSize(0);
    plan.SetOrientation(0);
    QImage bitmap = plan.CreateBitmap();
    {
        QPainter p(&bitmap);
        auto* rng = QRandomGenerator::global();
        for (int i = 0; i < 4000; ++i) {
            const int x = rng->bounded(bitmap.width()), y = rng->bounded(bitmap.height());
            p.drawLine(x, y, x + rng->bounded(-300, 300), y + rng->bounded(-300, 300));
            if (i % 4 == 0) p.drawEllipse(x, y, rng->bounded(10, 200), rng->bounded(10, 200));
        }
    }
    const double bitmapMb = bitmap.sizeInBytes() / 1048576.0;
    std::printf("A0 plan bitmap %d x %d, %.1f MB\n", bitmap.width(), bitmap.height(), bitmapMb);

    layoutpad::Tfrm_MapPreview form;
    form.SetMap(bitmap, {150, 150, 150, 150});
    form.resize(1600, 1000);
    form.show();
    QApplication::processEvents();
    TQMRPrintPreview* preview = form.Preview;
    std::printf("%d pages (%d x %d), page %d x %d pixels, zoom %d %%\n", preview->PageCount,
                preview->Cols, preview->Rows, preview->PageWidth, preview->PageHeight,
                preview->Zoom());

    // Page changes: every page once, each followed by an immediate repaint.
    double worst = 0, total = 0;
    preview->PrintPaper->repaint();  // first-time allocations outside the figures
    for (int k = 1; k < preview->PageCount; ++k) {
        QElapsedTimer t;
        t.start();
        form.act_NextPaper->trigger();
        preview->PrintPaper->repaint();
        const double m = ms(t);
        worst = std::max(worst, m);
        total += m;
    }
    std::printf("page change + repaint:  mean %6.2f ms, worst %6.2f ms\n",
                total / (preview->PageCount - 1), worst);
    // Baseline: the same page cut out and scaled onto a sheet-sized image with QPainter.
    {
        QImage sheet(preview->PrintPaper->size(), QImage::Format_RGB32);
        QElapsedTimer t;
        t.start();
        for (int k = 0; k < preview->PageCount; ++k) {
            QPainter p(&sheet);
            const TPoint pos = preview->PagePos(k);
            p.drawImage(sheet.rect(), bitmap,
                        QRect(pos.X, pos.Y, preview->PageWidth, preview->PageHeight));
        }
        std::printf("  baseline (QPainter):  mean %6.2f ms\n", ms(t) / preview->PageCount);
    }

    // Zoom steps from 25 % up to 200 % and back, each with a repaint of the visible part; the
    // first round pays for first-time allocations, so it is reported on its own.
    for (int round = 0; round < 3; ++round) {
        form.Preview->SetZoom(25);
        QApplication::processEvents();
        double worst = 0, total = 0;
        int steps = 0;
        for (bool up : {true, false}) {
            for (int i = 0; i < 5; ++i) {
                QElapsedTimer t;
                t.start();
                (up ? form.act_ZoomIN : form.act_ZoomOut)->trigger();
                const double a = ms(t);
                QApplication::processEvents();
                const double b = ms(t);
                preview->viewport()->repaint();
                const double m = ms(t);
                if (getenv("BENCH_VERBOSE"))
                    std::printf("  zoom %d: %.2f ms (%.2f, %.2f)\n", preview->Zoom(), m, a, b);
                worst = std::max(worst, m);
                total += m;
                ++steps;
            }
        }
        std::printf("zoom step + repaint, round %d: mean %6.2f ms, worst %6.2f ms\n", round + 1,
                    total / steps, worst);
    }

    // Printing every page to one PDF file.
    device.setOutputFileName(dir.filePath("plan.pdf"));
    QElapsedTimer printing;
    printing.start();
    form.PrintAll();
    const double printMs = ms(printing);
    std::printf("print %d pages to PDF:  %8.1f ms (%.0f KB)\n", preview->PageCount, printMs,
                QFile(dir.filePath("plan.pdf")).size() / 1024.0);
    // Baseline: each page's part of the plan drawn straight into the print rectangle.
    device.setOutputFileName(dir.filePath("baseline.pdf"));
    {
        const TRect r = preview->PrintPaper->GetPrintRect();
        const TQMRPaper& m = preview->PrintPaper->Paper();
        QElapsedTimer t;
        t.start();
        QPainter p(&device);
        for (int k = 0; k < preview->PageCount; ++k) {
            const TPoint pos = preview->PagePos(k);
            QImage page(preview->PageWidth, preview->PageHeight, QImage::Format_RGB32);
            page.fill(Qt::white);
            QPainter(&page).drawImage(-pos.X, -pos.Y, bitmap);
            p.drawImage(QRect(r.Left + m.PhysicalOffsetX, r.Top + m.PhysicalOffsetY, r.Width(),
                              r.Height()),
                        page);
            if (k + 1 < preview->PageCount) device.newPage();
        }
        p.end();
        const double baseMs = ms(t);
        std::printf("  baseline (QPainter):  %8.1f ms, ratio %.2f\n", baseMs, printMs / baseMs);
    }

    const long peak = statusKb("VmHWM:");
    std::printf("peak memory above start: %.1f MB = %.2f x the plan bitmap\n",
                (peak - rssBefore) / 1024.0, (peak - rssBefore) / 1024.0 / bitmapMb);
    return 0;
}
