#include "metafont/scratch_file.h"

#include <array>
#include <string>
#include <unordered_map>

#include "metafont/glyph_pair.h"
#include "metafont/text_font.h"
#include "system/files.h"
#include "system/limits.h"

namespace korvel {
namespace {

constexpr int64_t kFaceOne = int64_t{1} << kFaceFractionBits;

// A cut cubic's points are written over 2^kCutBits, room for the exact
// points of the cut below (three halvings by 64 of face units).
constexpr int kCutBits = kFaceFractionBits + 18;
using Exact = __int128;

struct ExactPoint {
  Exact x = 0, y = 0;
};

// v / 2^bits as its sign, whole part and fraction; the whole part fits 64
// bits, as a drawn outline's coordinates are sums of fewer than 2^23 values
// below 2^15.
ExactValue Split(Exact v, int bits) {
  using Magnitude = unsigned __int128;
  const Magnitude magnitude = v < 0 ? -static_cast<Magnitude>(v) : static_cast<Magnitude>(v);
  return {v < 0, static_cast<uint64_t>(magnitude >> bits),
          static_cast<uint64_t>(magnitude & ((Magnitude{1} << bits) - 1))};
}

ExactPoint Widened(const FacePoint& p) { return {Exact{p.x} << (kCutBits - kFaceFractionBits), Exact{p.y} << (kCutBits - kFaceFractionBits)}; }

ExactPoint Between(const ExactPoint& a, const ExactPoint& b) {  // a + 63/64 (b - a)
  return {a.x + (b.x - a.x) / 64 * 63, a.y + (b.y - a.y) / 64 * 63};
}

// design: [cff-quadratic-lookalike] (docs/design.md)
// A curve whose second control lies on its end point reads, in the scratch
// file, like a quadratic arc (A, C, B, B), which the path conversion turns
// into a different cubic. Such a curve is cut at t = 63/64: the first part
// has distinct controls and is exact, the rest ends within 3/4096 of the
// control distance of B, too short for the difference to show.
bool NeedsCut(const FacePoint& a, const FacePoint& c1, const FacePoint& c2, const FacePoint& b) {
  return c2 == b && !(c1 == a) && !(c1 == b);
}

std::array<ExactValue, 8> CutValues(const ExactPoint& a, const ExactPoint& b, const ExactPoint& c,
                                    const ExactPoint& d) {
  return {Split(a.x, kCutBits), Split(a.y, kCutBits), Split(b.x, kCutBits), Split(b.y, kCutBits),
          Split(c.x, kCutBits), Split(c.y, kCutBits), Split(d.x, kCutBits), Split(d.y, kCutBits)};
}

}  // namespace

ScratchOutline::ScratchOutline(RecordWriter& out, int64_t shiftX, int64_t shiftY) : out_(out) {
  Place(shiftX, shiftY);
  segments_.resize(kContourSegmentsReserved);
}

void ScratchOutline::Place(int64_t shiftX, int64_t shiftY) {
  shiftX_ = shiftX * kFaceOne;
  shiftY_ = shiftY * kFaceOne;
}

void ScratchOutline::BeginContour() {
  drawn_ = 0;
  cuts_.clear();
}

FacePoint ScratchOutline::Placed(const FacePoint& p) const { return {2 * (p.x + shiftX_), 2 * (p.y + shiftY_)}; }

// The room is grown by a tail call, so that the common path keeps nothing
// across a call.
void ScratchOutline::AppendSegment(const FacePoint& a, const FacePoint& b, const FacePoint& c,
                                   const FacePoint& d) {
  if (drawn_ == segments_.size()) [[unlikely]] return AppendAfterGrowing(a, b, c, d);
  const FacePoint p[4] = {Placed(a), Placed(b), Placed(c), Placed(d)};
  segments_[drawn_++] = {p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y};
}

void ScratchOutline::AppendAfterGrowing(const FacePoint& a, const FacePoint& b, const FacePoint& c,
                                        const FacePoint& d) {
  segments_.resize(segments_.size() + segments_.size() / 2 + 1);
  AppendSegment(a, b, c, d);
}

void ScratchOutline::Line(const FacePoint& from, const FacePoint& to) { AppendSegment(from, from, to, to); }

void ScratchOutline::Quadratic(const FacePoint& from, const FacePoint& control, const FacePoint& to) {
  AppendSegment(from, control, to, to);
}

void ScratchOutline::Cubic(const FacePoint& from, const FacePoint& control1, const FacePoint& control2,
                           const FacePoint& to) {
  if (!NeedsCut(from, control1, control2, to)) return AppendSegment(from, control1, control2, to);
  const ExactPoint p[4] = {Widened(Placed(from)), Widened(Placed(control1)), Widened(Placed(control2)),
                           Widened(Placed(to))};
  ExactPoint l1 = Between(p[0], p[1]), l2 = Between(p[1], p[2]), l3 = Between(p[2], p[3]);
  ExactPoint m1 = Between(l1, l2), m2 = Between(l2, l3);
  ExactPoint middle = Between(m1, m2);
  AppendCut(CutValues(p[0], l1, m1, middle));
  AppendCut(CutValues(middle, m2, l3, p[3]));
}

void ScratchOutline::AppendCut(const std::array<ExactValue, 8>& values) {
  cuts_.push_back({drawn_, values});
  AppendSegment({}, {}, {}, {});
}

// The count goes before the segments, which are only counted as they are
// drawn: they wait until the contour ends, and go on in runs between cuts.
void ScratchOutline::EndContour() {
  out_.Integers(2, {static_cast<int64_t>(drawn_)});
  size_t from = 0;
  for (const Cut& cut : cuts_) {
    out_.FixedSegments(segments_.data() + from, cut.at - from, kFaceFractionBits);
    out_.Segment(cut.values, kCutBits);
    from = cut.at + 1;
  }
  out_.FixedSegments(segments_.data() + from, drawn_ - from, kFaceFractionBits);
}

void AppendCharacterRecord(RecordWriter& out, uint8_t code, const HorMetric& metric, const GlyphBox& box,
                           int64_t contours, int64_t referenceBottom,
                           const std::function<void(OutlineSink&)>& draw) {
  out.Integers(1, {int64_t{code}});
  AppendCharacterBody(out, metric, box, contours, referenceBottom, draw);
}

void AppendCharacterBody(RecordWriter& out, const HorMetric& metric, const GlyphBox& box, int64_t contours,
                         int64_t referenceBottom, const std::function<void(OutlineSink&)>& draw) {
  ScratchOutline sink(out, 0, 0);
  AppendCharacterBody(sink, metric, box, contours, referenceBottom, draw);
}

void AppendCharacterBody(ScratchOutline& sink, const HorMetric& metric, const GlyphBox& box, int64_t contours,
                         int64_t referenceBottom, const std::function<void(OutlineSink&)>& draw) {
  RecordWriter& out = sink.Out();
  out.Integers(1, {2 * int64_t{metric.advanceWidth}, 2 * (box.yMax - box.yMin), 2 * (box.yMin - referenceBottom)});
  out.Integers(2, {contours});
  sink.Place(int64_t{metric.lsb} - box.xMin, -box.yMin);
  draw(sink);
  out.EndRecord();
}

void AppendCharacterRecord(std::string& out, uint8_t code, const HorMetric& metric, const GlyphBox& box,
                           int64_t contours, int64_t referenceBottom,
                           const std::function<void(OutlineSink&)>& draw) {
  TextRecords text(out);
  AppendCharacterRecord(text, code, metric, box, contours, referenceBottom, draw);
}

void AppendCharacterRecord(std::string& out, uint8_t code, const GlyphFace& face, uint16_t glyph,
                           int64_t referenceBottom) {
  AppendCharacterRecord(out, code, face.Metric(glyph), face.Box(glyph), face.Contours(glyph), referenceBottom,
                        [&](OutlineSink& sink) { face.Draw(glyph, sink); });
}

namespace {

// Where the body of a glyph's record already written stands, after its code
// line: the rest of a record depends on the glyph only.
struct WrittenBody {
  uint64_t from = 0;
  uint64_t to = 0;
};

std::vector<uint16_t> GlyphsOf(const std::vector<ExportEntry>& entries) {
  std::vector<uint16_t> glyphs;
  glyphs.reserve(entries.size());
  for (const ExportEntry& entry : entries) {
    glyphs.push_back(entry.glyph);
    if (entry.IsPair()) glyphs.push_back(entry.secondGlyph);
  }
  return glyphs;
}

}  // namespace

void CheckEntriesDrawable(const GlyphFace& face, const std::vector<ExportEntry>& entries) {
  face.CheckDrawable(GlyphsOf(entries));
}

void WriteCharacterRecords(const GlyphFace& face, const std::vector<ExportEntry>& entries, RecordWriter& out,
                           bool textFont, const std::function<void()>& recordDone) {
  out.Integers(0, {static_cast<int64_t>(entries.size())});
  const int64_t referenceBottom = textFont ? 0 : face.Box(face.GlyphOf(0x0043)).yMin;
  std::unordered_map<uint16_t, WrittenBody> written;
  written.reserve(entries.size());
  ScratchOutline sink(out, 0, 0);
  for (const ExportEntry& entry : entries) {
    out.Integers(1, {int64_t{entry.code}});
    if (textFont && IsDefaultIgnorable(entry.unicode)) {
      AppendCharacterBody(sink, HorMetric{}, GlyphBox{}, 0, 0, [](OutlineSink&) {});
    } else if (entry.IsPair()) {
      AppendPairBody(out, face, entry, referenceBottom);
    } else if (auto body = written.find(entry.glyph); body != written.end()) {
      // A glyph exported under several codes is built once; later records
      // repeat the first one's body.
      out.Repeat(body->second.from, body->second.to);
    } else {
      const uint64_t from = out.Position();
      AppendCharacterBody(sink, face.Metric(entry.glyph), face.Box(entry.glyph), face.Contours(entry.glyph),
                          referenceBottom, [&](OutlineSink& outline) { face.Draw(entry.glyph, outline); });
      written[entry.glyph] = {from, out.Position()};
    }
    if (recordDone) recordDone();
  }
}

void WriteScratchFile(const GlyphFace& face, const std::vector<ExportEntry>& entries, const std::string& name,
                      bool textFont) {
  CheckEntriesDrawable(face, entries);
  ScratchFileRecords file(name);
  WriteCharacterRecords(face, entries, file, textFont, [&] { file.FlushBlock(); });
  file.Close();
}

}  // namespace korvel
