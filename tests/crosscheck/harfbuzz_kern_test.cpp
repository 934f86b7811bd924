// Compares the kerning the converter writes for real fonts with HarfBuzz:
// for every ordered pair of exported characters, the kern of the ligtable
// must be HarfBuzz's change of the pair's total advance between shaping
// with the kern feature on and off, scaled as the converter scales kerns.
#include <hb.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "crosscheck/ligtable_steps.h"
#include "driver/run.h"
#include "font/glyph_face.h"
#include "font/variations/instance.h"
#include "metafont/export_list.h"
#include "metafont/number_text.h"
#include "support/layout_tables.h"
#include "support/run_program.h"
#include "support/small_font.h"
#include "system/console.h"
#include "system/files.h"

namespace korvel {
namespace {

using test::CodePair;

struct Shaper {
  hb_font_t* font;
  hb_buffer_t* buffer = hb_buffer_create();
  ~Shaper() {
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
  }
  // The total advance of the two characters, or -1e9 when HarfBuzz does not
  // set them as the two glyphs the converter exports for them.
  long Advance(uint32_t first, uint32_t second, uint16_t g1, uint16_t g2, bool kern) {
    hb_buffer_clear_contents(buffer);
    uint32_t text[] = {first, second};
    hb_buffer_add_utf32(buffer, text, 2, 0, 2);
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, HB_SCRIPT_LATIN);
    hb_feature_t features[4];
    const char* texts[] = {"liga=0", "clig=0", "calt=0", "kern=0"};
    for (int i = 0; i < 4; ++i) hb_feature_from_string(texts[i], -1, &features[i]);
    hb_shape(font, buffer, features, kern ? 3 : 4);
    unsigned count = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &count);
    if (count != 2 || info[0].codepoint != g1 || info[1].codepoint != g2) return -1000000000;
    return long{position[0].x_advance} + position[1].x_advance;
  }
};

struct FontCheck {
  std::string path;
  std::string axes = {};  // an instance of a variable font: -AXIS and HarfBuzz's variations
  std::string exportList = {};  // Latin-1 when empty
  int mfPairs = 0, harfbuzzPairs = 0, mismatches = 0, notComparable = 0, notComparableKerned = 0;
};

void CheckFont(FontCheck& check) {
  test::TempDir dir;
  dir.Write("list.ttc", check.exportList.empty()
                           ? test::ReadFileText(std::string(KORVEL_SOURCE_DIR) + "/encodings/latin1.ttc")
                           : check.exportList);
  // The font is linked into the folder, where the scratch and .mf files go.
  ASSERT_EQ(symlink(check.path.c_str(), dir.Path("font.ttf").c_str()), 0);
  std::vector<std::string> words = {"korvel", "font.ttf", "-TTC", "list.ttc"};
  InstanceRequest instance;
  if (!check.axes.empty()) {
    words.insert(words.end(), {"-AXIS", check.axes});
    instance.axesGiven = true;
    instance.axes = ParseAxisSettings(check.axes);
  }
  test::ProgramResult run = test::RunProgram(words, dir.path());
  ASSERT_EQ(run.status, 0) << run.output;
  std::map<CodePair, std::string> kerns = test::ReadLigtableSteps(dir.Read("font.mf")).kerns;

  LoadedFont font;
  BufferConsole console;
  LoadFont(check.path, font, console, {}, instance);
  GlyphFace glyphFace(font);
  std::vector<ExportEntry> entries = ReadExportList(glyphFace, dir.Path("list.ttc"), console);
  double maxHeight = 0;
  std::map<int, ExportEntry> byCode;  // the last entry of each code
  for (const ExportEntry& entry : entries) {
    const GlyphBox box = glyphFace.Box(entry.glyph);
    maxHeight = std::max(maxHeight, static_cast<double>(2 * (box.yMax - box.yMin)) / 100.0);
    byCode[entry.code] = entry;
  }
  const ExtendedReal scaleFactor((ExtendedReal(maxHeight) / ExtendedReal(10.0)).ToDouble());

  hb_blob_t* blob = hb_blob_create_from_file(check.path.c_str());
  hb_face_t* face = hb_face_create(blob, 0);
  Shaper shaper{hb_font_create(face)};
  std::vector<hb_variation_t> variations;
  for (size_t start = 0; start < check.axes.size();) {
    size_t end = std::min(check.axes.find(',', start), check.axes.size());
    hb_variation_t variation;
    ASSERT_TRUE(hb_variation_from_string(check.axes.c_str() + start, static_cast<int>(end - start), &variation));
    variations.push_back(variation);
    start = end + 1;
  }
  hb_font_set_variations(shaper.font, variations.data(), static_cast<unsigned>(variations.size()));
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  for (const auto& [leftCode, left] : byCode) {
    for (const auto& [rightCode, right] : byCode) {
      long on = shaper.Advance(left.unicode, right.unicode, left.glyph, right.glyph, true);
      long off = shaper.Advance(left.unicode, right.unicode, left.glyph, right.glyph, false);
      auto written = kerns.find({leftCode, rightCode});
      bool inMf = written != kerns.end() && written->second != "0.0000" && written->second != "-0.0000";
      check.mfPairs += inMf;
      if (on < -100000000 || off < -100000000) {
        // HarfBuzz hides default-ignorable characters (the soft hyphen of
        // Latin-1) instead of setting their glyph.
        check.notComparable += 1;
        check.notComparableKerned += inMf;
        continue;
      }
      std::string expected;
      if (on != off) AppendReal(expected, ExtendedReal(int64_t{2} * (on - off)) / ExtendedReal(100.0) / scaleFactor);
      check.harfbuzzPairs += on != off;
      std::string got = inMf ? written->second : "";
      if (got != expected) {
        if (++check.mismatches <= 10) ADD_FAILURE() << check.path << " " << check.axes << " " << leftCode << " " << rightCode << ": .mf "
                                                    << got << ", HarfBuzz " << expected;
      }
    }
  }
}

TEST(HarfBuzzKernCheck, EveryExportedPairKernsAsHarfBuzzShapesIt) {
  std::vector<FontCheck> checks = {{"/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf"},
                                   {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"},
                                   {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"}};
  int checked = 0;
  for (FontCheck& check : checks) {
    if (!CanOpen(check.path)) continue;
    CheckFont(check);
    ++checked;
    std::printf("%s: pairs in the .mf %d, HarfBuzz %d, differing %d; not set as their glyphs by HarfBuzz %d "
                "(kerned in the .mf %d)\n",
                check.path.c_str(), check.mfPairs, check.harfbuzzPairs, check.mismatches, check.notComparable,
                check.notComparableKerned);
  }
  if (checked == 0) GTEST_SKIP() << "none of the fonts is installed";
}

// A built font that tells the readings of class 0 apart. One class pair
// subtable covers A and B, B in first class 1; C in second class 1, A and B
// in the second class 0, which has values: -11 after A and 0 after B. A
// glyph pair subtable after it kerns A A, A B, B A and C A. Class 0 applied
// decides A A and A B as -11 and B A as 0; class 0 passed over would leave
// them to the glyph pairs (-55, -66, -70).
TEST(HarfBuzzKernCheck, ClassZeroOfTheSecondGlyphKernsAsHarfBuzzShapesIt) {
  using test::PairPosFormat2;
  const test::Bytes classes = PairPosFormat2({1, 2}, test::ClassDefFormat2({{2, 2, 1}}),
                                             test::ClassDefFormat2({{3, 3, 1}}), 2, 2, {-11, -22, 0, -44});
  const test::Bytes glyphPairs = test::PairPosFormat1({{1, {{1, -55}, {2, -66}}}, {2, {{1, -70}}}, {3, {{1, -88}}}});
  test::TempDir dir;
  dir.Write("class0.ttf", test::SmallFont({{}, test::LayoutTable("kern", {{2, {classes, glyphPairs}}}), {}}));
  FontCheck check{dir.Path("class0.ttf"), {}, "65 $41\n66 $42\n67 $43\n"};
  CheckFont(check);
  EXPECT_EQ(check.mismatches, 0);
  // A A, A B, A C, B C and C A; B A is decided as 0.
  EXPECT_EQ(check.harfbuzzPairs, 5);
  EXPECT_EQ(check.mfPairs, 5);
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

TEST(HarfBuzzKernCheck, InterKernsAtItsInstancesAsHarfBuzzShapesThem) {
  const std::string roman = "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf";
  const std::string both = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";
  if (!CanOpen(both)) GTEST_SKIP() << "install fonts-inter-variable";
  std::vector<FontCheck> checks = {{roman, "wght=100"}, {roman, "wght=400"}, {roman, "wght=700"},
                                   {roman, "wght=900"}, {both, "wght=900,slnt=-10"}};
  for (FontCheck& check : checks) {
    CheckFont(check);
    EXPECT_GT(check.harfbuzzPairs, 0) << check.axes;
    std::printf("%s %s: pairs in the .mf %d, HarfBuzz %d, differing %d; not set as their glyphs by HarfBuzz %d\n",
                check.path.c_str(), check.axes.c_str(), check.mfPairs, check.harfbuzzPairs, check.mismatches,
                check.notComparable);
  }
}

}  // namespace
}  // namespace korvel
