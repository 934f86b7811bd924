#include "metafont/number_text.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace korvel {
namespace {

static_assert(LDBL_MANT_DIG == 64, "the exact rounding takes a 64-bit significand");

using U128 = unsigned __int128;

// Writes the decimal digits of v at text and returns the end.
char* UnsignedDigits(char* text, U128 v) {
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

// Writes the text of v at text, which has room for capacity characters.
template <typename Real>
char* WriteRealText(char* text, size_t capacity, Real v) {
  const bool negative = std::signbit(v);
  const Real magnitude = std::fabs(v);
  uint64_t significand = 0;
  int shift = 0;
  U128 scaled = 0;
  if (std::isfinite(magnitude)) Decompose(magnitude, significand, shift);
  if (negative) *text++ = '-';
  if (!std::isfinite(magnitude) || !ScaledMagnitude(significand, shift, scaled)) {
    // Infinite, not a number, or an integer of more than 34 digits: the
    // exact digits with no fraction to round.
    return text + std::snprintf(text, capacity - 1, "%.4Lf", static_cast<long double>(magnitude));
  }
  // 128-bit division is a library call: 64 bits hold nearly every value.
  const bool narrow = scaled <= UINT64_MAX;
  text = UnsignedDigits(text, narrow ? static_cast<uint64_t>(scaled) / 10000 : scaled / 10000);
  *text++ = '.';
  unsigned fraction = static_cast<unsigned>(narrow ? static_cast<uint64_t>(scaled) % 10000 : scaled % 10000);
  for (int k = 3; k >= 0; --k, fraction /= 10) text[k] = static_cast<char>('0' + fraction % 10);
  return text + 4;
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

char* WriteInteger(char* text, int64_t v) { return std::to_chars(text, text + 20, v).ptr; }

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
  char digits[48];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + static_cast<int>(whole % 10));
    whole /= 10;
  } while (whole != 0);
  while (n > 0) out.push_back(digits[--n]);
  if (fraction == 0) return;
  out.push_back('.');
  while (fraction != 0) {
    fraction *= 10;
    out.push_back(static_cast<char>('0' + static_cast<int>(fraction >> fractionBits)));
    fraction &= mask;
  }
}

}  // namespace korvel
