/*
 * Turns plain lists of glyphs, pairs, ligatures and features into the big-endian bytes of OpenType
 * layout tables. The work runs bottom-up: subtable builders return finished bytes, the caller puts
 * them into lookups, and LayoutTable wraps those in lookup, feature and script lists. Offsets
 * count from the start of the table that holds them, so a finished block can be placed anywhere,
 * but the sizes of the blocks before a target must be known before its offset is written. Sort
 * order, matching counts and index ranges are not checked, so they are up to the caller. No state
 * is kept between calls.
 */
#include "support/layout_tables.h"

#include <map>

namespace korvel::test {
namespace {

// A list of count offsets (16-bit, from the list's start at base) to the
// blocks, which follow the list in order; header bytes come before it.
Bytes OffsetList(const Bytes& header, const std::vector<Bytes>& blocks, size_t extraHeader = 0) {
  BigEndian out;
  out.Append(header);
  // The first block starts behind the header and the offset array. With a 2-byte header and blocks
  // of 6 and 8 bytes, the offsets are 2 + 4 = 6 and then 12.
  size_t next = header.size() + 2 * blocks.size() + extraHeader;
  for (const Bytes& block : blocks) {
    out.U16(static_cast<uint32_t>(next));
    next += block.size();
  }
  for (const Bytes& block : blocks) out.Append(block);
  return out.bytes();
}

// Writes one 16-bit field per set bit of the format, lowest bit first, so format 0 writes nothing.
// Bit 2 is XAdvance and carries the real value only in the first record; the other fields get the
// filler 1000 + bit. Format 0x0005 as the first record gives 1000, then xAdvance; format 0x0004 as
// the second gives 1002.
void AppendValueRecord(BigEndian& out, uint16_t valueFormat, int16_t xAdvance, bool first) {
  for (int bit = 0; bit < 16; ++bit) {
    if ((valueFormat & (1u << bit)) == 0) continue;
    out.S16(first && bit == 2 ? xAdvance : 1000 + bit);
  }
}

}  // namespace

// A glyph's position here is its coverage index, which selects its pair set, ligature set or
// substitute in the subtable. OpenType wants the glyphs in ascending order; they are written as
// given.
Bytes CoverageFormat1(const std::vector<uint16_t>& glyphs) {
  BigEndian out;
  out.U16(1).U16(static_cast<uint32_t>(glyphs.size()));
  for (uint16_t glyph : glyphs) out.U16(glyph);
  return out.bytes();
}

Bytes CoverageFormat2(const std::vector<GlyphRange>& ranges) {
  BigEndian out;
  out.U16(2).U16(static_cast<uint32_t>(ranges.size()));
  // For a coverage table, value is the coverage index of the range's start glyph; later glyphs of
  // the range count up from it.
  for (const GlyphRange& range : ranges) out.U16(range.start).U16(range.end).U16(range.value);
  return out.bytes();
}

// Glyph startGlyphID + i gets classValues[i]; a glyph outside that run falls into class 0.
Bytes ClassDefFormat1(uint16_t startGlyphID, const std::vector<uint16_t>& classValues) {
  BigEndian out;
  out.U16(1).U16(startGlyphID).U16(static_cast<uint32_t>(classValues.size()));
  for (uint16_t value : classValues) out.U16(value);
  return out.bytes();
}

Bytes ClassDefFormat2(const std::vector<GlyphRange>& ranges) {
  return CoverageFormat2(ranges);  // the same layout: format 2, count, (start, end, class)
}

// Set i belongs to coverage index i, so the sets should come in ascending order of first glyph,
// and the pairs of a set in ascending order of second glyph, for readers that search them.
Bytes PairPosFormat1(const std::vector<GlyphPairSet>& sets, uint16_t valueFormat1, uint16_t valueFormat2) {
  std::vector<Bytes> pairSets;
  std::vector<uint16_t> firsts;
  for (const GlyphPairSet& set : sets) {
    BigEndian out;
    out.U16(static_cast<uint32_t>(set.pairs.size()));
    for (const PairValue& pair : set.pairs) {
      out.U16(pair.secondGlyph);
      AppendValueRecord(out, valueFormat1, pair.xAdvance, true);
      AppendValueRecord(out, valueFormat2, 0, false);
    }
    pairSets.push_back(out.bytes());
    firsts.push_back(set.firstGlyph);
  }
  Bytes coverage = CoverageFormat1(firsts);
  BigEndian header;
  size_t setsSize = 0;
  for (const Bytes& set : pairSets) setsSize += set.size();
  // Coverage goes last, behind the 10-byte header, the set offsets and the sets. One set of one
  // pair with formats 4 and 0 takes 2 + 4 = 6 bytes, so the set is at 12 and coverage at 18.
  header.U16(1).U16(static_cast<uint32_t>(10 + 2 * sets.size() + setsSize)).U16(valueFormat1).U16(valueFormat2);
  header.U16(static_cast<uint32_t>(sets.size()));
  Bytes out = OffsetList(header, pairSets);
  out.insert(out.end(), coverage.begin(), coverage.end());
  return out;
}

Bytes PairPosFormat2(const std::vector<uint16_t>& coverage, const Bytes& classDef1, const Bytes& classDef2,
                     uint16_t class1Count, uint16_t class2Count, const std::vector<int16_t>& xAdvances,
                     uint16_t valueFormat1, uint16_t valueFormat2) {
  BigEndian matrix;
  // Row by row: the pair of classes (c1, c2) takes xAdvances[c1 * class2Count + c2]. A list that
  // is too short is filled up with 0, and surplus values are ignored. The size_t keeps the product
  // of two 16-bit counts from overflowing int.
  for (size_t i = 0; i < size_t{class1Count} * class2Count; ++i) {
    AppendValueRecord(matrix, valueFormat1, i < xAdvances.size() ? xAdvances[i] : 0, true);
    AppendValueRecord(matrix, valueFormat2, 0, false);
  }
  Bytes coverageBytes = CoverageFormat1(coverage);
  // Coverage follows the 16-byte header and the matrix, then come the two class definitions. A 2
  // by 2 matrix with formats 4 and 0 is 8 bytes, which puts coverage at 24.
  size_t at = 16 + matrix.size();
  BigEndian out;
  out.U16(2).U16(static_cast<uint32_t>(at)).U16(valueFormat1).U16(valueFormat2);
  // An empty class definition is written as the offset 0: every glyph in class 0.
  out.U16(classDef1.empty() ? 0 : static_cast<uint32_t>(at + coverageBytes.size()));
  out.U16(classDef2.empty() ? 0 : static_cast<uint32_t>(at + coverageBytes.size() + classDef1.size()));
  out.U16(class1Count).U16(class2Count).Append(matrix.bytes());
  out.Append(coverageBytes).Append(classDef1).Append(classDef2);
  return out.bytes();
}

Bytes LigatureSubstFormat1(const std::vector<LigatureData>& ligatures) {
  // Grouping by first component in an ordered map yields one set per first glyph and an ascending
  // coverage. Within a set the input order stays, and it matters: a ligature listed earlier is
  // preferred, so a longer one has to precede its own prefix.
  std::map<uint16_t, std::vector<Bytes>> sets;
  for (const LigatureData& data : ligatures) {
    BigEndian ligature;
    ligature.U16(data.ligature).U16(static_cast<uint32_t>(data.components.size()));
    // The count written above includes the first component, but the list starts at the second,
    // since coverage already supplies the first. Glyphs {f, i} give the ligature glyph, the count
    // 2 and then i alone.
    for (size_t i = 1; i < data.components.size(); ++i) ligature.U16(data.components[i]);
    sets[data.components.empty() ? 0 : data.components[0]].push_back(ligature.bytes());
  }
  std::vector<uint16_t> firsts;
  std::vector<Bytes> setBytes;
  for (const auto& [first, members] : sets) {
    firsts.push_back(first);
    BigEndian count;
    count.U16(static_cast<uint32_t>(members.size()));
    setBytes.push_back(OffsetList(count.bytes(), members));
  }
  size_t setsSize = 0;
  for (const Bytes& set : setBytes) setsSize += set.size();
  BigEndian header;
  header.U16(1).U16(static_cast<uint32_t>(6 + 2 * setBytes.size() + setsSize)).U16(static_cast<uint32_t>(setBytes.size()));
  Bytes out = OffsetList(header.bytes(), setBytes);
  Bytes coverage = CoverageFormat1(firsts);
  out.insert(out.end(), coverage.begin(), coverage.end());
  return out;
}

Bytes SingleSubstFormat1(const std::vector<uint16_t>& coverage, int16_t delta) {
  BigEndian out;
  // Coverage sits at 6, right behind the three 16-bit header fields. The delta is added to the
  // glyph index modulo 65536.
  out.U16(1).U16(6).S16(delta).Append(CoverageFormat1(coverage));
  return out.bytes();
}

Bytes SingleSubstFormat2(const std::vector<uint16_t>& coverage, const std::vector<uint16_t>& substitutes) {
  BigEndian out;
  // Both the count and the coverage offset come from substitutes, so coverage is found even when
  // the two lists differ in length. Substitute i replaces the glyph with coverage index i.
  out.U16(2).U16(static_cast<uint32_t>(6 + 2 * substitutes.size())).U16(static_cast<uint32_t>(substitutes.size()));
  for (uint16_t glyph : substitutes) out.U16(glyph);
  out.Append(CoverageFormat1(coverage));
  return out.bytes();
}

// The set alternates[i] belongs to the glyph coverage[i]. Coverage goes behind the sets, so their
// total size is summed up first.
Bytes AlternateSubstFormat1(const std::vector<uint16_t>& coverage,
                            const std::vector<std::vector<uint16_t>>& alternates) {
  std::vector<Bytes> sets;
  size_t setsSize = 0;
  for (const std::vector<uint16_t>& glyphs : alternates) {
    BigEndian set;
    set.U16(static_cast<uint32_t>(glyphs.size()));
    for (uint16_t glyph : glyphs) set.U16(glyph);
    sets.push_back(set.bytes());
    setsSize += set.size();
  }
  BigEndian header;
  header.U16(1).U16(static_cast<uint32_t>(6 + 2 * sets.size() + setsSize)).U16(static_cast<uint32_t>(sets.size()));
  Bytes out = OffsetList(header.bytes(), sets);
  Bytes coverageBytes = CoverageFormat1(coverage);
  out.insert(out.end(), coverageBytes.begin(), coverageBytes.end());
  return out;
}

Bytes ExtensionSubtable(uint16_t extensionLookupType, const Bytes& subtable) {
  BigEndian out;
  // The 32-bit offset 8 is the size of this header (2 + 2 + 4), so it points at the wrapped
  // subtable directly behind. The enclosing lookup must itself carry the extension type, 9 in GPOS
  // or 7 in GSUB.
  out.U16(1).U16(extensionLookupType).U32(8).Append(subtable);
  return out.bytes();
}

Bytes LayoutTable(const std::vector<ScriptData>& scripts, const std::vector<FeatureData>& features,
                  const std::vector<LookupData>& lookups) {
  // Script list: records, then each script (default language system right
  // after the script's 4-byte header).
  BigEndian scriptList;
  scriptList.U16(static_cast<uint32_t>(scripts.size()));
  size_t next = 2 + 6 * scripts.size();
  std::vector<Bytes> scriptTables;
  auto langSys = [](const std::vector<uint16_t>& featureIndices) {
    BigEndian out;
    // 0xFFFF means that no feature is required.
    out.U16(0).U16(0xFFFF).U16(static_cast<uint32_t>(featureIndices.size()));
    for (uint16_t index : featureIndices) out.U16(index);
    return out.bytes();
  };
  for (const ScriptData& script : scripts) {
    std::vector<Bytes> blocks;
    if (script.hasDefault) blocks.push_back(langSys(script.featureIndices));
    for (const LangSysData& other : script.langSystems) blocks.push_back(langSys(other.featureIndices));
    BigEndian table;
    // Offsets here count from the script table. With a default system of one feature (8 bytes) and
    // one further system, the default is at 4 + 6 = 10 and the other at 18. A script without a
    // default writes the offset 0.
    size_t at = 4 + 6 * script.langSystems.size();
    table.U16(script.hasDefault ? static_cast<uint32_t>(at) : 0).U16(static_cast<uint32_t>(script.langSystems.size()));
    if (script.hasDefault) at += blocks[0].size();
    for (size_t k = 0; k < script.langSystems.size(); ++k) {
      table.Tag(script.langSystems[k].tag).U16(static_cast<uint32_t>(at));
      // The default system, if there is one, occupies blocks[0] and shifts the others by one.
      at += blocks[k + (script.hasDefault ? 1 : 0)].size();
    }
    for (const Bytes& block : blocks) table.Append(block);
    scriptList.Tag(script.tag).U16(static_cast<uint32_t>(next));
    next += table.size();
    scriptTables.push_back(table.bytes());
  }
  for (const Bytes& table : scriptTables) scriptList.Append(table);

  BigEndian featureList;
  featureList.U16(static_cast<uint32_t>(features.size()));
  // The variable is reused for the feature list and restarts at the end of that list's own
  // records.
  next = 2 + 6 * features.size();
  std::vector<Bytes> featureTables;
  for (const FeatureData& feature : features) {
    BigEndian table;
    table.U16(0).U16(static_cast<uint32_t>(feature.lookupIndices.size()));
    for (uint16_t index : feature.lookupIndices) table.U16(index);
    featureList.Tag(feature.tag).U16(static_cast<uint32_t>(next));
    next += table.size();
    featureTables.push_back(table.bytes());
  }
  for (const Bytes& table : featureTables) featureList.Append(table);

  std::vector<Bytes> lookupTables;
  for (const LookupData& lookup : lookups) {
    BigEndian header;
    header.U16(lookup.lookupType).U16(0).U16(static_cast<uint32_t>(lookup.subtables.size()));
    // Subtable offsets are 16-bit and count from this lookup's start; subtables too large for that
    // need an ExtensionSubtable each.
    lookupTables.push_back(OffsetList(header.bytes(), lookup.subtables));
  }
  BigEndian count;
  count.U16(static_cast<uint32_t>(lookups.size()));
  Bytes lookupList = OffsetList(count.bytes(), lookupTables);

  BigEndian out;
  // The header is 10 bytes: the version 1.0 in two fields and three list offsets.
  size_t scriptAt = 10, featureAt = scriptAt + scriptList.size(), lookupAt = featureAt + featureList.size();
  out.U16(1).U16(0).U16(static_cast<uint32_t>(scriptAt)).U16(static_cast<uint32_t>(featureAt));
  out.U16(static_cast<uint32_t>(lookupAt));
  out.Append(scriptList.bytes()).Append(featureList.bytes()).Append(lookupList);
  return out.bytes();
}

Bytes LayoutTable(const std::string& featureTag, const std::vector<LookupData>& lookups) {
  FeatureData feature{featureTag, {}};
  // The one feature lists each lookup by its index in order, so two lookups give 0 and 1.
  for (size_t i = 0; i < lookups.size(); ++i) feature.lookupIndices.push_back(static_cast<uint16_t>(i));
  return LayoutTable({{"latn", {0}}}, {feature}, lookups);
}

}  // namespace korvel::test
