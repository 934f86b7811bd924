#include "support/hostile_fonts.h"

#include <algorithm>
#include <cstdio>

#include "support/cmap_kern_tables.h"
#include "support/glyph_tables.h"

namespace korvel::test {
namespace {

// A font of these glyphs (long loca) and a map sending each code of a
// segment to a glyph: {first code, last code, first glyph}.
struct MapRange {
  uint16_t code, lastCode, glyph;
};

Bytes FontOf(const Bytes& glyf, const Bytes& loca, uint32_t numGlyphs, std::vector<MapRange> map,
             const std::vector<FontBuilder::Table>& extraFirst = {}) {
  std::vector<CmapSegment> segments;
  for (const MapRange& r : map) {
    segments.push_back({r.code, r.lastCode, static_cast<uint16_t>(r.glyph - r.code), 0});
  }
  segments.push_back({0xFFFF, 0xFFFF, 1, 0});
  FontBuilder builder;
  for (const FontBuilder::Table& t : extraFirst) builder.Add(t.tag, t.data);
  return builder.Add("cmap", CmapTable({{3, 1, CmapFormat4Subtable(segments)}}))
      .Add("glyf", glyf).Add("head", HeadTableBytes(1, 1000)).Add("hhea", HheaTableBytes(1))
      .Add("hmtx", HmtxTableBytes({{1000, 0}})).Add("loca", loca)
      .Add("maxp", MaxpTableBytes(static_cast<uint16_t>(numGlyphs))).Build();
}

Bytes FontOf(const std::vector<Bytes>& glyphs, std::vector<MapRange> map,
             const std::vector<FontBuilder::Table>& extraFirst = {}) {
  const GlyphTables tables = BuildGlyphTables(glyphs, 1);
  return FontOf(tables.glyf, tables.loca, static_cast<uint32_t>(glyphs.size()), std::move(map), extraFirst);
}

std::string Lines(const std::vector<std::pair<int, uint16_t>>& entries) {
  std::string list;
  char line[32];
  for (const auto& [code, unicode] : entries) {
    std::snprintf(line, sizeof line, "%d $%04X\n", code, unicode);
    list += line;
  }
  return list;
}

const std::vector<OutlinePoint> kTriangle = {{1, 0, 0}, {0, 300, 700}, {1, 600, 0}};

// A glyph of n points in a few bytes per 256: runs of one repeated flag (the
// point stays put) and a point stepping by a short positive delta.
Bytes ManyPointGlyph(uint32_t n) {
  SimpleGlyphData glyph;
  glyph.box = {0, 0, 1000, 1000};
  glyph.endPts = {static_cast<uint16_t>(n - 1)};
  Bytes xs, ys;
  for (uint32_t done = 0; done < n;) {
    const uint32_t run = std::min<uint32_t>(256, n - done);
    const uint8_t onCurve = done / 256 % 2 == 0 ? 0x01 : 0x00;
    if (run > 1) glyph.flags.insert(glyph.flags.end(), {static_cast<uint8_t>(0x38 | onCurve), static_cast<uint8_t>(run - 2)});
    glyph.flags.push_back(0x37);
    xs.push_back(static_cast<uint8_t>(done / 256 * 7 % 200 + 1));
    ys.push_back(static_cast<uint8_t>(done / 256 * 13 % 100 + 1));
    done += run;
  }
  glyph.coordinates = xs;
  glyph.coordinates.insert(glyph.coordinates.end(), ys.begin(), ys.end());
  return SimpleGlyphBytes(glyph);
}

// 44000 glyph headers 14 bytes apart, each declaring 61681 points, so that
// the flags of every glyph run over the headers of the glyphs after it.
HostileFont OverlappingFlags() {
  constexpr uint32_t kCount = 44000;
  BigEndian glyf, loca;
  for (uint32_t i = 0; i < kCount; ++i) {
    loca.U32(14 * i);
    glyf.U16(1).U16(0).U16(0).U16(0).U16(100).U16(0xF0F0).U16(0);  // one contour, end point 61680
  }
  for (int k = 0; k < 190000; ++k) glyf.U8(0x36);  // short positive deltas and their coordinates
  loca.U32(static_cast<uint32_t>(glyf.size()));
  return {"overlapping-flags", "44000 glyphs whose flag runs overlap the glyphs after them",
          FontOf(glyf, loca, kCount, {{0x41, 0x41, 0}, {0x42, 0x42, kCount - 1}}), Lines({{65, 0x41}, {66, 0x42}})};
}

// 32757 dummy table records before the real ones, and 40 composites of 1500
// components each: a table lookup per decoded component costs a scan of
// the whole directory.
HostileFont LongDirectory() {
  std::vector<FontBuilder::Table> dummies;
  char tag[8];
  for (int k = 0; k < 32757; ++k) {
    std::snprintf(tag, sizeof tag, "%04X", k);
    dummies.push_back({std::string("z") + (tag + 1), {}});
  }
  std::vector<Bytes> glyphs = {{}, SimpleGlyphFromContours({kTriangle}, {0, 0, 600, 700})};
  for (int g = 0; g < 40; ++g) {
    std::vector<ComponentData> components;
    for (int k = 0; k < 1500; ++k) components.push_back({0x0000, 1, k % 100 - 50, g - 20});
    glyphs.push_back(CompositeGlyphBytes(components, {-50, -20, 650, 720}));
  }
  std::vector<std::pair<int, uint16_t>> list;
  for (int g = 0; g < 40; ++g) list.push_back({65 + g, static_cast<uint16_t>(0x41 + g)});
  return {"long-directory", "32757 dummy table records; 40 composites of 1500 components exported",
          FontOf(glyphs, {{0x41, 0x41 + 39, 2}}, dummies), Lines(list)};
}

// One run of 65000 component records, with a composite glyph starting at
// every record: each glyph's components are the rest of the run.
HostileFont SharedComponentRun() {
  constexpr uint32_t kRun = 65000;
  BigEndian glyf, loca;
  loca.U32(0);
  glyf.Append(SimpleGlyphFromContours({{{1, 0, 0}}}, {0, 0, 10, 10}));
  while (glyf.size() % 4) glyf.U8(0);
  const uint32_t run = static_cast<uint32_t>(glyf.size());
  loca.U32(run);
  // Ten bytes of header for the first two glyphs; every later glyph's
  // header lies over the records before its own (its contour count is the
  // dy of the record two before: -1).
  glyf.U16(0xFFFF).U16(0).U16(0).U16(0).U16(0xFFFF);
  for (uint32_t j = 0; j < kRun; ++j) {
    glyf.U16(j + 1 < kRun ? 0x0021 : 0x0001).U16(0).S16(static_cast<int16_t>(j % 1000)).S16(-1);
    if (j > 0) loca.U32(run + 8 * j);
  }
  loca.U32(static_cast<uint32_t>(glyf.size()));
  const uint16_t assembled = 1 + kRun - 30000;  // its 30000 components fit a glyph
  return {"shared-component-run", "65000 composites starting at successive records of one run",
          FontOf(glyf, loca, kRun + 1, {{0x41, 0x41, 0}, {0x42, 0x42, 1}, {0x43, 0x43, assembled}}),
          Lines({{65, 0x41}, {66, 0x42}, {67, 0x43}})};
}

// A chain of links, each the one before mirrored (scale -1) and shifted.
void AppendMirroredChain(std::vector<Bytes>& glyphs, uint16_t base, uint32_t links) {
  for (uint32_t j = 0; j < links; ++j) {
    const uint16_t below = j == 0 ? base : static_cast<uint16_t>(glyphs.size() - 1);
    glyphs.push_back(CompositeGlyphBytes({{0x0008, below, static_cast<int32_t>(j % 7) - 3,
                                           static_cast<int32_t>(j % 5) - 2, {-0x4000}}},
                                         {-1200, -1200, 1200, 1200}));
  }
}

// 40000 mirrored links over a glyph of 1600 points, exported under three
// codes: 64 million points placed, close to what a glyph may take.
HostileFont MirroredChain() {
  std::vector<Bytes> glyphs = {{}, ManyPointGlyph(1600)};
  AppendMirroredChain(glyphs, 1, 40000);
  const uint16_t top = static_cast<uint16_t>(glyphs.size() - 1);
  return {"mirrored-chain", "40000 mirrored links over 1600 points, exported three times",
          FontOf(glyphs, {{0x41, 0x41, top}, {0x43, 0x43, 1}}), Lines({{65, 0x41}, {66, 0x41}, {97, 0x41}, {67, 0x43}})};
}

// 32767 components each naming the top of a chain of 32000 mirrored links
// over a two-point glyph.
HostileFont ComponentsOfADeepChain() {
  std::vector<Bytes> glyphs = {{}, SimpleGlyphFromContours({{{1, 0, 0}, {1, 10, 10}}}, {0, 0, 10, 10})};
  AppendMirroredChain(glyphs, 1, 32000);
  const uint16_t chainTop = static_cast<uint16_t>(glyphs.size() - 1);
  std::vector<ComponentData> components;
  for (int k = 0; k < 32767; ++k) components.push_back({0x0000, chainTop, k % 200 - 100, k / 200 % 200 - 100});
  glyphs.push_back(CompositeGlyphBytes(components, {-1200, -1200, 1200, 1200}));
  const uint16_t top = static_cast<uint16_t>(glyphs.size() - 1);
  return {"components-of-a-deep-chain", "32767 components naming the top of a 32000-link chain",
          FontOf(glyphs, {{0x41, 0x41, top}, {0x43, 0x43, 1}}), Lines({{65, 0x41}, {67, 0x43}})};
}

// 1100 mirrored links over a glyph of 65000 points: 71.5 million points to
// place, past what one glyph may take.
HostileFont TooComplexChain() {
  std::vector<Bytes> glyphs = {{}, ManyPointGlyph(65000)};
  AppendMirroredChain(glyphs, 1, 1100);
  const uint16_t top = static_cast<uint16_t>(glyphs.size() - 1);
  return {"too-complex-chain", "1100 mirrored links over 65000 points: refused",
          FontOf(glyphs, {{0x41, 0x41, top}, {0x43, 0x43, 1}}), Lines({{67, 0x43}, {65, 0x41}})};
}

}  // namespace

std::vector<HostileFont> HostileFonts() {
  return {OverlappingFlags(), LongDirectory(), SharedComponentRun(), MirroredChain(),
          ComponentsOfADeepChain(), TooComplexChain()};
}

}  // namespace korvel::test
