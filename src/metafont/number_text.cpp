#include "metafont/number_text.h"

#include <array>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace korvel {
namespace {

static_assert(LDBL_MANT_DIG == 64, "the exact rounding takes a 64-bit significand");

using U128 = unsigned __int128;

// The two digits of every number below 100, for writing digits in pairs.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Writes the four digits of v, below 10000, leading zeros included.
char* FourDigits(char* text, uint32_t v) {
  std::memcpy(text, &kDigitPairs[2 * (v / 100)], 2);
  std::memcpy(text + 2, &kDigitPairs[2 * (v % 100)], 2);
  return text + 4;
}

// Writes the digits of v, below 10000, at text, which has room for four
// characters, and returns the end. Nearly every number of the two files is
// this short, and their lengths follow no pattern a branch could predict:
// the four digits are made at once and the leading zeros shifted out.
char* ShortDigits(char* text, uint32_t v) {
  if constexpr (std::endian::native != std::endian::little) return std::to_chars(text, text + 4, v).ptr;
  const int leadingZeros = (v < 1000) + (v < 100) + (v < 10);
  char digits[4];
  FourDigits(digits, v);
  uint32_t word = 0;
  std::memcpy(&word, digits, 4);
  word >>= 8 * leadingZeros;  // the first character is the lowest byte
  std::memcpy(text, &word, 4);
  return text + 4 - leadingZeros;
}

// Writes the decimal digits of v at text, which has room for 20 characters
// (40 beyond 64 bits), and returns the end.
char* UnsignedDigits(char* text, U128 v) {
  if (v < 10000) return ShortDigits(text, static_cast<uint32_t>(v));
  if (v <= UINT64_MAX) return std::to_chars(text, text + 20, static_cast<uint64_t>(v)).ptr;
  char digits[40];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
  } while (v != 0);
  while (n > 0) *text++ = digits[--n];
  return text;
}

// A finite non-negative long double as significand * 2^shift, exactly: the
// significand holds all 64 bits of the format.
void Decompose(long double magnitude, uint64_t& significand, int& shift) {
  int exponent = 0;
  const long double fraction = std::frexp(magnitude, &exponent);  // in [0.5, 1), or 0
  significand = static_cast<uint64_t>(std::ldexp(fraction, 64));
  shift = exponent - 64;
}

// The same for a finite double, from its bits: the one the writer uses for
// nearly every number, without extended arithmetic.
void Decompose(double magnitude, uint64_t& significand, int& shift) {
  uint64_t bits = 0;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int biased = static_cast<int>(bits >> 52 & 0x7ff);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  significand = biased == 0 ? fraction : fraction | uint64_t{1} << 52;
  shift = (biased == 0 ? 1 : biased) - 1023 - 52;  // subnormals: exponent 1 - bias
}

// round(significand * 2^shift * 10000), ties away from zero, when it fits
// in 128 bits.
bool ScaledMagnitude(uint64_t significand, int shift, U128& scaled) {
  U128 product = static_cast<U128>(significand) * 10000u;  // below 2^78
  if (shift >= 0) {
    if (shift > 128 - 78) return false;
    scaled = product << shift;
    return true;
  }
  int right = -shift;
  if (right >= 128) {
    scaled = 0;  // below 2^78 / 2^128: far less than one half
    return true;
  }
  // Keeping one bit below the point and adding one there rounds a half
  // upwards: the same as comparing the remainder with one half.
  scaled = ((product >> (right - 1)) + 1) >> 1;
  return true;
}

// round(significand * 2^shift * 10000) as ScaledMagnitude makes it, in 64
// bits, for a double's significand (below 2^53) and a shift from -67 to -5:
// nearly every value the files hold. 10000 is 625 * 2^4, and
// significand * 625 stays below 2^63.
bool NarrowScaledMagnitude(uint64_t significand, int shift, uint64_t& scaled) {
  const int right = -shift - 4;
  if (significand >= uint64_t{1} << 53 || right < 1 || right > 63) return false;
  scaled = ((significand * 625 >> (right - 1)) + 1) >> 1;
  return true;
}

// Writes scaled / 10000 with its four decimals.
template <typename Whole>
char* WriteScaled(char* text, Whole scaled) {
  text = UnsignedDigits(text, scaled / 10000);
  *text++ = '.';
  return FourDigits(text, static_cast<uint32_t>(scaled % 10000));
}

// Writes the text of v at text, which has room for capacity characters.
template <typename Real>
char* WriteRealText(char* text, size_t capacity, Real v) {
  const Real magnitude = std::fabs(v);
  *text = '-';
  text += std::signbit(v);  // no branch: the signs of a file follow no pattern
  uint64_t significand = 0;
  int shift = 0;
  if (std::isfinite(magnitude)) Decompose(magnitude, significand, shift);
  uint64_t narrow = 0;
  if (std::isfinite(magnitude) && NarrowScaledMagnitude(significand, shift, narrow)) return WriteScaled(text, narrow);
  U128 scaled = 0;
  if (!std::isfinite(magnitude) || !ScaledMagnitude(significand, shift, scaled)) {
    // Infinite, not a number, or an integer of more than 34 digits: the
    // exact digits with no fraction to round.
    return text + std::snprintf(text, capacity - 1, "%.4Lf", static_cast<long double>(magnitude));
  }
  // 128-bit division is a library call: 64 bits hold nearly every value.
  if (scaled <= UINT64_MAX) return WriteScaled(text, static_cast<uint64_t>(scaled));
  return WriteScaled(text, scaled);
}

}  // namespace

char* WriteReal(char* text, double v) { return WriteRealText(text, kMaxRealText, v); }

void AppendReal(std::string& out, long double v) {
  char text[kMaxExtendedText];
  out.append(text, static_cast<size_t>(WriteRealText(text, sizeof text, v) - text));
}

void AppendReal(std::string& out, double v) {
  char text[kMaxRealText];
  out.append(text, static_cast<size_t>(WriteReal(text, v) - text));
}

char* WriteInteger(char* text, int64_t v) {
  if (v <= -10000 || v >= 10000) return std::to_chars(text, text + 20, v).ptr;
  if (v < 0) *text++ = '-';
  return ShortDigits(text, static_cast<uint32_t>(v < 0 ? -v : v));
}

void AppendInteger(std::string& out, int64_t v) {
  char text[24];
  out.append(text, static_cast<size_t>(WriteInteger(text, v) - text));
}

std::string RealText(long double v) {
  std::string text;
  AppendReal(text, v);
  return text;
}

std::string RealText(double v) {
  std::string text;
  AppendReal(text, v);
  return text;
}

void AppendExactBinary(std::string& out, __int128 numerator, int fractionBits) {
  unsigned __int128 magnitude = numerator < 0 ? -static_cast<unsigned __int128>(numerator)
                                              : static_cast<unsigned __int128>(numerator);
  unsigned __int128 mask = (static_cast<unsigned __int128>(1) << fractionBits) - 1;
  unsigned __int128 whole = magnitude >> fractionBits;
  unsigned __int128 fraction = magnitude & mask;
  if (numerator < 0) out.push_back('-');
  char digits[40];
  out.append(digits, static_cast<size_t>(UnsignedDigits(digits, whole) - digits));
  if (fraction == 0) return;
  out.push_back('.');
  while (fraction != 0) {
    fraction *= 10;
    out.push_back(static_cast<char>('0' + static_cast<int>(fraction >> fractionBits)));
    fraction &= mask;
  }
}

}  // namespace korvel
