// A built TrueType glyph drawn as what its points mean: lines between
// on-curve points and quadratic arcs through the off-curve ones, with the
// on-curve midpoints two off-curve points imply.
#pragma once

#include <cstdint>
#include <vector>

#include "font/glyf/simple_glyph.h"
#include "font/loaded_font.h"
#include "font/outline_sink.h"

namespace korvel {

struct WalkPoint {
  FacePoint at;
  bool onCurve = false;
};

// The order in which the walk takes a contour's points. A contour that
// starts off-curve is started on-curve: at its last point when that is
// on-curve (last, first, ..., last-but-one), otherwise at the midpoint of
// its last and first points, put in front of all the points.
std::vector<WalkPoint> WalkOrder(std::vector<WalkPoint> points);

// The segments of one contour in walk order, closed back to its start.
void DrawWalk(const std::vector<WalkPoint>& walk, OutlineSink& sink);

// Draws `contours` contours of a built glyph, each with its own points.
void DrawGlyfShape(const GlyphShape& shape, int32_t contours, OutlineSink& sink);

// The same for a simple glyph straight from its decoder, started on it:
// each point is drawn as it is decoded.
void DrawSimpleGlyph(const SimpleGlyphPoints& points, int32_t contours, OutlineSink& sink);

}  // namespace korvel
