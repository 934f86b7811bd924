// The fixed-layout tables: maxp, head, hhea, hmtx and PCLT.
#pragma once

#include "font/sfnt/font_reader.h"
#include "font/loaded_font.h"
#include "system/console.h"

namespace korvel {

// Each reader takes a view of its own table (TableView).
void ReadMaxp(FontReader table, LoadedFont& font, Console& console);
void ReadHead(FontReader table, LoadedFont& font, Console& console);
void ReadHhea(FontReader table, LoadedFont& font, Console& console);
// Needs hhea (numberOfHMetrics) and maxp (numGlyphs); the table's recorded
// length bounds the trailing side bearings.
void ReadHmtx(FontReader table, LoadedFont& font, Console& console);
void ReadPclt(FontReader table, LoadedFont& font, Console& console);
// A font without a PCLT table: writes " (NOT FOUND) ".
void NoPclt(LoadedFont& font, Console& console);

}  // namespace korvel
