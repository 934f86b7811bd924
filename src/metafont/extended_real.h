// Binary floating point with a 64-bit significand, made with integers: the
// scale of the writer is computed in this precision and its files must not
// depend on what a platform's long double is. Every operation rounds its
// exact result once, to the nearest value and ties to even, in the range of
// the format (exponents down to 2^-16445, gradual underflow below 2^-16382,
// overflow to infinity at 2^16384), so the results are those of the
// 80-bit extended format of IEEE 754.
#pragma once

#include <cstdint>

namespace korvel {

class ExtendedReal {
 public:
  ExtendedReal() = default;  // +0
  // Exact: every double and every 64-bit integer has a value of the format.
  explicit ExtendedReal(double v);
  explicit ExtendedReal(int64_t v);
  // significand * 2^exponent, rounded like the result of an operation.
  static ExtendedReal FromParts(bool negative, uint64_t significand, int exponent);

  // Rounded once to the nearest double, ties to even.
  double ToDouble() const;

  friend ExtendedReal operator+(const ExtendedReal& a, const ExtendedReal& b);
  friend ExtendedReal operator-(const ExtendedReal& a, const ExtendedReal& b);
  friend ExtendedReal operator*(const ExtendedReal& a, const ExtendedReal& b);
  friend ExtendedReal operator/(const ExtendedReal& a, const ExtendedReal& b);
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
  static ExtendedReal Special(Kind kind, bool negative);
  // (high * 2^64 + low) * 2^exponent, rounded.
  static ExtendedReal Pack(bool negative, uint64_t high, uint64_t low, int exponent);

  uint64_t significand_ = 0;
  int32_t exponent_ = 0;
  bool negative_ = false;
  Kind kind_ = Kind::kFinite;
};

}  // namespace korvel
