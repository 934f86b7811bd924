// The character map: Unicode value to glyph index.
#pragma once

#include <cstdint>

#include "font/font_reader.h"
#include "font/loaded_font.h"

namespace korvel {

// Loads the (3,1) format-4 character map, or a fallback map when the font
// has none; a font with no usable map is refused.
void ReadCmap(FontReader& reader, LoadedFont& font);

// The glyph index of a code, or 65535 when no segment covers it.
uint16_t GlyphIndexOf(const LoadedFont& font, uint16_t code);

}  // namespace korvel
