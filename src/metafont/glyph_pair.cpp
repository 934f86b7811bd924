/*
 * Forms one character from two glyphs set side by side and writes its body to the character
 * records. JoinGlyphs works out the placement in whole font units: a shift for each glyph, the
 * joint box, the metric and the contour count. AppendPairBody then draws both outlines through
 * ShiftedSink with those same shifts, so the drawing matches the box and metric passed with it. If
 * no pair can be formed, glyph 0 is written in its place.
 */
#include "metafont/glyph_pair.h"

#include <algorithm>
#include <limits>

#include "metafont/scratch_file.h"

namespace korvel {
namespace {

// Passes an outline on with every x moved by a whole number of font units.
class ShiftedSink : public OutlineSink {
 public:
  // Outline points carry kFaceFractionBits fraction bits, so the shift is scaled once here to
  // match them.
  ShiftedSink(OutlineSink& to, int64_t dx) : to_(to), dx_(dx * (int64_t{1} << kFaceFractionBits)) {}
  void BeginContour() override { to_.BeginContour(); }
  void Line(const FacePoint& a, const FacePoint& b) override { to_.Line(S(a), S(b)); }
  void Quadratic(const FacePoint& a, const FacePoint& c, const FacePoint& b) override {
    to_.Quadratic(S(a), S(c), S(b));
  }
  void Cubic(const FacePoint& a, const FacePoint& c1, const FacePoint& c2, const FacePoint& b) override {
    to_.Cubic(S(a), S(c1), S(c2), S(b));
  }
  void EndContour() override { to_.EndContour(); }

 private:
  FacePoint S(const FacePoint& p) const { return {p.x + dx_, p.y}; }
  OutlineSink& to_;
  int64_t dx_;
};

}  // namespace

// The order counts: a kern for right before left is passed over. The first match wins, and no
// match gives 0.
int32_t KernBetween(const GlyphFace& face, uint16_t left, uint16_t right) {
  for (const GlyphPairKern& kern : face.KernPairsOf({left, right}).pairs) {
    if (kern.left == left && kern.right == right) return kern.value;
  }
  return 0;
}

// design: [glyph-pair] (docs/design.md)
std::optional<GlyphPair> JoinGlyphs(const GlyphFace& face, const ExportEntry& entry) {
  // Glyph 0 stands for an unmapped code, so one missing half rejects the whole pair.
  if (entry.glyph == 0 || entry.secondGlyph == 0) return std::nullopt;
  const HorMetric first = face.Metric(entry.glyph), second = face.Metric(entry.secondGlyph);
  // With advances 500 and 480 and a kern of -20, the second origin is 480 and the joint advance
  // 960.
  const int64_t origin = int64_t{first.advanceWidth} + KernBetween(face, entry.glyph, entry.secondGlyph);
  const int64_t advance = origin + second.advanceWidth;
  // A strong negative kern can bring the sum below 0; the metric holds 16 unsigned bits.
  if (advance < 0 || advance > std::numeric_limits<uint16_t>::max()) return std::nullopt;
  GlyphPair pair;
  const GlyphBox a = face.Box(entry.glyph), b = face.Box(entry.secondGlyph);
  // Moves the box's left edge onto the side bearing: lsb 40 with xMin 30 shifts by 10.
  pair.firstShift = int64_t{first.lsb} - a.xMin;
  pair.secondShift = origin + second.lsb - b.xMin;
  for (const auto& [glyph, box, shift] : {std::tuple{entry.glyph, a, pair.firstShift},
                                          std::tuple{entry.secondGlyph, b, pair.secondShift}}) {
    const int64_t contours = face.Contours(glyph);
    // A glyph without contours still counts in the advance, but must not stretch the box.
    if (contours <= 0) continue;
    pair.contours += contours;
    const GlyphBox placed{box.xMin + shift, box.yMin, box.xMax + shift, box.yMax};
    if (!pair.ink) {
      pair.box = placed;
    } else {
      pair.box = {std::min(pair.box.xMin, placed.xMin), std::min(pair.box.yMin, placed.yMin),
                  std::max(pair.box.xMax, placed.xMax), std::max(pair.box.yMax, placed.yMax)};
    }
    pair.ink = true;
  }
  // The left edge becomes the 16-bit side bearing below, so it must fit before the cast.
  if (pair.box.xMin < std::numeric_limits<int16_t>::min() || pair.box.xMin > std::numeric_limits<int16_t>::max()) {
    return std::nullopt;
  }
  pair.metric = {static_cast<uint16_t>(advance), static_cast<int16_t>(pair.box.xMin)};
  return pair;
}

void AppendPairBody(RecordWriter& out, const GlyphFace& face, const ExportEntry& entry, int64_t referenceBottom) {
  const std::optional<GlyphPair> pair = JoinGlyphs(face, entry);
  if (!pair) {
    return AppendCharacterBody(out, face.Metric(0), face.Box(0), face.Contours(0), referenceBottom,
                               [&](OutlineSink& sink) { face.Draw(0, sink); });
  }
  AppendCharacterBody(out, pair->metric, pair->box, pair->contours, referenceBottom,
                        [&](OutlineSink& sink) {
                          for (const auto& [glyph, shift] : {std::pair{entry.glyph, pair->firstShift},
                                                             std::pair{entry.secondGlyph, pair->secondShift}}) {
                            // The same test as in JoinGlyphs, keeping the contours drawn in step
                            // with pair->contours.
                            if (face.Contours(glyph) <= 0) continue;
                            ShiftedSink shifted(sink, shift);
                            face.Draw(glyph, shifted);
                          }
                        });
}

}  // namespace korvel
