// Generates bid documents of 100, 250 and 500 sections (one chapter per five sections, each
// section an RTF file of about three pages, 20 variables) with the generator, beside a plain
// baseline of the same sections appended to one document. Prints the time per run, the time
// per section (flat when growth is linear) and the ratio to the baseline.
#include "app.h"
#include "bidgenerator.h"
#include "bidsource.h"
#include "paginator.h"
#include "wordproc.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

QByteArray sectionBytes(int n) {
    wp::Document doc;
    QString text;
    for (int i = 0; i < 45; ++i)
        text += QStringLiteral("第%1节 本工程{项目}施工组织设计依据招标文件及国家现行规范编制，内容包括施工部署、"
                               "进度计划、质量保证措施与安全文明施工措施，编制单位{单位}，监理{变量%2}。\r")
                    .arg(n)
                    .arg(i % 18 + 1);
    doc.Range().InsertAfter(text);
    doc.Range(0, 10).Font().SetBold(1);
    return doc.toBytes(QStringLiteral("section.rtf"));
}

// The same sections read in one after another, nothing else.
double baseline(const BenchBid& src, const QString& folder) {
    QElapsedTimer t;
    t.start();
    wp::Document doc;
    for (int i = 0; i < src.NodeCount(); ++i) {
        const QString name = QDir(folder).filePath(QStringLiteral("plain.tmp"));
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly)) return -1;
        src.Model().DocFiles().FindItemID(src.SectionID(i))->SaveDataToStream(f);
        f.close();
        doc.Paragraphs().Last().Range().InsertFile(name);
        QFile::remove(name);
    }
    doc.paginator().pageCount();
    doc.SaveAs(QDir(folder).filePath(QStringLiteral("plain.rtf")));
    return t.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    platform::initApplication(app, QStringLiteral("雁禾文卷汇编系统"));
    QTemporaryDir dir;
    std::printf("sections  pages  generate ms  ms/section  baseline ms  ratio  save ms\n");
    for (int n : {100, 250, 500}) {
        BenchBid src(n, sectionBytes);
        for (int v = 1; v <= 18; ++v)
            src.Info().AddVariable(QStringLiteral("{变量%1}").arg(v), QString(), QStringLiteral("值%1").arg(v));
        src.Info().ChapterFont().SetName(QStringLiteral("黑体"));
        const double plain = baseline(src, dir.path());
        QElapsedTimer t;
        t.start();
        wp::Document doc;
        tenderkit::BidGenerator generator(src, dir.path(), QStringLiteral("雁禾文卷汇编系统"));
        generator.Generate(doc);
        const double ms = t.nsecsElapsed() / 1e6;
        const int pages = doc.paginator().pageCount();
        t.restart();
        doc.SaveAs(dir.filePath(QStringLiteral("bid.rtf")));
        const double save = t.nsecsElapsed() / 1e6;
        std::printf("%8d %6d %12.0f %11.2f %12.0f %6.2f %8.0f\n", n, pages, ms, ms / n, plain, ms / plain, save);
        std::fflush(stdout);
    }
    return 0;
}
