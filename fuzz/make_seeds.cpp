// Writes the seed corpora of the fuzz targets into folders of a seed root:
// font/ (fonts made by the test builder, small fonts cut from real fonts,
// with the first glyphs only and the tables the converter reads, and the
// corpus fonts given whole), list/ (export lists), and gpos/, gsub/, cff/
// and cmap12/ (the tables of those kinds of every font here, the hostile
// fonts of the test support included).
//   make_seeds <seed root> [real font ...]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "font/sfnt/byte_order.h"
#include "support/cff_tables.h"
#include "support/cmap_kern_tables.h"
#include "support/font_builder.h"
#include "support/glyph_tables.h"
#include "support/hostile_fonts.h"
#include "support/layout_tables.h"
#include "support/small_font.h"
#include "support/variation_tables.h"
#include "table_font.h"

namespace {

using korvel::test::BigEndian;
using korvel::test::Bytes;
using namespace korvel::test;
using korvel::OutlinePoint;

// Replaces a file of the same name but makes no folder; main creates them all before the first
// call.
void Save(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// A field of the font; bytes past its end read as 0.
uint32_t Get(const Bytes& b, size_t at, int size) {
  // Four zeroed bytes hold the widest field, so size must not exceed 4.
  uint8_t field[4] = {};
  for (int k = 0; k < size && at + k < b.size(); ++k) field[k] = b[at + k];
  return korvel::LoadUN(field, size);
}

// The first glyphs of a real font, up to about glyfBudget bytes of outlines,
// with the tables the converter reads.
Bytes CutFont(const Bytes& font, size_t glyfBudget) {
  std::map<std::string, Bytes> tables;
  const uint32_t count = Get(font, 4, 2);
  for (uint32_t k = 0; k < count; ++k) {
    // The table directory follows a 12-byte header in records of 16 bytes: tag at 0, offset at 8,
    // length at 12.
    size_t record = 12 + 16 * k;
    std::string tag(font.begin() + record, font.begin() + record + 4);
    uint32_t offset = Get(font, record + 8, 4), length = Get(font, record + 12, 4);
    // The sum is taken in 64 bits, so a large offset and length cannot wrap round and pass. A
    // table that runs past the end is left out, as if the font lacked it.
    if (offset + uint64_t{length} > font.size()) continue;
    tables[tag] = Bytes(font.begin() + offset, font.begin() + offset + length);
  }
  // A font without glyf and loca, such as one with CFF outlines, gives an empty result, and main
  // then writes no cut.
  for (const char* tag : {"cmap", "maxp", "head", "loca", "glyf", "hhea", "hmtx"}) {
    if (!tables.contains(tag)) return {};
  }
  // The long form of loca stores byte offsets, the short form half of them: a stored 300 means
  // byte 600.
  const bool longForm = Get(tables["head"], 50, 2) != 0;
  const uint32_t numGlyphs = Get(tables["maxp"], 4, 2);
  auto location = [&](uint32_t i) {
    return longForm ? Get(tables["loca"], 4 * i, 4) : 2 * Get(tables["loca"], 2 * i, 2);
  };
  // Glyph 0 is kept whatever its size; a further glyph is kept while its end, location(kept + 1),
  // fits the budget. With ends at 400, 900 and 1600 and a budget of 1500, two glyphs stay.
  uint32_t kept = 1;
  while (kept < numGlyphs && location(kept + 1) <= glyfBudget) ++kept;
  Bytes& maxp = tables["maxp"];
  // The glyph count in maxp has to agree with the shortened loca, glyf and hmtx; it is stored high
  // byte first.
  maxp[4] = static_cast<uint8_t>(kept >> 8);
  maxp[5] = static_cast<uint8_t>(kept);
  // loca has one entry more than there are glyphs, the last being the end of the outlines. That
  // entry survives the cut, so location(kept) can still be read for the size of glyf.
  tables["loca"].resize((kept + 1) * (longForm ? 4 : 2));
  tables["glyf"].resize(location(kept));
  // hhea may not announce more full metrics than there are glyphs left.
  uint32_t metrics = std::min<uint32_t>(Get(tables["hhea"], 34, 2), kept);
  tables["hhea"][34] = static_cast<uint8_t>(metrics >> 8);
  tables["hhea"][35] = static_cast<uint8_t>(metrics);
  // A full metric takes 4 bytes, and each glyph after those has a side bearing of 2: ten glyphs
  // with four metrics need 16 + 12 = 28 bytes.
  tables["hmtx"].resize(4 * metrics + 2 * (kept - metrics));
  FontBuilder builder;
  for (const char* tag : {"cmap", "glyf", "head", "hhea", "hmtx", "kern", "loca", "maxp", "PCLT"}) {
    if (tables.contains(tag) && (std::string(tag) != "kern" || tables[tag].size() < 4096)) {
      builder.Add(tag, tables[tag]);
    }
  }
  return builder.Build();
}

// A variable font with every variation table: a tuple of each kind on the
// triangle, a varied composite offset, advances through a map, MVAR, avar
// and a kern of GPOS varied through GDEF.
Bytes VariableSeed(const Bytes& triangle, const Bytes& accent) {
  GlyphVariationSpec simple;
  simple.sharedPoints = std::vector<uint16_t>{0, 2};
  // The deltas have to match the points a tuple moves: two for the shared points 0 and 2, one for
  // point 4, and ten for the last tuple, which covers the six points of the triangle and the four
  // phantom points.
  simple.tuples = {{{}, 0, {}, {}, std::nullopt, false, {10, -20}, {5, 5}},
                   {{0.5}, -1, {0.0}, {1.0}, std::vector<uint16_t>{4}, false, {7}, {-7}},
                   {{-1.0}, -1, {}, {}, std::nullopt, true, std::vector<int16_t>(10, 300), std::vector<int16_t>(10, -2)}};
  GlyphVariationSpec composite;
  // Six deltas: one for each of the two components, then the four phantom points. The second entry
  // moves the second component.
  composite.tuples = {{{1.0}, -1, {}, {}, std::nullopt, true, {0, 40, 0, 0, 0, 0}, {0, -10, 0, 0, 0, 0}}};
  // HVAR, MVAR and GDEF all carry this store. Its two regions peak at either end of the axis, and
  // each of its three rows has a delta for both.
  const Bytes store = ItemVariationStoreBytes(1, {{{0, 1, 1}}, {{-1, -1, 0}}}, {{{0, 1}, {{0, 0}, {50, -30}, {-40, 10}}}});
  VariableFontParts parts;
  // The gvar entries below follow this order, so glyph 2 has no variation of its own. The HVAR map
  // has three entries for four glyphs; the last entry also serves glyph 3.
  parts.glyphs = {{}, triangle, triangle, accent};
  parts.tables = {{"avar", AvarTableBytes({{{-1, -1}, {0, 0}, {0.5, 0.7}, {1, 1}}})},
                  {"gvar", GvarTableBytes(1, {{1.0}}, {{}, GlyphVariationDataBytes(simple), {},
                                                       GlyphVariationDataBytes(composite)})},
                  {"HVAR", HvarTableBytes(store, DeltaSetIndexMapBytes({{0, 0}, {0, 1}, {0, 2}}))},
                  {"MVAR", MvarTableBytes({{"xhgt", 0, 1}}, store)},
                  {"GPOS", LayoutTable("kern", {{2, {PairPosFormat1({{1, {{2, -50}}}}, 0x0044)}}})},
                  {"GDEF", GdefTableBytes(store)}};
  return VariableFont(parts);
}

std::vector<Bytes> BuiltFonts() {
  // The first number is 1 for a point on the curve and 0 for one off it. The second contour ends
  // off the curve, so its last curve has to close at d.
  const OutlinePoint a{1, 0, 0}, b{0, 300, 700}, c{1, 600, 0}, d{1, 300, 200};
  Bytes triangle = SimpleGlyphFromContours({{a, b, c}, {d, {1, 350, 250}, {0, 250, 250}}}, {0, 0, 600, 700});
  // Repeated flags with short coordinates of both signs.
  Bytes packed = SimpleGlyphBytes({{0, 0, 100, 100}, {3, 7}, {0x01, 0x02},
                                   {0x37, 0x01, 0x06, 0x3F, 0x02, 0x01}, Bytes(16, 0x20)});
  Bytes accent = CompositeGlyphBytes({{0x0001, 1, 0, 0}, {0x0000, 2, 100, -5}}, {0, 0, 700, 800});
  // The scales are in 2.14 fixed point: 0x2000 is one half, the pair is 1 and -1 (a mirror image),
  // and the matrix 0, 1, 1, 0 swaps x and y.
  Bytes scaled = CompositeGlyphBytes({{0x0008, 1, 0, 0, {0x2000}}, {0x0040 | 0x0100, 2, 1, 1, {0x4000, -0x4000}},
                                      {0x0080, 3, -3, 3, {0, 0x4000, 0x4000, 0}}});
  // As glyph 5 of the list below, this composite names itself as its second component. In the
  // shorter GlyphFont list it is glyph 3, so its first component is the cycle and glyph 5 does not
  // exist.
  Bytes nested = CompositeGlyphBytes({{0x0000, 3, 10, 10}, {0x0000, 5, 0, 0}});
  std::vector<Bytes> glyphs = {{}, triangle, packed, accent, scaled, nested};
  GlyphTables shortForm = BuildGlyphTables(glyphs, 0);
  // format goes into head and must be the one t was built with, or loca would be read in the wrong
  // form. Three full metrics and three bearings make up the six glyphs.
  auto font = [&](const GlyphTables& t, int16_t format, bool kern) {
    FontBuilder builder;
    builder.Add("cmap", CmapTable({{3, 1, CmapFormat4Subtable(SampleSegments())},
                                   {0, 3, CmapFormat4Subtable({{65, 70, 65472, 0}, {65535, 65535, 1, 0}})}}))
        .Add("glyf", t.glyf).Add("head", HeadTableBytes(format, 1000)).Add("hhea", HheaTableBytes(3))
        .Add("hmtx", HmtxTableBytes({{500, 0}, {600, 10}, {700, -5}}, {1, 2, 3}))
        .Add("loca", t.loca).Add("maxp", MaxpTableBytes(static_cast<uint16_t>(glyphs.size())))
        .Add("PCLT", PcltTableBytes());
    if (kern) builder.Add("kern", KernTable({KernOtherSubtable(1, 12, 6), KernPairSubtable(5)}));
    return builder.Build();
  };
  // Kerning from GPOS (both formats, one behind an extension) and f-style
  // ligatures in GSUB.
  Bytes classes = PairPosFormat2({1, 2}, ClassDefFormat2({{2, 3, 1}}), ClassDefFormat1(1, {1, 2}), 2, 3,
                                 {-5, -10, -20, 0, 15, -25}, 0x0005, 0x0004);
  Bytes gpos = LayoutTable("kern", {{2, {PairPosFormat1({{1, {{2, -50}, {3, 7}}}})}},
                                    {9, {ExtensionSubtable(2, classes)}}});
  // The longer sequence stands first because the first match wins: glyphs 1 1 2 become 3, where
  // the shorter rule would take 1 1 and leave the 2.
  Bytes gsub = LayoutTable("liga", {{4, {LigatureSubstFormat1({{{1, 1, 2}, 3}, {{1, 1}, 2}, {{2, 3}, 1}})}}});
  return {SmallFont(), font(shortForm, 0, true), font(BuildGlyphTables(glyphs, 1), 1, false),
          GlyphFont({{}, triangle, accent, nested}, 1), SmallFont({{}, gpos, gsub}), VariableSeed(triangle, accent)};
}

// Fonts with CFF outlines: a name-keyed one whose glyphs use every
// operator group, subroutines, hint masks, flex and an accented character,
// and CID-keyed ones with two Font DICTs (FDSelect formats 0 and 3).
std::vector<Bytes> CffFonts() {
  CffContents named;
  named.globalSubrs = {CharString().Do({0, 40}, 5).Op(11), CharString().Do({-20, 0}, 5).Op(11)};
  // With so few subroutines the bias is 107, so operand -107 calls number 0 and -106 number 1. The
  // second subroutine here calls global subroutine 0, which nests a global call in a local one.
  named.localSubrs = {{CharString().Do({40, 0, 0, 40}, 5).Op(11), CharString().N(-107).Op(29).Op(11)}};
  // Names for glyphs 1 to 6; glyph 0 has none here. The accented glyph 4 finds its parts by
  // standard codes 66 (B) and 194 (acute), which these names put at glyphs 2 and 3, so the order
  // matters.
  named.charset = {34, 35, 125, 36, 37, 38};
  // An extra first operand, as the 600 of glyph 1, is the width. In glyph 2 the operands before
  // operator 19 are an implied vertical stem; that makes three hints, so one mask byte follows.
  // Operator 12 is an escape, completed by the Op after it.
  named.charStrings = {
      CharString().Op(14),
      CharString().Do({600, 0, 0}, 21).Do({250, 700, 250, -700}, 5).Do({-100, 200}, 21).Do({300}, 6).Op(14),
      CharString().Do({0, 20, 300, 20}, 18).Do({0, 30}, 19).Raw({0xc0}).Do({50, 0}, 21)
          .Do({100, 0, 50, 50, 0, 100, -50, 50, -100, 0}, 31).Do({100}, 7).Op(14),
      CharString().Do({200, 600}, 21).Do({50, 0, 0, 50}, 5).Op(14),
      CharString().Do({0, 0, 66, 194}, 14),
      CharString().Do({0, 0}, 21).Do({10, 5, 10, 5, 10, 0, 10, -5, 10, -5, 10, 0, 50}, 12).Op(35)
          .Do({10, 20, 5, 30, 40, 50, 60}, 12).Op(34).Do({-100, 0, 0, 40}, 5).Op(14),
      CharString().Do({10, 10}, 21).N(-107).Op(10).N(-106).Op(10).Do({5, 10, 20, 30, 40}, 27)
          .Do({5, 10, 20, 30, 40}, 26).Do({10, 20, 30, 40, 7}, 30).Do({10, 0, 10, 10, 0, 10, 0, 50}, 24)
          .Do({50, 0, 0, 10, 10, 0, 10, 10, 0, 10}, 25).Fixed(0.5).Fixed(-10.25).Op(5).Op(14),
  };
  std::vector<Bytes> fonts = {CffFontFile(named)};
  for (int format : {0, 3}) {
    CffContents cid;
    cid.cidKeyed = true;
    cid.fdSelectFormat = format;
    // Each Font DICT has its own subroutine 0, so the one charstring in calls draws different
    // lines depending on the DICT that fdSelect gives its glyph.
    cid.localSubrs = {{CharString().Do({100, 0, 0, 100}, 5).Op(11)}, {CharString().Do({0, 50, 50, 0}, 8 - 3).Op(11)}};
    CharString calls;
    calls.Do({0, 0}, 21).N(-107).Op(10).Op(14);
    cid.charStrings = {CharString().Op(14), calls, calls, calls, calls};
    // One entry for each of the five glyphs; in format 3 they form the ranges 0-1, 2-3 and 4.
    cid.fdSelect = {0, 0, 1, 1, 0};
    fonts.push_back(CffFontFile(cid));
  }
  return fonts;
}

// The tables of every kind the font has, each in the folder of its target.
void SaveTables(const std::filesystem::path& root, const std::string& name, const Bytes& font) {
  using korvel::fuzz::TableKind;
  // The folder names must be among those main creates, since Save cannot write into a missing one.
  const std::pair<TableKind, const char*> kinds[] = {
      {TableKind::kGpos, "gpos"}, {TableKind::kGsub, "gsub"}, {TableKind::kCff, "cff"}, {TableKind::kCmap12, "cmap12"}};
  for (const auto& [kind, folder] : kinds) {
    const Bytes table = korvel::fuzz::TableOf(kind, font);
    if (!table.empty()) Save(root / folder / name, table);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_seeds <seed root> [real font ...]\n");
    return 2;
  }
  const std::filesystem::path root = argv[1], fonts = root / "font", lists = root / "list";
  for (const char* folder : {"font", "list", "gpos", "gsub", "cff", "cmap12"}) {
    std::filesystem::create_directories(root / folder);
  }
  int n = 0;
  for (const Bytes& font : BuiltFonts()) {
    const std::string name = "built-" + std::to_string(++n) + ".ttf";
    Save(fonts / name, font);
    SaveTables(root, name, font);
  }
  // n runs on from the six fonts above, so these are built-7 to built-9.
  for (const Bytes& font : CffFonts()) {
    const std::string name = "built-" + std::to_string(++n) + ".otf";
    Save(fonts / name, font);
    SaveTables(root, name, font);
  }
  // The hostile fonts give their tables alone; none is saved whole in font/.
  for (const korvel::test::HostileFont& f : korvel::test::HostileFonts()) SaveTables(root, "hostile-" + f.name, f.font);
  // First and last code, then the glyph of the first: in the first list 0x41 gives 1 + 0x21 = 34.
  // The second list is out of order and overlaps at 0x41 to 0x45; the third spans all of Unicode,
  // far more than 16-bit glyph numbers hold, and then repeats 0x61.
  const std::vector<CmapGroupSpec> groups[] = {
      {{0x20, 0x7E, 1}, {0xA0, 0xFF, 96}, {0x2013, 0x2014, 200}},
      {{0x41, 0x5A, 30}, {0x30, 0x45, 5}, {0x1F600, 0x1F64F, 2}},
      {{0, 0x10FFFF, 1}, {0x61, 0x61, 3}},
  };
  n = 0;
  for (const auto& g : groups) Save(root / "cmap12" / ("built-" + std::to_string(++n)), CmapFormat12Subtable(g));
  for (int k = 2; k < argc; ++k) {
    std::ifstream in(argv[k], std::ios::binary);
    // A file that cannot be opened reads as empty bytes, from which CutFont also returns nothing.
    Bytes real((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string stem = std::filesystem::path(argv[k]).stem().string();
    SaveTables(root, stem, real);
    // The path as typed decides: a font named by a path without this part gives tables and cuts
    // but is not saved whole.
    if (std::string(argv[k]).find("tests/corpus/") != std::string::npos) Save(fonts / ("corpus-" + stem), real);
    for (size_t budget : {1500, 6000}) {
      Bytes cut = CutFont(real, budget);
      // The argument's position keeps the names of the cuts apart: the first real font gives
      // cut-2-1500.ttf and cut-2-6000.ttf.
      if (!cut.empty()) Save(fonts / ("cut-" + std::to_string(k) + "-" + std::to_string(budget) + ".ttf"), cut);
    }
  }
  // Besides plain pairs, the lists hold a code above 255, lines with one word, an empty line, a
  // lone backquote and all three kinds of line end. Binary mode below writes them unchanged.
  const char* texts[] = {
      "65 65\n66 66\n67 67\n",
      ";; comment\n`A $41\n`B $0042 B\n300 67\n",
      "65\n\n66 66\n",
      "1 $FFFF\r\n2 %1000001\r3 $41 x\n; 66\n",
      "65  65\n`\n0 0\n255 $FFFE\n",
  };
  n = 0;
  for (const char* text : texts) {
    std::ofstream(lists / ("list-" + std::to_string(++n) + ".ttc"), std::ios::binary) << text;
  }
  return 0;
}
