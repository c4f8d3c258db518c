#include "netpaint.h"

#include "canvas.h"

namespace {

// Room around the visible rectangle in which a work may still show: captions above and below
// its line, bridges and gaps beside a crossing.
constexpr int kCullMarginX = 60;
constexpr int kCullMarginY = 160;

void offsetPieces(TPointList& l, TPoint o) { OffsetPoints(l, o.X, o.Y); }

}  // namespace

void TNetworkPainter::DrawWork(TCanvas& canvas, int work, TPoint origin, bool ownCanvas) {
    const TNetDrawStyle& st = net_.style;
    const TWorkShape shape = Shape(work);
    TPointList pts = BuildWorkPolyline(shape, scale_.SmallLineSpace(), st.lineOffset);
    const int direction = ArrowDirection(pts);
    const TPoint end = pts.back();
    const std::optional<TRect> caption = CaptionRect(pts, st.radii, st.keyLineWidth);
    TrimWorkLine(pts, st.radii, st.arrowWidth);

    canvas.Pen().SetWidth(WorkLineWidth(work));
    canvas.Pen().SetMode(pmCopy);
    canvas.Pen().SetColor(ownCanvas && net_.works[work].selected ? kSelectedColor
                                                                 : WorkLineColor(work));

    TWorkPieces pieces;
    ClassifySegments(shape, pts, scale_, false, pieces);
    std::vector<TBridge> bridges;
    if (!pieces.solid.empty() && !drawnList_.empty()) {
        const TRect box = PointsBox(pieces.solid);
        std::vector<const TPointList*> others;
        for (int d : drawnList_) {
            if (!BoxesOverlap(boxes_[d], box)) continue;
            others.push_back(&crossingSolids_[d]);
        }
        bridges = CutCrossings(pieces.solid, others);
    }
    const bool reaches = pts.size() >= 2 && LineReachesEnd(pieces, pts.back());

    offsetPieces(pieces.solid, origin);
    offsetPieces(pieces.dotted, origin);
    offsetPieces(pieces.wavy, origin);
    for (size_t k = 0; k + 1 < pieces.solid.size(); k += 2)
        DrawSolidLine(canvas, pieces.solid[k], pieces.solid[k + 1]);
    for (size_t k = 0; k + 1 < pieces.dotted.size(); k += 2)
        DrawDotLine(canvas, pieces.dotted[k], pieces.dotted[k + 1]);
    for (size_t k = 0; k + 1 < pieces.wavy.size(); k += 2)
        DrawWaveLine(canvas, pieces.wavy[k], pieces.wavy[k + 1]);
    for (const TBridge& b : bridges) DrawJumpArc(canvas, b.at + origin, b.vertical, 5);
    if (reaches)
        DrawArrowHead(canvas, end + origin, direction, st.arrowHeight, st.arrowWidth, st.radii);
    if (caption) DrawWorkCaption(canvas, work, caption->Offset(origin.X, origin.Y));
}

void TNetworkPainter::DrawWorkCaption(TCanvas& canvas, int work, const TRect& line) {
    const TNetDrawWork& w = net_.works[work];
    if (w.dummy() && w.lag == 0) return;
    const TNetDrawStyle& st = net_.style;
    canvas.Font().Assign(w.font ? *w.font : st.workFont);
    const TBrushStyle brushStyle = canvas.Brush().Style();
    canvas.Brush().SetStyle(bsClear);
    int left = line.Left, right = line.Right;
    const int y = line.Top;
    const int gw = canvas.TextWidth("国");
    if (right - left < gw) {
        left -= gw / 2;
        right += gw / 2 + 1;
    }
    if (!w.dummy()) {
        TRect measure{left, 0, right, 0};
        canvas.DrawText(w.caption, measure, DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
        TRect box{left, y - st.capInterval - measure.Height(), right, y - st.capInterval};
        canvas.DrawText(w.caption, box, DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
    }
    TRect timeBox{left, y + st.capInterval, right, y + st.capInterval + canvas.TextHeight("8")};
    canvas.DrawText(TimeText(w), timeBox, DT_SINGLELINE | DT_LEFT | DT_NOCLIP | DT_NOPREFIX);
    canvas.Brush().SetStyle(brushStyle);
}

void TNetworkPainter::DrawNode(TCanvas& canvas, int node, TPoint origin, bool ownCanvas) {
    const TNetDrawNode& n = net_.nodes[node];
    const TNetDrawStyle& st = net_.style;
    const TPoint c = NodePoint(node) + origin;
    const int r = st.radii;
    TColor penColor = n.early == n.late ? st.keyLineColor : st.lineColor;
    if (ownCanvas && n.selected) penColor = kSelectedColor;
    canvas.Pen().SetColor(penColor);
    canvas.Ellipse(c.X - r, c.Y - r, c.X + r, c.Y + r);
    canvas.Font().Assign(st.nodeFont);
    const QString number = QString::number(n.number);
    const int w = canvas.TextWidth(number), h = canvas.TextHeight(number);
    canvas.TextOut(c.X - w / 2, c.Y - h / 2, number);
    if (node == int(net_.nodes.size()) - 1) {
        const TPoint flag[] = {{c.X + 2 * r, c.Y - 2 * r},
                               {c.X + 4 * r, c.Y - 2 * r},
                               {c.X + 3 * r + r / 2, c.Y - r},
                               {c.X + r + r / 2, c.Y - r},
                               {c.X + r, c.Y}};
        const TColor brushColor = canvas.Brush().Color();
        const TBrushStyle brushStyle = canvas.Brush().Style();
        canvas.Brush().SetColor(255);
        canvas.Brush().SetStyle(bsSolid);
        if (!ownCanvas) canvas.Pen().SetColor(clBlack);
        canvas.Polygon(flag);
        canvas.Brush().SetColor(brushColor);
        canvas.Brush().SetStyle(brushStyle);
    }
}

void TNetworkPainter::DrawWorks(TCanvas& canvas, TPoint origin, bool ownCanvas,
                                const TRect* visible) {
    const size_t n = net_.works.size();
    drawn_.assign(n, 0);
    boxes_.assign(n, TRect{-1, -1, -1, -1});
    crossingSolids_.assign(n, {});
    drawnList_.clear();
    std::vector<int> order;
    order.reserve(n);
    TRect area;
    if (visible)
        area = visible->Offset(-origin.X, -origin.Y).Inflated(kCullMarginX, kCullMarginY);
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < n; ++i)
            if (net_.works[i].key == (pass == 0)) order.push_back(int(i));
    for (int i : order) {
        TPointList trimmed = TrimmedPolyline(i);
        const TRect box = PointsBox(trimmed);
        if (trimmed.size() < 2) continue;
        if (visible && !TRect(box.Left, box.Top, box.Right + 1, box.Bottom + 1).Intersects(area))
            continue;
        DrawWork(canvas, i, origin, ownCanvas);
        drawn_[i] = 1;
        boxes_[i] = box;
        TWorkPieces pieces;
        ClassifySegments(Shape(i), trimmed, scale_, true, pieces);
        crossingSolids_[i] = std::move(pieces.solid);
        drawnList_.push_back(i);
    }
}

void TNetworkPainter::DrawNodes(TCanvas& canvas, TPoint origin, bool ownCanvas,
                                const TRect* visible) {
    canvas.Pen().SetWidth(1);
    canvas.Pen().SetStyle(psSolid);
    const int r = net_.style.radii;
    for (size_t i = 0; i < net_.nodes.size(); ++i) {
        if (visible) {
            const TPoint c = NodePoint(int(i)) + origin;
            // The circle, its number and the end node's flag.
            if (!TRect(c.X - 2 * r, c.Y - 3 * r, c.X + 5 * r, c.Y + 2 * r).Intersects(*visible))
                continue;
        }
        DrawNode(canvas, int(i), origin, ownCanvas);
    }
}
