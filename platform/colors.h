#pragma once
// Colours are 32-bit 0x00BBGGRR values; 0x80000000 + n is system colour n.
#include <QColor>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>

using TColor = int32_t;

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000,
                 clOlive = 0x008080, clNavy = 0x800000, clPurple = 0x800080,
                 clTeal = 0x808000, clGray = 0x808080, clSilver = 0xC0C0C0, clRed = 0x0000FF,
                 clLime = 0x00FF00, clYellow = 0x00FFFF, clBlue = 0xFF0000,
                 clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF,
                 clLtGray = clSilver, clDkGray = clGray;

constexpr TColor kSystemColorBase = static_cast<TColor>(0x80000000u);
constexpr TColor clScrollBar = kSystemColorBase + 0, clBackground = kSystemColorBase + 1,
                 clActiveCaption = kSystemColorBase + 2, clInactiveCaption = kSystemColorBase + 3,
                 clMenu = kSystemColorBase + 4, clWindow = kSystemColorBase + 5,
                 clWindowFrame = kSystemColorBase + 6, clMenuText = kSystemColorBase + 7,
                 clWindowText = kSystemColorBase + 8, clCaptionText = kSystemColorBase + 9,
                 clActiveBorder = kSystemColorBase + 10, clInactiveBorder = kSystemColorBase + 11,
                 clAppWorkSpace = kSystemColorBase + 12, clHighlight = kSystemColorBase + 13,
                 clHighlightText = kSystemColorBase + 14, clBtnFace = kSystemColorBase + 15,
                 clBtnShadow = kSystemColorBase + 16, clGrayText = kSystemColorBase + 17,
                 clBtnText = kSystemColorBase + 18, clInactiveCaptionText = kSystemColorBase + 19,
                 clBtnHighlight = kSystemColorBase + 20, cl3DDkShadow = kSystemColorBase + 21,
                 cl3DLight = kSystemColorBase + 22, clInfoText = kSystemColorBase + 23,
                 clInfoBk = kSystemColorBase + 24;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

struct ColorName {
    const char* name;
    TColor value;
};
// The 42 named colours in the platform's order (first match wins when writing a name).
std::span<const ColorName> colorNames();
std::optional<TColor> colorFromName(const QString& name);  // case-insensitive
std::optional<QString> nameFromColor(TColor c);

// Resolves system colours through a fixed table (never the desktop's theme), so drawings
// and tests do not depend on the machine. 0x00BBGGRR -> opaque QColor.
uint32_t ColorToRGB(TColor c);
QColor toQColor(TColor c);
TColor fromQColor(const QColor& c);
