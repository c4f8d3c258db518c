/*
 * Prepares the Chinese system locale before the QApplication is built, then shows the main window
 * maximized and returns the event loop's exit code.
 */
#include <QApplication>

#include "app.h"
#include "chineselocale.h"
#include "mainwindow.h"

int main(int argc, char** argv) {
    platform::prepareChineseSystemLocale();
    QApplication app(argc, argv);
    platform::initApplication(app, QString::fromUtf8(arrowgram::kApplicationTitle));
    arrowgram::TFrmMain window;  // creates the hint popup too
    window.showMaximized();
    return app.exec();
}
