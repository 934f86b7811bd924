#include "metafont/coordinate_scale.h"

#include <bit>
#include <cfloat>
#include <cmath>

namespace korvel {
namespace {

// The error-free transformations below need every double operation
// rounded once to a double.
constexpr bool kDoublesRoundOnce = FLT_EVAL_METHOD == 0;

// a + b = high + low exactly (Knuth's two-sum).
DoublePair TwoSum(double a, double b) {
  const double sum = a + b;
  const double bPart = sum - a;
  return {sum, (a - (sum - bPart)) + (b - bPart)};
}

// a = high + low, each with at most 26 significant bits (Veltkamp's split);
// |a| below 2^995.
DoublePair Split(double a) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  const double high = c - (c - a);
  return {high, a - high};
}

// a * b = high + low exactly (Dekker's product), without a fused
// multiply-add, which not every target has.
DoublePair TwoProduct(double a, double b) {
  const double product = a * b;
  const auto [aHigh, aLow] = Split(a);
  const auto [bHigh, bLow] = Split(b);
  return {product, ((aHigh * bHigh - product) + aHigh * bLow + aLow * bHigh) + aLow * bLow};
}

// A coordinate's value from p and q, in the number type given: the steps
// of its derivation, each rounded in that type.
template <typename Real>
Real Derived(Derivation derivation, Real p, Real q) {
  const Real two(2.0), three(3.0);
  switch (derivation) {
    case Derivation::kQuadraticControl:
      return p + two * (q - p) / three;
    case Derivation::kFirstThird:
      return p + (q - p) / three;
    case Derivation::kSecondThird:
      // 2 (q - p) / 3 is exactly twice the rounded third: doubling is exact.
      return p + two * ((q - p) / three);
    case Derivation::kAsRead:
      break;
  }
  return p;
}

}  // namespace

double ExactlyScaled(const Coordinate& c, const WriterState& state, double yShift) {
  const ExtendedReal drawn = Derived(c.derivation, ExtendedReal(c.p), ExtendedReal(c.q));
  const ExtendedReal points = ToPoints(drawn, state);
  return c.vertical ? (points + ExtendedReal(yShift)).ToDouble() : points.ToDouble();
}

CoordinateScale::CoordinateScale(const WriterState& state) : state_(state) {
  const double s = state.scaleFactor;
  quick_ = kDoublesRoundOnce && std::isfinite(s) && std::fabs(s) > 0x1p-300 && std::fabs(s) < 0x1p300;
  if (!quick_) return;
  hundredScale_ = DivisorOf(100, s);
  threeHundredScale_ = DivisorOf(300, s);
  marginPerMagnitude_ = 0x1p-60 / std::fabs(hundredScale_.value.high);
}

CoordinateScale::Divisor CoordinateScale::DivisorOf(double factor, double s) {
  const auto [high, low] = TwoProduct(factor, s);
  const auto [splitHigh, splitLow] = Split(high);
  return {{high, low}, {splitHigh, splitLow}, 1 / high};
}

// n / d to about 2^-100 of it, for n and d of ordinary sizes. The first
// quotient need not be the nearest double: the exact remainder corrects it.
DoublePair CoordinateScale::Quotient(DoublePair n, const Divisor& d) {
  const double q0 = n.high * d.inverse;
  // q0 * d.high exactly, d.high split beforehand.
  const double product = q0 * d.value.high;
  const auto [qHigh, qLow] = Split(q0);
  const double productRest =
      ((qHigh * d.split.high - product) + qHigh * d.split.low + qLow * d.split.high) + qLow * d.split.low;
  // n.high - product is exact: the two are within a factor 2 of each other.
  const double rest = ((n.high - product) - productRest + n.low) - q0 * d.value.low;
  return {q0, rest * d.inverse};
}

// The value T of the coordinate is an exact quotient: p / (100 s), or
// (p + 2q) / (300 s), or (2p + q) / (300 s), plus the shift for a y. The
// extended steps make a value within 5 * 2^-64 * (M + |shift|) of T, where M
// = (|p| + |q|) / (100 s) bounds every intermediate step's size; the quotient
// here is far nearer. When no halfway point between two doubles is within
// 2^-60 * (M + |shift|) of it, both round to the same double.
bool CoordinateScale::QuickScaled(const Coordinate& c, double yShift, double& result) const {
  if (c.p == 0 && c.q == 0) {
    // Zeros: every step is exact in doubles too, and gives the zero the
    // sign the extended steps give it.
    const double zero = Derived(c.derivation, c.p, c.q) / 100 / state_.scaleFactor;
    result = c.vertical ? zero + yShift : zero;
    return true;
  }
  const double magnitude = std::fabs(c.p) + std::fabs(c.q);
  if (!(magnitude > 0x1p-400 && magnitude < 0x1p400) || !(std::fabs(yShift) < 0x1p400)) return false;
  DoublePair value{};
  switch (c.derivation) {
    case Derivation::kAsRead:
      value = Quotient({c.p, 0}, hundredScale_);
      break;
    case Derivation::kQuadraticControl:
    case Derivation::kSecondThird: {
      const auto [h, l] = TwoSum(c.p, 2 * c.q);
      value = Quotient({h, l}, threeHundredScale_);
      break;
    }
    case Derivation::kFirstThird: {
      const auto [h, l] = TwoSum(2 * c.p, c.q);
      value = Quotient({h, l}, threeHundredScale_);
      break;
    }
  }
  if (c.vertical) {
    const auto [h, l] = TwoSum(value.high, yShift);
    value = {h, l + value.low};
  }
  const auto [rounded, rest] = TwoSum(value.high, value.low);
  const auto bits = std::bit_cast<uint64_t>(rounded);
  const int biased = static_cast<int>(bits >> 52 & 0x7ff);
  // Zeros (and their signs), tiny and huge values, and powers of two (whose
  // step below is half the one above) are left to the extended steps.
  if (biased <= 64 || biased >= 0x7fe || (bits & ((uint64_t{1} << 52) - 1)) == 0) return false;
  const double halfStep = std::bit_cast<double>(static_cast<uint64_t>(biased - 53) << 52);
  const double margin = magnitude * marginPerMagnitude_ + 0x1p-60 * std::fabs(yShift);
  if (halfStep - std::fabs(rest) <= margin) return false;
  result = rounded;
  return true;
}

}  // namespace korvel
