// The post table: the italic angle and the fixed-pitch flag of its header.
#pragma once

#include "font/font_reader.h"
#include "font/loaded_font.h"

namespace korvel {

// Reads the header when the font has a post table (postFound says whether
// it had one).
void ReadPost(FontReader& reader, LoadedFont& font);

}  // namespace korvel
