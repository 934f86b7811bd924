// Fonts built or cut to break the converter: every cut of a real font ends
// in the outcome its data implies, a font that declares far more points than
// it holds converts in bounded memory with the points its glyphs give, and
// composites nested as deep as a font allows convert.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "driver/run.h"
#include "font/sfnt/byte_order.h"
#include "support/cmap_kern_tables.h"
#include "support/font_builder.h"
#include "support/glyph_tables.h"
#include "support/run_program.h"
#include "system/console.h"

namespace korvel {
namespace {

using test::Bytes;
using test::TempDir;

struct RunResult {
  int status;
  std::string transcript;
};

// Runs the converter in-process on a font and an export list in dir. The
// names are relative, so that every file the run makes lands in dir.
RunResult Convert(const TempDir& dir, const Bytes& font, const std::string& list) {
  dir.Write("font.ttf", font);
  dir.Write("list.ttc", list);
  auto name = [&](const std::string& file) { return std::filesystem::relative(dir.Path(file)).string(); };
  BufferConsole console;
  int status = RunKorvel({"korvel", name("font.ttf"), name("font.mf"), "-TTC", name("list.ttc"), "-EXP",
                          name("font.exp")},
                         console);
  return {status, console.text()};
}

Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t Get(const Bytes& b, uint64_t at, int size) {
  if (at + size > b.size()) throw std::out_of_range("field past the end of the font");
  return korvel::LoadUN(b.data() + at, size);
}

// The end of the data each load step reads from a well-formed font, worked
// out from the font's own fields: a cut below it stops that step with a
// read past the end.
struct StepEnd {
  std::string progress;  // what the transcript shows before the step's failure
  uint64_t end;
};

uint64_t GlyphDataEnd(const Bytes& font, uint64_t at) {
  const int16_t contours = static_cast<int16_t>(Get(font, at, 2));
  at += 10;
  if (contours < 0) {
    uint16_t flags;
    do {
      flags = static_cast<uint16_t>(Get(font, at, 2));
      at += 4 + ((flags & 0x0001) ? 4 : 2);
      at += (flags & 0x0008) ? 2 : (flags & 0x0040) ? 4 : (flags & 0x0080) ? 8 : 0;
    } while (flags & 0x0020);
    return at;
  }
  uint32_t points = 0;
  for (int k = 0; k < contours; ++k) points = std::max(points, Get(font, at + 2 * k, 2) + 1);
  at += 2 * contours;
  at += 2 + Get(font, at, 2);
  uint64_t coordinates = 0;
  for (uint32_t j = 0; j < points;) {
    const uint8_t flags = font.at(at++);
    uint32_t count = 1;
    if (flags & 0x08) count += std::min<uint32_t>(font.at(at++), points - 1 - j);
    coordinates += count * (((flags & 0x02) ? 1 : (flags & 0x10) ? 0 : 2) + ((flags & 0x04) ? 1 : (flags & 0x20) ? 0 : 2));
    j += count;
  }
  return at + coordinates;
}

std::vector<StepEnd> LoadStepEnds(const Bytes& font) {
  std::map<std::string, std::pair<uint32_t, uint32_t>> tables;
  const uint32_t numTables = Get(font, 4, 2);
  for (uint32_t k = 0; k < numTables; ++k) {
    const uint64_t record = 12 + 16 * k;
    tables[std::string(font.begin() + record, font.begin() + record + 4)] = {Get(font, record + 8, 4),
                                                                           Get(font, record + 12, 4)};
  }
  std::vector<StepEnd> steps = {{"Tables:", 12 + 16 * numTables}};
  // cmap: the header, the records and each (3,1) subtable's header and
  // arrays; the glyph-index entries are taken as far as the file goes.
  const uint64_t cmap = tables.at("cmap").first;
  uint64_t cmapEnd = cmap + 4 + 8 * Get(font, cmap + 2, 2);
  for (uint32_t k = 0; k < Get(font, cmap + 2, 2); ++k) {
    const uint64_t record = cmap + 4 + 8 * k;
    if (Get(font, record, 2) != 3 || Get(font, record + 2, 2) != 1) continue;
    const uint64_t subtable = cmap + Get(font, record + 4, 4);
    const bool format4 = Get(font, subtable, 2) == 4;
    cmapEnd = std::max(cmapEnd, subtable + (format4 ? 16 + 4 * Get(font, subtable + 6, 2) : 14));
  }
  // A format-12 map is taken as far as the file goes, and passed over when
  // its header is cut: it adds no step end.
  steps.push_back({"cmap...", cmapEnd});
  steps.push_back({"maxp...", tables.at("maxp").first + 32});
  steps.push_back({"head...", tables.at("head").first + 54});
  const uint32_t numGlyphs = Get(font, tables.at("maxp").first + 4, 2);
  const bool longForm = Get(font, tables.at("head").first + 50, 2) != 0;
  const uint64_t loca = tables.at("loca").first;
  steps.push_back({"loca...", loca + (numGlyphs + 1) * (longForm ? 4 : 2)});
  auto location = [&](uint32_t i) { return longForm ? Get(font, loca + 4 * i, 4) : 2 * Get(font, loca + 2 * i, 2); };
  uint64_t glyfEnd = 0;
  for (uint32_t i = 0; i < numGlyphs; ++i) {
    if (location(i) == location(i + 1)) continue;
    glyfEnd = std::max(glyfEnd, GlyphDataEnd(font, tables.at("glyf").first + location(i)));
  }
  steps.push_back({"glyf...", glyfEnd});
  steps.push_back({"hhea...", tables.at("hhea").first + 36});
  const uint32_t metrics = Get(font, tables.at("hhea").first + 34, 2);
  steps.push_back({"hmtx...", tables.at("hmtx").first + 4 * metrics});
  if (tables.contains("kern")) {
    uint64_t at = tables.at("kern").first;
    const uint32_t count = Get(font, at + 2, 2);
    at += 4;
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t version = Get(font, at, 2), length = Get(font, at + 2, 2);
      at += version != 0 ? std::max<uint32_t>(length, 6) : 14 + 6 * Get(font, at + 6, 2);
    }
    steps.push_back({"kern...", at});
  }
  if (tables.contains("PCLT")) steps.push_back({"PCLT...", tables.at("PCLT").first + 54});
  return steps;
}

const char kDejaVuSerif[] = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

// Cuts the font at every table boundary, a byte either side, the end of
// each step's data and some 300 other offsets. Each cut must stop with a read
// past the end in the first step whose data it cuts, or, when it cuts no
// data the load reads, convert exactly as the whole font does.
void SweepCuts(const Bytes& font) {
  const std::vector<StepEnd> steps = LoadStepEnds(font);
  const std::string list = "65 65\n97 $61\n233 $E9\n38 $26\n";
  TempDir dir;
  const RunResult whole = Convert(dir, font, list);
  ASSERT_EQ(whole.status, 0) << whole.transcript;
  const std::string wholeOutput = dir.Read("font.mf");

  std::set<uint64_t> cuts = {0, 1, 4, 11, 12, 13};
  for (uint32_t k = 0; k < Get(font, 4, 2); ++k) {
    const uint64_t offset = Get(font, 12 + 16 * k + 8, 4), length = Get(font, 12 + 16 * k + 12, 4);
    for (uint64_t edge : {offset, offset + length}) {
      for (uint64_t cut : {edge - 1, edge, edge + 1}) cuts.insert(cut);
    }
  }
  for (const StepEnd& step : steps) {
    for (uint64_t cut : {step.end - 1, step.end}) cuts.insert(cut);
  }
  for (uint64_t cut = 7; cut < font.size(); cut += 1237) cuts.insert(cut);  // 300 or so more

  std::set<std::string> stoppedIn;
  int complete = 0;
  for (uint64_t cut : cuts) {
    if (cut > font.size()) continue;
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const RunResult run = Convert(dir, test::Truncated(font, cut), list);
    auto failing = std::ranges::find_if(steps, [&](const StepEnd& s) { return s.end > cut; });
    if (failing == steps.end()) {
      ++complete;
      ASSERT_EQ(run.status, 0) << run.transcript;
      EXPECT_EQ(dir.Read("font.mf"), wholeOutput);
      continue;
    }
    stoppedIn.insert(failing->progress);
    ASSERT_EQ(run.status, 100) << failing->progress << "\n" << run.transcript;
    // The report follows the progress text of the step that ran out of data.
    const size_t report = run.transcript.rfind("Runtime error 100 at 0x");
    ASSERT_NE(report, std::string::npos) << run.transcript;
    const size_t lineStart = run.transcript.rfind('\n', report - 1);
    const std::string before = run.transcript.substr(lineStart + 1, report - lineStart - 1);
    if (failing->progress == "Tables:") {
      EXPECT_EQ(run.transcript.find("cmap..."), std::string::npos) << run.transcript;
    } else {
      ASSERT_TRUE(before.starts_with(failing->progress)) << failing->progress << " / " << before;
      EXPECT_EQ(before.find("done."), std::string::npos) << before;
    }
  }
  EXPECT_GT(complete, 0);
  EXPECT_GT(stoppedIn.size(), 2u);
}

TEST(Hostile, EveryCutOfARealFontEndsAsItsDataImplies) {
  if (!std::filesystem::exists(kDejaVuSerif)) GTEST_SKIP() << "no " << kDejaVuSerif;
  SweepCuts(ReadBytes(kDejaVuSerif));
}

// The same tables laid out in the order the load reads them, so that cuts
// fall inside every step.
TEST(Hostile, EveryCutOfARealFontInReadingOrderEndsAsItsDataImplies) {
  if (!std::filesystem::exists(kDejaVuSerif)) GTEST_SKIP() << "no " << kDejaVuSerif;
  const Bytes font = ReadBytes(kDejaVuSerif);
  test::FontBuilder builder;
  for (const char* tag : {"cmap", "maxp", "head", "loca", "glyf", "hhea", "hmtx", "kern", "name"}) {
    for (uint32_t k = 0; k < Get(font, 4, 2); ++k) {
      const uint64_t record = 12 + 16 * k;
      if (std::string(font.begin() + record, font.begin() + record + 4) != tag) continue;
      const uint64_t offset = Get(font, record + 8, 4);
      builder.Add(tag, Bytes(font.begin() + offset, font.begin() + offset + Get(font, record + 12, 4)));
    }
  }
  SweepCuts(builder.Build());
}

// A glyph of about 60000 points in a few hundred bytes: runs of 256 points
// made of one repeated flag (the point stays where it is) and one point that
// steps by a short positive delta. Blocks alternate between on-curve and
// off-curve runs.
constexpr int kBlocks = 234;
constexpr uint32_t kBigPoints = kBlocks * 256;

uint8_t StepX(int block) { return static_cast<uint8_t>(block * 7 % 200 + 1); }
uint8_t StepY(int block) { return static_cast<uint8_t>(block * 13 % 100 + 1); }

Bytes BigGlyph() {
  test::SimpleGlyphData glyph;
  glyph.box = {0, 0, 1000, 1000};
  glyph.endPts = {static_cast<uint16_t>(kBigPoints - 1)};
  Bytes xs, ys;
  for (int b = 0; b < kBlocks; ++b) {
    const uint8_t onCurve = b % 2 == 0 ? 0x01 : 0x00;
    glyph.flags.insert(glyph.flags.end(), {static_cast<uint8_t>(0x38 | onCurve), 254});
    glyph.flags.push_back(0x37);
    xs.push_back(StepX(b));
    ys.push_back(StepY(b));
  }
  glyph.coordinates = xs;
  glyph.coordinates.insert(glyph.coordinates.end(), ys.begin(), ys.end());
  return test::SimpleGlyphBytes(glyph);
}

// The points of BigGlyph, worked out from how it was made, shifted.
std::vector<OutlinePoint> BigGlyphPoints(int16_t dx, int16_t dy) {
  std::vector<OutlinePoint> points;
  uint16_t x = 0, y = 0;
  for (int b = 0; b < kBlocks; ++b) {
    const uint8_t onCurve = b % 2 == 0 ? 0x01 : 0x00;
    for (int k = 0; k < 255; ++k) points.push_back({onCurve, 0, 0});
    x = static_cast<uint16_t>(x + StepX(b));
    y = static_cast<uint16_t>(y + StepY(b));
    points.push_back({0x01, 0, 0});
    for (int k = 0; k < 256; ++k) {
      OutlinePoint& p = points[points.size() - 256 + k];
      p.x = static_cast<int16_t>(static_cast<uint16_t>((k == 255 ? x : x - StepX(b)) + dx));
      p.y = static_cast<int16_t>(static_cast<uint16_t>((k == 255 ? y : y - StepY(b)) + dy));
    }
  }
  return points;
}

constexpr uint32_t kComposites = 40000;
constexpr uint16_t kFirstUnicode = 0x4E00;

// Composite k (glyph 2 + k) is glyph 1 shifted by an offset of its own.
int16_t ShiftX(uint32_t k) { return static_cast<int16_t>(k % 256) - 128; }
int16_t ShiftY(uint32_t k) { return static_cast<int16_t>(k / 256 % 256) - 128; }

Bytes FontOf(const std::vector<Bytes>& glyphs, const std::vector<test::CmapSegment>& segments) {
  const test::GlyphTables tables = test::BuildGlyphTables(glyphs, 1);
  return test::FontBuilder()
      .Add("cmap", test::CmapTable({{3, 1, test::CmapFormat4Subtable(segments)}}))
      .Add("glyf", tables.glyf)
      .Add("head", test::HeadTableBytes(1, 1000))
      .Add("hhea", test::HheaTableBytes(1))
      .Add("hmtx", test::HmtxTableBytes({{1000, 20}}))
      .Add("loca", tables.loca)
      .Add("maxp", test::MaxpTableBytes(static_cast<uint16_t>(glyphs.size())))
      .Build();
}

// After them, a chain of composites, each the one before shifted by (1, -1),
// the first made of composite 0: every link has all 60000 points.
constexpr uint32_t kChain = 1500;
constexpr uint16_t kChainUnicode = 0xF000;  // above the composites' 0x4E00 to 0xEA3F

// Tens of thousands of composites, each naming the 60000-point glyph: all
// of them assembled would take gigabytes, and so would every link of the
// chain kept at once.
Bytes HostileMemoryFont() {
  std::vector<Bytes> glyphs = {{}, BigGlyph()};
  for (uint32_t k = 0; k < kComposites; ++k) {
    glyphs.push_back(test::CompositeGlyphBytes({{0x0000, 1, ShiftX(k), ShiftY(k)}}, {0, 0, 1000, 1000}));
  }
  for (uint32_t j = 0; j < kChain; ++j) {
    const uint16_t below = static_cast<uint16_t>(j == 0 ? 2 : glyphs.size() - 1);
    glyphs.push_back(test::CompositeGlyphBytes({{0x0000, below, 1, -1}}, {0, 0, 1000, 1000}));
  }
  return FontOf(glyphs, {{0x43, 0x43, static_cast<uint16_t>(1 - 0x43), 0},
                         {kFirstUnicode, kFirstUnicode + kComposites - 1,
                          static_cast<uint16_t>(2 - kFirstUnicode), 0},
                         {kChainUnicode, kChainUnicode,
                          static_cast<uint16_t>(glyphs.size() - 1 - kChainUnicode), 0},
                         {0xFFFF, 0xFFFF, 1, 0}});
}

const uint32_t kExported[] = {0, 12345, kComposites - 1};

std::string HostileExportList() {
  std::string list = "67 $43\n";
  char line[32];
  for (size_t i = 0; i < std::size(kExported); ++i) {
    std::snprintf(line, sizeof line, "%zu $%X\n", 65 + i, kFirstUnicode + kExported[i]);
    list += line;
  }
  return list;
}

// The exported glyphs written out point by point as simple glyphs, with the
// same boxes, metrics and character codes.
Bytes ReferenceFont() {
  std::vector<Bytes> glyphs = {{}, test::SimpleGlyphFromContours({BigGlyphPoints(0, 0)}, {0, 0, 1000, 1000})};
  std::vector<test::CmapSegment> segments = {{0x43, 0x43, static_cast<uint16_t>(1 - 0x43), 0}};
  for (uint32_t k : kExported) {
    glyphs.push_back(test::SimpleGlyphFromContours({BigGlyphPoints(ShiftX(k), ShiftY(k))}, {0, 0, 1000, 1000}));
    const uint16_t unicode = static_cast<uint16_t>(kFirstUnicode + k);
    segments.push_back({unicode, unicode, static_cast<uint16_t>(glyphs.size() - 1 - unicode), 0});
  }
  segments.push_back({0xFFFF, 0xFFFF, 1, 0});
  return FontOf(glyphs, segments);
}

// The chain's top would place its 60000 points through 1500 links: 90
// million points, past what building one glyph may take, so exporting it is
// refused before the output file is made.
TEST(Hostile, CompositesOfAHugeGlyphConvertInBoundedMemory) {
  const Bytes font = HostileMemoryFont();
  ASSERT_LE(font.size(), size_t{1} << 20);
  TempDir dir;
  dir.Write("hostile.ttf", font);
  test::RunOptions options;
#if !defined(__SANITIZE_ADDRESS__)
  options.addressSpaceLimit = uint64_t{256} << 20;
#endif
  dir.Write("list.ttc", HostileExportList());
  const test::ProgramResult run =
      test::RunProgram({"korvel", "hostile.ttf", "-TTC", "list.ttc", "-EXP", "hostile.exp"}, dir.path(), options);
  ASSERT_EQ(run.status, 0) << run.output.substr(0, 4000);
  EXPECT_NE(run.output.find("Font loaded, " + std::to_string(kComposites + kChain + 2) + " glyphs.\n"),
            std::string::npos);
  std::printf("peak resident size of the run: %ld KiB\n", run.peakKilobytes);

  const RunResult reference = Convert(dir, ReferenceFont(), HostileExportList());
  ASSERT_EQ(reference.status, 0) << reference.transcript.substr(0, 4000);
  const std::string expected = dir.Read("font.exp");
  ASSERT_GT(expected.size(), kBigPoints * std::size(kExported));
  EXPECT_TRUE(dir.Read("hostile.exp") == expected) << "the scratch records differ from the reference";

  std::filesystem::remove(dir.Path("hostile.exp"));
  dir.Write("chain.ttc", HostileExportList() + "69 $F000\n");
  const test::ProgramResult chain =
      test::RunProgram({"korvel", "hostile.ttf", "chain.mf", "-TTC", "chain.ttc"}, dir.path(), options);
  EXPECT_EQ(chain.status, 1);
  const std::string refusal = "ERROR: glyph " + std::to_string(kComposites + kChain + 1) +
                              " in font file hostile.ttf is too complex to convert!\n";
  EXPECT_TRUE(chain.output.ends_with(refusal)) << chain.output.substr(chain.output.size() - 300);
  EXPECT_FALSE(dir.Exists("chain.mf"));
  EXPECT_FALSE(dir.Exists("chain.exp"));  // the default scratch file, named after the output, is erased
}

// A glyph listed under several codes is built once; its later records copy
// the first one's text, also once that text has gone out to the file.
TEST(Hostile, AGlyphListedTwiceGivesTheSameRecordTwice) {
  const Bytes font = FontOf({{}, BigGlyph()}, {{0x43, 0x43, static_cast<uint16_t>(1 - 0x43), 0},
                                              {0xFFFF, 0xFFFF, 1, 0}});
  TempDir dir;
  const RunResult run = Convert(dir, font, "65 $43\n66 $41\n67 $43\n68 $43\n");
  ASSERT_EQ(run.status, 0) << run.transcript.substr(0, 2000);
  const std::string scratch = dir.Read("font.exp");
  std::vector<std::string> records;
  for (size_t at = scratch.find('\n') + 1; at < scratch.size();) {
    const size_t end = scratch.find("\n\n", at) + 2;
    records.push_back(scratch.substr(at, end - at));
    at = end;
  }
  ASSERT_EQ(records.size(), 4u);
  EXPECT_GT(records[0].size(), size_t{1} << 20);
  for (int k : {2, 3}) {
    EXPECT_EQ(records[k].substr(records[k].find('\n')), records[0].substr(records[0].find('\n'))) << k;
    EXPECT_EQ(records[k].substr(0, 5), " " + std::to_string(65 + k) + "\n ");
  }
}

// A chain of 40000 composites, each made of the one before: nesting this
// deep is assembled in one pass when every link comes after the glyph it
// names, and its exported top must not need a call per link (the stack of
// a recursive build overflowed). Links shift by small offsets, and every
// 997th mirrors the glyph (scale -1), so the transforms of the links must be
// applied in their order.
TEST(Hostile, AChainOfFortyThousandCompositesConverts) {
  constexpr uint32_t kLinks = 40000;
  const std::vector<OutlinePoint> base = {{1, 0, 0}, {0, 300, 700}, {1, 600, 0}};
  std::vector<Bytes> glyphs = {{}, test::SimpleGlyphFromContours({base}, {0, 0, 600, 700})};
  std::vector<OutlinePoint> expected = base;
  for (uint32_t j = 0; j < kLinks; ++j) {
    const int16_t dx = static_cast<int16_t>(j % 7) - 3, dy = static_cast<int16_t>(j % 5) - 2;
    const bool mirror = j % 997 == 0;
    test::ComponentData link{0x0000, static_cast<uint16_t>(glyphs.size() - 1), dx, dy};
    if (mirror) link = {0x0008, link.glyphIndex, dx, dy, {-0x4000}};
    glyphs.push_back(test::CompositeGlyphBytes({link}, {-700, -700, 700, 700}));
    for (OutlinePoint& p : expected) {
      const int x = mirror ? -p.x : p.x, y = mirror ? -p.y : p.y;
      p.x = static_cast<int16_t>(static_cast<uint16_t>(x + dx));
      p.y = static_cast<int16_t>(static_cast<uint16_t>(y + dy));
    }
  }
  const uint16_t top = static_cast<uint16_t>(glyphs.size() - 1);
  const Bytes font = FontOf(glyphs, {{0x41, 0x41, static_cast<uint16_t>(top - 0x41), 0},
                                     {0x43, 0x43, static_cast<uint16_t>(1 - 0x43), 0},
                                     {0xFFFF, 0xFFFF, 1, 0}});
  ASSERT_LE(font.size(), size_t{1} << 20);
  TempDir dir;
  dir.Write("chain.ttf", font);
  dir.Write("list.ttc", std::string("65 $41\n67 $43\n"));
  const test::ProgramResult run =
      test::RunProgram({"korvel", "chain.ttf", "-TTC", "list.ttc", "-EXP", "chain.exp"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.output.substr(0, 2000);

  const Bytes reference = FontOf({{}, test::SimpleGlyphFromContours({base}, {0, 0, 600, 700}),
                                  test::SimpleGlyphFromContours({expected}, {-700, -700, 700, 700})},
                                 {{0x41, 0x41, static_cast<uint16_t>(2 - 0x41), 0},
                                  {0x43, 0x43, static_cast<uint16_t>(1 - 0x43), 0},
                                  {0xFFFF, 0xFFFF, 1, 0}});
  const RunResult simple = Convert(dir, reference, "65 $41\n67 $43\n");
  ASSERT_EQ(simple.status, 0) << simple.transcript;
  EXPECT_EQ(dir.Read("chain.exp"), dir.Read("font.exp"));
}

}  // namespace
}  // namespace korvel
