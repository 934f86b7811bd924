// Ligatures from the GSUB table: the ligature substitutions of the liga
// feature among exported glyphs.
#include "font/layout/gsub.h"

#include <gtest/gtest.h>

#include "font/sfnt/load_sequence.h"
#include "font/sfnt/table_directory.h"
#include "support/layout_tables.h"
#include "support/read_table.h"

namespace korvel {
namespace {

using test::Bytes;
using test::LayoutTable;
using test::LigatureSubstFormat1;
using Ligatures = std::vector<std::pair<std::vector<uint16_t>, int>>;

Ligatures LigaturesOf(const Bytes& gsub, const std::vector<uint16_t>& glyphs, int64_t length = -1) {
  LoadedFont font;
  test::FontBuilder builder;
  builder.Add("GSUB", gsub).Last().length = length;
  font.bytes = builder.Build();
  FontReader reader(font.bytes);
  BufferConsole listing;
  ReadTableDirectory(reader, font, listing);
  ReadTable(font, "GSUB", listing);
  Ligatures ligatures;
  for (const GlyphLigature& ligature : GsubLigatures(font, glyphs)) {
    ligatures.emplace_back(ligature.components, ligature.ligature);
  }
  return ligatures;
}

// f = 1, i = 2, l = 3; fi = 10, fl = 11, ff = 12, ffi = 13, ffl = 14.
Bytes FLigatures() {
  Bytes first = LigatureSubstFormat1({{{1, 1, 2}, 13}, {{1, 1, 3}, 14}, {{1, 1}, 12}, {{1, 2}, 10}, {{1, 3}, 11}});
  Bytes other = LigatureSubstFormat1({{{3, 2}, 20}, {{2, 3}, 21}, {{2}, 22}});
  Bytes unused = LigatureSubstFormat1({{{1, 2}, 30}});
  Bytes single = {0, 1, 0, 6, 0, 0, 0, 1, 0, 0};  // lookup type 1: passed over
  return LayoutTable({{"latn", {1, 0}}}, {{"liga", {2, 0, 3}}, {"dlig", {1}}},
                     {{4, {first}}, {4, {unused}}, {7, {test::ExtensionSubtable(4, other)}}, {1, {single}}});
}

TEST(GsubLigatures, TwoAndThreeGlyphsInLookupThenFileOrder) {
  EXPECT_EQ(LigaturesOf(FLigatures(), {1, 2, 3, 10, 11, 12, 13, 14, 20, 21, 22}),
            (Ligatures{{{1, 1, 2}, 13}, {{1, 1, 3}, 14}, {{1, 1}, 12}, {{1, 2}, 10}, {{1, 3}, 11},
                       {{2, 3}, 21}, {{3, 2}, 20}}));
}

TEST(GsubLigatures, OnlyLigaturesWhosePartsAreAllExported) {
  // No ffl (14), no l (3): what needs them is left out; order and repeats
  // of the list do not matter.
  EXPECT_EQ(LigaturesOf(FLigatures(), {13, 2, 12, 1, 10, 1, 11, 21}),
            (Ligatures{{{1, 1, 2}, 13}, {{1, 1}, 12}, {{1, 2}, 10}}));
  EXPECT_EQ(LigaturesOf(FLigatures(), {1, 2}), Ligatures{});
}

// Only what a TFM can form: a three-glyph ligature without a two-glyph
// prefix after it goes, and so does a later one of the same components, a
// second ligature of a pair, and a three-glyph one chained through the
// same prefix ligature (ff = 12 for both 1 1 and 2 2) to the same last glyph.
TEST(GsubLigatures, OnlyTheLigaturesATfmCanForm) {
  const Bytes gsub = LayoutTable("liga", {{4, {LigatureSubstFormat1({{{1, 2, 3}, 20}, {{1, 1, 2}, 21}, {{1, 1, 2}, 22},
                                                                     {{1, 1}, 12}, {{1, 1}, 13}, {{2, 2, 2}, 23},
                                                                     {{2, 2}, 12}, {{2, 2, 1}, 24}})}}});
  EXPECT_EQ(LigaturesOf(gsub, {1, 2, 3, 12, 13, 20, 21, 22, 23, 24}),
            (Ligatures{{{1, 1, 2}, 21}, {{1, 1}, 12}, {{2, 2}, 12}}));
}

TEST(GsubLigatures, NoFeatureOrADamagedTableGivesNone) {
  Bytes sound = FLigatures();
  std::vector<uint16_t> all = {1, 2, 3, 10, 11, 12, 13, 14};
  ASSERT_EQ(LigaturesOf(sound, all).size(), 5u);
  Bytes otherFeature = LayoutTable("kern", {{4, {LigatureSubstFormat1({{{1, 2}, 10}})}}});
  EXPECT_EQ(LigaturesOf(otherFeature, all), Ligatures{});
  // The ligature count of the first set of the first subtable, far too big.
  Bytes damaged = LayoutTable("liga", {{4, {LigatureSubstFormat1({{{1, 2}, 10}})}}});
  size_t lookupList = LoadU16(&damaged[8]);
  size_t subtable = lookupList + 4 + 6 + 2;  // list of one, lookup header with one offset
  ASSERT_EQ(damaged[subtable + 1], 1);  // substFormat
  damaged[subtable + 8] = 0x40;  // ligatureCount of the one set, at 8
  EXPECT_EQ(LigaturesOf(damaged, all), Ligatures{});
  // Cut inside the last lookup of the feature.
  EXPECT_EQ(LigaturesOf(sound, all, int64_t(sound.size()) - 14), Ligatures{});
}

}  // namespace
}  // namespace korvel
