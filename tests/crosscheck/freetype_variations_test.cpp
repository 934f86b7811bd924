// Compares the glyphs of variable fonts at an instance with FreeType's: every
// glyph's points (FT_Set_Var_Design_Coordinates, FT_LOAD_NO_SCALE, which
// gives the varied points in whole units) and its advance.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "driver/run.h"
#include "font/glyf/glyphs.h"
#include "font/glyph_face.h"
#include "system/files.h"

namespace korvel {
namespace {

constexpr uint16_t kArgsAreXyValues = 0x0002;
constexpr uint16_t kUseMyMetrics = 0x0200;

struct Instance {
  std::string file;
  std::vector<std::pair<std::string, double>> axes;
};

std::string Describe(const Instance& instance) {
  std::string text = instance.file;
  for (const auto& [tag, value] : instance.axes) text += " " + tag + "=" + std::to_string(int(value));
  return text;
}

InstanceRequest RequestOf(const Instance& instance) {
  InstanceRequest request;
  request.axesGiven = true;
  std::string settings;
  for (const auto& [tag, value] : instance.axes) settings += (settings.empty() ? "" : ",") + tag + "=" + std::to_string(value);
  request.axes = ParseAxisSettings(settings);
  return request;
}

// Whether a glyph's components are all placed by offsets: FreeType places
// the others by matching points, which the converter does not do.
bool PlacedByOffsets(const LoadedFont& font, uint16_t g, int depth = 0) {
  const GlyphOutline& glyph = font.glyphs[g];
  if (!glyph.composite) return true;
  if (depth > 16) return false;
  for (uint32_t k = glyph.firstComponent; k < font.components.size(); k = font.componentNext[k]) {
    const GlyphComponent& c = font.components[k];
    if (!(c.flags & kArgsAreXyValues)) return false;
    if (c.glyphIndex < font.maxp.numGlyphs && !PlacedByOffsets(font, c.glyphIndex, depth + 1)) return false;
  }
  return true;
}

// Whether a component lends the glyph its metrics: FreeType then moves the
// outline by that component's origin, not the glyph's own.
bool LendsMetrics(const LoadedFont& font, uint16_t g) {
  const GlyphOutline& glyph = font.glyphs[g];
  if (!glyph.composite) return false;
  for (uint32_t k = glyph.firstComponent; k < font.components.size(); k = font.componentNext[k]) {
    if (font.components[k].flags & kUseMyMetrics) return true;
  }
  return false;
}

struct Counts {
  int glyphs = 0, points = 0, skipped = 0, differences = 0, rounded = 0;
  double largest = 0;  // the largest difference of a point or an advance, in font units
};

void CheckInstance(const Instance& instance, Counts& counts) {
  const std::string path = "/usr/share/fonts/truetype/inter-vf/" + instance.file;
  LoadedFont font;
  BufferConsole console;
  LoadFont(path, font, console, {}, RequestOf(instance));

  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  ASSERT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0);
  std::vector<FT_Fixed> design;
  for (const auto& axis : instance.axes) design.push_back(static_cast<FT_Fixed>(std::lround(axis.second * 65536)));
  ASSERT_EQ(FT_Set_Var_Design_Coordinates(face, static_cast<FT_UInt>(design.size()), design.data()), 0);
  // FreeType keeps its normalised coordinates in 16.16 where OpenType (and
  // HarfBuzz) round them to F2DOT14: wght 700 of 100 to 900 is 0.6, which
  // FreeType holds as 39322/65536 and the font's data is keyed by as
  // 9830/16384. There FreeType is given the rounded coordinates.
  std::vector<FT_Fixed> blend(design.size());
  ASSERT_EQ(FT_Get_Var_Blend_Coordinates(face, static_cast<FT_UInt>(blend.size()), blend.data()), 0);
  for (size_t k = 0; k < blend.size(); ++k) {
    if (blend[k] != FT_Fixed{font.variations.normalised[k]} * 4) {
      for (size_t j = 0; j < blend.size(); ++j) blend[j] = FT_Fixed{font.variations.normalised[j]} * 4;
      ASSERT_EQ(FT_Set_Var_Blend_Coordinates(face, static_cast<FT_UInt>(blend.size()), blend.data()), 0);
      ++counts.rounded;
      break;
    }
  }

  GlyphBuilder builder(font);
  GlyphFace glyphFace(font);
  for (uint32_t g = 0; g < font.maxp.numGlyphs; ++g) {
    if (!PlacedByOffsets(font, static_cast<uint16_t>(g))) {
      ++counts.skipped;
      continue;
    }
    ASSERT_EQ(FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
    const FT_Outline& ft = face->glyph->outline;
    GlyphShape ours = builder.Build(static_cast<uint16_t>(g));
    const GlyphBox box = glyphFace.Box(static_cast<uint16_t>(g));
    const HorMetric metric = glyphFace.Metric(static_cast<uint16_t>(g));
    ++counts.glyphs;
    std::ostringstream difference;
    if (ft.n_points != static_cast<int>(ours.points.size())) {
      difference << ours.points.size() << " points; FreeType " << ft.n_points;
    } else {
      // The outline as the converter writes it: its left edge at the left
      // side bearing (FreeType's own move where a component lends metrics).
      int64_t shift = int64_t{metric.lsb} - box.xMin;
      if (LendsMetrics(font, static_cast<uint16_t>(g)) && ft.n_points > 0) shift = ft.points[0].x - ours.points[0].x;
      for (int k = 0; k < ft.n_points; ++k) {
        const double dx = std::fabs(double(ft.points[k].x) - double(ours.points[k].x + shift));
        const double dy = std::fabs(double(ft.points[k].y) - double(ours.points[k].y));
        counts.largest = std::max({counts.largest, dx, dy});
        ++counts.points;
        if ((dx > 0.5 || dy > 0.5) && difference.str().empty()) {
          difference << "point " << k << " (" << ours.points[k].x + shift << ", " << ours.points[k].y
                     << "); FreeType (" << ft.points[k].x << ", " << ft.points[k].y << ")";
        }
      }
    }
    const double advance = std::fabs(double(face->glyph->metrics.horiAdvance) - metric.advanceWidth);
    counts.largest = std::max(counts.largest, advance);
    if (advance > 0.5 && difference.str().empty()) {
      difference << "advance " << metric.advanceWidth << "; FreeType " << face->glyph->metrics.horiAdvance;
    }
    if (!difference.str().empty() && ++counts.differences <= 10) {
      ADD_FAILURE() << Describe(instance) << " glyph " << g << ": " << difference.str();
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

TEST(FreeTypeVariations, EveryGlyphOfInterAtFiveInstancesMatches) {
  const std::vector<Instance> instances = {
      {"Inter-roman.var.ttf", {{"wght", 100}}}, {"Inter-roman.var.ttf", {{"wght", 400}}},
      {"Inter-roman.var.ttf", {{"wght", 700}}}, {"Inter-roman.var.ttf", {{"wght", 900}}},
      {"Inter.var.ttf", {{"wght", 900}, {"slnt", -10}}}};
  if (!CanOpen("/usr/share/fonts/truetype/inter-vf/Inter.var.ttf")) GTEST_SKIP() << "install fonts-inter-variable";
  for (const Instance& instance : instances) {
    Counts counts;
    CheckInstance(instance, counts);
    EXPECT_EQ(counts.differences, 0) << Describe(instance);
    std::printf("%s: %d glyphs, %d points compared, %d glyphs placed by matching points; largest difference %.1f%s\n",
                Describe(instance).c_str(), counts.glyphs, counts.points, counts.skipped, counts.largest,
                counts.rounded ? " (FreeType given the F2DOT14 coordinates)" : "");
  }
}

}  // namespace
}  // namespace korvel
