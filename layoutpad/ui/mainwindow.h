#pragma once
#include <QMainWindow>

namespace layoutpad {

extern const char* const kApplicationTitle;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
};

}  // namespace layoutpad
