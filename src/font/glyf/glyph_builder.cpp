#include "font/glyf/glyph_builder.h"

#include <unordered_map>

#include "font/glyf/composite_glyph.h"
#include "font/glyf/quadratic_walk.h"
#include "font/glyf/simple_glyph.h"
#include "font/variations/glyph_variations.h"

namespace korvel {
namespace {

void AppendPlaced(const GlyphShape& piece, const ComponentPlacement& step, GlyphShape& shape) {
  const int32_t before = static_cast<int32_t>(shape.points.size());
  for (size_t k = 1; k < piece.endPts.size(); ++k) shape.endPts.push_back(piece.endPts[k] + before);
  for (const OutlinePoint& p : piece.points) shape.points.push_back(Place(p, step));
}

}  // namespace

void PlanUses::Clear() {
  for (uint16_t g : reached_) {
    if (!slot_.empty()) slot_[g] = kNone;
  }
  reached_.clear();
  uses_.clear();
}

uint32_t PlanUses::Find(uint16_t g) const {
  if (!slot_.empty()) return slot_[g];
  for (uint32_t k = 0; k < reached_.size(); ++k) {
    if (reached_[k] == g) return k;
  }
  return kNone;
}

bool PlanUses::Reach(uint16_t g) {
  if (const uint32_t k = Find(g); k != kNone) {
    ++uses_[k];
    return false;
  }
  if (slot_.empty() && reached_.size() == kListed) {
    slot_.assign(glyphs_, kNone);
    for (uint32_t k = 0; k < reached_.size(); ++k) slot_[reached_[k]] = k;
  }
  if (!slot_.empty()) slot_[g] = static_cast<uint32_t>(reached_.size());
  reached_.push_back(g);
  uses_.push_back(1);
  return true;
}

GlyphBuilder::GlyphBuilder(const LoadedFont& font) : font_(font), uses_(font.glyphs.size()) {
  if (font.variations.instanced && font.variations.gvarFound) variations_ = std::make_unique<GlyphVariations>(font);
}

GlyphBuilder::~GlyphBuilder() = default;

uint32_t VariationPointCount(const LoadedFont& font, uint16_t glyphIndex) {
  if (glyphIndex >= font.maxp.numGlyphs || glyphIndex >= font.glyphs.size()) return 0;
  const GlyphOutline& glyph = font.glyphs[glyphIndex];
  if (!glyph.composite) return glyph.numberOfContours > 0 ? glyph.numPoints : 0;
  uint32_t records = 0;
  for (uint32_t k = glyph.firstComponent; k < font.components.size(); k = font.componentNext[k]) ++records;
  return records;
}

// The points of a glyph (or a composite's offsets, as points) moved by
// their deltas at the instance, each rounded to a whole unit.
void GlyphBuilder::Vary(uint16_t glyphIndex, GlyphShape& shape) {
  std::vector<FixedPoint> original(shape.points.size() + kPhantomPoints);
  for (size_t j = 0; j < shape.points.size(); ++j) {
    original[j] = {Fixed{shape.points[j].x} * kFixedOne, Fixed{shape.points[j].y} * kFixedOne};
  }
  std::span<const int32_t> ends(shape.endPts);
  std::vector<FixedPoint> deltas = variations_->Deltas(glyphIndex, original, ends.subspan(ends.empty() ? 0 : 1));
  if (deltas.empty()) return;
  for (size_t j = 0; j < shape.points.size(); ++j) {
    OutlinePoint& p = shape.points[j];
    p.x = static_cast<int16_t>(static_cast<uint16_t>(p.x + RoundFixed(deltas[j].x)));
    p.y = static_cast<int16_t>(static_cast<uint16_t>(p.y + RoundFixed(deltas[j].y)));
  }
}

const GlyphData& GlyphBuilder::Data() {
  if (!data_) data_.emplace(font_);
  return *data_;
}

HeaderBox GlyphBuilder::Box(uint16_t glyphIndex) { return Data().Box(glyphIndex); }

SimpleGlyphPoints& GlyphBuilder::Points(uint16_t glyphIndex) {
  FontReader reader = Data().Glyph(glyphIndex);
  reader.Seek(kGlyphHeaderSize);
  decoder_.Start(reader, font_.glyphs[glyphIndex].numberOfContours);
  return decoder_;
}

bool GlyphBuilder::PartsAreSimple(const GlyphOutline& composite) const {
  const uint32_t end = static_cast<uint32_t>(font_.components.size());
  for (uint32_t k = DrawnFrom(composite.firstComponent); k != end; k = DrawnFrom(font_.componentNext[k])) {
    if (font_.glyphs[font_.components[k].glyphIndex].composite) return false;
  }
  return true;
}

// A composite of simple parts draws each part's contours in turn, placed:
// its end points, each part's shifted by the points before, never fall
// from one part to the next, so each part's contours are those it draws
// on its own.
bool GlyphBuilder::DrawStraight(uint16_t glyphIndex, OutlineSink& sink) {
  const GlyphOutline* glyph = DrawnGlyph(font_, glyphIndex);
  if (!glyph || variations_) return false;
  if (!glyph->composite) {
    DrawSimpleGlyph(Points(glyphIndex), glyph->contours, sink);
    return true;
  }
  if (!PartsAreSimple(*glyph)) return false;
  const uint32_t end = static_cast<uint32_t>(font_.components.size());
  for (uint32_t k = DrawnFrom(glyph->firstComponent); k != end; k = DrawnFrom(font_.componentNext[k])) {
    const GlyphComponent& c = font_.components[k];
    SimpleGlyphPoints& points = Points(c.glyphIndex);
    points.PlaceBy({TransformOf(font_, k), static_cast<uint16_t>(c.dx), static_cast<uint16_t>(c.dy)});
    DrawSimpleGlyph(points, font_.glyphs[c.glyphIndex].contours, sink);
  }
  return true;
}

void GlyphBuilder::Decode(const GlyphOutline& glyph, GlyphShape& shape) {
  const uint16_t glyphIndex = static_cast<uint16_t>(&glyph - font_.glyphs.data());
  FontReader reader = Data().Glyph(glyphIndex);
  reader.Seek(kGlyphHeaderSize);
  DecodeSimpleGlyph(reader, glyph.numberOfContours, shape, decoder_);
  if (variations_) Vary(glyphIndex, shape);
}

// Where runs are shared the load has found each record's; a run of a
// composite's own is walked by that composite alone.
uint32_t GlyphBuilder::DrawnFrom(uint32_t record) const {
  if (!font_.componentNextDrawn.empty()) {
    return record < font_.componentNextDrawn.size() ? font_.componentNextDrawn[record] : record;
  }
  const uint32_t end = static_cast<uint32_t>(font_.components.size());
  while (record < end && !DrawnGlyph(font_, font_.components[record].glyphIndex)) record = font_.componentNext[record];
  return record;
}

// Depth first with a stack of its own (nesting can be as deep as the font
// has composites), each composite once, in the order the build needs them:
// every composite after the ones it is made of.
void GlyphBuilder::Plan(uint16_t glyphIndex, uint64_t limit) {
  uses_.Clear();
  order_.clear();
  transformed_ = 0;
  std::vector<PlanFrame>& stack = planStack_;
  stack.assign(1, {glyphIndex, DrawnFrom(font_.glyphs[glyphIndex].firstComponent)});
  uses_.Reach(glyphIndex);
  const uint32_t end = static_cast<uint32_t>(font_.components.size());
  while (!stack.empty()) {
    PlanFrame& frame = stack.back();
    if (frame.record == end) {
      order_.push_back(frame.glyph);
      transformed_ += font_.glyphs[frame.glyph].numPoints;
      if (transformed_ > limit) return;
      stack.pop_back();
      continue;
    }
    const uint16_t part = font_.components[frame.record].glyphIndex;
    frame.record = DrawnFrom(font_.componentNext[frame.record]);
    if (!uses_.Reach(part)) continue;
    const GlyphOutline& glyph = font_.glyphs[part];
    if (glyph.composite) stack.push_back({part, DrawnFrom(glyph.firstComponent)});
  }
}

uint64_t GlyphBuilder::TransformedPoints(uint16_t glyphIndex) {
  const GlyphOutline* glyph = DrawnGlyph(font_, glyphIndex);
  if (!glyph || !glyph->composite) return 0;
  Plan(glyphIndex, kMaxTransformedPoints);
  return transformed_;
}

// A composite from its built parts, into shape: every record of its run is
// a point of its variation data, and the offsets of those that draw are
// varied.
void GlyphBuilder::Compose(uint16_t composite, GlyphShape& shape) {
  const GlyphOutline& outline = font_.glyphs[composite];
  const uint32_t end = static_cast<uint32_t>(font_.components.size());
  std::vector<OutlinePoint> offsets;
  if (variations_) {
    GlyphShape records;
    for (uint32_t k = outline.firstComponent; k != end; k = font_.componentNext[k]) {
      records.points.push_back({0, font_.components[k].dx, font_.components[k].dy});
    }
    Vary(composite, records);
    offsets = std::move(records.points);
  }
  shape.endPts.assign(1, -1);
  shape.endPts.reserve(outline.contours + 1);
  shape.points.clear();
  shape.points.reserve(outline.numPoints);
  auto place = [&](uint32_t record, int16_t dx, int16_t dy) {
    const GlyphComponent& c = font_.components[record];
    const ComponentPlacement step{TransformOf(font_, record), static_cast<uint16_t>(dx), static_cast<uint16_t>(dy)};
    auto part = built_.find(c.glyphIndex);
    uint32_t& uses = uses_.Of(c.glyphIndex);
    if (part == built_.end() && uses == 1) {
      // A simple glyph this build places once is not kept.
      Decode(font_.glyphs[c.glyphIndex], part_);
      AppendPlaced(part_, step, shape);
      --uses;
      return;
    }
    if (part == built_.end()) {
      part = built_.emplace(c.glyphIndex, GlyphShape{}).first;
      Decode(font_.glyphs[c.glyphIndex], part->second);
    }
    AppendPlaced(part->second, step, shape);
    if (--uses == 0) built_.erase(part);
  };
  if (!variations_) {
    for (uint32_t k = DrawnFrom(outline.firstComponent); k != end; k = DrawnFrom(font_.componentNext[k])) {
      place(k, font_.components[k].dx, font_.components[k].dy);
    }
    return;
  }
  uint32_t record = 0;  // of the run, drawing or not
  for (uint32_t k = outline.firstComponent; k != end; k = font_.componentNext[k], ++record) {
    if (DrawnGlyph(font_, font_.components[k].glyphIndex)) place(k, offsets[record].x, offsets[record].y);
  }
}

// Each composite is built once from the built glyphs it is made of, and a
// glyph is let go as soon as the last composite that needs it is built: a
// point goes through each composite that holds it once. The glyph asked for
// is planned last and composed straight into shape.
void GlyphBuilder::Build(uint16_t glyphIndex, GlyphShape& shape) {
  const GlyphOutline* glyph = DrawnGlyph(font_, glyphIndex);
  if (!glyph) {  // empty, no contours, or a composite left unassembled
    shape.endPts.assign(1, -1);
    shape.points.clear();
    return;
  }
  if (!glyph->composite) return Decode(*glyph, shape);
  Plan(glyphIndex, UINT64_MAX);
  built_.clear();
  for (size_t k = 0; k + 1 < order_.size(); ++k) {
    GlyphShape part;
    Compose(order_[k], part);
    built_.emplace(order_[k], std::move(part));
  }
  Compose(glyphIndex, shape);
}

GlyphShape GlyphBuilder::Build(uint16_t glyphIndex) {
  GlyphShape shape;
  Build(glyphIndex, shape);
  return shape;
}

GlyphShape MaterialiseGlyph(const LoadedFont& font, uint16_t glyphIndex) {
  return GlyphBuilder(font).Build(glyphIndex);
}

}  // namespace korvel
