// The OS/2 table, read for its x-height.
#pragma once

#include "font/sfnt/font_reader.h"
#include "font/loaded_font.h"
#include "system/console.h"

namespace korvel {

// Reads the table of the view and sets os2Found. Only the bytes the table's
// recorded length covers are read; the fields past them stay 0.
void ReadOs2(FontReader table, LoadedFont& font, Console& console);

}  // namespace korvel
