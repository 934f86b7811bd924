// Whole conversions with -FEATURE: the glyph drawn in the transcript and in
// the file, the kerns and ligatures formed on the drawn glyphs, the text
// font's parameters from the unreplaced x and space, and every refusal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "support/layout_tables.h"
#include "support/run_program.h"
#include "support/text_font.h"

namespace korvel {
namespace {

using test::CommonGlyph;

// After the common glyphs: small capitals of f, i, x, the space and fi.
struct SmallCaps {
  uint16_t f, i, x, space, fi;
};

class FeatureConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parts.glyphs = test::CommonTextGlyphs();
    parts.os2 = test::Os2TableBytes(1, 0);  // the x-height is the top of x
    const uint16_t next = static_cast<uint16_t>(parts.glyphs.size() + 1);
    sc = {next, uint16_t(next + 1), uint16_t(next + 2), uint16_t(next + 3), uint16_t(next + 4)};
    parts.glyphs.push_back({0, 550, {20, 0, 530, 520}});
    parts.glyphs.push_back({0, 260, {20, 0, 240, 520}});
    parts.glyphs.push_back({0, 530, {10, 0, 520, 700}});
    parts.glyphs.push_back({0, 400, {}});
    parts.glyphs.push_back({0, 800, {20, 0, 780, 520}});
    const uint16_t f = CommonGlyph('f'), i = CommonGlyph('i'), x = CommonGlyph('x'), space = CommonGlyph(' ');
    const uint16_t fi = CommonGlyph(0xFB01);
    // Lookup 0: smcp, f i x space fi to their small capitals; 1: a chaining
    // lookup of smcp; 2: dlig, F.sc I.sc to FI.sc; 3: liga, f i to fi.
    std::vector<uint16_t> covered = {space, x, f, i, fi};
    std::vector<uint16_t> substitutes = {sc.space, sc.x, sc.f, sc.i, sc.fi};
    std::vector<size_t> order(covered.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return covered[a] < covered[b]; });
    std::vector<uint16_t> sortedCovered, sortedSubstitutes;
    for (size_t k : order) {
      sortedCovered.push_back(covered[k]);
      sortedSubstitutes.push_back(substitutes[k]);
    }
    gsub = test::LayoutTable({{"latn", {0, 1, 2}}}, {{"smcp", {0, 1}}, {"dlig", {2}}, {"liga", {3}}},
                             {{1, {test::SingleSubstFormat2(sortedCovered, sortedSubstitutes)}},
                              {6, {{0, 3, 0, 0}}},
                              {4, {test::LigatureSubstFormat1({{{sc.f, sc.i}, sc.fi}})}},
                              {4, {test::LigatureSubstFormat1({{{f, i}, fi}})}}});
    parts.kerns = {{CommonGlyph('A'), f, -10}, {CommonGlyph('A'), sc.f, -50}};
    Rebuild();
  }
  void Rebuild() {
    parts.extraTables = {{"GSUB", gsub}};
    dir.Write("text.ttf", test::TextFont(parts));
  }
  // Converts the list; the .mf text, or "" when none was written.
  std::string Convert(const std::vector<std::string>& options, const std::string& list = kList) {
    dir.Write("list.ttc", list);
    std::vector<std::string> words = {"korvel", "text.ttf", "-TTC", "list.ttc"};
    words.insert(words.end(), options.begin(), options.end());
    run = test::RunProgram(words, dir.path());
    std::string mf = dir.Exists("text.mf") ? dir.Read("text.mf") : "";
    if (dir.Exists("text.mf")) std::remove(dir.Path("text.mf").c_str());
    return mf;
  }

  static constexpr const char* kList = "32 $0020\n120 $0078\n65 $0041\n102 $0066\n105 $0069\n28 $FB01\n";
  test::TextFontParts parts;
  SmallCaps sc{};
  test::Bytes gsub;
  test::TempDir dir;
  test::ProgramResult run;
};

std::string Glyph(int code, char c, int unicode, int glyph) {
  char line[80];
  std::snprintf(line, sizeof line, "CHAR: %3d (%c)   UNICODE: %5d   GLYPH: %5d\n", code, c, unicode, glyph);
  return line;
}

TEST_F(FeatureConversionTest, TheGlyphDrawnEverywhere) {
  std::string mf = Convert({"-TEXT", "-FEATURE", "smcp,dlig"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find(Glyph(102, 'f', 102, sc.f)), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(Glyph(65, 'A', 65, CommonGlyph('A'))), std::string::npos);
  EXPECT_NE(run.output.find(Glyph(120, 'x', 120, sc.x) + Glyph(65, 'A', 65, CommonGlyph('A')) +
                            Glyph(102, 'f', 102, sc.f) + Glyph(105, 'i', 105, sc.i)),
            std::string::npos)
      << run.output;
  // After the last character (fi), one line for each feature.
  EXPECT_NE(run.output.find("GLYPH:    " + std::to_string(sc.fi) + "\n" +
                            "Feature smcp: 1 lookup, 5 glyphs replaced, 1 lookup passed over.\n"
                            "Feature dlig: 1 lookup, 0 glyphs replaced.\n"
                            "Creating MetaFont file... (TEXT.MF)\n"),
            std::string::npos)
      << run.output;
  // Widths and outlines of the small capitals.
  EXPECT_NE(mf.find("beginchar(102,5.5000u#,5.2000u#,-0.0000u#);"), std::string::npos);
  EXPECT_NE(mf.find("beginchar(32,4.0000u#,0.0000u#,-0.0000u#);"), std::string::npos);
  // dlig joins F.sc I.sc; the kern of A goes by the drawn F.sc.
  EXPECT_NE(mf.find("ligtable 65: 102 kern -0.5000u#;\nligtable 102: 105 =: 28;\n"), std::string::npos) << mf;
  // The space and the x-height of the unreplaced space and x.
  EXPECT_NE(mf.find("font_normal_space 2.5000u#;"), std::string::npos);
  EXPECT_NE(mf.find("font_x_height 4.6000u#;"), std::string::npos);

  // smcp alone: liga's f i is not formed on the small capitals.
  mf = Convert({"-TEXT", "-FEATURE", "smcp"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(mf.find("=:"), std::string::npos);
  // Without -FEATURE: the character map's glyphs, liga's ligature, A f's kern.
  mf = Convert({"-TEXT"});
  EXPECT_NE(run.output.find(Glyph(102, 'f', 102, CommonGlyph('f'))), std::string::npos);
  EXPECT_EQ(run.output.find("Feature "), std::string::npos);
  EXPECT_NE(mf.find("ligtable 65: 102 kern -0.1000u#;\nligtable 102: 105 =: 28;\n"), std::string::npos) << mf;
  // Without -TEXT: the glyphs change, and the tallest drawn glyph (x.sc) is the design size.
  mf = Convert({"-FEATURE", "smcp"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find(Glyph(102, 'f', 102, sc.f)), std::string::npos);
  EXPECT_NE(mf.find("beginchar(120,7.5714u#,10.0000u#,"), std::string::npos) << mf;
}

TEST_F(FeatureConversionTest, EachRefusalLeavesNoFile) {
  test::Bytes damaged = gsub;
  damaged[1] = 9;  // majorVersion
  const struct {
    const char* what;
    std::vector<std::string> options;
    const char* line;
    bool damage;
  } cases[] = {
      {"a feature the font lacks", {"-FEATURE", "smcp,c2sc"}, "ERROR: font file text.ttf has no feature c2sc!", false},
      {"a language system the script lacks", {"-FEATURE", "onum", "-LANG", "TRK"},
       "ERROR: font file text.ttf has no language system TRK!", false},
      {"not a tag", {"-FEATURE", "smcp,small"}, "ERROR: invalid feature small!", false},
      {"an alternate 0", {"-TEXT", "-feature", "smcp:0"}, "ERROR: invalid feature smcp:0!", false},
      {"not a language tag", {"-FEATURE", "smcp", "-LANG", "LATIN"}, "ERROR: invalid language system LATIN!", false},
      {"a damaged GSUB", {"-TEXT", "-FEATURE", "smcp"},
       "ERROR: GSUB in font file text.ttf is damaged; -FEATURE cannot be applied!", true},
  };
  for (const auto& c : cases) {
    if (c.damage) {
      std::swap(gsub, damaged);
      Rebuild();
    }
    std::string mf = Convert(c.options);
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_NE(run.output.find(std::string("\n") + c.line + "\n"), std::string::npos) << c.what << run.output;
    EXPECT_EQ(mf, "") << c.what;
    EXPECT_FALSE(dir.Exists("text.exp")) << c.what;
  }
  // Without -FEATURE the damaged GSUB is passed over, as before.
  EXPECT_NE(Convert({"-TEXT"}), "");
  EXPECT_EQ(run.status, 0) << run.output;
}

}  // namespace
}  // namespace korvel
