// Ligature substitutions of the GSUB table.
#pragma once

#include <cstdint>
#include <vector>

#include "font/loaded_font.h"

namespace korvel {

struct GlyphLigature {
  std::vector<uint16_t> components;  // two or more, in the order they are typed
  uint16_t ligature = 0;
};

// The ligatures (lookup type 4, and type 7 extensions of it) of the GSUB feature `liga`
// under the chosen script, in lookup-list order then file order, whose components and
// result are all in `glyphs` (exported glyph indices, any order, duplicates allowed),
// and of those only the ones a TFM can form: the first two-glyph ligature of each pair,
// and the three-glyph ligatures whose two-glyph prefix comes after them (the first of
// each prefix ligature and last glyph). Empty when the font has no usable GSUB.
std::vector<GlyphLigature> GsubLigatures(const LoadedFont& font, const std::vector<uint16_t>& glyphs);

}  // namespace korvel
