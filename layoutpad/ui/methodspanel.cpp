/*
 * Shows one checkable button per command of the current shape, stacked down the panel, each with a
 * drawn glyph and the shape's hint. SetShape swaps the shape and calls Rebuild, which reuses
 * existing buttons and only deletes or adds the difference. SetMethod keeps at most one button
 * down by raising the old one, and passes each change of the pressed index to the plan that
 * CurrentPlan returns. Button clicks go through ButtonClick, which updates the index and then
 * calls OnSelectTool.
 */
#include "methodspanel.h"

#include <QPainter>
#include <QToolButton>

#include "mapcom.h"
#include "planemap.h"

namespace layoutpad {

namespace {
constexpr int kButtonWidth = 23;
constexpr int kButtonHeight = 22;
}  // namespace

TMethodsPanle::TMethodsPanle(QWidget* parent) : QFrame(parent) {
    setFixedWidth(28);
    setFrameShape(QFrame::NoFrame);
}

TMethodsPanle::~TMethodsPanle() = default;

QPixmap TMethodsPanle::MethodGlyph(const QString& name) {
    // A name other than these three returns a null pixmap, which Rebuild turns into an empty icon.
    enum { Add, Insert, Delete } kind;
    if (name == QLatin1String("ADD"))
        kind = Add;
    else if (name == QLatin1String("INSERT"))
        kind = Insert;
    else if (name == QLatin1String("DELETE"))
        kind = Delete;
    else
        return {};
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // A polyline with its points; the sign says what the command does to them.
    p.setPen(QPen(QColor(0, 0, 128), 1));
    p.drawLine(1, 13, 6, 5);
    p.drawLine(6, 5, 10, 11);
    p.setBrush(Qt::white);
    p.drawRect(0, 12, 2, 2);
    p.drawRect(5, 4, 2, 2);
    p.drawRect(9, 10, 2, 2);
    switch (kind) {
    case Add:
        p.setPen(QPen(QColor(0, 128, 0), 2));
        p.drawLine(10, 3, 15, 3);
        p.drawLine(12, 1, 12, 6);  // plus at the end of the line
        break;
    case Insert:
        p.setPen(QPen(QColor(0, 128, 0), 2));
        p.drawLine(3, 1, 3, 6);
        p.drawLine(1, 3, 6, 3);
        p.setPen(QPen(QColor(0, 128, 0), 1, Qt::DotLine));
        p.drawLine(4, 8, 4, 9);  // onto a segment
        break;
    case Delete:
        p.setPen(QPen(QColor(192, 0, 0), 2));
        p.drawLine(10, 1, 15, 6);
        p.drawLine(15, 1, 10, 6);
        break;
    }
    return pm;
}

void TMethodsPanle::passToPlan(int index) {
    if (TPlaneMap* plan = CurrentPlan ? CurrentPlan() : nullptr) plan->SetMethodIndex(index);
}

void TMethodsPanle::SetShape(TQmrMapCom* S) {
    // Setting the same non-null shape again keeps the pressed command; a null shape always resets
    // and empties the panel, even when it was already null.
    if (S && S == Shape) return;
    SetMethod(-1);
    // The canvas must not keep a command for a shape the panel no longer shows.
    passToPlan(-1);
    Shape = S;
    Rebuild(S ? S->MethodCount : 0);
}

void TMethodsPanle::Rebuild(int N) {
    // Raising first keeps PressedIndex from naming a button that the loop below deletes.
    SetMethod(-1);
    N = std::max(0, N);
    while (ButtonCount > N) {
        delete Buttons.takeLast();
        --ButtonCount;
    }
    for (int i = ButtonCount; i < N; ++i) {
        auto* b = new QToolButton(this);
        b->setAutoRaise(true);
        b->setCheckable(true);
        b->setIconSize(QSize(16, 16));
        // Buttons are 22 high with a 1-pixel gap, so button i starts at 23 * i + 2: button 2 sits
        // at y = 48.
        b->setGeometry(2, (kButtonHeight + 1) * i + 2, kButtonWidth, kButtonHeight);
        b->setProperty("tag", i);
        connect(b, &QToolButton::clicked, this, [this, b] { ButtonClick(b); });
        b->show();
        Buttons << b;
    }
    ButtonCount = N;
    // Every button, old or new, takes its icon and hint from the current Shape and is raised; with
    // no shape they are blank.
    for (int i = 0; i < N; ++i) {
        QToolButton* b = Buttons[i];
        const QPixmap glyph = Shape ? MethodGlyph(Shape->MethodBitmapName(i)) : QPixmap();
        b->setIcon(glyph.isNull() ? QIcon() : QIcon(glyph));
        b->setToolTip(Shape ? Shape->MethodHint(i) : QString());
        b->setChecked(false);
    }
}

void TMethodsPanle::SetMethod(int I) {
    // An unchanged index returns before passToPlan, so the plan hears of each change only once.
    if (I == PressedIndex) return;
    if (PressedIndex >= 0 && PressedIndex < Buttons.size()) Buttons[PressedIndex]->setChecked(false);
    PressedIndex = I;
    if (I >= 0 && I < Buttons.size()) Buttons[I]->setChecked(true);
    passToPlan(I);
}

void TMethodsPanle::ButtonClick(QToolButton* Sender) {
    // Qt toggles a checkable button before emitting clicked, so clicking the button that is down
    // gives -1 and raises everything, while clicking another gives its tag.
    SetMethod(Sender->isChecked() ? Sender->property("tag").toInt() : -1);
    if (OnSelectTool) OnSelectTool();
}

}  // namespace layoutpad
