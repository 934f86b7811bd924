// Ligature substitutions of the GSUB table.
#pragma once

#include <cstdint>
#include <vector>

#include "font/loaded_font.h"

namespace korvel {

// The ligatures (lookup type 4, and type 7 extensions of it) of the GSUB feature `liga`
// under the chosen script, and of the features of -FEATURE (font.gsubFeatures, in its
// language system), in lookup-list order then file order, whose components and
// result are all in `glyphs` (exported glyph indices, any order, duplicates allowed),
// and of those only the ones a TFM can form: the first two-glyph ligature of each pair,
// and the three-glyph ligatures whose two-glyph prefix comes after them (the first of
// each prefix ligature and last glyph). Empty when the font has no usable GSUB.
std::vector<GlyphLigature> GsubLigatures(const LoadedFont& font, const std::vector<uint16_t>& glyphs);

// Whether every part of the ligature lookups GsubLigatures reads lies inside
// the table (true for a font without GSUB).
bool GsubLigaturesWhole(const LoadedFont& font);

}  // namespace korvel
