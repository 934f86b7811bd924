#include "metafont/scratch_file.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

#include "font/glyf/glyphs.h"
#include "metafont/number_text.h"
#include "metafont/text_font.h"
#include "system/fatal_error.h"
#include "system/files.h"
#include "system/limits.h"

namespace korvel {
namespace {

// Appends " v" for each value, after the given leading blanks, and a line end.
template <size_t N>
void AppendLine(std::string& out, const char* lead, const int64_t (&values)[N]) {
  char text[N * 22 + 8];
  char* end = text;
  for (const char* c = lead; *c; ++c) *end++ = *c;
  for (size_t i = 0; i < N; ++i) {
    if (i > 0) *end++ = ' ';
    end = WriteInteger(end, values[i]);
  }
  *end++ = '\n';
  out.append(text, static_cast<size_t>(end - text));  // by length: the two-pointer form takes the general replace path
}

void AppendSegment(std::string& out, const WalkPoint& a, const WalkPoint& b, const WalkPoint& c,
                   const WalkPoint& d) {
  AppendLine(out, "   ", {a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y});
}

WalkPoint Midpoint(const WalkPoint& a, const WalkPoint& b) {
  return {(a.x + b.x) / 2, (a.y + b.y) / 2, true};
}

// Cubic segments are written over 2^kCubicBits, room for the exact points
// of the split below (three halvings by 64 of 16.16 values).
constexpr int kCubicBits = kCffFixedBits + 18;
using Exact = __int128;

struct ExactPoint {
  Exact x = 0, y = 0;
  bool operator==(const ExactPoint&) const = default;
};

void AppendExactSegment(std::string& out, const std::array<ExactPoint, 4>& p) {
  out.append("  ");
  for (const ExactPoint& point : p) {
    out.push_back(' ');
    AppendExactBinary(out, point.x, kCubicBits);
    out.push_back(' ');
    AppendExactBinary(out, point.y, kCubicBits);
  }
  out.push_back('\n');
}

ExactPoint Between(const ExactPoint& a, const ExactPoint& b) {  // a + 63/64 (b - a)
  return {a.x + (b.x - a.x) / 64 * 63, a.y + (b.y - a.y) / 64 * 63};
}

// design: [cff-quadratic-lookalike] (docs/design.md)
// A curve whose second control lies on its end point reads, in the scratch
// file, like a quadratic arc (A, C, B, B), which the path conversion turns
// into a different cubic. Such a curve is cut at t = 63/64: the first part
// has distinct controls and is exact, the rest ends within 3/4096 of the
// control distance of B, too short for the difference to show.
bool NeedsSplit(const std::array<ExactPoint, 4>& p) { return p[2] == p[3] && !(p[1] == p[0]) && !(p[1] == p[3]); }

void AppendCubicSegment(std::string& out, const std::array<ExactPoint, 4>& p) {
  if (!NeedsSplit(p)) {
    AppendExactSegment(out, p);
    return;
  }
  ExactPoint l1 = Between(p[0], p[1]), l2 = Between(p[1], p[2]), l3 = Between(p[2], p[3]);
  ExactPoint m1 = Between(l1, l2), m2 = Between(l2, l3);
  ExactPoint middle = Between(m1, m2);
  AppendExactSegment(out, {p[0], l1, m1, middle});
  AppendExactSegment(out, {middle, m2, l3, p[3]});
}

}  // namespace

void AppendCubicCharacterRecord(std::string& out, uint8_t code, const CubicOutline& outline,
                                const OutlineBox& box, const HorMetric& metric, int64_t referenceBottom) {
  AppendLine(out, " ", {int64_t{code}});
  AppendLine(out, " ", {2 * int64_t{metric.advanceWidth}, 2 * (box.yMax - box.yMin),
                        2 * (box.yMin - referenceBottom)});
  AppendLine(out, "  ", {static_cast<int64_t>(outline.contours.size())});
  const Exact shiftX = Exact{int64_t{metric.lsb} - box.xMin} << kCffFixedBits;
  const Exact shiftY = Exact{-box.yMin} << kCffFixedBits;
  auto place = [&](CffFixed v, Exact shift) { return 2 * ((Exact{v} + shift) << (kCubicBits - kCffFixedBits)); };
  for (const CubicContour& contour : outline.contours) {
    std::vector<std::array<ExactPoint, 4>> segments(contour.segments.size());
    int64_t count = 0;
    for (size_t i = 0; i < contour.segments.size(); ++i) {
      const CubicSegment& s = contour.segments[i];
      for (int k = 0; k < 4; ++k) {
        int from = s.line ? (k < 2 ? 0 : 3) : k;  // a line: its two ends
        segments[i][k] = {place(s.x[from], shiftX), place(s.y[from], shiftY)};
      }
      count += NeedsSplit(segments[i]) ? 2 : 1;
    }
    AppendLine(out, "  ", {count});
    for (const auto& segment : segments) AppendCubicSegment(out, segment);
  }
  out.push_back('\n');
}

std::vector<WalkPoint> WalkOrder(std::vector<WalkPoint> points) {
  if (points.empty() || points.front().onCurve) return points;
  if (points.back().onCurve) {
    std::rotate(points.begin(), points.end() - 1, points.end());
  } else {
    points.insert(points.begin(), Midpoint(points.back(), points.front()));
  }
  return points;
}

uint64_t CountSegments(const std::vector<WalkPoint>& walk) {
  enum { kNone, kOn, kOff } state = kNone;
  uint64_t count = 0;
  for (const WalkPoint& p : walk) {
    if (p.onCurve) {
      if (state == kOn) ++count;
      state = kOn;
    } else {
      ++count;
      state = kOff;
    }
  }
  if (state == kOn) ++count;
  return count;
}

void AppendSegments(std::string& out, const std::vector<WalkPoint>& walk) {
  enum { kNone, kOn, kOff } state = kNone;
  WalkPoint current, first, previous;
  for (const WalkPoint& p : walk) {
    if (p.onCurve) {
      if (state == kNone) {
        first = p;
      } else {
        AppendSegment(out, current, state == kOn ? current : previous, p, p);
      }
      current = p;
      state = kOn;
    } else {
      if (state == kOff) {
        WalkPoint middle = Midpoint(previous, p);
        AppendSegment(out, current, previous, middle, middle);
        current = middle;
      }
      state = kOff;
    }
    previous = p;
  }
  if (state == kOn) AppendSegment(out, current, current, first, first);
  if (state == kOff) AppendSegment(out, current, walk.back(), first, first);
}

void AppendCharacterRecord(std::string& out, uint8_t code, const GlyphOutline& outline,
                           const HorMetric& metric, const GlyphShape& shape, int32_t referenceBottom) {
  AppendLine(out, " ", {int64_t{code}});
  AppendLine(out, " ", {2 * int64_t{metric.advanceWidth}, 2 * (int64_t{outline.yMax} - outline.yMin),
                        2 * (int64_t{outline.yMin} - referenceBottom)});
  // A composite left unassembled keeps its header's negative count: no
  // contour records follow it.
  AppendLine(out, "  ", {outline.ready ? int64_t{outline.contours} : int64_t{outline.numberOfContours}});
  if (outline.contours > 0) {
    int64_t pointCount = static_cast<int64_t>(shape.points.size());
    // design: [glyf-endpoints] (docs/design.md)
    // A contour takes the points after the highest end point so far: end
    // points that fall and rise again must not walk the same points twice.
    int64_t covered = -1;
    std::vector<WalkPoint> points;
    for (int k = 1; k <= outline.contours; ++k) {
      int64_t end = k < static_cast<int64_t>(shape.endPts.size()) ? shape.endPts[k] : covered;
      end = std::min(end, pointCount - 1);
      points.clear();
      for (int64_t i = covered + 1; i <= end; ++i) {
        const OutlinePoint& p = shape.points[static_cast<size_t>(i)];
        points.push_back({2 * (int32_t{p.x} - outline.xMin + metric.lsb), 2 * (int32_t{p.y} - outline.yMin),
                          (p.flags & 1) != 0});
      }
      covered = std::max(covered, end);
      std::vector<WalkPoint> walk = WalkOrder(std::move(points));
      AppendLine(out, "  ", {static_cast<int64_t>(CountSegments(walk))});
      AppendSegments(out, walk);
      points = std::move(walk);
    }
  }
  out.push_back('\n');
}

namespace {

// design: [export-budget] (docs/design.md)
// The glyphs of one export, each counted once, draw at most so many points
// (TrueType) or segments (CFF) in all, by the size of the font file: 256
// distinct composites of one large glyph, or CFF glyphs each near their
// own budget, would otherwise write gigabytes from a small file. The
// charstrings of CFF glyphs run a bounded number of numbers and operators
// in all, for the same reason.
void CheckExportedSize(const LoadedFont& font, uint64_t drawn, uint64_t charStringSteps = 0) {
  const uint64_t budget = std::max<uint64_t>(kMinExportedSegmentBudget, font.bytes.size() / 2);
  if (drawn > budget || charStringSteps > kMaxExportedCharStringSteps) {
    throw Refusal("ERROR: the exported glyphs of font file " + font.fileName + " are too complex to convert!");
  }
}

uint64_t SegmentCount(const CubicOutline& outline) {
  uint64_t count = 0;
  for (const CubicContour& contour : outline.contours) count += contour.segments.size();
  return count;
}

// design: [composite-budget] (docs/design.md)
// Refuses the export before any file is made when building one of its
// glyphs would transform too many points.
void CheckGlyphsBuildable(const LoadedFont& font, const std::vector<ExportEntry>& entries,
                          GlyphBuilder& builder) {
  std::vector<bool> checked(font.glyphs.size());
  uint64_t points = 0;
  for (const ExportEntry& entry : entries) {
    if (checked[entry.glyph]) continue;
    checked[entry.glyph] = true;
    if (builder.TransformedPoints(entry.glyph) > kMaxTransformedPoints) {
      throw Refusal("ERROR: glyph " + std::to_string(entry.glyph) + " in font file " + font.fileName +
                    " is too complex to convert!");
    }
    const GlyphOutline& outline = font.glyphs[entry.glyph];
    if (outline.contours > 0) points += outline.numPoints;
  }
  CheckExportedSize(font, points);
}

// Where the record of a glyph already written stands in the scratch file,
// after its code line: the rest of a record depends on the glyph only.
struct WrittenBody {
  uint64_t offset = 0;
  uint64_t length = 0;
};

}  // namespace

void WriteScratchFile(const LoadedFont& font, const std::vector<ExportEntry>& entries,
                      const std::string& name, bool textFont) {
  GlyphBuilder builder(font);
  if (!font.cffOutlines) CheckGlyphsBuildable(font, entries, builder);
  OutputFile file(name);
  std::string text;
  text.reserve(2 * kFlushSize);  // a flush's worth and the record that passes it
  uint64_t flushed = 0;          // bytes of the file before text
  AppendLine(text, "", {static_cast<int64_t>(entries.size())});
  int64_t referenceBottom = 0;
  if (!textFont) {
    const uint16_t reference = ExportedGlyphOf(font, 0x0043);
    referenceBottom = font.cffOutlines ? BoxOf(InterpretCharString(font, reference)).yMin
                                       : font.glyphs[reference].yMin;
  }
  std::unordered_map<uint16_t, WrittenBody> written;
  uint64_t segments = 0;  // of the CFF glyphs drawn
  CharStringWork work;    // of their charstrings
  for (const ExportEntry& entry : entries) {
    if (textFont && IsDefaultIgnorable(entry.unicode)) {
      AppendCharacterRecord(text, entry.code, GlyphOutline{}, HorMetric{}, GlyphShape{}, 0);
    } else if (auto body = written.find(entry.glyph); body != written.end()) {
      // A glyph exported under several codes is built once; later records
      // copy the first one's text.
      AppendLine(text, " ", {int64_t{entry.code}});
      if (body->second.offset < flushed) {
        file.Write(text);
        flushed += text.size();
        text.clear();
        file.Flush();
        text = ReadFileRange(name, body->second.offset, body->second.length);
      } else {
        text.append(std::string(text, body->second.offset - flushed, body->second.length));
      }
    } else {
      const size_t start = text.size();
      if (font.cffOutlines) {
        CubicOutline outline = InterpretCharString(font, entry.glyph, &work);
        CheckExportedSize(font, segments += SegmentCount(outline), work.steps);
        AppendCubicCharacterRecord(text, entry.code, outline, BoxOf(outline), font.hmtx[entry.glyph],
                                   referenceBottom);
      } else {
        const GlyphOutline& outline = font.glyphs[entry.glyph];
        GlyphShape shape;
        if (outline.contours > 0) shape = builder.Build(entry.glyph);
        AppendCharacterRecord(text, entry.code, outline, font.hmtx[entry.glyph], shape,
                              static_cast<int32_t>(referenceBottom));
      }
      const size_t codeLine = text.find('\n', start) + 1;
      written[entry.glyph] = {flushed + codeLine, text.size() - codeLine};
    }
    if (text.size() >= kFlushSize) {
      file.Write(text);
      flushed += text.size();
      text.clear();
    }
  }
  file.Write(text);
  file.Close();
}

}  // namespace korvel
