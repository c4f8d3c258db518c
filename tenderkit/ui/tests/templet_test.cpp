// The template browser and the template list dialog.
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app.h"
#include "baoshuset.h"
#include "biaoshuinfo.h"
#include "systemset.h"
#include "templet.h"

using namespace tenderkit;

namespace {

// Fixture for the template browser tests. It points the program folder at a fresh temporary folder
// and routes every message box through scripted prompts. It writes two templates and names the
// list file that each test fills with writeList.
class TempletTest : public ::testing::Test {
protected:
    // The program folder is switched before the templates are written. Stored names such as
    // "Template/Road.DMK" therefore resolve inside the temporary folder.
    void SetUp() override {
        oldFolder_ = platform::programFolder();
        platform::setProgramFolder(dir.path() + "/");
        auto p = std::make_unique<platform::ScriptedPrompts>();
        prompts = p.get();
        // setPromptService hands back the service it replaces. It is kept so TearDown can put it
        // back; each message is then recorded in prompts->asked and answered from
        // prompts->answers.
        oldPrompts_ = platform::setPromptService(std::move(p));
        // writeTemplate writes into this folder, so it has to exist first.
        QDir(dir.path()).mkdir("Template");
        // Road gets two top-level sections and Bridge gets one. The tests count tree rows and
        // removed sections from these numbers.
        road = writeTemplate("Template/Road.DMK", {"路基", "路面"});
        bridge = writeTemplate("Template/Bridge.DMK", {"桥墩"});
        listFile = dir.filePath("SystemSet.Dll");
    }
    void TearDown() override {
        // Restored in the reverse order of SetUp, so later tests see the original program folder
        // and prompt service.
        platform::setPromptService(std::move(oldPrompts_));
        platform::setProgramFolder(oldFolder_);
    }
    // Each caption becomes one section with its default parent. The document is written without
    // settings, as a template is, and the full path is returned for byte comparisons.
    QString writeTemplate(const QString& name, std::initializer_list<const char*> captions) {
        TQMRBiaoShu doc;
        doc.SetStoresSettings(false);
        for (const char* c : captions) doc.DocFiles().Add()->SetCaption(QString::fromUtf8(c));
        const QString full = dir.filePath(name);
        WriteBiaoShuFile(doc, full);
        return full;
    }
    // Each pair becomes one list entry: the stored file name and whether its page is shown. The
    // whole list replaces listFile.
    void writeList(std::initializer_list<std::pair<const char*, bool>> items) {
        TBSystemSet list;
        for (const auto& [name, selected] : items) {
            TSysSetItem* it = list.SysSets().Add();
            it->FileName = QString::fromUtf8(name);
            it->Selected = selected;
        }
        WriteSystemSet(list, listFile);
    }
    QByteArray bytes(const QString& name) {
        QFile f(name);
        // An unreadable or missing file gives an empty array. Comparing bytes before and after an
        // action tells whether that action rewrote the file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList tabs(const TFrmTemplet& b) {
        QStringList out;
        // The tab captions in page order; the tests expect the file name without its extension,
        // e.g. "Road".
        for (int i = 0; i < b.Pages()->count(); ++i) out << b.Pages()->tabText(i);
        return out;
    }

    QTemporaryDir dir;
    QString road, bridge, listFile;
    // Owned by the prompt service installed in SetUp; the pointer stays valid until TearDown swaps
    // that service out.
    platform::ScriptedPrompts* prompts;

private:
    QString oldFolder_;
    std::unique_ptr<platform::PromptService> oldPrompts_;
};

}  // namespace

// Only selected entries get a page, and Bridge is unselected. Gone.DMK is selected but missing, so
// it costs one message naming its full path and gets no tab.
TEST_F(TempletTest, ShownTemplatesGetATabWithADraggableTreeAndMissingOnesAMessage) {
    writeList({{"Template/Road.DMK", true}, {"Template/Gone.DMK", true}, {"Template/Bridge.DMK", false}});
    TFrmTemplet browser(nullptr, listFile);
    EXPECT_EQ(browser.windowTitle(), platform::applicationTitle() + QStringLiteral("  模板浏览器"));
    TQMRDocTreeView* entered = nullptr;
    browser.Handlers.OnEnter = [&](TQMRDocTreeView* t) { entered = t; };
    browser.BuildTemplatePages();
    EXPECT_EQ(tabs(browser), QStringList{QStringLiteral("Road")});
    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_EQ(prompts->asked[0].text, QStringLiteral("模板文件《%1》不存在！").arg(dir.filePath("Template/Gone.DMK")));
    TQMRDocTreeView* tree = browser.Tree(0);
    // A template tree has no title node, so its top level holds exactly Road's two sections.
    EXPECT_FALSE(tree->IsFirst());
    EXPECT_EQ(tree->DragMode(), dmAutomatic);
    EXPECT_EQ(tree->topLevelItemCount(), 2);
    ASSERT_TRUE(tree->OnEnter);
    // The browser's OnEnter handler is wired into the tree, so calling the tree's callback reaches
    // the handler set above.
    tree->OnEnter(tree);
    EXPECT_EQ(entered, tree);
    EXPECT_EQ(browser.Pages()->currentIndex(), 0);

    // The missing one is reported again at every rebuild; a shown page stays as it is.
    browser.BuildTemplatePages();
    // Two prompts in all, one per build. The unchanged pointer shows the Road page was kept rather
    // than rebuilt.
    EXPECT_EQ(prompts->asked.size(), 2u);
    EXPECT_EQ(browser.Tree(0), tree);
}

// Rebuilds add pages for newly selected entries and remove pages for unselected ones. A modified
// template is only removed after the save question: Cancel stops the build, Yes saves then frees,
// No frees without saving.
TEST_F(TempletTest, RebuildsAppendNewPagesAndAskBeforeFreeingAModifiedTree) {
    writeList({{"Template/Road.DMK", true}, {"Template/Bridge.DMK", false}});
    TFrmTemplet browser(nullptr, listFile);
    std::vector<TQMRDocTreeView*> freed;
    int sectionsRemoved = 0;
    browser.Handlers.OnFreeingTree = [&](TQMRDocTreeView* t) { freed.push_back(t); };
    browser.Handlers.OnRemovingSections = [&](TQMRDocTreeView*, const std::vector<TDocFileItem*>& s) {
        sectionsRemoved += int(s.size());
    };
    browser.BuildTemplatePages();
    // The browser's own list: flags changed here take effect at the next BuildTemplatePages.
    TSysSets& sets = browser.SystemSet().SysSets();
    // Bridge comes after Road although the list has it later anyway; then Road is re-shown.
    sets.Items(1)->Selected = true;
    browser.BuildTemplatePages();
    EXPECT_EQ(tabs(browser), (QStringList{"Road", "Bridge"}));

    TQMRDocTreeView* roadTree = browser.Tree(0);
    roadTree->setCurrentItem(roadTree->topLevelItem(0));
    // A new child under Road's first section makes Road's document modified.
    roadTree->AddChildNode();
    EXPECT_TRUE(browser.AnyTemplateModified());
    const QByteArray before = bytes(road);
    sets.Items(0)->Selected = false;

    // One scripted answer per question; Cancel makes BuildTemplatePages return false and leaves
    // every page in place.
    prompts->answers = {platform::IDCANCEL};
    EXPECT_FALSE(browser.BuildTemplatePages());
    EXPECT_EQ(tabs(browser), (QStringList{"Road", "Bridge"}));
    EXPECT_TRUE(freed.empty());
    EXPECT_EQ(prompts->asked.back().text, QStringLiteral("当前标书或模板的内容已经改变，要保存吗？"));

    prompts->answers = {platform::IDYES};
    EXPECT_TRUE(browser.BuildTemplatePages());
    EXPECT_EQ(tabs(browser), QStringList{"Bridge"});
    ASSERT_EQ(freed.size(), 1u);
    EXPECT_EQ(freed[0], roadTree);
    // Road's two sections plus the added child, all reported through OnRemovingSections before the
    // tree is freed.
    EXPECT_EQ(sectionsRemoved, 3);
    EXPECT_NE(bytes(road), before);  // saved with its new section
    EXPECT_FALSE(browser.AnyTemplateModified());

    sets.Items(0)->Selected = true;
    browser.BuildTemplatePages();
    EXPECT_EQ(tabs(browser), (QStringList{"Bridge", "Road"}));  // in the order the pages were made
    // The re-shown Road tree reads the saved file, which now holds three sections.
    EXPECT_EQ(browser.Tree(1)->QMRTreeDoc().DocFiles().Count(), 3);

    // No drops the changes without saving.
    TQMRDocTreeView* bridgeTree = browser.Tree(0);
    bridgeTree->setCurrentItem(bridgeTree->topLevelItem(0));
    bridgeTree->AddChildNode();
    const QByteArray bridgeBefore = bytes(bridge);
    sets.Items(1)->Selected = false;
    // No frees Bridge's page without writing, so Bridge's file keeps its old bytes.
    prompts->answers = {platform::IDNO};
    browser.BuildTemplatePages();
    EXPECT_EQ(tabs(browser), QStringList{"Road"});
    EXPECT_EQ(bytes(bridge), bridgeBefore);
}

// Only the modified template is written, and writing clears the modified state.
TEST_F(TempletTest, SaveModifiedTemplatesWritesOnlyTheChangedOnes) {
    writeList({{"Template/Road.DMK", true}, {"Template/Bridge.DMK", true}});
    TFrmTemplet browser(nullptr, listFile);
    browser.BuildTemplatePages();
    browser.Tree(1)->setCurrentItem(browser.Tree(1)->topLevelItem(0));
    // The answer list is empty here, so the reply is not Yes and nothing is deleted.
    browser.Tree(1)->DeleteSelectedNode();  // asks: the scripted answer is No
    browser.Tree(1)->PromoteNode();         // nothing to promote: unchanged
    prompts->answers = {platform::IDYES};
    // With Yes, Bridge's only section goes, which the read-back count of 0 confirms.
    browser.Tree(1)->DeleteSelectedNode();
    const QByteArray roadBefore = bytes(road);
    ASSERT_TRUE(browser.AnyTemplateModified());
    browser.SaveModifiedTemplates();
    EXPECT_FALSE(browser.AnyTemplateModified());
    EXPECT_EQ(bytes(road), roadBefore);
    EXPECT_EQ(ReadBiaoShuFile(bridge)->DocFiles().Count(), 0);
}

TEST_F(TempletTest, ADamagedListFileGivesAnEmptyListAndStaysUntouched) {
    QFile f(listFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The length is passed explicitly because the literal holds embedded zero bytes, which would
    // end a plain C-string write early.
    f.write("TPF0\x0BTBSystemSet\x00\x07SysSets\x0E\x01", 27);
    f.close();
    const QByteArray damaged = bytes(listFile);
    TFrmTemplet browser(nullptr, listFile);
    ASSERT_EQ(prompts->asked.size(), 1u);
    // Reading the list fails with one message that names the list file.
    EXPECT_TRUE(prompts->asked[0].text.contains(listFile));
    EXPECT_EQ(browser.SystemSet().SysSets().Count(), 0);
    browser.BuildTemplatePages();
    EXPECT_EQ(browser.Pages()->count(), 0);
    // The browser never rewrites a list it could not read.
    EXPECT_EQ(bytes(listFile), damaged);

    // A missing file gives an empty list without a word.
    prompts->asked.clear();
    // A list file that does not exist is not an error, unlike an unreadable one.
    TFrmTemplet fresh(nullptr, dir.filePath("none.Dll"));
    EXPECT_TRUE(prompts->asked.empty());
}

// Enabling is checked after every change of the current row and after each deletion.
TEST_F(TempletTest, ListDialogCommandsAreEnabledOnlyWithARowTheyCanActOn) {
    writeList({{"Template/Road.DMK", true}, {"Template/Bridge.DMK", false}});
    TFrmTemplet browser(nullptr, listFile);
    TFrm_SystemSet dlg(browser.SystemSet(), listFile);
    const auto enabled = [&] {
        // The order is Add, Delete, Up, Down.
        return std::vector<bool>{dlg.ActAdd->isEnabled(), dlg.ActDelete->isEnabled(), dlg.ActUp->isEnabled(),
                                 dlg.ActDown->isEnabled()};
    };
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false, false}));  // no row chosen yet
    dlg.ListView1->setCurrentRow(0);
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, false, true}));
    dlg.ListView1->setCurrentRow(1);
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, false}));
    // One Yes for each of the two deletions below.
    prompts->answers = {platform::IDYES, platform::IDYES};
    dlg.ActDeleteExecute();
    ASSERT_EQ(dlg.ListView1->count(), 1);
    dlg.ListView1->setCurrentRow(0);
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, false, false}));  // a single row moves nowhere
    dlg.ActDeleteExecute();
    EXPECT_EQ(dlg.ListView1->count(), 0);
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false, false}));
}

// Add and delete change the shared list object at once. Check-box changes and the write to disk
// happen only through the OK button.
TEST_F(TempletTest, ListDialogAddsChecksMovesDeletesAndWritesOnlyOnOk) {
    writeList({{"Template/Bridge.DMK", false}});
    TFrmTemplet browser(nullptr, listFile);
    // Kept to show that Cancel leaves the file on disk untouched.
    const QByteArray stored = bytes(listFile);
    TBSystemSet& list = browser.SystemSet();
    {
        TFrm_SystemSet dlg(list, listFile);
        EXPECT_EQ(dlg.ListView1->item(0)->text(), QStringLiteral("Bridge"));
        EXPECT_EQ(dlg.ListView1->item(0)->checkState(), Qt::Unchecked);
        QString folderAsked;
        QString answer = road;
        // Replaces the file dialog; it records the folder it is opened in and returns whatever
        // answer holds at call time.
        dlg.OpenDialog = [&](QWidget*, const QString& folder) {
            folderAsked = folder;
            return answer;
        };
        dlg.ActAddExecute();
        // The dialog starts in the program's Template folder.
        EXPECT_EQ(folderAsked, dir.filePath("Template"));
        ASSERT_EQ(list.SysSets().Count(), 2);
        // A file inside the program folder is stored relative to it and added as shown.
        EXPECT_EQ(list.SysSets().Items(1)->FileName, QStringLiteral("Template/Road.DMK"));
        EXPECT_TRUE(list.SysSets().Items(1)->Selected);
        EXPECT_EQ(dlg.ListView1->currentItem()->text(), QStringLiteral("Road"));
        EXPECT_EQ(dlg.ListView1->currentItem()->checkState(), Qt::Checked);

        // The same file again gives an "already exists" message, and notes.txt gives a file-type
        // message. Neither is added.
        dlg.ActAddExecute();  // the same file again
        answer = dir.filePath("notes.txt");
        dlg.ActAddExecute();
        ASSERT_EQ(prompts->asked.size(), 2u);
        EXPECT_EQ(prompts->asked[0].text, QStringLiteral("资源文件《%1》已经存在！").arg(road));
        EXPECT_EQ(prompts->asked[1].text, QStringLiteral("文件类型错误"));
        EXPECT_EQ(list.SysSets().Count(), 2);

        QTemporaryDir elsewhere;
        answer = elsewhere.filePath("Tunnel.dmk");
        dlg.ActAddExecute();
        EXPECT_EQ(list.SysSets().Items(2)->FileName, answer);  // outside: the full name

        // The newly added Tunnel is the current row, so it swaps with Road above it.
        dlg.ActUpExecute();  // Tunnel moves above Road, in the list too
        EXPECT_EQ(list.SysSets().Items(1)->FileName, answer);
        EXPECT_EQ(dlg.ListView1->item(1)->text(), QStringLiteral("Tunnel"));
        dlg.ActDownExecute();
        EXPECT_EQ(list.SysSets().Items(2)->FileName, answer);

        prompts->answers = {platform::IDNO};
        // The delete question names the entry without its extension; No keeps it.
        dlg.ActDeleteExecute();
        EXPECT_EQ(list.SysSets().Count(), 3);
        EXPECT_EQ(prompts->asked.back().text, QStringLiteral("你真的要在列表中删除资源文件《Tunnel》吗?"));
        prompts->answers = {platform::IDYES};
        dlg.ActDeleteExecute();
        EXPECT_EQ(list.SysSets().Count(), 2);
        EXPECT_EQ(dlg.ListView1->count(), 2);

        dlg.ListView1->setCurrentRow(0);
        dlg.ListView1Click();  // Bridge checked, but Cancel keeps only the adds and deletes
        dlg.reject();
    }
    EXPECT_EQ(bytes(listFile), stored);
    // Bridge's check from the cancelled dialog was not applied.
    EXPECT_FALSE(list.SysSets().Items(0)->Selected);
    browser.BuildTemplatePages();
    // Road, added as selected, is now shown, while Bridge stays hidden.
    EXPECT_EQ(tabs(browser), QStringList{"Road"});

    TFrm_SystemSet dlg(list, listFile);
    dlg.ListView1->setCurrentRow(0);
    // Clicking toggles the current row's check: Bridge is turned on here and Road off below.
    dlg.ListView1Click();
    dlg.ListView1->setCurrentRow(1);
    dlg.ListView1Click();
    // The OK handler writes the list to listFile and accepts the dialog.
    dlg.BitBtn1Click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const auto back = ReadSystemSet(listFile);
    ASSERT_EQ(back->SysSets().Count(), 2);
    EXPECT_TRUE(back->SysSets().Items(0)->Selected);
    EXPECT_FALSE(back->SysSets().Items(1)->Selected);
    browser.BuildTemplatePages();
    EXPECT_EQ(tabs(browser), QStringList{"Bridge"});
}

// Grabs the dialogs and the browser; with TK_SCREENSHOTS naming a folder they are kept there.
TEST_F(TempletTest, WindowsRenderWithChineseLabels) {
    // Both templates are shown, so the browser has a tree at index 0 to expand.
    writeList({{"Template/Road.DMK", true}, {"Template/Bridge.DMK", true}});
    const QString out = qEnvironmentVariable("TK_SCREENSHOTS");
    const auto keep = [&](QWidget& w, const QString& name) {
        const QImage shot = w.grab().toImage();
        EXPECT_FALSE(shot.isNull());
        // Images are written only when the environment variable names a folder; otherwise only
        // their creation is checked.
        if (!out.isEmpty()) shot.save(out + "/" + name + ".png");
    };
    TBiaoShuInfo info;
    info.AddVariable(QStringLiteral("{工程名称}"), QStringLiteral("项目的名称"), QStringLiteral("某某大桥"));
    info.BasicInfo().SetProjectName(QStringLiteral("某某大桥工程"));
    info.BasicInfo().SetPassWord(QStringLiteral("口令"));
    TFrmBaoshuSet settings;
    // Fills the settings window from info, including the variable, project name and password set
    // above.
    settings.LoadSettings(info);
    settings.show();
    for (int i = 0; i < settings.PageControl1->count(); ++i) {
        settings.PageControl1->setCurrentIndex(i);
        keep(settings, QStringLiteral("settings%1").arg(i));
    }
    TFrm_PassWord password;
    password.Edit1->setText(QStringLiteral("abc"));
    keep(password, "password");
    TFrmTemplet browser(nullptr, listFile);
    // A fixed size keeps the browser's image the same from run to run.
    browser.resize(260, 360);
    browser.show();
    browser.Tree(0)->expandAll();
    keep(browser, "browser");
    TFrm_SystemSet list(browser.SystemSet(), listFile);
    list.show();
    keep(list, "list");
}
