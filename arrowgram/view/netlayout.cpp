/*
 * Derives the screen geometry of a network drawing from its stored nodes and works. The painter
 * works out each node's point from its early time and lane once, at construction. Work shapes,
 * polylines, boxes, colours, widths and the time text are then derived on demand from the work and
 * those points, using the drawing style's radii, offsets and widths.
 */
#include <charconv>

#include "netpaint.h"

QString ShortestRealText(float v) {
    char buf[32];
    // std::to_chars for a float writes the shortest text that reads back to the same value: 2.5f
    // gives "2.5".
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

TNetDrawStyle::TNetDrawStyle() {
    nodeFont.SetName("宋体");
    nodeFont.SetColor(0x008000);
    nodeFont.SetSize(9);
    workFont.SetName("宋体");
    workFont.SetColor(0x008000);
    workFont.SetSize(9);
}

TNetworkPainter::TNetworkPainter(const TNetDrawing& net, const TTimeScale& scale)
    : net_(net), scale_(scale) {
    nodePoints_.reserve(net.nodes.size());
    for (const TNetDrawNode& n : net.nodes)
        nodePoints_.push_back({scale.XOfTime(n.early), scale.LaneToY(n.lane)});
}

TPoint TNetworkPainter::NodePoint(int node) const {
    // An index out of range, such as a missing prior node (-1), falls back to the origin.
    if (node < 0 || node >= int(nodePoints_.size())) return {0, 0};
    return nodePoints_[node];
}

TWorkShape TNetworkPainter::Shape(int work) const {
    const TNetDrawWork& w = net_.works[work];
    TWorkShape s;
    s.start = NodePoint(w.prior);
    // An invalid next index leaves end empty, so the polyline is only the start point.
    if (w.next >= 0 && w.next < int(net_.nodes.size())) s.end = NodePoint(w.next);
    s.offset = w.offset;
    s.horizontalLine = w.horizontalLine;
    s.dummy = w.dummy();
    s.lag = w.lag;
    // For example, ET 10, overlap 2, lag 1 and duration 4 give an early start of 9 and an early
    // finish of 13.
    const double et = w.prior >= 0 ? net_.nodes[w.prior].early : 0.0;
    s.earlyStart = static_cast<float>(et - w.overlap + w.lag);
    s.earlyFinish = static_cast<float>(et + w.duration - w.overlap + w.lag);
    return s;
}

TPointList TNetworkPainter::WorkPolyline(int work) const {
    return BuildWorkPolyline(Shape(work), scale_.SmallLineSpace(), net_.style.lineOffset);
}

TPointList TNetworkPainter::TrimmedPolyline(int work) const {
    TPointList p = WorkPolyline(work);
    TrimWorkLine(p, net_.style.radii, net_.style.arrowWidth);
    return p;
}

TRect TNetworkPainter::GetWorkRect(int work) const { return PointsBox(TrimmedPolyline(work)); }

TColor TNetworkPainter::WorkLineColor(int work) const {
    return net_.works[work].key ? net_.style.keyLineColor : net_.style.lineColor;
}

int TNetworkPainter::WorkLineWidth(int work) const {
    return net_.works[work].key ? net_.style.keyLineWidth : net_.style.lineWidth;
}

QString TNetworkPainter::TimeText(const TNetDrawWork& w) {
    // A dummy work shows only its lag; other works show their duration with a positive lag in
    // brackets, for example 4(1).
    if (w.dummy()) return ShortestRealText(w.lag);
    QString t = ShortestRealText(w.duration);
    if (w.lag > 0) t += "(" + ShortestRealText(w.lag) + ")";
    return t;
}

