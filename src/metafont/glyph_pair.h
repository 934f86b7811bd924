// A character drawn from two glyphs side by side (T1's SS from two S): the
// second glyph after the first's advance and their kern, as one character
// record of the scratch file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "font/cff/charstring.h"
#include "font/glyf/glyphs.h"
#include "font/loaded_font.h"
#include "metafont/export_list.h"

namespace korvel {

// The kern between two glyphs in font units: the first pair of the kern
// table's version-0 subtables that joins them, else the GPOS pair
// adjustment; 0 when neither has one.
int32_t KernBetween(const LoadedFont& font, uint16_t left, uint16_t right);

// The pair as one glyph, each part where it is drawn (x - xMin + lsb), the
// second moved right by the first's advance and the kern: the advance is
// the two advances and the kern, the box the union of the two.
struct GlyphPairTrueType {
  GlyphOutline outline;
  HorMetric metric;
  GlyphShape shape;
};
struct GlyphPairCubic {
  CubicOutline outline;
  OutlineBox box;
  HorMetric metric;
};

// design: [glyph-pair] (docs/design.md)
// Nothing when the joined glyph leaves the coordinate range of the format
// (16-bit points, an advance of 0 to 65535): such a pair counts as missing.
std::optional<GlyphPairTrueType> JoinTrueTypeGlyphs(const LoadedFont& font, GlyphBuilder& builder,
                                                    const ExportEntry& entry, int32_t kern);
std::optional<GlyphPairCubic> JoinCubicGlyphs(const LoadedFont& font, const ExportEntry& entry, int32_t kern);

// Whether the pair can be drawn (both glyphs found, the joined glyph in
// range).
bool PairDrawable(const LoadedFont& font, const ExportEntry& entry, int32_t kern);

}  // namespace korvel
