#pragma once
// The part of a line's height that a font asks for beyond Qt's own figures.
#include <QFont>

namespace wp {

struct TypoLineMetrics {
    bool typographic = false;  // the font asks for its typographic metrics (OS/2 USE_TYPO_METRICS)
    double ascent = 0;         // typographic ascender plus line gap, in the font's pixels
    double descent = 0;        // typographic descender, positive
};

// Read once per font and size; `font` is resolved for the layout device, whose resolution
// must be the same for every call.
TypoLineMetrics typoLineMetrics(const QFont& font);

}  // namespace wp
