/*
 * Holds a text style's font and its two alignments. Each alignment setter fires OnChange only when
 * the value really changes, while Assign copies all three without firing anything.
 */
#include "textshowset.h"

namespace layoutpad {

TTextShowSet::TTextShowSet() {
    Font.SetName(QStringLiteral("宋体"));
    Font.SetSize(12);
    Font.SetColor(clBlack);
}

void TTextShowSet::SetVertAlign(short v) {
    if (v == vertAlign_) return;
    vertAlign_ = v;
    if (OnChange) OnChange();
}

void TTextShowSet::SetHorzAlign(short v) {
    if (v == horzAlign_) return;
    horzAlign_ = v;
    if (OnChange) OnChange();
}

void TTextShowSet::Assign(const TTextShowSet& source) {
    Font.Assign(source.Font);
    vertAlign_ = source.vertAlign_;
    horzAlign_ = source.horzAlign_;
}

}  // namespace layoutpad
