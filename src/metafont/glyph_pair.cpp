#include "metafont/glyph_pair.h"

#include <algorithm>
#include <limits>

#include "font/layout/gpos.h"

namespace korvel {
namespace {

bool FitsInt16(int64_t v) {
  return v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max();
}

// The advance of the pair, when the format can hold it.
std::optional<uint16_t> PairAdvance(const LoadedFont& font, const ExportEntry& entry, int32_t kern) {
  const int64_t advance = int64_t{font.hmtx[entry.glyph].advanceWidth} + kern +
                          font.hmtx[entry.secondGlyph].advanceWidth;
  if (advance < 0 || advance > std::numeric_limits<uint16_t>::max()) return std::nullopt;
  return static_cast<uint16_t>(advance);
}

// Where the second glyph's origin stands.
int64_t SecondOrigin(const LoadedFont& font, const ExportEntry& entry, int32_t kern) {
  return int64_t{font.hmtx[entry.glyph].advanceWidth} + kern;
}

struct Box64 {
  int64_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  bool empty = true;
  void Add(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    if (empty) {
      *this = {x0, y0, x1, y1, false};
      return;
    }
    xMin = std::min(xMin, x0), yMin = std::min(yMin, y0);
    xMax = std::max(xMax, x1), yMax = std::max(yMax, y1);
  }
};

}  // namespace

int32_t KernBetween(const LoadedFont& font, uint16_t left, uint16_t right) {
  if (font.gpos.usable) {
    for (const GlyphPairKern& kern : GposPairKerns(font, {left, right})) {
      if (kern.left == left && kern.right == right) return kern.value;
    }
    return 0;
  }
  for (const KernSubtable& subtable : font.kernSubtables) {
    if (subtable.version != 0) continue;
    for (const KernPair& pair : subtable.pairs) {
      if (pair.left == left && pair.right == right) return pair.value;
    }
  }
  return 0;
}

std::optional<GlyphPairTrueType> JoinTrueTypeGlyphs(const LoadedFont& font, GlyphBuilder& builder,
                                                    const ExportEntry& entry, int32_t kern) {
  std::optional<uint16_t> advance = PairAdvance(font, entry, kern);
  if (!advance) return std::nullopt;
  GlyphPairTrueType pair;
  pair.shape.endPts = {-1};
  Box64 box;
  const uint16_t parts[2] = {entry.glyph, entry.secondGlyph};
  for (int k = 0; k < 2; ++k) {
    const GlyphOutline& outline = font.glyphs[parts[k]];
    if (!outline.ready || outline.contours <= 0) continue;
    const int64_t dx = (k == 0 ? 0 : SecondOrigin(font, entry, kern)) + font.hmtx[parts[k]].lsb - outline.xMin;
    box.Add(outline.xMin + dx, outline.yMin, outline.xMax + dx, outline.yMax);
    GlyphShape shape = builder.Build(parts[k]);
    // The end points past the points the glyph has are cut, as the record
    // writer cuts them.
    const int64_t base = static_cast<int64_t>(pair.shape.points.size());
    int64_t covered = -1;
    for (int c = 1; c <= outline.contours && c < static_cast<int>(shape.endPts.size()); ++c) {
      covered = std::max(covered, std::min<int64_t>(shape.endPts[c], static_cast<int64_t>(shape.points.size()) - 1));
      pair.shape.endPts.push_back(static_cast<int32_t>(base + covered));
    }
    for (int64_t i = 0; i <= covered; ++i) {
      OutlinePoint p = shape.points[static_cast<size_t>(i)];
      if (!FitsInt16(p.x + dx)) return std::nullopt;
      p.x = static_cast<int16_t>(p.x + dx);
      pair.shape.points.push_back(p);
    }
  }
  if (!FitsInt16(box.xMin) || !FitsInt16(box.xMax)) return std::nullopt;
  pair.outline.xMin = static_cast<int16_t>(box.xMin);
  pair.outline.yMin = static_cast<int16_t>(box.yMin);
  pair.outline.xMax = static_cast<int16_t>(box.xMax);
  pair.outline.yMax = static_cast<int16_t>(box.yMax);
  pair.outline.ready = true;
  pair.outline.contours = static_cast<int32_t>(pair.shape.endPts.size() - 1);
  pair.outline.numberOfContours = static_cast<int16_t>(std::min<int32_t>(pair.outline.contours, 32767));
  pair.metric = {*advance, pair.outline.xMin};
  return pair;
}

std::optional<GlyphPairCubic> JoinCubicGlyphs(const LoadedFont& font, const ExportEntry& entry, int32_t kern) {
  std::optional<uint16_t> advance = PairAdvance(font, entry, kern);
  if (!advance) return std::nullopt;
  GlyphPairCubic pair;
  const uint16_t parts[2] = {entry.glyph, entry.secondGlyph};
  for (int k = 0; k < 2; ++k) {
    CubicOutline outline = InterpretCharString(font, parts[k]);
    const OutlineBox box = BoxOf(outline);
    const int64_t dx = (k == 0 ? 0 : SecondOrigin(font, entry, kern)) + font.hmtx[parts[k]].lsb - box.xMin;
    const CffFixed shift = dx * (CffFixed{1} << kCffFixedBits);
    for (CubicContour& contour : outline.contours) {
      for (CubicSegment& segment : contour.segments) {
        for (CffFixed& x : segment.x) x += shift;
      }
      pair.outline.contours.push_back(std::move(contour));
    }
  }
  pair.box = BoxOf(pair.outline);
  if (!FitsInt16(pair.box.xMin) || !FitsInt16(pair.box.xMax)) return std::nullopt;
  pair.metric = {*advance, static_cast<int16_t>(pair.box.xMin)};
  return pair;
}

bool PairDrawable(const LoadedFont& font, const ExportEntry& entry, int32_t kern) {
  if (entry.glyph == 0 || entry.secondGlyph == 0) return false;
  if (font.cffOutlines) return JoinCubicGlyphs(font, entry, kern).has_value();
  GlyphBuilder builder(font);
  return JoinTrueTypeGlyphs(font, builder, entry, kern).has_value();
}

}  // namespace korvel
