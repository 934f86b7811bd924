#include "metafont/number_text.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace korvel {
namespace {

using U128 = unsigned __int128;

// The base of the digits of a whole number past 128 bits.
constexpr uint32_t kLimbBase = 1000000000;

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

// A finite non-negative double as significand * 2^shift, exactly, from its
// bits.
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

// Writes significand * 2^shift, not negative, with its four decimals, or
// returns nullptr when the scaled value passes 128 bits (a whole number of
// more than 34 digits).
char* WriteMagnitude(char* text, uint64_t significand, int shift) {
  uint64_t narrow = 0;
  if (NarrowScaledMagnitude(significand, shift, narrow)) return WriteScaled(text, narrow);
  U128 scaled = 0;
  if (!ScaledMagnitude(significand, shift, scaled)) return nullptr;
  // 128-bit division is a library call: 64 bits hold nearly every value.
  if (scaled <= UINT64_MAX) return WriteScaled(text, static_cast<uint64_t>(scaled));
  return WriteScaled(text, scaled);
}

// Writes the digits of significand * 2^shift, a whole number, with ".0000":
// the product is made in base 10^9, 32 bits of the power at a time.
char* WriteWholeNumber(char* text, uint64_t significand, int shift) {
  std::vector<uint32_t> limbs;  // least significant first
  for (uint64_t v = significand; v != 0; v /= kLimbBase) limbs.push_back(static_cast<uint32_t>(v % kLimbBase));
  for (int left = shift; left > 0; left -= 32) {
    const int bits = left < 32 ? left : 32;
    uint64_t carry = 0;
    for (uint32_t& limb : limbs) {
      const uint64_t product = (uint64_t{limb} << bits) + carry;
      limb = static_cast<uint32_t>(product % kLimbBase);
      carry = product / kLimbBase;
    }
    for (; carry != 0; carry /= kLimbBase) limbs.push_back(static_cast<uint32_t>(carry % kLimbBase));
  }
  text = std::to_chars(text, text + 10, limbs.back()).ptr;
  for (size_t i = limbs.size() - 1; i-- > 0;) {
    char digits[9];
    uint32_t limb = limbs[i];
    for (int k = 8; k >= 0; --k, limb /= 10) digits[k] = static_cast<char>('0' + limb % 10);
    std::memcpy(text, digits, 9);
    text += 9;
  }
  std::memcpy(text, ".0000", 5);
  return text + 5;
}

// Writes |v|, of the bits of a double v, with its four decimals and advances
// text, for 2^-14 <= |v| < 2^13: nearly every number of the files WriteReal
// leaves, whose ten-thousandths fit 64 bits and whose whole part has at most
// four digits, so none of the general path's checks are needed.
bool WriteShortMagnitude(char*& text, uint64_t bits) {
  const int biased = static_cast<int>(bits >> 52 & 0x7ff);
  if (biased < 1009 || biased >= 1036) return false;
  uint64_t scaled = 0;
  NarrowScaledMagnitude((bits & ((uint64_t{1} << 52) - 1)) | uint64_t{1} << 52, biased - 1075, scaled);
  const auto whole = static_cast<uint32_t>(scaled / 10000), fraction = static_cast<uint32_t>(scaled % 10000);
  if constexpr (std::endian::native != std::endian::little) {
    text = ShortDigits(text, whole);
    *text++ = '.';
    text = FourDigits(text, fraction);
    return true;
  }
  const uint64_t digits = EightDigits(whole, fraction);
  // The whole part's leading zeros, up to three, are its lowest bytes.
  const int leadingZeros = std::countr_zero(digits | uint64_t{1} << 24) / 8;
  const uint64_t characters = digits + 0x3030303030303030;
  const auto wholeCharacters = static_cast<uint32_t>(characters) >> (8 * leadingZeros);
  const auto fractionCharacters = static_cast<uint32_t>(characters >> 32);
  std::memcpy(text, &wholeCharacters, 4);
  text += 4 - leadingZeros;
  *text = '.';
  std::memcpy(text + 1, &fractionCharacters, 4);
  text += 5;
  return true;
}

}  // namespace

char* WriteOtherReal(char* text, double v) {
  const auto bits = std::bit_cast<uint64_t>(v);
  *text = '-';
  text += bits >> 63;  // no branch: the signs of a file follow no pattern
  if (WriteShortMagnitude(text, bits)) return text;
  const double magnitude = std::fabs(v);
  if (std::isfinite(magnitude)) {
    uint64_t significand = 0;
    int shift = 0;
    Decompose(magnitude, significand, shift);
    if (char* end = WriteMagnitude(text, significand, shift)) return end;
  }
  // Infinite, not a number, or a whole number of more than 34 digits,
  // which the C library writes exactly.
  return text + std::snprintf(text, kMaxRealText - 1, "%.4f", magnitude);
}

char* WriteReal(char* text, const ExtendedReal& v) {
  *text = '-';
  text += v.Negative();
  if (v.IsFinite()) {
    if (char* end = WriteMagnitude(text, v.Significand(), v.Exponent())) return end;
    return WriteWholeNumber(text, v.Significand(), v.Exponent());
  }
  std::memcpy(text, v.IsNaN() ? "nan" : "inf", 3);
  return text + 3;
}

void AppendReal(std::string& out, const ExtendedReal& v) {
  char text[kMaxExtendedText];
  out.append(text, static_cast<size_t>(WriteReal(text, v) - text));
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

std::string RealText(const ExtendedReal& v) {
  std::string text;
  AppendReal(text, v);
  return text;
}

std::string RealText(double v) {
  std::string text;
  AppendReal(text, v);
  return text;
}

void AppendExactBinary(std::string& out, bool negative, uint64_t whole, uint64_t fraction, int fractionBits) {
  if (negative) out.push_back('-');
  char digits[20];
  out.append(digits, static_cast<size_t>(UnsignedDigits(digits, whole) - digits));
  if (fraction == 0) return;
  out.push_back('.');
  const uint64_t mask = (uint64_t{1} << fractionBits) - 1;
  while (fraction != 0) {
    fraction *= 10;
    out.push_back(static_cast<char>('0' + static_cast<int>(fraction >> fractionBits)));
    fraction &= mask;
  }
}

}  // namespace korvel
