#include "metafont/coordinate_scale.h"

#include <cfloat>
#include <limits>

namespace korvel {
namespace {

// The error-free transformations of the quick path need every double
// operation rounded once to a double.
constexpr bool kDoublesRoundOnce = FLT_EVAL_METHOD == 0;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The margins of the quick path, of x and of y: per unit of |N| as read or
// of |N| + |q - p| derived, over D, and per unit of |y|. The extended
// steps' error with room for the quick path's own.
constexpr Lanes kReadMargin = {2.5 * 0x1p-64, 3.5 * 0x1p-64};
constexpr Lanes kDerivedMargin = {1.5 * 0x1p-64, 1.5 * 0x1p-64};
constexpr double kShiftMargin = 1.5 * 0x1p-64;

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
    const Lanes nan = {kNaN, kNaN};
    hundred_ = threeHundred_ = {nan, nan, nan};
    return;
  }
  hundred_ = ReciprocalOf(100, s);
  threeHundred_ = ReciprocalOf(300, s);
  const double hundredScale = std::fabs(100 * s);  // D, to well within the margins
  readMargin_ = kReadMargin / hundredScale;
  derivedMargin_ = kDerivedMargin / hundredScale;
}

CoordinateScale::Shift CoordinateScale::ShiftOf(double yShift) {
  const double size = std::fabs(yShift);
  return {Lanes{0, yShift}, Lanes{0, size < 0x1p400 ? kShiftMargin * size : kNaN}};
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
  const double rest = (r - high) + correction;
  return {Lanes{high, high}, Lanes{rest, rest}, Lanes{r, r}};
}

void CoordinateScale::ScaledPoint(Derivation derivation, const double* p, const double* q, const Shift& shift,
                                  double* drawn) const {
  switch (derivation) {
    case Derivation::kAsRead:
      return ScaledPoint<Derivation::kAsRead>(p, q, shift, drawn);
    case Derivation::kQuadraticControl:
      return ScaledPoint<Derivation::kQuadraticControl>(p, q, shift, drawn);
    case Derivation::kFirstThird:
      return ScaledPoint<Derivation::kFirstThird>(p, q, shift, drawn);
    case Derivation::kSecondThird:
      break;
  }
  ScaledPoint<Derivation::kSecondThird>(p, q, shift, drawn);
}

void CoordinateScale::SlowlyScaledPoint(Derivation derivation, const double* p, const double* q, double yShift,
                                        LaneMask quick, double* drawn) const {
  const bool asRead = derivation == Derivation::kAsRead;
  for (int lane = 0; lane < 2; ++lane) {
    if (quick[lane] != 0) continue;
    const Coordinate c{derivation, lane == 1, p[lane], asRead ? 0 : q[lane]};
    const double shift = lane == 1 ? yShift : 0;
    if (quick_ && c.p == 0 && c.q == 0) {
      // Zeros: every step is exact in doubles too, and gives the zero the
      // sign the extended steps give it.
      const double zero = Derived(c.derivation, c.p, c.q) / 100 / state_.scaleFactor;
      drawn[lane] = c.vertical ? zero + shift : zero;
    } else {
      drawn[lane] = ExactlyScaled(c, state_, shift);
    }
  }
}

}  // namespace korvel
