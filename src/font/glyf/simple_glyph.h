// Simple glyphs of the glyph table: their end points, flags and
// coordinates, passed over by the load and decoded for the glyphs drawn.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "font/glyf/placement.h"
#include "font/loaded_font.h"
#include "font/sfnt/byte_order.h"
#include "font/sfnt/font_reader.h"
#include "system/limits.h"

namespace korvel {

// Simple glyph point flags.
constexpr uint8_t kXShort = 0x02;
constexpr uint8_t kYShort = 0x04;
constexpr uint8_t kRepeat = 0x08;
constexpr uint8_t kXSame = 0x10;  // with kXShort: the byte is positive
constexpr uint8_t kYSame = 0x20;  // with kYShort: the byte is positive
constexpr uint64_t kMostBytesPerPoint = 2 + 4;  // flags and coordinates

// Where the flag scan of a simple glyph ends: flagsEnd is the position
// after its last flag byte, coordinateBytes the size of the coordinates
// that follow, flagBytes the flag bytes read.
struct FlagScanEnd {
  uint64_t flagsEnd = 0;
  uint64_t coordinateBytes = 0;
  uint64_t flagBytes = 0;
};

// The answer of a flag-by-flag scan for flags starting anywhere from `from`
// on, in a logarithmic number of steps, from an index built once over the
// file.
class FlagIndex {
 public:
  FlagIndex(std::span<const uint8_t> file, uint64_t from);
  // A scan that runs out of data fails as a read at place.
  FlagScanEnd Scan(uint64_t start, uint32_t numPoints, const ReadPlace& place = {}) const;

 private:
  struct Node {
    uint32_t parent = 0;  // the record after this one; the last node stands for the end
    uint32_t jump = 0;    // a record further on, for the search
    uint32_t depth = 0;   // records to the end
    uint32_t points = 0;  // points this record's flags cover
    uint64_t pointsToEnd = 0;  // points from this record to the end
    uint64_t bytesToEnd = 0;   // coordinate bytes of those points
  };
  std::span<const uint8_t> file_;
  uint64_t from_;
  std::vector<Node> nodes_;  // one per byte from `from` on, and the end
};

// The number of points of a simple glyph (one more than its largest end
// point) for end points starting anywhere from `from` on, from the largest
// 16-bit word of each block of words built once over the file: a glyph's
// count costs its two partial blocks and one step per whole block.
class EndPointIndex {
 public:
  EndPointIndex(std::span<const uint8_t> file, uint64_t from);
  // The count for the n end points at start; a read past the end fails at place.
  uint32_t PointCount(uint64_t start, uint32_t n, const ReadPlace& place = {}) const;

 private:
  static constexpr uint64_t kBlockWords = 128;
  uint16_t WordAt(uint64_t at) const { return LoadU16(&file_[at]); }
  std::span<const uint8_t> file_;
  uint64_t from_;
  // blockMax_[parity][b]: the largest word at from + parity + 2 * (b * kBlockWords + k).
  std::vector<uint16_t> blockMax_[2];
};

// Scans the flags of the glyphs one by one, flag byte after flag byte,
// while that stays within a few times the file's size; glyphs whose flags
// run over the data of the glyphs after them (a hostile font, never a real
// one) would make that quadratic, so past it every scan is answered by a
// FlagIndex of the file's flag records. Either way a scan that runs out of
// data is run-time error 100.
class FlagScanner {
 public:
  FlagScanner(std::span<const uint8_t> file, uint64_t glyf)
      : file_(file), glyf_(std::min<uint64_t>(glyf, file.size())), budget_(2 * file.size() + kFlagScanSlack) {}
  // Scans the flags of numPoints points from the position of a glyph's
  // reader and moves it past them.
  FlagScanEnd Scan(FontReader& reader, uint32_t numPoints);
  // Passes over the end points of n contours and returns the number of
  // points, under the same budget.
  uint32_t CountPoints(FontReader& reader, int n);
  // The pass over a simple glyph of n contours from the `available` bytes
  // after its header at once, where they hold its end points, its
  // instructions and the most bytes its points can take, and the budget
  // is not spent: its number of points, as PassOverSimpleGlyph gives it,
  // leaving the same budget. Nothing, with nothing changed, otherwise.
  std::optional<uint32_t> QuickPass(const uint8_t* after, uint64_t available, int n);

 private:
  bool PastBudget() const { return scanned_ > budget_; }
  uint32_t IndexedPointCount(FontReader& reader, int n);
  static uint64_t FilePosition(const FontReader& reader) { return reader.Start() + reader.Position(); }

  std::span<const uint8_t> file_;
  uint64_t glyf_;
  uint64_t budget_;  // flag and end-point bytes scanned one by one
  uint64_t scanned_ = 0;
  std::optional<FlagIndex> flagIndex_;
  std::optional<EndPointIndex> endPointIndex_;
};

// Defined here: the load calls it for nearly every glyph.
inline std::optional<uint32_t> FlagScanner::QuickPass(const uint8_t* after, uint64_t available, int n) {
  const uint64_t endBytes = uint64_t{2} * n;
  if (PastBudget() || available < endBytes + 2) return std::nullopt;
  uint32_t largest = 0;
  for (uint64_t k = 0; k < endBytes; k += 2) largest = std::max<uint32_t>(largest, LoadU16(after + k));
  const uint32_t numPoints = n == 0 ? 0 : largest + 1;
  const uint64_t rest = available - endBytes - 2;
  const uint64_t instructions = LoadU16(after + endBytes);
  if (rest < instructions || rest - instructions < kMostBytesPerPoint * numPoints) return std::nullopt;
  scanned_ += endBytes;
  return numPoints;
}

// Checks that the file holds everything of a simple glyph of n contours
// after its header, failing as decoding it would, and returns its number
// of points. Where the reader is left is not part of the answer.
uint32_t PassOverSimpleGlyph(FontReader& reader, FlagScanner& flags, int n);

// The points of a simple glyph, decoded one after another as they are
// asked for: its end points and flags are read at the start, both axes
// taken with one check each; storage is used again from glyph to glyph.
class SimpleGlyphPoints {
 public:
  // From a reader positioned after the header of a glyph of n contours.
  void Start(FontReader& reader, int n);
  // endPts[0] = -1; endPts[k] = last point of contour k.
  const std::vector<int32_t>& EndPoints() const { return endPts_; }
  uint32_t Count() const { return static_cast<uint32_t>(flags_.size()); }
  bool OnCurve(uint32_t k) const { return (flags_[k] & 1) != 0; }
  // From here on every point is placed by step, as its composite places it.
  void PlaceBy(const ComponentPlacement& step) {
    step_ = step;
    placed_ = true;
  }
  // Where the decoding stands: the walk that draws a glyph keeps it.
  struct Cursor {
    const uint8_t* x = nullptr;
    const uint8_t* y = nullptr;
    uint32_t next = 0;
    uint16_t xValue = 0, yValue = 0;
  };
  // Before the first point.
  Cursor First() const { return first_; }
  // The next point, at moves past it.
  OutlinePoint Next(Cursor& at) const {
    const OutlinePoint p = NextInFile(at);
    return placed_ ? Place(p, step_) : p;
  }
  // The same as the file has it, not placed.
  OutlinePoint NextInFile(Cursor& at) const;
  // The placement of PlaceBy, if any.
  const ComponentPlacement* Placement() const { return placed_ ? &step_ : nullptr; }
  // Point k, from the next one on, decoded ahead without moving on.
  OutlinePoint Peek(Cursor at, uint32_t k) const;

 private:
  std::vector<int32_t> endPts_;
  std::vector<uint8_t> flags_;
  Cursor first_;
  ComponentPlacement step_;
  bool placed_ = false;
};

// The next value of one axis of a simple glyph, from its bytes (which the
// flags have counted): running sums held in 16 bits, so deltas past 32767
// wrap.
inline uint16_t NextCoordinate(const uint8_t*& bytes, uint8_t flags, uint8_t shortBit, uint8_t sameBit,
                               uint16_t value) {
  if (flags & shortBit) {
    const uint8_t u = *bytes++;
    return static_cast<uint16_t>((flags & sameBit) ? value + u : value - u);
  }
  if (flags & sameBit) return value;
  value = static_cast<uint16_t>(value + LoadU16(bytes));
  bytes += 2;
  return value;
}

// Defined here: the walk that draws a glyph takes its points one by one.
inline OutlinePoint SimpleGlyphPoints::NextInFile(Cursor& at) const {
  const uint8_t flags = flags_[at.next++];
  at.xValue = NextCoordinate(at.x, flags, kXShort, kXSame, at.xValue);
  at.yValue = NextCoordinate(at.y, flags, kYShort, kYSame, at.yValue);
  return {flags, static_cast<int16_t>(at.xValue), static_cast<int16_t>(at.yValue)};
}

// Decodes a simple glyph of n contours from its reader, positioned after
// its header, into shape (whose storage is used again).
void DecodeSimpleGlyph(FontReader& reader, int n, GlyphShape& shape);
// The same with a decoder whose storage is used again.
void DecodeSimpleGlyph(FontReader& reader, int n, GlyphShape& shape, SimpleGlyphPoints& decoder);
GlyphShape DecodeSimpleGlyph(FontReader& reader, int n);

}  // namespace korvel
