/*
 * Prepares the Chinese system locale before creating the application, then runs the program.
 */
#include <QApplication>

#include "chineselocale.h"
#include "startup.h"

int main(int argc, char** argv) {
    platform::prepareChineseSystemLocale();
    QApplication app(argc, argv);
    return tenderkit::RunTenderkit(app);
}
