// The main window with its section editor, driven as a user would, offscreen; every question is
// answered through the prompt service.
#include "app.h"
#include "baoshuset.h"
#include "biaoshuinfo.h"
#include "compoundfile.h"
#include "createbiaoshu.h"
#include "doctreeview.h"
#include "ini.h"
#include "mainwindow.h"
#include "qmrtreedoc.h"
#include "recentfilesmenu.h"
#include "systemset.h"
#include "templet.h"
#include "tkaboutbox.h"
#include "wordedit.h"
#include "wordeditor.h"
#include "wordproc.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace tenderkit;

namespace {

// Window titles are expected as the open file's name, a space-dash-space separator, then this
// text, which SetUp installs as the application title before the windows are built.
const QString kTitle = QStringLiteral("雁禾文卷汇编系统V3.0");
// These question texts are compared whole against what the scripted prompt service recorded, so
// any change to the window's wording must be mirrored here character for character, including the
// full-width punctuation.
const QString kSectionQuestion = QStringLiteral("该节点下的资源文件已经改变，要保存吗?");
const QString kDocumentQuestion = QStringLiteral("当前标书已经改变，要保存吗?");
const QString kCloseQuestion = QStringLiteral("当前标书或模板的内容已经改变，要保存吗？");
const QString kClearQuestion = QStringLiteral("真的要删除当前资源文件吗？请确认！");
// Shown after the unsaved-document question when an opened name lacks the .DBK or .DMK extension;
// the wrong-type test expects exactly these two texts in that order.
const QString kWrongType = QStringLiteral("文件类型错误,必须为标书文件(*.DBK)或标书模板文件(*.DMK)");

// The old word processor's binary format: a compound file whose sectors no reader here understands.
const QByteArray kBinarySection = wptest::compoundFile() + QByteArray("\x01\x02\x00\xFFrest", 9);

// Serializes a fresh wp::Document holding `text` as one paragraph under a .rtf name; the tests
// load these bytes as section contents and compare stored sections against them.
QByteArray rtf(const QString& text) {
    wp::Document doc;
    doc.Range().InsertAfter(text);
    return doc.toBytes(QStringLiteral("s.rtf"));
}

// ASSERT_TRUE inside a void helper only returns from the helper, so the calling test goes on after
// a failed open. The owner and user execute bits are added so the shell scripts written here can
// be started.
void writeFile(const QString& name, const QByteArray& bytes, bool executable = false) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    if (executable) f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

// A file that can't be opened reads as an empty array, so a missing marker or export compares
// unequal instead of aborting the test.
QByteArray readFile(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fixture builds one main window per test. SetUp installs the scripted prompt service, the
// program folder and the title before any window exists, since the windows read them while being
// built. Dialogs are replaced by lambdas that return saveName and openName, and TearDown undoes
// every global change in reverse order.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Font substitutions are installed first so the offscreen text layout and the saved
        // screenshots are measured with the same fonts.
        platform::installFontSubstitutions();
        ASSERT_TRUE(folder_.isValid());
        ASSERT_TRUE(elsewhere_.isValid());
        platform::setProgramFolder(folder_.path());
        platform::setApplicationTitle(kTitle);
        // The raw pointer stays valid because the platform owns the service until TearDown swaps
        // the previous one back in; tests read `asked` and fill `answers` through it.
        auto p = std::make_unique<platform::ScriptedPrompts>();
        prompts = p.get();
        old_ = platform::setPromptService(std::move(p));
        // No converter and no other programs unless a test puts them in the program folder.
        oldPath_ = qgetenv("PATH");
        // PATH is narrowed to the empty second folder, so a program is found only if a test writes
        // it into the program folder or into that folder.
        qputenv("PATH", elsewhere_.path().toUtf8());
        // prepareFolder runs before the windows are constructed because the main window loads the
        // template list and its files at start.
        prepareFolder();
        edit = std::make_unique<TFrm_WordEdit>();
        create = std::make_unique<Tfrm_CreateBiaoShu>();
        // The main window is given the editor and the generator form and drives both; they must
        // outlive it, which TearDown ensures by destroying it first.
        main = std::make_unique<TFrm_Main>(edit.get(), create.get());
        // Each Save As dialog is counted, and an empty saveName means the user cancelled it, which
        // the tests use to make Yes fail.
        main->SaveDialog1 = [this](QWidget*, const QString&) { ++saveDialogs; return saveName; };
        main->OpenDialog1 = [this](QWidget*, const QString&) { return openName; };
        main->resize(1000, 700);
        main->show();
        // Processing events lets the shown window finish its layout before the tests measure panel
        // heights.
        QApplication::processEvents();
    }
    // The main window is destroyed before the editor and generator it holds pointers to; then
    // PATH, the prompt service and the program folder are restored for the next test.
    void TearDown() override {
        main.reset();
        create.reset();
        edit.reset();
        qputenv("PATH", oldPath_);
        platform::setPromptService(std::move(old_));
        platform::setProgramFolder(QString());
    }

    // Files the window finds when it starts.
    virtual void prepareFolder() {}
    QString file(const QString& name) const { return QDir(folder_.path()).filePath(name); }
    TQMRDocTreeView* tree() const { return main->MainTree(); }
    QTextEdit* textEdit() const { return edit->Ole_Word->editor()->textEdit(); }
    // The editor's range text ends each paragraph with a carriage return, so an empty section
    // reads as a lone "\r".
    QString text() const { return edit->Document()->Range().Text(); }
    // Typed as key presses carrying their text, as an input method delivers Chinese.
    void type(const QString& s) {
        for (const QChar c : s) {
            QKeyEvent press(QEvent::KeyPress, c == QLatin1Char('\t') ? int(Qt::Key_Tab) : 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(textEdit(), &press);
        }
        QApplication::processEvents();
    }
    // A new node after the selected one; it becomes the open section.
    TDocFileItem* addNode() {
        main->ActAddNode->trigger();
        return tree()->SelectedItem();
    }
    // Passing nullptr clears the current item; selecting a node afterwards reopens its section
    // from the stored bytes.
    void select(QTreeWidgetItem* node) { tree()->setCurrentItem(node); }
    QTreeWidgetItem* node(int i) const { return tree()->NodeAt(i); }
    // Maps a visible node to its section through the node's id; the id is dereferenced unchecked,
    // so the node must carry one.
    TDocFileItem* item(int i) const { return tree()->QMRTreeDoc().DocFiles().FindItemID(*TQMRDocTreeView::NodeId(node(i))); }
    QStringList askedTexts() const {
        QStringList out;
        for (const platform::Prompt& p : prompts->asked) out << p.text;
        return out;
    }
    // A document with one section per text, saved under `name` in the program folder.
    QString makeDocument(const QString& name, const QList<QByteArray>& sections) {
        TQMRBiaoShu doc;
        for (int i = 0; i < sections.size(); ++i) {
            TDocFileItem* it = doc.DocFiles().Add();
            it->SetCaption(QStringLiteral("第%1节").arg(i + 1));
            it->LoadDataFromBytes(sections[i]);
        }
        WriteBiaoShuFile(doc, file(name));
        return file(name);
    }

    // Opens 甲 then 乙, so 甲 is the one recent file; returns their names.
    std::pair<QString, QString> openTwoDocuments() {
        const QString a = makeDocument(QStringLiteral("甲.DBK"), {rtf(QStringLiteral("甲"))});
        const QString b = makeDocument(QStringLiteral("乙.DBK"), {rtf(QStringLiteral("乙"))});
        openName = a;
        main->ActBiaoOpen->trigger();
        openName = b;
        main->ActBiaoOpen->trigger();
        return {a, b};
    }

    QTemporaryDir folder_, elsewhere_;
    platform::ScriptedPrompts* prompts = nullptr;
    std::unique_ptr<platform::PromptService> old_;
    QByteArray oldPath_;
    std::unique_ptr<TFrm_WordEdit> edit;
    std::unique_ptr<Tfrm_CreateBiaoShu> create;
    std::unique_ptr<TFrm_Main> main;
    QString saveName, openName;
    int saveDialogs = 0;
};

// ---- start and layout ----------------------------------------------------------------------------

TEST_F(MainWindow, StartsWithANewDocumentAndALockedEditor) {
    EXPECT_EQ(main->windowTitle(), QStringLiteral("新标书.DBK - ") + kTitle);
    ASSERT_NE(tree(), nullptr);
    EXPECT_EQ(tree()->FileName(), QStringLiteral("新标书.DBK"));
    EXPECT_EQ(main->CurrentTree(), tree());
    EXPECT_FALSE(tree()->IsFirst());
    EXPECT_TRUE(edit->Locked());
    EXPECT_FALSE(edit->CanEditSection());
    EXPECT_TRUE(textEdit()->isReadOnly());
    // Before any section was opened the section commands can't act, and nothing can be generated.
    for (QAction* a : {main->ActResLink, main->ActResSave, main->ActResSaveAs, main->ActResDelete, main->ActBiaoCreate})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    // Called directly, clearing and exporting with no section open must return without asking
    // anything.
    edit->ClearSection(true);
    edit->ExportSection();
    EXPECT_TRUE(prompts->asked.empty());
    // The two commands without a handler are disabled; the template browser is docked below
    // the document's tree, in half the window's height.
    for (QAction* a : {main->ActView, main->ActSysCopy}) EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    for (QAction* a : {main->ActTemplet, main->ActSysSet, main->ActBiaoProperty, main->O2})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(main->Templet()->isVisible());
    EXPECT_TRUE(main->PnlLeft()->isVisible());
    EXPECT_TRUE(main->SplitterBottom()->isVisible());
    // The docked panel is expected to take half of the central widget's height, within eight
    // pixels.
    EXPECT_NEAR(main->PnlLeft()->height(), main->centralWidget()->height() / 2, 8);
    EXPECT_EQ(main->ActBiaoOpen->toolTip(), QStringLiteral("打开已有标书"));
    // The right-button menu lists link, save, delete, save as in this order.
    EXPECT_EQ(main->PopupMenu1()->actions(),
              (QList<QAction*>{main->ActResLink, main->ActResSave, main->ActResDelete, main->ActResSaveAs}));
}

// The screenshot shows a two-level document with the first section open; TENDERKIT_PNG_DIR is
// supplied by the build.
TEST_F(MainWindow, ScreenshotWithASectionOpen) {
    addNode();
    tree()->currentItem()->setText(0, QStringLiteral("第一章 工程概况"));
    // Renaming the caption first and then calling Edit opens the renamed node's section so the
    // typing below lands in it.
    tree()->Edit(tree()->currentItem());
    type(QStringLiteral("本工程为雁禾小区三号住宅楼，地上十八层，地下一层。"));
    main->ActAddChild->trigger();
    tree()->currentItem()->setText(0, QStringLiteral("施工部署"));
    tree()->Edit(tree()->currentItem());
    type(QStringLiteral("施工部署按流水段组织。"));
    // Selecting the first node stores the child's text and reloads the first section, whose text
    // is then checked.
    select(node(0));
    QApplication::processEvents();
    const QImage shot = main->grab().toImage();
    const QString png = QDir(QStringLiteral(TENDERKIT_PNG_DIR)).filePath(QStringLiteral("tenderkit_main.png"));
    ASSERT_TRUE(shot.save(png));
    EXPECT_EQ(text(), QStringLiteral("本工程为雁禾小区三号住宅楼，地上十八层，地下一层。\r"));
}

// ---- sections ----------------------------------------------------------------------------------

TEST_F(MainWindow, EditsAreStoredUnaskedOnSwitchingAndComeBackWithoutUndo) {
    TDocFileItem* first = addNode();
    EXPECT_FALSE(edit->Locked());
    EXPECT_TRUE(main->ActResLink->isEnabled());
    // A freshly opened section counts as unmodified, so there is nothing to store yet.
    EXPECT_FALSE(main->ActResSave->isEnabled());  // unmodified after opening
    type(QStringLiteral("第一节"));
    EXPECT_TRUE(main->ActResSave->isEnabled());  // recomputed on the edit itself

    // Adding a node switches sections; the first section's edit is stored without a question and
    // the tree becomes modified.
    TDocFileItem* second = addNode();
    EXPECT_TRUE(prompts->asked.empty());
    EXPECT_TRUE(first->Data().startsWith("{\\rtf"));
    // A stored section is expected to hold RTF bytes and to be marked with the file style "Doc".
    EXPECT_EQ(first->FileStyle, QStringLiteral("Doc"));
    EXPECT_TRUE(second->IsEmpty());
    EXPECT_EQ(text(), QStringLiteral("\r"));
    EXPECT_TRUE(tree()->IsModified());

    select(node(0));
    EXPECT_EQ(edit->CurrentItem(), first);
    EXPECT_EQ(text(), QStringLiteral("第一节\r"));
    // A section reopened from its stored bytes starts with an empty undo history, so undo cannot
    // reach edits from before the switch.
    EXPECT_FALSE(edit->Document()->textDocument()->isUndoAvailable());
    EXPECT_FALSE(main->ActResSave->isEnabled());
    // No temporary file stays behind.
    EXPECT_TRUE(QDir(folder_.path()).entryList({QStringLiteral("TempWord*")}, QDir::Files).isEmpty());
}

TEST_F(MainWindow, BlankSectionsAreStoredEmptyButAPictureAloneIsContent) {
    TDocFileItem* blank = addNode();
    blank->LoadDataFromBytes(rtf(QStringLiteral("旧内容")));
    // Clearing the selection and reselecting reopens the section from the bytes just loaded into
    // it, replacing what the editor had shown.
    select(nullptr);
    select(node(0));
    // The whole text is replaced by spaces, a tab and paragraph breaks only, which the store must
    // treat as empty: no data and no file style.
    textEdit()->selectAll();
    type(QStringLiteral("  "));
    QTest::keyClick(textEdit(), Qt::Key_Return);
    type(QStringLiteral(" \t"));
    QTest::keyClick(textEdit(), Qt::Key_Return);
    addNode();
    EXPECT_TRUE(blank->IsEmpty());
    EXPECT_TRUE(blank->FileStyle.isEmpty());

    // A section holding only a picture (1x1 PNG), touched and stored.
    QImage dot(1, 1, QImage::Format_RGB32);
    dot.fill(Qt::red);
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        dot.save(&b, "PNG");
    }
    TDocFileItem* picture = addNode();
    picture->LoadDataFromBytes("{\\rtf1\\ansi{\\pict\\pngblip\\picw1\\pich1 " + png.toHex() + "}\\par}");
    // Selecting a different node first ensures the picture section is loaded fresh from its bytes
    // when node 2 is selected.
    select(node(1));
    select(node(2));
    // The image shows up in the raw text as the object replacement character.
    ASSERT_TRUE(edit->Document()->textDocument()->toRawText().contains(QChar::ObjectReplacementCharacter));
    textEdit()->moveCursor(QTextCursor::End);
    // Typing a space and deleting it leaves the content as it was but marks the section modified,
    // so switching away must store it; the picture alone has to count as content.
    type(QStringLiteral(" "));
    QTest::keyClick(textEdit(), Qt::Key_Backspace);
    EXPECT_FALSE(edit->IsDocumentEmpty());
    select(node(0));
    EXPECT_FALSE(picture->IsEmpty());
    EXPECT_TRUE(picture->Data().contains("\\pict"));
}

TEST_F(MainWindow, ClearingAsksAndActsOnlyOnYes) {
    TDocFileItem* section = addNode();
    type(QStringLiteral("内容"));
    // Saving stores the typed text into the section now, so the later clear starts from non-empty
    // stored data.
    main->ActResSave->trigger();
    EXPECT_FALSE(section->IsEmpty());

    // Answers are taken in order, one per question; No must leave the editor text alone.
    prompts->answers = {platform::IDNO};
    main->ActResDelete->trigger();
    EXPECT_EQ(askedTexts(), QStringList{kClearQuestion});
    EXPECT_EQ(text(), QStringLiteral("内容\r"));

    prompts->answers = {platform::IDYES};
    main->ActResDelete->trigger();
    EXPECT_EQ(text(), QStringLiteral("\r"));
    // Clearing changes only the editor; the section's stored bytes change on the next store.
    EXPECT_FALSE(section->IsEmpty());  // the section changes when the document is next stored
    main->ActResSave->trigger();
    EXPECT_TRUE(section->IsEmpty());

    // Clearing an empty document asks nothing.
    prompts->asked.clear();
    main->ActResDelete->trigger();
    EXPECT_TRUE(prompts->asked.empty());
}

TEST_F(MainWindow, ExportWritesACopyAndKeepsTheModifiedState) {
    TDocFileItem* section = addNode();
    type(QStringLiteral("导出内容"));
    const QString target = file(QStringLiteral("导出.rtf"));
    // The editor has its own export dialog hook, separate from the main window's save dialog.
    edit->SaveDialog1 = [&](QWidget*) { return target; };
    main->ActResSaveAs->trigger();
    const QByteArray written = readFile(target);
    EXPECT_TRUE(written.startsWith("{\\rtf"));
    // Exporting writes only the chosen file: the section stays unstored and the editor stays
    // modified.
    EXPECT_TRUE(section->IsEmpty());
    EXPECT_TRUE(main->ActResSave->isEnabled());
    EXPECT_TRUE(edit->IsSectionModified());
}

TEST_F(MainWindow, AnUnreadableSectionIsKeptByteForByte) {
    // The first section holds bytes of the old binary format that no reader here parses; the
    // second is readable RTF.
    const QString name = makeDocument(QStringLiteral("旧标书.DBK"), {kBinarySection, rtf(QStringLiteral("可读"))});
    ASSERT_TRUE(main->OpenDocument(name));
    select(node(0));
    // Such a section is flagged unreadable, shown read-only, and a notice says it is kept as it
    // is.
    EXPECT_TRUE(edit->SectionUnreadable());
    EXPECT_TRUE(edit->UnreadableNotice->isVisible());
    EXPECT_TRUE(edit->UnreadableNotice->text().contains(QStringLiteral("原样保留")));
    // The section is named by its caption, not by the temporary copy that was read.
    EXPECT_TRUE(edit->UnreadableNotice->text().contains(QStringLiteral("节点“第1节”的资源文件是 Word 二进制格式的文档")))
        << edit->UnreadableNotice->text().toStdString();
    EXPECT_FALSE(edit->UnreadableNotice->text().contains(QStringLiteral("TempWord")));
    // This screenshot is saved without checking the result.
    edit->grab().save(QDir(QStringLiteral(TENDERKIT_PNG_DIR)).filePath(QStringLiteral("tenderkit_unreadable.png")));
    // Linking, clearing and saving are disabled for an unreadable section; only export stays
    // enabled.
    EXPECT_FALSE(main->ActResLink->isEnabled());
    EXPECT_FALSE(main->ActResDelete->isEnabled());
    EXPECT_FALSE(main->ActResSave->isEnabled());
    EXPECT_TRUE(main->ActResSaveAs->isEnabled());
    EXPECT_TRUE(textEdit()->isReadOnly());

    // Export writes the section's own bytes.
    const QString exported = file(QStringLiteral("原样.doc"));
    edit->SaveDialog1 = [&](QWidget*) { return exported; };
    main->ActResSaveAs->trigger();
    // The export copies the stored bytes unchanged.
    EXPECT_EQ(readFile(exported), kBinarySection);

    // Through switches, a save and a reload the bytes stay.
    select(node(1));
    EXPECT_FALSE(edit->SectionUnreadable());
    EXPECT_FALSE(textEdit()->isReadOnly());
    select(node(0));
    select(node(1));
    EXPECT_EQ(item(0)->Data(), kBinarySection);
    main->ActBiaoSave->trigger();
    ASSERT_TRUE(main->OpenDocument(name));
    EXPECT_EQ(item(0)->Data(), kBinarySection);
    EXPECT_TRUE(prompts->asked.empty());
}

TEST_F(MainWindow, AConvertedBinarySectionAsksBeforeItIsStoredInTheNewFormat) {
    // A stand-in converter in the program folder writes a fixed RTF result and counts its runs.
    writeFile(file(QStringLiteral("soffice")),
              "#!/bin/sh\necho run >> \"${0%/*}/runs.txt\"\nout=''; prev=''; in=''\n"
              "for a in \"$@\"; do [ \"$prev\" = --outdir ] && out=\"$a\"; prev=\"$a\"; in=\"$a\"; done\n"
              "base=${in##*/}; base=${base%.doc}\n"
              "printf '{\\\\rtf1\\\\ansi old format\\\\par}' > \"$out/$base.rtf\"\n",
              true);
    // The second section is empty so there is a node to switch to without a second conversion.
    const QString name = makeDocument(QStringLiteral("旧格式.DBK"), {kBinarySection, QByteArray()});
    ASSERT_TRUE(main->OpenDocument(name));
    select(node(0));
    // Opening the binary section runs the converter and shows the converted text editable.
    ASSERT_TRUE(edit->SectionConverted());
    EXPECT_EQ(text(), QStringLiteral("old format\r"));

    // Unchanged: switching away stores nothing and asks nothing; coming back converts nothing.
    select(node(1));
    select(node(0));
    EXPECT_TRUE(prompts->asked.empty());
    EXPECT_EQ(item(0)->Data(), kBinarySection);
    EXPECT_EQ(text(), QStringLiteral("old format\r"));
    // Exactly one run line proves that coming back used the earlier conversion instead of
    // converting again.
    EXPECT_EQ(readFile(file(QStringLiteral("runs.txt"))), QByteArray("run\n"));

    // Changed: the user is told first; No keeps the old bytes, Cancel keeps the selection.
    type(QStringLiteral("x"));
    // Cancel keeps the converted section current, and the one question must mention the RTF format
    // it will be stored in.
    prompts->answers = {platform::IDCANCEL};
    select(node(1));
    EXPECT_EQ(tree()->currentItem(), node(0));
    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_TRUE(prompts->asked[0].text.contains(QStringLiteral("RTF格式")));
    // Yes stores the converted, edited text as RTF in place of the old bytes.
    prompts->answers = {platform::IDYES};
    select(node(1));
    EXPECT_TRUE(item(0)->Data().startsWith("{\\rtf"));
}

TEST_F(MainWindow, AFailedStoreKeepsTheSelectionAndTheEdits) {
    addNode();
    type(QStringLiteral("保留"));
    addNode();
    type(QStringLiteral("未存"));
    // The store's temporary file can't be made.
    platform::setProgramFolder(folder_.path() + QStringLiteral("/gone"));
    QTreeWidgetItem* before = tree()->currentItem();
    select(node(0));
    EXPECT_EQ(tree()->currentItem(), before);
    EXPECT_EQ(text(), QStringLiteral("未存\r"));
    EXPECT_TRUE(edit->IsSectionModified());
    ASSERT_EQ(prompts->asked.size(), 1u);
    // The masked flag bits are the icon bits of the message flags; the failure is expected to be
    // shown with the error icon.
    EXPECT_EQ(prompts->asked[0].flags & 0xF0, unsigned(platform::MB_ICONERROR));
    // With the folder restored the pending edit stores, and the first section reopens with its
    // earlier text.
    platform::setProgramFolder(folder_.path());
    select(node(0));
    EXPECT_EQ(text(), QStringLiteral("保留\r"));
}

TEST_F(MainWindow, DeletingTheOpenSectionEndsTheEditorsUseOfIt) {
    addNode();
    addNode();
    type(QStringLiteral("要删除"));
    // Yes confirms the node deletion; the editor then shows the node that becomes selected.
    prompts->answers = {platform::IDYES};
    main->ActDeleteNode->trigger();
    EXPECT_EQ(tree()->QMRTreeDoc().DocFiles().Count(), 1);
    EXPECT_EQ(edit->CurrentItem(), tree()->SelectedItem());
    EXPECT_NE(text(), QStringLiteral("要删除\r"));
    // Loading another document frees every section: the editor holds none of them.
    prompts->answers = {platform::IDNO};
    ASSERT_TRUE(main->BiaoNew());
    EXPECT_EQ(edit->CurrentItem(), nullptr);
    EXPECT_FALSE(main->ActResLink->isEnabled());
}

// ---- documents ---------------------------------------------------------------------------------

TEST_F(MainWindow, SaveOfANewDocumentAsksForANameThenWritesUnderIt) {
    addNode();
    type(QStringLiteral("正文"));
    // The dialog returns a name without an extension; the file is expected under the same name
    // with .DBK appended.
    saveName = file(QStringLiteral("工程"));  // the default extension is added
    main->ActBiaoSave->trigger();
    EXPECT_EQ(saveDialogs, 1);
    const QString written = file(QStringLiteral("工程.DBK"));
    ASSERT_TRUE(QFile::exists(written));
    EXPECT_EQ(main->windowTitle(), written + QStringLiteral(" - ") + kTitle);
    EXPECT_EQ(main->RecentFiles()->CurFileName(), written);
    EXPECT_FALSE(tree()->IsModified());
    // The section's edits went into the file.
    EXPECT_TRUE(ReadBiaoShuFile(written)->DocFiles().Items(0)->Data().startsWith("{\\rtf"));

    // Again: no dialog, the same file.
    QFile::remove(written);
    main->ActBiaoSave->trigger();
    EXPECT_EQ(saveDialogs, 1);
    EXPECT_TRUE(QFile::exists(written));
}

TEST_F(MainWindow, ANameSavedWithDbkInPlaceOfItsExtensionIsShownAsWritten) {
    addNode();
    // A name with another extension is written with .DBK in its place, while the tree keeps the
    // name as returned by the dialog and the title and recent list show the written file.
    saveName = file(QStringLiteral("报价.txt"));
    main->ActBiaoSaveAs->trigger();
    const QString written = file(QStringLiteral("报价.DBK"));
    EXPECT_TRUE(QFile::exists(written));
    EXPECT_EQ(tree()->FileName(), saveName);
    EXPECT_EQ(main->windowTitle(), written + QStringLiteral(" - ") + kTitle);
    EXPECT_EQ(main->RecentFiles()->CurFileName(), written);
}

TEST_F(MainWindow, OpeningAWrongFileTypeKeepsTheOpenDocument) {
    const QString good = makeDocument(QStringLiteral("甲.dbk"), {rtf(QStringLiteral("甲"))});
    // The lower-case .dbk extension is accepted.
    openName = good;  // the extension in any letter case
    main->ActBiaoOpen->trigger();
    ASSERT_EQ(tree()->FileName(), good);
    EXPECT_EQ(main->RecentFiles()->CurFileName(), good);

    // Each wrong name is tried with the tree marked modified: the save question comes first, No is
    // answered, then the wrong-type message, and the open document stays.
    for (const QString& wrong : {QStringLiteral("乙.doc"), QStringLiteral("乙"), QStringLiteral("乙.DBK.bak")}) {
        prompts->asked.clear();
        tree()->SetModified(true);
        prompts->answers = {platform::IDNO};
        openName = file(wrong);
        main->ActBiaoOpen->trigger();
        EXPECT_EQ(askedTexts(), (QStringList{kDocumentQuestion, kWrongType})) << wrong.toStdString();
        EXPECT_EQ(tree()->FileName(), good);
        EXPECT_EQ(main->windowTitle(), good + QStringLiteral(" - ") + kTitle);
        EXPECT_EQ(main->RecentFiles()->CurFileName(), good);
    }
    // A missing file changes nothing and says so.
    prompts->asked.clear();
    tree()->SetModified(false);
    openName = file(QStringLiteral("无.DBK"));
    main->ActBiaoOpen->trigger();
    EXPECT_EQ(tree()->FileName(), good);
    EXPECT_EQ(askedTexts(), QStringList{QStringLiteral("文件《%1》不存在！").arg(openName)});
    EXPECT_EQ(main->RecentFiles()->CurFileName(), good);
}

TEST_F(MainWindow, ARecentFileThatIsGoneSaysSoAndKeepsTheOpenDocument) {
    const auto [a, b] = openTwoDocuments();
    ASSERT_TRUE(QFile::remove(a));
    // The front entry is the first document, whose file was just deleted.
    main->RecentFiles()->Items().front()->trigger();
    EXPECT_EQ(askedTexts(), QStringList{QStringLiteral("文件《%1》不存在！").arg(a)});
    EXPECT_EQ(tree()->FileName(), b);
    EXPECT_EQ(main->windowTitle(), b + QStringLiteral(" - ") + kTitle);
    // The menu has already made the clicked file current, as it always does.
    EXPECT_EQ(main->RecentFiles()->CurFileName(), a);
}

TEST_F(MainWindow, NewStoresTheSectionBeforeItAsksAndYesWithACancelledSaveAsIsCancel) {
    TDocFileItem* section = addNode();
    // Clearing the modified flag means only storing the typed section can mark the tree changed,
    // so the question proves the store ran first.
    tree()->SetModified(false);
    type(QStringLiteral("未保存"));
    saveName.clear();  // the Save As dialog is cancelled
    prompts->answers = {platform::IDYES};
    // Yes starts Save As; its cancelled dialog makes the new command fail and keeps the document.
    EXPECT_FALSE(main->BiaoNew());
    EXPECT_EQ(askedTexts(), QStringList{kDocumentQuestion});
    EXPECT_EQ(saveDialogs, 1);
    EXPECT_TRUE(section->Data().startsWith("{\\rtf"));
    EXPECT_EQ(tree()->QMRTreeDoc().DocFiles().Count(), 1);
    EXPECT_TRUE(tree()->IsModified());

    prompts->answers = {platform::IDCANCEL};
    EXPECT_FALSE(main->BiaoNew());
    EXPECT_EQ(tree()->QMRTreeDoc().DocFiles().Count(), 1);

    // No discards the document and the new one starts with no sections, so generation is disabled
    // again.
    prompts->answers = {platform::IDNO};
    EXPECT_TRUE(main->BiaoNew());
    EXPECT_EQ(tree()->QMRTreeDoc().DocFiles().Count(), 0);
    EXPECT_FALSE(main->ActBiaoCreate->isEnabled());
}

TEST_F(MainWindow, ARecentFileOpensFromTheMenu) {
    const auto [a, b] = openTwoDocuments();
    ASSERT_EQ(main->RecentFiles()->Count(), 1);
    main->RecentFiles()->Items().front()->trigger();
    EXPECT_EQ(tree()->FileName(), a);
    EXPECT_EQ(main->windowTitle(), a + QStringLiteral(" - ") + kTitle);
}

TEST_F(MainWindow, TheCloseQuestionStoresTheSectionFirst) {
    addNode();
    // As above, only the section store can make the close question appear.
    tree()->SetModified(false);
    type(QStringLiteral("改动"));
    prompts->answers = {platform::IDCANCEL};
    // close() returns false when the close event is ignored, and the window stays shown.
    EXPECT_FALSE(main->close());
    EXPECT_EQ(askedTexts(), QStringList{kCloseQuestion});
    EXPECT_TRUE(main->isVisible());

    // Yes with a cancelled Save As keeps the window open too.
    prompts->answers = {platform::IDYES};
    EXPECT_FALSE(main->close());
    EXPECT_EQ(saveDialogs, 1);

    // With a name for the Save As dialog, Yes writes the document and the window closes.
    saveName = file(QStringLiteral("关闭.DBK"));
    prompts->answers = {platform::IDYES};
    EXPECT_TRUE(main->close());
    EXPECT_TRUE(QFile::exists(saveName));
}

TEST_F(MainWindow, TheRightButtonMenuHitTestsTheClickedTreeAndIgnoresHeldKeys) {
    addNode();
    addNode();
    const QPoint first = tree()->visualItemRect(node(0)).center();
    // A right click with Ctrl held must not open the menu.
    QTest::mouseClick(tree()->viewport(), Qt::RightButton, Qt::ControlModifier, first);
    EXPECT_FALSE(main->PopupMenu1()->isVisible());

    // A plain right click on a node makes it current and shows the menu.
    QTest::mouseClick(tree()->viewport(), Qt::RightButton, Qt::NoModifier, first);
    EXPECT_EQ(tree()->currentItem(), node(0));
    EXPECT_TRUE(main->PopupMenu1()->isVisible());
    main->PopupMenu1()->hide();

    // Below the last node: no node, no menu.
    QTest::mouseClick(tree()->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(5, tree()->viewport()->height() - 3));
    EXPECT_FALSE(main->PopupMenu1()->isVisible());
}

TEST_F(MainWindow, GeneratingNeedsNodesInTheMainTree) {
    EXPECT_FALSE(main->ActBiaoCreate->isEnabled());
    addNode();
    EXPECT_TRUE(main->ActBiaoCreate->isEnabled());
}

// ---- other programs, help, template ---------------------------------------------------------------

TEST_F(MainWindow, OtherProgramsComeFromTheProgramFolderNeverTheCurrentOne) {
    // A decoy of each in the current folder must never run.
    QTemporaryDir cwd;
    // The working folder is switched to a folder holding decoys; it is restored before the
    // search-path part.
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(cwd.path());
    const QString marker = file(QStringLiteral("started"));
    // Each decoy writes a .decoy file next to the marker, so any run of a decoy leaves evidence.
    for (const char* name : {"arrowgram", "layoutpad"})
        writeFile(QDir(cwd.path()).filePath(QString::fromLatin1(name)),
                  QStringLiteral("#!/bin/sh\necho decoy > '%1.decoy'\n").arg(marker).toUtf8(), true);
    // The program-folder copy of arrowgram writes its argument count to the marker.
    writeFile(file(QStringLiteral("arrowgram")),
              QStringLiteral("#!/bin/sh\necho \"$#\" > '%1'\n").arg(marker).toUtf8(), true);

    main->N21->trigger();
    // The shell creates the file before it writes the line: wait for the whole line.
    for (int i = 0; i < 400 && !readFile(marker).endsWith('\n'); ++i) QTest::qWait(50);
    EXPECT_EQ(readFile(marker), QByteArray("0\n"));  // started without arguments
    EXPECT_TRUE(prompts->asked.empty());

    // layoutpad is neither in the program folder nor on the narrowed PATH, so starting it reports
    // one message that names it.
    main->P3->trigger();
    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_TRUE(prompts->asked[0].text.contains(QStringLiteral("layoutpad")));
    // A short wait gives any decoy time to run before its absence is checked.
    QTest::qWait(200);
    EXPECT_FALSE(QFile::exists(marker + QStringLiteral(".decoy")));
    QDir::setCurrent(oldCwd);

    // Found on the search path when the program folder has none; a start that fails says so.
    writeFile(QDir(elsewhere_.path()).filePath(QStringLiteral("layoutpad")), "#!/bin/sh\n", true);
    QString launched;
    // Launch is replaced so the start fails without running anything, and the path it was given is
    // recorded.
    main->Launch = [&](const QString& path) { launched = path; return false; };
    prompts->asked.clear();
    EXPECT_FALSE(main->StartProgram(QStringLiteral("layoutpad")));
    EXPECT_EQ(launched, QDir(elsewhere_.path()).filePath(QStringLiteral("layoutpad")));
    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_TRUE(prompts->asked[0].text.contains(QStringLiteral("不能启动")));
}

TEST_F(MainWindow, HelpOpensTheProgramFoldersFileOrSaysItIsMissing) {
    QString opened;
    // The help hook records the path instead of opening anything; with no help file present it
    // must not be called.
    main->OpenHelp = [&](const QString& path) { opened = path; return true; };
    main->ActHelp->trigger();
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_TRUE(prompts->asked[0].text.contains(QStringLiteral("文卷汇编.CHM")));
    writeFile(file(QStringLiteral("文卷汇编.CHM")), "help");
    main->ActHelp->trigger();
    EXPECT_EQ(opened, file(QStringLiteral("文卷汇编.CHM")));
}

TEST_F(MainWindow, TheNewDocumentTemplateIsKeptRelativeAndUsedWhileItExists) {
    // The template file is written in a subfolder of the program folder.
    QDir(folder_.path()).mkpath(QStringLiteral("模板"));
    TQMRBiaoShu t;
    t.DocFiles().Add()->SetCaption(QStringLiteral("模板节"));
    WriteBiaoShuFile(t, file(QStringLiteral("模板/标准.DMK")));

    QString shown;
    // The dialog hook gets the path to show and returns the chosen file, or no value on cancel.
    main->TemplateDialog = [&](QWidget*, const QString& s) -> std::optional<QString> {
        shown = s;
        return file(QStringLiteral("模板/标准.DMK"));
    };
    main->N20->trigger();
    // The choice is kept relative to the program folder, both in memory and in the settings file.
    EXPECT_EQ(main->NewDocumentTemplate(), QStringLiteral("模板/标准.DMK"));
    EXPECT_EQ(TIniFile(TFrm_Main::SettingsFileName()).ReadString(QStringLiteral("程序参数"), QStringLiteral("标书模板"), {}),
              QStringLiteral("模板/标准.DMK"));
    // The dialog shows a kept relative path with the program folder in front; Cancel keeps it.
    main->TemplateDialog = [&](QWidget*, const QString& s) -> std::optional<QString> { shown = s; return std::nullopt; };
    main->N20->trigger();
    EXPECT_EQ(shown, file(QStringLiteral("模板/标准.DMK")));
    EXPECT_EQ(main->NewDocumentTemplate(), QStringLiteral("模板/标准.DMK"));

    // Read at start and given to new documents; a template that is gone says so, and the new
    // document starts empty.
    TFrm_Main second(edit.get(), create.get());
    EXPECT_EQ(second.NewDocumentTemplate(), QStringLiteral("模板/标准.DMK"));
    ASSERT_TRUE(second.OpenDocument(QString()));
    EXPECT_EQ(second.MainTree()->QMRTreeDoc().DocFiles().Count(), 1);
    // With the template gone, a third window's new document starts empty and one message names the
    // missing file by its full path.
    QFile::remove(file(QStringLiteral("模板/标准.DMK")));
    TFrm_Main third(edit.get(), create.get());
    prompts->asked.clear();
    ASSERT_TRUE(third.OpenDocument(QString()));
    EXPECT_EQ(third.MainTree()->QMRTreeDoc().DocFiles().Count(), 0);
    EXPECT_EQ(askedTexts(), QStringList{QStringLiteral("新建标书模板文件《%1》不存在！新标书从空白开始。")
                                            .arg(file(QStringLiteral("模板/标准.DMK")))});
}

TEST(AboutBox, ShowsTheSystemAndItsMemory) {
    // The system text must be a single word, a space and a major.minor version.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\S+ \\d+\\.\\d+$")).match(OperatingSystemText()).hasMatch())
        << OperatingSystemText().toStdString();
    // The byte count is divided by 1024 and shown with thousands separators: 1024 × 1,234,567
    // bytes gives 1,234,567 KB, 999 KB has no separator, and 1000 KB gives 1,000 KB.
    EXPECT_EQ(PhysicalMemoryText(1024ull * 1234567), QStringLiteral("Physical Memory Available:   1,234,567 KB"));
    EXPECT_EQ(PhysicalMemoryText(1024ull * 999), QStringLiteral("Physical Memory Available:   999 KB"));
    EXPECT_EQ(PhysicalMemoryText(1024ull * 1000), QStringLiteral("Physical Memory Available:   1,000 KB"));
    tenderkit::TAboutBox box;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("关于系统..."));
    EXPECT_EQ(box.ProductName->text(), QStringLiteral("文卷汇编与管理系统"));
    EXPECT_EQ(box.Version->text(), QStringLiteral("版本 V3.0"));
    EXPECT_TRUE(box.PhysMem->text().endsWith(QStringLiteral(" KB")));
}

}  // namespace

// ---- templates and settings ------------------------------------------------------------------

namespace {

// Once a modal dialog of type D is up, `act` handles it; any other modal window is rejected
// so that a wrong dialog fails the test instead of hanging it.
template <class D>
void onModal(std::function<void(D*)> act) {
    QTimer::singleShot(0, [act] {
        QWidget* w = QApplication::activeModalWidget();
        if (auto* d = qobject_cast<D*>(w)) {
            act(d);
        } else {
            ADD_FAILURE() << "expected dialog not shown";
            // Rejecting a wrong dialog ends its modal loop, so the test can go on and report the
            // failure.
            if (auto* other = qobject_cast<QDialog*>(w)) other->reject();
        }
    });
}

// Clicks the first push button whose text matches exactly, and records a failure if none does.
void click(QWidget* dialog, const QString& text) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == text) {
            b->click();
            return;
        }
    ADD_FAILURE() << "no button " << text.toStdString();
}

// Returns the captions in the order the sections are stored.
QStringList captions(const TQMRBiaoShu& doc) {
    QStringList out;
    for (int i = 0; i < doc.DocFiles().Count(); ++i) out << doc.DocFiles().Items(i)->Caption();
    return out;
}

}  // namespace

TEST_F(MainWindow, DocumentSettingsMarkTheDocumentModifiedOnOkAndNeverOnCancel) {
    openName = makeDocument(QStringLiteral("属性.DBK"), {rtf(QStringLiteral("甲"))});
    // Opening goes through the open dialog hook, which returns openName.
    ASSERT_TRUE(main->BiaoOpen());
    ASSERT_FALSE(tree()->IsModified());
    TBiaoShuInfo& info = tree()->QMRTreeDoc().BiaoShuInfo();

    onModal<TFrmBaoshuSet>([](TFrmBaoshuSet* d) {
        // The settings dialog opens on its document-information page.
        EXPECT_EQ(d->PageControl1->tabText(d->PageControl1->currentIndex()), QStringLiteral("文档信息"));
        d->edtProjectName->setText(QStringLiteral("雁禾小区"));
        click(d, QStringLiteral("取消"));
    });
    // Cancel returns false and leaves both the project name and the modified flag unchanged.
    EXPECT_FALSE(main->BiaoProperty());
    EXPECT_FALSE(tree()->IsModified());
    EXPECT_EQ(info.BasicInfo().ProjectName(), QString());

    // Confirmed unchanged, the document counts as changed all the same.
    onModal<TFrmBaoshuSet>([](TFrmBaoshuSet* d) { click(d, QStringLiteral("确认")); });
    EXPECT_TRUE(main->BiaoProperty());
    EXPECT_TRUE(tree()->IsModified());

    onModal<TFrmBaoshuSet>([](TFrmBaoshuSet* d) {
        d->edtProjectName->setText(QStringLiteral("雁禾小区"));
        click(d, QStringLiteral("确认"));
    });
    EXPECT_TRUE(main->BiaoProperty());
    EXPECT_EQ(info.BasicInfo().ProjectName(), QStringLiteral("雁禾小区"));
    EXPECT_TRUE(prompts->asked.empty());
}

TEST_F(MainWindow, DefaultsAreWrittenOnlyAfterOkAndStartTheNextNewDocument) {
    onModal<TFrmBaoshuSet>([](TFrmBaoshuSet* d) {
        d->edtProjectName->setText(QStringLiteral("缺省工程"));
        click(d, QStringLiteral("取消"));
    });
    // Cancelled defaults write no file.
    EXPECT_FALSE(main->EditDefaults());
    EXPECT_FALSE(QFile::exists(DefaultsFileName()));

    onModal<TFrmBaoshuSet>([](TFrmBaoshuSet* d) {
        d->edtProjectName->setText(QStringLiteral("缺省工程"));
        click(d, QStringLiteral("确认"));
    });
    EXPECT_TRUE(main->EditDefaults());
    ASSERT_TRUE(QFile::exists(DefaultsFileName()));
    EXPECT_EQ(LoadDefaults()->BiaoShuInfo().BasicInfo().ProjectName(), QStringLiteral("缺省工程"));
    // The open document keeps its own settings and stays unchanged.
    EXPECT_EQ(tree()->QMRTreeDoc().BiaoShuInfo().BasicInfo().ProjectName(), QString());
    EXPECT_FALSE(tree()->IsModified());
    ASSERT_TRUE(main->BiaoNew());
    EXPECT_EQ(tree()->QMRTreeDoc().BiaoShuInfo().BasicInfo().ProjectName(), QStringLiteral("缺省工程"));
}

TEST_F(MainWindow, ADefaultsFileThatCannotBeWrittenIsReported) {
    // A folder with the defaults file's name makes the write fail; one message is expected, and
    // the folder stays.
    QDir(folder_.path()).mkdir(QStringLiteral("BshIni.Dll"));  // a folder stands in the way
    onModal<TFrmBaoshuSet>([](TFrmBaoshuSet* d) { click(d, QStringLiteral("确认")); });
    EXPECT_FALSE(main->EditDefaults());
    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_TRUE(QFileInfo(DefaultsFileName()).isDir());
}

// Starts the window with two templates listed in SystemSet.Dll, both selected, so the browser
// opens with two tabs.
class MainWindowTemplates : public MainWindow {
protected:
    void prepareFolder() override {
        QDir(folder_.path()).mkdir(QStringLiteral("Template"));
        // Each pair gives a caption and a parent index; the two top-level sections use zero.
        road = writeTemplate(QStringLiteral("Template/Road.DMK"), {{"路基", 0}, {"路基填筑", 1}, {"分层压实", 2}, {"路面", 0}});
        bridge = writeTemplate(QStringLiteral("Template/Bridge.DMK"), {{"桥墩", 0}});
        TBSystemSet list;
        for (const char* name : {"Template/Road.DMK", "Template/Bridge.DMK"}) {
            TSysSetItem* it = list.SysSets().Add();
            it->FileName = QString::fromUtf8(name);
            it->Selected = true;
        }
        WriteSystemSet(list, file(QStringLiteral("SystemSet.Dll")));
    }
    // Sections as (caption, parent index); each holds its caption as text.
    QString writeTemplate(const QString& name, std::initializer_list<std::pair<const char*, int>> sections) {
        TQMRBiaoShu doc;
        doc.SetStoresSettings(false);
        for (const auto& [caption, parent] : sections) {
            TDocFileItem* it = doc.DocFiles().Add();
            it->SetCaption(QString::fromUtf8(caption));
            it->SetParentIndex(parent);
            it->LoadDataFromBytes(rtf(QString::fromUtf8(caption)));
        }
        WriteBiaoShuFile(doc, file(name));
        return file(name);
    }
    TQMRDocTreeView* templateTree(int i) const { return main->Templet()->Tree(i); }
    // Gives the tree the focus the way a click does; it becomes the current tree.
    void focus(TQMRDocTreeView* t) {
        main->activateWindow();
        t->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }
    QString road, bridge;
};

TEST_F(MainWindowTemplates, TheBrowserIsDockedAtStartAndClosingItCollapsesThePanel) {
    QTabWidget* pages = main->Templet()->Pages();
    // Tabs follow the list's order and are named after the file names without extension.
    ASSERT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->tabText(0), QStringLiteral("Road"));
    EXPECT_EQ(pages->tabText(1), QStringLiteral("Bridge"));
    // The count includes nested nodes, four in all.
    EXPECT_EQ(templateTree(0)->NodeCount(), 4);
    EXPECT_TRUE(templateTree(0)->dragEnabled());
    // The new document is opened last and is the current tree.
    EXPECT_EQ(main->CurrentTree(), tree());
    EXPECT_TRUE(prompts->asked.empty());

    // Closed while one of its trees is current: the commands go back to the document's tree.
    focus(templateTree(1));
    ASSERT_EQ(main->CurrentTree(), templateTree(1));
    main->findChild<QToolButton*>(QStringLiteral("TempletClose"))->click();
    QApplication::processEvents();
    EXPECT_EQ(main->CurrentTree(), tree());
    EXPECT_FALSE(main->Templet()->isVisible());
    EXPECT_FALSE(main->PnlLeft()->isVisible());
    EXPECT_FALSE(main->SplitterBottom()->isVisible());

    // Showing the browser again docks it at half the height with both tabs.
    main->ActTemplet->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(main->Templet()->isVisible());
    EXPECT_TRUE(main->SplitterBottom()->isVisible());
    EXPECT_NEAR(main->PnlLeft()->height(), main->centralWidget()->height() / 2, 8);
    EXPECT_EQ(pages->count(), 2);
    // Already shown: nothing happens.
    main->ActTemplet->trigger();
    EXPECT_EQ(pages->count(), 2);
}

namespace {
// A mouse event at a point on the screen, as the grabber receives it during a drag.
void mouseAt(QWidget* w, QEvent::Type type, const QPoint& global, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(w->mapFromGlobal(global)), QPointF(global), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
// Presses ten pixels in and five down on the grabber, moves through the midpoint to the target and
// releases there.
void dragGrabber(QWidget* grabber, const QPoint& to) {
    const QPoint from = grabber->mapToGlobal(QPoint(10, 5));
    mouseAt(grabber, QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouseAt(grabber, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    mouseAt(grabber, QEvent::MouseMove, to, Qt::LeftButton);
    mouseAt(grabber, QEvent::MouseButtonRelease, to, Qt::NoButton);
    QApplication::processEvents();
}
}  // namespace

TEST_F(MainWindowTemplates, TheBrowserIsDraggedOutByItsGrabberAndDocksAgain) {
    QWidget* grabber = main->findChild<QWidget*>(QStringLiteral("TempletGrabber"));
    ASSERT_NE(grabber, nullptr);
    // Dropped over the editor: a window of its own, and the dock panel closes.
    dragGrabber(grabber, main->mapToGlobal(QPoint(600, 300)));
    ASSERT_TRUE(main->TempletFloating());
    EXPECT_TRUE(main->Templet()->isVisible());
    EXPECT_FALSE(main->PnlLeft()->isVisible());
    EXPECT_FALSE(main->SplitterBottom()->isVisible());
    EXPECT_EQ(main->Templet()->Pages()->count(), 2);
    EXPECT_TRUE(prompts->asked.empty());
    ASSERT_TRUE(main->Templet()->window()->grab().save(
        QDir(QStringLiteral(TENDERKIT_PNG_DIR)).filePath(QStringLiteral("tenderkit_templet_floating.png"))));
    // "模板(&T)" leaves a shown browser where it is.
    main->ActTemplet->trigger();
    EXPECT_TRUE(main->TempletFloating());

    // Dropped on the lower half of the left column: docked again.
    const QWidget* column = main->PnlLeft()->parentWidget();
    dragGrabber(grabber, column->mapToGlobal(QPoint(column->width() / 2, column->height() - 40)));
    EXPECT_FALSE(main->TempletFloating());
    EXPECT_TRUE(main->PnlLeft()->isVisible());
    EXPECT_TRUE(main->SplitterBottom()->isVisible());
    EXPECT_TRUE(main->Templet()->isVisible());

    // Closing the floating window closes the browser; "模板(&T)" docks it.
    dragGrabber(grabber, main->mapToGlobal(QPoint(600, 300)));
    ASSERT_TRUE(main->TempletFloating());
    main->Templet()->window()->close();
    QApplication::processEvents();
    EXPECT_FALSE(main->Templet()->isVisible());
    main->ActTemplet->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(main->TempletFloating());
    EXPECT_TRUE(main->Templet()->isVisible());
    EXPECT_TRUE(main->PnlLeft()->isVisible());
    EXPECT_EQ(main->Templet()->Pages()->count(), 2);
}

TEST_F(MainWindowTemplates, ScreenshotOfTheDockedBrowser) {
    // Selecting a template node opens its section in the editor, so the editor shows that
    // section's caption as text.
    focus(templateTree(0));
    templateTree(0)->setCurrentItem(templateTree(0)->NodeAt(1));
    QApplication::processEvents();
    const QImage shot = main->grab().toImage();
    ASSERT_TRUE(shot.save(QDir(QStringLiteral(TENDERKIT_PNG_DIR)).filePath(QStringLiteral("tenderkit_templet.png"))));
    EXPECT_EQ(text(), QStringLiteral("路基填筑\r"));
}

// Ten templates: their tabs wrap into rows instead of widening the left panel.
class MainWindowManyTemplates : public MainWindowTemplates {
protected:
    void prepareFolder() override {
        QDir(folder_.path()).mkdir(QStringLiteral("Template"));
        TBSystemSet list;
        for (const char* name : {"市政道路", "桥梁工程", "房屋建筑", "给水排水", "园林绿化", "隧道工程", "水利水电",
                                 "装饰装修", "电气安装", "Road"}) {
            const QString stored = QStringLiteral("Template/%1.DMK").arg(QString::fromUtf8(name));
            writeTemplate(stored, {{"工程概况", 0}, {"施工部署", 0}, {"施工进度计划", 1}});
            TSysSetItem* it = list.SysSets().Add();
            it->FileName = stored;
            it->Selected = true;
        }
        WriteSystemSet(list, file(QStringLiteral("SystemSet.Dll")));
    }
};

TEST_F(MainWindowManyTemplates, TabsWrapIntoRowsAndTheActiveRowSitsOnThePages) {
    QTabWidget* pages = main->Templet()->Pages();
    ASSERT_EQ(pages->count(), 10);
    // The browser's minimum width stays at 160 pixels or less while the left panel keeps its width
    // of 240.
    EXPECT_LE(main->Templet()->minimumSizeHint().width(), 160);
    EXPECT_EQ(main->PnlLeft()->width(), 240);
    pages->setCurrentIndex(1);
    templateTree(1)->expandAll();
    QApplication::processEvents();
    const QImage shot = main->grab().toImage();
    ASSERT_TRUE(shot.save(QDir(QStringLiteral(TENDERKIT_PNG_DIR)).filePath(QStringLiteral("tenderkit_templet_rows.png"))));
    // A click on the first tab of the top row (the row after the active one) makes it active.
    QWidget* rows = main->Templet()->findChild<QWidget*>(QStringLiteral("TabRows"));
    ASSERT_NE(rows, nullptr);
    QTest::mouseClick(rows, Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
    EXPECT_EQ(pages->tabText(pages->currentIndex()), QStringLiteral("给水排水"));
}

TEST_F(MainWindowTemplates, WithTheFocusInATemplateSaveAndTheNodeCommandsActOnTheTemplate) {
    TQMRDocTreeView* road = templateTree(0);
    focus(road);
    ASSERT_EQ(main->CurrentTree(), road);
    // Adding after 路面 and moving up puts the new node before it, giving five nodes in the
    // template.
    road->setCurrentItem(road->NodeAt(3));  // 路面
    main->ActAddNode->trigger();
    main->ActMoveUp->trigger();
    EXPECT_EQ(road->NodeCount(), 5);
    EXPECT_EQ(tree()->NodeCount(), 0);
    EXPECT_TRUE(road->IsModified());
    EXPECT_FALSE(tree()->IsModified());

    // The template has a file name, so saving writes it without the Save As dialog.
    main->ActBiaoSave->trigger();
    EXPECT_EQ(saveDialogs, 0);
    EXPECT_FALSE(road->IsModified());
    // The fixture's template path is reached through this, since the local tree pointer has the
    // same name.
    const std::unique_ptr<TQMRBiaoShu> saved = ReadBiaoShuFile(this->road);
    EXPECT_EQ(captions(*saved), (QStringList{QStringLiteral("路基"), QStringLiteral("路基填筑"), QStringLiteral("分层压实"),
                                             QStringLiteral("新节点"), QStringLiteral("路面")}));

    // Back in the document's tree the commands act there again.
    focus(tree());
    ASSERT_EQ(main->CurrentTree(), tree());
    main->ActAddNode->trigger();
    EXPECT_EQ(tree()->NodeCount(), 1);
    EXPECT_EQ(road->NodeCount(), 5);
}

TEST_F(MainWindowTemplates, ASubtreeDraggedFromATemplateIsCopiedIntoTheDocument) {
    TQMRDocTreeView* road = templateTree(0);
    road->setCurrentItem(road->NodeAt(1));  // 路基填筑 with its child
    // The drag data is owned by the test and dropped into the empty area below all nodes of the
    // document tree.
    std::unique_ptr<QMimeData> data(road->DragData());
    const QPoint below(20, tree()->viewport()->height() - 5);  // the empty area below all nodes
    // The enter event must be accepted, or the drop would not be delivered the same way.
    QDragEnterEvent enter(below, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree()->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(below), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree()->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());

    // The dragged node and its child arrive as a parent with one child.
    ASSERT_EQ(tree()->NodeCount(), 2);
    EXPECT_EQ(tree()->NodeAt(0)->text(0), QStringLiteral("路基填筑"));
    EXPECT_EQ(tree()->NodeAt(1)->parent(), tree()->NodeAt(0));
    EXPECT_TRUE(tree()->IsModified());
    // The template stays unmodified: the drop copies, it does not move.
    EXPECT_FALSE(road->IsModified());
    // The copies carry the sections' contents.
    select(node(1));
    EXPECT_EQ(text(), QStringLiteral("分层压实\r"));
    EXPECT_EQ(road->NodeCount(), 4);
}

TEST_F(MainWindowTemplates, ClosingWithOnlyATemplateModifiedAsksAndYesSavesBoth) {
    openName = makeDocument(QStringLiteral("标书.DBK"), {rtf(QStringLiteral("甲"))});
    ASSERT_TRUE(main->BiaoOpen());
    TQMRDocTreeView* bridgeTree = templateTree(1);
    focus(bridgeTree);
    bridgeTree->setCurrentItem(bridgeTree->NodeAt(0));
    // The typed text is only in the editor until the close question stores it into the template's
    // section.
    type(QStringLiteral("加高"));  // stored into the template's section on closing
    EXPECT_FALSE(tree()->IsModified());

    prompts->answers = {platform::IDCANCEL};
    EXPECT_FALSE(main->close());
    EXPECT_EQ(askedTexts(), QStringList{kCloseQuestion});
    EXPECT_TRUE(bridgeTree->IsModified());

    // Yes writes the document again and every modified template.
    ASSERT_TRUE(QFile::remove(openName));
    prompts->answers = {platform::IDYES};
    EXPECT_TRUE(main->close());
    EXPECT_TRUE(QFile::exists(openName));
    EXPECT_EQ(saveDialogs, 0);
    const std::unique_ptr<TQMRBiaoShu> saved = ReadBiaoShuFile(bridge);
    ASSERT_EQ(saved->DocFiles().Count(), 1);
    // The template's section no longer equals its original RTF, so the edit was written.
    EXPECT_NE(saved->DocFiles().Items(0)->Data(), rtf(QStringLiteral("桥墩")));
    EXPECT_FALSE(bridgeTree->IsModified());
}

TEST_F(MainWindowTemplates, SaveAllWritesTheDocumentFromItsOwnTreeAndKeepsTheCurrentTree) {
    TQMRDocTreeView* road = templateTree(0);
    focus(road);
    road->setCurrentItem(road->NodeAt(3));
    prompts->answers = {platform::IDYES};
    // Yes confirms deleting 路面 in the template.
    main->ActDeleteNode->trigger();
    saveName = file(QStringLiteral("全部.DBK"));
    main->act_SaveAll->trigger();
    // The unnamed document asks for a name once, while the template writes without a dialog.
    EXPECT_EQ(saveDialogs, 1);  // the new document asks for its name
    EXPECT_TRUE(QFile::exists(saveName));
    EXPECT_EQ(tree()->FileName(), saveName);
    EXPECT_EQ(captions(*ReadBiaoShuFile(this->road)), (QStringList{QStringLiteral("路基"), QStringLiteral("路基填筑"), QStringLiteral("分层压实")}));
    // Saving all leaves the template tree current.
    EXPECT_EQ(main->CurrentTree(), road);
    EXPECT_FALSE(main->Templet()->AnyTemplateModified());
}

TEST_F(MainWindowTemplates, TheTemplateListCommandRebuildsTheTabsAndAFreedTreeLetsGoOfTheEditor) {
    TQMRDocTreeView* bridgeTree = templateTree(1);
    focus(bridgeTree);
    bridgeTree->setCurrentItem(bridgeTree->NodeAt(0));
    ASSERT_NE(edit->CurrentItem(), nullptr);
    ASSERT_EQ(main->CurrentTree(), bridgeTree);

    onModal<TFrm_SystemSet>([](TFrm_SystemSet* d) {
        // Row 1 is selected and the click handler is called as a click on it would; afterwards the
        // file is expected to show Bridge unselected.
        d->ListView1->setCurrentRow(1);  // Bridge
        d->ListView1Click();
        click(d, QStringLiteral("确认"));
    });
    main->ActSysSet->trigger();
    EXPECT_EQ(main->Templet()->Pages()->count(), 1);
    EXPECT_EQ(main->Templet()->Pages()->tabText(0), QStringLiteral("Road"));
    // Dropping the Bridge tab frees its tree, so the editor lets go of its section and the
    // commands return to the document's tree.
    EXPECT_EQ(edit->CurrentItem(), nullptr);
    EXPECT_EQ(main->CurrentTree(), tree());
    EXPECT_FALSE(ReadSystemSet(file(QStringLiteral("SystemSet.Dll")))->SysSets().Items(1)->Selected);

    // Cancel leaves the tabs and the file alone.
    const QByteArray before = readFile(file(QStringLiteral("SystemSet.Dll")));
    onModal<TFrm_SystemSet>([](TFrm_SystemSet* d) {
        d->ListView1->setCurrentRow(1);
        d->ListView1Click();
        click(d, QStringLiteral("取消"));
    });
    main->ActSysSet->trigger();
    EXPECT_EQ(main->Templet()->Pages()->count(), 1);
    EXPECT_EQ(readFile(file(QStringLiteral("SystemSet.Dll"))), before);
}

// ---- commands that can't act are disabled ------------------------------------------------------

TEST_F(MainWindow, NodeCommandsAreEnabledOnlyWhereTheCurrentNodeLetsThemAct) {
    // Add child, delete, up, down, one level up, one level down.
    const auto state = [&] {
        // Builds one character per command, 1 for enabled and 0 for disabled, in the order listed
        // above.
        QString out;
        for (QAction* a : {main->ActAddChild, main->ActDeleteNode, main->ActMoveUp, main->ActMoveDown, main->ActMovePrior,
                           main->ActMoveNext})
            out += a->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return out.toStdString();
    };
    EXPECT_TRUE(main->ActAddNode->isEnabled());
    EXPECT_EQ(state(), "000000");  // an empty document
    addNode();
    EXPECT_EQ(state(), "110000");  // the only node
    addNode();
    // The second of two can move up and go one level down under the first, but can't move down or
    // go one level up.
    EXPECT_EQ(state(), "111001");  // the second of two
    select(node(0));
    EXPECT_EQ(state(), "110100");  // the first of two
    select(node(1));
    // One level down makes the second node the first one's child, after which only one level up is
    // possible.
    main->ActMoveNext->trigger();
    EXPECT_EQ(state(), "110010");  // an only child
    main->ActMovePrior->trigger();
    EXPECT_EQ(state(), "111001");
    select(node(0));
    // Each deletion asks for confirmation, so two Yes answers are queued.
    prompts->answers = {platform::IDYES, platform::IDYES};
    main->ActDeleteNode->trigger();
    main->ActDeleteNode->trigger();
    EXPECT_EQ(tree()->NodeCount(), 0);
    EXPECT_EQ(state(), "000000");
}

TEST_F(MainWindowTemplates, SectionsDroppedIntoAnEmptyDocumentEnableGenerationAtOnce) {
    EXPECT_FALSE(main->ActBiaoCreate->isEnabled());
    TQMRDocTreeView* road = templateTree(0);
    road->setCurrentItem(road->NodeAt(0));
    std::unique_ptr<QMimeData> data(road->DragData());
    const QPoint below(20, tree()->viewport()->height() - 5);
    QDragEnterEvent enter(below, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree()->viewport(), &enter);
    QDropEvent drop(QPointF(below), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree()->viewport(), &drop);
    ASSERT_GT(tree()->NodeCount(), 0);
    // Generation is enabled as soon as the drop adds nodes, without another selection.
    EXPECT_TRUE(main->ActBiaoCreate->isEnabled());
}

TEST_F(MainWindowTemplates, UncheckingATemplateStoresItsOpenSectionAndAsksBeforeItsTabGoes) {
    TQMRDocTreeView* bridgeTree = templateTree(1);
    focus(bridgeTree);
    bridgeTree->setCurrentItem(bridgeTree->NodeAt(0));
    type(QStringLiteral("加高"));
    // The template stays unmodified until its open section is stored.
    EXPECT_FALSE(bridgeTree->IsModified());

    // Cancel keeps the tab with the edit in it.
    prompts->answers = {platform::IDCANCEL};
    onModal<TFrm_SystemSet>([](TFrm_SystemSet* d) {
        d->ListView1->setCurrentRow(1);  // Bridge
        d->ListView1Click();
        click(d, QStringLiteral("确认"));
    });
    main->ActSysSet->trigger();
    EXPECT_EQ(askedTexts(), QStringList{kCloseQuestion});
    ASSERT_EQ(main->Templet()->Pages()->count(), 2);
    EXPECT_TRUE(bridgeTree->IsModified());

    // Yes writes the template with the edit, then its tab goes.
    prompts->answers = {platform::IDYES};
    // This dialog only confirms; the Bridge tab is expected to go after the template is written
    // with the edit.
    onModal<TFrm_SystemSet>([](TFrm_SystemSet* d) { click(d, QStringLiteral("确认")); });
    main->ActSysSet->trigger();
    EXPECT_EQ(main->Templet()->Pages()->count(), 1);
    const std::unique_ptr<TQMRBiaoShu> saved = ReadBiaoShuFile(bridge);
    ASSERT_EQ(saved->DocFiles().Count(), 1);
    EXPECT_NE(saved->DocFiles().Items(0)->Data(), rtf(QStringLiteral("桥墩")));
}

// ---- the program folder ----------------------------------------------------------------------

TEST_F(MainWindow, TheMenuStartsTheOtherProgramsFromTheFolderTheBuildPutsThemIn) {
    // SUITE_PROGRAM_DIR comes from the build and is expected to hold the suite's programs and its
    // Data folder.
    const QString programs = QStringLiteral(SUITE_PROGRAM_DIR);
    platform::setProgramFolder(programs);
    QStringList launched;
    // Launch records each path and reports success, so nothing is started.
    main->Launch = [&](const QString& path) {
        launched << path;
        return true;
    };
    main->N21->trigger();
    main->P3->trigger();
    // The program folder is restored before the checks so that failures don't leave it pointing at
    // the build folder.
    platform::setProgramFolder(folder_.path());
    EXPECT_TRUE(prompts->asked.empty());
    EXPECT_EQ(launched, (QStringList{programs + QStringLiteral("/arrowgram"), programs + QStringLiteral("/layoutpad")}));
    for (const QString& path : launched) EXPECT_TRUE(QFileInfo(path).isExecutable()) << path.toStdString();
    EXPECT_TRUE(QFileInfo(programs + QStringLiteral("/tenderkit")).isExecutable());
    EXPECT_TRUE(QFileInfo(programs + QStringLiteral("/Data")).isDir());
}
