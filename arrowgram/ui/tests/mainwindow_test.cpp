/*
 * Drives the main window through its commands and simulated mouse drags, then checks which actions
 * are enabled, the schedule computed from the drawn works, the file open and save flow, the
 * recent-file list, the thumbnail window, the preview and the scroll bars. Each fixture test gets
 * a temporary program folder, a scripted prompt service whose queued answers reply to each message
 * box, dialog services that record and reject every dialog, and replaced file dialogs that record
 * their arguments and return `openAnswer` or `saveAnswer`. TearDown clears the modified flag
 * before the window is destroyed, then restores the three global services in reverse order. A few
 * tests only save screenshots to `ARROWGRAM_PNG_DIR` and check little or nothing.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QToolBar>
#include <QTabWidget>
#include <functional>
#include <memory>

#include "app.h"
#include "hintform.h"
#include "mainwindow.h"
#include "netcontrol.h"
#include "dialogservices.h"
#include "netpages.h"
#include "netpreview.h"
#include "neweditnetwork.h"
#include "previewform.h"
#include "uitest.h"

using namespace uitest;
using arrowgram::TFrmMain;

namespace {

// Application title set in SetUp; captions are compared against it plus a suffix naming the open
// network.
const QString kTitle = QString::fromUtf8("雁禾工序排程与管理系统 V3.0");
// Exact text of the question asked before a modified network is replaced or the window is closed.
const QString kSaveQuestion = QString::fromUtf8("网络图已经改变，要保存吗?");

// A main window in a program folder of its own, with scripted message boxes and file dialogs.
class MainWindowTest : public ::testing::Test {
protected:
    // The order matters: the program folder and services are swapped in before the window is
    // built, so everything the window reads or opens during construction resolves under the
    // temporary directory.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        oldFolder = platform::programFolder();
        platform::setProgramFolder(dir.path() + "/");
        platform::setApplicationTitle(kTitle);
        // The fixture keeps a raw pointer to the scripted service while the platform owns it;
        // `old` holds the previous service so TearDown can put it back.
        auto scripted = std::make_unique<platform::ScriptedPrompts>();
        prompts = scripted.get();
        old = platform::setPromptService(std::move(scripted));
        // Dialogs the commands open answer Cancel; the test may look at them first.
        TDialogServices services;
        // Every dialog a command runs is recorded by title and handed to `onDialog` first. It is
        // then answered Rejected at once, so no modal loop waits for input.
        services.Run = [this](QDialog& d) {
            dialogsShown.push_back(d.windowTitle());
            if (onDialog) onDialog(d);
            return int(QDialog::Rejected);
        };
        oldServices = setDialogServices(services);
        // Built only after the dialog services are installed, so its constructor already sees the
        // recording versions.
        win = std::make_unique<TFrmMain>();
        // Replaces the file dialog: each call logs title and start folder, then returns whatever
        // the test put in `openAnswer`.
        win->OpenDialog = [this](const QString& title, const QString& folder) {
            dialogTitles.push_back(title);
            dialogFolders.push_back(folder);
            return openAnswer;
        };
        // Same as the open dialog, plus the suggested file name. Tests clear `saveAnswer` to act
        // as a cancelled save dialog.
        win->SaveDialog = [this](const QString& title, const QString& folder, const QString& name) {
            dialogTitles.push_back(title);
            dialogFolders.push_back(folder);
            defaultNames.push_back(name);
            return saveAnswer;
        };
        win->resize(1000, 640);
        win->show();
        // Lets the show and the first layout finish, so node positions and widget grabs are valid
        // before the first drag.
        QApplication::processEvents();
    }
    // The modified flag is cleared first, so destroying the window does not stop on the save
    // question with no scripted answer left.
    void TearDown() override {
        if (win && win->Network()) win->Network()->Network().Modified = false;
        win.reset();
        setDialogServices(oldServices);
        platform::setPromptService(std::move(old));
        platform::setProgramFolder(oldFolder);
    }
    TNetworkControl* ctl() { return win->Network(); }
    // Converts a node id to a widget point: the node's point plus the control's origin, shifted by
    // dx, dy pixels. At the default scale a drag of 100 pixels right becomes a 10-day work, as the
    // tests below use.
    QPoint at(int id, int dx = 0, int dy = 0) {
        TNodeItem* n = ctl()->Network().Nodes().FindNode(id);
        return qp(ctl()->NodePoint(n) + ctl()->GetOrigin()) + QPoint(dx, dy);
    }
    // A press at the node's centre, a move through each point and a release. In the simple-work
    // drawing state this adds one work starting at that node.
    void draw(int fromId, std::initializer_list<QPoint> through) {
        drag(ctl(), at(fromId), through);
    }
    QString file(const QString& name) const { return dir.filePath(name); }
    // Looks an action up by its object name, so the names in the tests must match the window's
    // action names exactly.
    bool enabled(const char* name) { return win->ActionByName(QString::fromLatin1(name))->isEnabled(); }

    QTemporaryDir dir;
    QString oldFolder;
    // Owned by the platform service while installed; valid until TearDown puts the old service
    // back.
    platform::ScriptedPrompts* prompts = nullptr;
    std::unique_ptr<platform::PromptService> old;
    std::unique_ptr<TFrmMain> win;
    QString openAnswer, saveAnswer;
    QStringList dialogTitles, dialogFolders, defaultNames;
    TDialogServices oldServices;
    QStringList dialogsShown;
    // Optional hook the dialog runner calls before rejecting, used to inspect a dialog's state.
    std::function<void(QDialog&)> onDialog;
};

TEST_F(MainWindowTest, AtStartOnlyFileHelpAndAboutCanBeUsed) {
    EXPECT_EQ(win->windowTitle(), kTitle);
    // No network exists before New or Open, so every command that needs one must be disabled.
    EXPECT_EQ(win->Network(), nullptr);
    EXPECT_FALSE(win->HorzScrollBar()->isVisible());
    for (const char* name : {"ActNew", "ActOpen", "ActExit", "ActHelp", "AboutItem", "DefaultsItem"})
        EXPECT_TRUE(enabled(name)) << name;
    for (const char* name : {"ActSave", "ActSaveAs", "ActAddSimple", "ActEdit", "ActSeaech",
                             "ActDecompose", "ActGlide", "ActDelete", "ActXiaoY", "ActDaY",
                             "ActXiaoX", "ActDaX", "ActCopy", "ActPase", "ActNetWorkMap",
                             "ActMapEdit", "ThumbnailItem"})
        EXPECT_FALSE(enabled(name)) << name;
    EXPECT_EQ(win->RecentFiles()->IniFileName(), QStringLiteral("NetOpenFile.Ini"));
    // A picture to look at, not a check.
    win->grab().save(QStringLiteral(ARROWGRAM_PNG_DIR "/arrowgram_start.png"));
}

// The window opens maximised; restored, it must still be a window to work in, not a strip
// as high as its tool bar.
TEST(MainWindowSize, RestoredWindowHasRoomForANetwork) {
    // Uses no fixture, so the window is built with whatever services are currently installed.
    TFrmMain fresh;
    fresh.show();
    QApplication::processEvents();
    EXPECT_GE(fresh.width(), 800);
    EXPECT_GE(fresh.height(), 600);
}

// A command that can't act shows it: the pictures of disabled tool buttons are pale, with no
// stroke as dark as an enabled button's.
TEST_F(MainWindowTest, ToolButtonsOfDisabledCommandsLookDisabled) {
    auto* bar = win->findChild<QToolBar*>(QStringLiteral("ToolBar1"));
    ASSERT_TRUE(bar);
    // Returns the lowest gray level over the whole button image, from 0 for black to 255 for
    // white.
    auto darkest = [bar](const char* name) {
        QWidget* button = bar->widgetForAction(bar->window()->findChild<QAction*>(QString::fromLatin1(name)));
        const QImage img = button->grab().toImage();
        int least = 255;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) least = std::min(least, qGray(img.pixel(x, y)));
        return least;
    };
    for (const char* name : {"ActSave", "ActCopy", "ActPase", "ActAddSimple", "ActEdit", "ActSeaech",
                             "ActDecompose", "ActGlide", "ActDelete", "ActXiaoY", "ActDaY", "ActXiaoX",
                             "ActDaX", "ActNetWorkMap", "ActMapEdit"}) {
        // Asserting the disabled state first makes sure the colour check measures a disabled
        // button.
        ASSERT_FALSE(enabled(name)) << name;
        EXPECT_GE(darkest(name), 150) << name;
    }
    // The gap between below 100 and at least 150 keeps enabled and disabled pictures clearly
    // apart.
    for (const char* name : {"ActNew", "ActHelp", "ActExit"}) EXPECT_LT(darkest(name), 100) << name;
}

TEST_F(MainWindowTest, NewTakesTheDefaultsAndOpensTheProjectPage) {
    {
        // Written into the program folder before New, so the new network takes its defaults from
        // this file.
        QFile ini(dir.filePath("NetRunInfo.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[RunInfo]\nLineWidth=2\nRulerColor=255\n");
    }
    int page = -1;
    // The cast holds because the only dialog New opens is the one named in `dialogsShown` below.
    onDialog = [&](QDialog& d) {
        page = static_cast<arrowgram::TFrmNewEditNetWork&>(d).PageControl1()->currentIndex();
    };
    // Even with the edit dialog rejected, a network is created; the assertion below depends on
    // this.
    win->New();
    ASSERT_TRUE(ctl());
    EXPECT_EQ(dialogsShown, QStringList{QString::fromUtf8("查看、编辑...")});
    EXPECT_EQ(page, 0);
    EXPECT_EQ(ctl()->Network().Works().LineWidth(), 2);
    EXPECT_EQ(ctl()->Network().RulerLineColor(), 255);
    // Not set in the file, so the window colour default is kept.
    EXPECT_EQ(ctl()->Network().Color(), clWindow);
    EXPECT_TRUE(enabled("ActMapEdit"));
    EXPECT_TRUE(enabled("ActSeaech"));
    // Opens the same edit dialog again, so two dialogs have now been recorded.
    win->ActionByName("ActMapEdit")->trigger();
    EXPECT_EQ(dialogsShown.size(), 2);
}

TEST_F(MainWindowTest, DrawingAChainAndABranchSchedulesThem) {
    win->New();
    ASSERT_TRUE(ctl());
    EXPECT_EQ(win->windowTitle(), kTitle + QString::fromUtf8(" ... 未命名网络图"));
    EXPECT_EQ(win->StatusText(0), QString::fromUtf8("当前状态: 绘制简单工作"));
    EXPECT_TRUE(enabled("ActSave"));
    EXPECT_TRUE(win->ActionByName("ActAddSimple")->isChecked());

    draw(1, {at(1, 100)});                      // 1 -> 2, 10 days
    draw(2, {at(2, 50)});                       // 2 -> 3, 5 days
    // 40 pixels down reaches the next lane, and 20 pixels along it give 2 days.
    draw(2, {at(2, 0, 40), at(2, 20, 40)});     // 2 -> 4, 2 days on lane 102
    // 4 -> 3 let go 5 pixels short of node 3's centre: 2.5 days, half a day of float.
    press(ctl(), at(4));
    // Node 4 sits at 120 pixels (12 days) and node 3 at 150 (15 days). 25 pixels right of node 4
    // and 40 up ends at 145, 5 short of node 3, which gives 2.5 days.
    move(ctl(), at(4, 25, -40));
    EXPECT_EQ(win->StatusText(1), QString::fromUtf8("工作持续时间: 2.5"));
    release(ctl(), at(4, 25, -40));

    TQMRNetwork& net = ctl()->Network();
    ASSERT_EQ(net.Works().Count(), 4);
    auto work = [&](int a, int b) -> TWorkItem* {
        for (int i = 0; i < net.Works().Count(); ++i)
            if (net.Works()[i]->PriorNode() == a && net.Works()[i]->NextNode() == b) return net.Works()[i];
        return nullptr;
    };
    auto node = [&](int id) { return net.Nodes().FindNode(id); };
    // Worked schedule: node 2 early = 10; node 4 early = 10 + 2 = 12; node 3 early = max(10 + 5,
    // 12 + 2.5) = 15; node 4 late = 15 − 2.5 = 12.5. So work 2→4 has 0.5 total float but no free
    // float, and 4→3 has 0.5 free float.
    EXPECT_EQ(net.GetNodeEarlyTime(node(2)), 10.0f);
    EXPECT_EQ(net.GetNodeEarlyTime(node(4)), 12.0f);
    EXPECT_EQ(net.GetNodeLastTime(node(4)), 12.5f);
    EXPECT_EQ(net.GetNodeEarlyTime(node(3)), 15.0f);
    EXPECT_EQ(net.GetProjectDuration(), 15.0f);
    EXPECT_TRUE(net.IsKeyWork(work(1, 2)));
    EXPECT_TRUE(net.IsKeyWork(work(2, 3)));
    EXPECT_FALSE(net.IsKeyWork(work(2, 4)));
    EXPECT_EQ(net.GetTotalTime(work(2, 4)), 0.5f);
    EXPECT_EQ(net.GetFreeTime(work(2, 4)), 0.0f);
    EXPECT_EQ(net.GetFreeTime(work(4, 3)), 0.5f);
    // A move with no button over an empty spot switches the second status field to the project end
    // time and total duration.
    move(ctl(), at(1, 0, 200), Qt::NoButton);
    EXPECT_TRUE(win->StatusText(1).startsWith(QString::fromUtf8("工程结束时间: ")));
    EXPECT_TRUE(win->StatusText(1).endsWith(QString::fromUtf8("  总工期: 15")));
    // The horizontal range covers the 15-day project duration.
    EXPECT_EQ(win->HorzScrollBar()->maximum(), 15);
    EXPECT_EQ(win->VertScrollBar()->minimum(), 96);
    EXPECT_EQ(win->VertScrollBar()->maximum(), 107);

    // The drawing-state actions act as one checked group: choosing edit-time unchecks simple-work
    // drawing.
    win->ActionByName("ActEdit")->trigger();
    EXPECT_EQ(ctl()->DrawState(), nsEditTime);
    EXPECT_TRUE(win->ActionByName("ActEdit")->isChecked());
    EXPECT_FALSE(win->ActionByName("ActAddSimple")->isChecked());
    EXPECT_EQ(win->StatusText(0), QString::fromUtf8("当前状态: 编辑工作时间"));

}

TEST_F(MainWindowTest, SaveQuestionAnswers) {
    win->New();
    draw(1, {at(1, 40)});
    ASSERT_TRUE(ctl()->Network().Modified);
    TNetworkControl* first = ctl();

    // Yes, then the save dialog cancelled: nothing happens.
    prompts->answers = {platform::IDYES};
    saveAnswer.clear();
    EXPECT_FALSE(win->OpenNetWork(QString()));
    EXPECT_EQ(ctl(), first);
    EXPECT_EQ(prompts->asked.back().text, kSaveQuestion);
    EXPECT_EQ(dialogTitles.back(), QString::fromUtf8("保存网络图文件"));
    EXPECT_EQ(defaultNames.back(), QString::fromUtf8("网络图"));
    prompts->answers = {platform::IDYES};
    // Closing asks the same question; Yes followed by a cancelled save keeps the window open.
    EXPECT_FALSE(win->close());
    EXPECT_TRUE(win->isVisible());
    // Cancel keeps it; No goes ahead.
    prompts->answers = {platform::IDCANCEL};
    EXPECT_FALSE(win->OpenNetWork(QString()));
    EXPECT_EQ(ctl(), first);
    prompts->answers = {platform::IDNO};
    // After No the call succeeds and replaces the control with one that holds no works.
    EXPECT_TRUE(win->OpenNetWork(QString()));
    EXPECT_NE(ctl(), nullptr);
    EXPECT_EQ(ctl()->Network().Works().Count(), 0);

    // Yes with a file chosen: saved, the caption names it, closing asks nothing more.
    draw(1, {at(1, 40)});
    // Given without an extension; the file appears as `plan.nwm`, so the save adds the extension.
    saveAnswer = file("plan");
    prompts->answers = {platform::IDYES};
    // Saving clears the modified flag, so close asks exactly the one question answered here and
    // nothing after it.
    const size_t before = prompts->asked.size();
    EXPECT_TRUE(win->close());
    EXPECT_EQ(prompts->asked.size(), before + 1);
    EXPECT_TRUE(QFile::exists(file("plan.nwm")));
    EXPECT_EQ(win->windowTitle(), kTitle + " ... " + file("plan.nwm"));
}

TEST_F(MainWindowTest, OpenAndSaveDialogsStartInTheDataFolderMadeWhenMissing) {
    // The start folder is the program folder's `Data` subfolder, ending in a slash. It is created
    // when missing.
    const QString data = file("Data") + "/";
    ASSERT_FALSE(QFileInfo::exists(data));
    win->Open();
    ASSERT_EQ(dialogFolders.size(), 1u);
    EXPECT_EQ(dialogFolders.back(), data);
    EXPECT_TRUE(QFileInfo(data).isDir());
    // Removed again to show that SaveAs also recreates it and does not depend on Open having done
    // so.
    ASSERT_TRUE(QDir(data).removeRecursively());
    win->New();
    win->SaveAs();
    ASSERT_EQ(dialogFolders.size(), 2u);
    EXPECT_EQ(dialogFolders.back(), data);
    EXPECT_TRUE(QFileInfo(data).isDir());
}

TEST_F(MainWindowTest, SaveAsAsksBeforeOverwritingAndReopens) {
    win->New();
    draw(1, {at(1, 70)});
    QFile f(file("old.nwm"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep");
    f.close();
    saveAnswer = file("old.nwm");
    // No to the overwrite question leaves the file untouched, the network still modified and
    // SaveAs returning false.
    prompts->answers = {platform::IDNO};
    EXPECT_FALSE(win->SaveAs());
    EXPECT_EQ(prompts->asked.back().text, QString::fromUtf8("文件") + file("old.nwm") +
                                              QString::fromUtf8("已经存在，要覆盖它吗?"));
    EXPECT_TRUE(ctl()->Network().Modified);
    prompts->answers = {platform::IDYES};
    EXPECT_TRUE(win->SaveAs());
    EXPECT_FALSE(ctl()->Network().Modified);
    EXPECT_EQ(win->CurrentFileName(), file("old.nwm"));

    // The network was just saved, so New asks nothing. Opening the file back shows the single
    // 70-pixel work as a 7-day project.
    win->New();
    openAnswer = file("old.nwm");
    win->Open();
    EXPECT_EQ(dialogTitles.back(), QString::fromUtf8("打开网络图文件"));
    ASSERT_TRUE(ctl());
    EXPECT_EQ(ctl()->Network().Works().Count(), 1);
    EXPECT_EQ(ctl()->Network().GetProjectDuration(), 7.0f);
    EXPECT_FALSE(ctl()->Network().Modified);
    EXPECT_EQ(win->windowTitle(), kTitle + " ... " + file("old.nwm"));
}

TEST_F(MainWindowTest, RefusedFileLeavesTheOpenNetwork) {
    win->New();
    draw(1, {at(1, 30)});
    saveAnswer = file("good.nwm");
    ASSERT_TRUE(win->SaveAs());
    QFile f(file("bad.nwm"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Bytes the reader refuses; the test only depends on the open failing.
    f.write("TPF0\x0bTQMRNetwork");
    f.close();
    TNetworkControl* before = ctl();
    // Snapshots taken before the refused open, to prove it adds nothing to the recent list and
    // asks exactly one question.
    const auto recentBefore = win->RecentFiles()->Count();
    const size_t asked = prompts->asked.size();
    EXPECT_FALSE(win->OpenNetWork(file("bad.nwm")));
    EXPECT_EQ(prompts->asked.size(), asked + 1);  // the reader's message
    EXPECT_EQ(ctl(), before);
    EXPECT_EQ(win->CurrentFileName(), file("good.nwm"));
    EXPECT_EQ(win->RecentFiles()->CurFileName(), file("good.nwm"));
    EXPECT_EQ(win->RecentFiles()->Count(), recentBefore);
    // A file that does not exist is refused too, and the open network stays.
    EXPECT_FALSE(win->OpenNetWork(file("missing.nwm")));
    EXPECT_EQ(ctl(), before);
}

// Every refused open or save says in Chinese what failed on which file; the reader's or
// writer's own text follows as the detail.
TEST_F(MainWindowTest, RefusedOpensAndSavesAreReportedInChinese) {
    win->New();
    draw(1, {at(1, 30)});
    saveAnswer = file("good.nwm");
    ASSERT_TRUE(win->SaveAs());
    QFile good(file("good.nwm"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    // The bytes of a good file are kept, so truncated copies can be written from them.
    const QByteArray bytes = good.readAll();
    good.close();
    auto write = [this](const char* name, const QByteArray& data) {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    write("cut.nwm", bytes.left(bytes.size() / 2));
    write("cut-in-node.nwm", bytes.left(bytes.indexOf("NewID") + 6));  // inside the first node
    write("junk.nwm", "not a network at all");
    struct Case { const char* name; const char* detail; };
    // The reader's messages, put in Chinese.
    for (Case c : {Case{"cut.nwm", "读取数据出错，数据不完整"}, Case{"junk.nwm", "文件格式无效"},
                   Case{"cut-in-node.nwm", "读取网络图中的节点时出错：读取数据出错，数据不完整"},
                   Case{"missing.nwm", "无法打开文件"}}) {
        // Cleared for each case, so exactly one message per refused open can be counted.
        prompts->asked.clear();
        EXPECT_FALSE(win->OpenNetWork(file(c.name))) << c.name;
        ASSERT_EQ(prompts->asked.size(), 1u) << c.name;
        const QString text = prompts->asked[0].text;
        // The message leads with a fixed phrase, the file name in Chinese quotes and a blank line,
        // then the detail.
        EXPECT_TRUE(text.startsWith(QString::fromUtf8("不能打开网络图文件“") + file(c.name) +
                                    QString::fromUtf8("”。\n\n")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.detail))) << text.toStdString();
        // Chinese up to the detail line of the engine's places (class and property names).
        EXPECT_FALSE(QString(text).remove(file(c.name)).section(QString::fromUtf8("\n（出错位置："), 0, 0)
                         .contains(QRegularExpression("[A-Za-z]")))
            << text.toStdString();
        EXPECT_EQ(win->CurrentFileName(), file("good.nwm"));
    }
    // The folder does not exist, so the write fails and SaveAs reports it.
    saveAnswer = file("no-such-folder/new.nwm");
    prompts->asked.clear();
    EXPECT_FALSE(win->SaveAs());
    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_TRUE(prompts->asked[0].text.startsWith(QString::fromUtf8("不能保存网络图文件“") +
                                                  saveAnswer + QString::fromUtf8("”。\n\n")))
        << prompts->asked[0].text.toStdString();
    // A failed save must not change which file the window treats as current.
    EXPECT_EQ(win->CurrentFileName(), file("good.nwm"));
}

// Not a check: the real message box of a refused open, to look at.
TEST_F(MainWindowTest, ScreenshotOfARefusedOpen) {
    QFile f(file("junk.nwm"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a network at all");
    f.close();
    // Taking the scripted service out lets a real message box appear. The single-shot timer grabs
    // the active modal box and closes it, which ends the modal call so the open can return.
    auto scripted = platform::setPromptService(nullptr);
    QTimer::singleShot(200, [] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            box->grab().save(QStringLiteral(ARROWGRAM_PNG_DIR "/arrowgram_refused_open.png"));
            box->close();
        }
    });
    EXPECT_FALSE(win->OpenNetWork(file("junk.nwm")));
    // A class name with control bytes, as a damaged file gives it.
    QFile g(file("damaged.nwm"));
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    // The length is passed explicitly because the data contains zero bytes.
    g.write(QByteArray("TPF0\x0cTQMR\x01\x1b[2JNet\x00\x00\x00", 20));
    g.close();
    QTimer::singleShot(200, [] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            box->grab().save(QStringLiteral(ARROWGRAM_PNG_DIR "/arrowgram_refused_open_damaged.png"));
            box->close();
        }
    });
    EXPECT_FALSE(win->OpenNetWork(file("damaged.nwm")));
    // Puts the scripted service back, so `prompts` is valid again and TearDown restores the right
    // service.
    platform::setPromptService(std::move(scripted));
}

TEST_F(MainWindowTest, RefusedRecentFileLeavesTheList) {
    QFile f(file("bad.nwm"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a network");
    f.close();
    win->New();
    saveAnswer = file("good.nwm");
    ASSERT_TRUE(win->SaveAs());
    TQOpenFilePopupMenu* menu = win->RecentFiles();
    // After these two calls the list holds one item, `bad.nwm`; the current file, `good.nwm`, is
    // not among the items.
    menu->SetCurFileName(file("bad.nwm"));
    menu->SetCurFileName(file("good.nwm"));
    ASSERT_EQ(menu->Count(), 1);
    ASSERT_EQ(menu->Items()[0]->FileName(), file("bad.nwm"));
    TNetworkControl* before = ctl();
    menu->Items()[0]->trigger();
    // Lets any queued handling of the triggered item run before the checks.
    QApplication::processEvents();
    EXPECT_EQ(ctl(), before);
    EXPECT_EQ(menu->CurFileName(), file("good.nwm"));
    ASSERT_EQ(menu->Count(), 1);
    // A refused file stays in the list and the current file is unchanged.
    EXPECT_EQ(menu->Items()[0]->FileName(), file("bad.nwm"));
    EXPECT_EQ(win->CurrentFileName(), file("good.nwm"));
    // A good file from the list opens and becomes current.
    win->New();
    TQOpenFileMenuItem* good = nullptr;
    for (TQOpenFileMenuItem* item : menu->Items())
        if (item->FileName() == file("good.nwm")) good = item;
    ASSERT_TRUE(good);
    good->trigger();
    QApplication::processEvents();
    EXPECT_EQ(win->CurrentFileName(), file("good.nwm"));
    EXPECT_EQ(menu->CurFileName(), file("good.nwm"));
}

TEST_F(MainWindowTest, SpacingCommandsKeepUsableScales) {
    win->New();
    TQMRNetwork& net = ctl()->Network();
    QAction* lessY = win->ActionByName("ActXiaoY");
    QAction* lessX = win->ActionByName("ActXiaoX");
    struct Case { int space; int after; };
    // Each narrowing step shrinks the line space by 5: 20 becomes 15 and 40 becomes 35, while 19
    // is left unchanged.
    for (Case c : {Case{20, 15}, Case{19, 19}, Case{40, 35}}) {
        net.SetSmallLineSpace(c.space);
        lessY->trigger();
        EXPECT_EQ(net.SmallLineSpace(), c.after) << c.space;
    }
    struct XCase { int date, width, after; };
    // With date step 1, width 4 narrows to 2 and width 2 stays; with date step 2, width 6 narrows
    // to 4 and width 4 to 2.
    for (XCase c : {XCase{1, 4, 2}, XCase{1, 2, 2}, XCase{2, 6, 4}, XCase{2, 4, 2}}) {
        net.SetSmallDate(c.date);
        net.SetSmallWidth(c.width);
        lessX->trigger();
        EXPECT_EQ(net.SmallWidth(), c.after) << c.date << " " << c.width;
    }
    // The last vertical case left 35; widening adds 5, giving 40.
    win->ActionByName("ActDaY")->trigger();
    EXPECT_EQ(net.SmallLineSpace(), 40);

    // The file stores both spacings: a change is offered for saving, a refused step is not.
    for (const char* name : {"ActXiaoY", "ActDaY", "ActXiaoX", "ActDaX"}) {
        net.SetSmallLineSpace(20);
        net.SetSmallWidth(4);
        net.Modified = false;
        win->ActionByName(name)->trigger();
        EXPECT_TRUE(net.Modified) << name;
    }
    // 19 cannot be narrowed, so the refused step must leave the network unmodified.
    net.SetSmallLineSpace(19);
    net.Modified = false;
    lessY->trigger();
    EXPECT_FALSE(net.Modified);
    // ActDaX modifies the network, so close asks the save question; Cancel keeps the window open.
    prompts->answers = {platform::IDCANCEL};
    win->ActionByName("ActDaX")->trigger();
    EXPECT_FALSE(win->close());
    EXPECT_EQ(prompts->asked.back().text, kSaveQuestion);
}

TEST_F(MainWindowTest, ThumbnailFollowsItsItemAndRefreshesOncePerChange) {
    arrowgram::Tfrm_PreviewForm* thumb = win->ThumbnailForm();
    QAction* item = win->ActionByName("ThumbnailItem");
    // The item starts checked but disabled, and the window stays hidden while no network is open.
    EXPECT_TRUE(item->isChecked());
    EXPECT_FALSE(item->isEnabled());
    EXPECT_FALSE(thumb->isVisible());
    EXPECT_EQ(thumb->windowTitle(), QString::fromUtf8("网络图略图"));
    EXPECT_EQ(thumb->size(), QSize(253, 227));
    EXPECT_EQ(thumb->pos(), QPoint(528, 66));
    // Above the main window as its tool window, but not above every window: a modal dialog
    // opened over the main window must not lie under it.
    EXPECT_EQ(thumb->windowType(), Qt::Tool);
    EXPECT_EQ(thumb->parentWidget(), win.get());
    EXPECT_FALSE(thumb->windowFlags() & Qt::WindowStaysOnTopHint);
    // Neither close nor minimise and maximise buttons, so only the menu item shows or hides it.
    EXPECT_FALSE(thumb->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint));

    win->New();
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(thumb->isVisible());
    ASSERT_TRUE(thumb->windowHandle());
    // The transient parent exists only once the window is shown, hence the assertion on the handle
    // first.
    EXPECT_EQ(thumb->windowHandle()->transientParent(), win->windowHandle());
    // `ThumbnailsSet` counts renders; opening may render more than once, so later checks are
    // relative to this value.
    const int afterOpen = thumb->ThumbnailsSet();
    EXPECT_GE(afterOpen, 1);
    // The thumbnail image is exactly the bitmap size computed from the network.
    EXPECT_EQ(thumb->Thumbnail().boundingRect().size(),
              QSize(BitMapWidth(ctl()->Network()), BitMapHeight(ctl()->Network())));
    draw(1, {at(1, 100)});
    EXPECT_EQ(thumb->ThumbnailsSet(), afterOpen + 1);
    draw(2, {at(2, 50)});
    EXPECT_EQ(thumb->ThumbnailsSet(), afterOpen + 2);

    item->trigger();  // hide: no rendering while hidden
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(thumb->isVisible());
    draw(3, {at(3, 50)});
    EXPECT_EQ(thumb->ThumbnailsSet(), afterOpen + 2);
    item->trigger();
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(thumb->isVisible());
    // Showing it again renders once, catching up on the change made while it was hidden.
    EXPECT_EQ(thumb->ThumbnailsSet(), afterOpen + 3);

    // Opening another network while unchecked keeps it hidden.
    item->trigger();
    ctl()->Network().Modified = false;
    win->New();
    EXPECT_FALSE(thumb->isVisible());
}

TEST_F(MainWindowTest, NetworkMapShowsThePreviewOfTheOpenNetwork) {
    EXPECT_FALSE(enabled("ActNetWorkMap"));
    win->New();
    draw(1, {at(1, 100)});
    ASSERT_TRUE(enabled("ActNetWorkMap"));
    EXPECT_EQ(win->ActionByName("ActNetWorkMap")->text(), QString::fromUtf8("网络图输出(&N)..."));
    QString caption;
    TNetworkControl* previewed = nullptr;
    // The hook gets the preview form before it runs. A zero-delay timer tied to the form acts once
    // the form's event loop is running: it reads the form, changes the spacing and closes it, so
    // the trigger returns.
    win->PreparePreview = [&](arrowgram::Tfrm_MapPreview& f) {
        QTimer::singleShot(0, &f, [&] {
            caption = f.windowTitle();
            previewed = f.Network;
            f.ToolButton20->trigger();  // a spacing change inside the preview
            f.close();
        });
    };
    const int before = win->ThumbnailForm()->ThumbnailsSet();
    win->ActionByName("ActNetWorkMap")->trigger();
    EXPECT_EQ(caption, QString::fromUtf8("打印预览"));
    EXPECT_EQ(previewed, ctl());
    // The spacing change made inside the preview reaches the main window's network.
    EXPECT_EQ(ctl()->Network().SmallLineSpace(), 42);
    // The thumbnail shows the network as the preview left it.
    EXPECT_EQ(win->ThumbnailForm()->ThumbnailsSet(), before + 1);
}

// Every enabled tool-bar picture has dark strokes, so none reads as disabled.
TEST_F(MainWindowTest, EnabledToolPicturesAreDrawnDark) {
    for (const char* name : {"ActNew", "ActOpen", "ActSave", "ActHelp", "ActExit"}) {
        // Only mostly opaque pixels count, so a transparent background cannot hide pale strokes.
        const QImage img = win->ActionByName(name)->icon().pixmap(20, 20).toImage();
        int darkest = 255;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.alpha() > 200) darkest = std::min(darkest, qGray(c.rgb()));
            }
        EXPECT_LT(darkest, 110) << name;
    }
}

// The preview's menu entry shows its own hint, runs the action and follows its state.
TEST_F(MainWindowTest, NetworkMapMenuEntryHasItsOwnHint) {
    QAction* action = win->ActionByName("ActNetWorkMap");
    QAction* entry = nullptr;
    for (QAction* m : win->menuBar()->actions())
        if (m->text() == QString::fromUtf8("网络图(&M)")) entry = m->menu()->actions().value(0);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->text(), QString::fromUtf8("网络图输出(&N)..."));
    EXPECT_EQ(entry->statusTip(), QString::fromUtf8("预览网络图"));
    EXPECT_EQ(action->statusTip(), QString::fromUtf8("网络图预览"));
    int runs = 0;
    // Counts the action's own triggers, to show that the menu entry forwards to it exactly once.
    QObject::connect(action, &QAction::triggered, [&runs] { ++runs; });
    // Both directions are checked, so the entry follows the action's enabled state rather than
    // starting out equal to it.
    for (bool on : {false, true}) {
        action->setEnabled(on);
        EXPECT_EQ(entry->isEnabled(), on);
    }
    entry->trigger();
    EXPECT_EQ(runs, 1);
}

TEST_F(MainWindowTest, ScrollBarsFollowTheNetwork) {
    win->New();
    TQMRNetwork& net = ctl()->Network();
    // A work is built directly on the model, then `NetworkChanged` tells the control so the scroll
    // bars are recomputed.
    TWorkItem* w = net.Works().Add();
    w->SetPriorNode(1);
    TNodeItem* n = net.AddNode(103, 0);
    w->SetNextNode(n->NewID());
    w->SetContinueTime(37.5);
    ctl()->NetworkChanged(w);
    EXPECT_EQ(win->HorzScrollBar()->minimum(), 0);
    // The 37.5-day work gives a maximum of 37 whole days.
    EXPECT_EQ(win->HorzScrollBar()->maximum(), 37);
    EXPECT_EQ(win->HorzScrollBar()->singleStep(), 2);
    EXPECT_EQ(win->HorzScrollBar()->pageStep(), 4);
    // The scroll bars write back into the network: the horizontal value sets the start, the
    // vertical one the top lane.
    win->HorzScrollBar()->setValue(10);
    EXPECT_EQ(net.StartJinDu(), 10);
    win->VertScrollBar()->setValue(99);
    EXPECT_EQ(net.TopLineID(), 99);
}

// A small network of a building job, saved as a picture to look at.
TEST_F(MainWindowTest, ScreenshotOfASmallNetwork) {
    win->resize(1100, 560);
    win->New();
    // The start date is stored as a day count computed with `QDate::daysTo`.
    ctl()->Network().SetStartDate(double(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 2))));
    draw(1, {at(1, 80)});                     // 1 -> 2   8 days
    draw(2, {at(2, 120)});                    // 2 -> 3  12 days
    draw(3, {at(3, 60)});                     // 3 -> 4   6 days
    draw(2, {at(2, 0, 80), at(2, 70, 80)});   // 2 -> 5   7 days, two lanes down
    // Drawn through a point 50 pixels right of node 5 and ending on node 4, so the work joins an
    // existing node.
    draw(5, {at(5, 50, 0), at(4)});           // 5 -> 4   9 days
    draw(1, {at(1, 0, -40), at(1, 50, -40)}); // 1 -> 6   5 days, a lane up
    draw(6, {at(6, 80, 0), at(3)});           // 6 -> 3  15 days
    TQMRNetwork& net = ctl()->Network();
    const char* names[] = {"场地平整", "基础施工", "主体结构", "屋面工程",
                           "水电安装", "材料进场", "钢筋加工"};
    for (int i = 0; i < net.Works().Count() && i < 7; ++i)
        net.Works()[i]->SetCaption(QString::fromUtf8(names[i]));
    win->ActionByName("ActEdit")->trigger();
    drag(ctl(), at(2, 60), {});
    move(ctl(), at(1, 0, 200), Qt::NoButton);
    QApplication::processEvents();
    // Longest path 1→2→3→4 = 8 + 12 + 6 = 26. The others reach node 4 at 8 + 7 + 9 = 24, and node
    // 3 at 5 + 15 = 20, no later than 20 on the main path.
    EXPECT_EQ(net.GetProjectDuration(), 26.0f);
    win->VertScrollBar()->setValue(99);  // a lane of room under the rulers
    QApplication::processEvents();
    win->grab().save(QStringLiteral(ARROWGRAM_PNG_DIR "/arrowgram_main.png"));
    // The same window with the thumbnail where it floats over it.
    arrowgram::Tfrm_PreviewForm* thumb = win->ThumbnailForm();
    ASSERT_TRUE(thumb->isVisible());
    // The thumbnail is a separate window that the main window's grab does not include, so it is
    // painted on at its offset from the main window.
    QImage both = win->grab().toImage();
    QPainter paint(&both);
    const QPoint at = thumb->pos() - win->pos();
    paint.drawImage(at, thumb->grab().toImage());
    paint.setPen(Qt::darkGray);
    paint.drawRect(QRect(at, thumb->size()).adjusted(-1, -1, 0, 0));
    paint.end();
    both.save(QStringLiteral(ARROWGRAM_PNG_DIR "/arrowgram_main_thumbnail.png"));
}

TEST_F(MainWindowTest, MissingHelpFileIsReported) {
    // The temporary program folder has no help file, so Help reports it in a single message that
    // names the file.
    win->Help();
    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_TRUE(prompts->asked[0].text.contains(QString::fromUtf8("工序排程.CHM")));
}

}  // namespace
