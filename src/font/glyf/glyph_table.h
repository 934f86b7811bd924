// The glyph table (glyf): every glyph's header read at the load, simple
// glyphs passed over and composites assembled.
#pragma once

#include "font/glyf/loca.h"
#include "font/loaded_font.h"
#include "font/sfnt/font_reader.h"
#include "system/console.h"

namespace korvel {

// Needs loca. Reads every glyph, each through a view that starts at its own
// data, assembles the composites in passes and writes " (N glyphs) ".
void ReadGlyphOutlines(FontReader glyf, LoadedFont& font, Console& console);

// The box of a glyph's header.
struct HeaderBox {
  int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// The glyphs' data, found again through loca where it is needed: the load
// has read loca and every glyph's header, so reading them again cannot fail.
class GlyphData {
 public:
  explicit GlyphData(const LoadedFont& font);
  const GlyphLocations& Locations() const { return locations_; }
  // A view that starts at glyph g's data and names the glyph when a read fails.
  FontReader Glyph(uint32_t g) const { return glyf_.At(locations_.Offset(g), g); }
  // The box of glyph g's header: all 0 for an empty glyph, and for glyph 0
  // of a font without glyphs.
  HeaderBox Box(uint32_t g) const;

 private:
  GlyphLocations locations_;
  FontReader glyf_;
  uint32_t numGlyphs_;
};

}  // namespace korvel
