#include "font/layout/gpos.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <map>
#include <span>
#include <unordered_map>
#include <string>

#include "font/layout/layout.h"
#include "font/variations/item_variation_store.h"

namespace korvel {
namespace {

constexpr uint16_t kPairAdjustment = 2;
constexpr uint16_t kExtensionPos = 9;
constexpr uint16_t kXAdvance = 0x0004;
constexpr uint16_t kXAdvanceDevice = 0x0040;
constexpr uint16_t kVariationIndex = 0x8000;

// Every set bit of a value format is one 16-bit field of the value record.
uint32_t ValueRecordSize(uint16_t valueFormat) { return 2u * std::popcount(valueFormat); }

// Where XAdvance stands in a record of the format (after XPlacement and
// YPlacement when present), or -1 when the record has none.
int32_t XAdvancePosition(uint16_t valueFormat) {
  if ((valueFormat & kXAdvance) == 0) return -1;
  return 2 * std::popcount(static_cast<uint16_t>(valueFormat & 0x0003));
}

// The instance's change of the first glyph's XAdvance: the VariationIndex
// table its XAdvDevice names, through GDEF's item variation store. Without
// an instance, or without the store, there is none.
class AdvanceDeltas {
 public:
  explicit AdvanceDeltas(const LoadedFont& font) {
    const FontVariations& v = font.variations;
    if (v.instanced && v.gdefVariationStore != 0) {
      store_.emplace(font.bytes, v.gdefVariationStore, v.normalised, ReadPlace{{'G', 'D', 'E', 'F'}, -1});
    }
  }
  // The delta of the value record at `record` whose device offsets count
  // from `base`, rounded to the nearest unit, halves away from zero. A
  // device table outside GPOS, or of another format, changes nothing.
  int32_t Of(LayoutReader& reader, uint32_t base, uint64_t record, uint16_t valueFormat) {
    if (!store_ || !(valueFormat & kXAdvanceDevice)) return 0;
    reader.Seek(record + 2 * std::popcount(static_cast<uint16_t>(valueFormat & 0x003F)));
    const uint16_t device = reader.U16();
    if (device == 0 || uint64_t{base} + device + 6 > reader.Size()) return 0;
    reader.Seek(uint64_t{base} + device);
    const uint16_t outer = reader.U16(), inner = reader.U16();
    if (reader.U16() != kVariationIndex) return 0;
    const Fixed delta = store_->Delta({outer, inner});
    const int64_t magnitude = (std::llabs(delta) + 0x8000) >> 16;
    return static_cast<int32_t>(delta < 0 ? -magnitude : magnitude);
  }

 private:
  std::optional<ItemVariationStore> store_;
};

uint32_t PairValueRecordSize(const PairPosSubtable& pos) {
  return 2 + ValueRecordSize(pos.valueFormat1) + ValueRecordSize(pos.valueFormat2);
}

void ReadPairSets(LayoutReader& reader, uint32_t offset, PairPosSubtable& pos) {
  uint16_t pairSetCount = reader.U16();
  reader.Need(uint64_t{pairSetCount} * 2);
  pos.pairSetOffsets.resize(pairSetCount);
  for (uint32_t& set : pos.pairSetOffsets) set = Absolute(offset, reader.U16());
  for (uint32_t set : Distinct(pos.pairSetOffsets)) {
    if (set == 0) continue;
    reader.Seek(set);
    uint16_t pairValueCount = reader.U16();
    reader.Need(uint64_t{pairValueCount} * PairValueRecordSize(pos));
  }
}

void ReadClassPairs(LayoutReader& reader, uint32_t offset, PairPosSubtable& pos) {
  pos.classDef1Offset = Absolute(offset, reader.U16());
  pos.classDef2Offset = Absolute(offset, reader.U16());
  pos.class1Count = reader.U16();
  pos.class2Count = reader.U16();
  pos.class1RecordsOffset = static_cast<uint32_t>(reader.Position());
  reader.Need(uint64_t{pos.class1Count} * pos.class2Count *
              (ValueRecordSize(pos.valueFormat1) + ValueRecordSize(pos.valueFormat2)));
  CheckClassDef(reader, pos.classDef1Offset);
  CheckClassDef(reader, pos.classDef2Offset);
}

// A pair adjustment subtable with every part found inside the table;
// posFormat 0 for a format other than 1 and 2.
PairPosSubtable ReadPairPos(LayoutReader& reader, uint32_t offset) {
  PairPosSubtable pos;
  pos.offset = offset;
  reader.Seek(offset);
  pos.posFormat = reader.U16();
  if (pos.posFormat != 1 && pos.posFormat != 2) return {};
  pos.coverageOffset = Absolute(offset, reader.U16());
  pos.valueFormat1 = reader.U16();
  pos.valueFormat2 = reader.U16();
  if (pos.posFormat == 1) {
    ReadPairSets(reader, offset, pos);
  } else {
    ReadClassPairs(reader, offset, pos);
  }
  CheckCoverage(reader, pos.coverageOffset);
  return pos;
}

// The lookups of the kern feature; a subtable that several lookups name is
// read once. Returns the number of pair adjustment subtables they use.
uint64_t ReadKernLookups(LayoutReader& reader, const LayoutHeader& header, GposTable& gpos) {
  uint64_t count = 0;
  size_t applied = 0;  // subtables of the lookups kept, each lookup once
  std::unordered_map<uint32_t, int64_t> readAt;  // subtable offset -> into pairPos; -1: not one
  std::map<std::vector<uint32_t>, size_t> sameSubtables;  // -> into gpos.lookups
  for (const LayoutLookup& lookup : FeatureLookups(reader, header, TagOf("kern"), kExtensionPos, kPairAdjustment)) {
    GposLookup kept{lookup.lookupIndex, lookup.repeats, {}};
    for (const LayoutSubtable& subtable : lookup.subtables) {
      auto [at, isNew] = readAt.try_emplace(subtable.offset, -1);
      if (isNew) {
        PairPosSubtable pos = ReadPairPos(reader, subtable.offset);
        if (pos.posFormat == 0) continue;
        at->second = static_cast<int64_t>(gpos.pairPos.size());
        gpos.pairPos.push_back(std::move(pos));
      }
      if (at->second >= 0) kept.subtables.push_back(static_cast<uint32_t>(at->second));
    }
    count += uint64_t{kept.repeats} * kept.subtables.size();
    if (kept.subtables.empty()) continue;
    // design: [layout-duplicates] (docs/design.md)
    // Lookups of the same subtables give the same amounts: one lookup,
    // counted as often as they are.
    auto [same, first] = sameSubtables.try_emplace(kept.subtables, gpos.lookups.size());
    if (!first) {
      gpos.lookups[same->second].repeats += kept.repeats;
      continue;
    }
    applied += kept.subtables.size();
    // design: [layout-subtables] (docs/design.md)
    if (applied > kMaxLayoutSubtables) throw LayoutDamage();
    gpos.lookups.push_back(std::move(kept));
  }
  return count;
}

// The pairs of one first glyph with every exported glyph, and the sums over
// the lookups of those some subtable decided. Within a lookup the first
// subtable that applies to a pair decides it; a decision keeps the lookup
// that made it, so that nothing is cleared between lookups. One row at a
// time: the memory is n pairs, not n x n.
class RowPairs {
 public:
  explicit RowPairs(size_t count) : n(count), decidedBy(count), sums(count) {}
  size_t n;
  std::vector<uint32_t> decidedBy;  // the lookup that decided the pair last; 0: none
  std::vector<int64_t> sums;
  std::vector<uint32_t> touched;  // the pairs decided in the row, unless they are many
  uint32_t lookup = 0;  // the lookup being applied, from 1
  uint32_t repeats = 1;  // its amounts count this many times
  std::vector<std::pair<uint32_t, int32_t>> found;  // a pair set's records for the row, scratch
  void Start() {
    if (Dense()) {
      std::fill(decidedBy.begin(), decidedBy.end(), 0);
      std::fill(sums.begin(), sums.end(), 0);
    } else {
      for (uint32_t j : touched) decidedBy[j] = 0, sums[j] = 0;
    }
    touched.clear();
    dense_ = false;
    lookup = 0;
  }
  bool Decided(size_t j) const { return decidedBy[j] == lookup; }
  void Decide(size_t j, int32_t value) {
    if (decidedBy[j] == 0 && !dense_) {
      touched.push_back(static_cast<uint32_t>(j));
      dense_ = touched.size() * 8 >= n;
    }
    decidedBy[j] = lookup;
    sums[j] += int64_t{value} * repeats;
  }
  // Calls emit(j) for each pair decided, in the order of the glyphs: a
  // few pairs (glyph kerning) are sorted, many (class kerning) looked over.
  template <typename Emit>
  void ForEachDecision(Emit emit) {
    if (Dense()) {
      for (size_t j = 0; j < n; ++j) {
        if (decidedBy[j] != 0) emit(j);
      }
      return;
    }
    std::sort(touched.begin(), touched.end());
    for (uint32_t j : touched) emit(j);
  }

 private:
  bool Dense() const { return dense_; }
  bool dense_ = false;  // so many pairs decided that the touched list is no longer kept
};

// A pair set's records: a second glyph and the value records.
struct PairSet {
  uint32_t offset;
  std::span<const uint8_t> records;
  uint32_t size;  // of a record
  int32_t count;
  uint16_t SecondGlyph(int32_t k) const { return LoadU16(&records[size_t(k) * size]); }
  uint64_t Record(int32_t k) const { return uint64_t{offset} + 2 + uint64_t(k) * size; }
  bool Increasing() const {
    for (int32_t k = 1; k < count; ++k) {
      if (SecondGlyph(k - 1) >= SecondGlyph(k)) return false;
    }
    return true;
  }
};

// The record the format's binary search finds for glyph, or -1.
int32_t SearchPairSet(const PairSet& set, uint16_t glyph) {
  int32_t low = 0, high = set.count - 1;
  while (low <= high) {
    int32_t middle = (low + high) / 2;
    uint16_t secondGlyph = set.SecondGlyph(middle);
    if (secondGlyph < glyph) {
      low = middle + 1;
    } else if (secondGlyph > glyph) {
      high = middle - 1;
    } else {
      return middle;
    }
  }
  return -1;
}

// The second glyphs the set has a record for, as (index into the sorted
// glyphs, record), in the order of the glyphs. A set in increasing order,
// as every font's is, is walked: each record's glyph is searched among the
// glyphs when the set is the shorter, else the two are merged; the binary
// search would find the same records. Those walks cost the set's length, so
// a set longer than the searches would read (a hostile font's, named by
// every glyph) is searched.
void PairSetRecords(const PairSet& set, const std::vector<uint16_t>& glyphs,
                    std::vector<std::pair<uint32_t, int32_t>>& found) {
  found.clear();
  const uint64_t searchSteps = glyphs.size() * std::bit_width(static_cast<uint32_t>(set.count));
  if (uint64_t(set.count) > searchSteps || !set.Increasing()) {
    for (size_t j = 0; j < glyphs.size(); ++j) {
      if (const int32_t k = SearchPairSet(set, glyphs[j]); k >= 0) found.push_back({static_cast<uint32_t>(j), k});
    }
    return;
  }
  if (size_t(set.count) < glyphs.size()) {
    for (int32_t k = 0; k < set.count; ++k) {
      auto at = std::lower_bound(glyphs.begin(), glyphs.end(), set.SecondGlyph(k));
      if (at != glyphs.end() && *at == set.SecondGlyph(k)) found.push_back({static_cast<uint32_t>(at - glyphs.begin()), k});
    }
    return;
  }
  int32_t k = 0;
  for (size_t j = 0; j < glyphs.size() && k < set.count; ++j) {
    while (k < set.count && set.SecondGlyph(k) < glyphs[j]) ++k;
    if (k < set.count && set.SecondGlyph(k) == glyphs[j]) found.push_back({static_cast<uint32_t>(j), k});
  }
}

// Format 1: the first glyph covered and a pair record for the second.
void ApplyGlyphPairs(LayoutReader& reader, const PairPosSubtable& pos, const std::vector<uint16_t>& glyphs,
                     size_t i, RowPairs& row, AdvanceDeltas& deltas) {
  int32_t xAdvance = XAdvancePosition(pos.valueFormat1);
  uint32_t size = PairValueRecordSize(pos);
  int32_t index = CoverageIndex(reader, pos.coverageOffset, glyphs[i]);
  if (index < 0 || size_t(index) >= pos.pairSetOffsets.size() || pos.pairSetOffsets[index] == 0) return;
  PairSet set{pos.pairSetOffsets[index], {}, size, 0};
  reader.Seek(set.offset);
  set.count = reader.U16();
  set.records = reader.Bytes(uint64_t(set.count) * size);
  PairSetRecords(set, glyphs, row.found);
  for (const auto& [j, k] : row.found) {
    if (row.Decided(j)) continue;
    const uint64_t record = set.Record(k);
    int32_t value = 0;
    if (xAdvance >= 0) {
      reader.Seek(record + 2 + xAdvance);
      value = reader.S16();
    }
    // A pair set's device tables lie from the pair set on.
    value += deltas.Of(reader, set.offset, record + 2, pos.valueFormat1);
    row.Decide(j, value);
  }
}

// The exported glyphs as second glyphs of one class subtable: each class
// below class2Count among them has a slot, whose amount is read once for
// each first glyph, when a pair first needs it.
struct ClassColumns {
  std::vector<int32_t> slotOf;     // per exported glyph: its class's slot; -1 for a class beyond class2Count
  std::vector<uint16_t> classOf;   // per slot
  std::vector<uint32_t> madeFor;   // per slot: the row (from 1) its amount was read for; 0: none
  std::vector<int32_t> amount;     // per slot
};

ClassColumns ColumnsOf(LayoutReader& reader, const PairPosSubtable& pos, const std::vector<uint16_t>& glyphs) {
  ClassColumns columns;
  std::vector<uint16_t> class2(glyphs.size());
  for (size_t j = 0; j < glyphs.size(); ++j) class2[j] = ClassOf(reader, pos.classDef2Offset, glyphs[j]);
  columns.classOf = Distinct(class2);
  std::erase_if(columns.classOf, [&](uint16_t c) { return c >= pos.class2Count; });
  columns.slotOf.resize(glyphs.size());
  for (size_t j = 0; j < glyphs.size(); ++j) {
    auto at = std::lower_bound(columns.classOf.begin(), columns.classOf.end(), class2[j]);
    columns.slotOf[j] = at != columns.classOf.end() && *at == class2[j] ? static_cast<int32_t>(at - columns.classOf.begin()) : -1;
  }
  columns.madeFor.assign(columns.classOf.size(), 0);
  columns.amount.assign(columns.classOf.size(), 0);
  return columns;
}

// Format 2: the first glyph covered and the second's class below class2Count
// (a record of value 0 still decides the pair).
// design: [gpos-class-zero] (docs/design.md)
void ApplyClassPairs(LayoutReader& reader, const PairPosSubtable& pos, const std::vector<uint16_t>& glyphs,
                     ClassColumns& columns, size_t i, RowPairs& row, AdvanceDeltas& deltas) {
  int32_t xAdvance = XAdvancePosition(pos.valueFormat1);
  uint32_t size = ValueRecordSize(pos.valueFormat1) + ValueRecordSize(pos.valueFormat2);
  if (CoverageIndex(reader, pos.coverageOffset, glyphs[i]) < 0) return;
  uint16_t class1 = ClassOf(reader, pos.classDef1Offset, glyphs[i]);
  if (class1 >= pos.class1Count) return;
  const uint32_t rowNumber = static_cast<uint32_t>(i) + 1;
  for (size_t j = 0; j < row.n; ++j) {
    const int32_t slot = columns.slotOf[j];
    if (slot < 0 || row.Decided(j)) continue;
    if (columns.madeFor[slot] != rowNumber) {
      uint64_t record = uint64_t{pos.class1RecordsOffset} +
                        (uint64_t{class1} * pos.class2Count + columns.classOf[slot]) * size;
      int32_t value = 0;
      if (xAdvance >= 0) {
        reader.Seek(record + xAdvance);
        value = reader.S16();
      }
      columns.amount[slot] = value + deltas.Of(reader, pos.offset, record, pos.valueFormat1);
      columns.madeFor[slot] = rowNumber;
    }
    row.Decide(j, columns.amount[slot]);
  }
}

int32_t Clamped(int64_t sum) {
  return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

std::vector<GlyphPairKern> SumKerns(LayoutReader& reader, const LoadedFont& font, const std::vector<uint16_t>& glyphs) {
  const GposTable& gpos = font.gpos;
  AdvanceDeltas deltas(font);
  const size_t n = glyphs.size();
  // The exported glyphs' second classes, once for each class subtable.
  std::vector<ClassColumns> columns(gpos.pairPos.size());
  for (size_t s = 0; s < gpos.pairPos.size(); ++s) {
    if (gpos.pairPos[s].posFormat == 2) columns[s] = ColumnsOf(reader, gpos.pairPos[s], glyphs);
  }
  RowPairs row(n);
  std::vector<GlyphPairKern> kerns;
  for (size_t i = 0; i < n; ++i) {
    row.Start();
    for (const GposLookup& lookup : gpos.lookups) {
      row.lookup += 1;
      row.repeats = lookup.repeats;
      for (uint32_t index : lookup.subtables) {
        const PairPosSubtable& pos = gpos.pairPos[index];
        if (pos.posFormat == 1) ApplyGlyphPairs(reader, pos, glyphs, i, row, deltas);
        if (pos.posFormat == 2) ApplyClassPairs(reader, pos, glyphs, columns[index], i, row, deltas);
      }
    }
    row.ForEachDecision([&](size_t j) {
      if (row.sums[j] != 0) kerns.push_back({glyphs[i], glyphs[j], Clamped(row.sums[j])});
    });
  }
  return kerns;
}

}  // namespace

// design: [gpos-fallback] (docs/design.md)
void ReadGpos(FontReader view, LoadedFont& font, Console& console) {
  font.gpos = GposTable();
  try {
    std::span<const uint8_t> table = LayoutTableBytes(view);
    LayoutReader reader(table, LayoutReader::kStructure);
    LayoutHeader header = ReadLayoutHeader(reader);
    GposTable& gpos = font.gpos;
    gpos.offset = static_cast<uint32_t>(view.Start());
    gpos.length = static_cast<uint32_t>(table.size());
    gpos.header = header;
    uint64_t count = ReadKernLookups(reader, header, gpos);
    gpos.usable = true;
    console.Write(" (" + std::to_string(count) + " subtables) ");
  } catch (const LayoutDamage&) {
    font.gpos = GposTable();
    console.Write(" (UNUSABLE) ");
  }
}

// design: [gpos-pairs] (docs/design.md)
std::vector<GlyphPairKern> GposPairKerns(const LoadedFont& font, const std::vector<uint16_t>& glyphs) {
  if (!font.gpos.usable || font.gpos.lookups.empty()) return {};
  LayoutReader reader(std::span<const uint8_t>(font.bytes).subspan(font.gpos.offset, font.gpos.length));
  try {
    return SumKerns(reader, font, Distinct(glyphs));
  } catch (const LayoutDamage&) {
    return {};  // cannot happen for a table the load found whole
  }
}

}  // namespace korvel
