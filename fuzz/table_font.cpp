/*
 * Wraps fuzz input as one table of an otherwise sound font, and cuts such a table back out of a
 * font file. FontWithTable builds the other tables around the T1 character list, which T1Unicodes
 * reads once and keeps for the life of the process. The segments of the character map, the number
 * of box glyphs and the maxp count all come from that list, so they agree with one another. A CFF
 * input first goes through a trial load, because its font must state the charstring count of the
 * input. TableOf works the other way, walking the table directory.
 */
#include "table_font.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>

#include "font/sfnt/load_sequence.h"
#include "font/sfnt/byte_order.h"
#include "support/cmap_kern_tables.h"
#include "support/glyph_tables.h"
#include "system/console.h"

namespace korvel::fuzz {
namespace {

using test::Bytes;

// The value after the first blank of an entry line: decimal, or $ and hex.
uint32_t UnicodeOfLine(const std::string& line) {
  const size_t blank = line.find(' ');
  if (blank == std::string::npos || blank + 1 >= line.size()) return 0;
  // For a line "65 $0041 A" the value lies between the first and second blank. Without a second
  // blank, find gives npos and the count stays huge, so substr runs to the end of the line.
  const std::string value = line.substr(blank + 1, line.find(' ', blank + 1) - blank - 1);
  try {
    // An empty value, as two blanks in a row or a lone $ leave it, makes stoul throw, and the line
    // then counts as having no value.
    return value[0] == '$' ? std::stoul(value.substr(1), nullptr, 16) : std::stoul(value);
  } catch (const std::exception&) {
    return 0;
  }
}

std::vector<test::CmapSegment> T1Segments() {
  std::vector<test::CmapSegment> segments;
  const std::vector<uint16_t>& unicodes = T1Unicodes();
  for (size_t k = 0; k < unicodes.size(); ++k) {
    // A format 4 delta is added to the code modulo 65536. For U+0020 as the first value the delta
    // is 1 - 32, stored as 65505, and 32 + 65505 wraps to glyph 1.
    segments.push_back({unicodes[k], unicodes[k], static_cast<uint16_t>(k + 1 - unicodes[k]), 0});
  }
  // Format 4 must end with a segment for 0xFFFF; the delta of 1 wraps it to glyph 0.
  segments.push_back({0xFFFF, 0xFFFF, 1, 0});
  return segments;
}

// Glyph 0 and a box for every T1 character, in long loca form.
test::GlyphTables BoxGlyphs() {
  const Bytes box = test::SimpleGlyphFromContours({{{1, 50, 0}, {1, 50, 700}, {1, 450, 700}, {1, 450, 0}}},
                                                  {50, 0, 450, 700});
  // The extra glyph is glyph 0, so the count equals the one FontWithTable writes into maxp.
  return test::BuildGlyphTables(std::vector<Bytes>(T1Unicodes().size() + 1, box), 1);
}

Bytes CffFont(const Bytes& cff, uint16_t numGlyphs) {
  return test::FontBuilder()
      .Add("cmap", test::CmapTable({{3, 1, test::CmapFormat4Subtable(T1Segments())}}))
      .Add("hhea", test::HheaTableBytes(1)).Add("hmtx", test::HmtxTableBytes({{500, 50}}))
      .Add("CFF ", cff).Add("head", test::HeadTableBytes(0, 1000))
      .Add("maxp", test::BigEndian().U32(0x00005000).U16(numGlyphs))
      .Build();
}

// The charstring count of a CFF table, as the load finds it before it
// compares it with maxp; 0 when it finds none.
uint16_t CffGlyphCount(const Bytes& cff) {
  LoadedFont font;
  // The trial font claims 0 glyphs, since the real count is not known yet. A failure of the load
  // is dropped, because the count stays in font.cff once it has been read.
  font.bytes = CffFont(cff, 0);
  BufferConsole quiet;
  try {
    ReadFontTables(font, quiet);
  } catch (...) {
  }
  return font.cff.charStrings.count;
}

uint32_t Get(const Bytes& b, size_t at, int size) {
  uint8_t field[4] = {};
  // Bytes past the end read as zero, so a cut-off font gives small numbers instead of a read
  // outside the buffer. A size above 4 would overrun field.
  for (int k = 0; k < size && at + k < b.size(); ++k) field[k] = b[at + k];
  return LoadUN(field, size);
}

}  // namespace

const std::vector<uint16_t>& T1Unicodes() {
  static const std::vector<uint16_t> unicodes = [] {
    std::istringstream lines(T1ListText());
    std::vector<uint16_t> values;
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with(";;")) continue;
      const uint32_t u = UnicodeOfLine(line);
      // Zero is also what UnicodeOfLine gives for a line without a value, and 0xFFFF is left to
      // the closing segment of T1Segments.
      if (u != 0 && u < 0xFFFF) values.push_back(static_cast<uint16_t>(u));
    }
    // Format 4 segments must ascend without overlapping, so the values are sorted and repeated
    // ones dropped.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
  }();
  return unicodes;
}

std::string T1ListText() {
  // A list that cannot be opened reads as empty text, which leaves a font of glyph 0 alone.
  std::ifstream in(std::string(KORVEL_SOURCE_DIR) + "/encodings/t1.ttc", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes FontWithTable(TableKind kind, const Bytes& table) {
  if (kind == TableKind::kCff) return CffFont(table, CffGlyphCount(table));
  const uint16_t glyphs = static_cast<uint16_t>(T1Unicodes().size() + 1);
  test::FontBuilder builder;
  const Bytes cmap = kind == TableKind::kCmap12 ? test::CmapTable({{3, 10, table}})
                                                : test::CmapTable({{3, 1, test::CmapFormat4Subtable(T1Segments())}});
  builder.Add("cmap", cmap).Add("hhea", test::HheaTableBytes(1)).Add("hmtx", test::HmtxTableBytes({{500, 50}}));
  const test::GlyphTables boxes = BoxGlyphs();
  builder.Add("glyf", boxes.glyf).Add("loca", boxes.loca).Add("head", test::HeadTableBytes(1, 1000));
  builder.Add("maxp", test::MaxpTableBytes(glyphs));
  if (kind == TableKind::kGpos) builder.Add("GPOS", table);
  if (kind == TableKind::kGsub) builder.Add("GSUB", table);
  return builder.Build();
}

Bytes TableOf(TableKind kind, const Bytes& font) {
  const std::string tag = kind == TableKind::kGpos ? "GPOS" : kind == TableKind::kGsub ? "GSUB"
                          : kind == TableKind::kCff ? "CFF " : "cmap";
  for (uint32_t k = 0; k < Get(font, 4, 2); ++k) {
    // The directory starts after a 12-byte header and has 16 bytes per table: tag, checksum,
    // offset, length. Record 2 is at 12 + 32 = 44.
    const size_t record = 12 + 16 * k;
    if (record + 16 > font.size() || std::string(font.begin() + record, font.begin() + record + 4) != tag) continue;
    // The sum is taken in 64 bits: an offset of 0xFFFFFFF0 and a length of 0x20 would wrap to 0x10
    // in 32 bits and pass the check.
    const uint64_t offset = Get(font, record + 8, 4), length = Get(font, record + 12, 4);
    if (offset + length > font.size()) return {};
    const Bytes bytes(font.begin() + offset, font.begin() + offset + length);
    if (kind != TableKind::kCmap12) return bytes;
    // The first format-12 subtable of the map.
    for (uint32_t r = 0; r < Get(bytes, 2, 2); ++r) {
      // Encoding records of 8 bytes follow the 4-byte cmap header, and the subtable offset is the
      // last 4 bytes of each.
      const uint32_t at = Get(bytes, 4 + 8 * r + 4, 4);
      if (Get(bytes, at, 2) != 12) continue;
      const uint64_t size = Get(bytes, at + 4, 4);
      if (at + size > bytes.size()) return {};
      return Bytes(bytes.begin() + at, bytes.begin() + at + size);
    }
  }
  return {};
}

}  // namespace korvel::fuzz
