// A component stream of Chinese captions beside one of ASCII captions of the same byte length
// (ASCII skips the codec, so it is the plain baseline), written to bytes and read back; and the
// captions alone through the codec's table and through iconv.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <memory>

#include "codec.h"
#include "component_stream.h"

using namespace streams;

namespace {

class TCaptionItem : public TCollectionItem {
    STREAMS_CLASS(TCaptionItem, TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
    int Number = 0;
    QString Caption;
    static void DeclareProperties(Properties<TCaptionItem>& p) {
        p.add("Number", &TCaptionItem::Number);
        p.add("Caption", &TCaptionItem::Caption);
    }
};

class TCaptionRoot : public TComponent {
    STREAMS_CLASS(TCaptionRoot, TComponent)
public:
    TCollectionOf<TCaptionItem> Items{this};
    static void DeclareProperties(Properties<TCaptionRoot>& p) { p.add("Items", &TCaptionRoot::Items); }
};

constexpr int kCount = 200000;
constexpr int kChars = 8;  // 16 bytes of GBK, or 16 ASCII letters

QString chineseCaption(int i) {
    QString s;
    for (int k = 0; k < kChars; ++k) s += QChar(char16_t(0x4E00 + (i * 31 + k * 977) % 0x51A6));
    return s;
}

QString asciiCaption(int i) { return QStringLiteral("Work item %1").arg(i, 6, 10, QLatin1Char('0')); }

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

template <class F>
double best(F&& f) {
    double t = 1e9;
    for (int run = 0; run < 5; ++run) {
        const double t0 = cpuSeconds();
        f();
        t = std::min(t, cpuSeconds() - t0);
    }
    return t;
}

struct Figures {
    std::unique_ptr<TCaptionRoot> root = std::make_unique<TCaptionRoot>();
    QByteArray bytes;
    double write = 1e9, read = 1e9;
};

void fill(Figures& f, QString (*caption)(int)) {
    f.root->Items.BeginUpdate();
    for (int i = 0; i < kCount; ++i) {
        TCaptionItem* it = f.root->Items.Add();
        it->Number = i;
        it->Caption = caption(i);
    }
    f.root->Items.EndUpdate();
}

// Both streams are measured in turn within each round, so that a burst of other work on the
// machine weighs on both alike.
void measure(const ClassRegistry& classes, Figures& ascii, Figures& chinese) {
    for (int run = 0; run < 7; ++run) {
        for (Figures* f : {&ascii, &chinese}) {
            double t0 = cpuSeconds();
            f->bytes = WriteComponent(*f->root);
            f->write = std::min(f->write, cpuSeconds() - t0);
            t0 = cpuSeconds();
            if (ReadComponentAs<TCaptionRoot>(f->bytes, classes)->Items.Count() != kCount) std::abort();
            f->read = std::min(f->read, cpuSeconds() - t0);
        }
    }
}

}  // namespace

int main() {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);  // freed memory stays: measure the work, not page faults
    ClassRegistry classes;
    classes.RegisterClass<TCaptionRoot>();
    gbk::decode(gbk::encode(QStringLiteral("宋")));  // the table is read once, before timing

    Figures ascii, chinese;
    fill(ascii, asciiCaption);
    fill(chinese, chineseCaption);
    measure(classes, ascii, chinese);
    std::printf("%d captions, CPU time of one thread, best of 7\n", kCount);
    std::printf("%-26s %10s %10s %10s\n", "stream", "bytes", "write ms", "read ms");
    std::printf("%-26s %10lld %10.1f %10.1f\n", "ASCII captions (baseline)", (long long)ascii.bytes.size(),
                ascii.write * 1e3, ascii.read * 1e3);
    std::printf("%-26s %10lld %10.1f %10.1f\n", "Chinese captions", (long long)chinese.bytes.size(),
                chinese.write * 1e3, chinese.read * 1e3);
    std::printf("ratio Chinese / ASCII: write %.2f, read %.2f (target 1.3 at most)\n", chinese.write / ascii.write,
                chinese.read / ascii.read);

    // The captions alone: the table against iconv for every string.
    std::vector<QString> texts;
    std::vector<QByteArray> encoded;
    for (int i = 0; i < kCount; ++i) texts.push_back(chineseCaption(i));
    for (const QString& t : texts) encoded.push_back(gbk::encode(t));
    qsizetype sink = 0;
    const double tableEnc = best([&] { for (const QString& t : texts) sink += gbk::encode(t).size(); });
    const double iconvEnc = best([&] { for (const QString& t : texts) sink += gbk::encodeWithIconv(t).size(); });
    const double tableDec = best([&] { for (const QByteArray& b : encoded) sink += gbk::decode(b).size(); });
    const double iconvDec = best([&] {
        for (const QByteArray& b : encoded) sink += gbk::decodeWithIconv(b.constData(), b.size()).size();
    });
    std::printf("captions alone, ns each:   encode %.0f (iconv %.0f), decode %.0f (iconv %.0f)%s\n",
                tableEnc * 1e9 / kCount, iconvEnc * 1e9 / kCount, tableDec * 1e9 / kCount, iconvDec * 1e9 / kCount,
                sink ? "" : " ");
    return 0;
}
