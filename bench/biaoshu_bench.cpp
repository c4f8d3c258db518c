// Reads a bid document of 500 sections holding 100 MB of section bytes, assigns it to a second
// model (as loading does) and to a save copy that it writes (as saving does). Prints each step's
// wall time and the peak memory against the file size, beside a plain baseline of the same work
// (raw read, deep copies of the bytes, raw write).
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

#include "qmrtreedoc.h"

namespace {

constexpr int kSections = 500;
constexpr qsizetype kSectionBytes = 100 * 1024 * 1024 / kSections;

double peakMB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

double residentMB() {
    QFile f("/proc/self/statm");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

// The file is written from sections that share one buffer, so making it costs little memory.
void makeFile(const QString& name) {
    QByteArray body(kSectionBytes, Qt::Uninitialized);
    for (qsizetype i = 0; i < body.size(); ++i) body[i] = char(uint8_t(i * 131 + (i >> 9)));
    TQMRBiaoShu doc;
    for (int i = 0; i < kSections; ++i) {
        TDocFileItem* item = doc.DocFiles().Add();
        item->SetCaption(QStringLiteral("第%1节").arg(i + 1));
        item->SetParentIndex(i % 10 == 0 ? 0 : (i / 10) * 10 + 1);
        item->LoadDataFromBytes(body);
    }
    WriteBiaoShuFile(doc, name);
}

}  // namespace

int main() {
    QTemporaryDir dir;
    const QString name = dir.filePath("bench.DBK");
    const QString copyName = dir.filePath("copy.DBK");
    makeFile(name);
    const double fileMB = double(QFile(name).size()) / (1024.0 * 1024.0);
    const double before = residentMB();
    std::printf("file: %d sections, %.1f MB; resident before the steps %.1f MB\n", kSections, fileMB, before);

    QElapsedTimer t;
    t.start();
    std::unique_ptr<TQMRBiaoShu> loaded = ReadBiaoShuFile(name);
    const double readMs = double(t.nsecsElapsed()) / 1e6;

    t.restart();
    TQMRBiaoShu second;
    second.Assign(*loaded);
    second.SetModified(false);
    const double assignMs = double(t.nsecsElapsed()) / 1e6;

    t.restart();
    {
        TQMRBiaoShu copy;
        copy.Assign(second);
        copy.BiaoShuInfo().BasicInfo().SetEditDate(Today());
        WriteBiaoShuFile(copy, copyName);
    }
    const double saveMs = double(t.nsecsElapsed()) / 1e6;
    const double ourPeak = peakMB();
    loaded.reset();

    // Baseline: the same work on plain bytes, every copy a real one.
    t.restart();
    QByteArray raw;
    {
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly)) return 1;
        raw = f.readAll();
    }
    const double baseReadMs = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    QByteArray deep(raw.constData(), raw.size());
    const double baseAssignMs = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    {
        QByteArray save(deep.constData(), deep.size());
        QSaveFile f(copyName);
        if (!f.open(QIODevice::WriteOnly) || f.write(save) != save.size() || !f.commit()) return 1;
    }
    const double baseSaveMs = double(t.nsecsElapsed()) / 1e6;

    std::printf("%-28s %10s %12s %8s\n", "step", "ms", "baseline ms", "ratio");
    std::printf("%-28s %10.1f %12.1f %8.2f\n", "read file", readMs, baseReadMs, readMs / baseReadMs);
    std::printf("%-28s %10.1f %12.1f %8.2f\n", "assign to second model", assignMs, baseAssignMs,
                assignMs / baseAssignMs);
    std::printf("%-28s %10.1f %12.1f %8.2f\n", "assign save copy and write", saveMs, baseSaveMs, saveMs / baseSaveMs);
    std::printf("peak resident during the steps: %.1f MB = %.2f x file size (target < 3)\n", ourPeak,
                ourPeak / fileMB);
    return second.DocFiles().Count() == kSections ? 0 : 1;
}
