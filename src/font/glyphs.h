// Glyph locations (loca) and outlines (glyf), with composite assembly.
#pragma once

#include <cstdint>

#include "font/font_reader.h"
#include "font/loaded_font.h"
#include "system/console.h"

namespace korvel {

// Needs maxp (numGlyphs) and head (indexToLocFormat).
void ReadGlyphLocations(FontReader& reader, LoadedFont& font);
// Decodes every glyph, assembles the composites in passes and writes
// " (N glyphs) ".
void ReadGlyphOutlines(FontReader& reader, LoadedFont& font, Console& console);

// The end points and points of a glyph after the load: a simple glyph as
// decoded, an assembled composite from its components, and nothing for an
// empty glyph or a composite that was not assembled.
GlyphShape MaterialiseGlyph(const LoadedFont& font, uint16_t glyphIndex);

}  // namespace korvel
