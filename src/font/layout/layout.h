// What GPOS and GSUB share: a reader confined to the table, the script,
// feature and lookup lists, coverage tables and class definitions.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "font/sfnt/font_reader.h"
#include "font/loaded_font.h"
#include "system/limits.h"

namespace korvel {

// Raised while a layout table is read when an offset or count leads outside
// the table's own length. The table is then passed over as a whole: it is
// optional, and a damaged one never stops a conversion.
struct LayoutDamage {};

// Reads one layout table; every position is an offset from its start.
// design: [layout-budget] (docs/design.md)
// A reader of the table's structure may read at most twice as many words
// as the table holds, and some more: lists of a real table lie apart and
// are read once, while lists that overlap one another (a hostile table of
// thousands of lookups whose subtable arrays run over each other) would
// make the reading quadratic. Past that the table counts as damaged.
class LayoutReader {
 public:
  enum Budget { kUnlimited, kStructure };
  explicit LayoutReader(std::span<const uint8_t> table, Budget budget = kUnlimited)
      : reader_(table), wordsLeft_(budget == kStructure ? 2 * table.size() + kLayoutReadSlack : UINT64_MAX) {}
  uint64_t Size() const { return reader_.Size(); }
  void Seek(uint64_t offset) { reader_.Seek(offset); }
  uint64_t Position() const { return reader_.Position(); }
  // LayoutDamage unless count bytes follow the position.
  void Need(uint64_t count) const {
    if (count > reader_.Remaining()) throw LayoutDamage();
  }
  void NeedAt(uint64_t offset, uint64_t count) {
    Seek(offset);
    Need(count);
  }
  uint16_t U16() { Count(1); Need(2); return reader_.U16(); }
  int16_t S16() { Count(1); Need(2); return reader_.S16(); }
  uint32_t U32() { Count(2); Need(4); return reader_.U32(); }
  uint32_t Tag() { return U32(); }
  // The next count bytes, to be searched in place.
  std::span<const uint8_t> Bytes(uint64_t count) {
    Count(count / 2);
    Need(count);
    return {reader_.Take(count), static_cast<size_t>(count)};
  }

 private:
  void Count(uint64_t words) {
    if (wordsLeft_ < words) throw LayoutDamage();
    wordsLeft_ -= words;
  }
  FontReader reader_;
  uint64_t wordsLeft_;
};

// A tag as the four bytes of the file read as one number.
constexpr uint32_t TagOf(std::string_view tag) {
  const uint8_t bytes[4] = {uint8_t(tag[0]), uint8_t(tag[1]), uint8_t(tag[2]), uint8_t(tag[3])};
  return LoadU32(bytes);
}

// The bytes of the layout table of the view, as long as its record says.
// LayoutDamage when the record leads outside the file.
std::span<const uint8_t> LayoutTableBytes(const FontReader& table);

// The header of GPOS and GSUB (version 1.0 and 1.1 alike).
LayoutHeader ReadLayoutHeader(LayoutReader& reader);

// The lookups of a feature under the chosen script's default language
// system (latn, else DFLT, else the first script), in lookup-list order.
// Subtables of extensionType are replaced by the subtables they wrap; only
// subtables of wantedType are kept.
std::vector<LayoutLookup> FeatureLookups(LayoutReader& reader, const LayoutHeader& header,
                                         uint32_t featureTag, uint16_t extensionType,
                                         uint16_t wantedType);

// Lookup list indices, each marked once however often the file names it.
class LookupIndexSet {
 public:
  LookupIndexSet() : bits_(65536, false) {}
  void Mark(uint16_t index) {
    if (bits_[index]) return;
    bits_[index] = true;
    marked_.push_back(index);
  }
  bool Has(uint16_t index) const { return bits_[index]; }
  void Add(const LookupIndexSet& other) {
    for (uint16_t index : other.marked_) Mark(index);
  }
  std::vector<uint16_t> Indices() const;  // increasing

 private:
  std::vector<bool> bits_;
  std::vector<uint16_t> marked_;  // each index once, in the order marked: no scan of the bitmap
};

// The language system lookups are taken from: its feature indices, or
// nothing when the chosen script has no language system tagged langSysTag
// (0: the default language system, which a script may lack: no features).
std::optional<std::vector<uint16_t>> LangSysFeatureIndices(LayoutReader& reader, const LayoutHeader& header,
                                                           uint32_t langSysTag);

// Marks the lookupListIndices of every feature among featureIndices tagged
// featureTag; false when there is none. Each feature index and each
// feature table is read once.
bool MarkFeatureLookups(LayoutReader& reader, const LayoutHeader& header, const std::vector<uint16_t>& featureIndices,
                        uint32_t featureTag, LookupIndexSet& lookups);

// The lookup tables of the marked indices, in lookup-list order: indices
// past the list are passed over, and a table several indices name is read
// once (the first index, with repeats counting the others). Subtables of
// extensionType are taken as what they wrap; only lookups whose type is in
// wantedTypes (bit t for type t), or extensions, are read, and only their
// subtables of a wanted type kept, each once.
std::vector<LayoutLookup> MarkedLookups(LayoutReader& reader, const LayoutHeader& header,
                                        const LookupIndexSet& indices, uint16_t extensionType, uint32_t wantedTypes);

// Coverage: LayoutDamage unless the table lies inside the layout table.
void CheckCoverage(LayoutReader& reader, uint32_t coverageOffset);
// The glyph's coverage index, or -1 when it is not covered.
int32_t CoverageIndex(LayoutReader& reader, uint32_t coverageOffset, uint16_t glyph);

// Class definitions: as for coverage; glyphs not listed are in class 0.
void CheckClassDef(LayoutReader& reader, uint32_t classDefOffset);
uint16_t ClassOf(LayoutReader& reader, uint32_t classDefOffset, uint16_t glyph);

// A subtable's offset taken from the table start; 0 (no such part) stays 0.
constexpr uint32_t Absolute(uint32_t base, uint16_t offset) { return offset == 0 ? 0 : base + offset; }

// The distinct values of a list (glyphs, offsets), in increasing order.
template <typename T>
std::vector<T> Distinct(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

}  // namespace korvel
