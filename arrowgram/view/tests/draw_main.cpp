// Drawing tests measure and draw text, so they need a GUI application and the platform's font
// substitutions ("宋体" to an installed CJK font).
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "app.h"

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    platform::installFontSubstitutions();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
