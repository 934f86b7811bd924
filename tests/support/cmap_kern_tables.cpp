/*
 * Writes cmap and kern tables from plain structs, with subtables built first and then passed as
 * bytes to CmapTable or KernTable. Optional arguments replace a declared length, count or offset,
 * but the data itself is still written in full. Segments, groups and pairs keep the order given.
 */
#include "support/cmap_kern_tables.h"

#include <algorithm>

namespace korvel::test {

Bytes CmapFormat4Subtable(const std::vector<CmapSegment>& segments,
                          const std::vector<uint16_t>& glyphIds, int64_t length) {
  const size_t segCount = segments.size();
  // 14 header bytes, 2 pad bytes and 8 per segment: three segments and three glyph ids take 46.
  const size_t trueLength = 16 + 8 * segCount + 2 * glyphIds.size();
  BigEndian out;
  out.U16(4).U16(static_cast<uint32_t>(length >= 0 ? length : static_cast<int64_t>(trueLength)));
  out.U16(0).U16(static_cast<uint32_t>(2 * segCount)).U16(0).U16(0).U16(0);
  // The format stores each field as an array over all segments, not as one record per segment.
  for (const CmapSegment& s : segments) out.U16(s.endCode);
  out.U16(0);  // reserved pad
  for (const CmapSegment& s : segments) out.U16(s.startCode);
  for (const CmapSegment& s : segments) out.U16(s.idDelta);
  for (const CmapSegment& s : segments) out.U16(s.idRangeOffset);
  for (uint16_t id : glyphIds) out.U16(id);
  return out.bytes();
}

Bytes CmapFormat12Subtable(const std::vector<CmapGroupSpec>& groups, int64_t numGroups) {
  BigEndian out;
  out.U16(12).U16(0).U32(static_cast<uint32_t>(16 + 12 * groups.size())).U32(0);
  out.U32(static_cast<uint32_t>(numGroups >= 0 ? numGroups : static_cast<int64_t>(groups.size())));
  for (const CmapGroupSpec& g : groups) out.U32(g.startCharCode).U32(g.endCharCode).U32(g.startGlyphID);
  return out.bytes();
}

Bytes CmapOtherSubtable(uint16_t format, size_t size) {
  BigEndian out;
  // The length field holds size as given, even when fewer than 14 was asked for and 14 bytes are
  // written.
  out.U16(format).U16(static_cast<uint32_t>(size)).Zeros(std::max<size_t>(size, 14) - 4);
  return out.bytes();
}

Bytes CmapTable(const std::vector<CmapEncoding>& encodings) {
  BigEndian out;
  out.U16(0).U16(static_cast<uint32_t>(encodings.size()));
  size_t next = 4 + 8 * encodings.size();
  for (const CmapEncoding& e : encodings) {
    out.U16(e.platformID).U16(e.encodingID);
    out.U32(static_cast<uint32_t>(e.subtableOffset >= 0 ? e.subtableOffset : static_cast<int64_t>(next)));
    // Advances for an overridden offset too, because the subtable still takes up its place.
    next += e.subtable.size();
  }
  for (const CmapEncoding& e : encodings) out.Append(e.subtable);
  return out.bytes();
}

std::vector<CmapSegment> SampleSegments(uint16_t latinDelta) {
  // 65507 is -29 modulo 65536, so 32 maps to 3. The range offset 4 skips its own word and the last
  // segment's, landing on the first glyph id for character 160.
  return {{32, 126, 65507, 0}, {160, 255, latinDelta, 4}, {65535, 65535, 1, 0}};
}

Bytes KernPairSubtable(const std::vector<KernPairSpec>& pairs, uint16_t coverage) {
  BigEndian out;
  out.U16(0).U16(static_cast<uint32_t>(14 + 6 * pairs.size())).U16(coverage);
  out.U16(static_cast<uint32_t>(pairs.size())).U16(0).U16(0).U16(0);
  for (const KernPairSpec& p : pairs) out.U16(p.left).U16(p.right).S16(p.value);
  return out.bytes();
}

Bytes KernPairSubtable(int count) {
  std::vector<KernPairSpec> pairs;
  for (int k = 1; k <= count; ++k) {
    // The left glyph rises with k, so the pairs come out sorted, as a binary search needs.
    pairs.push_back({static_cast<uint16_t>(k), static_cast<uint16_t>(k + 1), static_cast<int16_t>(-k)});
  }
  return KernPairSubtable(pairs);
}

Bytes KernOtherSubtable(uint16_t version, uint16_t length, size_t bodySize) {
  BigEndian out;
  // The declared length and bodySize are independent, so the two can disagree.
  out.U16(version).U16(length).U16(0).Zeros(bodySize);
  return out.bytes();
}

Bytes KernTable(const std::vector<Bytes>& subtables, int subtableCount) {
  BigEndian out;
  out.U16(0).U16(static_cast<uint32_t>(subtableCount >= 0 ? subtableCount : static_cast<int>(subtables.size())));
  for (const Bytes& s : subtables) out.Append(s);
  return out.bytes();
}

}  // namespace korvel::test
