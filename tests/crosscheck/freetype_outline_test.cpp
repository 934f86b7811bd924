// Compares the glyph outlines the converter loads from real fonts with the
// unscaled, unhinted outlines FreeType gives for the same glyphs.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "font/glyf/glyph_builder.h"
#include "font/loaded_font.h"
#include "font/tables/metrics.h"
#include "support/load_tables.h"
#include "system/files.h"

namespace korvel {
namespace {

// Bits of a component's flags. With the first set, the component's two arguments are x and y
// offsets; with it clear, they are point numbers to be matched.
constexpr uint16_t kArgsAreXyValues = 0x0002;
constexpr uint16_t kUseMyMetrics = 0x0200;

// The TrueType fonts of the Debian font packages the check runs on.
std::vector<std::string> PackagedFonts() {
  std::vector<std::string> fonts;
  // The pipe is closed by pclose on every return. Messages about packages that are not installed
  // are discarded, so with none of them present the list is simply empty.
  std::unique_ptr<FILE, int (*)(FILE*)> listing(
      popen("dpkg -L fonts-dejavu-core fonts-dejavu-extra fonts-liberation2 fonts-freefont-ttf "
            "2>/dev/null",
            "r"),
      pclose);
  if (!listing) return fonts;
  char line[4096];
  while (fgets(line, sizeof line, listing.get())) {
    std::string path(line);
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    // The length test keeps the subtraction from wrapping round on a shorter line.
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".ttf") == 0) fonts.push_back(path);
  }
  return fonts;
}

// Besides the outline tables, hhea and hmtx are loaded because SidewaysShift needs each glyph's
// left side bearing.
LoadedFont LoadOutlines(const std::string& path) {
  return test::LoadTables(ReadWholeFile(path), path, {"maxp", "head", "loca", "glyf", "hhea", "hmtx"});
}

// The component records of a composite, along its run.
std::vector<GlyphComponent> ComponentsOf(const LoadedFont& font, const GlyphOutline& glyph) {
  std::vector<GlyphComponent> components;
  if (!glyph.composite) return components;
  // All glyphs share one component array, and componentNext links the records of one composite. An
  // index at or past the array's end closes the run, so the bound must be tested before each read.
  for (uint32_t k = glyph.firstComponent; k < font.components.size(); k = font.componentNext[k]) {
    components.push_back(font.components[k]);
  }
  return components;
}

// Null for a component that names a glyph the font does not have; the callers pass over such a
// component.
const GlyphOutline* ComponentGlyph(const LoadedFont& font, const GlyphComponent& c) {
  return c.glyphIndex < font.maxp.numGlyphs ? &font.glyphs[c.glyphIndex] : nullptr;
}

// Composites placed by matching points are outside what the converter does.
bool PlacedByOffsets(const LoadedFont& font, const GlyphOutline& glyph, int depth = 0) {
  if (!glyph.composite) return true;
  // Bounds the recursion should composites refer to each other in a circle. Such a glyph counts as
  // not placed by offsets, and the test skips it.
  if (depth > 16) return false;
  for (const GlyphComponent& c : ComponentsOf(font, glyph)) {
    if (!(c.flags & kArgsAreXyValues)) return false;
    const GlyphOutline* part = ComponentGlyph(font, c);
    if (part && !PlacedByOffsets(font, *part, depth + 1)) return false;
  }
  return true;
}

// How far FreeType moves the outline sideways: to put its left edge at the
// left side bearing, or, when a component lends the glyph its metrics, by
// that component's own move.
int64_t SidewaysShift(const LoadedFont& font, uint16_t g, int depth = 0) {
  const GlyphOutline& glyph = font.glyphs[g];
  if (glyph.composite && depth < 16) {
    for (const GlyphComponent& c : ComponentsOf(font, glyph)) {
      if ((c.flags & kUseMyMetrics) && ComponentGlyph(font, c)) {
        // The first component with the flag decides, and the search goes on inside it, as it may
        // itself borrow its metrics from a part of its own.
        return SidewaysShift(font, c.glyphIndex, depth + 1);
      }
    }
  }
  // A bearing of 50 with a left edge at 30 moves the outline right by 20. This also serves a
  // composite in which no usable component lends metrics.
  return int64_t{font.hmtx[g].lsb} - GlyphData(font).Box(g).xMin;
}

// Keeps the library and face open for one test. The face stays null if either step fails, so it
// must be checked before use.
struct FreeTypeFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  explicit FreeTypeFace(const std::string& path) {
    if (FT_Init_FreeType(&library) == 0) FT_New_Face(library, path.c_str(), 0, &face);
  }
  ~FreeTypeFace() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

// The differences between one glyph as loaded and as FreeType gives it.
std::string CompareGlyph(const LoadedFont& font, FT_Face face, uint16_t g) {
  if (FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) {
    return "FreeType cannot load it";
  }
  const FT_Outline& ft = face->glyph->outline;
  GlyphShape ours = MaterialiseGlyph(font, g);
  std::ostringstream out;
  // endPts has one entry more than there are contours: contour k ends at endPts[k + 1], hence the
  // subtraction here and the offset in the loop below.
  if (ft.n_contours != static_cast<int>(ours.endPts.size()) - 1 ||
      ft.n_points != static_cast<int>(ours.points.size())) {
    out << ours.endPts.size() - 1 << " contours, " << ours.points.size() << " points; FreeType "
        << ft.n_contours << ", " << ft.n_points;
    return out.str();
  }
  for (int k = 0; k < ft.n_contours; ++k) {
    if (ft.contours[k] != ours.endPts[k + 1]) {
      out << "contour " << k << " ends at " << ours.endPts[k + 1] << "; FreeType " << ft.contours[k];
      return out.str();
    }
  }
  // An empty glyph, such as a space, has no first point to measure the shift from.
  if (ft.n_points == 0) return "";
  const int64_t shift = SidewaysShift(font, g);
  // The move is measured on the first point and checked on its own, so a wrong side bearing is
  // reported as such and not as a difference in the points. The loop below then takes it off every
  // x.
  const int64_t ftShift = ft.points[0].x - ours.points[0].x;
  if (ftShift != shift) {
    out << "moved sideways by " << ftShift << ", expected " << shift;
    return out.str();
  }
  for (int k = 0; k < ft.n_points; ++k) {
    const OutlinePoint& p = ours.points[k];
    // Coordinates must be equal, with no tolerance. Bit 0 marks an on-curve point on both sides,
    // so the masked values can be compared directly.
    if (ft.points[k].x - shift != p.x || ft.points[k].y != p.y ||
        (ft.tags[k] & FT_CURVE_TAG_ON) != (p.flags & 0x01)) {
      out << "point " << k << " (" << p.x << ", " << p.y << ", " << (p.flags & 1) << "); FreeType ("
          << ft.points[k].x - shift << ", " << ft.points[k].y << ", " << (ft.tags[k] & 1) << ")";
      return out.str();
    }
  }
  return "";
}

class FreeTypeOutlines : public testing::TestWithParam<std::string> {};

TEST_P(FreeTypeOutlines, EveryGlyphMatches) {
  const std::string& path = GetParam();
  LoadedFont font = LoadOutlines(path);
  FreeTypeFace ft(path);
  ASSERT_NE(ft.face, nullptr) << "FreeType cannot open " << path;
  EXPECT_EQ(ft.face->num_glyphs, font.maxp.numGlyphs);

  int compared = 0, composites = 0, transformed = 0, ownMetrics = 0, skipped = 0, differences = 0;
  for (uint32_t g = 0; g < font.maxp.numGlyphs; ++g) {
    const GlyphOutline& glyph = font.glyphs[g];
    // Skipped glyphs are counted and printed at the end, so the summary shows how much of the font
    // was really compared.
    if (!PlacedByOffsets(font, glyph)) {
      ++skipped;
      continue;
    }
    ++compared;
    if (glyph.composite) ++composites;
    for (const GlyphComponent& c : ComponentsOf(font, glyph)) {
      uint16_t flags = c.flags;
      // The mask joins the three transform flags 0x08 (one scale), 0x40 (separate x and y scales)
      // and 0x80 (two-by-two matrix). This and the next line count components, so one glyph can
      // add several.
      transformed += (flags & 0x00C8) != 0;
      ownMetrics += (flags & kUseMyMetrics) != 0;
    }
    std::string difference = CompareGlyph(font, ft.face, static_cast<uint16_t>(g));
    if (!difference.empty() && ++differences <= 20) {
      ADD_FAILURE() << "glyph " << g << (glyph.composite ? " (composite)" : "") << ": " << difference;
    }
  }
  EXPECT_EQ(differences, 0);
  std::printf(
      "%s: %u glyphs, %d compared (%d composite, %d scaled components, %d lending metrics), "
      "%d placed by matching points\n",
      path.c_str(), font.maxp.numGlyphs, compared, composites, transformed, ownMetrics, skipped);
}

// Test names allow no punctuation, so a path ending in DejaVuSans-Bold.ttf gives DejaVuSans_Bold.
// Cutting four characters relies on PackagedFonts keeping only paths that end in .ttf.
std::string FontTestName(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param.substr(info.param.rfind('/') + 1);
  name = name.substr(0, name.size() - 4);
  for (char& c : name) {
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(PackagedFonts, FreeTypeOutlines, testing::ValuesIn(PackagedFonts()),
                         FontTestName);
// With no fonts installed the suite has no instances, which GoogleTest would otherwise report as a
// failure of its own. The setup test below fails instead, with a message naming the packages.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FreeTypeOutlines);

TEST(FreeTypeOutlinesSetup, FontPackagesAreInstalled) {
  EXPECT_FALSE(PackagedFonts().empty())
      << "install fonts-dejavu-core, fonts-dejavu-extra, fonts-liberation2 and fonts-freefont-ttf";
}

}  // namespace
}  // namespace korvel
