// Pair kerning of the GPOS table, for fonts whose kern table gives no pairs.
#pragma once

#include <cstdint>
#include <vector>

#include "font/sfnt/font_reader.h"
#include "font/loaded_font.h"
#include "system/console.h"

namespace korvel {

// Reads the pair adjustment lookups of the feature `kern` into font.gpos and
// writes " (N subtables) ", or " (UNUSABLE) " for a damaged table. Called
// only for a font that has a GPOS table.
void ReadGpos(LoadedFont& font, Console& console);

// The kern-feature pair adjustments between glyphs of `glyphs`, summed over the lookups,
// pairs that sum to 0 left out, sorted by (left, right).
std::vector<GlyphPairKern> GposPairKerns(const LoadedFont& font, const std::vector<uint16_t>& glyphs);

}  // namespace korvel
