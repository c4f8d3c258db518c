// Start-up: one running copy per program folder, and the splash window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include "app.h"
#include "flashform.h"
#include "startup.h"

namespace {

// A single QApplication for the whole test process, built on first use. The widget tests need one,
// and Qt allows only one.
QApplication& app() {
    static int argc = 1;
    static char name[] = "tenderkit";
    static char* argv[] = {name, nullptr};
    static QApplication a(argc, argv);
    return a;
}

// Each test gets its own temporary program folder, so the instance lock file is new for every
// test. Prompts are scripted, so the messages shown can be read back from prompts->asked.
class StartUp : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        ASSERT_TRUE(folder_.isValid());
        platform::setProgramFolder(folder_.path());
        auto p = std::make_unique<platform::ScriptedPrompts>();
        prompts = p.get();
        old_ = platform::setPromptService(std::move(p));
    }
    void TearDown() override {
        platform::setPromptService(std::move(old_));
        // Clears the program folder so that no later test sees this test's temporary folder once
        // it is deleted.
        platform::setProgramFolder(QString());
    }
    QTemporaryDir folder_;
    platform::ScriptedPrompts* prompts = nullptr;
    std::unique_ptr<platform::PromptService> old_;
};

TEST_F(StartUp, ALockHeldByARunningCopyRefusesWithTheMessage) {
    QLockFile running(tenderkit::InstanceLockFileName());
    ASSERT_TRUE(running.tryLock(0));
    // A lock held elsewhere gives no lock, and the already-running message is shown exactly once.
    EXPECT_EQ(tenderkit::AcquireInstanceLock(), nullptr);
    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_EQ(prompts->asked[0].text, tenderkit::kAlreadyRunningMessage);

    // Once it has ended, the next copy starts.
    running.unlock();
    prompts->asked.clear();
    // Once the other holder unlocks, the lock is taken and no message is shown.
    EXPECT_NE(tenderkit::AcquireInstanceLock(), nullptr);
    EXPECT_TRUE(prompts->asked.empty());
}

TEST_F(StartUp, ALockLeftByACopyThatDiedIsTakenOver) {
    // The lock file's own form: process, program, host; no process has this number.
    QFile stale(tenderkit::InstanceLockFileName());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("2147483646\ntenderkit\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();
    // The lock file is stale because its process doesn't exist, so it is taken over without asking
    // the user.
    const std::unique_ptr<QLockFile> lock = tenderkit::AcquireInstanceLock();
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(lock->isLocked());
    EXPECT_TRUE(prompts->asked.empty());
}

TEST_F(StartUp, SplashShowsOurPictureAndTexts) {
    // Created with new because closing it frees it, so the test never deletes it.
    auto* splash = new tenderkit::TFrm_FlashForm;
    splash->ShowAndPaint();
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->size(), QSize(413, 264));
    EXPECT_EQ(splash->Label1->text(), QStringLiteral("文卷汇编系统V3.0"));
    EXPECT_EQ(splash->Label1->font().pixelSize(), 27);
    EXPECT_EQ(splash->Label2->text(), QStringLiteral("正在调入模板文件，请稍等..."));
    // Saves a picture of the splash into the folder given at build time, so it can be looked at by
    // eye.
    splash->grab().save(QStringLiteral(TENDERKIT_PNG_DIR "/tenderkit_splash.png"));
    splash->close();  // frees itself
}

}  // namespace
