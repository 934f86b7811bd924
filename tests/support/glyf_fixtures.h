// What the tests of the glyph table share: fonts whose glyf table comes
// last, points written briefly, two small glyphs, and the run of a
// composite's component records.
#pragma once

#include <vector>

#include "font/glyf/glyph_table.h"
#include "font/loaded_font.h"
#include "support/fatal_number.h"
#include "support/font_builder.h"
#include "support/glyph_tables.h"

namespace korvel::test {

// A font whose glyf table is the last thing in the file, so that the file
// can be cut inside its last glyph.
inline Bytes GlyfLastFont(const std::vector<Bytes>& glyphs, int16_t indexToLocFormat = 0) {
  GlyphTables tables = BuildGlyphTables(glyphs, indexToLocFormat);
  return FontBuilder()
      .Add("maxp", MaxpTableBytes(static_cast<uint16_t>(glyphs.size())))
      .Add("head", HeadTableBytes(indexToLocFormat))
      .Add("loca", tables.loca)
      .Add("glyf", tables.glyf)
      .Build();
}

// The component records of a composite: from its first along its run.
inline uint32_t RunLength(const LoadedFont& font, const GlyphOutline& glyph) {
  uint32_t n = 0;
  for (uint32_t k = glyph.firstComponent; k < font.components.size(); k = font.componentNext[k]) ++n;
  return n;
}

// The box of a glyph's header, as the glyph face reads it.
inline HeaderBox HeaderBoxOf(const LoadedFont& font, uint16_t g) { return GlyphData(font).Box(g); }

inline int LoadError(const Bytes& file) { return FatalNumberOf([&] { LoadGlyphs(file); }); }

inline OutlinePoint On(int16_t x, int16_t y) { return {1, x, y}; }
inline OutlinePoint Off(int16_t x, int16_t y) { return {0, x, y}; }

// Two contours: a triangle and an off-curve pair.
inline const std::vector<std::vector<OutlinePoint>> kBase = {
    {On(0, 0), On(100, 0), Off(50, 80)}, {On(10, 10), Off(20, 30)}};
inline const std::vector<std::vector<OutlinePoint>> kAccent = {{On(3, 5), Off(-3, 7), On(100, -1)}};

}  // namespace korvel::test
