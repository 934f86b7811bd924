// Glyph locations: the loca table.
#pragma once

#include "font/loaded_font.h"
#include "font/sfnt/font_reader.h"
#include "system/console.h"

namespace korvel {

// Needs maxp (numGlyphs) and head (indexToLocFormat): numGlyphs + 1
// offsets into glyf, one GlyphOutline each.
void ReadGlyphLocations(FontReader table, LoadedFont& font, Console& console);

}  // namespace korvel
