// The post table: the italic angle and the fixed-pitch flag of its header.
#pragma once

#include "font/sfnt/font_reader.h"
#include "font/loaded_font.h"
#include "system/console.h"

namespace korvel {

// Reads the header of the table of the view and sets postFound.
void ReadPost(FontReader table, LoadedFont& font, Console& console);

}  // namespace korvel
