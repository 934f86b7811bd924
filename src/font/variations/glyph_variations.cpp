/*
 * Works out how far each point of a glyph moves at the font's normalised axis coordinates, from
 * the gvar table. Deltas finds the glyph's data through GlyphData, then goes through its tuples:
 * each gets a scalar from its region, and its packed deltas, multiplied by that scalar, are added
 * to a running total. When a tuple lists only some points, InferUntouched derives the movement of
 * the others, contour by contour, from the original outline. Scalars of shared tuples are cached
 * across glyphs, and a step count that also carries over between calls limits the total work.
 */
#include "font/variations/glyph_variations.h"

#include <algorithm>

#include "font/sfnt/table_directory.h"
#include "system/fatal_error.h"
#include "system/limits.h"

namespace korvel {
namespace {

constexpr uint16_t kSharedPointNumbers = 0x8000;
constexpr uint16_t kTupleCountMask = 0x0FFF;
constexpr uint16_t kEmbeddedPeakTuple = 0x8000;
constexpr uint16_t kIntermediateRegion = 0x4000;
constexpr uint16_t kPrivatePointNumbers = 0x2000;
constexpr uint16_t kTupleIndexMask = 0x0FFF;

constexpr uint8_t kPointsAreWords = 0x80;
constexpr uint8_t kPointRunCountMask = 0x7F;
constexpr uint8_t kDeltasAreZero = 0x80;
constexpr uint8_t kDeltasAreWords = 0x40;
constexpr uint8_t kDeltaRunCountMask = 0x3F;

// Packed point numbers; nullopt for "every point".
std::optional<std::vector<uint16_t>> ReadPointNumbers(FontReader& reader) {
  uint32_t count = reader.U8();
  if (count == 0) return std::nullopt;
  // The count then has 15 bits: 0x81 0x2C is (1 << 8) | 0x2C = 300.
  if (count & kPointsAreWords) count = ((count & kPointRunCountMask) << 8) | reader.U8();
  std::vector<uint16_t> points;
  // A point takes at least one byte, so the bytes left limit the reservation whatever the count
  // claims.
  points.reserve(std::min<uint64_t>(count, reader.Remaining()));
  uint16_t point = 0;
  while (points.size() < count) {
    const uint8_t control = reader.U8();
    // A run is cut to the points still wanted, so the list never exceeds count.
    const uint32_t run = std::min<uint32_t>((control & kPointRunCountMask) + 1, count - points.size());
    for (uint32_t k = 0; k < run; ++k) {
      // Each stored number is the step from the point before, and point carries over from run to
      // run: 3, 2, 4 means points 3, 5, 9.
      point = static_cast<uint16_t>(point + ((control & kPointsAreWords) ? reader.U16() : reader.U8()));
      points.push_back(point);
    }
  }
  return points;
}

// count packed deltas, as 16.16.
std::vector<Fixed> ReadDeltas(FontReader& reader, uint32_t count) {
  std::vector<Fixed> deltas;
  deltas.reserve(count);
  while (deltas.size() < count) {
    const uint8_t control = reader.U8();
    const uint32_t run = std::min<uint32_t>((control & kDeltaRunCountMask) + 1, count - deltas.size());
    for (uint32_t k = 0; k < run; ++k) {
      int64_t delta = 0;
      // A run of zeros has no bytes after its control byte: 0x83 alone stands for four zero
      // deltas.
      if (control & kDeltasAreZero) {
        delta = 0;
      } else if (control & kDeltasAreWords) {
        delta = reader.S16();
      } else {
        delta = reader.S8();
      }
      deltas.push_back(delta * kFixedOne);
    }
  }
  return deltas;
}

// The points from p1 to p2 (inclusive) moved as the references ref1 and
// ref2 moved: beyond either side as that one, between them in proportion.
void Interpolate(int64_t p1, int64_t p2, int64_t ref1, int64_t ref2, std::span<const FixedPoint> in,
                 std::span<FixedPoint> out) {
  if (p1 > p2) return;
  for (Fixed FixedPoint::*axis : {&FixedPoint::x, &FixedPoint::y}) {
    int64_t a = ref1, b = ref2;
    // Ordered by coordinate, not by point number, and anew for each axis, so that in1 <= in2 holds
    // for the comparisons below.
    if (in[a].*axis > in[b].*axis) std::swap(a, b);
    const Fixed in1 = in[a].*axis, in2 = in[b].*axis;
    const Fixed out1 = out[a].*axis, out2 = out[b].*axis;
    // References at one coordinate that moved apart give no delta.
    if (in1 == in2 && out1 != out2) continue;
    const Fixed scale = in1 != in2 ? DivFix(out2 - out1, in2 - in1) : 0;
    for (int64_t p = p1; p <= p2; ++p) {
      const Fixed v = in[p].*axis;
      if (v <= in1) {
        out[p].*axis = v + (out1 - in1);
      } else if (v >= in2) {
        out[p].*axis = v + (out2 - in2);
      } else {
        // With references going from 0 to 10 and from 100 to 160, scale is 1.5, and a point at 40
        // lands on 10 + 60 = 70.
        out[p].*axis = out1 + MulFix(v - in1, scale);
      }
    }
  }
}

void Shift(int64_t p1, int64_t p2, int64_t ref, std::span<const FixedPoint> in, std::span<FixedPoint> out) {
  const Fixed dx = out[ref].x - in[ref].x, dy = out[ref].y - in[ref].y;
  for (int64_t p = p1; p <= p2; ++p) {
    // The reference has already moved; shifting it again would double its delta.
    if (p == ref) continue;
    out[p].x += dx;
    out[p].y += dy;
  }
}

}  // namespace

// design: [gvar-iup] (docs/design.md)
void InferUntouched(std::span<const int32_t> ends, std::span<const FixedPoint> in, std::span<FixedPoint> out,
                    const std::vector<uint8_t>& has) {
  // Expects out to hold the original position of each untouched point and the moved position of
  // each touched one. Points after the last contour end are left as they are.
  const int64_t count = static_cast<int64_t>(in.size());
  int64_t point = 0;
  for (int32_t contourEnd : ends) {
    const int64_t end = std::min<int64_t>(contourEnd, count - 1);
    const int64_t first = point;
    while (point <= end && !has[point]) ++point;
    // A contour without a touched point does not move.
    if (point > end) continue;
    const int64_t firstTouched = point;
    int64_t current = point++;
    for (; point <= end; ++point) {
      if (!has[point]) continue;
      Interpolate(current + 1, point - 1, current, point, in, out);
      current = point;
    }
    if (current == firstTouched) {
      Shift(first, end, current, in, out);
    } else {
      // The contour is closed, so the points after the last touched one and those before the first
      // lie between the same two references. In a contour 0 to 5 with 1 and 4 touched, points 5
      // and 0 both use 4 and 1.
      Interpolate(current + 1, end, current, firstTouched, in, out);
      if (firstTouched > first) Interpolate(first, firstTouched - 1, current, firstTouched, in, out);
    }
  }
}

GlyphVariations::GlyphVariations(const LoadedFont& font)
    : font_(font),
      gvar_(font.variations.gvar),
      normalised_(font.variations.normalised),
      table_(font.bytes, gvar_.offset, {{'g', 'v', 'a', 'r'}, -1}),
      sharedScalars_(gvar_.sharedTupleCount) {}

std::optional<FontReader> GlyphVariations::GlyphData(uint16_t glyph) const {
  if (!font_.variations.gvarFound || glyph >= gvar_.glyphCount) return std::nullopt;
  const bool longOffsets = (gvar_.flags & 1) != 0;
  // The offset array starts at byte 20, and a glyph's data runs from its own entry to the next.
  // With short offsets glyph 3 reads at byte 26; entries 50 and 58, stored halved, mean bytes 100
  // to 116.
  FontReader offsets = table_.At(20 + uint64_t{glyph} * (longOffsets ? 4 : 2), glyph);
  const uint64_t start = longOffsets ? offsets.U32() : uint64_t{offsets.U16()} * 2;
  const uint64_t end = longOffsets ? offsets.U32() : uint64_t{offsets.U16()} * 2;
  if (end == start) return std::nullopt;
  // design: [gvar-glyph-data] (docs/design.md)
  if (end < start) offsets.Fail();
  FontReader data = table_.At(uint64_t{gvar_.glyphVariationDataArrayOffset} + start, glyph);
  // The new reader covers this glyph's bytes alone, so positions in it count from the start of the
  // glyph's data.
  return FontReader(std::span<const uint8_t>(data.Take(end - start), end - start), 0, data.Place());
}

// The product of one factor per axis, from 0 to kFixedOne. An axis with peak 0 has no say; one at
// its default 0 while the peak is not rules the tuple out.
Fixed GlyphVariations::TupleScalar(std::span<const int16_t> peak, const int16_t* start, const int16_t* end) const {
  Fixed scalar = kFixedOne;
  for (size_t k = 0; k < normalised_.size(); ++k) {
    const int16_t p = peak[k], v = normalised_[k];
    if (p == 0) continue;
    if (v == 0) return 0;
    if (p == v) continue;
    if (!start) {
      // Without an explicit region the factor rises from 0 at the default to 1 at the peak, and is
      // 0 past it: v = 8192 with p = 16384 gives one half.
      if ((p > v && v > 0) || (p < v && v < 0)) {
        scalar = MulDiv(scalar, v, p);
        continue;
      }
      return 0;
    }
    const int16_t s = start[k], e = end[k];
    if (v <= s || v >= e) return 0;
    // Neither divisor can be 0, since s < v < p on the one side and p < v < e on the other. For s
    // = 4096, p = 8192, e = 16384, v = 12288 gives 4096 / 8192, one half.
    scalar = v < p ? MulDiv(scalar, v - s, p - s) : MulDiv(scalar, e - v, e - p);
  }
  return scalar;
}

// The index must be below sharedTupleCount. Only tuples without a region of their own may use the
// cache, as the region changes the scalar.
Fixed GlyphVariations::SharedScalar(uint16_t index) {
  if (sharedScalars_[index]) return *sharedScalars_[index];
  const size_t axes = normalised_.size();
  const Fixed scalar = TupleScalar(std::span<const int16_t>(gvar_.sharedTuples).subspan(index * axes, axes),
                                   nullptr, nullptr);
  sharedScalars_[index] = scalar;
  return scalar;
}

std::vector<FixedPoint> GlyphVariations::Deltas(uint16_t glyph, std::span<const FixedPoint> original,
                                                std::span<const int32_t> ends) {
  std::optional<FontReader> data = GlyphData(glyph);
  if (!data) return {};
  const uint32_t n = static_cast<uint32_t>(original.size());
  const uint16_t tupleVariationCount = data->U16();
  const uint16_t dataOffset = data->U16();
  // design: [gvar-budget] (docs/design.md)
  steps_ += uint64_t{n} * (tupleVariationCount & kTupleCountMask);
  if (steps_ > kMaxVariedPointSteps) {
    throw Refusal("ERROR: glyph " + std::to_string(glyph) + " in font file " + font_.fileName +
                  " is too complex to convert!");
  }
  // Two readers advance separately: data goes through the tuple headers, serialized starts at the
  // packed data they describe. Shared point numbers come first there, so they must be read before
  // the position of the first tuple's data is taken.
  FontReader serialized = *data;
  serialized.Seek(dataOffset);
  std::optional<std::vector<uint16_t>> shared;
  if (tupleVariationCount & kSharedPointNumbers) shared = ReadPointNumbers(serialized);
  uint64_t tupleData = serialized.Position();
  const size_t axes = normalised_.size();
  std::vector<int16_t> peak(axes), start(axes), end(axes);
  std::vector<FixedPoint> total(n), moved(n);
  std::vector<uint8_t> has(n);
  for (uint32_t t = 0; t < (tupleVariationCount & kTupleCountMask); ++t) {
    const uint16_t variationDataSize = data->U16();
    const uint16_t tupleIndex = data->U16();
    Fixed scalar = 0;
    if (tupleIndex & kEmbeddedPeakTuple) {
      // Peak and region are read even if the scalar turns out to be 0; otherwise data would not
      // stand at the next tuple header.
      for (int16_t& c : peak) c = data->S16();
    } else if ((tupleIndex & kTupleIndexMask) < gvar_.sharedTupleCount) {
      std::copy_n(gvar_.sharedTuples.begin() + (tupleIndex & kTupleIndexMask) * axes, axes, peak.begin());
    } else {
      data->Fail();  // a tuple index past the shared tuples
    }
    if (tupleIndex & kIntermediateRegion) {
      for (int16_t& c : start) c = data->S16();
      for (int16_t& c : end) c = data->S16();
      scalar = TupleScalar(peak, start.data(), end.data());
    } else if (tupleIndex & kEmbeddedPeakTuple) {
      scalar = TupleScalar(peak, nullptr, nullptr);
    } else {
      scalar = SharedScalar(tupleIndex & kTupleIndexMask);
    }
    const uint64_t here = tupleData;
    // Advanced before the skip below, and by the recorded size rather than by the bytes decoded,
    // so each tuple starts in the right place.
    tupleData += variationDataSize;
    if (scalar == 0) continue;
    FontReader tuple = *data;
    tuple.Seek(here);
    std::optional<std::vector<uint16_t>> privatePoints;
    if (tupleIndex & kPrivatePointNumbers) privatePoints = ReadPointNumbers(tuple);
    const std::optional<std::vector<uint16_t>>& points = (tupleIndex & kPrivatePointNumbers) ? privatePoints : shared;
    const uint32_t count = points ? static_cast<uint32_t>(points->size()) : n;
    // The x deltas of all listed points come first, then all the y deltas.
    std::vector<Fixed> dx = ReadDeltas(tuple, count);
    std::vector<Fixed> dy = ReadDeltas(tuple, count);
    if (!points) {
      for (uint32_t j = 0; j < n; ++j) {
        total[j].x += MulFix(dx[j], scalar);
        total[j].y += MulFix(dy[j], scalar);
      }
      continue;
    }
    // Each tuple starts again from the original outline, because inference compares with original
    // positions, not with the sum so far.
    std::copy(original.begin(), original.end(), moved.begin());
    std::fill(has.begin(), has.end(), 0);
    for (uint32_t j = 0; j < count; ++j) {
      const uint16_t p = (*points)[j];
      // The delta of a point beyond the outline has been decoded with the rest, so skipping it
      // keeps j in step with the list.
      if (p >= n) continue;
      has[p] = 1;
      // A point listed twice collects both deltas.
      moved[p].x += MulFix(dx[j], scalar);
      moved[p].y += MulFix(dy[j], scalar);
    }
    InferUntouched(ends, original, moved, has);
    for (uint32_t j = 0; j < n; ++j) {
      total[j].x += moved[j].x - original[j].x;
      total[j].y += moved[j].y - original[j].y;
    }
  }
  return total;
}

}  // namespace korvel
