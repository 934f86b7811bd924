/*
 * Checks how the maxp, head, hhea, hmtx and PCLT readers fill a LoadedFont from font files
 * assembled in memory. Each test builds the bytes, sometimes patches the table directory, and
 * passes them to Read, which loads the directory and then runs the chosen readers in the order
 * given. The readers share one LoadedFont, and the hmtx cases run maxp and hhea first because the
 * number of slots follows from their counts. Failures are observed either as an error number
 * through ErrorNumberOf or as a caught Refusal.
 */
#include "font/tables/metrics.h"

#include <gtest/gtest.h>

#include "support/fatal_number.h"

#include "font/sfnt/load_sequence.h"
#include "font/sfnt/table_directory.h"
#include "support/font_builder.h"
#include "support/glyph_tables.h"
#include "support/read_table.h"
#include "system/console.h"

namespace korvel {
namespace {

using test::Bytes;
using test::FontBuilder;

struct Loaded {
  LoadedFont font;
  std::string console;
};

// Reads the directory of a font file and then runs the given readers on it.
template <typename... Readers>
Loaded Read(const Bytes& file, Readers... readers) {
  Loaded loaded;
  loaded.font.fileName = "font.ttf";
  loaded.font.bytes = file;
  FontReader reader(loaded.font.bytes);
  // The directory listing goes to its own console and is dropped, so the tests can compare the
  // text of the readers alone, which must be empty for a complete font.
  BufferConsole listing, console;
  ReadTableDirectory(reader, loaded.font, listing);
  (readers(loaded.font, console), ...);
  loaded.console = console.text();
  return loaded;
}

auto maxp = [](LoadedFont& f, Console& c) { ReadTable(f, "maxp", c); };
auto head = [](LoadedFont& f, Console& c) { ReadTable(f, "head", c); };
auto hhea = [](LoadedFont& f, Console& c) { ReadTable(f, "hhea", c); };
auto hmtx = [](LoadedFont& f, Console& c) { ReadTable(f, "hmtx", c); };
auto pclt = [](LoadedFont& f, Console& c) { ReadTable(f, "PCLT", c); };

// Runs all five readers, so a complete font gives 0 and a cut table gives its error number,
// whichever reader meets the cut.
int ErrorNumberOf(const Bytes& file) {
  return test::FatalNumberOf([&] { Read(file, maxp, head, hhea, hmtx, pclt); });
}

// Long metric k gets advance 500 + k and bearing -10 - k, so a test can tell which entry a slot
// came from. The seven trailing bearings are written whatever numGlyphs is; with two long metrics
// hmtx is 2 x 4 + 7 x 2 = 22 bytes.
Bytes MetricsFont(uint16_t numGlyphs = 4, uint16_t numberOfHMetrics = 2) {
  std::vector<HorMetric> metrics;
  for (uint16_t k = 0; k < numberOfHMetrics; ++k) {
    metrics.push_back({static_cast<uint16_t>(500 + k), static_cast<int16_t>(-10 - k)});
  }
  return FontBuilder()
      .Add("maxp", test::MaxpTableBytes(numGlyphs))
      .Add("head", test::HeadTableBytes(1, 1000))
      .Add("hhea", test::HheaTableBytes(numberOfHMetrics))
      .Add("hmtx", test::HmtxTableBytes(metrics, {77, 88, 99, 111, 122, 133, 144}))
      .Add("PCLT", test::PcltTableBytes())
      .Build();
}

TEST(MetricsTables, ReadsEveryFieldInHostOrderAndRawFieldsAsTheyStand) {
  Loaded l = Read(MetricsFont(40000, 2), maxp, head, hhea, hmtx, pclt);
  const LoadedFont& f = l.font;
  EXPECT_EQ(f.maxp.version, 0x00010000u);
  // 40000 lies above 32767, so a count read as a signed 16-bit value would show here.
  EXPECT_EQ(f.maxp.numGlyphs, 40000);
  EXPECT_EQ(f.maxp.maxPoints, 1);
  EXPECT_EQ(f.maxp.maxComponentDepth, 13);

  EXPECT_EQ(f.head.fontRevision, 0x00020000u);
  EXPECT_EQ(f.head.checkSumAdjustment, 0x12345678u);
  EXPECT_EQ(f.head.magicNumber, 0x5F0F3CF5u);
  EXPECT_EQ(f.head.flags, 0x000B);
  EXPECT_EQ(f.head.unitsPerEm, 1000);
  EXPECT_EQ(f.head.created[0], 0);
  EXPECT_EQ(f.head.modified[7], 15);
  EXPECT_EQ(f.head.xMin, -100);
  EXPECT_EQ(f.head.yMax, 2000);
  EXPECT_EQ(f.head.lowestRecPPEM, 8);
  EXPECT_EQ(f.head.fontDirectionHint, 2);
  EXPECT_EQ(f.head.indexToLocFormat, 1);

  EXPECT_EQ(f.hhea.ascender, 1900);
  EXPECT_EQ(f.hhea.descender, -500);
  EXPECT_EQ(f.hhea.advanceWidthMax, 2500);
  EXPECT_EQ(f.hhea.xMaxExtent, 2400);
  EXPECT_EQ(f.hhea.caretSlopeRise, 1);
  // Reserved words keep the file's byte order: 01 02 reads 0x0201 here.
  EXPECT_EQ(f.hhea.reserved[0], 0x0201);
  EXPECT_EQ(f.hhea.numberOfHMetrics, 2);

  EXPECT_TRUE(f.pcltFound);
  EXPECT_EQ(f.pclt.fontNumber, 0x80000001u);
  EXPECT_EQ(f.pclt.pitch, 500);
  EXPECT_EQ(f.pclt.typeFamily, 0x1234);
  EXPECT_EQ(f.pclt.symbolSet, 0x0255);
  EXPECT_EQ(f.pclt.typeface[0], 'A');
  // The letters run on from typeface[0]: 16 typeface bytes, 8 complement bytes and 5 more make
  // index 29, and 29 % 26 = 3 gives 'D'.
  EXPECT_EQ(f.pclt.fileName[5], 'A' + 29 % 26);
  EXPECT_EQ(f.pclt.strokeWeight, 1);
  EXPECT_EQ(f.pclt.reserved, 4);
  EXPECT_EQ(l.console, "");
}

// Must stay equal to the trailing list in MetricsFont, from which the expected bearings are
// computed.
constexpr int16_t kTrailing[] = {77, 88, 99, 111, 122, 133, 144};

TEST(MetricsTables, GlyphsPastTheLongMetricsTakeTheLastAdvanceAndTheTrailingBearings) {
  struct Case {
    uint16_t numGlyphs, numberOfHMetrics;
    // The larger of the two counts, but at least one: 4 glyphs with 6 metrics give 6 slots, and 0
    // with 0 gives 1.
    size_t slots;
  } cases[] = {{6, 1, 6}, {8, 3, 8}, {12, 3, 12}, {4, 6, 6}, {5, 0, 5}, {0, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.numGlyphs << " glyphs, " << c.numberOfHMetrics << " metrics");
    Loaded l = Read(MetricsFont(c.numGlyphs, c.numberOfHMetrics), maxp, hhea, hmtx);
    const auto& slots = l.font.hmtx;
    ASSERT_EQ(slots.size(), c.slots);
    for (size_t g = 0; g < slots.size(); ++g) {
      // With 8 glyphs and 3 metrics, slot 5 takes entry 2: advance 502, and bearing -12 until a
      // trailing one replaces it. With no metrics the subtraction gives -1, which becomes the
      // largest size_t; the conditionals below then expect zeros and ignore the index.
      const size_t from = std::min<size_t>(g, c.numberOfHMetrics - 1);
      uint16_t advance = c.numberOfHMetrics ? static_cast<uint16_t>(500 + from) : 0;
      int16_t lsb = c.numberOfHMetrics ? static_cast<int16_t>(-10 - static_cast<int>(from)) : 0;
      // The table holds seven trailing bearings; a glyph past them (12
      // glyphs, 3 metrics: glyphs 10 and 11) keeps the last long metric's.
      const size_t k = g - c.numberOfHMetrics;
      // For g below the metric count k has wrapped round, so the comparison of g must come before
      // kTrailing is indexed.
      if (c.numberOfHMetrics > 0 && g >= c.numberOfHMetrics && k < std::size(kTrailing)) lsb = kTrailing[k];
      EXPECT_EQ(slots[g].advanceWidth, advance) << "slot " << g;
      EXPECT_EQ(slots[g].lsb, lsb) << "slot " << g;
    }
  }
}

// The trailing bearings are taken only as far as both the table's recorded
// length and the file reach; the glyphs beyond keep the last long metric's
// bearing (-11) and nothing fails.
TEST(MetricsTables, TrailingBearingsStopAtTheTableLengthAndTheEndOfTheFile) {
  const Bytes file = MetricsFont(9, 2);  // glyphs 2..8 have trailing bearings
  // No readers are passed: only the directory is needed, to find where the hmtx record and its
  // data lie.
  LoadedFont probe = Read(file).font;
  const TableRecord record = *FindTable(probe.directory, "hmtx");
  const size_t number = FindTable(probe.directory, "hmtx") - probe.directory.records.data() + 1;
  // The file starts with 12 header bytes, then 16 per record, with the offset at byte 8 of a
  // record and the length at byte 12. For the fourth record the length is at 12 + 48 + 12 = 72 and
  // the offset at 68.
  const size_t lengthAt = 12 + 16 * (number - 1) + 12;
  const size_t offsetAt = lengthAt - 4;
  struct Case {
    const char* what;
    uint32_t tableLength;  // the length the directory records
    bool tableLast;        // moved to the end of the file, cut after fileBytes
    size_t fileBytes;      // bytes of the table that are in the file
    // Only whole two-byte entries past the 8 bytes of long metrics count: 8 + 7 leaves 7 bytes,
    // hence 3. When both limits apply the smaller decides: 8 + 10 against 8 + 6 gives 3.
    int taken;             // trailing bearings read
  } cases[] = {
      {"recorded length ends inside the fourth entry", 8 + 7, false, 0, 3},
      {"recorded length covers the long metrics only", 8, false, 0, 0},
      {"recorded length shorter than the long metrics", 4, false, 0, 0},
      {"file ends inside the third entry", record.length, true, 8 + 5, 2},
      {"file ends right after the long metrics", record.length, true, 8, 0},
      {"both: the file cuts sooner", 8 + 10, true, 8 + 6, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes changed = file;
    test::Patch(changed, lengthAt, test::BigEndian().U32(c.tableLength));
    if (c.tableLast) {
      const uint32_t moved = static_cast<uint32_t>(file.size());
      test::Patch(changed, offsetAt, test::BigEndian().U32(moved));
      // The copy holds just fileBytes bytes and nothing follows it, so the file ends inside the
      // table while the original copy is no longer referred to.
      test::Patch(changed, moved, Bytes(file.begin() + record.offset, file.begin() + record.offset + c.fileBytes));
    }
    Loaded l = Read(changed, maxp, hhea, hmtx);
    ASSERT_EQ(l.font.hmtx.size(), 9u);
    // Glyphs 0 and 1 have long metrics of their own. The others expect advance 501 even where the
    // recorded length is 4, so that length limits the trailing bearings, not the long metrics.
    for (size_t g = 2; g < 9; ++g) {
      const int16_t expected = static_cast<int>(g) - 2 < c.taken ? kTrailing[g - 2] : -11;
      EXPECT_EQ(l.font.hmtx[g].lsb, expected) << "glyph " << g;
      EXPECT_EQ(l.font.hmtx[g].advanceWidth, 501) << "glyph " << g;
    }
  }
}

TEST(MetricsTables, AbsentPcltIsNotedAndTheLoadGoesOn) {
  Bytes file = FontBuilder().Add("maxp", test::MaxpTableBytes(3)).Build();
  Loaded l = Read(file, maxp, pclt);
  EXPECT_EQ(l.console, " (NOT FOUND) ");
  EXPECT_FALSE(l.font.pcltFound);
  EXPECT_EQ(l.font.maxp.numGlyphs, 3);
}

TEST(MetricsTables, ShortMaxpIsReadAsThirtyTwoBytes) {
  // A version 0.5 maxp of 6 bytes followed by more data: only numGlyphs counts.
  Bytes short_maxp = test::BigEndian().U32(0x00005000).U16(7);
  // The head table supplies the bytes that maxp lacks; the reader takes 32 from the table's
  // offset, and a file ending sooner would fail.
  Bytes file = FontBuilder().Add("maxp", short_maxp).Add("head", test::HeadTableBytes(0)).Build();
  Loaded l = Read(file, maxp, head);
  EXPECT_EQ(l.font.maxp.version, 0x00005000u);
  EXPECT_EQ(l.font.maxp.numGlyphs, 7);
}

TEST(MetricsTables, MissingRequiredTableIsRefused) {
  for (const char* tag : {"maxp", "head", "hhea", "hmtx"}) {
    FontBuilder builder;
    for (const char* other : {"maxp", "head", "hhea", "hmtx"}) {
      // Compared as std::string, since two const char pointers would be compared by address.
      if (std::string(other) != tag) builder.Add(other, Bytes(64, 0));
    }
    // Shares the first three letters with the missing tag, so a lookup that matched only a prefix
    // would find it and not refuse.
    builder.Add(std::string(tag).substr(0, 3) + "X", Bytes(64, 0));  // near miss
    try {
      Read(builder.Build(), maxp, head, hhea, hmtx);
      ADD_FAILURE() << tag << " not refused";
    } catch (const Refusal& refusal) {
      EXPECT_EQ(refusal.line(), "ERROR: no " + std::string(tag) + " table in font file font.ttf!");
    }
  }
}

TEST(MetricsTables, TableCutShortByTheEndOfTheFileIsError100) {
  const Bytes file = MetricsFont(4, 2);
  LoadedFont probe = Read(file).font;
  struct Case {
    const char* tag;
    size_t bytes;  // the bytes the reader needs from the table's offset
  } cases[] = {{"maxp", 32}, {"head", 54}, {"hhea", 36}, {"hmtx", 8}, {"PCLT", 54}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    // Has to be a reference into the directory's records, because its address gives the record's
    // index further down.
    const TableRecord& record = *FindTable(probe.directory, c.tag);
    Bytes complete = file;
    // Put the table last so that the file can end inside it.
    test::Patch(complete, file.size(), Bytes(file.begin() + record.offset, file.begin() + record.offset + c.bytes));
    uint32_t moved = static_cast<uint32_t>(file.size());
    size_t recordAt = 12 + 16 * (&record - probe.directory.records.data()) + 8;
    test::Patch(complete, recordAt, test::BigEndian().U32(moved));
    // The complete copy must load first, which shows that the single byte removed next causes the
    // fault. The other tables keep their places before the cut.
    EXPECT_EQ(ErrorNumberOf(complete), 0);
    EXPECT_EQ(ErrorNumberOf(test::Truncated(complete, moved + c.bytes - 1)), kReadFault);
  }
}

}  // namespace
}  // namespace korvel
