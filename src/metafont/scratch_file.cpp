#include "metafont/scratch_file.h"

#include <array>
#include <string>
#include <unordered_map>

#include "metafont/glyph_pair.h"
#include "metafont/number_text.h"
#include "metafont/text_font.h"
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

constexpr int64_t kFaceOne = int64_t{1} << kFaceFractionBits;
constexpr int64_t kFraction = kFaceOne - 1;

// A cut cubic's points are written over 2^kCutBits, room for the exact
// points of the cut below (three halvings by 64 of face units).
constexpr int kCutBits = kFaceFractionBits + 18;
using Exact = __int128;

struct ExactPoint {
  Exact x = 0, y = 0;
};

// v / 2^bits exactly; the whole part fits 64 bits, as a charstring's
// coordinates are sums of fewer than 2^23 operands below 2^15.
void AppendExact(std::string& out, Exact v, int bits) {
  using Magnitude = unsigned __int128;
  const Magnitude magnitude = v < 0 ? -static_cast<Magnitude>(v) : static_cast<Magnitude>(v);
  AppendExactBinary(out, v < 0, static_cast<uint64_t>(magnitude >> bits),
                    static_cast<uint64_t>(magnitude & ((Magnitude{1} << bits) - 1)), bits);
}

ExactPoint Widened(const FacePoint& p) { return {Exact{p.x} << (kCutBits - kFaceFractionBits), Exact{p.y} << (kCutBits - kFaceFractionBits)}; }

void AppendExactSegment(std::string& out, const std::array<ExactPoint, 4>& p) {
  out.append("  ");
  for (const ExactPoint& point : p) {
    out.push_back(' ');
    AppendExact(out, point.x, kCutBits);
    out.push_back(' ');
    AppendExact(out, point.y, kCutBits);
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
bool NeedsCut(const FacePoint& a, const FacePoint& c1, const FacePoint& c2, const FacePoint& b) {
  return c2 == b && !(c1 == a) && !(c1 == b);
}

void AppendCutCubic(std::string& out, const FacePoint& a, const FacePoint& c1, const FacePoint& c2,
                    const FacePoint& b) {
  const std::array<ExactPoint, 4> p = {Widened(a), Widened(c1), Widened(c2), Widened(b)};
  ExactPoint l1 = Between(p[0], p[1]), l2 = Between(p[1], p[2]), l3 = Between(p[2], p[3]);
  ExactPoint m1 = Between(l1, l2), m2 = Between(l2, l3);
  ExactPoint middle = Between(m1, m2);
  AppendExactSegment(out, {p[0], l1, m1, middle});
  AppendExactSegment(out, {middle, m2, l3, p[3]});
}

}  // namespace

ScratchOutline::ScratchOutline(std::string& out, int64_t shiftX, int64_t shiftY)
    : out_(out), shiftX_(shiftX * kFaceOne), shiftY_(shiftY * kFaceOne) {}

void ScratchOutline::BeginContour() {
  segments_.clear();
  count_ = 0;
}

FacePoint ScratchOutline::Placed(const FacePoint& p) const { return {2 * (p.x + shiftX_), 2 * (p.y + shiftY_)}; }

void ScratchOutline::AppendSegment(const FacePoint& a, const FacePoint& b, const FacePoint& c,
                                   const FacePoint& d) {
  ++count_;
  const FacePoint points[4] = {Placed(a), Placed(b), Placed(c), Placed(d)};
  const int64_t values[8] = {points[0].x, points[0].y, points[1].x, points[1].y,
                             points[2].x, points[2].y, points[3].x, points[3].y};
  char text[8 * 22 + 8] = "   ";
  char* end = text + 3;
  for (int i = 0; i < 8; ++i) {
    if (i > 0) *end++ = ' ';
    if ((values[i] & kFraction) == 0) {
      end = WriteInteger(end, values[i] / kFaceOne);
      continue;
    }
    // A value with a fraction (a CFF outline's): written exactly.
    segments_.append(text, static_cast<size_t>(end - text));
    end = text;
    AppendExact(segments_, values[i], kFaceFractionBits);
  }
  *end++ = '\n';
  segments_.append(text, static_cast<size_t>(end - text));
}

void ScratchOutline::Line(const FacePoint& from, const FacePoint& to) { AppendSegment(from, from, to, to); }

void ScratchOutline::Quadratic(const FacePoint& from, const FacePoint& control, const FacePoint& to) {
  AppendSegment(from, control, to, to);
}

void ScratchOutline::Cubic(const FacePoint& from, const FacePoint& control1, const FacePoint& control2,
                           const FacePoint& to) {
  if (!NeedsCut(from, control1, control2, to)) return AppendSegment(from, control1, control2, to);
  count_ += 2;
  AppendCutCubic(segments_, Placed(from), Placed(control1), Placed(control2), Placed(to));
}

void ScratchOutline::EndContour() {
  AppendLine(out_, "  ", {count_});
  out_.append(segments_);
}

void AppendCharacterRecord(std::string& out, uint8_t code, const HorMetric& metric, const GlyphBox& box,
                           int64_t contours, int64_t referenceBottom,
                           const std::function<void(OutlineSink&)>& draw) {
  AppendLine(out, " ", {int64_t{code}});
  AppendLine(out, " ", {2 * int64_t{metric.advanceWidth}, 2 * (box.yMax - box.yMin),
                        2 * (box.yMin - referenceBottom)});
  AppendLine(out, "  ", {contours});
  ScratchOutline sink(out, int64_t{metric.lsb} - box.xMin, -box.yMin);
  draw(sink);
  out.push_back('\n');
}

void AppendCharacterRecord(std::string& out, uint8_t code, const GlyphFace& face, uint16_t glyph,
                           int64_t referenceBottom) {
  AppendCharacterRecord(out, code, face.Metric(glyph), face.Box(glyph), face.Contours(glyph), referenceBottom,
                        [&](OutlineSink& sink) { face.Draw(glyph, sink); });
}

void AppendEmptyCharacterRecord(std::string& out, uint8_t code) {
  AppendCharacterRecord(out, code, HorMetric{}, GlyphBox{}, 0, 0, [](OutlineSink&) {});
}

namespace {

// Where the record of a glyph already written stands in the scratch file,
// after its code line: the rest of a record depends on the glyph only.
struct WrittenBody {
  uint64_t offset = 0;
  uint64_t length = 0;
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

void WriteScratchFile(const GlyphFace& face, const std::vector<ExportEntry>& entries, const std::string& name,
                      bool textFont) {
  face.CheckDrawable(GlyphsOf(entries));
  OutputFile file(name);
  std::string text;
  text.reserve(2 * kFlushSize);  // a flush's worth and the record that passes it
  uint64_t flushed = 0;          // bytes of the file before text
  AppendLine(text, "", {static_cast<int64_t>(entries.size())});
  const int64_t referenceBottom = textFont ? 0 : face.Box(face.GlyphOf(0x0043)).yMin;
  std::unordered_map<uint16_t, WrittenBody> written;
  for (const ExportEntry& entry : entries) {
    if (textFont && IsDefaultIgnorable(entry.unicode)) {
      AppendEmptyCharacterRecord(text, entry.code);
    } else if (entry.IsPair()) {
      AppendPairRecord(text, face, entry, referenceBottom);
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
      AppendCharacterRecord(text, entry.code, face, entry.glyph, referenceBottom);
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
