#pragma once
// The platform's number rules: Round is nearest with ties to even, Trunc and integer
// division chop toward zero, MulDiv rounds halves away from zero.
#include <cmath>
#include <cstdint>

inline int64_t Round(double v) { return static_cast<int64_t>(std::nearbyint(v)); }
inline int64_t Trunc(double v) { return static_cast<int64_t>(std::trunc(v)); }

// MulDiv(a, b, c) = a*b/c with a 64-bit intermediate, halves away from zero; c == 0 gives -1.
int MulDiv(int a, int b, int c);

// Single precision where the design stores Single: compute in double, round to float.
inline float ToSingle(double v) { return static_cast<float>(v); }

namespace platform {
// Screen resolution used by every model computation; 96 unless a test injects another.
int screenPixelsPerInch();
void setScreenPixelsPerInch(int ppi);
// Font height for a point size at the screen resolution: -MulDiv(size, ppi, 72).
int fontHeightFromSize(int size);
// Point size for a font height: MulDiv(-height, 72, ppi).
int fontSizeFromHeight(int height);
}  // namespace platform
