// What the two passes over the scratch file share: the counts of the pass
// in progress, the tallest character of the first pass and the scale that
// turns scratch values into u#.
#pragma once

#include <cstdint>

namespace korvel {

struct WriterState {
  uint64_t charCount = 0;    // read from the first line of the scratch file, each pass
  uint64_t charIndex = 0;    // 1-based number of the character being read
  double maxHeight = 0;      // largest H / 100 of the first pass
  double maxLength = 0;      // largest absolute scratch value a character puts in the file, first pass
  double scaleFactor = 0;    // maxHeight / designSize, set between the passes
};

}  // namespace korvel
