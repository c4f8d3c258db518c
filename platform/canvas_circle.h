#pragma once
// Circles on an upright transform: the brush's area and a wide pen's ring found row by row from
// the circles their outlines lie between, with no point of the outline made; where those circles
// leave a pixel in doubt, from the few points near the row, made and scanned as the polygon's
// own. Every pixel is the one the polygon path gives.
#include <QPointF>
#include <QPolygonF>
#include <QTransform>
#include <atomic>
#include <vector>

#include "canvas_stroke.h"

namespace canvas_impl {

// The points roundRectPoints makes for a square box with whole corners (a circle), any one of
// them on its own: four quarters of n + 1 points.
class CircleLine {
public:
    CircleLine(double x0, double y0, double x1, double y1, double scale);
    // False when the quarters differ in their count (their radii rounded apart).
    bool valid() const { return valid_; }
    int quarterSides() const { return n_; }
    qsizetype count() const { return 4 * (qsizetype(n_) + 1); }
    QPointF at(qsizetype i) const;  // point i of the line
    QPointF centre() const { return centre_; }
    double radius() const { return radius_; }

private:
    struct Quarter {
        double cx, cy, rx, ry, a0;
    };
    Quarter q_[4];
    int n_ = 0;
    bool valid_ = false;
    QPointF centre_;
    double radius_ = 0;
};

// Off: circles take the polygon path, to compare.
extern std::atomic<bool> gCircleRowsOn;
// Off: every row from the points near it, to compare.
extern std::atomic<bool> gCircleBoundsOn;

// The pixels of the polygon's fill (alternate rule) through dev, row by row; false (and the
// polygon path then) when the figure is not one this can be sure of.
bool circleFill(const CircleLine& line, const QTransform& dev, std::vector<DeviceOutline::Span>& out);

// The pixels of a `width` pen's outline along the closed line (gentleLoops' outline), as
// circleFill.
bool circleRing(const CircleLine& line, int width, const QTransform& dev, DeviceOutline& out);

}  // namespace canvas_impl
