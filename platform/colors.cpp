/*
 * Gives names and RGB values to the platform's colour codes. One table of 42 name/value pairs
 * serves both lookups by linear scan, and a second table of 31 entries resolves system colours.
 * ColorToRGB is the single resolver: toQColor builds on it, and fromQColor packs a QColor back
 * into 0x00BBGGRR, dropping alpha.
 */
#include "colors.h"

#include <array>

namespace {
// The 16 plain colours, then the 25 system colours with indexes 0..24, then clNone; nameFromColor
// returns the first entry whose value matches.
constexpr std::array<ColorName, 42> kNames{{
    {"clBlack", clBlack}, {"clMaroon", clMaroon}, {"clGreen", clGreen}, {"clOlive", clOlive},
    {"clNavy", clNavy}, {"clPurple", clPurple}, {"clTeal", clTeal}, {"clGray", clGray},
    {"clSilver", clSilver}, {"clRed", clRed}, {"clLime", clLime}, {"clYellow", clYellow},
    {"clBlue", clBlue}, {"clFuchsia", clFuchsia}, {"clAqua", clAqua}, {"clWhite", clWhite},
    {"clScrollBar", clScrollBar}, {"clBackground", clBackground},
    {"clActiveCaption", clActiveCaption}, {"clInactiveCaption", clInactiveCaption},
    {"clMenu", clMenu}, {"clWindow", clWindow}, {"clWindowFrame", clWindowFrame},
    {"clMenuText", clMenuText}, {"clWindowText", clWindowText},
    {"clCaptionText", clCaptionText}, {"clActiveBorder", clActiveBorder},
    {"clInactiveBorder", clInactiveBorder}, {"clAppWorkSpace", clAppWorkSpace},
    {"clHighlight", clHighlight}, {"clHighlightText", clHighlightText},
    {"clBtnFace", clBtnFace}, {"clBtnShadow", clBtnShadow}, {"clGrayText", clGrayText},
    {"clBtnText", clBtnText}, {"clInactiveCaptionText", clInactiveCaptionText},
    {"clBtnHighlight", clBtnHighlight}, {"cl3DDkShadow", cl3DDkShadow},
    {"cl3DLight", cl3DLight}, {"clInfoText", clInfoText}, {"clInfoBk", clInfoBk},
    {"clNone", clNone},
}};

// Classic Windows system colours (0x00BBGGRR), indexes 0..30.
constexpr std::array<uint32_t, 31> kSystemRgb{{
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464,
    0x000000, 0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xFF9933, 0xFFFFFF,
    0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3,
    0x000000, 0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0,
}};
}  // namespace

std::span<const ColorName> colorNames() { return kNames; }

// Matching ignores case, so "CLRED" gives clRed; an unknown name gives nullopt.
std::optional<TColor> colorFromName(const QString& name) {
    for (const auto& n : kNames)
        if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) return n.value;
    return std::nullopt;
}

std::optional<QString> nameFromColor(TColor c) {
    for (const auto& n : kNames)
        if (n.value == c) return QString::fromLatin1(n.name);
    return std::nullopt;
}

// A top byte of 0x80 marks a system colour, and its low byte is the index. For example, clBtnFace
// (0x8000000F) reads kSystemRgb[15], while an index of 31 or more gives 0.
uint32_t ColorToRGB(TColor c) {
    if ((static_cast<uint32_t>(c) & 0xFF000000u) == 0x80000000u) {
        const uint32_t idx = static_cast<uint32_t>(c) & 0xFFu;
        return idx < kSystemRgb.size() ? kSystemRgb[idx] : 0;
    }
    // clNone resolves to white; every other value keeps only its low 24 bits, so clDefault
    // (0x20000000) gives 0.
    if (c == clNone) return 0xFFFFFF;
    return static_cast<uint32_t>(c) & 0x00FFFFFFu;
}

QColor toQColor(TColor c) {
    const uint32_t v = ColorToRGB(c);
    // Red sits in the low byte, so 0x0000FF (clRed) unpacks to QColor(255, 0, 0).
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

TColor fromQColor(const QColor& c) {
    // Alpha is dropped, and the result always has a zero top byte, so it never reads as a system
    // colour.
    return static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16));
}
