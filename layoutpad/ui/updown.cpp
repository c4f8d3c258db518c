#include "updown.h"

#include <QLineEdit>

#include "colors.h"

namespace layoutpad {

TUpDown::TUpDown(int min, int max, QWidget* parent) : QSpinBox(parent) {
    setRange(min, max);
    setValue(min);
    lineEdit()->setReadOnly(true);
    QPalette pal = lineEdit()->palette();
    pal.setColor(QPalette::Base, toQColor(clBtnFace));
    lineEdit()->setPalette(pal);
}

void TUpDown::stepBy(int steps) {
    // Both arrows stay enabled so that a shown value beyond the range (a 40-pixel pen on a
    // 1..25 control is clamped for display) is refused here rather than silently changed.
    const long long next = static_cast<long long>(value()) + steps;
    if (next < minimum() || next > maximum()) return;
    setValue(static_cast<int>(next));
    emit changingEx(value());
}

}  // namespace layoutpad
