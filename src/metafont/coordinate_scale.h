// The coordinates of a drawn segment in u#. Their exact value is defined by
// steps in extended precision (ExtendedReal): the control made from the
// values read, its division by 100 and by the scale, the shift of a y by
// the character's depth, each rounded once, then the result rounded to a
// double. A few double operations give the same double for nearly every
// coordinate, and say when they cannot tell; then the steps themselves are
// made.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "metafont/extended_real.h"
#include "metafont/writer_state.h"

namespace korvel {

// How a written coordinate comes from the values read.
enum class Derivation : uint8_t {
  kAsRead,            // p
  kQuadraticControl,  // p + 2 (q - p) / 3
  kFirstThird,        // p + (q - p) / 3
  kSecondThird,       // p + 2 ((q - p) / 3)
};

// One coordinate of a drawn segment: its derivation from p (and q), in
// scratch units; a vertical one is shifted up by the character's depth.
struct Coordinate {
  Derivation derivation;
  bool vertical;
  double p;
  double q;
};

// The coordinate in u#, made by the extended steps.
double ExactlyScaled(const Coordinate& c, const WriterState& state, double yShift);

// The x and y of one point: x first. The quick path takes both at once,
// in the two lanes of a vector where the target has them.
using Lanes = double __attribute__((vector_size(16)));

// The same doubles as ExactlyScaled, faster; for the scale of one
// WriterState, which must outlive it.
class CoordinateScale {
 public:
  using LaneMask = int64_t __attribute__((vector_size(16)));  // a comparison's result

  explicit CoordinateScale(const WriterState& state);

  // The shift of a character's points, prepared once: none for x, the
  // depth for y.
  struct Shift {
    Lanes value;
    Lanes margin;  // what the shift adds to the extended steps' error, or NaN
  };
  static Shift ShiftOf(double yShift);

  // The point of derivation kDerivation from the points p and q (x, y;
  // q unused as read) into drawn, x and y: ExactlyScaled of each.
  template <Derivation kDerivation>
  void ScaledPoint(const double* p, const double* q, const Shift& shift, double* drawn) const;
  // The same for a derivation chosen at run time.
  void ScaledPoint(Derivation derivation, const double* p, const double* q, const Shift& shift, double* drawn) const;

 private:
  // 1 / (100 s) or 1 / (300 s) as high + rest, high with 20 significant
  // bits (its product with any 33 bits is exact), rest to about 2^-72 of
  // the whole; and the nearest double. NaN for a scale the quick path
  // cannot take.
  struct Reciprocal {
    Lanes high;
    Lanes rest;
    Lanes full;
  };
  static Reciprocal ReciprocalOf(double factor, double s);
  // The lanes the quick path could not tell (not all of quick): zeros,
  // values of unusual sizes, and coordinates near a halfway point between
  // two doubles.
  void SlowlyScaledPoint(Derivation derivation, const double* p, const double* q, double yShift, LaneMask quick,
                         double* drawn) const;

  const WriterState& state_;
  bool quick_ = false;  // the scale is of an ordinary size
  Reciprocal hundred_{};
  Reciprocal threeHundred_{};
  // The margins per unit of |N| as read, of |N| + |q - p| derived, beyond
  // the shift's.
  Lanes readMargin_{};
  Lanes derivedMargin_{};
};

// The lanes where the quick path's result holds: a magnitude of an
// ordinary size (no product underflows or overflows; zeros are left out),
// and up and down the same double.
inline CoordinateScale::LaneMask QuickLanes(Lanes magnitude, Lanes up, Lanes down) {
  constexpr Lanes kSmallest = {0x1p-400, 0x1p-400}, kLargest = {0x1p400, 0x1p400};
  return (magnitude > kSmallest) & (magnitude < kLargest) & (up == down);
}

// Whether QuickLanes holds in both lanes.
inline bool BothLanesQuick(Lanes magnitude, Lanes up, Lanes down) {
  const CoordinateScale::LaneMask quick = QuickLanes(magnitude, up, down);
  return (quick & __builtin_shufflevector(quick, quick, 1, 0))[0] != 0;
}

// The value T of a coordinate is an exact quotient: N / D with N = p and
// D = 100 s as read, N / (3 D) with N = p + 2q or 2p + q derived, plus the
// shift y for a y. The extended steps round each of their results once, by
// at most u = 2^-64 of it: as read they make a value within 2.01 u |N| / D
// of T, derived within (1.35 |q - p| + 1.01 |N|) u / D, and a y adds at most
// u (|T| + |y|). Here T is made as a + rest, within 2^-69 (|T| + |y|) of it.
// When a + rest - m and a + rest + m round to the same double, for an m past
// both errors, every value between them does, T and the extended steps'
// value among them. An x is shifted by 0, which changes none of its values.
// Always inlined: a call costs about a tenth of the writer's loop.
template <Derivation kDerivation>
[[gnu::always_inline]] inline void CoordinateScale::ScaledPoint(const double* pRead, const double* qRead,
                                                                const Shift& shift, double* drawn) const {
  constexpr bool kAsRead = kDerivation == Derivation::kAsRead;
  constexpr LaneMask kMagnitudeBits = {INT64_MAX, INT64_MAX};
  constexpr LaneMask kTopBits = {~int64_t{0xfffff}, ~int64_t{0xfffff}};
  Lanes p, q{};
  __builtin_memcpy(&p, pRead, sizeof p);
  if constexpr (!kAsRead) __builtin_memcpy(&q, qRead, sizeof q);
  // The numerator as high + low, exactly (Knuth's two-sum).
  Lanes high = p, low{};
  if constexpr (!kAsRead) {
    const Lanes a = kDerivation == Derivation::kFirstThird ? 2.0 * p : p;
    const Lanes b = kDerivation == Derivation::kFirstThird ? q : 2.0 * q;
    high = a + b;
    const Lanes bPart = high - a;
    low = (a - (high - bPart)) + (b - bPart);
  }
  const auto size = [](Lanes v) { return reinterpret_cast<Lanes>(reinterpret_cast<LaneMask>(v) & kMagnitudeBits); };
  Lanes magnitude = size(high);
  if constexpr (!kAsRead) magnitude += size(q - p);
  const Reciprocal& r = kAsRead ? hundred_ : threeHundred_;
  // The top 33 bits of the numerator times the 20 of r.high: exact.
  const Lanes top = reinterpret_cast<Lanes>(reinterpret_cast<LaneMask>(high) & kTopBits);
  Lanes a = top * r.high;
  Lanes rest = top * r.rest;
  if constexpr (kAsRead) {
    rest += (high - top) * r.full;
  } else {
    rest += ((high - top) + low) * r.full;
  }
  const Lanes sum = a + shift.value;
  const Lanes aPart = sum - a;
  rest += (a - (sum - aPart)) + (shift.value - aPart);
  const Lanes m = magnitude * (kAsRead ? readMargin_ : derivedMargin_) + shift.margin;
  const Lanes up = sum + (rest + m), down = sum + (rest - m);
  __builtin_memcpy(drawn, &up, sizeof up);
  if (!BothLanesQuick(magnitude, up, down)) [[unlikely]] {
    SlowlyScaledPoint(kDerivation, pRead, qRead, shift.value[1], QuickLanes(magnitude, up, down), drawn);
  }
}

}  // namespace korvel
