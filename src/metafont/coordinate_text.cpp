#include "metafont/coordinate_text.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace korvel {
namespace {

// The error bounds need every double operation rounded once to a double.
constexpr bool kDoublesRoundOnce = FLT_EVAL_METHOD == 0;

constexpr double kMarginPerError = 0x1p-44;
constexpr double kSmallest = 0x1p-400;

Lanes BothLanes(double v) { return Lanes{v, v}; }

}  // namespace

CoordinateText::CoordinateText(const WriterState& state) : scale_(state) {
  const double s = state.scaleFactor;
  const bool quick = kDoublesRoundOnce && std::isfinite(s) && std::fabs(s) > 0x1p-300 && std::fabs(s) < 0x1p300;
  // NaN takes every point past the quick path.
  const double readFactor = quick ? 100 / s : std::numeric_limits<double>::quiet_NaN();
  const double derivedFactor = readFactor / 3;
  readFactor_ = BothLanes(readFactor);
  derivedFactor_ = BothLanes(derivedFactor);
  readMargin_ = BothLanes(kMarginPerError * std::fabs(readFactor));
  derivedMargin_ = BothLanes(kMarginPerError * std::fabs(derivedFactor));
}

CoordinateText::Shift CoordinateText::ShiftOf(double yShift) {
  const double tenThousandths = 10000 * yShift;
  return {CoordinateScale::ShiftOf(yShift), Lanes{-0.0, tenThousandths},
          Lanes{kSmallest, kMarginPerError * std::fabs(tenThousandths) + kSmallest}};
}

template <Derivation kDerivation>
char* CoordinateText::WriteScaled(char* text, const double* p, const double* q, const Shift& shift) const {
  double drawn[2];
  scale_.ScaledPoint<kDerivation>(p, q, shift.scaled, drawn);
  text = WriteReal(text, drawn[0]);
  *text++ = ',';
  return WriteReal(text, drawn[1]);
}

template char* CoordinateText::WriteScaled<Derivation::kAsRead>(char*, const double*, const double*,
                                                                 const Shift&) const;
template char* CoordinateText::WriteScaled<Derivation::kQuadraticControl>(char*, const double*, const double*,
                                                                           const Shift&) const;
template char* CoordinateText::WriteScaled<Derivation::kFirstThird>(char*, const double*, const double*,
                                                                     const Shift&) const;
template char* CoordinateText::WriteScaled<Derivation::kSecondThird>(char*, const double*, const double*,
                                                                      const Shift&) const;

}  // namespace korvel
