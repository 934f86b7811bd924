/*
 * Builds small fonts in memory, runs the kern load step on them and checks the subtables, pairs
 * and console notes it leaves, or the error number it stops with. Load serves the fonts that must
 * read through and hands back the filled font with its notes; LoadFailure serves the cut or
 * miscounted ones and turns the thrown error into a number. Both read the table directory first,
 * because ReadTable takes just the font and a tag and relies on the directory to find the table.
 */
#include "font/sfnt/load_sequence.h"
#include "font/tables/kern.h"

#include <gtest/gtest.h>

#include "font/sfnt/table_directory.h"
#include "support/cmap_kern_tables.h"
#include "support/read_table.h"

namespace korvel {
namespace {

using test::Bytes;
using test::KernOtherSubtable;
using test::KernPairSubtable;
using test::KernTable;

// The 12-byte font header plus one 16-byte directory record: 12 + 16 = 28.
constexpr size_t kKernStart = 28;  // the one table of a font built by FontFile

Bytes FontFile(const Bytes& kern) { return test::FontBuilder().Add("kern", kern).Build(); }

struct KernLoad {
  LoadedFont font;
  std::string notes;  // what ReadKern wrote to the console
};

// The directory's output goes to a console of its own, so that notes holds nothing but the text of
// the kern step and can be compared whole.
KernLoad Load(const Bytes& file) {
  KernLoad load;
  load.font.bytes = file;
  // The dummy entry would show up in every subtable count if the reader appended to what was
  // there; NoKernTable checks that it goes even when the font has no such table.
  load.font.kernSubtables = {KernSubtable{}};  // the reader starts afresh
  FontReader reader(load.font.bytes);
  BufferConsole listing, notes;
  ReadTableDirectory(reader, load.font, listing);
  ReadTable(load.font, "kern", notes);
  load.notes = notes.text();
  return load;
}

// Gives the error number, or 0 when the table reads to its end. The directory is read outside the
// try, so a font cut inside its first 28 bytes would fail the test instead of passing for a kern
// error. notes is filled on failure only.
int LoadFailure(const Bytes& file, std::string* notes = nullptr) {
  LoadedFont font;
  font.bytes = file;
  FontReader reader(font.bytes);
  BufferConsole listing, console;
  ReadTableDirectory(reader, font, listing);
  try {
    ReadTable(font, "kern", console);
  } catch (const FatalError& failure) {
    if (notes != nullptr) *notes = console.text();
    return failure.number();
  }
  return 0;
}

TEST(ReadKern, OneSubtableOfPairs) {
  KernLoad load = Load(FontFile(KernTable({KernPairSubtable(120)})));
  EXPECT_EQ(load.notes, " (120 pairs) ");
  ASSERT_EQ(load.font.kernSubtables.size(), 1u);
  const KernSubtable& subtable = load.font.kernSubtables[0];
  EXPECT_EQ(subtable.nPairs, 120);
  // 14 bytes of header and 6 per pair: 734 here.
  EXPECT_EQ(subtable.length, 14 + 6 * 120);
  EXPECT_EQ(subtable.coverage, 1);
  ASSERT_EQ(subtable.pairs.size(), 120u);
  EXPECT_EQ(subtable.pairs[0].left, 1);
  EXPECT_EQ(subtable.pairs[0].right, 2);
  EXPECT_EQ(subtable.pairs[0].value, -1);
  EXPECT_EQ(subtable.pairs[119].left, 120);
  EXPECT_EQ(subtable.pairs[119].value, -120);
}

TEST(ReadKern, ValuesAreSignedAndGlyphIndicesUnsigned) {
  KernLoad load = Load(FontFile(KernTable({KernPairSubtable({{65535, 40000, -50}, {3, 4, 32767}})})));
  const std::vector<KernPair>& pairs = load.font.kernSubtables[0].pairs;
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].left, 65535);
  EXPECT_EQ(pairs[0].right, 40000);
  EXPECT_EQ(pairs[0].value, -50);  // 65486 in the file
  EXPECT_EQ(pairs[1].value, 32767);
}

// The arguments of KernOtherSubtable are version, declared length and bytes of body after the
// 6-byte header. An honest length is thus body plus 6, as in 18 for 12 or 65535 for 65529. Lengths
// 2 and 5 are less than the header itself: the next subtable is then expected right after those 6
// bytes, not inside them.
TEST(ReadKern, SubtableSequences) {
  const struct {
    const char* what;
    // Each note has a space at both ends, hence the double space between two of them.
    std::vector<Bytes> subtables;
    std::string notes;
    std::vector<uint16_t> versions;  // per subtable: its pairs count for version 0 only
    std::vector<size_t> pairCounts;  // per subtable
  } cases[] = {
      {"two pair lists", {KernPairSubtable(10), KernPairSubtable(20)}, " (10 pairs)  (20 pairs) ", {0, 0}, {10, 20}},
      {"version 1 after version 0", {KernPairSubtable(3), KernOtherSubtable(1, 18, 12)}, " (3 pairs) ", {0, 1}, {3, 0}},
      {"no pairs", {KernPairSubtable(0)}, " (0 pairs) ", {0}, {0}},
      {"only other versions", {KernOtherSubtable(2, 10, 4)}, "", {2}, {0}},
      {"a long subtable passed over by its length",
       {KernOtherSubtable(1, 65535, 65529), KernPairSubtable(2)}, " (2 pairs) ", {1, 0}, {0, 2}},
      {"a length below 6 passes over nothing",
       {KernOtherSubtable(1, 2, 0), KernOtherSubtable(1, 5, 0), KernPairSubtable(4)}, " (4 pairs) ", {1, 1, 0}, {0, 0, 4}},
  };
  for (const auto& c : cases) {
    KernLoad load = Load(FontFile(KernTable(c.subtables)));
    EXPECT_EQ(load.notes, c.notes) << c.what;
    ASSERT_EQ(load.font.kernSubtables.size(), c.pairCounts.size()) << c.what;
    for (size_t i = 0; i < c.pairCounts.size(); ++i) {
      EXPECT_EQ(load.font.kernSubtables[i].version, c.versions[i]) << c.what << ", subtable " << i + 1;
      EXPECT_EQ(load.font.kernSubtables[i].pairs.size(), c.pairCounts[i]) << c.what << ", subtable " << i + 1;
    }
  }
}

TEST(ReadKern, ManySubtables) {
  std::vector<Bytes> subtables;
  std::string notes;
  for (int k = 1; k <= 60; ++k) {
    // Odd k gives a list of k pairs, even k a bare header of version 1. Subtable k lands at index
    // k - 1, so index 58 holds the 59 pairs of k = 59.
    subtables.push_back(k % 2 ? KernPairSubtable(k) : KernOtherSubtable(1, 6, 0));
    if (k % 2) notes += " (" + std::to_string(k) + " pairs) ";
  }
  subtables.push_back(KernOtherSubtable(3, 8, 2));
  KernLoad load = Load(FontFile(KernTable(subtables)));
  EXPECT_EQ(load.notes, notes);
  EXPECT_EQ(load.font.kernSubtables.size(), 61u);
  EXPECT_EQ(load.font.kernSubtables[58].version, 0);
  EXPECT_EQ(load.font.kernSubtables[59].version, 1);
  EXPECT_EQ(load.font.kernSubtables[60].version, 3);
  EXPECT_EQ(load.font.kernSubtables[58].pairs.size(), 59u);
}

TEST(ReadKern, TableVersionOfThirtyTwoBits) {
  // 00 01 00 00 then a 32-bit count: read as version 1 with no subtables.
  test::BigEndian table;
  // The 16-bit count is taken from bytes 2-3, which are zero; the 1 in bytes 4-7 and the pair list
  // after it are never reached, so no note appears.
  table.U32(0x00010000).U32(1).Append(KernPairSubtable(5));
  KernLoad load = Load(FontFile(table));
  EXPECT_EQ(load.font.kernHeader.version, 1);
  EXPECT_EQ(load.font.kernHeader.subtableCount, 0);
  EXPECT_EQ(load.notes, "");
  EXPECT_TRUE(load.font.kernSubtables.empty());
}

TEST(ReadKern, NoKernTable) {
  KernLoad load = Load(test::FontBuilder().Add("cmap", Bytes(4)).Build());
  EXPECT_EQ(load.notes, " (NOT FOUND) ");
  EXPECT_TRUE(load.font.kernSubtables.empty());
}

TEST(ReadKern, ReadsPastTheEndAreError100) {
  // Table layout: header 0-3, subtable 1 (version 1, length 20) 4-23,
  // subtable 2 (two pairs): header 24-37, pairs 38-49.
  const Bytes file = FontFile(KernTable({KernOtherSubtable(1, 20, 14), KernPairSubtable(2)}));
  // In turn: before the table's subtable count, inside the first subtable's header, inside the
  // body that is passed over, and twice inside the second header, where 36 takes away just its
  // last field.
  for (size_t cut : {2, 8, 20, 28, 36}) {
    EXPECT_EQ(LoadFailure(test::Truncated(file, kKernStart + cut)), kReadFault) << cut;
  }
  std::string notes;
  // The last pair fills bytes 44-49, so 47 splits its right glyph index.
  EXPECT_EQ(LoadFailure(test::Truncated(file, kKernStart + 47), &notes), kReadFault);
  EXPECT_EQ(notes, " (2 pairs) ");  // written before the pairs are read
  // All 50 bytes of the table are there, so a cut at its exact end is no error.
  EXPECT_EQ(LoadFailure(test::Truncated(file, kKernStart + 50)), 0);
  // More subtables declared than there are.
  EXPECT_EQ(LoadFailure(FontFile(KernTable({KernPairSubtable(1)}, 2))), kReadFault);
}

}  // namespace
}  // namespace korvel
