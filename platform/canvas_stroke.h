#pragma once
// Wide-pen outlines: the stroker's outline of lines drawn with a pen wider than one pixel
// (round ends and joins), the last ones kept for figures that repeat.
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>
#include <atomic>
#include <vector>

namespace canvas_impl {

// The outline of a wide pen along lines given in logical coordinates.
QPainterPath strokeOutline(const std::vector<const QPolygonF*>& polys, const std::vector<bool>& closed,
                           int width);

// Reuse of outlines made before (TCanvas::SetReuseWideOutlines).
extern std::atomic<bool> gStrokeCacheOn;

// The outline of the lines, the very one made before for the same lines and width.
const QPainterPath& cachedStrokeOutline(const std::vector<const QPolygonF*>& polys,
                                        const std::vector<bool>& closed, int width);

// A kept outline on the device: the bounds of its polygons in order, and the pixels the scan
// converter fills (winding rule) for the whole outline, row by row. Cut to any box, the spans
// are what the scan converter gives for that box.
struct DeviceOutline {
    struct Span {
        int y, x0, x1;
    };
    std::vector<QRectF> bounds;
    std::vector<Span> spans;
};

// The device pixels of the outline of the lines through `dev`, kept for the same outline and
// transform; none when outlines are not reused or the outline is too large to keep.
const DeviceOutline* cachedDeviceOutline(const std::vector<const QPolygonF*>& polys,
                                         const std::vector<bool>& closed, int width, const QTransform& dev);

}  // namespace canvas_impl
