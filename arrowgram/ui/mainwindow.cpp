#include "mainwindow.h"

namespace arrowgram {

const char* const kApplicationTitle = "雁禾工序排程与管理系统 V3.0";

TFrmMain::TFrmMain(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QString::fromUtf8(kApplicationTitle));
    resize(1024, 700);
}

}  // namespace arrowgram
