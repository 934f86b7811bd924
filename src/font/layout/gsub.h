// Ligature substitutions of the GSUB table.
#pragma once

#include <cstdint>
#include <vector>

#include "font/loaded_font.h"
#include "font/sfnt/font_reader.h"
#include "system/console.h"

namespace korvel {

// The load step of a text font: ReadGsubLigatures on the table's view,
// bounded by its recorded length. A damaged table is passed over whole,
// with the line "GSUB... (UNUSABLE) done.".
void ReadGsub(FontReader table, LoadedFont& font, Console& console);

// The ligatures (lookup type 4, and type 7 extensions of it) of the GSUB feature `liga`
// under the chosen script, and of the features of -FEATURE (font.gsubFeatures, in its
// language system), in lookup-list order then file order, whose components and
// result are all in `glyphs` (exported glyph indices, any order, duplicates allowed),
// and of those only the ones a TFM can form: the first two-glyph ligature of each pair,
// and the three-glyph ligatures whose two-glyph prefix comes after them (the first of
// each prefix ligature and last glyph). Empty when the load found no usable GSUB.
std::vector<GlyphLigature> GsubLigatures(const LoadedFont& font, const std::vector<uint16_t>& glyphs);

// Reads the ligature substitutions GsubLigatures answers from into
// font.gsub: those of liga and of the features of font.gsubFeatures. False,
// and no ligatures, when a part lies outside the table.
bool ReadGsubLigatures(FontReader table, LoadedFont& font);

}  // namespace korvel
