/*
 * Prepares the Chinese system locale before QApplication is built, sets up the application, then
 * runs the maximised main window.
 */
#include <QApplication>

#include "app.h"
#include "chineselocale.h"
#include "mainwindow.h"

int main(int argc, char** argv) {
    platform::prepareChineseSystemLocale();
    QApplication app(argc, argv);
    platform::initApplication(app, QString::fromUtf8(layoutpad::kApplicationTitle));
    layoutpad::TMainForm window;
    window.showMaximized();
    return app.exec();
}
