// A character drawn from two glyphs side by side (T1's SS from two S): the
// second glyph after the first's advance and their kern, as one character
// record of the scratch file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "font/glyph_face.h"
#include "metafont/export_list.h"
#include "metafont/records.h"

namespace korvel {

// The kern between two glyphs in font units (the first pair the font lists
// for them), 0 when it has none.
int32_t KernBetween(const GlyphFace& face, uint16_t left, uint16_t right);

// The two glyphs as one: the advance is the two advances and their kern,
// the box the union of the two boxes where they are drawn, the left side
// bearing the box's left (so the record places the points as drawn).
struct GlyphPair {
  HorMetric metric;
  GlyphBox box;
  int64_t contours = 0;
  int64_t firstShift = 0;   // where each glyph's points go, in font units
  int64_t secondShift = 0;
  bool ink = false;
};

// Nothing when a glyph is missing (glyph 0) or the joined glyph leaves what
// the format holds (an advance of 0 to 65535, a 16-bit left side bearing):
// such a pair counts as missing.
std::optional<GlyphPair> JoinGlyphs(const GlyphFace& face, const ExportEntry& entry);

// The pair's character record after its code; a pair that cannot be joined
// is drawn as glyph 0, as a missing character is.
void AppendPairBody(RecordWriter& out, const GlyphFace& face, const ExportEntry& entry, int64_t referenceBottom);

}  // namespace korvel
