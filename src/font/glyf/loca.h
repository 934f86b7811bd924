// Glyph locations: the loca table.
#pragma once

#include "font/loaded_font.h"
#include "font/sfnt/byte_order.h"
#include "font/sfnt/font_reader.h"
#include "system/console.h"

namespace korvel {

// Needs maxp (numGlyphs) and head (indexToLocFormat): checks that the file
// holds the numGlyphs + 1 offsets into glyf.
void ReadGlyphLocations(FontReader table, LoadedFont& font, Console& console);

// The glyph locations, read again from loca where they are needed (the
// load has checked that the file holds them): a font keeps no copy of
// them.
class GlyphLocations {
 public:
  explicit GlyphLocations(const LoadedFont& font);
  // Glyph g's offset in glyf, from 0 to numGlyphs (the end of the last glyph).
  uint32_t Offset(uint32_t g) const {
    return shortForm_ ? uint32_t{LoadU16(entries_ + 2 * size_t{g})} * 2 : LoadU32(entries_ + 4 * size_t{g});
  }
  // A glyph whose data ends where it starts.
  bool Empty(uint32_t g) const { return Offset(g + 1) == Offset(g); }

 private:
  bool shortForm_;
  const uint8_t* entries_;
};

}  // namespace korvel
