#include "extended.h"

#include <bit>
#include <cstring>

namespace streams {
namespace {

constexpr int kBias80 = 16383;

struct Unpacked {
    bool negative = false;
    bool isZero = false;
    bool isInf = false;
    bool isNan = false;
    int exponent = 0;       // unbiased, of the leading significand bit
    uint64_t significand = 0;  // normalized: bit 63 set (unless zero/inf/nan)
};

Unpacked unpack(const Extended80& b) {
    uint64_t mant = 0;
    for (int i = 7; i >= 0; --i) mant = (mant << 8) | b[i];
    const unsigned se = b[8] | (unsigned(b[9]) << 8);
    Unpacked u;
    u.negative = (se & 0x8000) != 0;
    const int exp = int(se & 0x7FFF);
    if (exp == 0x7FFF) {
        // Infinity when the fraction below the integer bit is zero; anything else is a NaN.
        if ((mant << 1) == 0) u.isInf = true; else u.isNan = true;
        u.significand = mant;
        return u;
    }
    if (mant == 0) {
        u.isZero = true;
        return u;
    }
    // Denormals and unnormals: exponent 0 counts as 1, and the integer bit may be clear.
    const int lz = std::countl_zero(mant);
    u.significand = mant << lz;
    u.exponent = (exp == 0 ? 1 : exp) - kBias80 - lz;
    return u;
}

// Rounds a normalized significand to an IEEE binary format with `fracBits` stored fraction bits
// and exponent bias `bias`; returns the bit pattern without the sign.
uint64_t roundTo(const Unpacked& u, int fracBits, int bias) {
    const int maxExp = bias;          // largest unbiased exponent of a finite value
    const int minExp = 1 - bias;      // smallest normal exponent
    const uint64_t infBits = uint64_t((2 * bias + 1)) << fracBits;
    if (u.isZero) return 0;
    if (u.isInf) return infBits;
    if (u.isNan) return infBits | (uint64_t(1) << (fracBits - 1)) | ((u.significand << 1) >> (64 - fracBits));
    int e = u.exponent;
    if (e > maxExp) return infBits;
    // Bits of the significand kept: fracBits + 1 for a normal, fewer for a subnormal.
    int shift = 63 - fracBits;
    if (e < minExp) shift += minExp - e;
    uint64_t kept;
    bool roundUp;
    if (shift >= 65) {
        return 0;
    } else if (shift == 64) {
        kept = 0;
        const uint64_t half = uint64_t(1) << 63;
        roundUp = u.significand > half;  // exactly half rounds to the even zero
    } else {
        kept = u.significand >> shift;
        const uint64_t rest = u.significand & ((uint64_t(1) << shift) - 1);
        const uint64_t half = uint64_t(1) << (shift - 1);
        roundUp = rest > half || (rest == half && (kept & 1));
    }
    if (roundUp) ++kept;
    if (e < minExp) {
        // Subnormal: the pattern is the kept bits; rounding up into the hidden bit gives the
        // smallest normal, which the same pattern already encodes.
        return kept;
    }
    if (kept >> (fracBits + 1)) {  // rounding carried out of the significand
        kept >>= 1;
        ++e;
        if (e > maxExp) return infBits;
    }
    return (uint64_t(e + bias) << fracBits) | (kept & ((uint64_t(1) << fracBits) - 1));
}

}  // namespace

Extended80 toExtended(double value) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const int exp = int((bits >> 52) & 0x7FF);
    const uint64_t frac = bits & ((uint64_t(1) << 52) - 1);
    uint64_t mant = 0;
    int exp80 = 0;
    if (exp == 0x7FF) {
        exp80 = 0x7FFF;
        mant = (uint64_t(1) << 63) | (frac << 11);
    } else if (exp == 0) {
        if (frac != 0) {  // a double subnormal is a normal extended
            const int lz = std::countl_zero(frac);
            mant = frac << lz;
            exp80 = (1 - 1023) - (lz - 11) + kBias80;
        }
    } else {
        mant = (uint64_t(1) << 63) | (frac << 11);
        exp80 = exp - 1023 + kBias80;
    }
    Extended80 out{};
    for (int i = 0; i < 8; ++i) out[i] = uint8_t(mant >> (8 * i));
    const unsigned se = unsigned(exp80) | (negative ? 0x8000u : 0u);
    out[8] = uint8_t(se);
    out[9] = uint8_t(se >> 8);
    return out;
}

double extendedToDouble(const Extended80& bytes) {
    const Unpacked u = unpack(bytes);
    const uint64_t bits = roundTo(u, 52, 1023) | (u.negative ? uint64_t(1) << 63 : 0);
    return std::bit_cast<double>(bits);
}

float extendedToSingle(const Extended80& bytes) {
    const Unpacked u = unpack(bytes);
    const uint32_t bits = uint32_t(roundTo(u, 23, 127)) | (u.negative ? 0x80000000u : 0u);
    return std::bit_cast<float>(bits);
}

}  // namespace streams
