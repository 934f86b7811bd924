// Glyph locations (loca) and outlines (glyf), with composite assembly.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "font/sfnt/font_reader.h"
#include "font/loaded_font.h"
#include "system/console.h"
#include "system/limits.h"

namespace korvel {

// Needs maxp (numGlyphs) and head (indexToLocFormat).
void ReadGlyphLocations(FontReader table, LoadedFont& font);
// Decodes every glyph, each through a view that starts at its own data,
// assembles the composites in passes and writes " (N glyphs) ".
void ReadGlyphOutlines(FontReader glyf, LoadedFont& font, Console& console);

// Where the flag scan of a simple glyph ends: flagsEnd is the position
// after its last flag byte, coordinateBytes the size of the coordinates
// that follow, flagBytes the flag bytes read.
struct FlagScanEnd {
  uint64_t flagsEnd = 0;
  uint64_t coordinateBytes = 0;
  uint64_t flagBytes = 0;
};

// Scans the flags of numPoints points from the reader's position, one flag
// byte after the other; a read past the end is run-time error 100.
FlagScanEnd ScanFlags(FontReader& reader, uint32_t numPoints);

// The same answer for flags starting anywhere from `from` on, in a
// logarithmic number of steps, from an index built once over the file.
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

class GlyphVariations;

// The end points and points of glyphs after the load: a simple glyph as
// decoded, an assembled composite from its components, and nothing for an
// empty glyph or a composite that was not assembled. The glyph table is
// looked up once per builder. At an instance of a variable font the points
// and the components' offsets are varied.
class GlyphBuilder {
 public:
  explicit GlyphBuilder(const LoadedFont& font);
  ~GlyphBuilder();
  GlyphShape Build(uint16_t glyphIndex);
  // The points Build transforms for the glyph; counting stops soon after
  // kMaxTransformedPoints.
  uint64_t TransformedPoints(uint16_t glyphIndex);

 private:
  GlyphShape Decode(const GlyphOutline& glyph);
  void Vary(uint16_t glyphIndex, GlyphShape& shape);
  GlyphShape Compose(uint16_t composite, std::unordered_map<uint16_t, GlyphShape>& built);
  uint32_t DrawnFrom(uint32_t record) const;
  void Plan(uint16_t glyphIndex, uint64_t limit);

  const LoadedFont& font_;
  std::optional<FontReader> glyf_;  // found at the first glyph decoded
  std::vector<uint32_t> seen_;  // epoch_ when the current plan reached the glyph
  std::vector<uint32_t> uses_;  // components of the planned composites naming the glyph
  uint32_t epoch_ = 0;
  std::vector<uint16_t> order_;  // the planned composites, each after its parts
  uint64_t transformed_ = 0;
  std::unique_ptr<GlyphVariations> variations_;  // at an instance with gvar
};

// The number of points a glyph's variation data counts before its phantom
// points: a simple glyph's points, a composite's component records.
uint32_t VariationPointCount(const LoadedFont& font, uint16_t glyphIndex);

// One glyph, built by a builder of its own.
GlyphShape MaterialiseGlyph(const LoadedFont& font, uint16_t glyphIndex);

}  // namespace korvel
