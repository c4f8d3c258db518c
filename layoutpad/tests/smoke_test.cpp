#include <gtest/gtest.h>

#include <QApplication>

#include "app.h"
#include "mainwindow.h"

namespace {
TEST(ProgramStart, MainWindowOpensWithTheApplicationTitleAndCloses) {
    int argc = 1;
    char name[] = "layoutpad";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    platform::initApplication(app, QString::fromUtf8(layoutpad::kApplicationTitle));
    layoutpad::TMainForm window;
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("雁禾场地布置系统 V1.5 -- 新平面图"));
    // The window system appends a set display name to every title: the captions stand alone.
    EXPECT_NE(QGuiApplication::applicationDisplayName(), QString::fromUtf8("雁禾场地布置系统 V1.5"));
    EXPECT_TRUE(window.close());
}
}  // namespace
