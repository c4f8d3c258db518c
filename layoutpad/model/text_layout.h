#pragma once
// Where a text box puts its text: word-wrapped in the box's inner rectangle, aligned, then
// clipped to the box. Measuring is abstract so the rule can be checked without a screen.
#include <QString>

#include "types.h"

namespace layoutpad {

class TTextMeasurer {
public:
    virtual ~TTextMeasurer() = default;
    virtual int TextWidth(const QString& s) = 0;
    virtual int TextHeight(const QString& s) = 0;
    // The platform's calculate-rectangle text layout: keeps rc's left and top, sets its right
    // and bottom to the extent of s laid out with the given format.
    virtual void CalcRect(const QString& s, TRect& rc, unsigned format) = 0;
};

// Word break, edit-control line handling and the horizontal alignment (1 centre, 2 right).
unsigned TextBoxFormat(int horzAlign);

// Font size for measuring (halves away from zero) and for painting (halves to even); they
// differ only when size x zoom / 100 ends in exactly one half.
int MeasuringFontSize(int size, int zoom);
int PaintingFontSize(int size, int zoom);

// The text rectangle inside box (unrotated pixels). An empty text measures as one "字".
TRect LayOutTextRect(const TRect& box, bool showOutRect, int penWidth, const QString& text,
                     int horzAlign, int vertAlign, TTextMeasurer& m);

}  // namespace layoutpad
