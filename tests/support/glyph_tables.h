// Builders for the metrics and glyph tables of test fonts: maxp, head,
// hhea, hmtx, PCLT, and glyf with its loca.
#pragma once

#include <cstdint>
#include <vector>

#include "font/loaded_font.h"
#include "support/font_builder.h"

namespace korvel::test {

Bytes MaxpTableBytes(uint16_t numGlyphs);
Bytes HeadTableBytes(int16_t indexToLocFormat, uint16_t unitsPerEm = 2048);
Bytes HheaTableBytes(uint16_t numberOfHMetrics);
// Long metrics (advance width, lsb) followed by trailing bearings.
Bytes HmtxTableBytes(const std::vector<HorMetric>& metrics, const std::vector<int16_t>& bearings = {});
Bytes PcltTableBytes();

struct Box {
  int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// A simple glyph from its parts as they stand in the file.
struct SimpleGlyphData {
  Box box;
  std::vector<uint16_t> endPts;
  Bytes instructions;
  Bytes flags;        // raw flag bytes, repeats included
  Bytes coordinates;  // raw x bytes then y bytes
};
Bytes SimpleGlyphBytes(const SimpleGlyphData& glyph);

// A simple glyph of the given contours (each point with its on-curve bit),
// written with word deltas and no repeats.
Bytes SimpleGlyphFromContours(const std::vector<std::vector<OutlinePoint>>& contours, Box box = {});

// One component record; the args are written as words when flags has 0x0001,
// as bytes otherwise, and the scale values that follow are given as written.
struct ComponentData {
  uint16_t flags = 0;
  uint16_t glyphIndex = 0;
  int32_t arg1 = 0, arg2 = 0;
  std::vector<int16_t> scales = {};
};
// A composite glyph; 0x0020 (more components) is set on all records but
// the last.
Bytes CompositeGlyphBytes(const std::vector<ComponentData>& components, Box box = {},
                          int16_t numberOfContours = -1);

struct GlyphTables {
  Bytes loca;
  Bytes glyf;
};
// glyf holds the glyphs one after the other (an empty entry is an empty
// glyph), each padded to four bytes; loca is in the form indexToLocFormat
// selects.
GlyphTables BuildGlyphTables(const std::vector<Bytes>& glyphs, int16_t indexToLocFormat);

// A font of maxp, head, loca, glyf, hhea and hmtx holding these glyphs, one
// metric of advance 1000, lsb 0 each.
Bytes GlyphFont(const std::vector<Bytes>& glyphs, int16_t indexToLocFormat = 0);

// Runs the table directory, maxp, head, loca and glyf readers on a font
// file, as the load does; the glyf note goes to console.
LoadedFont LoadGlyphs(const Bytes& file, std::string* console = nullptr);

}  // namespace korvel::test
