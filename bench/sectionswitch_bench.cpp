// Switches the section editor 100 times between two sections of about 1 MB of RTF each: every
// switch stores the edited section and opens the other, as a selection change in the document
// tree does. Beside it, a plain baseline moves the same text through a plain Qt text editor
// (plain text out to a file, the other file in). Prints ms per switch and the ratio.
#include "app.h"
#include "qmrtreedoc.h"
#include "wordedit.h"
#include "wordeditor.h"
#include "wordproc.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <cstdio>

namespace {

constexpr int kSwitches = 100;

// About `bytes` of RTF: paragraphs of Chinese text with a bold heading every ten.
QByteArray makeSection(const QString& tag, qsizetype bytes) {
    wp::Document doc;
    const QString line = QStringLiteral("本工程%1施工组织设计依据招标文件及国家现行规范编制，内容包括施工部署、"
                                        "进度计划、质量保证措施与安全文明施工措施。\r").arg(tag);
    QString text;
    int paragraphs = 0;
    while (text.size() * 9 < bytes) {  // about 9 bytes of RTF per character
        text += line;
        ++paragraphs;
    }
    doc.Range().InsertAfter(text);
    for (int p = 1; p <= paragraphs; p += 10) doc.Paragraphs().Item(p).Range().Font().SetBold(1);
    return doc.toBytes(QStringLiteral("section.rtf"));
}

void writeFile(const QString& name, const QByteArray& bytes) {
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) std::abort();
}

QByteArray readFile(const QString& name) {
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) std::abort();
    return f.readAll();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::installFontSubstitutions();
    QTemporaryDir folder;
    platform::setProgramFolder(folder.path());

    TQMRBiaoShu document;
    TDocFileItem* a = document.DocFiles().Add();
    TDocFileItem* b = document.DocFiles().Add();
    a->LoadDataFromBytes(makeSection(QStringLiteral("甲"), 1 << 20));
    b->LoadDataFromBytes(makeSection(QStringLiteral("乙"), 1 << 20));
    std::printf("sections: %.2f MB and %.2f MB of RTF\n", a->Data().size() / 1048576.0, b->Data().size() / 1048576.0);

    tenderkit::TFrm_WordEdit editor;
    editor.resize(1000, 700);
    editor.show();
    QApplication::processEvents();
    editor.OpenSection(a);

    QElapsedTimer timer;
    timer.start();
    double worst = 0;
    TDocFileItem* open = a;
    for (int i = 0; i < kSwitches; ++i) {
        QElapsedTimer one;
        one.start();
        // An edit, so that the store really writes the section.
        editor.Document()->Range(0, 0).InsertAfter(QStringLiteral("改"));
        editor.SaveSection(open, false);
        open = open == a ? b : a;
        editor.OpenSection(open);
        QApplication::processEvents();
        worst = std::max(worst, one.nsecsElapsed() / 1e6);
    }
    const double perSwitch = timer.nsecsElapsed() / 1e6 / kSwitches;
    std::printf("section editor: %.1f ms per switch (worst %.1f ms), %d switches\n", perSwitch, worst, kSwitches);

    // Baseline: the same characters through a plain editor and files.
    QTextEdit plain;
    plain.resize(1000, 700);
    plain.show();
    const QString fileA = folder.filePath(QStringLiteral("a.txt")), fileB = folder.filePath(QStringLiteral("b.txt"));
    editor.OpenSection(a);
    writeFile(fileA, editor.Document()->textDocument()->toPlainText().toUtf8());
    editor.OpenSection(b);
    writeFile(fileB, editor.Document()->textDocument()->toPlainText().toUtf8());
    plain.setPlainText(QString::fromUtf8(readFile(fileA)));
    QString current = fileA;
    timer.restart();
    for (int i = 0; i < kSwitches; ++i) {
        plain.textCursor().insertText(QStringLiteral("改"));
        writeFile(current, plain.toPlainText().toUtf8());
        current = current == fileA ? fileB : fileA;
        plain.setPlainText(QString::fromUtf8(readFile(current)));
        QApplication::processEvents();
    }
    const double baseline = timer.nsecsElapsed() / 1e6 / kSwitches;
    std::printf("plain baseline: %.1f ms per switch\n", baseline);
    std::printf("ratio: %.2f (target: under 300 ms per switch)\n", perSwitch / baseline);
    return 0;
}
