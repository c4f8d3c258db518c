// Writes and reads component streams of growing size and prints the throughput each way,
// beside the plainest in-memory writing of the same bytes (appending them, a record at a time,
// to one growing buffer), and how 200,000 items fare against 100,000.
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <map>
#include <memory>
#include <vector>

#include "component_stream.h"

using namespace streams;

namespace {

class TBenchItem : public TCollectionItem {
    STREAMS_CLASS(TBenchItem, TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
    int Number = 0;
    QString Caption;
    float Duration = 0;
    double Start = 0;
    bool Key = false;
    TColor Color = clBlack;
    QByteArray Data;
    void DefineProperties(TFiler& filer) override {
        filer.DefineBinaryProperty(
            "Data", [this](QByteArrayView b) { Data = b.toByteArray(); }, [this](QByteArray& out) { out += Data; },
            !Data.isEmpty());
    }
    static void DeclareProperties(Properties<TBenchItem>& p) {
        p.add("Number", &TBenchItem::Number);
        p.add("Caption", &TBenchItem::Caption);
        p.add("Duration", &TBenchItem::Duration);
        p.add("Start", &TBenchItem::Start);
        p.add("Key", &TBenchItem::Key);
        p.add("Color", &TBenchItem::Color).map(colorIdents());
    }
};

class TBenchRoot : public TComponent {
    STREAMS_CLASS(TBenchRoot, TComponent)
public:
    TCollectionOf<TBenchItem> Items{this};
    static void DeclareProperties(Properties<TBenchRoot>& p) { p.add("Items", &TBenchRoot::Items); }
};

void fill(TBenchRoot& root, int count) {
    root.Items.BeginUpdate();
    for (int i = 0; i < count; ++i) {
        TBenchItem* it = root.Items.Add();
        it->Number = i * 7919;
        // Mostly plain text, every eighth item Chinese as the documents have it.
        it->Caption = (i % 8 == 0) ? QStringLiteral("工作%1").arg(i) : QStringLiteral("Work item %1").arg(i);
        it->Duration = float(i % 97) * 0.5f;
        it->Start = 40000.0 + i / 3.0;
        it->Key = (i % 3) == 0;
        it->Color = (i % 2) ? clBlue : TColor(0x00123456 + i);
        it->Data = QByteArray(128 + (i % 5) * 64, char('a' + i % 26));
    }
    root.Items.EndUpdate();
}

// CPU time of this thread: the figure for one core, whatever else the machine is running.
double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    // By default freed memory stays with the process, so repeated runs measure the engine and
    // not the page faults of memory handed back and taken again (costly on virtual machines).
    // --system-allocator measures with the allocator's defaults.
    const bool systemAllocator = argc > 1 && std::strcmp(argv[1], "--system-allocator") == 0;
    if (!systemAllocator) {
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest value allowed
        mallopt(M_TOP_PAD, 64 << 20);
    }
    std::printf("allocator: %s\n", systemAllocator ? "defaults" : "keeps freed memory");
    ClassRegistry classes;
    classes.RegisterClass<TBenchRoot>();
    std::printf("%10s %8s %11s %12s %11s %11s   (CPU time of one thread, best of 7)\n", "items", "MB",
                "write MB/s", "to file MB/s", "read MB/s", "plain MB/s");
    QFile sink("/dev/null");  // the device path writes in blocks; nothing is stored
    if (!sink.open(QIODevice::WriteOnly)) return 1;
    // All sizes are measured in turn within each round, so that a burst of other work on the
    // machine weighs on every size alike rather than on whichever size it happens to meet.
    const std::vector<int> counts{25000, 50000, 100000, 200000};
    struct Size {
        std::unique_ptr<TBenchRoot> root = std::make_unique<TBenchRoot>();
        QByteArray bytes;
        double write = 1e9, file = 1e9, read = 1e9, plain = 1e9;
    };
    std::map<int, Size> sizes;
    for (int count : counts) fill(*sizes[count].root, count);
    for (int run = 0; run < 7; ++run) {  // best of seven
        for (int count : counts) {
            Size& z = sizes[count];
            double t0 = cpuSeconds();
            z.bytes = WriteComponent(*z.root);
            z.write = std::min(z.write, cpuSeconds() - t0);
            t0 = cpuSeconds();
            WriteComponent(sink, *z.root);
            z.file = std::min(z.file, cpuSeconds() - t0);
            t0 = cpuSeconds();
            if (ReadComponentAs<TBenchRoot>(z.bytes, classes)->Items.Count() != count) return 1;
            z.read = std::min(z.read, cpuSeconds() - t0);
            // The baseline: the same bytes appended in pieces of one record's average size.
            const qsizetype piece = std::max<qsizetype>(1, z.bytes.size() / count);
            t0 = cpuSeconds();
            QByteArray plain;
            for (qsizetype at = 0; at < z.bytes.size(); at += piece)
                plain.append(z.bytes.constData() + at, std::min(piece, z.bytes.size() - at));
            z.plain = std::min(z.plain, cpuSeconds() - t0);
            if (plain != z.bytes) return 1;
        }
    }
    struct Rates {
        double write, file, read, plain;
    };
    std::map<int, Rates> rates;
    for (int count : counts) {
        const Size& z = sizes[count];
        const double mb = double(z.bytes.size()) / (1024.0 * 1024.0);
        rates[count] = {mb / z.write, mb / z.file, mb / z.read, mb / z.plain};
        std::printf("%10d %8.1f %11.0f %12.0f %11.0f %11.0f\n", count, mb, mb / z.write, mb / z.file,
                    mb / z.read, mb / z.plain);
    }
    const Rates& a = rates[100000];
    const Rates& b = rates[200000];
    std::printf("throughput at 200,000 items / at 100,000: write %.2f, read %.2f (target 0.80 at least); "
                "to file %.2f; plain append %.2f\n",
                b.write / a.write, b.read / a.read, b.file / a.file, b.plain / a.plain);
    std::printf("writing to bytes / plain append of the same bytes: %.2f at 100,000 items, %.2f at 200,000\n",
                a.write / a.plain, b.write / b.plain);
    return 0;
}
