// Glyphs built for drawing: a simple glyph decoded, a composite assembled
// from its built parts, within a budget of transformed points.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "font/glyf/glyph_table.h"
#include "font/loaded_font.h"
#include "font/sfnt/font_reader.h"
#include "system/limits.h"

namespace korvel {

class GlyphVariations;

// The end points and points of glyphs after the load: a simple glyph as
// decoded, an assembled composite from its components, and nothing for an
// empty glyph or a composite that was not assembled. The glyph table is
// looked up once per builder. At an instance of a variable font the points
// and the components' offsets are varied.
class GlyphBuilder {
 public:
  explicit GlyphBuilder(const LoadedFont& font);
  ~GlyphBuilder();
  GlyphShape Build(uint16_t glyphIndex);
  // The same into shape, whose storage is used again.
  void Build(uint16_t glyphIndex, GlyphShape& shape);
  // The points Build transforms for the glyph; counting stops soon after
  // kMaxTransformedPoints.
  uint64_t TransformedPoints(uint16_t glyphIndex);
  // The box of the glyph's header.
  HeaderBox Box(uint16_t glyphIndex);

 private:
  const GlyphData& Data();
  void Decode(const GlyphOutline& glyph, GlyphShape& shape);
  void Vary(uint16_t glyphIndex, GlyphShape& shape);
  void Compose(uint16_t composite, GlyphShape& shape);
  uint32_t DrawnFrom(uint32_t record) const;
  void Plan(uint16_t glyphIndex, uint64_t limit);

  const LoadedFont& font_;
  std::optional<GlyphData> data_;  // found at the first glyph read
  std::vector<uint32_t> seen_;  // epoch_ when the current plan reached the glyph
  std::vector<uint32_t> uses_;  // components of the planned composites naming the glyph
  uint32_t epoch_ = 0;
  std::vector<uint16_t> order_;  // the planned composites, each after its parts
  struct PlanFrame {
    uint16_t glyph;
    uint32_t record;
  };
  std::vector<PlanFrame> planStack_;
  std::unordered_map<uint16_t, GlyphShape> built_;  // of the build under way, while a later composite needs them
  GlyphShape part_;  // a simple glyph placed once
  uint64_t transformed_ = 0;
  std::unique_ptr<GlyphVariations> variations_;  // at an instance with gvar
};

// The number of points a glyph's variation data counts before its phantom
// points: a simple glyph's points, a composite's component records.
uint32_t VariationPointCount(const LoadedFont& font, uint16_t glyphIndex);

// One glyph, built by a builder of its own.
GlyphShape MaterialiseGlyph(const LoadedFont& font, uint16_t glyphIndex);

}  // namespace korvel
