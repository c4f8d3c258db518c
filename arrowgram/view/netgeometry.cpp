/*
 * Turns a work's node points and times into the line drawn on the time scale. BuildWorkPolyline
 * lays out the points, and TrimWorkLine pulls the ends back from the node circles.
 * ClassifySegments then splits the horizontal segments into solid, dotted and wavy pieces, using
 * the scale's x for the work's times and its stretch zones. CutCrossings removes or gaps the solid
 * pieces where they meet solid pieces of lines drawn before. Piece lists hold two points per piece
 * throughout, and every crossing test takes the segments as horizontal or vertical.
 */
#include "netgeometry.h"

#include <algorithm>
#include <cstdint>

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

bool isHorizontal(TPoint a, TPoint b) { return a.Y == b.Y; }

// Splits horizontal pieces at the early finish: solid before, wavy after. Once a piece has
// reached the finish, every later piece is float.
struct FinishSplit {
    int xF;
    bool crossingMode;
    bool passed = false;

    void add(TPoint a, TPoint b, TWorkPieces& out) {
        if (passed) {
            out.wavy.insert(out.wavy.end(), {a, b});
        } else if (b.X <= xF) {
            out.solid.insert(out.solid.end(), {a, b});
        } else if (a.X >= xF) {
            out.wavy.insert(out.wavy.end(), {a, b});
            passed = true;
        } else {
            // The piece straddles the finish. For example, a.X 100, b.X 180 and xF 140 give solid
            // 100..140 and wavy 140..180.
            const TPoint f{xF, a.Y};
            out.solid.insert(out.solid.end(), {a, f});
            // In crossing mode the part past the finish is not added, and passed stays false.
            if (!crossingMode) {
                out.wavy.insert(out.wavy.end(), {f, b});
                passed = true;
            }
        }
    }
};

}  // namespace

TPointList BuildWorkPolyline(const TWorkShape& w, int smallLineSpace, int lineOffset) {
    TPointList pts;
    BuildWorkPolyline(w, smallLineSpace, lineOffset, pts);
    return pts;
}

void BuildWorkPolyline(const TWorkShape& w, int smallLineSpace, int lineOffset, TPointList& pts) {
    const TPoint a = w.start;
    pts.assign(1, a);
    // Without an end node the line is only the start point.
    if (!w.end) return;
    const TPoint b = *w.end;
    // The detour row lies offset * smallLineSpace from the start row: start y 200, offset 2 and
    // space 15 give 230.
    const int yd = a.Y + w.offset * smallLineSpace;
    // A detour is taken only when its row differs from the end node's row; otherwise the straight
    // or bent cases apply.
    if (w.offset != 0 && yd != b.Y) {
        pts.push_back({a.X, yd});
        pts.push_back({b.X, yd});
    } else if (a.X != b.X && a.Y != b.Y) {
        // Dummy works run vertically to the middle row, across, and then vertically to the end
        // node.
        if (w.dummy) {
            const int ym = (a.Y + b.Y) / 2;
            pts.push_back({a.X, ym});
            pts.push_back({b.X, ym});
        } else {
            pts.push_back(w.horizontalLine ? TPoint{a.X, b.Y} : TPoint{b.X, a.Y});
        }
    }
    pts.push_back(b);
    // Only bent or detoured lines are shifted; a straight two-point line stays on the node centres
    // even when it is vertical.
    if (pts.size() >= 3) {
        // Keep vertical legs beside the node circle's centre line, clear of other works' legs.
        if (pts[0].X == pts[1].X) {
            pts[0].X += lineOffset;
            pts[1].X += lineOffset;
        }
        const size_t n = pts.size();
        if (pts[n - 2].X == pts[n - 1].X) {
            // The leg into the end node shifts the opposite way from the leg out of the start
            // node.
            pts[n - 2].X -= lineOffset;
            pts[n - 1].X -= lineOffset;
        }
    }
}

void TrimWorkLine(TPointList& pts, int radii, int arrowWidth) {
    if (pts.size() < 2) return;
    TPoint& first = pts[0];
    const TPoint second = pts[1];
    // The start moves radii along the first segment's direction, onto the node circle.
    if (first.X == second.X) first.Y += sign(second.Y - first.Y) * radii;
    else first.X += sign(second.X - first.X) * radii;

    const size_t n = pts.size();
    TPoint& last = pts[n - 1];
    const TPoint prev = pts[n - 2];
    // The end comes back by the circle radius plus the arrowhead, but never past the previous
    // point. For example, last x 300, prev x 290 and back 14 give 290, a zero-length end rather
    // than a reversed one.
    const int back = arrowWidth + radii;
    if (last.X == prev.X) {
        if (last.Y > prev.Y) last.Y = std::max(last.Y - back, prev.Y);
        else if (last.Y < prev.Y) last.Y = std::min(last.Y + back, prev.Y);
    } else if (last.X > prev.X) {
        last.X = std::max(last.X - back, prev.X);
    } else {
        last.X = std::min(last.X + back, prev.X);
    }
}

int ArrowDirection(const TPointList& pts) {
    // With fewer than two points the direction is 0 (right).
    if (pts.size() < 2) return 0;
    const TPoint p = pts[pts.size() - 2], q = pts.back();
    if (p.Y == q.Y) return p.X < q.X ? 0 : 1;
    return p.Y < q.Y ? 2 : 3;
}

void ClassifySegments(const TWorkShape& w, const TPointList& pts, const TTimeScale& scale,
                      bool crossingMode, TWorkPieces& out) {
    out.solid.clear();
    out.dotted.clear();
    out.wavy.clear();
    if (pts.size() < 2) return;
    // For a dummy work every segment is dotted, vertical legs included.
    if (w.dummy) {
        for (size_t i = 0; i + 1 < pts.size(); ++i) out.dotted.insert(out.dotted.end(), {pts[i], pts[i + 1]});
        return;
    }
    const bool lagged = w.lag > 0;
    const int xF = scale.XOfTime(w.earlyFinish);
    const int xS = lagged ? scale.XOfTime(w.earlyStart) : 0;
    const auto& zones = scale.StretchZones();
    FinishSplit split{xF, crossingMode};
    // Scratch lists: a paint classifies every drawn work twice.
    static thread_local TPointList pieces, cut, next;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        TPoint a = pts[i], b = pts[i + 1];
        // Vertical legs are always solid; only horizontal segments are split by time.
        if (!isHorizontal(a, b)) {
            out.solid.insert(out.solid.end(), {a, b});
            continue;
        }
        // The part before the early start is lag and is drawn dotted. A segment ending at or
        // before xS is all lag; otherwise only a..xS is, and the rest continues from xS.
        if (lagged && a.X < xS) {
            if (b.X <= xS) {
                out.dotted.insert(out.dotted.end(), {a, b});
                continue;
            }
            const TPoint s{xS, a.Y};
            out.dotted.insert(out.dotted.end(), {a, s});
            a = s;
        }
        pieces.assign({a, b});
        // Stretch zones are skipped in crossing mode, so the solid pieces other works are cut
        // against stay unsplit.
        if (!crossingMode && !zones.empty()) {
            for (const TStretchZone& z : zones) {
                const TPoint za{z.x0, a.Y}, zb{z.x1, a.Y};
                next.clear();
                for (size_t k = 0; k + 1 < pieces.size(); k += 2) {
                    const TPoint pa = pieces[k], pb = pieces[k + 1];
                    // No overlap, or only a touching point, keeps the piece whole. Otherwise the
                    // shared part goes dotted and the uncovered pieces (none when the zone covers
                    // the piece) go on to the next zone. For example, piece 0..100 and zone 40..60
                    // give dotted 40..60 and pieces 0..40 and 60..100.
                    if (!CrossSegments(pa, pb, za, zb, cut) || cut.size() == 1) {
                        next.insert(next.end(), {pa, pb});
                        continue;
                    }
                    // The covered part is what the zone and the piece share.
                    const int lo = std::max(std::min(pa.X, pb.X), z.x0);
                    const int hi = std::min(std::max(pa.X, pb.X), z.x1);
                    out.dotted.insert(out.dotted.end(), {TPoint{lo, a.Y}, TPoint{hi, a.Y}});
                    next.insert(next.end(), cut.begin(), cut.end());
                }
                pieces.swap(next);
            }
        }
        for (size_t k = 0; k + 1 < pieces.size(); k += 2) split.add(pieces[k], pieces[k + 1], out);
    }
}

std::vector<TBridge> CutCrossings(TPointList& solid, const std::vector<const TPointList*>& others) {
    std::vector<TBridge> bridges;
    if (others.empty()) return bridges;
    // The pieces move into a queue that grows as cuts add tails; solid is rebuilt from the pieces
    // that survive.
    TPointList queue = std::move(solid);
    solid.clear();
    TPointList res;
    for (size_t k = 0; k + 1 < queue.size(); k += 2) {
        TPoint a = queue[k], b = queue[k + 1];
        bool dropped = false;
        for (const TPointList* other : others) {
            // a and b shrink as cuts apply, so each later piece in the other lists is tested
            // against the already shortened piece.
            for (size_t j = 0; j + 1 < other->size() && !dropped; j += 2) {
                const TPoint c = (*other)[j], d = (*other)[j + 1];
                if (!CrossSegments(a, b, c, d, res)) continue;
                // true with no points means the piece lies wholly on another and is dropped.
                if (res.empty()) {
                    dropped = true;
                } else if (res.size() == 1) {
                    const TPoint x = res[0];
                    // Meeting at an end point of either piece is a joint, not a crossing, so it
                    // gets no gap.
                    if (x == a || x == b || x == c || x == d) continue;
                    const bool vertical = a.X == b.X && a.Y != b.Y;
                    bridges.push_back({x, vertical});
                    const TPoint dir{sign(b.X - a.X), sign(b.Y - a.Y)};
                    const TPoint oldEnd = b, after{x.X + 5 * dir.X, x.Y + 5 * dir.Y};
                    // The piece now stops 5 pixels short of the crossing. For example, a (0, 10),
                    // b (100, 10) and a crossing at x 40 give the piece 0..35, the queued tail
                    // 45..100 and a bridge at (40, 10).
                    b = {x.X - 5 * dir.X, x.Y - 5 * dir.Y};
                    // A piece shorter than the gap has no tail: the one "after" it would run back
                    // over the crossing, longer than the piece, and be cut back into it for ever.
                    // Every tail is shorter than its piece, so the splitting ends.
                    auto squared = [](TPoint p, TPoint q) {
                        const int64_t dx = int64_t(p.X) - q.X, dy = int64_t(p.Y) - q.Y;
                        return dx * dx + dy * dy;
                    };
                    if (squared(after, oldEnd) < squared(a, oldEnd)) queue.insert(queue.end(), {after, oldEnd});
                } else {
                    // Collinear overlap that covers part of the piece: keep the first uncovered
                    // part and queue the second when there are two.
                    a = res[0];
                    b = res[1];
                    if (res.size() == 4) queue.insert(queue.end(), {res[2], res[3]});
                }
            }
            if (dropped) break;
        }
        if (!dropped) solid.insert(solid.end(), {a, b});
    }
    return bridges;
}

bool LineReachesEnd(const TWorkPieces& p, TPoint trimmedEnd) {
    // Any piece ending at the end counts: a crossing cut on an earlier piece appends its tail
    // after the piece that actually reaches the node.
    for (const TPointList* list : {&p.solid, &p.dotted, &p.wavy})
        for (size_t k = 1; k < list->size(); k += 2)
            if ((*list)[k] == trimmedEnd) return true;
    // With no piece ending at the end, a line that has no solid part but has both dotted and wavy
    // parts still counts.
    return p.solid.empty() && !p.dotted.empty() && !p.wavy.empty();
}

TRect PointsBox(const TPointList& pts) {
    if (pts.size() < 2) return {-1, -1, -1, -1};
    TRect r{pts[0].X, pts[0].Y, pts[0].X, pts[0].Y};
    for (const TPoint& p : pts) {
        r.Left = std::min(r.Left, p.X);
        r.Top = std::min(r.Top, p.Y);
        r.Right = std::max(r.Right, p.X);
        r.Bottom = std::max(r.Bottom, p.Y);
    }
    return r;
}

namespace {
// Strict comparisons: a corner lying on the other box's edge does not count.
bool cornerInside(const TRect& a, const TRect& b) {
    auto inside = [&b](int x, int y) {
        return x > b.Left && x < b.Right && y > b.Top && y < b.Bottom;
    };
    return inside(a.Left, a.Top) || inside(a.Right, a.Top) || inside(a.Left, a.Bottom) ||
           inside(a.Right, a.Bottom);
}
bool spansAcross(const TRect& a, const TRect& b) {
    // a spans b across while b spans a down: the plus-sign case, where no corner of either lies
    // inside the other.
    return a.Left <= b.Left && a.Right >= b.Right && b.Top <= a.Top && b.Bottom >= a.Bottom;
}
}  // namespace

bool BoxesOverlap(const TRect& a, const TRect& b) {
    return cornerInside(a, b) || cornerInside(b, a) || spansAcross(a, b) || spansAcross(b, a);
}

// The caption sits on the first segment when it is horizontal, otherwise on the second. Each end
// is pulled in by radii where it is the polyline's end at a node, and by keyLineWidth where it
// meets another segment.
std::optional<TRect> CaptionRect(const TPointList& pts, int radii, int keyLineWidth) {
    if (pts.size() < 2) return std::nullopt;
    size_t seg = 0;
    if (!isHorizontal(pts[0], pts[1])) {
        if (pts.size() < 3) return std::nullopt;
        seg = 1;
    }
    const TPoint s = pts[seg], e = pts[seg + 1];
    const int left = s.X + (seg == 0 ? radii : keyLineWidth);
    const int right = e.X - (seg + 1 == pts.size() - 1 ? radii : keyLineWidth);
    return TRect{left, s.Y, right, s.Y};
}
