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

using LigatureSubst = LigatureSubstSubtable;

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

// design: [gsub-shared-sets] (docs/design.md)
// Walks the ligatures of the subtables, in their order, then the order of
// their sets (coverage order) and within a set, for the exported first
// glyphs, numbering them in that order. A set that several first glyphs
// share is read once.
class LigatureWalk {
 public:
  LigatureWalk(LayoutReader& reader, const std::vector<LigatureSubst>& substs, std::vector<uint16_t> exported)
      : reader_(reader), substs_(substs), exported_(std::move(exported)) {}

  // visit(first glyph, ligature, number) for each.
  template <typename Visit>
  void Walk(Visit visit) {
    uint64_t number = 0;
    for (const LigatureSubst& subst : substs_) {
      for (const auto& [index, first] : Firsts(subst)) {
        const uint32_t set = subst.ligatureSetOffsets[index];
        if (set == 0) continue;
        auto known = sets_.find(set);
        if (known == sets_.end()) known = sets_.emplace(set, UsableLigatures(reader_, set, exported_)).first;
        for (const Ligature& ligature : known->second) visit(first, ligature, number++);
      }
    }
  }

 private:
  // (coverage index, glyph) of the exported glyphs the subtable covers, in coverage order.
  std::vector<std::pair<int32_t, uint16_t>> Firsts(const LigatureSubst& subst) {
    std::vector<std::pair<int32_t, uint16_t>> firsts;
    for (uint16_t glyph : exported_) {
      int32_t index = CoverageIndex(reader_, subst.coverageOffset, glyph);
      if (index >= 0 && size_t(index) < subst.ligatureSetOffsets.size()) firsts.push_back({index, glyph});
    }
    std::sort(firsts.begin(), firsts.end());
    return firsts;
  }

  LayoutReader& reader_;
  const std::vector<LigatureSubst>& substs_;
  std::vector<uint16_t> exported_;
  std::unordered_map<uint32_t, std::vector<Ligature>> sets_;
};

uint32_t PairKey(uint16_t first, uint16_t second) { return uint32_t{first} << 16 | second; }

// design: [dead-ligature] (docs/design.md)
// The ligatures the TFM can form, in their order: of the two-glyph ones,
// the first of each pair; of the three-glyph ones, those whose two-glyph
// prefix forms after them (a prefix before them forms instead, and without
// one the TFM has nothing to chain them through), the first of each
// prefix ligature and last glyph. Their number stays below twice the
// square of the exported glyphs however many ligatures the sets repeat.
std::vector<GlyphLigature> FormedLigatures(LigatureWalk& walk) {
  struct Pair {
    uint64_t number;
    uint16_t ligature;
  };
  std::unordered_map<uint32_t, Pair> pairs;  // the first ligature of each pair
  walk.Walk([&](uint16_t first, const Ligature& l, uint64_t number) {
    if (l.componentGlyphIDs.size() == 1) pairs.try_emplace(PairKey(first, l.componentGlyphIDs[0]), Pair{number, l.ligatureGlyph});
  });
  std::vector<GlyphLigature> formed;
  std::unordered_set<uint32_t> chains;  // prefix ligature and last glyph of the three-glyph ones kept
  walk.Walk([&](uint16_t first, const Ligature& l, uint64_t number) {
    const std::vector<uint16_t>& rest = l.componentGlyphIDs;
    auto prefix = pairs.find(PairKey(first, rest[0]));
    if (rest.size() == 1) {
      if (prefix->second.number != number) return;
    } else if (prefix == pairs.end() || prefix->second.number < number ||
               !chains.insert(PairKey(prefix->second.ligature, rest[1])).second) {
      return;
    }
    GlyphLigature found{{first}, l.ligatureGlyph};
    found.components.insert(found.components.end(), rest.begin(), rest.end());
    formed.push_back(std::move(found));
  });
  return formed;
}

// liga's lookups under the default language system; with -FEATURE, those
// of liga and of the requested features under the language system chosen.
std::vector<LayoutLookup> LigatureLookups(LayoutReader& reader, const LayoutHeader& header,
                                          const GsubFeatures& features) {
  if (!features.requested) return FeatureLookups(reader, header, TagOf("liga"), kExtensionSubst, kLigatureSubst);
  LookupIndexSet indices;
  std::optional<std::vector<uint16_t>> featureIndices = LangSysFeatureIndices(reader, header, features.langSysTag);
  if (featureIndices) MarkFeatureLookups(reader, header, *featureIndices, TagOf("liga"), indices);
  for (uint16_t index : features.ligatureLookups) indices.Mark(index);
  std::vector<LayoutLookup> lookups;
  for (LayoutLookup& lookup : MarkedLookups(reader, header, indices, kExtensionSubst, 1u << kLigatureSubst)) {
    if (!lookup.subtables.empty()) lookups.push_back(std::move(lookup));
  }
  return lookups;
}

// design: [layout-duplicates] (docs/design.md)
// A subtable that an earlier lookup applied gives nothing new.
std::vector<LigatureSubst> ReadLigatureSubsts(LayoutReader& reader, const GsubFeatures& features) {
  LayoutHeader header = ReadLayoutHeader(reader);
  std::vector<LigatureSubst> substs;
  std::unordered_set<uint32_t> read;
  for (const LayoutLookup& lookup : LigatureLookups(reader, header, features)) {
    for (const LayoutSubtable& subtable : lookup.subtables) {
      if (!read.insert(subtable.offset).second) continue;
      // design: [layout-subtables] (docs/design.md)
      if (substs.size() == kMaxLayoutSubtables) throw LayoutDamage();
      substs.push_back(ReadLigatureSubst(reader, subtable.offset));
      CheckLigatureSubst(reader, substs.back());
    }
  }
  return substs;
}

}  // namespace

bool ReadGsubLigatures(FontReader view, LoadedFont& font) {
  font.gsub = GsubTable();
  try {
    std::span<const uint8_t> table = LayoutTableBytes(view);
    LayoutReader reader(table, LayoutReader::kStructure);
    font.gsub.substs = ReadLigatureSubsts(reader, font.gsubFeatures);
    font.gsub.offset = static_cast<uint32_t>(view.Start());
    font.gsub.length = static_cast<uint32_t>(table.size());
    font.gsub.usable = true;
    return true;
  } catch (const LayoutDamage&) {
    font.gsub = GsubTable();
    return false;
  }
}

// design: [gsub-unusable] (docs/design.md)
void ReadGsub(FontReader view, LoadedFont& font, Console& console) {
  // A text font's tables are read without a progress line; a damaged GSUB
  // gets one, since the font's own ligatures are then missing.
  if (!ReadGsubLigatures(view, font)) console.Line("GSUB... (UNUSABLE) done.");
}

std::vector<GlyphLigature> GsubLigatures(const LoadedFont& font, const std::vector<uint16_t>& glyphs) {
  if (!font.gsub.usable) return {};
  // The ligatures of the exported glyphs, among the parts the load found.
  LayoutReader parts(std::span<const uint8_t>(font.bytes).subspan(font.gsub.offset, font.gsub.length));
  try {
    LigatureWalk walk(parts, font.gsub.substs, Distinct(glyphs));
    return FormedLigatures(walk);
  } catch (const LayoutDamage&) {
    return {};  // cannot happen for a table the load found whole
  }
}

}  // namespace korvel
