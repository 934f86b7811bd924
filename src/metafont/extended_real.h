// Binary floating point with a 64-bit significand, made with integers: the
// scale of the writer is computed in this precision and its files must not
// depend on what a platform's long double is. Every operation rounds its
// exact result once, to the nearest value and ties to even, in the range of
// the format (exponents down to 2^-16445, gradual underflow below 2^-16382,
// overflow to infinity at 2^16384), so the results are those of the
// 80-bit extended format of IEEE 754.
#pragma once

#include <bit>
#include <cstdint>

namespace korvel {

class ExtendedReal {
 public:
  ExtendedReal() = default;  // +0
  // Exact: every double and every 64-bit integer has a value of the format.
  explicit ExtendedReal(double v) {
    const auto bits = std::bit_cast<uint64_t>(v);
    const int biased = static_cast<int>(bits >> 52 & 0x7ff);
    if (biased == 0 || biased == 0x7ff) {
      *this = OfUnusualDouble(v);
      return;
    }
    negative_ = bits >> 63 != 0;
    significand_ = bits << 11 | uint64_t{1} << 63;
    exponent_ = biased - 1075 - 11;
  }
  explicit ExtendedReal(int64_t v);
  // significand * 2^exponent, rounded like the result of an operation.
  static ExtendedReal FromParts(bool negative, uint64_t significand, int exponent);

  // Rounded once to the nearest double, ties to even.
  double ToDouble() const {
    if ((significand_ >> 63) == 0 || exponent_ < -1022 - 63 || exponent_ >= 1023 - 63) return UnusualToDouble();
    // A normal double: 11 bits to round off, ties to even.
    const uint64_t lost = significand_ & 0x7ff;
    uint64_t kept = significand_ >> 11;
    kept += lost > 0x400 || (lost == 0x400 && (kept & 1) != 0);
    const int biased = exponent_ + 63 + 1023 + static_cast<int>(kept >> 53);  // a carry to 2^53 raises it
    return std::bit_cast<double>(uint64_t{negative_} << 63 | static_cast<uint64_t>(biased) << 52 |
                                 (kept & ((uint64_t{1} << 52) - 1)));
  }

  friend ExtendedReal operator+(ExtendedReal a, ExtendedReal b);
  friend ExtendedReal operator-(ExtendedReal a, ExtendedReal b);
  friend ExtendedReal operator*(ExtendedReal a, ExtendedReal b);
  friend ExtendedReal operator/(ExtendedReal a, ExtendedReal b);
  ExtendedReal operator-() const;

  bool IsNaN() const { return kind_ == Kind::kNaN; }
  bool IsInfinite() const { return kind_ == Kind::kInfinite; }
  bool IsFinite() const { return kind_ == Kind::kFinite; }
  bool Negative() const { return negative_; }
  // A finite value is Significand() * 2^Exponent(); the significand has its
  // top bit set unless the value is 0 or below 2^-16382.
  uint64_t Significand() const { return significand_; }
  int Exponent() const { return exponent_; }

  bool operator==(const ExtendedReal&) const = default;  // the same representation

 private:
  enum class Kind : uint8_t { kFinite, kInfinite, kNaN };
  friend struct ExtendedArithmetic;  // the rounding, beside the operations
  // Zeros, subnormals, infinities and NaNs, both ways.
  static ExtendedReal OfUnusualDouble(double v);
  double UnusualToDouble() const;

  uint64_t significand_ = 0;
  int32_t exponent_ = 0;
  bool negative_ = false;
  Kind kind_ = Kind::kFinite;
};

}  // namespace korvel
