// The scratch file: every exported character as its metrics and its
// contours cut into four-point segments, in doubled integer font units.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "font/cff/charstring.h"
#include "font/loaded_font.h"
#include "metafont/export_list.h"

namespace korvel {

// A point of a contour, transformed: X = 2 (x - xMin + lsb), Y = 2 (y - yMin).
struct WalkPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool onCurve = false;
};

// The order in which the walks take a contour's points. A contour that
// starts off-curve is started on-curve: at its last point when that is
// on-curve (last, first, ..., last-but-one), otherwise at the midpoint of
// its last and first points, put in front of all the points.
std::vector<WalkPoint> WalkOrder(std::vector<WalkPoint> points);

// First walk: the number of segment lines the second walk writes.
uint64_t CountSegments(const std::vector<WalkPoint>& walk);
// Second walk: appends the segment lines ("   x0 y0 x1 y1 x2 y2 x3 y3").
void AppendSegments(std::string& out, const std::vector<WalkPoint>& walk);

// Appends one character record (code, metrics, contours, the empty end
// line). shape holds the glyph's points; referenceBottom is the yMin of the
// glyph of U+0043.
void AppendCharacterRecord(std::string& out, uint8_t code, const GlyphOutline& outline,
                           const HorMetric& metric, const GlyphShape& shape, int32_t referenceBottom);

// Appends the record of a glyph with cubic outlines (a CFF font): the box
// is the outline's own, and the coordinates keep their fractions exactly.
void AppendCubicCharacterRecord(std::string& out, uint8_t code, const CubicOutline& outline,
                                const OutlineBox& box, const HorMetric& metric, int64_t referenceBottom);

// Creates (or replaces) the file and writes the count line and one record
// per entry, in order. The baseline is the bottom of the glyph of U+0043;
// for a text font it is the font's y = 0, and a default-ignorable character
// is written empty, whatever the font draws for it.
void WriteScratchFile(const LoadedFont& font, const std::vector<ExportEntry>& entries,
                      const std::string& name, bool textFont = false);

}  // namespace korvel
