// Ligature substitutions of the GSUB table.
#pragma once

#include <cstdint>
#include <vector>

#include "font/loaded_font.h"
#include "font/sfnt/font_reader.h"
#include "system/console.h"

namespace korvel {

// Reads the liga feature's ligature substitutions of the table's view,
// bounded by its recorded length, into font.gsub. A damaged table is
// passed over whole, with the line "GSUB... (UNUSABLE) done.".
void ReadGsub(FontReader table, LoadedFont& font, Console& console);

// The ligatures (lookup type 4, and type 7 extensions of it) of the GSUB feature `liga`
// under the chosen script, in lookup-list order then file order, whose components and
// result are all in `glyphs` (exported glyph indices, any order, duplicates allowed).
// Empty when the load found no usable GSUB.
std::vector<GlyphLigature> GsubLigatures(const LoadedFont& font, const std::vector<uint16_t>& glyphs);

}  // namespace korvel
