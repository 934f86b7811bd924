// A glyph's point deltas at an instance, from gvar: the tuples that apply,
// their explicit deltas, and the deltas of the points a tuple leaves out
// inferred in each contour from its neighbours (IUP), in 16.16 with the
// roundings FreeType uses.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "font/loaded_font.h"
#include "font/sfnt/font_reader.h"
#include "font/variations/fixed_math.h"

namespace korvel {

struct FixedPoint {
  Fixed x = 0, y = 0;
};

// The four phantom points after a glyph's own: its origin, its advance,
// and the vertical two (not used).
constexpr uint32_t kPhantomPoints = 4;

class GlyphVariations {
 public:
  // Needs the instance's normalised coordinates and the gvar header.
  explicit GlyphVariations(const LoadedFont& font);

  // The deltas of a glyph's points, phantom points included: original
  // holds the points as the glyph table gives them (for a composite, its
  // component offsets), ends the last point of each contour (none for a
  // composite: its points are inferred from nothing). Empty when the glyph
  // has no variation data. Refuses a run whose glyphs together take more
  // than kMaxVariedPointSteps: "ERROR: glyph G in font file X is too
  // complex to convert!".
  std::vector<FixedPoint> Deltas(uint16_t glyph, std::span<const FixedPoint> original,
                                 std::span<const int32_t> ends);

 private:
  // The glyph's variation data, within its own range; nullopt for none.
  std::optional<FontReader> GlyphData(uint16_t glyph) const;
  Fixed TupleScalar(std::span<const int16_t> peak, const int16_t* start, const int16_t* end) const;
  Fixed SharedScalar(uint16_t index);

  const LoadedFont& font_;
  const GvarTable& gvar_;
  std::span<const int16_t> normalised_;
  FontReader table_;
  std::vector<std::optional<Fixed>> sharedScalars_;
  uint64_t steps_ = 0;  // points times tuples, over every glyph varied
};

// The deltas of the points a tuple leaves out: moved with their
// contour's touched neighbours (one touched point shifts the whole contour).
// in and out are 16.16; has marks the points the tuple moved.
void InferUntouched(std::span<const int32_t> ends, std::span<const FixedPoint> in, std::span<FixedPoint> out,
                    const std::vector<uint8_t>& has);

}  // namespace korvel
