// The window tests need a widget application and the platform's font substitutions.
#include <gtest/gtest.h>

#include <QApplication>

#include "app.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    platform::installFontSubstitutions();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
