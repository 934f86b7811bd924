/*
 * Builds small sfnt files in memory, reads their table directory and checks the listing, the
 * parsed records and the fatal number of files cut short. ReadDirectory is the common path: most
 * cases feed it FontBuilder output, then look tables up in the result with FindTable. The last two
 * cases need no file and test the refusal of a missing table and the big-endian loaders.
 */
#include "font/sfnt/table_directory.h"

#include <gtest/gtest.h>

#include "support/fatal_number.h"

#include "support/font_builder.h"

namespace korvel {
namespace {

using test::BigEndian;
using test::Bytes;
using test::FontBuilder;

struct Loaded {
  LoadedFont font;
  std::string listing;
};

Loaded ReadDirectory(const Bytes& file) {
  Loaded loaded;
  loaded.font.bytes = file;
  BufferConsole console;
  FontReader reader(loaded.font.bytes);
  ReadTableDirectory(reader, loaded.font, console);
  loaded.listing = console.text();
  return loaded;
}

int ErrorOf(const Bytes& file) { return test::FatalNumberOf([&] { ReadDirectory(file); }); }

TEST(ReadTableDirectory, ListsEveryRecordInFileOrderWithRightAlignedLengths) {
  FontBuilder builder;
  builder.Add("OS/2", Bytes(86)).Add("cmap", Bytes(652)).Add("glyf", Bytes(30000));
  Loaded loaded = ReadDirectory(builder.Build());
  EXPECT_EQ(loaded.listing,
            "   OS/2,       86 bytes\n"
            "   cmap,      652 bytes\n"
            "   glyf,    30000 bytes\n");
  EXPECT_EQ(loaded.font.directory.numTables, 3);
  EXPECT_EQ(loaded.font.directory.sfntVersion, 0x00010000u);
  // Header 12, three records of 16, then the first table's 86 bytes padded to a multiple of four,
  // 88: offset 148.
  EXPECT_EQ(loaded.font.directory.records[1].offset, 12u + 3 * 16 + 88);
}

TEST(ReadTableDirectory, LongLengthsTakeTheRoomTheyNeed) {
  FontBuilder builder;
  // Only the record claims this length; the table has 4 bytes. Nine digits overflow the eight-wide
  // column and push the line out.
  builder.Add("glyf", Bytes(4)).Last().length = 123456789;
  EXPECT_EQ(ReadDirectory(builder.Build()).listing, "   glyf, 123456789 bytes\n");
}

TEST(ReadTableDirectory, ZeroOrNegativeCountsReadNoRecord) {
  // As signed 16-bit numbers 32768 is -32768 and 65535 is -1, so the one record present must stay
  // unread.
  for (int declared : {0, 32768, 65535}) {
    FontBuilder builder;
    builder.Add("cmap", Bytes(8)).DeclareTables(declared);
    Loaded loaded = ReadDirectory(builder.Build());
    EXPECT_EQ(loaded.listing, "") << declared;
    EXPECT_EQ(FindTable(loaded.font.directory, "cmap"), -1) << declared;
  }
}

TEST(ReadTableDirectory, ReadsMoreThanAHundredRecords) {
  FontBuilder builder;
  for (int i = 0; i < 130; ++i) builder.Add("t" + std::to_string(100 + i), Bytes(4));
  Loaded loaded = ReadDirectory(builder.Build());
  EXPECT_EQ(loaded.font.directory.records.size(), 130u);
  // Positions count from 1: t100 is 1, so t229 is 130, and -1 is left for a missing table.
  EXPECT_EQ(FindTable(loaded.font.directory, "t229"), 130);
}

TEST(ReadTableDirectory, AShortFileIsReadFaultAtTheMissingBytes) {
  FontBuilder builder;
  builder.Add("cmap", Bytes(4)).Add("head", Bytes(4));
  Bytes file = builder.Build();
  // One byte short of the header; the next cut takes the last byte of the second record. The third
  // keeps the whole directory and loses only table data, which is no fault here.
  EXPECT_EQ(ErrorOf(test::Truncated(file, 11)), kReadFault);
  EXPECT_EQ(ErrorOf(test::Truncated(file, 12 + 16 + 15)), kReadFault);
  EXPECT_EQ(ErrorOf(test::Truncated(file, 12 + 32)), 0);
}

TEST(FindTable, FirstExactMatchWins) {
  FontBuilder builder;
  builder.Add("head", Bytes(4)).Add("KERN", Bytes(4)).Add("cmap", Bytes(4)).Add("cmap", Bytes(8));
  Loaded loaded = ReadDirectory(builder.Build());
  EXPECT_EQ(FindTable(loaded.font.directory, "cmap"), 3);
  EXPECT_EQ(FindTable(loaded.font.directory, "kern"), -1);
  EXPECT_EQ(FindTable(loaded.font.directory, "PCLT"), -1);
}

TEST(RequireTable, RefusesAFontWithoutTheTable) {
  LoadedFont font;
  font.fileName = "font.otf";
  try {
    RequireTable(font, "glyf");
    // Without this the test would pass if RequireTable returned normally.
    FAIL() << "no refusal";
  } catch (const Refusal& refusal) {
    EXPECT_EQ(refusal.line(), "ERROR: no glyf table in font file font.otf!");
  }
}

TEST(ByteOrder, DecodesBigEndianNumbersAtAnyAddress) {
  const uint8_t bytes[] = {0xAA, 0x01, 0x02, 0x00, 0x01, 0x00, 0x00, 0x80, 0x00, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(LoadU16(bytes + 1), 258);  // an odd address
  EXPECT_EQ(LoadU32(bytes + 3), 65536u);
  EXPECT_EQ(LoadS16(bytes + 7), -32768);
  // FF FE is 65534 unsigned, and 65534 - 65536 = -2 signed.
  EXPECT_EQ(LoadS16(bytes + 9), -2);
  EXPECT_EQ(LoadU16(bytes + 9), 0xFFFE);
  EXPECT_EQ(LoadU32(bytes + 10), 0xFEFFFFFFu);
  EXPECT_EQ(LoadUN(bytes + 1, 3), 0x010200u);
  EXPECT_EQ(LoadUN(bytes + 1, 1), 1u);
  EXPECT_EQ(LoadUN(bytes + 10, 4), LoadU32(bytes + 10));
  // Zero bytes give 0, though the first byte is 0xAA.
  EXPECT_EQ(LoadUN(bytes, 0), 0u);
}

}  // namespace
}  // namespace korvel
