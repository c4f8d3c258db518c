#pragma once
// A read-only number with an up-down control beside it. Only the user's own steps (arrows,
// keys, wheel) announce a change, and only while the new position stays in range; setting
// the position from code sends nothing.
#include <QSpinBox>

namespace layoutpad {

class TUpDown : public QSpinBox {
    Q_OBJECT
public:
    TUpDown(int min, int max, QWidget* parent = nullptr);
    void stepBy(int steps) override;
    // Lets the user type the number too. A keystroke that would leave the range is refused,
    // as a step beyond it is; an emptied box goes back to its number when left. A typed
    // number that differs from the one shown before is announced as a step is, once the user
    // commits it (Enter, or leaving the box).
    void AcceptTyping();
    QValidator::State validate(QString& input, int& pos) const override;

signals:
    // A step the user made, already applied.
    void changingEx(int newPosition);

protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

private:
    bool typing_ = false;
    bool edited_ = false;  // the user has typed since the last commit
    int shownBeforeTyping_ = 0;
};

}  // namespace layoutpad
