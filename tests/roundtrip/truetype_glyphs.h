// The reference side of the round trip: glyph metrics read straight from the
// font's tables, and glyph outlines rendered by FreeType.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>
#include <vector>

#include "gf_file.h"

namespace korvel::roundtrip {

struct GlyphBox {
  int16_t numberOfContours = 0;
  int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

struct HorizontalMetric {
  uint16_t advanceWidth = 0;
  int16_t lsb = 0;
};

// An axis of a variable font and its value in the font's user units.
struct AxisValue {
  std::string tag;
  double value = 0;
};

// Opens a font with FreeType and reads the glyph header boxes (glyf) and the
// horizontal metrics (hmtx) as the file gives them. A font with cubic
// outlines (no glyf) takes each glyph's box from its outline, curve extremes
// included, rounded outward to whole units, and is drawn where its outline
// lies. At an instance of a variable font (axes given, in the font's order)
// FreeType varies the outlines, each glyph's box is the box of its varied
// points and its metric FreeType's advance, the outline drawn where
// FreeType puts its origin.
class TrueTypeFont {
 public:
  explicit TrueTypeFont(const std::string& path, const std::vector<AxisValue>& axes = {});  // throws std::runtime_error
  ~TrueTypeFont();
  TrueTypeFont(const TrueTypeFont&) = delete;
  TrueTypeFont& operator=(const TrueTypeFont&) = delete;

  FT_Face face() const { return face_; }
  unsigned GlyphOf(uint32_t unicode) const;  // 0 when the font does not map it
  const GlyphBox& Box(unsigned glyph) const { return boxes_.at(glyph); }
  const HorizontalMetric& Metric(unsigned glyph) const { return metrics_.at(glyph); }

  // The horizontal shift FreeType applied to the unscaled outline of a glyph
  // (it places the outline by the phantom point of the glyph, or of the
  // component that supplies the metrics); subtracting it gives the outline in
  // the file's own coordinates.
  long FreeTypeShift(unsigned glyph) const;

 private:
  std::vector<uint8_t> Table(const char* tag) const;
  long PhantomLeft(unsigned glyph, int depth) const;
  GlyphBox OutlineBox(unsigned glyph) const;
  void ReadInstance(const std::vector<AxisValue>& axes);

  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  std::vector<GlyphBox> boxes_;
  std::vector<HorizontalMetric> metrics_;
  bool cubic_ = false;
  bool varied_ = false;
};

// Where a glyph goes in the character's pixel grid: a point (x, y) of the
// file's outline lands at ((x + xOffset) * pixelsPerUnit, (y + yOffset) * pixelsPerUnit).
struct Placement {
  double xOffset = 0;
  double yOffset = 0;
  double pixelsPerUnit = 0;
};

// Renders the exact (unhinted, unscaled) outline of a glyph, non-zero winding,
// sampling every pixel at its centre, to within 1/(128 x 15) pixel (finer than
// the 1/10000 point of the numbers METAFONT reads).
PixelImage RenderGlyph(const TrueTypeFont& font, unsigned glyph, const Placement& placement);

}  // namespace korvel::roundtrip
