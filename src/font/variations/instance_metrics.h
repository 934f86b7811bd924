// The metrics of glyphs at an instance: advances through HVAR (or, without
// it, the phantom points of gvar), side bearings and boxes from the varied
// outline, and the font-wide values MVAR varies.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "font/glyf/glyph_table.h"
#include "font/loaded_font.h"
#include "font/variations/glyph_variations.h"
#include "font/variations/item_variation_store.h"

namespace korvel {

class InstanceMetrics {
 public:
  // Needs an instance (font.variations.instanced).
  explicit InstanceMetrics(const LoadedFont& font);
  ~InstanceMetrics();

  // A glyph's advance and left side bearing at the instance, given the
  // left edge of its varied outline: the bearing keeps the outline where
  // its varied origin puts it.
  HorMetric Metric(uint16_t glyph, int32_t variedXMin);
  // The advance alone.
  uint16_t Advance(uint16_t glyph);
  // The rounded MVAR delta of the value tagged tag (0 without one).
  int32_t MetricDelta(std::string_view tag);

 private:
  struct Origin {
    int64_t origin = 0;   // pp1.x
    int64_t advance = 0;  // pp2.x - pp1.x
  };
  Origin OriginOf(uint16_t glyph);

  const LoadedFont& font_;
  std::unique_ptr<GlyphVariations> gvar_;
  std::optional<GlyphData> glyphData_;  // a TrueType font's: its glyph headers' boxes
  std::optional<ItemVariationStore> hvar_;
  std::optional<DeltaSetIndexMap> advanceMap_;
  std::optional<ItemVariationStore> mvar_;
};

}  // namespace korvel
