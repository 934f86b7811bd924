// The glyph table (glyf): every glyph's header read at the load, simple
// glyphs passed over and composites assembled.
#pragma once

#include "font/loaded_font.h"
#include "font/sfnt/font_reader.h"
#include "system/console.h"

namespace korvel {

// Needs loca. Reads every glyph, each through a view that starts at its own
// data, assembles the composites in passes and writes " (N glyphs) ".
void ReadGlyphOutlines(FontReader glyf, LoadedFont& font, Console& console);

}  // namespace korvel
