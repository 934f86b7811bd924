// The scratch file: character records, and the quadratic walk over a
// contour as the scratch outline writes it.
#include <gtest/gtest.h>

#include "font/glyf/quadratic_walk.h"
#include "metafont/scratch_file.h"
#include "support/glyph_tables.h"

namespace korvel {
namespace {

// Points as the scratch file places them (shift 0): twice their font units.
WalkPoint On(int64_t x, int64_t y) { return {{x << 15, y << 15}, true}; }
WalkPoint Off(int64_t x, int64_t y) { return {{x << 15, y << 15}, false}; }

std::string Walked(const std::vector<WalkPoint>& points, uint64_t* count = nullptr) {
  std::vector<WalkPoint> walk = WalkOrder(points);
  std::string text;
  TextRecords records(text);
  ScratchOutline sink(records, 0, 0);
  sink.BeginContour();
  DrawWalk(walk, sink);
  sink.EndContour();
  const size_t countEnd = text.find('\n') + 1;
  const std::string segments = text.substr(countEnd);
  uint64_t lines = static_cast<uint64_t>(std::count(segments.begin(), segments.end(), '\n'));
  EXPECT_EQ(text.substr(0, countEnd), "  " + std::to_string(lines) + "\n") << "the count must match the lines written";
  if (count != nullptr) *count = lines;
  return segments;
}

// The record of a built TrueType glyph of this box and count, as the face
// draws it.
std::string Record(uint8_t code, const GlyphBox& box, int32_t contours, const HorMetric& metric,
                   const GlyphShape& shape, int64_t referenceBottom) {
  std::string text;
  AppendCharacterRecord(text, code, metric, box, contours, referenceBottom,
                        [&](OutlineSink& sink) { DrawGlyfShape(shape, contours, sink); });
  return text;
}

TEST(ScratchFileTest, WorkedExampleRecord) {
  GlyphShape shape{{-1, 3}, {{1, 0, 0}, {0, 0, 100}, {0, 100, 100}, {1, 100, 0}}};
  EXPECT_EQ(Record(65, {0, 0, 0, 100}, 1, HorMetric{500, 0}, shape, -10),
            " 65\n"
            " 1000 200 20\n"
            "  1\n"
            "  3\n"
            "   0 0 0 200 100 200 100 200\n"
            "   100 200 200 200 200 0 200 0\n"
            "   200 0 200 0 0 0 0 0\n"
            "\n");
}

TEST(ScratchFileTest, WalksOfOnCurveContours) {
  EXPECT_EQ(Walked({On(4, 6)}), "   4 6 4 6 4 6 4 6\n");
  EXPECT_EQ(Walked({On(0, 0), On(0, 20), On(20, 20), On(20, 0)}),
            "   0 0 0 0 0 20 0 20\n"
            "   0 20 0 20 20 20 20 20\n"
            "   20 20 20 20 20 0 20 0\n"
            "   20 0 20 0 0 0 0 0\n");
  EXPECT_EQ(Walked({}), "");
}

TEST(ScratchFileTest, ImpliedMidpointsAndAClosingCurve) {
  EXPECT_EQ(Walked({On(0, 0), Off(0, 20), Off(20, 20), Off(20, 0)}),
            "   0 0 0 20 10 20 10 20\n"
            "   10 20 20 20 20 10 20 10\n"
            "   20 10 20 0 0 0 0 0\n");
}

TEST(ScratchFileTest, ContoursStartingOffCurveStartOnCurve) {
  // Last point on-curve: the walk starts there.
  EXPECT_EQ(Walked({Off(0, 0), On(20, 0), On(20, 20)}),
            "   20 20 0 0 20 0 20 0\n"
            "   20 0 20 0 20 20 20 20\n");
  // Last point off-curve too: the walk starts at the midpoint of last and first.
  EXPECT_EQ(Walked({Off(0, 0), On(20, 0), Off(20, 20)}),
            "   10 10 0 0 20 0 20 0\n"
            "   20 0 20 20 10 10 10 10\n");
  // Only off-curve points: a ring of midpoints, never through the origin.
  EXPECT_EQ(Walked({Off(10, 10), Off(30, 10), Off(30, 30), Off(10, 30)}),
            "   10 20 10 10 20 10 20 10\n"
            "   20 10 30 10 30 20 30 20\n"
            "   30 20 30 30 20 30 20 30\n"
            "   20 30 10 30 10 20 10 20\n");
  EXPECT_EQ(Walked({Off(8, 6)}), "   8 6 8 6 8 6 8 6\n");
}

TEST(ScratchFileTest, RecordsShiftByTheSideBearingAndWalkEveryPointOnce) {
  // End points 1, 0, 2: the second contour has no points of its own left.
  GlyphShape shape{{-1, 1, 0, 2}, {{1, 5, -3}, {1, 6, -3}, {1, 5, 7}}};
  EXPECT_EQ(Record(200, {5, -3, 0, 7}, 3, HorMetric{300, 2}, shape, 0),
            " 200\n"
            " 600 20 -6\n"
            "  3\n"
            "  2\n"
            "   4 0 4 0 6 0 6 0\n"
            "   6 0 6 0 4 0 4 0\n"
            "  0\n"
            "  1\n"
            "   4 20 4 20 4 20 4 20\n"
            "\n");
}

TEST(ScratchFileTest, GlyphsWithoutContourRecords) {
  test::SimpleGlyphData noContours;
  noContours.box = {0, 10, 0, 10};
  for (int16_t contours : {0, -1}) {
    // -1: a composite left unassembled, made of itself.
    const test::Bytes glyph = contours == 0 ? test::SimpleGlyphBytes(noContours)
                                            : test::CompositeGlyphBytes({{0, 0, 0, 0}}, noContours.box);
    LoadedFont font = test::LoadGlyphs(test::GlyphFont({glyph}));
    font.hmtx = {{250, 0}};
    std::string text;
    AppendCharacterRecord(text, 32, GlyphFace(font), 0, 20);
    EXPECT_EQ(text, " 32\n 500 0 -20\n  " + std::to_string(contours) + "\n\n");
  }
  // A font without glyphs: glyph 0, which every missing character gets, has
  // no data and draws nothing.
  LoadedFont none = test::LoadGlyphs(test::GlyphFont({}));
  none.hmtx = {{250, 0}};
  std::string text;
  AppendCharacterRecord(text, 65, GlyphFace(none), 0, 0);
  EXPECT_EQ(text, " 65\n 500 0 0\n  0\n\n");
}

}  // namespace
}  // namespace korvel
