/*
 * Walks the lists that GPOS and GSUB have in common and searches their coverage and class tables.
 * The path runs from the header to a script, on to the feature indices of a language system, then
 * through MarkFeatureLookups to a set of lookup indices and through MarkedLookups to the lookups
 * with their subtables. The functions share one LayoutReader and move its position, so they seek
 * to an absolute offset before reading. A count or offset that leads outside the table ends the
 * walk with LayoutDamage. The Check functions measure a coverage or class table before
 * CoverageIndex and ClassOf search it.
 */
#include "font/layout/layout.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "font/sfnt/table_directory.h"

namespace korvel {
namespace {

// 0 cannot be a real script offset: ChooseScript adds record offsets to a script list offset it
// has found to be nonzero.
constexpr uint32_t kNoScript = 0;

struct ScriptRecord {
  uint32_t scriptTag = 0;
  uint32_t scriptOffset = 0;  // from the table start
};

std::vector<ScriptRecord> ReadScriptRecords(LayoutReader& reader, uint32_t scriptListOffset) {
  reader.Seek(scriptListOffset);
  uint16_t scriptCount = reader.U16();
  // A record takes 6 bytes, a 4-byte tag and a 2-byte offset. Testing the whole list before the
  // vector is made keeps a false count from allocating for records that are not there.
  reader.Need(uint64_t{scriptCount} * 6);
  std::vector<ScriptRecord> records(scriptCount);
  for (ScriptRecord& record : records) {
    record.scriptTag = reader.Tag();
    record.scriptOffset = scriptListOffset + reader.U16();
  }
  return records;
}

// latn, else DFLT, else the first script of the list.
uint32_t ChooseScript(LayoutReader& reader, uint32_t scriptListOffset) {
  if (scriptListOffset == 0) return kNoScript;
  std::vector<ScriptRecord> records = ReadScriptRecords(reader, scriptListOffset);
  // The tags form the outer loop, so latn wins even when DFLT comes earlier in the list.
  for (uint32_t tag : {TagOf("latn"), TagOf("DFLT")}) {
    for (const ScriptRecord& record : records) {
      if (record.scriptTag == tag) return record.scriptOffset;
    }
  }
  return records.empty() ? kNoScript : records[0].scriptOffset;
}

std::vector<uint16_t> ReadFeatureIndices(LayoutReader& reader, uint64_t langSysOffset) {
  reader.Seek(langSysOffset);
  reader.U16();  // lookupOrderOffset
  reader.U16();  // requiredFeatureIndex
  uint16_t featureIndexCount = reader.U16();
  reader.Need(uint64_t{featureIndexCount} * 2);
  std::vector<uint16_t> featureIndices(featureIndexCount);
  for (uint16_t& index : featureIndices) index = reader.U16();
  return featureIndices;
}

// The featureIndices of the script's default language system, or of the
// one tagged langSysTag.
std::optional<std::vector<uint16_t>> ScriptFeatureIndices(LayoutReader& reader, uint32_t scriptOffset,
                                                          uint32_t langSysTag) {
  reader.Seek(scriptOffset);
  uint16_t defaultLangSysOffset = reader.U16();
  if (langSysTag == 0) {
    // An empty list, not nullopt: a missing default language system means no features, and
    // FeatureLookups dereferences the result for tag 0 without a test.
    if (defaultLangSysOffset == 0) return std::vector<uint16_t>{};
    return ReadFeatureIndices(reader, uint64_t{scriptOffset} + defaultLangSysOffset);
  }
  uint16_t langSysCount = reader.U16();
  reader.Need(uint64_t{langSysCount} * 6);
  for (uint16_t i = 0; i < langSysCount; ++i) {
    // The records start 4 bytes into the script, after the default offset and the count; record 2
    // lies at scriptOffset + 16.
    reader.Seek(uint64_t{scriptOffset} + 4 + uint64_t{i} * 6);
    uint32_t tag = reader.Tag();
    uint16_t langSysOffset = reader.U16();
    if (tag == langSysTag) return ReadFeatureIndices(reader, uint64_t{scriptOffset} + langSysOffset);
  }
  return std::nullopt;
}

// An extension subtable (format 1) as the subtable it wraps; any other
// format wraps nothing (lookupType 0).
LayoutSubtable Unwrap(LayoutReader& reader, uint32_t offset) {
  reader.Seek(offset);
  uint16_t format = reader.U16();
  uint16_t extensionLookupType = reader.U16();
  uint32_t extensionOffset = reader.U32();
  if (format != 1) return {};
  // The offset counts from the extension subtable and has 32 bits, so the sum is formed in 64
  // bits; in 32 it could wrap and pass the test below.
  uint64_t wrapped = uint64_t{offset} + extensionOffset;
  if (wrapped >= reader.Size()) throw LayoutDamage();
  return {extensionLookupType, static_cast<uint32_t>(wrapped)};
}

// The range test must come first, as shifting a 32-bit value by 32 or more is undefined. With
// wantedTypes 26, type 4 gives 26 >> 4 = 1 and is wanted, while type 2 gives 6, an even number,
// and is not.
bool Wanted(uint32_t wantedTypes, uint16_t lookupType) { return lookupType < 32 && (wantedTypes >> lookupType & 1); }

LayoutLookup ReadLookup(LayoutReader& reader, uint32_t lookupOffset, uint16_t extensionType,
                        uint32_t wantedTypes) {
  LayoutLookup lookup;
  reader.Seek(lookupOffset);
  lookup.lookupType = reader.U16();
  lookup.lookupFlag = reader.U16();
  uint16_t subTableCount = reader.U16();
  reader.Need(uint64_t{subTableCount} * 2);
  std::vector<uint32_t> offsets(subTableCount);
  for (uint32_t& offset : offsets) offset = lookupOffset + reader.U16();
  // An unwanted lookup is returned with its type and flag but no subtables, so callers can still
  // count it.
  if (!Wanted(wantedTypes, lookup.lookupType) && lookup.lookupType != extensionType) return lookup;
  // design: [layout-duplicates] (docs/design.md)
  // A subtable named again is passed over, also when two extensions wrap
  // it: within a lookup it cannot apply where it did not the first time.
  std::unordered_set<uint32_t> seen;
  std::unordered_set<uint32_t> seenWrapped;
  for (uint32_t offset : offsets) {
    if (!seen.insert(offset).second) continue;
    LayoutSubtable subtable{lookup.lookupType, offset};
    if (subtable.lookupType == extensionType) subtable = Unwrap(reader, offset);
    // The type is tested first, so an unwanted subtable does not enter seenWrapped. Offsets 40, 60
    // and 40 give two subtables, or one if 40 and 60 are extensions around the same subtable.
    if (!Wanted(wantedTypes, subtable.lookupType) || !seenWrapped.insert(subtable.offset).second) continue;
    lookup.subtables.push_back(subtable);
  }
  return lookup;
}

}  // namespace

std::span<const uint8_t> LayoutTableBytes(const FontReader& table) {
  if (table.Start() + table.RecordedLength() > table.Size()) throw LayoutDamage();
  // Cut to the recorded length, so a LayoutReader on these bytes counts from the table start and
  // cannot run into whatever follows the table.
  return table.Bytes().subspan(table.Start(), table.RecordedLength());
}

LayoutHeader ReadLayoutHeader(LayoutReader& reader) {
  LayoutHeader header;
  reader.Seek(0);
  header.majorVersion = reader.U16();
  header.minorVersion = reader.U16();
  header.scriptListOffset = reader.U16();
  header.featureListOffset = reader.U16();
  header.lookupListOffset = reader.U16();
  if (header.majorVersion != 1) throw LayoutDamage();
  return header;
}

std::vector<uint16_t> LookupIndexSet::Indices() const {
  // Sorted in a copy: marked_ keeps the order of marking, while MarkedLookups needs increasing
  // indices for its early end and its lookup-list order.
  std::vector<uint16_t> indices = marked_;
  std::sort(indices.begin(), indices.end());
  return indices;
}

std::optional<std::vector<uint16_t>> LangSysFeatureIndices(LayoutReader& reader, const LayoutHeader& header,
                                                           uint32_t langSysTag) {
  uint32_t scriptOffset = ChooseScript(reader, header.scriptListOffset);
  if (scriptOffset == kNoScript) {
    if (langSysTag != 0) return std::nullopt;
    return std::vector<uint16_t>{};
  }
  return ScriptFeatureIndices(reader, scriptOffset, langSysTag);
}

// design: [layout-indices] (docs/design.md)
// Each feature index and each feature table is read once, and the lookup
// indices are marked in a bitmap, however often the lists repeat them.
bool MarkFeatureLookups(LayoutReader& reader, const LayoutHeader& header, const std::vector<uint16_t>& featureIndices,
                        uint32_t featureTag, LookupIndexSet& lookups) {
  if (header.featureListOffset == 0) return false;
  const uint32_t featureListOffset = header.featureListOffset;
  reader.Seek(featureListOffset);
  uint16_t featureCount = reader.U16();
  reader.Need(uint64_t{featureCount} * 6);
  bool found = false;
  std::vector<bool> featureSeen(featureCount, false);
  std::unordered_set<uint32_t> tablesRead;
  for (uint16_t index : featureIndices) {
    if (index >= featureCount || featureSeen[index]) continue;  // past the list: passed over
    featureSeen[index] = true;
    reader.Seek(featureListOffset + 2 + uint64_t{index} * 6);
    if (reader.Tag() != featureTag) continue;
    // Set before the feature table is looked at, so a feature with an empty lookup list, or one
    // whose table was already read, still counts as found.
    found = true;
    uint32_t featureOffset = featureListOffset + reader.U16();
    if (!tablesRead.insert(featureOffset).second) continue;
    reader.Seek(featureOffset);
    reader.U16();  // featureParamsOffset
    uint16_t lookupIndexCount = reader.U16();
    reader.Need(uint64_t{lookupIndexCount} * 2);
    for (uint16_t i = 0; i < lookupIndexCount; ++i) lookups.Mark(reader.U16());
  }
  return found;
}

std::vector<LayoutLookup> MarkedLookups(LayoutReader& reader, const LayoutHeader& header,
                                        const LookupIndexSet& indices, uint16_t extensionType, uint32_t wantedTypes) {
  std::vector<LayoutLookup> lookups;
  if (header.lookupListOffset == 0) return lookups;
  reader.Seek(header.lookupListOffset);
  uint16_t lookupCount = reader.U16();
  reader.Need(uint64_t{lookupCount} * 2);
  // A lookup table that several lookups share is read once and counted as
  // often as it is named.
  std::unordered_map<uint32_t, size_t> readAt;
  for (uint16_t index : indices.Indices()) {
    // Indices come in increasing order, so the first one past the list ends the loop.
    if (index >= lookupCount) break;  // names no lookup: passed over
    reader.Seek(header.lookupListOffset + 2 + uint64_t{index} * 2);
    uint32_t lookupOffset = header.lookupListOffset + reader.U16();
    // lookups.size() is the position the new entry gets in the push_back below, so nothing may be
    // pushed in between. If indices 2 and 5 name one table and 7 another, two entries result, the
    // first with lookupIndices 2 and 5 and repeats raised by one.
    auto [at, isNew] = readAt.try_emplace(lookupOffset, lookups.size());
    if (!isNew) {
      lookups[at->second].repeats += 1;
      lookups[at->second].lookupIndices.push_back(index);
      continue;
    }
    LayoutLookup lookup = ReadLookup(reader, lookupOffset, extensionType, wantedTypes);
    lookup.lookupIndex = index;
    lookup.lookupIndices = {index};
    lookups.push_back(std::move(lookup));
  }
  return lookups;
}

std::vector<LayoutLookup> FeatureLookups(LayoutReader& reader, const LayoutHeader& header,
                                         uint32_t featureTag, uint16_t extensionType,
                                         uint16_t wantedType) {
  std::vector<LayoutLookup> lookups;
  uint32_t scriptOffset = ChooseScript(reader, header.scriptListOffset);
  if (scriptOffset == kNoScript || header.lookupListOffset == 0) return lookups;
  LookupIndexSet indices;
  // A false result needs no test, since it leaves indices empty and no lookup is read. Tag 0
  // guarantees that the optional holds a list.
  MarkFeatureLookups(reader, header, *ScriptFeatureIndices(reader, scriptOffset, 0), featureTag, indices);
  // wantedType must be below 32 for this shift.
  for (LayoutLookup& lookup : MarkedLookups(reader, header, indices, extensionType, 1u << wantedType)) {
    if (!lookup.subtables.empty()) lookups.push_back(std::move(lookup));
  }
  return lookups;
}

void CheckCoverage(LayoutReader& reader, uint32_t coverageOffset) {
  if (coverageOffset == 0) return;
  reader.Seek(coverageOffset);
  uint16_t coverageFormat = reader.U16();
  uint16_t count = reader.U16();  // glyphCount or rangeCount
  // Formats other than 1 and 2 pass unmeasured, because CoverageIndex reads no records for them
  // and returns -1.
  if (coverageFormat == 1) reader.Need(uint64_t{count} * 2);
  if (coverageFormat == 2) reader.Need(uint64_t{count} * 6);
}

int32_t CoverageIndex(LayoutReader& reader, uint32_t coverageOffset, uint16_t glyph) {
  if (coverageOffset == 0) return -1;
  reader.Seek(coverageOffset);
  uint16_t coverageFormat = reader.U16();
  uint16_t count = reader.U16();
  uint64_t records = uint64_t{coverageOffset} + 4;
  // Both formats are sorted by glyph; a binary search over the records.
  int32_t low = 0, high = int32_t{count} - 1;
  while (low <= high) {
    int32_t middle = (low + high) / 2;
    if (coverageFormat == 1) {
      reader.Seek(records + uint64_t(middle) * 2);
      uint16_t glyphID = reader.U16();
      if (glyph == glyphID) return middle;
      if (glyph < glyphID) {
        high = middle - 1;
      } else {
        low = middle + 1;
      }
    } else if (coverageFormat == 2) {
      reader.Seek(records + uint64_t(middle) * 6);
      uint16_t startGlyphID = reader.U16();
      uint16_t endGlyphID = reader.U16();
      uint16_t startCoverageIndex = reader.U16();
      if (glyph < startGlyphID) {
        high = middle - 1;
      } else if (glyph > endGlyphID) {
        low = middle + 1;
      } else {
        // A range of glyphs 20 to 29 with startCoverageIndex 5 gives glyph 23 the index 8. The sum
        // can exceed 65535, hence the 32-bit result; Substitute compares it with its own count.
        return int32_t{startCoverageIndex} + (glyph - startGlyphID);
      }
    } else {
      return -1;
    }
  }
  return -1;
}

void CheckClassDef(LayoutReader& reader, uint32_t classDefOffset) {
  if (classDefOffset == 0) return;
  reader.Seek(classDefOffset);
  uint16_t classFormat = reader.U16();
  if (classFormat == 1) {
    reader.U16();  // startGlyphID
    reader.Need(uint64_t{reader.U16()} * 2);
  } else if (classFormat == 2) {
    reader.Need(uint64_t{reader.U16()} * 6);
  }
}

uint16_t ClassOf(LayoutReader& reader, uint32_t classDefOffset, uint16_t glyph) {
  if (classDefOffset == 0) return 0;
  reader.Seek(classDefOffset);
  uint16_t classFormat = reader.U16();
  if (classFormat == 1) {
    uint16_t startGlyphID = reader.U16();
    uint16_t glyphCount = reader.U16();
    // Both operands are promoted to int, so a glyph below startGlyphID would give a negative
    // difference that slips through the second test; the first one rules it out.
    if (glyph < startGlyphID || glyph - startGlyphID >= glyphCount) return 0;
    // The class values start after 6 bytes of header: with startGlyphID 10, glyph 12 reads the
    // value at classDefOffset + 10.
    reader.Seek(uint64_t{classDefOffset} + 6 + uint64_t(glyph - startGlyphID) * 2);
    return reader.U16();
  }
  if (classFormat != 2) return 0;
  uint16_t classRangeCount = reader.U16();
  uint64_t records = uint64_t{classDefOffset} + 4;
  int32_t low = 0, high = int32_t{classRangeCount} - 1;
  while (low <= high) {
    int32_t middle = (low + high) / 2;
    reader.Seek(records + uint64_t(middle) * 6);
    uint16_t startGlyphID = reader.U16();
    uint16_t endGlyphID = reader.U16();
    if (glyph < startGlyphID) {
      high = middle - 1;
    } else if (glyph > endGlyphID) {
      low = middle + 1;
    } else {
      return reader.U16();  // class
    }
  }
  return 0;
}

}  // namespace korvel
