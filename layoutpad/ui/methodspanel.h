#pragma once
// TMethodsPanle: the narrow panel on the main window's left edge with one button per
// point-editing command of the single selected shape. At most one button is down, and all
// may be up; the pressed command's index is handed to the window's open plan.
#include <QFrame>
#include <QList>
#include <QPixmap>
#include <functional>

class QToolButton;

namespace layoutpad {

class TPlaneMap;
class TQmrMapCom;

class TMethodsPanle : public QFrame {
    Q_OBJECT
public:
    explicit TMethodsPanle(QWidget* parent = nullptr);
    ~TMethodsPanle() override;

    // The window's open plan (nullptr when none); the command index always goes there,
    // never through a shape the panel held, which may be gone.
    std::function<TPlaneMap*()> CurrentPlan;
    // Clicks the select tool after a command button was pressed or raised.
    std::function<void()> OnSelectTool;

    QList<QToolButton*> Buttons;
    int ButtonCount = 0;
    TQmrMapCom* Shape = nullptr;  // not owned
    int PressedIndex = -1;

    void SetShape(TQmrMapCom* S);
    void SetMethod(int I);
    void Rebuild(int N);
    void ButtonClick(QToolButton* Sender);

    // The 16 x 16 glyph of a command bitmap name; null for a name no glyph has.
    static QPixmap MethodGlyph(const QString& name);

private:
    void passToPlan(int index);
};

}  // namespace layoutpad
