/*
 * Produces the metrics and glyph tables of test fonts and reads such fonts back. Glyphs are first
 * encoded one at a time, then BuildGlyphTables joins them and derives loca, and GlyphFont adds the
 * remaining tables. The loca form and the format stored in head come from the same argument and
 * must agree, or the offsets are misread.
 */
#include "support/glyph_tables.h"

#include "font/sfnt/load_sequence.h"
#include "font/tables/metrics.h"
#include "font/sfnt/table_directory.h"
#include "support/read_table.h"
#include "system/console.h"

namespace korvel::test {

Bytes MaxpTableBytes(uint16_t numGlyphs) {
  BigEndian t;
  t.U32(0x00010000).U16(numGlyphs);
  // The 13 limits get the values 1 to 13, so each can be recognised when read back.
  for (int k = 0; k < 13; ++k) t.U16(k + 1);
  return t;
}

Bytes HeadTableBytes(int16_t indexToLocFormat, uint16_t unitsPerEm) {
  BigEndian t;
  t.U32(0x00010000).U32(0x00020000).U32(0x12345678).U32(0x5F0F3CF5).U16(0x000B).U16(unitsPerEm);
  // These 16 bytes fill the created and modified times.
  for (int k = 0; k < 16; ++k) t.U8(k);
  t.S16(-100).S16(-200).S16(1000).S16(2000).U16(1).U16(8).S16(2).S16(indexToLocFormat).S16(0);
  return t;
}

// The count must match the long metrics in hmtx, since it tells a reader where the trailing
// bearings begin.
Bytes HheaTableBytes(uint16_t numberOfHMetrics) {
  BigEndian t;
  t.U32(0x00010000).S16(1900).S16(-500).S16(67).U16(2500).S16(-50).S16(-60).S16(2400);
  t.S16(1).S16(0).U16(0x0102).U16(0x0304).U16(0).U16(0).U16(0).S16(0).U16(numberOfHMetrics);
  return t;
}

Bytes HmtxTableBytes(const std::vector<HorMetric>& metrics, const std::vector<int16_t>& bearings) {
  BigEndian t;
  for (const HorMetric& m : metrics) t.U16(m.advanceWidth).S16(m.lsb);
  for (int16_t b : bearings) t.S16(b);
  return t;
}

Bytes PcltTableBytes() {
  BigEndian t;
  t.U32(0x00010000).U32(0x80000001).U16(500).U16(1062).U16(3).U16(0x1234).U16(1409).U16(0x0255);
  // 30 letters, A to Z and then A to D, fill the three text fields.
  for (int k = 0; k < 30; ++k) t.U8('A' + k % 26);
  t.U8(1).U8(2).U8(3).U8(4);
  return t;
}

Bytes SimpleGlyphBytes(const SimpleGlyphData& g) {
  BigEndian t;
  t.S16(static_cast<int16_t>(g.endPts.size()))
      .S16(g.box.xMin).S16(g.box.yMin).S16(g.box.xMax).S16(g.box.yMax);
  for (uint16_t e : g.endPts) t.U16(e);
  t.U16(static_cast<uint16_t>(g.instructions.size())).Append(g.instructions);
  t.Append(g.flags).Append(g.coordinates);
  return t;
}

Bytes SimpleGlyphFromContours(const std::vector<std::vector<OutlinePoint>>& contours, Box box) {
  SimpleGlyphData g;
  g.box = box;
  std::vector<OutlinePoint> all;
  for (const auto& contour : contours) {
    all.insert(all.end(), contour.begin(), contour.end());
    // End points count across all contours: contours of 3 and 2 points end at 2 and 4. Each
    // contour needs a point of its own.
    g.endPts.push_back(static_cast<uint16_t>(all.size() - 1));
  }
  BigEndian xs, ys;
  int16_t x = 0, y = 0;
  for (const OutlinePoint& p : all) {
    // Only the on-curve bit is kept. With the short and same bits clear, every delta takes a full
    // word, even a zero one.
    g.flags.push_back(p.flags & 0x01);
    // Deltas run on from the previous point, across contours too, starting from the origin. The x
    // values 3, -3, 100 are written as 3, -6, 103.
    xs.S16(static_cast<int16_t>(p.x - x));
    ys.S16(static_cast<int16_t>(p.y - y));
    x = p.x;
    y = p.y;
  }
  g.coordinates = xs.bytes();
  g.coordinates.insert(g.coordinates.end(), ys.bytes().begin(), ys.bytes().end());
  return SimpleGlyphBytes(g);
}

Bytes CompositeGlyphBytes(const std::vector<ComponentData>& components, Box box,
                          int16_t numberOfContours) {
  BigEndian t;
  t.S16(numberOfContours).S16(box.xMin).S16(box.yMin).S16(box.xMax).S16(box.yMax);
  for (size_t k = 0; k < components.size(); ++k) {
    const ComponentData& c = components[k];
    // The caller's own more-components bit is dropped, so the chain ends exactly at the last
    // record.
    uint16_t flags = c.flags & ~0x0020;
    if (k + 1 < components.size()) flags |= 0x0020;
    t.U16(flags).U16(c.glyphIndex);
    if (flags & 0x0001) {
      t.U16(static_cast<uint16_t>(c.arg1)).U16(static_cast<uint16_t>(c.arg2));
    } else {
      t.U8(static_cast<uint8_t>(c.arg1)).U8(static_cast<uint8_t>(c.arg2));
    }
    // The number of scales is not derived from flags; the caller sets the scale bits that match.
    for (int16_t s : c.scales) t.S16(s);
  }
  return t;
}

GlyphTables BuildGlyphTables(const std::vector<Bytes>& glyphs, int16_t indexToLocFormat) {
  BigEndian glyf, loca;
  auto entry = [&](size_t offset) {
    if (indexToLocFormat == 0) {
      // The short form stores half the offset, which loses nothing because padding keeps offsets
      // even. Glyphs of 10, 0 and 6 bytes start at 0, 12, 12 and end at 20, stored as 0, 6, 6, 10.
      loca.U16(static_cast<uint32_t>(offset / 2));
    } else {
      loca.U32(static_cast<uint32_t>(offset));
    }
  };
  for (const Bytes& g : glyphs) {
    entry(glyf.size());
    glyf.Append(g).Zeros((4 - g.size() % 4) % 4);
  }
  // The extra entry marks the end of the last glyph; equal neighbours mean an empty glyph.
  entry(glyf.size());
  return {loca.bytes(), glyf.bytes()};
}

Bytes GlyphFont(const std::vector<Bytes>& glyphs, int16_t indexToLocFormat) {
  GlyphTables tables = BuildGlyphTables(glyphs, indexToLocFormat);
  return FontBuilder()
      .Add("maxp", MaxpTableBytes(static_cast<uint16_t>(glyphs.size())))
      .Add("head", HeadTableBytes(indexToLocFormat))
      .Add("loca", tables.loca)
      .Add("glyf", tables.glyf)
      .Add("hhea", HheaTableBytes(1))
      .Add("hmtx", HmtxTableBytes({{1000, 0}}))
      .Build();
}

LoadedFont LoadGlyphs(const Bytes& file, std::string* console) {
  LoadedFont font;
  font.fileName = "test.ttf";
  font.bytes = file;
  FontReader reader(font.bytes);
  BufferConsole listing, notes;
  ReadTableDirectory(reader, font, listing);
  // loca comes last because it depends on the glyph count from maxp and the format from head.
  for (const char* tag : {"maxp", "head", "loca"}) ReadTable(font, tag, listing);
  // A separate console keeps the output of the earlier readers out of the returned text.
  ReadTable(font, "glyf", notes);
  if (console) *console = notes.text();
  return font;
}

}  // namespace korvel::test
