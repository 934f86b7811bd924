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

// The same doubles as ExactlyScaled, faster; for the scale of one
// WriterState, which must outlive it.
class CoordinateScale {
 public:
  explicit CoordinateScale(const WriterState& state);

  // The shift of the vertical coordinates of one character, prepared once.
  struct Shift {
    double value;
    double margin;  // what the shift adds to the extended steps' error, or NaN
  };
  static Shift ShiftOf(double yShift);

  double Scaled(const Coordinate& c, double yShift) const;
  // The same with the derivation and the direction fixed: the writer's loop.
  template <Derivation kDerivation, bool kVertical>
  double Scaled(double p, double q, const Shift& shift) const;

 private:
  // 1 / (100 s) or 1 / (300 s) as high + rest, high with 20 significant
  // bits (its product with any 33 bits is exact), rest to about 2^-72 of
  // the whole; and the nearest double. NaN for a scale the quick path
  // cannot take.
  struct Reciprocal {
    double high;
    double rest;
    double full;
  };
  static Reciprocal ReciprocalOf(double factor, double s);
  // Zeros, values of unusual sizes, and coordinates near a halfway point
  // between two doubles.
  double SlowlyScaled(const Coordinate& c, double yShift) const;

  const WriterState& state_;
  bool quick_ = false;  // the scale is of an ordinary size
  Reciprocal hundred_{};
  Reciprocal threeHundred_{};
  // The extended steps' error per unit of |p| + |q|, beyond the shift's.
  double readMargin_ = 0;
  double derivedMargin_ = 0;
};

// The value T of the coordinate is an exact quotient: p / (100 s), or
// (p + 2q) / (300 s), or (2p + q) / (300 s), plus the shift for a y. The
// extended steps round each of their results once, by at most 2^-64 of it;
// with M = (|p| + |q|) / (100 s), which bounds each of their sizes, and y
// the shift, they make a value within 3.02 * 2^-64 M + 2^-64 |y| of T as
// read, 4.03 * 2^-64 M + 2^-64 |y| for a derived one. Here T is made as
// a + rest, within 2^-68 (M + |y|) of it. When a + rest - m and a + rest + m
// round to the same double, for an m past both errors, every value between
// them does, T and the extended steps' value among them.
template <Derivation kDerivation, bool kVertical>
double CoordinateScale::Scaled(double p, double q, const Shift& shift) const {
  constexpr bool kAsRead = kDerivation == Derivation::kAsRead;
  const double magnitude = kAsRead ? std::fabs(p) : std::fabs(p) + std::fabs(q);
  // Zeros and values of unusual sizes: the products below could underflow
  // or overflow.
  if (magnitude > 0x1p-400 && magnitude < 0x1p400) [[likely]] {
    // The numerator as high + low, exactly (Knuth's two-sum).
    double high = p, low = 0;
    if constexpr (!kAsRead) {
      const double a = kDerivation == Derivation::kFirstThird ? 2 * p : p;
      const double b = kDerivation == Derivation::kFirstThird ? q : 2 * q;
      high = a + b;
      const double bPart = high - a;
      low = (a - (high - bPart)) + (b - bPart);
    }
    const Reciprocal& r = kAsRead ? hundred_ : threeHundred_;
    // The top 33 bits of the numerator times the 20 of r.high: exact.
    const double top = std::bit_cast<double>(std::bit_cast<uint64_t>(high) & ~uint64_t{0xfffff});
    double a = top * r.high;
    double rest = top * r.rest;
    if constexpr (kAsRead) {
      rest += (high - top) * r.full;
    } else {
      rest += ((high - top) + low) * r.full;
    }
    double m = magnitude * (kAsRead ? readMargin_ : derivedMargin_);
    if constexpr (kVertical) {
      const double sum = a + shift.value;
      const double aPart = sum - a;
      rest += (a - (sum - aPart)) + (shift.value - aPart);
      a = sum;
      m += shift.margin;
    }
    const double up = a + (rest + m), down = a + (rest - m);
    if (up == down) [[likely]] return up;
  }
  return SlowlyScaled({kDerivation, kVertical, p, q}, shift.value);
}

}  // namespace korvel
