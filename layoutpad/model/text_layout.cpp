#include "text_layout.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "canvas.h"
#include "rounding.h"

namespace layoutpad {

unsigned TextBoxFormat(int horzAlign) {
    unsigned f = DT_WORDBREAK | DT_EDITCONTROL;
    if (horzAlign == 1)
        f |= DT_CENTER;
    else if (horzAlign == 2)
        f |= DT_RIGHT;
    return f;
}

int MeasuringFontSize(int size, int zoom) { return MulDiv(size, zoom, 100); }

int PaintingFontSize(int size, int zoom) {
    return static_cast<int>(Round(double(size) * zoom / 100.0));
}

TRect LayOutTextRect(const TRect& box, bool showOutRect, int penWidth, const QString& text,
                     int horzAlign, int vertAlign, TTextMeasurer& m) {
    // A box reaching past half the int range each way is cut there, far beyond any view, so
    // the sizes and centres of its layout (and of the drawing that follows it) fit an int.
    constexpr int kReach = INT_MAX / 2;
    auto cut = [](int64_t v) { return int(std::clamp<int64_t>(v, -kReach, kReach)); };
    TRect r = box;
    if (showOutRect) r = r.Inflated(-cut(penWidth), -cut(penWidth));
    r = TRect(cut(r.Left), cut(r.Top), cut(r.Right), cut(r.Bottom));
    TRect t = r;
    t.Bottom = 65535;
    const QString s = text.isEmpty() ? QStringLiteral("字") : text;
    const int aWidth = m.TextWidth(QStringLiteral("A"));
    if (t.Width() < aWidth) t.Right = t.Left + aWidth;
    m.CalcRect(s, t, DT_CALCRECT | TextBoxFormat(horzAlign));
    // The empty line after a closing line break counts.
    if (s.size() >= 2 && s.endsWith(QStringLiteral("\r\n"))) t.Bottom += m.TextHeight(QStringLiteral("A"));

    if (vertAlign == 1)
        t = t.Offset(0, (r.Bottom - t.Bottom) / 2);
    else if (vertAlign == 2)
        t = t.Offset(0, r.Bottom - t.Bottom);
    if (horzAlign == 1) {
        t = t.Offset((r.Right - t.Right) / 2, 0);
    } else if (horzAlign == 2) {
        t.Left = r.Left;
        t.Right = r.Right;
    }
    t.Left = std::max(t.Left, r.Left);
    t.Top = std::max(t.Top, r.Top);
    t.Right = std::min(t.Right, r.Right);
    t.Bottom = std::min(t.Bottom, r.Bottom);
    return t;
}

}  // namespace layoutpad
