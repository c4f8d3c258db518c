// The generated-document window, the progress window and whole generator runs through them.
#include "app.h"
#include "codec.h"
#include "compoundfile.h"
#include "createbiaoshu.h"
#include "doctreeview.h"
#include "pleasewait.h"
#include "printer.h"
#include "source.h"
#include "wordeditor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QProcess>
#include <QLabel>
#include <QPointer>
#include <QPrinter>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tenderkit;
using tenderkit::testing::MemorySource;
using tenderkit::testing::Node;

namespace {

// The application title set for the tests. The progress window, the result window's caption and
// the header of each printed page after the cover are expected to show it.
const QString kTitle = QStringLiteral("雁禾文卷汇编系统V3.0");

// Builds the bytes of a one-paragraph word-processor document saved under an .rtf name. This is
// the form each section's content takes in the sources below.
QByteArray rtfSection(const QString& text) {
    wp::Document doc;
    doc.Range().InsertAfter(text);
    return doc.toBytes(QStringLiteral("section.rtf"));
}

// Lists only regular files ending in .tmp. The tests use it to check that a run leaves no
// temporary file behind.
QStringList tmpFiles(const QString& dir) { return QDir(dir).entryList({QStringLiteral("*.tmp")}, QDir::Files); }

// Program folder, title and prompts of a test; everything goes back afterwards.
class Program : public ::testing::Test {
protected:
    // Each test gets its own temporary program folder, the fixed title and a scripted prompt
    // service. The service records every prompt and answers from `answers`.
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        platform::setProgramFolder(folder_.path());
        platform::setApplicationTitle(kTitle);
        auto p = std::make_unique<platform::ScriptedPrompts>();
        prompts_ = p.get();
        old_ = platform::setPromptService(std::move(p));
    }
    // Puts back what SetUp and scriptedPrinter replaced. The printer is restored only when
    // scriptedPrinter was called, since oldPrinter_ is empty otherwise.
    void TearDown() override {
        if (printer_) platform::setPrinter(std::move(oldPrinter_));
        platform::setPromptService(std::move(old_));
        platform::setProgramFolder(QString());
        // Runs the deletions queued with deleteLater, such as a closed progress window, so none
        // outlives the test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Path of a file inside the test's program folder.
    QString file(const QString& name) const { return QDir(folder_.path()).filePath(name); }
    // The program's printer becomes a scripted one: Qt's PDF printer, no file chosen yet.
    platform::TScriptedPrinter& scriptedPrinter() {
        // The platform takes ownership, and printer_ keeps a raw pointer. A non-null printer_
        // tells TearDown to restore the old printer.
        auto p = std::make_unique<platform::TScriptedPrinter>();
        printer_ = p.get();
        printer_->Device().setOutputFormat(QPrinter::PdfFormat);
        printer_->Device().setOutputFileName(QString());
        oldPrinter_ = platform::setPrinter(std::move(p));
        return *printer_;
    }

    QTemporaryDir folder_;
    platform::ScriptedPrompts* prompts_ = nullptr;
    std::unique_ptr<platform::PromptService> old_;
    platform::TScriptedPrinter* printer_ = nullptr;
    std::unique_ptr<platform::TPrinter> oldPrinter_;
};

// Runs a generation; `whileShown` runs inside the modal window, which then closes.
// Calls `action` once the window is up (the run's own event processing comes first).
void whenShown(Tfrm_CreateBiaoShu& window, std::function<void()> action) {
    // A zero-interval timer fires on each turn of the event loop, including the modal loop the
    // generator runs for the window. The callback does nothing while the window is hidden. Because
    // the timer is parented to the window, it is destroyed with the window if the window never
    // appears.
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [poll, &window, action] {
        if (!window.isVisible()) return;
        // The action runs once: the timer is stopped and queued for deletion. A plain delete from
        // inside its own timeout would destroy the sender during the signal.
        poll->deleteLater();
        poll->stop();
        action();
    });
    poll->start(0);
}

template <class Source>
bool generate(Tfrm_CreateBiaoShu& window, Source& src, const std::function<void()>& whileShown = {}) {
    // Every call expects the window to have appeared. `whileShown` runs first, and then the window
    // is closed so that GenerateBidDocument can return.
    bool shown = false;
    whenShown(window, [&] {
        shown = true;
        if (whileShown) whileShown();
        window.close();
    });
    const bool ok = GenerateBidDocument(window, src, QString());
    EXPECT_TRUE(shown);
    return ok;
}

QString pdfText(const QString& pdf, int page) {
    // Extracts one page's text with pdftotext, keeping the layout and writing to standard output.
    // It waits up to 30 seconds and returns an empty string if the tool cannot run.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                          QString::number(page), QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(30000);
    // Reads the page count from pdfinfo's "Pages:" line. It returns -1 when that line is missing,
    // which fails the page-count assertions.
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QStringList lines(const QString& text) {
    // Drops blank lines and collapses the whitespace in the rest, so column spacing from -layout
    // does not affect comparisons.
    QStringList out;
    for (const QString& l : text.split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty()) out << l.simplified();
    return out;
}

}  // namespace

// The progress window is one shared instance reached through PleaseWait(). ShowProgress creates
// it, SetProgress updates it and ClosePleaseWait releases it.
TEST(PleaseWait, OneWindowPerRunPaintedAtOnce) {
    platform::setApplicationTitle(kTitle);
    SetProgress(3);  // no window: nothing happens
    EXPECT_EQ(PleaseWait(), nullptr);

    ShowProgress(5);
    // The QPointer becomes null once the window object is destroyed, which the last check relies
    // on.
    QPointer<TFrm_PleaseWait> first = PleaseWait();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), kTitle);
    EXPECT_EQ(first->Label1->text(), QStringLiteral("正在生成标书，请稍等..."));
    EXPECT_EQ(first->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(first->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(first->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(first->ProgressBar1->maximum(), 5);
    EXPECT_EQ(first->ProgressBar1->value(), 0);
    SetProgress(3);
    EXPECT_EQ(first->ProgressBar1->value(), 3);
    // Saves a picture of the painted window to the temporary folder; the test does not check it.
    first->grab().save(QDir::temp().filePath(QStringLiteral("tenderkit_pleasewait.png")));

    // A second call reuses the window with the new maximum from 0.
    ShowProgress(7);
    EXPECT_EQ(PleaseWait(), first.data());
    EXPECT_EQ(first->ProgressBar1->maximum(), 7);
    EXPECT_EQ(first->ProgressBar1->value(), 0);

    // Closed, it frees itself; the next run gets a new one even before the old is gone.
    ClosePleaseWait();
    // PleaseWait() returns null right after closing, while the old object still waits for its
    // deferred deletion.
    EXPECT_EQ(PleaseWait(), nullptr);
    ShowProgress(2);
    EXPECT_NE(PleaseWait(), first.data());
    EXPECT_TRUE(PleaseWait()->isVisible());
    ClosePleaseWait();
    // The QPointer goes null only after the queued deletion runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
}

TEST_F(Program, TheWindowsMenuAndSaveDialog) {
    Tfrm_CreateBiaoShu window;
    // The menu bar holds a single File menu. Its items are compared as one joined string, with "-"
    // for each separator.
    ASSERT_EQ(window.MainMenu1->actions().size(), 1);
    EXPECT_EQ(window.MainMenu1->actions()[0]->text(), QStringLiteral("文件(&F)"));
    QStringList items;
    for (QAction* a : window.MainMenu1->actions()[0]->menu()->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items.join(QLatin1Char('|')),
              QStringLiteral("保存(&S)|另存为(&A)...|-|打印(&P)|打印设置(&r)...|-|退出(&x)"));
    // Three label|pattern pairs, which give filter indices 0 to 2.
    EXPECT_EQ(Tfrm_CreateBiaoShu::kSaveFilter,
              QStringLiteral("Word文件(*.Doc)|*.Doc|RTF文件(*.Rtf)|*.Rtf|文本文件(*.Txt)|*.Txt"));

    const struct {
        const char* typed;
        int filter;
        const char* saved;
    } names[] = {
        {"/d/标书", 0, "/d/标书.Doc"},     {"/d/标书", 1, "/d/标书.Rtf"},   {"/d/标书", 2, "/d/标书.Txt"},
        {"/d/标书.rtf", 2, "/d/标书.rtf"}, {"/d/标书.", 1, "/d/标书.Rtf"}, {"/d/标书", 7, "/d/标书.Doc"},
        {"/d.x/标书", 1, "/d.x/标书.Rtf"},
    };
    // The filter's extension is added only when the file name has none. "标书" under filter 1
    // becomes "标书.Rtf", and an existing ".rtf" is kept under filter 2. A trailing dot takes the
    // extension without doubling the dot, index 7 falls back to ".Doc", and a dot in a folder name
    // does not count.
    for (const auto& n : names)
        EXPECT_EQ(Tfrm_CreateBiaoShu::WithFilterExtension(QString::fromUtf8(n.typed), n.filter),
                  QString::fromUtf8(n.saved)) << n.typed << " " << n.filter;
}

TEST_F(Program, SaveWithoutANameAsksForOneAndTheNameSticks) {
    Tfrm_CreateBiaoShu window;
    // Run is called before Document() is used.
    window.OleCont_Word->Run();
    window.Document()->Range().InsertAfter(QStringLiteral("标书正文"));
    std::vector<QString> presets;
    std::optional<Tfrm_CreateBiaoShu::SaveChoice> answer;
    // SaveDialog receives the preset name and returns a file name with a filter index, or nothing
    // for Cancel. Each call is recorded in `presets`.
    window.SaveDialog = [&](QWidget*, const QString& preset) {
        presets.push_back(preset);
        return answer;
    };

    // Cancelled: nothing written, no name.
    window.mnuSave->trigger();
    // The dialog was asked once; on Cancel the window still has no name and the document is
    // unsaved.
    EXPECT_EQ(presets.size(), 1u);
    EXPECT_TRUE(window.FileName().isEmpty());
    EXPECT_FALSE(window.Document()->Saved());

    // Chosen under the RTF filter without an extension.
    answer = Tfrm_CreateBiaoShu::SaveChoice{file(QStringLiteral("标书")), 1};
    window.mnuSave->trigger();
    // Filter 1 without an extension adds ".Rtf", and that name is kept.
    EXPECT_EQ(window.FileName(), file(QStringLiteral("标书.Rtf")));
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("标书.Rtf"))));
    EXPECT_TRUE(window.Document()->Saved());

    // Save goes to that name without asking; Save As is preset with it.
    window.Document()->Range().InsertAfter(QStringLiteral("补充"));
    window.mnuSave->trigger();
    // The count stays at 2, because Save with a known name does not call SaveDialog.
    EXPECT_EQ(presets.size(), 2u);
    EXPECT_TRUE(window.Document()->Saved());
    answer = Tfrm_CreateBiaoShu::SaveChoice{file(QStringLiteral("另一份.txt")), 0};
    window.mnuSaveAs->trigger();
    ASSERT_EQ(presets.size(), 3u);
    EXPECT_EQ(presets[2], file(QStringLiteral("标书.Rtf")));
    // Save As replaces the name with the one chosen, and ".txt" is kept as typed under filter 0.
    EXPECT_EQ(window.FileName(), file(QStringLiteral("另一份.txt")));

    // A failed save says why and keeps the name.
    answer = Tfrm_CreateBiaoShu::SaveChoice{file(QStringLiteral("没有的文件夹/标书.doc")), 0};
    window.Document()->Range().InsertAfter(QStringLiteral("再改"));
    window.mnuSaveAs->trigger();
    // Saving into a folder that does not exist fails. It shows one prompt and keeps the previous
    // name and the unsaved state.
    EXPECT_EQ(window.FileName(), file(QStringLiteral("另一份.txt")));
    ASSERT_EQ(prompts_->asked.size(), 1u);
    EXPECT_TRUE(prompts_->asked[0].text.contains(QStringLiteral("无法保存文件")));
    EXPECT_FALSE(window.Document()->Saved());
}

// Each case runs a generation, optionally edits the result, and closes the window from inside the
// run. The save question appears only after an edit. Cancel, or Yes followed by a cancelled or
// failed save, keeps the window open.
TEST_F(Program, ClosingAsksOnlyAboutChangesAndYesNeedsASave) {
    struct Case {
        const char* name;
        bool edit;
        std::vector<int> answers;
        std::optional<QString> saveAs;  // the save dialog's answer, nullopt = cancelled
        bool asks;
        bool closes;
        bool saved;
    };
    const QString bad = file(QStringLiteral("没有的文件夹/a.doc"));
    const Case cases[] = {
        {"untouched result closes without a question", false, {}, std::nullopt, false, true, false},
        {"Cancel keeps the window open", true, {platform::IDCANCEL}, std::nullopt, true, false, false},
        {"No closes and drops the edits", true, {platform::IDNO}, std::nullopt, true, true, false},
        {"Yes with a cancelled save dialog keeps it open", true, {platform::IDYES}, std::nullopt, true, false, false},
        {"Yes with a failed save keeps it open", true, {platform::IDYES}, bad, true, false, false},
        {"Yes with a save closes", true, {platform::IDYES}, file(QStringLiteral("结果.rtf")), true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts_->asked.clear();
        prompts_->answers = c.answers;
        // Removed first, so the saved check reflects only this case.
        QFile::remove(file(QStringLiteral("结果.rtf")));
        Tfrm_CreateBiaoShu window;
        MemorySource src({{0, "概况", rtfSection("甲")}});
        Tfrm_CreateBiaoShu* w = &window;
        // Filter index 0, with names that already carry an extension.
        window.SaveDialog = [&](QWidget*, const QString&) -> std::optional<Tfrm_CreateBiaoShu::SaveChoice> {
            if (!c.saveAs) return std::nullopt;
            return Tfrm_CreateBiaoShu::SaveChoice{*c.saveAs, 0};
        };
        bool stayed = false;
        generate(window, src, [&] {
            if (c.edit) {
                // Typing into the editor's text widget is what makes the result count as changed.
                QTextEdit* edit = w->OleCont_Word->editor()->textEdit();
                edit->moveCursor(QTextCursor::End);
                edit->insertPlainText(QStringLiteral("手工修改"));
            }
            w->close();
            // Read right after close returns, before the run's own close in generate.
            stayed = w->isVisible();
            if (stayed) {  // let the run's own close go through
                prompts_->answers = {platform::IDNO};
            }
        });
        // Only the first prompt is checked, and it must be the save question.
        const bool asked = !prompts_->asked.empty() &&
                           prompts_->asked[0].text == QStringLiteral("当前标书的内容已经改变，要保存吗？");
        EXPECT_EQ(asked, c.asks);
        if (c.asks) {
            // The low four bits of the flags hold the button set, as in the message-box convention
            // behind MB_YESNOCANCEL.
            EXPECT_EQ(prompts_->asked[0].flags & 0x0F, platform::MB_YESNOCANCEL);
        }
        EXPECT_EQ(!stayed, c.closes);
        EXPECT_EQ(QFile::exists(file(QStringLiteral("结果.rtf"))), c.saved);
    }
}

TEST_F(Program, AnEngineErrorMidRunRestoresEverythingAndShowsNoWindow) {
    // Watches the run from inside and fails at the second node, after a temporary file exists.
    struct Watched : MemorySource {
        using MemorySource::MemorySource;
        // Each Text call records the progress bar's maximum and value, or -1 for both when there
        // is no progress window.
        mutable std::vector<std::pair<int, int>> bars;
        // Stays true only if every call saw a wait cursor as the override cursor.
        mutable bool busy = true;
        QString Text(int node) const override {
            TFrm_PleaseWait* w = PleaseWait();
            bars.emplace_back(w ? w->ProgressBar1->maximum() : -1, w ? w->ProgressBar1->value() : -1);
            busy = busy && QApplication::overrideCursor() &&
                   QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            // Throws on the second node, so one node is done when the failure happens.
            if (node == 1) throw wp::WordError(QStringLiteral("集合所要求的成员不存在。"));
            return MemorySource::Text(node);
        }
    } src({{0, "概况", rtfSection("甲")}, {0, "方案", rtfSection("乙")}, {0, "措施", rtfSection("丙")}});
    Tfrm_CreateBiaoShu window;
    bool shown = false;
    whenShown(window, [&] {
        shown = true;
        window.close();
    });
    // The engine's error propagates out of GenerateBidDocument. What the run set up is undone
    // afterwards: no override cursor, no progress window, no temporary files.
    EXPECT_THROW(GenerateBidDocument(window, src, QString()), wp::WordError);
    ASSERT_FALSE(src.bars.empty());
    // The maximum is the node count, 3, and the value counts finished nodes: 0 at the first call
    // and 1 at the second.
    EXPECT_EQ(src.bars.front(), std::make_pair(3, 0));
    EXPECT_EQ(src.bars.back(), std::make_pair(3, 1));  // the second node, after the first
    EXPECT_TRUE(src.busy);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(PleaseWait(), nullptr);
    EXPECT_TRUE(tmpFiles(folder_.path()).isEmpty()) << tmpFiles(folder_.path()).join(' ').toStdString();
    // Gives the polling timer a chance to fire. The window is never shown, so `shown` stays false.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);
}

TEST_F(Program, UnreadableSectionsAreListedOnceAfterTheRun) {
    const QByteArray oldPath = qgetenv("PATH");
    // With PATH pointing at a folder that does not exist, no program can be started by name during
    // the run. The test expects the compound-file section to be unreadable then. One prompt naming
    // it is shown before the window appears, and a placeholder naming it goes into the result.
    qputenv("PATH", "/nonexistent");
    MemorySource src({{0, "概况", rtfSection("甲")},
                      {1, "旧节", wptest::compoundFile()},
                      {0, "方案", rtfSection("乙")}});
    Tfrm_CreateBiaoShu window;
    size_t promptsWhileShown = 0;
    generate(window, src, [&] { promptsWhileShown = prompts_->asked.size(); });
    // Restored before any assertion can leave the test early.
    qputenv("PATH", oldPath);
    ASSERT_EQ(promptsWhileShown, 1u);
    EXPECT_TRUE(prompts_->asked[0].text.contains(QStringLiteral("“旧节”")));
    EXPECT_TRUE(window.Document()->Range().Text().contains(QStringLiteral("【无法读取的节“旧节”")));
    EXPECT_TRUE(tmpFiles(folder_.path()).isEmpty());
}

// Paragraphs are separated by "\r". The 70-paragraph plan is the long chapter that the contents
// check below expects to run over more than one page.
TEST_F(Program, EndToEndGeneratedPrintedSavedAndReadBack) {
    QString plan;
    for (int i = 1; i <= 70; ++i)
        plan += QStringLiteral("第%1条 {项目名称}的施工方案按照招标文件与现行规范编制，确保工期与质量。\r").arg(i);
    // A bid document file, opened in the tree the way the main window opens it.
    TQMRBiaoShu stored;
    // Five sections, the first of them the cover. 编制依据 has parent 2 and is expected on page 3
    // beside the text of 工程概况, not as a chapter of its own.
    const struct {
        const char* caption;
        int parent;
        QString text;
    } sections[] = {{"封面", 0, QStringLiteral("{项目名称}投标文件\r{单位}")},
                    {"工程概况", 0, QStringLiteral("本工程为{项目名称}，位于北京市。")},
                    {"编制依据", 2, QStringLiteral("依据{项目名称}招标文件编制。")},
                    {"施工方案", 0, plan},
                    {"质量保证", 0, QStringLiteral("{单位}建立质量保证体系。")}};
    for (const auto& s : sections) {
        TDocFileItem* item = stored.DocFiles().Add();
        item->SetCaption(QString::fromUtf8(s.caption));
        item->SetParentIndex(s.parent);
        item->LoadDataFromBytes(rtfSection(s.text));
    }
    // The names of these two variables appear in the section texts, and the printed pages must
    // show only their values.
    stored.BiaoShuInfo().AddVariable(QStringLiteral("{项目名称}"), QString(), QStringLiteral("雁禾大厦"));
    stored.BiaoShuInfo().AddVariable(QStringLiteral("{单位}"), QString(), QStringLiteral("雁禾建设公司"));
    stored.BiaoShuInfo().ChapterFont().SetSize(16);
    WriteBiaoShuFile(stored, file(QStringLiteral("工程.DBK")));
    TQMRDocTreeView src;
    src.SetIsFirst(false);
    src.SetFileName(file(QStringLiteral("工程.DBK")));
    ASSERT_EQ(src.NodeCount(), 5);
    Tfrm_CreateBiaoShu window;
    const QString pdf = file(QStringLiteral("标书.pdf"));
    // When printer setup is confirmed, the output file is set to the PDF path, so the later print
    // writes there.
    scriptedPrinter().OnSetupConfirmed = [&](platform::TScriptedPrinter& printer) {
        printer.Device().setOutputFileName(pdf);
    };
    QString shot = QDir::temp().filePath(QStringLiteral("tenderkit_createbiaoshu.png"));
    bool maximised = false;
    QString caption;
    // The run returns false here. Inside it, the window is found maximised and captioned with the
    // title. It is then resized for a screenshot and printed after printer setup.
    EXPECT_FALSE(generate(window, src, [&] {
        maximised = window.isMaximized();
        caption = window.windowTitle();
        window.resize(1000, 700);
        window.grab().save(shot);
        window.mnuPrinterSetup->trigger();
        window.mnuPrint->trigger();
    }));
    EXPECT_TRUE(maximised);
    EXPECT_EQ(caption, kTitle);
    EXPECT_TRUE(window.HasCover());
    EXPECT_TRUE(prompts_->asked.empty());
    EXPECT_TRUE(tmpFiles(folder_.path()).isEmpty());

    const int pages = pdfPages(pdf);
    ASSERT_GE(pages, 5);
    // Cover: its text, no header, no number.
    const QStringList cover = lines(pdfText(pdf, 1));
    EXPECT_TRUE(cover.contains(QStringLiteral("雁禾大厦投标文件"))) << cover.join('\n').toStdString();
    EXPECT_FALSE(cover.join('\n').contains(kTitle));
    // No line on the cover is a bare number, so the cover carries no page number.
    for (const QString& l : cover) EXPECT_FALSE(l.contains(QRegularExpression(QStringLiteral("^\\d+$"))));
    // Every later page: the header first, its number last.
    for (int p = 2; p <= pages; ++p) {
        const QStringList l = lines(pdfText(pdf, p));
        ASSERT_GE(l.size(), 2) << p;
        EXPECT_EQ(l.first(), kTitle) << p;
        EXPECT_EQ(l.last(), QString::number(p)) << p;
    }
    // The contents on page 2: every chapter and the nested section's chapter, in page order,
    // each pointing at the page that holds its heading.
    const QStringList contents = lines(pdfText(pdf, 2));
    ASSERT_GE(contents.size(), 2);
    EXPECT_EQ(contents[1], QStringLiteral("目 录"));
    const QStringList headings = {QStringLiteral("第 一 章 工程概况"), QStringLiteral("第 二 章 施工方案"),
                                  QStringLiteral("第 三 章 质量保证")};
    int previous = 2;
    for (const QString& h : headings) {
        // The entry's line ends in a page number. Each number must exceed the previous one,
        // starting after contents page 2, and that page must hold the heading.
        const QString entry = contents.filter(h).value(0);
        const auto m = QRegularExpression(QStringLiteral("(\\d+)$")).match(entry);
        ASSERT_TRUE(m.hasMatch()) << h.toStdString() << " in " << contents.join('\n').toStdString();
        const int page = m.captured(1).toInt();
        EXPECT_GT(page, previous) << h.toStdString();
        previous = page;
        ASSERT_LE(page, pages);
        EXPECT_TRUE(lines(pdfText(pdf, page)).contains(h)) << h.toStdString() << " on " << page;
    }
    EXPECT_GT(previous, 4);  // the long chapter ran over more than one page
    // Variables replaced everywhere, the nested section in its chapter.
    const QString page3 = lines(pdfText(pdf, 3)).join('\n');
    EXPECT_TRUE(page3.contains(QStringLiteral("本工程为雁禾大厦"))) << page3.toStdString();
    EXPECT_TRUE(page3.contains(QStringLiteral("依据雁禾大厦招标文件编制")));
    // No page may still contain the raw variable name.
    for (int p = 1; p <= pages; ++p) EXPECT_FALSE(pdfText(pdf, p).contains(QStringLiteral("{项目名称}")));

    // Saved as RTF and as text; both read back.
    const wp::Document& doc = *window.Document();
    // The result's text, compared with both files after they are read back.
    const QString text = const_cast<wp::Document&>(doc).Range().Text();
    window.SaveDialog = [&](QWidget*, const QString&) {
        return std::optional(Tfrm_CreateBiaoShu::SaveChoice{file(QStringLiteral("标书")), 1});
    };
    window.mnuSaveAs->trigger();
    wp::Document rtf;
    rtf.Open(file(QStringLiteral("标书.Rtf")));
    // The RTF round trip keeps the text, the header, and page numbering that skips the first page.
    EXPECT_EQ(rtf.Range().Text(), text);
    EXPECT_EQ(rtf.headerText(), kTitle);
    EXPECT_TRUE(rtf.pageNumbers());
    EXPECT_FALSE(rtf.firstPageNumber());
    window.SaveDialog = [&](QWidget*, const QString&) {
        return std::optional(Tfrm_CreateBiaoShu::SaveChoice{file(QStringLiteral("标书")), 2});
    };
    window.mnuSaveAs->trigger();
    wp::Document txt;
    txt.Open(file(QStringLiteral("标书.Txt")));
    QString flat = text;
    // In the text file, page breaks come back as paragraph marks, so "\f" is replaced with "\r" in
    // the expectation. FileName follows the last Save As.
    flat.replace(QLatin1Char('\f'), QLatin1Char('\r'));
    EXPECT_EQ(txt.Range().Text(), flat);
    EXPECT_EQ(window.FileName(), file(QStringLiteral("标书.Txt")));
}

TEST_F(Program, WithOnlyThePdfPrinterEveryPrintAsksForTheFileAndPrintsTheWholeBid) {
    // Long sections: paragraphs that run over pages, and many pages of short ones.
    QString along;
    for (int i = 0; i < 120; ++i) along += QStringLiteral("基础施工应按设计要求分层开挖，严禁超挖，%1号段验槽合格后方可浇筑垫层。").arg(i);
    QString many;
    for (int i = 1; i <= 90; ++i) many += QStringLiteral("第%1条 脚手架搭设前应编制专项方案并经审批。\r").arg(i);
    MemorySource src({Node{0, QStringLiteral("施工方案"), rtfSection(along + QStringLiteral("\r") + many)},
                      Node{0, QStringLiteral("质量保证"), rtfSection(many + along)}});
    platform::TScriptedPrinter& printer = scriptedPrinter();
    const QString pdf = file(QStringLiteral("标书.pdf"));
    Tfrm_CreateBiaoShu window;
    EXPECT_TRUE(window.mnuPrint->isEnabled());
    // The first print dialog is answered No.
    printer.PrintDialogAnswer = false;
    QString text;
    generate(window, src, [&] {
        // Cancelling the file question prints nothing; every print asks for the file again,
        // so a printed one is never overwritten unasked.
        window.mnuPrint->trigger();
        EXPECT_EQ(printer.PrintDialogs, 1);
        EXPECT_FALSE(QFile::exists(pdf));
        // Sets the file before answering Yes, as a user would in the dialog.
        printer.Device().setOutputFileName(pdf);
        printer.PrintDialogAnswer = true;
        window.mnuPrint->trigger();
        EXPECT_EQ(printer.PrintDialogs, 2);
        ASSERT_TRUE(QFile::exists(pdf));
        printer.PrintDialogAnswer = false;
        window.mnuPrint->trigger();
        // The third, cancelled print still opened the dialog.
        EXPECT_EQ(printer.PrintDialogs, 3);
        text = window.Document()->Range().Text();
    });
    EXPECT_TRUE(prompts_->asked.empty());
    // Every character of the document, in order: the pages less their header and number.
    const int pages = pdfPages(pdf);
    ASSERT_GT(pages, 8);
    QString printed;
    // Joins every page line except the header and that page's own number.
    for (int p = 1; p <= pages; ++p)
        for (const QString& l : lines(pdfText(pdf, p)))
            if (l != kTitle && l != QString::number(p)) printed += l;
    // All whitespace is removed on both sides, so line wraps, page breaks and paragraph marks do
    // not count.
    const QRegularExpression blanks(QStringLiteral("\\s"));
    EXPECT_EQ(printed.remove(blanks).toStdString(), text.remove(blanks).toStdString());

    // Without any printer the commands are disabled.
    printer.HasPrinter = false;
    Tfrm_CreateBiaoShu without;
    EXPECT_FALSE(without.mnuPrint->isEnabled());
    EXPECT_FALSE(without.mnuPrinterSetup->isEnabled());
}

TEST_F(Program, TheSweepAtProgramEndTakesOnlyOurFiles) {
    QTemporaryDir elsewhere;
    // Destroying a result window is expected to delete leftover temporaries from the program
    // folder only. The two names here have eight hexadecimal digits after "TempWord"; "TempWordx"
    // differs in that part and stays, as does 备份.tmp.
    const QStringList ours = {QStringLiteral("TempWord0A1B2C3D.tmp"), QStringLiteral("TempWord99999999.tmp")};
    const QStringList foreign = {QStringLiteral("备份.tmp"), QStringLiteral("TempWordx.tmp")};
    for (const QString& dir : {folder_.path(), elsewhere.path()})
        for (const QString& name : ours + foreign) {
            QFile f(QDir(dir).filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    // The current folder holds the same names and is left alone too.
    const QString old = QDir::currentPath();
    // Making the other folder current shows that the sweep does not look in the working directory.
    QDir::setCurrent(elsewhere.path());
    { Tfrm_CreateBiaoShu window; }
    QDir::setCurrent(old);
    QStringList left = foreign;
    left.sort();
    EXPECT_EQ(tmpFiles(folder_.path()), left);
    // All four files, including the matching names, remain in the other folder.
    EXPECT_EQ(tmpFiles(elsewhere.path()).size(), 4);
}
