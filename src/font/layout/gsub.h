// Ligature substitutions of the GSUB table.
#pragma once

#include <cstdint>
#include <vector>

#include "font/loaded_font.h"

namespace korvel {

// The ligatures (lookup type 4, and type 7 extensions of it) of the GSUB feature `liga`
// under the chosen script, in lookup-list order then file order, whose components and
// result are all in `glyphs` (exported glyph indices, any order, duplicates allowed).
// Empty when the font has no usable GSUB.
std::vector<GlyphLigature> GsubLigatures(const LoadedFont& font, const std::vector<uint16_t>& glyphs);

}  // namespace korvel
