#pragma once
// Wide-pen outlines: the stroker's outline of lines drawn with a pen wider than one pixel
// (round ends and joins), the last ones kept for figures that repeat.
#include <QPainterPath>
#include <QPolygonF>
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

}  // namespace canvas_impl
