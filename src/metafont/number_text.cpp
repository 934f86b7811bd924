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

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the decimal digits of v at text and returns the end; 64-bit
// arithmetic for the values that fit, as nearly all do (128-bit division is
// a library call).
char* UnsignedDigits(char* text, char* limit, U128 v) {
  if (v < 10) {
    *text = static_cast<char>('0' + static_cast<int>(v));
    return text + 1;
  }
  if (v < 100) return static_cast<char*>(std::memcpy(text, kDigitPairs + 2 * static_cast<unsigned>(v), 2)) + 2;
  if (v <= UINT64_MAX) return std::to_chars(text, limit, static_cast<uint64_t>(v)).ptr;
  char digits[40];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
  } while (v != 0);
  while (n > 0) *text++ = digits[--n];
  return text;
}

// A finite long double as significand * 2^shift, taken from its
// bits (the 64-bit significand with its explicit leading bit, then the
// biased exponent), so that no library call is made for each number.
void Decompose(long double magnitude, uint64_t& significand, int& shift) {
  static_assert(sizeof(long double) >= 10);
  unsigned char raw[sizeof(long double)];
  std::memcpy(raw, &magnitude, sizeof raw);
  uint16_t top = 0;
  std::memcpy(&significand, raw, 8);
  std::memcpy(&top, raw + 8, 2);
  const int biased = top & 0x7fff;
  shift = (biased == 0 ? 1 : biased) - 16383 - 63;  // subnormals: exponent 1 - bias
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

// Writes the sign, the digits of scaled / 10000, a point and four
// decimals at text (41 characters at most) and returns the end.
char* WriteScaled(char* text, bool negative, U128 scaled) {
  U128 whole = 0;
  unsigned fraction = 0;
  if (scaled <= UINT64_MAX) {
    whole = static_cast<uint64_t>(scaled) / 10000;
    fraction = static_cast<unsigned>(static_cast<uint64_t>(scaled) % 10000);
  } else {
    whole = scaled / 10000;
    fraction = static_cast<unsigned>(scaled % 10000);
  }
  if (negative) *text++ = '-';
  text = UnsignedDigits(text, text + 40, whole);
  text[0] = '.';
  std::memcpy(text + 1, kDigitPairs + 2 * (fraction / 100), 2);
  std::memcpy(text + 3, kDigitPairs + 2 * (fraction % 100), 2);
  return text + 5;
}

}  // namespace

void AppendReal(std::string& out, long double v) {
  const bool negative = std::signbit(v);
  long double magnitude = std::fabs(v);
  uint64_t significand = 0;
  int shift = 0;
  U128 scaled = 0;
  if (std::isfinite(magnitude)) Decompose(magnitude, significand, shift);
  if (!std::isfinite(magnitude) || !ScaledMagnitude(significand, shift, scaled)) {
    // Infinite, not a number, or an integer of more than 34 digits: the
    // exact digits with no fraction to round.
    char text[5000];
    std::snprintf(text, sizeof text, "%.4Lf", magnitude);
    if (negative) out.push_back('-');
    out.append(text);
    return;
  }
  char text[48];
  out.append(text, static_cast<size_t>(WriteScaled(text, negative, scaled) - text));
}

// The same rounding on the double's own bits, without extended arithmetic.
char* WriteReal(char* text, double v) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  const int biased = static_cast<int>(bits >> 52 & 0x7ff);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  const uint64_t significand = biased == 0 ? fraction : fraction | uint64_t{1} << 52;
  const int shift = (biased == 0 ? 1 : biased) - 1023 - 52;  // subnormals: exponent 1 - bias
  U128 scaled = 0;
  if (biased == 0x7ff || !ScaledMagnitude(significand, shift, scaled)) {
    std::string wide;
    AppendReal(wide, static_cast<long double>(v));
    return static_cast<char*>(std::memcpy(text, wide.data(), wide.size())) + wide.size();
  }
  return WriteScaled(text, bits >> 63 != 0, scaled);
}

void AppendReal(std::string& out, double v) {
  char text[kMaxRealText];
  out.append(text, static_cast<size_t>(WriteReal(text, v) - text));
}

char* WriteInteger(char* text, int64_t v) {
  // Coordinates and counts are mostly below 10000: those from the pair table.
  if (v < 0 || v >= 10000) return std::to_chars(text, text + 20, v).ptr;
  const unsigned u = static_cast<unsigned>(v);
  if (u < 10) {
    *text = static_cast<char>('0' + u);
    return text + 1;
  }
  if (u < 100) return static_cast<char*>(std::memcpy(text, kDigitPairs + 2 * u, 2)) + 2;
  if (u < 1000) {
    *text = static_cast<char>('0' + u / 100);
    std::memcpy(text + 1, kDigitPairs + 2 * (u % 100), 2);
    return text + 3;
  }
  std::memcpy(text, kDigitPairs + 2 * (u / 100), 2);
  std::memcpy(text + 2, kDigitPairs + 2 * (u % 100), 2);
  return text + 4;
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
