// Compares the outlines the charstring interpreter draws from the CFF fonts
// of the Debian font packages with FreeType's unscaled, unhinted outlines
// of the same glyphs: the same contours, the same on- and off-curve points,
// coordinates equal to FreeType's 1/64 of a font unit.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "font/cff/cff.h"
#include "font/cff/charstring.h"
#include "font/loaded_font.h"
#include "font/tables/metrics.h"
#include "support/load_tables.h"
#include "system/files.h"

namespace korvel {
namespace {

// One row of the parameterised test. The name ends up in the test's own name, so it must be unique
// and hold only letters, digits and underscores.
struct CffCase {
  std::string name;
  std::string path;
  uint32_t glyphLimit;  // 0: every glyph
};

const std::string kTexGyre = "/usr/share/texmf/fonts/opentype/public/tex-gyre/";

std::vector<CffCase> Cases() {
  return {{"TeXGyreTermes", kTexGyre + "texgyretermes-regular.otf", 0},
          {"TeXGyreHeros", kTexGyre + "texgyreheros-regular.otf", 0},
          {"LatinModernRoman10", "/usr/share/texmf/fonts/opentype/public/lm/lmroman10-regular.otf", 0},
          {"NotoSansCJK", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 0}};
}

// Loads just the tables the charstring interpreter needs. Without hmtx nothing about widths or
// side bearings can be compared here.
LoadedFont LoadCffFont(const std::string& path) {
  return test::LoadTables(ReadWholeFile(path), path, {"maxp", "head", "CFF "});  // face 0 of a collection
}

// A point in font units. Doubles hold the 16.16 values exactly, fractions included.
struct TaggedPoint {
  double x, y;
  bool on;
};

// A contour as FreeType lists it: the start, each segment's controls (off)
// and end (on); a last point on the start is left out.
std::vector<TaggedPoint> PointsOf(const CubicOutline& outline, size_t contour) {
  std::vector<TaggedPoint> points;
  auto add = [&](CffFixed x, CffFixed y, bool on) {
    // CffFixed counts 65536ths of a unit, so 98304 becomes 1.5.
    points.push_back({static_cast<double>(x) / 65536, static_cast<double>(y) / 65536, on});
  };
  outline.ForEachSegment(contour, [&](const CubicSegment& s) {
    // Each later segment starts where the one before ended, so only the first adds its start. A
    // line then adds one point and a curve three.
    if (points.empty()) add(s.x[0], s.y[0], true);
    if (!s.line) {
      add(s.x[1], s.y[1], false);
      add(s.x[2], s.y[2], false);
    }
    add(s.x[3], s.y[3], true);
  });
  // FreeType closes a contour implicitly. A square drawn with an explicit closing line gives five
  // points here and is cut to four; the size test keeps a contour of a single point from becoming
  // empty. The coordinates can be compared for equality because their conversion was exact.
  if (points.size() > 1 && points.back().x == points[0].x && points.back().y == points[0].y) points.pop_back();
  return points;
}

// Returns the first difference found, or an empty string when the glyphs agree. The counts are
// compared before any point, since the loops index both outlines by FreeType's counts.
std::string CompareGlyph(const LoadedFont& font, FT_Face face, uint16_t g) {
  if (FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return "FreeType cannot load it";
  const FT_Outline& ft = face->glyph->outline;
  CubicOutline ours = InterpretCharString(font, g);
  std::ostringstream out;
  if (ft.n_contours != static_cast<int>(ours.ContourCount())) {
    out << ours.ContourCount() << " contours; FreeType " << ft.n_contours;
    return out.str();
  }
  int first = 0;
  for (int k = 0; k < ft.n_contours; ++k) {
    std::vector<TaggedPoint> points = PointsOf(ours, k);
    // FreeType stores the index of each contour's last point, counted over the whole glyph: ends
    // of 3 and 9 give contours of 4 and 6 points.
    int count = ft.contours[k] - first + 1;
    if (count != static_cast<int>(points.size())) {
      out << "contour " << k << ": " << points.size() << " points; FreeType " << count;
      return out.str();
    }
    for (int i = 0; i < count; ++i) {
      const FT_Vector& p = ft.points[first + i];
      bool on = FT_CURVE_TAG(ft.tags[first + i]) == FT_CURVE_TAG_ON;
      // The tolerance is inclusive: against FreeType's 100, a coordinate of 100.015625 passes and
      // 100.02 is reported. The on-curve flag must agree exactly.
      if (std::fabs(p.x - points[i].x) > 1.0 / 64 || std::fabs(p.y - points[i].y) > 1.0 / 64 ||
          on != points[i].on) {
        out << "contour " << k << " point " << i << " (" << points[i].x << ", " << points[i].y << ", "
            << points[i].on << "); FreeType (" << p.x << ", " << p.y << ", " << on << ")";
        return out.str();
      }
    }
    first = ft.contours[k] + 1;
  }
  return "";
}

class FreeTypeCffOutlines : public testing::TestWithParam<CffCase> {};

TEST_P(FreeTypeCffOutlines, GlyphsMatch) {
  const CffCase& c = GetParam();
  if (!std::ifstream(c.path)) GTEST_SKIP() << c.path << " is not installed";
  LoadedFont font = LoadCffFont(c.path);
  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Face(library, c.path.c_str(), 0, &face), 0);
  EXPECT_EQ(face->num_glyphs, font.maxp.numGlyphs);
  // A limit above the font's glyph count is cut down to it, so the loop never asks for a glyph
  // that does not exist.
  uint32_t count = c.glyphLimit ? std::min<uint32_t>(c.glyphLimit, font.maxp.numGlyphs) : font.maxp.numGlyphs;
  int differences = 0;
  uint64_t segments = 0;
  for (uint32_t g = 0; g < count; ++g) {
    std::string difference = CompareGlyph(font, face, static_cast<uint16_t>(g));
    // The counter goes up only for a glyph that differs. After twenty messages the rest are just
    // counted, and the check after the loop reports the total.
    if (!difference.empty() && ++differences <= 20) ADD_FAILURE() << "glyph " << g << ": " << difference;
    // The glyph is interpreted a second time for its segment count, which is used in the printed
    // summary and decides nothing.
    segments += InterpretCharString(font, static_cast<uint16_t>(g)).SegmentCount();
  }
  EXPECT_EQ(differences, 0);
  std::printf("%s: %u glyphs compared, %llu segments%s\n", c.path.c_str(), count,
              static_cast<unsigned long long>(segments), font.cff.cidKeyed ? " (CID-keyed)" : "");
  // The face belongs to the library, so it is released first.
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

INSTANTIATE_TEST_SUITE_P(PackagedFonts, FreeTypeCffOutlines, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<CffCase>& info) { return info.param.name; });

}  // namespace
}  // namespace korvel
