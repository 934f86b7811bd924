// Variable fonts at an instance: normalisation with avar, gvar's tuples
// (shared and private points, intermediate regions, inferred deltas),
// composite offsets, advances from HVAR or the phantom points, MVAR, the
// kerning of GPOS VariationIndex tables, and the refusals of -AXIS and
// -INSTANCE.
#include <gtest/gtest.h>

#include <tuple>

#include "driver/run.h"
#include "font/glyf/glyph_builder.h"
#include "font/glyph_face.h"
#include "font/layout/gpos.h"
#include "font/variations/instance.h"
#include "font/variations/instance_metrics.h"
#include "font/variations/normalise.h"
#include "support/glyph_tables.h"
#include "support/layout_tables.h"
#include "support/run_program.h"
#include "support/small_font.h"
#include "support/variation_tables.h"

namespace korvel {
namespace {

using test::Bytes;
using test::GlyphVariationSpec;
using test::TupleSpec;
using test::VariableFontParts;
using Points = std::vector<std::pair<int, int>>;

OutlinePoint On(int16_t x, int16_t y) { return {1, x, y}; }

// A square of four points, (0, 0) to (100, 100).
Bytes Square() { return test::SimpleGlyphFromContours({{On(0, 0), On(0, 100), On(100, 100), On(100, 0)}}, {0, 0, 100, 100}); }

// A flat contour of four points along x, for inferred deltas.
Bytes Line() {
  return test::SimpleGlyphFromContours({{On(0, 0), On(100, 0), On(200, 0), On(300, 0)}}, {0, 0, 300, 0});
}

InstanceRequest Axes(const std::string& settings) {
  InstanceRequest request;
  request.axesGiven = true;
  request.axes = ParseAxisSettings(settings);
  return request;
}

struct Loaded {
  LoadedFont font;
  std::string transcript;
};

Loaded Load(const Bytes& file, const InstanceRequest& request) {
  Loaded loaded;
  loaded.font.fileName = "var.ttf";
  loaded.font.bytes = file;
  BufferConsole console;
  LoadRequest load;
  load.instance = request;
  ReadFontTables(loaded.font, console, load);
  loaded.transcript = console.text();
  return loaded;
}

Points PointsOf(const LoadedFont& font, uint16_t glyph) {
  Points points;
  for (const OutlinePoint& p : GlyphBuilder(font).Build(glyph).points) points.emplace_back(p.x, p.y);
  return points;
}

// A font whose glyph 1 varies by the data given, read at wght = value.
Points VariedPoints(const Bytes& glyph, const GlyphVariationSpec& variations, const std::string& wght,
                    const std::vector<std::vector<double>>& shared = {}) {
  VariableFontParts parts;
  parts.glyphs = {{}, glyph};
  parts.tables = {{"gvar", test::GvarTableBytes(1, shared, {{}, test::GlyphVariationDataBytes(variations)})}};
  return PointsOf(Load(test::VariableFont(parts), Axes("wght=" + wght)).font, 1);
}

TEST(Normalisation, DefaultMinimumMaximumThenAvarRoundedToF2Dot14) {
  const VariationAxis axis{{'w', 'g', 'h', 't'}, 100 << 16, 400 << 16, 900 << 16, 0, 0};
  const std::vector<AxisValueMap> avar = {{-16384, -16384}, {0, 0}, {8192, 13107}, {16384, 16384}};
  struct Case {
    double user;
    bool mapped;
    int16_t expected;
  } cases[] = {
      {100, false, -16384}, {250, false, -8192}, {400, false, 0},     {700, false, 9830},  // 0.6, rounded
      {900, false, 16384},  {1000, false, 16384}, {50, false, -16384},                      // clamped
      {650, true, 13107},   {525, true, 6554},    {900, true, 16384},  {250, true, -8192},  // through avar
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormaliseAxisValue(axis, static_cast<int32_t>(c.user * 65536), c.mapped ? &avar : nullptr), c.expected)
        << c.user << (c.mapped ? " with avar" : "");
  }
  // Outside the map's points, a value moves with the nearest point.
  EXPECT_EQ(MapThroughSegments(-100, {{0, 50}, {8192, 8192}}), -50);
  EXPECT_EQ(MapThroughSegments(10000, {{0, 0}, {8192, 9000}}), 10808);
  EXPECT_EQ(MapThroughSegments(100, {{0, 50}, {8192, 8192}}), 149);  // 50 + 100 x 8142 / 8192
}

TEST(Normalisation, AvarTableOfTheFontIsApplied) {
  VariableFontParts parts;
  parts.glyphs = {{}, Line()};
  parts.tables = {{"avar", test::AvarTableBytes({{{-1, -1}, {0, 0}, {0.5, 0.8}, {1, 1}}})},
                  {"gvar", test::GvarTableBytes(1, {}, {{}, test::GlyphVariationDataBytes(
                                                                {std::nullopt, {{{1.0}, -1, {}, {}, std::nullopt, false,
                                                                                 {100, 100, 100, 100, 0, 0, 0, 0},
                                                                                 {0, 0, 0, 0, 0, 0, 0, 0}}}})})}};
  Loaded loaded = Load(test::VariableFont(parts), Axes("wght=650"));
  EXPECT_EQ(loaded.font.variations.normalised, std::vector<int16_t>{13107});
  EXPECT_NE(loaded.transcript.find("avar...done."), std::string::npos);
  EXPECT_EQ(PointsOf(loaded.font, 1), (Points{{80, 0}, {180, 0}, {280, 0}, {380, 0}}));  // 100 x 0.8
}

TEST(GlyphVariations, SharedAndPrivatePointSetsAndTuplesThatDoNotApply) {
  // Tuple 1 (shared peak +1) moves the shared points 0 and 2 and, inferred,
  // 1 and 3; tuple 2 (embedded peak +1) its private point 1 and with it the
  // contour; tuple 3 (peak -1, the shared points) applies below the default
  // only.
  GlyphVariationSpec variations;
  variations.sharedPoints = std::vector<uint16_t>{0, 2};
  variations.tuples = {
      {{}, 0, {}, {}, std::nullopt, false, {10, 30}, {20, 40}},
      {{1.0}, -1, {}, {}, std::vector<uint16_t>{1}, false, {5}, {-5}},
      {{-1.0}, -1, {}, {}, std::nullopt, false, {999, 999}, {999, 999}},
  };
  // Square: points 0 (0,0), 1 (0,100), 2 (100,100), 3 (100,0). At 650 the
  // scalar is 0.5.
  EXPECT_EQ(VariedPoints(Square(), variations, "900", {{1.0}}),
            (Points{{15, 15}, {15, 135}, {135, 135}, {135, 15}}));
  // At half, every coordinate ends on a half, rounded up as FreeType does.
  EXPECT_EQ(VariedPoints(Square(), variations, "650", {{1.0}}),
            (Points{{8, 8}, {8, 118}, {118, 118}, {118, 8}}));
  EXPECT_EQ(VariedPoints(Square(), variations, "400", {{1.0}}), (Points{{0, 0}, {0, 100}, {100, 100}, {100, 0}}));
  EXPECT_EQ(VariedPoints(Square(), variations, "100", {{1.0}}),
            (Points{{999, 999}, {999, 1099}, {1099, 1099}, {1099, 999}}));
}

TEST(GlyphVariations, IntermediateRegionRisesAndFallsWithinItsStartAndEnd) {
  GlyphVariationSpec variations;
  variations.tuples = {{{0.5}, -1, {0.0}, {1.0}, std::nullopt, true, {40, 40, 40, 40, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}}};
  const struct {
    const char* wght;
    int dx;
  } cases[] = {{"650", 40}, {"525", 20}, {"775", 20}, {"900", 0}, {"400", 0}, {"100", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(VariedPoints(Line(), variations, c.wght)[0], std::make_pair(c.dx, 0)) << "wght " << c.wght;
  }
}

TEST(GlyphVariations, UntouchedPointsInferredBetweenTwoTouchedOnesOrShiftedWithOne) {
  // Line: x = 0, 100, 200, 300, y = 0. Points 0 and 2 move by 0 and 20 in
  // x: point 1 lies between them (10), point 3 beyond the larger (20). In
  // y they stand at one coordinate and move apart (10, 30): the others get
  // no delta.
  GlyphVariationSpec two;
  two.tuples = {{{1.0}, -1, {}, {}, std::vector<uint16_t>{0, 2}, false, {0, 20}, {10, 30}}};
  EXPECT_EQ(VariedPoints(Line(), two, "900"), (Points{{0, 10}, {110, 0}, {220, 30}, {320, 0}}));
  // One touched point moves its whole contour.
  GlyphVariationSpec one;
  one.tuples = {{{1.0}, -1, {}, {}, std::vector<uint16_t>{2}, false, {7}, {-3}}};
  EXPECT_EQ(VariedPoints(Line(), one, "900"), (Points{{7, -3}, {107, -3}, {207, -3}, {307, -3}}));
  // A second contour without touched points stays.
  Bytes twoContours = test::SimpleGlyphFromContours({{On(0, 0), On(100, 0)}, {On(0, 50), On(100, 50)}});
  EXPECT_EQ(VariedPoints(twoContours, one = {std::nullopt, {{{1.0}, -1, {}, {}, std::vector<uint16_t>{0}, false, {7}, {0}}}}, "900"),
            (Points{{7, 0}, {107, 0}, {0, 50}, {100, 50}}));
}

TEST(GlyphVariations, CompositeOffsetVariesAndItsPartVariesToo) {
  VariableFontParts parts;
  parts.glyphs = {{}, Square(), test::CompositeGlyphBytes({{0x0002, 1, 50, 0}}, {50, 0, 150, 100})};
  GlyphVariationSpec square, composite;
  square.tuples = {{{1.0}, -1, {}, {}, std::vector<uint16_t>{2}, false, {10}, {0}}};  // the whole square shifts
  composite.tuples = {{{1.0}, -1, {}, {}, std::nullopt, true, {30, 0, 0, 0, 0}, {-20, 0, 0, 0, 0}}};
  parts.tables = {{"gvar", test::GvarTableBytes(1, {}, {{}, test::GlyphVariationDataBytes(square),
                                                        test::GlyphVariationDataBytes(composite)})}};
  Loaded loaded = Load(test::VariableFont(parts), Axes("wght=900"));
  EXPECT_EQ(PointsOf(loaded.font, 2), (Points{{90, -20}, {90, 80}, {190, 80}, {190, -20}}));
  EXPECT_EQ(GlyphFace(loaded.font).Box(2), (GlyphBox{90, -20, 190, 80}));  // not the header's
}

// A store of one region (wght peak +1) whose rows give each item its delta.
Bytes StoreOf(const std::vector<int16_t>& deltas) {
  std::vector<std::vector<int16_t>> rows;
  for (int16_t d : deltas) rows.push_back({d});
  return test::ItemVariationStoreBytes(1, {{{0, 1, 1}}}, {{{0}, rows}});
}

TEST(Advances, HvarWithAndWithoutAnIndexMapAndPhantomPointsWithoutHvar) {
  const Bytes square = Square();
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, Bytes>> tables;
    std::string wght;
    uint16_t advance;
    int16_t lsb;
  };
  GlyphVariationSpec phantoms;  // the square moves by 20, its origin by 10 and its advance point by 110
  phantoms.tuples = {{{1.0}, -1, {}, {}, std::nullopt, true, {20, 20, 20, 20, 10, 110, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}}};
  const Bytes gvar = test::GvarTableBytes(1, {}, {{}, test::GlyphVariationDataBytes(phantoms)});
  const Case cases[] = {
      {"HVAR by glyph index", {{"HVAR", test::HvarTableBytes(StoreOf({0, -300}))}}, "900", 700, 0},
      {"HVAR at half", {{"HVAR", test::HvarTableBytes(StoreOf({0, -301}))}}, "650", 850, 0},  // -150.5 rounds up
      {"HVAR through a map", {{"HVAR", test::HvarTableBytes(StoreOf({0, 55, 77}), test::DeltaSetIndexMapBytes({{0, 0}, {0, 2}}))}}, "900", 1077, 0},
      {"HVAR map past its end", {{"HVAR", test::HvarTableBytes(StoreOf({0, 55, 77}), test::DeltaSetIndexMapBytes({{0, 1}}))}}, "900", 1055, 0},
      // With HVAR the phantom points stay: the outline moves, its origin not.
      {"HVAR beside gvar", {{"HVAR", test::HvarTableBytes(StoreOf({0, 5}))}, {"gvar", gvar}}, "900", 1005, 20},
      {"phantom points", {{"gvar", gvar}}, "900", 1100, 10},
      {"phantom points at half", {{"gvar", gvar}}, "650", 1050, 5},
      {"no variation data", {}, "900", 1000, 0},
  };
  for (const Case& c : cases) {
    VariableFontParts parts;
    parts.glyphs = {{}, square};
    parts.tables = c.tables;
    Loaded loaded = Load(test::VariableFont(parts), Axes("wght=" + c.wght));
    const HorMetric metric = GlyphFace(loaded.font).Metric(1);
    EXPECT_EQ(metric.advanceWidth, c.advance) << c.what;
    EXPECT_EQ(metric.lsb, c.lsb) << c.what;
  }
}

TEST(Mvar, MetricDeltaByTag) {
  VariableFontParts parts;
  parts.glyphs = {{}, Square()};
  parts.tables = {{"MVAR", test::MvarTableBytes({{"cpht", 0, 0}, {"xhgt", 0, 1}}, StoreOf({12, -40}))}};
  Loaded loaded = Load(test::VariableFont(parts), Axes("wght=650"));
  InstanceMetrics metrics(loaded.font);
  EXPECT_EQ(metrics.MetricDelta("xhgt"), -20);
  EXPECT_EQ(metrics.MetricDelta("cpht"), 6);
  EXPECT_EQ(metrics.MetricDelta("hasc"), 0);
}

// A text font's slant at an instance is the slnt axis's value, as an
// instancer writes it into post; other axes leave the font's own angle.
TEST(TextFacts, TheItalicAngleOfAnInstanceIsItsSlntValue) {
  VariableFontParts parts;
  parts.glyphs = {{}, Square()};
  parts.axes = {{"wght", 100, 400, 900}, {"slnt", -10, 0, 0}};
  parts.instances = {{256, {400, 0}}, {257, {400, -10}}};
  parts.names = {{256, "Regular"}, {257, "Italic"}};
  const Bytes file = test::VariableFont(parts);
  const struct {
    std::string axes;
    int32_t angle;  // 16.16 degrees
  } cases[] = {{"slnt=-10", -10 * 65536}, {"slnt=-2.5", -163840}, {"wght=700", 0}, {"slnt=4", 0}};
  for (const auto& c : cases) {
    Loaded loaded = Load(file, Axes(c.axes));
    EXPECT_EQ(GlyphFace(loaded.font).ItalicAngle(), c.angle) << c.axes;
  }
  EXPECT_EQ(GlyphFace(Load(file, {}).font).ItalicAngle(), 0);
}

// A PairPos format 1 subtable kerning glyph 1 before glyph 2 by xAdvance,
// its XAdvDevice a VariationIndex table naming item (0, 0), which lies, as
// device offsets of a pair set count, from the pair set on.
Bytes PairPosWithDevice(int16_t xAdvance) {
  test::BigEndian t;
  const Bytes coverage = test::CoverageFormat1({1});
  // header, one pair set offset -> the set at 12: count, second glyph, XAdvance, XAdvDevice
  t.U16(1).U16(0).U16(0x0044).U16(0).U16(1).U16(12);
  t.U16(1).U16(2).S16(xAdvance).U16(8);  // the device at 12 + 8
  t.U16(0).U16(0).U16(0x8000);
  const uint16_t coverageAt = static_cast<uint16_t>(t.size());
  t.Append(coverage);
  Bytes bytes = t;
  bytes[2] = static_cast<uint8_t>(coverageAt >> 8);
  bytes[3] = static_cast<uint8_t>(coverageAt);
  return bytes;
}

TEST(Kerning, VariationIndexChangesThePairAtTheInstanceOnly) {
  VariableFontParts parts;
  parts.glyphs = {{}, Square(), Square()};
  parts.tables = {{"GPOS", test::LayoutTable("kern", {{2, {PairPosWithDevice(-100)}}})},
                  {"GDEF", test::GdefTableBytes(StoreOf({-41}))}};
  const Bytes file = test::VariableFont(parts);
  const struct {
    std::string wght;
    int32_t kern;
  } cases[] = {{"900", -141}, {"650", -121}, {"400", -100}};  // -20.5 rounds away from zero
  for (const auto& c : cases) {
    Loaded loaded = Load(file, Axes("wght=" + c.wght));
    const std::vector<GlyphPairKern> kerns = GposPairKerns(loaded.font, {1, 2});
    ASSERT_EQ(kerns.size(), 1u) << c.wght;
    EXPECT_EQ(kerns[0].value, c.kern) << c.wght;
  }
  Loaded plain = Load(file, {});
  EXPECT_EQ(GposPairKerns(plain.font, {1, 2})[0].value, -100);
  EXPECT_EQ(plain.transcript.find("GDEF..."), std::string::npos);
}

TEST(Transcript, VariationStepsAndTheInstanceLineOnlyWhenAnInstanceIsAsked) {
  VariableFontParts parts;
  parts.glyphs = {{}, Square()};
  parts.tables = {{"gvar", test::GvarTableBytes(1, {}, {{}, {}})}, {"HVAR", test::HvarTableBytes(StoreOf({0, 0}))}};
  const Bytes file = test::VariableFont(parts);
  const std::string asked = Load(file, Axes("wght=700")).transcript;
  for (const char* line : {"fvar... (1 axis, 3 instances) done.\ngvar... (2 glyphs) done.\n", "HVAR...done.\n",
                           "\n\nInstance: wght 700.\nFont loaded, 2 glyphs.\n"}) {
    EXPECT_NE(asked.find(line), std::string::npos) << line << " in\n" << asked;
  }
  const std::string plain = Load(file, {}).transcript;
  for (const char* word : {"fvar...", "gvar...", "HVAR...", "Instance"}) {
    EXPECT_EQ(plain.find(word), std::string::npos) << word;
  }
}

TEST(Instances, ByNameThenAxesWithTheirRefusalsAndTheClampWarning) {
  VariableFontParts parts;
  parts.glyphs = {{}, Square()};
  parts.axes = {{"wght", 100, 400, 900}, {"slnt", -10, 0, 0}};
  parts.instances = {{256, {100, 0}}, {257, {800, -10}}};
  parts.names = {{256, "Thin"}, {257, "Extra Bold Italic"}};
  test::TempDir dir;
  dir.Write("var.ttf", test::VariableFont(parts));
  dir.Write("plain.ttf", test::SmallFont());
  dir.Write("list.ttc", std::string("65 $41\n"));
  const struct {
    std::vector<std::string> words;
    std::string line;
    int status;
  } cases[] = {
      {{"-INSTANCE", "extrabold ITALIC"}, "Instance: wght 800, slnt -10.", 0},
      {{"-INSTANCE", "Thin", "-AXIS", "slnt=-5"}, "Instance: wght 100, slnt -5.", 0},
      {{"-AXIS", "wght=1000,slnt=-2.5"}, "WARNING: axis wght value 1000 is outside 100 to 900; 900 is used.\n"
                                          "Instance: wght 900, slnt -2.5.", 0},
      {{"-AXIS", "slnt=3"}, "WARNING: axis slnt value 3 is outside -10 to 0; 0 is used.", 0},
      {{"-INSTANCE", "Heavy"}, "ERROR: font file var.ttf has no instance Heavy; it has Thin, Extra Bold Italic!", 1},
      {{"-AXIS", "wdth=90"}, "ERROR: font file var.ttf has no axis wdth!", 1},
      {{"-AXIS", "wght=bold"}, "ERROR: invalid axis setting wght=bold!", 1},
      {{"-AXIS", "wght"}, "ERROR: invalid axis setting wght!", 1},
      {{"-AXIS", "wght=500,"}, "ERROR: invalid axis setting !", 1},
      {{"-AXIS", "weight=500"}, "ERROR: invalid axis setting weight=500!", 1},
      {{"-AXIS", "wght=5e2"}, "ERROR: invalid axis setting wght=5e2!", 1},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = {"korvel", "var.ttf", "out.mf", "-TTC", "list.ttc"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    test::ProgramResult run = test::RunProgram(words, dir.path());
    EXPECT_EQ(run.status, c.status) << c.line << "\n" << run.output;
    EXPECT_NE(run.output.find(c.line + "\n"), std::string::npos) << run.output;
    EXPECT_EQ(dir.Exists("out.mf"), c.status == 0) << c.line;
    std::remove(dir.Path("out.mf").c_str());
  }
  test::ProgramResult plain = test::RunProgram({"korvel", "plain.ttf", "out.mf", "-TTC", "list.ttc", "-INSTANCE", "Bold"},
                                               dir.path());
  EXPECT_EQ(plain.status, 1);
  EXPECT_NE(plain.output.find("ERROR: font file plain.ttf is not a variable font!\n"), std::string::npos) << plain.output;
  EXPECT_EQ(plain.output.find("fvar..."), std::string::npos);
  EXPECT_FALSE(dir.Exists("out.mf"));
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

// The variation data of glyph 1 of a font of one square: a tuple whose
// deltas the data holds, cut by `cut` bytes, or naming a shared tuple the
// table lacks.
Bytes DamagedFont(size_t cut, int sharedIndex) {
  GlyphVariationSpec variations;
  variations.tuples = {{{1.0}, sharedIndex, {}, {}, std::nullopt, true, {9, 9, 9, 9, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}}};
  Bytes data = test::GlyphVariationDataBytes(variations);
  data.resize(data.size() - cut);
  VariableFontParts parts;
  parts.glyphs = {{}, Square()};
  parts.tables = {{"gvar", test::GvarTableBytes(1, {}, {{}, data})}};
  return test::VariableFont(parts);
}

TEST(DamagedVariations, ReadPastTheirDataOnlyWhenAnInstanceIsAsked) {
  test::TempDir dir;
  dir.Write("list.ttc", std::string("65 $41\n"));
  const struct {
    const char* what;
    Bytes font;
  } cases[] = {{"deltas cut short", DamagedFont(3, -1)}, {"a shared tuple the table lacks", DamagedFont(0, 5)}};
  for (const auto& c : cases) {
    dir.Write("var.ttf", c.font);
    test::ProgramResult asked =
        test::RunProgram({"korvel", "var.ttf", "out.mf", "-TTC", "list.ttc", "-AXIS", "wght=900"}, dir.path());
    EXPECT_EQ(asked.status, 100) << c.what << "\n" << asked.output;
    EXPECT_NE(asked.output.find("in table gvar, glyph 1"), std::string::npos) << c.what << "\n" << asked.output;
    EXPECT_FALSE(dir.Exists("out.mf")) << c.what;
    test::ProgramResult plain = test::RunProgram({"korvel", "var.ttf", "out.mf", "-TTC", "list.ttc"}, dir.path());
    EXPECT_EQ(plain.status, 0) << c.what << "\n" << plain.output;
    std::remove(dir.Path("out.mf").c_str());
  }
}

// Glyphs of 65535 points, all at the origin but the last, in a few hundred
// bytes of flags.
Bytes ManyPointGlyph() {
  test::SimpleGlyphData g;
  g.box = {0, 0, 0, 100};
  g.endPts = {65534};
  for (int k = 0; k < 255; ++k) g.flags.insert(g.flags.end(), {0x39, 255});  // on curve, same x and y, repeated
  g.flags.insert(g.flags.end(), {0x39, 253, 0x13});  // ...and the last point 100 up
  g.coordinates = {100};
  return test::SimpleGlyphBytes(g);
}

TEST(HostileVariations, BoundedInWorkAndMemory) {
  // gvar: 4095 one-point tuples on each of three 65535-point glyphs, each
  // shifting the whole contour: 800 million steps without a budget.
  GlyphVariationSpec shifts;
  for (int t = 0; t < 4095; ++t) shifts.tuples.push_back({{1.0}, -1, {}, {}, std::vector<uint16_t>{0}, false, {1}, {0}});
  const Bytes tuples = test::GlyphVariationDataBytes(shifts);
  VariableFontParts steps;
  steps.glyphs = {{}, ManyPointGlyph(), ManyPointGlyph(), ManyPointGlyph()};
  steps.tables = {{"gvar", test::GvarTableBytes(1, {}, {{}, tuples, tuples, tuples})}};

  // HVAR: 65535 item variation data offsets naming one subtable of 65535
  // regions, each glyph's advance through another of them.
  test::BigEndian store;
  store.U16(1).U32(8 + 4 * 65535).U16(65535);
  const uint32_t dataAt = 8 + 4 * 65535 + 4 + 6;
  for (int k = 0; k < 65535; ++k) store.U32(dataAt);
  store.U16(1).U16(1).S16(0).S16(16384).S16(16384);  // one region
  store.U16(1).U16(0).U16(65535);
  for (int k = 0; k < 65535; ++k) store.U16(0);
  for (int k = 0; k < 65535; ++k) store.U8(k == 0 ? 7 : 0);
  VariableFontParts advances;
  advances.glyphs = {{}, Square(), Square(), Square()};
  advances.tables = {{"HVAR", test::HvarTableBytes(store, test::DeltaSetIndexMapBytes({{0, 0}, {1, 0}, {2, 0}, {3, 0}}))}};

  // fvar: 65535 instances naming one long name.
  VariableFontParts names;
  names.glyphs = {{}, Square()};
  names.instances.assign(65535, {256, {400}});
  names.names = {{256, std::string(30000, 'N')}};

  test::TempDir dir;
  dir.Write("list.ttc", std::string("65 $41\n66 $42\n67 $43\n"));
  const struct {
    const char* what;
    Bytes font;
    std::vector<std::string> words;
    int status;
    const char* line;
  } cases[] = {
      {"gvar steps", test::VariableFont(steps), {"-AXIS", "wght=900"}, 1, "ERROR: glyph 1 in font file var.ttf is too complex to convert!"},
      {"HVAR regions", test::VariableFont(advances), {"-AXIS", "wght=900"}, 0, "Instance: wght 900."},
      {"fvar names", test::VariableFont(names), {"-INSTANCE", "Bold"}, 1, "ERROR: font file var.ttf has no instance Bold; it has NNN"},
  };
  for (const auto& c : cases) {
    dir.Write("var.ttf", c.font);
    std::vector<std::string> words = {"korvel", "var.ttf", "out.mf", "-TTC", "list.ttc"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    test::RunOptions options;
#if !defined(__SANITIZE_ADDRESS__)
    options.addressSpaceLimit = uint64_t{256} << 20;
#endif
    test::ProgramResult run = test::RunProgram(words, dir.path(), options);
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.output.substr(0, 2000);
    EXPECT_NE(run.output.find(c.line), std::string::npos) << c.what << "\n" << run.output.substr(0, 2000);
    std::remove(dir.Path("out.mf").c_str());
  }
}

}  // namespace
}  // namespace korvel
