#include "metafont/extended_real.h"

#include <bit>
#include <cstring>
#include <limits>
#include <tuple>
#include <utility>

namespace korvel {
namespace {

using U128 = unsigned __int128;

// A format: significand bits, and the exponents of its least significant
// bit, from the smallest subnormal to the largest finite value.
struct Format {
  int precision;
  int minExponent;
  int maxExponent;
};
constexpr Format kExtended{64, -16445, 16383 - 63};
constexpr Format kDouble{53, -1074, 1023 - 52};

struct Rounded {
  uint64_t significand;
  int exponent;
  bool overflow;
};

uint64_t High(U128 m) { return static_cast<uint64_t>(m >> 64); }
uint64_t Low(U128 m) { return static_cast<uint64_t>(m); }

int BitLength(U128 m) {
  const auto high = static_cast<uint64_t>(m >> 64);
  return high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(static_cast<uint64_t>(m));
}

// m * 2^e (m not 0) rounded to the format, to the nearest and ties to even.
// The lowest bit of m may stand for bits below it that are not all zero:
// it is then never a tie nor an exact result, as the rounding needs.
Rounded Round(U128 m, int e, const Format& format) {
  int shift = BitLength(m) - format.precision;
  if (e + shift < format.minExponent) shift = format.minExponent - e;  // gradual underflow
  U128 kept = 0;
  if (shift <= 0) {
    kept = m << -shift;  // m has fewer bits than the format: exact
  } else if (shift <= 128) {
    kept = shift == 128 ? 0 : m >> shift;
    const U128 lost = shift == 128 ? m : m & ((U128{1} << shift) - 1);
    const U128 half = U128{1} << (shift - 1);
    kept += lost > half || (lost == half && (kept & 1) != 0);
  }  // beyond: m is below a quarter of the smallest step, rounds to 0
  int exponent = e + shift;
  if (kept >> format.precision != 0) {  // rounded up to the next power of two
    kept >>= 1;
    ++exponent;
  }
  return {static_cast<uint64_t>(kept), exponent, exponent > format.maxExponent};
}

// A significand with its top bit set, for the division.
std::pair<uint64_t, int> Normalized(uint64_t significand, int exponent) {
  const int leading = std::countl_zero(significand);
  return {significand << leading, exponent - leading};
}

}  // namespace

ExtendedReal ExtendedReal::Special(Kind kind, bool negative) {
  ExtendedReal v;
  v.kind_ = kind;
  v.negative_ = negative;
  return v;
}

ExtendedReal::ExtendedReal(double v) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  negative_ = bits >> 63 != 0;
  const int biased = static_cast<int>(bits >> 52 & 0x7ff);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  if (biased == 0x7ff) {
    kind_ = fraction == 0 ? Kind::kInfinite : Kind::kNaN;
    return;
  }
  if (biased == 0 && fraction == 0) return;
  const uint64_t significand = biased == 0 ? fraction : fraction | uint64_t{1} << 52;
  std::tie(significand_, exponent_) = Normalized(significand, (biased == 0 ? 1 : biased) - 1075);
}

ExtendedReal::ExtendedReal(int64_t v) {
  negative_ = v < 0;
  const uint64_t magnitude = negative_ ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  if (magnitude != 0) std::tie(significand_, exponent_) = Normalized(magnitude, 0);
}

ExtendedReal ExtendedReal::Pack(bool negative, uint64_t high, uint64_t low, int e) {
  const U128 m = U128{high} << 64 | low;
  ExtendedReal v;
  v.negative_ = negative;
  if (m == 0) return v;
  const Rounded r = Round(m, e, kExtended);
  if (r.overflow) return Special(Kind::kInfinite, negative);
  if (r.significand != 0) {
    v.significand_ = r.significand;
    v.exponent_ = r.exponent;
  }
  return v;
}

ExtendedReal ExtendedReal::FromParts(bool negative, uint64_t significand, int exponent) {
  return Pack(negative, 0, significand, exponent);
}

double ExtendedReal::ToDouble() const {
  uint64_t bits = uint64_t{negative_} << 63;
  if (kind_ != Kind::kFinite || significand_ == 0) {
    if (kind_ == Kind::kInfinite) bits |= uint64_t{0x7ff} << 52;
    if (kind_ == Kind::kNaN) bits |= uint64_t{0xfff} << 51;  // quiet
  } else if (const Rounded r = Round(significand_, exponent_, kDouble); r.overflow) {
    bits |= uint64_t{0x7ff} << 52;
  } else if (r.significand >> 52 != 0) {
    bits |= static_cast<uint64_t>(r.exponent + 1075) << 52 | (r.significand & ((uint64_t{1} << 52) - 1));
  } else {
    bits |= r.significand;  // subnormal, or 0
  }
  double v = 0;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

ExtendedReal ExtendedReal::operator-() const {
  ExtendedReal v = *this;
  v.negative_ = !negative_;
  return v;
}

ExtendedReal operator+(const ExtendedReal& a, const ExtendedReal& b) {
  using Kind = ExtendedReal::Kind;
  if (a.IsNaN()) return a;
  if (b.IsNaN()) return b;
  if (a.IsInfinite() || b.IsInfinite()) {
    if (a.IsInfinite() && b.IsInfinite() && a.negative_ != b.negative_) return ExtendedReal::Special(Kind::kNaN, true);
    return a.IsInfinite() ? a : b;
  }
  if (b.significand_ == 0) {
    if (a.significand_ != 0) return a;
    return ExtendedReal::Pack(a.negative_ && b.negative_, 0, 0, 0);
  }
  if (a.significand_ == 0) return b;
  // The larger exponent first: a subnormal has the smallest one, so the
  // first is the larger magnitude unless the exponents are equal.
  const bool aFirst = a.exponent_ >= b.exponent_;
  const ExtendedReal& x = aFirst ? a : b;
  const ExtendedReal& y = aFirst ? b : a;
  // 62 bits below each significand, and the bits of y shifted out kept as
  // one sticky bit: enough for one correct rounding of the sum.
  const U128 mx = U128{x.significand_} << 62;
  U128 my = U128{y.significand_} << 62;
  const int distance = x.exponent_ - y.exponent_;
  if (distance >= 127) {
    my = 1;
  } else if (distance > 0) {
    const bool sticky = (my & ((U128{1} << distance) - 1)) != 0;
    my = my >> distance | U128{sticky};
  }
  bool negative = x.negative_;
  U128 m = 0;
  if (x.negative_ == y.negative_) {
    m = mx + my;
  } else if (mx >= my) {
    m = mx - my;
  } else {
    m = my - mx;
    negative = y.negative_;
  }
  if (m == 0) return ExtendedReal();  // an exact cancellation is +0
  return ExtendedReal::Pack(negative, High(m), Low(m), x.exponent_ - 62);
}

ExtendedReal operator-(const ExtendedReal& a, const ExtendedReal& b) {
  if (b.IsNaN() && !a.IsNaN()) return b;  // a NaN keeps its sign
  return a + -b;
}

ExtendedReal operator*(const ExtendedReal& a, const ExtendedReal& b) {
  using Kind = ExtendedReal::Kind;
  const bool negative = a.negative_ != b.negative_;
  if (a.IsNaN()) return a;
  if (b.IsNaN()) return b;
  const bool aZero = a.IsFinite() && a.significand_ == 0, bZero = b.IsFinite() && b.significand_ == 0;
  if (a.IsInfinite() || b.IsInfinite()) {
    return ExtendedReal::Special(aZero || bZero ? Kind::kNaN : Kind::kInfinite, aZero || bZero ? true : negative);
  }
  if (aZero || bZero) return ExtendedReal::Pack(negative, 0, 0, 0);
  const U128 m = U128{a.significand_} * b.significand_;
  return ExtendedReal::Pack(negative, High(m), Low(m), a.exponent_ + b.exponent_);
}

ExtendedReal operator/(const ExtendedReal& a, const ExtendedReal& b) {
  using Kind = ExtendedReal::Kind;
  const bool negative = a.negative_ != b.negative_;
  if (a.IsNaN()) return a;
  if (b.IsNaN()) return b;
  const bool aZero = a.IsFinite() && a.significand_ == 0, bZero = b.IsFinite() && b.significand_ == 0;
  if (a.IsInfinite()) return b.IsInfinite() ? ExtendedReal::Special(Kind::kNaN, true) : ExtendedReal::Special(Kind::kInfinite, negative);
  if (b.IsInfinite()) return ExtendedReal::Pack(negative, 0, 0, 0);
  if (bZero) return aZero ? ExtendedReal::Special(Kind::kNaN, true) : ExtendedReal::Special(Kind::kInfinite, negative);
  if (aZero) return ExtendedReal::Pack(negative, 0, 0, 0);
  const auto [sa, ea] = Normalized(a.significand_, a.exponent_);
  const auto [sb, eb] = Normalized(b.significand_, b.exponent_);
  // A dividend that makes a quotient of exactly 64 bits; the remainder
  // gives the bit below it and whether anything is left.
  const int headroom = sa < sb ? 64 : 63;
  const U128 dividend = U128{sa} << headroom;
  const auto quotient = static_cast<uint64_t>(dividend / sb);
  const auto remainder = static_cast<uint64_t>(dividend - U128{quotient} * sb);
  const bool half = remainder >= sb - remainder;
  const bool rest = half ? remainder != sb - remainder : remainder != 0;
  const U128 m = U128{quotient} << 2 | U128{half} << 1 | U128{rest};
  return ExtendedReal::Pack(negative, High(m), Low(m), ea - eb - headroom - 2);
}

}  // namespace korvel
