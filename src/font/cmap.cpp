#include "font/cmap.h"

#include <algorithm>

#include "font/table_directory.h"

namespace korvel {
namespace {

bool IsEncoding(const CmapEncodingRecord& record, uint16_t platformID, uint16_t encodingID) {
  return record.platformID == platformID && record.encodingID == encodingID;
}

// The seven header words every subtable is first read as, whatever its
// format; segCount follows from segCountX2.
CmapFormat4 ReadSubtableHeader(FontReader& reader) {
  CmapFormat4 subtable;
  subtable.format = reader.U16();
  subtable.length = reader.U16();
  subtable.language = reader.U16();
  subtable.segCountX2 = reader.U16();
  subtable.searchRange = reader.U16();
  subtable.entrySelector = reader.U16();
  subtable.rangeShift = reader.U16();
  subtable.segCount = subtable.segCountX2 / 2;
  return subtable;
}

// Reads a block of bytes and converts its first count words.
std::vector<uint16_t> ReadWords(FontReader& reader, uint64_t bytes, uint32_t count) {
  const uint8_t* at = reader.Take(bytes);
  std::vector<uint16_t> words(count);
  for (uint32_t k = 0; k < count; ++k) {
    words[k] = static_cast<uint16_t>(at[2 * k] << 8 | at[2 * k + 1]);
  }
  return words;
}

// The arrays of a format-4 subtable whose header has just been read. The
// array blocks are segCountX2 bytes long (the end codes two more, for the
// reserved pad), so an odd segCountX2 shifts the later arrays by a byte as
// it does in the file.
void ReadSegmentArrays(FontReader& reader, CmapFormat4& subtable) {
  const uint32_t segCount = subtable.segCount;
  subtable.endCode = ReadWords(reader, subtable.segCountX2 + 2u, segCount);
  subtable.startCode = ReadWords(reader, subtable.segCountX2, segCount);
  subtable.idDelta = ReadWords(reader, subtable.segCountX2, segCount);
  subtable.idRangeOffset = ReadWords(reader, subtable.segCountX2, segCount);
  // Subtables that run past the end of the file are common in damaged
  // fonts: the glyph-index entries that are there are taken, the rest count
  // as 0. A length too small for the arrays means there are none.
  int64_t n = int64_t{subtable.length} - (8 * int64_t{segCount} + 16);
  uint64_t available = std::min<uint64_t>(std::max<int64_t>(n, 0), reader.Remaining());
  subtable.glyphIdArray = ReadWords(reader, available, static_cast<uint32_t>(available / 2));
}

// Reads the subtable a record points to: its header, and its arrays when it
// is format 4.
CmapFormat4 ReadSubtable(FontReader& reader, uint64_t tableStart, const CmapEncodingRecord& record) {
  reader.Seek(tableStart + record.subtableOffset);
  CmapFormat4 subtable = ReadSubtableHeader(reader);
  if (subtable.format == 4) ReadSegmentArrays(reader, subtable);
  return subtable;
}

// Fonts without a Windows Unicode map: a Unicode-platform map serves as
// well, and symbol fonts carry only a (3,0) map, whose codes sit at U+F020
// to U+F0FF.
bool LoadFallback(FontReader& reader, LoadedFont& font, uint64_t tableStart) {
  for (bool unicodePlatform : {true, false}) {
    for (const CmapEncodingRecord& record : font.cmapEncodings) {
      bool candidate = unicodePlatform ? record.platformID == 0 : IsEncoding(record, 3, 0);
      if (!candidate) continue;
      CmapFormat4 subtable = ReadSubtable(reader, tableStart, record);
      if (subtable.format == 4) {
        font.cmapFormat4 = std::move(subtable);
        font.cmapLoaded = true;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

void ReadCmap(FontReader& reader, LoadedFont& font) {
  const uint64_t tableStart = RequireTable(font, "cmap").offset;
  reader.Seek(tableStart);
  font.cmapHeader.version = reader.U16();
  font.cmapHeader.numberTables = reader.U16();

  const uint8_t* at = reader.Take(uint64_t{font.cmapHeader.numberTables} * 8);
  font.cmapEncodings.assign(font.cmapHeader.numberTables, {});
  for (CmapEncodingRecord& record : font.cmapEncodings) {
    record.platformID = static_cast<uint16_t>(at[0] << 8 | at[1]);
    record.encodingID = static_cast<uint16_t>(at[2] << 8 | at[3]);
    record.subtableOffset = uint32_t{at[4]} << 24 | uint32_t{at[5]} << 16 | uint32_t{at[6]} << 8 | at[7];
    at += 8;
  }

  for (const CmapEncodingRecord& record : font.cmapEncodings) {
    if (!IsEncoding(record, 3, 1)) continue;
    CmapFormat4 subtable = ReadSubtable(reader, tableStart, record);
    // Until a map is loaded, the header of another format stands in
    // cmapFormat4; once one is, it stays whole.
    const bool isFormat4 = subtable.format == 4;
    if (isFormat4 || !font.cmapLoaded) font.cmapFormat4 = std::move(subtable);
    if (isFormat4) font.cmapLoaded = true;
  }
  if (!font.cmapLoaded && !LoadFallback(reader, font, tableStart)) {
    throw Refusal("ERROR: no usable character map in font file " + font.fileName + "!");
  }
}

uint16_t GlyphIndexOf(const LoadedFont& font, uint16_t code) {
  if (!font.cmapLoaded) return 65535;
  const CmapFormat4& map = font.cmapFormat4;
  const uint16_t* endCode = map.endCode.data();
  const uint16_t* found = std::find_if(endCode, endCode + map.segCount,
                                       [code](uint16_t end) { return end >= code; });
  if (found == endCode + map.segCount) return 65535;  // a malformed last segment
  const size_t k = static_cast<size_t>(found - endCode);  // segment i = k + 1
  if (code < map.startCode[k]) return 65535;
  if (map.idRangeOffset[k] == 0) return static_cast<uint16_t>(code + map.idDelta[k]);
  const int64_t j = map.idRangeOffset[k] / 2 + int64_t{code - map.startCode[k]} -
                    (int64_t{map.segCount} - static_cast<int64_t>(k + 1));
  // A range offset that points outside the glyph-index entries the file
  // supplied reads an entry of 0: the missing glyph.
  if (j < 1 || j > static_cast<int64_t>(map.glyphIdArray.size())) return 0;
  uint16_t glyph = map.glyphIdArray[static_cast<size_t>(j - 1)];
  if (glyph != 0) glyph = static_cast<uint16_t>(glyph + map.idDelta[k]);
  return glyph;
}

}  // namespace korvel
