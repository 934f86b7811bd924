// The outline of a glyph as its reader draws it: exact segments in one
// fixed-point unit, whatever the font's outline format.
#pragma once

#include <cstdint>

namespace korvel {

// The unit of every drawn coordinate: font units times 2^16. TrueType
// points and their implied midpoints and CFF's 16.16 operands are all
// exact in it.
constexpr int kFaceFractionBits = 16;

struct FacePoint {
  int64_t x = 0;  // font units times 2^kFaceFractionBits
  int64_t y = 0;
  bool operator==(const FacePoint&) const = default;
};

// Receives a glyph's outline from Draw: its contours in order, each as a
// closed run of segments (each starts where the one before ends, the last
// ends where the first starts). A contour may have no segments at all.
// A line's and a quadratic's segments are exact as given; a cubic is the
// font's own.
class OutlineSink {
 public:
  virtual ~OutlineSink() = default;
  virtual void BeginContour() = 0;
  virtual void Line(const FacePoint& from, const FacePoint& to) = 0;
  virtual void Quadratic(const FacePoint& from, const FacePoint& control, const FacePoint& to) = 0;
  virtual void Cubic(const FacePoint& from, const FacePoint& control1, const FacePoint& control2,
                     const FacePoint& to) = 0;
  virtual void EndContour() = 0;
};

}  // namespace korvel
