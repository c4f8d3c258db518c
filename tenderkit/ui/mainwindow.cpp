#include "mainwindow.h"

namespace tenderkit {

const char* const kApplicationTitle = "雁禾文卷汇编系统V3.0";

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QString::fromUtf8(kApplicationTitle));
    resize(1024, 700);
}

}  // namespace tenderkit
