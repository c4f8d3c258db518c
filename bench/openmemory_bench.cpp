// Memory and time of opening large files, each measured in a fresh child process: a plan of
// eight 5600 x 5600 JPEG pictures (opened and painted on a 1920 x 1080 view) and plain-text
// files of one to three million short lines opened in the word processor. Beside each, the
// plain baseline of reading the same bytes, and for the plan the old way (every picture
// decoded whole). Figures: peak resident memory over the process's start, and its ratio to
// the file size. BENCH_PARTS=1 adds the text reader alone and Qt's own text document alone.
// Run with QT_QPA_PLATFORM=offscreen.
#include "procstatus.h"
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdio>
#include <random>

#include "canvas.h"
#include "fileformats.h"
#include "pictext.h"
#include "planemapmodel.h"
#include "wordproc.h"

using namespace layoutpad;

namespace {

QByteArray jpegPicture() {
    QImage img(5600, 5600, QImage::Format_RGB32);
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> noise(0, 5);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) line[x] = qRgb(x / 22 + noise(rng), y / 22, (x + y) / 44);
    }
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG", 50);
    return bytes;
}

void makePlan(const QString& file) {
    const QByteArray jpeg = jpegPicture();
    TPlaneMapModel map;
    for (int i = 0; i < 8; ++i) {
        map.CreatePoints = {{200 + i * 300, 200 + i * 200}, {200 + i * 300, 200 + i * 200}};
        auto* p = static_cast<TQmrPicture*>(map.AddToQmrMapComs(map.CreateMapCom(8)));
        map.CreatePoints.clear();
        p->TrackPoint(1, {2000 + i * 300, 2000 + i * 200});
        p->Picture = TPlanGraphic::FromBytes(QStringLiteral("TJPEGImage"), jpeg);
    }
    map.SaveToFile(file);
}

void makeText(const QString& file, int lines) {
    QByteArray bytes;
    bytes.reserve(lines * 2);
    for (int i = 0; i < lines; ++i) {
        bytes += char('0' + i % 10);
        bytes += '\n';
    }
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) std::exit(2);
}

// One measurement in this (child) process; prints "milliseconds kilobytes".
int measure(const QString& what, const QString& file) {
    const long before = statusKb("VmRSS:");
    QElapsedTimer t;
    t.start();
    if (what == QLatin1String("read")) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return 2;
        const QByteArray bytes = f.readAll();
        std::printf("%lld ", qlonglong(bytes.size()) * 0);
    } else if (what == QLatin1String("plan") || what == QLatin1String("plan-decoded")) {
        TPlaneMapModel map;
        if (!map.LoadFromFile(file)) return 2;
        std::vector<QImage> decoded;  // as opening did before: every picture decoded and kept
        if (what == QLatin1String("plan-decoded"))
            for (int i = 0; i < map.MapComCount(); ++i)
                if (auto* p = dynamic_cast<TQmrPicture*>(map.MapComAt(i)))
                    decoded.push_back(QImage::fromData(p->Picture->Bytes(), "JPEG"));
        QImage view(1920, 1080, QImage::Format_RGB32);
        view.fill(Qt::white);
        TCanvas canvas(&view);
        map.PaintPlan(canvas, TRect(0, 0, view.width(), view.height()));
    } else if (what == QLatin1String("text")) {
        wp::Document doc;
        doc.Open(file);
    } else if (what == QLatin1String("text-fragment")) {
        const wp::FileContent c = wp::readDocumentContent(wp::readFileBytes(file), file);
        std::printf("%lld ", qlonglong(c.body.paras.size()) * 0);
    } else if (what == QLatin1String("text-qt")) {
        QTextDocument d;
        QTextCursor cur(&d);
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return 2;
        cur.insertText(wp::decodeText(f.readAll()));
    } else if (what == QLatin1String("text-decoded")) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return 2;
        const QStringList lines = wp::decodeText(f.readAll()).split(QLatin1Char('\n'));
        std::printf("%lld ", qlonglong(lines.size()) * 0);
    }
    std::printf("%.0f %ld\n", t.nsecsElapsed() / 1e6, statusKb("VmHWM:") - before);
    return 0;
}

void row(const char* name, const QString& what, const QString& file) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure"), what, file});
    child.waitForFinished(-1);
    const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split(' ');
    const double mb = QFile(file).size() / 1048576.0;
    const double ms = out.value(out.size() - 2).toDouble(), peakMb = out.value(out.size() - 1).toDouble() / 1024;
    std::printf("%-34s %7.1f MB file %8.0f ms %8.1f MB peak  %6.1f x file size\n", name, mb, ms, peakMb, peakMb / mb);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--measure") return measure(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QTemporaryDir dir;
    const QString plan = dir.filePath(QStringLiteral("pictures.qpm"));
    makePlan(plan);
    row("plan: read the bytes (baseline)", QStringLiteral("read"), plan);
    row("plan: pictures decoded whole (old)", QStringLiteral("plan-decoded"), plan);
    row("plan: open and paint", QStringLiteral("plan"), plan);
    for (int lines : {1000000, 2000000, 3000000}) {
        const QString text = dir.filePath(QStringLiteral("lines%1.txt").arg(lines));
        makeText(text, lines);
        const QByteArray label = QByteArray::number(lines / 1000000) + "M lines: ";
        row((label + "read and split (baseline)").constData(), QStringLiteral("text-decoded"), text);
        row((label + "open in the word processor").constData(), QStringLiteral("text"), text);
        if (qEnvironmentVariableIsSet("BENCH_PARTS")) {
            row((label + "fragment").constData(), QStringLiteral("text-fragment"), text);
            row((label + "qt").constData(), QStringLiteral("text-qt"), text);
        }
    }
    return 0;
}
