// Fonts for text-font conversions (-TEXT): glyphs under Unicode values with
// their advances, and the post and OS/2 tables that give a text font its
// slant, fixed pitch and x-height.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/cmap_kern_tables.h"
#include "support/font_builder.h"
#include "support/glyph_tables.h"

namespace korvel::test {

// post version 3 (no glyph names); italicAngle in 16.16 fixed point.
Bytes PostTableBytes(int32_t italicAngle, uint32_t isFixedPitch = 0);
// An OS/2 table of the given version, as long as that version's fields.
Bytes Os2TableBytes(uint16_t version, int16_t sxHeight);

struct TextGlyph {
  uint16_t unicode = 0;  // 0: mapped by no character
  uint16_t advance = 0;
  Box box;  // a glyph with a box of no height is empty
};

struct TextFontParts {
  uint16_t unitsPerEm = 1000;
  // Glyph 0, the missing-glyph box, comes first; these are glyphs 1, 2, ...
  std::vector<TextGlyph> glyphs;
  std::optional<Bytes> post;
  std::optional<Bytes> os2;
  std::vector<KernPairSpec> kerns;  // glyph indices
  std::vector<std::pair<std::string, Bytes>> extraTables;
};

// Each non-empty glyph is a rectangle filling its box.
Bytes TextFont(const TextFontParts& parts);

// Glyphs for the common characters of the tests, glyph k + 1 being the
// k-th: space, x, A, V, hyphen, en dash, em dash, quote left, quote right,
// double quotes left and right, exclam, question, inverted exclam and
// question, f, i, l, U+200C (drawn), ff, fi, ffi.
std::vector<TextGlyph> CommonTextGlyphs();

// The glyph index of a Unicode value among CommonTextGlyphs (0 if absent).
uint16_t CommonGlyph(uint16_t unicode);

}  // namespace korvel::test
