#include "metafont/extended_real.h"

#include <bit>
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

constexpr uint64_t kTop = uint64_t{1} << 63;

struct Rounded {
  uint64_t significand;
  int exponent;
  bool overflow;
};

uint64_t Low(U128 m) { return static_cast<uint64_t>(m); }

int BitLength(U128 m) {
  const auto high = static_cast<uint64_t>(m >> 64);
  return high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(static_cast<uint64_t>(m));
}

// m * 2^e (m not 0) rounded to the format, to the nearest and ties to even.
// The lowest bit of m may stand for bits below it that are not all zero:
// it is then never a tie nor an exact result, as the rounding needs.
[[gnu::always_inline]] inline Rounded Round(U128 m, int e, const Format& format) {
  const auto high = static_cast<uint64_t>(m >> 64);
  if (format.precision == 64 && high != 0) {
    // The common case, in 64-bit steps: 1 to 64 bits to round off.
    const int shift = 64 - std::countl_zero(high);
    if (e + shift >= format.minExponent) {
      uint64_t kept = static_cast<uint64_t>(m >> shift);
      const uint64_t lost = Low(m) & (UINT64_MAX >> (64 - shift));
      const uint64_t half = uint64_t{1} << (shift - 1);
      kept += lost > half || (lost == half && (kept & 1) != 0);
      int exponent = e + shift;
      if (kept == 0) {  // 2^64 - 1 rounded up
        kept = kTop;
        ++exponent;
      }
      return {kept, exponent, exponent > format.maxExponent};
    }
  }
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

// floor((high * 2^64 + low) / divisor) and the remainder, for a divisor
// with its top bit set and high below it, by Moeller and Granlund's method
// ("Improved division by invariant integers", 2011): two multiplications by
// the divisor's reciprocal instead of a hardware division. The writer
// divides by the same few values all run (3, 100 and the scale), so the
// last four reciprocals are kept.
constexpr int kKeptReciprocals = 4;

[[gnu::always_inline]] inline std::pair<uint64_t, uint64_t> DivideWide(uint64_t high, uint64_t low, uint64_t divisor) {
  struct Reciprocal {
    uint64_t divisor = 0, reciprocal = 0;
  };
  thread_local Reciprocal kept[kKeptReciprocals];
  thread_local unsigned next = 0;
  uint64_t reciprocal = 0;
  int found = 0;
  while (found < kKeptReciprocals && kept[found].divisor != divisor) ++found;
  if (found < kKeptReciprocals) {
    reciprocal = kept[found].reciprocal;
  } else {
    // floor((2^128 - 1) / divisor) - 2^64, which fits 64 bits.
    reciprocal = static_cast<uint64_t>((U128{~divisor} << 64 | UINT64_MAX) / divisor);
    kept[next++ % kKeptReciprocals] = {divisor, reciprocal};
  }
  const U128 estimate = U128{reciprocal} * high + (U128{high} << 64 | low);
  uint64_t quotient = static_cast<uint64_t>(estimate >> 64) + 1;
  uint64_t remainder = low - quotient * divisor;
  // One step back about half the time, without a branch to mispredict.
  const uint64_t back = 0 - static_cast<uint64_t>(remainder > static_cast<uint64_t>(estimate));
  quotient += back;
  remainder += divisor & back;
  if (remainder >= divisor) {  // rare
    ++quotient;
    remainder -= divisor;
  }
  return {quotient, remainder};
}

// A significand with its top bit set, for the division.
std::pair<uint64_t, int> Normalized(uint64_t significand, int exponent) {
  const int leading = std::countl_zero(significand);
  return {significand << leading, exponent - leading};
}

}  // namespace

struct ExtendedArithmetic {
  using Kind = ExtendedReal::Kind;

  static ExtendedReal Special(Kind kind, bool negative) {
    ExtendedReal v;
    v.kind_ = kind;
    v.negative_ = negative;
    return v;
  }

  // m * 2^e, rounded.
  [[gnu::always_inline]] static ExtendedReal Pack(bool negative, U128 m, int e) {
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

  // The larger exponent first: a subnormal has the smallest one, so the
  // first is the larger magnitude unless the exponents are equal.
  [[gnu::always_inline]] static ExtendedReal Sum(ExtendedReal a, ExtendedReal b) {
    if (a.exponent_ < b.exponent_) std::swap(a, b);
    // Both significands over 2^(a's exponent - 62): 62 bits below a's, and
    // of b's shifted one the bits shifted out kept as one sticky bit,
    // enough for one correct rounding of the sum.
    const U128 ma = U128{a.significand_} << 62;
    U128 mb = 1;
    const int distance = a.exponent_ - b.exponent_;
    if (distance <= 62) {
      mb = U128{b.significand_} << (62 - distance);  // exact
    } else if (distance < 126) {
      const uint64_t shifted = b.significand_ >> (distance - 62);
      mb = shifted | U128{shifted << (distance - 62) != b.significand_};
    }
    bool negative = a.negative_;
    U128 m = 0;
    if (a.negative_ == b.negative_) {
      m = ma + mb;
    } else if (ma >= mb) {
      m = ma - mb;
    } else {
      m = mb - ma;
      negative = b.negative_;
    }
    if (m == 0) return ExtendedReal();  // an exact cancellation is +0
    return Pack(negative, m, a.exponent_ - 62);
  }

  [[gnu::noinline]] static ExtendedReal UnusualSum(ExtendedReal a, ExtendedReal b) {
    if (a.IsNaN()) return a;
    if (b.IsNaN()) return b;
    if (a.IsInfinite() || b.IsInfinite()) {
      if (a.IsInfinite() && b.IsInfinite() && a.negative_ != b.negative_) return Special(Kind::kNaN, true);
      return a.IsInfinite() ? a : b;
    }
    if (b.significand_ == 0) return a.significand_ != 0 ? a : Pack(a.negative_ && b.negative_, 0, 0);
    if (a.significand_ == 0) return b;
    return Sum(a, b);  // subnormals
  }

  [[gnu::always_inline]] static ExtendedReal Product(ExtendedReal a, ExtendedReal b) {
    const bool negative = a.negative_ != b.negative_;
    if (b.significand_ == kTop || a.significand_ == kTop) {
      // A power of two, as the writer's doublings are: only the exponent
      // changes, unless it leaves the normal range.
      const int exponent = a.exponent_ + b.exponent_ + 63;
      if (exponent >= kExtended.minExponent && exponent <= kExtended.maxExponent) {
        ExtendedReal v = b.significand_ == kTop ? a : b;
        v.negative_ = negative;
        v.exponent_ = exponent;
        return v;
      }
    }
    return Pack(negative, U128{a.significand_} * b.significand_, a.exponent_ + b.exponent_);
  }

  [[gnu::noinline]] static ExtendedReal UnusualProduct(ExtendedReal a, ExtendedReal b) {
    const bool negative = a.negative_ != b.negative_;
    if (a.IsNaN()) return a;
    if (b.IsNaN()) return b;
    const bool zero = (a.IsFinite() && a.significand_ == 0) || (b.IsFinite() && b.significand_ == 0);
    if (a.IsInfinite() || b.IsInfinite()) return Special(zero ? Kind::kNaN : Kind::kInfinite, zero || negative);
    if (zero) return Pack(negative, 0, 0);
    return Pack(negative, U128{a.significand_} * b.significand_, a.exponent_ + b.exponent_);  // subnormals
  }

  // Of two significands with their top bits set.
  [[gnu::always_inline]] static ExtendedReal Quotient(ExtendedReal a, ExtendedReal b) {
    const bool negative = a.negative_ != b.negative_;
    // A dividend that makes a quotient of exactly 64 bits: a's significand
    // times 2^64, or 2^63 when it is not below b's. The remainder gives the
    // bit below the quotient and whether anything is left.
    const uint64_t sa = a.significand_, sb = b.significand_;
    const uint64_t down = sa >= sb;
    const auto [quotient, remainder] = DivideWide(sa >> down, (sa & down) << 63, sb);
    const uint64_t complement = sb - remainder;
    const bool half = remainder >= complement;
    const bool rest = (remainder != 0) & (remainder != complement);
    const int exponent = a.exponent_ - b.exponent_ - 64 + static_cast<int>(down);
    if (exponent < kExtended.minExponent || exponent >= kExtended.maxExponent) {
      return Pack(negative, U128{quotient} << 2 | U128{half} << 1 | U128{rest}, exponent - 2);
    }
    // A normal result: the rounding is the quotient's alone.
    ExtendedReal v;
    v.negative_ = negative;
    v.significand_ = quotient + (half & (rest | (quotient & 1)));
    v.exponent_ = exponent;
    if (v.significand_ == 0) {  // 2^64 - 1 rounded up
      v.significand_ = kTop;
      ++v.exponent_;
    }
    return v;
  }

  [[gnu::noinline]] static ExtendedReal UnusualQuotient(ExtendedReal a, ExtendedReal b) {
    const bool negative = a.negative_ != b.negative_;
    if (a.IsNaN()) return a;
    if (b.IsNaN()) return b;
    const bool aZero = a.IsFinite() && a.significand_ == 0, bZero = b.IsFinite() && b.significand_ == 0;
    if (a.IsInfinite()) return Special(b.IsInfinite() ? Kind::kNaN : Kind::kInfinite, b.IsInfinite() || negative);
    if (b.IsInfinite()) return Pack(negative, 0, 0);
    if (bZero) return Special(aZero ? Kind::kNaN : Kind::kInfinite, aZero || negative);
    if (aZero) return Pack(negative, 0, 0);
    std::tie(a.significand_, a.exponent_) = Normalized(a.significand_, a.exponent_);  // subnormals
    std::tie(b.significand_, b.exponent_) = Normalized(b.significand_, b.exponent_);
    return Quotient(a, b);
  }
};

ExtendedReal ExtendedReal::OfUnusualDouble(double v) {
  const auto bits = std::bit_cast<uint64_t>(v);
  ExtendedReal x;
  x.negative_ = bits >> 63 != 0;
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  if ((bits >> 52 & 0x7ff) == 0x7ff) {
    x.kind_ = fraction == 0 ? Kind::kInfinite : Kind::kNaN;
  } else if (fraction != 0) {  // subnormal: every one is normal here
    std::tie(x.significand_, x.exponent_) = Normalized(fraction, -1074);
  }
  return x;
}

ExtendedReal::ExtendedReal(int64_t v) {
  negative_ = v < 0;
  const uint64_t magnitude = negative_ ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  if (magnitude != 0) std::tie(significand_, exponent_) = Normalized(magnitude, 0);
}

ExtendedReal ExtendedReal::FromParts(bool negative, uint64_t significand, int exponent) {
  return ExtendedArithmetic::Pack(negative, significand, exponent);
}

double ExtendedReal::UnusualToDouble() const {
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
  return std::bit_cast<double>(bits);
}

ExtendedReal ExtendedReal::operator-() const {
  ExtendedReal v = *this;
  v.negative_ = !negative_;
  return v;
}

// Both finite with the top bit of the significand set: a special value has
// significand 0. The operations take that case inline and leave every other
// one (zeros, infinities, NaNs, subnormals) to a function of its own.
bool BothNormal(const ExtendedReal& a, const ExtendedReal& b) {
  return (a.Significand() & b.Significand() & kTop) != 0;
}

ExtendedReal operator+(ExtendedReal a, ExtendedReal b) {
  if (!BothNormal(a, b)) return ExtendedArithmetic::UnusualSum(a, b);
  return ExtendedArithmetic::Sum(a, b);
}

ExtendedReal operator-(ExtendedReal a, ExtendedReal b) {
  if (b.IsNaN() && !a.IsNaN()) return b;  // a NaN keeps its sign
  b.negative_ = !b.negative_;
  return a + b;
}

ExtendedReal operator*(ExtendedReal a, ExtendedReal b) {
  if (!BothNormal(a, b)) return ExtendedArithmetic::UnusualProduct(a, b);
  return ExtendedArithmetic::Product(a, b);
}

ExtendedReal operator/(ExtendedReal a, ExtendedReal b) {
  if (!BothNormal(a, b)) return ExtendedArithmetic::UnusualQuotient(a, b);
  return ExtendedArithmetic::Quotient(a, b);
}

}  // namespace korvel
