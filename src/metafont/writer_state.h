// What the two passes over the scratch file share: the tallest character
// and the largest length of the first pass and the scale that turns scratch
// values into u#.
#pragma once

#include <cstdint>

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
inline long double ToPoints(long double scratchValue, const WriterState& state) {
  return scratchValue / 100.0L / static_cast<long double>(state.scaleFactor);
}

}  // namespace korvel
