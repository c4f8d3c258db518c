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

signals:
    // A step the user made, already applied.
    void changingEx(int newPosition);

protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
};

}  // namespace layoutpad
