#include "font/glyf/quadratic_walk.h"

#include <algorithm>

namespace korvel {
namespace {

constexpr int64_t kFaceOne = int64_t{1} << kFaceFractionBits;

// Exact: both coordinates are whole font units in face units.
WalkPoint Midpoint(const WalkPoint& a, const WalkPoint& b) {
  return {{(a.at.x + b.at.x) / 2, (a.at.y + b.at.y) / 2}, true};
}

}  // namespace

std::vector<WalkPoint> WalkOrder(std::vector<WalkPoint> points) {
  if (points.empty() || points.front().onCurve) return points;
  if (points.back().onCurve) {
    std::rotate(points.begin(), points.end() - 1, points.end());
  } else {
    points.insert(points.begin(), Midpoint(points.back(), points.front()));
  }
  return points;
}

void DrawWalk(const std::vector<WalkPoint>& walk, OutlineSink& sink) {
  enum { kNone, kOn, kOff } state = kNone;
  FacePoint current, first, previous;
  for (const WalkPoint& p : walk) {
    if (p.onCurve) {
      if (state == kNone) {
        first = p.at;
      } else if (state == kOn) {
        sink.Line(current, p.at);
      } else {
        sink.Quadratic(current, previous, p.at);
      }
      current = p.at;
      state = kOn;
    } else {
      if (state == kOff) {
        FacePoint middle = Midpoint({previous, false}, p).at;
        sink.Quadratic(current, previous, middle);
        current = middle;
      }
      state = kOff;
    }
    previous = p.at;
  }
  if (state == kOn) sink.Line(current, first);
  if (state == kOff) sink.Quadratic(current, walk.back().at, first);
}

void DrawGlyfShape(const GlyphShape& shape, int32_t contours, OutlineSink& sink) {
  const int64_t pointCount = static_cast<int64_t>(shape.points.size());
  // design: [glyf-endpoints] (docs/design.md)
  // A contour takes the points after the highest end point so far: end
  // points that fall and rise again must not walk the same points twice.
  int64_t covered = -1;
  std::vector<WalkPoint> points;
  points.reserve(shape.points.size() + 1);  // room for any contour and its implied start: one allocation
  for (int k = 1; k <= contours; ++k) {
    int64_t end = k < static_cast<int64_t>(shape.endPts.size()) ? shape.endPts[k] : covered;
    end = std::min(end, pointCount - 1);
    points.clear();
    for (int64_t i = covered + 1; i <= end; ++i) {
      const OutlinePoint& p = shape.points[static_cast<size_t>(i)];
      points.push_back({{p.x * kFaceOne, p.y * kFaceOne}, (p.flags & 1) != 0});
    }
    covered = std::max(covered, end);
    std::vector<WalkPoint> walk = WalkOrder(std::move(points));
    sink.BeginContour();
    DrawWalk(walk, sink);
    sink.EndContour();
    points = std::move(walk);
  }
}

}  // namespace korvel
