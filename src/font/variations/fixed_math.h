// The arithmetic of font variations: 16.16 fixed point with the roundings
// FreeType uses, so that a varied point comes out in whole units exactly
// where FreeType's does.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace korvel {

using Fixed = int64_t;  // 16.16; kept in 64 bits so that sums of deltas never wrap

constexpr Fixed kFixedOne = 0x10000;

// a * b / 2^16, rounded half away from zero.
inline Fixed MulFix(Fixed a, Fixed b) {
  const int64_t product = a * b;
  const int64_t magnitude = (std::llabs(product) + 0x8000) >> 16;
  return product < 0 ? -magnitude : magnitude;
}

// a * b / c, rounded half away from zero; 0 when c is 0.
inline Fixed MulDiv(Fixed a, Fixed b, Fixed c) {
  if (c == 0) return 0;
  const bool negative = ((a < 0) != (b < 0)) != (c < 0);
  const int64_t magnitude = (std::llabs(a) * std::llabs(b) + std::llabs(c) / 2) / std::llabs(c);
  return negative ? -magnitude : magnitude;
}

// a / b in 16.16, rounded half away from zero; 0 when b is 0.
inline Fixed DivFix(Fixed a, Fixed b) { return MulDiv(a, kFixedOne, b); }

// The whole number nearest to a 16.16 value, halves rounded up.
inline int64_t RoundFixed(Fixed v) { return (v + 0x8000) >> 16; }

inline Fixed FixedOfF2Dot14(int32_t v) { return Fixed{v} * 4; }

}  // namespace korvel
