#pragma once
// x87 80-bit extended floats, as component streams store every real: 64-bit significand with an
// explicit integer bit, 15-bit biased exponent, sign. Converted by bit arithmetic so the bytes
// do not depend on the compiler's long double.
#include <array>
#include <cstdint>

namespace streams {

using Extended80 = std::array<uint8_t, 10>;

// Exact: every double (and so every single) has an 80-bit form.
Extended80 toExtended(double value);
// Rounded to nearest, ties to even, straight from the 80-bit value (no double rounding for
// singles); out-of-range values become infinities or zeros as the FPU would give them.
double extendedToDouble(const Extended80& bytes);
float extendedToSingle(const Extended80& bytes);

}  // namespace streams
