// Generates bid documents of 100, 250 and 500 sections (one chapter per five sections, each
// section an RTF file of about three pages, 20 variables) with the generator, beside a plain
// baseline of the same sections appended to one document. Prints the time per run, the time
// per section (flat when growth is linear) and the ratio to the baseline.
#include "app.h"
#include "bidgenerator.h"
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

class Source : public tenderkit::BidSource {
public:
    explicit Source(int sections) {
        for (int i = 0; i < sections; ++i) {
            TDocFileItem* item = model_.DocFiles().Add();
            item->SetCaption(i % 5 == 0 ? QStringLiteral("施工方案%1").arg(i / 5 + 1) : QStringLiteral("第%1节").arg(i));
            item->LoadDataFromBytes(sectionBytes(i));
            ids_.push_back(item->ID());
        }
        TBiaoShuInfo& info = model_.BiaoShuInfo();
        info.AddVariable(QStringLiteral("{项目}"), QString(), QStringLiteral("雁禾大厦"));
        info.AddVariable(QStringLiteral("{单位}"), QString(), QStringLiteral("雁禾建设集团"));
        for (int v = 1; v <= 18; ++v)
            info.AddVariable(QStringLiteral("{变量%1}").arg(v), QString(), QStringLiteral("值%1").arg(v));
        info.ChapterFont().SetName(QStringLiteral("黑体"));
        info.ChapterFont().SetSize(16);
        info.ChapterFont().SetBold(1);
    }
    bool HasTitleRoot() const override { return false; }
    int NodeCount() const override { return int(ids_.size()); }
    int Level(int node) const override { return node % 5 == 0 ? 0 : 1; }
    QString Text(int node) const override { return model_.DocFiles().FindItemID(ids_[size_t(node)])->Caption(); }
    int SectionID(int node) const override { return ids_[size_t(node)]; }
    const TQMRBiaoShu& Model() const override { return model_; }

private:
    TQMRBiaoShu model_;
    std::vector<int> ids_;
};

// The same sections read in one after another, nothing else.
double baseline(const Source& src, const QString& folder) {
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
        const Source src(n);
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
