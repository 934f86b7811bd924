/*
 * Prepares the scale factors and margins behind the text of a drawn point, and writes the points
 * the inlined Write in the header cannot settle. The constructor fixes the factors for one
 * WriterState, ShiftOf does the same for a character's depth, and Write passes its z, k and quick
 * lanes on to WriteOther when a lane fails its test.
 */
#include "metafont/coordinate_text.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>

namespace korvel {
namespace {

// The error bounds need every double operation rounded once to a double.
constexpr bool kDoublesRoundOnce = FLT_EVAL_METHOD == 0;

// Eight times the proved bound of 2^-47, which leaves room for the rounding of the margin itself.
constexpr double kMarginPerError = 0x1p-44;
constexpr double kSmallest = 0x1p-400;

Lanes BothLanes(double v) { return Lanes{v, v}; }

}  // namespace

CoordinateText::CoordinateText(const WriterState& state) : scale_(state) {
  const double s = state.scaleFactor;
  const bool quick = kDoublesRoundOnce && std::isfinite(s) && std::fabs(s) > 0x1p-300 && std::fabs(s) < 0x1p300;
  // NaN takes every point past the quick path.
  const double readFactor = quick ? 100 / s : std::numeric_limits<double>::quiet_NaN();
  // A NaN carries over to this factor and both margins, and every comparison with it fails, so
  // Write hands each point to WriteOther. With s = 4 the read factor is 25: p = 10 gives 250
  // ten-thousandths, 0.025.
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
char* CoordinateText::WriteOther(char* text, const double* p, const double* q, const Shift& shift, Lanes z,
                                 LaneMask k, LaneMask quick) const {
  // Compares bits because -0 == 0 would let a -0 through, and the sign of z is only proved for +0.
  // The test of z rejects a shifted y and the NaN of an unusable scale.
  const auto unshiftedZero = [&](int lane) {
    const bool zeros = std::bit_cast<uint64_t>(p[lane]) == 0 &&
                       (kDerivation == Derivation::kAsRead || std::bit_cast<uint64_t>(q[lane]) == 0);
    return zeros && z[lane] == 0;
  };
  if ((quick[0] != 0 || unshiftedZero(0)) && (quick[1] != 0 || unshiftedZero(1))) {
    return WriteTenThousandthsPair(text, std::bit_cast<uint64_t>(z[0]) >> 63, static_cast<uint32_t>(k[0]),
                                   std::bit_cast<uint64_t>(z[1]) >> 63, static_cast<uint32_t>(k[1]));
  }
  // One unsettled lane sends both through the doubles; the settled one gets the same text either
  // way.
  double drawn[2];
  scale_.ScaledPoint<kDerivation>(p, q, shift.scaled, drawn);
  text = WriteReal(text, drawn[0]);
  *text++ = ',';
  return WriteReal(text, drawn[1]);
}

// Write is instantiated wherever the header is used, but WriteOther's body is only here, so each
// Derivation needs its own instantiation to link.
template char* CoordinateText::WriteOther<Derivation::kAsRead>(char*, const double*, const double*, const Shift&,
                                                                Lanes, LaneMask, LaneMask) const;
template char* CoordinateText::WriteOther<Derivation::kQuadraticControl>(char*, const double*, const double*,
                                                                          const Shift&, Lanes, LaneMask,
                                                                          LaneMask) const;
template char* CoordinateText::WriteOther<Derivation::kFirstThird>(char*, const double*, const double*,
                                                                    const Shift&, Lanes, LaneMask, LaneMask) const;
template char* CoordinateText::WriteOther<Derivation::kSecondThird>(char*, const double*, const double*,
                                                                     const Shift&, Lanes, LaneMask, LaneMask) const;

}  // namespace korvel
