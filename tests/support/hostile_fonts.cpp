#include "support/hostile_fonts.h"

#include <algorithm>
#include <cstdio>

#include "support/cff_tables.h"
#include "support/cmap_kern_tables.h"
#include "support/glyph_tables.h"
#include "support/layout_tables.h"
#include "support/text_font.h"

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

// 256 composites, each glyph 1 of 65000 points shifted, 17 of them
// exported: 1.1 million points in all, more than one export may draw.
HostileFont CompositesOfOneLargeGlyph() {
  std::vector<Bytes> glyphs = {{}, ManyPointGlyph(65000)};
  for (int k = 0; k < 256; ++k) glyphs.push_back(CompositeGlyphBytes({{0x0000, 1, k, -k}}, {0, -300, 1300, 1000}));
  std::vector<std::pair<int, uint16_t>> list = {{67, 0x43}};
  for (int k = 0; k < 17; ++k) list.push_back({97 + k, static_cast<uint16_t>(0x61 + k)});
  return {"composites-of-one-large-glyph", "17 composites of one 65000-point glyph exported: refused",
          FontOf(glyphs, {{0x43, 0x43, 1}, {0x61, 0x61 + 255, 2}}), Lines(list)};
}

// CFF. Operators of a charstring.
constexpr uint8_t kRmoveto = 21, kRlineto = 5, kCallgsubr = 29, kReturn = 11, kEndchar = 14;

// A subroutine number as its call writes it (the bias of fewer than 1240
// subroutines is 107).
int32_t Biased(int32_t subr) { return subr - 107; }

// 48 arguments of one rlineto: 24 short steps out and back.
CharString& TwentyFourLines(CharString& c) {
  for (int k = 0; k < 24; ++k) c.N(k % 2 == 0 ? 5 : -5).N(k % 4 < 2 ? 3 : -3);
  return c.Op(kRlineto);
}

// Glyph 1 calls subroutine 0 ten times, each level calls the next ten
// times, and each of the 10^4 leaves draws 7 x 24 lines: 1.68 million
// lines in under 100000 operators, from a few hundred bytes.
HostileFont CffSubroutineFanOut() {
  CffContents cff;
  for (int level = 0; level < 3; ++level) {
    CharString calls;
    for (int k = 0; k < 10; ++k) calls.N(Biased(level + 1)).Op(kCallgsubr);
    cff.globalSubrs.push_back(calls.Op(kReturn));
  }
  CharString leaf;
  for (int k = 0; k < 7; ++k) TwentyFourLines(leaf);
  cff.globalSubrs.push_back(leaf.Op(kReturn));
  CharString top;
  top.Do({100, 100}, kRmoveto);
  for (int k = 0; k < 10; ++k) top.N(Biased(0)).Op(kCallgsubr);
  const CharString box = CharString().Do({0, 0}, kRmoveto).Do({500, 0, 0, 700, -500, 0}, kRlineto).Op(kEndchar);
  cff.charStrings = {CharString().Op(kEndchar), top.Op(kEndchar), box, box};
  return {"cff-subroutine-fan-out", "a tree of subroutines with 10^4 leaves of 168 lines: refused",
          CffFontFile(cff), Lines({{65, 0x41}, {67, 0x43}})};
}

// 255 glyphs, each calling one subroutine of 1980 48-argument rlinetos
// 50 times: 2.38 million lines a glyph.
HostileFont CffGlyphsSharingALongLeaf() {
  CffContents cff;
  CharString leaf;
  for (int k = 0; k < 1980; ++k) TwentyFourLines(leaf);
  cff.globalSubrs = {leaf.Op(kReturn)};
  CharString glyph;
  glyph.Do({100, 100}, kRmoveto);
  for (int k = 0; k < 50; ++k) glyph.N(Biased(0)).Op(kCallgsubr);
  glyph.Op(kEndchar);
  cff.charStrings = {CharString().Op(kEndchar)};
  std::vector<std::pair<int, uint16_t>> list;
  for (int k = 1; k <= 255; ++k) {
    cff.charStrings.push_back(glyph);
    list.push_back({k, static_cast<uint16_t>(0x40 + k)});
  }
  return {"cff-glyphs-sharing-a-long-leaf", "255 glyphs calling one subroutine of 47520 lines 50 times: refused",
          CffFontFile(cff), Lines(list)};
}

// Layout tables: a header, then the lookup list first (when the lists
// after it are long) or last, one script (latn) whose default language
// system lists feature 0 featureRepeats times, and one feature of the tag
// listing the lookup indices.
Bytes LayoutOf(const std::string& tag, uint32_t featureRepeats, const std::vector<uint16_t>& lookupIndices,
               const Bytes& lookupList, bool lookupListFirst) {
  BigEndian scriptList;
  scriptList.U16(1).Tag("latn").U16(8).U16(4).U16(0).U16(0).U16(0xFFFF).U16(featureRepeats);
  for (uint32_t k = 0; k < featureRepeats; ++k) scriptList.U16(0);
  BigEndian featureList;
  featureList.U16(1).Tag(tag).U16(8).U16(0).U16(static_cast<uint32_t>(lookupIndices.size()));
  for (uint16_t index : lookupIndices) featureList.U16(index);
  const size_t lists = scriptList.size() + featureList.size();
  const size_t scriptAt = lookupListFirst ? 10 + lookupList.size() : 10;
  const size_t lookupAt = lookupListFirst ? 10 : 10 + lists;
  BigEndian out;
  out.U16(1).U16(0).U16(static_cast<uint32_t>(scriptAt)).U16(static_cast<uint32_t>(scriptAt + scriptList.size()));
  out.U16(static_cast<uint32_t>(lookupAt));
  if (lookupListFirst) out.Append(lookupList);
  out.Append(scriptList).Append(featureList);
  if (!lookupListFirst) out.Append(lookupList);
  return out;
}

// Glyphs 1, 2, ... for the characters of the ranges, each a box: the base
// of the layout fonts, with its list (each character under its own code
// when below 256, else in order from 1).
std::vector<TextGlyph> BoxGlyphs(const std::vector<std::pair<uint16_t, uint16_t>>& ranges) {
  std::vector<TextGlyph> glyphs;
  for (auto [first, last] : ranges) {
    for (uint32_t u = first; u <= last; ++u) {
      const bool blank = u == 0x20 || u == 0xA0;
      glyphs.push_back({static_cast<uint16_t>(u), 500, blank ? Box{} : Box{50, 0, 450, 700}});
    }
  }
  return glyphs;
}

std::string ListOf(const std::vector<TextGlyph>& glyphs) {
  std::vector<std::pair<int, uint16_t>> list;
  for (const TextGlyph& g : glyphs) list.push_back({g.unicode, g.unicode});
  return Lines(list);
}

const std::vector<std::pair<uint16_t, uint16_t>> kAscii = {{0x20, 0x7E}};
const std::vector<std::pair<uint16_t, uint16_t>> kLatin1 = {{0x20, 0x7E}, {0xA0, 0xFF}};

// A pair adjustment (format 1) covering glyphs 1 to n, every pair set the
// same: each of those glyphs before each of them, XAdvance -1.
Bytes AllPairsPairPos(uint16_t n) {
  BigEndian pos;
  const uint32_t coverage = 10 + 2u * n, set = coverage + 10;
  pos.U16(1).U16(coverage).U16(0x0004).U16(0).U16(n);
  for (uint16_t k = 0; k < n; ++k) pos.U16(set);
  pos.U16(2).U16(1).U16(1).U16(n).U16(0);
  pos.U16(n);
  for (uint16_t g = 1; g <= n; ++g) pos.U16(g).S16(-1);
  return pos;
}

// A lookup list of count lookups of one subtable each, the lookup tables
// (8 bytes) one after the other and then what they name: with extensions,
// an Extension subtable of each (8 bytes) naming the one PairPos after
// them; without, the one PairPos itself.
Bytes LookupsOfOnePairPos(uint16_t count, bool extensions, const Bytes& pairPos) {
  BigEndian list;
  list.U16(count);
  const uint32_t lookups = 2 + 2u * count;
  for (uint32_t k = 0; k < count; ++k) list.U16(lookups + 8 * k);
  const uint32_t after = lookups + 8u * count;  // where the lookups end
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t at = lookups + 8 * k;
    list.U16(extensions ? 9 : 2).U16(0).U16(1).U16((extensions ? after + 8 * k : after) - at);
  }
  if (extensions) {
    for (uint32_t k = 0; k < count; ++k) list.U16(1).U16(2).U32(after + 8 * count - (after + 8 * k));
  }
  list.Append(pairPos);
  return list;
}

std::vector<uint16_t> Indices(uint32_t count, bool allZero = false) {
  std::vector<uint16_t> indices;
  for (uint32_t k = 0; k < count; ++k) indices.push_back(static_cast<uint16_t>(allZero ? 0 : k));
  return indices;
}

HostileFont GposLookupsOfOnePairPos(bool extensions) {
  const std::vector<TextGlyph> glyphs = BoxGlyphs(kAscii);
  const Bytes gpos = LayoutOf("kern", 1, Indices(6000),
                              LookupsOfOnePairPos(6000, extensions, AllPairsPairPos(95)), false);
  return {extensions ? "gpos-extensions-of-one-pair-adjustment" : "gpos-lookups-of-one-pair-adjustment",
          extensions ? "6000 kern lookups, each an Extension subtable of its own naming one PairPos"
                     : "6000 kern lookups naming one PairPos of all pairs",
          TextFont({1000, glyphs, {}, {}, {}, {{"GPOS", gpos}}}), ListOf(glyphs)};
}

// The head of a lookup list of `count` lookups of one PairPos each, the
// PairPos tables (of `size` bytes) to follow one after the other; returns
// where the first of them starts.
uint32_t LookupsOfTheirOwnPairPos(BigEndian& list, uint16_t count, uint32_t size) {
  list.U16(count);
  const uint32_t lookups = 2 + 2u * count;
  for (uint32_t k = 0; k < count; ++k) list.U16(lookups + 8 * k);
  const uint32_t after = lookups + 8u * count;
  for (uint32_t k = 0; k < count; ++k) list.U16(2).U16(0).U16(1).U16(after + size * k - (lookups + 8 * k));
  return after;
}

// A lookup list of `count` lookups, each of its own PairPos of the glyphs
// 1 to n, the PairPos tables one after the other and then one pair set of
// 65535 records in increasing order that every covered glyph of every one
// names.
Bytes PairPosOfOneLongPairSet(uint16_t count, uint16_t n) {
  BigEndian list;
  const uint32_t size = 20 + 2u * n, after = LookupsOfTheirOwnPairPos(list, count, size);
  const uint32_t set = after + size * count;
  for (uint32_t k = 0; k < count; ++k) {
    list.U16(1).U16(10 + 2u * n).U16(0x0004).U16(0).U16(n);
    for (uint16_t g = 0; g < n; ++g) list.U16(set - (after + size * k));
    list.U16(2).U16(1).U16(1).U16(n).U16(0);
  }
  list.U16(65535);
  for (uint32_t g = 0; g < 65535; ++g) list.U16(g).S16(-1);
  return list;
}

HostileFont GposSubtablesOfOneLongPairSet() {
  const std::vector<TextGlyph> glyphs = BoxGlyphs(kAscii);
  const Bytes gpos = LayoutOf("kern", 1, Indices(256), PairPosOfOneLongPairSet(256, 95), false);
  return {"gpos-subtables-of-one-long-pair-set",
          "256 kern lookups of a PairPos each, every glyph of every one naming one pair set of 65535 records",
          TextFont({1000, glyphs, {}, {}, {}, {{"GPOS", gpos}}}), ListOf(glyphs)};
}

// A lookup list of `count` lookups, each of its own class PairPos of the
// glyphs 1 to n, all of them naming one coverage and one class definition
// in which each glyph is its own class: every lookup decides every pair.
Bytes ClassPairPosOfOneClassDef(uint16_t count, uint16_t n) {
  BigEndian list;
  const uint32_t size = 16 + 2u * (n + 1), after = LookupsOfTheirOwnPairPos(list, count, size);
  const uint32_t coverage = after + size * count, firstClasses = coverage + 4 + 2u * n, secondClasses = firstClasses + 4;
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t at = after + size * k;
    list.U16(2).U16(coverage - at).U16(0x0004).U16(0).U16(firstClasses - at).U16(secondClasses - at);
    list.U16(1).U16(n + 1u);
    for (uint32_t c = 0; c <= n; ++c) list.S16(-1 - static_cast<int32_t>(c % 7));
  }
  list.U16(1).U16(n);
  for (uint16_t g = 1; g <= n; ++g) list.U16(g);
  list.U16(2).U16(0);  // every first glyph in class 0
  list.U16(1).U16(1).U16(n);
  for (uint16_t g = 1; g <= n; ++g) list.U16(g);
  return list;
}

HostileFont GposClassSubtablesOfOneClassDef() {
  const std::vector<TextGlyph> glyphs = BoxGlyphs(kAscii);
  const Bytes gpos = LayoutOf("kern", 1, Indices(256), ClassPairPosOfOneClassDef(256, 95), false);
  return {"gpos-class-subtables-of-one-class-definition",
          "256 kern lookups of a class PairPos each, all naming one coverage and one class definition",
          TextFont({1000, glyphs, {}, {}, {}, {{"GPOS", gpos}}}), ListOf(glyphs)};
}

// The language system names feature 0 32000 times, the feature names
// lookup 0 65535 times.
Bytes RepeatedIndicesLayout(const std::string& tag, uint16_t lookupType, const Bytes& subtable) {
  BigEndian list;
  list.U16(1).U16(4).U16(lookupType).U16(0).U16(1).U16(8).Append(subtable);
  return LayoutOf(tag, 32000, Indices(65535, true), list, true);
}

HostileFont GposRepeatedIndices() {
  const std::vector<TextGlyph> glyphs = BoxGlyphs(kAscii);
  return {"gpos-repeated-indices", "feature 0 listed 32000 times, lookup 0 listed 65535 times by it",
          TextFont({1000, glyphs, {}, {}, {}, {{"GPOS", RepeatedIndicesLayout("kern", 2, AllPairsPairPos(95))}}}),
          ListOf(glyphs)};
}

HostileFont GsubRepeatedIndices() {
  const std::vector<TextGlyph> glyphs = BoxGlyphs(kLatin1);
  const uint16_t f = 0x66 - 0x1F, i = 0x69 - 0x1F, fi = 0xE6 - 0xA0 + 96;  // fi as the glyph of U+00E6
  const Bytes subst = LigatureSubstFormat1({{{f, i}, fi}});
  return {"gsub-repeated-indices", "liga: feature 0 listed 32000 times, lookup 0 listed 65535 times by it",
          TextFont({1000, glyphs, {}, {}, {}, {{"GSUB", RepeatedIndicesLayout("liga", 4, subst)}}}),
          ListOf(glyphs), {"-TEXT"}};
}

// A ligature substitution covering glyphs 1 to n whose every set is the
// one given.
Bytes SharedSetLigatureSubst(uint16_t n, const Bytes& set) {
  BigEndian subst;
  const uint32_t coverage = 6 + 2u * n, setAt = coverage + 10;
  subst.U16(1).U16(coverage).U16(n);
  for (uint16_t k = 0; k < n; ++k) subst.U16(setAt);
  subst.U16(2).U16(1).U16(1).U16(n).U16(0).Append(set);
  return subst;
}

// Every exported glyph's set holds 32766 offsets of one ligature of 65535
// components, each an exported glyph.
HostileFont GsubLongLigatures() {
  const std::vector<TextGlyph> glyphs = BoxGlyphs(kLatin1);
  const uint16_t n = static_cast<uint16_t>(glyphs.size());
  BigEndian set;
  set.U16(32766);
  for (int k = 0; k < 32766; ++k) set.U16(2 + 2 * 32766);
  set.U16(2).U16(65535);
  for (int k = 0; k < 65534; ++k) set.U16(1 + k % n);
  return {"gsub-long-ligatures", "32766 offsets of one 65535-component ligature in every set",
          TextFont({1000, glyphs, {}, {}, {}, {{"GSUB", LayoutTable("liga", {{4, {SharedSetLigatureSubst(n, set)}}})}}}),
          ListOf(glyphs), {"-TEXT"}};
}

// Every exported glyph starts the same 1000 three-glyph ligatures, and
// then ten two-glyph ones that are prefixes of some of them.
HostileFont GsubManyThreeGlyphLigatures() {
  const std::vector<TextGlyph> glyphs = BoxGlyphs(kLatin1);
  const uint16_t n = static_cast<uint16_t>(glyphs.size());
  std::vector<std::vector<uint16_t>> ligatures;  // the components after the first, then the result
  for (int k = 0; k < 1000; ++k) {
    ligatures.push_back({static_cast<uint16_t>(1 + k % n), static_cast<uint16_t>(1 + k / n), static_cast<uint16_t>(1 + (7 * k) % n)});
  }
  for (int k = 0; k < 10; ++k) ligatures.push_back({static_cast<uint16_t>(1 + k), static_cast<uint16_t>(n - k)});
  BigEndian set;
  set.U16(static_cast<uint32_t>(ligatures.size()));
  uint32_t at = 2 + 2 * static_cast<uint32_t>(ligatures.size());
  for (const auto& l : ligatures) {
    set.U16(at);
    at += 2 + 2 * static_cast<uint32_t>(l.size());
  }
  for (const auto& l : ligatures) {
    set.U16(l.back()).U16(static_cast<uint32_t>(l.size()));
    for (size_t k = 0; k + 1 < l.size(); ++k) set.U16(l[k]);
  }
  return {"gsub-many-three-glyph-ligatures", "each exported glyph starts 1000 three-glyph ligatures",
          TextFont({1000, glyphs, {}, {}, {}, {{"GSUB", LayoutTable("liga", {{4, {SharedSetLigatureSubst(n, set)}}})}}}),
          ListOf(glyphs), {"-TEXT"}};
}

// Every exported glyph's set holds 6000 distinct three-glyph ligatures
// (about as many as the offsets of a set reach) and then a two-glyph one
// for each second glyph: 1.1 million three-glyph ligatures whose prefix
// forms after them.
HostileFont GsubSharedSetOfManyLigatures() {
  const std::vector<TextGlyph> glyphs = BoxGlyphs(kLatin1);
  const uint16_t n = static_cast<uint16_t>(glyphs.size());
  BigEndian set, records;
  const uint32_t count = 6000 + n;
  set.U16(count);
  uint32_t at = 2 + 2 * count;
  for (uint32_t k = 0; k < count; ++k) {
    set.U16(at);
    if (k < 6000) {
      records.U16(1 + (k * 7) % n).U16(3).U16(1 + k % n).U16(1 + k / n % n);
      at += 8;
    } else {
      records.U16(1 + (k - 6000)).U16(2).U16(1 + (k - 6000));
      at += 6;
    }
  }
  set.Append(records);
  return {"gsub-shared-set-of-many-ligatures", "6000 three-glyph ligatures and their prefixes in every set",
          TextFont({1000, glyphs, {}, {}, {}, {{"GSUB", LayoutTable("liga", {{4, {SharedSetLigatureSubst(n, set)}}})}}}),
          ListOf(glyphs), {"-TEXT"}};
}

// 86000 one-character groups beyond U+FFFF in scattered order, after a
// format-4 map of ASCII.
HostileFont UnsortedFormat12Groups() {
  std::vector<CmapGroupSpec> groups;
  for (uint32_t k = 0; k < 86000; ++k) {
    const uint32_t slot = k * 7919 % 86000;
    groups.push_back({0x10000 + 3 * slot, 0x10000 + 3 * slot, 1 + k % 95});
  }
  std::vector<CmapSegment> segments = {{0x20, 0x7E, static_cast<uint16_t>(1 - 0x20), 0}, {0xFFFF, 0xFFFF, 1, 0}};
  std::vector<Bytes> outlines(96, SimpleGlyphFromContours({kTriangle}, {0, 0, 600, 700}));
  outlines[0] = {};
  const GlyphTables tables = BuildGlyphTables(outlines, 1);
  const Bytes font = FontBuilder()
                         .Add("cmap", CmapTable({{3, 1, CmapFormat4Subtable(segments)}, {3, 10, CmapFormat12Subtable(groups)}}))
                         .Add("glyf", tables.glyf).Add("head", HeadTableBytes(1, 1000)).Add("hhea", HheaTableBytes(1))
                         .Add("hmtx", HmtxTableBytes({{1000, 0}})).Add("loca", tables.loca).Add("maxp", MaxpTableBytes(96))
                         .Build();
  return {"unsorted-format-12-groups", "86000 one-character format-12 groups out of order, all listed", font,
          "", {}, "korvel-charmap"};
}

// 65535 glyph headers 8 bytes apart, each declaring 32767 contours whose
// end points run over the headers after it, then flags that need no
// coordinates.
HostileFont OverlappingEndPoints() {
  constexpr uint32_t kCount = 65535;
  BigEndian glyf, loca;
  for (uint32_t i = 0; i < kCount; ++i) {
    loca.U32(8 * i);
    glyf.U16(0x7FFF).U16(0x0031).U16(0x0031).U16(0x0031);  // contours; boxes and end points of 0x31
  }
  for (uint32_t k = 0; k < 3 * 65536; ++k) glyf.U8(0x31);  // on-curve points that stay put
  loca.U32(static_cast<uint32_t>(glyf.size()));
  return {"overlapping-end-points", "65535 glyphs of 32767 contours whose end points overlap the glyphs after them",
          FontOf(glyf, loca, kCount, {{0x41, 0x41, 1}, {0x42, 0x42, kCount - 1}, {0x43, 0x43, 2}}),
          Lines({{65, 0x41}, {66, 0x42}, {67, 0x43}})};
}

}  // namespace

std::vector<HostileFont> HostileFonts() {
  return {OverlappingFlags(), LongDirectory(), SharedComponentRun(), MirroredChain(),
          ComponentsOfADeepChain(), TooComplexChain(), CompositesOfOneLargeGlyph(), CffSubroutineFanOut(), CffGlyphsSharingALongLeaf(),
          GposLookupsOfOnePairPos(false), GposLookupsOfOnePairPos(true), GposRepeatedIndices(),
          GposSubtablesOfOneLongPairSet(), GposClassSubtablesOfOneClassDef(),
          GsubRepeatedIndices(), GsubLongLigatures(), GsubManyThreeGlyphLigatures(), GsubSharedSetOfManyLigatures(), UnsortedFormat12Groups(),
          OverlappingEndPoints()};
}

}  // namespace korvel::test
