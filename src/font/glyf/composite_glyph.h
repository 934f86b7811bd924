// Composite glyphs of the glyph table: component records read once, runs
// of records shared between the composites that start inside them, and the
// assembly of every composite's contour and point sums in passes.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "font/glyf/loca.h"
#include "font/glyf/placement.h"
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
constexpr uint32_t kGlyphHeaderSize = 10;  // numberOfContours and the box

// design: [composite-runs] (docs/design.md)
// The component records already read, by their place in the file: a run
// is a chain of records, each followed by the next, so a glyph that starts
// at (or runs into) a record read before shares the rest of that run. In
// nearly every font each glyph starts after every record read before it,
// and the records are looked up only from the first glyph that does not;
// their places are found then, not kept for every record of every font.
class ComponentRuns {
 public:
  ComponentRuns(const FontReader& glyf, const LoadedFont& font, const GlyphLocations& loca)
      : glyf_(glyf), font_(font), loca_(loca) {}
  // Whether records read before may stand at or after this position.
  bool MayMeet(uint64_t position) const { return position < end_; }
  // The record read before at this position, or kNoRecord, for a glyph that
  // has not read records yet or has been looked up for before; `glyphs`
  // have been read before it.
  uint32_t Find(uint64_t position, uint32_t glyphs);
  void Add(uint64_t position, uint32_t record) {
    end_ = std::max(end_, position + 1);
    if (indexed_) at_.emplace(position, record);
  }

 private:
  void Index(uint32_t glyphs);

  const FontReader& glyf_;
  const LoadedFont& font_;
  const GlyphLocations& loca_;
  uint64_t end_ = 0;  // past the last record read
  bool indexed_ = false;
  std::unordered_map<uint64_t, uint32_t> at_;
};

// Reads the component records of a composite from its reader, positioned
// after its header, into font.components, sharing a run read before.
void ReadComposite(FontReader& reader, LoadedFont& font, ComponentRuns& runs, GlyphOutline& glyph);

// Once every record is read: ends the runs, assembles the composites in
// passes and, where runs are shared, finds for each record the first one
// from it on that draws.
void AssembleComposites(LoadedFont& font);

// The glyph a component draws when it draws anything: a simple glyph or an
// assembled composite with contours. Empty glyphs, glyphs beyond the font
// and composites left unassembled add nothing.
const GlyphOutline* DrawnGlyph(const LoadedFont& font, uint16_t g);

// A component's 2x2 transform, as its flags give it.
Transform TransformOf(const LoadedFont& font, uint32_t record);

}  // namespace korvel
