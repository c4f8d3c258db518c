// Generates a bid document of N sections through the automation members in the generator's
// order (page setup, headings, section files, variables, contents table, header and page
// numbers), then writes RTF. Prints the time of each phase for several N.
#include "app.h"
#include "paginator.h"
#include "wordproc.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>
#include <cstdio>
#include <sys/resource.h>

namespace {

// One section of about three pages, stored as RTF the way the section editor stores it.
QString makeSectionFile(const QTemporaryDir& dir) {
    // Each of the 45 paragraphs carries the placeholders {项目} and {单位}, which generate replaces
    // later; "\r" ends each paragraph.
    wp::Document doc;
    QString text;
    for (int i = 0; i < 45; ++i)
        text += QStringLiteral("本工程{项目}施工组织设计依据招标文件及国家现行规范编制，内容包括施工部署、"
                               "进度计划、质量保证措施与安全文明施工措施，编制单位{单位}。\r");
    doc.Range().InsertAfter(text);
    // The first ten characters are made bold, so the saved RTF carries formatting as well as plain
    // text.
    doc.Range(0, 10).Font().SetBold(1);
    const QString name = dir.filePath(QStringLiteral("section.rtf"));
    doc.SaveAs(name);
    return name;
}

// Paragraphs are numbered from 1 here, since Item(n) with n = Count() is the last one. The result
// is true when the last paragraph is just "\r" and the one before it is "\r" or "\r\n". With fewer
// than two paragraphs the result is false.
bool endsWithBlankParagraphs(wp::Document& doc) {
    wp::Paragraphs ps = doc.Paragraphs();
    const int n = ps.Count();
    if (n < 2) return false;
    const QString before = ps.Item(n - 1).Range().Text();
    return ps.Item(n).Range().Text() == QStringLiteral("\r") &&
           (before == QStringLiteral("\r") || before == QStringLiteral("\r\n"));
}

void prepareDocumentEnd(wp::Document& doc, bool addBreak) {
    // While two blank paragraphs end the document, the second-to-last is deleted, which leaves one
    // blank paragraph at the end.
    while (endsWithBlankParagraphs(doc)) {
        wp::Paragraphs ps = doc.Paragraphs();
        ps.Item(ps.Count() - 1).Range().Delete();
    }
    // Ensures the last paragraph is empty, so the next heading is typed into a paragraph of its
    // own.
    if (doc.Paragraphs().Last().Range().Text() != QStringLiteral("\r"))
        doc.Paragraphs().Last().Range().InsertAfter(QStringLiteral("\r"));
    if (addBreak) {
        wp::Range last = doc.Paragraphs().Last().Range();
        if (!(last.Text() == QStringLiteral("\r") &&
              last.Information(wp::wdFirstCharacterLineNumber) == 1 &&
              last.Information(wp::wdFirstCharacterColumnNumber) == 1))
            last.InsertBreak(wp::wdSectionBreakNextPage);
    }
}

void applyFont(wp::Font font) {
    font.SetName(QStringLiteral("黑体"));
    font.SetSize(16);
    font.SetBold(1);
    font.SetItalic(0);
    font.SetStrikeThrough(0);
    font.SetDoubleStrikeThrough(0);
    font.SetColorIndex(1);
    font.SetUnderline(0);
    font.SetEmboss(0);
    font.SetEngrave(0);
}

struct Figures {
    double body, replace, contents, rtf;
    int pages;
    qint64 bytes;
};

Figures generate(int sections, const QString& sectionFile, const QTemporaryDir& dir) {
    QElapsedTimer t;
    t.start();
    wp::Document doc;
    // Starts from an empty document before the page setup.
    doc.Range().SetText(QString());
    wp::PageSetup ps = doc.PageSetup();
    ps.SetPaperSize(7);
    ps.SetTopMargin(72);
    ps.SetBottomMargin(72);
    ps.SetLeftMargin(90);
    ps.SetRightMargin(90);
    // The explicit width and height are set only when the paper size reads back as 41.
    if (ps.PaperSize() == 41) {
        ps.SetPageWidth(595);
        ps.SetPageHeight(842);
    }
    ps.SetOrientation(0);
    // The collapsed range at 0 is taken before any body text. Its bounds are read back after the
    // body to place the contents table at the front.
    wp::Range contents = doc.Range(0, 0);
    for (int i = 0; i < sections; ++i) {
        // No break is added before the first section.
        prepareDocumentEnd(doc, i != 0);
        wp::Paragraph heading = doc.Paragraphs().Last();
        applyFont(heading.Range().Font());
        heading.Format().SetAlignment(1);
        heading.Range().InsertAfter(QStringLiteral("第 %1 章 施工方案").arg(i + 1));
        heading.SetStyle(-2);
        // Ending the heading with a new paragraph makes the section file go below it instead of
        // into the heading line.
        doc.Paragraphs().Last().Range().InsertAfter(QStringLiteral("\r"));
        wp::Paragraph last = doc.Paragraphs().Last();
        last.Range().InsertFile(sectionFile);
    }
    Figures f{};
    // The body phase covers page setup, headings and inserted section files.
    f.body = t.nsecsElapsed() / 1e6;
    t.restart();
    // Replace-all runs once per placeholder over the whole document.
    doc.Range().Find().Execute(QStringLiteral("{项目}"), false, true, false, false, false, true,
                               QStringLiteral("某大厦"), wp::wdReplaceAll);
    doc.Range().Find().Execute(QStringLiteral("{单位}"), false, true, false, false, false, true,
                               QStringLiteral("某建设集团"), wp::wdReplaceAll);
    f.replace = t.nsecsElapsed() / 1e6;
    t.restart();
    // The bounds are saved because inserting the break can move the range, so they are restored
    // right after.
    const int start = contents.Start(), end = contents.End();
    contents.InsertBreak(2);
    contents.SetStart(start);
    contents.SetEnd(end);
    contents.Paragraphs().Last().SetStyle(-1);
    contents.Paragraphs().Last().Format().SetAlignment(1);
    contents.InsertAfter(QStringLiteral("目  录\r"));
    // Collapsing to the end of the title makes the contents table follow it.
    contents.SetStart(contents.End());
    doc.TablesOfFigures().Add(contents, QStringLiteral("目  录"), true, true, 1, 3, false).UpdatePageNumbers();
    doc.Sections().Item(1).Headers().Item(1).Range().SetText(QStringLiteral("雁禾文卷汇编系统"));
    doc.Sections().Item(1).Footers().Item(1).PageNumbers().Add(1, true);
    doc.SetSaved(true);
    f.contents = t.nsecsElapsed() / 1e6;
    // Counting pages falls between the contents timer and the restart, so pagination here is in no
    // phase's figure.
    f.pages = doc.paginator().pageCount();
    t.restart();
    const QString out = dir.filePath(QStringLiteral("bid%1.rtf").arg(sections));
    doc.SaveAs(out);
    f.rtf = t.nsecsElapsed() / 1e6;
    f.bytes = QFile(out).size();
    // With WP_BENCH_KEEP set, the 20-section output is kept for inspection.
    if (qEnvironmentVariableIsSet("WP_BENCH_KEEP") && sections == 20) QFile::copy(out, QStringLiteral("/tmp/wp_bid20.rtf"));
    return f;
}

// Layout cost of inputs other word processors and users produce: one paragraph of many
// short runs, one of many tiny groups, one unbreakable word; beside ordinary paragraphs of
// the same length as the baseline. Each opens the file and lays out every page.
QByteArray layoutInput(const QString& kind, qsizetype bytes) {
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\n";
    if (kind == QLatin1String("runs")) {
        // Runs of a few characters, each with its own font size, as pasted text often is.
        for (int i = 0; rtf.size() < bytes; ++i) {
            rtf += "{\\fs";
            rtf += QByteArray::number(20 + i % 3 * 2);
            rtf += " run";
            rtf += QByteArray::number(i % 10);
            rtf += " }";
        }
        rtf += "\\par}";
    } else if (kind == QLatin1String("groups")) {
        while (rtf.size() < bytes) rtf += "{\\b x}{\\i y}";
        rtf += "\\par}";
    } else if (kind == QLatin1String("word")) {
        // A single word of bytes 'x' characters with no space, so no line can break between words.
        rtf += QByteArray(bytes, 'x');
        rtf += "\\par}";
    } else {  // baseline: the same amount of ordinary text in paragraphs of 80 characters
        QByteArray line(79, 'x');
        // Spaces go at 0, 8, … 72, ten per line, giving words of seven characters.
        for (int i = 0; i < 79; i += 8) line[i] = ' ';
        while (rtf.size() < bytes) rtf += line + "\\par\n";
        rtf += "}";
    }
    return rtf;
}

int layoutCase(const QString& kind, qsizetype bytes, const QTemporaryDir& dir) {
    const QString name = dir.filePath(QStringLiteral("layout.rtf"));
    QFile f(name);
    // A file that cannot be written makes the case exit with 1.
    if (!f.open(QIODevice::WriteOnly) || f.write(layoutInput(kind, bytes)) < 0) return 1;
    f.close();
    QElapsedTimer t;
    t.start();
    wp::Document doc;
    doc.Open(name);
    const double open = t.nsecsElapsed() / 1e6;
    t.restart();
    // Asking for the page count forces a layout of every page, and that is what is timed here.
    const int pages = doc.paginator().pageCount();
    const double layout = t.nsecsElapsed() / 1e6;
    rusage use{};
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives the MB column.
    getrusage(RUSAGE_SELF, &use);
    std::printf("%-9s %9lld %9d %10.0f %10.0f %10.0f %9.0f\n", qPrintable(kind),
                static_cast<long long>(bytes), doc.textDocument()->characterCount(), open, layout,
                open + layout, use.ru_maxrss / 1024.0);
    (void)pages;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // As the program starts: the Windows font names map to installed CJK fonts.
    platform::initApplication(app, QStringLiteral("雁禾文卷汇编系统"));
    QTemporaryDir dir;
    // Child mode takes the input kind and an optional byte count, which defaults to 1 << 20.
    if (argc >= 3 && QByteArray(argv[1]) == "layout")
        return layoutCase(QString::fromLocal8Bit(argv[2]), argc > 3 ? QByteArray(argv[3]).toLongLong() : 1 << 20, dir);
    // Each kind runs at 1 MB and 2 MB in a child process of this program. The header is flushed
    // first so that the forwarded child rows print under it.
    if (argc >= 2 && QByteArray(argv[1]) == "layout") {
        std::printf("input         bytes     chars    open ms  layout ms   total ms  peak MB\n");
        std::fflush(stdout);
        for (const char* kind : {"baseline", "runs", "groups", "word"}) {
            for (qsizetype bytes : {qsizetype(1) << 20, qsizetype(2) << 20}) {
                QProcess child;
                child.setProcessChannelMode(QProcess::ForwardedOutputChannel);
                child.start(QCoreApplication::applicationFilePath(),
                            {QStringLiteral("layout"), QString::fromLatin1(kind), QString::number(bytes)});
                child.waitForFinished(-1);
            }
        }
        return 0;
    }
    if (argc < 2) {
        // Each size in a fresh process, so one run's heap doesn't slow the next.
        std::printf("sections  pages   body ms  replace ms  contents ms  rtf ms   total ms  ms/section  rtf bytes\n");
        std::fflush(stdout);
        // Each child receives only its section count and prints one row.
        for (int n : {20, 100, 250, 500, 1000}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedOutputChannel);
            child.start(QCoreApplication::applicationFilePath(), {QString::number(n)});
            child.waitForFinished(-1);
        }
        return 0;
    }
    // A count that fails to parse gives 0, which is raised to 1 section.
    const int n = std::max(1, QString::fromLocal8Bit(argv[1]).toInt());
    const Figures f = generate(n, makeSectionFile(dir), dir);
    // The total sums the four timed phases and leaves out the page count.
    const double total = f.body + f.replace + f.contents + f.rtf;
    std::printf("%8d %6d %9.0f %11.0f %12.0f %7.0f %10.0f %11.2f %10lld\n", n, f.pages, f.body,
                f.replace, f.contents, f.rtf, total, total / n, static_cast<long long>(f.bytes));
    return 0;
}
