#include "updown.h"

#include <QLineEdit>
#include <utility>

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
    edited_ = false;  // the step has announced the number
    emit changingEx(value());
}

void TUpDown::AcceptTyping() {
    if (typing_) return;
    typing_ = true;
    lineEdit()->setReadOnly(false);
    lineEdit()->setPalette(palette());
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (!edited_) shownBeforeTyping_ = value();
        edited_ = true;
    });
    connect(this, &QSpinBox::editingFinished, this, [this] {
        if (!std::exchange(edited_, false) || value() == shownBeforeTyping_) return;
        emit changingEx(value());
    });
}

QValidator::State TUpDown::validate(QString& input, int& pos) const {
    if (!typing_) return QSpinBox::validate(input, pos);
    if (input.isEmpty()) return QValidator::Intermediate;
    for (const QChar c : input)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return QValidator::Invalid;
    bool ok = false;
    const int v = input.toInt(&ok);
    return ok && v >= minimum() && v <= maximum() ? QValidator::Acceptable : QValidator::Invalid;
}

}  // namespace layoutpad
