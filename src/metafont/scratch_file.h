// The scratch file: every exported character as its metrics and its
// contours cut into four-point segments, in doubled font units.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "font/glyph_face.h"
#include "metafont/export_list.h"

namespace korvel {

// An outline sink that appends a glyph's contours in the scratch form:
// each contour as its segment count and one line per segment
// ("   x0 y0 x1 y1 x2 y2 x3 y3"), the points placed at X = 2 (x + shiftX),
// Y = 2 (y + shiftY) (shifts in font units). A line is written A, A, B, B
// and a quadratic A, C, B, B, as the path conversion reads them; a cubic
// keeps its controls, and one that would read like a quadratic is cut in
// two. Whole values are written as integers, others with every binary
// decimal they have.
class ScratchOutline : public OutlineSink {
 public:
  ScratchOutline(std::string& out, int64_t shiftX, int64_t shiftY);
  void BeginContour() override;
  void Line(const FacePoint& from, const FacePoint& to) override;
  void Quadratic(const FacePoint& from, const FacePoint& control, const FacePoint& to) override;
  void Cubic(const FacePoint& from, const FacePoint& control1, const FacePoint& control2,
             const FacePoint& to) override;
  void EndContour() override;

 private:
  FacePoint Placed(const FacePoint& p) const;
  void AppendSegment(const FacePoint& a, const FacePoint& b, const FacePoint& c, const FacePoint& d);

  std::string& out_;
  int64_t shiftX_, shiftY_;  // face units
  std::string segments_;     // the lines of the contour being drawn
  int64_t count_ = 0;
};

// Appends one character record: the code; the advance, the height and
// the depth of the box below referenceBottom; the contour count; the
// contours that draw sends to its sink, placed by the box and the left
// side bearing; the empty end line.
void AppendCharacterRecord(std::string& out, uint8_t code, const HorMetric& metric, const GlyphBox& box,
                           int64_t contours, int64_t referenceBottom,
                           const std::function<void(OutlineSink&)>& draw);
// The same for a glyph of the face.
void AppendCharacterRecord(std::string& out, uint8_t code, const GlyphFace& face, uint16_t glyph,
                           int64_t referenceBottom);
// A record without width, height or contours.
void AppendEmptyCharacterRecord(std::string& out, uint8_t code);

// Creates (or replaces) the file and writes the count line and one record
// per entry, in order. The baseline is the bottom of the glyph of U+0043;
// for a text font it is the font's y = 0, and a default-ignorable character
// is written empty, whatever the font draws for it.
void WriteScratchFile(const GlyphFace& face, const std::vector<ExportEntry>& entries, const std::string& name,
                      bool textFont = false);

}  // namespace korvel
