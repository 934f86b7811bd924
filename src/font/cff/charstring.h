// The Type 2 charstring interpreter: a CFF glyph's outline as closed
// contours of cubic segments, in font units held exactly (16.16 fixed
// point, as the charstring operands are).
#pragma once

#include <cstdint>
#include <vector>

#include "font/loaded_font.h"
#include "font/outline_sink.h"
#include "system/limits.h"

namespace korvel {

using CffFixed = int64_t;  // font units times 65536
constexpr int kCffFixedBits = 16;
static_assert(kCffFixedBits == kFaceFractionBits, "charstring values are drawn as they are");

// A segment from point 0 to point 3 with the controls 1 and 2; a line has
// its controls on its two ends.
struct CubicSegment {
  CffFixed x[4] = {};
  CffFixed y[4] = {};
  bool line = false;
};

// Closed contours of segments, each segment starting where the one before
// ends and the last ending at its contour's start. The points are kept once
// each, in one array for the whole outline: a contour's start, then each
// segment's end, after its two controls for a curve.
class CubicOutline {
 public:
  size_t ContourCount() const { return contours_.size(); }
  size_t SegmentCount() const { return lines_.size(); }
  // Calls visit(const CubicSegment&) for each segment of contour c, in order.
  template <typename Visit>
  void ForEachSegment(size_t c, Visit visit) const {
    const size_t segmentEnd = c + 1 < contours_.size() ? contours_[c + 1].firstSegment : lines_.size();
    const Point* point = &points_[contours_[c].firstPoint];
    CubicSegment s;
    s.x[3] = point->x;
    s.y[3] = point->y;
    ++point;
    for (size_t k = contours_[c].firstSegment; k < segmentEnd; ++k) {
      s.x[0] = s.x[3];
      s.y[0] = s.y[3];
      s.line = lines_[k] != 0;
      if (s.line) {
        s.x[1] = s.x[0];
        s.y[1] = s.y[0];
        s.x[2] = s.x[3] = point->x;
        s.y[2] = s.y[3] = point->y;
        ++point;
      } else {
        for (int i = 1; i <= 3; ++i, ++point) {
          s.x[i] = point->x;
          s.y[i] = point->y;
        }
      }
      visit(static_cast<const CubicSegment&>(s));
    }
  }

  // A new contour from (x, y); the segments that follow start at the last
  // point added.
  void StartContour(CffFixed x, CffFixed y);
  void AddLine(CffFixed x, CffFixed y);
  void AddCurve(CffFixed x1, CffFixed y1, CffFixed x2, CffFixed y2, CffFixed x3, CffFixed y3);
  // Empties the outline and keeps its room for the next one.
  void Clear();

 private:
  struct Point {
    CffFixed x, y;
  };
  struct Contour {
    uint32_t firstPoint, firstSegment;
  };
  std::vector<Point> points_;
  std::vector<uint8_t> lines_;  // per segment: 1 for a line
  std::vector<Contour> contours_;
};

// What running one glyph's charstring cost: the numbers and operators it
// ran, its accented character's parts included.
struct CharStringWork {
  uint64_t steps = 0;
};

// Runs the charstring of glyph g. A damaged charstring is refused: "ERROR:
// damaged outline of glyph G in font file X!"; one that draws more than
// kMaxCharStringSegments segments: "ERROR: glyph G in font file X is too
// complex to convert!". A read outside the CFF table is run-time error 100.
// The work done is added to work when given. The outline is made in `into`,
// emptied first: an outline reused from glyph to glyph grows only once.
void InterpretCharString(const LoadedFont& font, uint16_t g, CubicOutline& into, CharStringWork* work = nullptr);
CubicOutline InterpretCharString(const LoadedFont& font, uint16_t g, CharStringWork* work = nullptr);

// The exact box of an outline, curve extremes included, rounded outward to
// whole font units; all zero for an outline without contours.
struct OutlineBox {
  int64_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
OutlineBox BoxOf(const CubicOutline& outline);

// Sends the outline's contours to the sink, its lines as lines.
void DrawCubicOutline(const CubicOutline& outline, OutlineSink& sink);

// The string id the Standard Encoding gives a code (0: none).
uint16_t StandardEncodingStringId(uint8_t code);

}  // namespace korvel
