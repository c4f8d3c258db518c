#pragma once
#include <QApplication>

// One application object for every test of an executable. It is never destroyed: Qt's own
// globals are gone by the time static destructors run, and destroying it then crashes.
inline QApplication& testApp() {
    static int argc = 1;
    static char name[] = "shared_widgets_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}
