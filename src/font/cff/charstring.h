// The Type 2 charstring interpreter: a CFF glyph's outline as closed
// contours of cubic segments, in font units held exactly (16.16 fixed
// point, as the charstring operands are).
#pragma once

#include <cstdint>
#include <vector>

#include "font/loaded_font.h"
#include "font/outline_sink.h"
#include "system/limits.h"

namespace korvel {

using CffFixed = int64_t;  // font units times 65536
constexpr int kCffFixedBits = 16;
static_assert(kCffFixedBits == kFaceFractionBits, "charstring values are drawn as they are");

// A segment from point 0 to point 3 with the controls 1 and 2; a line has
// its controls on its two ends.
struct CubicSegment {
  CffFixed x[4] = {};
  CffFixed y[4] = {};
  bool line = false;
};

struct CubicContour {
  std::vector<CubicSegment> segments;  // each starts where the one before ends; the last ends at the start
};

struct CubicOutline {
  std::vector<CubicContour> contours;
};

// What running one glyph's charstring cost: the numbers and operators it
// ran, its accented character's parts included.
struct CharStringWork {
  uint64_t steps = 0;
};

// Runs the charstring of glyph g. A damaged charstring is refused: "ERROR:
// damaged outline of glyph G in font file X!"; one that draws more than
// kMaxCharStringSegments segments: "ERROR: glyph G in font file X is too
// complex to convert!". A read outside the CFF table is run-time error 100.
// The work done is added to work when given.
CubicOutline InterpretCharString(const LoadedFont& font, uint16_t g, CharStringWork* work = nullptr);

// The exact box of an outline, curve extremes included, rounded outward to
// whole font units; all zero for an outline without contours.
struct OutlineBox {
  int64_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
OutlineBox BoxOf(const CubicOutline& outline);

// Sends the outline's contours to the sink, its lines as lines.
void DrawCubicOutline(const CubicOutline& outline, OutlineSink& sink);

// The string id the Standard Encoding gives a code (0: none).
uint16_t StandardEncodingStringId(uint8_t code);

}  // namespace korvel
