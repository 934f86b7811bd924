// The metrics and glyph readers inside a whole run: their progress lines,
// notes, refusals and read failures as the transcript shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "driver/run.h"
#include "font/sfnt/byte_order.h"
#include "support/font_builder.h"
#include "support/glyph_tables.h"
#include "support/run_program.h"
#include "system/console.h"

namespace korvel {
namespace {

using test::BigEndian;
using test::Bytes;

// A (3,1) map with only the closing segment.
Bytes MinimalCmap() {
  return BigEndian().U16(0).U16(1).U16(3).U16(1).U32(12)
      .U16(4).U16(24).U16(0).U16(2).U16(2).U16(0).U16(0)
      .U16(0xFFFF).U16(0).U16(0xFFFF).U16(1).U16(0);
}

struct Table {
  std::string tag;
  Bytes data;
};

// The tables of a small font of two glyphs; the second glyph is 29 bytes
// long, so glyf ends with 3 bytes of padding.
std::vector<Table> FontTables() {
  test::GlyphTables glyphs = test::BuildGlyphTables(
      {{}, test::SimpleGlyphFromContours({{{1, 0, 0}, {0, 50, 90}, {1, 100, 0}}})}, 0);
  return {{"cmap", MinimalCmap()},
          {"maxp", test::MaxpTableBytes(2)},
          {"head", test::HeadTableBytes(0)},
          {"loca", glyphs.loca},
          {"glyf", glyphs.glyf},
          {"hhea", test::HheaTableBytes(2)},
          {"hmtx", test::HmtxTableBytes({{500, 0}, {600, 10}})},
          {"PCLT", test::PcltTableBytes()}};
}

// Lays the tables out with the one named last put at the end of the file.
Bytes Layout(std::vector<Table> tables, const std::string& last = "") {
  std::stable_partition(tables.begin(), tables.end(), [&](const Table& t) { return t.tag != last; });
  test::FontBuilder builder;
  for (const Table& t : tables) builder.Add(t.tag, t.data);
  return builder.Build();
}

struct RunResult {
  int status;
  std::string transcript;
};

// The font is named by a path relative to the working folder, as a user
// in that folder would name it.
std::string FontName(const test::TempDir& dir) {
  return std::filesystem::relative(dir.Path("font.ttf")).string();
}

RunResult RunOn(const test::TempDir& dir, const Bytes& font) {
  dir.Write("font.ttf", font);
  dir.Write("export.ttc", std::string());
  BufferConsole console;
  const std::string out = std::filesystem::relative(dir.Path("font.mf")).string();  // not the test's own folder
  int status = RunKorvel({"korvel", FontName(dir), out, "-TTC", dir.Path("export.ttc")}, console);
  return {status, console.text()};
}

// The report of a failed read: the lines every run-time error report has,
// then the line naming where the read was.
std::regex ReportNaming(const std::string& place) {
  return std::regex("Runtime error 100 at 0x([0-9A-F]{8})\n  0x\\1\n(  0x[0-9A-F]{8}\n){0,9}" + place + "\n\n");
}

// The report that ends a transcript.
std::string ReportOf(const RunResult& run) {
  const size_t at = run.transcript.rfind("Runtime error ");
  return at == std::string::npos ? "" : run.transcript.substr(at);
}

TEST(GlyphLoadRun, ProgressLinesCarryTheNotes) {
  test::TempDir dir;
  RunResult run = RunOn(dir, Layout(FontTables()));
  EXPECT_NE(run.transcript.find("\nmaxp...done.\nhead...done.\nloca...done.\n"
                                "glyf... (2 glyphs) done.\nhhea...done.\nhmtx...done.\n"),
            std::string::npos)
      << run.transcript;
  EXPECT_NE(run.transcript.find("\nPCLT...done.\n"), std::string::npos) << run.transcript;

  std::vector<Table> noPclt = FontTables();
  noPclt.pop_back();
  run = RunOn(dir, Layout(noPclt));
  EXPECT_NE(run.transcript.find("\nPCLT... (NOT FOUND) done.\n"), std::string::npos) << run.transcript;
}

TEST(GlyphLoadRun, TableCutShortStopsOnItsOwnProgressLine) {
  test::TempDir dir;
  for (const char* tag : {"cmap", "maxp", "head", "loca", "glyf", "hhea", "hmtx", "PCLT"}) {
    SCOPED_TRACE(tag);
    // The file ends one byte before the end of the data the reader needs.
    const std::vector<Table> tables = FontTables();
    Bytes font = Layout(tables, tag);
    size_t size = std::ranges::find(tables, tag, &Table::tag)->data.size();
    size_t padding = std::string(tag) == "glyf" ? 3 : (4 - size % 4) % 4;
    RunResult run = RunOn(dir, test::Truncated(font, font.size() - padding - 1));
    EXPECT_EQ(run.status, 100);
    EXPECT_NE(run.transcript.find("\n" + std::string(tag) + "...Runtime error 100 at 0x"),
              std::string::npos)
        << run.transcript;
    // The report names the table the read was in.
    const std::string place = std::string("in table ") + tag + (std::string(tag) == "glyf" ? ", glyph 1" : "");
    EXPECT_TRUE(std::regex_match(ReportOf(run), ReportNaming(place))) << run.transcript;
  }
}

// A glyph is read through a view of its own: the report names the glyph
// whose data the file cuts, whichever glyphs come before it in the table.
TEST(GlyphLoadRun, AGlyphCutShortIsNamedByItsIndex) {
  const Bytes glyph = test::SimpleGlyphFromContours({{{1, 0, 0}, {0, 50, 90}, {1, 100, 0}}});
  std::vector<Bytes> glyphs = {{}, glyph, glyph, {}, glyph, glyph};
  test::GlyphTables tables = test::BuildGlyphTables(glyphs, 1);
  const uint16_t numGlyphs = static_cast<uint16_t>(glyphs.size());
  std::vector<Table> font = {{"cmap", MinimalCmap()},
                             {"maxp", test::MaxpTableBytes(numGlyphs)},
                             {"head", test::HeadTableBytes(1)},
                             {"loca", tables.loca},
                             {"hhea", test::HheaTableBytes(1)},
                             {"hmtx", test::HmtxTableBytes({{500, 0}})},
                             {"glyf", tables.glyf}};
  const Bytes file = Layout(font, "glyf");
  const size_t glyf = file.size() - tables.glyf.size();
  test::TempDir dir;
  for (uint16_t g : {1, 2, 4, 5}) {
    SCOPED_TRACE(g);
    // Cut inside the glyph's end points, after its header.
    const size_t cut = glyf + LoadU32(&tables.loca[4 * g]) + 11;
    RunResult run = RunOn(dir, test::Truncated(file, cut));
    EXPECT_EQ(run.status, 100);
    EXPECT_NE(run.transcript.find("\nglyf...Runtime error 100 at 0x"), std::string::npos) << run.transcript;
    EXPECT_TRUE(std::regex_match(ReportOf(run), ReportNaming("in table glyf, glyph " + std::to_string(g))))
        << run.transcript;
  }
}

TEST(GlyphLoadRun, MissingRequiredTableIsRefusedOnItsOwnLine) {
  test::TempDir dir;
  for (const char* tag : {"maxp", "head", "loca", "glyf", "hhea", "hmtx"}) {
    SCOPED_TRACE(tag);
    std::vector<Table> tables = FontTables();
    std::erase_if(tables, [&](const Table& t) { return t.tag == tag; });
    RunResult run = RunOn(dir, Layout(tables));
    EXPECT_EQ(run.status, 1);
    std::string expected = "\n" + std::string(tag) + "...\nERROR: no " + tag +
                           " table in font file " + FontName(dir) + "!\n";
    EXPECT_TRUE(run.transcript.ends_with(expected)) << run.transcript;
  }
}

}  // namespace
}  // namespace korvel
