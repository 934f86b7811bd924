#include "font/tables/metrics.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace korvel {
namespace {

// design: [maxp-cff] (docs/design.md)
constexpr uint32_t kMaxpVersion05 = 0x00005000;

// The left side bearings that follow the long metrics, one per glyph from
// numberOfHMetrics on, as far as they lie inside both the table's recorded
// length and the file; a glyph whose entry lies beyond keeps what it has.
// design: [hmtx-trailing] (docs/design.md)
void ReadTrailingBearings(FontReader& table, uint32_t length, uint32_t count, std::vector<HorMetric>& hmtx) {
  const uint64_t start = uint64_t{4} * count;
  const uint64_t inTable = length > start ? length - start : 0;
  table.Seek(start);
  const uint64_t available = std::min(inTable, table.Remaining()) / 2;
  const uint64_t entries = std::min<uint64_t>(available, hmtx.size() - count);
  const uint8_t* lsb = table.Take(2 * entries);
  for (uint64_t k = 0; k < entries; ++k) hmtx[count + k].lsb = LoadS16(lsb + 2 * k);
}

}  // namespace

void ReadMaxp(FontReader table, LoadedFont& font, Console&) {
  MaxpTable& t = font.maxp;
  // Version 0.5, the maxp of fonts with CFF outlines, has only numGlyphs.
  FontReader start = table.Block(0, 6);
  if (start.U32() == kMaxpVersion05) {
    t.version = kMaxpVersion05;
    t.numGlyphs = start.U16();
    return;
  }
  FontReader block = table.Block(0, 32);
  t.version = block.U32();
  t.numGlyphs = block.U16();
  for (uint16_t* field : {&t.maxPoints, &t.maxContours, &t.maxCompositePoints,
                          &t.maxCompositeContours, &t.maxZones, &t.maxTwilightPoints,
                          &t.maxStorage, &t.maxFunctionDefs, &t.maxInstructionDefs,
                          &t.maxStackElements, &t.maxSizeOfInstructions,
                          &t.maxComponentElements, &t.maxComponentDepth}) {
    *field = block.U16();
  }
}

void ReadHead(FontReader table, LoadedFont& font, Console&) {
  FontReader block = table.Block(0, 54);
  HeadTable& t = font.head;
  t.version = block.U32();
  t.fontRevision = block.U32();
  t.checkSumAdjustment = block.U32();
  t.magicNumber = block.U32();
  t.flags = block.U16();
  t.unitsPerEm = block.U16();
  CopyRaw(block, t.created);
  CopyRaw(block, t.modified);
  t.xMin = block.S16();
  t.yMin = block.S16();
  t.xMax = block.S16();
  t.yMax = block.S16();
  t.macStyle = block.U16();
  t.lowestRecPPEM = block.U16();
  t.fontDirectionHint = block.S16();
  t.indexToLocFormat = block.S16();
  t.glyphDataFormat = block.S16();
}

void ReadHhea(FontReader table, LoadedFont& font, Console&) {
  FontReader block = table.Block(0, 36);
  HheaTable& t = font.hhea;
  t.version = block.U32();
  t.ascender = block.S16();
  t.descender = block.S16();
  t.lineGap = block.S16();
  t.advanceWidthMax = block.U16();
  t.minLeftSideBearing = block.S16();
  t.minRightSideBearing = block.S16();
  t.xMaxExtent = block.S16();
  t.caretSlopeRise = block.S16();
  t.caretSlopeRun = block.S16();
  for (uint16_t& word : t.reserved) {
    // Kept in the file's byte order.
    std::memcpy(&word, block.Take(2), 2);
  }
  t.metricDataFormat = block.S16();
  t.numberOfHMetrics = block.U16();
}

void ReadHmtx(FontReader table, LoadedFont& font, Console&) {
  const uint32_t count = font.hhea.numberOfHMetrics;
  FontReader block = table.Block(0, size_t{4} * count);
  const uint8_t* metrics = block.Take(size_t{4} * count);
  const size_t slots = std::max<size_t>({font.maxp.numGlyphs, count, 1});
  font.hmtx.assign(slots, HorMetric{});
  for (uint32_t g = 0; g < count; ++g) {
    font.hmtx[g].advanceWidth = LoadU16(metrics + 4 * g);
    font.hmtx[g].lsb = LoadS16(metrics + 4 * g + 2);
  }
  // Glyphs past the long metrics take the last one's advance width, and its
  // bearing until the trailing bearings below replace it.
  if (count == 0) return;
  std::fill(font.hmtx.begin() + count, font.hmtx.end(), font.hmtx[count - 1]);
  ReadTrailingBearings(table, table.RecordedLength(), count, font.hmtx);
}

void NoPclt(LoadedFont& font, Console& console) {
  font.pcltFound = false;
  console.Write(" (NOT FOUND) ");
}

void ReadPclt(FontReader table, LoadedFont& font, Console&) {
  font.pcltFound = false;
  FontReader block = table.Block(0, 54);
  PcltTable& t = font.pclt;
  t.version = block.U32();
  t.fontNumber = block.U32();
  t.pitch = block.U16();
  t.xHeight = block.U16();
  t.style = block.U16();
  t.typeFamily = block.U16();
  t.capHeight = block.U16();
  t.symbolSet = block.U16();
  CopyRaw(block, t.typeface);
  CopyRaw(block, t.characterComplement);
  CopyRaw(block, t.fileName);
  t.strokeWeight = block.U8();
  t.widthType = block.U8();
  t.serifStyle = block.U8();
  t.reserved = block.U8();
  font.pcltFound = true;
}

}  // namespace korvel
