// The coordinates of a drawn segment in u#. Their exact value is defined by
// steps in extended precision (ExtendedReal): the control made from the
// values read, its division by 100 and by the scale, the shift of a y by
// the character's depth, each rounded once, then the result rounded to a
// double. A few double operations give the same double for nearly every
// coordinate, and say when they cannot tell; then the steps themselves are
// made.
#pragma once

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

// A double and the (much smaller) rest of an exact value.
struct DoublePair {
  double high;
  double low;
};

// The same doubles as ExactlyScaled, faster; for the scale of one
// WriterState, which must outlive it.
class CoordinateScale {
 public:
  explicit CoordinateScale(const WriterState& state);

  double Scaled(const Coordinate& c, double yShift) const {
    double result = 0;
    if (quick_ && QuickScaled(c, yShift, result)) return result;
    return ExactlyScaled(c, state_, yShift);
  }

 private:
  // 100 s or 300 s exactly, its high half split in two halves of 26 bits,
  // and the inverse of the high half.
  struct Divisor {
    DoublePair value;
    DoublePair split;
    double inverse;
  };
  static Divisor DivisorOf(double factor, double s);
  static DoublePair Quotient(DoublePair n, const Divisor& d);
  bool QuickScaled(const Coordinate& c, double yShift, double& result) const;

  const WriterState& state_;
  bool quick_ = false;  // the scale is of an ordinary size
  Divisor hundredScale_{};
  Divisor threeHundredScale_{};
  double marginPerMagnitude_ = 0;  // 2^-60 / (100 s)
};

}  // namespace korvel
