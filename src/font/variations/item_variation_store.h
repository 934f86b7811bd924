// The ItemVariationStore (HVAR, MVAR, GDEF) and the DeltaSetIndexMap that
// leads to its items, read where they lie in the file when a delta is
// asked for.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "font/sfnt/font_reader.h"
#include "font/variations/fixed_math.h"

namespace korvel {

struct DeltaSetIndex {
  uint16_t outer = 0;
  uint16_t inner = 0;
};

// A DeltaSetIndexMap (format 0 or 1) at a position of the file. An index
// past the map takes its last entry; a map of no entries maps an index to
// itself (outer 0).
class DeltaSetIndexMap {
 public:
  DeltaSetIndexMap(std::span<const uint8_t> file, uint64_t offset, ReadPlace place);
  DeltaSetIndex Map(uint32_t index) const;

 private:
  FontReader map_;
  uint8_t entryFormat_ = 0;
  uint32_t mapCount_ = 0;
  uint32_t entriesAt_ = 0;
};

// One store at the instance's normalised coordinates. Each region's scalar
// is worked out once, each item's delta once.
class ItemVariationStore {
 public:
  // The store's header and region list are read here; axisCount is the
  // font's (fvar). Usable() is false for a store of another format or
  // another number of axes.
  ItemVariationStore(std::span<const uint8_t> file, uint64_t offset, const std::vector<int16_t>& normalised,
                     ReadPlace place);
  bool Usable() const { return usable_; }
  // The item's delta, 16.16; 0 for an index outside the store.
  Fixed Delta(DeltaSetIndex index);

 private:
  struct DataHeader {
    bool read = false;
    bool present = false;
    uint16_t itemCount = 0;
    uint16_t wordDeltaCount = 0;  // LONG_WORDS taken out
    bool longWords = false;
    uint16_t regionIndexCount = 0;
    uint64_t regionIndexes = 0;  // positions in the store
    uint64_t rows = 0;
  };
  const DataHeader& Data(uint16_t outer);
  Fixed RegionScalar(uint16_t region);

  FontReader store_;
  std::vector<int16_t> normalised_;
  bool usable_ = false;
  uint16_t itemVariationDataCount_ = 0;
  uint16_t regionCount_ = 0;
  FontReader regions_;
  std::vector<std::optional<Fixed>> scalars_;
  std::unordered_map<uint16_t, DataHeader> data_;
  std::unordered_map<uint32_t, Fixed> deltas_;
  uint64_t terms_ = 0;  // region terms summed so far
};

}  // namespace korvel
