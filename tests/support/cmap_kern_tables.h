// Builders for cmap and kern tables: format-4 subtables and subtables of any
// other format under any encoding records, and kern tables of any subtables.
#pragma once

#include <cstdint>
#include <vector>

#include "support/font_builder.h"

namespace korvel::test {

struct CmapSegment {
  uint16_t startCode = 0;
  uint16_t endCode = 0;
  uint16_t idDelta = 0;
  uint16_t idRangeOffset = 0;
};

// A format-4 subtable with these segments followed by the glyph-index
// entries. length -1: the true length; any other value is written instead.
Bytes CmapFormat4Subtable(const std::vector<CmapSegment>& segments,
                          const std::vector<uint16_t>& glyphIds = {}, int64_t length = -1);

struct CmapGroupSpec {
  uint32_t startCharCode = 0;
  uint32_t endCharCode = 0;
  uint32_t startGlyphID = 0;
};

// A format-12 subtable with these groups. numGroups -1: their count; any
// other value is written instead.
Bytes CmapFormat12Subtable(const std::vector<CmapGroupSpec>& groups, int64_t numGroups = -1);

// A subtable that starts with a format word and is padded with zeros to size
// bytes (at least the 14 bytes of a format-4 header).
Bytes CmapOtherSubtable(uint16_t format, size_t size = 262);

struct CmapEncoding {
  uint16_t platformID = 3;
  uint16_t encodingID = 1;
  Bytes subtable;
  int64_t subtableOffset = -1;  // -1: where the layout puts the subtable
};

// A cmap table: header, the encoding records in the order given, then the
// subtables in the same order.
Bytes CmapTable(const std::vector<CmapEncoding>& encodings);

// The segments of the worked lookup example: printable ASCII shifted down by
// 29, Latin-1 through the glyph-index entries 5, 7, 9, and the final 65535.
std::vector<CmapSegment> SampleSegments(uint16_t latinDelta = 0);

struct KernPairSpec {
  uint16_t left = 0;
  uint16_t right = 0;
  int16_t value = 0;
};

// A version-0 subtable holding these pairs.
Bytes KernPairSubtable(const std::vector<KernPairSpec>& pairs, uint16_t coverage = 1);
// count pairs (k, k + 1, -k) for k = 1 to count.
Bytes KernPairSubtable(int count);
// A subtable of another version: the 6-byte header with this length, then
// bodySize zero bytes.
Bytes KernOtherSubtable(uint16_t version, uint16_t length, size_t bodySize);

// A kern table with the 16-bit header and these subtables back to back.
Bytes KernTable(const std::vector<Bytes>& subtables, int subtableCount = -1);

}  // namespace korvel::test
