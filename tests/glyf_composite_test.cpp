// Composite glyphs: component records and their transforms, assembly in
// passes, cycles and sums that do not fit, runs shared between composites.
#include "font/sfnt/load_sequence.h"
#include "font/glyf/composite_glyph.h"
#include "font/glyf/glyph_builder.h"
#include "font/glyf/quadratic_walk.h"
#include "font/glyf/simple_glyph.h"
#include "font/glyph_face.h"

#include <gtest/gtest.h>

#include <random>

#include "support/fatal_number.h"

#include "font/tables/metrics.h"
#include "font/sfnt/table_directory.h"
#include "support/font_builder.h"
#include "support/glyf_fixtures.h"
#include "support/glyph_tables.h"
#include "support/hostile_fonts.h"
#include "support/read_table.h"
#include "system/console.h"

namespace korvel {
namespace {

using test::BigEndian;
using test::Box;
using test::Bytes;
using test::ComponentData;
using test::FontBuilder;
using test::LoadGlyphs;

using test::GlyfLastFont;
using test::kAccent;
using test::kBase;
using test::LoadError;
using test::Off;
using test::On;
using test::RunLength;

TEST(GlyphOutlines, ComponentArgumentsAndScaleForms) {
  struct Case {
    uint16_t flags;
    int32_t arg1, arg2;
    std::vector<int16_t> scales;
    GlyphComponent expected;
    Transform transform;  // as the scales give it
  } cases[] = {
      {0x0000, 0xFB, 0x05, {}, {0x0000, 0, -5, 5}, {}},
      {0x0001, -300, 1000, {}, {0x0001, 0, -300, 1000}, {}},
      {0x0008, 1, 2, {0x2000}, {0x0008, 0, 1, 2}, {false, 0x2000, 0, 0, 0x2000}},
      {0x0040, 1, 2, {0x2000, -0x4000}, {0x0040, 0, 1, 2}, {false, 0x2000, 0, 0, -0x4000}},
      {0x0080, 1, 2, {1, 2, 3, 4}, {0x0080, 0, 1, 2}, {false, 1, 2, 3, 4}},
      // Only the first scale form found counts; the other values are not consumed.
      {0x0088, 1, 2, {7}, {0x0088, 0, 1, 2}, {false, 7, 0, 0, 7}},
      {0x00C0, 1, 2, {5, 6}, {0x00C0, 0, 1, 2}, {false, 5, 0, 0, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags);
    // A second record after this one shows where this one ended.
    Bytes composite = test::CompositeGlyphBytes(
        {{c.flags, 0, c.arg1, c.arg2, c.scales}, {0x0001, 0, 0x1234, -2}});
    LoadedFont font = LoadGlyphs(GlyfLastFont({test::SimpleGlyphFromContours(kAccent), composite}));
    const GlyphOutline& glyph = font.glyphs[1];
    ASSERT_TRUE(glyph.composite);
    ASSERT_EQ(RunLength(font, glyph), 2u);
    const GlyphComponent& got = font.components[glyph.firstComponent];
    EXPECT_EQ(got.flags, c.expected.flags | 0x0020);
    EXPECT_EQ(got.dx, c.expected.dx);
    EXPECT_EQ(got.dy, c.expected.dy);
    const Transform transform = TransformOf(font, glyph.firstComponent);
    EXPECT_EQ(transform.identity, c.transform.identity);
    EXPECT_EQ(transform.xScale, c.transform.xScale);
    EXPECT_EQ(transform.scale01, c.transform.scale01);
    EXPECT_EQ(transform.scale10, c.transform.scale10);
    EXPECT_EQ(transform.yScale, c.transform.yScale);
    EXPECT_TRUE(TransformOf(font, glyph.firstComponent + 1).identity);
    const GlyphComponent& next = font.components[glyph.firstComponent + 1];
    EXPECT_EQ(next.flags, 0x0001);
    EXPECT_EQ(next.dx, 0x1234);
    EXPECT_EQ(next.dy, -2);
  }
  // Each record of a run finds its own scales among those of the font's
  // other records, which are kept apart.
  Bytes first = test::CompositeGlyphBytes({{0x0008, 0, 0, 0, {0x1000}}});
  Bytes mixed = test::CompositeGlyphBytes(
      {{0x0000, 0, 1, 1}, {0x0040, 0, 2, 2, {0x2000, 0x3000}}, {0x0000, 0, 3, 3}, {0x0008, 0, 4, 4, {-0x4000}}});
  LoadedFont font = LoadGlyphs(GlyfLastFont({test::SimpleGlyphFromContours(kAccent), first, mixed}));
  const uint32_t k = font.glyphs[2].firstComponent;
  EXPECT_EQ(TransformOf(font, font.glyphs[1].firstComponent).xScale, 0x1000);
  EXPECT_TRUE(TransformOf(font, k).identity);
  EXPECT_EQ(TransformOf(font, k + 1).xScale, 0x2000);
  EXPECT_EQ(TransformOf(font, k + 1).yScale, 0x3000);
  EXPECT_TRUE(TransformOf(font, k + 2).identity);
  EXPECT_EQ(TransformOf(font, k + 3).xScale, -0x4000);
  EXPECT_EQ(TransformOf(font, k + 3).yScale, -0x4000);
}

TEST(GlyphOutlines, ComponentTransformsRoundHalvesAwayFromZero) {
  // The accent's points are (3, 5), (-3, 7), (100, -1); every component is
  // offset by (10, 20), which is never scaled.
  struct Case {
    const char* name;
    uint16_t flags;
    std::vector<int16_t> scales;
    std::vector<std::pair<int, int>> points;
  } cases[] = {
      {"none", 0x0000, {}, {{13, 25}, {7, 27}, {110, 19}}},
      {"single 0.75", 0x0008, {0x3000}, {{12, 24}, {8, 25}, {85, 19}}},
      {"mirrored", 0x0040, {-0x4000, 0x4000}, {{7, 25}, {13, 27}, {-90, 19}}},
      // xScale 0.5, scale01 0.25, scale10 -0.5, yScale 1.5.
      {"2x2", 0x0080, {0x2000, 0x1000, -0x2000, 0x6000}, {{9, 29}, {4, 30}, {61, 43}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes composite = test::CompositeGlyphBytes({{c.flags, 0, 10, 20, c.scales}});
    LoadedFont font = LoadGlyphs(GlyfLastFont({test::SimpleGlyphFromContours(kAccent), composite}));
    GlyphShape shape = MaterialiseGlyph(font, 1);
    ASSERT_EQ(shape.points.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(shape.points[k].x, c.points[k].first) << k;
      EXPECT_EQ(shape.points[k].y, c.points[k].second) << k;
    }
    EXPECT_EQ(shape.points[1].flags, 0);
  }
}

TEST(GlyphOutlines, CompositeJoinsComponentsAndKeepsItsHeaderBox) {
  Bytes composite = test::CompositeGlyphBytes(
      {{0x0001, 1, 0, 0}, {0x0101, 2, 100, 500}, {0x0001, 9, 30000, 30000}}, {-1, -2, 300, 700});
  // Glyph 9 is not in the font: it adds nothing. Glyph 3's offsets take the
  // points past the 16-bit range, where they wrap.
  Bytes wrapping = test::CompositeGlyphBytes({{0x0001, 2, 32760, -32768}});
  LoadedFont font = LoadGlyphs(GlyfLastFont({composite, test::SimpleGlyphFromContours(kBase, {0, 0, 100, 80}),
                                             test::SimpleGlyphFromContours(kAccent, {-3, -1, 100, 7}), wrapping}));
  const GlyphOutline& glyph = font.glyphs[0];
  EXPECT_EQ(glyph.contours, 3);
  EXPECT_EQ(glyph.numPoints, 8u);
  const HeaderBox box = test::HeaderBoxOf(font, 0);
  EXPECT_EQ(box.xMin, -1);
  EXPECT_EQ(box.yMin, -2);
  EXPECT_EQ(box.xMax, 300);
  EXPECT_EQ(box.yMax, 700);
  GlyphShape shape = MaterialiseGlyph(font, 0);
  EXPECT_EQ(shape.endPts, (std::vector<int32_t>{-1, 2, 4, 7}));
  std::vector<OutlinePoint> expected = {On(0, 0),     On(100, 0),    Off(50, 80),  On(10, 10),
                                        Off(20, 30),  On(103, 505),  Off(97, 507), On(200, 499)};
  EXPECT_EQ(shape.points, expected);

  GlyphShape wrapped = MaterialiseGlyph(font, 3);
  ASSERT_EQ(wrapped.points.size(), 3u);
  EXPECT_EQ(wrapped.points[0], On(32763, -32763));
  EXPECT_EQ(wrapped.points[1], Off(32757, -32761));
  EXPECT_EQ(wrapped.points[2], On(-32676, 32767));
}

// Glyph i of a chain is a composite of glyph next(i); the last one is simple.
LoadedFont Chain(const std::vector<int>& next) {
  std::vector<Bytes> glyphs;
  for (int n : next) {
    glyphs.push_back(n < 0 ? test::SimpleGlyphFromContours(kAccent)
                           : test::CompositeGlyphBytes({{0, static_cast<uint16_t>(n), 1, 0}}));
  }
  return LoadGlyphs(GlyfLastFont(glyphs));
}

TEST(GlyphOutlines, NestedCompositesAreAssembledInAtMostElevenPasses) {
  // Twelve composites, each made of the next at a higher index: the top one
  // would need a twelfth pass.
  std::vector<int> upward;
  for (int i = 0; i < 12; ++i) upward.push_back(i + 1);
  upward.push_back(-1);
  LoadedFont font = Chain(upward);
  EXPECT_FALSE(font.glyphs[0].ready);
  EXPECT_EQ(MaterialiseGlyph(font, 0).endPts, std::vector<int32_t>{-1});
  EXPECT_EQ(font.glyphs[1].contours, 1);
  GlyphShape second = MaterialiseGlyph(font, 1);
  ASSERT_EQ(second.points.size(), 3u);
  EXPECT_EQ(second.points[0], On(3 + 11, 5));

  // The same chain pointing downward is assembled in one pass, however long.
  std::vector<int> downward = {-1};
  for (int i = 1; i < 30; ++i) downward.push_back(i - 1);
  LoadedFont down = Chain(downward);
  EXPECT_EQ(down.glyphs[29].contours, 1);
  EXPECT_EQ(MaterialiseGlyph(down, 29).points[2], On(100 + 29, -1));
}

TEST(GlyphOutlines, CyclesAndSelfReferencesStayUnassembled) {
  // 0 -> 1 -> 0, 2 -> 2, and 3 made of 2 and a simple glyph.
  LoadedFont font = LoadGlyphs(GlyfLastFont({
      test::CompositeGlyphBytes({{0, 1, 0, 0}}),
      test::CompositeGlyphBytes({{0, 0, 0, 0}}),
      test::CompositeGlyphBytes({{0, 2, 0, 0}}, {1, 1, 1, 1}),
      test::CompositeGlyphBytes({{0, 4, 0, 0}, {0, 2, 0, 0}}),
      test::SimpleGlyphFromContours(kAccent),
  }));
  for (uint16_t g : {0, 1, 2, 3}) {
    EXPECT_FALSE(font.glyphs[g].ready) << g;
    EXPECT_EQ(MaterialiseGlyph(font, g).endPts, std::vector<int32_t>{-1}) << g;
  }
  EXPECT_EQ(test::HeaderBoxOf(font, 2).xMax, 1);
}

// A simple glyph of numPoints points on one contour, all at (0, 0): flag
// runs of 256 and no coordinate bytes.
Bytes ManyPoints(uint32_t numPoints, int contours = 1) {
  test::SimpleGlyphData g;
  for (int k = 0; k < contours - 1; ++k) g.endPts.push_back(static_cast<uint16_t>(k));
  g.endPts.push_back(static_cast<uint16_t>(numPoints - 1));
  for (uint32_t left = numPoints; left > 0; left -= std::min<uint32_t>(left, 256)) {
    g.flags.push_back(0x39);
    g.flags.push_back(static_cast<uint8_t>(std::min<uint32_t>(left, 256) - 1));
  }
  return test::SimpleGlyphBytes(g);
}

TEST(GlyphOutlines, LargeGlyphsAndCompositeSumsThatDoNotFit) {
  LoadedFont font = LoadGlyphs(GlyfLastFont({
      ManyPoints(65536),                                                 // 0
      ManyPoints(65535),                                                 // 1
      test::CompositeGlyphBytes({{0, 0, 0, 0}}),                         // 2: 65536 points
      test::CompositeGlyphBytes({{0, 1, 0, 0}, {0, 7, 0, 0}}),           // 3: 65535 points
      ManyPoints(20000, 20000),                                          // 4
      test::CompositeGlyphBytes({{0, 4, 0, 0}, {0, 4, 0, 0}}),           // 5: 40000 contours
      test::CompositeGlyphBytes({{0, 4, 0, 0}, {0, 60000, 0, 0}}),       // 6: 20000 contours
  }));
  EXPECT_EQ(font.glyphs[0].numPoints, 65536u);
  GlyphShape big = MaterialiseGlyph(font, 0);
  EXPECT_EQ(big.endPts, (std::vector<int32_t>{-1, 65535}));
  EXPECT_EQ(big.points.size(), 65536u);
  EXPECT_EQ(big.points.back(), (OutlinePoint{0x39, 0, 0}));

  EXPECT_FALSE(font.glyphs[2].ready);
  EXPECT_EQ(font.glyphs[3].contours, 1);
  EXPECT_EQ(font.glyphs[3].numPoints, 65535u);
  EXPECT_EQ(MaterialiseGlyph(font, 3).points.size(), 65535u);
  EXPECT_FALSE(font.glyphs[5].ready);
  EXPECT_EQ(font.glyphs[6].contours, 20000);
  GlyphShape six = MaterialiseGlyph(font, 6);
  EXPECT_EQ(six.endPts.size(), 20001u);
  EXPECT_EQ(six.endPts.back(), 19999);
}

TEST(GlyphOutlines, CutInsideAComponentRecordIsError100) {
  Bytes composite = test::CompositeGlyphBytes(
      {{0x0008, 0, 1, 2, {0x4000}}, {0x0081, 0, 300, 400, {1, 2, 3, 4}}});
  Bytes file = GlyfLastFont({test::SimpleGlyphFromContours(kAccent), composite});
  size_t end = file.size() - ((4 - composite.size() % 4) % 4);
  EXPECT_EQ(LoadError(test::Truncated(file, end)), 0);
  for (size_t cut = end - composite.size(); cut < end; ++cut) {
    EXPECT_EQ(LoadError(test::Truncated(file, cut)), kReadFault) << cut;
  }
}

// Composites that start at successive records of one run share it: each
// has the rest of the run as its components, and the run is kept once.
TEST(GlyphOutlines, CompositesStartingInsideARunShareIt) {
  const Bytes file = [] {
    for (const test::HostileFont& f : test::HostileFonts()) {
      if (f.name == "shared-component-run") return f.font;
    }
    return Bytes();
  }();
  ASSERT_FALSE(file.empty());
  LoadedFont font = LoadGlyphs(file);
  EXPECT_EQ(font.components.size(), 65000u);
  EXPECT_EQ(RunLength(font, font.glyphs[1]), 65000u);
  EXPECT_FALSE(font.glyphs[1].ready);  // too many contours to assemble
  const uint16_t g = 1 + 65000 - 30000;
  EXPECT_EQ(RunLength(font, font.glyphs[g]), 30000u);
  EXPECT_EQ(font.glyphs[g].contours, 30000);
  const GlyphShape shape = MaterialiseGlyph(font, g);
  ASSERT_EQ(shape.points.size(), 30000u);
  // Record j of the run places glyph 0's point at (j % 1000, -1).
  EXPECT_EQ(shape.points[0], On(static_cast<int16_t>((65000 - 30000) % 1000), -1));
  EXPECT_EQ(shape.points[29999], On(static_cast<int16_t>(64999 % 1000), -1));
}

// Glyph 1's records take four forms of different sizes. Glyph 2 starts
// before them and its one record runs into glyph 1's first (glyph 1's
// header lies over glyph 2's last header word and its record); glyph 3
// starts at glyph 1's third record (its header over the second's last ten
// bytes). Both are found among the records read before, whose places are
// worked out by reading them again, and nothing is stored twice.
TEST(GlyphOutlines, GlyphsRunningIntoRecordsOfEveryFormShareThem) {
  BigEndian glyf, loca;
  loca.U32(0);
  glyf.Append(test::SimpleGlyphFromContours({{{1, 0, 0}, {1, 10, 0}, {1, 0, 10}}}, {0, 0, 10, 10}));
  const uint32_t second = static_cast<uint32_t>(glyf.size());
  glyf.S16(-1).S16(0).S16(0).S16(0).S16(-1);             // glyph 2's header
  glyf.U16(0x0021).U16(0).S16(1).S16(2);                 // its record, words, more
  glyf.U16(0x0028).U16(0).U8(3).U8(4).S16(0x2000);       // a single scale
  glyf.U16(0x00A1).U16(0).S16(5).S16(-1).S16(0x4000).S16(0).S16(0).S16(0x4000);  // 2x2, words
  const uint32_t third = static_cast<uint32_t>(glyf.size());
  glyf.U16(0x0060).U16(0).U8(7).U8(8).S16(0x4000).S16(-0x4000);  // x and y scales
  glyf.U16(0x0001).U16(0).S16(9).S16(10);
  loca.U32(second + 8).U32(second).U32(third - 10).U32(static_cast<uint32_t>(glyf.size()));
  LoadedFont font = LoadGlyphs(FontBuilder()
                                   .Add("maxp", test::MaxpTableBytes(4))
                                   .Add("head", test::HeadTableBytes(1))
                                   .Add("loca", loca)
                                   .Add("glyf", glyf)
                                   .Build());
  EXPECT_EQ(font.components.size(), 5u);
  EXPECT_EQ(RunLength(font, font.glyphs[1]), 4u);
  EXPECT_EQ(RunLength(font, font.glyphs[2]), 5u);
  EXPECT_EQ(font.glyphs[3].firstComponent, font.glyphs[1].firstComponent + 2);
  EXPECT_EQ(RunLength(font, font.glyphs[3]), 2u);
  const std::pair<int, int> moved[] = {{1, 2}, {3, 4}, {5, -1}, {7, 8}, {9, 10}};
  const GlyphShape shape = MaterialiseGlyph(font, 2);
  ASSERT_EQ(shape.points.size(), 15u);
  for (size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(shape.points[3 * k].x, moved[k].first) << k;
    EXPECT_EQ(shape.points[3 * k].y, moved[k].second) << k;
  }
}

// Every segment drawn, as text.
class SegmentText : public OutlineSink {
 public:
  std::string text;
  void BeginContour() override { text += "begin\n"; }
  void Line(const FacePoint& a, const FacePoint& b) override { text += "line" + Of(a) + Of(b) + "\n"; }
  void Quadratic(const FacePoint& a, const FacePoint& c, const FacePoint& b) override {
    text += "quadratic" + Of(a) + Of(c) + Of(b) + "\n";
  }
  void Cubic(const FacePoint&, const FacePoint&, const FacePoint&, const FacePoint&) override { text += "cubic\n"; }
  void EndContour() override { text += "end\n"; }

 private:
  static std::string Of(const FacePoint& p) { return " " + std::to_string(p.x) + "," + std::to_string(p.y); }
};

// The face draws simple glyphs and composites of simple parts as their
// points are decoded: the same segments as their built shapes give.
TEST(GlyphOutlines, FacesDrawGlyphsAsTheirBuiltShapes) {
  // Contours starting off-curve before an on-curve last point and before
  // an off-curve one, and one starting on-curve.
  Bytes starts = test::SimpleGlyphFromContours({{Off(0, 0), On(100, 0), Off(100, 100), On(0, 100)},
                                                 {Off(10, 10), Off(50, 10), Off(50, 50)},
                                                 {On(5, 5), Off(6, 6), On(7, 5)}});
  // End points 3, 1, 4: the second contour has no points left to draw.
  Bytes falling = test::SimpleGlyphBytes({{}, {3, 1, 4}, {}, {1, 0, 1, 1, 0},
                                          {0, 0, 0, 100, 0, 0, 0xFF, 0x9C, 0, 50,
                                           0, 0, 0, 0, 0, 100, 0, 0, 0xFF, 0xCE}});
  // Scaled by two, and moved past the 16-bit range, where points wrap.
  Bytes composite = test::CompositeGlyphBytes({{0x0009, 0, 10, -20, {0x2000}}, {0x0001, 1, 32760, -32768}});
  Bytes nested = test::CompositeGlyphBytes({{0x0001, 2, 5, 5}, {0x0001, 0, 0, 0}});
  LoadedFont font = LoadGlyphs(GlyfLastFont({starts, falling, composite, nested}));
  const GlyphFace face(font);
  for (uint16_t g = 0; g < 4; ++g) {
    ASSERT_GT(font.glyphs[g].contours, 0) << g;
    SegmentText drawn, built;
    face.Draw(g, drawn);
    DrawGlyfShape(MaterialiseGlyph(font, g), font.glyphs[g].contours, built);
    EXPECT_EQ(drawn.text, built.text) << "glyph " << g;
    EXPECT_NE(drawn.text.find("quadratic"), std::string::npos) << "glyph " << g;
  }
}

}  // namespace
}  // namespace korvel
