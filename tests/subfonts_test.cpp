// A whole font as 256-character subfonts: korvel-charmap lists the mapped
// values, korvel-subfonts writes and converts one list per block.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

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

// The files of a folder, by name.
std::map<std::string, std::string> FilesOf(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    if (entry.is_regular_file()) {
      files[std::filesystem::relative(entry.path(), dir.path()).string()] = test::ReadFileText(entry.path());
    }
  }
  return files;
}

ProgramResult RunSubfonts(const TempDir& dir, std::vector<std::string> words) {
  test::RunOptions options;
  options.program = KORVEL_SUBFONTS_BINARY;
  words.insert(words.begin(), "korvel-subfonts");
  return test::RunProgram(words, dir.path(), options);
}

// Each block is what a run of korvel on its list makes, as the shell
// script that came before made them one run at a time: the same METAFONT
// file and transcript, text fonts by default.
TEST(Subfonts, EveryBlockIsWhatKorvelMakesOfItsList) {
  struct Case {
    std::vector<std::string> options;  // of korvel-subfonts
    std::vector<std::string> korvel;   // the same for korvel
  } cases[] = {
      {{"-NOKERN"}, {"-TEXT", "-NOKERN"}},
      {{"-NOTEXT", "-SIZE", "12"}, {"-SIZE", "12"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.front());
    TempDir dir;
    dir.Write("three.ttf", ThreeBlockFont());
    std::vector<std::string> words = {"three.ttf", "sub"};
    words.insert(words.end(), c.options.begin(), c.options.end());
    ProgramResult run = RunSubfonts(dir, words);
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_EQ(run.output, "sub00.mf: 2 characters\nsub4e.mf: 1 characters\nsub1d4.mf: 1 characters\n3 subfonts\n");
    EXPECT_EQ(dir.Read("sub00.ttc"), ";;Unicode U+0000 to U+00FF\n65 $0041\n66 $0042\n");
    EXPECT_EQ(dir.Read("sub4e.ttc"), ";;Unicode U+4E00 to U+4EFF\n0 $4E00\n");
    EXPECT_EQ(dir.Read("sub1d4.ttc"), ";;Unicode U+1D400 to U+1D4FF\n156 $1D49C\n");
    EXPECT_NE(dir.Read("sub1d4.mf").find("beginchar(156,"), std::string::npos);
    std::map<std::string, std::string> made = FilesOf(dir);
    EXPECT_EQ(made.size(), 11u);  // the font, three lists, sources and transcripts, and c70sub.fd
    for (const std::string block : {"sub00", "sub4e", "sub1d4"}) {
      TempDir alone;
      alone.Write("three.ttf", ThreeBlockFont());
      alone.Write(block + ".ttc", dir.Read(block + ".ttc"));
      std::vector<std::string> korvel = {"korvel", "three.ttf", block + ".mf", "-TTC", block + ".ttc"};
      korvel.insert(korvel.end(), c.korvel.begin(), c.korvel.end());
      ProgramResult one = test::RunProgram(korvel, alone.path());
      ASSERT_EQ(one.status, 0) << one.output;
      EXPECT_EQ(made[block + ".mf"], alone.Read(block + ".mf")) << block;
      EXPECT_EQ(made[block + ".out"], one.output) << block;
    }
  }
}

// Mapped surrogates and noncharacters make no subfont and no entry.
TEST(Subfonts, NoSubfontHoldsSurrogatesOrNoncharacters) {
  TempDir plain, odd;
  plain.Write("three.ttf", ThreeBlockFont());
  odd.Write("three.ttf", ThreeBlockFont(true));
  ProgramResult plainRun = RunSubfonts(plain, {"three.ttf", "sub"});
  ProgramResult oddRun = RunSubfonts(odd, {"three.ttf", "sub"});
  ASSERT_EQ(oddRun.status, 0) << oddRun.output << oddRun.errors;
  EXPECT_EQ(oddRun.output, plainRun.output);
  for (const std::string list : {"sub00.ttc", "sub4e.ttc", "sub1d4.ttc"}) EXPECT_EQ(odd.Read(list), plain.Read(list));
  EXPECT_FALSE(odd.Exists("subd8.ttc"));
  EXPECT_FALSE(odd.Exists("sub1ff.ttc"));
}

TEST(Subfonts, OneThreadOrEightMakeTheSameFiles) {
  TempDir one, eight;
  for (const TempDir* dir : {&one, &eight}) {
    dir->Write("three.ttf", ThreeBlockFont());
    ProgramResult run = RunSubfonts(*dir, {"three.ttf", "sub", "-j", dir == &one ? "1" : "8"});
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
  }
  EXPECT_EQ(FilesOf(one), FilesOf(eight));
}

// The CJK package's font definition beside the sources, and with --texmf
// both installed where TeX's searches find them; an install again leaves
// nothing stale.
TEST(Subfonts, FontDefinitionAndTexmfTree) {
  TempDir dir;
  dir.Write("three.ttf", ThreeBlockFont());
  ProgramResult run = RunSubfonts(dir, {"three.ttf", "sub", "--texmf", dir.Path("texmf")});
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  const std::string definition =
      "\\ProvidesFile{c70sub.fd}\n"
      "\\DeclareFontFamily{C70}{sub}{\\hyphenchar \\font\\m@ne}\n"
      "\\DeclareFontShape{C70}{sub}{m}{n}{<-> CJK * sub}{}\n"
      "\\DeclareFontShape{C70}{sub}{bx}{n}{<-> CJKb * sub}{\\CJKbold}\n";
  EXPECT_EQ(dir.Read("c70sub.fd"), definition);
  EXPECT_EQ(dir.Read("texmf/tex/latex/korvel/sub/c70sub.fd"), definition);
  for (const std::string block : {"sub00", "sub4e", "sub1d4"}) {
    EXPECT_EQ(dir.Read("texmf/fonts/source/public/korvel/sub/" + block + ".mf"), dir.Read(block + ".mf"));
  }
  dir.Write("texmf/fonts/source/public/korvel/sub/sub99.mf", std::string("stale"));
  ASSERT_EQ(RunSubfonts(dir, {"three.ttf", "sub", "--texmf", dir.Path("texmf")}).status, 0);
  EXPECT_FALSE(dir.Exists("texmf/fonts/source/public/korvel/sub/sub99.mf"));
  EXPECT_TRUE(dir.Exists("texmf/fonts/source/public/korvel/sub/sub4e.mf"));
}

TEST(Subfonts, Refusals) {
  TempDir dir;
  dir.Write("three.ttf", ThreeBlockFont());
  struct Case {
    std::vector<std::string> words;
    int status;
    std::string output;
  } cases[] = {
      {{"three.ttf"}, 2, ""},
      {{"none.ttf", "sub"}, 1, "ERROR: cannot open input file none.ttf!\n"},
      {{"three.ttf", "sub", "-j", "0"}, 1, "ERROR: invalid -j 0!\n"},
      {{"three.ttf", "sub", "-x"}, 1, "ERROR: unknown option -x!\n"},
      // Conversions made at once cannot share one scratch file.
      {{"three.ttf", "sub", "-EXP", "s.exp"}, 1,
       "ERROR: korvel-subfonts keeps no scratch file; -EXP cannot be given!\n"},
  };
  for (const Case& c : cases) {
    ProgramResult run = RunSubfonts(dir, c.words);
    EXPECT_EQ(run.status, c.status) << c.words.back();
    EXPECT_EQ(run.output, c.output) << c.words.back();
  }
  EXPECT_EQ(FilesOf(dir).size(), 1u);  // nothing made
}

}  // namespace
}  // namespace korvel
