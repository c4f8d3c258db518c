// A 20 MB legend library of 1,000 symbols (10 pages, 20 KB bitmaps): building the palette's
// legend pages from the file, and placing one symbol (which reads the library again), each
// beside a plain baseline of the same work: the file read and the bitmaps decoded straight
// through Qt, with plain buttons for the palette. Run with QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtEndian>
#include <algorithm>
#include <cstdio>

#include "bestof.h"
#include "app.h"
#include "legendpalette.h"
#include "legends.h"
#include "plan_graphic.h"
#include "planemap.h"

using namespace layoutpad;

namespace {
// A solid 80 by 80 bitmap saved as BMP bytes, about 19 KB of pixels at 3 bytes each; the hue steps
// 37 degrees per symbol, so i = 10 gives 370 % 360 = 10.
QByteArray bmpFile(int i) {
    QImage img(80, 80, QImage::Format_RGB888);
    img.fill(QColor::fromHsv(i * 37 % 360, 200, 220));
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "BMP");
    return out;
}

void clearLegendPages(QTabWidget& pc) {
    // Walks down from the last tab so removals don't shift tabs still to visit; removeTab does not
    // delete the page, hence the delete. Tabs below kFirstLegendPage stay.
    for (int i = pc.count() - 1; i >= kFirstLegendPage; --i) {
        QWidget* w = pc.widget(i);
        pc.removeTab(i);
        delete w;
    }
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // Points the program folder at the temporary directory before the library file name is taken.
    platform::setProgramFolder(dir.path() + "/");

    TLegendFiles lib;
    for (int p = 0; p < 10; ++p) lib.Pages.Add(QStringLiteral("页%1").arg(p));
    for (int i = 0; i < 1000; ++i) {
        TLegendItem* item = lib.Legends.Add();
        item->MapHint = QStringLiteral("图例%1").arg(i);
        // Symbol i goes to page i % 10, so each page gets 100 symbols.
        item->ShowPanel = QStringLiteral("页%1").arg(i % 10);
        item->Picture.SetGraphic(streams::TBitmap::FromFile(bmpFile(i)));
    }
    const QString file = LegendLibraryFileName();
    // A non-empty result from the writer is taken as failure and ends the run with 1.
    if (!WriteLegendLibrary(lib, file).isEmpty()) return 1;
    std::printf("library: %d symbols, %.1f MB\n", lib.Legends.Count(), QFile(file).size() / 1e6);

    QTabWidget pc;
    pc.addTab(new QWidget, QStringLiteral(" 基本图形 "));
    pc.addTab(new QWidget, QStringLiteral("组合图形"));
    pc.resize(800, 60);
    pc.show();
    const TLegendPalette palette{&pc, [](QToolButton*) {}, {}};

    const double build = bestOf(5, [&] {
        BuildLegendPages(palette, *ReadLegendLibrary());
        QApplication::processEvents();
    });
    // The same pages from the same bytes with Qt alone: file read, bitmaps decoded and shrunk,
    // plain buttons in a layout.
    const double buildBase = bestOf(5, [&] {
        // Every run first removes the legend pages left by the previous run, inside the timing.
        clearLegendPages(pc);
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        const QByteArray all = f.readAll();
        std::vector<QHBoxLayout*> rows;
        for (int p = 0; p < 10; ++p) {
            auto* page = new QWidget;
            rows.push_back(new QHBoxLayout(page));
            pc.addTab(page, lib.Pages[p]);
        }
        qsizetype at = 0;
        for (int i = 0; i < 1000; ++i) {
            // Finds the next bitmap by its BM signature; the little-endian field at offset 2 of a
            // BMP header is the file size, so the slice holds one whole bitmap and the next search
            // starts past it.
            at = all.indexOf("BM", at);
            const quint32 n = qFromLittleEndian<quint32>(all.constData() + at + 2);
            const QImage img = QImage::fromData(QByteArrayView(all).sliced(at, n), "BMP");
            auto* b = new QToolButton;
            // Shrunk to 16 by 16 for the button icon.
            b->setIcon(QIcon(QPixmap::fromImage(img.scaled(16, 16))));
            rows[size_t(i % 10)]->addWidget(b);
            at += n;
        }
        QApplication::processEvents();
    });

    TPlaneMap map;
    InstallLegendFactory(map);
    const double place = bestOf(5, [&] {
        map.CreatePoints = {TPoint{100, 100}, TPoint{100, 100}};
        auto shape = map.CreateMapCom(1000 + 777);
        if (!shape) std::abort();
    });
    const double placeBase = bestOf(5, [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        const QByteArray all = f.readAll();
        qsizetype at = 0;
        // Each search after the first starts 2 bytes past the previous match, so the loop ends on
        // the 778th signature in the file.
        for (int i = 0; i <= 777; ++i) at = all.indexOf("BM", at + (i ? 2 : 0));
        const quint32 n = qFromLittleEndian<quint32>(all.constData() + at + 2);
        const QImage img = QImage::fromData(QByteArrayView(all).sliced(at, n), "BMP");
        if (img.isNull()) std::abort();
    });

    // The file read alone and the library read without a palette are lower bounds to set the two
    // ratios against.
    const double readOnly = bestOf(5, [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        const QByteArray all = f.readAll();
        if (all.isEmpty()) std::abort();
    });
    const double parse = bestOf(5, [&] { ReadLegendLibrary(); });
    std::printf("file read alone: %.1f ms; library read: %.1f ms\n", readOnly, parse);
    std::printf("palette build: %.1f ms (baseline %.1f ms, ratio %.2f; target < 300 ms)\n", build, buildBase,
                build / buildBase);
    std::printf("placing one symbol: %.1f ms (baseline %.1f ms, ratio %.2f; target < 300 ms)\n", place,
                placeBase, place / placeBase);
    return 0;
}
