/*
 * Defines the platform's integer cursor codes and converts each one to a Qt cursor shape. Several
 * codes share a shape: hourglass and SQL wait both give the wait cursor, drag and multi-drag give
 * drag-copy, and no-drop and no give forbidden. crSize is the same code as crSizeAll, and -5 has
 * no constant.
 */
#pragma once
// The platform's cursor codes (TCursor) and their Qt shapes.
#include <QCursor>

using TCursor = int;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4,
                  crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9,
                  crUpArrow = -10, crHourGlass = -11, crDrag = -12, crNoDrop = -13,
                  crHSplit = -14, crVSplit = -15, crMultiDrag = -16, crSQLWait = -17, crNo = -18,
                  crAppStart = -19, crHelp = -20, crHandPoint = -21, crSizeAll = -22,
                  crSize = -22;

// Any code without a case gives the arrow, including crDefault, crArrow and positive values.
inline QCursor toQCursor(TCursor c) {
    switch (c) {
        case crNone: return QCursor(Qt::BlankCursor);
        case crCross: return QCursor(Qt::CrossCursor);
        case crIBeam: return QCursor(Qt::IBeamCursor);
        case crSizeNESW: return QCursor(Qt::SizeBDiagCursor);
        case crSizeNS: return QCursor(Qt::SizeVerCursor);
        case crSizeNWSE: return QCursor(Qt::SizeFDiagCursor);
        case crSizeWE: return QCursor(Qt::SizeHorCursor);
        case crUpArrow: return QCursor(Qt::UpArrowCursor);
        case crHourGlass: case crSQLWait: return QCursor(Qt::WaitCursor);
        case crDrag: case crMultiDrag: return QCursor(Qt::DragCopyCursor);
        case crNoDrop: case crNo: return QCursor(Qt::ForbiddenCursor);
        case crHSplit: return QCursor(Qt::SplitHCursor);
        case crVSplit: return QCursor(Qt::SplitVCursor);
        case crAppStart: return QCursor(Qt::BusyCursor);
        case crHelp: return QCursor(Qt::WhatsThisCursor);
        case crHandPoint: return QCursor(Qt::PointingHandCursor);
        case crSizeAll: return QCursor(Qt::SizeAllCursor);
        default: return QCursor(Qt::ArrowCursor);
    }
}
