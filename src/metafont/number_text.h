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

// Writes scaled / 10^4, below 10, with its four decimals, after a "-" when
// negative is 1; text has room for 9 characters. Nearly every coordinate in
// u# has one digit before the point: its text is made here, where the
// writer's loop can take it in, the rest elsewhere.
inline char* WriteTenThousandths(char* text, uint64_t negative, uint32_t scaled) {
  *text = '-';
  text += negative;  // no branch: the signs of a file follow no pattern
  const uint32_t digit = scaled / 10000, fraction = scaled - 10000 * digit;
  if constexpr (std::endian::native != std::endian::little) {
    text[0] = static_cast<char>('0' + digit);
    text[1] = '.';
    std::memcpy(text + 2, &kDigitPairs[2 * (fraction / 100)], 2);
    std::memcpy(text + 4, &kDigitPairs[2 * (fraction % 100)], 2);
    return text + 6;
  }
  uint16_t high = 0, low = 0;
  std::memcpy(&high, &kDigitPairs[2 * (fraction / 100)], 2);
  std::memcpy(&low, &kDigitPairs[2 * (fraction % 100)], 2);
  // The six characters in one word; the last two bytes of the eight are
  // past the end.
  const uint64_t characters = ('0' + digit) | uint64_t{'.'} << 8 | uint64_t{high} << 16 | uint64_t{low} << 32;
  std::memcpy(text, &characters, 8);
  return text + 6;
}

// The eight digits of whole * 10^4 + fraction (each below 10^4) in the
// bytes of a word, the first digit in the lowest byte, as numbers 0 to 9:
// both halves are split into pairs of digits and the pairs into digits, all
// in one register.
inline uint64_t EightDigits(uint32_t whole, uint32_t fraction) {
  const uint64_t quads = whole | uint64_t{fraction} << 32;
  // v / 100 in each 32-bit half: 10486 / 2^20 for every v below 10^4.
  const uint64_t hundreds = (quads * 10486 >> 20) & 0x0000007f0000007f;
  const uint64_t pairs = hundreds | (quads - 100 * hundreds) << 16;
  // v / 10 in each 16-bit quarter: 103 / 2^10 for every v below 100.
  const uint64_t tens = (pairs * 103 >> 10) & 0x000f000f000f000f;
  return tens | (pairs - 10 * tens) << 8;
}

// WriteTenThousandths of a, a comma and WriteTenThousandths of b: the
// fractions of both are split into digits at once. text has room for 17
// characters.
inline char* WriteTenThousandthsPair(char* text, uint64_t aNegative, uint32_t a, uint64_t bNegative, uint32_t b) {
  if constexpr (std::endian::native != std::endian::little) {
    text = WriteTenThousandths(text, aNegative, a);
    *text++ = ',';
    return WriteTenThousandths(text, bNegative, b);
  }
  const uint32_t aDigit = a / 10000, bDigit = b / 10000;
  const uint64_t fractions = EightDigits(a - 10000 * aDigit, b - 10000 * bDigit) + 0x3030303030303030;
  // "d.dddd," and "d.dddd", each in a word.
  const uint64_t aText = ('0' + aDigit) | uint64_t{'.'} << 8 | (fractions & 0xffffffff) << 16 | uint64_t{','} << 48;
  const uint64_t bText = ('0' + bDigit) | uint64_t{'.'} << 8 | (fractions >> 32) << 16;
  *text = '-';
  text += aNegative;
  std::memcpy(text, &aText, 8);
  text += 7;
  *text = '-';
  text += bNegative;
  std::memcpy(text, &bText, 8);
  return text + 6;
}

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
      if (scaled < 100000) [[likely]] return WriteTenThousandths(text, bits >> 63, static_cast<uint32_t>(scaled));
    }
  }
  return WriteOtherReal(text, v);
}

}  // namespace korvel
