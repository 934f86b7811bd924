// The fixed-layout tables: maxp, head, hhea, hmtx and PCLT.
#pragma once

#include "font/sfnt/font_reader.h"
#include "font/loaded_font.h"
#include "system/console.h"

namespace korvel {

// Each reader takes a view of its own table (TableView).
void ReadMaxp(FontReader table, LoadedFont& font);
void ReadHead(FontReader table, LoadedFont& font);
void ReadHhea(FontReader table, LoadedFont& font);
// Needs hhea (numberOfHMetrics) and maxp (numGlyphs); length is the table's
// recorded length, which bounds the trailing side bearings.
void ReadHmtx(FontReader table, uint32_t length, LoadedFont& font);
void ReadPclt(FontReader table, LoadedFont& font);
// A font without a PCLT table: writes " (NOT FOUND) ".
void NoPclt(LoadedFont& font, Console& console);

}  // namespace korvel
