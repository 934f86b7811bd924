// Builders for GPOS and GSUB tables: the script, feature and lookup lists
// around any subtables, and the subtables the converter reads (pair
// adjustments, ligature substitutions, extensions).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/font_builder.h"

namespace korvel::test {

Bytes CoverageFormat1(const std::vector<uint16_t>& glyphs);
struct GlyphRange {
  uint16_t start = 0, end = 0, value = 0;  // value: start coverage index, or class
};
Bytes CoverageFormat2(const std::vector<GlyphRange>& ranges);
Bytes ClassDefFormat1(uint16_t startGlyphID, const std::vector<uint16_t>& classValues);
Bytes ClassDefFormat2(const std::vector<GlyphRange>& ranges);

// Value records are written with every field the format has: XAdvance of
// the first record as given, every other field (second record included)
// 1000 + its bit number, so that a field read in the wrong place shows.
struct PairValue {
  uint16_t secondGlyph = 0;
  int16_t xAdvance = 0;
};
struct GlyphPairSet {
  uint16_t firstGlyph = 0;  // sets in increasing order of it
  std::vector<PairValue> pairs;  // in increasing order of secondGlyph
};
Bytes PairPosFormat1(const std::vector<GlyphPairSet>& sets, uint16_t valueFormat1 = 0x0004,
                     uint16_t valueFormat2 = 0);
// xAdvances[class1 * class2Count + class2]; coverage in format 1; an empty
// class definition is left out (offset 0).
Bytes PairPosFormat2(const std::vector<uint16_t>& coverage, const Bytes& classDef1, const Bytes& classDef2,
                     uint16_t class1Count, uint16_t class2Count, const std::vector<int16_t>& xAdvances,
                     uint16_t valueFormat1 = 0x0004, uint16_t valueFormat2 = 0);

struct LigatureData {
  std::vector<uint16_t> components;
  uint16_t ligature = 0;
};
// One subtable; ligatures sharing a first component form one set, in the
// order given, sets in increasing order of it.
Bytes LigatureSubstFormat1(const std::vector<LigatureData>& ligatures);

// Single substitution: format 1 adds delta to each covered glyph, format 2
// gives each its substitute (coverage in format 1, in the order given).
Bytes SingleSubstFormat1(const std::vector<uint16_t>& coverage, int16_t delta);
Bytes SingleSubstFormat2(const std::vector<uint16_t>& coverage, const std::vector<uint16_t>& substitutes);
// Alternate substitution: each covered glyph's alternates, in order.
Bytes AlternateSubstFormat1(const std::vector<uint16_t>& coverage,
                            const std::vector<std::vector<uint16_t>>& alternates);

// An extension subtable (format 1) holding the subtable of the given type.
Bytes ExtensionSubtable(uint16_t extensionLookupType, const Bytes& subtable);

struct LookupData {
  uint16_t lookupType = 0;
  std::vector<Bytes> subtables;
};
struct FeatureData {
  std::string tag;
  std::vector<uint16_t> lookupIndices;
};
struct LangSysData {
  std::string tag;
  std::vector<uint16_t> featureIndices;
};
struct ScriptData {
  std::string tag;
  std::vector<uint16_t> featureIndices;  // of the default language system
  std::vector<LangSysData> langSystems = {};  // the others
  bool hasDefault = true;  // false: defaultLangSysOffset 0
};

// A GPOS or GSUB table, version 1.0: header, script list, feature list,
// lookup list, each holding what it points to.
Bytes LayoutTable(const std::vector<ScriptData>& scripts, const std::vector<FeatureData>& features,
                  const std::vector<LookupData>& lookups);

// A table of one script (latn) whose one feature (tag) uses every lookup.
Bytes LayoutTable(const std::string& featureTag, const std::vector<LookupData>& lookups);

}  // namespace korvel::test
