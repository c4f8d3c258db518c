#pragma once
#include <QApplication>

// One application object for every test of an executable.
inline QApplication& testApp() {
    static int argc = 1;
    static char name[] = "shared_widgets_tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}
