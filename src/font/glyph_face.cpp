#include "font/glyph_face.h"

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "font/cff/charstring.h"
#include "font/glyf/glyph_builder.h"
#include "font/glyf/quadratic_walk.h"
#include "font/layout/gpos.h"
#include "font/layout/gsub.h"
#include "font/layout/gsub_features.h"
#include "font/tables/cmap.h"
#include "font/variations/instance_metrics.h"
#include "system/fatal_error.h"
#include "system/limits.h"

namespace korvel {

namespace {

GlyphBox BoxOfPoints(const GlyphShape& shape) {
  if (shape.points.empty()) return {};
  GlyphBox box{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
  for (const OutlinePoint& p : shape.points) {
    box = {std::min<int64_t>(box.xMin, p.x), std::min<int64_t>(box.yMin, p.y), std::max<int64_t>(box.xMax, p.x),
           std::max<int64_t>(box.yMax, p.y)};
  }
  return box;
}

}  // namespace

// What the face has worked out: the glyph builder of a TrueType font (its
// glyph table looked up once), each CFF glyph's outline and box, its
// charstring run at the first question about it, and at an instance of a
// variable font each glyph as the instance varies it.
// design: [cff-once] (docs/design.md)
struct GlyphFace::Cache {
  explicit Cache(const LoadedFont& font) : builder(font) {
    if (font.variations.instanced) instance = std::make_unique<InstanceMetrics>(font);
  }
  struct Cubic {
    CubicOutline outline;
    GlyphBox box;
  };
  // design: [instance-boxes] (docs/design.md)
  // A glyph at the instance: its varied outline, the box of its varied
  // points (a glyph header's box is the default instance's), its metric.
  struct Varied {
    GlyphShape shape;
    GlyphBox box;
    HorMetric metric;
  };
  const Varied& VariedOf(const LoadedFont& font, uint16_t glyph) {
    auto found = varied.find(glyph);
    if (found != varied.end()) return found->second;
    Varied v;
    if (font.cffOutlines) {
      v.box = CubicOf(font, glyph).box;
      v.metric = {instance->Advance(glyph), font.hmtx[glyph].lsb};
    } else {
      const GlyphOutline& outline = font.glyphs[glyph];
      const HeaderBox header = builder.Box(glyph);
      v.box = {header.xMin, header.yMin, header.xMax, header.yMax};
      if (outline.contours > 0) {
        v.shape = builder.Build(glyph);
        v.box = BoxOfPoints(v.shape);
      }
      v.metric = instance->Metric(glyph, static_cast<int32_t>(v.box.xMin));
    }
    return varied.emplace(glyph, std::move(v)).first->second;
  }
  const Cubic& CubicOf(const LoadedFont& font, uint16_t glyph) {
    auto found = cubic.find(glyph);
    if (found != cubic.end()) return found->second;
    // Made in the one scratch outline, kept as a copy of just its size.
    InterpretCharString(font, glyph, scratch, &work);
    Cubic drawn{scratch, {}};
    OutlineBox box = BoxOf(drawn.outline);
    drawn.box = {box.xMin, box.yMin, box.xMax, box.yMax};
    segments += drawn.outline.SegmentCount();
    return cubic.emplace(glyph, std::move(drawn)).first->second;
  }
  GlyphBuilder builder;
  GlyphShape drawn;  // the TrueType glyph drawn last, its storage used for the next
  std::unordered_map<uint16_t, Cubic> cubic;
  CubicOutline scratch;
  CharStringWork work;    // of the charstrings run
  uint64_t segments = 0;  // their outlines hold
  std::unique_ptr<InstanceMetrics> instance;  // at an instance
  std::unordered_map<uint16_t, Varied> varied;
  // Per feature of -FEATURE, the character map's glyphs it replaced.
  std::vector<std::set<uint16_t>> replaced;
};

namespace {

// The version-0 pairs of the kern table between the glyphs, in file order.
KernPairs KernTablePairs(const LoadedFont& font, const std::vector<uint16_t>& glyphs) {
  KernPairs kerning{KernPairOrder::kAsListed, {}, false};
  // A byte per glyph up to the largest asked about: looked up twice for
  // every pair of the table, and a few pages at most to clear.
  std::vector<uint8_t> member(glyphs.empty() ? 0 : size_t{*std::max_element(glyphs.begin(), glyphs.end())} + 1);
  for (uint16_t glyph : glyphs) member[glyph] = true;
  auto isMember = [&](uint16_t glyph) { return glyph < member.size() && member[glyph]; };
  for (const KernSubtable& subtable : font.kernSubtables) {
    if (subtable.version != 0) continue;
    if (!subtable.pairs.empty()) kerning.closedWhenEmpty = true;
    for (const KernPair& pair : subtable.pairs) {
      if (isMember(pair.left) && isMember(pair.right)) kerning.pairs.push_back({pair.left, pair.right, pair.value});
    }
  }
  return kerning;
}

}  // namespace

GlyphFace::GlyphFace(const LoadedFont& font) : font_(font), cache_(std::make_unique<Cache>(font)) {}
GlyphFace::~GlyphFace() = default;

const std::string& GlyphFace::FileName() const { return font_.fileName; }
uint16_t GlyphFace::UnitsPerEm() const { return font_.head.unitsPerEm; }
uint16_t GlyphFace::NumGlyphs() const { return font_.maxp.numGlyphs; }

uint16_t GlyphFace::GlyphOf(uint32_t unicode) const {
  uint16_t glyph = GlyphIndexOf(font_, unicode);
  return glyph < font_.maxp.numGlyphs ? glyph : 0;
}

uint16_t GlyphFace::DrawnGlyphOf(uint32_t unicode) const {
  const uint16_t glyph = GlyphOf(unicode);
  const GsubFeatures& features = font_.gsubFeatures;
  if (!features.requested || glyph == 0) return glyph;
  std::vector<bool> replacedBy(features.features.size(), false);
  const uint16_t drawn = SubstitutedGlyph(font_, glyph, &replacedBy);
  cache_->replaced.resize(features.features.size());
  for (size_t i = 0; i < replacedBy.size(); ++i) {
    if (replacedBy[i]) cache_->replaced[i].insert(glyph);
  }
  return drawn;
}

std::vector<std::string> GlyphFace::FeatureLines() const {
  std::vector<std::string> lines;
  const std::vector<FeatureFound>& features = font_.gsubFeatures.features;
  for (size_t i = 0; i < features.size(); ++i) {
    const size_t replaced = i < cache_->replaced.size() ? cache_->replaced[i].size() : 0;
    lines.push_back(FeatureLine(features[i], static_cast<uint32_t>(replaced)));
  }
  return lines;
}

HorMetric GlyphFace::Metric(uint16_t glyph) const {
  if (cache_->instance) return cache_->VariedOf(font_, glyph).metric;
  return font_.hmtx[glyph];
}

GlyphBox GlyphFace::Box(uint16_t glyph) const {
  if (cache_->instance) return cache_->VariedOf(font_, glyph).box;
  if (font_.cffOutlines) return cache_->CubicOf(font_, glyph).box;
  const HeaderBox header = cache_->builder.Box(glyph);
  return {header.xMin, header.yMin, header.xMax, header.yMax};
}

int32_t GlyphFace::Contours(uint16_t glyph) const {
  if (font_.cffOutlines) return static_cast<int32_t>(cache_->CubicOf(font_, glyph).outline.ContourCount());
  const GlyphOutline& outline = font_.glyphs[glyph];
  return outline.ready ? outline.contours : outline.numberOfContours;
}

// design: [export-budget] (docs/design.md)
// The glyphs of one export, each counted once, draw at most so many points
// (TrueType) or segments (CFF) in all, by the size of the font file: 256
// distinct composites of one large glyph, or CFF glyphs each near their
// own budget, would otherwise write gigabytes from a small file. The
// charstrings of CFF glyphs run a bounded number of numbers and operators
// in all, for the same reason.
void GlyphFace::CheckExportSize(uint64_t drawn) const {
  const uint64_t budget = std::max<uint64_t>(kMinExportedSegmentBudget, font_.bytes.size() / 2);
  if (drawn > budget || cache_->work.steps > kMaxExportedCharStringSteps) {
    throw Refusal("ERROR: the exported glyphs of font file " + font_.fileName + " are too complex to convert!");
  }
}

// design: [composite-budget] (docs/design.md)
void GlyphFace::CheckDrawable(const std::vector<uint16_t>& glyphs) const {
  const uint64_t points = CheckBudgets(glyphs);
  if (cache_->instance) {
    // At an instance every glyph the writer will ask about is varied here,
    // so that one past the variation budget is refused before any file is
    // written.
    for (uint16_t glyph : glyphs) cache_->VariedOf(font_, glyph);
    for (uint32_t c : {0x0020u, 0x0043u, 0x0078u}) cache_->VariedOf(font_, GlyphOf(c));
  }
  if (!font_.cffOutlines) CheckExportSize(points);
}

// Each glyph's own budget, and for CFF glyphs (run here) the export's;
// returns the points of the TrueType glyphs.
uint64_t GlyphFace::CheckBudgets(const std::vector<uint16_t>& glyphs) const {
  std::vector<bool> checked(font_.maxp.numGlyphs);
  uint64_t points = 0;
  for (uint16_t glyph : glyphs) {
    if (glyph >= checked.size() || checked[glyph]) continue;
    checked[glyph] = true;
    if (font_.cffOutlines) {
      cache_->CubicOf(font_, glyph);
      CheckExportSize(cache_->segments);
      continue;
    }
    if (cache_->builder.TransformedPoints(glyph) > kMaxTransformedPoints) {
      throw Refusal("ERROR: glyph " + std::to_string(glyph) + " in font file " + font_.fileName +
                    " is too complex to convert!");
    }
    const GlyphOutline& outline = font_.glyphs[glyph];
    if (outline.contours > 0) points += outline.numPoints;
  }
  return points;
}

void GlyphFace::Draw(uint16_t glyph, OutlineSink& sink) const {
  if (font_.cffOutlines) return DrawCubicOutline(cache_->CubicOf(font_, glyph).outline, sink);
  const GlyphOutline& outline = font_.glyphs[glyph];
  if (outline.contours <= 0) return;
  if (cache_->instance) return DrawGlyfShape(cache_->VariedOf(font_, glyph).shape, outline.contours, sink);
  if (cache_->builder.DrawStraight(glyph, sink)) return;
  cache_->builder.Build(glyph, cache_->drawn);
  DrawGlyfShape(cache_->drawn, outline.contours, sink);
}

KernPairs GlyphFace::KernPairsOf(const std::vector<uint16_t>& glyphs) const {
  // GPOS is read only for a font whose kern table gives no pairs.
  if (!font_.gpos.usable) return KernTablePairs(font_, glyphs);
  return {KernPairOrder::kByGlyph, GposPairKerns(font_, glyphs), false};
}

std::vector<GlyphLigature> GlyphFace::Ligatures(const std::vector<uint16_t>& glyphs) const {
  return GsubLigatures(font_, glyphs);
}

// design: [instance-slant] (docs/design.md)
// At an instance with a slnt axis, the angle is the axis's value, as an
// instancer writes it into post.
int32_t GlyphFace::ItalicAngle() const {
  const FontVariations& v = font_.variations;
  if (v.instanced) {
    for (size_t k = 0; k < v.fvar.axes.size(); ++k) {
      if (std::string_view(v.fvar.axes[k].axisTag.data(), 4) == "slnt") return v.userCoordinates[k];
    }
  }
  return font_.postFound ? font_.post.italicAngle : 0;
}
bool GlyphFace::FixedPitch() const { return font_.postFound && font_.post.isFixedPitch != 0; }

int64_t GlyphFace::XHeight() const {
  if (font_.os2Found && font_.os2.version >= 2 && font_.os2.sxHeight != 0) {
    return font_.os2.sxHeight + (cache_->instance ? cache_->instance->MetricDelta("xhgt") : 0);
  }
  const uint16_t x = GlyphOf(0x0078);
  return x != 0 ? Box(x).yMax : 0;
}

std::optional<uint16_t> GlyphFace::SpaceAdvance() const {
  const uint16_t space = GlyphOf(0x0020);
  if (space == 0) return std::nullopt;
  return Metric(space).advanceWidth;
}

}  // namespace korvel
