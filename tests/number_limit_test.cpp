// METAFONT's and TFM's limits: a font whose numbers reach 4096 or whose
// characters reach 2048 pt is refused before its file is written; one a
// printer's resolution would push past METAFONT's pixels is converted with a
// warning.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/cmap_kern_tables.h"
#include "support/glyph_tables.h"
#include "support/run_program.h"
#include "support/small_font.h"

namespace korvel {
namespace {

using test::Bytes;
using test::ProgramResult;
using test::RunProgram;
using test::TempDir;

// Glyph 1 (A) is 10 units tall and `width` wide (box and advance); glyph 2
// (B) is a small square whose bottom is at `bottomOfB` (the baseline is y =
// 0). The pair A B kerns by `kern`. The em is 100 units.
Bytes FlatFont(int16_t width, int16_t kern, int16_t bottomOfB = 0) {
  const int16_t b = bottomOfB;
  std::vector<Bytes> glyphs = {
      {},
      test::SimpleGlyphFromContours({{{1, 0, 0}, {1, width, 10}, {1, 0, 10}}}, {0, 0, width, 10}),
      test::SimpleGlyphFromContours({{{1, 0, b}, {1, 5, int16_t(b + 5)}, {1, 0, int16_t(b + 5)}}},
                                    {0, b, 5, int16_t(b + 5)}),
  };
  test::GlyphTables tables = test::BuildGlyphTables(glyphs, 0);
  return test::FontBuilder()
      .Add("cmap", test::CmapTable({{3, 1, test::CmapFormat4Subtable({{65, 66, 65472, 0}, {65535, 65535, 1, 0}})}}))
      .Add("glyf", tables.glyf)
      .Add("head", test::HeadTableBytes(0, 100))
      .Add("hhea", test::HheaTableBytes(3))
      .Add("hmtx", test::HmtxTableBytes({{0, 0}, {static_cast<uint16_t>(width), 0}, {5, 0}}))
      .Add("kern", test::KernTable({test::KernPairSubtable({{1, 2, kern}})}))
      .Add("loca", tables.loca)
      .Add("maxp", test::MaxpTableBytes(3))
      .Build();
}

class NumberLimitTest : public ::testing::Test {
 protected:
  ProgramResult Convert(const Bytes& font, std::vector<std::string> more = {}) {
    dir.Write("flat.ttf", font);
    std::vector<std::string> words = {"korvel", "flat.ttf", "-TTC", "list.ttc"};
    words.insert(words.end(), more.begin(), more.end());
    return RunProgram(words, dir.path());
  }
  void SetUp() override { dir.Write("list.ttc", "65 65\n66 66\n"); }
  TempDir dir;
};

// At 10 pt a length of f units is f pt (the tallest glyph is 10 units);
// kerning amounts count half (scratch lengths are doubled, kerns are not),
// and so does the quad (the em of 100 units is 100 pt at 10 pt).
TEST_F(NumberLimitTest, NumbersOf4096AndCharactersOf2048PointsAreRefusedBeforeTheFileIsCreated) {
  const struct {
    int16_t width;
    int16_t kern;
    int16_t bottomOfB;
    std::vector<std::string> more;
    const char* refusal;
  } cases[] = {
      {30000, 0, 0, {}, "ERROR: size 10.0000 makes lengths of 30000.0000 pt; METAFONT's limit is 4095 pt!"},
      {4096, 0, 0, {}, "ERROR: size 10.0000 makes lengths of 4096.0000 pt; METAFONT's limit is 4095 pt!"},
      {600, 0, 0, {"-SIZE", "7.5"}, nullptr},
      {600, 0, 0, {"-SIZE", "70"}, "ERROR: size 70.0000 makes lengths of 4200.0000 pt; METAFONT's limit is 4095 pt!"},
      {100, -5000, 0, {}, "ERROR: size 10.0000 makes lengths of 5000.0000 pt; METAFONT's limit is 4095 pt!"},
      // font_quad is 100 pt at 10 pt.
      {5, -1, 0, {"-SIZE", "409.5"}, nullptr},
      {5, -1, 0, {"-SIZE", "410"}, "ERROR: size 410.0000 makes lengths of 4100.0000 pt; METAFONT's limit is 4095 pt!"},
      // TFM: charwd, charht and chardp below 2048 pt.
      {2047, 0, 0, {}, nullptr},
      {2048, 0, 0, {}, "ERROR: size 10.0000 makes a character 2048.0000 pt wide; TFM's limit is 2047 pt!"},
      {100, 0, 2042, {}, nullptr},
      {100, 0, 2045, {}, "ERROR: size 10.0000 makes a character 2050.0000 pt high; TFM's limit is 2047 pt!"},
      {100, 0, -2047, {}, nullptr},
      {100, 0, -2050, {}, "ERROR: size 10.0000 makes a character 2050.0000 pt deep; TFM's limit is 2047 pt!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " " << c.kern << " " << c.bottomOfB);
    std::filesystem::remove(dir.Path("flat.mf"));
    ProgramResult run = Convert(FlatFont(c.width, c.kern, c.bottomOfB), c.more);
    if (c.refusal == nullptr) {
      EXPECT_EQ(run.status, 0) << run.output;
      continue;
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.output.ends_with("Creating MetaFont file... (FLAT.MF)\n" + std::string(c.refusal) + "\n"))
        << run.output;
    EXPECT_FALSE(dir.Exists("flat.mf"));
    EXPECT_FALSE(dir.Exists("flat.exp"));
  }
  // The kerning is not written with -NOKERN, so it does not count.
  ProgramResult nokern = Convert(FlatFont(100, -5000), {"-NOKERN"});
  EXPECT_EQ(nokern.status, 0) << nokern.output;
}

TEST_F(NumberLimitTest, ResolutionsBelow2400DpiAreNamed) {
  const struct {
    int16_t width;
    const char* warning;  // nullptr: none
  } cases[] = {
      // Below 4095.5 pixels: 4095.5 / 2047 x 72.27, 4095.5 / 600 x 72.27, ...
      {2047, "WARNING: METAFONT can use this file up to 144 dpi.\n"},
      {600, "WARNING: METAFONT can use this file up to 493 dpi.\n"},
      {124, "WARNING: METAFONT can use this file up to 2386 dpi.\n"},
      {123, nullptr},                                                // 2406 dpi
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    ProgramResult run = Convert(FlatFont(c.width, -1));
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string creating = "Creating MetaFont file... (FLAT.MF)\n";
    EXPECT_NE(run.output.find(creating + (c.warning ? c.warning : "") + " [65] [66]"), std::string::npos)
        << run.output;
    EXPECT_NE(dir.Read("flat.mf").find("beginchar(65,"), std::string::npos);
  }
}

// Glyphs 1 to n, squares 1000 units tall under U+0100 to U+0100 + n - 1,
// every pair of them kerned by value(left, right) units (a unit is 0.01 pt
// at 10 pt). The list exports them under codes 0 to n - 1.
struct KernedFont {
  Bytes font;
  std::string list;
};
KernedFont AllPairsKernedFont(uint16_t n, int16_t (*value)(uint16_t, uint16_t)) {
  std::vector<Bytes> glyphs = {{}};
  for (uint16_t g = 1; g <= n; ++g) {
    glyphs.push_back(test::SimpleGlyphFromContours({{{1, 0, 0}, {1, 1000, 1000}, {1, 0, 1000}}}, {0, 0, 1000, 1000}));
  }
  test::GlyphTables tables = test::BuildGlyphTables(glyphs, 0);
  // A subtable's length is 16 bits: at most 10000 pairs in each.
  std::vector<Bytes> subtables;
  std::vector<test::KernPairSpec> pairs;
  for (uint16_t l = 1; l <= n; ++l) {
    for (uint16_t r = 1; r <= n; ++r) {
      pairs.push_back({l, r, value(l, r)});
      if (pairs.size() == 10000) subtables.push_back(test::KernPairSubtable(pairs)), pairs.clear();
    }
  }
  if (!pairs.empty()) subtables.push_back(test::KernPairSubtable(pairs));
  KernedFont kerned;
  kerned.font = test::FontBuilder()
                    .Add("cmap", test::CmapTable({{3, 1, test::CmapFormat4Subtable({{0x100, uint16_t(0xFF + n), uint16_t(1 - 0x100), 0},
                                                                                     {65535, 65535, 1, 0}})}}))
                    .Add("glyf", tables.glyf)
                    .Add("head", test::HeadTableBytes(0, 1000))
                    .Add("hhea", test::HheaTableBytes(n + 1))
                    .Add("hmtx", test::HmtxTableBytes(std::vector<HorMetric>(n + 1, {1000, 0})))
                    .Add("kern", test::KernTable(subtables))
                    .Add("loca", tables.loca)
                    .Add("maxp", test::MaxpTableBytes(n + 1))
                    .Build();
  for (uint16_t k = 0; k < n; ++k) kerned.list += std::to_string(k) + " " + std::to_string(0x100 + k) + "\n";
  return kerned;
}

// METAFONT holds 15000 ligtable steps and 2500 different kerns: the smallest
// kerns are left out, and the file compiles.
TEST_F(NumberLimitTest, ALigtableBeyondMetafontsCapacityLosesItsSmallestKerns) {
  ASSERT_EQ(std::system("command -v mf >/dev/null 2>&1"), 0) << "METAFONT is missing (texlive-binaries)";
  const struct {
    uint16_t n;
    int16_t (*value)(uint16_t, uint16_t);
    const char* warning;
    size_t kept;
  } cases[] = {
      // 124 x 124 = 15376 pairs of 10 amounts: the 1536 of 1 unit go.
      {124, [](uint16_t l, uint16_t r) { return int16_t(1 + (l + r) % 10); },
       "WARNING: 1536 kerns of at most 0.0100 pt left out; METAFONT holds 15000 ligtable steps and 2500 kerns.\n",
       15376 - 1536},
      // 60 x 60 = 3600 pairs of 3600 amounts, positive and negative: 1100 go.
      {60, [](uint16_t l, uint16_t r) { return int16_t(((l - 1) * 60 + r) * (r % 2 ? 1 : -1)); },
       "WARNING: 1100 kerns of at most 11.0000 pt left out; METAFONT holds 15000 ligtable steps and 2500 kerns.\n",
       2500},
      // Within both: nothing goes.
      {100, [](uint16_t l, uint16_t r) { return int16_t(l + r); }, nullptr, 10000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    KernedFont kerned = AllPairsKernedFont(c.n, c.value);
    dir.Write("list.ttc", kerned.list);
    ProgramResult run = Convert(kerned.font);
    ASSERT_EQ(run.status, 0) << run.output.substr(run.output.size() - 500);
    EXPECT_EQ(run.output.find("WARNING: "), c.warning ? run.output.find(c.warning) : std::string::npos);
    EXPECT_NE(c.warning ? run.output.find(c.warning) : 0, std::string::npos) << run.output.substr(run.output.size() - 500);
    const std::string mf = dir.Read("flat.mf");
    size_t kerns = 0;
    for (size_t at = mf.find(" kern "); at != std::string::npos; at = mf.find(" kern ", at + 1)) ++kerns;
    EXPECT_EQ(kerns, c.kept);
    const std::string command = "cd '" + dir.path() + "' && mf '\\mode=ljfour; batchmode; input flat' </dev/null >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(dir.Read("flat.log").find("\n! "), std::string::npos) << dir.Read("flat.log").substr(0, 2000);
  }
}

// A font of ordinary proportions gets no warning.
TEST_F(NumberLimitTest, AnOrdinaryFontHasNoWarning) {
  dir.Write("list.ttc", "65 65\n66 66\n67 67\n");
  ProgramResult run = Convert(test::SmallFont());
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.output.find("WARNING"), std::string::npos);
}

}  // namespace
}  // namespace korvel
