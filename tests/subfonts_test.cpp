// A whole font as 256-character subfonts: korvel-charmap lists the mapped
// values, scripts/subfonts.sh writes and converts one list per block.
#include <gtest/gtest.h>

#include <filesystem>

#include "driver/charmap.h"
#include "support/cmap_kern_tables.h"
#include "support/glyph_tables.h"
#include "support/run_program.h"

namespace korvel {
namespace {

using test::Bytes;
using test::ProgramResult;
using test::TempDir;

// Glyphs 1 to 4 under U+0041, U+0042, U+4E00 and U+1D49C (the last through
// the format-12 map only); glyph 5 exists but is mapped by nothing, unless
// the font also maps surrogates and noncharacters, all to glyph 5.
Bytes ThreeBlockFont(bool noncharacters = false) {
  std::vector<Bytes> glyphs = {{}};
  for (int16_t k = 1; k <= 5; ++k) {
    glyphs.push_back(test::SimpleGlyphFromContours({{{1, 0, 0}, {1, 100, int16_t(100 * k)}, {1, 0, 100}}},
                                                   {0, 0, 100, int16_t(100 * k)}));
  }
  test::GlyphTables tables = test::BuildGlyphTables(glyphs, 0);
  std::vector<test::CmapSegment> segments = {{0x41, 0x42, uint16_t(1 - 0x41), 0},
                                             {0x4E00, 0x4E00, uint16_t(3 - 0x4E00), 0}};
  std::vector<test::CmapGroupSpec> groups = {{0x41, 0x42, 1}, {0x4E00, 0x4E00, 3}, {0x1D49C, 0x1D49C, 4}};
  if (noncharacters) {
    for (uint16_t c : {0xD800, 0xDFFF, 0xFDD0, 0xFDEF, 0xFFFE}) segments.push_back({c, c, uint16_t(5 - c), 0});
    for (uint32_t c : {0x1FFFEu, 0x10FFFFu}) groups.push_back({c, c, 5});
  }
  segments.push_back({65535, 65535, 1, 0});
  const Bytes format4 = test::CmapFormat4Subtable(segments);
  const Bytes format12 = test::CmapFormat12Subtable(groups);
  return test::FontBuilder()
      .Add("cmap", test::CmapTable({{3, 1, format4}, {3, 10, format12}}))
      .Add("glyf", tables.glyf)
      .Add("head", test::HeadTableBytes(0, 1000))
      .Add("hhea", test::HheaTableBytes(6))
      .Add("hmtx", test::HmtxTableBytes(std::vector<HorMetric>(6, {200, 0})))
      .Add("loca", tables.loca)
      .Add("maxp", test::MaxpTableBytes(6))
      .Build();
}

TEST(Charmap, ListsTheMappedValues) {
  TempDir dir;
  dir.Write("three.ttf", ThreeBlockFont());
  BufferConsole console;
  EXPECT_EQ(RunCharmap({"korvel-charmap", dir.Path("three.ttf")}, console), 0);
  EXPECT_EQ(console.text(), "0041\n0042\n4E00\n1D49C\n");

  // Surrogates and noncharacters are no characters, even when mapped.
  dir.Write("odd.ttf", ThreeBlockFont(true));
  BufferConsole odd;
  EXPECT_EQ(RunCharmap({"korvel-charmap", dir.Path("odd.ttf")}, odd), 0);
  EXPECT_EQ(odd.text(), "0041\n0042\n4E00\n1D49C\n");

  BufferConsole missing;
  EXPECT_EQ(RunCharmap({"korvel-charmap", dir.Path("none.ttf")}, missing), 1);
  EXPECT_EQ(missing.text(), "ERROR: cannot open input file " + dir.Path("none.ttf") + "!\n");
  BufferConsole usage;
  EXPECT_EQ(RunCharmap({"korvel-charmap"}, usage), 2);
  EXPECT_EQ(usage.text(), "Usage: korvel-charmap <font file> [-FACE n]\n");
}

TEST(Subfonts, OneListAndOneMetafontFilePerBlock) {
  TempDir dir;
  dir.Write("three.ttf", ThreeBlockFont());
  test::RunOptions shell;
  shell.program = "/bin/bash";
  const std::string command = std::string("KORVEL='") + KORVEL_BINARY + "' KORVEL_CHARMAP='" + KORVEL_CHARMAP_BINARY +
                              "' bash '" + KORVEL_SOURCE_DIR + "/scripts/subfonts.sh' three.ttf sub -NOKERN";
  ProgramResult run = test::RunProgram({"bash", "-c", command}, dir.path(), shell);
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(run.output, "sub00.mf: 2 characters\nsub4e.mf: 1 characters\nsub1d4.mf: 1 characters\n3 subfonts\n");
  EXPECT_EQ(dir.Read("sub00.ttc"), ";;Unicode U+0000 to U+00FF\n65 $0041\n66 $0042\n");
  EXPECT_EQ(dir.Read("sub4e.ttc"), ";;Unicode U+4E00 to U+4EFF\n0 $4E00\n");
  EXPECT_EQ(dir.Read("sub1d4.ttc"), ";;Unicode U+1D400 to U+1D4FF\n156 $1D49C\n");
  EXPECT_NE(dir.Read("sub4e.mf").find("beginchar(0,"), std::string::npos);
  EXPECT_NE(dir.Read("sub1d4.mf").find("beginchar(156,"), std::string::npos);
  EXPECT_NE(dir.Read("sub00.out").find("GLYPH:     2"), std::string::npos);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files += entry.path().extension() == ".mf";
  EXPECT_EQ(files, 3);

  // Mapped surrogates and noncharacters make no subfont and no entry.
  TempDir odd;
  odd.Write("three.ttf", ThreeBlockFont(true));
  ProgramResult oddRun = test::RunProgram({"bash", "-c", command}, odd.path(), shell);
  ASSERT_EQ(oddRun.status, 0) << oddRun.output << oddRun.errors;
  EXPECT_EQ(oddRun.output, run.output);
  EXPECT_EQ(odd.Read("sub00.ttc"), dir.Read("sub00.ttc"));
  EXPECT_EQ(odd.Read("sub1d4.ttc"), dir.Read("sub1d4.ttc"));
}

}  // namespace
}  // namespace korvel
