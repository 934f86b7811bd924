// The fixed-layout tables: maxp, head, hhea, hmtx and PCLT.
#pragma once

#include "font/font_reader.h"
#include "font/loaded_font.h"
#include "system/console.h"

namespace korvel {

void ReadMaxp(FontReader& reader, LoadedFont& font);
void ReadHead(FontReader& reader, LoadedFont& font);
void ReadHhea(FontReader& reader, LoadedFont& font);
// Needs hhea (numberOfHMetrics) and maxp (numGlyphs).
void ReadHmtx(FontReader& reader, LoadedFont& font);
// Writes " (NOT FOUND) " when the font has no PCLT table.
void ReadPclt(FontReader& reader, LoadedFont& font, Console& console);

}  // namespace korvel
