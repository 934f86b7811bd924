/*
 * Parses the -FEATURE and -LANG texts, finds the requested features in a font's GSUB table and
 * later tells which glyph replaces another. ReadGsubFeatures goes from feature tags to lookup
 * indices to lookups, and stores the single and alternate subtables it has checked in
 * font.gsubFeatures. SubstitutedGlyph then reads glyph data straight from the font's bytes through
 * the stored offsets, so the load must come first and the bytes must not change after it. Damage
 * inside the table travels as LayoutDamage and becomes a Refusal in ReadGsubFeatures, or false in
 * HasGsubFeature.
 */
#include "font/layout/gsub_features.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "font/layout/gsub.h"
#include "font/layout/layout.h"
#include "font/sfnt/table_directory.h"
#include "system/fatal_error.h"

namespace korvel {
namespace {

constexpr uint16_t kSingleSubst = 1;
constexpr uint16_t kAlternateSubst = 3;
constexpr uint16_t kLigatureSubst = 4;
constexpr uint16_t kExtensionSubst = 7;
// Bit t stands for lookup type t, so types 1, 3 and 4 give 2 + 8 + 16 = 26. The extension type has
// no bit of its own: it is handed to MarkedLookups separately and judged by the type it wraps.
constexpr uint32_t kAppliedTypes = 1u << kSingleSubst | 1u << kAlternateSubst | 1u << kLigatureSubst;

bool IsTagCharacter(char c) { return c >= 0x20 && c <= 0x7E; }

// The first character ends up in the highest byte: "smcp" becomes 0x736D6370, the value
// LayoutReader::Tag() reads for the same four bytes. Both callers pass exactly four characters.
uint32_t TagOfText(std::string_view text) {
  uint32_t tag = 0;
  for (char c : text) tag = tag << 8 | static_cast<uint8_t>(c);
  return tag;
}

// N of "tag:N", from 1 to 65535; nothing for any other text.
std::optional<uint16_t> AlternateNumber(std::string_view digits) {
  // Five digits at most keep value within 99999, so the 32-bit sum cannot overflow before the
  // range test below. Leading zeros are accepted: "007" is 7.
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  uint32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value == 0 || value > 65535) return std::nullopt;
  return static_cast<uint16_t>(value);
}

FeatureSetting ParseFeatureItem(std::string_view item) {
  const Refusal invalid("ERROR: invalid feature " + std::string(item) + "!");
  // The length test comes first because begin() + 4 relies on it. It also refuses empty items, so
  // "smcp,,onum" and a trailing comma are errors.
  if (item.size() < 4 || !std::all_of(item.begin(), item.begin() + 4, IsTagCharacter)) throw invalid;
  FeatureSetting setting{std::string(item), TagOfText(item.substr(0, 4)), 1};
  if (item.size() == 4) return setting;
  std::optional<uint16_t> alternate = item[4] == ':' ? AlternateNumber(item.substr(5)) : std::nullopt;
  if (!alternate) throw invalid;
  setting.alternate = *alternate;
  return setting;
}

[[noreturn]] void RefuseDamaged(const LoadedFont& font) {
  throw Refusal("ERROR: GSUB in font file " + font.fileName + " is damaged; -FEATURE cannot be applied!");
}

[[noreturn]] void RefuseMissing(const LoadedFont& font, const FeatureSetting& feature) {
  throw Refusal("ERROR: font file " + font.fileName + " has no feature " + feature.text.substr(0, 4) + "!");
}

// Called for single and alternate subtables only. Format 1 of a single substitution holds one
// delta for all its glyphs; single format 2 and alternate format 1 both hold a count and an array
// of 16-bit entries, so they share a branch.
SingleSubstSubtable ReadSingleSubst(LayoutReader& reader, const LayoutSubtable& subtable) {
  SingleSubstSubtable subst;
  subst.lookupType = subtable.lookupType;
  subst.offset = subtable.offset;
  reader.Seek(subtable.offset);
  subst.substFormat = reader.U16();
  subst.coverageOffset = Absolute(subtable.offset, reader.U16());
  if (subst.lookupType == kSingleSubst && subst.substFormat == 1) {
    subst.deltaGlyphID = reader.S16();
  } else if (subst.substFormat == 1 || (subst.lookupType == kSingleSubst && subst.substFormat == 2)) {
    subst.count = reader.U16();  // glyphCount or alternateSetCount
    subst.arrayOffset = static_cast<uint32_t>(reader.Position());
    reader.Need(uint64_t{subst.count} * 2);
  } else {
    return {};  // a format the reader does not know substitutes nothing
  }
  CheckCoverage(reader, subst.coverageOffset);
  return subst;
}

// The alternate sets of an alternate substitution, each found inside the
// table once however often it is named.
void CheckAlternateSets(LayoutReader& reader, const SingleSubstSubtable& subst) {
  std::vector<uint32_t> sets(subst.count);
  reader.Seek(subst.arrayOffset);
  for (uint32_t& set : sets) set = Absolute(subst.offset, reader.U16());
  for (uint32_t set : Distinct(std::move(sets))) {
    if (set == 0) continue;
    reader.Seek(set);
    // The inner read moves the reader past the set's count first, so Need measures the glyph list
    // that follows.
    reader.Need(uint64_t{reader.U16()} * 2);
  }
}

// The requested features' lookup indices, one set per feature.
std::vector<LookupIndexSet> FeatureIndexSets(LayoutReader& reader, const LayoutHeader& header,
                                             const LoadedFont& font, const FeatureRequest& request) {
  std::optional<std::vector<uint16_t>> featureIndices = LangSysFeatureIndices(reader, header, request.langSysTag);
  if (!featureIndices) {
    throw Refusal("ERROR: font file " + font.fileName + " has no language system " + request.langSysText + "!");
  }
  std::vector<LookupIndexSet> sets(request.features.size());
  for (size_t i = 0; i < request.features.size(); ++i) {
    if (!MarkFeatureLookups(reader, header, *featureIndices, request.features[i].tag, sets[i])) {
      RefuseMissing(font, request.features[i]);
    }
  }
  return sets;
}

// The requested features (their numbers) that list one of the lookup's indices.
std::vector<uint16_t> FeaturesListing(const LayoutLookup& lookup, const std::vector<LookupIndexSet>& sets) {
  std::vector<uint16_t> features;
  for (size_t i = 0; i < sets.size(); ++i) {
    // All indices of a shared lookup table are tried, since a feature may name the table by
    // another index than the first.
    if (std::any_of(lookup.lookupIndices.begin(), lookup.lookupIndices.end(),
                    [&](uint16_t index) { return sets[i].Has(index); })) {
      features.push_back(static_cast<uint16_t>(i));
    }
  }
  return features;
}

// An extension lookup counts as applied when it wraps at least one subtable of an applied type,
// which is what a nonempty subtables list shows. A lookup applied by its own type counts even
// without subtables.
bool IsApplied(const LayoutLookup& lookup) {
  // Any 16-bit type may be read; only the first 32 can be in the mask.
  return (lookup.lookupType < 32 && (kAppliedTypes >> lookup.lookupType & 1) != 0) || !lookup.subtables.empty();
}

// Sorts one lookup into the record: its single and alternate subtables
// (each read and checked once, however many lookups share it), its
// ligatures, or passed over.
void KeepLookup(LayoutReader& reader, const LayoutLookup& lookup, const std::vector<uint16_t>& listing,
                const FeatureRequest& request, std::unordered_map<uint32_t, int64_t>& readAt, GsubFeatures& out) {
  const bool applied = IsApplied(lookup);
  for (uint16_t feature : listing) {
    FeatureFound& found = out.features[feature];
    if (applied) {
      found.lookups += 1;
    } else {
      found.passedOver += 1;
    }
  }
  if (!applied || listing.empty()) return;
  // A lookup two features list takes the alternate of the one given first.
  FeatureLookup kept{lookup.lookupIndex, request.features[listing.front()].alternate, {}, listing};
  bool ligatures = false;
  for (const LayoutSubtable& subtable : lookup.subtables) {
    // Ligature subtables are not stored here; the lookup's index alone goes into ligatureLookups.
    // An extension lookup may mix them with the other types and then goes into both lists.
    if (subtable.lookupType == kLigatureSubst) {
      ligatures = true;
      continue;
    }
    auto [at, isNew] = readAt.try_emplace(subtable.offset, -1);
    if (isNew) {
      SingleSubstSubtable subst = ReadSingleSubst(reader, subtable);
      // Format 0 marks the empty result of ReadSingleSubst. The entry in readAt stays at -1, so
      // other lookups that share this offset skip it without reading it again.
      if (subst.substFormat == 0) continue;
      if (subst.lookupType == kAlternateSubst) CheckAlternateSets(reader, subst);
      at->second = static_cast<int64_t>(out.singles.size());
      out.singles.push_back(subst);
    }
    if (at->second >= 0) kept.subtables.push_back(static_cast<uint32_t>(at->second));
  }
  if (ligatures) out.ligatureLookups.push_back(lookup.lookupIndex);
  if (!kept.subtables.empty()) out.lookups.push_back(std::move(kept));
}

void ReadFeatureLookups(std::span<const uint8_t> table, const LoadedFont& font, const FeatureRequest& request,
                        GsubFeatures& out) {
  LayoutReader reader(table);
  LayoutHeader header = ReadLayoutHeader(reader);
  std::vector<LookupIndexSet> sets = FeatureIndexSets(reader, header, font, request);
  LookupIndexSet all;
  for (const LookupIndexSet& set : sets) all.Add(set);
  std::unordered_map<uint32_t, int64_t> readAt;  // subtable offset -> into singles; -1: substitutes nothing
  for (const LayoutLookup& lookup : MarkedLookups(reader, header, all, kExtensionSubst, kAppliedTypes)) {
    KeepLookup(reader, lookup, FeaturesListing(lookup, sets), request, readAt, out);
  }
}

// The substitute the subtable gives a glyph it covers, or nothing.
std::optional<uint16_t> Substitute(LayoutReader& reader, const SingleSubstSubtable& subst, uint16_t alternate,
                                   uint16_t glyph) {
  int32_t index = CoverageIndex(reader, subst.coverageOffset, glyph);
  if (index < 0) return std::nullopt;
  if (subst.lookupType == kSingleSubst && subst.substFormat == 1) {
    // Glyph 10 with a delta of -3 gives 7; glyph 3 with -5 wraps to 65534, which SubstitutedGlyph
    // still compares with numGlyphs.
    return static_cast<uint16_t>(glyph + subst.deltaGlyphID);  // modulo 65536, as the format says
  }
  // The coverage table can cover more glyphs than the array has entries; index 5 with a count of 5
  // is already past the end.
  if (index >= subst.count) return std::nullopt;
  reader.Seek(subst.arrayOffset + uint64_t(index) * 2);
  uint16_t value = reader.U16();
  if (subst.lookupType == kSingleSubst) return value;
  uint32_t set = Absolute(subst.offset, value);
  if (set == 0) return std::nullopt;
  reader.Seek(set);
  uint16_t alternateCount = reader.U16();
  if (alternate > alternateCount) return std::nullopt;
  // The alternate counts from 1, so the set's leading count word needs no extra term: alternate 1
  // lies at set + 2, alternate 3 at set + 6.
  reader.Seek(uint64_t{set} + 2 * uint64_t{alternate});
  return reader.U16();
}

std::string Counted(uint32_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace

std::vector<FeatureSetting> ParseFeatureList(std::string_view text) {
  std::vector<FeatureSetting> settings;
  size_t start = 0;
  while (true) {
    size_t comma = text.find(',', start);
    std::string_view item = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    FeatureSetting setting = ParseFeatureItem(item);
    auto same = std::find_if(settings.begin(), settings.end(),
                             [&](const FeatureSetting& s) { return s.tag == setting.tag; });
    // A repeated tag overwrites the earlier setting in place: "salt:2,smcp,salt:3" gives salt with
    // 3 at position 0, then smcp. The position matters, as it decides whose alternate a shared
    // lookup takes.
    if (same != settings.end()) {
      *same = setting;
    } else {
      settings.push_back(setting);
    }
    if (comma == std::string_view::npos) return settings;
    start = comma + 1;
  }
}

uint32_t ParseLangSysTag(std::string_view text) {
  // The result is never 0, since each character is at least 0x20; 0 stays free to mean the default
  // language system.
  if (text.empty() || text.size() > 4 || !std::all_of(text.begin(), text.end(), IsTagCharacter)) {
    throw Refusal("ERROR: invalid language system " + std::string(text) + "!");
  }
  std::string padded(text);
  padded.resize(4, ' ');
  return TagOfText(padded);
}

// design: [gsub-features] (docs/design.md)
void ReadGsubFeatures(LoadedFont& font, const FeatureRequest& request) {
  // Cleared first and filled only from a finished local copy, so a Refusal thrown while the
  // lookups are read leaves no half-read features in the font.
  font.gsubFeatures = GsubFeatures();
  if (request.features.empty()) return;
  GsubFeatures features;
  features.requested = true;
  features.langSysTag = request.langSysTag;
  for (const FeatureSetting& setting : request.features) features.features.push_back({setting.text, setting.tag});
  const TableRecord* record = FindTable(font.directory, "GSUB");
  if (record == nullptr) RefuseMissing(font, request.features.front());
  const FontReader view = TableView(font, *record);
  try {
    std::span<const uint8_t> table = LayoutTableBytes(view);
    // SubstitutedGlyph cuts the table out of font.bytes again by these two numbers.
    features.offset = static_cast<uint32_t>(view.Start());
    features.length = static_cast<uint32_t>(table.size());
    ReadFeatureLookups(table, font, request, features);
  } catch (const LayoutDamage&) {
    RefuseDamaged(font);
  }
  font.gsubFeatures = std::move(features);
  // The text font's ligatures, read by the load for liga alone, now under
  // the language system and with the features asked for.
  if (request.ligatures && !ReadGsubLigatures(view, font)) RefuseDamaged(font);
}

bool HasGsubFeature(const LoadedFont& font, std::string_view tag) {
  try {
    const TableRecord* record = FindTable(font.directory, "GSUB");
    if (record == nullptr) return false;
    LayoutReader reader(LayoutTableBytes(TableView(font, *record)));
    LayoutHeader header = ReadLayoutHeader(reader);
    std::optional<std::vector<uint16_t>> featureIndices = LangSysFeatureIndices(reader, header, 0);
    LookupIndexSet unused;
    // TagOf reads four characters, so tag must have at least that many.
    return featureIndices && MarkFeatureLookups(reader, header, *featureIndices, TagOf(tag), unused);
  } catch (const LayoutDamage&) {
    return false;
  }
}

// Lookups chain, each working on the glyph the one before it left. If the first turns 5 into 40
// and the second 40 into 90, the result is 90 and the features of both are flagged. Flags are set
// but never cleared here, so a caller can gather them over many glyphs.
uint16_t SubstitutedGlyph(const LoadedFont& font, uint16_t glyph, std::vector<bool>* replacedBy) {
  const GsubFeatures& features = font.gsubFeatures;
  if (features.lookups.empty()) return glyph;
  LayoutReader reader(std::span<const uint8_t>(font.bytes).subspan(features.offset, features.length));
  try {
    for (const FeatureLookup& lookup : features.lookups) {
      for (uint32_t index : lookup.subtables) {
        std::optional<uint16_t> substitute = Substitute(reader, features.singles[index], lookup.alternate, glyph);
        if (!substitute) continue;
        // design: [gsub-substitute-range] (docs/design.md)
        if (*substitute < font.maxp.numGlyphs && *substitute != glyph) {
          glyph = *substitute;
          for (uint16_t feature : lookup.features) {
            if (replacedBy != nullptr) (*replacedBy)[feature] = true;
          }
        }
        // The first subtable to give a substitute ends the lookup, even if that substitute was out
        // of range or equal to the glyph.
        break;
      }
    }
  } catch (const LayoutDamage&) {
    // Cannot happen: the load found every part it reads inside the table.
  }
  return glyph;
}

std::string FeatureLine(const FeatureFound& feature, uint32_t replaced) {
  std::string line = "Feature " + feature.text.substr(0, 4) + ": " + Counted(feature.lookups, "lookup") + ", " +
                     Counted(replaced, "glyph") + " replaced";
  if (feature.passedOver > 0) line += ", " + Counted(feature.passedOver, "lookup") + " passed over";
  return line + ".";
}

}  // namespace korvel
