#include "font/tables/cmap.h"

#include <gtest/gtest.h>

#include "support/cmap_kern_tables.h"
#include "support/fatal_number.h"
#include "support/load_tables.h"
#include "support/run_program.h"

namespace korvel {
namespace {

using test::Bytes;
using test::CmapEncoding;
using test::CmapFormat12Subtable;
using test::CmapFormat4Subtable;
using test::CmapOtherSubtable;
using test::CmapSegment;
using test::CmapTable;
using test::SampleSegments;

constexpr size_t kCmapStart = 28;  // the one table of a font built by FontFile

Bytes FontFile(const Bytes& cmap) { return test::FontBuilder().Add("cmap", cmap).Build(); }

LoadedFont Load(const Bytes& file) { return test::LoadTables(file, "font.ttf", {"cmap"}); }

LoadedFont LoadCmap(const std::vector<CmapEncoding>& encodings) {
  return Load(FontFile(CmapTable(encodings)));
}

// The error number the load stops with, or 0 when it completes.
int LoadFailure(const Bytes& file) { return test::FatalNumberOf([&] { Load(file); }); }

std::string LoadRefusal(const Bytes& file) {
  try {
    Load(file);
  } catch (const Refusal& refusal) {
    return refusal.line();
  }
  return "";
}

// Maps every code c to glyph c + delta.
Bytes ShiftMap(uint16_t delta) { return CmapFormat4Subtable({{0, 65535, delta, 0}}); }

const Bytes kSample = CmapFormat4Subtable(SampleSegments(), {5, 7, 9});

TEST(GlyphIndexOf, WorkedExample) {
  LoadedFont font = LoadCmap({{3, 1, kSample}});
  ASSERT_TRUE(font.cmapLoaded);
  EXPECT_EQ(font.cmapFormat4.segCount, 3);
  EXPECT_EQ(font.cmapFormat4.glyphIdArray, (std::vector<uint16_t>{5, 7, 9}));
  const struct {
    uint16_t code, glyph;
  } cases[] = {
      {65, 36},     {32, 3},  {126, 97},  // segment 1: delta only
      {160, 5},     {161, 7}, {162, 9},   // segment 2: the glyph-index entries
      {163, 0},     {255, 0},             // past the three entries supplied
      {128, 65535}, {31, 65535}, {256, 65535},  // gaps
      {65535, 0},                         // 65535 + 1 wraps to 0
  };
  for (const auto& c : cases) EXPECT_EQ(GlyphIndexOf(font, c.code), c.glyph) << c.code;
}

TEST(GlyphIndexOf, DeltaAppliesToEntriesButNotToZero) {
  LoadedFont font = LoadCmap({{3, 1, CmapFormat4Subtable(SampleSegments(3), {5, 7, 0})}});
  EXPECT_EQ(GlyphIndexOf(font, 160), 8);
  EXPECT_EQ(GlyphIndexOf(font, 161), 10);
  EXPECT_EQ(GlyphIndexOf(font, 162), 0);  // the entry is 0
  EXPECT_EQ(GlyphIndexOf(font, 163), 0);  // no entry: 0, no delta either
}

TEST(GlyphIndexOf, SlotBeforeTheArrayCountsAsZero) {
  // Segment 1 of 2 with range offset 2: j = 1 + (code - 10) - 1, so code 10
  // gives slot 0 and code 11 the first entry.
  LoadedFont font = LoadCmap({{3, 1, CmapFormat4Subtable({{10, 20, 100, 2}, {65535, 65535, 1, 0}}, {42})}});
  EXPECT_EQ(GlyphIndexOf(font, 10), 0);
  EXPECT_EQ(GlyphIndexOf(font, 11), 142);
  EXPECT_EQ(GlyphIndexOf(font, 12), 0);
}

TEST(GlyphIndexOf, NoMapOrScanPastTheLastSegmentGives65535) {
  EXPECT_EQ(GlyphIndexOf(LoadedFont{}, 65), 65535);
  LoadedFont font = LoadCmap({{3, 1, CmapFormat4Subtable({{32, 200, 1, 0}})}});
  EXPECT_EQ(GlyphIndexOf(font, 200), 201);
  EXPECT_EQ(GlyphIndexOf(font, 201), 65535);
  EXPECT_EQ(GlyphIndexOf(font, 65535), 65535);
  LoadedFont empty = LoadCmap({{3, 1, CmapFormat4Subtable({})}});
  EXPECT_TRUE(empty.cmapLoaded);  // a map without segments still counts
  EXPECT_EQ(GlyphIndexOf(empty, 0), 65535);
}

TEST(ReadCmap, LoadsOnlyTheWindowsUnicodeMap) {
  LoadedFont font = LoadCmap({{0, 3, ShiftMap(1)}, {1, 0, CmapOtherSubtable(6)}, {3, 1, kSample}});
  ASSERT_EQ(font.cmapEncodings.size(), 3u);
  EXPECT_EQ(font.cmapEncodings[1].platformID, 1);
  EXPECT_EQ(font.cmapEncodings[2].subtableOffset, 4 + 3 * 8 + ShiftMap(1).size() + 262);
  EXPECT_EQ(GlyphIndexOf(font, 65), 36);
}

TEST(ReadCmap, DeltaOnlyMapStaysThroughLaterSubtablesOfOtherFormats) {
  // No glyph-index entries (n = 0); the scan goes on, and the format-12 and
  // format-0 (3,1) subtables after it leave it as it is.
  LoadedFont font = LoadCmap({{3, 1, ShiftMap(7)}, {3, 1, CmapOtherSubtable(12)}, {3, 1, CmapOtherSubtable(0)}});
  EXPECT_EQ(font.cmapFormat4.format, 4);
  EXPECT_EQ(font.cmapFormat4.segCount, 1);
  EXPECT_TRUE(font.cmapFormat4.glyphIdArray.empty());
  EXPECT_EQ(GlyphIndexOf(font, 65), 72);
}

TEST(ReadCmap, TheLastOfTwoFormat4MapsStaysWhole) {
  Bytes first = CmapFormat4Subtable({{1, 1, 0, 0}, {2, 2, 0, 0}, {3, 3, 0, 0}, {4, 40, 0, 0}, {65535, 65535, 1, 0}},
                                    {11, 12, 13, 14});
  LoadedFont font = LoadCmap({{3, 1, first}, {3, 1, kSample}});
  EXPECT_EQ(font.cmapFormat4.segCount, 3);
  EXPECT_EQ(font.cmapFormat4.endCode, (std::vector<uint16_t>{126, 255, 65535}));
  EXPECT_EQ(font.cmapFormat4.startCode.size(), 3u);
  EXPECT_EQ(font.cmapFormat4.glyphIdArray, (std::vector<uint16_t>{5, 7, 9}));
  EXPECT_EQ(GlyphIndexOf(font, 3), 65535);
  EXPECT_EQ(GlyphIndexOf(font, 65), 36);
}

TEST(ReadCmap, FallbackMaps) {
  const Bytes unicode = ShiftMap(1), unicode2 = ShiftMap(2), symbol = ShiftMap(3), symbol2 = ShiftMap(4);
  const Bytes format12 = CmapOtherSubtable(12);
  const struct {
    const char* what;
    std::vector<CmapEncoding> encodings;
    uint16_t glyphOf65;
  } cases[] = {
      {"platform 0 in place of a (3,1) of another format", {{3, 1, format12}, {0, 3, unicode}}, 66},
      {"platform 0 before (3,0), whatever the order", {{3, 0, symbol}, {0, 4, unicode}}, 66},
      {"the first platform-0 map of format 4", {{0, 3, format12}, {0, 4, unicode2}, {0, 3, unicode}}, 67},
      {"(3,0) when platform 0 has no format 4", {{0, 3, format12}, {3, 0, symbol}, {3, 0, symbol2}}, 68},
      {"a (3,1) map wins over an earlier platform-0 map", {{0, 3, unicode}, {3, 1, unicode2}}, 67},
  };
  for (const auto& c : cases) {
    LoadedFont font = LoadCmap(c.encodings);
    EXPECT_TRUE(font.cmapLoaded) << c.what;
    EXPECT_EQ(GlyphIndexOf(font, 65), c.glyphOf65) << c.what;
  }
}

TEST(ReadCmap, RefusesAFontWithoutAUsableMap) {
  const std::string noMap = "ERROR: no usable character map in font file font.ttf!";
  EXPECT_EQ(LoadRefusal(FontFile(CmapTable({{3, 1, CmapOtherSubtable(12)}}))), noMap);
  EXPECT_EQ(LoadRefusal(FontFile(CmapTable({{1, 0, ShiftMap(1)}, {3, 10, ShiftMap(1)}}))), noMap);
  EXPECT_EQ(LoadRefusal(FontFile(CmapTable({}))), noMap);
  EXPECT_EQ(LoadRefusal(test::FontBuilder().Add("maxp", Bytes(6)).Build()),
            "ERROR: no cmap table in font file font.ttf!");
}

TEST(ReadCmap, RefusalEndsTheProgressLine) {
  test::TempDir dir;
  dir.Write("symbol.ttf", FontFile(CmapTable({{1, 0, ShiftMap(1)}})));
  dir.Write("export.ttc", "");
  test::ProgramResult run = test::RunProgram({"korvel", "symbol.ttf"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("\ncmap...\nERROR: no usable character map in font file symbol.ttf!\n"),
            std::string::npos)
      << run.output;
}

TEST(ReadCmap, GlyphIndexEntriesFollowTheLength) {
  Bytes odd = CmapFormat4Subtable(SampleSegments(), {5, 7, 9}, 16 + 24 + 7);
  odd.push_back(0xAB);  // the stray byte the odd length counts
  EXPECT_EQ(LoadCmap({{3, 1, odd}}).cmapFormat4.glyphIdArray.size(), 3u);

  Bytes shortLength = CmapFormat4Subtable(SampleSegments(), {5, 7, 9}, 16 + 24 + 2);
  EXPECT_EQ(LoadCmap({{3, 1, shortLength}}).cmapFormat4.glyphIdArray, (std::vector<uint16_t>{5}));

  // A length below the segment arrays' own (n negative): no entries.
  LoadedFont negative = LoadCmap({{3, 1, CmapFormat4Subtable(SampleSegments(), {5, 7, 9}, 10)}});
  EXPECT_TRUE(negative.cmapFormat4.glyphIdArray.empty());
  EXPECT_EQ(GlyphIndexOf(negative, 65), 36);
  EXPECT_EQ(GlyphIndexOf(negative, 161), 0);
}

TEST(ReadCmap, ManyRecordsAndSegments) {
  std::vector<CmapSegment> segments;
  for (uint16_t k = 0; k < 1500; ++k) segments.push_back({static_cast<uint16_t>(2 * k), static_cast<uint16_t>(2 * k), 1, 0});
  segments.push_back({65535, 65535, 1, 0});
  std::vector<CmapEncoding> encodings(11, CmapEncoding{1, 0, CmapOtherSubtable(6)});
  encodings.push_back({3, 1, CmapFormat4Subtable(segments)});
  LoadedFont font = LoadCmap(encodings);
  EXPECT_EQ(font.cmapEncodings.size(), 12u);
  EXPECT_EQ(font.cmapFormat4.segCount, 1501);
  EXPECT_EQ(GlyphIndexOf(font, 0), 1);
  EXPECT_EQ(GlyphIndexOf(font, 2998), 2999);
  EXPECT_EQ(GlyphIndexOf(font, 2997), 65535);
  EXPECT_EQ(GlyphIndexOf(font, 3000), 65535);
}

TEST(ReadCmap, ReadsPastTheEndAreError100) {
  // Table layout: header 0-3, one record 4-11, then the subtable: header
  // 12-25, end codes and pad 26-33, start codes 34-39, deltas 40-45, range
  // offsets 46-51, glyph-index entries 52-57.
  const Bytes file = FontFile(CmapTable({{3, 1, kSample}}));
  for (size_t cut : {2, 8, 20, 30, 36, 42, 50}) {
    EXPECT_EQ(LoadFailure(test::Truncated(file, kCmapStart + cut)), kReadFault) << cut;
  }
  EXPECT_EQ(LoadFailure(FontFile(CmapTable({{3, 1, {}, 4000}}))), kReadFault);
  // A fallback candidate's header is read the same way.
  EXPECT_EQ(LoadFailure(FontFile(CmapTable({{3, 1, CmapOtherSubtable(12)}, {0, 3, {}, 4000}}))), kReadFault);
}

TEST(ReadCmap, AcceptsGlyphIndexEntriesCutByTheEndOfTheFile) {
  const Bytes file = FontFile(CmapTable({{3, 1, kSample}}));
  LoadedFont cut = Load(test::Truncated(file, kCmapStart + 55));  // one entry and a half
  EXPECT_EQ(cut.cmapFormat4.glyphIdArray, (std::vector<uint16_t>{5}));
  EXPECT_EQ(GlyphIndexOf(cut, 160), 5);
  EXPECT_EQ(GlyphIndexOf(cut, 161), 0);
  EXPECT_TRUE(Load(test::Truncated(file, kCmapStart + 52)).cmapFormat4.glyphIdArray.empty());
}

// Values up to U+FFFF go to the format-4 map as they always have; values
// above it, or all values when there is no format-4 map, to format 12.
TEST(ReadCmap, Format12ServesWhatFormat4Cannot) {
  const Bytes groups = CmapFormat12Subtable({{0x41, 0x42, 500}, {0x1D49C, 0x1D4A0, 900}, {0x10FFFF, 0x10FFFF, 7}});
  const Bytes groups2 = CmapFormat12Subtable({{0x1D49C, 0x1D49C, 42}});
  const struct {
    const char* what;
    std::vector<CmapEncoding> encodings;
    uint32_t code;
    uint16_t glyph;
  } cases[] = {
      {"BMP value: format 4", {{3, 1, kSample}, {3, 10, groups}}, 0x41, 36},
      {"BMP value format 4 lacks: not asked of format 12", {{3, 1, kSample}, {3, 10, groups}}, 0x1F, 65535},
      {"above U+FFFF: format 12", {{3, 1, kSample}, {3, 10, groups}}, 0x1D49E, 902},
      {"the last value", {{3, 1, kSample}, {3, 10, groups}}, 0x10FFFF, 7},
      {"between groups", {{3, 1, kSample}, {3, 10, groups}}, 0x1D4A1, 65535},
      {"only format 12: BMP value", {{3, 10, groups}}, 0x42, 501},
      {"only format 12: above", {{3, 10, groups}}, 0x1D49C, 900},
      {"only format 12: not covered", {{3, 10, groups}}, 0x43, 65535},
      {"a Unicode-platform format 12", {{3, 1, kSample}, {0, 4, groups}}, 0x1D49C, 900},
      {"(3,10) before platform 0, whatever the order", {{0, 4, groups}, {3, 10, groups2}}, 0x1D49C, 42},
      {"the first (3,10) format 12", {{3, 10, ShiftMap(1)}, {3, 10, groups2}, {3, 10, groups}}, 0x1D49C, 42},
      {"without format 12, nothing above U+FFFF", {{3, 1, ShiftMap(1)}}, 0x10041, 65535},
      {"a glyph number beyond 16 bits", {{3, 10, CmapFormat12Subtable({{0x20000, 0x2FFFF, 0xFFF0}})}}, 0x20010, 65535},
      {"groups out of order: the first that covers", {{3, 10, CmapFormat12Subtable({{0x500, 0x600, 1}, {0x100, 0x550, 9}})}}, 0x520, 33},
      {"groups out of order, not first", {{3, 10, CmapFormat12Subtable({{0x500, 0x600, 1}, {0x100, 0x200, 9}})}}, 0x101, 10},
  };
  for (const auto& c : cases) {
    LoadedFont font = LoadCmap(c.encodings);
    EXPECT_EQ(GlyphIndexOf(font, c.code), c.glyph) << c.what;
  }
}

// Groups in any order, overlapping, nested, empty (start after end) and
// at the ends of the code space: every code gets the glyph of the first
// group in file order that covers it, as a scan of the groups finds it.
TEST(ReadCmap, Format12GroupsInAnyOrderGiveTheFirstCoveringGroupInFileOrder) {
  uint32_t seed = 12345;
  auto random = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 40; ++round) {
    std::vector<test::CmapGroupSpec> groups;
    const uint32_t count = 1 + random(30);
    for (uint32_t k = 0; k < count; ++k) {
      uint32_t start = random(200), end = start + random(60) - (random(8) == 0 ? 70 : 0);
      if (random(10) == 0) end = 0xFFFFFFFF;
      groups.push_back({start, end, random(3) == 0 ? 0xFFFFFF00u + random(256) : random(1000)});
    }
    LoadedFont font = LoadCmap({{3, 10, CmapFormat12Subtable(groups)}});
    for (uint32_t c = 0; c <= 0x10FFFF; c = c == 300 ? 0x10FFFF : c + 1) {
      uint16_t expected = 65535;
      for (const test::CmapGroupSpec& g : groups) {
        if (g.startCharCode <= c && c <= g.endCharCode) {
          const uint64_t glyph = uint64_t{g.startGlyphID} + (c - g.startCharCode);
          expected = glyph < 65535 ? static_cast<uint16_t>(glyph) : 65535;
          break;
        }
      }
      ASSERT_EQ(GlyphIndexOf(font, c), expected) << "round " << round << ", code " << c;
    }
  }
}

// A damaged format-12 map never stops a font: its groups are taken as far
// as the file goes, and one whose header is cut is passed over, so the
// format-4 map converts the font as it did before format 12 was read.
TEST(ReadCmap, AFormat12MapCutByTheEndKeepsTheGroupsThatAreThere) {
  const Bytes cmap = CmapTable({{3, 1, kSample}, {3, 10, CmapFormat12Subtable({{0x10000, 0x10010, 3}, {0x20000, 0x20000, 9}})}});
  const Bytes file = FontFile(cmap);
  const struct {
    size_t cut;
    uint16_t first, second;  // glyphs of U+10001 and U+20000
  } cases[] = {{0, 4, 9}, {1, 4, 65535}, {12, 4, 65535}, {13, 65535, 65535}, {30, 65535, 65535}};
  for (const auto& c : cases) {
    LoadedFont font = Load(test::Truncated(file, kCmapStart + cmap.size() - c.cut));
    EXPECT_EQ(GlyphIndexOf(font, 0x41), 36) << c.cut;
    EXPECT_EQ(GlyphIndexOf(font, 0x10001), c.first) << c.cut;
    EXPECT_EQ(GlyphIndexOf(font, 0x20000), c.second) << c.cut;
  }
  // A group count far beyond the file: the groups that are there.
  LoadedFont huge = Load(FontFile(CmapTable({{3, 10, CmapFormat12Subtable({{1, 2, 3}}, 0x7FFFFFFF)}})));
  EXPECT_EQ(GlyphIndexOf(huge, 2), 4);
}

// Every record naming one large subtable: the records are all looked at,
// the subtable is read whole once (this font took seconds when each record
// read it again).
TEST(ReadCmap, ManyRecordsNamingOneSubtable) {
  std::vector<CmapSegment> segments;
  for (uint16_t k = 0; k < 32766; ++k) segments.push_back({static_cast<uint16_t>(2 * k), static_cast<uint16_t>(2 * k), 5, 0});
  segments.push_back({65535, 65535, 1, 0});
  std::vector<CmapEncoding> encodings(65535, CmapEncoding{3, 1, {}, 4 + 65535 * 8});
  encodings[0].subtable = CmapFormat4Subtable(segments);
  LoadedFont font = LoadCmap(encodings);
  EXPECT_EQ(font.cmapFormat4.segCount, 32767);
  EXPECT_EQ(GlyphIndexOf(font, 65530), 65535);
  EXPECT_EQ(GlyphIndexOf(font, 100), 105);
  EXPECT_EQ(GlyphIndexOf(font, 101), 65535);
}

TEST(MappedCodes, EveryCodeTheMapGivesAGlyph) {
  LoadedFont font = LoadCmap({{3, 1, kSample}, {3, 10, CmapFormat12Subtable({{0x40, 0x41, 9}, {0x1F600, 0x1F601, 3}})}});
  font.maxp.numGlyphs = 100;
  std::vector<uint32_t> expected;
  for (uint32_t c = 32; c <= 126; ++c) expected.push_back(c);  // glyphs 3 to 97
  expected.insert(expected.end(), {160, 161, 162, 0x1F600, 0x1F601});  // 163 to 255: entry 0 or none
  EXPECT_EQ(MappedCodes(font), expected);
  font.maxp.numGlyphs = 36;  // glyphs from 36 on do not exist: 32 to 64 keep theirs
  EXPECT_EQ(MappedCodes(font).size(), 33u + 3 + 2);
}

}  // namespace
}  // namespace korvel
