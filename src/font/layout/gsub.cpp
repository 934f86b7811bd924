#include "font/layout/gsub.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "font/layout/layout.h"

namespace korvel {
namespace {

constexpr uint16_t kLigatureSubst = 4;
constexpr uint16_t kExtensionSubst = 7;

// The header of a LigatureSubstFormat1 subtable.
struct LigatureSubst {
  uint16_t substFormat = 0;
  uint32_t coverageOffset = 0;
  std::vector<uint32_t> ligatureSetOffsets;  // 0: an empty set
};

LigatureSubst ReadLigatureSubst(LayoutReader& reader, uint32_t offset) {
  LigatureSubst subst;
  reader.Seek(offset);
  subst.substFormat = reader.U16();
  if (subst.substFormat != 1) return subst;
  subst.coverageOffset = Absolute(offset, reader.U16());
  uint16_t ligatureSetCount = reader.U16();
  reader.Need(uint64_t{ligatureSetCount} * 2);
  subst.ligatureSetOffsets.resize(ligatureSetCount);
  for (uint32_t& set : subst.ligatureSetOffsets) set = Absolute(offset, reader.U16());
  return subst;
}

// The ligatureOffsets of a set, from the table start.
std::vector<uint32_t> LigatureOffsets(LayoutReader& reader, uint32_t setOffset) {
  if (setOffset == 0) return {};
  reader.Seek(setOffset);
  uint16_t ligatureCount = reader.U16();
  reader.Need(uint64_t{ligatureCount} * 2);
  std::vector<uint32_t> offsets(ligatureCount);
  for (uint32_t& offset : offsets) offset = setOffset + reader.U16();
  return offsets;
}

// design: [gsub-short-ligatures] (docs/design.md)
// Only ligatures of two and three glyphs are used: a longer one is checked
// to lie inside the table and its components are not read.
constexpr uint16_t kLongestUsedLigature = 3;

struct Ligature {
  uint16_t ligatureGlyph = 0;
  uint16_t componentCount = 0;
  std::vector<uint16_t> componentGlyphIDs;  // the components after the first; none when not used
};

Ligature ReadLigature(LayoutReader& reader, uint32_t offset) {
  Ligature ligature;
  reader.Seek(offset);
  ligature.ligatureGlyph = reader.U16();
  ligature.componentCount = reader.U16();
  uint64_t rest = ligature.componentCount == 0 ? 0 : ligature.componentCount - 1u;
  reader.Need(rest * 2);
  if (ligature.componentCount > kLongestUsedLigature) return ligature;
  ligature.componentGlyphIDs.resize(rest);
  for (uint16_t& glyph : ligature.componentGlyphIDs) glyph = reader.U16();
  return ligature;
}

// Finds every part of the subtable inside the table (LayoutDamage if not).
// Each set and ligature is checked once, however often it is named.
void CheckLigatureSubst(LayoutReader& reader, const LigatureSubst& subst) {
  CheckCoverage(reader, subst.coverageOffset);
  std::vector<uint32_t> ligatures;
  for (uint32_t set : Distinct(subst.ligatureSetOffsets)) {
    std::vector<uint32_t> offsets = LigatureOffsets(reader, set);
    ligatures.insert(ligatures.end(), offsets.begin(), offsets.end());
  }
  for (uint32_t offset : Distinct(std::move(ligatures))) ReadLigature(reader, offset);
}

bool AllIn(const std::vector<uint16_t>& sorted, const std::vector<uint16_t>& glyphs) {
  return std::all_of(glyphs.begin(), glyphs.end(),
                     [&](uint16_t g) { return std::binary_search(sorted.begin(), sorted.end(), g); });
}

// The ligatures of a set that can be used, in set order: two or three
// glyphs, each component after the first and the result exported, each
// ligature record once.
std::vector<Ligature> UsableLigatures(LayoutReader& reader, uint32_t setOffset,
                                      const std::vector<uint16_t>& exported) {
  std::vector<Ligature> usable;
  std::unordered_set<uint32_t> seen;
  for (uint32_t offset : LigatureOffsets(reader, setOffset)) {
    if (!seen.insert(offset).second) continue;
    Ligature ligature = ReadLigature(reader, offset);
    if (ligature.componentGlyphIDs.empty()) continue;  // a single substitution, or too long
    if (AllIn(exported, ligature.componentGlyphIDs) && AllIn(exported, {ligature.ligatureGlyph})) {
      usable.push_back(std::move(ligature));
    }
  }
  return usable;
}

// A component sequence of up to three glyphs as one number.
uint64_t SequenceKey(const std::vector<uint16_t>& components) {
  uint64_t key = components.size();
  for (uint16_t glyph : components) key = key << 16 | glyph;
  return key;
}

// design: [gsub-shared-sets] (docs/design.md)
// Collects the ligatures of the subtables, in their order, then the order
// of their sets (coverage order) and within a set, for the exported first
// glyphs. A set that several first glyphs share is read once; a component
// sequence seen before is passed over, since its first ligature always
// forms instead.
class LigatureCollector {
 public:
  LigatureCollector(LayoutReader& reader, std::vector<uint16_t> exported)
      : reader_(reader), exported_(std::move(exported)) {}

  void Collect(const LigatureSubst& subst) {
    std::vector<std::pair<int32_t, uint16_t>> firsts;  // (coverage index, glyph)
    for (uint16_t glyph : exported_) {
      int32_t index = CoverageIndex(reader_, subst.coverageOffset, glyph);
      if (index >= 0 && size_t(index) < subst.ligatureSetOffsets.size()) firsts.push_back({index, glyph});
    }
    std::sort(firsts.begin(), firsts.end());
    for (const auto& [index, first] : firsts) {
      const uint32_t set = subst.ligatureSetOffsets[index];
      if (set == 0) continue;
      auto known = sets_.find(set);
      if (known == sets_.end()) known = sets_.emplace(set, UsableLigatures(reader_, set, exported_)).first;
      for (const Ligature& ligature : known->second) Add(first, ligature);
    }
  }
  std::vector<GlyphLigature> Take() { return std::move(ligatures_); }

 private:
  void Add(uint16_t first, const Ligature& ligature) {
    GlyphLigature found;
    found.components.push_back(first);
    found.components.insert(found.components.end(), ligature.componentGlyphIDs.begin(),
                            ligature.componentGlyphIDs.end());
    found.ligature = ligature.ligatureGlyph;
    if (!sequences_.insert(SequenceKey(found.components)).second) return;
    ligatures_.push_back(std::move(found));
  }

  LayoutReader& reader_;
  std::vector<uint16_t> exported_;
  std::unordered_map<uint32_t, std::vector<Ligature>> sets_;
  std::unordered_set<uint64_t> sequences_;
  std::vector<GlyphLigature> ligatures_;
};

std::vector<GlyphLigature> ReadLigatures(std::span<const uint8_t> table, const std::vector<uint16_t>& glyphs) {
  LayoutReader reader(table);
  LayoutHeader header = ReadLayoutHeader(reader);
  std::vector<LigatureSubst> substs;
  // design: [layout-duplicates] (docs/design.md)
  // A subtable that an earlier lookup applied gives nothing new.
  std::unordered_set<uint32_t> read;
  for (const LayoutLookup& lookup :
       FeatureLookups(reader, header, TagOf("liga"), kExtensionSubst, kLigatureSubst)) {
    for (const LayoutSubtable& subtable : lookup.subtables) {
      if (!read.insert(subtable.offset).second) continue;
      substs.push_back(ReadLigatureSubst(reader, subtable.offset));
      CheckLigatureSubst(reader, substs.back());
    }
  }
  LigatureCollector collector(reader, Distinct(glyphs));
  for (const LigatureSubst& subst : substs) collector.Collect(subst);
  return collector.Take();
}

}  // namespace

std::vector<GlyphLigature> GsubLigatures(const LoadedFont& font, const std::vector<uint16_t>& glyphs) {
  try {
    std::optional<std::span<const uint8_t>> table = LayoutTableBytes(font, "GSUB");
    if (!table) return {};
    return ReadLigatures(*table, glyphs);
  } catch (const LayoutDamage&) {
    return {};
  }
}

}  // namespace korvel
