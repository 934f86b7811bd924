// The line of a segment whose eight values are whole numbers of 16 bits, as
// the in-memory records hold nearly every segment: "(x,y)c(a,b,c,d)\n",
// drawn as the writer draws any segment, its six numbers made at once. The
// text is that of the doubles the extended steps make, as CoordinateText
// writes it point by point; a number that cannot be told quickly is written
// from the double CoordinateScale makes.
#pragma once

#include <cstdint>

#include "metafont/coordinate_scale.h"
#include "metafont/writer_state.h"

namespace korvel {

class SegmentText {
 public:
  // For the scale of one WriterState, which must outlive it.
  explicit SegmentText(const WriterState& state);

  // The shift of a character's points, prepared once: none for x, the
  // depth for y.
  struct Shift {
    Lanes tenThousandths;  // the shift times 10^4: -0 for x
    Lanes margin;          // for every whole value, with a floor that keeps tiny values off this path
    Lanes halfLessMargin;
    Lanes zero;            // every bit set in the lanes whose shift is a zero
    CoordinateScale::Shift scaled;
  };
  Shift ShiftOf(double yShift) const;

  // Writes the line of the segment x0 y0 x1 y1 x2 y2 x3 y3 (each above
  // -2^15 + 1, the records' escapes) at text, which has room for six
  // numbers of any size (6 kMaxRealText + 16 characters), and returns its
  // end; nullptr on a target without this path.
  char* Write(char* text, const int16_t* values, const Shift& shift) const;

 private:
  enum class Kind : uint8_t { kCubic, kLine, kQuadratic };
  // The line where a number is not quick (bit i of quick clear for number
  // i): that number from CoordinateScale, the others from their words
  // ("d.dddd" in the low six bytes, after a "-" where bit i of negatives is
  // set).
  [[gnu::noinline]] char* WriteMixed(char* text, const int16_t* values, Kind kind, const uint64_t* words,
                                     unsigned negatives, unsigned quick, const Shift& shift) const;

  CoordinateScale scale_;
  Lanes readFactor_{};
  Lanes derivedFactor_{};
  double valueMargin_ = 0;  // the margin of the largest whole value, beyond the shift's
};

}  // namespace korvel
