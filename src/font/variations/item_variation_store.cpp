/*
 * Works out variation deltas from a store in the file at one set of normalised coordinates. The
 * constructor reads the header and finds the region list; Delta then locates an item's row through
 * Data and sums its deltas, each times the scalar RegionScalar gives for its region.
 * DeltaSetIndexMap turns a plain index, such as a glyph number, into the outer and inner pair
 * Delta takes. Headers, scalars and sums are kept once found, so they hold only for the
 * coordinates copied at construction.
 */
#include "font/variations/item_variation_store.h"

#include "system/limits.h"

namespace korvel {

DeltaSetIndexMap::DeltaSetIndexMap(std::span<const uint8_t> file, uint64_t offset, ReadPlace place)
    : map_(file, offset, place) {
  const uint8_t format = map_.U8();
  entryFormat_ = map_.U8();
  // Format 0 counts its entries in 16 bits, otherwise 32 are read, so the entries' start is taken
  // from the reader after the count.
  mapCount_ = format == 0 ? map_.U16() : map_.U32();
  entriesAt_ = static_cast<uint32_t>(map_.Position());
}

// The entry format packs two sizes: bits 4 and 5 hold the bytes of an entry less one, the low four
// bits the width of the inner index less one. With 0x13 an entry has 2 bytes and 4 inner bits, so
// the bytes 00 25 give outer 2, inner 5.
DeltaSetIndex DeltaSetIndexMap::Map(uint32_t index) const {
  if (mapCount_ == 0) return {static_cast<uint16_t>(index >> 16), static_cast<uint16_t>(index)};
  if (index >= mapCount_) index = mapCount_ - 1;
  const uint32_t entrySize = ((entryFormat_ >> 4) & 0x3) + 1;
  const uint32_t innerBits = (entryFormat_ & 0xF) + 1;
  // A copy of the reader is moved, which lets Map stay const.
  FontReader entry = map_;
  entry.Seek(entriesAt_ + uint64_t{index} * entrySize);
  uint32_t value = 0;
  for (uint32_t k = 0; k < entrySize; ++k) value = (value << 8) | entry.U8();
  return {static_cast<uint16_t>(value >> innerBits), static_cast<uint16_t>(value & ((1u << innerBits) - 1))};
}

ItemVariationStore::ItemVariationStore(std::span<const uint8_t> file, uint64_t offset,
                                       const std::vector<int16_t>& normalised, ReadPlace place)
    : store_(file, offset, place), normalised_(normalised), regions_(file, offset, place) {
  FontReader header = store_.Block(0, 8);
  const uint16_t format = header.U16();
  const uint32_t regionListOffset = header.U32();
  itemVariationDataCount_ = header.U16();
  FontReader list = store_.Block(regionListOffset, 4);
  const uint16_t axisCount = list.U16();
  regionCount_ = list.U16();
  // design: [variation-axes] (docs/design.md)
  usable_ = format == 1 && axisCount == normalised_.size();
  // An unusable store stops here with scalars_ empty; Delta returns 0 for it before touching a
  // region.
  if (!usable_) return;
  regions_ = store_.Block(uint64_t{regionListOffset} + 4, size_t{regionCount_} * axisCount * 6);
  scalars_.resize(regionCount_);
}

// The scalar of a region at the instance: the product over the axes of
// the place of the coordinate in the axis's start-peak-end tent; an axis
// whose tent is malformed, or whose peak is 0, counts as 1.
Fixed ItemVariationStore::RegionScalar(uint16_t region) {
  if (region >= regionCount_) return 0;
  if (scalars_[region]) return *scalars_[region];
  Fixed scalar = kFixedOne;
  FontReader axes = regions_;
  axes.Seek(uint64_t{region} * normalised_.size() * 6);
  for (int16_t coordinate : normalised_) {
    // The three are read before the tests, so an axis that is skipped still leaves the reader at
    // the next one.
    const int16_t start = axes.S16(), peak = axes.S16(), end = axes.S16();
    // The peak is tested before the edges: a tent of 0, 1, 1 counts as 1 at coordinate 1, where
    // the edge test below would make it 0.
    if ((start < 0 && end > 0) || start > peak || peak > end || peak == 0 || peak == coordinate) continue;
    const Fixed v = FixedOfF2Dot14(coordinate);
    if (coordinate <= start || coordinate >= end) {
      scalar = 0;
      break;
    }
    // Strictly inside the tent the divisor is above 0. With a tent of 0, 8192, 16384 the
    // coordinate 4096 gives 4096/8192, one half.
    scalar = coordinate < peak ? MulDiv(scalar, v - FixedOfF2Dot14(start), FixedOfF2Dot14(peak - start))
                               : MulDiv(scalar, FixedOfF2Dot14(end) - v, FixedOfF2Dot14(end - peak));
  }
  scalars_[region] = scalar;
  return scalar;
}

const ItemVariationStore::DataHeader& ItemVariationStore::Data(uint16_t outer) {
  DataHeader& data = data_[outer];
  if (data.read) return data;
  // Marked first, so an outer index without data is looked up once and then stays not present.
  data.read = true;
  if (outer >= itemVariationDataCount_) return data;
  FontReader offsets = store_.Block(8 + uint64_t{outer} * 4, 4);
  const uint32_t at = offsets.U32();
  if (at == 0) return data;
  FontReader header = store_.Block(at, 6);
  data.itemCount = header.U16();
  const uint16_t words = header.U16();
  data.regionIndexCount = header.U16();
  data.longWords = (words & 0x8000) != 0;
  // Held to the region count, because Delta subtracts it from that count to size the narrow
  // deltas.
  data.wordDeltaCount = std::min<uint16_t>(words & 0x7FFF, data.regionIndexCount);
  data.regionIndexes = uint64_t{at} + 6;
  data.rows = data.regionIndexes + uint64_t{data.regionIndexCount} * 2;
  data.present = true;
  return data;
}

Fixed ItemVariationStore::Delta(DeltaSetIndex index) {
  if (!usable_ || (index.outer == 0xFFFF && index.inner == 0xFFFF)) return 0;
  const uint32_t key = (uint32_t{index.outer} << 16) | index.inner;
  if (auto known = deltas_.find(key); known != deltas_.end()) return known->second;
  const DataHeader& data = Data(index.outer);
  Fixed sum = 0;
  // design: [variation-budget] (docs/design.md)
  if (data.present && index.inner < data.itemCount && terms_ < kMaxVariationTerms) {
    terms_ += data.regionIndexCount;
    const uint64_t wide = data.longWords ? 4 : 2, narrow = data.longWords ? 2 : 1;
    // The wide deltas come first in a row. With 5 regions, 2 of them wide, a row takes 2 * 2 + 3 *
    // 1 = 7 bytes, or 14 with long words.
    const uint64_t rowSize = data.wordDeltaCount * wide + (data.regionIndexCount - data.wordDeltaCount) * narrow;
    FontReader regionIndexes = store_.Block(data.regionIndexes, size_t{data.regionIndexCount} * 2);
    FontReader row = store_.Block(data.rows + index.inner * rowSize, rowSize);
    for (uint16_t k = 0; k < data.regionIndexCount; ++k) {
      int64_t delta = 0;
      if (k < data.wordDeltaCount) {
        delta = data.longWords ? static_cast<int32_t>(row.U32()) : row.S16();
      } else {
        delta = data.longWords ? row.S16() : row.S8();
      }
      sum += RegionScalar(regionIndexes.U16()) * delta;
    }
  }
  // A 0 is kept as well, be it for an item outside the store or for one first asked for once the
  // term limit is reached.
  deltas_.emplace(key, sum);
  return sum;
}

}  // namespace korvel
