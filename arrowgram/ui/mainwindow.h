#pragma once
#include <QMainWindow>

namespace arrowgram {

extern const char* const kApplicationTitle;

class TFrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmMain(QWidget* parent = nullptr);
};

}  // namespace arrowgram
