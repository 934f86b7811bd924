#include "font/glyf/quadratic_walk.h"

#include <algorithm>

namespace korvel {
namespace {

constexpr int64_t kFaceOne = int64_t{1} << kFaceFractionBits;

// Exact: both coordinates are whole font units in face units.
WalkPoint Midpoint(const WalkPoint& a, const WalkPoint& b) {
  return {{(a.at.x + b.at.x) / 2, (a.at.y + b.at.y) / 2}, true};
}

// The segments of a walk, given one point after another.
class Walker {
 public:
  explicit Walker(OutlineSink& sink) : sink_(sink) {}

  void Visit(const WalkPoint& p) {
    if (p.onCurve) {
      if (state_ == kNone) {
        first_ = p.at;
      } else if (state_ == kOn) {
        sink_.Line(current_, p.at);
      } else {
        sink_.Quadratic(current_, previous_, p.at);
      }
      current_ = p.at;
      state_ = kOn;
      return;  // previous_ is read only after an off-curve point
    }
    if (state_ == kOff) {
      FacePoint middle = Midpoint({previous_, false}, p).at;
      sink_.Quadratic(current_, previous_, middle);
      current_ = middle;
    }
    state_ = kOff;
    previous_ = p.at;
  }

  // Back to the start.
  void Close() {
    if (state_ == kOn) sink_.Line(current_, first_);
    if (state_ == kOff) sink_.Quadratic(current_, previous_, first_);
  }

 private:
  OutlineSink& sink_;
  enum { kNone, kOn, kOff } state_ = kNone;
  FacePoint current_, first_, previous_;
};

WalkPoint WalkPointOf(const OutlinePoint& p) { return {{p.x * kFaceOne, p.y * kFaceOne}, (p.flags & 1) != 0}; }

// The points from..end of a built glyph in walk order (as WalkOrder puts
// them), read in place.
void DrawContour(const std::vector<OutlinePoint>& points, int64_t from, int64_t end, OutlineSink& sink) {
  if (from > end) return;
  Walker walker(sink);
  const WalkPoint first = WalkPointOf(points[static_cast<size_t>(from)]);
  const WalkPoint last = WalkPointOf(points[static_cast<size_t>(end)]);
  if (!first.onCurve) {
    if (last.onCurve) {
      walker.Visit(last);
      --end;
    } else {
      walker.Visit(Midpoint(last, first));
    }
  }
  for (int64_t i = from; i <= end; ++i) walker.Visit(WalkPointOf(points[static_cast<size_t>(i)]));
  walker.Close();
}

// The points from..end of a simple glyph in walk order, each decoded once
// as the walk reaches it by next(); a contour that starts off-curve looks
// ahead to its last point.
template <typename Next>
void DrawContour(const SimpleGlyphPoints& points, const SimpleGlyphPoints::Cursor& at, uint32_t from, uint32_t end,
                 Next next, OutlineSink& sink) {
  Walker walker(sink);
  uint32_t walkEnd = end;
  if (!points.OnCurve(from)) {
    const WalkPoint last = WalkPointOf(points.Peek(at, end));
    if (last.onCurve) {
      walker.Visit(last);
      --walkEnd;
    } else {
      walker.Visit(Midpoint(last, WalkPointOf(points.Peek(at, from))));
    }
  }
  for (uint32_t i = from; i <= walkEnd; ++i) walker.Visit(WalkPointOf(next()));
  if (walkEnd != end) next();  // the last point, walked first
  walker.Close();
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
  Walker walker(sink);
  for (const WalkPoint& p : walk) walker.Visit(p);
  walker.Close();
}

namespace {

// design: [glyf-endpoints] (docs/design.md)
// A contour takes the points after the highest end point so far: end
// points that fall and rise again must not walk the same points twice.
// draw(from, end) draws one contour's points, none when from > end; the
// points are taken in order, each once.
template <typename Draw>
void ForEachContour(const std::vector<int32_t>& endPts, int64_t pointCount, int32_t contours, OutlineSink& sink,
                    Draw draw) {
  int64_t covered = -1;
  for (int k = 1; k <= contours; ++k) {
    int64_t end = k < static_cast<int64_t>(endPts.size()) ? endPts[k] : covered;
    end = std::min(end, pointCount - 1);
    sink.BeginContour();
    if (covered + 1 <= end) draw(covered + 1, end);
    sink.EndContour();
    covered = std::max(covered, end);
  }
}

}  // namespace

void DrawGlyfShape(const GlyphShape& shape, int32_t contours, OutlineSink& sink) {
  ForEachContour(shape.endPts, static_cast<int64_t>(shape.points.size()), contours, sink,
                 [&](int64_t from, int64_t end) { DrawContour(shape.points, from, end, sink); });
}

// The points of a glyph placed in a composite and of one on its own are
// walked by loops of their own: the walk takes every point of the glyph.
void DrawSimpleGlyph(const SimpleGlyphPoints& points, int32_t contours, OutlineSink& sink) {
  SimpleGlyphPoints::Cursor at = points.First();
  const ComponentPlacement* step = points.Placement();
  ForEachContour(points.EndPoints(), points.Count(), contours, sink, [&](int64_t from, int64_t end) {
    const uint32_t first = static_cast<uint32_t>(from), last = static_cast<uint32_t>(end);
    if (step) {
      DrawContour(points, at, first, last, [&] { return Place(points.NextInFile(at), *step); }, sink);
    } else {
      DrawContour(points, at, first, last, [&] { return points.NextInFile(at); }, sink);
    }
  });
}

}  // namespace korvel
