#pragma once
// Pen, brush and font as the platform has them: plain values with a change notification.
// Setters compare first; an unchanged value fires nothing.
#include <QString>
#include <cstdint>
#include <functional>

#include "colors.h"

enum TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode : uint8_t {
    pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
    pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};
enum TBrushStyle : uint8_t {
    bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross
};
enum TFontPitch : uint8_t { fpDefault, fpVariable, fpFixed };
// Font style bits in the platform's set order.
enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;

constexpr uint8_t ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, GB2312_CHARSET = 134;

using TNotifyEvent = std::function<void()>;

class TPen {
public:
    TColor Color() const { return color_; }
    int Width() const { return width_; }
    TPenStyle Style() const { return style_; }
    TPenMode Mode() const { return mode_; }
    void SetColor(TColor v);
    void SetWidth(int v);
    void SetStyle(TPenStyle v);
    void SetMode(TPenMode v);
    void Assign(const TPen& o);  // copies colour, width, style and mode; fires once if changed
    bool operator==(const TPen& o) const;
    TNotifyEvent OnChange;

private:
    void changed();
    TColor color_ = clBlack;
    int width_ = 1;
    TPenStyle style_ = psSolid;
    TPenMode mode_ = pmCopy;
};

class TBrush {
public:
    TColor Color() const { return color_; }
    TBrushStyle Style() const { return style_; }
    void SetColor(TColor v);  // a colour on a clear brush makes it solid, as the platform does
    void SetStyle(TBrushStyle v);
    void Assign(const TBrush& o);
    bool operator==(const TBrush& o) const;
    TNotifyEvent OnChange;

private:
    void changed();
    TColor color_ = clWhite;
    TBrushStyle style_ = bsSolid;
};

// Size and Height are two views of one value: Height = -MulDiv(Size, ppi, 72).
// Escapement (tenths of a degree, counter-clockwise) stands for the logical font's
// escapement and orientation of a rotated font handle.
class TFont {
public:
    TFont();
    QString Name() const { return name_; }
    int Size() const;
    int Height() const { return height_; }
    TColor Color() const { return color_; }
    TFontStyles Style() const { return style_; }
    uint8_t Charset() const { return charset_; }
    TFontPitch Pitch() const { return pitch_; }
    int Escapement() const { return escapement_; }
    void SetName(const QString& v);
    void SetSize(int v);
    void SetHeight(int v);
    void SetColor(TColor v);
    void SetStyle(TFontStyles v);
    void SetCharset(uint8_t v);
    void SetPitch(TFontPitch v);
    void SetEscapement(int tenthsOfDegree);
    void Assign(const TFont& o);  // copies everything but the escapement, as the platform's
    bool operator==(const TFont& o) const;
    TNotifyEvent OnChange;

private:
    void changed();
    QString name_;
    int height_;
    TColor color_ = clWindowText;
    TFontStyles style_ = 0;
    uint8_t charset_ = DEFAULT_CHARSET;
    TFontPitch pitch_ = fpDefault;
    int escapement_ = 0;
};
