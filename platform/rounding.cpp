/*
 * Integer scaling with the platform's rounding and overflow answers, plus the screen resolution
 * that turns point sizes into font heights.
 */
#include "rounding.h"

#include <cstdint>
#include <cstdlib>

int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const int64_t num = static_cast<int64_t>(a) * b;
    const bool negative = (num < 0) != (c < 0);
    const int64_t an = std::llabs(num);
    const int64_t ac = std::llabs(static_cast<int64_t>(c));
    // Worked example: MulDiv(10, 96, 72) is 960/72 = 13.33, giving 13; MulDiv(3, 1, 2) is (3+1)/2,
    // giving 2.
    const int64_t q = (an + ac / 2) / ac;  // halves away from zero
    if (q > INT32_MAX) return -1;  // the platform's answer to an overflow
    return static_cast<int>(negative ? -q : q);
}

namespace platform {
namespace {
int g_ppi = 96;
}
int screenPixelsPerInch() { return g_ppi; }
void setScreenPixelsPerInch(int ppi) { g_ppi = ppi > 0 ? ppi : 96; }
int fontHeightFromSize(int size) { return -MulDiv(size, g_ppi, 72); }
int fontSizeFromHeight(int height) {
    // INT32_MIN cannot be negated as an int, so it gives -1 directly.
    return height == INT32_MIN ? -1 : MulDiv(-height, 72, g_ppi);
}
}  // namespace platform
