#pragma once
// Pure geometry of the point-chain shapes: the pieces and labels of a labelled line, the tick
// marks of an enclosure wall, and the clean-up of a finished chain. All in canvas pixels
// except RemoveRepeatedPoints, which works on any points.
#include <span>
#include <vector>

#include "types.h"

namespace layoutpad {

struct TLineSegment {
    TPoint From;
    TPoint To;
    friend bool operator==(const TLineSegment&, const TLineSegment&) = default;
};

struct TPlacedLabel {
    TPoint Origin;   // where the text is drawn (its upper left before rotation)
    int Escapement;  // tenths of a degree, counter-clockwise
    friend bool operator==(const TPlacedLabel&, const TPlacedLabel&) = default;
};

struct TLabelledLineLayout {
    std::vector<TLineSegment> Pieces;
    std::vector<TPlacedLabel> Labels;
};

// Line pieces of PieceLength pixels alternate with the label (TextWidth x TextHeight), measured
// continuously along the chain; a label that would not end before the chain does is left out.
// With `visible`, only the pieces and labels whose ink (lines of penWidth) can reach that
// rectangle are made, the others keeping their places, so a line far longer than the view
// costs what the view shows.
TLabelledLineLayout LayOutLabelledPolyline(std::span<const TPoint> q, int textWidth,
                                           int textHeight, int pieceLength,
                                           const TRect* visible = nullptr, int penWidth = 0);

// A tick every Spacing pixels along the chain, square to its segment on the left of the
// direction of travel, penWidth + Length pixels long.
// With `visible`, only the ticks whose ink (a pen of penWidth) can reach that rectangle are
// made, the others keeping their places, so a wall far longer than the view costs what the
// view shows and every tick that can touch it is drawn exactly once.
std::vector<TLineSegment> WallTicks(std::span<const TPoint> q, int spacing, int length,
                                    int penWidth, const TRect* visible = nullptr);

// Drops every point equal to the last point kept; returns the new count.
int RemoveRepeatedPoints(std::span<TPoint> points);

}  // namespace layoutpad
