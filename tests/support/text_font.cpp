/*
 * Builds fonts from a list of characters with advances and boxes, along with the post and OS/2
 * tables that can be put in them. TextFont turns each entry into an outline, a metric and a
 * character mapping at the same glyph index, then adds the optional tables. The common glyph list
 * and its index lookup share one array of Unicode values, so they agree on the numbering.
 */
#include "support/text_font.h"

#include <algorithm>
#include <iterator>

namespace korvel::test {

// The angle is in 65536ths of a degree: -12 degrees is passed as -786432 and stored in two's
// complement.
Bytes PostTableBytes(int32_t italicAngle, uint32_t isFixedPitch) {
  BigEndian t;
  t.U32(0x00030000).U32(static_cast<uint32_t>(italicAngle)).S16(-100).S16(50).U32(isFixedPitch);
  t.U32(0).U32(0).U32(0).U32(0);
  return t;
}

// The table is 78 bytes long in version 0, 86 in version 1 and 96 in versions 2 to 4. Below
// version 2 there is no x-height field, and sxHeight is ignored.
Bytes Os2TableBytes(uint16_t version, int16_t sxHeight) {
  BigEndian t;
  t.U16(version).S16(500).U16(400).U16(5).U16(0);
  // Eleven different values, 100 to 110, so that neighbouring fields can be told apart.
  for (int k = 0; k < 11; ++k) t.S16(100 + k);
  t.Zeros(10).U32(1).U32(0).U32(0).U32(0).Tag("TEST").U16(0x40).U16(32).U16(0xFFFF);
  t.S16(800).S16(-200).S16(90).U16(900).U16(250);
  if (version >= 1) t.U32(1).U32(0);
  if (version >= 2) t.S16(sxHeight).S16(700).U16(0).U16(32).U16(3);
  return t;
}

Bytes TextFont(const TextFontParts& parts) {
  std::vector<Bytes> glyphs = {SimpleGlyphFromContours(
      {{{1, 50, 0}, {1, 50, 700}, {1, 450, 700}, {1, 450, 0}}}, {50, 0, 450, 700})};
  std::vector<HorMetric> metrics = {{500, 50}};
  std::vector<CmapSegment> segments;
  std::vector<std::pair<uint16_t, uint16_t>> mapped;  // unicode, glyph
  for (size_t i = 0; i < parts.glyphs.size(); ++i) {
    const TextGlyph& g = parts.glyphs[i];
    const Box& b = g.box;
    if (b.yMax > b.yMin) {
      glyphs.push_back(SimpleGlyphFromContours(
          {{{1, b.xMin, b.yMin}, {1, b.xMin, b.yMax}, {1, b.xMax, b.yMax}, {1, b.xMax, b.yMin}}}, b));
    } else {
      // An empty glyph still takes its place, which keeps outlines, metrics and indices in step.
      glyphs.push_back({});
    }
    metrics.push_back({g.advance, b.xMin});
    // Glyph 0 is already in the list, so entry i becomes glyph i + 1.
    if (g.unicode != 0) mapped.push_back({g.unicode, static_cast<uint16_t>(i + 1)});
  }
  // Format 4 segments must be in increasing character order, whatever order the glyphs were given
  // in.
  std::sort(mapped.begin(), mapped.end());
  for (auto [unicode, glyph] : mapped) {
    // One segment per character, with a delta that wraps modulo 65536: for x (120) as glyph 2 it
    // is 65418, and 120 + 65418 = 65538 gives 2 again.
    segments.push_back({unicode, unicode, static_cast<uint16_t>(glyph - unicode), 0});
  }
  segments.push_back({0xFFFF, 0xFFFF, 1, 0});
  GlyphTables tables = BuildGlyphTables(glyphs, 0);
  uint16_t count = static_cast<uint16_t>(glyphs.size());
  FontBuilder builder;
  builder.Add("cmap", CmapTable({{3, 1, CmapFormat4Subtable(segments)}}))
      .Add("glyf", tables.glyf)
      .Add("head", HeadTableBytes(0, parts.unitsPerEm))
      .Add("hhea", HheaTableBytes(count))
      .Add("hmtx", HmtxTableBytes(metrics))
      .Add("loca", tables.loca)
      .Add("maxp", MaxpTableBytes(count));
  if (!parts.kerns.empty()) builder.Add("kern", KernTable({KernPairSubtable(parts.kerns)}));
  if (parts.post) builder.Add("post", *parts.post);
  if (parts.os2) builder.Add("OS/2", *parts.os2);
  for (const auto& [tag, data] : parts.extraTables) builder.Add(tag, data);
  return builder.Build();
}

namespace {

// The order here is the glyph numbering; moving an entry changes what CommonGlyph returns for it
// and its neighbours.
constexpr uint16_t kCommonUnicodes[] = {0x0020, 0x0078, 0x0041, 0x0056, 0x002D, 0x2013, 0x2014,
                                        0x2018, 0x2019, 0x201C, 0x201D, 0x0021, 0x003F, 0x00A1,
                                        0x00BF, 0x0066, 0x0069, 0x006C, 0x200C, 0xFB00, 0xFB01,
                                        0xFB03};

}  // namespace

std::vector<TextGlyph> CommonTextGlyphs() {
  std::vector<TextGlyph> glyphs;
  for (uint16_t unicode : kCommonUnicodes) {
    TextGlyph g{unicode, 500, {20, 0, 480, 600}};
    // The box of no height makes TextFont store the space without an outline.
    if (unicode == 0x0020) g = {unicode, 250, {}};
    if (unicode == 0x0078) g = {unicode, 480, {10, 0, 470, 460}};
    if (unicode == 0x0056) g = {unicode, 640, {0, -12, 640, 700}};  // its point dips below the baseline
    if (unicode == 0x2014) g.advance = 1000;
    if (unicode == 0x200C) g.advance = 120;
    glyphs.push_back(g);
  }
  return glyphs;
}

// The result holds in a font only if the common glyphs come first in its list: 0x0041 is third
// here, so glyph 3.
uint16_t CommonGlyph(uint16_t unicode) {
  for (size_t k = 0; k < std::size(kCommonUnicodes); ++k) {
    if (kCommonUnicodes[k] == unicode) return static_cast<uint16_t>(k + 1);
  }
  return 0;
}

}  // namespace korvel::test
