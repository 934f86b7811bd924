#include "font/tables/cmap.h"

#include <algorithm>
#include <functional>
#include <queue>

#include "font/sfnt/table_directory.h"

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
    words[k] = LoadU16(at + 2 * k);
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
  // design: [cmap-cut] (docs/design.md)
  // Subtables that run past the end of the file are common in damaged
  // fonts: the glyph-index entries that are there are taken, the rest count
  // as 0. A length too small for the arrays means there are none.
  int64_t n = int64_t{subtable.length} - (8 * int64_t{segCount} + 16);
  uint64_t available = std::min<uint64_t>(std::max<int64_t>(n, 0), reader.Remaining());
  subtable.glyphIdArray = ReadWords(reader, available, static_cast<uint32_t>(available / 2));
}

// Passes over the arrays of a format-4 subtable whose header has just been
// read, exactly as ReadSegmentArrays reads them: the same reads fail.
void SkipSegmentArrays(FontReader& reader, const CmapFormat4& subtable) {
  reader.Skip(subtable.segCountX2 + 2u);
  for (int array = 0; array < 3; ++array) reader.Skip(subtable.segCountX2);
}

// The header of the subtable a record points to; a format-4 subtable's
// arrays are passed over, so that a cut one fails here as its read would.
CmapFormat4 ProbeSubtable(FontReader& reader, const CmapEncodingRecord& record) {
  reader.Seek(record.subtableOffset);
  CmapFormat4 subtable = ReadSubtableHeader(reader);
  if (subtable.format == 4) SkipSegmentArrays(reader, subtable);
  return subtable;
}

// Reads the subtable a record points to: its header and its arrays.
CmapFormat4 ReadFormat4(FontReader& reader, const CmapEncodingRecord& record) {
  reader.Seek(record.subtableOffset);
  CmapFormat4 subtable = ReadSubtableHeader(reader);
  ReadSegmentArrays(reader, subtable);
  return subtable;
}

// design: [cmap-choice] (docs/design.md)
// Fonts without a Windows Unicode map: a Unicode-platform map serves as
// well, and symbol fonts carry only a (3,0) map, whose codes sit at U+F020
// to U+F0FF.
void LoadFallback(FontReader& reader, LoadedFont& font) {
  for (bool unicodePlatform : {true, false}) {
    for (const CmapEncodingRecord& record : font.cmapEncodings) {
      bool candidate = unicodePlatform ? record.platformID == 0 : IsEncoding(record, 3, 0);
      if (!candidate) continue;
      if (ProbeSubtable(reader, record).format == 4) {
        font.cmapFormat4 = ReadFormat4(reader, record);
        font.cmapLoaded = true;
        return;
      }
    }
  }
}

// design: [cmap-once] (docs/design.md)
// Every (3,1) record is looked at and the last format-4 one stays. Many
// records may name one subtable (a hostile font has 65535 naming one of
// 32767 segments), so only the one that stays is read whole.
void LoadWindowsUnicode(FontReader& reader, LoadedFont& font) {
  const CmapEncodingRecord* last = nullptr;
  for (const CmapEncodingRecord& record : font.cmapEncodings) {
    if (!IsEncoding(record, 3, 1)) continue;
    if (ProbeSubtable(reader, record).format == 4) last = &record;
  }
  if (last == nullptr) return;
  font.cmapFormat4 = ReadFormat4(reader, *last);
  font.cmapLoaded = true;
}

// design: [cmap-12] (docs/design.md)
// A format-12 subtable whose 16-byte header lies whole in the file. The
// map beyond U+FFFF came late to fonts: one that is damaged is passed over
// instead of stopping a font whose format-4 map converts it.
bool IsFormat12(FontReader& reader, const CmapEncodingRecord& record) {
  reader.Seek(record.subtableOffset);
  if (reader.Remaining() < 16) return false;
  return reader.U16() == 12;
}

// design: [cmap-12-order] (docs/design.md)
// The groups swept once in order of their first code: at every code the
// group that comes first in the file among those covering it wins, so that
// a lookup is one bisection however the groups lie. Each range ends where
// its group ends or where a later-starting group begins, so there are at
// most twice as many ranges as groups.
std::vector<CmapRange> SweptRanges(const std::vector<CmapGroup>& groups) {
  std::vector<uint32_t> byStart;
  for (uint32_t k = 0; k < groups.size(); ++k) {
    if (groups[k].startCharCode <= groups[k].endCharCode) byStart.push_back(k);
  }
  std::stable_sort(byStart.begin(), byStart.end(), [&](uint32_t a, uint32_t b) {
    return groups[a].startCharCode < groups[b].startCharCode;
  });
  std::priority_queue<uint32_t, std::vector<uint32_t>, std::greater<uint32_t>> covering;  // by file order
  std::vector<CmapRange> ranges;
  size_t next = 0;
  uint64_t code = 0;
  while (next < byStart.size() || !covering.empty()) {
    if (covering.empty()) code = std::max<uint64_t>(code, groups[byStart[next]].startCharCode);
    for (; next < byStart.size() && groups[byStart[next]].startCharCode <= code; ++next) covering.push(byStart[next]);
    while (!covering.empty() && groups[covering.top()].endCharCode < code) covering.pop();
    if (covering.empty()) continue;
    const CmapGroup& winner = groups[covering.top()];
    uint64_t end = winner.endCharCode;
    if (next < byStart.size()) end = std::min<uint64_t>(end, groups[byStart[next]].startCharCode - 1);
    const uint64_t glyph = winner.startGlyphID + (code - winner.startCharCode);
    if (!ranges.empty() && ranges.back().end + uint64_t{1} == code &&
        ranges.back().glyphAtStart + (code - ranges.back().start) == glyph) {
      ranges.back().end = static_cast<uint32_t>(end);
    } else {
      ranges.push_back({static_cast<uint32_t>(code), static_cast<uint32_t>(end), glyph});
    }
    code = end + 1;
  }
  return ranges;
}

void ReadFormat12(FontReader& reader, LoadedFont& font) {
  CmapFormat12& subtable = font.cmapFormat12;
  subtable.format = reader.U16();
  subtable.reserved = reader.U16();
  subtable.length = reader.U32();
  subtable.language = reader.U32();
  subtable.numGroups = reader.U32();
  // A subtable cut by the end of the file (damaged downloads) keeps the
  // groups that are there, as a cut format-4 map keeps its entries.
  const uint64_t available = std::min<uint64_t>(subtable.numGroups, reader.Remaining() / 12);
  const uint8_t* at = reader.Take(available * 12);
  subtable.groups.resize(available);
  for (CmapGroup& group : subtable.groups) {
    group.startCharCode = LoadU32(at);
    group.endCharCode = LoadU32(at + 4);
    group.startGlyphID = LoadU32(at + 8);
    at += 12;
  }
  font.cmapFormat12Ranges = SweptRanges(subtable.groups);
  font.cmapFormat12Loaded = true;
}

// The map for values beyond U+FFFF: the (3,10) format-12 subtable, else the
// first format-12 subtable of the Unicode platform.
void LoadFormat12(FontReader& reader, LoadedFont& font) {
  for (bool windows : {true, false}) {
    for (const CmapEncodingRecord& record : font.cmapEncodings) {
      bool candidate = windows ? IsEncoding(record, 3, 10) : record.platformID == 0;
      if (!candidate || !IsFormat12(reader, record)) continue;
      reader.Seek(record.subtableOffset);
      ReadFormat12(reader, font);
      return;
    }
  }
}

uint16_t Format4GlyphOf(const CmapFormat4& map, uint16_t code) {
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

uint16_t Format12GlyphOf(const LoadedFont& font, uint32_t code) {
  const std::vector<CmapRange>& ranges = font.cmapFormat12Ranges;
  auto found = std::partition_point(ranges.begin(), ranges.end(),
                                    [code](const CmapRange& range) { return range.end < code; });
  if (found == ranges.end() || code < found->start) return 65535;
  const uint64_t glyph = found->glyphAtStart + (code - found->start);
  return glyph < 65535 ? static_cast<uint16_t>(glyph) : 65535;
}

}  // namespace

void ReadCmap(FontReader reader, LoadedFont& font, Console&) {
  reader.Seek(0);
  font.cmapHeader.version = reader.U16();
  font.cmapHeader.numberTables = reader.U16();

  const uint8_t* at = reader.Take(uint64_t{font.cmapHeader.numberTables} * 8);
  font.cmapEncodings.assign(font.cmapHeader.numberTables, {});
  for (CmapEncodingRecord& record : font.cmapEncodings) {
    record.platformID = LoadU16(at);
    record.encodingID = LoadU16(at + 2);
    record.subtableOffset = LoadU32(at + 4);
    at += 8;
  }

  LoadWindowsUnicode(reader, font);
  if (!font.cmapLoaded) LoadFallback(reader, font);
  LoadFormat12(reader, font);
  if (!font.cmapLoaded && !font.cmapFormat12Loaded) {
    throw Refusal("ERROR: no usable character map in font file " + font.fileName + "!");
  }
}

uint16_t GlyphIndexOf(const LoadedFont& font, uint32_t code) {
  if (code <= 0xFFFF && font.cmapLoaded) return Format4GlyphOf(font.cmapFormat4, static_cast<uint16_t>(code));
  if (font.cmapFormat12Loaded) return Format12GlyphOf(font, code);
  return 65535;
}

std::vector<uint32_t> MappedCodes(const LoadedFont& font) {
  // The candidates are the codes the segments and groups cover; each is
  // then asked of the lookup itself, so the list is what a conversion gets.
  // Marked as runs: +1 where a range starts, -1 after it ends.
  std::vector<int32_t> runs(0x110001, 0);
  auto mark = [&runs](uint32_t start, uint32_t end) {
    if (start > end || start > 0x10FFFF) return;
    ++runs[start];
    --runs[std::min<uint32_t>(end, 0x10FFFF) + 1];
  };
  if (font.cmapLoaded) {
    const CmapFormat4& map = font.cmapFormat4;
    for (size_t k = 0; k < map.segCount; ++k) mark(map.startCode[k], map.endCode[k]);
  }
  if (font.cmapFormat12Loaded) {
    const uint32_t first = font.cmapLoaded ? 0x10000 : 0;
    for (const CmapRange& range : font.cmapFormat12Ranges) mark(std::max(range.start, first), range.end);
  }
  std::vector<uint32_t> codes;
  int32_t depth = 0;
  for (uint32_t c = 0; c <= 0x10FFFF; ++c) {
    depth += runs[c];
    if (depth <= 0) continue;
    uint16_t glyph = GlyphIndexOf(font, c);
    if (glyph != 0 && glyph < font.maxp.numGlyphs) codes.push_back(c);
  }
  return codes;
}

}  // namespace korvel
