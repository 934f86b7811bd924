// Kerning from the GPOS table: the pair adjustment lookups of the kern
// feature, the amounts they give exported pairs, damaged tables, the load
// step and the ligtable written from them.
#include "support/by_name.h"
#include "font/layout/gpos.h"

#include <gtest/gtest.h>

#include <tuple>

#include "font/sfnt/load_sequence.h"
#include "font/sfnt/table_directory.h"
#include "metafont/metafont_file.h"
#include "support/cmap_kern_tables.h"
#include "support/layout_tables.h"
#include "support/read_table.h"
#include "support/run_program.h"
#include "support/small_font.h"

namespace korvel {
namespace {

using test::Bytes;
using test::ClassDefFormat1;
using test::ClassDefFormat2;
using test::ExtensionSubtable;
using test::LayoutTable;
using test::LookupData;
using test::PairPosFormat1;
using test::PairPosFormat2;
using Kerns = std::vector<std::tuple<int, int, int>>;

struct GposLoad {
  LoadedFont font;
  std::string notes;  // what ReadGpos wrote
};

GposLoad Load(const Bytes& gpos, int64_t length = -1) {
  GposLoad load;
  test::FontBuilder builder;
  builder.Add("GPOS", gpos).Last().length = length;
  load.font.bytes = builder.Build();
  FontReader reader(load.font.bytes);
  BufferConsole listing, notes;
  ReadTableDirectory(reader, load.font, listing);
  ReadTable(load.font, "GPOS", notes);
  load.notes = notes.text();
  return load;
}

Kerns KernsOf(const LoadedFont& font, const std::vector<uint16_t>& glyphs) {
  Kerns kerns;
  for (const GlyphPairKern& kern : GposPairKerns(font, glyphs)) kerns.emplace_back(kern.left, kern.right, kern.value);
  return kerns;
}

Kerns KernsOf(const Bytes& gpos, const std::vector<uint16_t>& glyphs = {1, 2, 3, 4, 5}) {
  return KernsOf(Load(gpos).font, glyphs);
}

Bytes Format1(int16_t value12) { return PairPosFormat1({{1, {{2, value12}}}}); }

TEST(GposPairKerns, GlyphPairsOfExportedGlyphsOnly) {
  Bytes pos = PairPosFormat1({{1, {{2, -50}, {3, 0}, {5, -7}}}, {4, {{1, 30}}}, {6, {{1, -9}}}});
  GposLoad load = Load(LayoutTable("kern", {{2, {pos}}}));
  EXPECT_EQ(load.notes, " (1 subtables) ");
  // 5 and 6 are not exported; the pair of value 0 is left out; duplicates
  // and order of the glyph list do not matter.
  EXPECT_EQ(KernsOf(load.font, {4, 3, 1, 2, 1}), (Kerns{{1, 2, -50}, {4, 1, 30}}));
}

// A pair set out of order, or naming a glyph twice, is read as the format's
// binary search reads it: not every pair in it is found, and of two records
// the one the search meets.
TEST(GposPairKerns, APairSetOutOfOrderGivesWhatItsBinarySearchFinds) {
  EXPECT_EQ(KernsOf(LayoutTable("kern", {{2, {PairPosFormat1({{1, {{5, -1}, {2, -2}, {3, -3}, {9, -4}, {4, -5}}}})}}}),
                    {1, 2, 3, 4, 5, 9}),
            (Kerns{{1, 3, -3}, {1, 9, -4}}));
  EXPECT_EQ(KernsOf(LayoutTable("kern", {{2, {PairPosFormat1({{1, {{2, -1}, {2, -2}, {3, -3}}}})}}})),
            (Kerns{{1, 2, -2}, {1, 3, -3}}));
}

TEST(GposPairKerns, OnlyTheFirstRecordsXAdvanceWhateverTheValueFormats) {
  const struct {
    uint16_t valueFormat1, valueFormat2;
    int expected;  // 0: no pair
  } cases[] = {
      {0x0004, 0x0000, -40}, {0x0005, 0x0000, -40}, {0x0007, 0x0004, -40}, {0x00FF, 0x00FF, -40},
      {0x00F4, 0x0001, -40}, {0x0001, 0x0004, 0},   {0x0000, 0x0004, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.valueFormat1 << " " << c.valueFormat2);
    Kerns expected = c.expected == 0 ? Kerns{} : Kerns{{1, 2, c.expected}};
    EXPECT_EQ(KernsOf(LayoutTable("kern", {{2, {PairPosFormat1({{1, {{2, -40}}}}, c.valueFormat1,
                                                                c.valueFormat2)}}})),
              expected);
    EXPECT_EQ(KernsOf(LayoutTable("kern", {{2, {PairPosFormat2({1}, {}, {}, 1, 1, {-40}, c.valueFormat1,
                                                                c.valueFormat2)}}}),
                      {1, 2}),
              c.expected == 0 ? Kerns{} : (Kerns{{1, 1, -40}, {1, 2, -40}}));
  }
}

TEST(GposPairKerns, ClassPairs) {
  // Glyph 2 in first class 1 (1 in class 0); second classes 3 -> 1, 4 -> 2,
  // every other glyph 0.
  Bytes pos = PairPosFormat2({1, 2}, ClassDefFormat2({{2, 2, 1}}), ClassDefFormat1(3, {1, 2}), 2, 3,
                             {-5, -10, -20, 0, 15, -25}, 0x0005, 0x0004);
  EXPECT_EQ(KernsOf(LayoutTable("kern", {{2, {pos}}})),
            (Kerns{{1, 1, -5}, {1, 2, -5}, {1, 3, -10}, {1, 4, -20}, {1, 5, -5}, {2, 3, 15}, {2, 4, -25}}));
}

TEST(GposPairKerns, ExtensionLookupsAndLookupsAddingUp) {
  Bytes classes = PairPosFormat2({1, 2}, {}, ClassDefFormat1(1, {1, 2}), 1, 3, {0, -20, 10});
  Bytes singleAdjustment = {0, 1, 0, 0, 0, 0};  // lookup type 1: no pair kerning, passed over
  Bytes gpos = LayoutTable(
      {{"latn", {0, 1}}}, {{"kern", {0, 1, 3}}, {"mark", {2}}},
      {{2, {Format1(-30)}},
       {9, {ExtensionSubtable(2, classes), ExtensionSubtable(1, singleAdjustment)}},
       {2, {Format1(-1000)}},  // not a kern lookup
       {1, {singleAdjustment}}});
  GposLoad load = Load(gpos);
  EXPECT_EQ(load.notes, " (2 subtables) ");
  EXPECT_EQ(KernsOf(load.font, {1, 2}), (Kerns{{1, 1, -20}, {1, 2, -20}, {2, 1, -20}, {2, 2, 10}}));
}

TEST(GposPairKerns, ASharedLookupTableCountsAsOftenAsItIsNamed) {
  // Lookups 0 and 1 of the feature are made one table; lookup 2 names its
  // subtable twice, which within one lookup changes nothing.
  Bytes gpos = LayoutTable("kern", {{2, {Format1(-20)}}, {2, {Format1(-1)}}, {2, {Format1(-3000), Format1(-3000)}}});
  size_t lookupList = LoadU16(&gpos[8]);
  gpos[lookupList + 4] = gpos[lookupList + 2];
  gpos[lookupList + 5] = gpos[lookupList + 3];
  size_t lookup2 = lookupList + LoadU16(&gpos[lookupList + 6]);
  gpos[lookup2 + 8] = gpos[lookup2 + 6];
  gpos[lookup2 + 9] = gpos[lookup2 + 7];
  GposLoad load = Load(gpos);
  EXPECT_EQ(load.notes, " (3 subtables) ");
  EXPECT_EQ(KernsOf(load.font, {1, 2}), (Kerns{{1, 2, -3040}}));
}

TEST(GposPairKerns, WithinALookupTheFirstApplicableSubtableDecides) {
  Bytes glyph5 = PairPosFormat1({{1, {{5, -3}}}});  // covers 1, no record for 2, 3, 4
  // Covers 1; second class 1 for glyph 2 and 5 (past the count) for 3; value 0.
  Bytes zeroClasses = PairPosFormat2({1}, {}, ClassDefFormat1(2, {1, 5}), 1, 2, {0, 0});
  Bytes later = PairPosFormat1({{1, {{2, -50}, {3, -30}, {4, -9}}}, {2, {{1, -11}}}});
  Bytes gpos = LayoutTable("kern", {{2, {glyph5, zeroClasses, later}}});
  EXPECT_EQ(Load(gpos).notes, " (3 subtables) ");
  // (1,2) and (1,4) are decided by the class pairs of value 0, (1,3) falls
  // through them, (1,5) is decided before them.
  EXPECT_EQ(KernsOf(gpos), (Kerns{{1, 3, -30}, {1, 5, -3}, {2, 1, -11}}));
}

// design: [gpos-class-zero]: the font of the HarfBuzz cross-check. The
// class pairs decide every pair of a covered first glyph, second class 0
// included (A A, A B as -11, B A as 0); the glyph pairs after them kern
// only what they leave (C A).
TEST(GposPairKerns, TheSecondGlyphsClassZeroKernsAndDecides) {
  Bytes classes = PairPosFormat2({1, 2}, ClassDefFormat2({{2, 2, 1}}), ClassDefFormat2({{3, 3, 1}}), 2, 2,
                                 {-11, -22, 0, -44});
  Bytes glyphPairs = PairPosFormat1({{1, {{1, -55}, {2, -66}}}, {2, {{1, -70}}}, {3, {{1, -88}}}});
  EXPECT_EQ(KernsOf(LayoutTable("kern", {{2, {classes, glyphPairs}}}), {1, 2, 3}),
            (Kerns{{1, 1, -11}, {1, 2, -11}, {1, 3, -22}, {2, 3, -44}, {3, 1, -88}}));
}

TEST(GposPairKerns, ScriptChoice) {
  std::vector<test::FeatureData> features = {{"kern", {0}}, {"kern", {1}}, {"kern", {2}}, {"mark", {1}}};
  std::vector<LookupData> lookups = {{2, {Format1(-10)}}, {2, {Format1(-100)}}, {2, {Format1(-1000)}}};
  const struct {
    std::vector<test::ScriptData> scripts;
    int expected;
  } cases[] = {
      {{{"DFLT", {1}}, {"cyrl", {2}}, {"latn", {0}}}, -10},
      {{{"cyrl", {2}}, {"DFLT", {1}}}, -100},
      {{{"grek", {2}}, {"cyrl", {1}}}, -1000},
      {{{"DFLT", {1}}, {"latn", {3}}}, 0},  // latn has no kern feature
      {{{"latn", {7, 0}}}, -10},            // a feature index past the list
      {{}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scripts.empty() ? "none" : c.scripts[0].tag);
    EXPECT_EQ(KernsOf(LayoutTable(c.scripts, features, lookups)), (c.expected == 0 ? Kerns{} : Kerns{{1, 2, c.expected}}));
  }
}

TEST(ReadGpos, ADamagedTableIsPassedOverWhole) {
  // One lookup of both formats behind an extension, and a sound lookup that
  // would kern 1 2 on its own.
  auto build = [](Bytes format1, Bytes format2, Bytes extension) {
    return LayoutTable("kern", {{2, {Format1(-10)}}, {2, {format1, format2}}, {9, {extension}}});
  };
  Bytes format1 = PairPosFormat1({{1, {{3, -5}}}});
  Bytes format2 = PairPosFormat2({1}, {}, {}, 1, 1, {-7});
  Bytes extension = ExtensionSubtable(2, Format1(-1));
  Bytes sound = build(format1, format2, extension);
  ASSERT_EQ(KernsOf(sound), (Kerns{{1, 1, -7}, {1, 2, -18}, {1, 3, -5}, {1, 4, -7}, {1, 5, -7}}));

  Bytes longSet = format1, wideMatrix = format2, farCoverage = format1, farExtension = extension;
  test::Patch(longSet, 12, test::BigEndian().U16(0x0FFF));      // pairValueCount
  test::Patch(wideMatrix, 12, test::BigEndian().U16(0x7FFF));   // class1Count
  test::Patch(farCoverage, 2, test::BigEndian().U16(0xFFF0));   // coverageOffset
  test::Patch(farExtension, 4, test::BigEndian().U16(0x00FF));  // extensionOffset, high word
  Bytes manyLookups = sound, manyScripts = sound, cut = sound;
  test::Patch(manyLookups, LoadU16(&manyLookups[8]), test::BigEndian().U16(0xFFFF));
  test::Patch(manyScripts, 10, test::BigEndian().U16(0x4000));
  const struct {
    const char* what;
    Bytes gpos;
    int64_t length;
  } cases[] = {
      {"pair set count", build(longSet, format2, extension), -1},
      {"class count", build(format1, wideMatrix, extension), -1},
      {"coverage offset", build(farCoverage, format2, extension), -1},
      {"extension offset", build(format1, format2, farExtension), -1},
      {"lookup count", manyLookups, -1},
      {"script count", manyScripts, -1},
      {"table cut short", sound, int64_t(sound.size()) - 2},
      {"table past the file", sound, int64_t(sound.size()) + 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GposLoad load = Load(c.gpos, c.length);
    EXPECT_EQ(load.notes, " (UNUSABLE) ");
    EXPECT_FALSE(load.font.gpos.usable);
    EXPECT_EQ(KernsOf(load.font, {1, 2, 3}), Kerns{});
  }
}

TEST(GposLigtable, CodesInOrderAndACodeExportedTwiceKernsAsItsLastGlyph) {
  Bytes pos = PairPosFormat1({{1, {{2, -100}, {3, 14}}}, {2, {{1, -1}}}, {3, {{1, 7}, {3, 5}}}});
  GposLoad load = Load(LayoutTable("kern", {{2, {pos}}}));
  // 66 is glyph 1 then 3; glyph 2 is exported as 65 and 90.
  std::vector<ExportEntry> entries = {{90, 0, 2}, {66, 0, 1}, {67, 0, 1}, {65, 0, 2}, {66, 0, 3}};
  WriterState state;
  state.maxHeight = 28;
  state.scaleFactor = 2.8;
  std::string out;
  AppendLigtable(out, GlyphFace(load.font), entries, state);
  EXPECT_EQ(out,
            "ligtable 65: 67 kern -0.0071u#;\n"
            "ligtable 66: 66 kern 0.0357u#, 67 kern 0.0500u#;\n"
            "ligtable 67: 65 kern -0.7143u#, 66 kern 0.1000u#, 90 kern -0.7143u#;\n"
            "ligtable 90: 67 kern -0.0071u#;\n");
}

class GposRunTest : public ::testing::Test {
 protected:
  std::string Run(const test::SmallFontTables& tables, std::vector<std::string> options = {}) {
    dir.Write("small.ttf", test::SmallFont(tables));
    dir.Write("export.ttc", "65 65\n66 66\n67 67\n");
    std::vector<std::string> words = {"korvel", "small.ttf"};
    words.insert(words.end(), options.begin(), options.end());
    run = test::RunProgram(words, dir.path());
    EXPECT_EQ(run.status, 0) << run.output;
    std::string mf = dir.Read("small.mf");
    size_t start = mf.find("ligtable"), end = mf.find("\n\nfont_size");
    return start == std::string::npos ? "" : mf.substr(start, end + 1 - start);
  }
  bool Shows(const std::string& line) const { return run.output.find(line) != std::string::npos; }
  test::TempDir dir;
  test::ProgramResult run;
};

TEST_F(GposRunTest, UsedOnlyWhenTheKernTableGivesNoPairs) {
  Bytes gpos = LayoutTable("kern", {{2, {PairPosFormat1({{1, {{2, -50}, {3, -20}}}, {2, {{1, -10}}}})}}});
  Bytes kern = test::KernTable({test::KernPairSubtable({{1, 2, -50}, {2, 1, -10}, {1, 3, -20}})});
  std::string fromKern = Run({kern, {}, {}});
  EXPECT_EQ(Run({kern, gpos, {}}), fromKern);
  EXPECT_FALSE(Shows("GPOS..."));
  // The same pairs as the kern table's, scaled alike.
  const char* fromGpos =
      "ligtable 65: 66 kern -0.7143u#, 67 kern -0.2857u#;\n"
      "ligtable 66: 65 kern -0.1429u#;\n";
  EXPECT_EQ(fromKern, fromGpos);
  EXPECT_EQ(Run({{}, gpos, {}}), fromGpos);
  EXPECT_TRUE(Shows("kern... (NOT FOUND) done.\nGPOS... (1 subtables) done.\nPCLT..."));
  EXPECT_EQ(Run({test::KernTable({test::KernPairSubtable({})}), gpos, {}}), fromGpos);
  EXPECT_TRUE(Shows("kern... (0 pairs) done.\nGPOS... (1 subtables) done.\n"));
  EXPECT_EQ(Run({{}, gpos, {}}, {"-NOKERN"}), "");
  EXPECT_EQ(Run({{}, {}, {}}), "");
  EXPECT_FALSE(Shows("GPOS..."));
}

TEST_F(GposRunTest, ADamagedTableLeavesTheRunWithoutKerning) {
  Bytes gpos = LayoutTable("kern", {{2, {Format1(-50)}}});
  test::Patch(gpos, 10, test::BigEndian().U16(0x4000));  // script count
  EXPECT_EQ(Run({{}, gpos, {}}), "");
  EXPECT_TRUE(Shows("kern... (NOT FOUND) done.\nGPOS... (UNUSABLE) done.\nPCLT..."));
}

}  // namespace
}  // namespace korvel
