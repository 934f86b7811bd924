// Kerning pairs of the kern table.
#pragma once

#include "font/sfnt/font_reader.h"
#include "font/loaded_font.h"
#include "system/console.h"

namespace korvel {

// Loads every version-0 subtable of the table's view, writing " (N pairs) "
// for each.
void ReadKern(FontReader table, LoadedFont& font, Console& console);
// A font without a kern table: no subtables, and " (NOT FOUND) ".
void NoKern(LoadedFont& font, Console& console);

}  // namespace korvel
