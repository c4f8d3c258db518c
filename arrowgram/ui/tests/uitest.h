#pragma once
// Scripted mouse events for the editing control: explicit buttons on every event, so a move
// says which button is held, as the platform reports it.
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "types.h"

namespace uitest {

inline void send(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button,
                 Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}
inline QPoint qp(TPoint p) { return {p.X, p.Y}; }

inline void press(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton,
                  Qt::KeyboardModifiers mods = Qt::NoModifier) {
    send(w, QEvent::MouseButtonPress, p, b, b, mods);
}
inline void move(QWidget* w, QPoint p, Qt::MouseButtons held = Qt::LeftButton) {
    send(w, QEvent::MouseMove, p, Qt::NoButton, held);
}
inline void release(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton,
                    Qt::KeyboardModifiers mods = Qt::NoModifier) {
    send(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton, mods);
}
inline void doubleClick(QWidget* w, QPoint p) {
    send(w, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
}
// Press, move through the points, release at the last one.
inline void drag(QWidget* w, QPoint from, std::initializer_list<QPoint> through,
                 Qt::KeyboardModifiers mods = Qt::NoModifier) {
    press(w, from, Qt::LeftButton, mods);
    QPoint last = from;
    for (QPoint p : through) {
        move(w, p);
        last = p;
    }
    release(w, last, Qt::LeftButton, mods);
}

}  // namespace uitest
