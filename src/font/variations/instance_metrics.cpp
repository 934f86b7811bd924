#include "font/variations/instance_metrics.h"

#include <algorithm>
#include <climits>

#include "font/glyf/glyph_builder.h"
#include "system/limits.h"

namespace korvel {

namespace {

constexpr uint16_t kUseMyMetrics = 0x0200;

// The component of a composite that lends it its metrics, or the glyph
// itself.
uint16_t MetricsLender(const LoadedFont& font, uint16_t glyph) {
  if (glyph >= font.glyphs.size() || !font.glyphs[glyph].composite) return glyph;
  for (uint32_t k = font.glyphs[glyph].firstComponent; k < font.components.size(); k = font.componentNext[k]) {
    const GlyphComponent& c = font.components[k];
    if ((c.flags & kUseMyMetrics) && c.glyphIndex < font.maxp.numGlyphs) return c.glyphIndex;
  }
  return glyph;
}

}  // namespace

InstanceMetrics::InstanceMetrics(const LoadedFont& font) : font_(font) {
  const FontVariations& v = font.variations;
  const ReadPlace hvarPlace{{'H', 'V', 'A', 'R'}, -1};
  if (v.gvarFound) gvar_ = std::make_unique<GlyphVariations>(font);
  if (!font.cffOutlines && !font.glyphs.empty()) glyphData_.emplace(font);
  if (v.hvarFound) {
    hvar_.emplace(font.bytes, v.hvar.offset + v.hvar.itemVariationStoreOffset, v.normalised, hvarPlace);
    if (v.hvar.advanceWidthMappingOffset != 0) {
      advanceMap_.emplace(font.bytes, v.hvar.offset + v.hvar.advanceWidthMappingOffset, hvarPlace);
    }
  }
  if (v.mvarFound) {
    mvar_.emplace(font.bytes, v.mvar.offset + v.mvar.itemVariationStoreOffset, v.normalised,
                  ReadPlace{{'M', 'V', 'A', 'R'}, -1});
  }
}

InstanceMetrics::~InstanceMetrics() = default;

// design: [phantom-points] (docs/design.md)
// The glyph's origin and advance: with HVAR its advance moves by the
// store's delta and its origin stays (its phantom points are not moved, as
// the two would count the change twice); without, both come from the
// varied phantom points.
InstanceMetrics::Origin InstanceMetrics::OriginOf(uint16_t glyph) {
  const HorMetric& metric = font_.hmtx[glyph];
  const int64_t headerXMin = glyphData_ && glyph < font_.glyphs.size() ? glyphData_->Box(glyph).xMin : 0;
  const int64_t origin = headerXMin - metric.lsb;
  if (hvar_) {
    const DeltaSetIndex index = advanceMap_ ? advanceMap_->Map(glyph) : DeltaSetIndex{0, glyph};
    return {origin, metric.advanceWidth + RoundFixed(hvar_->Delta(index))};
  }
  if (!gvar_ || font_.cffOutlines) return {origin, metric.advanceWidth};
  const uint32_t n = VariationPointCount(font_, glyph);
  std::vector<FixedPoint> original(n + kPhantomPoints);
  original[n].x = origin * kFixedOne;
  original[n + 1].x = (origin + metric.advanceWidth) * kFixedOne;
  std::vector<FixedPoint> deltas = gvar_->Deltas(glyph, original, {});
  if (deltas.empty()) return {origin, metric.advanceWidth};
  const int64_t left = origin + RoundFixed(deltas[n].x);
  const int64_t right = origin + metric.advanceWidth + RoundFixed(deltas[n + 1].x);
  return {left, right - left};
}

// design: [use-my-metrics] (docs/design.md)
// At an instance a composite whose component carries USE_MY_METRICS takes
// that component's varied advance, as the rasterisers do: the font's own
// advance data for such a composite may vary otherwise.
uint16_t InstanceMetrics::Advance(uint16_t glyph) {
  for (int depth = 0; depth < kMaxAssemblyPasses; ++depth) {
    const uint16_t lender = MetricsLender(font_, glyph);
    if (lender == glyph) break;
    glyph = lender;
  }
  return static_cast<uint16_t>(std::clamp<int64_t>(OriginOf(glyph).advance, 0, UINT16_MAX));
}

HorMetric InstanceMetrics::Metric(uint16_t glyph, int32_t variedXMin) {
  const Origin o = OriginOf(glyph);
  return {Advance(glyph), static_cast<int16_t>(std::clamp<int64_t>(variedXMin - o.origin, INT16_MIN, INT16_MAX))};
}

int32_t InstanceMetrics::MetricDelta(std::string_view tag) {
  if (!mvar_) return 0;
  for (const MvarValueRecord& r : font_.variations.mvar.valueRecords) {
    if (std::string_view(r.valueTag.data(), 4) != tag) continue;
    return static_cast<int32_t>(RoundFixed(mvar_->Delta({r.deltaSetOuterIndex, r.deltaSetInnerIndex})));
  }
  return 0;
}

}  // namespace korvel
