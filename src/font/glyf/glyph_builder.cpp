#include "font/glyf/glyph_builder.h"

#include <unordered_map>

#include "font/glyf/composite_glyph.h"
#include "font/glyf/simple_glyph.h"
#include "font/variations/glyph_variations.h"

namespace korvel {
namespace {

// A 2.14 value times a coordinate, back in font units: rounded to the
// nearest, halves away from zero.
int64_t ScaleRound(int32_t scale, int32_t coordinate) {
  int64_t p = int64_t{scale} * coordinate;
  return p >= 0 ? (p + 8192) >> 14 : -((-p + 8192) >> 14);
}

// Placing a component's points: its transform, then its offset, held in 16
// bits.
struct Placement {
  Transform t;
  uint16_t dx = 0, dy = 0;
};

OutlinePoint Place(const OutlinePoint& p, const Placement& step) {
  int64_t x = p.x, y = p.y;
  if (!step.t.identity) {
    x = ScaleRound(step.t.xScale, p.x) + ScaleRound(step.t.scale10, p.y);
    y = ScaleRound(step.t.scale01, p.x) + ScaleRound(step.t.yScale, p.y);
  }
  return {p.flags, static_cast<int16_t>(static_cast<uint16_t>(x + step.dx)),
          static_cast<int16_t>(static_cast<uint16_t>(y + step.dy))};
}


void AppendPlaced(const GlyphShape& piece, const Placement& step, GlyphShape& shape) {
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

void GlyphBuilder::Decode(const GlyphOutline& glyph, GlyphShape& shape) {
  const uint16_t glyphIndex = static_cast<uint16_t>(&glyph - font_.glyphs.data());
  FontReader reader = Data().Glyph(glyphIndex);
  reader.Seek(kGlyphHeaderSize);
  DecodeSimpleGlyph(reader, glyph.numberOfContours, shape);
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
    const Placement step{TransformOf(font_, record), static_cast<uint16_t>(dx), static_cast<uint16_t>(dy)};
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
