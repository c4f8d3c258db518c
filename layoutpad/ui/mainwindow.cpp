#include "mainwindow.h"

namespace layoutpad {

const char* const kApplicationTitle = "雁禾场地布置系统 V1.5";

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QString::fromUtf8(kApplicationTitle));
    resize(1024, 700);
}

}  // namespace layoutpad
