#pragma once
// The native-QPainter replay of what a plan's repaint draws.
#include "native_replay.h"
#include "planemap.h"

// What a repaint of `surface` draws (white ground, then the plan), as QPainter's own figures.
inline NativeReplay nativeOfPlan(layoutpad::TPlaneMap& map, const TRect& surface) {
    return NativeReplay(QSize(surface.Width(), surface.Height()), [&](TCanvas& c) {
        c.SetWindowOrg(surface.Left, surface.Top);
        c.SetClipRect(TRect(0, 0, surface.Width(), surface.Height()));
        c.Brush().SetStyle(bsSolid);
        c.Brush().SetColor(clWhite);
        c.FillRect(surface);
        map.PaintPlan(c, surface);
    });
}
