// The template browser building its tabs at start-up: ten templates of 300 sections and about
// 5 MB each, all shown. Beside it two baselines of the same files: reading their bytes, and
// reading them into documents without any tree. Prints milliseconds (best of five) and ratios.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdio>

#include "app.h"
#include "qmrtreedoc.h"
#include "systemset.h"
#include "templet.h"

namespace {

constexpr int kTemplates = 10;
constexpr int kSections = 300;
// Each section gets kTemplateBytes / kSections bytes, rounded down by integer division: 5242880 /
// 300 = 17476.
constexpr int kTemplateBytes = 5 * 1024 * 1024;

// Uses nanoseconds converted to a double, so runs shorter than a millisecond still compare.
double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// An RTF section of the given size: a header, then lines of text.
QByteArray section(int index, int size) {
    QByteArray bytes = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil \\'cb\\'ce\\'cc\\'e5;}}\\f0\\fs21 ";
    // The index is part of every line, so each section's text differs from the others'.
    const QByteArray line = "\\'b5\\'da" + QByteArray::number(index) + " \\'bd\\'da\\'ca\\'a9\\'b9\\'a4\\'b7\\'bd\\'b0\\'b8\\par\n";
    while (bytes.size() + line.size() + 1 < size) bytes += line;
    // The loop only adds a line while the current size plus the line plus this closing brace stays
    // under the target, so the section always ends below size bytes.
    bytes += '}';
    return bytes;
}

// Chapters of ten sections each, nested one level.
void writeTemplate(const QString& fileName, int number) {
    TQMRBiaoShu doc;
    doc.SetStoresSettings(false);
    int chapter = 0;
    for (int i = 0; i < kSections; ++i) {
        TDocFileItem* item = doc.DocFiles().Add();
        item->SetCaption(QStringLiteral("模板%1 第%2节").arg(number).arg(i + 1));
        // Sections 0, 10, 20 and so on are top-level with parent 0, and chapter records i + 1 as
        // their one-based position. The nine that follow point to it, so section i = 13 gets
        // parent 11.
        if (i % 10 == 0) {
            item->SetParentIndex(0);
            chapter = i + 1;
        } else {
            item->SetParentIndex(chapter);
        }
        item->LoadDataFromBytes(section(i, kTemplateBytes / kSections));
    }
    WriteBiaoShuFile(doc, fileName);
}

}  // namespace

int main(int argc, char** argv) {
    // Offscreen is set only when the variable is unset, so an explicitly chosen platform is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::installFontSubstitutions();
    QTemporaryDir dir;
    // The temporary folder becomes the program folder, and the Template folder and the list file
    // are written beneath it.
    platform::setProgramFolder(dir.path());
    platform::setPromptService(std::make_unique<platform::ScriptedPrompts>());
    QDir(dir.path()).mkdir(QStringLiteral("Template"));
    QStringList files;
    TBSystemSet list;
    qint64 total = 0;
    for (int i = 0; i < kTemplates; ++i) {
        // The list stores the relative name, while files keeps the absolute path used by the
        // baselines.
        const QString stored = QStringLiteral("Template/模板%1.DMK").arg(i + 1);
        files << dir.filePath(stored);
        writeTemplate(files.back(), i + 1);
        // The summed size is checked by the raw-read baseline on every run.
        total += QFileInfo(files.back()).size();
        TSysSetItem* item = list.SysSets().Add();
        item->FileName = stored;
        item->Selected = true;
    }
    const QString listFile = SystemSetFileName();
    WriteSystemSet(list, listFile);
    std::printf("%d templates, %d sections each, %.1f MB in all\n", kTemplates, kSections, double(total) / 1048576.0);

    // The 1e12 start values let the first run's figures replace them through std::min.
    double browserBest = 1e12, readBest = 1e12, parseBest = 1e12, showBest = 1e12, browserFirst = 0;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        qint64 bytes = 0;
        for (const QString& f : files) {
            QFile in(f);
            if (in.open(QIODevice::ReadOnly)) bytes += in.readAll().size();
        }
        readBest = std::min(readBest, msSince(t));
        // If fewer bytes arrive than were written, the read baseline is flagged as a short read.
        if (bytes != total) std::printf("short read\n");

        t.restart();
        int sections = 0;
        for (const QString& f : files) sections += ReadBiaoShuFile(f)->DocFiles().Count();
        parseBest = std::min(parseBest, msSince(t));

        // As at start-up: the browser reads its list, is shown, builds its tabs and paints.
        t.restart();
        {
            // The browser lives in this block, so each run builds it from scratch and destroys it
            // before the next. browserBest includes construction, while showBest covers only show
            // and the event pass.
            tenderkit::TFrmTemplet browser(nullptr, listFile);
            browser.resize(260, 400);
            QElapsedTimer shown;
            shown.start();
            browser.show();
            // Processing events lets the pending show, layout and paint happen inside the timed
            // span.
            QApplication::processEvents();
            showBest = std::min(showBest, msSince(shown));
            browserBest = std::min(browserBest, msSince(t));
            if (run == 0) browserFirst = msSince(t);
            // The browser must have one tab per template, and the last tab's tree must hold every
            // section.
            if (browser.Pages()->count() != kTemplates || browser.Tree(kTemplates - 1)->NodeCount() != kSections)
                std::printf("wrong tabs: %d\n", browser.Pages()->count());
        }
        if (sections != kTemplates * kSections) std::printf("wrong sections: %d\n", sections);
    }
    std::printf("browser created and shown, tabs built:  %8.1f ms   (of it shown and built: %.1f ms)\n", browserBest,
                showBest);
    std::printf("the same, first run (fonts and caches cold):  %8.1f ms\n", browserFirst);
    std::printf("baseline, the files' bytes read:        %8.1f ms   ratio %.1f\n", readBest, browserBest / readBest);
    std::printf("baseline, the files read as documents:  %8.1f ms   ratio %.1f\n", parseBest, browserBest / parseBest);
    std::printf("target: under 1000 ms in all: %s\n", browserBest < 1000 ? "met" : "NOT met");
    std::fflush(stdout);
    return 0;
}
