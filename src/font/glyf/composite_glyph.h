// Composite glyphs of the glyph table: component records read once, runs
// of records shared between the composites that start inside them, and the
// assembly of every composite's contour and point sums in passes.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "font/loaded_font.h"
#include "font/sfnt/font_reader.h"

namespace korvel {

// Component flags.
constexpr uint16_t kArgsAreWords = 0x0001;
constexpr uint16_t kHaveScale = 0x0008;
constexpr uint16_t kMoreComponents = 0x0020;
constexpr uint16_t kHaveXYScale = 0x0040;
constexpr uint16_t kHaveTwoByTwo = 0x0080;

constexpr uint32_t kNoRecord = UINT32_MAX;

// design: [composite-runs] (docs/design.md)
// The component records already read, by their place in the file: a run
// is a chain of records, each followed by the next, so a glyph that starts
// at (or runs into) a record read before shares the rest of that run. In
// nearly every font each glyph starts after every record read before it,
// and the records are looked up only from the first glyph that does not.
class ComponentRuns {
 public:
  // Whether records read before may stand at or after this position.
  bool MayMeet(uint64_t position) const { return position < end_; }
  // The record read before at this position, or kNoRecord.
  uint32_t Find(uint64_t position) {
    if (!indexed_) {
      indexed_ = true;
      at_.reserve(positions_.size());
      for (uint32_t k = 0; k < positions_.size(); ++k) at_.emplace(positions_[k], k);
    }
    auto known = at_.find(position);
    return known == at_.end() ? kNoRecord : known->second;
  }
  void Reserve(size_t records) { positions_.reserve(records); }
  void Add(uint64_t position, uint32_t record) {
    positions_.push_back(position);
    end_ = std::max(end_, position + 1);
    if (indexed_) at_.emplace(position, record);
  }

 private:
  std::vector<uint64_t> positions_;  // of each record
  uint64_t end_ = 0;                 // past the last of them
  bool indexed_ = false;
  std::unordered_map<uint64_t, uint32_t> at_;
};

// Reads the component records of a composite from its reader, positioned
// after its header, into font.components, sharing a run read before.
void ReadComposite(FontReader& reader, LoadedFont& font, ComponentRuns& runs, GlyphOutline& glyph);

// Once every record is read: ends the runs, assembles the composites in
// passes and finds, for each record, the first one from it on that draws.
void AssembleComposites(LoadedFont& font);

// The glyph a component draws when it draws anything: a simple glyph or an
// assembled composite with contours. Empty glyphs, glyphs beyond the font
// and composites left unassembled add nothing.
const GlyphOutline* DrawnGlyph(const LoadedFont& font, uint16_t g);

// A component's 2x2 transform in 2.14, as its flags give it.
struct Transform {
  bool identity = true;
  int32_t xScale = 0, scale01 = 0, scale10 = 0, yScale = 0;
};
Transform TransformOf(const GlyphComponent& c);

}  // namespace korvel
