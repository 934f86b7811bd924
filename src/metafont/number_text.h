// The text of the numbers the writer puts in its files: reals with exactly
// four decimals, rounded half away from zero on the exact binary value, and
// plain decimal integers.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "metafont/extended_real.h"
#include "system/limits.h"

namespace korvel {

// Appends v with four decimals. A negative value, minus zero included, keeps
// its "-" even when it rounds to zero. Every double is exactly an
// ExtendedReal and gives the same text as either.
void AppendReal(std::string& out, const ExtendedReal& v);
void AppendReal(std::string& out, double v);
// Writes the text of v at text, which has room for kMaxRealText
// characters (kMaxExtendedText for an ExtendedReal), and returns the end;
// the characters of that room past the end may be changed.
inline char* WriteReal(char* text, double v);
char* WriteReal(char* text, const ExtendedReal& v);
// WriteReal for the values of more than one digit before the point.
char* WriteOtherReal(char* text, double v);

void AppendInteger(std::string& out, int64_t v);
// Writes the digits of v (with "-" when negative) at text, which has room
// for 20 characters, and returns the end.
char* WriteInteger(char* text, int64_t v);

// Appends whole + fraction / 2^fractionBits (fraction below 2^fractionBits,
// at most 60 bits), with "-" when negative, exactly: every decimal it has,
// no trailing zeros, no "." for a whole number.
void AppendExactBinary(std::string& out, bool negative, uint64_t whole, uint64_t fraction, int fractionBits);

std::string RealText(const ExtendedReal& v);
std::string RealText(double v);

// The two digits of every number below 100, for writing digits in pairs.
inline constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Nearly every coordinate in u# has one digit before the point: its text is
// made here, where the writer's loop can take it in, the rest elsewhere.
inline char* WriteReal(char* text, double v) {
  if constexpr (std::endian::native == std::endian::little) {
    const auto bits = std::bit_cast<uint64_t>(v);
    const int biased = static_cast<int>(bits >> 52 & 0x7ff);
    if (biased < 1027) {  // below 16: not an infinity nor a NaN
      // round(|v| 10^4), half away from zero, exactly: 10^4 is 625 * 2^4,
      // the significand times 625 stays below 2^63, and below 2^-15 the
      // value rounds to 0. One bit is kept below the point to round with.
      uint64_t scaled = 0;
      if (biased >= 1008) {
        const uint64_t significand = (bits & ((uint64_t{1} << 52) - 1)) | uint64_t{1} << 52;
        scaled = ((significand * 625 >> (1070 - biased)) + 1) >> 1;
      }
      if (scaled < 100000) [[likely]] {
        *text = '-';
        text += bits >> 63;  // no branch: the signs of a file follow no pattern
        const auto small = static_cast<uint32_t>(scaled);
        const uint32_t digit = small / 10000, fraction = small - 10000 * digit;
        uint16_t high = 0, low = 0;
        std::memcpy(&high, &kDigitPairs[2 * (fraction / 100)], 2);
        std::memcpy(&low, &kDigitPairs[2 * (fraction % 100)], 2);
        // The six characters in one word; the last two bytes of the eight
        // are past the end.
        const uint64_t characters = ('0' + digit) | uint64_t{'.'} << 8 | uint64_t{high} << 16 | uint64_t{low} << 32;
        std::memcpy(text, &characters, 8);
        return text + 6;
      }
    }
  }
  return WriteOtherReal(text, v);
}

}  // namespace korvel
