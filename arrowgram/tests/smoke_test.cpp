#include <gtest/gtest.h>

#include <QApplication>

#include "app.h"
#include "mainwindow.h"

namespace {
TEST(ProgramStart, MainWindowOpensWithTheApplicationTitleAndCloses) {
    int argc = 1;
    char name[] = "arrowgram";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    platform::initApplication(app, QString::fromUtf8(arrowgram::kApplicationTitle));
    arrowgram::TFrmMain window;
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("雁禾工序排程与管理系统 V3.0"));
    // The window system appends a set display name to every title: the captions stand alone.
    EXPECT_NE(QGuiApplication::applicationDisplayName(), QString::fromUtf8("雁禾工序排程与管理系统 V3.0"));
    EXPECT_TRUE(window.close());
}
}  // namespace
