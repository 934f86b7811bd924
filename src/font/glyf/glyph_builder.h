// Glyphs built for drawing: a simple glyph decoded, a composite assembled
// from its built parts, within a budget of transformed points.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "font/glyf/glyph_table.h"
#include "font/glyf/simple_glyph.h"
#include "font/loaded_font.h"
#include "font/outline_sink.h"
#include "font/sfnt/font_reader.h"
#include "system/limits.h"

namespace korvel {

class GlyphVariations;

// The glyphs a plan reaches, each with the number of components of the
// planned composites that name it: a short list while the plan is small,
// as in every real font, and a slot per glyph of the font past that, so
// that a plan of many glyphs costs no more per glyph.
class PlanUses {
 public:
  explicit PlanUses(size_t glyphs) : glyphs_(glyphs) {}
  // Starts a plan that has reached no glyph.
  void Clear();
  // Counts one more use of g; true when the plan had not reached it.
  bool Reach(uint16_t g);
  // The uses of a glyph the plan has reached.
  uint32_t& Of(uint16_t g) { return uses_[Find(g)]; }

 private:
  static constexpr size_t kListed = 32;  // glyphs looked up in the list
  static constexpr uint32_t kNone = UINT32_MAX;
  uint32_t Find(uint16_t g) const;
  size_t glyphs_;
  std::vector<uint16_t> reached_;
  std::vector<uint32_t> uses_;  // of reached_[k]
  std::vector<uint32_t> slot_;  // past the list: each glyph's place in reached_, or kNone
};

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
  // Draws a simple glyph, or a composite whose parts that draw are all
  // simple, each point as it is decoded, with the contours Build would give
  // (not at an instance); false, with nothing drawn, for any other glyph.
  bool DrawStraight(uint16_t glyphIndex, OutlineSink& sink);

 private:
  const GlyphData& Data();
  SimpleGlyphPoints& Points(uint16_t glyphIndex);
  bool PartsAreSimple(const GlyphOutline& composite) const;
  void Decode(const GlyphOutline& glyph, GlyphShape& shape);
  void Vary(uint16_t glyphIndex, GlyphShape& shape);
  void Compose(uint16_t composite, GlyphShape& shape);
  uint32_t DrawnFrom(uint32_t record) const;
  void Plan(uint16_t glyphIndex, uint64_t limit);

  const LoadedFont& font_;
  std::optional<GlyphData> data_;  // found at the first glyph read
  PlanUses uses_;  // of the current plan
  std::vector<uint16_t> order_;  // the planned composites, each after its parts
  struct PlanFrame {
    uint16_t glyph;
    uint32_t record;
  };
  std::vector<PlanFrame> planStack_;
  std::unordered_map<uint16_t, GlyphShape> built_;  // of the build under way, while a later composite needs them
  GlyphShape part_;  // a simple glyph placed once
  SimpleGlyphPoints decoder_;
  uint64_t transformed_ = 0;
  std::unique_ptr<GlyphVariations> variations_;  // at an instance with gvar
};

// The number of points a glyph's variation data counts before its phantom
// points: a simple glyph's points, a composite's component records.
uint32_t VariationPointCount(const LoadedFont& font, uint16_t glyphIndex);

// One glyph, built by a builder of its own.
GlyphShape MaterialiseGlyph(const LoadedFont& font, uint16_t glyphIndex);

}  // namespace korvel
