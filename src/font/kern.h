// Kerning pairs of the kern table.
#pragma once

#include "font/font_reader.h"
#include "font/loaded_font.h"
#include "system/console.h"

namespace korvel {

// Loads every version-0 subtable, writing " (N pairs) " for each, or
// " (NOT FOUND) " when the font has no kern table.
void ReadKern(FontReader& reader, LoadedFont& font, Console& console);

}  // namespace korvel
