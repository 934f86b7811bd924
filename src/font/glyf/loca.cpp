#include "font/glyf/loca.h"

namespace korvel {

void ReadGlyphLocations(FontReader table, LoadedFont& font, Console&) {
  const uint32_t records = uint32_t{font.maxp.numGlyphs} + 1;
  const bool shortForm = font.head.indexToLocFormat == 0;
  const size_t size = size_t{records} * (shortForm ? 2 : 4);
  FontReader block = table.Block(0, size);
  font.glyphs.assign(records, GlyphOutline{});
  for (GlyphOutline& glyph : font.glyphs) {
    glyph.offset = shortForm ? uint32_t{block.U16()} * 2 : block.U32();
  }
}

}  // namespace korvel
