// A small complete font for whole conversions: three glyphs (A, B, C) with
// straight, curved and off-curve-first contours, a character map and kerning.
#pragma once

#include <cstdint>

#include "support/font_builder.h"

namespace korvel::test {

// Glyph 1 (A): a triangle. Glyph 2 (B): a contour that starts off-curve.
// Glyph 3 (C): its bottom at -10 is the reference bottom of every character.
Bytes SmallFont(uint16_t unitsPerEm = 1000);

// The same font with other kerning and layout tables: no kern table when
// kern is empty, and GPOS or GSUB when given.
struct SmallFontTables {
  Bytes kern;
  Bytes gpos;
  Bytes gsub;
  uint16_t unitsPerEm = 1000;
};
Bytes SmallFont(const SmallFontTables& tables);

}  // namespace korvel::test
