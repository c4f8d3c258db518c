#pragma once
// The plan editor's own cursors (drawing, zoom in, zoom out, rotate) and a mapping of every
// cursor code to a Qt cursor.
#include <QCursor>

#include "cursors.h"

namespace layoutpad {

constexpr TCursor crDrawMap = 100, crZoomIn = 101, crZoomOut = 102, crRevolver = 103;

QCursor PlanCursor(TCursor c);

}  // namespace layoutpad
