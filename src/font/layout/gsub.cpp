#include "font/layout/gsub.h"

#include <algorithm>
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

struct Ligature {
  uint16_t ligatureGlyph = 0;
  std::vector<uint16_t> componentGlyphIDs;  // the components after the first
};

Ligature ReadLigature(LayoutReader& reader, uint32_t offset) {
  Ligature ligature;
  reader.Seek(offset);
  ligature.ligatureGlyph = reader.U16();
  uint16_t componentCount = reader.U16();
  uint64_t rest = componentCount == 0 ? 0 : componentCount - 1u;
  reader.Need(rest * 2);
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

// The subtable's ligatures whose first component is one of the exported
// glyphs, in the order of their sets (coverage order) and within a set.
void CollectLigatures(LayoutReader& reader, const LigatureSubst& subst, const std::vector<uint16_t>& exported,
                      std::vector<GlyphLigature>& out) {
  std::vector<std::pair<int32_t, uint16_t>> firsts;  // (coverage index, glyph)
  for (uint16_t glyph : exported) {
    int32_t index = CoverageIndex(reader, subst.coverageOffset, glyph);
    if (index >= 0 && size_t(index) < subst.ligatureSetOffsets.size()) firsts.push_back({index, glyph});
  }
  std::sort(firsts.begin(), firsts.end());
  for (const auto& [index, first] : firsts) {
    for (uint32_t offset : LigatureOffsets(reader, subst.ligatureSetOffsets[index])) {
      Ligature ligature = ReadLigature(reader, offset);
      if (ligature.componentGlyphIDs.empty()) continue;  // a single substitution, not a ligature
      GlyphLigature found;
      found.components.push_back(first);
      found.components.insert(found.components.end(), ligature.componentGlyphIDs.begin(),
                              ligature.componentGlyphIDs.end());
      found.ligature = ligature.ligatureGlyph;
      if (AllIn(exported, found.components) && AllIn(exported, {found.ligature})) {
        out.push_back(std::move(found));
      }
    }
  }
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

std::vector<LigatureSubst> ReadLigatureSubsts(LayoutReader& reader, const GsubFeatures& features) {
  LayoutHeader header = ReadLayoutHeader(reader);
  std::vector<LigatureSubst> substs;
  for (const LayoutLookup& lookup : LigatureLookups(reader, header, features)) {
    for (const LayoutSubtable& subtable : lookup.subtables) {
      substs.push_back(ReadLigatureSubst(reader, subtable.offset));
      CheckLigatureSubst(reader, substs.back());
    }
  }
  return substs;
}

std::vector<GlyphLigature> ReadLigatures(std::span<const uint8_t> table, const GsubFeatures& features,
                                         const std::vector<uint16_t>& glyphs) {
  LayoutReader reader(table);
  std::vector<LigatureSubst> substs = ReadLigatureSubsts(reader, features);
  std::vector<uint16_t> exported = Distinct(glyphs);
  std::vector<GlyphLigature> ligatures;
  for (const LigatureSubst& subst : substs) CollectLigatures(reader, subst, exported, ligatures);
  return ligatures;
}

}  // namespace

std::vector<GlyphLigature> GsubLigatures(const LoadedFont& font, const std::vector<uint16_t>& glyphs) {
  try {
    std::optional<std::span<const uint8_t>> table = LayoutTableBytes(font, "GSUB");
    if (!table) return {};
    return ReadLigatures(*table, font.gsubFeatures, glyphs);
  } catch (const LayoutDamage&) {
    return {};
  }
}

bool GsubLigaturesWhole(const LoadedFont& font) {
  try {
    std::optional<std::span<const uint8_t>> table = LayoutTableBytes(font, "GSUB");
    if (!table) return true;
    LayoutReader reader(*table);
    ReadLigatureSubsts(reader, font.gsubFeatures);
    return true;
  } catch (const LayoutDamage&) {
    return false;
  }
}

}  // namespace korvel
