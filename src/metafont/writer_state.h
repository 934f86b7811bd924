// What the two passes over the scratch file share: the tallest character
// and the largest length of the first pass and the scale that turns scratch
// values into u#.
#pragma once

#include <cstdint>

#include "metafont/extended_real.h"

namespace korvel {

struct WriterState {
  double maxHeight = 0;      // largest H / 100 of the first pass
  double maxLength = 0;      // largest absolute scratch value a character puts in the file, first pass
  // The largest absolute charwd, charht and chardp of the first pass, in
  // scratch units.
  double tfmWidth = 0;
  double tfmHeight = 0;
  double tfmDepth = 0;
  double scaleFactor = 0;    // maxHeight / designSize, set between the passes
};

// A scratch value (twice the font units) in u#: divided in extended
// precision, as every length of the METAFONT file is.
inline ExtendedReal ToPoints(const ExtendedReal& scratchValue, const WriterState& state) {
  return scratchValue / ExtendedReal(100.0) / ExtendedReal(state.scaleFactor);
}

}  // namespace korvel
