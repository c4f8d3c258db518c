#pragma once
// Tool-bar icons drawn in dark strokes: the style's own disabled look keeps them dark, so a
// command that cannot act would look as if it could.
#include <QIcon>

namespace layoutpad {

// The icon with a grey, faded copy of its pixmap at `size` for the disabled state.
QIcon WithDisabledLook(const QIcon& icon, int size);

}  // namespace layoutpad
