/*
 * Implements the pen, brush and font value types. Each setter made by SETTER returns without
 * notifying when the value is unchanged; otherwise it stores the value and fires OnChange through
 * changed. Each Assign copies the fields it compares and fires once.
 */
#include "graphics.h"

#include "rounding.h"

#define SETTER(Class, Name, Type, field) \
    void Class::Set##Name(Type v) {      \
        if (field == v) return;          \
        field = v;                       \
        changed();                       \
    }

// OnChange may be empty, and changed then does nothing.
void TPen::changed() { if (OnChange) OnChange(); }
SETTER(TPen, Color, TColor, color_)
SETTER(TPen, Width, int, width_)
SETTER(TPen, Style, TPenStyle, style_)
SETTER(TPen, Mode, TPenMode, mode_)
void TPen::Assign(const TPen& o) {
    if (*this == o) return;
    color_ = o.color_;
    width_ = o.width_;
    style_ = o.style_;
    mode_ = o.mode_;
    changed();
}
bool TPen::operator==(const TPen& o) const {
    return color_ == o.color_ && width_ == o.width_ && style_ == o.style_ && mode_ == o.mode_;
}

void TBrush::changed() { if (OnChange) OnChange(); }
void TBrush::SetColor(TColor v) {
    // Setting the same colour on a clear brush still goes through, turning the brush solid and
    // notifying once.
    if (color_ == v && style_ != bsClear) return;
    color_ = v;
    if (style_ == bsClear) style_ = bsSolid;
    changed();
}
SETTER(TBrush, Style, TBrushStyle, style_)
void TBrush::Assign(const TBrush& o) {
    if (*this == o) return;
    color_ = o.color_;
    style_ = o.style_;
    changed();
}
bool TBrush::operator==(const TBrush& o) const {
    return color_ == o.color_ && style_ == o.style_;
}

// The default height comes from size 9 through the same conversion that Size and SetSize use.
TFont::TFont() : name_(QStringLiteral("宋体")), height_(platform::fontHeightFromSize(9)) {}
void TFont::changed() { if (OnChange) OnChange(); }
int TFont::Size() const { return platform::fontSizeFromHeight(height_); }
void TFont::SetSize(int v) { SetHeight(platform::fontHeightFromSize(v)); }
SETTER(TFont, Name, const QString&, name_)
SETTER(TFont, Height, int, height_)
SETTER(TFont, Color, TColor, color_)
SETTER(TFont, Style, TFontStyles, style_)
SETTER(TFont, Charset, uint8_t, charset_)
SETTER(TFont, Pitch, TFontPitch, pitch_)
SETTER(TFont, Escapement, int, escapement_)
void TFont::Assign(const TFont& o) {
    // Escapement is neither compared nor copied, so assigning a font keeps the target's rotation
    // and fires nothing when only the escapement differs.
    if (name_ == o.name_ && height_ == o.height_ && color_ == o.color_ && style_ == o.style_ &&
        charset_ == o.charset_ && pitch_ == o.pitch_)
        return;
    name_ = o.name_;
    height_ = o.height_;
    color_ = o.color_;
    style_ = o.style_;
    charset_ = o.charset_;
    pitch_ = o.pitch_;
    changed();
}
bool TFont::operator==(const TFont& o) const {
    return name_ == o.name_ && height_ == o.height_ && color_ == o.color_ && style_ == o.style_ &&
           charset_ == o.charset_ && pitch_ == o.pitch_ && escapement_ == o.escapement_;
}
