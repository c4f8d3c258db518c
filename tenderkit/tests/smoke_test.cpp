#include <gtest/gtest.h>

#include <QApplication>

#include "app.h"
#include "mainwindow.h"

namespace {
TEST(ProgramStart, MainWindowOpensWithTheApplicationTitleAndCloses) {
    int argc = 1;
    char name[] = "tenderkit";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    platform::initApplication(app, QString::fromUtf8(tenderkit::kApplicationTitle));
    tenderkit::TMainForm window;
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("雁禾文卷汇编系统V3.0"));
    EXPECT_TRUE(window.close());
}
}  // namespace
