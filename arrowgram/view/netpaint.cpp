/*
 * Draws a time-scaled network through a canvas. DrawWorks resets the per-pass state, optionally
 * drops works whose node hull misses the visible area, and orders key works before the rest. For
 * each work it builds and trims the polyline, draws the work with DrawWork, and then records the
 * work's box and crossing-mode solid pieces in a grid of 128-pixel cells. DrawWork looks up
 * already drawn neighbours through that grid, cuts bridges where its solid pieces cross theirs,
 * and draws pieces, bridges, arrowhead and caption shifted by origin. The scratch lists and
 * font-size caches are members, so each work reuses their storage.
 */
#include "netpaint.h"

#include <algorithm>
#include <cstdlib>

#include "canvas.h"

namespace {

// Room around the visible rectangle in which a work may still show: captions above and below
// its line, bridges and gaps beside a crossing.
constexpr int kCullMarginX = 60;
constexpr int kCullMarginY = 160;
constexpr int kGridCell = 128;

// Floor division, so negatives get their own cells: -1 and -128 map to cell -1 and -129 to -2,
// while 0..127 is cell 0. Plain / would put -1 into cell 0.
int cellOf(int v) { return v >= 0 ? v / kGridCell : -((-v + kGridCell - 1) / kGridCell); }
// cx fills the high 32 bits and cy is taken as unsigned in the low 32, so a negative cy cannot
// spill into cx's bits. For example (1, -1) gives 0x1FFFFFFFF.
int64_t cellKey(int cx, int cy) { return (int64_t(cx) << 32) ^ uint32_t(cy); }

void offsetPieces(TPointList& l, TPoint o) { OffsetPoints(l, o.X, o.Y); }

}  // namespace

void TNetworkPainter::DrawWork(TCanvas& canvas, int work, TPoint origin, bool ownCanvas) {
    const TNetDrawStyle& st = net_.style;
    const TWorkShape shape = Shape(work);
    TPointList& pts = line_;
    BuildWorkPolyline(shape, scale_.SmallLineSpace(), st.lineOffset, pts);
    // Direction, end point and caption box are taken from the untrimmed line, before TrimWorkLine
    // changes pts.
    const int direction = ArrowDirection(pts);
    const TPoint end = pts.back();
    const std::optional<TRect> caption = CaptionRect(pts, st.radii, st.keyLineWidth);
    TrimWorkLine(pts, st.radii, st.arrowWidth);

    canvas.Pen().SetWidth(WorkLineWidth(work));
    canvas.Pen().SetMode(pmCopy);
    canvas.Pen().SetColor(ownCanvas && net_.works[work].selected ? kSelectedColor
                                                                 : WorkLineColor(work));

    TWorkPieces& pieces = pieces_;
    // These pieces are in drawing mode (false). Other works cut against the crossing-mode pieces
    // that DrawWorks stored in crossingSolids_.
    ClassifySegments(shape, pts, scale_, false, pieces);
    std::vector<TBridge> bridges;
    // The first drawn work, or a work with no solid piece, gets no bridges.
    if (!pieces.solid.empty() && !drawnList_.empty()) {
        const TRect box = PointsBox(pieces.solid);
        std::vector<int>& near = near_;
        candidates(box, near);
        std::vector<const TPointList*>& others = others_;
        others.clear();
        for (int d : near) {
            // order_ turns a work index into its position in boxes_ and crossingSolids_. The box
            // test drops neighbours that only share a grid cell.
            const size_t at = size_t(order_[size_t(d)]);
            if (BoxesOverlap(boxes_[at], box)) others.push_back(&crossingSolids_[at]);
        }
        bridges = CutCrossings(pieces.solid, others);
    }
    // Tested on unshifted coordinates, like all the geometry above. The origin is added only
    // below.
    const bool reaches = pts.size() >= 2 && LineReachesEnd(pieces, pts.back());

    // Shifting comes after the crossing tests, because crossingSolids_ is kept in unshifted
    // coordinates.
    offsetPieces(pieces.solid, origin);
    offsetPieces(pieces.dotted, origin);
    offsetPieces(pieces.wavy, origin);
    // Each list holds segments as point pairs. A trailing odd point is never drawn.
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
    // A dummy with no lag shows nothing. A dummy with a lag skips the name below and shows only
    // its time text.
    if (w.dummy() && w.lag == 0) return;
    const TNetDrawStyle& st = net_.style;
    canvas.Font().Assign(w.font ? *w.font : st.workFont);
    const TBrushStyle brushStyle = canvas.Brush().Style();
    canvas.Brush().SetStyle(bsClear);
    int left = line.Left, right = line.Right;
    const int y = line.Top;
    const FontSizes& sizes = sizesFor(canvas, captionSizes_);
    const int gw = sizes.wideChar;
    // A caption line narrower than one wide character is widened by it. With gw = 12 and a line
    // from 100 to 108, the span becomes 94 to 115.
    if (right - left < gw) {
        left -= gw / 2;
        right += gw / 2 + 1;
    }
    if (!w.dummy()) {
        const QString& name = w.caption;
        // A name that fits on one line lays out as that one line; measuring it once spares
        // the word-break search, which measures every prefix.
        const bool plain = !name.contains(u'\n') && !name.contains(u'\r') &&
                           !name.startsWith(u' ') && !name.endsWith(u' ');
        if (plain && canvas.TextWidth(name) <= right - left) {
            TRect box{left, y - st.capInterval - sizes.digitHeight, right, y - st.capInterval};
            canvas.DrawText(name, box, DT_SINGLELINE | DT_CENTER | DT_NOPREFIX);
        } else {
            // DT_CALCRECT only measures the wrapped height at this width. The real box is then
            // that tall, with its bottom capInterval above the line.
            TRect measure{left, 0, right, 0};
            canvas.DrawText(name, measure, DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
            TRect box{left, y - st.capInterval - measure.Height(), right, y - st.capInterval};
            canvas.DrawText(name, box, DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
        }
    }
    TRect timeBox{left, y + st.capInterval, right, y + st.capInterval + sizes.digitHeight};
    // With DT_NOCLIP the time text may run past the box edges.
    canvas.DrawText(TimeText(w), timeBox, DT_SINGLELINE | DT_LEFT | DT_NOCLIP | DT_NOPREFIX);
    canvas.Brush().SetStyle(brushStyle);
}

void TNetworkPainter::DrawNode(TCanvas& canvas, int node, TPoint origin, bool ownCanvas) {
    const TNetDrawNode& n = net_.nodes[node];
    const TNetDrawStyle& st = net_.style;
    const TPoint c = NodePoint(node) + origin;
    const int r = st.radii;
    // A node whose early and late times are equal takes the key line colour.
    TColor penColor = n.early == n.late ? st.keyLineColor : st.lineColor;
    if (ownCanvas && n.selected) penColor = kSelectedColor;
    canvas.Pen().SetColor(penColor);
    canvas.Ellipse(c.X - r, c.Y - r, c.X + r, c.Y + r);
    canvas.Font().Assign(st.nodeFont);
    const QString number = QString::number(n.number);
    const int w = canvas.TextWidth(number), h = sizesFor(canvas, nodeSizes_).digitHeight;
    // The circle is already filled; a clear text cell keeps a wide number off its outline.
    const TBrushStyle textBrush = canvas.Brush().Style();
    canvas.Brush().SetStyle(bsClear);
    canvas.TextOut(c.X - w / 2, c.Y - h / 2, number);
    canvas.Brush().SetStyle(textBrush);
    // The last node of the drawing is the end node, and only it gets the flag at its upper right.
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
        // On the control's own canvas the flag keeps the circle's pen colour, which is cyan when
        // the node is selected.
        if (!ownCanvas) canvas.Pen().SetColor(clBlack);
        canvas.Polygon(flag);
        canvas.Brush().SetColor(brushColor);
        canvas.Brush().SetStyle(brushStyle);
    }
}

void TNetworkPainter::DrawWorks(TCanvas& canvas, TPoint origin, bool ownCanvas,
                                const TRect* visible) {
    const size_t n = net_.works.size();
    // Each pass starts empty. seen_ and order_ are sized to all works so any work index can
    // address them.
    boxes_.clear();
    crossingSolids_.clear();
    drawnList_.clear();
    grid_.clear();
    seen_.assign(n, 0);
    order_.assign(n, 0);
    stamp_ = 0;
    std::vector<int> order;
    order.reserve(n);
    TRect area;
    if (visible)
        area = visible->Offset(-origin.X, -origin.Y).Inflated(kCullMarginX, kCullMarginY);
    const int lineSpace = scale_.SmallLineSpace();
    const int legShift = std::abs(net_.style.lineOffset);
    const int trimShift = std::abs(net_.style.radii);
    // Every point of a work's line lies within its two nodes' columns (legs shifted aside)
    // and between their rows and the offset row, give or take the start's trim past a short
    // first leg: a work whose hull misses the area is left out before its line is built.
    auto mayShow = [&](const TNetDrawWork& w) {
        if (!visible) return true;
        // The next node is indexed straight into nodePoints_, so a work without a valid end node
        // is dropped when culling.
        if (w.next < 0 || w.next >= int(net_.nodes.size())) return false;
        const TPoint a = NodePoint(w.prior), b = nodePoints_[size_t(w.next)];
        const int yd = a.Y + w.offset * lineSpace;
        const TRect hull(std::min(a.X, b.X) - legShift - trimShift, std::min({a.Y, b.Y, yd}) - trimShift,
                         std::max(a.X, b.X) + legShift + trimShift + 1,
                         std::max({a.Y, b.Y, yd}) + trimShift + 1);
        return hull.Intersects(area);
    };
    // One sweep over the works: key works go straight to the order, the others after them.
    std::vector<int> others;
    for (size_t i = 0; i < n; ++i) {
        const TNetDrawWork& w = net_.works[i];
        // Key works are taken first and the others are appended in collection order, so later
        // works are cut against earlier ones.
        if (mayShow(w)) (w.key ? order : others).push_back(int(i));
    }
    order.insert(order.end(), others.begin(), others.end());
    for (int i : order) {
        TPointList& trimmed = trimmed_;
        BuildWorkPolyline(Shape(i), lineSpace, net_.style.lineOffset, trimmed);
        TrimWorkLine(trimmed, net_.style.radii, net_.style.arrowWidth);
        const TRect box = PointsBox(trimmed);
        // A line with fewer than two points is neither drawn nor registered, so no later work can
        // cross it.
        if (trimmed.size() < 2) continue;
        // Growing the box by one pixel right and down gives a zero-wide or zero-tall line box some
        // area to meet the area.
        if (visible && !TRect(box.Left, box.Top, box.Right + 1, box.Bottom + 1).Intersects(area))
            continue;
        // The work is drawn before it is registered, so it never cuts against itself.
        DrawWork(canvas, i, origin, ownCanvas);
        // order_ has to be set before addToGrid, which finds the box through it.
        order_[size_t(i)] = int(drawnList_.size());
        boxes_.push_back(box);
        ClassifySegments(Shape(i), trimmed, scale_, true, crossing_);
        crossingSolids_.push_back(crossing_.solid);
        drawnList_.push_back(i);
        addToGrid(i);
    }
}

void TNetworkPainter::addToGrid(int work) {
    const TRect& b = boxes_[size_t(order_[size_t(work)])];
    for (int cy = cellOf(b.Top); cy <= cellOf(b.Bottom); ++cy)
        for (int cx = cellOf(b.Left); cx <= cellOf(b.Right); ++cx)
            grid_[cellKey(cx, cy)].push_back(work);
}

void TNetworkPainter::candidates(const TRect& box, std::vector<int>& out) {
    // Drawn works near the box, once each, in the order they were drawn.
    ++stamp_;
    out.clear();
    for (int cy = cellOf(box.Top); cy <= cellOf(box.Bottom); ++cy)
        for (int cx = cellOf(box.Left); cx <= cellOf(box.Right); ++cx) {
            auto it = grid_.find(cellKey(cx, cy));
            if (it == grid_.end()) continue;
            for (int w : it->second)
                if (seen_[size_t(w)] != stamp_) {
                    seen_[size_t(w)] = stamp_;
                    out.push_back(w);
                }
        }
    // Sorting by drawing position hands the crossings to CutCrossings in the order the works were
    // drawn.
    std::sort(out.begin(), out.end(), [this](int a, int b) { return order_[size_t(a)] < order_[size_t(b)]; });
}

const TNetworkPainter::FontSizes& TNetworkPainter::sizesFor(TCanvas& canvas, FontSizes& cache) {
    // The sizes are measured again only when the canvas font differs from the cached one.
    if (!cache.valid || !(cache.font == canvas.Font())) {
        cache.font.Assign(canvas.Font());
        cache.wideChar = canvas.TextWidth("国");
        cache.digitHeight = canvas.TextHeight("8");
        cache.valid = true;
    }
    return cache;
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
