// The glyph locations and the glyph table's load: simple glyphs, their flags
// and coordinates, glyphs that share their data, the flag index.
#include "font/sfnt/load_sequence.h"
#include "font/glyf/glyph_builder.h"
#include "font/glyf/simple_glyph.h"

#include <gtest/gtest.h>

#include <random>

#include "support/fatal_number.h"

#include "font/tables/metrics.h"
#include "font/sfnt/table_directory.h"
#include "support/font_builder.h"
#include "support/glyf_fixtures.h"
#include "support/glyph_tables.h"
#include "support/hostile_fonts.h"
#include "support/read_table.h"
#include "system/console.h"

namespace korvel {
namespace {

using test::BigEndian;
using test::Box;
using test::Bytes;
using test::ComponentData;
using test::FontBuilder;
using test::LoadGlyphs;

using test::GlyfLastFont;
using test::kAccent;
using test::kBase;
using test::LoadError;
using test::Off;
using test::On;
using test::RunLength;

// Reads loca under three formats and asks for every offset. Format 0 stores halved 16-bit values,
// so 0x8000 comes back as 65536 and 0xFFFF as 131070, past what 16 bits hold. Format -3 shows that
// the long form is not tied to the value 1.
TEST(GlyphLocations, ShortFormDoublesAndLongFormAnyOtherValue) {
  struct Case {
    int16_t indexToLocFormat;
    Bytes loca;
    std::vector<uint32_t> offsets;
  } cases[] = {
      {0, BigEndian().U16(0).U16(0x8000).U16(0xFFFF), {0, 65536, 131070}},
      {1, BigEndian().U32(0).U32(0x8000).U32(0x12345678), {0, 0x8000, 0x12345678}},
      {-3, BigEndian().U32(4).U32(8).U32(70000), {4, 8, 70000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.indexToLocFormat);
    Bytes file = FontBuilder()
                     .Add("maxp", test::MaxpTableBytes(2))
                     .Add("head", test::HeadTableBytes(c.indexToLocFormat))
                     .Add("loca", c.loca)
                     .Build();
    LoadedFont font;
    font.bytes = file;
    FontReader reader(font.bytes);
    BufferConsole listing;
    // The directory must come first because it locates the tables. maxp then gives the glyph count
    // and head the entry width, both needed to make sense of loca.
    ReadTableDirectory(reader, font, listing);
    ReadTable(font, "maxp", listing);
    ReadTable(font, "head", listing);
    ReadTable(font, "loca", listing);
    std::vector<uint32_t> offsets;
    const GlyphLocations locations(font);
    // The bound is inclusive because loca has one entry more than there are glyphs: the last one
    // marks where the final glyph ends.
    for (uint32_t g = 0; g <= font.maxp.numGlyphs; ++g) offsets.push_back(locations.Offset(g));
    EXPECT_EQ(offsets, c.offsets);
    // The file ends inside the last entry.
    size_t locaEnd = font.directory.records[2].offset + c.loca.size();
    // The copy keeps the directory, maxp and head already read, so only the second read of loca
    // meets the shortened bytes.
    LoadedFont cut = font;
    cut.bytes.resize(locaEnd - 1);
    // EXPECT_THROW checks the type alone. The inner handler checks the number and rethrows so that
    // the outer check still sees the exception.
    EXPECT_THROW(
        {
          try {
            ReadTable(cut, "loca", listing);
          } catch (const FatalError& e) {
            EXPECT_EQ(e.number(), kReadFault);
            throw;
          }
        },
        FatalError);
  }
}

TEST(GlyphOutlines, SimpleGlyphFlagsRepeatsAndCoordinates) {
  test::SimpleGlyphData g;
  g.box = {-5, -6, 7, 8};
  g.endPts = {5, 3};  // the largest, not the last, end point gives the count
  g.instructions = {0xB0, 0x01, 0x2C};
  // Point 0: short positive x and y, repeat with count 0. Point 1: short
  // negative x, same y. Points 2 to 5: word deltas, from a repeat of 200
  // that stops at the last point.
  g.flags = {0x3F, 0x00, 0x23, 0x08, 200};
  // Deltas add up in 16 bits and wrap. For x: 10, 10-3=7, 7+32760=32767, then +1 gives -32768, +0
  // keeps it and -5 gives 32763. Point 1 has no y byte, so y goes 20, 20, 120, -80, -80, 32687.
  g.coordinates = BigEndian()
                      .U8(10).U8(3).S16(32760).S16(1).S16(0).S16(-5)    // x
                      .U8(20).S16(100).S16(-200).S16(0).S16(32767)      // y
                      .bytes();
  Bytes file = GlyfLastFont({test::SimpleGlyphBytes(g)});
  std::string note;
  LoadedFont font = LoadGlyphs(file, &note);
  EXPECT_EQ(note, " (1 glyphs) ");
  const GlyphOutline& glyph = font.glyphs[0];
  EXPECT_EQ(glyph.numberOfContours, 2);
  EXPECT_EQ(glyph.numPoints, 6u);
  EXPECT_FALSE(glyph.composite);
  EXPECT_EQ(test::HeaderBoxOf(font, 0).xMin, -5);
  EXPECT_EQ(test::HeaderBoxOf(font, 0).yMax, 8);

  GlyphShape shape = MaterialiseGlyph(font, 0);
  // The shape puts -1 before the end points, so a contour's first point is the preceding entry
  // plus one. The end points keep their stored order, even when falling.
  EXPECT_EQ(shape.endPts, (std::vector<int32_t>{-1, 5, 3}));
  std::vector<OutlinePoint> expected = {
      {0x3F, 10, 20},     {0x23, 7, 20},      {0x08, 32767, 120},
      {0x08, -32768, -80}, {0x08, -32768, -80}, {0x08, 32763, 32687}};
  EXPECT_EQ(shape.points, expected);

  // Every byte of the glyph is needed, and none after it.
  size_t glyphStart = file.size() - ((test::SimpleGlyphBytes(g).size() + 3) & ~size_t{3});
  size_t glyphEnd = glyphStart + test::SimpleGlyphBytes(g).size();
  EXPECT_EQ(LoadError(test::Truncated(file, glyphEnd)), 0);
  for (size_t cut = glyphStart; cut < glyphEnd; ++cut) {
    EXPECT_EQ(LoadError(test::Truncated(file, cut)), kReadFault) << "cut at " << cut - glyphStart;
  }
}

TEST(GlyphOutlines, EmptyGlyphsAndGlyphsWithoutContours) {
  test::SimpleGlyphData noContours;
  noContours.box = {1, 2, 3, 4};
  noContours.instructions = Bytes(20000, 0x4B);  // instructions of any length are passed over
  Bytes simple = test::SimpleGlyphFromContours(kBase, {9, 9, 9, 9});
  Bytes file = GlyfLastFont({simple, {}, simple, test::SimpleGlyphBytes(noContours)});
  LoadedFont font = LoadGlyphs(file);
  // A glyph of zero length has no header to read: its contour count, box and point count are all
  // zero, and its shape holds just the leading -1.
  EXPECT_EQ(font.glyphs[1].numberOfContours, 0);
  EXPECT_EQ(test::HeaderBoxOf(font, 1).xMax, 0);
  EXPECT_EQ(font.glyphs[1].numPoints, 0u);
  EXPECT_EQ(MaterialiseGlyph(font, 1).endPts, std::vector<int32_t>{-1});
  EXPECT_EQ(font.glyphs[2].numPoints, 5u);
  EXPECT_EQ(MaterialiseGlyph(font, 2).points[4], Off(20, 30));
  EXPECT_EQ(font.glyphs[3].numberOfContours, 0);
  EXPECT_EQ(font.glyphs[3].numPoints, 0u);
  // Zero contours is not the same as empty: this glyph has a header, and its box is kept.
  EXPECT_EQ(test::HeaderBoxOf(font, 3).xMax, 3);
  EXPECT_TRUE(MaterialiseGlyph(font, 3).points.empty());
  // Cut inside the instructions.
  EXPECT_EQ(LoadError(test::Truncated(file, file.size() - 100)), kReadFault);

  // A last glyph that is empty is not read, wherever its offset points.
  Bytes farEmpty = GlyfLastFont({simple, {}}, 1);
  LoadedFont probe = LoadGlyphs(farEmpty);
  size_t loca = FindTable(probe.directory, "loca")->offset;
  // Long entries take four bytes, so this overwrites glyph 1's start and end with one equal value.
  // The first is also glyph 0's end, so glyph 0 must load even though its stated end lies far past
  // the file.
  test::Patch(farEmpty, loca + 4, BigEndian().U32(0x7FFFFFF0).U32(0x7FFFFFF0));
  LoadedFont font2 = LoadGlyphs(farEmpty);
  EXPECT_EQ(font2.glyphs[1].numberOfContours, 0);
  EXPECT_EQ(GlyphLocations(font2).Offset(2), 0x7FFFFFF0u);
}

TEST(GlyphOutlines, GlyphsSharingTheirDataGetTheSameOutline) {
  Bytes file = GlyfLastFont({test::SimpleGlyphFromContours(kBase),
                             test::CompositeGlyphBytes({{0, 0, 7, 9}, {0, 0, 1, 1}}),
                             test::SimpleGlyphFromContours(kAccent), {}});
  LoadedFont probe = LoadGlyphs(file);
  // Glyph 3 points back at glyph 1's data, then the table ends at glyph 2's end.
  size_t loca = FindTable(probe.directory, "loca")->offset;
  const GlyphLocations offsets(probe);
  // Short entries take two bytes and hold half the offset, hence the step of 6 to entry 3 and the
  // division. The values come from the probe, loaded before the patch.
  test::Patch(file, loca + 6, BigEndian().U16(offsets.Offset(1) / 2).U16(offsets.Offset(3) / 2));
  LoadedFont font = LoadGlyphs(file);
  // The base glyph has two contours and is placed twice, which makes four.
  EXPECT_EQ(font.glyphs[3].contours, 4);
  EXPECT_EQ(RunLength(font, font.glyphs[3]), 2u);
  // Two records, not four: glyph 3 uses the run that glyph 1 already stored.
  EXPECT_EQ(font.components.size(), 2u);
  GlyphShape one = MaterialiseGlyph(font, 1), three = MaterialiseGlyph(font, 3);
  EXPECT_EQ(three.endPts, one.endPts);
  EXPECT_EQ(three.points, one.points);
  // The base glyph has five points, so point 5 is the first of the second component: (0, 0) moved
  // by (1, 1).
  EXPECT_EQ(three.points[5], On(1, 1));
}

TEST(GlyphOutlines, MissingGlyphTablesAreRefused) {
  test::GlyphTables tables = test::BuildGlyphTables({test::SimpleGlyphFromContours(kAccent)}, 0);
  for (const char* missing : {"loca", "glyf"}) {
    FontBuilder builder;
    builder.Add("maxp", test::MaxpTableBytes(1)).Add("head", test::HeadTableBytes(0));
    if (std::string(missing) != "loca") builder.Add("loca", tables.loca);
    if (std::string(missing) != "glyf") builder.Add("glyf", tables.glyf);
    // Each round leaves out one table. Reaching ADD_FAILURE means the load went through; the
    // refusal must name the absent table.
    try {
      LoadGlyphs(builder.Build());
      ADD_FAILURE() << missing;
    } catch (const Refusal& refusal) {
      EXPECT_EQ(refusal.line(), "ERROR: no " + std::string(missing) + " table in font file test.ttf!");
    }
  }
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

// The index that answers flag scans of overlapping glyphs must end every
// scan where the flag-by-flag scan ends, or fail where it fails.
TEST(GlyphOutlines, FlagIndexAgreesWithTheFlagByFlagScan) {
  // The fixed seed makes a failing case repeatable.
  std::mt19937_64 random(13);
  for (int file = 0; file < 20; ++file) {
    Bytes bytes(1 + random() % 3000);
    // About a quarter of the bytes are forced below 8. As flags these lack the repeat bit, and as
    // repeat counts they give short runs.
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random() % 4 == 0 ? random() % 8 : random());
    const uint64_t from = random() % bytes.size();
    const FlagIndex index(bytes, from);
    for (int scan = 0; scan < 500; ++scan) {
      // Starts range from the indexed position to one past the end of the bytes, so scans that
      // cannot read anything are covered too.
      const uint64_t start = from + random() % (bytes.size() - from + 2);
      const uint32_t points = static_cast<uint32_t>(random() % 4 == 0 ? random() % 70000 : random() % 300);
      FontReader reader(bytes);
      reader.Seek(start);
      // A scanner that has scanned nothing yet scans flag by flag.
      const int plainError = test::FatalNumberOf([&] { FlagScanner(bytes, from).Scan(reader, points); });
      const int indexError = test::FatalNumberOf([&] { index.Scan(start, points); });
      ASSERT_EQ(indexError, plainError) << start << " " << points;
      if (plainError != 0) continue;
      // The first scan moved the reader, so it is put back. The scanner is also a new one, to keep
      // this scan flag by flag.
      reader.Seek(start);
      const FlagScanEnd plain = FlagScanner(bytes, from).Scan(reader, points), indexed = index.Scan(start, points);
      ASSERT_EQ(indexed.flagsEnd, plain.flagsEnd) << start << " " << points;
      ASSERT_EQ(indexed.coordinateBytes, plain.coordinateBytes) << start << " " << points;
    }
  }
}

TEST(GlyphOutlines, EndPointIndexAgreesWithReadingTheEndPoints) {
  std::mt19937_64 random(17);
  for (int file = 0; file < 20; ++file) {
    Bytes bytes(1 + random() % 3000);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    const uint64_t from = random() % bytes.size();
    const EndPointIndex index(bytes, from);
    for (int query = 0; query < 500; ++query) {
      const uint64_t start = from + random() % (bytes.size() - from + 2);
      const uint32_t n = static_cast<uint32_t>(random() % 4 == 0 ? random() % 2000 : random() % 300);
      // The start is compared first because the unsigned subtraction would wrap for a start one
      // past the end. Such a start fails even for n = 0, while n = 0 exactly at the end fits and
      // gives a count of 0.
      const bool fits = start <= bytes.size() && 2 * uint64_t{n} <= bytes.size() - start;
      const int error = test::FatalNumberOf([&] { index.PointCount(start, n); });
      ASSERT_EQ(error, fits ? 0 : 100) << start << " " << n;
      if (!fits) continue;
      uint32_t expected = 0;
      // The count is the largest end point plus one, whatever the order. The sum is taken in 32
      // bits, so an end point of 0xFFFF gives 65536 instead of wrapping to 0.
      for (uint32_t k = 0; k < n; ++k) expected = std::max<uint32_t>(expected, LoadU16(&bytes[start + 2 * k]) + 1u);
      ASSERT_EQ(index.PointCount(start, n), expected) << start << " " << n;
    }
  }
}

}  // namespace
}  // namespace korvel
