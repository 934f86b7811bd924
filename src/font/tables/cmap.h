// The character map: Unicode value to glyph index.
#pragma once

#include <cstdint>

#include "font/sfnt/font_reader.h"
#include "font/loaded_font.h"
#include "system/console.h"

namespace korvel {

// Loads the (3,1) format-4 character map, or a fallback map when the font
// has none, and the format-12 map ((3,10), else a Unicode-platform one) for
// values beyond U+FFFF, from the view of the cmap table; a font with
// neither is refused.
void ReadCmap(FontReader table, LoadedFont& font, Console& console);

// The glyph index of a code, or 65535 when the map does not cover it. Codes
// up to U+FFFF are looked up in the format-4 map when there is one; others,
// or all when there is none, in the format-12 map.
uint16_t GlyphIndexOf(const LoadedFont& font, uint32_t code);

// Every code the character map gives a glyph other than 0 for, ascending.
std::vector<uint32_t> MappedCodes(const LoadedFont& font);

}  // namespace korvel
