// The OS/2 table, read for its x-height.
#pragma once

#include "font/font_reader.h"
#include "font/loaded_font.h"

namespace korvel {

// Reads the table when the font has one (os2Found says whether it had one).
// Only the bytes the table's length covers are read; the fields past them
// stay 0.
void ReadOs2(FontReader& reader, LoadedFont& font);

}  // namespace korvel
