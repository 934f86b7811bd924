// Simple glyphs of the glyph table: their end points, flags and
// coordinates, passed over by the load and decoded for the glyphs drawn.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "font/loaded_font.h"
#include "font/sfnt/byte_order.h"
#include "font/sfnt/font_reader.h"

namespace korvel {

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
      : file_(file), glyf_(std::min<uint64_t>(glyf, file.size())) {}
  // Scans the flags of numPoints points from the position of a glyph's
  // reader and moves it past them.
  FlagScanEnd Scan(FontReader& reader, uint32_t numPoints);
  // Passes over the end points of n contours and returns the number of
  // points, under the same budget.
  uint32_t CountPoints(FontReader& reader, int n);

 private:
  bool PastBudget() const;
  uint32_t IndexedPointCount(FontReader& reader, int n);
  static uint64_t FilePosition(const FontReader& reader) { return reader.Start() + reader.Position(); }

  std::span<const uint8_t> file_;
  uint64_t glyf_;
  uint64_t scanned_ = 0;
  std::optional<FlagIndex> flagIndex_;
  std::optional<EndPointIndex> endPointIndex_;
};

// Checks that the file holds everything of a simple glyph of n contours
// after its header, failing as decoding it would, and returns its number
// of points. Where the reader is left is not part of the answer.
uint32_t PassOverSimpleGlyph(FontReader& reader, FlagScanner& flags, int n);

// Decodes a simple glyph of n contours from its reader, positioned after
// its header, into shape (whose storage is used again).
void DecodeSimpleGlyph(FontReader& reader, int n, GlyphShape& shape);
GlyphShape DecodeSimpleGlyph(FontReader& reader, int n);

}  // namespace korvel
