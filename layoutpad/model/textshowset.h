#pragma once
// A text style: a font with horizontal and vertical alignment (0 left/top, 1 centre, 2 right/bottom).
#include "graphics.h"

namespace layoutpad {

class TTextShowSet {
public:
    TTextShowSet();
    TTextShowSet(const TTextShowSet&) = delete;
    TTextShowSet& operator=(const TTextShowSet&) = delete;

    TFont Font;
    short VertAlign() const { return vertAlign_; }
    short HorzAlign() const { return horzAlign_; }
    void SetVertAlign(short v);
    void SetHorzAlign(short v);
    // Copies the font and both alignments; fires nothing.
    void Assign(const TTextShowSet& source);
    TNotifyEvent OnChange;

private:
    short vertAlign_ = 0;
    short horzAlign_ = 0;
};

}  // namespace layoutpad
