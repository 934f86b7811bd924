/*
 * Assembles a complete four-glyph font from the table builders, with kerning and layout tables
 * left to the caller. The overload taking only unitsPerEm supplies a kern table of three pairs and
 * passes on to the other.
 */
#include "support/small_font.h"

#include "support/cmap_kern_tables.h"
#include "support/glyph_tables.h"

namespace korvel::test {
namespace {

OutlinePoint On(int16_t x, int16_t y) { return {1, x, y}; }
OutlinePoint Off(int16_t x, int16_t y) { return {0, x, y}; }

}  // namespace

Bytes SmallFont(uint16_t unitsPerEm) {
  return SmallFont({KernTable({KernPairSubtable({{1, 2, -50}, {2, 1, -10}, {1, 3, -20}})}), {}, {}, unitsPerEm});
}

Bytes SmallFont(const SmallFontTables& extra) {
  // Glyph 0 is empty; the list order fixes the glyph indices that the character map and kerning
  // pairs use.
  std::vector<Bytes> glyphs = {
      {},
      SimpleGlyphFromContours({{On(0, 0), On(250, 700), On(500, 0)}}, {0, 0, 500, 700}),
      SimpleGlyphFromContours({{Off(100, 0), On(200, 100), On(0, 100)}}, {0, 0, 200, 100}),
      SimpleGlyphFromContours({{On(0, -10), On(100, -10), On(100, 90)}}, {0, -10, 100, 90}),
  };
  GlyphTables tables = BuildGlyphTables(glyphs, 0);
  FontBuilder font;
  if (!extra.gpos.empty()) font.Add("GPOS", extra.gpos);
  if (!extra.gsub.empty()) font.Add("GSUB", extra.gsub);
  // The delta is added modulo 65536: 65 + 65472 = 65537 gives glyph 1, and 67 gives glyph 3. The
  // last segment closes the map and sends 65535 to glyph 0.
  font.Add("cmap", CmapTable({{3, 1, CmapFormat4Subtable({{65, 67, 65472, 0}, {65535, 65535, 1, 0}})}}))
      .Add("glyf", tables.glyf)
      .Add("head", HeadTableBytes(0, extra.unitsPerEm))
      .Add("hhea", HheaTableBytes(4))
      .Add("hmtx", HmtxTableBytes({{500, 0}, {1000, 0}, {1000, 0}, {1000, 0}}));
  if (!extra.kern.empty()) font.Add("kern", extra.kern);
  return font.Add("loca", tables.loca)
      .Add("maxp", MaxpTableBytes(4))
      .Build();
}

}  // namespace korvel::test
