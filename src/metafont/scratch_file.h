// The scratch file: every exported character as its metrics and its
// contours cut into four-point segments, in doubled font units.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "font/glyph_face.h"
#include "metafont/export_list.h"
#include "metafont/records.h"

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
  ScratchOutline(RecordWriter& out, int64_t shiftX, int64_t shiftY);
  // The shifts of the next glyph drawn: one outline serves a run of glyphs.
  void Place(int64_t shiftX, int64_t shiftY);
  RecordWriter& Out() const { return out_; }
  void BeginContour() override;
  void Line(const FacePoint& from, const FacePoint& to) override;
  void Quadratic(const FacePoint& from, const FacePoint& control, const FacePoint& to) override;
  void Cubic(const FacePoint& from, const FacePoint& control1, const FacePoint& control2,
             const FacePoint& to) override;
  void EndContour() override;

 private:
  // A cut cubic's part, which needs finer fractions, in place of the
  // segment `at`.
  struct Cut {
    size_t at;
    std::array<ExactValue, 8> values;
  };
  FacePoint Placed(const FacePoint& p) const;
  void AppendSegment(const FacePoint& a, const FacePoint& b, const FacePoint& c, const FacePoint& d);
  // AppendSegment once segments_ has grown by half.
  [[gnu::noinline]] void AppendAfterGrowing(const FacePoint& a, const FacePoint& b, const FacePoint& c,
                                            const FacePoint& d);
  void AppendCut(const std::array<ExactValue, 8>& values);

  RecordWriter& out_;
  int64_t shiftX_ = 0, shiftY_ = 0;  // face units
  // The contour being drawn: each segment's placed points in face units,
  // the first drawn_ of segments_.
  std::vector<std::array<int64_t, 8>> segments_;
  size_t drawn_ = 0;
  std::vector<Cut> cuts_;
};

// Writes one character record: the code; the advance, the height and the
// depth of the box below referenceBottom; the contour count; the contours
// that draw sends to its sink, placed by the box and the left side
// bearing; the end of the record. The body is the record after its code.
void AppendCharacterRecord(RecordWriter& out, uint8_t code, const HorMetric& metric, const GlyphBox& box,
                           int64_t contours, int64_t referenceBottom,
                           const std::function<void(OutlineSink&)>& draw);
void AppendCharacterBody(RecordWriter& out, const HorMetric& metric, const GlyphBox& box, int64_t contours,
                         int64_t referenceBottom, const std::function<void(OutlineSink&)>& draw);
// The same through an outline kept for all the records of a run.
void AppendCharacterBody(ScratchOutline& sink, const HorMetric& metric, const GlyphBox& box, int64_t contours,
                         int64_t referenceBottom, const std::function<void(OutlineSink&)>& draw);
// The same as the scratch file's text, appended to out.
void AppendCharacterRecord(std::string& out, uint8_t code, const HorMetric& metric, const GlyphBox& box,
                           int64_t contours, int64_t referenceBottom,
                           const std::function<void(OutlineSink&)>& draw);
// The text of the record of a glyph of the face.
void AppendCharacterRecord(std::string& out, uint8_t code, const GlyphFace& face, uint16_t glyph,
                           int64_t referenceBottom);

// Refuses the entries when a glyph of theirs cannot be drawn (before any
// record or file is made).
void CheckEntriesDrawable(const GlyphFace& face, const std::vector<ExportEntry>& entries);

// Writes the count and one record per entry, in order, calling recordDone
// after each. The baseline is the bottom of the glyph of U+0043; for a text
// font it is the font's y = 0, and a default-ignorable character is
// written empty, whatever the font draws for it.
void WriteCharacterRecords(const GlyphFace& face, const std::vector<ExportEntry>& entries, RecordWriter& out,
                           bool textFont, const std::function<void()>& recordDone = {});

// The records as the scratch file: checks the entries, creates (or
// replaces) the file and writes them.
void WriteScratchFile(const GlyphFace& face, const std::vector<ExportEntry>& entries, const std::string& name,
                      bool textFont = false);

}  // namespace korvel
