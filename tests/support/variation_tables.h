// Builders for the tables of variable fonts: fvar with the name table its
// instances name, avar, gvar with its glyph variation data, item variation
// stores and the HVAR, MVAR and GDEF tables that hold them, and a small
// variable font of them all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/font_builder.h"

namespace korvel::test {

// F2DOT14 of a normalised value.
int16_t F2Dot14(double value);

struct AxisSpec {
  std::string tag;
  double minValue = 0, defaultValue = 0, maxValue = 0;
};
struct InstanceSpec {
  uint16_t subfamilyNameID = 0;
  std::vector<double> coordinates;
  int32_t postScriptNameID = -1;  // -1: the record has no PostScript name field
};
Bytes FvarTableBytes(const std::vector<AxisSpec>& axes, const std::vector<InstanceSpec>& instances);
// Windows Unicode (3, 1, US English) records of these strings.
Bytes NameTableBytes(const std::vector<std::pair<uint16_t, std::string>>& names);
// One segment map per axis: (from, to) pairs, normalised values.
Bytes AvarTableBytes(const std::vector<std::vector<std::pair<double, double>>>& maps);

// One tuple of a glyph's variation data. The peak is embedded unless a
// shared tuple is named; start and end make an intermediate region.
struct TupleSpec {
  std::vector<double> peak;
  int sharedIndex = -1;
  std::vector<double> start, end;
  std::optional<std::vector<uint16_t>> points;  // private point numbers; nullopt: the shared ones
  bool allPoints = false;                       // private "every point"
  std::vector<int16_t> dx, dy;
};
struct GlyphVariationSpec {
  std::optional<std::vector<uint16_t>> sharedPoints;  // empty vector: "every point"
  std::vector<TupleSpec> tuples;
};
Bytes GlyphVariationDataBytes(const GlyphVariationSpec& variations);
// Packed point numbers (an empty list is "every point") and packed deltas.
Bytes PackedPoints(const std::vector<uint16_t>& points);
Bytes PackedDeltas(const std::vector<int16_t>& deltas);
// A gvar table; glyphData holds each glyph's variation data (empty: none).
Bytes GvarTableBytes(uint16_t axisCount, const std::vector<std::vector<double>>& sharedTuples,
                     const std::vector<Bytes>& glyphData, bool longOffsets = false);

struct RegionAxis {
  double start = 0, peak = 0, end = 0;
};
struct VariationDataSpec {
  std::vector<uint16_t> regionIndexes;
  std::vector<std::vector<int16_t>> rows;  // one delta per region, each written as a word
};
Bytes ItemVariationStoreBytes(uint16_t axisCount, const std::vector<std::vector<RegionAxis>>& regions,
                              const std::vector<VariationDataSpec>& data);
// A DeltaSetIndexMap of format 0, entries of four bytes with 16 inner bits.
Bytes DeltaSetIndexMapBytes(const std::vector<std::pair<uint16_t, uint16_t>>& entries);
// HVAR with its store after the header and the advance map, if any, after it.
Bytes HvarTableBytes(const Bytes& store, const Bytes& advanceMap = {});
struct MvarRecordSpec {
  std::string tag;
  uint16_t outer = 0, inner = 0;
};
Bytes MvarTableBytes(const std::vector<MvarRecordSpec>& records, const Bytes& store);
// GDEF version 1.3 holding only an item variation store.
Bytes GdefTableBytes(const Bytes& store);

// A font of one axis (wght 100 to 900, default 400) and instances Thin,
// Regular, Bold (name IDs 256 to 258) over these glyphs (glyph 0 first; each
// advance 1000, lsb 0), mapping A, B, C, ... to glyphs 1, 2, 3, ...; extra
// tables (gvar, HVAR, ...) as given.
struct VariableFontParts {
  std::vector<Bytes> glyphs;
  std::vector<std::pair<std::string, Bytes>> tables;
  std::vector<AxisSpec> axes = {{"wght", 100, 400, 900}};
  std::vector<InstanceSpec> instances = {{256, {100}}, {257, {400}}, {258, {700}}};
  std::vector<std::pair<uint16_t, std::string>> names = {{256, "Thin"}, {257, "Regular"}, {258, "Bold"}};
};
Bytes VariableFont(const VariableFontParts& parts);

}  // namespace korvel::test
