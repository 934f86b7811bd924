#include "metafont/coordinate_scale.h"

#include <cfloat>
#include <limits>

namespace korvel {
namespace {

// The error-free transformations of the quick path need every double
// operation rounded once to a double.
constexpr bool kDoublesRoundOnce = FLT_EVAL_METHOD == 0;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The margins of the quick path, in units of 2^-64 of M and of |y|: the
// extended steps' error with room for the quick path's own.
constexpr double kReadMargin = 4 * 0x1p-64;
constexpr double kDerivedMargin = 5 * 0x1p-64;
constexpr double kShiftMargin = 2 * 0x1p-64;

struct DoublePair {
  double high;
  double low;
};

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
  if (!quick_) {
    // NaN takes every coordinate past the quick path.
    hundred_ = threeHundred_ = {kNaN, kNaN, kNaN};
    return;
  }
  hundred_ = ReciprocalOf(100, s);
  threeHundred_ = ReciprocalOf(300, s);
  const double hundredScale = std::fabs(100 * s);  // M's divisor, to well within the margins
  readMargin_ = kReadMargin / hundredScale;
  derivedMargin_ = kDerivedMargin / hundredScale;
}

CoordinateScale::Shift CoordinateScale::ShiftOf(double yShift) {
  const double size = std::fabs(yShift);
  return {yShift, size < 0x1p400 ? kShiftMargin * size : kNaN};
}

// r = 1 / d.high, corrected by the exact residual 1 - r d: about 2^-104 of
// 1 / d. Splitting off 20 bits leaves a rest that rounds by 2^-72 of it.
CoordinateScale::Reciprocal CoordinateScale::ReciprocalOf(double factor, double s) {
  const auto [dHigh, dLow] = TwoProduct(factor, s);
  const double r = 1 / dHigh;
  const auto [rdHigh, rdLow] = TwoProduct(r, dHigh);
  // 1 - rdHigh is exact: rdHigh is within a few units of 1 in its last place.
  const double residual = ((1 - rdHigh) - rdLow) - r * dLow;
  const double correction = r * residual;
  const double high = std::bit_cast<double>(std::bit_cast<uint64_t>(r) & ~((uint64_t{1} << 33) - 1));
  return {high, (r - high) + correction, r};
}

double CoordinateScale::Scaled(const Coordinate& c, double yShift) const {
  const Shift shift = ShiftOf(yShift);
  switch (c.derivation) {
    case Derivation::kAsRead:
      return c.vertical ? Scaled<Derivation::kAsRead, true>(c.p, c.q, shift)
                        : Scaled<Derivation::kAsRead, false>(c.p, c.q, shift);
    case Derivation::kQuadraticControl:
      return c.vertical ? Scaled<Derivation::kQuadraticControl, true>(c.p, c.q, shift)
                        : Scaled<Derivation::kQuadraticControl, false>(c.p, c.q, shift);
    case Derivation::kFirstThird:
      return c.vertical ? Scaled<Derivation::kFirstThird, true>(c.p, c.q, shift)
                        : Scaled<Derivation::kFirstThird, false>(c.p, c.q, shift);
    case Derivation::kSecondThird:
      break;
  }
  return c.vertical ? Scaled<Derivation::kSecondThird, true>(c.p, c.q, shift)
                    : Scaled<Derivation::kSecondThird, false>(c.p, c.q, shift);
}

double CoordinateScale::SlowlyScaled(const Coordinate& c, double yShift) const {
  if (quick_ && c.p == 0 && c.q == 0) {
    // Zeros: every step is exact in doubles too, and gives the zero the
    // sign the extended steps give it.
    const double zero = Derived(c.derivation, c.p, c.q) / 100 / state_.scaleFactor;
    return c.vertical ? zero + yShift : zero;
  }
  return ExactlyScaled(c, state_, yShift);
}

}  // namespace korvel
