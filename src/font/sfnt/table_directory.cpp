/*
 * Reads the table directory into font.directory and gives table readers their way into single
 * tables. ReadTableDirectory has to run first, as it fills the records that FindTable and
 * RequireTable search; TableView then turns a record into a reader placed at that table's offset.
 */
#include "font/sfnt/table_directory.h"

#include <cstdio>

namespace korvel {
namespace {

std::string ListingLine(const TableRecord& record) {
  char length[24];
  std::snprintf(length, sizeof length, "%8u", record.length);
  std::string line = "   ";
  line.append(record.tag.data(), 4).append(", ").append(length).append(" bytes");
  return line;
}

}  // namespace

void ReadTableDirectory(FontReader& reader, LoadedFont& font, Console& console, uint64_t directoryOffset) {
  TableDirectory& directory = font.directory;
  reader.Seek(directoryOffset);
  directory.sfntVersion = reader.U32();
  // Read as signed, so a stored count of 0x8000 or more turns negative and no records are read.
  directory.numTables = reader.S16();
  directory.searchRange = reader.U16();
  directory.entrySelector = reader.U16();
  directory.rangeShift = reader.U16();
  // design: [directory-count] (docs/design.md)
  // A count beyond the records the file can hold fails on its first missing
  // record, so the reservation is bounded by the file's size.
  int count = directory.numTables > 0 ? directory.numTables : 0;
  // A record takes 16 bytes: with 88 bytes left, at most 88 / 16 + 1 = 6 are reserved, however
  // large the count.
  directory.records.reserve(std::min<uint64_t>(count, reader.Remaining() / 16 + 1));
  for (int k = 1; k <= count; ++k) {
    TableRecord record;
    const uint8_t* tag = reader.Take(4);
    std::copy(tag, tag + 4, record.tag.begin());
    record.checkSum = reader.U32();
    record.offset = reader.U32();
    record.length = reader.U32();
    directory.records.push_back(record);
    console.Line(ListingLine(record));
  }
}

int FindTable(const TableDirectory& directory, std::string_view tag) {
  if (tag.size() < 4) return -1;
  for (size_t k = 0; k < directory.records.size(); ++k) {
    if (std::string_view(directory.records[k].tag.data(), 4) == tag.substr(0, 4)) {
      return static_cast<int>(k + 1);
    }
  }
  return -1;
}

// The reference points into font.directory.records, so it must not be kept across a change to that
// vector.
const TableRecord& RequireTable(const LoadedFont& font, std::string_view tag) {
  int number = FindTable(font.directory, tag);
  if (number < 0) {
    throw Refusal("ERROR: no " + std::string(tag) + " table in font file " + font.fileName + "!");
  }
  return font.directory.records[number - 1];
}

// design: [table-bounds] (docs/design.md)
FontReader TableView(std::span<const uint8_t> file, const TableRecord& record) {
  // The glyph of the place stays -1, so a failed read names the table alone.
  return FontReader(file, record.offset, {record.tag});
}

FontReader TableView(const LoadedFont& font, const TableRecord& record) {
  return TableView(std::span<const uint8_t>(font.bytes), record);
}

}  // namespace korvel
