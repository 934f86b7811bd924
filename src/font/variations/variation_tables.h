// The tables of a variable font, read only when an instance is asked for:
// fvar (axes and named instances), avar, the gvar header, HVAR, MVAR and
// GDEF's item variation store.
#pragma once

#include "font/loaded_font.h"
#include "font/sfnt/font_reader.h"
#include "system/console.h"

namespace korvel {

// Axes and named instances, with the instances' names from the name table;
// writes " (2 axes, 18 instances) ".
void ReadFvar(FontReader table, LoadedFont& font, Console& console);
// Version 1 segment maps; a table for another number of axes is not used.
void ReadAvar(FontReader table, LoadedFont& font, Console& console);
// The header and the shared tuples; writes " (N glyphs) ".
void ReadGvar(FontReader table, LoadedFont& font, Console& console);
void ReadHvar(FontReader table, LoadedFont& font, Console& console);
void ReadMvar(FontReader table, LoadedFont& font, Console& console);
// Where GDEF's item variation store is (version 1.3), for the kerning.
void ReadGdefVariations(FontReader table, LoadedFont& font, Console& console);

}  // namespace korvel
